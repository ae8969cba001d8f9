// The two programs and what they share.
//
//   lanyi-harvester  the command line: --headless, --demo-site, --help. It
//                    links no display library; asked for the window, it
//                    becomes the window program beside it (exec), so the
//                    command users type opens the window as before.
//   lanyi-window     the window program (qt/window_main.cpp); it takes the
//                    same command line.
//
// On Windows one program, lanyi-harvester.exe (main_win.cpp), is both: it
// opens its Win32 window itself (win32/).
//
// Each process holds one copy of the core: both programs link it statically.
#pragma once

#include <functional>

#include "app/cli/command_line.h"

namespace lanyi {

// The window program's file name: beside lanyi-harvester in a build
// folder, in its library folder once installed.
inline constexpr const char* kWindowProgramFile = "lanyi-window";

// Runs the window until the user closes it; returns the program's status.
using WindowRunner = std::function<int(const CommandLine& cmd, int argc, char** argv)>;

// main() of either program: parses the command line and runs what it asks
// for, the window through `run_window`. Exit status 2 on bad usage.
int run_program(int argc, char** argv, WindowRunner run_window);

// lanyi-harvester's window on Linux: replaces this process with the window program
// beside it, passing the same arguments. Returns only when that fails:
// status 3, with a message saying why.
int exec_window_program(const CommandLine& cmd, int argc, char** argv);

}  // namespace lanyi
