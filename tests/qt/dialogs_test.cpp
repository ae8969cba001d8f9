// Questions, messages and the save dialog, asked from workers as the phases
// ask them, and what becomes of them once the window closes.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTranslator>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "qt/chinese_qt_texts.h"
#include "qt_test_support.h"

namespace lanyi::test {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { show_active(window); }
    void TearDown() override {
        if (worker.joinable()) worker.join();
    }
    // Runs the question on a worker; the result lands in `answer`.
    void ask_from_worker() {
        worker = std::thread([this] {
            answer = window.ask_yes_no(gbk("是否开始采集公司信息?"), gbk("提示")) ? 1 : 0;
        });
    }

    // Asks for a save path from a worker, as the export does, and waits for
    // the answer.
    std::optional<std::string> choose_from_worker(const GbkText& name, const QString& folder) {
        std::optional<std::string> path;
        std::atomic<bool> returned{false};
        worker = std::thread([&] {
            path = window.choose_save_path(name, QFile::encodeName(folder).toStdString(), format);
            returned = true;
        });
        EXPECT_TRUE(wait_until([&] { return returned.load(); })) << "the save dialog did not return";
        worker.join();
        return path;
    }

    QtWindow window;
    std::thread worker;
    std::atomic<int> answer{-1};
    ExportFormat format = ExportFormat::CsvGbk;  // offered to the save dialog, then the type chosen
};

TEST_F(DialogsTest, WorkerQuestionIsAnsweredOnTheGuiThread) {
    for (auto [button, expected] : {std::pair{QMessageBox::Yes, 1}, std::pair{QMessageBox::No, 0}}) {
        answer = -1;
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        DialogAnswerer answerer([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            box->button(button)->click();
        });
        ask_from_worker();
        ASSERT_TRUE(wait_until([&] { return answer.load() != -1; }));
        worker.join();
        EXPECT_EQ(answer.load(), expected);
        EXPECT_EQ(text, QStringLiteral("是否开始采集公司信息?"));
        EXPECT_EQ(caption, QStringLiteral("提示"));
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

TEST_F(DialogsTest, WorkerMessageReturnsOnceClosed) {
    std::atomic<bool> returned{false};
    QString text;
    DialogAnswerer answerer([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        text = box->text();
        EXPECT_FALSE(returned.load());
        box->button(QMessageBox::Ok)->click();
    });
    worker = std::thread([&] {
        window.show_message(gbk("没有采集结果"), gbk("提示"));
        returned = true;
    });
    ASSERT_TRUE(wait_until([&] { return returned.load(); }));
    EXPECT_EQ(text, QStringLiteral("没有采集结果"));
}

// The user switches to the workbook type and types a name without an
// extension: the path gets the type's extension and the type comes back.
TEST_F(DialogsTest, SaveDialogOffersTheFileTypesInTheGivenFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString typed = QDir(folder.path()).filePath(QStringLiteral("五金_广州"));
    const QString workbook = QStringLiteral("Excel 工作簿 (*.xlsx)");
    QString title, directory, selected_filter;
    QStringList filters;
    QString suffix = QStringLiteral("unset");
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool confirms_overwrite = false;
    DialogAnswerer answerer([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        title = files->windowTitle();
        filters = files->nameFilters();
        selected_filter = files->selectedNameFilter();
        suffix = files->defaultSuffix();
        mode = files->acceptMode();
        directory = files->directory().absolutePath();
        confirms_overwrite = !files->testOption(QFileDialog::DontConfirmOverwrite);
        // As the user's pick in the type list does it.
        files->selectNameFilter(workbook);
        emit files->filterSelected(workbook);
        files->selectFile(typed);
        QMetaObject::invokeMethod(files, "accept");
    });
    format = ExportFormat::CsvUtf8;
    const std::optional<std::string> path = choose_from_worker(gbk("五金_广州.csv"), folder.path());
    EXPECT_EQ(title, QStringLiteral("保存采集"));
    EXPECT_EQ(filters, (QStringList{QStringLiteral("CSV (GBK) (*.csv)"), QStringLiteral("CSV UTF-8 (*.csv)"), workbook}));
    EXPECT_EQ(selected_filter, QStringLiteral("CSV UTF-8 (*.csv)"));
    EXPECT_EQ(suffix, QStringLiteral("csv"));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_TRUE(confirms_overwrite);
    EXPECT_EQ(directory, QDir(folder.path()).absolutePath());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(*path)), typed + QStringLiteral(".xlsx"));
    EXPECT_EQ(format, ExportFormat::Xlsx);
}

