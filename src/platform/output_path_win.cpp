/*
 * Judges a Windows output path. A reparse point is resolved to its final path, and that path's
 * attributes are read again. An existing target is refused if it is a device, a folder or
 * read-only. Last, the folder that will hold the temporary must exist and be a folder. Windows
 * errors are turned into errno values through errno_from_windows, so the problems match the POSIX
 * check. No owner, group or mode is recorded.
 */
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/output_path.h"
#include "platform/windows_files.h"
#include "text/wide_text.h"

namespace lanyi {

namespace {

OutputTarget refused(OutputStatus status) {
    OutputTarget target;
    target.status = status;
    return target;
}

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    // "C:\x\a.txt" gives "C:\x", "C:\a.txt" gives "C:\", "\a" gives "\", and "a.txt" gives ".".
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);  // "\" or "C:\"
    return path.substr(0, slash);
}

// The file a link ends at, through any further links; empty with `error`
// set when there is none.
std::wstring link_target(const std::wstring& path, DWORD& error) {
    HANDLE file = open_existing(path, 0);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return {};
    }
    // The first call uses a MAX_PATH buffer. When the path is longer, the call returns the size it
    // needs, including the terminator, so the buffer is resized to one more than that and the call
    // is made again.
    std::wstring target(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
    if (length >= target.size()) {
        target.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
    }
    if (length == 0) error = GetLastError();
    CloseHandle(file);
    // A length of 0, or one still too large after the retry, leaves an empty string.
    target.resize(length < target.size() ? length : 0);
    // The final path comes back with the "\\?\" prefix, which is taken off so the result reads as
    // an ordinary path.
    if (target.rfind(L"\\\\?\\", 0) == 0) target.erase(0, 4);
    return target;
}

// Whether the name opens something other than a file on a disk: a device
// (NUL, CON, COM1 ...), a pipe.
bool is_device(const std::wstring& path) {
    HANDLE file = open_existing(path, 0);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type != FILE_TYPE_DISK;
}

}  // namespace

OutputTarget check_output_path(const std::string& path) {
    if (path.empty()) return refused(OutputStatus{OutputProblem::MissingFolder, ENOENT});
    OutputTarget target;
    target.path = path;
    std::wstring wide = utf8_to_wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // FILE_ATTRIBUTE_REPARSE_POINT marks symbolic links and junctions alike; each is followed to
    // the path it finally ends at.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        DWORD error = 0;
        wide = link_target(wide, error);
        if (wide.empty())
            return refused(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                               ? OutputStatus{OutputProblem::BrokenLink, ENOENT}
                               : output_status_from_errno(errno_from_windows(error)));
        target.path = wide_to_utf8(wide);
        // The attributes are those of the resolved target, so the checks below judge the file that
        // will be replaced.
        attributes = GetFileAttributesW(wide.c_str());
    }

    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Devices and pipes are caught by opening them, since their attributes alone do not say
        // they are not files.
        if (is_device(wide)) return refused(OutputStatus{OutputProblem::NotRegularFile, 0});
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refused(OutputStatus{OutputProblem::IsFolder, 0});
        // The read-only attribute is refused with EACCES.
        if (attributes & FILE_ATTRIBUTE_READONLY) return refused(OutputStatus{OutputProblem::ReadOnly, EACCES});
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        return refused(output_status_from_errno(errno_from_windows(error)));
    }

    // The temporary file is created in the folder and renamed there.
    const DWORD folder = GetFileAttributesW(folder_of(wide).c_str());
    // Only that the folder exists and is a folder is checked here; no permission test is made.
    if (folder == INVALID_FILE_ATTRIBUTES) return refused(OutputStatus{OutputProblem::MissingFolder, ENOENT});
    if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return refused(OutputStatus{OutputProblem::MissingFolder, ENOTDIR});
    return target;
}

}  // namespace lanyi
