#include "app/window_entry.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QTableView>

#include <chrono>
#include <memory>
#include <unordered_set>
#include <cstdio>
#include <type_traits>
#include <thread>
#include <unistd.h>

#include "app/network.h"
#include "app/phase_actions.h"
#include "app/run_setup.h"
#include "app/window_journals.h"
#include "export/known_ids.h"
#include "journal/journal_place.h"
#include "search/company_search.h"
#include "text/text_ops.h"
#include "qt/chinese_qt_texts.h"
#include "qt/main_window.h"
#include "qt/qt_window.h"
#include "ui/harvest_events.h"

namespace lanyi {
namespace {

// What the layout has no room for lives in the list's context menu: fetching
// again what the last harvest of the inputs typed could not get, and the cap
// on requests a second.
void add_list_menu(QtWindow& window, WindowJournals& journals, Network& network) {
    QTableView* view = window.widget()->list_view();
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* retry = new QAction(QString::fromUtf8("重新采集失败项"), view);
    QObject::connect(retry, &QAction::triggered, view, [&window, &journals] {
        if (!journals.retry_failed())
            window.show_message(gbk("没有这个搜索的采集记录，或正在采集"), gbk("重新采集失败项"));
    });
    auto* pace = new QAction(QString::fromUtf8("采集速度…"), view);
    QObject::connect(pace, &QAction::triggered, view, [view, &network] {
        bool ok = false;
        const double rate = QInputDialog::getDouble(view, QString::fromUtf8("采集速度"),
                                                    QString::fromUtf8("每秒最多请求数（0 为不限）："),
                                                    network.rate(), 0, 1000, 1, &ok);
        if (ok) network.set_rate(rate);
    });
    view->addAction(retry);
    view->addAction(pace);
}

int run_window(const CommandLine& cmd, int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets the desktop match the window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("lanyi-harvester"));
    install_chinese_qt_texts(app);
    Network network(cmd);
    if (!network.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", network.error().c_str());
        return 3;
    }

    std::shared_ptr<std::unordered_set<std::string>> known;
    for (const std::string& path : cmd.known) {
        if (!known) known = std::make_shared<std::unordered_set<std::string>>();
        std::string error;
        if (!read_known_ids(path, *known, error)) {
            std::fprintf(stderr, "lanyi-harvester: --known: %s\n", error.c_str());
            return 2;
        }
    }

    QtWindow window;
    SteadyClock clock;
    Harvest harvest(window, network.fetcher(), clock, site_config(cmd));
    // Each search keeps its journal; the start offers to go on with one.
    WindowJournals journals(harvest, journal_folder(), known);
    PhaseActions actions = make_phase_actions(harvest);
    actions.start_companies = [&] {
        journals.before_search();
        start_company_search(harvest);
    };
    harvest.phase_ended = [&journals](Phase phase) {
        if (phase == Phase::Contacts) journals.finished();
    };
    HarvestEvents events(harvest, std::move(actions));
    window.set_events(&events);
    window.set_on_closed([&] {
        // Closing ends this process only: every fetch ends at once, workers
        // take no new item, and the threads are joined below. Should anything
        // still hang, the process ends anyway a few seconds later.
        network.abort();
        harvest.jobs.set_stop();
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(5));
            _exit(0);
        }).detach();
        app.quit();
    });
    add_list_menu(window, journals, network);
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
