/*
 * Encodes journal records and reads them back. encode_record writes the header with a zeroed
 * checksum, appends the payload, then writes the CRC of the payload over the zeros. parse_record
 * accepts a record only when the length, hex checksum, closing newline, checksum match and payload
 * syntax all hold; any failure is Bad. RecordReader first checks the magic prefix, then parses
 * records from the front of a growing buffer and hands each to the callback. finish parses once
 * more with at_end true and reports where the good bytes stop.
 */
#include "journal/record_file.h"

#include <algorithm>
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
        // If the first digit is '0' and another digit follows, the number has a leading zero and
        // is refused; a lone "0" is accepted.
        if (i > at && text[at] == '0') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(text[i] - '0');
        // Refused as soon as the running value passes limit: with limit 1048576, the digits
        // "1048577" fail on the last digit.
        if (value > limit) return std::nullopt;
        ++i;
    }
    // No digits, digits running to the end of text, or a different terminator all fail, so a
    // number cut off at a buffer's end reads as bad rather than partial.
    if (i == at || i >= text.size() || text[i] != end) return std::nullopt;
    at = i + 1;
    return value;
}

std::optional<std::uint32_t> read_hex8(std::string_view text, std::size_t& at) {
    // Needs eight digits plus a space. The subtraction relies on at <= size, which holds because
    // read_number leaves at just past a character inside text.
    if (text.size() - at < 9 || text[at + 8] != ' ') return std::nullopt;
    std::uint32_t value = 0;
    // Only lower-case hex is accepted, most significant digit first: "0000001f" gives 31.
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

// The kind is the leading run of lower-case letters. Each field's length is checked against the
// bytes left, so field bytes may hold spaces, colons or newlines.
std::optional<JournalRecord> parse_payload(std::string_view payload) {
    JournalRecord record;
    std::size_t i = 0;
    while (i < payload.size() && is_kind_char(payload[i])) ++i;
    if (i == 0) return std::nullopt;
    record.kind.assign(payload.substr(0, i));
    while (i < payload.size()) {
        // Any byte after the kind that is neither a letter nor the space before a field
        // invalidates the payload: "note2" fails at '2'.
        if (payload[i] != ' ') return std::nullopt;
        ++i;
        const auto length = read_number(payload, i, ':', payload.size());
        // A field running past the payload fails. In "x 5:ab", two bytes are left after the colon,
        // fewer than 5.
        if (!length || payload.size() - i < *length) return std::nullopt;
        record.fields.emplace_back(payload.substr(i, *length));
        i += *length;
    }
    return record;
}

}  // namespace

// The payload size is computed before anything is appended, so an invalid kind or an oversize
// payload leaves out untouched. Kind "set" with fields "ab" and "" gives 3 + (2+1+2) + (2+1+0) =
// 11, matching "set 2:ab 0:".
bool encode_record(std::string_view kind, std::span<const std::string_view> fields, std::string& out) {
    if (kind.empty()) return false;
    for (char c : kind)
        if (!is_kind_char(c)) return false;
    std::size_t payload = kind.size();
    for (std::string_view field : fields) {
        payload += 2 + std::to_string(field.size()).size() + field.size();
        // Checked inside the loop, so the running sum stays bounded by the limit plus one field.
        if (payload > kMaxRecordPayload) return false;
    }
    // The header's checksum is filled in once the payload is in place.
    const std::string length = std::to_string(payload);
    // Reserves room for the length digits, the space, eight checksum digits and a space (hence
    // 10), the payload, and the newline.
    out.reserve(out.size() + length.size() + 10 + payload + 1);
    out += length;
    out += ' ';
    const std::size_t crc_at = out.size();
    // Placeholder digits that are overwritten at the end.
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
    // The CRC covers only the payload, the bytes from payload_at on, which is what parse_record
    // checks.
    const std::uint32_t crc = crc32(std::string_view(out).substr(payload_at));
    // Writes the eight hex digits most significant first over the placeholder.
    for (int i = 0; i < 8; ++i) out[crc_at + static_cast<std::size_t>(i)] = kHex[(crc >> (28 - 4 * i)) & 0xF];
    out += '\n';
    return true;
}

