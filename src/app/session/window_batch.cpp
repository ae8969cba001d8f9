/*
 * Runs a window's batch of searches one after another on a thread of its own. start clears the
 * window's list, makes a MergedList over it and launches run. For each search, run builds a fresh
 * HarvestSession over the main session's network, behind a SearchDisplay that mirrors status and
 * buttons to the window but keeps messages and answers No. stop and timer_tick reach the running
 * search through task_ under mutex_. When the batch ends unstopped, the export question is asked
 * once over the window's list.
 */
#include "app/session/window_batch.h"

#include <utility>

#include "app/session/batch_search_run.h"
#include "app/session/harvest_session.h"
#include "app/session/merged_list.h"
#include "app/session/phase_chain.h"
#include "export/added_columns.h"
#include "harvest/harvest_control.h"
#include "presenter/window_texts.h"
#include "search/company_search.h"

namespace lanyi {

namespace {

// The window as one search of the batch sees it: what it shows goes to the
// window; what it says or asks is kept for the end of the batch.
class SearchDisplay final : public Window {
public:
    explicit SearchDisplay(Window& window) : window_(window) {}

    void set_status_part(StatusPart part, const GbkText& text) override { window_.set_status_part(part, text); }
    // Edit texts are dropped, so a search never rewrites the window's boxes.
    void set_edit_text(EditBox, const GbkText&) override {}
    void set_button_enabled(Button button, bool enabled) override { window_.set_button_enabled(button, enabled); }
    void set_timer_period(int milliseconds) override { window_.set_timer_period(milliseconds); }
    void show_message(const GbkText& text, const GbkText& caption) override {
        // Messages come from worker threads, so they are collected under the lock rather than
        // shown. Only those of a search the site ended reach the user, at the end of the batch.
        std::lock_guard lock(mutex_);
        said_.emplace_back(text, caption);
    }
    // A search never waits on the user: every question gets No.
    bool ask_yes_no(const GbkText&, const GbkText&) override { return false; }
    void set_clipboard(const GbkText& text) override { window_.set_clipboard(text); }
    // No save path is offered for a search.
    std::optional<std::string> choose_save_path(const GbkText&, const std::string&, ExportFormat&) override {
        return std::nullopt;
    }
    void open_url(const GbkText& url) override { window_.open_url(url); }
    GbkText failure_words(const std::string& english) const override { return window_.failure_words(english); }

