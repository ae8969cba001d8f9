/*
 * Checks the order desktop_folder(home, config) follows. It uses the XDG_DESKTOP_DIR entry of
 * user-dirs.dirs when that folder exists, then home/Desktop, then home itself. An empty config
 * means home/.config. The form with no arguments takes home from HOME, and with XDG_CONFIG_HOME
 * unset it reads home/.config.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "export/export_csv.h"
#include "temp_dir.h"

namespace lanyi {
namespace {

using testing_support::TempDir;

TEST(DesktopFolder, XdgEntryThenDesktopThenHome) {
    TempDir home;
    ASSERT_FALSE(home.path().empty());
    const std::string& h = home.path();
    EXPECT_EQ(desktop_folder(h, ""), h);  // nothing configured, no Desktop

    home.make("Desktop");
    EXPECT_EQ(desktop_folder(h, ""), h + "/Desktop");

    home.make(".config");
    // The commented-out line and the download entry are skipped, and $HOME in the entry stands for
    // home.
    home.write(".config/user-dirs.dirs",
               "# XDG_DESKTOP_DIR=\"$HOME/Wrong\"\nXDG_DOWNLOAD_DIR=\"$HOME/Down\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    EXPECT_EQ(desktop_folder(h, ""), h + "/Desktop");  // the named folder does not exist
    home.make("桌面");
    EXPECT_EQ(desktop_folder(h, ""), h + "/桌面");

    const std::string other = home.make("cfg");
    const std::string absolute = home.make("abs/desk");
    home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + absolute + "\"\n");
    EXPECT_EQ(desktop_folder(h, other), absolute);
    // $HOMEWORK does not lead to an existing folder, so the search falls back to home/Desktop.
    home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOMEWORK\"\n");
    EXPECT_EQ(desktop_folder(h, other), h + "/Desktop");

    // The environment decides which home and config folder are read.
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", h.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(desktop_folder(), h + "/桌面");
    if (old_home) setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace lanyi
