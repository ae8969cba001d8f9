// The list as an Excel workbook: one sheet, the column titles in row 1 and
// each row of the list below them. Every cell that is not empty is an inline
// string in the text number format, so a spreadsheet keeps leading zeros,
// never runs a cell as a formula, and keeps text typed into it later as text.
// Cells go in as they are, without the CSV's formula guard: a text cell is
// never a formula.
//
// Pure functions; the list is read under its own lock a block of rows at a
// time, as the CSV is.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "export/added_columns.h"
#include "text/gbk_text.h"
#include "harvest/result_list.h"

namespace lanyi {

// A spreadsheet cell holds at most this many UTF-16 units; longer text is cut
// there, at a character boundary, rather than give a workbook Excel repairs.
// (The list already keeps no more characters than that in a cell.)
inline constexpr std::size_t kXlsxMaxCellUnits = kMaxCellChars;
// Rows a sheet holds, the title row included.
inline constexpr int kXlsxMaxRows = 1048576;

// The <t> element of one cell. Characters XML cannot hold (control
// characters, U+FFFE, U+FFFF) are written as the "_xHHHH_" escapes
// spreadsheets decode, and a "_xHHHH_" in the text itself has its "_"
// escaped, so the cell reads back as it was. CR is a character reference,
// which XML's line-end handling leaves alone.
std::string xlsx_text_element(const GbkText& cell);

// The workbook's bytes, handed to `write` piece by piece; stops and returns
// false as soon as `write` does, or when the list has more rows than a sheet
// holds. The sheet's XML is made twice, a block of rows at a time (a stored
// zip entry's size and CRC precede its bytes), so it is never held whole.
// The added columns, if any, follow each row's cells.
bool write_xlsx(const ResultList& list, const std::function<bool(std::string_view)>& write,
                const AddedColumns* added = nullptr);

}  // namespace lanyi
