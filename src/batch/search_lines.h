// A batch's searches as text: one search a line, keyword, TAB, region, TAB,
// filter; the region and the filter may be empty or left off. Blank lines and
// lines whose first character is "#" are skipped. A region "PROVINCE:*"
// stands for each city of the province (regions/region_table.h). The text is
// UTF-8, with or without its byte-order mark, or GBK: text that is not UTF-8
// is read as GBK.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harvest/harvest.h"

namespace lanyi {

struct BatchTasks {
    std::vector<SearchInputs> tasks;  // GBK, in the order they run
    std::string error;                // set when there are none: why (with the line)
};

// The searches of a batch's text; the error names the first bad line
// ("line N: ...").
BatchTasks parse_batch_text(std::string_view bytes);

// Adds the searches of one keyword, region and filter (UTF-8): one for each
// region the region stands for. Empty when they are added, else why not.
std::string add_batch_tasks(std::string_view keyword, std::string_view region, std::string_view filter,
                            std::vector<SearchInputs>& tasks);

}  // namespace lanyi
