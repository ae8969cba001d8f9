// The journal writer: batches from many threads land whole and in the file as
// soon as append() returns; a journal reopened after a torn tail goes on
// after its last good record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_recorder.h"
#include "journal/journal_writer.h"
#include "platform/append_file.h"

namespace lanyi {
namespace {

// Each test gets its own folder under the temp directory, named by process id and test name, so
// concurrent runs never share a journal. The destructor removes the folder.
class JournalFile : public ::testing::Test {
protected:
    JournalFile() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("journal-writer-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "list.csv.journal").string();
    }
    ~JournalFile() override { std::filesystem::remove_all(folder_); }

    // Parses whatever bytes the file holds right now, even while a writer still has it open.
    JournalContents read() const {
        std::string bytes;
        EXPECT_TRUE(read_whole_file(path_, bytes));
        return read_records(bytes);
    }

    std::filesystem::path folder_;
    std::string path_;
};

// 8 threads each append 200 batches of three records. If batches land whole, the file holds 4800
// records in runs of row a, row b, page that share one tag.
TEST_F(JournalFile, BatchesFromManyThreadsArriveWholeBeforeClose) {
    auto writer = JournalWriter::create(path_);
    ASSERT_TRUE(writer);
    constexpr int kThreads = 8, kBatches = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&writer, t] {
            for (int b = 0; b < kBatches; ++b) {
                const std::string tag = std::to_string(t) + "/" + std::to_string(b);
                const JournalRecord batch[] = {{"row", {tag, "a"}}, {"row", {tag, "b"}}, {"page", {tag}}};
                writer->append(batch);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // Flushed but not closed, so the reads below see what a crash at this point would leave.
    writer->flush();

    // Still open: what a killed process leaves behind.
    const JournalContents read = this->read();
    EXPECT_FALSE(read.damaged_tail);
    ASSERT_EQ(read.records.size(), std::size_t{kThreads * kBatches * 3});
    // Stepping by 3 only lines up with batch starts if no batch from another thread was split or
    // interleaved.
    for (std::size_t i = 0; i < read.records.size(); i += 3) {
        const std::string& tag = read.records[i].fields[0];
        EXPECT_EQ(read.records[i], (JournalRecord{"row", {tag, "a"}}));
        EXPECT_EQ(read.records[i + 1], (JournalRecord{"row", {tag, "b"}}));
        EXPECT_EQ(read.records[i + 2], (JournalRecord{"page", {tag}}));
    }
    // batches() counts append calls, 8 × 200 = 1600, not records.
    EXPECT_EQ(writer->batches(), kThreads * kBatches);
    writer->close();
    EXPECT_TRUE(writer->ok());
    // An append after close must not reach the file: the record count stays as read before.
    writer->append({"row", {"after close"}});
    EXPECT_EQ(this->read().records.size(), read.records.size());
}

// Nobody flushes: the writer's own thread writes the batch soon after.
TEST_F(JournalFile, AppendedBatchesReachTheFileWithoutAFlush) {
    auto writer = JournalWriter::create(path_);
    ASSERT_TRUE(writer);
    writer->append({"row", {"1"}});
    // Polls every 10 ms for up to about 10 s until the writer's own thread has written the record.
    for (int i = 0; i < 1000 && read().records.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read().records, (std::vector<JournalRecord>{{"row", {"1"}}}));
}

TEST_F(JournalFile, ReopenedJournalDropsTheTornTailAndGoesOn) {
    {
        auto writer = JournalWriter::create(path_);
        ASSERT_TRUE(writer);
        writer->append({"row", {"1"}});
        writer->append({"row", {"2"}});
    }
    {
        AppendFile file;
        // Opens at the file's current end so the fragment lands after the two whole records.
        ASSERT_TRUE(file.open_at(path_, std::filesystem::file_size(path_)));
        ASSERT_TRUE(file.write_all("27 1234"));  // a record cut short
    }
    const JournalContents torn = read();
    ASSERT_TRUE(torn.damaged_tail);
    ASSERT_EQ(torn.records.size(), 2u);

    // Reopening at good_bytes makes the next record start where the torn fragment began. The read
    // below therefore finds three records and no damaged tail.
    auto writer = JournalWriter::reopen(path_, torn.good_bytes);
    ASSERT_TRUE(writer);
    writer->append({"row", {"3"}});
    // Destroying the writer is what gets record 3 into the file before reading.
    writer.reset();
    const JournalContents read = this->read();
    EXPECT_FALSE(read.damaged_tail);
    EXPECT_EQ(read.records,
              (std::vector<JournalRecord>{{"row", {"1"}}, {"row", {"2"}}, {"row", {"3"}}}));
}

// create fails when the parent folder is missing. reopen fails on an absent file even with an
// offset just past the magic.
TEST_F(JournalFile, NoJournalWhereNoFileCanBeMade) {
    EXPECT_FALSE(JournalWriter::create((folder_ / "missing" / "x.journal").string()));
    EXPECT_FALSE(JournalWriter::reopen((folder_ / "absent.journal").string(), kJournalMagic.size()));
}

// The recorder's calls, read back as where the harvest stood: a plain resume
// takes failed pages and companies as done, a retry leaves them to fetch.
TEST_F(JournalFile, RecordedHarvestReadsBackAsItsResumePoint) {
    std::array<GbkText, kContactCells> found;
    found[0] = GbkText("Li");
    {
        auto recorder = create_journal(path_);
        ASSERT_TRUE(recorder);
        // Records the search inputs with 2 pages and 30 results, which resume_point later returns
        // as pages and total.
        recorder->searched(GbkText("led"), GbkText("gz"), GbkText("x"), 2, 30);
        recorder->page_done(1, {{GbkText("a"), GbkText("A")}, {GbkText("b"), GbkText("B")}}, {20, 0, 2, 1, 0},
                            GbkText());
        // Page 2 lists nothing and carries an error text, so it reads back as a failed page.
        recorder->page_done(2, {}, {20, 0, 0, 0, 0}, GbkText("HTTP 500"));
        recorder->company_done(GbkText("a"), found, GbkText());
        recorder->company_done(GbkText("b"), {}, GbkText("no answer"));
    }
    const auto read = read_journal(path_);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->damaged_tail);
    EXPECT_FALSE(read->replay.finished);

    // With false, the failed page 2 and company b count as done. With true, below, both are left
    // out so they are fetched again.
    const auto resume = resume_point(read->replay, false);
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->keyword, GbkText("led"));
    EXPECT_EQ(resume->filter, GbkText("x"));
    EXPECT_EQ(resume->pages, 2);
    EXPECT_EQ(resume->total, 30);
    ASSERT_EQ(resume->pages_done.size(), 2u);
    EXPECT_EQ(resume->pages_done.at(1).listed.size(), 2u);
    EXPECT_EQ(resume->pages_done.at(1).tally, (PageTally{20, 0, 2, 1, 0}));
    EXPECT_TRUE(resume->pages_done.at(2).failed);
    EXPECT_EQ(resume->companies_done.at("a").result.unpack().cells, found);
    EXPECT_TRUE(resume->companies_done.at("a").as_found);
    EXPECT_TRUE(resume->companies_done.at("b").failed);

    const auto retry = resume_point(read->replay, true);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->pages_done.count(2), 0u);
    EXPECT_EQ(retry->companies_done.count("b"), 0u);
    EXPECT_EQ(retry->companies_done.size(), 1u);

    // Appends to the journal just read. The finished record it adds makes a fresh read report
    // replay.finished.
    auto recorder = continue_journal(path_, *read);
    ASSERT_TRUE(recorder);
    recorder->finished();
    recorder.reset();
    EXPECT_TRUE(read_journal(path_)->replay.finished);
    EXPECT_FALSE(read_journal((folder_ / "absent").string()));
    // An empty replay has no search recorded, so there is no point to resume from.
    EXPECT_FALSE(resume_point(HarvestReplay{}, false));
}

}  // namespace
}  // namespace lanyi
