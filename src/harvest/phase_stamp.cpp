/*
 * Stamps each phase run with the harvest's incremented generation; later checks compare the stamp
 * to tell a current, unstopped run.
 */
#include "harvest/phase_stamp.h"

namespace lanyi {

PhaseStamp begin_phase(Harvest& harvest, Phase phase) {
    harvest.phase.store(phase);
    harvest.start_tick.store(harvest.clock.tick_ms());
    // fetch_add returns the old count, so from 4 the counter and the stamp both become 5.
    return {harvest.generation.fetch_add(1) + 1};
}

bool phase_is_current(const Harvest& harvest, const PhaseStamp& stamp) {
    return harvest.generation.load() == stamp.generation;
}

bool phase_ran_to_end(const Harvest& harvest, const PhaseStamp& stamp) {
    return phase_is_current(harvest, stamp) && harvest.state.load() == HarvestState::Running &&
           !harvest.jobs.stopped();
}

}  // namespace lanyi
