// Workers writing the window while the GUI thread runs: the list and status
// bar catch up, and nothing touches a widget off the GUI thread.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/fake_fetcher.h"
#include "qt_test_support.h"
#include "text/text_ops.h"
#include "harvest/clock.h"
#include "harvest/harvest.h"
#include "harvest/harvest_control.h"
#include "harvest/harvest_events.h"
#include "harvest/result_list.h"

namespace lanyi::test {
namespace {

// Reads the label text straight from the widget, not through QtWindow::status_part, so the
// assertions check what the screen shows once the GUI thread has applied the queued updates.
QString status_text(QtWindow& window, int part) { return window.widget()->status_label(part)->text(); }

TEST(ThreadingTest, WorkersFillTheListAndStatusWhileTheGuiRuns) {
    // Drops the warnings collected so far, so the check at the end of this test sees only warnings
    // raised while it ran.
    clear_qt_warnings();
    ResultList list;
    QtWindow window(&list);
    RecordingEvents events(&window);
    window.set_events(&events);
    window.show();
    QTableView* view = window.widget()->list_view();

    constexpr int kRows = 10000;
    constexpr int kWriters = 4;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWriters; ++w) {
        workers.emplace_back([&, w] {
            // The four writers split the rows by stride: writer w appends i = w, w+4, w+8 and so
            // on. Each index from 0 to 9999 is appended exactly once, so the list must end with
            // kRows rows.
            for (int i = w; i < kRows; i += kWriters) {
                list.append_company(GbkText("c" + std::to_string(i)), gbk("澜驿公司"));
                window.set_status_part(StatusPart::Processed, gbk("第") + int_to_gbk(i) + gbk("条"));
                // i % kStatusParts cycles through every part, so all four workers race on each
                // status label, not only on Processed.
                window.set_status_part(StatusPart(i % kStatusParts), int_to_gbk(i));
                if (i % 100 == 0) {
                    // Every hundredth row flips the button and the timer together. For example, i
                    // = 200 gives (2) % 2 == 0, so the button is enabled with period 10; i = 300
                    // disables it with period 0. The reads that follow run off the GUI thread as
                    // well.
                    window.set_button_enabled(Button::StartCompanies, (i / 100) % 2 == 0);
                    window.set_timer_period((i / 100) % 2 == 0 ? 10 : 0);
                    (void)window.status_part(StatusPart::State);
                    (void)window.is_button_enabled(Button::Stop);
                    (void)window.timer_period();
                }
            }
            // Counted only after a worker's last append, so finished == kWriters means every row
            // is already in the list.
            ++finished;
        });
    }
    // Meanwhile the user keeps selecting rows.
    ASSERT_TRUE(wait_until([&] {
        // While the rows arrive, the GUI thread keeps selecting the middle row, so selection
        // changes interleave with model updates. The predicate is true only once all writers have
        // finished.
        if (view->model()->rowCount() > 0) view->selectRow(view->model()->rowCount() / 2);
        return finished.load() == kWriters;
    }, 60000));
    for (auto& t : workers) t.join();

    // One thread writes the final values after every writer has joined. These are the last writes,
    // so the window must settle on them rather than on any worker's value.
    std::thread last([&] {
        for (int part = 0; part < kStatusParts; ++part)
            window.set_status_part(StatusPart(part), GbkText("final " + std::to_string(part)));
        window.set_button_enabled(Button::StartCompanies, true);
        window.set_timer_period(0);
    });
    last.join();

    // The view's model may lag behind the list, so this waits until all 10000 rows have reached
    // the view.
    ASSERT_TRUE(wait_until([&] { return view->model()->rowCount() == kRows; }, 60000));
    for (int part = 0; part < kStatusParts; ++part)
        ASSERT_TRUE(wait_until([&] { return status_text(window, part) == QStringLiteral("final %1").arg(part); }))
            << part;
    EXPECT_TRUE(window.widget()->button(Button::StartCompanies)->isEnabled());
    EXPECT_EQ(window.timer_period(), 0);
    // A short pause lets any still-queued updates run before the last row's cells are read.
    QTest::qWait(100);
    // The last row's name shows the GBK text decoded. Its number is kRows, so rows are numbered
    // from 1.
    EXPECT_EQ(view->model()->index(kRows - 1, kColName).data().toString(), QStringLiteral("澜驿公司"));
    EXPECT_EQ(view->model()->index(kRows - 1, kColNumber).data().toString(),
              QString::number(kRows));
    // A Qt warning that mentions threads would show that a widget or timer was touched off the GUI
    // thread.
    for (const QString& warning : qt_warnings())
        EXPECT_FALSE(warning.contains(QStringLiteral("thread"), Qt::CaseInsensitive))
            << warning.toStdString();
}

TEST(ThreadingTest, StatusShowsTheHarvestFiguresAndStopReturnsToIdle) {
    QtWindow window;
    testing_support::FakeFetcher network;
    SteadyClock clock;
    Harvest harvest(window, network, clock);
    window.show_list(harvest.list());
    HarvestEvents events(harvest, PhaseActions{});
    window.set_events(&events);
    show_active(window);

    // The three inputs fill parts 0 to 2 in this order: keyword, filter word, region, as the
    // expected texts below show.
    harvest.set_inputs({gbk("五金"), gbk("配件"), gbk("广东省:广州市")});
    harvest.counters.pages = 12;
    harvest.counters.total = 356;
    harvest.counters.processed = 120;
    harvest.counters.filtered = 3;
    harvest.counters.valid = 117;
    harvest.state = HarvestState::Running;
    // The worker does what a harvest thread would: it disables both start buttons and refreshes
    // the status from the counters.
    std::thread worker([&] {
        window.set_button_enabled(Button::StartCompanies, false);
        window.set_button_enabled(Button::StartContacts, false);
        item_timer_check(harvest);  // starts the elapsed timer
        refresh_status(harvest);
    });
    worker.join();

    // Parts 3 to 7 come from the counters set above (12, 356, 120, 3, 117). Part 8 reads "已开始"
    // because the state is Running. Part 0 begins with a space.
    const char* expected[] = {" 关键字:五金", "过滤字:配件", "地址:广东省:广州市", "共12页", "共356条",
                              "第120条",     "过滤3条",     "有效117条",          "状态:已开始"};
    for (int part = 0; part < 9; ++part)
        ASSERT_TRUE(wait_until([&] { return status_text(window, part) == QString::fromUtf8(expected[part]); }))
            << part << ": " << status_text(window, part).toStdString();
    ASSERT_TRUE(wait_until([&] { return !status_text(window, 9).isEmpty(); }));  // the elapsed time ticks
    EXPECT_TRUE(status_text(window, 9).endsWith(QStringLiteral("秒")));

    // The click goes through the real button and HarvestEvents to the harvest. Stop must bring
    // back the idle state text, a zero timer period and both start buttons enabled.
    QTest::mouseClick(window.widget()->button(Button::Stop), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return status_text(window, 8) == QStringLiteral("状态:未开始"); }));
    EXPECT_EQ(window.timer_period(), 0);
    EXPECT_TRUE(window.widget()->button(Button::StartCompanies)->isEnabled());
    EXPECT_TRUE(window.widget()->button(Button::StartContacts)->isEnabled());
}

}  // namespace
}  // namespace lanyi::test
