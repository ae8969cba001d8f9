// End-to-end in the window: on Qt's offscreen platform, from the click on
// "开始采集公司" to the exported file, against the demo site on loopback.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "app/session/harvest_session.h"
#include "app/session/session_window.h"
#include "demo_harvest.h"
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
