// End-to-end in the window: on Qt's offscreen platform, from the click on
// "开始采集公司" to the exported file, against the demo site on loopback.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/session/harvest_session.h"
#include "app/session/session_window.h"
#include "demo_harvest.h"
#include "presenter/form.h"
#include "presenter/window_texts.h"
#include "qt/main_window.h"
#include "qt/qt_window.h"
#include "qt_test_support.h"
#include "support/qt_wait.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using namespace testing_support;

template <class T>
T* control(QtWindow& window, const char* name) {
    T* found = window.widget()->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A whole harvest in a sanitizer build may take a while.
constexpr int kHarvestLimitMs = 60000;

TEST(WindowHarvest, ButtonClickToExportedFile) {
    DemoSiteOptions options;
    options.companies = 70;
    options.seed = 11;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    ScratchDir scratch;
    const std::string out = scratch.file("window.csv");

    CommandLine cmd;
    cmd.proxy = "127.0.0.1:" + std::to_string(site.port());
    QtWindow window;
    auto session = std::make_unique<HarvestSession>(cmd, window);
    window.show_list(session->harvest().list());
    window.set_events(&session->events());
    window.show();

    // The user types a keyword and a region, requires a mobile, and asks to
    // confirm before the contact phase.
    QTest::keyClicks(control<QLineEdit>(window, "编辑框_关键词"), "led");
    control<QLineEdit>(window, "编辑框_地址")->insert(QString::fromUtf8("广东省：广州市"));
    control<QCheckBox>(window, "选择框_手机")->setChecked(true);
    control<QCheckBox>(window, "选择框_采集确认")->setChecked(true);

    // Answers every dialog the harvest opens, and any that one of them opens
    // in turn: Yes to the questions, the save dialog with our file, OK to the
    // export's message.
    std::vector<std::string> asked;
    test::DialogAnswerer answerer(
        [&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked.push_back(box->text().toStdString());
                box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                asked.push_back("save");
                // Typed into the name box, as a user would: selectFile() leaves
                // that box as it is once it has the keyboard focus, and the file
                // would go to the proposed folder instead.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(QString::fromStdString(out));
                QMetaObject::invokeMethod(dialog, "accept");
            }
        },
        test::DialogAnswerer::Every);

    QPushButton* start = control<QPushButton>(window, "按钮_开始公司");
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_FALSE(start->isEnabled());  // running

    std::vector<CsvRow> rows;
    ASSERT_TRUE(wait_until([&] { return read_export(out, rows); }, kHarvestLimitMs)) << "no file exported";
    ASSERT_TRUE(wait_until([&] { return start->isEnabled(); }, kHarvestLimitMs));  // idle again
    ASSERT_TRUE(wait_until([&] { return asked.size() >= 4; }));

    const RequiredFields required{.mobile = true};
    const auto predicted = predicted_rows(site.directory(), "led", "广东省:广州市", "", required);
    EXPECT_EQ(rows_by_id(rows), predicted);
    EXPECT_EQ(asked, (std::vector<std::string>{"采集公司已完成\r\n是否开始采集信息",
                                               "采集信息已完成\r\n是否导出", "save",
                                               "已导出 " + std::to_string(predicted.size()) + " 条到 " + out}));
    // The list on screen is the list exported.
    EXPECT_EQ(window.widget()->list_view()->model()->rowCount(), static_cast<int>(predicted.size()));
    EXPECT_EQ(gbk_to_utf8(window.status_part(StatusPart::State)), "状态:未开始");
    EXPECT_EQ(gbk_to_utf8(window.status_part(StatusPart::Valid)), "有效" + std::to_string(predicted.size()) + "条");

    window.set_events(nullptr);
    session.reset();  // ends the fetches and joins the harvest's threads before the window goes
}

