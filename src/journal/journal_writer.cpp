/*
 * Collects appended batches in one buffer under one lock and writes them to the file under a
 * second lock. An append writes the buffer itself once it is due, but only when it can get the
 * file lock without waiting. The writer's own thread writes buffers that have aged and syncs on a
 * timer. The first write or sync error turns ok_ false, and appends then do nothing.
 */
#include "journal/journal_writer.h"

namespace lanyi {

namespace {

// A buffer this large is written at once, whatever its age.
constexpr std::size_t kLargestBuffer = std::size_t{1} << 20;

}  // namespace

JournalWriter::JournalWriter(JournalTiming timing) : timing_(timing) {}

std::unique_ptr<JournalWriter> JournalWriter::create(const std::string& path, JournalTiming timing) {
    auto file = std::make_unique<AppendFile>();
    if (!file->open_locked(path, true).ok()) return nullptr;
    return create(std::move(file), timing);
}

std::unique_ptr<JournalWriter> JournalWriter::reopen(const std::string& path, std::size_t good_bytes,
                                                     JournalTiming timing) {
    auto file = std::make_unique<AppendFile>();
    if (!file->open_locked(path, false).ok()) return nullptr;
    return reopen(std::move(file), good_bytes, timing);
}

std::unique_ptr<JournalWriter> JournalWriter::create(std::unique_ptr<AppendFile> file, JournalTiming timing) {
    // Empties the file, writes the magic and syncs it before the thread starts; any failing step
    // gives null.
    if (!file || !file->is_open() || !file->cut_to(0) || !file->write_all(kJournalMagic) || !file->sync())
        return nullptr;
    std::unique_ptr<JournalWriter> writer(new JournalWriter(timing));
    writer->file_ = std::move(file);
    writer->start();
    return writer;
}

std::unique_ptr<JournalWriter> JournalWriter::reopen(std::unique_ptr<AppendFile> file, std::size_t good_bytes,
                                                     JournalTiming timing) {
    // good_bytes must at least cover the magic; cutting there removes a torn tail before anything
    // new is appended.
    if (!file || !file->is_open() || good_bytes < kJournalMagic.size() || !file->cut_to(good_bytes))
        return nullptr;
    std::unique_ptr<JournalWriter> writer(new JournalWriter(timing));
    writer->file_ = std::move(file);
    writer->start();
    return writer;
}

void JournalWriter::set_on_failure(std::function<void()> on_failure) {
    std::lock_guard file_lock(file_mutex_);
    on_failure_ = std::move(on_failure);
}

void JournalWriter::fail() {
    // The exchange lets only the first failure call on_failure_; any later failure does nothing.
    if (ok_.exchange(false) && on_failure_) on_failure_();
}

JournalWriter::~JournalWriter() { close(); }

void JournalWriter::start() {
    writer_ = std::thread([this] { run(); });
}

void JournalWriter::append(std::span<const JournalRecord> batch) {
    std::string bytes;
    for (const JournalRecord& record : batch) encode_record(record, bytes);
    append_encoded(bytes);
}

void JournalWriter::append_encoded(std::string_view bytes) {
    if (bytes.empty()) return;
    bool wake = false, due = false;
    {
        std::lock_guard lock(mutex_);
        if (closing_ || !ok_.load()) return;
        const auto now = std::chrono::steady_clock::now();
        // first_buffered_ is the time of the oldest batch still in the buffer.
        if (buffer_.empty()) first_buffered_ = now;
        buffer_ += bytes;
        batches_.fetch_add(1);
        // With write_delay at 20 ms, a buffer begun at 0 ms is written by an append at 25 ms, or
        // earlier by any append once it reaches 1 MiB.
        due = buffer_.size() >= kLargestBuffer || now - first_buffered_ >= timing_.write_delay;
        // Only a thread sleeping without a deadline needs waking; a timed wait keeps its own
        // deadline.
        wake = writer_asleep_;
        writer_asleep_ = false;
    }
    if (wake) wake_.notify_one();
    // Whoever holds the file (a write, a sync) takes this buffer with it or
    // leaves it to the next append: no append waits for the disk.
    if (due) {
        // A write or sync already holding the file leaves this buffer to the next due append or to
        // the writer's thread.
        std::unique_lock file_lock(file_mutex_, std::try_to_lock);
        if (file_lock) write_buffer();
    }
}

void JournalWriter::write_buffer() {
    std::string out;
    {
        std::lock_guard lock(mutex_);
        // The buffer is swapped out under the buffer lock, so appends go on while the disk write
        // runs.
        out.swap(buffer_);
    }
    if (out.empty() || !ok_.load()) return;
    if (!file_->write_all(out)) fail();
    writes_.fetch_add(1);
    unsynced_.store(true);
}

void JournalWriter::run() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_sync = Clock::now();
    std::unique_lock lock(mutex_);
    while (!closing_) {
        // With nothing buffered and nothing unsynced, the thread sleeps until an append or close
        // wakes it.
        if (buffer_.empty() && !unsynced_.load()) {
            writer_asleep_ = true;
            wake_.wait(lock, [this] { return closing_ || !writer_asleep_; });
            continue;
        }
        // Waits for whichever comes first: idle_write from now or the next sync time. With the
        // last sync at 0 ms and now 980 ms, it wakes at 1000 ms, not 1030 ms.
        wake_.wait_until(lock, std::min(Clock::now() + timing_.idle_write, last_sync + timing_.sync_period),
                         [this] { return closing_; });
        if (closing_) break;
        const bool write = !buffer_.empty() && Clock::now() - first_buffered_ >= timing_.write_delay;
        // The buffer lock must be released here: write_buffer takes it again inside, and the file
        // lock is taken first.
        lock.unlock();
        {
            std::lock_guard file_lock(file_mutex_);
            if (write) write_buffer();
            // Syncs only when something was written since the last sync and sync_period has
            // passed.
            if (unsynced_.load() && Clock::now() >= last_sync + timing_.sync_period) {
                unsynced_.store(false);
                if (!file_->sync()) fail();
                last_sync = Clock::now();
            }
        }
        lock.lock();
    }
}

void JournalWriter::flush() {
    std::lock_guard file_lock(file_mutex_);
    write_buffer();
}

void JournalWriter::close() {
    {
        std::lock_guard lock(mutex_);
        // A second close, such as the destructor's after an explicit close, returns at once.
        if (closing_) return;
        closing_ = true;
    }
    wake_.notify_all();
    // The thread is joined first, so the final write and sync below run with no other writer.
    if (writer_.joinable()) writer_.join();
    std::lock_guard file_lock(file_mutex_);
    write_buffer();
    if (file_->is_open() && ok_.load() && !file_->sync()) fail();
    file_->close();
}

}  // namespace lanyi
