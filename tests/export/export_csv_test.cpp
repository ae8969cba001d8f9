/*
 * Checks the export as the user meets it. proposed_file_name builds a name from the harvest
 * inputs, write_csv_file writes the GBK text to a UTF-8 path and leaves nothing behind on failure,
 * and export_csv runs the flow through the save dialog. HeadlessWindow plays back the queued save
 * paths, with nullopt standing for a cancel, and records each save request and each message
 * dialog, so the tests can read back what was asked and shown. The ExportCsv fixture wires one
 * Harvest to that window and to a fake fetcher and clock. export_csv returns a PhaseOutcome and
 * also passes it to phase_ended when that is set.
 */
#include "export/export_csv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export/csv.h"
#include "harvest/harvest_control.h"
#include "harvest/headless_window.h"
#include "platform/folders.h"
#include "support/fake_clock.h"
#include "support/fake_fetcher.h"
#include "temp_dir.h"
#include "text/code_page.h"
#include "write_csv_fixture.h"

namespace lanyi {
namespace {

namespace fs = std::filesystem;
using testing_support::entries_in;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::WriteCsvFile;

// keyword-region-filter and the type's extension, with what a Windows file
// name cannot hold made "_". 乗 and 倈 end in the bytes of \ and | in GBK
// and stay whole.
TEST(ProposedFileName, JoinsTheInputsSafeForWindows) {
    struct Case {
        const char* keyword;
        const char* filter;
        const char* region;
        ExportFormat format;
        const char* name;
    };
    // The inputs go in as keyword, filter, region, but the name orders them keyword, region,
    // filter. An empty part still keeps its hyphen, as in 灯-广东省-.csv.
    const Case cases[] = {
        {"灯", "", "广东省", ExportFormat::CsvGbk, "灯-广东省-.csv"},
        {"led", "电子", "广东省:广州市", ExportFormat::CsvGbk, "led-广东省_广州市-电子.csv"},
        {"a\\b/c", "*?\"", "<>|", ExportFormat::Xlsx, "a_b_c-___-___.xlsx"},
        {"乗倈", "", "", ExportFormat::CsvUtf8, "乗倈--.csv"},
    };
    // Inputs go in as GBK and the name comes back as GBK, so it is turned into UTF-8 to compare.
    for (const Case& c : cases)
        EXPECT_EQ(gbk_to_utf8(proposed_file_name({gbk(c.keyword), gbk(c.filter), gbk(c.region)}, c.format)), c.name);
}

TEST_F(WriteCsvFile, WritesTheGbkBytesWithoutAMark) {
    const std::string path = dir.path() + "/out.csv";
    // The old file is longer than the new text, so a write that only overwrote its start would
    // leave the old tail in place.
    dir.write("out.csv", "an older, longer file that must be replaced whole ...................");
    ASSERT_TRUE(write_csv_file(list, path).ok());
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes, std::string(build_csv_text(list).view()));
    EXPECT_EQ(gbk_to_utf8(GbkText(bytes)).substr(0, 4), "序,");
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xEF);  // no UTF-8 mark
    EXPECT_EQ(entries_in(dir.path()), 1);                    // no temporary left behind
}

TEST_F(WriteCsvFile, APathIsUtf8OnEveryPlatform) {
    // A Chinese name must reach the file system as itself, not as the bytes
    // of some local code page.
    const std::string name = "\xE5\xAF\xBC\xE5\x87\xBA-\xE5\xB9\xBF\xE4\xB8\x9C.csv";  // 导出-广东.csv
    ASSERT_TRUE(write_csv_file(list, dir.path() + "/" + name).ok());
    ASSERT_EQ(entries_in(dir.path()), 1);
    // Listing through a UTF-8 path and taking the name as u8string shows the exact bytes the file
    // system stored.
    const std::u8string listed =
        fs::directory_iterator(testing_support::utf8(dir.path()))->path().filename().u8string();
    EXPECT_EQ(std::string(listed.begin(), listed.end()), name);
    EXPECT_EQ(read_file(dir.path() + "/" + name), std::string(build_csv_text(list).view()));
}

