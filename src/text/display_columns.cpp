#include "text/display_columns.h"

#include "text/utf8.h"

namespace lanyi {

int display_columns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) ||   // Hangul initials
                      (c >= 0x2E80 && c <= 0x303E) ||   // CJK radicals, punctuation
                      (c >= 0x3041 && c <= 0x33FF) ||   // kana, CJK compatibility
                      (c >= 0x3400 && c <= 0x4DBF) ||   // CJK extension A
                      (c >= 0x4E00 && c <= 0x9FFF) ||   // CJK unified ideographs
                      (c >= 0xA000 && c <= 0xA4CF) ||   // Yi
                      (c >= 0xAC00 && c <= 0xD7A3) ||   // Hangul syllables
                      (c >= 0xF900 && c <= 0xFAFF) ||   // CJK compatibility ideographs
                      (c >= 0xFE30 && c <= 0xFE4F) ||   // CJK compatibility forms
                      (c >= 0xFF00 && c <= 0xFF60) ||   // full-width forms
                      (c >= 0xFFE0 && c <= 0xFFE6) ||
                      (c >= 0x20000 && c <= 0x3FFFD);   // CJK extensions B and later
    return wide ? 2 : 1;
}

std::string_view fit_display_columns(std::string_view utf8, std::size_t columns) {
    std::size_t used = 0, at = 0;
    while (at < utf8.size()) {
        const std::string_view rest = utf8.substr(at);
        const std::size_t length = utf8_sequence_length(rest);
        const std::size_t width = length ? display_columns(utf8_code_point(rest, length)) : 1;
        if (used + width > columns) break;
        used += width;
        at += length ? length : 1;
    }
    return utf8.substr(0, at);
}

}  // namespace lanyi
