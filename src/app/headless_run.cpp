/*
 * Runs one harvest to its end without a window. It checks --out and the journal before any
 * network, builds the harvest over a HeadlessWindow with its boxes set from the command line,
 * clicks Start, and polls every 100 ms for a signal while a waiter thread joins the harvest's
 * jobs. phase_ended snapshots the counters under summary_mutex. Those snapshots, the window's
 * message dialogs and whether --out changed decide the summary lines and the exit status; an
 * interrupted run writes the rows it has itself.
 */
#include "app/headless_run.h"

#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "app/interrupt_signals.h"
#include "app/network.h"
#include "app/phase_actions.h"
#include "app/progress_printer.h"
#include "app/record_keeping_setup.h"
#include "app/run_setup.h"
#include "export/export_csv.h"
#include "export/output_path.h"
#include "text/code_page.h"
#include "ui/harvest_events.h"
#include "ui/headless_window.h"
#include "ui/list_upkeep.h"

namespace lanyi {

namespace {

// Exit status when SIGINT or SIGTERM stopped the harvest before the contact phase ended.
constexpr int kInterrupted = 5;

// Counters copied at a phase's end, so later counting does not change that phase's summary line.
struct Snapshot {
    std::int32_t pages, total, processed, filtered, valid;
};

// Each counter is loaded on its own, so the five values are not one atomic view.
Snapshot snapshot(const HarvestCounters& c) {
    return {c.pages.load(), c.total.load(), c.processed.load(), c.filtered.load(), c.valid.load()};
}

void apply_check_boxes(const CommandLine& cmd, HeadlessWindow& window) {
    const RequiredFields& r = cmd.required;
    window.set_checked(CheckBox::RequireContact, r.contact);
    window.set_checked(CheckBox::RequireMobile, r.mobile);
    window.set_checked(CheckBox::RequireTelephone, r.telephone);
    window.set_checked(CheckBox::RequireFax, r.fax);
    window.set_checked(CheckBox::RequireEmail, r.email);
    window.set_checked(CheckBox::RequireQQ, r.qq);
    window.set_checked(CheckBox::RequireAddress, r.address);
    // Off so the contact phase follows the search with no confirmation; PromptExport on so the
    // export is raised and answered yes by the question policy.
    window.set_checked(CheckBox::ConfirmContacts, false);
    window.set_checked(CheckBox::PromptExport, true);
    window.set_checked(CheckBox::SwapNumbers, cmd.swap_numbers);
    window.set_checked(CheckBox::StrongMobile, cmd.strong_mobile);
}

}  // namespace

int run_headless(const CommandLine& cmd, std::ostream& out, std::FILE* progress) {
    // Before any thread starts, so that every thread leaves them pending.
    InterruptSignals signals;
    // Not after an hour of fetching: the file is written at the very end.
    if (const OutputStatus output = check_output_path(cmd.out).status; !output.ok()) {
        std::fprintf(stderr, "lanyi-harvester: --out %s: %s\n", cmd.out.c_str(),
                     output_problem_message(output).c_str());
        return 2;
    }
    const RecordKeepingSetup records = set_up_record_keeping(cmd);
    if (records.exit_status != 0) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", records.error.c_str());
        // The setup carries its own status, such as usage or nothing to resume.
        return records.exit_status;
    }
    if (!records.warning.empty()) std::fprintf(stderr, "lanyi-harvester: %s\n", records.warning.c_str());
    Network network(cmd);
    if (!network.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", network.error().c_str());
        return 3;
    }

    HeadlessWindow window;
    SteadyClock clock;
    Harvest harvest(window, network.fetcher(), clock, site_config(cmd));
    HarvestEvents events(harvest, make_phase_actions(harvest));
    window.set_events(&events);
    window.create();

    // GBK texts: the journal's when resuming, else the command line's.
    window.set_edit_text(EditBox::Keyword, records.inputs.keyword);
    window.set_edit_text(EditBox::Region, records.inputs.region);
    window.set_edit_text(EditBox::Filter, records.inputs.filter);
    harvest.set_record_keeping(records.keeping);
    apply_boxes(cmd, window);
    apply_check_boxes(cmd, window);
    // The only question asked with these boxes is whether to export.
    window.set_question_policy([](const GbkText&, const GbkText&) { return true; });
    // A write that fails anyway is reported once; there is nobody to choose again.
    window.set_save_paths({cmd.out});
    harvest.export_format.store(cmd.format);

    std::mutex summary_mutex;
    std::optional<Snapshot> search_end, contacts_end;
    // Runs on a harvest thread. The contact phase marks the journal finished before the snapshot;
    // any phase other than CompanySearch fills contacts_end.
    harvest.phase_ended = [&](Phase phase) {
        if (phase == Phase::Contacts && records.journal) records.journal->finished();
        std::lock_guard lock(summary_mutex);
        (phase == Phase::CompanySearch ? search_end : contacts_end) = snapshot(harvest.counters);
    };

    ProgressPrinter printer(progress);
    // Only marks the line dirty; printing stays on this thread's 100 ms loop.
    window.set_status_listener([&](int, const GbkText&) { printer.mark_dirty(); });

    std::error_code ignored;
    // Time and existence of --out before the run, compared at the end to tell whether the export
    // wrote it; errors leave a missing file reading as absent.
    const auto before = std::filesystem::last_write_time(cmd.out, ignored);
    const bool existed = std::filesystem::exists(cmd.out, ignored);

