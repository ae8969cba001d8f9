// What the result list's context menu does, as each window's menu offers it
// (the layout has no room for these):
//   "重新采集失败项"  fetches again what the last harvest of the search texts
//                    typed could not get;
//   "采集速度…"       asks for the cap on requests a second (0: none).
// The actions run on the window's own thread; an empty one does nothing.
#pragma once

#include <functional>

namespace lanyi {

struct ListMenuActions {
    std::function<void()> retry_failed;
    std::function<double()> pace;
    std::function<void(double requests_per_second)> set_pace;
};

}  // namespace lanyi
