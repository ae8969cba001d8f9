/*
 * Implements AppendFile over POSIX descriptors. create makes or empties the file and syncs its
 * folder. open_at cuts an existing file back to a kept length. write_all loops until every byte is
 * written, and sync flushes the data with fdatasync. Every open closes any file already held, and
 * close leaves fd_ at -1, so a second close does nothing.
 */
#include "journal/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace lanyi {

namespace {

// A new file's name reaches the disk with its folder.
void sync_folder_of(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, so the current folder is synced instead.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped, and create still reports success.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AppendFile::~AppendFile() { close(); }

bool AppendFile::create(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ >= 0) sync_folder_of(path);
    return fd_ >= 0;
}

bool AppendFile::open_at(const std::string& path, std::size_t keep_bytes) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) return false;
    // With O_APPEND, every later write lands at the end, which is now keep_bytes.
    if (::ftruncate(fd_, static_cast<off_t>(keep_bytes)) != 0) {
        close();
        return false;
    }
    return true;
}

bool AppendFile::write_all(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        // An interrupted write is retried. Zero or any other error returns false and leaves the
        // bytes already written in the file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AppendFile::sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

void AppendFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool read_whole_file(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    // Reads in 64 KiB pieces from a buffer on the stack.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; any other error closes the descriptor before returning
        // false.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace lanyi
