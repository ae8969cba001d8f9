/*
 * Maps each export type to its command-line name, dialog label and extension, and turns a result
 * list into that type's bytes. GBK CSV comes straight from write_csv_text. The UTF-8 type reuses
 * that text, converting each piece and putting a byte-order mark before the first piece. Xlsx goes
 * to write_xlsx.
 */
#include "export/export_format.h"

#include <string>

#include "export/csv.h"
#include "export/xlsx.h"
#include "text/code_page.h"

namespace lanyi {

namespace {

// export_format_info indexes this table by the enum's value, so the rows must stay in
// ExportFormat's order.
constexpr ExportFormatInfo kInfos[] = {
    {"csv-gbk", "CSV (GBK)", ".csv"},
    {"csv-utf8", "CSV UTF-8", ".csv"},
    {"xlsx", "Excel 工作簿", ".xlsx"},
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The CSV's pieces end with whole lines, so no GBK character is cut between two.
bool write_csv_utf8(const ResultList& list, const std::function<bool(std::string_view)>& write,
                    const AddedColumns* added) {
    bool first = true;
    return write_csv_text(
        list,
        [&](std::string_view piece) {
            // The mark goes only before the first piece, so a CSV that hands over no piece gets no
            // mark either.
            std::string out = first ? std::string(kByteOrderMark) : std::string();
            first = false;
            out += gbk_to_utf8(GbkText(piece));
            return write(out);
        },
        added);
}

}  // namespace

std::optional<ExportFormat> export_format_for_name(std::string_view file_name) {
    // Slashes are searched too, so a dot in a folder name never counts: for "out.d/list" the last
    // hit is '/', which gives no type.
    const std::size_t dot = file_name.find_last_of("./\\");
    if (dot == std::string_view::npos || file_name[dot] != '.') return std::nullopt;
    std::string extension(file_name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // ".csv" is shared by two types; the first match in kExportFormats, CSV (GBK), wins.
    for (ExportFormat format : kExportFormats)
        if (export_format_info(format).extension == extension) return format;
    return std::nullopt;
}

const ExportFormatInfo& export_format_info(ExportFormat format) {
    return kInfos[static_cast<int>(format)];
}

std::optional<ExportFormat> export_format_named(std::string_view name) {
    for (ExportFormat format : kExportFormats)
        if (export_format_info(format).name == name) return format;
    return std::nullopt;
}

GbkText export_file_type(ExportFormat format) {
    const ExportFormatInfo& info = export_format_info(format);
    std::string text(info.label);
    text += " (*";
    text += info.extension;
    text += ")";
    // The label is UTF-8 and the dialog text GBK, so the whole text is converted once at the end.
    return utf8_to_gbk(text);
}

bool export_holds_rows(ExportFormat format, std::size_t rows) {
    // This agrees with write_sheet's cut, where a list that reaches kXlsxMaxRows rows fails.
    return format != ExportFormat::Xlsx || rows < static_cast<std::size_t>(kXlsxMaxRows);
}

bool write_export(const ResultList& list, ExportFormat format, const std::function<bool(std::string_view)>& write,
                  const AddedColumns* added) {
    switch (format) {
        case ExportFormat::CsvUtf8:
            return write_csv_utf8(list, write, added);
        case ExportFormat::Xlsx:
            return write_xlsx(list, write, added);
        case ExportFormat::CsvGbk:
            // GBK CSV, and any value the switch does not name, both end in write_csv_text below.
            break;
    }
    return write_csv_text(list, write, added);
}

}  // namespace lanyi
