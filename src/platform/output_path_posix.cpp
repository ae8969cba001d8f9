/*
 * Judges a POSIX output path in three steps. A symbolic link is first resolved to the file it ends
 * at. An existing file there must be a regular file with a write bit set and writable to us; its
 * mode, owner and group are then kept. Last, the folder that will hold the temporary must be a
 * folder that we may write and search.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/output_path.h"

namespace lanyi {

namespace {

// A refusal carries only the status: the path is empty and there is no mode, owner or group.
OutputTarget refused(OutputStatus status) {
    OutputTarget target;
    target.status = status;
    return target;
}

OutputTarget refused(OutputProblem problem) { return refused(OutputStatus{problem, 0}); }

// "a.txt" gives ".", "/a" gives "/", "/x/a" gives "/x".
std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a symbolic link ends at, through any further links; empty with
// `error` set when there is none.
std::string link_target(const std::string& path, int& error) {
    // realpath allocates the result with malloc, and the unique_ptr frees it on every return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) error = errno;
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

OutputTarget check_output_path(const std::string& path) {
    if (path.empty()) return refused(OutputStatus{OutputProblem::MissingFolder, ENOENT});
    OutputTarget target;
    target.path = path;
    struct stat st {};
    // lstat sees the link itself. If lstat fails, nothing is resolved and the stat below reports
    // the error.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        int error = 0;
        target.path = link_target(path, error);
        // realpath failing with ENOENT means the chain ends at nothing: a broken link.
        if (target.path.empty())
            return refused(error == ENOENT ? OutputStatus{OutputProblem::BrokenLink, ENOENT}
                                           : output_status_from_errno(error));
    }

    if (::stat(target.path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return refused(OutputProblem::IsFolder);
        if (!S_ISREG(st.st_mode)) return refused(OutputProblem::NotRegularFile);
        // access() lets root write anything; the mode bits say what the
        // owner meant.
        if ((st.st_mode & 0222) == 0) return refused(OutputProblem::ReadOnly);
        // A read-only file system maps to NoPermission through the errno table; every other
        // refusal from access() is ReadOnly, with its errno.
        if (::access(target.path.c_str(), W_OK) != 0)
            return refused(errno == EROFS ? output_status_from_errno(errno)
                                          : OutputStatus{OutputProblem::ReadOnly, errno});
        // Only the permission bits are kept; AtomicFile's constructor sets them, and the owner and
        // group, on the temporary.
        target.mode = st.st_mode & 0777;
        target.owner = st.st_uid;
        target.group = st.st_gid;
    } else if (errno != ENOENT) {
        return refused(output_status_from_errno(errno));
    }

    // The temporary file is created in the folder and renamed there.
    const std::string folder = folder_of(target.path);
    struct stat folder_st {};
    if (::stat(folder.c_str(), &folder_st) != 0) return refused(output_status_from_errno(errno));
    if (!S_ISDIR(folder_st.st_mode)) return refused(OutputStatus{OutputProblem::MissingFolder, ENOTDIR});
    // Adding an entry needs both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return refused(OutputStatus{OutputProblem::NoPermission, errno});
    return target;
}

}  // namespace lanyi
