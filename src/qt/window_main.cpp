// lanyi-window: the window program. It takes the whole command line of
// lanyi-harvester, which becomes this program when it opens its window.
#include <QApplication>

#include <cstdio>

#include "app/harvest_session.h"
#include "app/program.h"
#include "app/run_setup.h"
#include "qt/chinese_qt_texts.h"
#include "qt/list_menu.h"
#include "qt/main_window.h"
#include "qt/qt_window.h"

namespace lanyi {
namespace {

int run_qt_window(const CommandLine& cmd, int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets the desktop match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("lanyi-harvester"));
    install_chinese_qt_texts(app);
    QtWindow window;
    HarvestSession session(cmd, window);
    if (!session.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", session.error().c_str());
        return session.error_status();
    }
    window.show_list(session.harvest().list());
    window.set_events(&session.events());
    window.set_on_closed([&] {
        // Every fetch ends at once and workers take no new item; the session
        // joins the harvest's threads once the event loop has returned.
        session.shut_down();
        app.quit();
    });
    add_list_menu(*window.widget()->list_view(),
                  {.retry_failed = [&session] { session.journals().retry_failed(); },
                   .pace = [&session] { return session.pace(); },
                   .set_pace = [&session](double rate) { session.set_pace(rate); }});
    window.show();
    apply_boxes(cmd, window);
    const int status = app.exec();
    window.set_events(nullptr);
    return status;
}

}  // namespace
}  // namespace lanyi

int main(int argc, char** argv) { return lanyi::run_program(argc, argv, lanyi::run_qt_window); }
