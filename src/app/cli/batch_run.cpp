/*
 * Runs a batch of searches without a window, one after another, each in its own HarvestSession
 * over one shared Network and one HeadlessWindow, all feeding a MergedList that keeps each company
 * once. run decides for each search whether to skip it on resume or run it, and run_search drives
 * the session and folds its counters into Totals. finish then writes the merged list and the
 * summary lines and picks the exit status from Totals. A signal, an unreachable site or a site
 * that went down ends the batch after the running search.
 */
#include "app/cli/batch_run.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "app/session/batch_search_run.h"
#include "app/cli/exit_status.h"
#include "app/session/harvest_session.h"
#include "app/cli/headless_messages.h"
#include "app/cli/harvest_wait.h"
#include "app/session/merged_list.h"
#include "app/session/network.h"
#include "app/cli/progress_printer.h"
#include "app/session/run_setup.h"
#include "export/export_csv.h"
#include "harvest/headless_window.h"
#include "journal/batch_records.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// What the batch adds up over its searches.
struct Totals {
    // Summed over every search that ran; searches skipped on resume add nothing.
    std::int64_t failed_pages = 0, failed_companies = 0, duplicates = 0, known = 0, cut_cells = 0;
    HarvestFigures search, contacts;
    bool found_any = false, unreachable = false, site_down = false, site_answered = false;
    // The signal number that stopped the batch, or 0.
    int interrupted = 0;
};

void add(HarvestFigures& sum, const HarvestFigures& f) {
    sum.pages += f.pages;
    sum.total += f.total;
    sum.processed += f.processed;
    sum.filtered += f.filtered;
    sum.valid += f.valid;
}

std::vector<SearchInputs> journal_searches(const BatchReplay& batch) {
    std::vector<SearchInputs> searches;
    for (const BatchSearch& s : batch.searches) searches.push_back({s.keyword, s.filter, s.region});
    return searches;
}

// Order matters: the same searches in another order are another batch.
bool same_searches(const std::vector<SearchInputs>& a, const std::vector<SearchInputs>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].keyword == b[i].keyword && a[i].region == b[i].region && a[i].filter == b[i].filter))
            return false;
    return true;
}

class BatchRun {
public:
    // searches_ is declared before merged_, so it is copied from `searches` before merged_ takes
    // the vector by move; swapping those two members would copy a moved-from vector.
    BatchRun(const CommandLine& cmd, RecordKeepingSetup& records, InterruptSignals& signals, Network& network,
             std::ostream& out, std::FILE* progress, std::vector<SearchInputs> searches)
        : cmd_(cmd), records_(records), signals_(signals), network_(network), out_(out), printer_(progress),
          searches_(searches), merged_(std::move(searches)) {}

    int run();

private:
    // Runs search `index` (0-based) to its end, or until a signal; adds its
    // rows to the merged list and its figures to the totals.
    void run_search(std::size_t index, std::shared_ptr<const ResumePoint> resume);
    void task_line(std::size_t index, std::int64_t rows, int added, std::int64_t failed);
    void note(const JournalRecord& record) {
        if (records_.journal) records_.journal->note(record);
    }
    int finish(bool ran_to_end);

    const CommandLine& cmd_;
    RecordKeepingSetup& records_;
    InterruptSignals& signals_;
    Network& network_;
    std::ostream& out_;
    ProgressPrinter printer_;
    const std::vector<SearchInputs> searches_;
    MergedList merged_;
    // One window for every search: it outlives each search's session and the
    // journal's warnings, which go to the window of the search that set them.
    HeadlessWindow window_;
    // Carried from search to search and handed back by print_messages, since every search shares
    // the one window.
    std::size_t dialogs_shown_ = 0;
    Totals totals_;
    // The session's --known warnings are printed for the first search only.
    bool warned_ = false;
    // Whether the search run last reached its end; run uses it to forgive a signal that came too
    // late to matter.
    bool last_ran_to_end_ = false;
};

// Flushed at once so a reader of out_ sees each search as it ends.
void BatchRun::task_line(std::size_t index, std::int64_t rows, int added, std::int64_t failed) {
    const SearchInputs& s = searches_[index];
    out_ << "task: " << index + 1 << "/" << searches_.size() << " keyword=" << gbk_to_utf8(s.keyword)
         << " region=" << gbk_to_utf8(s.region) << " filter=" << gbk_to_utf8(s.filter) << " rows=" << rows
         << " new=" << added << " failed=" << failed << "\n";
    out_.flush();
}

