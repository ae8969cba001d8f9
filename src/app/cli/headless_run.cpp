#include "app/cli/headless_run.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "app/cli/batch_run.h"
#include "app/cli/batch_tasks.h"
#include "app/cli/exit_status.h"
#include "app/cli/harvest_wait.h"
#include "app/cli/headless_messages.h"
#include "app/cli/progress_printer.h"
#include "app/cli/record_keeping_setup.h"
#include "app/session/harvest_session.h"
#include "app/session/run_setup.h"
#include "export/export_csv.h"
#include "export/known_ids.h"
#include "export/output_problem.h"
#include "harvest/harvest_control.h"
#include "harvest/headless_window.h"
#include "platform/atomic_file.h"
#include "platform/interrupt_signals.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// The last outcome of each phase.
struct Outcomes {
    std::mutex mutex;
    std::optional<PhaseOutcome> search, contacts, exported;

    void record(const PhaseOutcome& o) {
        std::lock_guard lock(mutex);
        switch (o.phase) {
            case Phase::CompanySearch: search = o; break;
            case Phase::Contacts: contacts = o; break;
            case Phase::Export: exported = o; break;
        }
    }
};

bool ended(const std::optional<PhaseOutcome>& outcome, PhaseEnd end) { return outcome && outcome->end == end; }

}  // namespace

