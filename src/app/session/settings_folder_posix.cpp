#include <cstdlib>

#include "app/session/window_settings.h"

namespace lanyi {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

// The XDG rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string window_settings_path(const std::string& home, const std::string& config_home) {
    if (!config_home.empty() && config_home.front() == '/') return config_home + "/lanyi-harvester/settings.ini";
    if (home.empty()) return {};
    return home + "/.config/lanyi-harvester/settings.ini";
}

std::string window_settings_path() { return window_settings_path(env("HOME"), env("XDG_CONFIG_HOME")); }

}  // namespace lanyi
