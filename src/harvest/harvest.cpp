/*
 * Builds the state one harvest shares across threads and guards its non-atomic parts. Each getter
 * and setter for the search inputs, the record keeping and the export columns takes the single
 * mutex_ and copies or moves the whole value, so a reader never sees a half-written one. outcome()
 * gathers the current counters and row count, and report() hands that outcome to phase_ended.
 */
#include "harvest/harvest.h"

namespace lanyi {

HarvestFigures HarvestCounters::figures() const {
    // Each atomic is loaded on its own, so figures read while workers are counting may come from
    // slightly different moments.
    return {pages.load(), total.load(), processed.load(), filtered.load(), valid.load()};
}

Harvest::Harvest(Window& w, PageFetcher& f, Clock& c, SiteConfig s)
    : window(w), fetcher(f), clock(c), site(std::move(s)) {}

Harvest::~Harvest() {
    // The stop flag is set before joining so that workers leave their loops and join_all can
    // return; this body runs before any member is destroyed.
    jobs.set_stop();
    jobs.join_all();
}

PhaseOutcome Harvest::outcome(Phase which, PhaseEnd end) const {
    PhaseOutcome o;
    o.phase = which;
    o.end = end;
    o.figures = counters.figures();
    o.rows = list_.row_count();
    return o;
}

void Harvest::report(const PhaseOutcome& outcome) {
    if (phase_ended) phase_ended(outcome);
}

SearchInputs Harvest::inputs() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

void Harvest::set_inputs(SearchInputs inputs) {
    std::lock_guard lock(mutex_);
    inputs_ = std::move(inputs);
}

HarvestRecordKeeping Harvest::record_keeping() const {
    std::lock_guard lock(mutex_);
    return record_keeping_;
}

void Harvest::set_record_keeping(HarvestRecordKeeping keeping) {
    std::lock_guard lock(mutex_);
    record_keeping_ = std::move(keeping);
}

std::shared_ptr<const AddedColumns> Harvest::export_columns() const {
    std::lock_guard lock(mutex_);
    return export_columns_;
}

void Harvest::set_export_columns(std::shared_ptr<const AddedColumns> columns) {
    std::lock_guard lock(mutex_);
    export_columns_ = std::move(columns);
}

}  // namespace lanyi
