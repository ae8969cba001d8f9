/*
 * Decides, before anything is fetched, which journal beside --out the headless run writes through
 * and which search texts it harvests. set_up_record_keeping opens the journal once and sorts out
 * file problems. It then reads any batch the journal holds and hands off to resume() for --resume
 * or --retry-failed, or to start_anew() otherwise; both fill the same RecordKeepingSetup. Every
 * refusal goes through refuse(), which sets message and status and drops both journal and lock, so
 * a refused setup holds no file. name_too_long separately checks the names a run creates later.
 */
#include "app/cli/record_keeping_setup.h"

#include <algorithm>
#include <filesystem>

#include "app/cli/batch_tasks.h"
#include "app/cli/exit_status.h"
#include "journal/journal_place.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "text/code_page.h"

namespace lanyi {

namespace {

// Appended to the journal's path both where an old journal is kept and where name_too_long
// measures it, so the two names agree.
constexpr std::string_view kOldSuffix = ".old";

// A text the user gave that differs from the journal's.
bool differs(const std::string& given, const GbkText& recorded) {
    // An empty given text never conflicts; otherwise it is compared after conversion to GBK, the
    // encoding the journal records. With the keyword empty and the region given, only the region
    // is compared.
    return !given.empty() && utf8_to_gbk(given) != recorded;
}

// A harvest a fresh run would throw away: one that found companies and did
// not run to its end.
bool unfinished(const JournalRead& read) {
    // A search that found zero companies holds nothing worth keeping, so a fresh run may replace
    // it without --restart.
    return read.replay.search && read.replay.search->total > 0 && !read.replay.finished;
}

// Dereferences the search unchecked: it is reached only when unfinished() held, which requires a
// search. Gives text such as "KW, RG: 3 of 10 pages, 25 companies done".
std::string what_it_holds(const JournalRead& read) {
    const JournalSearch& s = *read.replay.search;
    return gbk_to_utf8(s.keyword) + ", " + gbk_to_utf8(s.region) + ": " + std::to_string(read.replay.pages.size()) +
           " of " + std::to_string(s.pages) + " pages, " + std::to_string(read.replay.contacts.size()) +
           " companies done";
}

// Counts the true ended flags; ended {true, false, true} with three searches gives "a batch: 2 of
// 3 searches done".
std::string what_batch_holds(const BatchReplay& batch) {
    const auto done = std::count(batch.ended.begin(), batch.ended.end(), true);
    return "a batch: " + std::to_string(done) + " of " + std::to_string(batch.searches.size()) + " searches done";
}

// Resetting journal and lock lets go of the file, so a refused run leaves it free; every caller
// returns right after.
void refuse(RecordKeepingSetup& setup, std::string error, int status) {
    setup.error = std::move(error);
    setup.exit_status = status;
    setup.journal.reset();
    setup.lock.reset();
}

// A batch journal is continued whole and its replay shared; a single search's journal yields a
// ResumePoint whose texts replace the command line's.
void resume(const CommandLine& cmd, const std::string& path, OpenedJournal& opened,
            std::optional<BatchReplay>& batch, RecordKeepingSetup& setup) {
    if (batch) {
        // A keyword on the command line against a batch journal is refused unless the command line
        // also asks for a batch.
        if (!cmd.keywords.empty() && !wants_batch(cmd))
            return refuse(setup, "the journal at " + path + " is for a batch of " +
                                     std::to_string(batch->searches.size()) + " searches, not one search",
                          kNothingToResume);
        setup.journal = continue_journal(std::move(opened.file), *opened.read);
        setup.batch = std::make_shared<const BatchReplay>(std::move(*batch));
        return;
    }
    if (wants_batch(cmd) && opened.read && opened.read->replay.search)
        return refuse(setup, "the journal at " + path + " is for one search (" +
                                 gbk_to_utf8(opened.read->replay.search->keyword) + ", " +
                                 gbk_to_utf8(opened.read->replay.search->region) + "), not a batch",
                      kNothingToResume);
    // With no readable journal there is no point to resume; cmd.retry_failed is handed on to
    // resume_point.
    std::optional<ResumePoint> point =
        opened.read ? resume_point(std::move(opened.read->replay), cmd.retry_failed) : std::nullopt;
    if (!point) return refuse(setup, "nothing to resume: no harvest journal at " + path, kNothingToResume);
    // Texts left empty on the command line take the journal's; a given one that differs is refused
    // rather than replaced.
    if (differs(cmd.keyword, point->keyword) || differs(cmd.region, point->region) ||
        differs(cmd.filter, point->filter))
        return refuse(setup,
                      "the journal at " + path + " is for another search (" + gbk_to_utf8(point->keyword) + ", " +
                          gbk_to_utf8(point->region) + ")",
                      kNothingToResume);
    // From here the search texts are the journal's, in GBK, overriding those set from the command
    // line.
    setup.inputs = {point->keyword, point->filter, point->region};
    setup.journal = continue_journal(std::move(opened.file), *opened.read);
    setup.resume = std::make_shared<const ResumePoint>(std::move(*point));
}

// For a fresh run: decides whether the file at the journal's place is overwritten, moved aside to
// .old first, or blocks the run.
void start_anew(const CommandLine& cmd, const std::string& path, OpenedJournal& opened,
                const std::optional<BatchReplay>& batch, RecordKeepingSetup& setup) {
    // For a batch, unfinished means some search has not ended; for one search, unfinished(). A
    // missing or unread journal counts as finished.
    const bool left_unfinished = batch ? !batch->finished() : opened.read && unfinished(*opened.read);
    // A file that is no journal is always kept; a journal is kept with --restart or when left
    // unfinished. A finished journal without --restart is overwritten with no copy.
    const bool keep_old = opened.foreign || (opened.read && (cmd.restart || left_unfinished));
    // Without --restart nothing is moved: the run is refused with the usage status and a message
    // naming both ways on.
    if (keep_old && !cmd.restart) {
        const std::string held = batch ? what_batch_holds(*batch) : opened.foreign ? "" : what_it_holds(*opened.read);
        const std::string what =
            opened.foreign ? path + " is not a harvest journal; --restart"
                           : path + " holds an unfinished harvest (" + held + "); --resume goes on with it, --restart";
        return refuse(setup, what + " starts anew and keeps it as " + path + std::string(kOldSuffix), kBadUsage);
    }
    if (keep_old) {
        // Let go of it first: Windows renames no file that is open.
        opened.file.reset();
        std::error_code error;
        // The error_code overload reports failure instead of throwing; a failed rename refuses the
        // run before anything is harvested.
        std::filesystem::rename(utf8_path(path), utf8_path(path + std::string(kOldSuffix)), error);
        if (error)
            return refuse(setup, "cannot keep the old journal as " + path + std::string(kOldSuffix) + ": " +
                                     error.message(), kBadUsage);
        // Reopened at the now vacated place, where Missing is the expected status; any other
        // problem refuses.
        opened = open_journal(path, cmd.journal);
        if (!opened.status.ok() && opened.status.problem != JournalFileProblem::Missing)
            return refuse(setup, journal_problem_message(opened.status, path), kBadUsage);
    }
    // With a journal wanted, a new one is created over the opened file, or null if none opened;
    // with --no-journal the file is only held as a lock.
    if (cmd.journal) {
        setup.journal = opened.file ? create_journal(std::move(opened.file)) : nullptr;
    } else {
        setup.lock = std::move(opened.file);
    }
}

}  // namespace

RecordKeepingSetup set_up_record_keeping(const CommandLine& cmd) {
    RecordKeepingSetup setup;
    // Starts from the command line's texts in GBK; resume() may replace them with the journal's.
    setup.inputs = {utf8_to_gbk(cmd.keyword), utf8_to_gbk(cmd.filter), utf8_to_gbk(cmd.region)};
    const std::string path = journal_beside(cmd.out);
    const bool from_journal = cmd.resume || cmd.retry_failed;
    OpenedJournal opened = open_journal(path, cmd.journal && !from_journal);
    // Missing refuses only when resuming; Failed is let through for a fresh run, which may then
    // end with the warning below; every other problem refuses with the usage status.
    switch (opened.status.problem) {
        case JournalFileProblem::None: break;
        case JournalFileProblem::Missing:
            if (from_journal) {
                refuse(setup, "nothing to resume: no harvest journal at " + path, kNothingToResume);
                return setup;
            }
            break;
        case JournalFileProblem::Failed:
            if (!from_journal) break;
            [[fallthrough]];
        default:
            // Not a file of its own, or another harvest's: never written through.
            refuse(setup, journal_problem_message(opened.status, path), kBadUsage);
            return setup;
    }
    std::optional<BatchReplay> batch;
    // The batch is read only when a journal was both opened and parsed.
    if (opened.file && opened.read) batch = read_batch(*opened.file);
    if (from_journal) resume(cmd, path, opened, batch, setup);
    else start_anew(cmd, path, opened, batch, setup);
    // A refusal from resume() or start_anew() is returned untouched.
    if (setup.exit_status != 0) return setup;
    // A journal was asked for, or needed to resume, but none was made: the run goes on with a
    // warning.
    if ((cmd.journal || from_journal) && !setup.journal)
        setup.warning = "cannot keep a journal at " + path + "; this harvest cannot be resumed";
    return setup;
}

// Returns the first name that does not fit: the export's temporary file, then FILE.journal.old,
// the latter checked only when a journal may be kept or resumed; a too-long temporary name is
// returned without checking the journal.
std::string name_too_long(const CommandLine& cmd, const std::string& target) {
    const std::string temporary = temporary_name_beside(target);
    if (!file_name_fits(temporary)) return temporary;
    const std::string old_journal = journal_beside(cmd.out) + std::string(kOldSuffix);
    if ((cmd.journal || cmd.resume || cmd.retry_failed) && !file_name_fits(old_journal)) return old_journal;
    return {};
}

}  // namespace lanyi
