// JournalWriter: appends records to a journal file for the harvest's threads.
//
// append() adds a batch (a result page with its rows, a company's result
// with its failure) whole to a buffer. The buffer goes to the system in one
// write once its first batch is `write_delay` (20 ms) old: written by the
// append that finds it so while batches keep coming, else by the writer's
// own thread, which looks every `idle_write` (50 ms) while anything waits.
// That thread also puts the file on the disk (fdatasync) once per
// `sync_period` (1 s) when something was written since. So the death of the
// process loses at most the batches of the last few tens of milliseconds, a
// crash of the machine about the last second, and a torn write leaves a torn
// last record only. Thousands of batches a second cost some fifty writes and
// few wake-ups.
//
// Threads: append() from any number of threads at once. Two locks: one over
// the buffer (held only to add to it or swap it out), one over the file
// (held by whoever writes, so writes keep their order); the file lock is
// always taken first. flush(), close() and the destructor on the owning
// thread. After a write error the writer stops writing (a record after a torn
// one would never be read) and ok() turns false; appends then do nothing.
// The harvest goes on without its journal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "journal/record_file.h"
#include "platform/append_file.h"

namespace lanyi {

struct JournalTiming {
    std::chrono::milliseconds write_delay{20};
    std::chrono::milliseconds idle_write{50};
    std::chrono::milliseconds sync_period{1000};
};

class JournalWriter {
public:
    // A new journal at `path` (replacing any file there), starting with the
    // magic line. Nothing when the file cannot be made.
    static std::unique_ptr<JournalWriter> create(const std::string& path, JournalTiming timing = {});
    // Appends to an existing journal after its first `good_bytes` bytes (a
    // torn tail is cut off first). Nothing when it cannot be opened.
    static std::unique_ptr<JournalWriter> reopen(const std::string& path, std::size_t good_bytes,
                                                 JournalTiming timing = {});
    // The same over a file already open (and locked): emptied and begun, or
    // cut to `good_bytes` and gone on with.
    static std::unique_ptr<JournalWriter> create(std::unique_ptr<AppendFile> file, JournalTiming timing = {});
    static std::unique_ptr<JournalWriter> reopen(std::unique_ptr<AppendFile> file, std::size_t good_bytes,
                                                 JournalTiming timing = {});

    // Called once, on the thread that met it, when a write or sync fails.
    void set_on_failure(std::function<void()> on_failure);

    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    void append(std::span<const JournalRecord> batch);
    // A batch already encoded (encode_record).
    void append_encoded(std::string_view batch);
    void append(const JournalRecord& record) { append(std::span<const JournalRecord>(&record, 1)); }

    // Hands what was appended so far to the system now.
    void flush();
    // Writes and syncs what was appended, and closes the file; later appends
    // do nothing.
    void close();

    bool ok() const { return ok_.load(); }
    std::int64_t batches() const { return batches_.load(); }
    std::int64_t writes() const { return writes_.load(); }

private:
    explicit JournalWriter(JournalTiming timing);
    void start();
    void run();
    // With file_mutex_ held: writes the buffer out.
    void write_buffer();

    // With file_mutex_ held: the writer stops writing.
    void fail();

    const JournalTiming timing_;
    std::unique_ptr<AppendFile> file_ = std::make_unique<AppendFile>();
    std::function<void()> on_failure_;  // under file_mutex_
    std::mutex file_mutex_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::string buffer_;
    std::chrono::steady_clock::time_point first_buffered_;
    bool closing_ = false;
    bool writer_asleep_ = false;  // the writer's thread waits with no deadline
    std::atomic<bool> unsynced_{false};

    std::atomic<bool> ok_{true};
    std::atomic<std::int64_t> batches_{0}, writes_{0};
    std::thread writer_;
};

}  // namespace lanyi
