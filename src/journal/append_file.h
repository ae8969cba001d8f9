// A file opened for appending, with the few operations the journal needs.
// The platform's file calls live behind this class.
//
// Not synchronised: the owner serialises write_all; sync may run on another
// thread at the same time as a write (the system orders them).
#pragma once

#include <string>
#include <string_view>

namespace lanyi {

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Creates the file anew (emptied when it exists). False on failure.
    bool create(const std::string& path);
    // Opens an existing file, cut to its first `keep_bytes` bytes, for
    // appending after them. False on failure.
    bool open_at(const std::string& path, std::size_t keep_bytes);

    bool is_open() const { return fd_ >= 0; }
    // Hands every byte to the system; false on a write error.
    bool write_all(std::string_view bytes);
    // Puts what was written on the disk; false on failure.
    bool sync();
    void close();

private:
    int fd_ = -1;
};

// The whole content of a file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out);

}  // namespace lanyi
