/*
 * Connects a harvest to one journal file per search, whose path comes from the typed keyword,
 * region and filter converted to UTF-8. before_search and retry_failed each read that journal and
 * hand a recorder to the harvest through keep, with a resume point when going on from it. keep
 * also stores the recorder under the mutex, so finished can reach it from the contact phase's
 * thread. Both do nothing unless the harvest is idle.
 */
#include "app/window_journals.h"

#include <filesystem>

#include "journal/journal_place.h"
#include "search/company_search.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// The inputs as start_company_search takes them from the boxes.
SearchInputs typed_inputs(Window& window) {
    static const GbkText full_width_colon = gbk("：");
    static const GbkText colon(":");
    // A region typed with either colon maps to the same journal and the same search.
    return {window.edit_text(EditBox::Keyword), window.edit_text(EditBox::Filter),
            gbk_replace(window.edit_text(EditBox::Region), full_width_colon, colon)};
}

bool same_search(const ResumePoint& point, const SearchInputs& inputs) {
    // The journal's recorded inputs must match the typed ones byte for byte before it is resumed.
    return point.keyword == inputs.keyword && point.region == inputs.region && point.filter == inputs.filter;
}

}  // namespace

WindowJournals::WindowJournals(Harvest& harvest, std::string folder,
                               std::shared_ptr<const std::unordered_set<std::string>> known_ids)
    : harvest_(harvest), folder_(std::move(folder)), known_ids_(std::move(known_ids)) {}

std::string WindowJournals::path_for_inputs() const {
    const SearchInputs inputs = typed_inputs(harvest_.window);
    return journal_for_search(folder_, gbk_to_utf8(inputs.keyword), gbk_to_utf8(inputs.region),
                              gbk_to_utf8(inputs.filter));
}

void WindowJournals::keep(std::shared_ptr<JournalRecorder> journal, std::shared_ptr<const ResumePoint> resume) {
    {
        std::lock_guard lock(mutex_);
        // Guarded because finished reads it from another thread; the harvest is given its own
        // reference.
        journal_ = journal;
    }
    harvest_.set_record_keeping({std::move(journal), std::move(resume), known_ids_});
}

void WindowJournals::before_search() {
    if (harvest_.state.load() != kIdle) return;
    static const GbkText question = gbk("上次采集未完成，是否继续？");
    static const GbkText caption = gbk("继续采集");
    const std::string path = path_for_inputs();
    const std::optional<JournalRead> read = read_journal(path);
    // A finished journal is never offered. Answering No, or a mismatch, falls through to
    // create_journal at the same path.
    if (read && !read->replay.finished) {
        std::optional<ResumePoint> point = resume_point(read->replay, false);
        if (point && same_search(*point, typed_inputs(harvest_.window)) &&
            harvest_.window.ask_yes_no(question, caption)) {
            keep(continue_journal(path, *read), std::make_shared<const ResumePoint>(std::move(*point)));
            return;
        }
    }
    std::error_code ignored;
    // The folder is created only for a new journal; any error is left for create_journal to meet.
    std::filesystem::create_directories(folder_, ignored);
    keep(create_journal(path), nullptr);
}

bool WindowJournals::retry_failed() {
    if (harvest_.state.load() != kIdle) return false;
    const std::string path = path_for_inputs();
    const std::optional<JournalRead> read = read_journal(path);
    std::optional<ResumePoint> point = read ? resume_point(read->replay, true) : std::nullopt;
    // With no matching journal, nothing is kept and nothing is started.
    if (!point || !same_search(*point, typed_inputs(harvest_.window))) return false;
    // The journal is set before the start, so the search records into it from the first page.
    keep(continue_journal(path, *read), std::make_shared<const ResumePoint>(std::move(*point)));
    start_company_search(harvest_);
    return true;
}

void WindowJournals::finished() {
    std::shared_ptr<JournalRecorder> journal;
    {
        std::lock_guard lock(mutex_);
        journal = journal_;
    }
    // Called outside the lock; the pointer is null if no search has been set up yet.
    if (journal) journal->finished();
}

}  // namespace lanyi
