// What to tell the user when the export may not write a file, or could not
// (the judgement itself is the platform's: platform/output_path.h).
// Pure functions; any thread.
#pragma once

#include <string>

#include "platform/output_path.h"
#include "text/gbk_text.h"

namespace lanyi {

// Why the file could not be written: a short Chinese text for the window, and
// an English one for the command line.
GbkText output_problem_text(const OutputStatus& status);
std::string output_problem_message(const OutputStatus& status);

}  // namespace lanyi
