// Conversions between GBK text and UTF-8, the only way across the two worlds.
//
// Decoding reads GB18030, the superset that pages labelled GBK or GB2312 often
// need. Bytes that do not decode become U+FFFD, one for each byte that cannot
// begin a character; characters that do not encode become "?", as does each
// byte that is not UTF-8. Neither direction fails. Thread-safe.
//
// The platform layer does the work: iconv (code_page_iconv.cpp) or the
// Windows code page 936 (code_page_win.cpp, with text/wide_text.h).
#pragma once

#include <string>
#include <string_view>

#include "text/gbk_text.h"

namespace lanyi {

std::string gbk_to_utf8(const GbkText& text);
GbkText utf8_to_gbk(std::string_view utf8);

}  // namespace lanyi
