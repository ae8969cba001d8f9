/*
 * POSIX side of AppendFile. open_checked judges the path by lstat, opens it with O_NOFOLLOW and
 * O_NONBLOCK, then judges the descriptor's fstat again before restoring blocking mode, so the file
 * opened is the kind judged. open_locked adds a non-blocking exclusive flock. read_descriptor
 * reads by pread up to the size seen at its fstat. write_all loops over partial writes and EINTR.
 */
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace lanyi {

namespace {

// 64 KiB, the largest piece handed to a FilePieces callback.
constexpr std::size_t kPiece = std::size_t{1} << 16;

// A new file's name reaches the disk with its folder.
void sync_folder_of(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which here means the current folder.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a folder that cannot be opened or synced is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

JournalFileStatus problem(JournalFileProblem p, int error = 0) { return {p, error}; }

// What a journal may not be, judged from the file's own status.
JournalFileStatus judge(const struct stat& st, bool for_writing) {
    if (S_ISLNK(st.st_mode)) return problem(JournalFileProblem::Link);
    if (S_ISDIR(st.st_mode)) return problem(JournalFileProblem::Folder);
    if (!S_ISREG(st.st_mode)) return problem(JournalFileProblem::NotRegular);
    // A file with a second hard link is refused as a Link.
    if (st.st_nlink > 1) return problem(JournalFileProblem::Link);
    // Only the owner's write bit is checked, whoever runs this, so even root is refused a file
    // without it.
    if (for_writing && (st.st_mode & S_IWUSR) == 0) return problem(JournalFileProblem::ReadOnly);
    return {};
}

// Opens `path` after lstat has judged it; the descriptor is judged again, so
// a file swapped in meanwhile is refused too. O_NONBLOCK: a pipe swapped in
// between the two looks is not waited on.
JournalFileStatus open_checked(const std::string& path, int flags, bool create, int& fd) {
    fd = -1;
    const bool for_writing = (flags & O_ACCMODE) != O_RDONLY;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        // Any lstat failure other than ENOENT with create set is reported as Missing, carrying the
        // errno.
        if (error != ENOENT || !create) return problem(JournalFileProblem::Missing, error);
        // O_EXCL makes the create fail if a file appeared after lstat, rather than opening that
        // file.
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return problem(errno == ENOENT ? JournalFileProblem::Missing : JournalFileProblem::Failed, errno);
        sync_folder_of(path);
    } else {
        if (const JournalFileStatus judged = judge(st, for_writing); !judged.ok()) return judged;
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // With O_NOFOLLOW, a link swapped in after lstat fails with ELOOP and is reported as a
        // Link.
        if (fd < 0) return problem(errno == ELOOP ? JournalFileProblem::Link : JournalFileProblem::Failed, errno);
    }
    struct stat opened {};
    JournalFileStatus status =
        ::fstat(fd, &opened) != 0 ? problem(JournalFileProblem::Failed, errno) : judge(opened, for_writing);
    if (status.ok()) {
        const int blocking = ::fcntl(fd, F_GETFL);
        // O_NONBLOCK was only for the open; it is cleared so later reads and writes behave
        // normally.
        if (blocking < 0 || ::fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK) != 0)
            status = problem(JournalFileProblem::Failed, errno);
    }
    if (!status.ok()) {
        ::close(fd);
        fd = -1;
    }
    return status;
}

bool read_descriptor(int fd, const FilePieces& piece) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    // Bytes appended after this fstat are not read.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::string buffer(kPiece, '\0');
    std::uint64_t at = 0;
    while (at < size) {
        const std::size_t want = size - at < kPiece ? static_cast<std::size_t>(size - at) : kPiece;
        const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // A zero read means the file is shorter than the size seen, so reading ends there.
        if (n == 0) break;
        at += static_cast<std::uint64_t>(n);
        // A callback returning false ends the read early, and the function still returns true.
        if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) break;
    }
    return true;
}

}  // namespace

AppendFile::~AppendFile() { close(); }

JournalFileStatus AppendFile::open_locked(const std::string& path, bool create) {
    close();
    int fd = -1;
    // With O_APPEND every write goes to the end; pread reads by explicit offset and is unaffected.
    const JournalFileStatus status = open_checked(path, O_RDWR | O_APPEND, create, fd);
    if (!status.ok()) return status;
    int locked;
    // LOCK_NB makes a held lock fail at once instead of waiting; EINTR is retried.
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        return problem(error == EWOULDBLOCK ? JournalFileProblem::Busy : JournalFileProblem::Failed, error);
    }
    fd_ = fd;
    return {};
}

bool AppendFile::read_pieces(const FilePieces& piece) { return fd_ >= 0 && read_descriptor(fd_, piece); }

bool AppendFile::cut_to(std::uint64_t keep_bytes) {
    return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(keep_bytes)) == 0;
}

bool AppendFile::write_all(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes is treated as failure so the loop cannot spin forever.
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

JournalFileStatus read_file_pieces(const std::string& path, const FilePieces& piece) {
    int fd = -1;
    const JournalFileStatus status = open_checked(path, O_RDONLY, false, fd);
    if (!status.ok()) return status;
    const bool read = read_descriptor(fd, piece);
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    return read ? JournalFileStatus{} : problem(JournalFileProblem::Failed, error);
}

bool read_whole_file(const std::string& path, std::string& out) {
    // No type check here. O_NONBLOCK keeps the open from waiting when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    out.clear();
    const bool read = read_descriptor(fd, [&out](std::string_view piece) {
        out += piece;
        return true;
    });
    ::close(fd);
    return read;
}

}  // namespace lanyi
