// The program's entry on Windows: the same options as on Linux, read as
// UTF-16 and handed on as UTF-8, and the same output bytes (no CR added to
// the lines, UTF-8 on the console).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/headless_run.h"
#include "app/version.h"
#include "text/wide_text.h"

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    // The progress line redraws itself with terminal escapes.
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(lanyi::wide_to_utf8(argv[i]));
    const lanyi::ParseResult parsed = lanyi::parse_command_line(args);
    if (const auto status = lanyi::usage_outcome(parsed, std::cout, std::cerr)) return *status;
    const lanyi::CommandLine& cmd = *parsed.command;
    switch (cmd.mode) {
        case lanyi::RunMode::Help:
            return 0;
        case lanyi::RunMode::Version:
            std::cout << lanyi::version_text();
            return 0;
        case lanyi::RunMode::DemoSite:
            std::cerr << "lanyi-harvester: the demo site server is not part of the Windows program;\n"
                         "--demo harvests the demo pages in-process\n";
            return 2;
        case lanyi::RunMode::Headless:
            return lanyi::run_headless(cmd, std::cout, stderr);
        case lanyi::RunMode::Window:
            std::cerr << "lanyi-harvester: the Windows window is not built yet; use --headless\n"
                         "(lanyi-harvester --headless --demo --keyword led --region 广东省 --out led.csv)\n";
            return 3;
    }
    return 2;
}
