/*
 * Writes a file through a temporary created new beside it, then flushed, closed and moved over the
 * target, so the target is either left as it was or fully replaced. handle_ holds the HANDLE as an
 * integer, open_ says whether it is still open, and committed_ is set only once the move has
 * succeeded. The expected order is the constructor, any number of write() calls, then one
 * commit(). Without a successful commit the destructor runs discard(), which closes the handle and
 * deletes the temporary.
 */
#include <windows.h>

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/windows_files.h"
#include "text/wide_text.h"

namespace lanyi {

namespace {

constexpr int kTempNameAttempts = 16;

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

AtomicFile::AtomicFile(const OutputTarget& target) : path_(target.path) {
    HANDLE file = INVALID_HANDLE_VALUE;
    // Up to 16 names are tried: CREATE_NEW fails with ERROR_FILE_EXISTS when a file of that name
    // is already there, and only that error asks for another name; any other error ends the loop
    // at once.
    for (int attempt = 0; attempt < kTempNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp_ = temporary_name_beside(path_);
        // Share mode 0 keeps any other handle off the temporary while it is being written.
        file = CreateFileW(utf8_to_wide(temp_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        fail(errno_from_windows(GetLastError()));
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    open_ = true;
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

bool AtomicFile::write(std::string_view bytes) {
    if (!open_) return false;
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so each call asks for at most 1 << 30 bytes; 3 GiB goes
        // out in at least three calls, and a short write only moves the window on.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        // A call that writes nothing counts as failed, so the loop cannot spin without progress.
        if (!WriteFile(as_handle(handle_), bytes.data(), chunk, &written, nullptr) || written == 0) {
            fail(errno_from_windows(GetLastError()));
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool AtomicFile::commit() {
    if (!open_) return false;
    // The data is flushed before the move, so the target's name never points at contents that are
    // not yet on the disk.
    bool done = FlushFileBuffers(as_handle(handle_)) != 0;
    if (!done) fail(errno_from_windows(GetLastError()));
    if (!CloseHandle(as_handle(handle_))) {
        fail(errno_from_windows(GetLastError()));
        done = false;
    }
    open_ = false;
    // Marking the handle invalid here keeps discard(), run by the destructor after a failed
    // commit, from closing the handle or deleting the temporary a second time.
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    const std::wstring temp = utf8_to_wide(temp_);
    if (done &&
        !MoveFileExW(temp.c_str(), utf8_to_wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(errno_from_windows(GetLastError()));
        done = false;
    }
    if (!done) {
        DeleteFileW(temp.c_str());
        return false;
    }
    committed_ = true;
    return true;
}

void AtomicFile::discard() {
    if (open_) CloseHandle(as_handle(handle_));
    open_ = false;
    // The temporary is deleted only while handle_ is still valid, that is, before commit() has
    // dealt with it.
    if (as_handle(handle_) != INVALID_HANDLE_VALUE) DeleteFileW(utf8_to_wide(temp_).c_str());
    handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

}  // namespace lanyi
