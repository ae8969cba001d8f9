// Where journals live: beside the output of a headless run, and for the
// window in the user's data folder, one per keyword, region and filter word.
// Pure functions (journal_folder reads the environment); any thread.
#pragma once

#include <string>

namespace lanyi {

// FILE.csv -> FILE.csv.journal
std::string journal_beside(const std::string& output_path);

// lanyi-harvester/journals in the user's data folder (platform/folders.h:
// $XDG_DATA_HOME, else $HOME/.local/share; %LOCALAPPDATA% on Windows), or
// none when there is no such folder. The second form takes the XDG rule's
// values.
std::string journal_folder();
std::string journal_folder(const std::string& home, const std::string& data_home);

// The window's journal for a search, named "keyword-region-filter.journal"
// (UTF-8) inside `folder`. Bytes a file name cannot hold on Linux or Windows
// (/ \ : * ? " < > |, control bytes, a last dot or space) become "_"; a name
// past 150 bytes is cut at a character boundary and given the checksum of
// the whole, so different searches keep different files.
std::string journal_for_search(const std::string& folder, const std::string& keyword, const std::string& region,
                               const std::string& filter);
// Searches whose texts differ only in bytes made "_", or in where a "-"
// falls, share that name. The one that finds its name taken by another's
// journal keeps its own beside it: the same name with "~" and the checksum of
// the three texts before ".journal".
std::string journal_for_namesake(const std::string& folder, const std::string& keyword, const std::string& region,
                                 const std::string& filter);

}  // namespace lanyi
