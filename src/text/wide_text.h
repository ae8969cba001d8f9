// UTF-16 text, the form every Unicode call of Windows takes: conversions to
// and from the core's GBK and from the UTF-8 of paths and the command line.
// Windows only; the rules are those of text/code_page.h (bytes that do not
// decode become U+FFFD, characters GBK lacks become "?"). Pure functions,
// callable from any thread.
#pragma once

#include <string>
#include <string_view>

#include "text/gbk_text.h"

namespace lanyi {

std::wstring gbk_to_wide(const GbkText& text);
// Up to the first NUL.
GbkText wide_to_gbk(std::wstring_view wide);

// Ill-formed UTF-8 becomes U+FFFD, a byte at a time.
std::wstring utf8_to_wide(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view wide);

}  // namespace lanyi
