// The window's own texts are Chinese; the buttons of message boxes and the
// save dialog are Qt's, which come in Chinese from Qt's own translation, or,
// where that is not installed, from the few words the window carries for
// them (presenter/form.h).
#pragma once

class QCoreApplication;
class QObject;
class QTranslator;

namespace lanyi {

// Loads Qt's Chinese translation into app, or the window's own words for the
// standard buttons when it is not installed (the translators live as long as
// app). True when Qt's translation was loaded. GUI thread, once, before the
// first dialog.
bool install_chinese_qt_texts(QCoreApplication& app);

// The window's own words for Qt's standard buttons, not installed.
QTranslator* built_in_chinese(QObject* parent);

}  // namespace lanyi
