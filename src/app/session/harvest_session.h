// One harvest as a front end runs it: the network as the command line routes
// it, the clock, the harvest over the front end's display, its events wired
// to the harvest, its phases chained (phase_chain.h) and its record keeping
// (harvest_journals.h): the window keeps a journal per search in the user's
// data folder; the headless run sets its own through journals(). The window
// program and the headless run each make one.
//
// Construct and destroy on the front end's own thread. The display must
// outlive the session and stop raising events before it goes. Destruction
// ends every fetch at once, then stops and joins every harvest thread. A
// session may run over a network that outlives it (a batch's searches share
// one): its destruction then leaves that network as it is.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/session/harvest_journals.h"
#include "app/session/network.h"
#include "app/session/phase_chain.h"
#include "harvest/clock.h"
#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "harvest/window.h"
#include "presenter/window_presenter.h"

namespace lanyi {

class WindowBatch;

class HarvestSession {
public:
    HarvestSession(const CommandLine& cmd, Window& display);
    HarvestSession(const CommandLine& cmd, Window& display, Network& shared_network);
    ~HarvestSession();
    HarvestSession(const HarvestSession&) = delete;
    HarvestSession& operator=(const HarvestSession&) = delete;

    // Empty when set up; otherwise why not: the network could not be set up,
    // or a --known file could not be read.
    const std::string& error() const { return error_.empty() ? network_->error() : error_; }
    // The exit status for that: 2 for a --known file (bad usage), else 3.
    int error_status() const { return error_.empty() ? 3 : 2; }
    // What a --known file held that was read around (a stray quote, with its
    // line), for the user to hear of.
    const std::vector<std::string>& warnings() const { return warnings_; }

    Harvest& harvest() { return harvest_; }
    HarvestJournals& journals() { return journals_; }
    // What the display raises goes here: straight to the harvest (the
    // headless run), or through the presenter, which asks a window's
    // questions first.
    WindowEvents& events() { return events_; }
    WindowPresenter& presenter() { return presenter_; }
    FetchStats fetch_stats() const { return network_->stats(); }
    Network& network() { return *network_; }

    // The cap on requests a second to the site (0: none), from --rate at
    // first; a change holds for the requests that start afterwards. Any thread.
    void set_pace(double requests_per_second) { network_->set_rate(requests_per_second); }
    double pace() const { return network_->rate(); }

    // Receives every phase outcome, on the thread that ended the phase,
    // before the next phase starts. Set before the harvest starts.
    void set_observer(OutcomeObserver observer);

    // For a closing window or an interrupted run: every fetch ends at once
    // and no worker takes a new item. The threads are joined by the
    // destructor.
    void shut_down();

private:
    HarvestSession(const CommandLine& cmd, Window& display, std::unique_ptr<Network> own, Network* shared);
    PhaseActions actions();

    std::unique_ptr<Network> own_network_;  // null over a shared network
    Network* network_;
    SteadyClock clock_;
    std::string error_;
    std::vector<std::string> warnings_;
    // These two outlive the harvest's threads, which call them.
    OutcomeObserver observer_;
    HarvestJournals journals_;
    Harvest harvest_;
    HarvestEvents events_;
    WindowPresenter presenter_;
    // The window's batch of searches (window_batch.h), for a session over a
    // network of its own; it goes first, ending its searches.
    std::unique_ptr<WindowBatch> batch_;
};

}  // namespace lanyi
