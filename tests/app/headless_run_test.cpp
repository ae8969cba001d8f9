// End-to-end: the headless run against the demo site on loopback, checked
// against what the demo data predicts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/cli/headless_run.h"
#include "demo_harvest.h"
#include "support/export_check.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const char* const kKeyword = "led";
const char* const kRegion = "广东省:广州市";


class HeadlessHarvest : public ::testing::Test {
protected:
    void start_site(int companies, std::uint64_t seed = 7) {
        DemoSiteOptions options;
        options.companies = companies;
        options.seed = seed;
        site_ = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site_->start());
    }
    CommandLine command(const std::string& out_name) const {
        return headless_command(*site_, kKeyword, kRegion, scratch_.file(out_name));
    }

    ScratchDir scratch_;
    std::unique_ptr<DemoSite> site_;
};

TEST_F(HeadlessHarvest, CsvHoldsWhatTheDemoDataPredicts) {
    start_site(95);  // five result pages, the last one short
    const HeadlessOutcome run = run_and_read(command("all.csv"));
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(run.file_written);

    const auto predicted = predicted_rows(site_->directory(), kKeyword, kRegion, "", {});
    EXPECT_EQ(predicted.size(), 95u);
    EXPECT_EQ(rows_by_id(run.csv), predicted);
    for (std::size_t i = 0; i < run.csv.size(); ++i)  // renumbered from 1 after the last compaction
        EXPECT_EQ(run.csv[i][0], std::to_string(i + 1));

    const auto search = summary(run.out, "search");
    EXPECT_EQ(search.at("pages"), 5);
    EXPECT_EQ(search.at("total"), 95);
    EXPECT_EQ(search.at("processed"), 95);
    EXPECT_EQ(search.at("filtered"), 0);
    EXPECT_EQ(search.at("valid"), 95);
    const auto contacts = summary(run.out, "contacts");
    EXPECT_EQ(contacts.at("total"), 95);
    EXPECT_EQ(contacts.at("processed"), 95);
    EXPECT_EQ(contacts.at("valid"), 95);
    EXPECT_EQ(contacts.at("rows"), 95);

    // The summary lines are the last two lines of stdout.
    const std::string& out = run.out;
    const auto contacts_at = out.rfind("contacts: ");
    const auto search_at = out.rfind("search: ");
    ASSERT_NE(contacts_at, std::string::npos);
    EXPECT_LT(search_at, contacts_at);
    EXPECT_EQ(out.find('\n', search_at) + 1, contacts_at);
    EXPECT_EQ(out.find('\n', contacts_at), out.size() - 1);
}

TEST_F(HeadlessHarvest, OneThreadAndFiftyThreadsFindTheSameRows) {
    start_site(240);
    CommandLine one = command("one.csv");
    one.threads = "1";
    CommandLine fifty = command("fifty.csv");
    fifty.threads = "50";
    const HeadlessOutcome a = run_and_read(one);
    const HeadlessOutcome b = run_and_read(fifty);
    ASSERT_EQ(a.status, 0) << a.out;
    ASSERT_EQ(b.status, 0) << b.out;
    EXPECT_EQ(a.csv.size(), 240u);
    EXPECT_EQ(rows_by_id(a.csv), rows_by_id(b.csv));
    // With one thread the list keeps the site's result order.
    const auto companies = site_->directory().companies(utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion));
    ASSERT_EQ(companies.size(), a.csv.size());
    for (std::size_t i = 0; i < companies.size(); ++i) EXPECT_EQ(a.csv[i][1], gbk_to_utf8(companies[i].id));
}

TEST_F(HeadlessHarvest, FilterWordDropsCompaniesByName) {
    start_site(120);
    CommandLine cmd = command("filtered.csv");
    cmd.filter = "贸易";
    const HeadlessOutcome run = run_and_read(cmd);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto predicted = predicted_rows(site_->directory(), kKeyword, kRegion, "贸易", {});
    EXPECT_LT(predicted.size(), 120u);  // the demo names some companies with the word
    EXPECT_GT(predicted.size(), 0u);
    EXPECT_EQ(rows_by_id(run.csv), predicted);
    const auto search = summary(run.out, "search");
    EXPECT_EQ(search.at("filtered"), 120 - static_cast<long>(predicted.size()));
    EXPECT_EQ(search.at("valid"), static_cast<long>(predicted.size()));
}

