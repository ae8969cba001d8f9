/*
 * Reads the width of the console window behind a C stream's descriptor from its screen buffer.
 */
#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

namespace lanyi {

int terminal_columns(std::FILE* stream) {
    if (!stream) return 0;
    const int fd = _fileno(stream);
    if (fd < 0 || !_isatty(fd)) return 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    // Counts the visible window's columns, not the whole buffer's: Left 0 and Right 119 give 120.
    if (GetConsoleScreenBufferInfo(handle, &info)) return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

}  // namespace lanyi