bool encode_record(const JournalRecord& record, std::string& out) {
    // Views into the record's strings, so the span overload can be called without copying the
    // fields.
    std::vector<std::string_view> fields(record.fields.begin(), record.fields.end());
    return encode_record(record.kind, fields, out);
}

namespace {

// The longest a record can be: "<length> <crc> " and the payload and "\n".
constexpr std::size_t kLongestRecord = 7 + 1 + 8 + 1 + kMaxRecordPayload + 1;

enum class Parsed { Record, Bad };

// The record at the start of `bytes`; `used` is its size.
Parsed parse_record(std::string_view bytes, std::size_t& used, JournalRecord& record) {
    std::size_t i = 0;
    const auto length = read_number(bytes, i, ' ', kMaxRecordPayload);
    if (!length) return Parsed::Bad;
    const auto crc = read_hex8(bytes, i);
    if (!crc) return Parsed::Bad;
    // The payload and its newline must all be present. A record cut short and a corrupt one both
    // return Bad here; take_records decides which it is.
    if (bytes.size() - i < *length + 1 || bytes[i + *length] != '\n') return Parsed::Bad;
    const std::string_view payload = bytes.substr(i, *length);
    if (crc32(payload) != *crc) return Parsed::Bad;
    auto parsed = parse_payload(payload);
    if (!parsed) return Parsed::Bad;
    record = std::move(*parsed);
    // used counts the header, the payload and the newline, so at_ lands on the next record.
    used = i + *length + 1;
    return Parsed::Record;
}

}  // namespace

// Incoming bytes are compared with the magic as far as they go, so a piece shorter than the magic
// line passes if it agrees so far. A mismatch stops the reader for good.
bool RecordReader::feed(std::string_view piece) {
    if (stopped_) return false;
    if (!piece.empty()) saw_bytes_ = true;
    buffer_.append(piece);
    if (!magic_checked_) {
        const std::size_t have = std::min(buffer_.size(), kJournalMagic.size());
        if (std::string_view(buffer_).substr(0, have) != kJournalMagic.substr(0, have)) {
            magic_checked_ = stopped_ = true;
            return false;
        }
        // Agrees so far but is not yet complete, so the reader waits for more bytes.
        if (have < kJournalMagic.size()) return true;
        magic_checked_ = has_magic_ = true;
        // Records start just after the magic line.
        at_ = kJournalMagic.size();
    }
    take_records(false);
    return !stopped_;
}

void RecordReader::take_records(bool at_end) {
    while (!stopped_ && at_ < buffer_.size()) {
        const std::string_view rest = std::string_view(buffer_).substr(at_);
        std::size_t used = 0;
        JournalRecord record;
        if (parse_record(rest, used, record) == Parsed::Bad) {
            // A record cut by the end of the piece may yet be whole; one that
            // fails with all the bytes a record can have never will.
            if (at_end || rest.size() >= kLongestRecord) stopped_ = true;
            break;
        }
        at_ += used;
        on_record_(std::move(record));
    }
    // Erasing only when at_ passes kLongestRecord or reaches the buffer's end spreads the cost of
    // each erase over many records. consumed_ keeps file offsets right after the shift.
    if (at_ > kLongestRecord || at_ == buffer_.size()) {
        consumed_ += at_;
        buffer_.erase(0, at_);
        at_ = 0;
    }
}

// take_records(true) turns a trailing partial record into a stop. Without the magic, any bytes
// seen count as a damaged tail and good_bytes stays 0.
JournalContents RecordReader::finish() {
    JournalContents contents;
    if (magic_checked_ && has_magic_) take_records(true);
    contents.has_magic = has_magic_;
    if (!has_magic_) {
        contents.damaged_tail = saw_bytes_;
        return contents;
    }
    contents.good_bytes = consumed_ + at_;
    // Bytes left after the last good record mean the tail was not a whole, valid record.
    contents.damaged_tail = at_ < buffer_.size();
    return contents;
}

// One feed of all the bytes, then finish. The callback collects the records, which are then moved
// into the result.
JournalContents read_records(std::string_view bytes) {
    std::vector<JournalRecord> records;
    RecordReader reader([&records](JournalRecord&& record) { records.push_back(std::move(record)); });
    reader.feed(bytes);
    JournalContents contents = reader.finish();
    contents.records = std::move(records);
    return contents;
}

}  // namespace lanyi
