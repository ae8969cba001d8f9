// Whether a file may be written at a path, judged by what the path names
// before anything is opened: asked before a harvest and again just before
// the write.
//
// Only a regular file is replaced, or a new one created in an existing folder
// that lets us create files. A symbolic link is followed: the file it points
// to is replaced and the link stays; a link to nothing is refused. A file
// without write permission counts as read-only even for a user (root) whom
// the system would let write it.
//
// check_output_path is the platform's (output_path_posix.cpp: lstat, stat
// and access; output_path_win.cpp: file attributes, Windows' links, device
// names, with Windows' errors told as errno values). Paths are UTF-8. What
// to tell the user is the export's (export/output_problem.h).
//
// Pure functions of the file system as it is at the call; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lanyi {

enum class OutputProblem {
    None,
    MissingFolder,   // the folder is not there, or a part of the path is no folder
    IsFolder,        // the path names a folder
    NotRegularFile,  // a device, pipe or socket
    BrokenLink,      // a symbolic link to nothing
    ReadOnly,        // an existing file without write permission
    NoPermission,    // the folder does not let us create the file
    SheetFull,       // more rows than an xlsx sheet holds: nothing is written (the export's own)
    Failed,          // anything else, or the write itself; see `error`
};

struct OutputStatus {
    OutputProblem problem = OutputProblem::None;
    int error = 0;  // the errno behind the problem, 0 when there is none
    bool ok() const { return problem == OutputProblem::None; }
};

struct OutputTarget {
    OutputStatus status;
    std::string path;             // the file to replace: a link's target, else the path itself
    // Permission bits, owner and group of the file there now, to keep; none
    // for a new file, and on Windows.
    std::optional<std::uint32_t> mode;
    std::optional<std::uint32_t> owner;
    std::optional<std::uint32_t> group;
};

OutputTarget check_output_path(const std::string& path);

// The problem as an errno-based status (EACCES is NoPermission, ENOENT a
// missing folder, ...), for a failure met while writing.
OutputStatus output_status_from_errno(int error);

}  // namespace lanyi
