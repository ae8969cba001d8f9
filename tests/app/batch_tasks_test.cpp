/*
 * Checks how the searches of a batch are read. parse_batch_text turns file bytes in UTF-8, UTF-8
 * with its mark, or GBK into GBK SearchInputs, and expands a province wildcard into one search per
 * city. A malformed file is refused whole, with an error naming the first bad line and no tasks
 * left. On the command line, read_batch_tasks pairs every --keyword with every --region, and
 * wants_batch tells whether the result is a batch. The parser refuses --batch beside per-search
 * options, and print_regions lists a province's cities.
 */
#include "app/cli/batch_tasks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "text/code_page.h"

namespace lanyi {
namespace {

// Each search as "keyword|region|filter", UTF-8.
std::vector<std::string> shown(const BatchTasks& batch) {
    // The tasks hold GBK text; turning them back into UTF-8 lets the expectations be written as
    // plain literals.
    std::vector<std::string> out;
    for (const SearchInputs& s : batch.tasks)
        out.push_back(gbk_to_utf8(s.keyword) + "|" + gbk_to_utf8(s.region) + "|" + gbk_to_utf8(s.filter));
    return out;
}

TEST(BatchTasks, ReadsOneSearchALineInEitherEncoding) {
    // One line for each rule. A # line is skipped but spaces before the # make it a keyword, and
    // CRLF and LF line ends both work. A blank line is skipped, missing or empty fields are left
    // empty, and the last line may lack a line end. "北京市:*" becomes the bare "北京市".
    const std::string lines = "# searches for the sales team\r\n"
                              "led\t广东省:广州市\t维修\r\n"
                              "\r\n"
                              "照明\t广东省:深圳市\r\n"
                              "灯具\n"
                              "  # not a comment: a keyword\t\t\n"
                              "led\t北京市:*";  // no line end at the end
    const std::vector<std::string> expected = {"led|广东省:广州市|维修", "照明|广东省:深圳市|", "灯具||",
                                               "  # not a comment: a keyword||", "led|北京市|"};
    const struct {
        const char* encoding;
        std::string bytes;
    } files[] = {
        {"UTF-8", lines},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + lines},
        {"GBK", utf8_to_gbk(lines).str()},
    };
    for (const auto& file : files) {
        const BatchTasks batch = parse_batch_text(file.bytes);
        EXPECT_EQ(batch.error, "") << file.encoding;
        EXPECT_EQ(shown(batch), expected) << file.encoding;
    }
    // A province stands for each of its cities.
    const BatchTasks batch = parse_batch_text("led\t广东省:*\t维修\n照明\t海南省:*\n");
    ASSERT_EQ(batch.error, "");
    // The file order is kept: 21 Guangdong cities first, then 4 Hainan ones. The filter "维修" is
    // copied to every city it expands to.
    ASSERT_EQ(batch.tasks.size(), 21u + 4u);
    EXPECT_EQ(shown(batch)[0], "led|广东省:广州市|维修");
    // Index 20 is the last of Guangdong's 21 cities, so index 21 starts Hainan.
    EXPECT_EQ(shown(batch)[20], "led|广东省:云浮市|维修");
    EXPECT_EQ(shown(batch)[21], "照明|海南省:海口市|");
}

TEST(BatchTasks, AMalformedLineIsRefusedWithItsNumber) {
    const struct {
        std::string bytes;
        std::string error;
    } cases[] = {
        {"led\t广东省:广州市\n\tled\n", "line 2: no keyword"},
        {"# one\nled\ta\tb\tc\n", "line 2: more than three fields (keyword, TAB, region, TAB, filter)"},
        {"led\t广东省:广州市\n\n\nled\t火星省:*\n", "line 4: no such province: 火星省:* (--list-regions lists them)"},
        {"led\t\xFF\xFF\n", "line 1: not UTF-8 or GBK text"},
        {"led\t\xF0\x9F\x98\x80\n", "line 1: a character GBK cannot write"},
        {"# only comments\n\n", "no search in it"},
        {"", "no search in it"},
    };
    for (const auto& c : cases) {
        const BatchTasks batch = parse_batch_text(c.bytes);
        EXPECT_EQ(batch.error, c.error) << c.bytes;
        EXPECT_TRUE(batch.tasks.empty()) << c.bytes;
    }
}

TEST(BatchTasks, CommandLineMakesEveryPairInOrderAndRefusesMixingWithAFile) {
    // Keywords vary slowest: the first keyword with each region, then the next, with the one
    // filter copied to all four. In these cases wants_batch is false only for one keyword with one
    // named city; a province wildcard is a batch even with a single keyword.
    const struct {
        std::vector<std::string> args;
        bool batch;
        std::vector<std::string> tasks;
    } cases[] = {
        {{"--keyword", "led", "--region", "广东省:广州市"}, false, {"led|广东省:广州市|"}},
        {{"--keyword", "led", "--keyword", "照明", "--region", "广东省:广州市", "--region", "广东省:深圳市",
          "--filter", "维修"},
         true,
         {"led|广东省:广州市|维修", "led|广东省:深圳市|维修", "照明|广东省:广州市|维修", "照明|广东省:深圳市|维修"}},
        {{"--keyword", "led", "--region", "海南省:*"},
         true,
         {"led|海南省:海口市|", "led|海南省:三亚市|", "led|海南省:三沙市|", "led|海南省:儋州市|"}},
    };
    for (const auto& c : cases) {
        // --headless and --out are added to every case so that parsing succeeds and only the
        // search options differ.
        std::vector<std::string> args = {"--headless", "--out", "x.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ParseResult parsed = parse_command_line(args);
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_EQ(wants_batch(*parsed.command), c.batch);
        EXPECT_EQ(shown(read_batch_tasks(*parsed.command)), c.tasks);
    }
    // An unknown province passes parsing and is caught only by read_batch_tasks, whose error names
    // the options where a file would give a line number.
    const ParseResult unknown = parse_command_line({"--headless", "--keyword", "led", "--region", "火星省:*",
                                                    "--out", "x.csv"});
    ASSERT_TRUE(unknown.command);
    EXPECT_EQ(read_batch_tasks(*unknown.command).error,
              "--keyword led --region 火星省:*: no such province: 火星省:* (--list-regions lists them)");

    // --batch takes a value and needs --headless, as --source-columns does. --keyword or --filter
    // beside --batch is refused, since the file supplies the searches, while --resume beside
    // --batch is accepted.
    const struct {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    } refusals[] = {
        {{"--headless", "--batch", "s.txt", "--out", "x.csv"}, ""},
        {{"--headless", "--batch", "s.txt", "--source-columns", "--out", "x.csv"}, ""},
        {{"--headless", "--batch", "s.txt", "--keyword", "led", "--out", "x.csv"},
         "--keyword and --batch: the searches come from the file"},
        {{"--headless", "--batch", "s.txt", "--filter", "x", "--out", "x.csv"},
         "--filter and --batch: the searches come from the file"},
        {{"--headless", "--batch"}, "--batch needs a value"},
        {{"--batch", "s.txt"}, "--batch needs --headless"},
        {{"--source-columns"}, "--source-columns needs --headless"},
        {{"--headless", "--resume", "--batch", "s.txt", "--out", "x.csv"}, ""},
    };
    for (const auto& c : refusals) {
        const ParseResult parsed = parse_command_line(c.args);
        // Every case has at least two words, so c.args[1] tells which case failed.
        EXPECT_EQ(parsed.error, c.error) << c.args[1];
        EXPECT_EQ(parsed.command.has_value(), c.error.empty());
    }
    const ParseResult listing = parse_command_line({"--list-regions", "海南省"});
    ASSERT_TRUE(listing.command);
    EXPECT_EQ(listing.command->mode, RunMode::ListRegions);
    std::ostringstream out, err;
    // Known province: one "province:city" line per city on the output stream, and true. Unknown
    // province: the error goes to the error stream, and false.
    EXPECT_TRUE(print_regions(listing.command->list_regions, out, err));
    EXPECT_EQ(out.str(), "海南省:海口市\n海南省:三亚市\n海南省:三沙市\n海南省:儋州市\n");
    EXPECT_FALSE(print_regions("火星省", out, err));
    EXPECT_NE(err.str().find("no province is called 火星省"), std::string::npos);
}

}  // namespace
}  // namespace lanyi
