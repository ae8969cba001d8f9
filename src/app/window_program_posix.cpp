#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/program.h"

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
