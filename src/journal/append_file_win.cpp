// The append file over the C runtime's descriptors on Windows: the path is
// UTF-8, opened by its UTF-16 name, in binary mode.
#include "journal/append_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>

#include "text/wide_text.h"

namespace lanyi {

AppendFile::~AppendFile() { close(); }

bool AppendFile::create(const std::string& path) {
    close();
    // _O_APPEND puts every write at the end, _O_BINARY stops newline translation, and _O_NOINHERIT
    // keeps the descriptor out of child processes.
    fd_ = _wopen(utf8_to_wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    return fd_ >= 0;
}

bool AppendFile::open_at(const std::string& path, std::size_t keep_bytes) {
    close();
    fd_ = _wopen(utf8_to_wide(path).c_str(), _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) return false;
    // _chsize_s returns 0 on success. On failure the file is closed again, so is_open reports
    // false.
    if (_chsize_s(fd_, static_cast<long long>(keep_bytes)) != 0) {
        close();
        return false;
    }
    return true;
}

bool AppendFile::write_all(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        // _write takes an unsigned count and returns an int, so each call is capped at INT_MAX
        // bytes. A larger view is written over several calls.
        const unsigned piece = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
        const int n = _write(fd_, bytes.data(), piece);
        // There is no retry here: zero or -1 returns false.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// _commit flushes the descriptor's buffered data to the disk.
bool AppendFile::sync() { return fd_ >= 0 && _commit(fd_) == 0; }

void AppendFile::close() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
}

bool read_whole_file(const std::string& path, std::string& out) {
    const int fd = _wopen(utf8_to_wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return false;
    out.clear();
    char buffer[1 << 16];
    for (;;) {
        const int n = _read(fd, buffer, sizeof buffer);
        // Any read error closes the descriptor; out may then hold a partial content.
        if (n < 0) {
            _close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    _close(fd);
    return true;
}

}  // namespace lanyi
