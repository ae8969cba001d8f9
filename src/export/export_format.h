// What each export file type is called and how its bytes are made.
//
//   csv-gbk   "CSV (GBK)"       the CSV text as GBK bytes, no byte-order mark
//   csv-utf8  "CSV UTF-8"       the same text as UTF-8 after a byte-order mark,
//                               which spreadsheets outside a Chinese locale need
//   xlsx      "Excel 工作簿"    a workbook of text cells (xlsx.h)
//
// Pure functions; the list is read under its own lock a block of rows at a time.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "export/added_columns.h"
#include "text/gbk_text.h"
#include "harvest/result_list.h"
#include "harvest/window.h"

namespace lanyi {

inline constexpr ExportFormat kExportFormats[] = {ExportFormat::CsvGbk, ExportFormat::CsvUtf8,
                                                  ExportFormat::Xlsx};

struct ExportFormatInfo {
    std::string_view name;       // on the command line: "csv-utf8"
    std::string_view label;      // UTF-8, as the save dialog lists it: "CSV UTF-8"
    std::string_view extension;  // with its dot: ".csv"
};

const ExportFormatInfo& export_format_info(ExportFormat format);
// The format the command line calls `name`; nothing for an unknown name.
std::optional<ExportFormat> export_format_named(std::string_view name);
// The type a file name's extension calls for, ignoring case: ".xlsx" a
// workbook, ".csv" CSV (GBK); nothing for any other extension or none.
std::optional<ExportFormat> export_format_for_name(std::string_view file_name);
// A save dialog's file type: the label and the pattern, "Excel 工作簿 (*.xlsx)".
GbkText export_file_type(ExportFormat format);

// Whether a file of this type holds a list of `rows` rows: an xlsx sheet
// holds 1,048,575 below its title row, a CSV any number.
bool export_holds_rows(ExportFormat format, std::size_t rows);

// The file's bytes, handed to `write` piece by piece (nothing for a CSV of a
// list without rows); stops and returns false as soon as `write` does or the
// format cannot hold the list.
// The added columns, if any, follow the list's own in every type.
bool write_export(const ResultList& list, ExportFormat format, const std::function<bool(std::string_view)>& write,
                  const AddedColumns* added = nullptr);

}  // namespace lanyi