int run_headless(const CommandLine& cmd, std::ostream& out, std::FILE* progress) {
    // Before any thread starts, so that every thread leaves them pending.
    InterruptSignals signals;
    // Not after an hour of fetching: the file is written at the very end.
    const OutputTarget target = check_output_path(cmd.out);
    if (!target.status.ok()) {
        std::fprintf(stderr, "lanyi-harvester: --out %s: %s\n", cmd.out.c_str(),
                     output_problem_message(target.status).c_str());
        return 2;
    }
    if (const std::string name = name_too_long(cmd, target.path); !name.empty()) {
        std::fprintf(stderr, "lanyi-harvester: --out %s: the name is too long: the run also writes %s\n",
                     cmd.out.c_str(), name.c_str());
        return 2;
    }
    // A batch's list of searches, read before anything else is touched.
    BatchTasks batch;
    if (wants_batch(cmd)) {
        batch = read_batch_tasks(cmd);
        if (!batch.error.empty()) {
            std::fprintf(stderr, "lanyi-harvester: %s\n", batch.error.c_str());
            return 2;
        }
    }
    for (const std::string& known : cmd.known) {
        if (const std::string problem = known_file_problem(known, cmd.out); !problem.empty()) {
            std::fprintf(stderr, "lanyi-harvester: --known %s\n", problem.c_str());
            return 2;
        }
    }
    RecordKeepingSetup records = set_up_record_keeping(cmd);
    if (records.exit_status != 0) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", records.error.c_str());
        return records.exit_status;
    }
    if (!records.warning.empty()) std::fprintf(stderr, "lanyi-harvester: %s\n", records.warning.c_str());
    if (records.batch || wants_batch(cmd)) return run_batch(cmd, std::move(batch.tasks), records, signals, out, progress);
    HeadlessWindow window;
    HarvestSession session(cmd, window);
    if (!session.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", session.error().c_str());
        return session.error_status();
    }
    for (const std::string& warning : session.warnings())
        std::fprintf(stderr, "lanyi-harvester: --known %s\n", warning.c_str());
    session.journals().keep(records.journal, records.resume);
    Harvest& harvest = session.harvest();
    window.set_events(&session.events());
    window.create();
    apply_search_settings(cmd, records.inputs, harvest.settings);
    apply_boxes(cmd, window);
    // The only question asked with these settings is whether to export: not
    // a list the site never answered for, which would replace an older file
    // with rows whose contacts all failed.
    window.set_question_policy([&harvest](const GbkText&, const GbkText&) {
        return harvest.breaker.answers() > 0 || harvest.breaker.failures() == 0;
    });
    // A write that fails anyway is reported once; there is nobody to choose again.
    window.set_save_paths({cmd.out});
    harvest.settings.export_format.store(cmd.format);

    Outcomes outcomes;
    session.set_observer([&](const PhaseOutcome& o) { outcomes.record(o); });

    ProgressPrinter printer(progress);
    window.set_status_listener([&](StatusPart, const GbkText&) { printer.mark_dirty(); });

    int interrupted = run_until_joined(session, window, signals, printer);
    session.journals().close();

    std::lock_guard lock(outcomes.mutex);
    const std::optional<PhaseOutcome>& exported = outcomes.exported;
    // A signal that came once the harvest had run to its end changed nothing.
    if (ended(outcomes.contacts, PhaseEnd::Completed)) interrupted = 0;
    const bool site_down = ended(outcomes.search, PhaseEnd::SiteDown) || ended(outcomes.contacts, PhaseEnd::SiteDown);
    // A run the site never answered (every fetch failed) leaves an older
    // file as it was.
    const bool site_answered = harvest.breaker.answers() > 0 || harvest.breaker.failures() == 0;
    // An interrupted or stopped harvest writes what it has (never an export
    // cut short: the export had ended, or not begun, once the threads were
    // joined).
    bool partial_written = false, partial_failed = false;
    if ((interrupted || site_down) && !exported && harvest.list().row_count() > 0 && site_answered) {
        harvest.list().compact();
        const OutputStatus written = write_csv_file(harvest.list(), cmd.out, cmd.format);
        partial_written = written.ok();
        partial_failed = !written.ok();
        if (partial_written)
            say_exported(window, harvest.list().row_count(), cmd.out, harvest.list().fetch_tally().not_fetched());
        if (!written.ok())
            std::fprintf(stderr, "lanyi-harvester: could not write %s: %s\n", cmd.out.c_str(),
                         output_problem_message(written).c_str());
    }
    window.tick_timer();
    printer.print(window, true);
    printer.finish();

    // How much the network cost, before the summary lines.
    const FetchStats fetched = session.fetch_stats();
    const auto print_fetch_line = [&] {
        out << "fetch: requests=" << fetched.requests << " failed=" << fetched.failed
            << " retried=" << fetched.retried << " throttled=" << fetched.throttled << "\n";
    };

    // Only a harvest that ran to its end with nothing to write.
    if (ended(outcomes.search, PhaseEnd::NoResults) ||
        (ended(outcomes.contacts, PhaseEnd::Completed) && ended(exported, PhaseEnd::NotExported) &&
         harvest.list().row_count() == 0))
        remove_older_file(cmd.out);

    print_messages(window, 0, out);
    print_fetch_line();
    if (outcomes.search && outcomes.search->end == PhaseEnd::NoResults) return kNoResults;
    if (outcomes.search && outcomes.search->end == PhaseEnd::Unreachable) return kUnreachable;

    const HarvestCounters& counters = harvest.counters;
    out << "harvest: failed_pages=" << counters.failed_pages.load()
        << " failed_companies=" << counters.failed_companies.load() << " duplicates=" << counters.duplicates.load()
        << " known=" << counters.known.load() << "\n";
    const HarvestFigures s = outcomes.search ? outcomes.search->figures : harvest.counters.figures();
    out << "search: pages=" << s.pages << " total=" << s.total << " processed=" << s.processed
        << " filtered=" << s.filtered << " valid=" << s.valid << "\n";

    const int rows = exported && exported->end == PhaseEnd::Exported ? exported->rows
                     : partial_written                                ? harvest.list().row_count()
                                                                      : 0;
    const HarvestFigures c = outcomes.contacts ? outcomes.contacts->figures : HarvestFigures{};
    out << "contacts: total=" << c.total << " processed=" << c.processed << " filtered=" << c.filtered
        << " valid=" << c.valid << " rows=" << rows << "\n";
    if (const std::int64_t cut = harvest.list().cut_cells(); cut > 0)
        out << "cells: cut=" << cut << " limit=" << kMaxCellChars << "\n";
    out.flush();
    if (interrupted) {
        std::fprintf(stderr, "lanyi-harvester: interrupted by %s; --resume goes on\n", signal_name(interrupted));
        return kInterrupted;
    }
    if (exported && exported->end == PhaseEnd::ExportFailed) {
        std::fprintf(stderr, "could not write %s: %s\n", cmd.out.c_str(), exported->reason.c_str());
        return 3;
    }
    if (partial_failed) return 3;
    // Some pages or companies failed, or were never reached.
    if (site_down || counters.failed_pages.load() > 0 || counters.failed_companies.load() > 0 ||
        harvest.list().fetch_tally().not_fetched() > 0)
        return kPartial;
    return 0;
}

}  // namespace lanyi
