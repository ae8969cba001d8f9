// The harvest state: everything a harvest shares between the window thread,
// the search thread and the workers, in one object that each front end (and
// each test) makes fresh.
//
// Counters, flags and the settings' numbers are atomics; the search inputs
// sit behind the object's one mutex, the rows in the result list behind its
// own. The object owns the result list and every thread the harvest starts
// (through `jobs`); its destructor stops those threads and joins them before
// anything they use goes away. The window, fetcher and clock it refers to
// must outlive it, and the fetcher should be aborted first so no worker waits
// on a slow page.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/distributor.h"
#include "fetch/fetch.h"
#include "harvest/clock.h"
#include "harvest/harvest_record.h"
#include "harvest/harvest_settings.h"
#include "harvest/phase_outcome.h"
#include "harvest/result_list.h"
#include "harvest/site_breaker.h"
#include "harvest/window.h"
#include "text/gbk_text.h"

namespace lanyi {

struct AddedColumns;  // export/added_columns.h

// Where the directory site lives.
struct SiteConfig {
    GbkText search_host{"search.lanyi.test"};
    GbkText shop_suffix{".shop.lanyi.test"};  // begins with a dot
};

struct HarvestCounters {
    // What a harvest left out or could not get, for the headless "harvest:"
    // line: set to 0 when a search starts (failed_companies when the contact
    // phase starts), never reset by a resumed page or company.
    std::atomic<std::int32_t> duplicates{0}, known{0}, failed_pages{0}, failed_companies{0};
    // Of the duplicates, those an earlier search of a batch had listed.
    std::atomic<std::int32_t> listed_before{0};
    std::atomic<std::int32_t> pages{0};
    std::atomic<std::int32_t> total{0};
    std::atomic<std::int32_t> processed{0};
    std::atomic<std::int32_t> filtered{0};
    std::atomic<std::int32_t> valid{0};

    HarvestFigures figures() const;
};

// What a harvest keeps a record of, where it starts from, and the companies
// it leaves out; all optional. Set before a harvest starts, read by the
// phases as they go (harvest_record.h).
struct HarvestRecordKeeping {
    std::shared_ptr<HarvestRecorder> recorder;
    std::shared_ptr<const ResumePoint> resume;
    std::shared_ptr<const std::unordered_set<std::string>> known_ids;
    // Companies an earlier search of a batch listed: counted as duplicates,
    // not listed again.
    std::shared_ptr<const std::unordered_set<std::string>> listed_before;
};

// keyword, filter word, region as captured when a company search starts.
struct SearchInputs {
    GbkText keyword;
    GbkText filter;
    GbkText region;
};

enum class HarvestState { Running, Idle };

class Harvest {
public:
    Harvest(Window& window, PageFetcher& fetcher, Clock& clock, SiteConfig site = {});
    Harvest(const Harvest&) = delete;
    Harvest& operator=(const Harvest&) = delete;
    ~Harvest();

    Window& window;
    PageFetcher& fetcher;
    Clock& clock;
    const SiteConfig site;
    HarvestSettings settings;

    std::atomic<HarvestState> state{HarvestState::Idle};
    HarvestCounters counters;
    // When the running phase began, for the elapsed time on the status bar.
    std::atomic<std::uint32_t> start_tick{0};
    // Rises by one each time a phase starts: a phase run's identity (see
    // phase_stamp.h).
    std::atomic<std::uint64_t> generation{0};
    // The phase started last.
    std::atomic<Phase> phase{Phase::CompanySearch};
    // The list's version() when it was last exported (harvest_control.h).
    std::atomic<std::uint64_t> exported_version{0};
    // Whether the site still answers (the phases note every fetch).
    SiteBreaker breaker;

    ResultList& list() { return list_; }
    const ResultList& list() const { return list_; }

    // Called on the thread that ends a phase, right after its stop routine
    // and before anything that follows (a message, the next phase). Set
    // before a harvest starts; never changed while one runs. The code that
    // chains the phases sets it (and passes each outcome on to the front end).
    std::function<void(const PhaseOutcome&)> phase_ended;
    // The outcome with the figures and the row count of this moment.
    PhaseOutcome outcome(Phase phase, PhaseEnd end) const;
    // Hands the outcome to phase_ended, if set.
    void report(const PhaseOutcome& outcome);

    // Held by refresh_status (harvest_control.h) from reading the figures to
    // the last status write, so the refresh that runs last shows the latest
    // figures. Nothing else takes it.
    std::mutex status_mutex;

    SearchInputs inputs() const;
    void set_inputs(SearchInputs inputs);

    HarvestRecordKeeping record_keeping() const;
    void set_record_keeping(HarvestRecordKeeping keeping);

    // Columns the window's export writes after the list's own (a batch's
    // source of each row, by row index); null for none. A phase that
    // replaces or reorders the rows drops them.
    std::shared_ptr<const AddedColumns> export_columns() const;
    void set_export_columns(std::shared_ptr<const AddedColumns> columns);

private:
    mutable std::mutex mutex_;
    SearchInputs inputs_;
    HarvestRecordKeeping record_keeping_;
    std::shared_ptr<const AddedColumns> export_columns_;
    ResultList list_;

public:
    // The StopFlag, DoneFlags and every harvest thread. Declared last so it is
    // destroyed (and its threads joined) first.
    JobDistributor jobs;
};

}  // namespace lanyi
