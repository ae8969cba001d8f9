#include "journal/record_file.h"

#include <charconv>
#include <optional>

namespace lanyi {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_kind_char(char c) { return c >= 'a' && c <= 'z'; }

// A decimal number at text[at...] ended by `end`: no sign, no leading zero,
// at most `limit`. Moves `at` past the terminator.
std::optional<std::size_t> read_number(std::string_view text, std::size_t& at, char end, std::size_t limit) {
    std::size_t i = at;
    std::size_t value = 0;
    while (i < text.size() && is_digit(text[i])) {
        if (i > at && text[at] == '0') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(text[i] - '0');
        if (value > limit) return std::nullopt;
        ++i;
    }
    if (i == at || i >= text.size() || text[i] != end) return std::nullopt;
    at = i + 1;
    return value;
}

std::optional<std::uint32_t> read_hex8(std::string_view text, std::size_t& at) {
    if (text.size() - at < 9 || text[at + 8] != ' ') return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 8; ++i) {
        const char c = text[i];
        std::uint32_t digit;
        if (is_digit(c)) digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else return std::nullopt;
        value = value << 4 | digit;
    }
    at += 9;
    return value;
}

std::optional<JournalRecord> parse_payload(std::string_view payload) {
    JournalRecord record;
    std::size_t i = 0;
    while (i < payload.size() && is_kind_char(payload[i])) ++i;
    if (i == 0) return std::nullopt;
    record.kind.assign(payload.substr(0, i));
    while (i < payload.size()) {
        if (payload[i] != ' ') return std::nullopt;
        ++i;
        const auto length = read_number(payload, i, ':', payload.size());
        if (!length || payload.size() - i < *length) return std::nullopt;
        record.fields.emplace_back(payload.substr(i, *length));
        i += *length;
    }
    return record;
}

}  // namespace

bool encode_record(std::string_view kind, std::span<const std::string_view> fields, std::string& out) {
    if (kind.empty()) return false;
    for (char c : kind)
        if (!is_kind_char(c)) return false;
    std::size_t payload = kind.size();
    for (std::string_view field : fields) {
        payload += 2 + std::to_string(field.size()).size() + field.size();
        if (payload > kMaxRecordPayload) return false;
    }
    // The header's checksum is filled in once the payload is in place.
    const std::string length = std::to_string(payload);
    out.reserve(out.size() + length.size() + 10 + payload + 1);
    out += length;
    out += ' ';
    const std::size_t crc_at = out.size();
    out.append(8, '0');
    out += ' ';
    const std::size_t payload_at = out.size();
    out += kind;
    char digits[24];
    for (std::string_view field : fields) {
        out += ' ';
        const auto end = std::to_chars(digits, digits + sizeof digits, field.size()).ptr;
        out.append(digits, end);
        out += ':';
        out += field;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint32_t crc = crc32(std::string_view(out).substr(payload_at));
    for (int i = 0; i < 8; ++i) out[crc_at + static_cast<std::size_t>(i)] = kHex[(crc >> (28 - 4 * i)) & 0xF];
    out += '\n';
    return true;
}

bool encode_record(const JournalRecord& record, std::string& out) {
    std::vector<std::string_view> fields(record.fields.begin(), record.fields.end());
    return encode_record(record.kind, fields, out);
}

JournalContents read_records(std::string_view bytes) {
    JournalContents contents;
    if (bytes.substr(0, kJournalMagic.size()) != kJournalMagic) {
        contents.damaged_tail = !bytes.empty();
        return contents;
    }
    contents.has_magic = true;
    std::size_t at = kJournalMagic.size();
    contents.good_bytes = at;
    while (at < bytes.size()) {
        std::size_t i = at;
        const auto length = read_number(bytes, i, ' ', kMaxRecordPayload);
        if (!length) break;
        const auto crc = read_hex8(bytes, i);
        if (!crc) break;
        if (bytes.size() - i < *length + 1 || bytes[i + *length] != '\n') break;
        const std::string_view payload = bytes.substr(i, *length);
        if (crc32(payload) != *crc) break;
        auto record = parse_payload(payload);
        if (!record) break;
        contents.records.push_back(std::move(*record));
        at = i + *length + 1;
        contents.good_bytes = at;
    }
    contents.damaged_tail = contents.good_bytes < bytes.size();
    return contents;
}

}  // namespace lanyi
