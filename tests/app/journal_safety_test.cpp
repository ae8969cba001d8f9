// The journal beside --out under every mistake: a path that is no file of
// its own, a second run on the same output, an unfinished harvest met by a
// fresh run, names too long for the files a run makes, and a resume that
// must give the rows a fresh run with its options gives.
#include <gtest/gtest.h>

#include <unistd.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/headless_run.h"
#include "demo_harvest.h"
#include "journal/journal_recorder.h"
#include "platform/append_file.h"
#include "platform/atomic_file.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const char* const kKeyword = "led";
const char* const kRegion = "广东省:广州市";

std::string file_bytes(const std::string& path) {
    std::ifstream in(utf8_path(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class JournalSafety : public ::testing::Test {
protected:
    JournalSafety() {
        DemoSiteOptions options;
        options.companies = 60;
        options.seed = 11;
        site_ = std::make_unique<DemoSite>(options);
        EXPECT_TRUE(site_->start());
    }
    ~JournalSafety() override {
        std::error_code ignored;
        fs::permissions(utf8_path(scratch_.file("ro.csv.journal")), fs::perms::owner_all, ignored);
    }
    CommandLine command(const std::string& out, std::vector<std::string> more = {}) const {
        std::vector<std::string> args = headless_args(headless_command(*site_, kKeyword, kRegion, scratch_.file(out)));
        args.insert(args.end(), more.begin(), more.end());
        const ParseResult parsed = parse_command_line(args);
        EXPECT_TRUE(parsed.command) << parsed.error;
        return parsed.command.value_or(CommandLine{});
    }
    HeadlessOutcome run(const std::string& out, std::vector<std::string> more = {}) const {
        return run_and_read(command(out, std::move(more)));
    }
    // A journal left by a harvest that got through page 1 of 3 only.
    void leave_unfinished_journal(const std::string& out) const {
        auto journal = create_journal(scratch_.file(out) + ".journal");
        ASSERT_TRUE(journal);
        journal->searched(utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion), GbkText(), 3, 60);
        journal->page_done(1, {{GbkText("c1"), GbkText("one")}}, {20, 0, 1, 0, 0}, GbkText());
    }

    ScratchDir scratch_;
    std::unique_ptr<DemoSite> site_;
};

// Whatever FILE.journal is, a run refuses it as a usage error before any
// fetch (a pipe is not waited on), and what it leads to is left as it was.
TEST_F(JournalSafety, AJournalPathThatIsNoFileOfItsOwnIsRefused) {
    const std::string kept = "precious bytes\n";
    std::ofstream(utf8_path(scratch_.file("target.txt")), std::ios::binary) << kept;
    fs::create_directory(utf8_path(scratch_.file("dir.csv.journal")));
    std::ofstream(utf8_path(scratch_.file("ro.csv.journal")), std::ios::binary) << "lanyi-journal 1\n";
    fs::permissions(utf8_path(scratch_.file("ro.csv.journal")), fs::perms::owner_read);
    std::vector<std::string> outs = {"dir.csv", "ro.csv"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo(scratch_.file("fifo.csv.journal").c_str(), 0600), 0);
    fs::create_symlink(scratch_.file("target.txt"), scratch_.file("link.csv.journal"));
    fs::create_symlink("/dev/zero", scratch_.file("zero.csv.journal"));
    outs.insert(outs.end(), {"fifo.csv", "link.csv", "zero.csv"});
#endif
    for (const std::string& out : outs) {
        for (const std::vector<std::string>& more :
             {std::vector<std::string>{}, {"--resume"}, {"--retry-failed"}, {"--restart"}, {"--no-journal"}}) {
            SCOPED_TRACE(out + (more.empty() ? "" : " " + more[0]));
            const HeadlessOutcome outcome = run(out, more);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_FALSE(outcome.file_written);
        }
    }
    EXPECT_EQ(site_->requests_served(), 0);
    EXPECT_EQ(file_bytes(scratch_.file("target.txt")), kept);
    EXPECT_EQ(file_bytes(scratch_.file("ro.csv.journal")), "lanyi-journal 1\n");
}

// While one harvest holds the journal, a second on the same --out is refused
// at once, in every mode, and the journal is left as the first wrote it.
TEST_F(JournalSafety, ASecondRunOnTheSameOutputIsRefused) {
    const std::string journal = scratch_.file("list.csv") + ".journal";
    auto first = create_journal(journal);
    ASSERT_TRUE(first);
    first->searched(utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion), GbkText(), 3, 60);
    first->finished();
    const std::string before = file_bytes(journal);
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, {"--resume"}, {"--retry-failed"}, {"--restart"}, {"--no-journal"}}) {
        SCOPED_TRACE(more.empty() ? "fresh" : more[0]);
        EXPECT_EQ(run("list.csv", more).status, 2);
        EXPECT_EQ(file_bytes(journal), before);
    }
    EXPECT_EQ(site_->requests_served(), 0);
    first.reset();
    EXPECT_EQ(run("list.csv").status, 0);
}

