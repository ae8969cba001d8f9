// The CSV text of the result list: a header of the column titles, one line
// per row, every line ended by CR LF. Pure functions; the list is read under
// its own lock a block of rows at a time.
#pragma once

#include <functional>
#include <string_view>

#include "export/added_columns.h"
#include "text/gbk_text.h"
#include "harvest/result_list.h"

namespace lanyi {

// One cell as written to the file. A cell a spreadsheet would run as a
// formula (first byte "=" or "@", a leading TAB or CR, or a "+" or "-" not
// followed by digits alone, as in "-5" or "+8613800000000") gets a leading
// apostrophe; a cell holding a comma, a
// double quote, CR or LF is then put inside double quotes with its quotes
// doubled. Anything else is written as it is.
GbkText csv_cell(const GbkText& cell);

// Whether csv_cell guards the cell with a leading apostrophe.
bool csv_cell_runs_as_formula(std::string_view cell);

// The whole file's text; empty when the list has no rows.
GbkText build_csv_text(const ResultList& list);

// The same text handed to `write` piece by piece, in order (nothing when the
// list has no rows); stops and returns false as soon as `write` does. The
// added columns, if any, follow each line's cells.
bool write_csv_text(const ResultList& list, const std::function<bool(std::string_view)>& write,
                    const AddedColumns* added = nullptr);

}  // namespace lanyi