TEST_F(HeadlessHarvest, EachRequiredFieldRejectsRowsWithoutIt) {
    start_site(100);
    const struct {
        const char* name;
        bool RequiredFields::*field;
    } boxes[] = {
        {"contact", &RequiredFields::contact}, {"mobile", &RequiredFields::mobile},
        {"telephone", &RequiredFields::telephone}, {"fax", &RequiredFields::fax},
        {"email", &RequiredFields::email},     {"qq", &RequiredFields::qq},
        {"address", &RequiredFields::address},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.name);
        CommandLine cmd = command(std::string(box.name) + ".csv");
        cmd.required.*box.field = true;
        const HeadlessOutcome run = run_and_read(cmd);
        ASSERT_EQ(run.status, 0) << run.out;
        const auto predicted = predicted_rows(site_->directory(), kKeyword, kRegion, "", cmd.required);
        EXPECT_LT(predicted.size(), 100u) << "the demo data should leave this field out somewhere";
        EXPECT_EQ(rows_by_id(run.csv), predicted);
        const auto contacts = summary(run.out, "contacts");
        EXPECT_EQ(contacts.at("filtered"), 100 - static_cast<long>(predicted.size()));
        EXPECT_EQ(contacts.at("rows"), static_cast<long>(predicted.size()));
    }
}

// Nothing found, or nothing left once the required fields are checked: no
// file, and none from an earlier run left to be taken for this one's.
TEST_F(HeadlessHarvest, NoRowsLeaveNoFileAtTheOutputPath) {
    struct Case {
        const char* what;
        int companies;
        bool require_everything;
        int status;
    };
    for (const Case& c : {Case{"no results", 0, false, 1}, Case{"every row filtered", 5, true, 0}}) {
        SCOPED_TRACE(c.what);
        RequiredFields required;
        if (c.require_everything)
            required = {.contact = true, .mobile = true, .telephone = true, .fax = true, .email = true,
                        .qq = true, .address = true};
        // A site whose companies all lack some field.
        for (std::uint64_t seed = 1; seed < 100; ++seed) {
            start_site(c.companies, seed);
            if (predicted_rows(site_->directory(), kKeyword, kRegion, "", required).empty()) break;
        }
        ASSERT_TRUE(predicted_rows(site_->directory(), kKeyword, kRegion, "", required).empty());
        CommandLine cmd = command(std::string(c.what) + ".csv");
        cmd.required = required;
        std::ofstream(cmd.out) << "an older result\r\n";
        const HeadlessOutcome run = run_and_read(cmd);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_EQ(run.out.find("没有采集结果") != std::string::npos, c.status == 1) << run.out;
        EXPECT_FALSE(run.file_written);
        EXPECT_FALSE(std::filesystem::exists(cmd.out));
    }
}

TEST_F(HeadlessHarvest, UnwritableFileIsAnErrorNotSuccess) {
    // Found before the harvest: a usage error with nothing fetched, and what
    // is at the path is left as it was.
    start_site(20);
    fs::create_directories(scratch_.file("folder.csv"));
    std::ofstream(scratch_.file("read-only.csv")) << "keep me";
    fs::permissions(scratch_.file("read-only.csv"), fs::perms::owner_read);
    const auto read_only_perms = fs::status(scratch_.file("read-only.csv")).permissions();
    std::vector<const char*> outs = {"missing-folder/x.csv", "folder.csv", "read-only.csv"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(scratch_.file("pipe.csv").c_str(), 0644), 0);
    outs.push_back("pipe.csv");
#endif
    for (const char* out : outs) {
        std::ostringstream printed;  // (reading a pipe back would wait for ever)
        EXPECT_EQ(run_headless(command(out), printed, nullptr), 2) << out << ": " << printed.str();
        EXPECT_EQ(printed.str(), "") << out;
    }
    EXPECT_FALSE(fs::exists(scratch_.file("missing-folder")));
    EXPECT_EQ(site_->requests_served(), 0);
    EXPECT_TRUE(fs::is_directory(scratch_.file("folder.csv")));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_fifo(scratch_.file("pipe.csv")));
