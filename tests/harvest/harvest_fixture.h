// A harvest on a headless window with an empty fetcher and a hand-set clock,
// its events routed as the application routes them (no phase actions).
#pragma once

#include <gtest/gtest.h>

#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "harvest/headless_window.h"
#include "support/fake_clock.h"
#include "support/fake_fetcher.h"
#include "support/gbk_printer.h"

namespace lanyi {

class HarvestTest : public testing::Test {
protected:
    HarvestTest() { window.set_events(&events); }
    ~HarvestTest() override { window.set_events(nullptr); }

    // A harvest as a phase start leaves it.
    void make_running() {
        harvest.state = HarvestState::Running;
        window.set_button_enabled(Button::StartCompanies, false);
        window.set_button_enabled(Button::StartContacts, false);
    }

    HeadlessWindow window;
    testing_support::FakeFetcher fetcher;
    testing_support::FakeClock clock;
    Harvest harvest{window, fetcher, clock};
    HarvestEvents events{harvest, PhaseActions{}};
};

}  // namespace lanyi
