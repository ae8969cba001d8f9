// The whole harvest without a window: a harvest session over a headless
// window, its settings from the command line, with "信息采集确认" off so the
// contact phase follows the search, and the export going to --out. The exit
// status and the summary come from the phases' outcomes.
//
// Progress (the status parts) goes to `progress`, redrawn in place when it is
// a terminal, as plain lines otherwise. The last two lines on `out` are the
// summary of each phase. Returns the exit status: 0 when the harvest ran to
// its end, 1 when the search found no results, 2 when --out names no file it
// could write (checked before anything is fetched), 3 when the file could not
// be written, 4 when the site could not be reached (the reason goes to `out`
// with the messages a user would have read). A run that writes no rows
// removes an older regular file at --out, so that nothing there looks like
// its result; a failed write leaves it as it was.
#pragma once

#include <cstdio>
#include <ostream>

#include "app/command_line.h"

namespace lanyi {

int run_headless(const CommandLine& cmd, std::ostream& out, std::FILE* progress);

}  // namespace lanyi
