// The longest stall of the GUI thread while the window runs a whole harvest
// (company search, then the contact phase) with many workers.
//
// A precise heartbeat timer on the GUI thread notes the gap between its
// ticks; the longest gap, from the click on "开始采集公司" to the end of the
// contact phase, is the longest time the window could not answer the user.
//
//   gui_stall_bench --proxy HOST:PORT [--threads N] [--keyword K] [--region R]
//                   [--heartbeat-ms 5] [--limit-s 900] [--list-stalls-ms MS]
//   gui_stall_bench --idle-s S [--heartbeat-ms 5] [--list-stalls-ms MS]
//
// --idle-s is the control: the same window and heartbeat for S seconds with
// nothing to do, so the longest gap is what the machine alone costs (on a
// shared virtual machine a CPU can be taken away for tens of milliseconds).
// Beside each gap's length it prints the GUI thread's CPU time in that gap
// and its time runnable but waiting for a CPU (on a virtual machine the
// time the host stops the whole guest is charged to whatever was running,
// so either can overcount). --list-stalls-ms also prints each gap longer
// than MS as it happens, with when it ended: the machine's own stalls show
// as a rhythm the harvest does not have.
//
// longest_run_on_cpu_ms is the most CPU time the GUI thread used within one
// gap: the longest stretch of the window's own work without a return to its
// event loop (a host stop while it runs is charged to it as well).
//
// Prints "name: value" lines. Runs on any Qt platform; the benchmark script
// uses offscreen. Exit status 1 when the harvest did not end within the limit.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <time.h>

#include "app/session/harvest_session.h"
#include "qt/main_window.h"
#include "qt/qt_window.h"
#include "text/code_page.h"

namespace {

struct Options {
    std::string proxy;
    std::string threads = "50";
    std::string keyword = "led";
    std::string region = "广东省:广州市";
    int heartbeat_ms = 5;
    int limit_s = 900;
    int idle_s = 0;
    int list_stalls_ms = 0;  // print every gap longer than this; 0: none
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--proxy") o.proxy = value;
        else if (name == "--threads") o.threads = value;
        else if (name == "--keyword") o.keyword = value;
        else if (name == "--region") o.region = value;
        else if (name == "--heartbeat-ms") o.heartbeat_ms = std::max(1, std::atoi(value.c_str()));
        else if (name == "--limit-s") o.limit_s = std::max(1, std::atoi(value.c_str()));
        else if (name == "--idle-s") o.idle_s = std::max(1, std::atoi(value.c_str()));
        else if (name == "--list-stalls-ms") o.list_stalls_ms = std::max(0, std::atoi(value.c_str()));
        else return false;
    }
    return argc % 2 == 1 && (!o.proxy.empty() || o.idle_s > 0);
}

template <class T>
T* control(lanyi::QtWindow& window, const char* name) {
    return window.widget()->findChild<T*>(QString::fromUtf8(name));
}

