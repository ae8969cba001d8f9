#include "app/program.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/version.h"
#include "demo/demo_site_main.h"

namespace lanyi {

namespace {

// The folder of the running program.
std::string program_folder() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

int run_program(int argc, char** argv, WindowRunner run_window) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = parse_command_line(args);
    if (!parsed.command) {
        std::cerr << "lanyi-harvester: " << parsed.error << "\n\n" << usage_text();
        return 2;
    }
    const CommandLine& cmd = *parsed.command;
    switch (cmd.mode) {
        case RunMode::Help:
            std::cout << usage_text();
            return 0;
        case RunMode::Version:
            std::cout << version_text();
            return 0;
        case RunMode::DemoSite:
            return run_demo_site_main(argc, argv);
        case RunMode::Headless:
            return run_headless(cmd, std::cout, stderr);
        case RunMode::Window:
            return run_window(cmd, argc, argv);
    }
    return 2;
}

int exec_window_program(const CommandLine&, int argc, char** argv) {
    // Beside the program in a build folder; once installed, in the program's
    // own library folder, found from the program's place so that an
    // installed tree works wherever it is unpacked.
    const std::string folder = program_folder();
    std::string path = folder + "/" + kWindowProgramFile;
    if (::access(path.c_str(), X_OK) != 0)
        path = folder + "/" LANYI_WINDOW_DIR_FROM_PROGRAM "/" + kWindowProgramFile;
    std::vector<char*> args(argv, argv + argc);
    args[0] = path.data();
    args.push_back(nullptr);
    execv(path.c_str(), args.data());
    std::fprintf(stderr, "lanyi-harvester: the window cannot be opened: %s: %s\n(--headless harvests without it)\n",
                 path.c_str(), std::strerror(errno));
    return 3;
}

}  // namespace lanyi
