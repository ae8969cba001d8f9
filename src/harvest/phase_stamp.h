// Tells an end-of-phase handling whether its phase is still the harvest's
// current one and ran to its end without a stop.
//
// A distribution completes when its last item returns, even if the user
// pressed Stop while that item was in hand, or stopped and started another
// phase meanwhile. Its end-of-phase handling must then do nothing: starting
// the next phase or the export after a Stop is not what the user asked for,
// and stopping the harvest would end the phase that replaced it.
//
// A phase run is known by the generation number begin_phase gives it. Pure
// reads of the harvest besides begin_phase; callable from any thread.
#pragma once

#include <cstdint>

#include "harvest/harvest.h"

namespace lanyi {

struct PhaseStamp {
    std::uint64_t generation = 0;
};

// Starts a new phase run of `phase`: a new generation, and the start tick
// for the elapsed time.
PhaseStamp begin_phase(Harvest& harvest, Phase phase);

// No phase began since the stamp.
bool phase_is_current(const Harvest& harvest, const PhaseStamp& stamp);

// Current, and neither stopped nor left idle by a stop.
bool phase_ran_to_end(const Harvest& harvest, const PhaseStamp& stamp);

}  // namespace lanyi
