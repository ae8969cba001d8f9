/*
 * Hands a web address to the shell's open verb after the address check; any other text is refused.
 */
#include "win32/open_url.h"

#include <windows.h>
#include <shellapi.h>

#include "presenter/input_rules.h"
#include "text/wide_text.h"

namespace lanyi {

bool open_in_browser(std::string_view url) {
    if (!is_web_address(url)) return false;
    const std::wstring address = utf8_to_wide(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32.
    return result > 32;
}

}  // namespace lanyi
