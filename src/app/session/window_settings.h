// What the window remembers between runs: its check boxes, its five boxes
// (keyword, region, filter, threads, time-out), the pace and the folder of
// the last export, in lanyi-harvester/settings.ini in the user's settings
// folder (platform/folders.h: $XDG_CONFIG_HOME, else ~/.config; %APPDATA%
// on Windows).
//
// The file is lines `key=value` (UTF-8) under `[window]`. Reading it never
// fails: a value that is missing, unknown, malformed or out of range is left
// out, and the window keeps its own default for it; a file that is not there
// (the very first start), unreadable or larger than any this program writes
// gives no values at all. Pure functions but the file's read and write.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "harvest/window.h"

namespace lanyi {

inline constexpr int kRememberedEdits = 5;    // EditBox order
inline constexpr int kRememberedChecks = 11;  // CheckBox order

struct WindowSettings {
    std::array<std::optional<std::string>, kRememberedEdits> edits{};  // UTF-8
    std::array<std::optional<bool>, kRememberedChecks> checks{};
    std::optional<double> pace;   // requests a second, 0: no cap
    std::string export_folder;    // UTF-8; empty: none

    friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

WindowSettings parse_window_settings(std::string_view text);
std::string format_window_settings(const WindowSettings& settings);

// The file's path (UTF-8), or empty when the environment names no settings
// folder.
std::string window_settings_path();
// The XDG rule from the given home and $XDG_CONFIG_HOME.
std::string window_settings_path(const std::string& home, const std::string& config_home);

WindowSettings load_window_settings(const std::string& path);
// Makes the folder when needed, then replaces the file whole. False when
// it could not.
bool save_window_settings(const std::string& path, const WindowSettings& settings);

}  // namespace lanyi
