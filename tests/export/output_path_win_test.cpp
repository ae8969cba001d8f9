// What check_output_path says on Windows: the same problems as on Linux, from
// file attributes and device names.
#include "platform/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace lanyi {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::utf8;

TEST(CheckOutputPath, NamesWhatIsWrongWithThePathOnWindows) {
    TempDir dir;
    const std::string d = dir.path();
    dir.write("kept.csv", "old");
    dir.write("read-only.csv", "keep me");
    // Taking away owner write leaves the file read-only, which is what the ReadOnly case expects.
    fs::permissions(utf8(d + "/read-only.csv"), fs::perms::owner_write, fs::perm_options::remove);
    // A folder whose name looks like an output file must still be refused as a folder.
    dir.make("folder.csv");
    struct {
        std::string path;
        OutputProblem problem;
    } cases[] = {
        {d + "/kept.csv", OutputProblem::None},
        {d + "/new.csv", OutputProblem::None},
        {d + "/\xE6\x96\xB0.csv", OutputProblem::None},  // 新.csv
        {d + "/missing/new.csv", OutputProblem::MissingFolder},
        {d + "/kept.csv/new.csv", OutputProblem::MissingFolder},
        {d + "/folder.csv", OutputProblem::IsFolder},
        {d + "/read-only.csv", OutputProblem::ReadOnly},
        {"NUL", OutputProblem::NotRegularFile},
        {"", OutputProblem::MissingFolder},
    };
    // kept.csv/new.csv expects MissingFolder because its parent is a file. NUL is a device name,
    // not a regular file.
    for (const auto& c : cases) EXPECT_EQ(check_output_path(c.path).status.problem, c.problem) << c.path;
    const OutputTarget kept = check_output_path(d + "/kept.csv");
    // The accepted path comes back exactly as it was given.
    EXPECT_EQ(kept.path, d + "/kept.csv");
    EXPECT_FALSE(kept.mode);  // Windows keeps no mode bits
    // Write permission is restored so that TempDir can delete the file.
    fs::permissions(utf8(d + "/read-only.csv"), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace lanyi
