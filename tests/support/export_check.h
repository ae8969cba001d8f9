// Runs check_exports.py: the exported files read back by independent readers
// (Python's csv module and openpyxl, from Debian's python3-openpyxl, which
// scripts/setup installs).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace lanyi::testing_support {

inline constexpr const char* kNoOpenpyxl =
    "no python3 with openpyxl here: scripts/setup installs Debian's python3-openpyxl";

struct ExportCheck {
    bool ran = false;     // false: no python3 with openpyxl here
    bool passed = false;
    std::string output;   // what the script printed
};

// The first python3 that has openpyxl: Debian's own, then the one on PATH.
inline std::string openpyxl_python() {
    static const std::string found = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            const std::string probe = std::string(candidate) + " -c 'import openpyxl' >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) return std::string(candidate);
        }
        return std::string();
    }();
    return found;
}

inline ExportCheck check_exports(const std::string& gbk_csv, const std::string& utf8_csv, const std::string& xlsx) {
    ExportCheck check;
    const std::string python = openpyxl_python();
    if (python.empty()) return check;
    const auto quoted = [](const std::string& s) { return "'" + s + "'"; };
    const std::string command = python + " " + quoted(LANYI_EXPORT_CHECK_SCRIPT) + " " + quoted(gbk_csv) + " " +
                                quoted(utf8_csv) + " " + quoted(xlsx) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return check;
    check.ran = true;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) check.output += buffer;
    check.passed = ::pclose(pipe) == 0;
    return check;
}

}  // namespace lanyi::testing_support
