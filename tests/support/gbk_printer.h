// Lets GoogleTest print GbkText and ByteBuffer values readably in failure
// messages: printable ASCII as is, every other byte as \xHH, and for a text
// with Chinese in it, its UTF-8 reading after the bytes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/gbk_text.h"

namespace lanyi {

inline void print_bytes(std::string_view bytes, std::ostream* os) {
    *os << '"';
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
            *os << c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            *os << buf;
        }
    }
    *os << '"';
}

inline void PrintTo(const GbkText& text, std::ostream* os) {
    print_bytes(text.view(), os);
    const std::string_view bytes = text.view();
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return;
    const std::string utf8 = gbk_to_utf8(text);
    if (utf8.find("\xEF\xBF\xBD") == std::string::npos) *os << " (" << utf8 << ")";  // no U+FFFD
}
inline void PrintTo(const ByteBuffer& buffer, std::ostream* os) { print_bytes(buffer.view(), os); }

}  // namespace lanyi
