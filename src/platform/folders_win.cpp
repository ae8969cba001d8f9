#include <windows.h>
#include <shlobj.h>

#include <cstdlib>

#include "platform/folders.h"
#include "text/wide_text.h"

namespace lanyi {

namespace {

constexpr std::size_t kLongestFileName = 255;  // in UTF-16 units

std::string env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? wide_to_utf8(value) : std::string();
}

}  // namespace

// The user's local application data, where Windows programs keep what is
// theirs alone.
std::string data_folder() { return env(L"LOCALAPPDATA"); }

// The user's roaming application data, where Windows programs keep their
// settings.
std::string config_folder() { return env(L"APPDATA"); }

std::string desktop_folder() {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) folder = wide_to_utf8(path);
    CoTaskMemFree(path);
    return folder;
}

bool file_name_fits(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return utf8_to_wide(name).size() <= kLongestFileName;
}

}  // namespace lanyi
