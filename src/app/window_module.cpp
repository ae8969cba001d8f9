#include "app/window_entry.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <type_traits>
#include <thread>
#include <unistd.h>

#include "app/harvest_session.h"
#include "app/run_setup.h"
#include "qt/chinese_qt_texts.h"
#include "qt/qt_window.h"

namespace lanyi {
namespace {

int run_window(const CommandLine& cmd, int argc, char** argv) {
    QApplication app(argc, argv);
    install_chinese_qt_texts(app);
    QtWindow window;
    HarvestSession session(cmd, window);
    if (!session.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", session.error().c_str());
        return 3;
    }
    window.show_list(session.harvest().list());
    window.set_events(&session.events());
    window.set_on_closed([&] {
        // Closing ends this process only: every fetch ends at once, workers
        // take no new item, and the threads are joined below. Should anything
        // still hang, the process ends anyway a few seconds later.
        session.shut_down();
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            _exit(0);
        }).detach();
        app.quit();
    });
    window.show();
    apply_boxes(cmd, window);
    const int status = app.exec();
    window.set_events(nullptr);
    return status;
}

}  // namespace
}  // namespace lanyi

extern "C" __attribute__((visibility("default"))) int lanyi_window_main(const lanyi::CommandLine& cmd, int argc,
                                                                        char** argv) {
    static_assert(std::is_same_v<decltype(&lanyi_window_main), lanyi::WindowEntry>);
    return lanyi::run_window(cmd, argc, argv);
}
