/*
 * Builds network, harvest and events in member order, then chains the phases so each outcome
 * reaches the observer.
 */
#include "app/harvest_session.h"

#include "app/run_setup.h"

namespace lanyi {

HarvestSession::HarvestSession(const CommandLine& cmd, Window& display)
    : network_(cmd),
      harvest_(display, network_.fetcher(), clock_, site_config(cmd)),
      events_(harvest_, make_phase_actions(harvest_)) {
    // The lambda reads observer_ at each call, so an observer set after construction still
    // receives outcomes.
    chain_phases(harvest_, [this](const PhaseOutcome& outcome) {
        if (observer_) observer_(outcome);
    });
}

HarvestSession::~HarvestSession() { shut_down(); }

void HarvestSession::set_observer(OutcomeObserver observer) { observer_ = std::move(observer); }

void HarvestSession::shut_down() {
    network_.abort();
    harvest_.jobs.set_stop();
}

}  // namespace lanyi