TEST_F(WriteCsvFile, FailureLeavesTheOldFileAndNoTemporary) {
    // Each failure is reported by its problem. Afterwards the folder holds only taken.csv, with
    // nothing inside it, so neither the missing folder nor a temporary was created.
    EXPECT_EQ(write_csv_file(list, dir.path() + "/missing/out.csv").problem, OutputProblem::MissingFolder);
    const std::string folder = dir.make("taken.csv");  // a folder where the file should go
    EXPECT_EQ(write_csv_file(list, folder).problem, OutputProblem::IsFolder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(entries_in(dir.path()), 1);
    EXPECT_EQ(entries_in(folder), 0);
}

// The export flow over a headless window.
class ExportCsv : public ::testing::Test {
protected:
    TempDir dir;
    HeadlessWindow window;
    testing_support::FakeFetcher fetcher;
    testing_support::FakeClock clock;
    Harvest harvest{window, fetcher, clock};
};

// Save paths are used one per attempt: each failed write shows its reason and asks again, until
// the third path succeeds.
TEST_F(ExportCsv, AFailedWriteSaysWhyAndOffersTheDialogAgain) {
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));
    const std::string good = dir.path() + "/good.csv";

    // Two bad paths, a missing folder and then an existing folder, come before the good one.
    window.set_save_paths({dir.path() + "/missing/x.csv", dir.make("folder.csv"), good});
    const PhaseOutcome written = export_csv(harvest);
    EXPECT_EQ(written.end, PhaseEnd::Exported);
    EXPECT_EQ(written.path, good);
    EXPECT_EQ(written.rows, 1);
    EXPECT_EQ(window.save_requests().size(), 3u);
    const auto dialogs = window.dialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(gbk_to_utf8(dialogs[0].text), "文件没有保存:文件夹不存在");
    EXPECT_EQ(gbk_to_utf8(dialogs[1].text), "文件没有保存:这是一个文件夹,不是文件");
    EXPECT_EQ(gbk_to_utf8(dialogs[0].caption), "导出");
    EXPECT_EQ(gbk_to_utf8(dialogs[2].text), "已导出 1 条到 " + good);
    EXPECT_EQ(read_file(good), std::string(build_csv_text(harvest.list()).view()));

    // Cancelling after a failure ends the export, and its outcome keeps the
    // failure; the list is still there.
    window.set_save_paths({dir.path() + "/missing/x.csv"});
    // The single queued path fails, and the next request finds none queued and counts as a cancel.
    // That makes two more save requests but only one more dialog.
    const PhaseOutcome failed = export_csv(harvest);
    EXPECT_EQ(failed.end, PhaseEnd::ExportFailed);
    EXPECT_EQ(failed.path, dir.path() + "/missing/x.csv");
    // The outcome's reason is the English form of the problem, while the dialog shows Chinese
    // text.
    EXPECT_EQ(failed.reason, "the folder does not exist");
    EXPECT_EQ(window.save_requests().size(), 5u);
    EXPECT_EQ(window.dialogs().size(), 4u);
    EXPECT_EQ(harvest.list().row_count(), 1);
}

TEST_F(ExportCsv, DialogThenFile) {
    harvest.set_inputs({gbk("灯"), gbk("坏"), gbk("广东省:广州市")});

    std::vector<PhaseOutcome> reported;
    harvest.phase_ended = [&](const PhaseOutcome& o) { reported.push_back(o); };

    EXPECT_EQ(export_csv(harvest).end, PhaseEnd::NotExported);  // no rows: no dialog
    EXPECT_TRUE(window.save_requests().empty());

    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));
    window.set_save_path(std::nullopt);
    EXPECT_EQ(export_csv(harvest).end, PhaseEnd::NotExported);  // cancelled
    ASSERT_EQ(window.save_requests().size(), 1u);
    EXPECT_EQ(gbk_to_utf8(window.save_requests()[0].proposed_name), "灯-广东省_广州市-坏.csv");
    // The dialog opens in the desktop folder, with a name built in keyword-region-filter order.
    EXPECT_EQ(window.save_requests()[0].folder, desktop_folder());
    EXPECT_EQ(entries_in(dir.path()), 0);

    EXPECT_TRUE(list_unexported(harvest)) << "a cancelled dialog exports nothing";
    EXPECT_TRUE(window.dialogs().empty());

    const std::string path = dir.path() + "/导出.csv";
    harvest.list().append_company(GbkText("b2"), gbk("乙公司"));
    window.set_save_path(path);
    const PhaseOutcome written = export_csv(harvest);
    EXPECT_EQ(written.phase, Phase::Export);
    EXPECT_EQ(written.end, PhaseEnd::Exported);
    EXPECT_EQ(written.path, path);
    EXPECT_EQ(written.rows, 2);
    // Both rows are written, numbered from 1, including the one added after the cancelled export.
    EXPECT_EQ(gbk_to_utf8(GbkText(read_file(path))),
              "序,ID,公司名,联系人,手机,电话,传真,邮箱,QQ,地址\r\n1,a1,甲公司,,,,,,,\r\n2,b2,乙公司,,,,,,,\r\n");
    ASSERT_EQ(window.dialogs().size(), 1u);
    EXPECT_EQ(gbk_to_utf8(window.dialogs()[0].text), "已导出 2 条到 " + path);
    EXPECT_EQ(gbk_to_utf8(window.dialogs()[0].caption), "导出");
    EXPECT_FALSE(list_unexported(harvest));
    ASSERT_EQ(reported.size(), 3u);  // every export reports how it ended
    EXPECT_EQ(reported[2].end, PhaseEnd::Exported);
    harvest.list().set_cell(0, kColContact, gbk("张三"));
    EXPECT_TRUE(list_unexported(harvest)) << "a change after the export";
}

// The export offers the harvest's type and names the file for it.
TEST_F(ExportCsv, OffersTheHarvestsType) {
    // An empty filter still leaves the trailing hyphen, and the extension comes from
    // settings.export_format.
    harvest.set_inputs({gbk("灯"), GbkText(), gbk("广州")});
    harvest.settings.export_format = ExportFormat::Xlsx;
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));
    window.set_save_path(std::nullopt);
    // A cancel keeps this test off the disk, so only the request's format and proposed name are
    // checked.
    EXPECT_EQ(export_csv(harvest).end, PhaseEnd::NotExported);
    ASSERT_EQ(window.save_requests().size(), 1u);
    EXPECT_EQ(window.save_requests()[0].format, ExportFormat::Xlsx);
    EXPECT_EQ(gbk_to_utf8(window.save_requests()[0].proposed_name), "灯-广州-.xlsx");
}

}  // namespace
}  // namespace lanyi
