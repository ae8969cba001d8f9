// The batch dialog of the list's context menu, built from the presenter's
// form (kBatchDialog): 开始 hands the searches and the check box to
// `start`; what it refuses is said with a message, and the dialog stays.
// GUI thread; modal over `parent`.
#pragma once

#include "harvest/list_menu_actions.h"

class QWidget;

namespace lanyi {

void run_batch_dialog(QWidget* parent, const ListMenuActions& actions);

}  // namespace lanyi
