/*
 * Runs one invocation of either program. The arguments after the program name are parsed, and any
 * usage outcome ends the run. Otherwise the parsed mode picks the action, and the window is
 * reached only through the runner the caller passes in.
 */
#include "app/program.h"

#include <iostream>
#include <string>
#include <vector>

#include "app/cli/batch_tasks.h"
#include "app/cli/headless_run.h"
#include "app/session/demo_server.h"
#include "app/version.h"
#include "platform/interrupt_signals.h"

namespace lanyi {

int run_program(int argc, char** argv, WindowRunner run_window) {
    ignore_broken_pipes();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = parse_command_line(args);
    // Any status here ends the run at once. Without one, parsed.command is dereferenced below, so
    // it must hold a command line.
    if (const auto status = usage_outcome(parsed, std::cout, std::cerr)) return *status;
    const CommandLine& cmd = *parsed.command;
    switch (cmd.mode) {
        case RunMode::Help:
            return 0;
        case RunMode::Version:
            std::cout << version_text();
            return 0;
        case RunMode::ListRegions:
            // Status 2 when the regions cannot be printed.
            return print_regions(cmd.list_regions, std::cout, std::cerr) ? 0 : 2;
        case RunMode::DemoSite:
            return run_demo_site(argc, argv);
        case RunMode::Headless:
            return run_headless(cmd, std::cout, stderr);
        case RunMode::Window:
            return run_window(cmd, argc, argv);
    }
    // Reached only for a mode value outside the cases listed above.
    return 2;
}

}  // namespace lanyi
