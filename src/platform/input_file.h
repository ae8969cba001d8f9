// A file the harvest reads (a --known export, a --batch file), opened as
// what it is: only a regular file, checked before any open that could wait
// (a FIFO, a device) and again on the open handle, then read in pieces.
//
// POSIX: stat, open with O_NONBLOCK and fstat (input_file_posix.cpp);
// Windows: CreateFileW on the UTF-16 name, GetFileType
// (input_file_win.cpp). Paths are UTF-8 on every platform. The object owns
// its handle until destroyed; one object per read, used on one thread.
// file_identity and input_problem_message: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lanyi {

enum class InputProblem {
    None,
    Missing,         // nothing there, or a part of the path is no folder
    IsFolder,
    NotRegularFile,  // a device, pipe or socket
    NoPermission,
    Failed,          // anything else; see `error`
};

// Which file a path names, links followed: equal for two names of one file
// (a link, a hard link, another spelling of the path).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool ok() const { return problem_ == InputProblem::None; }
    InputProblem problem() const { return problem_; }
    // Up to `size` bytes into `into`: the count, 0 at the end, -1 when the
    // read fails (problem() then says Failed).
    long long read(char* into, std::size_t size);

private:
    InputProblem problem_ = InputProblem::None;
    int error_ = 0;
    std::intptr_t handle_ = -1;  // a descriptor or a HANDLE
};

// The identity of the file at `path`; none when there is none.
std::optional<FileIdentity> file_identity(const std::string& path);

// Why a file cannot be read, for the command line: "is a folder", ...
std::string input_problem_message(InputProblem problem);

}  // namespace lanyi
