// The searches of a batch, from the command line: a --batch file, or every
// --keyword with every --region. A region "PROVINCE:*" stands for each city
// of the province (regions/region_table.h).
//
// A batch file holds one search a line, as batch/search_lines.h reads them.
//
// Pure functions but read_batch_tasks (which reads the file).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "batch/search_lines.h"
#include "harvest/harvest.h"

namespace lanyi {

// Whether the command line asks for a batch rather than one search.
bool wants_batch(const CommandLine& cmd);

// The searches the command line asks for: its --batch file's, or each
// --keyword with each --region.
BatchTasks read_batch_tasks(const CommandLine& cmd);

// --list-regions: every province and its regions as --region takes them, one
// a line; or only those of `province`. False (and a message on `err`) for an
// unknown province.
bool print_regions(const std::string& province, std::ostream& out, std::ostream& err);

}  // namespace lanyi
