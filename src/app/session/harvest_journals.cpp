/*
 * Chooses, opens and hands over the journal of each harvest a session runs. find_journal maps the
 * typed search texts to a path. before_search and retry_failed first close the previous journal to
 * free its lock, then open this one and pass it to keep(). keep() installs it in the harvest's
 * record keeping. phase_ended and close reach the same recorder through the mutex-guarded pointer.
 */
#include "app/session/harvest_journals.h"

#include <cstdio>
#include <filesystem>

#include "harvest/harvest_control.h"
#include "journal/journal_place.h"
#include "platform/atomic_file.h"
#include "search/company_search.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// The search texts as start_company_search captures them from the settings.
SearchInputs typed_inputs(const HarvestSettings& settings) {
    // Built once on first call. Only the region is rewritten; keyword and filter are compared as
    // typed.
    static const GbkText full_width_colon = gbk("：");
    static const GbkText colon(":");
    return {settings.keyword(), settings.filter(), gbk_replace(settings.region(), full_width_colon, colon)};
}

template <class Search>
bool same_search(const Search& search, const SearchInputs& inputs) {
    // All three texts must match byte for byte. The template accepts both a replay's recorded
    // search and a ResumePoint.
    return search.keyword == inputs.keyword && search.region == inputs.region && search.filter == inputs.filter;
}

}  // namespace

HarvestJournals::HarvestJournals(Harvest& harvest, std::string folder, std::shared_ptr<const KnownIds> known_ids)
    : harvest_(harvest), folder_(std::move(folder)), known_ids_(std::move(known_ids)) {}

HarvestJournals::Found HarvestJournals::find_journal() const {
    const SearchInputs inputs = typed_inputs(harvest_.settings);
    const std::string keyword = gbk_to_utf8(inputs.keyword), region = gbk_to_utf8(inputs.region),
                      filter = gbk_to_utf8(inputs.filter);
    Found found{journal_for_search(folder_, keyword, region, filter), std::nullopt};
    found.read = read_journal(found.path);
    // The plain path holds a journal recording a different search, so the lookup moves to
    // journal_for_namesake's path. A journal with no recorded search is kept as found.
    if (found.read && found.read->replay.search && !same_search(*found.read->replay.search, inputs)) {
        found.path = journal_for_namesake(folder_, keyword, region, filter);
        found.read = read_journal(found.path);
    }
    return found;
}

void HarvestJournals::keep(std::shared_ptr<JournalRecorder> journal, std::shared_ptr<const ResumePoint> resume) {
    if (journal) {
        // Said once, in the window and on stderr; the harvest goes on.
        journal->set_warning([&window = harvest_.window](const std::string& message) {
            std::fprintf(stderr, "lanyi-harvester: %s\n", message.c_str());
            static const GbkText caption = gbk("采集记录");
            window.show_message(utf8_to_gbk(message), caption);
        });
    }
    {
        std::lock_guard lock(mutex_);
        // Kept here for let_go, phase_ended and close; the harvest gets its own reference below.
        journal_ = journal;
    }
    harvest_.set_record_keeping({std::move(journal), std::move(resume), known_ids_, nullptr});
}

namespace {

// Another window (or run) harvests this search: it is not started twice.
void say_busy(Window& window, const GbkText& caption) {
    static const GbkText busy = gbk("另一个采集正在写入这个搜索的采集记录");
    window.show_message(busy, caption);
}

}  // namespace

void HarvestJournals::let_go() {
    std::shared_ptr<JournalRecorder> journal;
    {
        std::lock_guard lock(mutex_);
        journal = std::move(journal_);
    }
    // Closed outside the lock, so phase_ended and close never wait on a closing file.
    if (journal) journal->close();
}

bool HarvestJournals::before_search() {
    // Returning true lets the start proceed unchanged. With no folder, the harvest keeps whatever
    // record keeping it already had.
    if (folder_.empty() || harvest_.state.load() != HarvestState::Idle) return true;
    // The last harvest's journal (its lock) goes first: it may be this one.
    let_go();
    static const GbkText question = gbk("上次采集未完成，是否继续？");
    static const GbkText caption = gbk("继续采集");
    std::error_code ignored;
    // Failure is ignored: the open below then has no file, and the search proceeds without a
    // journal.
    std::filesystem::create_directories(utf8_path(folder_), ignored);
    OpenedJournal opened = open_journal(find_journal().path, true);
    if (opened.status.problem == JournalFileProblem::Busy) {
        say_busy(harvest_.window, caption);
        return false;
    }
    // Continuing takes an unfinished journal, a resume point matching the typed texts, and a Yes.
    // Anything else starts a new journal in the file already opened.
    if (opened.read && !opened.read->replay.finished) {
        std::optional<ResumePoint> point = resume_point(opened.read->replay, false);
        if (point && same_search(*point, typed_inputs(harvest_.settings)) &&
            harvest_.window.ask_yes_no(question, caption)) {
            keep(continue_journal(std::move(opened.file), *opened.read),
                 std::make_shared<const ResumePoint>(std::move(*point)));
            return true;
        }
    }
    // No opened file means the harvest keeps no journal and starts from the beginning.
    keep(opened.file ? create_journal(std::move(opened.file)) : nullptr, nullptr);
    return true;
}

bool HarvestJournals::retry_failed(const std::function<bool()>& may_replace_list) {
    if (folder_.empty() || harvest_.state.load() != HarvestState::Idle) return false;
    static const GbkText caption = gbk("重新采集失败项");
    let_go();
    OpenedJournal opened = open_journal(find_journal().path, false);
    if (opened.status.problem == JournalFileProblem::Busy) {
        say_busy(harvest_.window, caption);
        return false;
    }
    std::optional<ResumePoint> point = opened.read ? resume_point(opened.read->replay, true) : std::nullopt;
    if (!point || !same_search(*point, typed_inputs(harvest_.settings))) {
        static const GbkText nothing = gbk("没有这个搜索的采集记录");
        harvest_.window.show_message(nothing, caption);
        return false;
    }
    const HarvestReplay& replay = opened.read->replay;
    // An unfinished journal is still continued with nothing failed, since its remaining work
    // resumes.
    if (replay.finished && replay.failed_pages() == 0 && replay.failed_companies() == 0) {
        static const GbkText none_failed = gbk("上次采集没有失败项");
        harvest_.window.show_message(none_failed, caption);
        return false;
    }
    // Asked only after every other check has passed, so the list is never offered up for a retry
    // that will not start.
    if (may_replace_list && !may_replace_list()) return false;
    keep(continue_journal(std::move(opened.file), *opened.read), std::make_shared<const ResumePoint>(std::move(*point)));
    start_company_search(harvest_);
    return true;
}

void HarvestJournals::phase_ended(const PhaseOutcome& outcome) {
    // Any other end leaves the journal unfinished, so before_search will offer to continue it.
    if (outcome.phase != Phase::Contacts || outcome.end != PhaseEnd::Completed) return;
    std::shared_ptr<JournalRecorder> journal;
    {
        std::lock_guard lock(mutex_);
        journal = journal_;
    }
    // The local copy keeps the recorder alive even if let_go clears the member meanwhile.
    if (journal) journal->finished();
}

void HarvestJournals::close() {
    std::lock_guard lock(mutex_);
    // Unlike let_go, the pointer stays set and the close happens under the lock.
    if (journal_) journal_->close();
}

}  // namespace lanyi
