// JournalWriter: appends records to a journal file for the harvest's threads.
//
// Each append() is one batch (a result page with its rows, a company's
// result with its failure): its records are encoded, then handed to the
// system in one write, so a batch is in the file, whole, when append()
// returns, and the death of the process loses nothing appended. A thread of
// the writer's own puts the file on the disk (fdatasync) once per
// `sync_period` while anything was written since the last time, so a crash of
// the machine loses at most about that much.
//
// Threads: append() from any number of threads at once; one mutex orders
// the writes. close() and the destructor on the owning thread, after the
// appending threads are done. After a write error the writer stops writing
// (a record after a torn one would never be read) and ok() turns false;
// appends then do nothing. The harvest goes on without its journal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "journal/append_file.h"
#include "journal/record_file.h"

namespace lanyi {

class JournalWriter {
public:
    static constexpr std::chrono::milliseconds kDefaultSyncPeriod{1000};

    // A new journal at `path` (replacing any file there), starting with the
    // magic line. Nothing when the file cannot be made.
    static std::unique_ptr<JournalWriter> create(const std::string& path,
                                                 std::chrono::milliseconds sync_period = kDefaultSyncPeriod);
    // Appends to an existing journal after its first `good_bytes` bytes (a
    // torn tail is cut off first). Nothing when it cannot be opened.
    static std::unique_ptr<JournalWriter> reopen(const std::string& path, std::size_t good_bytes,
                                                 std::chrono::milliseconds sync_period = kDefaultSyncPeriod);

    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void append(std::span<const JournalRecord> batch);
    void append(const JournalRecord& record) { append(std::span<const JournalRecord>(&record, 1)); }

    // Syncs what was written and closes the file; later appends do nothing.
    void close();

    bool ok() const { return ok_.load(); }
    std::int64_t batches() const { return batches_.load(); }

private:
    explicit JournalWriter(std::chrono::milliseconds sync_period);
    void start_syncing();
    void sync_loop();

    const std::chrono::milliseconds sync_period_;
    AppendFile file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;    // written since the last sync
    bool closing_ = false;
    std::atomic<bool> ok_{true};
    std::atomic<std::int64_t> batches_{0};
    std::thread syncer_;
};

}  // namespace lanyi
