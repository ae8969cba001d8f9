#include "journal/journal_recorder.h"

#include "journal/append_file.h"

namespace lanyi {

// One of the recorder's buffers, cleared, to encode a batch in; given back
// for later calls when done.
class JournalRecorder::Batch {
public:
    explicit Batch(JournalRecorder& recorder) : recorder_(recorder) {
        std::lock_guard lock(recorder_.spare_mutex_);
        if (!recorder_.spare_.empty()) {
            text = std::move(recorder_.spare_.back());
            recorder_.spare_.pop_back();
        }
        text.clear();
    }
    ~Batch() {
        std::lock_guard lock(recorder_.spare_mutex_);
        recorder_.spare_.push_back(std::move(text));
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    std::string text;

private:
    JournalRecorder& recorder_;
};

JournalRecorder::JournalRecorder(std::unique_ptr<JournalWriter> writer) : writer_(std::move(writer)) {}

void JournalRecorder::searched(const GbkText& keyword, const GbkText& region, const GbkText& filter,
                               std::int32_t pages, std::int32_t total) {
    Batch buffer(*this);
    std::string& batch = buffer.text;
    encode_search({keyword, region, filter, pages, total}, batch);
    writer_->append_encoded(batch);
}

void JournalRecorder::page_done(std::int32_t page, const std::vector<ListedCompany>& listed,
                                const PageTally& counts, const GbkText& failure) {
    Batch buffer(*this);
    std::string& batch = buffer.text;
    for (const ListedCompany& company : listed) encode_row(page, company, batch);
    encode_page(page, counts, batch);
    if (!failure.empty()) encode_page_failed(page, failure, batch);
    writer_->append_encoded(batch);
}

void JournalRecorder::company_done(const GbkText& id, const ContactResult& result, const GbkText& failure) {
    Batch buffer(*this);
    std::string& batch = buffer.text;
    encode_contact(id, result, batch);
    if (!failure.empty()) encode_company_failed(id, failure, batch);
    writer_->append_encoded(batch);
}

void JournalRecorder::finished() {
    Batch buffer(*this);
    std::string& batch = buffer.text;
    encode_finished(batch);
    writer_->append_encoded(batch);
    // The end of a harvest is written at once; an export may follow.
    writer_->flush();
}

std::optional<JournalRead> read_journal(const std::string& path) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) return std::nullopt;
    JournalContents contents = read_records(bytes);
    if (!contents.has_magic) return std::nullopt;
    return JournalRead{replay_records(contents.records), contents.good_bytes, contents.damaged_tail};
}

std::unique_ptr<JournalRecorder> create_journal(const std::string& path) {
    auto writer = JournalWriter::create(path);
    return writer ? std::make_unique<JournalRecorder>(std::move(writer)) : nullptr;
}

std::unique_ptr<JournalRecorder> continue_journal(const std::string& path, const JournalRead& read) {
    auto writer = JournalWriter::reopen(path, read.good_bytes);
    return writer ? std::make_unique<JournalRecorder>(std::move(writer)) : nullptr;
}

}  // namespace lanyi
