// Opening a company's page in the user's default browser on Windows
// (ShellExecuteW with the verb "open"), for the Win32 window's double-click.
// Only http and https addresses are opened: anything else a page could
// smuggle in (a file, a program, another scheme) is ignored.
#pragma once

#include <string_view>

namespace lanyi {

// Opens it when is_web_address (presenter/input_rules.h); false when not
// opened. Any thread; the shell
// may take a moment, so not on a thread that must stay responsive.
bool open_in_browser(std::string_view url);

}  // namespace lanyi
