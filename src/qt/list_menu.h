// The result list's context menu: what the window's layout has no room for.
//   "重新采集失败项"  fetches again what the last harvest of the search texts
//                    typed could not get;
//   "采集速度…"       asks for the cap on requests a second (0: none).
// GUI thread; the actions run there.
#pragma once

#include <functional>

class QTableView;

namespace lanyi {

struct ListMenuActions {
    std::function<void()> retry_failed;
    std::function<double()> pace;
    std::function<void(double requests_per_second)> set_pace;
};

void add_list_menu(QTableView& view, ListMenuActions actions);

}  // namespace lanyi