    std::vector<std::pair<GbkText, GbkText>> said() {
        // Returns a copy, so the caller reads it outside the lock.
        std::lock_guard lock(mutex_);
        return said_;
    }

private:
    Window& window_;
    std::mutex mutex_;
    std::vector<std::pair<GbkText, GbkText>> said_;
};

// What the user set in the window, for a search of the batch.
void copy_choices(const HarvestSettings& from, HarvestSettings& to) {
    // Only the threads, timeout, number options and required fields are copied; run sets the
    // search texts per search.
    to.threads.store(from.threads.load());
    to.timeout_seconds.store(from.timeout_seconds.load());
    to.swap_numbers.store(from.swap_numbers.load());
    to.strong_mobile.store(from.strong_mobile.load());
    for (int i = 0; i < kContactFields; ++i) to.set_required(ContactField(i), from.required(ContactField(i)));
}

}  // namespace

WindowBatch::WindowBatch(const CommandLine& cmd, Window& window, HarvestSession& session)
    : cmd_(cmd), window_(window), session_(session) {}

WindowBatch::~WindowBatch() {
    // stop presses Stop on a running search and keeps the next one from starting. The join then
    // waits for run to return.
    stop();
    if (thread_.joinable()) thread_.join();
}

void WindowBatch::start(std::vector<SearchInputs> searches, bool source_columns) {
    // A start while a batch runs, or an empty batch, is ignored.
    if (running_.load() || searches.empty()) return;
    // The finished thread must be joined before thread_ is reassigned, since assigning to a
    // joinable std::thread calls std::terminate.
    if (thread_.joinable()) thread_.join();  // the last batch's, done
    {
        std::lock_guard lock(mutex_);
        // Reset under the same lock that run reads the flag with.
        stop_requested_ = false;
    }
    running_.store(true);
    Harvest& harvest = session_.harvest();
    // The export proposes its file name from the first search.
    harvest.set_inputs(searches.front());
    // Cleared before MergedList takes the list, so the rows it appends start at row 0 and line up
    // with task_of_row_.
    harvest.list().delete_all_rows();
    auto merged = std::make_shared<MergedList>(searches, &harvest.list());
    // The aliasing shared_ptr points at the columns but keeps the whole MergedList alive for the
    // export. Without source columns the export gets none.
    harvest.set_export_columns(source_columns
                                   ? std::shared_ptr<const AddedColumns>(merged, &merged->source_columns())
                                   : nullptr);
    // The thread holds its own copy of the shared pointer, keeping the merged list alive while run
    // uses it.
    thread_ = std::thread([this, searches = std::move(searches), merged] { run(searches, *merged); });
}

void WindowBatch::stop() {
    std::lock_guard lock(mutex_);
    stop_requested_ = true;
    // Reaches only a search that has started. Between searches the flag alone stops the next one.
    if (task_) task_->events().button_clicked(Button::Stop);
}

void WindowBatch::timer_tick() {
    std::lock_guard lock(mutex_);
    if (task_) task_->events().timer_tick();
}

void WindowBatch::run(const std::vector<SearchInputs>& searches, MergedList& merged) {
    const int count = static_cast<int>(searches.size());
    bool stopped = false;
    std::vector<std::pair<GbkText, GbkText>> site_gone;  // what the search the site ended said
    for (int i = 0; i < count; ++i) {
        window_.set_title(batch_title(i + 1, count));
        SearchDisplay display(window_);
        // Over the shared network, this session's destruction at the end of each iteration leaves
        // the network for the next search.
        HarvestSession search_session(cmd_, display, session_.network());
        Harvest& harvest = search_session.harvest();
        copy_choices(session_.harvest().settings, harvest.settings);
        harvest.settings.set_keyword(searches[static_cast<std::size_t>(i)].keyword);
        harvest.settings.set_region(searches[static_cast<std::size_t>(i)].region);
        harvest.settings.set_filter(searches[static_cast<std::size_t>(i)].filter);
        BatchSearchRun search(search_session, merged);
        {
            std::lock_guard lock(mutex_);
            // Read together with setting task_, so a stop either lands first and breaks, or lands
            // after and reaches the search through task_.
            stopped = stop_requested_;
            if (stopped) break;
            task_ = &search_session;
            start_company_search(harvest);
        }
        // Waits outside the lock, so stop and timer_tick can reach the search while it runs.
        harvest.jobs.join_all();
        {
            std::lock_guard lock(mutex_);
            // Cleared before the search's session goes out of scope, so stop and timer_tick never
            // touch a destroyed session.
            task_ = nullptr;
            stopped = stop_requested_;
        }
        search.finish(i);
        // When the site ended a search, its messages are kept to show and the rest are skipped.
        // For example, the site down in search 2 of 5 means searches 3 to 5 never start.
        if (search.ended(Phase::CompanySearch, PhaseEnd::Unreachable) ||
            search.ended(Phase::CompanySearch, PhaseEnd::SiteDown) || search.ended(Phase::Contacts, PhaseEnd::SiteDown)) {
            site_gone = display.said();
            break;
        }
        if (stopped) break;
    }
    window_.set_title(batch_title(0, 0));
    if (!site_gone.empty()) {
        for (const auto& [text, caption] : site_gone) window_.show_message(text, caption);
    } else if (!stopped) {
        // Asked only after a batch that was neither stopped nor ended by the site, over the
        // window's list, which holds the merged rows.
        after_contact_phase(session_.harvest());
    }
    // Cleared last, so a new start is refused until the follow-up is done; start then joins this
    // thread.
    running_.store(false);
}

}  // namespace lanyi
