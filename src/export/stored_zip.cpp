/*
 * Writes a zip archive of stored entries in one pass through the caller's sink. Each add emits a
 * local header and keeps the entry's name, CRC, size and offset. finish then emits the central
 * directory from those records, followed by the end record. offset_ counts every byte the sink
 * accepted. Any failure marks the writer spent, so every later call returns false.
 */
#include "export/stored_zip.h"

#include <array>

namespace lanyi {

namespace {

// 0xFFFFFFFF and 0xFFFF mean "see the ZIP64 record" to a reader, so the
// largest plain values are one less.
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFEu;
constexpr std::size_t kMaxEntries = 0xFFFEu;
constexpr std::size_t kMaxNameBytes = 0xFFFFu;

constexpr std::uint16_t kVersion = 20;      // 2.0: folders; made by MS-DOS
constexpr std::uint16_t kDosTime = 0;       // 00:00:00
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01

// Zip fields are little-endian: put16(out, 0x0021) appends 0x21, then 0x00.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// The fields a local header and a central directory header share, from the
// version needed to extract on.
void put_common(std::string& out, std::uint32_t crc, std::uint32_t size, std::size_t name_bytes) {
    put16(out, kVersion);
    put16(out, 0);  // flags
    put16(out, 0);  // stored
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, size);  // compressed
    put32(out, size);  // uncompressed
    put16(out, static_cast<std::uint16_t>(name_bytes));
    put16(out, 0);  // extra field
}

}  // namespace

bool StoredZipWriter::emit(std::string_view bytes) {
    if (spent_ || !write_(bytes)) {
        spent_ = true;
        return false;
    }
    offset_ += bytes.size();
    return true;
}

bool StoredZipWriter::begin_entry(std::string_view name, std::uint64_t size, std::uint32_t crc) {
    if (spent_) return false;
    // 30 is the local header's fixed part: a 4-byte signature plus the 26 bytes put_common writes.
    const std::uint64_t end = offset_ + 30 + name.size() + size;
    // Checking the entry's end here keeps every offset and size at or below kMaxOffset, so the
    // 32-bit casts below lose nothing. The archive is also refused once it holds kMaxEntries
    // entries.
    if (name.empty() || name.size() > kMaxNameBytes || entries_.size() >= kMaxEntries || end > kMaxOffset) {
        spent_ = true;
        return false;
    }
    const Entry entry{std::string(name), crc, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(offset_)};
    std::string header;
    put32(header, 0x04034b50);
    put_common(header, entry.crc, entry.size, name.size());
    header += name;
    if (!emit(header)) return false;
    // The entry is recorded only after its header went out.
    entries_.push_back(entry);
    return true;
}

bool StoredZipWriter::add(std::string_view name, std::string_view bytes) {
    return begin_entry(name, bytes.size(), crc32(bytes)) && emit(bytes);
}

bool StoredZipWriter::add(std::string_view name, std::uint64_t size, std::uint32_t crc,
                          const std::function<bool(const Sink&)>& produce) {
    if (!begin_entry(name, size, crc)) return false;
    std::uint64_t sent = 0;
    std::uint32_t sent_crc = 0;
    const Sink sink = [&](std::string_view piece) {
        // sent never passes size, so size - sent cannot wrap; a piece that would overrun the size
        // is refused.
        if (piece.size() > size - sent) return false;
        sent += piece.size();
        sent_crc = crc32(piece, sent_crc);
        return emit(piece);
    };
    // A producer that fails, sends too few bytes or sends different bytes leaves a partial entry
    // behind and the writer spent.
    if (!produce(sink) || sent != size || sent_crc != crc) {
        spent_ = true;
        return false;
    }
    return true;
}

bool StoredZipWriter::finish() {
    if (spent_) return false;
    std::string directory;
    for (const Entry& e : entries_) {
        put32(directory, 0x02014b50);
        put16(directory, kVersion);  // made by
        put_common(directory, e.crc, e.size, e.name.size());
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, e.offset);
        directory += e.name;
    }
    const std::uint64_t start = offset_;
    // 22 is the end record's size; the directory's start and end must fit its 32-bit fields.
    if (start + directory.size() + 22 > kMaxOffset) {
        spent_ = true;
        return false;
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);  // this disk
    put16(end, 0);  // the directory's disk
    put16(end, static_cast<std::uint16_t>(entries_.size()));
    put16(end, static_cast<std::uint16_t>(entries_.size()));
    put32(end, static_cast<std::uint32_t>(directory.size()));
    put32(end, static_cast<std::uint32_t>(start));
    put16(end, 0);  // comment
    const bool ok = emit(directory) && emit(end);
    // The writer is spent even on success, so a second finish returns false.
    spent_ = true;
    return ok;
}

}  // namespace lanyi
