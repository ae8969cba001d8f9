// lanyi-window: the window program. It takes the whole command line of
// lanyi-harvester, which becomes this program when it opens its window.
#include <QApplication>

#include "app/program.h"
#include "app/session_window.h"
#include "qt/chinese_qt_texts.h"
#include "qt/qt_window.h"

namespace lanyi {
namespace {

int run_qt_window(const CommandLine& cmd, int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets the desktop match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("lanyi-harvester"));
    install_chinese_qt_texts(app);
    QtWindow window;
    return run_session_window(cmd, window, [&] { return app.exec(); }, [&] { app.quit(); });
}

}  // namespace
}  // namespace lanyi

int main(int argc, char** argv) { return lanyi::run_program(argc, argv, lanyi::run_qt_window); }
