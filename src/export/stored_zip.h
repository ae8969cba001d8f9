// A zip archive of uncompressed ("stored") entries, written front to back
// through a sink: each entry's local header, its bytes, then the central
// directory. The bytes depend on nothing but the entries (every time stamp is
// 1980-01-01 00:00, no extra fields, DOS attributes), so every platform writes
// the same archive. No ZIP64: an archive that would pass 4 GiB, or hold more
// than 65,535 entries, is refused before any of its bytes past the limit go
// out.
//
// Single-threaded: one writer per archive, used by one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/crc32.h"

namespace lanyi {

class StoredZipWriter {
public:
    using Sink = std::function<bool(std::string_view)>;
    explicit StoredZipWriter(Sink write) : write_(std::move(write)) {}

    // Adds one entry; `name` is a relative path with "/" between folders.
    // False when the sink failed or the archive would grow past its limits;
    // the writer is then spent and every later call fails.
    bool add(std::string_view name, std::string_view bytes);
    // The same for an entry too large to hold at once: its size and CRC are
    // given (the header precedes the bytes), and `produce` then hands the
    // bytes to the sink it is given, piece by piece. False, and the writer
    // spent, when `produce` or the sink fails or the pieces differ from the
    // size and CRC given.
    bool add(std::string_view name, std::uint64_t size, std::uint32_t crc,
             const std::function<bool(const Sink&)>& produce);
    // Writes the central directory and the end record. Once only.
    bool finish();

private:
    struct Entry {
        std::string name;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t offset;
    };
    bool emit(std::string_view bytes);
    // The local header of an entry; false when it would pass the limits.
    bool begin_entry(std::string_view name, std::uint64_t size, std::uint32_t crc);

    Sink write_;
    std::vector<Entry> entries_;
    std::uint64_t offset_ = 0;
    bool spent_ = false;
};

}  // namespace lanyi
