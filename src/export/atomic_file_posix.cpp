/*
 * Writes the new contents to a uniquely named temporary file beside the target. On commit the data
 * is synced, the file is closed and it is renamed over the path. If any step fails, or the object
 * dies uncommitted, the temporary file is unlinked and the target stays as it was.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "export/atomic_file.h"

namespace lanyi {

namespace {

constexpr int kTempNameAttempts = 16;

}  // namespace

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
    int fd = -1;
    // O_EXCL refuses a name that already exists, so only EEXIST is worth another name; any other
    // error ends the attempts with open_ false.
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        temp_ = temporary_name_beside(path);
        // 0666 before the umask: the file gets the mode any new file would get.
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    handle_ = fd;
    open_ = fd >= 0;
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

bool AtomicFile::write(std::string_view bytes) {
    if (!open_) return false;
    const int fd = static_cast<int>(handle_);
    // A write may take only part of the bytes or be interrupted; the loop resends the rest and
    // retries on EINTR.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit() {
    if (!open_) return false;
    const int fd = static_cast<int>(handle_);
    // Syncing before the rename means the path never names a file whose data has not yet reached
    // the disk.
    const bool flushed = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    open_ = false;
    handle_ = -1;
    if (!flushed || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        ::unlink(temp_.c_str());
        return false;
    }
    committed_ = true;
    return true;
}

void AtomicFile::discard() {
    if (open_) ::close(static_cast<int>(handle_));
    open_ = false;
    // After commit handle_ is -1 and commit has already unlinked on failure, so the temporary file
    // is removed only once.
    if (handle_ >= 0) ::unlink(temp_.c_str());
    handle_ = -1;
}

}  // namespace lanyi
