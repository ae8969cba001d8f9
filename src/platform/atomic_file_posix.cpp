#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.h"

namespace lanyi {

namespace {

constexpr int kTempNameAttempts = 16;

}  // namespace

AtomicFile::AtomicFile(const OutputTarget& target) : path_(target.path) {
    int fd = -1;
    for (int attempt = 0; attempt < kTempNameAttempts && fd < 0; ++attempt) {
        temp_ = temporary_name_beside(path_);
        // 0666 before the umask: a new file gets the mode any new file would get.
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        fail(errno);
        return;
    }
    handle_ = fd;
    open_ = true;
    // Only root may hand the file back to its owner; for anyone else the new
    // file stays theirs, which is no reason to fail.
    if (target.owner) (void)!::fchown(fd, *target.owner, *target.group);
    if (target.mode && ::fchmod(fd, *target.mode) != 0) {
        fail(errno);
        discard();
    }
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

bool AtomicFile::write(std::string_view bytes) {
    if (!open_) return false;
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit() {
    if (!open_) return false;
    const int fd = static_cast<int>(handle_);
    bool done = ::fsync(fd) == 0;
    if (!done) fail(errno);
    if (::close(fd) != 0) {
        fail(errno);
        done = false;
    }
    open_ = false;
    if (done && std::rename(temp_.c_str(), path_.c_str()) != 0) {
        fail(errno);
        done = false;
    }
    if (!done) {
        ::unlink(temp_.c_str());
        handle_ = -1;
        return false;
    }
    handle_ = -1;
    committed_ = true;
    return true;
}

void AtomicFile::discard() {
    if (open_) ::close(static_cast<int>(handle_));
    open_ = false;
    if (handle_ >= 0) ::unlink(temp_.c_str());
    handle_ = -1;
}

}  // namespace lanyi
