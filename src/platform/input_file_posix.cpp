/*
 * Opens an input file only when both stat on the path and fstat on the new descriptor report a
 * regular file. handle_ stays -1 on every refusal, so read() then returns -1 and the destructor
 * closes nothing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/input_file.h"

namespace lanyi {

namespace {

InputProblem problem_of_errno(int error) {
    switch (error) {
        case ENOENT:
        // ENOTDIR means a part of the path is not a folder, which is reported the same way as a
        // missing file.
        case ENOTDIR: return InputProblem::Missing;
        case EACCES:
        case EPERM: return InputProblem::NoPermission;
        default: return InputProblem::Failed;
    }
}

InputProblem problem_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return InputProblem::IsFolder;
    // Anything that is neither a folder nor a regular file (FIFO, device, socket, symbolic link)
    // is refused.
    if (!S_ISREG(mode)) return InputProblem::NotRegularFile;
    return InputProblem::None;
}

}  // namespace

InputFile::InputFile(const std::string& path) {
    // The type first, so that nothing but a regular file is ever opened; the
    // open itself never waits (O_NONBLOCK), and the handle is checked again
    // in case the path changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error_ = errno;
        problem_ = problem_of_errno(error_);
        return;
    }
    if ((problem_ = problem_of_mode(st.st_mode)) != InputProblem::None) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        problem_ = problem_of_errno(error_);
        return;
    }
    // If fstat itself fails, problem_ is still None, so the next line sets Failed; either way the
    // descriptor is closed here.
    if (::fstat(fd, &st) != 0 || (problem_ = problem_of_mode(st.st_mode)) != InputProblem::None) {
        if (problem_ == InputProblem::None) problem_ = InputProblem::Failed;
        ::close(fd);
        return;
    }
    handle_ = fd;
}

InputFile::~InputFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

long long InputFile::read(char* into, std::size_t size) {
    if (handle_ < 0) return -1;
    for (;;) {
        // Returns 0 at end of file; a read interrupted by a signal (EINTR) is retried instead of
        // being reported.
        const ssize_t got = ::read(static_cast<int>(handle_), into, size);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        error_ = errno;
        problem_ = InputProblem::Failed;
        return -1;
    }
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link and the file it points to give the same device and inode pair.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace lanyi
