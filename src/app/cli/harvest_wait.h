// The headless run's wait for one harvest: presses 开始采集公司 on its window
// and waits on the calling thread until every harvest thread of the session
// has ended (the search, the contact phase and the export), redrawing the
// progress and polling the interrupt signals every 100 ms.
//
// The first signal stops the harvest (Stop first, so no fetch the shut-down
// cuts short counts as a failure of the site); a second one, or any one when
// `interrupted` is already set, ends the process at once with status 5, the
// journal closed (each record is whole or ignored, so it holds what was
// written). Returns the first signal's number, `interrupted` if none came.
#pragma once

#include "app/cli/progress_printer.h"
#include "app/session/harvest_session.h"
#include "harvest/headless_window.h"
#include "platform/interrupt_signals.h"

namespace lanyi {

int run_until_joined(HarvestSession& session, HeadlessWindow& window, InterruptSignals& signals,
                     ProgressPrinter& printer, int interrupted = 0);

}  // namespace lanyi
