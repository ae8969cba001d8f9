// Over the Qt window: the question before a list that was never exported
// goes, and what the export says once it has written the file.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "export/export_csv.h"
#include "harvest/clock.h"
#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "qt_test_support.h"
#include "support/fake_fetcher.h"

namespace lanyi::test {
namespace {

TEST(ListGuardTest, AsksBeforeAnUnexportedListGoesAndSaysWhatTheExportWrote) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("五金.csv"));
    QtWindow window;
    testing_support::FakeFetcher network;
    SteadyClock clock;
    Harvest harvest(window, network, clock);
    window.show_list(harvest.list());
    harvest.set_inputs({gbk("五金"), GbkText(), gbk("广东省:广州市")});
    int searches = 0;
    HarvestEvents events(harvest, PhaseActions{.start_companies = [&] { ++searches; },
                                               .export_list = [&] { export_csv(harvest); }});
    window.set_events(&events);
    show_active(window);
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));

    QStringList questions, messages;
    QString proposed;
    DialogAnswerer answerer(
        [&](QWidget* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                // Typed into the name box, as a user would.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                proposed = name->text();
                name->setText(path);
                QMetaObject::invokeMethod(files, "accept");
            } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                if (box->icon() == QMessageBox::Question) {
                    questions << box->text();
                    box->button(QMessageBox::No)->click();
                } else {
                    messages << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            }
        },
        DialogAnswerer::Every);

    // Esc, the close box and a new search each ask; No keeps the list.
    QTest::keyClick(window.widget(), Qt::Key_Escape);
    window.widget()->close();
    window.widget()->button(Button::StartCompanies)->click();
    const QString question = QStringLiteral("列表中有未导出的结果，确定退出吗？");
    EXPECT_EQ(questions, (QStringList{question, question, question}));
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(window.widget()->isVisible());
    EXPECT_FALSE(window.closing());
    EXPECT_EQ(harvest.list().row_count(), 1);

    window.widget()->button(Button::Export)->click();
    EXPECT_EQ(proposed, QStringLiteral("五金-广东省_广州市-.csv"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("已导出 1 条到 ") + path});
    EXPECT_TRUE(QFile::exists(path));

    // Exported: nothing is asked any more.
    window.widget()->button(Button::StartCompanies)->click();
    EXPECT_EQ(searches, 1);
    QTest::keyClick(window.widget(), Qt::Key_Escape);
    EXPECT_EQ(questions.size(), 3);
    EXPECT_TRUE(window.closing());
    EXPECT_FALSE(window.widget()->isVisible());
}

}  // namespace
}  // namespace lanyi::test
