// The phase operations behind the window's buttons, for HarvestEvents.
#pragma once

#include "harvest/harvest.h"
#include "harvest/harvest_events.h"

namespace lanyi {

PhaseActions make_phase_actions(Harvest& harvest);

}  // namespace lanyi
