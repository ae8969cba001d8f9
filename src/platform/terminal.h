// Whether a stream is a terminal, and how wide it is now: isatty and
// TIOCGWINSZ (terminal_posix.cpp), or the console's screen buffer
// (terminal_win.cpp). Holds nothing; any thread.
#pragma once

#include <cstdio>

namespace lanyi {

// The width in columns of the terminal `stream` writes to (asked anew each
// call, so a resized window is followed), 80 when a terminal does not say,
// 0 when the stream is no terminal.
int terminal_columns(std::FILE* stream);

}  // namespace lanyi
