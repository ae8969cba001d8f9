/*
 * Checks how check_output_path sorts a path into an OutputProblem on Linux, using a scratch folder
 * that holds real files, a folder, a read-only file, a named pipe and symlinks of several kinds.
 * For an accepted path, the returned target must name where the bytes land once links are
 * followed. Its mode must be present only when a file already exists. For a refused path, both the
 * short text and the longer message must be non-empty. A separate test maps errno values met while
 * writing onto problems and their GBK text, which is compared after conversion to UTF-8.
 */
#include "export/output_problem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The path with its folder's links resolved but not a link at its end.
fs::path in_real_folder(const fs::path& path) {
    // weakly_canonical also works when the file does not exist yet, as for new.csv. Resolving only
    // the parent leaves a trailing link such as link.csv unfollowed. Both sides of the comparison
    // go through this, so links in the scratch folder's own path cannot make equal targets differ.
    return fs::weakly_canonical(path.parent_path()) / path.filename();
}

TEST(CheckOutputPath, NamesWhatIsWrongWithThePath) {
    TempDir dir;
    const std::string d = dir.path();
    dir.make("folder");
    dir.write("plain.txt", "x");
    dir.write("kept.csv", "old");
    dir.write("read-only.csv", "old");
    // Mode 0440: the file exists but no one may write it.
    fs::permissions(d + "/read-only.csv", fs::perms::owner_read | fs::perms::group_read);
    // mkfifo makes a named pipe, an entry that is neither a regular file nor a folder.
    ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0644), 0);
    fs::create_symlink(d + "/kept.csv", d + "/link.csv");
    // A relative link to another link, resolved against its own folder, so following it takes two
    // steps to reach kept.csv.
    fs::create_symlink("link.csv", d + "/link-to-link.csv");
    // This link points at a file that was never created.
    fs::create_symlink(d + "/nothing.csv", d + "/dangling.csv");
    fs::create_symlink(d + "/pipe", d + "/link-to-pipe");

    const struct {
        std::string path;
        OutputProblem problem;
        std::string target;  // where the bytes would go, for an accepted path
    } cases[] = {
        {d + "/new.csv", OutputProblem::None, d + "/new.csv"},
        {d + "/kept.csv", OutputProblem::None, d + "/kept.csv"},
        {d + "/link.csv", OutputProblem::None, d + "/kept.csv"},
        {d + "/link-to-link.csv", OutputProblem::None, d + "/kept.csv"},
        {d + "/missing/x.csv", OutputProblem::MissingFolder, ""},
        {d + "/plain.txt/x.csv", OutputProblem::MissingFolder, ""},
        {"", OutputProblem::MissingFolder, ""},
        {d + "/folder", OutputProblem::IsFolder, ""},
        {d + "/folder/", OutputProblem::IsFolder, ""},
        {d + "/pipe", OutputProblem::NotRegularFile, ""},
        {d + "/link-to-pipe", OutputProblem::NotRegularFile, ""},
        {"/dev/null", OutputProblem::NotRegularFile, ""},
        {d + "/dangling.csv", OutputProblem::BrokenLink, ""},
        {d + "/read-only.csv", OutputProblem::ReadOnly, ""},
    };
    // The plain.txt/x.csv case expects MissingFolder because its parent is a regular file. The
    // empty path expects the same because it has no folder at all.
    for (const auto& c : cases) {
        const OutputTarget t = check_output_path(c.path);
        EXPECT_EQ(t.status.problem, c.problem) << c.path;
        if (c.problem == OutputProblem::None) {
            // For the link cases, the target is kept.csv itself, not the link.
            EXPECT_EQ(in_real_folder(t.path), in_real_folder(c.target)) << c.path;
        } else {
            // Every refusal must come with both the short text and the longer message.
            EXPECT_FALSE(output_problem_text(t.status).empty()) << c.path;
            EXPECT_FALSE(output_problem_message(t.status).empty()) << c.path;
        }
    }
    // A new file has no mode to carry over, while an existing one does.
    EXPECT_FALSE(check_output_path(d + "/new.csv").mode);  // nothing to keep
    ASSERT_TRUE(check_output_path(d + "/kept.csv").mode);
}

TEST(CheckOutputPath, AFolderThatRefusesNewFiles) {
    // Root passes permission checks regardless of mode bits, so the refusal under test could not
    // happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may create files in any folder";
    TempDir dir;
    const std::string closed = dir.make("closed");
    // Read and execute without write: the folder can be entered and listed, but nothing can be
    // created in it.
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(check_output_path(closed + "/x.csv").status.problem, OutputProblem::NoPermission);
    // Write permission comes back so that TempDir can remove the folder afterwards.
    fs::permissions(closed, fs::perms::owner_all);
}

TEST(CheckOutputPath, ErrorsMetWhileWritingSayWhatHappened) {
    const struct {
        int error;
        OutputProblem problem;
        const char* text;
    } cases[] = {
        {ENOSPC, OutputProblem::Failed, "磁盘空间不足"},
        {EACCES, OutputProblem::NoPermission, "没有写入权限"},
        {EROFS, OutputProblem::NoPermission, "文件系统是只读的"},
        {ENOENT, OutputProblem::MissingFolder, "文件夹不存在"},
        {EPROTO, OutputProblem::Failed, "写入失败,错误码 71"},
    };
    for (const auto& c : cases) {
        const OutputStatus status = output_status_from_errno(c.error);
        EXPECT_EQ(status.problem, c.problem) << c.error;
        // The text comes out in GBK and is converted to UTF-8 to compare with the literals. An
        // errno with no text of its own falls back to a message that carries its number, 71 for
        // EPROTO.
        EXPECT_EQ(gbk_to_utf8(output_problem_text(status)), c.text) << c.error;
        EXPECT_FALSE(output_problem_message(status).empty()) << c.error;
    }
}

}  // namespace
}  // namespace lanyi
