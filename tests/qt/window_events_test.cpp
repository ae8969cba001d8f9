// Events the user raises (buttons, Esc, the close box, double clicks), the
// elapsed timer, the selection, the status parts, the clipboard and URLs.
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qt_test_support.h"
#include "harvest/result_list.h"

namespace lanyi::test {
namespace {

// The list is declared before the window and the window before the events, so each exists before
// the member that takes its address and is destroyed after it.
class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Events are set before show_active so that the creation event is recorded.
        // ShowRaisesWindowCreatedOnce depends on this.
        window.set_events(&events);
        window.set_on_closed([this] { ++closed; });
        show_active(window);
    }
    QTableView* view() { return window.widget()->list_view(); }
    // Appends rows "id0" to "id{n-1}", all named "name", so a second call repeats ids. It then
    // waits until the view's model has caught up with the list's row count.
    void add_rows(int n) {
        for (int i = 0; i < n; ++i) list.append_company(GbkText("id" + std::to_string(i)), GbkText("name"));
        ASSERT_TRUE(wait_until([&] { return view()->model()->rowCount() == list.row_count(); }));
    }

    ResultList list;
    QtWindow window{&list};
    RecordingEvents events{&window};
    int closed = 0;
};

TEST_F(WindowEventsTest, ShowRaisesWindowCreatedOnce) { EXPECT_EQ(events.created, 1); }

