// One harvest as a front end runs it: the network as the command line routes
// it, the clock, the harvest over the front end's display, its events wired
// to the harvest and its phases chained (phase_chain.h). The window program
// and the headless run each make one.
//
// Construct and destroy on the front end's own thread. The display must
// outlive the session and stop raising events before it goes. Destruction
// ends every fetch at once, then stops and joins every harvest thread.
#pragma once

#include <mutex>
#include <string>

#include "app/command_line.h"
#include "app/network.h"
#include "app/phase_chain.h"
#include "harvest/clock.h"
#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "harvest/window.h"

namespace lanyi {

class HarvestSession {
public:
    HarvestSession(const CommandLine& cmd, Window& display);
    ~HarvestSession();
    HarvestSession(const HarvestSession&) = delete;
    HarvestSession& operator=(const HarvestSession&) = delete;

    // Empty when set up; otherwise why the network could not be.
    const std::string& error() const { return network_.error(); }

    Harvest& harvest() { return harvest_; }
    // What the display raises goes here.
    WindowEvents& events() { return events_; }
    FetchStats fetch_stats() const { return network_.fetcher().stats(); }

    // Receives every phase outcome, on the thread that ended the phase,
    // before the next phase starts. Set before the harvest starts.
    void set_observer(OutcomeObserver observer);

    // For a closing window: every fetch ends at once and no worker takes a
    // new item. The threads are joined by the destructor.
    void shut_down();

private:
    Network network_;
    SteadyClock clock_;
    OutcomeObserver observer_;  // outlives the harvest's threads
    Harvest harvest_;
    HarvestEvents events_;
};

}  // namespace lanyi
