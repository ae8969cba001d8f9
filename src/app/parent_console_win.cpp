#include "app/parent_console_win.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace lanyi {

namespace {

// A handle the parent redirected (a file, a pipe) stays; anything else, a
// console handle included, is replaced by the attached console's own.
bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

void to_console(FILE* stream, DWORD which) {
    if (redirected(which)) return;
    if (std::freopen("CONOUT$", "w", stream)) {
        std::setvbuf(stream, nullptr, stream == stderr ? _IONBF : _IOFBF, stream == stderr ? 0 : BUFSIZ);
        SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
    }
}

}  // namespace

ParentConsole::ParentConsole() {
    attached_ = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (attached_) {
        to_console(stdout, STD_OUTPUT_HANDLE);
        to_console(stderr, STD_ERROR_HANDLE);
        output_code_page_ = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        // The progress line redraws itself with terminal escapes.
        const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
        if (GetConsoleMode(console, &error_mode_) &&
            SetConsoleMode(console, error_mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
            error_console_ = console;
            mode_changed_ = true;
        }
    }
    // The same bytes as on Linux: no CR added to the lines. (Without a
    // console or a redirection the streams have no descriptor.)
    for (FILE* stream : {stdout, stderr})
        if (_fileno(stream) >= 0) _setmode(_fileno(stream), _O_BINARY);
}

ParentConsole::~ParentConsole() { release(); }

void ParentConsole::release() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (!attached_) return;
    attached_ = false;
    if (mode_changed_) SetConsoleMode(error_console_, error_mode_);
    if (output_code_page_ != 0) SetConsoleOutputCP(output_code_page_);
    FreeConsole();
}

}  // namespace lanyi
