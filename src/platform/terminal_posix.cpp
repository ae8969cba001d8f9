/*
 * Asks isatty, then the TIOCGWINSZ ioctl for the window's width; a failed ioctl or a reported
 * width of 0 gives 80.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace lanyi {

int terminal_columns(std::FILE* stream) {
    if (!stream) return 0;
    const int fd = fileno(stream);
    if (!isatty(fd)) return 0;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace lanyi
