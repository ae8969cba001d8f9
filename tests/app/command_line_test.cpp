/*
 * Checks parse_command_line against short command lines split into words. Each test checks which
 * CommandLine fields an option fills, which RunMode a line picks, what the defaults are, and how
 * the file type follows --out. It also checks the bounds on --timeout, --threads and --rate, and
 * that each refusal names the option at fault. The last test checks usage_outcome, which turns a
 * parse into an exit status and writes to the output and error streams.
 */
#include "app/cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace lanyi {
namespace {

// Splits on single spaces only, with no quoting, so no test value can hold a space; runs of spaces
// make no empty words, so "a  b" gives two words.
std::vector<std::string> split_args(const std::string& line) {
    std::vector<std::string> args;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            if (!word.empty()) args.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) args.push_back(word);
    return args;
}

TEST(CommandLine, HeadlessRunTakesEveryOption) {
    // Every option at once, to see that each lands in its own field and that none overwrites
    // another.
    const auto parsed = parse_command_line(split_args(
        "--headless --keyword led --region 广东省:广州市 --filter 贸易 --threads 50 --timeout 7 "
        "--require mobile,qq,address --no-swap --no-strong-mobile --proxy 127.0.0.1:3128 "
        "--search-host s.example.test --shop-suffix .shop.example.test --demo --format xlsx --out a.xlsx"));
    ASSERT_TRUE(parsed.command) << parsed.error;
    const CommandLine& c = *parsed.command;
    EXPECT_EQ(c.mode, RunMode::Headless);
    EXPECT_EQ(c.keyword, "led");
    EXPECT_EQ(c.region, "广东省:广州市");
    EXPECT_EQ(c.filter, "贸易");
    // The thread count and timeout are kept as the text given, not as numbers; the bounds tests
    // below show they are still checked.
    EXPECT_EQ(c.threads, "50");
    EXPECT_EQ(c.timeout, "7");
    // --require sets only the kinds it names, here three of the seven, and leaves the rest false.
    EXPECT_TRUE(c.required.mobile && c.required.qq && c.required.address);
    EXPECT_FALSE(c.required.contact || c.required.telephone || c.required.fax || c.required.email);
    // --no-swap and --no-strong-mobile clear two settings that are on by default (see
    // DefaultsAndModes).
    EXPECT_FALSE(c.swap_numbers);
    EXPECT_FALSE(c.strong_mobile);
    EXPECT_EQ(c.proxy, "127.0.0.1:3128");
    EXPECT_EQ(c.search_host, "s.example.test");
    EXPECT_EQ(c.shop_suffix, ".shop.example.test");
    EXPECT_TRUE(c.demo);
    EXPECT_EQ(c.out, "a.xlsx");
    // xlsx agrees with the .xlsx ending of --out; a clash would be refused (see
    // FileTypeFollowsTheOutputName).
    EXPECT_EQ(c.format, ExportFormat::Xlsx);
}

TEST(CommandLine, DemoInProcessIsTheDemoWithoutSockets) {
    const auto parsed = parse_command_line(split_args("--headless --demo-in-process --keyword k --region r --out x.csv"));
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_TRUE(parsed.command->demo);
    EXPECT_TRUE(parsed.command->demo_in_process);
    // --demo on its own, in window mode, leaves demo_in_process false; only --demo-in-process sets
    // both.
    EXPECT_FALSE(parse_command_line(split_args("--demo")).command->demo_in_process);
}

TEST(CommandLine, DefaultsAndModes) {
    // --help wins over every other mode, in either order with --version. --version wins over
    // --headless even when the headless run lacks --region and --out. Window mode still takes
    // --demo, --proxy, --threads and --timeout.
    const struct {
        const char* line;
        RunMode mode;
    } cases[] = {
        {"", RunMode::Window},
        {"--demo", RunMode::Window},
        {"--proxy h:1 --threads 3 --timeout 20", RunMode::Window},
        {"--help", RunMode::Help},
        {"--headless --help", RunMode::Help},
        {"--version", RunMode::Version},
        {"--headless --version --keyword k", RunMode::Version},
        {"--version --help", RunMode::Help},
        {"--demo-site --port 0 --seed 3", RunMode::DemoSite},
        {"--headless --keyword k --region r --out x.csv", RunMode::Headless},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_command_line(split_args(c.line));
        ASSERT_TRUE(parsed.command) << c.line << ": " << parsed.error;
        EXPECT_EQ(parsed.command->mode, c.mode) << c.line;
    }
    const auto plain = parse_command_line(split_args("--headless --keyword k --region r --out x.csv"));
    EXPECT_TRUE(plain.command->swap_numbers);
    EXPECT_TRUE(plain.command->strong_mobile);
    // Empty when --threads is not given, so the window's own value is not overwritten.
    EXPECT_FALSE(plain.command->threads);  // the box keeps its own "10"
    EXPECT_FALSE(plain.command->demo);
    // With a .csv name and no --format the default is GBK CSV, the type the .csv and no-extension
    // cases below also get.
    EXPECT_EQ(plain.command->format, ExportFormat::CsvGbk);
    const auto utf8 = parse_command_line(split_args("--headless --keyword k --region r --out x.csv --format csv-utf8"));
    ASSERT_TRUE(utf8.command) << utf8.error;
    EXPECT_EQ(utf8.command->format, ExportFormat::CsvUtf8);
}

