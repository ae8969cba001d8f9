/*
 * Encodes and decodes the byte records that carry a fetch request to the network thread and its
 * reply back. Writers append NUL-terminated texts and length-prefixed blocks; readers walk the
 * same fields in order with a position that only moves forward and stop at the first field that
 * does not fit. A request record is eight texts, the magic then the request fields; a reply record
 * is a magic and then either a reason text or a header text and a body block.
 */
#include "fetch/handoff.h"

#include <cstdint>
#include <limits>

namespace lanyi {

bool HandOffReader::read_text(GbkText& out) {
    // A NUL right at the position still reads, as an empty text that advances one byte.
    if (position_ >= bytes_.size()) return false;
    std::string_view rest = bytes_.substr(position_);
    std::size_t nul = rest.find('\0');
    // A last field without its NUL takes the rest of the bytes and leaves the reader at the end.
    if (nul == std::string_view::npos) {
        out = GbkText(rest);
        position_ = bytes_.size();
    } else {
        out = GbkText(rest.substr(0, nul));
        position_ += nul + 1;
    }
    return true;
}

bool HandOffReader::read_block_place(std::size_t& offset, std::size_t& count) {
    std::size_t left = bytes_.size() - position_;
    if (left < 4) return false;
    std::uint32_t raw = 0;
    // Little-endian: the bytes 2C 01 00 00 give 300.
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | static_cast<unsigned char>(bytes_[position_ + static_cast<std::size_t>(i)]);
    auto signed_count = static_cast<std::int32_t>(raw);
    // Read as int32 so a count with the top bit set is refused rather than taken as a huge size;
    // comparing against left - 4 (left is at least 4 here) never overflows the way position plus
    // count could.
    if (signed_count < 0 || static_cast<std::size_t>(signed_count) > left - 4) return false;
    offset = position_ + 4;
    count = static_cast<std::size_t>(signed_count);
    position_ = offset + count;
    return true;
}

bool HandOffReader::read_block(ByteBuffer& out) {
    std::size_t offset = 0, count = 0;
    if (!read_block_place(offset, count)) return false;
    out = ByteBuffer(bytes_.substr(offset, count));
    return true;
}

void HandOffWriter::write_text(const GbkText& text) {
    bytes_.append(text.view());
    // The length is given explicitly: a bare "\0" literal would make an empty view and append
    // nothing.
    bytes_.append(std::string_view("\0", 1));
}

void HandOffWriter::write_block(std::string_view bytes) {
    constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // Capped at the int32 maximum so the count reads back as non-negative; bytes past it are
    // dropped.
    if (bytes.size() > kMax) bytes = bytes.substr(0, kMax);
    auto count = static_cast<std::uint32_t>(bytes.size());
    char le[4];
    for (int i = 0; i < 4; ++i) le[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    bytes_.append(std::string_view(le, 4));
    bytes_.append(bytes);
}

ByteBuffer encode_request_record(const FetchRequest& request) {
    HandOffWriter writer;
    writer.write_text(GbkText(kRequestMagic));
    // This order must match the field order decode_request_record reads.
    for (const GbkText* field : {&request.url, &request.verb, &request.proxy, &request.user_name,
                                 &request.password, &request.extra_headers, &request.post_data})
        writer.write_text(*field);
    return std::move(writer).take();
}

RequestRecord decode_request_record(std::string_view bytes) {
    RequestRecord record;
    HandOffReader reader(bytes);
    for (GbkText* field : {&record.magic, &record.url, &record.verb, &record.proxy,
                           &record.user_name, &record.password, &record.extra_headers,
                           &record.post_data}) {
        // Fields after the first failed read stay empty; a record too short for its magic fails
        // has_magic().
        if (!reader.read_text(*field)) break;
    }
    return record;
}

ByteBuffer encode_reply_record(const GbkText& raw_headers, std::string_view body) {
    HandOffWriter writer;
    writer.write_text(GbkText(kReplyMagic));
    writer.write_text(raw_headers);
    writer.write_block(body);
    return std::move(writer).take();
}

ByteBuffer encode_reply_record_moving(const GbkText& raw_headers, std::string&& body) {
    constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (body.size() > kMax) body.resize(kMax);
    HandOffWriter writer;
    writer.write_text(GbkText(kReplyMagic));
    writer.write_text(raw_headers);
    // An empty block is written only to get its four count bytes at the end of `head`; they are
    // then overwritten with the body's real count.
    writer.write_block({});
    std::string head = std::move(writer).take().take();
    const auto count = static_cast<std::uint32_t>(body.size());
    for (std::size_t i = 0; i < 4; ++i) head[head.size() - 4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    // The header is put in front of the body's own string, so the result is built in that string
    // rather than in a new one.
    body.insert(0, head);
    return ByteBuffer(std::move(body));
}

ByteBuffer encode_failure_record(std::string_view reason) {
    HandOffWriter writer;
    writer.write_text(GbkText(kFailureMagic));
    writer.write_text(GbkText(reason));
    return std::move(writer).take();
}

ReplyRecord decode_reply_record(std::string_view bytes) {
    ReplyRecord record;
    HandOffReader reader(bytes);
    if (!reader.read_text(record.status)) return record;
    // A failure record carries only its reason; raw headers and body stay empty.
    if (record.status.view() == kFailureMagic) {
        reader.read_text(record.failure);
        return record;
    }
    if (reader.read_text(record.raw_headers)) reader.read_block(record.body);
    return record;
}

ReplyRecord decode_reply_record(ByteBuffer&& bytes) {
    ReplyRecord record;
    HandOffReader reader(bytes.view());
    if (!reader.read_text(record.status)) return record;
    if (record.status.view() == kFailureMagic) {
        reader.read_text(record.failure);
        return record;
    }
    std::size_t offset = 0, count = 0;
    // Offset and count are found while the reader still views `bytes`, before its string is taken
    // below.
    if (!reader.read_text(record.raw_headers) || !reader.read_block_place(offset, count)) return record;
    std::string body = std::move(bytes).take();
    // Cuts off anything after the block, then the front: offset 30 and count 5 in 40 bytes leave
    // bytes 30 to 34.
    body.resize(offset + count);
    body.erase(0, offset);
    record.body = ByteBuffer(std::move(body));
    return record;
}

}  // namespace lanyi
