// The journal's file: what the path names is judged before anything opens
// it, one harvest holds it at a time, it is read in bounded pieces, and a
// journal that stops holding the harvest says so once.
#include <gtest/gtest.h>

#include <unistd.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "journal/journal_recorder.h"
#include "journal/record_file.h"
#include "platform/append_file.h"

namespace lanyi {
namespace {

// Each test gets its own folder under the temp directory, named after the process id and the test
// name, so concurrent runs do not share files.
class JournalFileTest : public ::testing::Test {
protected:
    JournalFileTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("journal-file-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    ~JournalFileTest() override {
        // readonly.journal is made writable again first, so remove_all can delete it; errors are
        // ignored because most tests never create that file.
        std::error_code ignored;
        std::filesystem::permissions(folder_ / "readonly.journal", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string bytes(const std::string& name) const {
        std::string out;
        EXPECT_TRUE(read_whole_file(path(name), out));
        return out;
    }

    std::filesystem::path folder_;
};

// Each path a journal may not be is refused by its type, for writing and for
// reading, at once (a pipe is never waited on), and what it leads to is left
// as it was.
TEST_F(JournalFileTest, WhatIsNoFileOfItsOwnIsRefusedByType) {
    const std::string kept = "precious bytes\n";
    write("target.txt", kept);
    // A journal with only the magic, made read-only, can be read but not written, hence the case
    // with None for reading.
    write("readonly.journal", std::string(kJournalMagic));
    std::filesystem::permissions(folder_ / "readonly.journal", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(folder_ / "folder.journal");
    struct Case {
        std::string name;
        JournalFileProblem for_writing;
        JournalFileProblem for_reading;
    };
    std::vector<Case> cases = {
        {"folder.journal", JournalFileProblem::Folder, JournalFileProblem::Folder},
        {"readonly.journal", JournalFileProblem::ReadOnly, JournalFileProblem::None},
        {"absent.journal", JournalFileProblem::Missing, JournalFileProblem::Missing},
    };
#ifndef _WIN32
    // Only on POSIX: a named pipe, symbolic links to a regular file, to /dev/zero and to nothing,
    // and a hard link. Every link, hard ones included, is refused as Link.
    ASSERT_EQ(::mkfifo(path("fifo.journal").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder_ / "target.txt", folder_ / "link.journal");
    std::filesystem::create_symlink("/dev/zero", folder_ / "zero.journal");
    std::filesystem::create_symlink(folder_ / "nothing", folder_ / "dangling.journal");
    std::filesystem::create_hard_link(folder_ / "target.txt", folder_ / "hard.journal");
    cases.insert(cases.end(), {
        {"fifo.journal", JournalFileProblem::NotRegular, JournalFileProblem::NotRegular},
        {"link.journal", JournalFileProblem::Link, JournalFileProblem::Link},
        {"zero.journal", JournalFileProblem::Link, JournalFileProblem::Link},
        {"dangling.journal", JournalFileProblem::Link, JournalFileProblem::Link},
        {"hard.journal", JournalFileProblem::Link, JournalFileProblem::Link},
    });
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppendFile file;
        EXPECT_EQ(file.open_locked(path(c.name), false).problem, c.for_writing);
        // Opening with the second argument true is skipped for a missing path, where it would
        // create the file.
        if (c.for_writing != JournalFileProblem::Missing) {
            EXPECT_EQ(file.open_locked(path(c.name), true).problem, c.for_writing);
        }
        EXPECT_FALSE(file.is_open() && c.for_writing != JournalFileProblem::None);
        EXPECT_EQ(read_file_pieces(path(c.name), [](std::string_view) { return true; }).problem, c.for_reading);
        // open_journal with true creates a missing journal, so its expected problem is None rather
        // than Missing.
        EXPECT_EQ(open_journal(path(c.name), true).status.problem,
                  c.for_writing == JournalFileProblem::Missing ? JournalFileProblem::None : c.for_writing);
        std::error_code ignored;
        // Removes each path, including any journal the call above created, before the next case.
        std::filesystem::remove(folder_ / c.name, ignored);
    }
    // No refusal may have written through to a link's target.
    EXPECT_EQ(bytes("target.txt"), kept);
}

TEST_F(JournalFileTest, OneHolderAtATime) {
    const std::string journal = path("list.csv.journal");
    AppendFile first;
    // The first holder writes the magic, so the check below can show the refused open left the
    // contents as they were.
    ASSERT_TRUE(first.open_locked(journal, true).ok());
    ASSERT_TRUE(first.write_all(kJournalMagic));
    const OpenedJournal second = open_journal(journal, true);
    EXPECT_EQ(second.status.problem, JournalFileProblem::Busy);
    // The Busy problem is shown as a message that names the journal's path.
    EXPECT_EQ(journal_problem_message(second.status, journal), "another harvest is writing " + journal);
    EXPECT_FALSE(create_journal(journal));
    EXPECT_EQ(bytes("list.csv.journal"), kJournalMagic);  // not emptied by the refused one
    first.close();
    // Once the first holder closes, the journal opens again.
    EXPECT_TRUE(open_journal(journal, false).status.ok());
}

// Read in pieces of any size, a journal gives what it gives read whole.
TEST_F(JournalFileTest, PiecesOfAnySizeReadAsTheWhole) {
    std::string file(kJournalMagic);
    // 300 records with payloads growing by 7 bytes each, so record boundaries fall at many
    // different offsets from the piece edges.
    for (int i = 0; i < 300; ++i)
        encode_record(JournalRecord{"row", {std::to_string(i), std::string(static_cast<std::size_t>(i * 7), 'x')}},
                      file);
    // A tail that starts a record and never finishes it.
    const std::string torn = file + "27 1234";
    std::string damaged = file;
    // Flips one bit just past the magic, inside the first record; read whole, this leaves no
    // readable record.
    damaged[kJournalMagic.size() + 3] ^= 1;
    for (const std::string* whole : {&std::as_const(file), &torn, &std::as_const(damaged)}) {
        const JournalContents expected = read_records(*whole);
        for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
            SCOPED_TRACE(piece);
            std::vector<JournalRecord> records;
            RecordReader reader([&records](JournalRecord&& r) { records.push_back(std::move(r)); });
            // Feeding stops as soon as the reader returns false, as a reader of the file would.
            for (std::size_t at = 0; at < whole->size(); at += piece)
                if (!reader.feed(std::string_view(*whole).substr(at, piece))) break;
            const JournalContents got = reader.finish();
            // Whatever the piece size, the records, the count of good bytes and the damaged tail
            // must match reading the whole at once.
            EXPECT_EQ(records, expected.records);
            EXPECT_EQ(got.good_bytes, expected.good_bytes);
            EXPECT_EQ(got.damaged_tail, expected.damaged_tail);
            EXPECT_TRUE(got.has_magic);
        }
    }
    EXPECT_EQ(read_records(file).records.size(), 300u);
    EXPECT_EQ(read_records(damaged).records.size(), 0u);
}

TEST_F(JournalFileTest, ARecordTooLargeWarnsOnceAndTheRestIsKept) {
    auto recorder = create_journal(path("big.journal"));
    ASSERT_TRUE(recorder);
    std::vector<std::string> warnings;
    recorder->set_warning([&warnings](const std::string& w) { warnings.push_back(w); });
    std::array<GbkText, kContactCells> huge;
    // One cell one byte over kMaxRecordPayload makes the company's record too large to write.
    huge[6] = GbkText(std::string(kMaxRecordPayload + 1, 'a'));
    recorder->searched(GbkText("k"), GbkText("r"), GbkText(), 1, 2);
    recorder->company_done(GbkText("big1"), huge, GbkText());
    recorder->company_done(GbkText("big2"), huge, GbkText());
    // Both oversized records are left out and only the first one warns; the small one is still
    // written and read back.
    recorder->company_done(GbkText("small"), {}, GbkText());
    recorder->close();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("big1"), std::string::npos) << warnings[0];
    const auto read = read_journal(path("big.journal"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->replay.contacts.size(), 1u);
    EXPECT_EQ(read->replay.contacts.count(GbkText("small")), 1u);
}

#ifndef _WIN32
// A write the file system refuses (here: past the file size limit, as a full
// disk would) warns once; later appends do nothing and do not fail loudly.
TEST_F(JournalFileTest, AFailedWriteWarnsOnce) {
    auto recorder = create_journal(path("full.journal"));
    ASSERT_TRUE(recorder);
    std::vector<std::string> warnings;
    recorder->set_warning([&warnings](const std::string& w) { warnings.push_back(w); });
    // SIGXFSZ is ignored so that going past the file size limit fails the write instead of ending
    // the process.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    rlimit limit{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // A 4096-byte limit: the first record of about 3,000 bytes fits and the second goes past it.
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::array<GbkText, kContactCells> cells;
    cells[6] = GbkText(std::string(3000, 'a'));
    for (int i = 0; i < 5; ++i) {
        recorder->company_done(GbkText("c" + std::to_string(i)), cells, GbkText());
        recorder->finished();  // written out at once
    }
    // The old limit and signal handler are put back only after the recorder has closed, so its
    // last writes also meet the limit.
    recorder->close();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &before, nullptr);
    // After a failed write the recorder reports not ok, and the warning is given only once across
    // the five attempts.
    EXPECT_FALSE(recorder->ok());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("could not be written"), std::string::npos) << warnings[0];
}
#endif

}  // namespace
}  // namespace lanyi
