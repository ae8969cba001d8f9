// The journal's record file: an append-only file of checksummed records.
//
// The file starts with the line "lanyi-journal 1\n". Each record after it is
//
//     <length> " " <crc> " " <payload> "\n"
//
// where <length> is the payload's size in bytes as a decimal number (no sign,
// no leading zero, at most kMaxRecordPayload), <crc> is the CRC-32 (the
// polynomial of zlib and PNG) of the payload as eight lower-case hex digits,
// and <payload> is any bytes, newlines included: the length, not a
// delimiter, says where it ends. The payload is a kind word of lower-case
// letters, then each field as " " <decimal length> ":" <bytes>.
//
// A process that dies mid-write leaves at most one torn record at the end. A
// reader accepts records from the start while each is whole and its checksum
// matches, and stops at the first that is not: what follows a bad record is
// never read, so a torn or damaged tail can cost records but never yields a
// wrong one.
//
// All functions here are pure and callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/crc32.h"

namespace lanyi {

inline constexpr std::string_view kJournalMagic = "lanyi-journal 1\n";
inline constexpr std::size_t kMaxRecordPayload = std::size_t{1} << 20;

// One record: its kind word and its fields, as bytes.
struct JournalRecord {
    std::string kind;
    std::vector<std::string> fields;
    friend bool operator==(const JournalRecord&, const JournalRecord&) = default;
};

// Appends the record's bytes to `out`. A record whose payload would exceed
// kMaxRecordPayload, or whose kind is not lower-case letters, is not
// appended: false.
bool encode_record(const JournalRecord& record, std::string& out);
// The same from a kind and views of the fields, copying each byte once.
bool encode_record(std::string_view kind, std::span<const std::string_view> fields, std::string& out);

struct JournalContents {
    std::vector<JournalRecord> records;  // every record before the first bad one
    std::size_t good_bytes = 0;          // where the last good record ends
    bool has_magic = false;              // the file starts with the magic line
    bool damaged_tail = false;           // bytes after good_bytes were not a record
};

// Reads a whole journal file's bytes. A file without the magic line yields
// no records and has_magic false.
JournalContents read_records(std::string_view bytes);

// The same over a file's bytes handed in pieces, in order: each record goes
// to `on_record` as soon as its bytes are in, and no more than one record's
// bytes (with its header, kMaxRecordPayload and a little) are kept waiting,
// whatever the file's size.
class RecordReader {
public:
    using OnRecord = std::function<void(JournalRecord&&)>;
    explicit RecordReader(OnRecord on_record) : on_record_(std::move(on_record)) {}

    // False once nothing more will be read: the magic line is missing, or a
    // bad record was met (what follows it is never read).
    bool feed(std::string_view piece);
    // The end of the bytes: the contents without their records.
    JournalContents finish();

private:
    // Hands on the whole records at the front of the buffer.
    void take_records(bool at_end);

    OnRecord on_record_;
    std::string buffer_;
    std::size_t at_ = 0;           // where the buffer's unread bytes start
    std::size_t consumed_ = 0;     // bytes of the file before the buffer
    bool magic_checked_ = false;
    bool has_magic_ = false;
    bool stopped_ = false;
    bool saw_bytes_ = false;
};

}  // namespace lanyi
