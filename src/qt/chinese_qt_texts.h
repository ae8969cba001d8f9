// The window's own texts are Chinese; the buttons of message boxes and the
// save dialog are Qt's, English unless Qt's own Chinese translation is loaded.
#pragma once

class QCoreApplication;

namespace lanyi {

// Loads Qt's Chinese translation into app (the translator lives as long as
// app). False when the translation is not installed: Qt's texts stay English.
// GUI thread, once, before the first dialog.
bool install_chinese_qt_texts(QCoreApplication& app);

}  // namespace lanyi
