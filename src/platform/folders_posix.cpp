/*
 * Reads HOME and the XDG variables from the environment and hands them to the XDG functions. Only
 * the desktop falls back to the password database when HOME is unset.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/folders.h"

namespace lanyi {

namespace {

constexpr std::size_t kLongestFileName = 255;  // NAME_MAX, in bytes

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string home_from_password_file() {
    // If the entry does not fit in 16384 bytes, getpwuid_r fails and the result is empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

}  // namespace

std::string data_folder() { return xdg_data_folder(env("HOME"), env("XDG_DATA_HOME")); }

std::string config_folder() { return xdg_config_folder(env("HOME"), env("XDG_CONFIG_HOME")); }

std::string desktop_folder() {
    std::string home = env("HOME");
    if (home.empty()) home = home_from_password_file();
    return xdg_desktop_folder(home, env("XDG_CONFIG_HOME"));
}

bool file_name_fits(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Counts the bytes after the last "/": "/tmp/abc" has its slash at 4, which leaves 8 - 5 = 3
    // bytes. A path that ends in "/" counts as 0.
    return path.size() - (slash == std::string::npos ? 0 : slash + 1) <= kLongestFileName;
}

}  // namespace lanyi
