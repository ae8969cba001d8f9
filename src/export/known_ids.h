// The company ids of earlier exports, for a harvest that lists only new
// companies: each file's "ID" column, read from a CSV as this program writes
// it (GBK, or UTF-8 after a byte-order mark) or as a spreadsheet saves it
// back (LF line ends, quotes where it likes).
//
// Pure apart from reading the file; callable from any thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lanyi {

using CsvFields = std::vector<std::string>;

// The records of a CSV text: fields split at commas, quoted fields with
// doubled quotes, records ended by CR LF or LF (a missing end at the end of
// the text is fine). Lenient: a stray quote inside a plain field is kept.
std::vector<CsvFields> read_csv_records(std::string_view text);

// A cell as it was before the export guarded it against running as a
// formula (the leading apostrophe dropped again).
std::string unguarded_cell(std::string_view cell);

// Adds the non-blank ids of the file's "ID" column to `ids`. False, with the
// reason in `error`, when the file cannot be read or has no such column.
bool read_known_ids(const std::string& path, std::unordered_set<std::string>& ids, std::string& error);

}  // namespace lanyi
