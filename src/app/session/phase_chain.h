// Where the phases meet. The phases do not call one another: each reports
// how it ended through Harvest::phase_ended, and chain_phases puts there
// what comes next:
//   company search Completed -> the question "采集公司已完成 / 是否开始采集信息"
//     when "信息采集确认" is checked -> the contact phase;
//   contact phase Completed -> the question "采集信息已完成 / 是否导出" when
//     "提示导出" is checked -> the export.
// make_phase_actions gives the buttons that start a phase or export.
//
// Everything here runs on the thread that ended a phase (a worker), or on
// the window's thread for the buttons; the harvest must outlive both.
#pragma once

#include <functional>

#include "harvest/harvest.h"
#include "harvest/harvest_events.h"

namespace lanyi {

using OutcomeObserver = std::function<void(const PhaseOutcome&)>;

// Sets harvest.phase_ended: each outcome goes to `observer` first (when set),
// then the next step follows. Call before a harvest starts.
void chain_phases(Harvest& harvest, OutcomeObserver observer = {});

PhaseActions make_phase_actions(Harvest& harvest);

// What follows a completed contact phase: the question "采集信息已完成 /
// 是否导出" (with the companies not fetched) and the export when "提示导出" is
// checked, else their note if any. Also asked once at the end of a window's
// batch, over the window's list.
void after_contact_phase(Harvest& harvest);

}  // namespace lanyi
