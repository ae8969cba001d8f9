/*
 * Checks a file name's length in bytes, and finds the journal folder from HOME and XDG_DATA_HOME,
 * reading unset ones as empty.
 */
#include <cstdlib>

#include "journal/journal_place.h"

namespace lanyi {

namespace {

constexpr std::size_t kLongestFileName = 255;  // NAME_MAX, in bytes

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool file_name_fits(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // Counts only the bytes after the last slash: "a/bc" gives 2.
    return path.size() - (slash == std::string::npos ? 0 : slash + 1) <= kLongestFileName;
}

std::string journal_folder() { return journal_folder(env("HOME"), env("XDG_DATA_HOME")); }

}  // namespace lanyi
