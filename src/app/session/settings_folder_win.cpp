#include <cstdlib>

#include "app/session/window_settings.h"
#include "text/wide_text.h"

namespace lanyi {

// The user's roaming application data, where Windows programs keep their
// settings; none when the variable is not set.
std::string window_settings_path() {
    const wchar_t* roaming = _wgetenv(L"APPDATA");
    if (!roaming || !*roaming) return {};
    return wide_to_utf8(roaming) + "/lanyi-harvester/settings.ini";
}

}  // namespace lanyi
