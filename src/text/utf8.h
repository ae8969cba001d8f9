// UTF-8 sequences one at a time, for the code page layers. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanyi {

inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s` (no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0.
std::size_t utf8_sequence_length(std::string_view s);

// The code point of the well-formed sequence of `length` bytes at the start
// of `s` (a length utf8_sequence_length gave).
char32_t utf8_code_point(std::string_view s, std::size_t length);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or one past
// U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace lanyi
