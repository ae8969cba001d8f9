/*
 * Checks on Windows that desktop_folder() returns a UTF-8 drive path that ends in "Desktop" and
 * has no trailing backslash.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/folders.h"
#include "temp_dir.h"

namespace lanyi {
namespace {

TEST(DesktopFolder, TheKnownFolderAsUtf8) {
    const std::string folder = desktop_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find(":\\"), std::string::npos) << folder;  // a drive path
    EXPECT_EQ(folder.substr(folder.size() - 7), "Desktop") << folder;
    EXPECT_NE(folder.back(), '\\');
}

}  // namespace
}  // namespace lanyi
