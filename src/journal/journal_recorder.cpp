#include "journal/journal_recorder.h"

#include "journal/append_file.h"

namespace lanyi {

JournalRecorder::JournalRecorder(std::unique_ptr<JournalWriter> writer) : writer_(std::move(writer)) {}

void JournalRecorder::searched(const GbkText& keyword, const GbkText& region, const GbkText& filter,
                               std::int32_t pages, std::int32_t total) {
    writer_->append(search_record({keyword, region, filter, pages, total}));
}

void JournalRecorder::page_done(std::int32_t page, const std::vector<ListedCompany>& listed,
                                const PageCounts& counts, const GbkText& failure) {
    std::vector<JournalRecord> batch;
    batch.reserve(listed.size() + 2);
    for (const ListedCompany& company : listed) batch.push_back(row_record(page, company));
    batch.push_back(page_record(page, counts));
    if (!failure.empty()) batch.push_back(page_failed_record(page, failure));
    writer_->append(batch);
}

void JournalRecorder::company_done(const GbkText& id, const ContactResult& result, const GbkText& failure) {
    if (failure.empty()) {
        writer_->append(contact_record(id, result));
        return;
    }
    const JournalRecord batch[] = {contact_record(id, result), company_failed_record(id, failure)};
    writer_->append(batch);
}

void JournalRecorder::finished() { writer_->append(finished_record()); }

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
