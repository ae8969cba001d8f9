/*
 * Assembles one harvest session: the network (its own or a shared one), the journals, the harvest,
 * its events and the presenter. Phases are chained so each outcome reaches the journals, then the
 * observer. Only a session owning its network gets a window batch and aborts that network when
 * destroyed.
 */
#include "app/session/harvest_session.h"

#include "app/session/run_setup.h"
#include "app/session/window_batch.h"
#include "export/known_ids.h"
#include "journal/journal_place.h"
#include "search/company_search.h"

namespace lanyi {

namespace {

// The ids of the --known files; null when there are none, or when one cannot
// be read (`error` says why).
std::shared_ptr<const KnownIds> known_ids(const CommandLine& cmd, std::string& error,
                                          std::vector<std::string>& warnings) {
    // No --known files gives null, not an empty set.
    if (cmd.known.empty()) return nullptr;
    auto ids = std::make_shared<KnownIds>();
    for (const std::string& path : cmd.known) {
        // Every file fills the same set. The first unreadable one drops the whole set, and its
        // error gains a "--known: " prefix.
        if (!read_known_ids(path, *ids, error, &warnings)) {
            error = "--known: " + error;
            return nullptr;
        }
    }
    return ids;
}

}  // namespace

HarvestSession::HarvestSession(const CommandLine& cmd, Window& display)
    : HarvestSession(cmd, display, std::make_unique<Network>(cmd), nullptr) {}

HarvestSession::HarvestSession(const CommandLine& cmd, Window& display, Network& shared_network)
    : HarvestSession(cmd, display, nullptr, &shared_network) {}

// Both public constructors delegate here with exactly one of own and shared set, and network_
// points at whichever it is. The journals get a folder of their own only in window mode.
HarvestSession::HarvestSession(const CommandLine& cmd, Window& display, std::unique_ptr<Network> own,
                               Network* shared)
    : own_network_(std::move(own)),
      network_(shared ? shared : own_network_.get()),
      journals_(harvest_, cmd.mode == RunMode::Window ? journal_folder() : std::string(), known_ids(cmd, error_, warnings_)),
      harvest_(display, network_->fetcher(), clock_, site_config(cmd)),
      events_(harvest_, actions()),
      presenter_(display, harvest_, events_) {
    // The journals see each outcome before the observer does.
    chain_phases(harvest_, [this](const PhaseOutcome& outcome) {
        journals_.phase_ended(outcome);
        if (observer_) observer_(outcome);
    });
    if (own_network_) {
        batch_ = std::make_unique<WindowBatch>(cmd, display, *this);
        presenter_.set_batch_runner(batch_.get());
    }
}

// The start of a search first picks its journal (the window's question).
PhaseActions HarvestSession::actions() {
    PhaseActions actions = make_phase_actions(harvest_);
    actions.start_companies = [this] {
        // False from before_search means the journal is busy, and the search does not start.
        if (journals_.before_search()) start_company_search(harvest_);
    };
    return actions;
}

HarvestSession::~HarvestSession() {
    if (batch_) batch_->stop();
    // A shared network is not aborted, as other sessions fetch through it; only this harvest's
    // jobs are told to stop.
    if (own_network_) shut_down();
    else harvest_.jobs.set_stop();
    // The batch was stopped before the network shut down and is destroyed only afterwards.
    batch_.reset();
}

void HarvestSession::set_observer(OutcomeObserver observer) { observer_ = std::move(observer); }

void HarvestSession::shut_down() {
    network_->abort();
    harvest_.jobs.set_stop();
}

}  // namespace lanyi
