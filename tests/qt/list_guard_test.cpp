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
#include "export/export_format.h"
#include "harvest/clock.h"
#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "presenter/window_presenter.h"
#include "qt/qt_text.h"
#include "text/code_page.h"
#include "qt_test_support.h"
#include "support/fake_fetcher.h"

namespace lanyi::test {
namespace {

TEST(ListGuardTest, AsksBeforeAnUnexportedListGoesAndSaysWhatTheExportWrote) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A non-ASCII file name; the export's report checked later has to carry it back unchanged.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("五金.csv"));
    QtWindow window;
    testing_support::FakeFetcher network;
    SteadyClock clock;
    Harvest harvest(window, network, clock);
    window.show_list(harvest.list());
    harvest.set_inputs({gbk("五金"), GbkText(), gbk("广东省:广州市")});
    // Counts runs of the search; it stays 0 as long as the question is answered No.
    int searches = 0;
    HarvestEvents events(harvest, PhaseActions{.start_companies = [&] { ++searches; },
                                               .export_list = [&] { export_csv(harvest); }});
    WindowPresenter presenter(window, harvest, events);
    window.set_events(&presenter);
    show_active(window);
    // The row is added once the window is shown; one row that was never exported is what makes
    // each way out ask first.
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));

    QStringList questions, messages;
    QString proposed;
    DialogAnswerer answerer(
        [&](QWidget* dialog) {
            // The file dialog's name box is found by its object name; the name it proposes is
            // recorded before the typed path replaces it.
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                // Typed into the name box, as a user would.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                proposed = name->text();
                name->setText(path);
                QMetaObject::invokeMethod(files, "accept");
            } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                // Question-icon boxes are the guard's questions and are refused; any other box is
                // the export's report and is acknowledged.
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
    // Question texts are held in GBK and turned into UTF-8 so they can be compared with what the
    // boxes showed.
    const auto words = [](Question q) { return QString::fromStdString(gbk_to_utf8(question_text(q))); };
    // Esc and the close box each give the Close question, then the search button gives NewSearch,
    // in that order.
    EXPECT_EQ(questions, (QStringList{words(Question::Close), words(Question::Close), words(Question::NewSearch)}));
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(window.widget()->isVisible());
    EXPECT_FALSE(window.closing());
    EXPECT_EQ(harvest.list().row_count(), 1);

    window.widget()->button(Button::Export)->click();
    // From inputs "五金", empty, "广东省:广州市": the fields are joined with "-", the colon becomes "_",
    // and the empty last field leaves "-" before ".csv".
    EXPECT_EQ(proposed, QStringLiteral("五金-广东省_广州市-.csv"));
    // The report counts the single row and names the path that was typed.
    EXPECT_EQ(messages, QStringList{QStringLiteral("已导出 1 条到 ") + path});
    EXPECT_TRUE(QFile::exists(path));

    // Exported: nothing is asked any more.
    window.widget()->button(Button::StartCompanies)->click();
    EXPECT_EQ(searches, 1);
    QTest::keyClick(window.widget(), Qt::Key_Escape);
    // Still three: once the list has been exported, Esc closes without asking.
    EXPECT_EQ(questions.size(), 3);
    EXPECT_TRUE(window.closing());
    // The presenter is declared after the window, so it is destroyed first; detaching it keeps the
    // window from calling into it afterwards.
    window.set_events(nullptr);
    EXPECT_FALSE(window.widget()->isVisible());
}

// Choosing a type puts its extension on the proposed name; a name accepted
// with the other type's extension is saved under the chosen one's, with that
// type's bytes: never a workbook under ".csv".
TEST(ListGuardTest, TheSavedFileTypeMatchesItsName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtWindow window;
    testing_support::FakeFetcher network;
    SteadyClock clock;
    Harvest harvest(window, network, clock);
    window.show_list(harvest.list());
    // A keyword with two empty fields gives the base name "led--".
    harvest.set_inputs({GbkText("led"), GbkText(), GbkText()});
    HarvestEvents events(harvest, PhaseActions{.export_list = [&] { export_csv(harvest); }});
    WindowPresenter presenter(window, harvest, events);
    window.set_events(&presenter);
    show_active(window);
    harvest.list().append_company(GbkText("a1"), gbk("甲公司"));

    const struct {
        ExportFormat type;
        const char* proposed;  // once the type is chosen
        const char* typed;
        const char* written;
        const char* starts_with;
    } cases[] = {
        {ExportFormat::Xlsx, "led--.xlsx", "a.csv", "a.xlsx", "PK"},
        {ExportFormat::CsvGbk, "led--.csv", "b.xlsx", "b.csv", "\xD0\xF2"},  // "序" in GBK
        {ExportFormat::Xlsx, "led--.xlsx", "c", "c.xlsx", "PK"},
    };
    // All cases share one window, list and row, so each export follows the type chosen in the case
    // before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QString proposed;
        DialogAnswerer answerer(
            [&](QWidget* dialog) {
                if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                    const QString type = to_qstring(export_file_type(c.type));
                    files->selectNameFilter(type);
                    emit files->filterSelected(type);  // as the user's pick
                    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(name, nullptr);
                    proposed = name->text();
                    name->setText(QDir(folder.path()).filePath(QString::fromUtf8(c.typed)));
                    QMetaObject::invokeMethod(files, "accept");
                } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                    box->button(QMessageBox::Ok)->click();
                }
            },
            DialogAnswerer::Every);
        window.widget()->button(Button::Export)->click();
        EXPECT_EQ(proposed, QString::fromUtf8(c.proposed));
        QFile file(QDir(folder.path()).filePath(QString::fromUtf8(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // "PK" is the zip signature that every xlsx workbook starts with.
        EXPECT_TRUE(file.read(2).startsWith(QByteArray(c.starts_with)));
        // The name as typed must not be left on disk unless it is the written name, as with "c"
        // against "c.xlsx".
        EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QString::fromUtf8(c.typed))) &&
                     QString::fromUtf8(c.typed) != QString::fromUtf8(c.written));
        // The chosen type is kept in the harvest's settings for the next export.
        EXPECT_EQ(harvest.settings.export_format.load(), c.type);
    }
    window.set_events(nullptr);
}

}  // namespace
}  // namespace lanyi::test
