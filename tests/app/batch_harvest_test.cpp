// Batches end to end: several searches against the demo site on loopback
// into one list, checked against the single searches they are made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/cli/headless_run.h"
#include "demo_harvest.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using namespace testing_support;

// Each test starts its own demo site and runs the headless program with --headless and --proxy
// aimed at that site's port, so requests never leave loopback.
class BatchHarvest : public ::testing::Test {
protected:
    void start_site(int companies) {
        DemoSiteOptions options;
        options.companies = companies;
        // A fixed seed, so the site's contents depend only on the company count.
        options.seed = 7;
        site_ = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site_->start());
    }
    std::string proxy() const { return "127.0.0.1:" + std::to_string(site_->port()); }
    HeadlessOutcome run(std::vector<std::string> args) const {
        // Appended after the caller's options, so each test passes only what it is testing; the
        // output is captured into outcome.out beside the exit status.
        args.insert(args.end(), {"--headless", "--proxy", proxy()});
        const ParseResult parsed = parse_command_line(args);
        EXPECT_TRUE(parsed.command) << parsed.error;
        HeadlessOutcome outcome;
        std::ostringstream out;
        outcome.status = run_headless(*parsed.command, out, nullptr);
        outcome.out = out.str();
        return outcome;
    }
    std::string batch_file(const std::string& text) const {
        const std::string path = scratch_.file("searches.txt");
        // Binary mode writes the bytes unchanged, with no line-end translation; every call reuses
        // the one scratch name, so each call replaces the last file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    ScratchDir scratch_;
    std::unique_ptr<DemoSite> site_;
};

// One batch line; an empty filter is written as an empty third field.
struct Search {
    const char* keyword;
    const char* region;
    const char* filter;
};

// Two keywords in one city find some companies twice, and the province's
// first companies are the city's; the filter applies to its own search.
TEST_F(BatchHarvest, ThreeSearchesGiveTheUnionOfTheirSingleRunsEachCompanyOnce) {
    start_site(60);  // three result pages a search
    const Search searches[] = {{"led", "广东省:广州市", ""}, {"照明", "广东省:广州市", ""}, {"led", "广东省", "LED"}};

    // The single runs, each row with the search that found it first.
    std::vector<CsvRow> expected;
    // The IDs already taken. A company that a later search finds again keeps the source columns of
    // the first search that found it.
    std::set<std::string> ids;
    long listed = 0, filtered = 0;
    for (std::size_t i = 0; i < std::size(searches); ++i) {
        const Search& s = searches[i];
        CommandLine cmd = headless_command(*site_, s.keyword, s.region, scratch_.file("single" + std::to_string(i) + ".csv"));
        cmd.filter = s.filter;
        const HeadlessOutcome single = run_and_read(cmd);
        ASSERT_EQ(single.status, 0) << single.out;
        filtered += summary(single.out, "search").at("filtered");
        // The row is copied so it can be changed. row[1] is the ID column and row[0] is the
        // sequence number, dropped because the batch numbers its rows anew. The three source
        // columns are appended, as --source-columns adds them.
        for (CsvRow row : single.csv) {
            ++listed;
            if (!ids.insert(row[1]).second) continue;
            row.erase(row.begin());
            row.insert(row.end(), {s.keyword, s.region, s.filter});
            expected.push_back(std::move(row));
        }
    }
    // Without a dropped row the filtered third search would test nothing.
    ASSERT_GT(filtered, 0);
    // Rows listed by the single runs beyond the distinct IDs. For instance, 140 rows listed and
    // 110 distinct IDs give 30 duplicates.
    const long duplicates = listed - static_cast<long>(expected.size());
    ASSERT_GT(duplicates, 0);

    const std::string out = scratch_.file("batch.csv");
    std::string lines;
    // keyword TAB region TAB filter, so an empty filter leaves a trailing TAB.
    for (const Search& s : searches) lines += std::string(s.keyword) + "\t" + s.region + "\t" + s.filter + "\n";
    const HeadlessOutcome batch = run({"--batch", batch_file(lines), "--source-columns", "--out", out});
    ASSERT_EQ(batch.status, 0) << batch.out;
    std::vector<CsvRow> rows;
    ASSERT_TRUE(read_csv_file(out, rows));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), (CsvRow{"序", "ID", "公司名", "联系人", "手机", "电话", "传真", "邮箱", "QQ", "地址",
                                    "搜索词", "地区", "过滤词"}));
    rows.erase(rows.begin());
    // The sequence column must count 1, 2, 3… in file order; it is then dropped, and both sides
    // are sorted, so only the set of rows is compared.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(i + 1));
        rows[i].erase(rows[i].begin());
    }
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);

    EXPECT_EQ(summary(batch.out, "harvest").at("duplicates"), duplicates) << batch.out;
    EXPECT_EQ(summary(batch.out, "contacts").at("rows"), static_cast<long>(expected.size()));
    // Each company page once: the three queries, two requests a result page,
    // one a company.
    EXPECT_EQ(summary(batch.out, "fetch").at("requests"), 3 + 3 * 3 * 2 + static_cast<long>(expected.size()));
    long added = 0;
    for (std::size_t i = 0; i < std::size(searches); ++i) {
        const std::string head = "task: " + std::to_string(i + 1) + "/3 keyword=" + searches[i].keyword +
                                 " region=" + searches[i].region + " filter=" + searches[i].filter + " rows=";
        const std::size_t at = batch.out.find(head);
        ASSERT_NE(at, std::string::npos) << batch.out;
        const std::string line = batch.out.substr(at, batch.out.find('\n', at) - at);
        // Reads the number after " name=": skipping the name plus two characters, the space and
        // "=", lands on the first digit, and stol stops at the next space. In "rows=12 new=9
        // failed=0", figure("new") gives 9.
        const auto figure = [&line](const std::string& name) {
            return std::stol(line.substr(line.find(" " + name + "=") + name.size() + 2));
        };
        added += figure("new");
        // The rows a task found include rows already added by earlier tasks, so they are never
        // fewer than its new ones.
        EXPECT_GE(figure("rows"), figure("new")) << line;
        EXPECT_EQ(figure("failed"), 0) << line;
    }
    EXPECT_EQ(added, static_cast<long>(expected.size()));
}

TEST_F(BatchHarvest, EndsAsOneSearchWould) {
    start_site(0);
    const std::string out = scratch_.file("nothing.csv");
    // An older result at the output path shows which runs keep it and which remove it.
    std::ofstream(out) << "an older result\r\n";

    // A malformed line: refused before anything is fetched or removed.
    const HeadlessOutcome malformed = run({"--batch", batch_file("led\t广东省:广州市\nled\t火星省:*\n"), "--out", out});
    EXPECT_EQ(malformed.status, 2);
    EXPECT_EQ(malformed.out, "");
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(site_->requests_served(), 0);

    // No search found anything: status 1, and no file looks like the result.
    const HeadlessOutcome empty = run({"--keyword", "led", "--keyword", "照明", "--region", "广东省:广州市", "--out", out});
    EXPECT_EQ(empty.status, 1) << empty.out;
    EXPECT_NE(empty.out.find("task: 1/2 keyword=led region=广东省:广州市 filter= rows=0 new=0 failed=0\n"),
              std::string::npos)
        << empty.out;
    EXPECT_NE(empty.out.find("task: 2/2 keyword=照明"), std::string::npos) << empty.out;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace lanyi
