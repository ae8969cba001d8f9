// What the result list's context menu does, as each window's menu offers it
// (the layout has no room for these):
//   "重新采集失败项"  fetches again what the last harvest of the search texts
//                    typed could not get;
//   "采集速度…"       asks for the cap on requests a second (0: none);
//   "批量采集…"       opens the batch dialog, whose 开始 hands its text (one
//                    search a line, UTF-8) and its check box on.
// The actions run on the window's own thread; an empty one does nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lanyi {

// What the batch dialog's 开始 led to: the batch started (the dialog
// closes), or not, with what to say (UTF-8; empty when the user kept the
// list), and the dialog stays.
struct BatchStart {
    bool started = false;
    std::string refused;
};

struct ListMenuActions {
    std::function<void()> retry_failed{};
    std::function<double()> pace{};
    std::function<void(double requests_per_second)> set_pace{};
    std::function<BatchStart(std::string_view searches, bool source_columns)> start_batch{};
};

}  // namespace lanyi
