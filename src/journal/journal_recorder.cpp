/*
 * Turns each harvest event into one encoded batch and hands it to the journal writer in a single
 * append. Every call encodes into a buffer borrowed from a shared pool of spares and returned when
 * the call ends. Reading streams the file's pieces through a record reader into a replayer, so the
 * replay builds as bytes arrive. open_journal locks the file first and then reads it through the
 * same handle, and the create and continue functions wrap a writer in a recorder.
 */
#include "journal/journal_recorder.h"

#include <cerrno>
#include <cstring>

#include "platform/append_file.h"

namespace lanyi {

// One of the recorder's buffers, cleared, to encode a batch in; given back
// for later calls when done.
class JournalRecorder::Batch {
public:
    // Reuses a spare buffer's capacity; the pool grows only when more calls run at once than there
    // are spares.
    explicit Batch(JournalRecorder& recorder) : recorder_(recorder) {
        std::lock_guard lock(recorder_.spare_mutex_);
        if (!recorder_.spare_.empty()) {
            text = std::move(recorder_.spare_.back());
            recorder_.spare_.pop_back();
        }
        // Spares come back holding their last batch's bytes, so each buffer is emptied here.
        text.clear();
    }
    // Gives the buffer back on every path, including company_done's early return.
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
    // Rows go first and the page record after them; replay drops rows whose page record never
    // arrived, so a torn batch leaves no rows behind.
    for (const ListedCompany& company : listed) encode_row(page, company, batch);
    encode_page(page, counts, batch);
    if (!failure.empty()) encode_page_failed(page, failure, batch);
    writer_->append_encoded(batch);
}

void JournalRecorder::set_warning(std::function<void(const std::string&)> warning) {
    warning_ = std::move(warning);
    // The callback runs on the thread whose write failed, right after the failure, so errno still
    // describes it.
    writer_->set_on_failure([this] {
        warn("the journal could not be written (" + std::string(std::strerror(errno)) +
             "); this harvest goes on, but from here on it cannot be resumed");
    });
}

void JournalRecorder::warn(const std::string& message) {
    // Only the first warning from any thread is told; every later one is dropped, whatever its
    // kind.
    if (!warned_.exchange(true) && warning_) warning_(message);
}

void JournalRecorder::company_done(const GbkText& id, const std::array<GbkText, kContactCells>& found,
                                   const GbkText& failure) {
    Batch buffer(*this);
    std::string& batch = buffer.text;
    // When the record is too large, nothing for this company is appended, not even its failure, so
    // a resume finds no result for it.
    if (!encode_found(id, found, batch)) {
        warn("a company's contact page (" + id.str() + ") holds more than the journal keeps of one company (" +
             std::to_string(kMaxRecordPayload >> 20) + " MiB); a resumed harvest fetches it again");
        return;
    }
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

// Flushed at once, like finished(), rather than left to the writer's timing.
void JournalRecorder::note(const JournalRecord& record) {
    writer_->append(record);
    writer_->flush();
}

namespace {

// Reads a journal's bytes as they come, keeping only what they say.
class JournalReading {
public:
    // Each record goes to the replayer as soon as it is parsed, so only the replay is kept in
    // memory.
    JournalReading() : reader_([this](JournalRecord&& record) { replayer_.add(record); }) {}
    bool piece(std::string_view bytes) { return reader_.feed(bytes); }
    std::optional<JournalRead> finish(bool* foreign = nullptr) {
        const JournalContents contents = reader_.finish();
        // Foreign means the file held no journal magic and still had bytes the reader counted as
        // damaged.
        if (foreign) *foreign = !contents.has_magic && contents.damaged_tail;
        if (!contents.has_magic) return std::nullopt;
        return JournalRead{replayer_.take(), contents.good_bytes, contents.damaged_tail};
    }

private:
    // Declared before reader_ so that it is built before the reader's callback can use it and
    // destroyed after the reader.
    HarvestReplayer replayer_;
    RecordReader reader_;
};

}  // namespace

std::optional<JournalRead> read_journal(const std::string& path) {
    JournalReading reading;
    if (!read_file_pieces(path, [&reading](std::string_view piece) { return reading.piece(piece); }).ok())
        return std::nullopt;
    return reading.finish();
}

OpenedJournal open_journal(const std::string& path, bool create) {
    OpenedJournal opened;
    opened.file = std::make_unique<AppendFile>();
    // The lock is taken before anything is read, so no other harvest can write the file between
    // this read and what follows.
    opened.status = opened.file->open_locked(path, create);
    if (!opened.status.ok()) {
        // On any failure the file is released, so file is null whenever status is not ok.
        opened.file.reset();
        return opened;
    }
    JournalReading reading;
    if (!opened.file->read_pieces([&reading](std::string_view piece) { return reading.piece(piece); })) {
        // A read failure is reported as Failed, carrying the errno left by the read.
        opened.status = {JournalFileProblem::Failed, errno};
        opened.file.reset();
        return opened;
    }
    opened.read = reading.finish(&opened.foreign);
    return opened;
}

std::string journal_problem_message(const JournalFileStatus& status, const std::string& path) {
    switch (status.problem) {
        case JournalFileProblem::None: return {};
        case JournalFileProblem::Missing: return "no harvest journal at " + path;
        case JournalFileProblem::Busy: return "another harvest is writing " + path;
        case JournalFileProblem::Folder: return path + " is a folder, not a journal";
        case JournalFileProblem::Link:
            return path + " is a link (symbolic, or another name of a file); a journal is only written to a file "
                          "of its own";
        case JournalFileProblem::NotRegular: return path + " is a pipe, device or socket, not a journal";
        case JournalFileProblem::ReadOnly: return path + " is read-only; the journal is not written through that";
        // Falls through to the generic message, which uses the saved error code.
        case JournalFileProblem::Failed: break;
    }
    return "cannot open the journal " + path + ": " + std::strerror(status.error);
}

std::unique_ptr<JournalRecorder> create_journal(const std::string& path) {
    auto writer = JournalWriter::create(path);
    return writer ? std::make_unique<JournalRecorder>(std::move(writer)) : nullptr;
}

std::unique_ptr<JournalRecorder> continue_journal(const std::string& path, const JournalRead& read) {
    // The writer cuts the file back to the good bytes, so a torn tail is dropped before anything
    // is appended.
    auto writer = JournalWriter::reopen(path, read.good_bytes);
    return writer ? std::make_unique<JournalRecorder>(std::move(writer)) : nullptr;
}

std::unique_ptr<JournalRecorder> create_journal(std::unique_ptr<AppendFile> file) {
    auto writer = JournalWriter::create(std::move(file));
    return writer ? std::make_unique<JournalRecorder>(std::move(writer)) : nullptr;
}

std::unique_ptr<JournalRecorder> continue_journal(std::unique_ptr<AppendFile> file, const JournalRead& read) {
    auto writer = JournalWriter::reopen(std::move(file), read.good_bytes);
    return writer ? std::make_unique<JournalRecorder>(std::move(writer)) : nullptr;
}

}  // namespace lanyi
