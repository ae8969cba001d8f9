// Routes the window's events to the harvest: what the user types or checks
// into the harvest's settings (with the rules of the threads and time-out
// boxes), the timer, stop, clear and close events to harvest_control.h and
// the list, and the buttons that start a phase or export to the actions the
// application layer supplies (the phases live above this layer). An action
// left empty does nothing.
//
// Holds references: the harvest must outlive this object, and the window must
// stop raising events before either goes. Events arrive on the window's own
// thread; the actions run there too and should return quickly (a phase starts
// its own threads).
#pragma once

#include <functional>

#include "harvest/harvest.h"
#include "harvest/window.h"

namespace lanyi {

struct PhaseActions {
    std::function<void()> start_companies{};          // "开始采集公司"
    std::function<void()> start_contacts{};           // "采集公司信息"
    std::function<void()> export_list{};              // "导出"
    std::function<void(int row)> open_company_page{}; // double click in the list
};

class HarvestEvents : public WindowEvents {
public:
    HarvestEvents(Harvest& harvest, PhaseActions actions);

    void window_created() override;
    void edit_changed(EditBox box, const GbkText& text) override;
    void check_changed(CheckBox box, bool checked) override;
    // Stop ends the harvest; when a phase was running, it reports Stopped.
    void button_clicked(Button button) override;
    void timer_tick() override;
    void list_double_clicked(int row) override;
    // Never refuses: the window asks its own questions first.
    bool may_close() override;
    void close_requested() override;

private:
    // After 清空全部 (all) or 清空信息: the figures of what was cleared go to 0.
    void clear_figures(bool all);

    Harvest& harvest_;
    const PhaseActions actions_;
};

}  // namespace lanyi