// A file of the proposed name is already there: the save dialog asks before
// replacing it, from inside its own accept, and comes back on "No".
TEST_F(DialogsTest, SavingOverAnExistingFileAsksFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = QDir(folder.path()).filePath(QStringLiteral("五金_广州.csv"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
    }
    for (const auto reply : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(reply == QMessageBox::Yes ? "Yes" : "No");
        QStringList questions;
        int offers = 0;
        DialogAnswerer answerer(
            [&](QWidget* dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                    questions << box->text();
                    box->button(reply)->click();
                } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                    // The proposed name as it stands the first time; given up on the second.
                    if (++offers == 1)
                        QMetaObject::invokeMethod(files, "accept");
                    else
                        files->reject();
                }
            },
            DialogAnswerer::Every);
        const std::optional<std::string> path = choose_from_worker(gbk("五金_广州.csv"), folder.path());
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains(QStringLiteral("五金_广州.csv"))) << questions[0].toStdString();
        if (reply == QMessageBox::Yes) {
            EXPECT_EQ(offers, 1);
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(*path)), existing);
        } else {
            EXPECT_EQ(offers, 2);
            EXPECT_FALSE(path.has_value());
        }
    }
}

TEST_F(DialogsTest, CancelledSaveDialogGivesNothing) {
    DialogAnswerer answerer([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(choose_from_worker(GbkText("x.csv"), QDir::tempPath()).has_value());
}

// Without Qt's translation the standard buttons still read Chinese.
TEST(ChineseQtTexts, TheBuiltInWordsCoverTheStandardButtons) {
    std::unique_ptr<QTranslator> words(built_in_chinese(nullptr));
    const std::pair<const char*, const char*> cases[] = {
        {"&Yes", "是(&Y)"}, {"&No", "否(&N)"}, {"OK", "确定"}, {"Cancel", "取消"}};
    for (const auto& [english, chinese] : cases)
        EXPECT_EQ(words->translate("QPlatformTheme", english), QString::fromUtf8(chinese)) << english;
    EXPECT_EQ(words->translate("QFileDialog", "&Save"), QString::fromUtf8("保存(&S)"));
    EXPECT_TRUE(words->translate("QPlatformTheme", "not a button").isEmpty());
}

// The window is Chinese throughout: Qt's own parts of its dialogs too.
TEST_F(DialogsTest, DialogButtonsAndLabelsAreChinese) {
    static const bool installed = install_chinese_qt_texts(*QCoreApplication::instance());
    ASSERT_TRUE(installed) << "Qt's Chinese translation is missing (scripts/setup installs it)";

    QStringList box_buttons;
    DialogAnswerer question([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        box_buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    ask_from_worker();
    ASSERT_TRUE(wait_until([&] { return answer.load() != -1; }));
    worker.join();
    ASSERT_EQ(box_buttons.size(), 2);
    EXPECT_TRUE(box_buttons[0].contains(QStringLiteral("是"))) << box_buttons[0].toStdString();
    EXPECT_TRUE(box_buttons[1].contains(QStringLiteral("否"))) << box_buttons[1].toStdString();

    QString accept_text, cancel_text, name_label;
    DialogAnswerer save([&](QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        accept_text = buttons->button(QDialogButtonBox::Save)->text();
        cancel_text = buttons->button(QDialogButtonBox::Cancel)->text();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) name_label = label->text();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    choose_from_worker(GbkText("x.csv"), QDir::tempPath());
    EXPECT_TRUE(accept_text.contains(QStringLiteral("保存"))) << accept_text.toStdString();
    EXPECT_TRUE(cancel_text.contains(QStringLiteral("取消"))) << cancel_text.toStdString();
    EXPECT_TRUE(name_label.contains(QStringLiteral("文件名"))) << name_label.toStdString();
}

TEST_F(DialogsTest, ClosedWindowAnswersAtOnceOnEveryThread) {
    window.close();
    EXPECT_FALSE(window.ask_yes_no(GbkText("q"), GbkText("c")));
    EXPECT_FALSE(window.choose_save_path(GbkText("x.csv"), "/tmp", format).has_value());
    window.show_message(GbkText("m"), GbkText("c"));  // returns without a box
    std::atomic<bool> done{false};
    worker = std::thread([&] {
        EXPECT_FALSE(window.ask_yes_no(GbkText("q"), GbkText("c")));
        EXPECT_FALSE(window.choose_save_path(GbkText("x.csv"), "/tmp", format).has_value());
        window.show_message(GbkText("m"), GbkText("c"));
        done = true;
    });
    worker.join();  // would hang if a worker waited for the closed window
    EXPECT_TRUE(done.load());
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A worker already waiting when the window closes is released with No, and
// its question never pops up afterwards.
TEST_F(DialogsTest, ClosingReleasesAWaitingWorker) {
    ask_from_worker();
    // The question is queued but the GUI thread has not run it yet.
    QThread::msleep(50);
    window.close();
    worker.join();
    EXPECT_EQ(answer.load(), 0);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogsTest, ClosingWhileTheQuestionIsOpenAnswersNo) {
    DialogAnswerer answerer([&](QWidget*) { window.close(); });
    ask_from_worker();
    ASSERT_TRUE(wait_until([&] { return answer.load() != -1; }));
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace lanyi::test