// An unfinished journal is never started anew in silence: a fresh run stops
// (exit 2) and leaves the journal and the partial list; --restart keeps the
// old journal as FILE.journal.old; a finished one is simply replaced.
TEST_F(JournalSafety, AnUnfinishedHarvestIsNotRestartedSilently) {
    const std::string out = scratch_.file("list.csv"), journal = out + ".journal";
    leave_unfinished_journal("list.csv");
    const std::string partial = utf8_to_gbk("序,ID,公司名,联系人,手机,电话,传真,邮箱,QQ,地址\r\n1,c1,one\r\n").str();
    std::ofstream(utf8_path(out), std::ios::binary) << partial;
    const std::string unfinished = file_bytes(journal);

    EXPECT_EQ(run("list.csv").status, 2);
    EXPECT_EQ(run("list.csv", {"--no-journal"}).status, 2);
    EXPECT_EQ(file_bytes(journal), unfinished);
    EXPECT_EQ(file_bytes(out), partial);
    EXPECT_EQ(site_->requests_served(), 0);

    const HeadlessOutcome restarted = run("list.csv", {"--restart"});
    ASSERT_EQ(restarted.status, 0) << restarted.out;
    EXPECT_EQ(file_bytes(journal + ".old"), unfinished);
    EXPECT_EQ(rows_by_id(restarted.csv), predicted_rows(site_->directory(), kKeyword, kRegion, "", {}));
    EXPECT_TRUE(read_journal(journal)->replay.finished);

    // Finished: a fresh run needs no flag.
    EXPECT_EQ(run("list.csv").status, 0);

    // A file there that is no journal is someone's: kept unless --restart.
    std::ofstream(utf8_path(journal), std::ios::binary) << "notes of mine\n";
    EXPECT_EQ(run("list.csv").status, 2);
    EXPECT_EQ(file_bytes(journal), "notes of mine\n");
    ASSERT_EQ(run("list.csv", {"--restart"}).status, 0);
    EXPECT_EQ(file_bytes(journal + ".old"), "notes of mine\n");
}

// The export's temporary name is 21 bytes longer than the file's and the old
// journal's 12: a name that cannot hold them is refused before any fetch.
TEST_F(JournalSafety, OutputNamesTooLongForTheFilesARunMakesAreRefusedFirst) {
    struct Case {
        std::size_t length;
        int status;
    };
    std::vector<Case> cases = {{235, 2}, {244, 2}, {248, 2}, {251, 2}};
#ifndef _WIN32
    // (On Windows the whole path of a name this long passes MAX_PATH.)
    cases.push_back({234, 0});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string name = std::string(c.length - 4, 'n') + ".csv";
        const std::int64_t served = site_->requests_served();
        const HeadlessOutcome outcome = run(name);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.file_written, c.status == 0);
        if (c.status != 0) EXPECT_EQ(site_->requests_served(), served);
    }
}

// A resumed harvest gives the rows a fresh harvest with the same options
// gives: this run's --require, --known and number rules apply to the
// companies and contacts the journal holds.
TEST_F(JournalSafety, AResumeGivesTheRowsOfAFreshRunWithItsOptions) {
    const HeadlessOutcome plain = run("plain.csv");
    ASSERT_EQ(plain.status, 0) << plain.out;
    // An earlier export of 10 companies, for --known.
    {
        std::istringstream lines(file_bytes(scratch_.file("plain.csv")));
        std::ofstream known(utf8_path(scratch_.file("known.csv")), std::ios::binary);
        std::string line;
        for (int i = 0; i < 11 && std::getline(lines, line); ++i) known << line << "\n";
    }
    const std::vector<std::vector<std::string>> options = {
        {"--require", "mobile"}, {"--require", "fax,qq"}, {"--no-swap"}, {"--no-strong-mobile"},
        {"--known", scratch_.file("known.csv")}, {"--require", "email", "--known", scratch_.file("known.csv")}};
    int n = 0;
    for (const auto& more : options) {
        const HeadlessOutcome fresh = run("fresh" + std::to_string(n) + ".csv", more);
        ASSERT_EQ(fresh.status, 0) << fresh.out;
        for (const char* mode : {"--resume", "--retry-failed"}) {
            SCOPED_TRACE(more[0] + " " + more[1 % more.size()] + " " + mode);
            const std::string resumed_csv = "resumed" + std::to_string(n++) + ".csv";
            fs::copy_file(utf8_path(scratch_.file("plain.csv.journal")),
                          utf8_path(scratch_.file(resumed_csv + ".journal")));
            std::vector<std::string> resumed_args = more;
            resumed_args.push_back(mode);
            const std::int64_t served = site_->requests_served();
            const HeadlessOutcome resumed = run(resumed_csv, resumed_args);
            ASSERT_EQ(resumed.status, 0) << resumed.out;
            EXPECT_EQ(site_->requests_served(), served);  // all of it from the journal
            EXPECT_NE(rows_by_id(fresh.csv), rows_by_id(plain.csv));  // the option changes the list
            EXPECT_EQ(rows_by_id(resumed.csv), rows_by_id(fresh.csv));
            EXPECT_EQ(summary(resumed.out, "search"), summary(fresh.out, "search"));
            EXPECT_EQ(summary(resumed.out, "contacts"), summary(fresh.out, "contacts"));
        }
    }
}

}  // namespace
}  // namespace lanyi