// Without --format the type follows --out's extension; a --format that
// contradicts it is bad usage.
TEST(CommandLine, FileTypeFollowsTheOutputName) {
    // The ending is matched without regard to case (名单.XLSX); a .txt name, a name without an
    // ending, and "list.xlsx/x" all give GBK CSV, since only the last path part's ending counts.
    // --format decides when the ending says nothing (x.txt as xlsx). It may also choose between
    // the two CSV types for a .csv name, but an xlsx and CSV clash is refused with an error naming
    // --format.
    const struct {
        const char* options;
        std::optional<ExportFormat> format;  // nothing: refused
    } cases[] = {
        {"--out x.xlsx", ExportFormat::Xlsx},
        {"--out 名单.XLSX", ExportFormat::Xlsx},
        {"--out x.csv", ExportFormat::CsvGbk},
        {"--out x.txt", ExportFormat::CsvGbk},
        {"--out x", ExportFormat::CsvGbk},
        {"--out list.xlsx/x", ExportFormat::CsvGbk},
        {"--out x.csv --format csv-utf8", ExportFormat::CsvUtf8},
        {"--out x.txt --format xlsx", ExportFormat::Xlsx},
        {"--resume --out x.xlsx", ExportFormat::Xlsx},
        {"--out x.csv --format xlsx", std::nullopt},
        {"--out x.xlsx --format csv-utf8", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const auto parsed =
            parse_command_line(split_args(std::string("--headless --keyword k --region r ") + c.options));
        if (!c.format) {
            ASSERT_FALSE(parsed.command);
            EXPECT_NE(parsed.error.find("--format"), std::string::npos) << parsed.error;
            continue;
        }
        ASSERT_TRUE(parsed.command) << parsed.error;
        EXPECT_EQ(parsed.command->format, *c.format);
    }
}

TEST(CommandLine, PaceKnownListsAndJournal) {
    const auto parsed = parse_command_line(
        split_args("--headless --keyword k --region r --out x.csv --rate 0.5 --known a.csv --known b.csv"));
    ASSERT_TRUE(parsed.command) << parsed.error;
    EXPECT_EQ(parsed.command->rate, 0.5);
    EXPECT_EQ(parsed.command->known, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_FALSE(parsed.command->resume || parsed.command->retry_failed);

    // The inputs of a harvest that goes on come from its journal.
    for (const char* line : {"--headless --resume --out x.csv", "--headless --retry-failed --out x.csv"}) {
        const auto journal = parse_command_line(split_args(line));
        ASSERT_TRUE(journal.command) << line << ": " << journal.error;
        EXPECT_NE(journal.command->resume, journal.command->retry_failed) << line;
        EXPECT_FALSE(journal.command->rate);
    }
    // Window mode accepts --rate and --known without --headless.
    const auto window = parse_command_line(split_args("--rate 2 --known a.csv"));
    ASSERT_TRUE(window.command) << window.error;
    EXPECT_EQ(window.command->mode, RunMode::Window);
}

TEST(CommandLine, TimeoutIsWholeSecondsFromOneToAnHour) {
    // The value must be plain decimal digits between 1 and 3600. A leading zero is accepted and
    // kept as written ("010"), while signs, fractions, 0, 3601 and numbers too long for any
    // integer are refused. The same rule holds in window and headless mode, and each refusal names
    // --timeout and the 3600 limit.
    const struct {
        const char* value;
        bool accepted;
    } cases[] = {
        {"1", true},     {"3600", true},  {"010", true},  {"0", false},
        {"-1", false},   {"0.5", false},  {"10.5", false}, {"3601", false},
        {"+5", false},   {"99999999999", false}, {"99999999999999999999999", false},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"", "--headless --keyword k --region r --out x.csv "}) {
            const auto parsed = parse_command_line(split_args(std::string(mode) + "--timeout " + c.value));
            EXPECT_EQ(static_cast<bool>(parsed.command), c.accepted) << mode << c.value;
            if (c.accepted) {
                EXPECT_EQ(parsed.command->timeout, c.value);
            } else {
                EXPECT_NE(parsed.error.find("--timeout"), std::string::npos) << parsed.error;
                EXPECT_NE(parsed.error.find("3600"), std::string::npos) << parsed.error;
            }
        }
    }
}

