// A session's record keeping: the journal of the harvest it runs, where that
// harvest resumes from, and the companies of earlier exports it leaves out.
//
// The journal is chosen one of two ways:
//  - by the front end, through keep() (the headless run: beside --out, see
//    record_keeping_setup.h);
//  - one per search in a folder (the window): before_search() takes the
//    journal of the search texts in the harvest's settings. An unfinished
//    one brings the question "上次采集未完成，是否继续？": Yes goes on from
//    it, No (or no such journal) starts a new one. retry_failed() goes on
//    from it, fetching again what failed.
// phase_ended() marks the journal finished when the contact phase completes.
//
// Threads: keep, before_search, retry_failed and close on the front end's
// thread (the window's, for its buttons); phase_ended on the thread that ends
// a phase. The harvest must outlive the harvest threads' last call here.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "harvest/harvest.h"
#include "journal/journal_recorder.h"

namespace lanyi {

using KnownIds = std::unordered_set<std::string>;

class HarvestJournals {
public:
    // `folder`: where the window keeps its journals; empty: before_search and
    // retry_failed keep none of their own.
    HarvestJournals(Harvest& harvest, std::string folder, std::shared_ptr<const KnownIds> known_ids = nullptr);

    // The harvest about to start keeps `journal` (null: none) and goes on from
    // `resume` (null: from the start).
    void keep(std::shared_ptr<JournalRecorder> journal, std::shared_ptr<const ResumePoint> resume);
    // Picks the journal for the search about to start, and locks it; nothing
    // while a harvest runs (the start does nothing then either). False when
    // another harvest (a second window) writes that journal: the message
    // says so and the search does not start.
    bool before_search();
    // Starts a search that goes on from the journal of the search texts,
    // fetching again the pages and companies that failed; false (and nothing
    // started, the list untouched) while a harvest runs, when another
    // harvest writes that journal, when there is no such journal (the
    // message "没有这个搜索的采集记录" says so), when it holds a harvest run
    // to its end with nothing failed (the message "上次采集没有失败项" says
    // so), or when `may_replace_list` (asked last, if given) says no.
    bool retry_failed(const std::function<bool()>& may_replace_list = {});
    void phase_ended(const PhaseOutcome& outcome);
    // Writes out and closes the journal; the harvest's threads must be done.
    void close();

private:
    struct Found {
        std::string path;
        std::optional<JournalRead> read;  // nothing when there is none yet
    };
    // The journal of the search texts typed: under their name, unless a
    // journal of another search holds it (journal_for_namesake).
    Found find_journal() const;
    // Closes the journal of the last harvest, which lets go of its lock.
    void let_go();

    Harvest& harvest_;
    const std::string folder_;
    const std::shared_ptr<const KnownIds> known_ids_;
    std::mutex mutex_;
    std::shared_ptr<JournalRecorder> journal_;
};

}  // namespace lanyi