    // Every harvest thread belongs to harvest.jobs; joining them all means the
    // search, the contact phase and the export are over.
    std::mutex done_mutex;
    std::condition_variable done_cv;
    bool done = false;
    int interrupted = 0;
    bool stop_sent = false;
    window.click(Button::StartCompanies);
    // Joining runs on its own thread so this one keeps polling signals and the timer; done is set
    // under the mutex, so the waiting loop cannot miss it.
    std::thread waiter([&] {
        harvest.jobs.join_all();
        std::lock_guard lock(done_mutex);
        done = true;
        done_cv.notify_all();
    });
    {
        std::unique_lock lock(done_mutex);
        // wait_for returns true once done; each false return, every 100 ms, is one round of signal
        // check, timer tick and progress print with the lock released.
        while (!done_cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
            lock.unlock();
            // The first signal is kept; later ones do not replace it.
            if (!interrupted) interrupted = signals.received();
            if (interrupted && !stop_sent) {
                stop_sent = true;
                // Stopped first, so that no fetch the abort cuts short is
                // recorded as a failure of the site.
                window.click(Button::Stop);
                network.abort();
            }
            // Ticks the window's timer only while it has a period.
            if (window.timer_period() > 0) window.tick_timer();
            printer.print(window);
            lock.lock();
        }
    }
    waiter.join();
    // Closed only after every harvest thread has been joined, so no worker still records.
    if (records.journal) records.journal->close();
    {
        // A signal that came once the harvest had run to its end changed nothing.
        std::lock_guard lock(summary_mutex);
        // contacts_end set means the contact phase ended, so the harvest ran through and the run
        // counts as complete.
        if (contacts_end) interrupted = 0;
    }
    // An interrupted harvest writes what it has (never an export cut short:
    // the export had ended, or not begun, once the threads were joined).
    bool partial_written = false;
    // Only when no export was requested and the list has rows: compacts the list, then writes the
    // CSV directly.
    if (interrupted && window.save_requests().empty() && window.list().row_count() > 0) {
        compact_list(window.list());
        const OutputStatus written = write_csv_file(window.list(), cmd.out, cmd.format);
        partial_written = written.ok();
        if (!written.ok())
            std::fprintf(stderr, "lanyi-harvester: could not write %s: %s\n", cmd.out.c_str(),
                         output_problem_message(written).c_str());
    }
    window.tick_timer();
    printer.print(window, true);
    printer.finish();

    // How much the network cost, before the summary lines.
    const FetchStats fetched = network.stats();
    const auto print_fetch_line = [&] {
        out << "fetch: requests=" << fetched.requests << " failed=" << fetched.failed
            << " retried=" << fetched.retried << " throttled=" << fetched.throttled << "\n";
    };

    // A message dialog with exactly this text marks a search with no results: exit 1 after the
    // fetch line, with no further summary.
    static const GbkText no_results = gbk("没有采集结果");
    bool nothing_found = false;
    for (const auto& dialog : window.dialogs()) {
        if (dialog.kind != HeadlessWindow::DialogKind::Message) continue;
        out << gbk_to_utf8(dialog.text) << "\n";
        nothing_found = nothing_found || dialog.text == no_results;
    }
    if (nothing_found) {
        print_fetch_line();
        return 1;
    }

    print_fetch_line();
    const HarvestCounters& counters = harvest.counters;
    out << "harvest: failed_pages=" << counters.failed_pages.load()
        << " failed_companies=" << counters.failed_companies.load() << " duplicates=" << counters.duplicates.load()
        << " known=" << counters.known.load() << "\n";
    std::lock_guard lock(summary_mutex);
    // If the search never reported its end, the counters as they are now are printed.
    const Snapshot s = search_end.value_or(snapshot(harvest.counters));
    out << "search: pages=" << s.pages << " total=" << s.total << " processed=" << s.processed
        << " filtered=" << s.filtered << " valid=" << s.valid << "\n";

    int rows = 0;
    // True only if an export was requested and --out exists and is new or has a changed write
    // time; a failed export leaves an older file's time equal to before, so this stays false.
    const bool written = !window.save_requests().empty() && std::filesystem::exists(cmd.out, ignored) &&
                         (!existed || std::filesystem::last_write_time(cmd.out, ignored) != before);
    if (written || partial_written) rows = window.list().row_count();
    // All zeros when the contact phase never ended.
    const Snapshot c = contacts_end.value_or(Snapshot{0, 0, 0, 0, 0});
    out << "contacts: total=" << c.total << " processed=" << c.processed << " filtered=" << c.filtered
        << " valid=" << c.valid << " rows=" << rows << "\n";
    // Printed only when the list cut at least one cell.
    if (const std::int64_t cut = window.list().cut_cells(); cut > 0)
        out << "cells: cut=" << cut << " limit=" << kMaxCellChars << "\n";
    if (interrupted) {
        out.flush();
        std::fprintf(stderr, "lanyi-harvester: interrupted by %s; --resume goes on\n",
                     interrupted == SIGINT ? "SIGINT" : "SIGTERM");
        return kInterrupted;
    }
    // The contact phase ended with rows, yet --out did not change: the write failed.
    if (contacts_end && !written && window.list().row_count() > 0) {
        out.flush();
        std::fprintf(stderr, "could not write %s\n", cmd.out.c_str());
        return 3;
    }
    return 0;
}

}  // namespace lanyi
