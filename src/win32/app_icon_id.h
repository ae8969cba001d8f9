// The resource number of the program's icon, shared by the resource script
// that builds it into the program and the window that shows it. The lowest
// number, so that Explorer takes it as the program's icon.
#pragma once

#define LANYI_APP_ICON_ID 1
