// What the export does with the file system's POSIX kinds of file: links,
// pipes, modes, and the XDG desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "export/csv.h"
#include "export/export_csv.h"
#include "platform/folders.h"
#include "temp_dir.h"
#include "text/code_page.h"
#include "write_csv_fixture.h"

namespace lanyi {
namespace {

namespace fs = std::filesystem;
using testing_support::entries_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::WriteCsvFile;

// xdg_desktop_folder(home, config) looks first at the entry in config/user-dirs.dirs, reading
// home/.config when config is empty. It then tries home/Desktop, and last of all home.
TEST(DesktopFolder, XdgEntryThenDesktopThenHome) {
    TempDir home;
    ASSERT_FALSE(home.path().empty());
    const std::string& h = home.path();
    EXPECT_EQ(xdg_desktop_folder(h, ""), h);  // nothing configured, no Desktop

    home.make("Desktop");
    EXPECT_EQ(xdg_desktop_folder(h, ""), h + "/Desktop");

    home.make(".config");
    home.write(".config/user-dirs.dirs",
               "# XDG_DESKTOP_DIR=\"$HOME/Wrong\"\nXDG_DOWNLOAD_DIR=\"$HOME/Down\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    EXPECT_EQ(xdg_desktop_folder(h, ""), h + "/Desktop");  // the named folder does not exist
    home.make("桌面");
    EXPECT_EQ(xdg_desktop_folder(h, ""), h + "/桌面");

    const std::string other = home.make("cfg");
    const std::string absolute = home.make("abs/desk");
    home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + absolute + "\"\n");
    EXPECT_EQ(xdg_desktop_folder(h, other), absolute);
    // An entry that names no existing folder falls back to home/Desktop.
    home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOMEWORK\"\n");
    EXPECT_EQ(xdg_desktop_folder(h, other), h + "/Desktop");

    // The environment decides which home and config folder are read.
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", h.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, home/.config is read, and its entry names 桌面, which now exists.
    EXPECT_EQ(desktop_folder(), h + "/桌面");
    if (old_home) setenv("HOME", saved.c_str(), 1);
}

// A FIFO, a read-only file and a dangling link are each refused with a problem of their own. Each
// is left as it was: the pipe is still a pipe, the file keeps its text and mode, and the link
// still points at nothing.
TEST_F(WriteCsvFile, LeavesAnythingButARegularFileAlone) {
    const std::string d = dir.path();
    // Opening a FIFO for writing waits for a reader, so the export has to turn it away by its type
    // before any open, or this test would hang.
    ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0644), 0);
    dir.write("read-only.csv", "keep me");
    // Owner and others may read, but nobody may write.
    fs::permissions(d + "/read-only.csv", fs::perms::owner_read | fs::perms::others_read);
    fs::create_symlink(d + "/nowhere.csv", d + "/dangling.csv");

    EXPECT_EQ(write_csv_file(list, d + "/pipe").problem, OutputProblem::NotRegularFile);
    EXPECT_EQ(write_csv_file(list, d + "/read-only.csv").problem, OutputProblem::ReadOnly);
    EXPECT_EQ(write_csv_file(list, d + "/dangling.csv").problem, OutputProblem::BrokenLink);

    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d + "/pipe")));
    EXPECT_EQ(read_file(d + "/read-only.csv"), "keep me");
    EXPECT_EQ(fs::status(d + "/read-only.csv").permissions(), fs::perms::owner_read | fs::perms::others_read);
    EXPECT_TRUE(fs::is_symlink(d + "/dangling.csv"));
    EXPECT_FALSE(fs::exists(d + "/nowhere.csv"));
    EXPECT_EQ(entries_in(d), 3);  // no temporary left behind
}

// A replaced file keeps the old file's permission bits, even 0200, which leaves the owner unable
// to read it.
TEST_F(WriteCsvFile, AReplacedFileKeepsItsMode) {
    // 0666 would come out as 0644 under the usual umask if it were not kept.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666), fs::perms(0200)}) {
        const std::string path = dir.path() + "/kept.csv";
        dir.write("kept.csv", "old");
        fs::permissions(path, mode);
        // The write succeeds for every mode, including the ones that deny reading.
        ASSERT_TRUE(write_csv_file(list, path).ok());
        EXPECT_EQ(fs::status(path).permissions(), mode) << std::oct << static_cast<int>(mode);
        // Owner rights are given back so that read_file can open the file, which mode 0200 would
        // forbid.
        fs::permissions(path, fs::perms::owner_all);
        EXPECT_EQ(read_file(path), std::string(build_csv_text(list).view()));
    }
}

// A path that is a symlink is written through: the link stays a link and its target gets the new
// text.
TEST_F(WriteCsvFile, WritesThroughASymbolicLink) {
    const std::string d = dir.path();
    dir.make("real");
    dir.write("real/list.csv", "old");
    // A relative link target resolves against the link's own folder, so it names real/list.csv
    // inside d.
    fs::create_symlink("real/list.csv", d + "/link.csv");

    ASSERT_TRUE(write_csv_file(list, d + "/link.csv").ok());

    EXPECT_TRUE(fs::is_symlink(d + "/link.csv"));
    EXPECT_EQ(read_file(d + "/real/list.csv"), std::string(build_csv_text(list).view()));
    // d holds only the link and real, and real holds only list.csv, so no temporary is left beside
    // either file.
    EXPECT_EQ(entries_in(d), 2);
    EXPECT_EQ(entries_in(d + "/real"), 1);
}

}  // namespace
}  // namespace lanyi
