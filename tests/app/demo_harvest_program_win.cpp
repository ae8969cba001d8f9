// The harvest run by the program in a process of its own on Windows:
// CreateProcessW with its output on a pipe, and the peak working set.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "demo_harvest.h"
#include "text/wide_text.h"

namespace lanyi::testing_support {

namespace {

// A path of the build (a Linux path when the tests run under Wine, whose
// drive Z: is the Linux root) as Windows names it.
std::wstring windows_path(const std::string& path) {
    std::string out = path.size() > 0 && path[0] == '/' ? "Z:" + path : path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return utf8_to_wide(out);
}

// One argument as the C runtime splits a command line back into arguments.
std::wstring quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

HeadlessOutcome run_program_and_read(const std::string& program, const CommandLine& cmd, int limit_s,
                                     long& peak_rss_mib) {
    HeadlessOutcome outcome;
    peak_rss_mib = -1;
    const std::wstring path = windows_path(program);
    std::wstring line = quoted(path);
    for (const std::string& arg : headless_args(cmd)) line += L" " + quoted(utf8_to_wide(arg));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return outcome;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE errors = CreateFileW(windows_path(cmd.out + ".stderr").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = errors;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    CloseHandle(write_end);
    if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
    if (!started) {
        CloseHandle(read_end);
        ADD_FAILURE() << "cannot start " << program;
        return outcome;
    }
    // Read on a thread of its own: a blocking read ends when the program does.
    std::thread reader([&] {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) outcome.out.append(buffer, got);
    });
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit_s) * 1000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the harvest took over " << limit_s << " s; ended";
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    reader.join();
    CloseHandle(read_end);
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) outcome.status = static_cast<int>(status);
    PROCESS_MEMORY_COUNTERS memory{};
    if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
        peak_rss_mib = static_cast<long>(memory.PeakWorkingSetSize >> 20);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    outcome.file_written = read_export(cmd.out, outcome.csv);
    std::ifstream written_errors(std::filesystem::path(windows_path(cmd.out + ".stderr")), std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(written_errors), {});
    return outcome;
}

}  // namespace lanyi::testing_support
