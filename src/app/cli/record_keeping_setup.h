// The headless run's journal: beside --out, new, or (--resume,
// --retry-failed) gone on with, and the search texts it harvests.
//
// The journal is taken (locked) before anything is decided, so a second run
// on the same --out is refused at once. A fresh run does not start over an
// unfinished journal (nor a file there that is no journal) unless --restart
// says so; the old one is then kept beside it as FILE.journal.old. A batch's
// journal (batch_records.h) is gone on with by a batch only.
#pragma once

#include <memory>
#include <string>

#include "app/cli/command_line.h"
#include "harvest/harvest.h"
#include "journal/batch_records.h"
#include "journal/journal_recorder.h"
#include "platform/append_file.h"

namespace lanyi {

struct RecordKeepingSetup {
    std::shared_ptr<JournalRecorder> journal;   // null with --no-journal or when it cannot be kept
    std::unique_ptr<AppendFile> lock;           // --no-journal: the journal there, held for the run
    std::shared_ptr<const ResumePoint> resume;  // where a resumed harvest starts; null for a new one
    SearchInputs inputs;                        // GBK: from the journal when resuming, else the command line
    std::shared_ptr<const BatchReplay> batch;   // resuming a batch: what its journal holds
    int exit_status = 0;                        // non-zero: do not harvest; `error` says why
    std::string error;
    std::string warning;                        // the harvest goes on, but the user should know
};

RecordKeepingSetup set_up_record_keeping(const CommandLine& cmd);

// Whether the names a run on `out` makes fit the file system's limit on a
// name: the export's temporary file beside `target` (what --out names, or
// the file its link points to) and, when a journal is kept, FILE.journal.old.
// Empty when they do; else the name that does not.
std::string name_too_long(const CommandLine& cmd, const std::string& target);

}  // namespace lanyi
