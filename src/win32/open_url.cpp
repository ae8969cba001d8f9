#include "win32/open_url.h"

#include <windows.h>
#include <shellapi.h>

#include "text/ascii.h"
#include "text/wide_text.h"

namespace lanyi {

bool is_web_address(std::string_view url) {
    std::string_view rest;
    if (starts_with_ignoring_ascii_case(url, "http://")) rest = url.substr(7);
    else if (starts_with_ignoring_ascii_case(url, "https://")) rest = url.substr(8);
    else return false;
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == ':' || host.front() == '@') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F || c == '"') return false;  // no spaces or quotes to split it
    return true;
}

bool open_in_browser(std::string_view url) {
    if (!is_web_address(url)) return false;
    const std::wstring address = utf8_to_wide(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace lanyi
