// The program's icon, drawn at start-up in 64, 32 and 16 pixels, and drawn
// at build time into the icon files that are installed with the program.
#pragma once

#include <QIcon>
#include <QImage>

namespace lanyi {

// The icon at any size in pixels; needs no application object, any thread.
QImage app_icon_image(int size);

// Call on the GUI thread (it makes QPixmaps).
QIcon app_icon();

}  // namespace lanyi