void BatchRun::run_search(std::size_t index, std::shared_ptr<const ResumePoint> resume) {
    HeadlessWindow& window = window_;
    HarvestSession session(cmd_, window, network_);
    if (!warned_) {
        for (const std::string& warning : session.warnings())
            std::fprintf(stderr, "lanyi-harvester: --known %s\n", warning.c_str());
        warned_ = true;
    }
    // Hands the session the batch's journal and, when resuming, the point to go on from; an empty
    // pointer means the search starts fresh.
    session.journals().keep(records_.journal, std::move(resume));
    Harvest& harvest = session.harvest();
    // The window points at this session's events only while it runs; it is reset to null below
    // because the window outlives the session.
    window.set_events(&session.events());
    window.create();
    apply_search_settings(cmd_, searches_[index], harvest.settings);
    apply_boxes(cmd_, window);
    BatchSearchRun search(session, merged_);
    window.set_status_listener([this](StatusPart, const GbkText&) { printer_.mark_dirty(); });

    // The result becomes totals_.interrupted, which run and finish read as the signal that stopped
    // the batch.
    totals_.interrupted = run_until_joined(session, window, signals_, printer_, totals_.interrupted);
    // One last tick and a forced print so the final progress shows before the task line.
    window.tick_timer();
    printer_.print(window, true);
    window.set_events(nullptr);

    // finish gives the rows this search added to the merged list, reported as new= on the task
    // line.
    const int added = search.finish(static_cast<int>(index));
    last_ran_to_end_ = search.ran_to_end();
    // Only a search that reached its end gets an end record, so a resumed batch goes on with the
    // one left open.
    if (search.ran_to_end()) note(task_end_record(static_cast<int>(index) + 1));

    dialogs_shown_ = print_messages(window, dialogs_shown_, out_);

    const HarvestCounters& counters = harvest.counters;
    const HarvestFigures s = search.search_figures();
    add(totals_.search, s);
    add(totals_.contacts, search.contact_figures());
    totals_.failed_pages += counters.failed_pages.load();
    totals_.failed_companies += counters.failed_companies.load();
    totals_.duplicates += counters.duplicates.load();
    totals_.known += counters.known.load();
    totals_.cut_cells += harvest.list().cut_cells();
    totals_.found_any = totals_.found_any || s.total > 0;
    totals_.unreachable = totals_.unreachable || search.ended(Phase::CompanySearch, PhaseEnd::Unreachable);
    totals_.site_down = totals_.site_down || search.ended(Phase::CompanySearch, PhaseEnd::SiteDown) ||
                        search.ended(Phase::Contacts, PhaseEnd::SiteDown);
    // The site counts as having answered if the breaker saw any answer or no failure at all;
    // finish writes nothing unless some search set this.
    totals_.site_answered =
        totals_.site_answered || harvest.breaker.answers() > 0 || harvest.breaker.failures() == 0;
    // The failed= sum is done in 64 bits.
    task_line(index, search.listed_rows(), added,
              std::int64_t{counters.failed_pages.load()} + counters.failed_companies.load());
}

int BatchRun::run() {
    // A new journal gets the batch's list of searches first; a resumed one already holds it.
    if (records_.journal && !records_.batch) note(batch_record([&] {
        std::vector<BatchSearch> searches;
        for (const SearchInputs& s : searches_) searches.push_back({s.keyword, s.region, s.filter});
        return searches;
    }()));
    bool ran_to_end = true;
    for (std::size_t i = 0; i < searches_.size(); ++i) {
        std::shared_ptr<const ResumePoint> resume;
        if (records_.batch) {
            // tasks and ended are indexed like searches_, which run_batch took from the same
            // journal when resuming.
            const HarvestReplay& replay = records_.batch->tasks[i];
            // A search that ran to its end without finding anything holds no
            // record of its totals: nothing to replay, nothing to fetch.
            if (records_.batch->ended[i] && !replay.search) {
                task_line(i, 0, 0, 0);
                continue;
            }
            if (std::optional<ResumePoint> point = resume_point(replay, cmd_.retry_failed))
                resume = std::make_shared<const ResumePoint>(std::move(*point));
        }
        // The task record goes into the journal before the search starts, so an interruption
        // leaves this task as the one running.
        note(task_record(static_cast<int>(i) + 1));
        run_search(i, std::move(resume));
        const bool last = i + 1 == searches_.size();
        // A signal that came once the last search had run to its end changed nothing.
        if (totals_.interrupted && last && last_ran_to_end_) totals_.interrupted = 0;
        // Any of these ends the batch after this search; finish still writes the list gathered so
        // far.
        if (totals_.interrupted || totals_.unreachable || totals_.site_down) {
            ran_to_end = false;
            break;
        }
    }
    return finish(ran_to_end && !totals_.unreachable);
}

