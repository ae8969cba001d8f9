/*
 * Checks the export types named by ExportFormat: their names, file-type labels and row limits, and
 * what write_export produces for each. The UTF-8 CSV is compared with the GBK CSV. Added columns
 * are checked in both CSVs and in an xlsx read back with read_xlsx_column. A list of awkward cells
 * is written in all three types and handed to check_exports. The helper written() joins
 * write_export's pieces into one string and can count them.
 */
#include "export/export_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/csv.h"
#include "export/export_csv.h"
#include "export/xlsx_reader.h"
#include "platform/input_file.h"
#include "support/export_check.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

namespace fs = std::filesystem;
using testing_support::check_exports;

// Marks the running test failed if write_export returns false. When pieces is given, it counts the
// sink calls.
std::string written(const ResultList& list, ExportFormat format, int* pieces = nullptr) {
    std::string out;
    EXPECT_TRUE(write_export(list, format, [&](std::string_view piece) {
        out += piece;
        if (pieces) ++*pieces;
        return true;
    }));
    return out;
}

// Each name maps back to its format through export_format_named. The match is exact, so another
// case, a shorter name or a trailing space gives no format.
TEST(ExportFormat, NamesLabelsAndExtensions) {
    const struct {
        ExportFormat format;
        const char* name;
        const char* file_type;
    } cases[] = {
        {ExportFormat::CsvGbk, "csv-gbk", "CSV (GBK) (*.csv)"},
        {ExportFormat::CsvUtf8, "csv-utf8", "CSV UTF-8 (*.csv)"},
        {ExportFormat::Xlsx, "xlsx", "Excel 工作簿 (*.xlsx)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(export_format_info(c.format).name, c.name);
        EXPECT_EQ(export_format_named(c.name), c.format);
        EXPECT_EQ(gbk_to_utf8(export_file_type(c.format)), c.file_type);
    }
    for (const char* unknown : {"", "CSV-GBK", "csv", "xls", "xlsx "}) EXPECT_FALSE(export_format_named(unknown));
}

// A list the sheet cannot hold is refused before anything is written, with a
// message that points to CSV; CSV takes any number of rows.
TEST(ExportFormat, AnXlsxSheetHoldsAMillionRowsBelowItsTitle) {
    // The title row takes one of the sheet's rows, so 1048575 data rows fit and 1048576 do not.
    EXPECT_TRUE(export_holds_rows(ExportFormat::Xlsx, 1048575));
    EXPECT_FALSE(export_holds_rows(ExportFormat::Xlsx, 1048576));
    EXPECT_TRUE(export_holds_rows(ExportFormat::CsvGbk, 5000000));
    EXPECT_TRUE(export_holds_rows(ExportFormat::CsvUtf8, 5000000));
    // The English message names csv and the dialog text names CSV, so either way the user is
    // pointed to a type with no row limit.
    const OutputStatus full{OutputProblem::SheetFull, 0};
    EXPECT_NE(output_problem_message(full).find("csv"), std::string::npos);
    EXPECT_NE(gbk_to_utf8(output_problem_text(full)).find("CSV"), std::string::npos);
}

TEST(ExportFormat, Utf8CsvIsTheGbkTextAfterAByteOrderMark) {
    ResultList list;
    EXPECT_EQ(written(list, ExportFormat::CsvUtf8), "");  // no rows, no file content, as for GBK
    // Every row has quotes, commas and a CR LF, so cells are quoted throughout and the text is
    // long enough to arrive in several pieces.
    for (int i = 0; i < 600; ++i) {
        list.append_company(GbkText("id" + std::to_string(i)), gbk("华光\"电子\",有限公司"));
        list.set_cell(i, kColAddress, gbk("广东省广州市\r\n天河区"));
    }
    const std::string gbk_bytes = written(list, ExportFormat::CsvGbk);
    EXPECT_EQ(gbk_bytes, build_csv_text(list).str());
    int pieces = 0;
    const std::string utf8 = written(list, ExportFormat::CsvUtf8, &pieces);
    EXPECT_GT(pieces, 1);
    // Matching the converted GBK bytes shows that quoting, guards and line ends are identical in
    // both CSV types; only the encoding and the leading mark differ.
    EXPECT_EQ(utf8, "\xEF\xBB\xBF" + gbk_to_utf8(GbkText(gbk_bytes)));
}

// Creates a randomly named folder under the system temp folder and removes it, with everything in
// it, on destruction. Errors during removal are ignored.
class ScratchFolder {
public:
    // The random suffix makes it unlikely that two runs at once share a folder.
    ScratchFolder() : path_(fs::temp_directory_path() / ("lanyi-formats-" + std::to_string(std::random_device()()))) {
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Added columns (a batch's source of each row) follow 地址 in every type,
// each row with its own texts.
TEST(ExportFormat, AddedColumnsFollowTheListsOwnInEveryType) {
    ResultList list;
    list.append_company(GbkText("a1"), gbk("甲公司"));
    list.append_company(GbkText("b2"), gbk("乙公司"));
    list.set_cell(0, kColAddress, gbk("广州"));
    list.set_cell(1, kColAddress, gbk("深圳"));
    const std::vector<std::vector<GbkText>> sources = {{gbk("led"), gbk("广东省:广州市"), gbk("批发")},
                                                       {gbk("照明"), gbk("广东省:深圳市"), gbk("维修")}};
    // AddedColumns pairs the titles with a function that returns one row's texts by row index. The
    // titles follow 地址 in the order given.
    AddedColumns added{{gbk("搜索词"), gbk("地区"), gbk("过滤词")},
                       [&](int row) { return std::span<const GbkText>(sources[static_cast<std::size_t>(row)]); }};
    const std::string text = "序,ID,公司名,联系人,手机,电话,传真,邮箱,QQ,地址,搜索词,地区,过滤词\r\n"
                             "1,a1,甲公司,,,,,,,广州,led,广东省:广州市,批发\r\n"
                             "2,b2,乙公司,,,,,,,深圳,照明,广东省:深圳市,维修\r\n";
    std::string gbk_bytes, utf8_bytes;
    // The comma operator appends first and then yields true, so the sink never stops the write.
    EXPECT_TRUE(write_export(list, ExportFormat::CsvGbk, [&](std::string_view p) { return gbk_bytes += p, true; },
                             &added));
    EXPECT_TRUE(write_export(list, ExportFormat::CsvUtf8, [&](std::string_view p) { return utf8_bytes += p, true; },
                             &added));
    EXPECT_EQ(gbk_to_utf8(GbkText(gbk_bytes)), text);
    EXPECT_EQ(utf8_bytes, "\xEF\xBB\xBF" + text);

    ScratchFolder folder;
    const std::string xlsx = folder.file("added.xlsx");
    ASSERT_TRUE(write_csv_file(list, xlsx, ExportFormat::Xlsx, &added).ok());
    // The workbook is read back one column at a time by title: 地址 checks the list's own last
    // column, and 地区 and 过滤词 check the added ones.
    for (const auto& [title, cells] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"地址", {"广州", "深圳"}}, {"地区", {"广东省:广州市", "广东省:深圳市"}}, {"过滤词", {"批发", "维修"}}}) {
        InputFile file(xlsx);
        std::vector<std::string> read;
        std::string error;
        EXPECT_TRUE(read_xlsx_column(file, "", title, [&](std::string_view cell) { read.emplace_back(cell); }, error))
            << error;
        EXPECT_EQ(read, cells) << title;
    }
}

// Cells a spreadsheet would misread, and cells XML cannot hold as they are,
// read back by readers that are not ours.
TEST(ExportFormat, IndependentReadersSeeTheCsvCellsInEveryFormat) {
    // Row 1 holds values a spreadsheet would turn into numbers, dates, booleans or percentages.
    // Row 2 holds formula starts. Row 3 holds separators, quotes, markup and edge spaces. Row 4
    // holds control characters, text shaped like XML escapes, and Chinese.
    const std::vector<std::vector<std::string>> rows = {
        {"02160274029", "0086", "007", "1.50", "1E5", "12345678901234567890", "2024-01-02", "TRUE", "50%"},
        {"=1+1", "+cmd", "-cmd", "@x", "=HYPERLINK(\"http://x\",\"y\")", "+8613812345678", "-5", "\tx", "\rx"},
        {"a,b", "say \"hi\"", "l1\r\nl2", "a\nb", "x\ry", "<b>&amp;</b>", "]]>", " lead", "trail "},
        {"x\x01y", "\x1B[0m", "_x0041_", "_x00e9_ and _x12_", "华光电子有限公司", "广东省:广州市", "", "", ""},
    };
    ResultList list;
    for (const auto& row : rows) {
        const int r = list.append_row();
        for (int c = 0; c < static_cast<int>(row.size()); ++c) list.set_cell(r, c + 1, gbk(row[c]));
    }
    const int r = list.append_row();
    list.set_cell(r, kColName, GbkText("\x95\x32\x82\x36|\x84\x31\xA4\x38"));  // GB18030 only: U+20000, U+FFFE
    list.append_row();  // an empty row last

    ScratchFolder folder;
    const std::string gbk_csv = folder.file("list.csv"), utf8_csv = folder.file("list-utf8.csv"),
                      xlsx = folder.file("list.xlsx");
    // The same list is written in all three types, so one check reads them all.
    ASSERT_TRUE(write_csv_file(list, gbk_csv).ok());
    ASSERT_TRUE(write_csv_file(list, utf8_csv, ExportFormat::CsvUtf8).ok());
    ASSERT_TRUE(write_csv_file(list, xlsx, ExportFormat::Xlsx).ok());
    const auto check = check_exports(gbk_csv, utf8_csv, xlsx);
    // The check needs a reader outside this program; when that reader could not run, the test is
    // skipped rather than failed.
    if (!check.ran) GTEST_SKIP() << testing_support::kNoOpenpyxl;
    EXPECT_TRUE(check.passed) << check.output;
}

}  // namespace
}  // namespace lanyi