#endif
    std::ifstream kept(scratch_.file("read-only.csv"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_EQ(fs::status(scratch_.file("read-only.csv")).permissions(), read_only_perms);
}

// One harvest written as each file type (one thread keeps the site's order in
// every run): the UTF-8 CSV is the GBK one's text after a byte-order mark, and
// the workbook's cells read back as the CSV's.
TEST_F(HeadlessHarvest, EveryFileTypeHoldsTheSameList) {
    start_site(45);
    const auto write = [&](ExportFormat format, const std::string& name) {
        CommandLine cmd = command(name);
        cmd.threads = "1";
        cmd.format = format;
        std::ostringstream out;
        EXPECT_EQ(run_headless(cmd, out, nullptr), 0) << out.str();
        std::ifstream file(cmd.out, std::ios::binary);
        return std::make_pair(cmd.out, std::string(std::istreambuf_iterator<char>(file), {}));
    };
    const auto [gbk_path, gbk_bytes] = write(ExportFormat::CsvGbk, "list.csv");
    const auto [utf8_path, utf8_bytes] = write(ExportFormat::CsvUtf8, "list-utf8.csv");
    const auto [xlsx_path, xlsx_bytes] = write(ExportFormat::Xlsx, "list.xlsx");
    ASSERT_NE(gbk_bytes.find("\r\n"), std::string::npos);
    EXPECT_EQ(utf8_bytes, "\xEF\xBB\xBF" + gbk_to_utf8(GbkText(gbk_bytes)));
    EXPECT_EQ(xlsx_bytes.substr(0, 4), std::string("PK\x03\x04"));

    const auto check = check_exports(gbk_path, utf8_path, xlsx_path);
    if (!check.ran) GTEST_SKIP() << kNoOpenpyxl;
    EXPECT_TRUE(check.passed) << check.output;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --demo serves the pages through the demo site on loopback (Linux) or
// in-process (Windows, or --demo-in-process): the same harvest either way.
// One thread keeps the rows in the site's order, so the files can match.
// The program itself (the .exe under Wine too) when every company page
// answers 503 with a Retry-After: it stops after a few rounds of retries
// instead of failing the companies one by one, says the site went away on
// stderr, keeps every company listed without contacts, and exits 7.
TEST_F(HeadlessHarvest, TheProgramSaysTheSiteWentAwayAndExitsPartial) {
    DemoSiteOptions options;
    options.companies = 20;
    options.company_pages_unavailable = true;
    options.retry_after_s = 1;
    site_ = std::make_unique<DemoSite>(options);
    ASSERT_TRUE(site_->start());
    CommandLine cmd = command("unavailable.csv");
    cmd.threads = "4";
    long peak_mib = 0;
    const HeadlessOutcome run = run_program_and_read(LANYI_HARVESTER, cmd, 120, peak_mib);
    EXPECT_EQ(run.status, 7) << run.out << run.err;
    EXPECT_NE(run.err.find("采集网站无法访问（"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("家公司未采集，网站恢复后可用“重新采集失败项”继续。"), std::string::npos) << run.err;
    EXPECT_EQ(summary(run.out, "contacts").at("valid"), 0) << run.out;
    EXPECT_GT(summary(run.out, "harvest").at("failed_companies"), 0) << run.out;
    ASSERT_TRUE(run.file_written) << run.out;
    EXPECT_EQ(run.csv.size(), 20u);
}

TEST(HeadlessDemo, InProcessPagesGiveTheSitesHarvestByteForByte) {
    ScratchDir scratch;
    CommandLine cmd;
    cmd.mode = RunMode::Headless;
    cmd.demo = true;
    cmd.threads = "1";
    cmd.keyword = kKeyword;
    cmd.region = kRegion;
    cmd.out = scratch.file("site.csv");
    const HeadlessOutcome site = run_and_read(cmd);
    cmd.demo_in_process = true;
    cmd.out = scratch.file("in-process.csv");
    const HeadlessOutcome in_process = run_and_read(cmd);

    ASSERT_EQ(site.status, 0) << site.out;
    EXPECT_EQ(in_process.status, 0);
    // The fetch line and both summary lines; the export message names its file.
    const auto without_path = [](std::string out, const std::string& path) {
        return out.replace(out.find(path), path.size(), "FILE");
    };
    EXPECT_EQ(without_path(in_process.out, scratch.file("in-process.csv")),
              without_path(site.out, scratch.file("site.csv")));
    EXPECT_EQ(summary(site.out, "contacts").at("rows"), 200);
    const std::string bytes = file_bytes(scratch.file("site.csv"));
    EXPECT_GT(bytes.size(), 10000u);
    EXPECT_TRUE(file_bytes(scratch.file("in-process.csv")) == bytes);
}

}  // namespace
}  // namespace lanyi
