// A journal's file, opened for appending, with the few operations the
// journal needs; the journal's records are the journal's (journal/).
// POSIX descriptors with flock (append_file_posix.cpp), or the Windows C
// runtime's over a handle opened by the UTF-16 name, with LockFileEx
// (append_file_win.cpp). Paths are UTF-8.
//
// A journal is only ever a plain file of its own: open_locked looks at what
// the path names before opening it, so a pipe, a device, a folder or a link
// (symbolic, or a second name of another file) is refused by its type and
// never opened for writing or waited on, and a file without write permission
// is refused even for a user (root) whom the system would let write it. The
// file is locked (flock, or LockFileEx on Windows) while it is open: one
// harvest writes a journal at a time, and a second is refused at once.
//
// An AppendFile owns its descriptor (and so the lock) from a successful open
// until close() or destruction. Not synchronised: the owner serialises
// write_all; sync may run on another thread at the same time as a write (the
// system orders them). read_file_pieces and read_whole_file: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lanyi {

enum class JournalFileProblem {
    None,
    Missing,     // no file there (or its folder is missing)
    Busy,        // another harvest holds the file's lock
    Folder,      // the path names a folder
    Link,        // a symbolic link, or a file with more than one name
    NotRegular,  // a pipe, device or socket
    ReadOnly,    // a file without write permission
    Failed,      // anything else; see the errno
};

struct JournalFileStatus {
    JournalFileProblem problem = JournalFileProblem::None;
    int error = 0;  // the errno behind a Failed (or Missing) open
    bool ok() const { return problem == JournalFileProblem::None; }
};

// Hands a file's bytes to `piece` in order, in pieces of at most 64 KiB,
// until `piece` returns false or the size the file had when opened is read.
using FilePieces = std::function<bool(std::string_view)>;

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens the journal file at `path` for reading and appending, locked,
    // after checking its type; creates it (empty) when missing and `create`.
    JournalFileStatus open_locked(const std::string& path, bool create);
    // Reads the open file from its start (see FilePieces); false on a read error.
    bool read_pieces(const FilePieces& piece);
    // Cuts the open file to its first `keep_bytes` bytes; appends go after them.
    bool cut_to(std::uint64_t keep_bytes);

    // The same as open_locked(path, true) and cut_to(0); closed again when
    // either fails.
    bool create(const std::string& path) { return open_and_cut(path, true, 0); }
    // The same as open_locked(path, false) and cut_to(keep_bytes), alike.
    bool open_at(const std::string& path, std::uint64_t keep_bytes) { return open_and_cut(path, false, keep_bytes); }

    bool is_open() const { return fd_ >= 0; }
    // Hands every byte to the system; false on a write error.
    bool write_all(std::string_view bytes);
    // Puts what was written on the disk; false on failure.
    bool sync();
    // Closes the file, which lets go of its lock.
    void close();

private:
    bool open_and_cut(const std::string& path, bool create, std::uint64_t keep_bytes) {
        if (open_locked(path, create).ok() && cut_to(keep_bytes)) return true;
        close();
        return false;
    }

    int fd_ = -1;
};

// Reads the journal file at `path` (not locked) after the same type check.
JournalFileStatus read_file_pieces(const std::string& path, const FilePieces& piece);

// The whole content of a file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out);

}  // namespace lanyi
