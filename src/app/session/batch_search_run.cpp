/*
 * Binds one search of a batch to the batch's merged list. The constructor counts the rows already
 * listed into the harvest and turns off its closing prompts. The observer records each phase's
 * outcome under the mutex, and finish() merges the compacted rows. The accessors then read the
 * recorded outcomes.
 */
#include "app/session/batch_search_run.h"

namespace lanyi {

BatchSearchRun::BatchSearchRun(HarvestSession& session, MergedList& merged) : session_(session), merged_(merged) {
    Harvest& harvest = session.harvest();
    HarvestRecordKeeping keeping = harvest.record_keeping();
    // The record keeping is copied, amended and set back; only listed_before changes.
    keeping.listed_before = merged.listed();
    harvest.set_record_keeping(std::move(keeping));
    // The list is written, or offered, once, at the end of the batch.
    harvest.settings.confirm_contacts.store(false);
    harvest.settings.prompt_export.store(false);
    session.set_observer([this, &harvest](const PhaseOutcome& o) {
        std::lock_guard lock(mutex_);
        if (o.phase == Phase::CompanySearch) {
            search_ = o;
            // The ids are taken as the search phase ends, not as the list stands at finish().
            for (auto& [key, id] : harvest.list().column_with_keys(kColId)) listed_.push_back(std::move(id));
        } else if (o.phase == Phase::Contacts) {
            contacts_ = o;
        }
    });
}

int BatchSearchRun::finish(int index) {
    std::lock_guard lock(mutex_);
    ResultList& list = session_.harvest().list();
    list.compact();
    const auto is = [](const std::optional<PhaseOutcome>& outcome, PhaseEnd end) {
        return outcome && outcome->end == end;
    };
    // Ran to its end when: contacts completed; or the search had no results; or the search
    // completed with no contact phase and an empty list after compacting.
    ran_to_end_ = is(contacts_, PhaseEnd::Completed) || is(search_, PhaseEnd::NoResults) ||
                  (is(search_, PhaseEnd::Completed) && !contacts_ && list.row_count() == 0);
    const int added = merged_.add_rows(list, index);
    merged_.note_listed(listed_);
    std::vector<GbkText> ids;
    for (auto& [key, id] : list.column_with_keys(kColId)) ids.push_back(std::move(id));
    // Both sets are noted: the ids at the search's end and those still in the list now. An id
    // present in both is passed twice.
    merged_.note_listed(ids);
    return added;
}

HarvestFigures BatchSearchRun::search_figures() const {
    std::lock_guard lock(mutex_);
    return search_ ? search_->figures : session_.harvest().counters.figures();
}

HarvestFigures BatchSearchRun::contact_figures() const {
    std::lock_guard lock(mutex_);
    return contacts_ ? contacts_->figures : HarvestFigures{};
}

bool BatchSearchRun::ended(Phase phase, PhaseEnd end) const {
    std::lock_guard lock(mutex_);
    const std::optional<PhaseOutcome>& outcome = phase == Phase::Contacts ? contacts_ : search_;
    return outcome && outcome->end == end;
}

std::int64_t BatchSearchRun::listed_rows() const {
    const HarvestCounters& counters = session_.harvest().counters;
    std::lock_guard lock(mutex_);
    // The recorded search's valid count if there is one, else the live counter, widened to 64 bits
    // before listed_before is added.
    return std::int64_t{search_ ? search_->figures.valid : counters.valid.load()} + counters.listed_before.load();
}

}  // namespace lanyi
