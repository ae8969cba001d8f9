// The result list's context menu over a Qt view (harvest/list_menu_actions.h).
// GUI thread; the actions run there.
#pragma once

#include "harvest/list_menu_actions.h"

class QTableView;

namespace lanyi {

void add_list_menu(QTableView& view, ListMenuActions actions);

}  // namespace lanyi
