// One search of a batch, as the headless batch and the window's run it: its
// harvest set up to leave out the companies earlier searches listed and to
// ask nothing at its end, its outcomes watched, and, once its threads are
// done, its rows merged into the batch's list.
//
// Construct before the search starts, on the batch's thread; the observer
// it sets runs on the thread that ends a phase; finish() once every harvest
// thread of the session has ended. The session and the merged list must
// outlive it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/session/harvest_session.h"
#include "app/session/merged_list.h"

namespace lanyi {

class BatchSearchRun {
public:
    BatchSearchRun(HarvestSession& session, MergedList& merged);

    // Compacts the search's list and merges it as search `index` (0-based);
    // returns how many rows it added.
    int finish(int index);

    // Whether the search ran to its end: its contact phase completed, or
    // there was nothing to fetch. Read after finish().
    bool ran_to_end() const { return ran_to_end_; }
    // The figures of each phase as it ended (the counters' for a search
    // without an outcome, none for a contact phase that did not run).
    HarvestFigures search_figures() const;
    HarvestFigures contact_figures() const;
    bool ended(Phase phase, PhaseEnd end) const;
    // The companies its search listed, those an earlier search found
    // included.
    std::int64_t listed_rows() const;

private:
    HarvestSession& session_;
    MergedList& merged_;
    mutable std::mutex mutex_;
    std::optional<PhaseOutcome> search_, contacts_;
    std::vector<GbkText> listed_;  // the ids its search listed, as it ended
    bool ran_to_end_ = false;
};

}  // namespace lanyi
