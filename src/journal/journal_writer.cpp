#include "journal/journal_writer.h"

namespace lanyi {

JournalWriter::JournalWriter(std::chrono::milliseconds sync_period) : sync_period_(sync_period) {}

std::unique_ptr<JournalWriter> JournalWriter::create(const std::string& path,
                                                     std::chrono::milliseconds sync_period) {
    std::unique_ptr<JournalWriter> writer(new JournalWriter(sync_period));
    if (!writer->file_.create(path) || !writer->file_.write_all(kJournalMagic) || !writer->file_.sync())
        return nullptr;
    writer->start_syncing();
    return writer;
}

std::unique_ptr<JournalWriter> JournalWriter::reopen(const std::string& path, std::size_t good_bytes,
                                                     std::chrono::milliseconds sync_period) {
    std::unique_ptr<JournalWriter> writer(new JournalWriter(sync_period));
    if (good_bytes < kJournalMagic.size() || !writer->file_.open_at(path, good_bytes)) return nullptr;
    writer->start_syncing();
    return writer;
}

JournalWriter::~JournalWriter() { close(); }

void JournalWriter::start_syncing() {
    syncer_ = std::thread([this] { sync_loop(); });
}

void JournalWriter::append(std::span<const JournalRecord> batch) {
    std::string bytes;
    for (const JournalRecord& record : batch) encode_record(record, bytes);
    if (bytes.empty()) return;
    std::lock_guard lock(mutex_);
    if (closing_ || !ok_.load()) return;
    if (!file_.write_all(bytes)) {
        ok_.store(false);
        return;
    }
    batches_.fetch_add(1);
    dirty_ = true;
}

void JournalWriter::sync_loop() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        wake_.wait_for(lock, sync_period_, [this] { return closing_; });
        if (!dirty_ || closing_) continue;
        dirty_ = false;
        // Appends go on meanwhile; the file stays open until this thread ends.
        lock.unlock();
        const bool synced = file_.sync();
        lock.lock();
        if (!synced) ok_.store(false);
    }
}

void JournalWriter::close() {
    {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        closing_ = true;
    }
    wake_.notify_all();
    if (syncer_.joinable()) syncer_.join();
    if (file_.is_open() && !file_.sync()) ok_.store(false);
    file_.close();
}

}  // namespace lanyi
