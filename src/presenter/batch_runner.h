// A batch of searches run in the window, as the presenter sees it: started
// from the batch dialog, stopped by 停止, and given the elapsed timer's ticks
// while it runs. The application layer runs it (app/window_batch.h).
#pragma once

#include <vector>

#include "harvest/harvest.h"

namespace lanyi {

class BatchRunner {
public:
    virtual ~BatchRunner() = default;
    // From start() until the batch has asked its questions at the end.
    virtual bool running() const = 0;
    // Runs `searches` in order into the window's list, which it empties
    // first; with `source_columns`, the export adds each row's search.
    // Window thread, not while running.
    virtual void start(std::vector<SearchInputs> searches, bool source_columns) = 0;
    // Stops the running search; no later one starts. Window thread.
    virtual void stop() = 0;
    virtual void timer_tick() = 0;
};

}  // namespace lanyi
