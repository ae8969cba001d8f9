// The window's journals: one per search (keyword, region, filter word) in the
// user's data folder. Before a company search starts, an unfinished journal
// for the inputs typed brings the question "上次采集未完成，是否继续？"; Yes
// goes on from it, No (or no such journal) starts a new one. retry_failed
// goes on from the journal of the inputs typed, fetching again what failed.
//
// Runs on the window's thread (the buttons), except finished(), which the
// thread that ends the contact phase calls. The harvest must outlive it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "journal/journal_recorder.h"
#include "ui/harvest.h"

namespace lanyi {

class WindowJournals {
public:
    WindowJournals(Harvest& harvest, std::string folder,
                   std::shared_ptr<const std::unordered_set<std::string>> known_ids = nullptr);

    // Sets the harvest's journal for the search about to start; nothing while
    // a harvest runs (the start does nothing then either).
    void before_search();
    // Goes on from the journal of the inputs typed, failed pages and
    // companies fetched again; false (and nothing started) when there is no
    // such journal or a harvest runs.
    bool retry_failed();
    // The contact phase ran to its end.
    void finished();

private:
    std::string path_for_inputs() const;
    void keep(std::shared_ptr<JournalRecorder> journal, std::shared_ptr<const ResumePoint> resume);

    Harvest& harvest_;
    const std::string folder_;
    const std::shared_ptr<const std::unordered_set<std::string>> known_ids_;
    std::mutex mutex_;
    std::shared_ptr<JournalRecorder> journal_;
};

}  // namespace lanyi
