// The append file over the C runtime's descriptors on Windows: the path is
// UTF-8, opened by its UTF-16 name, in binary mode. The type is judged from
// the file's attributes before the open (a reparse point is a link; a device
// name opens as no disk file) and again from the open handle; the lock is
// LockFileEx over the whole file.
#include "platform/append_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <string>

#include "text/wide_text.h"

namespace lanyi {

namespace {

// 64 KiB, unsigned to match _read's count.
constexpr unsigned kPiece = 1u << 16;

JournalFileStatus problem(JournalFileProblem p, int error = 0) { return {p, error}; }

// Judged both from the path's attributes before the open and from the open handle after it.
JournalFileStatus judge_attributes(DWORD attributes, bool for_writing) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return problem(JournalFileProblem::Link);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return problem(JournalFileProblem::Folder);
    if (for_writing && (attributes & FILE_ATTRIBUTE_READONLY)) return problem(JournalFileProblem::ReadOnly);
    return {};
}

// The open file itself: a disk file with one name.
JournalFileStatus judge_handle(HANDLE handle, bool for_writing) {
    // Anything but a disk file, such as a device name or a pipe, is NotRegular.
    if (GetFileType(handle) != FILE_TYPE_DISK) return problem(JournalFileProblem::NotRegular);
    BY_HANDLE_FILE_INFORMATION info{};
    // Failures here carry EIO, since this call gives no errno.
    if (!GetFileInformationByHandle(handle, &info)) return problem(JournalFileProblem::Failed, EIO);
    if (const JournalFileStatus judged = judge_attributes(info.dwFileAttributes, for_writing); !judged.ok())
        return judged;
    // A file with a second hard link is refused as a Link.
    if (info.nNumberOfLinks > 1) return problem(JournalFileProblem::Link);
    return {};
}

JournalFileStatus open_checked(const std::string& path, bool for_writing, bool create, int& fd) {
    fd = -1;
    const std::wstring wide = utf8_to_wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    DWORD disposition = OPEN_EXISTING;
    // Only a not-found error allows creating; other lookup errors are Failed, and not-found
    // without create is Missing.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (!absent) return problem(JournalFileProblem::Failed, EIO);
        if (!create) return problem(JournalFileProblem::Missing, ENOENT);
        // CREATE_NEW fails if a file appears between the lookup and the open.
        disposition = CREATE_NEW;
    } else if (const JournalFileStatus judged = judge_attributes(attributes, for_writing); !judged.ok()) {
        return judged;
    }
    const DWORD access = for_writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share = FILE_SHARE_READ | (for_writing ? 0 : FILE_SHARE_WRITE);
    // A writer lets others only read, so a second writer's open fails with a sharing violation,
    // reported as Busy. A reader shares read, write and delete, so it does not block the writer.
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which judge_handle then refuses.
    HANDLE handle = CreateFileW(wide.c_str(), access, for_writing ? FILE_SHARE_READ : share | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return problem(JournalFileProblem::Busy, EBUSY);
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND)
            return problem(JournalFileProblem::Missing, ENOENT);
        // Access denied maps to EACCES; every other error maps to EIO.
        return problem(JournalFileProblem::Failed, error == ERROR_ACCESS_DENIED ? EACCES : EIO);
    }
    // A second check, on the handle, catches a file swapped in after the attribute lookup.
    if (const JournalFileStatus judged = judge_handle(handle, for_writing); !judged.ok()) {
        CloseHandle(handle);
        return judged;
    }
    // On success the descriptor owns the handle, and closing the descriptor closes it. On failure
    // the handle is still this function's to close.
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), (for_writing ? _O_RDWR | _O_APPEND : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return problem(JournalFileProblem::Failed, EIO);
    }
    return {};
}

bool read_descriptor(int fd, const FilePieces& piece) {
    // The size is taken once, and bytes appended later are not read.
    const long long size = _filelengthi64(fd);
    // _read uses the descriptor's shared position, so the read starts with a seek to 0.
    if (size < 0 || _lseeki64(fd, 0, SEEK_SET) != 0) return false;
    std::string buffer(kPiece, '\0');
    long long at = 0;
    while (at < size) {
        const unsigned want = size - at < kPiece ? static_cast<unsigned>(size - at) : kPiece;
        const int n = _read(fd, buffer.data(), want);
        if (n < 0) return false;
        if (n == 0) break;
        at += n;
        if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) break;
    }
    return true;
}

}  // namespace

AppendFile::~AppendFile() { close(); }

JournalFileStatus AppendFile::open_locked(const std::string& path, bool create) {
    close();
    int fd = -1;
    const JournalFileStatus status = open_checked(path, true, create, fd);
    if (!status.ok()) return status;
    OVERLAPPED whole{};
    // Locks the whole range from offset 0 without waiting. Any failure, not only contention, is
    // reported as Busy.
    if (!LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                    0, MAXDWORD, MAXDWORD, &whole)) {
        _close(fd);
        return problem(JournalFileProblem::Busy, EBUSY);
    }
    fd_ = fd;
    return {};
}

bool AppendFile::read_pieces(const FilePieces& piece) { return fd_ >= 0 && read_descriptor(fd_, piece); }

bool AppendFile::cut_to(std::uint64_t keep_bytes) {
    return fd_ >= 0 && _chsize_s(fd_, static_cast<long long>(keep_bytes)) == 0;
}

bool AppendFile::write_all(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
        // _write returns an int, so each call is capped at INT_MAX bytes.
        const unsigned piece = bytes.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(bytes.size());
        const int n = _write(fd_, bytes.data(), piece);
        // Zero is treated as failure so the loop cannot spin forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// _commit flushes the descriptor's data to the disk.
bool AppendFile::sync() { return fd_ >= 0 && _commit(fd_) == 0; }

void AppendFile::close() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
}

JournalFileStatus read_file_pieces(const std::string& path, const FilePieces& piece) {
    int fd = -1;
    const JournalFileStatus status = open_checked(path, false, false, fd);
    if (!status.ok()) return status;
    const bool read = read_descriptor(fd, piece);
    _close(fd);
    return read ? JournalFileStatus{} : problem(JournalFileProblem::Failed, EIO);
}

bool read_whole_file(const std::string& path, std::string& out) {
    // No type check here; _O_NOINHERIT keeps child processes from inheriting the descriptor.
    const int fd = _wopen(utf8_to_wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return false;
    out.clear();
    const bool read = read_descriptor(fd, [&out](std::string_view piece) {
        out += piece;
        return true;
    });
    _close(fd);
    return read;
}

}  // namespace lanyi
