// JournalRecorder: the HarvestRecorder that keeps a harvest's journal file.
//
// open_journal makes a new journal, or goes on with an existing one: it reads
// the file, cuts a torn tail off, and hands back where the harvest stood.
// Each call of the recorder is one batch of the writer (journal_writer.h);
// finished() is also written out at once.
//
// Threads: the recorder's calls from any number of threads (the writer's
// lock orders them); close() and the destructor on the owning thread once the
// harvest's threads are done.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "harvest/harvest_record.h"
#include "journal/harvest_records.h"
#include "journal/journal_writer.h"
#include "platform/append_file.h"

namespace lanyi {

class JournalRecorder final : public HarvestRecorder {
public:
    explicit JournalRecorder(std::unique_ptr<JournalWriter> writer);

    void searched(const GbkText& keyword, const GbkText& region, const GbkText& filter, std::int32_t pages,
                  std::int32_t total) override;
    void page_done(std::int32_t page, const std::vector<ListedCompany>& listed, const PageTally& counts,
                   const GbkText& failure) override;
    void company_done(const GbkText& id, const std::array<GbkText, kContactCells>& found,
                      const GbkText& failure) override;
    void finished() override;
    // A record of the harvest's own (a batch's, batch_records.h), written
    // out at once.
    void note(const JournalRecord& record);

    // Told once (in English; the front end says it) when the journal stops
    // holding all of the harvest: a record too large for it (that company is
    // fetched again on a resume), or a write that failed (nothing more is
    // written). Set before the harvest starts.
    void set_warning(std::function<void(const std::string&)> warning);

    void close() { writer_->close(); }
    bool ok() const { return writer_->ok(); }

private:
    class Batch;
    void warn(const std::string& message);

    std::unique_ptr<JournalWriter> writer_;
    std::function<void(const std::string&)> warning_;
    std::atomic<bool> warned_{false};
    // Buffers the calls encode their batches in, used again: as many as
    // calls ever ran at once. (Not thread_local buffers: with the Windows
    // toolchain a thread's thread_local storage is freed before the
    // destructors of its objects run, which then free what they read there.)
    std::mutex spare_mutex_;
    std::vector<std::string> spare_;
};

// A journal read back: how the harvest stood, and whether the file was whole.
struct JournalRead {
    HarvestReplay replay;
    std::size_t good_bytes = 0;
    bool damaged_tail = false;
};

// Reads the journal at `path` (streaming: memory goes to what it holds, not
// to its size); nothing when there is no such file, it is no plain file of
// its own (append_file.h), or it is not a journal.
std::optional<JournalRead> read_journal(const std::string& path);

// A journal file taken for a harvest: locked, and read when it held a journal.
struct OpenedJournal {
    JournalFileStatus status;
    std::unique_ptr<AppendFile> file;  // open and locked when status.ok()
    std::optional<JournalRead> read;   // nothing: the file was empty or new
    bool foreign = false;              // the file holds bytes that are no journal
};
// Opens and locks the journal file at `path` (made empty when missing and
// `create`) and reads it.
OpenedJournal open_journal(const std::string& path, bool create);
// Why a journal file cannot be used, for the command line: "another harvest
// is writing PATH", "PATH is a symbolic link", ...
std::string journal_problem_message(const JournalFileStatus& status, const std::string& path);

// A recorder writing a new journal at `path`; null when it cannot be made.
std::unique_ptr<JournalRecorder> create_journal(const std::string& path);
// The same over an opened journal's file (emptied first), or going on with
// it after its good bytes.
std::unique_ptr<JournalRecorder> create_journal(std::unique_ptr<AppendFile> file);
std::unique_ptr<JournalRecorder> continue_journal(std::unique_ptr<AppendFile> file, const JournalRead& read);
// A recorder appending to the journal read as `read` (its torn tail cut
// off); null when it cannot be opened.
std::unique_ptr<JournalRecorder> continue_journal(const std::string& path, const JournalRead& read);

}  // namespace lanyi
