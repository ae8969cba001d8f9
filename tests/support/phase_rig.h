// A harvest over a headless window, a fake fetcher and a standing clock, with
// a record of how its phases ended. The phases are not chained: each test
// starts the phase it tests.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_clock.h"
#include "support/fake_fetcher.h"
#include "support/gbk_printer.h"
#include "text/code_page.h"
#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "harvest/headless_window.h"

namespace lanyi::testing_support {

struct PhaseRig {
    HeadlessWindow window;
    FakeFetcher fetcher;
    FakeClock clock;
    Harvest harvest{window, fetcher, clock};
    // The window's boxes and check boxes reach the settings as in a real one.
    HarvestEvents events{harvest, PhaseActions{}};

    PhaseRig() {
        window.set_events(&events);
        harvest.phase_ended = [this](const PhaseOutcome& o) { record(o); };
    }
    ~PhaseRig() { window.set_events(nullptr); }

    void record(const PhaseOutcome& o) {
        std::lock_guard lock(mutex_);
        ended_.push_back(o);
    }

    // How often the phase ended with `end` (by default: ran to its end).
    int ended(Phase p, PhaseEnd end = PhaseEnd::Completed) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(ended_.begin(), ended_.end(), [&](const PhaseOutcome& o) {
            return o.phase == p && o.end == end;
        }));
    }
    std::vector<PhaseOutcome> outcomes() {
        std::lock_guard lock(mutex_);
        return ended_;
    }
    // Waits for every thread the harvest started, and those they started.
    void settle() { harvest.jobs.join_all(); }

    int questions() {
        int n = 0;
        for (const auto& d : window.dialogs()) n += d.kind == HeadlessWindow::DialogKind::Question;
        return n;
    }
    int messages() {
        int n = 0;
        for (const auto& d : window.dialogs()) n += d.kind == HeadlessWindow::DialogKind::Message;
        return n;
    }
    std::string cell(int row, int column) { return gbk_to_utf8(list().get_cell(row, column)); }
    ResultList& list() { return harvest.list(); }

private:
    std::mutex mutex_;
    std::vector<PhaseOutcome> ended_;
};

}  // namespace lanyi::testing_support
