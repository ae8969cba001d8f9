// The result list's context menu: the retry and the pace, reached without
// changing the window's layout.
#include <QAction>
#include <QInputDialog>
#include <QTableView>
#include <gtest/gtest.h>

#include <optional>

#include "qt_test_support.h"

namespace lanyi::test {
namespace {

struct ListMenuTest : ::testing::Test {
    ListMenuTest() {
        view = window.widget()->list_view();
        window.set_list_menu({.retry_failed = [this] { ++retries; },
                              .pace = [this] { return pace; },
                              .set_pace = [this](double rate) { set_to = rate; }});
        show_active(window);
    }
    QAction* action(const char* name) { return view->findChild<QAction*>(QString::fromUtf8(name)); }

    QtWindow window;
    QTableView* view = nullptr;
    int retries = 0;
    double pace = 2.5;
    std::optional<double> set_to;
};

TEST_F(ListMenuTest, TheListOffersTheRetryAndThePace) {
    EXPECT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (QAction* a : view->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("重新采集失败项"), QString::fromUtf8("采集速度…")}));

    action("retry_failed_action")->trigger();
    EXPECT_EQ(retries, 1);
}

TEST_F(ListMenuTest, ThePaceDialogShowsTheCapAndSetsTheOneAccepted) {
    struct Case {
        bool accept;
        std::optional<double> expected;
    };
    for (const Case& c : {Case{true, 0.5}, Case{false, std::nullopt}}) {
        set_to.reset();
        std::optional<double> shown;
        DialogAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->doubleValue();
            dialog->setDoubleValue(0.5);
            if (c.accept) dialog->accept();
            else dialog->reject();
        });
        action("pace_action")->trigger();
        EXPECT_TRUE(answerer.answered());
        EXPECT_EQ(shown, 2.5);
        EXPECT_EQ(set_to, c.expected);
    }
}

}  // namespace
}  // namespace lanyi::test
