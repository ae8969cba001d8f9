// lanyi-harvester.exe: the window and the command line in one program, a
// GUI-subsystem program, so that no console window flashes when it starts
// from Explorer or the Start menu. Run from a command prompt it writes to
// the prompt's console (parent_console_win.h); lanyi-harvester.com
// (console_twin_win.cpp) waits for it there and returns its exit status.
// The same options as on Linux, read as UTF-16 and handed on as UTF-8, and
// the same output bytes (no CR added to the lines, UTF-8 on the console).
#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/parent_console_win.h"
#include "app/program.h"
#include "app/session/session_window.h"
#include "text/wide_text.h"
#include "win32/win32_window.h"

namespace lanyi {
namespace {

// The window: a Win32Window over one harvest session, until it is closed.
// Why it cannot open still reaches the prompt; once it shows, the console
// goes back to the prompt.
int run_window(const CommandLine& cmd, ParentConsole& parent_console) {
    std::unique_ptr<Win32Window> made;
    try {
        made = std::make_unique<Win32Window>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lanyi-harvester: the window cannot be opened: %s\n(--headless harvests without it)\n",
                     e.what());
        return 3;
    }
    Win32Window& window = *made;
    return run_session_window(cmd, window, [&] {
        parent_console.release();
        return window.run_message_loop();
    });
}

}  // namespace
}  // namespace lanyi

int wmain(int argc, wchar_t** argv) {
    lanyi::ParentConsole console;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(lanyi::wide_to_utf8(argv[i]));
    std::vector<char*> utf8_argv;
    for (std::string& arg : args) utf8_argv.push_back(arg.data());
    utf8_argv.push_back(nullptr);
    return lanyi::run_program(argc, utf8_argv.data(), [&](const lanyi::CommandLine& cmd, int, char**) {
        return lanyi::run_window(cmd, console);
    });
}
