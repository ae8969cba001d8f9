// The headless run's journal: beside --out, new, or (--resume,
// --retry-failed) gone on with, and the search texts it harvests.
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "harvest/harvest.h"
#include "journal/journal_recorder.h"

namespace lanyi {

struct RecordKeepingSetup {
    std::shared_ptr<JournalRecorder> journal;   // null with --no-journal or when it cannot be kept
    std::shared_ptr<const ResumePoint> resume;  // where a resumed harvest starts; null for a new one
    SearchInputs inputs;                        // GBK: from the journal when resuming, else the command line
    int exit_status = 0;                        // non-zero: do not harvest; `error` says why
    std::string error;
    std::string warning;                        // the harvest goes on, but the user should know
};

RecordKeepingSetup set_up_record_keeping(const CommandLine& cmd);

}  // namespace lanyi
