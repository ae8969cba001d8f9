// Whether a stream is a terminal, and how wide it is now.
#pragma once

#include <cstdio>

namespace lanyi {

// The width in columns of the terminal `stream` writes to (asked anew each
// call, so a resized window is followed), 80 when a terminal does not say,
// 0 when the stream is no terminal.
int terminal_columns(std::FILE* stream);

}  // namespace lanyi