// The list menu's batch dialog: a line at fault is refused with its number;
// then two searches run one after the other into the one list, each company
// once, by the window's settings (a mobile required). The question before
// the contact phase, checked, is not asked within the batch; the export
// question comes once, at its end, and the file has each row's search
// after its address. The title says which search runs.
TEST(WindowHarvest, TheBatchDialogRunsTwoSearchesIntoOneListAndAsksAtTheEnd) {
    DemoSiteOptions options;
    options.companies = 60;
    options.seed = 7;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    ScratchDir scratch;
    const std::string out = scratch.file("batch.csv");

    CommandLine cmd;
    cmd.proxy = "127.0.0.1:" + std::to_string(site.port());
    QtWindow window;
    auto session = std::make_unique<HarvestSession>(cmd, window);
    connect_session_window(window, *session);
    window.show();
    control<QCheckBox>(window, "选择框_手机")->setChecked(true);
    control<QCheckBox>(window, "选择框_采集确认")->setChecked(true);
    QStringList titles;
    QObject::connect(window.widget(), &QWidget::windowTitleChanged, [&](const QString& title) { titles << title; });

    const char* const typed[] = {"led\t广东省:广州市\n\t广东省:深圳市\n", "led\t广东省:广州市\n照明\t广东省:广州市\n"};
    int batch_dialogs = 0;
    std::vector<std::string> asked;
    test::DialogAnswerer answerer(
        [&](QWidget* modal) {
            if (modal->objectName() == QString::fromUtf8(kBatchDialog.name)) {
                ASSERT_LT(batch_dialogs, 2);
                modal->findChild<QPlainTextEdit*>(QStringLiteral("batch_text"))
                    ->setPlainText(QString::fromUtf8(typed[batch_dialogs++]));
                modal->findChild<QCheckBox*>(QStringLiteral("batch_source_columns"))->setChecked(true);
                modal->findChild<QPushButton*>(QStringLiteral("batch_start"))->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked.push_back(box->text().toStdString());
                box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                asked.push_back("save");
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(out));
                QMetaObject::invokeMethod(dialog, "accept");
            }
        },
        test::DialogAnswerer::Every);

    window.widget()->list_view()->findChild<QAction*>(QStringLiteral("batch_action"))->trigger();
    EXPECT_EQ(batch_dialogs, 2);
    std::vector<CsvRow> rows;
    ASSERT_TRUE(wait_until([&] { return read_csv_file(out, rows); }, kHarvestLimitMs)) << "no file exported";
    ASSERT_TRUE(wait_until([&] { return !session->presenter().batch_running(); }, kHarvestLimitMs));
    ASSERT_TRUE(wait_until([&] { return titles.size() >= 3; }));

    const RequiredFields required{.mobile = true};
    const auto led = predicted_rows(site.directory(), "led", "广东省:广州市", "", required);
    const auto lighting = predicted_rows(site.directory(), "照明", "广东省:广州市", "", required);
    std::map<std::string, CsvRow> expected = led;
    expected.insert(lighting.begin(), lighting.end());
    ASSERT_LT(expected.size(), led.size() + lighting.size()) << "no company found twice";

    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), (CsvRow{"序", "ID", "公司名", "联系人", "手机", "电话", "传真", "邮箱", "QQ", "地址",
                                    "搜索词", "地区", "过滤词"}));
    rows.erase(rows.begin());
    std::map<std::string, CsvRow> found;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CsvRow& row = rows[i];
        ASSERT_EQ(row.size(), 13u);
        EXPECT_EQ(row[0], std::to_string(i + 1));
        const CsvRow source(row.end() - 3, row.end());
        EXPECT_EQ(source, (CsvRow{led.count(row[1]) ? "led" : "照明", "广东省:广州市", ""})) << row[1];
        row.resize(10);
        found.emplace(row[1], row);
    }
    EXPECT_EQ(rows.size(), found.size()) << "a company listed twice";
    EXPECT_EQ(rows_by_id(rows), expected);
    EXPECT_EQ(window.widget()->list_view()->model()->rowCount(), static_cast<int>(expected.size()));

    EXPECT_EQ(asked, (std::vector<std::string>{batch_refused_text("line 2: no keyword"),
                                               "采集信息已完成\r\n是否导出", "save",
                                               "已导出 " + std::to_string(expected.size()) + " 条到 " + out}));
    const QString caption = QString::fromUtf8(kWindowCaption);
    EXPECT_EQ(titles, (QStringList{caption + QString::fromUtf8("  任务 1/2"), caption + QString::fromUtf8("  任务 2/2"),
                                   caption}));
    EXPECT_NE(gbk_to_utf8(window.status_part(StatusPart::Keyword)).find("照明"), std::string::npos);

    window.set_events(nullptr);
    session.reset();
}

