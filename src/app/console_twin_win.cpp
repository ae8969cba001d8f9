// lanyi-harvester.com: the console twin of lanyi-harvester.exe, a small
// console-subsystem program beside it. A command prompt (cmd or PowerShell)
// does not wait for a GUI program or take its exit status; typed as
// `lanyi-harvester`, the .com comes first (PATHEXT), starts the .exe beside
// it with the same arguments and the same standard handles, waits for it and
// returns its exit status. Ctrl+C reaches both: the twin lets the program
// handle it (a headless run stops cleanly with status 5) and goes on waiting.
#include <windows.h>

#include <string>

namespace {

BOOL WINAPI leave_to_the_program(DWORD) { return TRUE; }

// The command line after the program's own name, as typed (its quoting kept).
const wchar_t* arguments_after_name(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    return line;
}

void say(const wchar_t* text) {
    DWORD written = 0;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring line = std::wstring(L"lanyi-harvester.com: ") + text + L"\r\n";
    if (!WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
        const std::string ascii(line.begin(), line.end());
        WriteFile(error, ascii.data(), static_cast<DWORD>(ascii.size()), &written, nullptr);
    }
}

}  // namespace

int wmain() {
    std::wstring program(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    program.resize(length);
    const std::size_t dot = program.find_last_of(L'.');
    if (length == 0 || dot == std::wstring::npos) {
        say(L"cannot find its own file name");
        return 3;
    }
    program.replace(dot, std::wstring::npos, L".exe");
    std::wstring line = L"\"" + program + L"\"" + arguments_after_name(GetCommandLineW());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    SetConsoleCtrlHandler(leave_to_the_program, TRUE);
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        say(L"cannot start lanyi-harvester.exe beside it");
        return 3;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 3;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
