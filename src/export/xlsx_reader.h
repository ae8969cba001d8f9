// One column of a workbook this program wrote (xlsx.h): a zip of stored
// entries whose sheet holds the cells as inline text. The sheet is read in
// pieces, a row at a time, so memory does not grow with the file. A
// workbook saved by a spreadsheet (compressed, shared strings) is refused
// with a message that says to save it as CSV. Any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/input_file.h"

namespace lanyi {

// Hands `visit` the UTF-8 text of each data row's cell in the column whose
// header cell reads `title`. `first` holds the file's bytes read so far.
// False with the reason in `error` (a text to follow the file's name).
bool read_xlsx_column(InputFile& file, std::string_view first, const std::string& title,
                      const std::function<void(std::string_view)>& visit, std::string& error);

}  // namespace lanyi
