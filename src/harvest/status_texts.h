// The texts of the status bar's ten parts, built from the harvest figures.
// Pure functions: callable from any thread. The fixed Chinese pieces are
// converted to GBK once and kept in function-local statics.
#pragma once

#include <array>
#include <cstdint>

#include "harvest/harvest.h"
#include "harvest/window.h"
#include "text/gbk_text.h"

namespace lanyi {

// The parts refresh_status writes: Keyword through State.
inline constexpr int kFigureParts = static_cast<int>(StatusPart::State) + 1;

// One consistent reading of what the figure parts show.
struct StatusFigures {
    SearchInputs inputs;
    HarvestFigures counters;
    HarvestState state = HarvestState::Idle;
};

// The figure parts, in part order.
std::array<GbkText, kFigureParts> status_texts(const StatusFigures& figures);
// All ten parts as a new window shows them: the texts of empty inputs, zero
// counters and the idle state, and an empty elapsed part.
std::array<GbkText, kStatusParts> initial_status_texts();
// The elapsed part while a harvest runs: the seconds with their fraction, then "秒".
GbkText elapsed_text(std::uint32_t elapsed_ms);
// The elapsed part when a phase starts.
const GbkText& starting_text();

}  // namespace lanyi
