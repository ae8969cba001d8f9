// AtomicFile: a file replaced whole or left as it was. The bytes go to a
// temporary file beside the target, which commit() flushes to the disk and
// renames over the target; anything that fails on the way removes the
// temporary file and leaves the target alone.
//
// POSIX: open, fsync and rename, the replaced file's mode and owner kept
// (atomic_file_posix.cpp); Windows: CreateFileW on the UTF-16 name,
// FlushFileBuffers and MoveFileExW (atomic_file_win.cpp). Paths are UTF-8 on
// every platform. The object owns its temporary file and handle from
// construction to commit() or destruction; one object per write, used on
// one thread. utf8_path and temporary_name_beside are pure, any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/output_path.h"

namespace lanyi {

class AtomicFile {
public:
    // Creates the temporary file beside target.path (a path
    // check_output_path accepted); ok() tells whether it could.
    explicit AtomicFile(const OutputTarget& target);
    // Removes the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return open_; }
    bool write(std::string_view bytes);
    // Flushes, closes and renames over the target. False when any step
    // failed, the target then untouched.
    bool commit();

    // The errno of the first step that failed (EIO when none said).
    int error() const;

private:
    void fail(int error) {
        if (error_ == 0) error_ = error;
    }
    void discard();

    std::string path_;
    std::string temp_;
    bool open_ = false;
    bool committed_ = false;
    int error_ = 0;
    std::intptr_t handle_ = -1;  // a descriptor or a HANDLE
};

// A UTF-8 path as the platform's path (Windows reads a plain string in the
// ANSI code page otherwise).
std::filesystem::path utf8_path(const std::string& path);

// The name of a temporary file beside `path`: path + ".tmp-" and 16
// random hex digits.
std::string temporary_name_beside(const std::string& path);

}  // namespace lanyi