// What the user set in the window is there again in the next one: the check
// boxes, the boxes, the pace and the last export's folder. The very first
// window has its own defaults; the command line's values win for their run
// and are not remembered.
TEST(WindowSettings, SurviveARestartOfTheWindow) {
    ScratchDir scratch;
    const std::string path = scratch.file("config/settings.ini");
    const auto open = [&](const CommandLine& cmd, const auto& body) {
        SettingsKeeper keeper(path);
        QtWindow window;
        HarvestSession session(cmd, window);
        connect_session_window(window, session, {}, &keeper);
        window.show();
        apply_settings(cmd, window, session, keeper);
        body(*window.widget(), session);
        window.set_events(nullptr);
    };
    open(CommandLine(), [&](MainWindow& w, HarvestSession&) {
        EXPECT_EQ(w.edit(EditBox::Threads)->text(), QStringLiteral("10"));
        EXPECT_TRUE(w.check(CheckBox::PromptExport)->isChecked());
        EXPECT_FALSE(w.check(CheckBox::RequireMobile)->isChecked());
        QTest::mouseClick(w.check(CheckBox::PromptExport), Qt::LeftButton);
        QTest::mouseClick(w.check(CheckBox::RequireMobile), Qt::LeftButton);
        w.edit(EditBox::Threads)->selectAll();
        QTest::keyClicks(w.edit(EditBox::Threads), "25");
        w.edit(EditBox::Keyword)->insert(QString::fromUtf8("灯具"));
        w.edit(EditBox::Region)->insert(QString::fromUtf8("广东省:广州市"));
    });
    // The pace and the export's folder reach the keeper from the list menu
    // and the export's outcome; here straight.
    {
        SettingsKeeper keeper(path);
        keeper.pace_changed(2.5);
        keeper.exported(scratch.file("导出/led.csv"));
    }
    open(CommandLine(), [&](MainWindow& w, HarvestSession& session) {
        EXPECT_EQ(w.edit(EditBox::Threads)->text(), QStringLiteral("25"));
        EXPECT_EQ(w.edit(EditBox::Keyword)->text(), QString::fromUtf8("灯具"));
        EXPECT_EQ(w.edit(EditBox::Region)->text(), QString::fromUtf8("广东省:广州市"));
        EXPECT_FALSE(w.check(CheckBox::PromptExport)->isChecked());
        EXPECT_TRUE(w.check(CheckBox::RequireMobile)->isChecked());
        // And the harvest goes by them.
        const HarvestSettings& settings = session.harvest().settings;
        EXPECT_EQ(settings.threads.load(), 25);
        EXPECT_FALSE(settings.prompt_export.load());
        EXPECT_TRUE(settings.required(ContactField::Mobile));
        EXPECT_EQ(settings.keyword(), utf8_to_gbk("灯具"));
        EXPECT_EQ(session.pace(), 2.5);
        EXPECT_EQ(settings.export_folder(), scratch.file("导出"));
    });
    CommandLine threads_given;
    threads_given.threads = "5";
    open(threads_given, [&](MainWindow& w, HarvestSession&) {
        EXPECT_EQ(w.edit(EditBox::Threads)->text(), QStringLiteral("5"));
    });
    open(CommandLine(), [&](MainWindow& w, HarvestSession&) {
        EXPECT_EQ(w.edit(EditBox::Threads)->text(), QStringLiteral("25"));
    });
}

}  // namespace
}  // namespace lanyi
