// The harvest run by the program in a process of its own: fork and exec,
// and the peak from wait4.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "demo_harvest.h"

namespace lanyi::testing_support {

HeadlessOutcome run_program_and_read(const std::string& program, const CommandLine& cmd, int limit_s,
                                     long& peak_rss_mib) {
    HeadlessOutcome outcome;
    peak_rss_mib = -1;
    std::vector<std::string> args = headless_args(cmd);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return outcome;
    // A process's peak counts the memory it had when it started the program,
    // so the program starts from a fork of this process with its free memory
    // handed back first, not from a spawn that shares all of this process's
    // memory (whose peak is that of every test before).
    ::malloc_trim(0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int errors = ::open((cmd.out + ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errors, STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        ADD_FAILURE() << "cannot start " << program;
        return outcome;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "the harvest took over " << limit_s << " s; ended";
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) == child) {
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        peak_rss_mib = usage.ru_maxrss / 1024;  // kilobytes on Linux
    }
    outcome.file_written = read_export(cmd.out, outcome.csv);
    std::ifstream errors(cmd.out + ".stderr", std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(errors), {});
    return outcome;
}

}  // namespace lanyi::testing_support
