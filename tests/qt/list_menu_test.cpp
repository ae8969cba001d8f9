// The result list's context menu: the retry, the pace and the batch, reached without
// changing the window's layout.
#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QTableView>
#include <gtest/gtest.h>

#include <optional>

#include "qt_test_support.h"

namespace lanyi::test {
namespace {

// The fixture installs the list menu with callbacks that only record: retries are counted, the
// pace is read from pace, and a pace that gets set lands in set_to.
struct ListMenuTest : ::testing::Test {
    ListMenuTest() {
        view = window.widget()->list_view();
        window.set_list_menu({.retry_failed = [this] { ++retries; },
                              .pace = [this] { return pace; },
                              .set_pace = [this](double rate) { set_to = rate; }});
        show_active(window);
    }
    // Actions are looked up by object name among the view's children.
    QAction* action(const char* name) { return view->findChild<QAction*>(QString::fromUtf8(name)); }

    QtWindow window;
    QTableView* view = nullptr;
    int retries = 0;
    double pace = 2.5;
    std::optional<double> set_to;
};

TEST_F(ListMenuTest, TheListOffersTheRetryThePaceAndTheBatch) {
    // With this policy the view shows its own actions() as the context menu.
    EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (QAction* a : view->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("重新采集失败项"), QString::fromUtf8("采集速度…"),
                                  QString::fromUtf8("批量采集…")}));

    action("retry_failed_action")->trigger();
    EXPECT_EQ(retries, 1);
}

TEST_F(ListMenuTest, ThePaceDialogShowsTheCapAndSetsTheOneAccepted) {
    struct Case {
        const char* typed;
        bool accept;
        std::optional<double> expected;
        int warnings;  // a refused number is said, and the dialog comes again (then cancelled)
    };
    // An accepted 0.5 is set; a cancelled one sets nothing; 1001, 1e3 and 12.25 are each refused
    // with one warning and set nothing.
    for (const Case& c : {Case{"0.5", true, 0.5, 0}, Case{"0.5", false, std::nullopt, 0},
                          Case{"1001", true, std::nullopt, 1}, Case{"1e3", true, std::nullopt, 1},
                          Case{"12.25", true, std::nullopt, 1}}) {
        SCOPED_TRACE(c.typed);
        set_to.reset();
        QStringList shown;
        int warnings = 0;
        DialogAnswerer answerer(
            [&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    ++warnings;
                    box->accept();
                    return;
                }
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                shown << dialog->textValue();
                dialog->setTextValue(QString::fromUtf8(c.typed));
                // Once a warning has been shown, the dialog that comes back is rejected, which
                // ends the loop.
                if (c.accept && warnings == 0) dialog->accept();
                else dialog->reject();
            },
            DialogAnswerer::Every);
        action("pace_action")->trigger();
        EXPECT_TRUE(answerer.answered());
        // The dialog first shows the current pace, 2.5, as the fixture's pace returns it.
        EXPECT_EQ(shown.value(0), QStringLiteral("2.5"));
        EXPECT_EQ(set_to, c.expected);
        EXPECT_EQ(warnings, c.warnings);
    }
}

}  // namespace
}  // namespace lanyi::test
