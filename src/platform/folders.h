// The user's folders, found from the environment: where a program keeps its
// data (journals) and its settings, and the desktop (exports); and whether a
// file name fits the file system.
//
// Paths are UTF-8 with "/" joins (Windows takes both), empty when the
// environment names no such folder. POSIX follows the XDG rules
// (folders_posix.cpp); Windows reads %LOCALAPPDATA%, %APPDATA% and the known
// folder Desktop (folders_win.cpp). Each call reads the environment (the
// desktop: the file system too) anew; any thread, while no thread changes
// the environment.
#pragma once

#include <string>

namespace lanyi {

// $XDG_DATA_HOME, or $HOME/.local/share when it is unset or relative;
// %LOCALAPPDATA% on Windows.
std::string data_folder();
// $XDG_CONFIG_HOME, or $HOME/.config when it is unset or relative, none
// without a home; %APPDATA% on Windows.
std::string config_folder();
// The XDG desktop directory when it exists, else $HOME/Desktop when it
// exists, else $HOME (from the password file when $HOME is unset); on
// Windows the known folder Desktop.
std::string desktop_folder();

// The XDG rules above from given values of $HOME and the XDG variable, pure
// functions (the desktop's looks at the file system) in every build. The
// desktop's reads user-dirs.dirs in `config_home`, or in home + "/.config"
// when it is empty.
std::string xdg_data_folder(const std::string& home, const std::string& data_home);
std::string xdg_config_folder(const std::string& home, const std::string& config_home);
std::string xdg_desktop_folder(const std::string& home, const std::string& config_home);

// Whether the last part of `path` (UTF-8) fits the file system's longest
// name: 255 bytes on Linux, 255 UTF-16 units on Windows.
bool file_name_fits(const std::string& path);

}  // namespace lanyi
