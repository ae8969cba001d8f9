// lanyi-window: the window program. It takes the whole command line of
// lanyi-harvester, which becomes this program when it opens its window.
#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "app/session/session_window.h"
#include "qt/chinese_qt_texts.h"
#include "qt/qt_window.h"

namespace lanyi {
namespace {

// Set while Qt connects to the display: a fatal message then means there is
// no display to show the window on.
std::atomic<bool> opening_display{false};
QtMessageHandler qt_handler = nullptr;

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && opening_display.load()) {
        std::fprintf(stderr,
                     "lanyi-harvester: the window cannot be opened: no display (%s)\n"
                     "(--headless harvests without it)\n",
                     qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::_Exit(3);
    }
    if (qt_handler) qt_handler(type, context, message);
}

int run_qt_window(const CommandLine& cmd, int argc, char** argv) {
    qt_handler = qInstallMessageHandler(on_qt_message);
    opening_display = true;
    QApplication app(argc, argv);
    opening_display = false;
    // Lets the desktop match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("lanyi-harvester"));
    install_chinese_qt_texts(app);
    QtWindow window;
    return run_session_window(cmd, window, [&] { return app.exec(); }, [&] { app.quit(); });
}

}  // namespace
}  // namespace lanyi

int main(int argc, char** argv) { return lanyi::run_program(argc, argv, lanyi::run_qt_window); }
