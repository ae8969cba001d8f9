/*
 * Settles a headless run's journal and search texts. The run either starts a new journal, keeps
 * none, or continues one from its resume point once its texts match those given. A missing or
 * mismatched journal returns an error and an exit status. A journal that cannot be kept only adds
 * a warning.
 */
#include "app/record_keeping_setup.h"

#include "journal/journal_place.h"
#include "text/code_page.h"

namespace lanyi {

namespace {

// The exit status for both refusals below: no resume point, or a journal for another search.
constexpr int kNothingToResume = 6;

// A text the user gave that differs from the journal's.
bool differs(const std::string& given, const GbkText& recorded) {
    // An empty given text never differs, so an omitted --keyword, --region or --filter accepts the
    // journal's.
    return !given.empty() && utf8_to_gbk(given) != recorded;
}

}  // namespace

RecordKeepingSetup set_up_record_keeping(const CommandLine& cmd) {
    RecordKeepingSetup setup;
    setup.inputs = {utf8_to_gbk(cmd.keyword), utf8_to_gbk(cmd.filter), utf8_to_gbk(cmd.region)};
    const std::string path = journal_beside(cmd.out);
    if (cmd.resume || cmd.retry_failed) {
        const std::optional<JournalRead> read = read_journal(path);
        std::optional<ResumePoint> point = read ? resume_point(read->replay, cmd.retry_failed) : std::nullopt;
        if (!point) {
            setup.error = "nothing to resume: no harvest journal at " + path;
            setup.exit_status = kNothingToResume;
            return setup;
        }
        if (differs(cmd.keyword, point->keyword) || differs(cmd.region, point->region) ||
            differs(cmd.filter, point->filter)) {
            setup.error = "the journal at " + path + " is for another search (" + gbk_to_utf8(point->keyword) +
                          ", " + gbk_to_utf8(point->region) + ")";
            setup.exit_status = kNothingToResume;
            return setup;
        }
        // The journal's texts replace the command line's, which fills in any that were omitted.
        setup.inputs = {point->keyword, point->filter, point->region};
        setup.journal = continue_journal(path, *read);
        setup.resume = std::make_shared<const ResumePoint>(std::move(*point));
    } else if (cmd.journal) {
        setup.journal = create_journal(path);
    }
    // No warning with --no-journal alone, since nothing was asked for then.
    if ((cmd.journal || cmd.resume || cmd.retry_failed) && !setup.journal)
        setup.warning = "cannot keep a journal at " + path + "; this harvest cannot be resumed";
    return setup;
}

}  // namespace lanyi
