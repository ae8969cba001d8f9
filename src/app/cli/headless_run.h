// The whole harvest without a window: a harvest session over a headless
// window, its settings from the command line, with "信息采集确认" off so the
// contact phase follows the search, and the export going to --out. The exit
// status and the summary come from the phases' outcomes.
//
// Progress (the status parts) goes to `progress` (app/cli/progress_printer.h).
// The last four lines on `out` are the summary: fetch, harvest, search,
// contacts (a fifth, cells, when a cell was cut). Returns the exit status
// (docs/usage.md lists them): 0 ran to its end, 1 no results, 2 bad usage or
// a file refused before anything is fetched, 3 the file could not be
// written, 4 the site could not be reached, 5 a signal, 6 nothing to resume,
// 7 partial. Only a harvest that ran to its end with nothing to write
// removes an older regular file at --out; a failed write leaves it as it was.
#pragma once

#include <cstdio>
#include <ostream>

#include "app/cli/command_line.h"

namespace lanyi {

int run_headless(const CommandLine& cmd, std::ostream& out, std::FILE* progress);

}  // namespace lanyi