TEST_F(WindowEventsTest, EachButtonRaisesItsOwnClick) {
    // Six buttons are numbered 0 through Export. Each click must be reported once, with its own
    // value and in click order.
    for (int i = 0; i <= static_cast<int>(Button::Export); ++i)
        QTest::mouseClick(window.widget()->button(Button(i)), Qt::LeftButton);
    ASSERT_EQ(events.buttons.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(events.buttons[i], Button(i));
}

TEST_F(WindowEventsTest, DisabledButtonRaisesNothing) {
    // The worker disables the button. is_button_enabled answers at once, while the widget changes
    // only when the GUI thread runs the queued update, hence the wait below.
    std::thread worker([&] { window.set_button_enabled(Button::StartCompanies, false); });
    worker.join();
    EXPECT_FALSE(window.is_button_enabled(Button::StartCompanies));
    QPushButton* button = window.widget()->button(Button::StartCompanies);
    ASSERT_TRUE(wait_until([&] { return !button->isEnabled(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(events.buttons.empty());
    // Set from the GUI thread, the change reaches the widget at once, with no wait.
    window.set_button_enabled(Button::StartCompanies, true);
    EXPECT_TRUE(button->isEnabled());
}

// Enter in the keyword, region or filter box is the click on "开始采集公司",
// none while that button is disabled; in the other boxes it is nothing.
TEST_F(WindowEventsTest, EnterInASearchBoxStartsTheCompanySearch) {
    for (const EditBox box : {EditBox::Keyword, EditBox::Region, EditBox::Filter})
        QTest::keyClick(window.widget()->edit(box), Qt::Key_Return);
    EXPECT_EQ(events.buttons, std::vector<Button>(3, Button::StartCompanies));
    events.buttons.clear();
    // Return in the threads box and Enter in the timeout box raise nothing.
    QTest::keyClick(window.widget()->edit(EditBox::Threads), Qt::Key_Return);
    QTest::keyClick(window.widget()->edit(EditBox::Timeout), Qt::Key_Enter);
    window.set_button_enabled(Button::StartCompanies, false);
    ASSERT_TRUE(wait_until([&] { return !window.widget()->button(Button::StartCompanies)->isEnabled(); }));
    QTest::keyClick(window.widget()->edit(EditBox::Keyword), Qt::Key_Enter);
    EXPECT_TRUE(events.buttons.empty());
}

TEST_F(WindowEventsTest, EachCheckBoxChangeRaisesItsEvent) {
    QCheckBox* box = window.widget()->check(CheckBox::RequireMobile);
    // The click lands 4 pixels from the left edge, on the box's indicator. Setting the state from
    // code afterwards also raises an event, so three changes are recorded.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    box->setChecked(false);
    // A change event fires here, so StrongMobile must start out checked.
    window.widget()->check(CheckBox::StrongMobile)->setChecked(false);
    ASSERT_EQ(events.checks.size(), 3u);
    EXPECT_EQ(events.checks[0].box, CheckBox::RequireMobile);
    EXPECT_TRUE(events.checks[0].checked);
    EXPECT_EQ(events.checks[1].box, CheckBox::RequireMobile);
    EXPECT_FALSE(events.checks[1].checked);
    EXPECT_EQ(events.checks[2].box, CheckBox::StrongMobile);
    EXPECT_FALSE(events.checks[2].checked);
}

// How the window is asked to close; each way closes it the same.
struct CloseCase {
    // Printed by SCOPED_TRACE, so a failure names the way of closing.
    const char* name;
    // Performs that way of closing on the given window.
    std::function<void(QtWindow&)> act;
};

// Each way of closing asks may_close first: refused, the window stays as it
// was; allowed, it closes.
TEST_F(WindowEventsTest, EscAndTheCloseBoxAskThenCloseTheWindow) {
    // Each case gets a fresh window, so closing one cannot affect the next case or the fixture's
    // window.
    const CloseCase cases[] = {
        {"Esc on the window", [](QtWindow& w) { QTest::keyClick(w.widget(), Qt::Key_Escape); }},
        {"Esc in an edit box",
         [](QtWindow& w) { QTest::keyClick(w.widget()->edit(EditBox::Keyword), Qt::Key_Escape); }},
        {"Esc in the list",
         [](QtWindow& w) { QTest::keyClick(w.widget()->list_view(), Qt::Key_Escape); }},
        {"Esc on a check box",
         [](QtWindow& w) { QTest::keyClick(w.widget()->check(CheckBox::RequireQQ), Qt::Key_Escape); }},
        {"close box", [](QtWindow& w) { w.widget()->close(); }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QtWindow w;
        RecordingEvents e(&w);
        int closes = 0;
        w.set_events(&e);
        w.set_on_closed([&] { ++closes; });
        show_active(w);
        // Refused: may_close is asked once, yet no close request is sent, on_closed does not run
        // and the window stays shown.
        e.allow_close = false;
        c.act(w);
        EXPECT_EQ(e.close_asks, 1);
        EXPECT_EQ(e.close_requests, 0);
        EXPECT_EQ(closes, 0);
        EXPECT_TRUE(w.widget()->isVisible());
        EXPECT_FALSE(w.closing());

        // Allowed: the same action asks again (two asks in all), then sends one close request,
        // runs on_closed once and hides the window.
        e.allow_close = true;
        c.act(w);
        EXPECT_EQ(e.close_asks, 2);
        EXPECT_EQ(e.close_requests, 1);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(w.widget()->isVisible());
        EXPECT_TRUE(w.closing());
    }
}

TEST_F(WindowEventsTest, ClosedWindowRaisesNoMoreEvents) {
    window.close();
    // A second close is ignored: exactly one close request and one on_closed call.
    window.close();
    EXPECT_EQ(events.close_requests, 1);
    EXPECT_EQ(closed, 1);
    // After closing, neither a button click nor an edit change is reported.
    window.widget()->button(Button::Stop)->click();
    window.set_edit_text(EditBox::Threads, GbkText("5"));
    EXPECT_TRUE(events.buttons.empty());
    EXPECT_TRUE(events.edits.empty());
}

TEST_F(WindowEventsTest, OtherKeysDoNotClose) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F1})
        QTest::keyClick(window.widget(), key);
    EXPECT_EQ(events.close_requests, 0);
    EXPECT_TRUE(window.widget()->isVisible());
    EXPECT_TRUE(events.buttons.empty());  // no default button
}

// The event names the row under the pointer: -1 on blank space.
TEST_F(WindowEventsTest, LeftDoubleClickAnywhereInTheList) {
    add_rows(2);
    QWidget* viewport = view()->viewport();
    // The centre of row 1, column 2: a point on the second row.
    const QPoint on_row = view()->visualRect(view()->model()->index(1, 2)).center();
    // A double click's first press selects the row, as a real mouse does.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, on_row);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, on_row);
    ASSERT_EQ(events.double_clicked_rows.size(), 1u);
    EXPECT_EQ(events.double_clicked_rows[0], 1);
    // A point 20 pixels in and 10 above the viewport's bottom lies below both rows, so the event
    // names row -1.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 10));
    EXPECT_EQ(events.double_clicked_rows, (std::vector<int>{1, -1}));
    // A right-button double click is not reported.
    QTest::mouseDClick(viewport, Qt::RightButton, {}, on_row);
    EXPECT_EQ(events.double_clicked_rows.size(), 2u);
}

TEST_F(WindowEventsTest, SelectionFollowsTheSelectedCompany) {
    EXPECT_EQ(window.selected_row(), -1);
    add_rows(5);
    // Selects "id3", the fourth row.
    view()->selectRow(3);
    EXPECT_EQ(window.selected_row(), 3);

    // Rows before it go: the same company stays selected at its new index.
    list.delete_row(0);
    list.delete_row(0);
    // Two deletions at the front move "id3" from index 3 to index 1, and the selection follows it
    // there.
    ASSERT_TRUE(wait_until([&] { return view()->model()->rowCount() == 3; }));
    EXPECT_EQ(window.selected_row(), 1);
    EXPECT_EQ(utf8(list.get_cell(window.selected_row(), kColId)), "id3");
    EXPECT_EQ(view()->columnWidth(kColName), 200);  // a reset keeps the widths

    // The selected row itself goes: nothing is selected.
    list.delete_row(1);
    ASSERT_TRUE(wait_until([&] { return view()->model()->rowCount() == 2; }));
    EXPECT_EQ(window.selected_row(), -1);
}

TEST_F(WindowEventsTest, AppendedRowsKeepTheSelection) {
    add_rows(3);
    view()->selectRow(1);
    // Rows appended after the selected one leave its index at 1.
    add_rows(3);
    EXPECT_EQ(window.selected_row(), 1);
}

// The list shown can be a harvest's, given after the window is made.
TEST_F(WindowEventsTest, ShowListSwitchesToAnotherList) {
    add_rows(2);
    ResultList other;
    other.append_company(GbkText("x1"), GbkText("x"));
    // The view switches to the other list: one row, with the fixture's two rows gone from the
    // view.
    window.show_list(other);
    ASSERT_TRUE(wait_until([&] { return view()->model()->rowCount() == 1; }));
    view()->selectRow(0);
    EXPECT_EQ(window.selected_row(), 0);
    other.append_company(GbkText("x2"), GbkText("x"));
    ASSERT_TRUE(wait_until([&] { return view()->model()->rowCount() == 2; }));
    // A row appended to the new list is shown, and the selection stays on row 0.
    EXPECT_EQ(window.selected_row(), 0);
}

TEST_F(WindowEventsTest, StatusPartsOutsideTheBarChangeNothing) {
    std::vector<QString> before;
    for (int i = 0; i < kStatusParts; ++i) before.push_back(window.widget()->status_label(i)->text());
    // Labels exist for parts 0 to 9. For -1, 10 and 1000 the setter changes no label and the
    // getter returns empty text.
    for (int part : {-1, 10, 1000}) {
        window.set_status_part(StatusPart(part), GbkText("x"));
        EXPECT_TRUE(window.status_part(StatusPart(part)).empty()) << part;
    }
    for (int i = 0; i < kStatusParts; ++i) EXPECT_EQ(window.widget()->status_label(i)->text(), before[i]);
    // Part 9, Elapsed, is the last valid part and does take text.
    window.set_status_part(StatusPart::Elapsed, gbk("正在开始"));
    EXPECT_EQ(window.widget()->status_label(9)->text(), QStringLiteral("正在开始"));
}

TEST_F(WindowEventsTest, TimerPeriodStartsRestartsAndStops) {
    auto* timer = window.widget()->findChild<QTimer*>(QStringLiteral("elapsed_timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());

    // Setting a period starts the timer and counts one start. Setting the same period again is
    // ignored without a restart.
    window.set_timer_period(10);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_EQ(window.timer_starts(), 1);
    window.set_timer_period(10);  // the current period: nothing happens
    EXPECT_EQ(window.timer_starts(), 1);
    // Ticks reach the events, so the timer really runs.
    ASSERT_TRUE(wait_until([&] { return events.ticks >= 3; }));

    // A new period restarts the timer: the start count goes to 2 and the interval to 20.
    window.set_timer_period(20);
    EXPECT_EQ(window.timer_starts(), 2);
    EXPECT_EQ(timer->interval(), 20);

    // A negative period is stored as 0 and stops the timer. A later 0 starts nothing.
    window.set_timer_period(-5);
    EXPECT_EQ(window.timer_period(), 0);
    EXPECT_FALSE(timer->isActive());
    window.set_timer_period(0);
    EXPECT_EQ(window.timer_starts(), 2);
}

TEST_F(WindowEventsTest, TimerSetFromAWorkerRunsOnTheGuiThread) {
    auto* timer = window.widget()->findChild<QTimer*>(QStringLiteral("elapsed_timer"));
    std::thread([&] {
        // The worker reads the new period back at once, while the QTimer starts only when the GUI
        // thread runs the request, hence the wait below.
        window.set_timer_period(10);
        EXPECT_EQ(window.timer_period(), 10);
    }).join();
    ASSERT_TRUE(wait_until([&] { return timer->isActive(); }));
    std::thread([&] { window.set_timer_period(0); }).join();
    ASSERT_TRUE(wait_until([&] { return !timer->isActive(); }));
    // A QTimer started or stopped from a worker would raise a Qt warning that names threads.
    EXPECT_FALSE(qt_warnings().join(' ').contains(QStringLiteral("thread")));
}

TEST_F(WindowEventsTest, ClipboardGetsTheTextFromAnyThread) {
    // The GBK text from a worker reaches the system clipboard as Unicode, with its CRLF line ends
    // kept.
    std::thread([&] { window.set_clipboard(gbk("公司名,手机\r\n澜驿,138\r\n")); }).join();
    ASSERT_TRUE(wait_until(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("公司名,手机\r\n澜驿,138\r\n"); }));
}

// Stands in for the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs that reached the handler, in the order they were opened.
    QList<QUrl> opened;
public slots:
    // The slot name matches the "open" given to setUrlHandler. QDesktopServices::openUrl calls it
    // for each registered scheme.
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(WindowEventsTest, OnlyWebAddressesAreOpened) {
    UrlCatcher catcher;
    // Every scheme, refused ones included, is routed to the catcher, so any URL the window passed
    // on would be seen here.
    for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");

    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.test", "", "http://",
                            "not a url"})
        window.open_url(GbkText(url));
    window.open_url(GbkText("http://acme.shop.lanyi.test/shop/company.html"));
    // open_url works from a worker too.
    std::thread([&] { window.open_url(GbkText("https://acme.shop.lanyi.test/")); }).join();
    ASSERT_TRUE(wait_until([&] { return catcher.opened.size() >= 2; }));
    // A short pause lets any late stray open arrive before the handlers are removed and the count
    // is checked.
    QTest::qWait(50);
    // Removed so that later tests do not route URLs to a catcher that no longer exists.
    for (const char* scheme : {"http", "https", "file", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl("http://acme.shop.lanyi.test/shop/company.html"));
    EXPECT_EQ(catcher.opened[1], QUrl("https://acme.shop.lanyi.test/"));
}

}  // namespace
}  // namespace lanyi::test

#include "window_events_test.moc"
