// How many terminal columns UTF-8 text takes: Chinese, Japanese and Korean
// characters and the full-width forms take two, the rest one. Pure functions.
#pragma once

#include <cstddef>
#include <string_view>

namespace lanyi {

// Columns one code point takes on a terminal (1 or 2).
int display_columns(char32_t code_point);

// The longest start of `utf8` that fits in `columns`, cut between whole
// characters. A malformed byte counts as one column.
std::string_view fit_display_columns(std::string_view utf8, std::size_t columns);

}  // namespace lanyi
