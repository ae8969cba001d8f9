#include "export/export_csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
#include "support/fake_clock.h"
#include "support/fake_fetcher.h"
#include "temp_dir.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

namespace fs = std::filesystem;
using testing_support::entries_in;
using testing_support::read_file;
using testing_support::TempDir;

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
    const Case cases[] = {
        {"灯", "", "广东省", ExportFormat::CsvGbk, "灯-广东省-.csv"},
        {"led", "电子", "广东省:广州市", ExportFormat::CsvGbk, "led-广东省_广州市-电子.csv"},
        {"a\\b/c", "*?\"", "<>|", ExportFormat::Xlsx, "a_b_c-___-___.xlsx"},
        {"乗倈", "", "", ExportFormat::CsvUtf8, "乗倈--.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbk_to_utf8(proposed_file_name({gbk(c.keyword), gbk(c.filter), gbk(c.region)}, c.format)), c.name);
}

TEST(DesktopFolder, XdgEntryThenDesktopThenHome) {
    TempDir home;
    ASSERT_FALSE(home.path().empty());
    const std::string& h = home.path();
    EXPECT_EQ(desktop_folder(h, ""), h);  // nothing configured, no Desktop

    home.make("Desktop");
    EXPECT_EQ(desktop_folder(h, ""), h + "/Desktop");

    home.make(".config");
    home.write(".config/user-dirs.dirs",
               "# XDG_DESKTOP_DIR=\"$HOME/Wrong\"\nXDG_DOWNLOAD_DIR=\"$HOME/Down\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
    EXPECT_EQ(desktop_folder(h, ""), h + "/Desktop");  // the named folder does not exist
    home.make("桌面");
    EXPECT_EQ(desktop_folder(h, ""), h + "/桌面");

    const std::string other = home.make("cfg");
    const std::string absolute = home.make("abs/desk");
    home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + absolute + "\"\n");
    EXPECT_EQ(desktop_folder(h, other), absolute);
    home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOMEWORK\"\n");
    EXPECT_EQ(desktop_folder(h, other), h + "/Desktop");

    // The environment decides which home and config folder are read.
    const char* old_home = std::getenv("HOME");
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", h.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(desktop_folder(), h + "/桌面");
    if (old_home) setenv("HOME", saved.c_str(), 1);
}

class WriteCsvFile : public ::testing::Test {
protected:
    WriteCsvFile() {
        list.append_company(GbkText("a1"), gbk("甲公司"));
        list.append_company(GbkText("b2"), gbk("乙公司"));
    }
    TempDir dir;
    ResultList list;
};

TEST_F(WriteCsvFile, WritesTheGbkBytesWithoutAMark) {
    const std::string path = dir.path() + "/out.csv";
    dir.write("out.csv", "an older, longer file that must be replaced whole ...................");
    ASSERT_TRUE(write_csv_file(list, path).ok());
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes, std::string(build_csv_text(list).view()));
    EXPECT_EQ(gbk_to_utf8(GbkText(bytes)).substr(0, 4), "序,");
    EXPECT_NE(static_cast<unsigned char>(bytes[0]), 0xEF);  // no UTF-8 mark
    EXPECT_EQ(entries_in(dir.path()), 1);                    // no temporary left behind
}

TEST_F(WriteCsvFile, FailureLeavesTheOldFileAndNoTemporary) {
    EXPECT_EQ(write_csv_file(list, dir.path() + "/missing/out.csv").problem, OutputProblem::MissingFolder);
    const std::string folder = dir.make("taken.csv");  // a folder where the file should go
    EXPECT_EQ(write_csv_file(list, folder).problem, OutputProblem::IsFolder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(entries_in(dir.path()), 1);
    EXPECT_EQ(entries_in(folder), 0);
}

TEST_F(WriteCsvFile, LeavesAnythingButARegularFileAlone) {
    const std::string d = dir.path();
    ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0644), 0);
    dir.write("read-only.csv", "keep me");
    fs::permissions(d + "/read-only.csv", fs::perms::owner_read | fs::perms::others_read);
    fs::create_symlink(d + "/nowhere.csv", d + "/dangling.csv");

    EXPECT_EQ(write_csv_file(list, d + "/pipe").problem, OutputProblem::NotRegularFile);
    EXPECT_EQ(write_csv_file(list, d + "/read-only.csv").problem, OutputProblem::ReadOnly);
    EXPECT_EQ(write_csv_file(list, d + "/dangling.csv").problem, OutputProblem::BrokenLink);

    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d + "/pipe")));
    EXPECT_EQ(read_file(d + "/read-only.csv"), "keep me");
    EXPECT_EQ(fs::status(d + "/read-only.csv").permissions(), fs::perms::owner_read | fs::perms::others_read);
    EXPECT_TRUE(fs::is_symlink(d + "/dangling.csv"));
    EXPECT_FALSE(fs::exists(d + "/nowhere.csv"));
    EXPECT_EQ(entries_in(d), 3);  // no temporary left behind
}

TEST_F(WriteCsvFile, AReplacedFileKeepsItsMode) {
    // 0666 would come out as 0644 under the usual umask if it were not kept.
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0666), fs::perms(0200)}) {
        const std::string path = dir.path() + "/kept.csv";
        dir.write("kept.csv", "old");
        fs::permissions(path, mode);
        ASSERT_TRUE(write_csv_file(list, path).ok());
        EXPECT_EQ(fs::status(path).permissions(), mode) << std::oct << static_cast<int>(mode);
        fs::permissions(path, fs::perms::owner_all);
        EXPECT_EQ(read_file(path), std::string(build_csv_text(list).view()));
    }
}

TEST_F(WriteCsvFile, WritesThroughASymbolicLink) {
    const std::string d = dir.path();
    dir.make("real");
    dir.write("real/list.csv", "old");
    fs::create_symlink("real/list.csv", d + "/link.csv");

    ASSERT_TRUE(write_csv_file(list, d + "/link.csv").ok());

    EXPECT_TRUE(fs::is_symlink(d + "/link.csv"));
    EXPECT_EQ(read_file(d + "/real/list.csv"), std::string(build_csv_text(list).view()));
    EXPECT_EQ(entries_in(d), 2);
    EXPECT_EQ(entries_in(d + "/real"), 1);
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

TEST_F(ExportCsv, AFailedWriteSaysWhyAndOffersTheDialogAgain) {
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));
    const std::string good = dir.path() + "/good.csv";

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
    const PhaseOutcome failed = export_csv(harvest);
    EXPECT_EQ(failed.end, PhaseEnd::ExportFailed);
    EXPECT_EQ(failed.path, dir.path() + "/missing/x.csv");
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
    harvest.set_inputs({gbk("灯"), GbkText(), gbk("广州")});
    harvest.settings.export_format = ExportFormat::Xlsx;
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));
    window.set_save_path(std::nullopt);
    EXPECT_EQ(export_csv(harvest).end, PhaseEnd::NotExported);
    ASSERT_EQ(window.save_requests().size(), 1u);
    EXPECT_EQ(window.save_requests()[0].format, ExportFormat::Xlsx);
    EXPECT_EQ(gbk_to_utf8(window.save_requests()[0].proposed_name), "灯-广州-.xlsx");
}

}  // namespace
}  // namespace lanyi
