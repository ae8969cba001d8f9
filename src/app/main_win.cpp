// lanyi-harvester.exe: the window and the command line in one program. The
// same options as on Linux, read as UTF-16 and handed on as UTF-8, and the
// same output bytes (no CR added to the lines, UTF-8 on the console).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/session_window.h"
#include "text/wide_text.h"
#include "win32/win32_window.h"

namespace lanyi {
namespace {

// The window: a Win32Window over one harvest session, until it is closed.
int run_window(const CommandLine& cmd, int, char**) {
    // Started from Explorer, the console is this program's own: it goes, and
    // the window stays. Started from a command prompt, the prompt keeps it.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
    std::unique_ptr<Win32Window> made;
    try {
        made = std::make_unique<Win32Window>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lanyi-harvester: the window cannot be opened: %s\n(--headless harvests without it)\n",
                     e.what());
        return 3;
    }
    Win32Window& window = *made;
    return run_session_window(cmd, window, [&] { return window.run_message_loop(); });
}

}  // namespace
}  // namespace lanyi

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    // The progress line redraws itself with terminal escapes.
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(lanyi::wide_to_utf8(argv[i]));
    std::vector<char*> utf8_argv;
    for (std::string& arg : args) utf8_argv.push_back(arg.data());
    utf8_argv.push_back(nullptr);
    return lanyi::run_program(argc, utf8_argv.data(), lanyi::run_window);
}
