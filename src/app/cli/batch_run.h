// A batch without a window: its searches one after the other, each run as
// run_headless runs one search (its own harvest over the run's one network,
// the contact phase following the search), into one list where each company
// stands once (merged_list.h), written to --out at the end.
//
// After each search a line "task: I/N keyword=K region=R filter=F rows=ROWS
// new=NEW failed=FAILED" (rows: the companies its search listed, those an
// earlier search found included; new: the rows it added to the list; failed:
// its failed pages and companies); at the end the summary lines with the
// batch's totals. The journal beside --out holds the batch (batch_records.h):
// a resumed batch replays the searches that ran to their end from it and
// goes on with the one that was running. The site going away (no answer to
// a search, or the site breaker) or a signal ends the batch after that
// search; the list so far is written.
//
// Exit status as for one search: 0, 3 (the file), 4 (the site never
// answered), 5 (a signal), 6 (a journal of other searches), 7 (something
// failed or was not reached); 1 only when no search found anything.
#pragma once

#include <cstdio>
#include <ostream>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/record_keeping_setup.h"
#include "harvest/harvest.h"
#include "platform/interrupt_signals.h"

namespace lanyi {

// `searches`: the command line's (empty when resuming without --batch);
// `records` the journal set up for it, or the batch it resumes.
int run_batch(const CommandLine& cmd, std::vector<SearchInputs> searches, RecordKeepingSetup& records,
              InterruptSignals& signals, std::ostream& out, std::FILE* progress);

}  // namespace lanyi
