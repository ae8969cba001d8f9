/*
 * Finds the XDG data, config and desktop folders from given values of the home folder and the XDG
 * variables. The desktop is found in this order: the XDG_DESKTOP_DIR entry of user-dirs.dirs if it
 * names an existing folder, then home + "/Desktop" if that exists, then the home folder itself.
 */
#include "platform/folders.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace lanyi {

namespace {

bool is_folder(const std::string& path) {
    std::error_code ec;
    // Returns false for an empty path; a filesystem error also gives false, through ec, and does
    // not throw.
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The XDG_DESKTOP_DIR line of user-dirs.dirs: "$HOME/..." or an absolute
// path, in double quotes. Empty when the file or the line is missing.
std::string xdg_desktop_entry(const std::string& dirs_file, const std::string& home) {
    static constexpr std::string_view key = "XDG_DESKTOP_DIR=";
    static constexpr std::string_view home_var = "$HOME";
    std::ifstream in(dirs_file);
    std::string line;
    std::string value;
    // Every line is read and each matching line overwrites value, so the last XDG_DESKTOP_DIR line
    // in the file wins.
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0) continue;
        value = line.substr(first + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // Strips only one pair of surrounding quotes, and only after the trailing CR, spaces and
        // tabs are gone.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
    }
    // For example, "$HOME/Schreibtisch" with home "/home/a" gives "/home/a/Schreibtisch"; the bare
    // "$HOME" gives the home folder itself.
    if (value.compare(0, home_var.size(), home_var) == 0) {
        const std::string rest = value.substr(home_var.size());
        if (!home.empty() && (rest.empty() || rest.front() == '/')) return home + rest;
        return {};  // "$HOMEWORK" is no path under home
    }
    // A relative value is dropped, so the caller moves on to the next choice.
    return !value.empty() && value.front() == '/' ? value : std::string();
}

}  // namespace

std::string xdg_data_folder(const std::string& home, const std::string& data_home) {
    return !data_home.empty() && data_home[0] == '/' ? data_home : home + "/.local/share";
}

std::string xdg_config_folder(const std::string& home, const std::string& config_home) {
    if (!config_home.empty() && config_home.front() == '/') return config_home;
    if (home.empty()) return {};
    return home + "/.config";
}

std::string xdg_desktop_folder(const std::string& home, const std::string& config_home) {
    // Unlike xdg_config_folder, a config_home given here is used even when it is relative.
    const std::string config = config_home.empty() ? home + "/.config" : config_home;
    if (const std::string xdg = xdg_desktop_entry(config + "/user-dirs.dirs", home); is_folder(xdg))
        return xdg;
    if (const std::string desktop = home + "/Desktop"; !home.empty() && is_folder(desktop))
        return desktop;
    return home;
}

}  // namespace lanyi