int BatchRun::finish(bool ran_to_end) {
    if (records_.journal) records_.journal->close();
    printer_.finish();
    ResultList& list = merged_.list();
    const int rows = list.row_count();
    bool written = false, write_failed = false;
    // Writes only when there are rows and some search got answers from the site.
    if (rows > 0 && totals_.site_answered) {
        const OutputStatus status = write_csv_file(list, cmd_.out, cmd_.format,
                                                   cmd_.source_columns ? &merged_.source_columns() : nullptr);
        written = status.ok();
        write_failed = !status.ok();
        if (written) {
            // A throwaway window collects the export message, whose dialog texts are printed as
            // UTF-8 lines.
            HeadlessWindow said;
            say_exported(said, rows, cmd_.out, list.fetch_tally().not_fetched());
            for (const auto& dialog : said.dialogs()) out_ << gbk_to_utf8(dialog.text) << "\n";
        } else {
            std::fprintf(stderr, "lanyi-harvester: could not write %s: %s\n", cmd_.out.c_str(),
                         output_problem_message(status).c_str());
        }
    } else if (rows == 0 && ran_to_end) {
        remove_older_file(cmd_.out);
    }

    const FetchStats fetched = network_.stats();
    out_ << "fetch: requests=" << fetched.requests << " failed=" << fetched.failed << " retried=" << fetched.retried
         << " throttled=" << fetched.throttled << "\n";
    // Nothing found and no signal: only the fetch line is printed, and the status tells an
    // unreachable site (kUnreachable) from a search with no results (kNoResults).
    if (!totals_.found_any && !totals_.interrupted) {
        out_.flush();
        return totals_.unreachable ? kUnreachable : kNoResults;
    }
    out_ << "harvest: failed_pages=" << totals_.failed_pages << " failed_companies=" << totals_.failed_companies
         << " duplicates=" << totals_.duplicates << " known=" << totals_.known << "\n";
    const HarvestFigures& s = totals_.search;
    out_ << "search: pages=" << s.pages << " total=" << s.total << " processed=" << s.processed
         << " filtered=" << s.filtered << " valid=" << s.valid << "\n";
    const HarvestFigures& c = totals_.contacts;
    out_ << "contacts: total=" << c.total << " processed=" << c.processed << " filtered=" << c.filtered
         << " valid=" << c.valid << " rows=" << (written ? rows : 0) << "\n";
    if (totals_.cut_cells > 0) out_ << "cells: cut=" << totals_.cut_cells << " limit=" << kMaxCellChars << "\n";
    out_.flush();
    // Status precedence: a signal, then a failed write, then anything partial, else 0.
    if (totals_.interrupted) {
        std::fprintf(stderr, "lanyi-harvester: interrupted by %s; --resume goes on\n", signal_name(totals_.interrupted));
        return kInterrupted;
    }
    if (write_failed) return kWriteFailed;
    if (totals_.unreachable || totals_.site_down || totals_.failed_pages > 0 || totals_.failed_companies > 0 ||
        list.fetch_tally().not_fetched() > 0)
        return kPartial;
    return 0;
}

}  // namespace

// When resuming, the journal's searches are the ones run; searches from the command line must
// match them in order and content, and when empty the journal's are taken as they are.
int run_batch(const CommandLine& cmd, std::vector<SearchInputs> searches, RecordKeepingSetup& records,
              InterruptSignals& signals, std::ostream& out, std::FILE* progress) {
    if (records.batch) {
        std::vector<SearchInputs> recorded = journal_searches(*records.batch);
        if (!searches.empty() && !same_searches(searches, recorded)) {
            std::fprintf(stderr, "lanyi-harvester: the journal beside %s is for another batch (%zu searches)\n",
                         cmd.out.c_str(), recorded.size());
            return kNothingToResume;
        }
        searches = std::move(recorded);
    }
    // One network for the whole batch; an error setting it up ends the run with kWriteFailed
    // before any search.
    Network network(cmd);
    if (!network.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", network.error().c_str());
        return kWriteFailed;
    }
    BatchRun batch(cmd, records, signals, network, out, progress, std::move(searches));
    return batch.run();
}

}  // namespace lanyi
