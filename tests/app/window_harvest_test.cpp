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

#include "app/harvest_session.h"
#include "demo_harvest.h"
#include "qt_test_support.h"
#include "qt/main_window.h"
#include "qt/qt_window.h"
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

}  // namespace
}  // namespace lanyi
