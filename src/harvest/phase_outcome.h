// How a phase ended, as it reports it through Harvest::phase_ended: the
// front ends and the code that chains the phases act on this, never on what
// a dialog said.
#pragma once

#include <cstdint>
#include <string>

namespace lanyi {

enum class Phase { CompanySearch, Contacts, Export };

enum class PhaseEnd {
    Completed,     // every item was handled
    Stopped,       // the user stopped it
    NoResults,     // the search found no company
    Unreachable,   // the search got no answer from the site; `reason` says why
    SiteDown,      // the site stopped answering during the phase (site_breaker.h): the
                   // phase stopped, what was left is not fetched; `reason` says why
    Exported,      // the list went to `path`
    ExportFailed,  // writing `path` failed; `reason` says why
    NotExported,   // an empty list, or the save dialog was cancelled
};

// The counters at one moment.
struct HarvestFigures {
    std::int32_t pages = 0, total = 0, processed = 0, filtered = 0, valid = 0;
};

struct PhaseOutcome {
    Phase phase = Phase::CompanySearch;
    PhaseEnd end = PhaseEnd::Completed;
    HarvestFigures figures;  // when the phase ended
    std::int32_t rows = 0;   // rows in the list then; for Exported, the rows written
    std::string path;        // Exported, ExportFailed
    std::string reason;      // Unreachable, ExportFailed
};

}  // namespace lanyi
