// What the headless run keeps and resumes: the ids of --known files, and the
// journal beside --out, new or (--resume, --retry-failed) gone on with.
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "journal/journal_recorder.h"
#include "ui/harvest.h"

namespace lanyi {

struct RecordKeepingSetup {
    HarvestRecordKeeping keeping;
    std::shared_ptr<JournalRecorder> journal;  // null with --no-journal or when it cannot be kept
    SearchInputs inputs;                       // GBK: from the journal when resuming, else the command line
    int exit_status = 0;                       // non-zero: do not harvest; `error` says why
    std::string error;
    std::string warning;                       // the harvest goes on, but the user should know
};

RecordKeepingSetup set_up_record_keeping(const CommandLine& cmd);

}  // namespace lanyi
