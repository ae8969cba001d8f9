// The batch dialog of the list's context menu, built from the presenter's
// form (kBatchDialog) at its pixel places: 开始 hands the searches and the
// check box to the actions' start_batch; what it refuses is said with a
// message, and the dialog stays. Tab in the box writes a tab, as a batch
// line needs.
#pragma once

#include <windows.h>

#include "harvest/list_menu_actions.h"

namespace lanyi {

// The controls' identifiers, for tests that fill the dialog in.
inline constexpr int kBatchTextId = 1101;
inline constexpr int kBatchSourceColumnsId = 1102;

// Modal over `owner`, its texts in `font`. The owner's thread.
void run_batch_dialog(HWND owner, HFONT font, const ListMenuActions& actions);

}  // namespace lanyi
