/*
 * Opens an input file with Windows calls in the same order as the POSIX version. First the
 * attributes refuse a folder without opening it; then the file is opened, and GetFileType and
 * GetFileInformationByHandle check the handle itself. A path whose attributes cannot be read goes
 * on to the open, whose error is the one reported.
 */
#include <windows.h>

#include "platform/input_file.h"
#include "platform/windows_files.h"
#include "text/wide_text.h"

namespace lanyi {

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

InputProblem problem_of_error(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_NAME: return InputProblem::Missing;
        case ERROR_ACCESS_DENIED:
        // A sharing violation (the file is held open by another process without read sharing) is
        // reported as no permission.
        case ERROR_SHARING_VIOLATION: return InputProblem::NoPermission;
        default: return InputProblem::Failed;
    }
}

HANDLE open_for_reading(const std::string& path) { return open_existing(utf8_to_wide(path), GENERIC_READ); }

}  // namespace

InputFile::InputFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(utf8_to_wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem_ = InputProblem::IsFolder;
        return;
    }
    HANDLE file = open_for_reading(path);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(GetLastError());
        problem_ = problem_of_error(static_cast<DWORD>(error_));
        return;
    }
    // A console, a printer port, a pipe: nothing a file of ours is.
    BY_HANDLE_FILE_INFORMATION info{};
    // Any type other than a disk file, or a handle whose information cannot be read, counts as not
    // a regular file.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
        problem_ = InputProblem::NotRegularFile;
        CloseHandle(file);
        return;
    }
    // Checked again on the handle, in case the path changed after the attribute check.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        problem_ = InputProblem::IsFolder;
        CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

InputFile::~InputFile() {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
}

long long InputFile::read(char* into, std::size_t size) {
    if (handle_ == -1) return -1;
    DWORD got = 0;
    // ReadFile takes a DWORD count, so a request is capped at 0x40000000 bytes (1 GiB); the caller
    // gets fewer bytes and reads again.
    const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(as_handle(handle_), into, asked, &got, nullptr)) {
        error_ = static_cast<int>(GetLastError());
        problem_ = InputProblem::Failed;
        return -1;
    }
    // A successful ReadFile that returns 0 bytes is the end of the file.
    return got;
}

std::optional<FileIdentity> file_identity(const std::string& path) {
    HANDLE file = open_for_reading(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return std::nullopt;
    // The 64-bit file index is rebuilt from its two halves: high 1 and low 2 give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace lanyi