TEST(CommandLine, BadUsageNamesTheOption) {
    // A line refused by the parser and a word its error must contain. A missing required option is
    // named even when others are present. --threads takes whole numbers from 1 to 50, and an
    // unknown --require kind is named by the kind itself. --proxy without a port, a --shop-suffix
    // without its leading dot and a --search-host with a slash are refused. Headless-only options
    // without --headless are named, as is --demo-site beside --demo. --rate must be a positive
    // number, and --resume needs --out and refuses --no-journal.
    const struct {
        const char* line;
        const char* named;
    } cases[] = {
        {"--bogus", "--bogus"},
        {"--headless --region r --out x.csv", "--keyword"},
        {"--headless --keyword k --out x.csv", "--region"},
        {"--headless --keyword k --region r", "--out"},
        {"--headless --keyword", "--keyword"},
        {"--headless --keyword k --region r --out x.csv --threads many", "--threads"},
        {"--headless --keyword k --region r --out x.csv --threads 0", "--threads"},
        {"--headless --keyword k --region r --out x.csv --threads 51", "--threads"},
        {"--headless --keyword k --region r --out x.csv --threads 2.5", "--threads"},
        {"--headless --keyword k --region r --out x.csv --timeout", "--timeout"},
        {"--headless --keyword k --region r --out x.csv --require mobile,phone", "phone"},
        {"--headless --keyword k --region r --out x.csv --proxy nohost", "--proxy"},
        {"--headless --keyword k --region r --out x.csv --shop-suffix shop.test", "--shop-suffix"},
        {"--headless --keyword k --region r --out x.csv --search-host a/b", "--search-host"},
        {"--keyword k", "--keyword"},
        {"--out x.csv", "--out"},
        {"--format xlsx", "--format"},
        {"--headless --keyword k --region r --out x.csv --format xls", "--format"},
        {"--headless --keyword k --region r --out x.csv --format", "--format"},
        {"--demo --demo-site", "--demo-site"},
        {"--headless --keyword k --region r --out x.csv --rate 0", "--rate"},
        {"--headless --keyword k --region r --out x.csv --rate -2", "--rate"},
        {"--headless --keyword k --region r --out x.csv --rate fast", "--rate"},
        {"--headless --keyword k --region r --out x.csv --known", "--known"},
        {"--headless --resume", "--out"},
        {"--resume", "--resume"},
        {"--retry-failed", "--retry-failed"},
        {"--headless --resume --no-journal --out x.csv", "--no-journal"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_command_line(split_args(c.line));
        EXPECT_FALSE(parsed.command) << c.line;
        // The whole error text is searched, so the option may appear anywhere in the message.
        EXPECT_NE(parsed.error.find(c.named), std::string::npos) << c.line << " -> " << parsed.error;
    }
}

// A usage error is two lines, the error first: the whole help after it
// would push the error out of an 80 x 24 terminal.
TEST(CommandLine, UsageErrorStaysInViewAndHelpGoesToOutput) {
    std::ostringstream out, err;
    // Status 2 for bad usage. The error goes to the error stream as exactly two lines, the program
    // name and error, then a pointer to --help, and nothing goes to the output stream.
    EXPECT_EQ(usage_outcome(parse_command_line(split_args("--headless --keyword k")), out, err), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "lanyi-harvester: " + parse_command_line(split_args("--headless --keyword k")).error +
                             "\nsee 'lanyi-harvester --help'\n");

    std::ostringstream help_out, help_err;
    // --help is not an error: status 0, the full usage_text on the output stream and nothing on
    // the error stream.
    EXPECT_EQ(usage_outcome(parse_command_line(split_args("--help")), help_out, help_err), 0);
    EXPECT_EQ(help_out.str(), usage_text());
    EXPECT_EQ(help_err.str(), "");
}

}  // namespace
}  // namespace lanyi