// CPU time of the calling thread: a stall the GUI thread spent working is
// the window's own doing; one spent off the CPU is the scheduler or a lock.
std::chrono::nanoseconds thread_cpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Time the calling thread has spent runnable but waiting for a CPU, from the
// kernel's scheduler statistics (zero where they are not kept).
std::chrono::nanoseconds thread_run_delay() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return {};
    unsigned long long run = 0, delay = 0;
    const int got = std::fscanf(f, "%llu %llu", &run, &delay);
    std::fclose(f);
    return std::chrono::nanoseconds(got == 2 ? delay : 0);
}

}  // namespace

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: gui_stall_bench --proxy HOST:PORT [--threads N] [--keyword K] "
                             "[--region R] [--heartbeat-ms MS] [--limit-s S] [--list-stalls-ms MS]\n"
                             "       gui_stall_bench --idle-s S [--heartbeat-ms MS] [--list-stalls-ms MS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps a journal per search in the user's data folder; in a
    // folder of the run's own, no journal of an earlier run asks to resume.
    char data_home[] = "/tmp/lanyi-gui-bench-XXXXXX";
    if (!::mkdtemp(data_home)) {
        std::perror("gui_stall_bench: data folder");
        return 1;
    }
    ::setenv("XDG_DATA_HOME", data_home, 1);
    QApplication app(argc, argv);

    lanyi::CommandLine cmd;
    cmd.proxy = options.proxy;
    lanyi::QtWindow window;
    auto session = std::make_unique<lanyi::HarvestSession>(cmd, window);
    window.show_list(session->harvest().list());
    window.set_events(&session->events());
    std::atomic<bool> contacts_done{false};
    session->set_observer([&](const lanyi::PhaseOutcome& outcome) {
        if (outcome.phase == lanyi::Phase::Contacts) contacts_done.store(true);
    });
    window.show();

    window.set_edit_text(lanyi::EditBox::Keyword, lanyi::utf8_to_gbk(options.keyword));
    window.set_edit_text(lanyi::EditBox::Region, lanyi::utf8_to_gbk(options.region));
    window.set_edit_text(lanyi::EditBox::Threads, lanyi::utf8_to_gbk(options.threads));
    control<QCheckBox>(window, "选择框_手机")->setChecked(true);
    control<QCheckBox>(window, "选择框_采集确认")->setChecked(false);
    control<QCheckBox>(window, "选择框_导出提示")->setChecked(false);
    QPushButton* start = control<QPushButton>(window, "按钮_开始公司");

    Clock::time_point began;
    Clock::duration longest{0};
    Clock::time_point longest_ended;
    std::chrono::nanoseconds longest_cpu{0};
    std::chrono::nanoseconds longest_run_delay{0};
    std::chrono::nanoseconds last_run_delay{0};
    std::chrono::nanoseconds longest_run_on_cpu{0};
    long long beats = 0;
    Clock::time_point last;
    std::chrono::nanoseconds last_cpu{0};
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const std::chrono::nanoseconds cpu = thread_cpu();
        const std::chrono::nanoseconds run_delay = thread_run_delay();
        if (options.list_stalls_ms > 0 && now - last > std::chrono::milliseconds(options.list_stalls_ms))
            std::printf("stall: %.1f ms, %.1f ms on the CPU, %.1f ms waiting for one, ended at %.3f s\n",
                        std::chrono::duration<double, std::milli>(now - last).count(),
                        std::chrono::duration<double, std::milli>(cpu - last_cpu).count(),
                        std::chrono::duration<double, std::milli>(run_delay - last_run_delay).count(),
                        std::chrono::duration<double>(now - began).count());
        if (now - last > longest) {
            longest = now - last;
            longest_ended = now;
            longest_cpu = cpu - last_cpu;
            longest_run_delay = run_delay - last_run_delay;
        }
        longest_run_on_cpu = std::max(longest_run_on_cpu, cpu - last_cpu);
        last_run_delay = run_delay;
        last = now;
        last_cpu = cpu;
        ++beats;
    });

    bool finished = false;
    // Qt's quit closes the window first, and the window asks before an
    // unexported list goes: without its events it goes without a question.
    const auto quit = [&] {
        window.set_events(nullptr);
        app.quit();
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (contacts_done.load() && start->isEnabled()) {
            finished = true;
            quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, quit);

    // The user clicks on a window already drawn: its first layout and paint
    // (fonts loaded and all) are not part of the harvest.
    QCoreApplication::processEvents();
    began = Clock::now();
    QTimer::singleShot(0, [&] {
        last = Clock::now();
        last_cpu = thread_cpu();
        last_run_delay = thread_run_delay();
        heartbeat.start(options.heartbeat_ms);
        if (options.idle_s > 0) {
            QTimer::singleShot(options.idle_s * 1000, [&] {
                finished = true;
                quit();
            });
            return;
        }
        watch.start(20);
        limit.start(options.limit_s * 1000);
        start->click();
    });
    app.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    heartbeat.stop();

    std::printf("longest_stall_ms: %.3f\n", std::chrono::duration<double, std::milli>(longest).count());
    std::printf("longest_stall_cpu_ms: %.3f\n", std::chrono::duration<double, std::milli>(longest_cpu).count());
    std::printf("longest_stall_waiting_for_cpu_ms: %.3f\n",
                std::chrono::duration<double, std::milli>(longest_run_delay).count());
    std::printf("longest_stall_ended_at_s: %.3f\n", std::chrono::duration<double>(longest_ended - began).count());
    std::printf("longest_run_on_cpu_ms: %.3f\n",
                std::chrono::duration<double, std::milli>(longest_run_on_cpu).count());
    std::printf("gui_thread_cpu_s: %.3f\n", std::chrono::duration<double>(thread_cpu()).count());
    std::printf("heartbeats: %lld\n", beats);
    std::printf("heartbeat_ms: %d\n", options.heartbeat_ms);
    std::printf("rows: %d\n", session->harvest().list().row_count());
    std::printf("seconds: %.3f\n", seconds);
    std::printf("finished: %s\n", finished ? "yes" : "no");

    window.set_events(nullptr);
    session.reset();  // ends the fetches and joins the harvest's threads before the window goes
    std::error_code ignored;
    std::filesystem::remove_all(data_home, ignored);
    return finished ? 0 : 1;
}
