// Over the Win32 window: the question before a list that was never exported
// goes, the save dialog the export offers, and what the export says once it
// has written the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "export/export_csv.h"
#include "harvest/clock.h"
#include "harvest/harvest.h"
#include "harvest/harvest_events.h"
#include "presenter/window_presenter.h"
#include "support/fake_fetcher.h"
#include "temp_dir.h"
#include "text/wide_text.h"
#include "win32/win32_window.h"
#include "window_driver.h"

namespace lanyi {
namespace {

using testing_support::WindowDriver;
using namespace std::chrono_literals;

std::wstring asked(Question question) { return L"question: " + gbk_to_wide(question_text(question)); }

// The window over a harvest whose search only counts its starts and whose
// export is the real one, with `rows` rows in its list.
struct GuardRig {
    explicit GuardRig(int rows, SearchInputs inputs = {}) {
        window.show_list(harvest.list());
        harvest.set_inputs(std::move(inputs));
        window.set_events(&presenter);
        window.show();
        for (int i = 0; i < rows; ++i) harvest.list().append_company(GbkText("a" + std::to_string(i)), gbk("甲公司"));
    }
    ~GuardRig() { window.set_events(nullptr); }

    bool shown() const { return IsWindow(window.handle()) && IsWindowVisible(window.handle()); }

    Win32Window window;
    testing_support::FakeFetcher network;
    SteadyClock clock;
    Harvest harvest{window, network, clock};
    int searches = 0;
    HarvestEvents events{harvest, PhaseActions{.start_companies = [this] { ++searches; },
                                               .export_list = [this] { export_csv(harvest); }}};
    WindowPresenter presenter{window, harvest, events};
};

std::wstring windows_path(const std::string& path) {
    std::wstring wide = utf8_to_wide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// Esc, the close box and a new search each ask; No keeps the window and the
// list. The export proposes a name Windows can hold and says what it wrote;
// from then on nothing is asked.
TEST(Win32ListGuard, AsksBeforeAnUnexportedListGoesAndSaysWhatTheExportWrote) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.path() + "/五金.csv";
    GuardRig rig(1, {gbk("五金/灯具"), GbkText("\"led\""), gbk("广东省:广州市")});
    WindowDriver driver(rig.window, 60s);
    driver.answer = [](const std::wstring&) { return IDNO; };
    driver.save_path = utf8_to_wide(path);
    bool kept = false;
    int searches_before_export = -1;
    driver.run({
        [&] { driver.post_key(Win32Window::kListId, VK_ESCAPE); },
        [&] { driver.close(); },
        [&] { driver.post_click(Button::StartCompanies); },
        [&] {
            kept = rig.shown() && !rig.window.closing() && rig.harvest.list().row_count() == 1;
            searches_before_export = rig.searches;
            driver.post_click(Button::Export);
        },
        [&] { driver.post_click(Button::StartCompanies); },
        [&] { driver.post_key(Win32Window::kListId, VK_ESCAPE); },
    });
    EXPECT_FALSE(driver.timed_out);
    EXPECT_TRUE(kept);
    EXPECT_EQ(searches_before_export, 0);
    const std::vector<std::wstring> expected = {
        asked(Question::Close),
        asked(Question::Close),
        asked(Question::NewSearch),
        L"save: 五金_灯具-广东省_广州市-_led_.csv",
        L"message: 已导出 1 条到 " + windows_path(path),
    };
    EXPECT_EQ(driver.dialogs, expected);
    EXPECT_TRUE(std::filesystem::exists(testing_support::utf8(path)));
    EXPECT_EQ(rig.searches, 1);
    EXPECT_TRUE(rig.window.closing());
}

// Yes lets the list go: the window closes, or the new search starts.
TEST(Win32ListGuard, YesLetsTheListGo) {
    const struct {
        const char* name;
        std::function<void(WindowDriver&)> ask;
        bool closes;
    } cases[] = {
        {"Esc", [](WindowDriver& d) { d.post_key(Win32Window::kListId, VK_ESCAPE); }, true},
        {"close box", [](WindowDriver& d) { d.close(); }, true},
        {"new search", [](WindowDriver& d) { d.post_click(Button::StartCompanies); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardRig rig(2);
        WindowDriver driver(rig.window, 30s);
        driver.run({[&] { c.ask(driver); },
                    [&] {
                        if (!c.closes) driver.close();  // asks again: Yes
                    }});
        EXPECT_FALSE(driver.timed_out);
        std::vector<std::wstring> expected{asked(c.closes ? Question::Close : Question::NewSearch)};
        if (!c.closes) expected.push_back(asked(Question::Close));
        EXPECT_EQ(driver.dialogs, expected);
        EXPECT_EQ(rig.searches, c.closes ? 0 : 1);
        EXPECT_TRUE(rig.window.closing());
    }
}

// Nothing to lose: nothing is asked.
TEST(Win32ListGuard, AnEmptyListGoesWithoutAQuestion) {
    GuardRig rig(0);
    WindowDriver driver(rig.window, 30s);
    driver.run({[&] { driver.post_click(Button::StartCompanies); },
                [&] { driver.post_key(Win32Window::kListId, VK_ESCAPE); }});
    EXPECT_FALSE(driver.timed_out);
    EXPECT_TRUE(driver.dialogs.empty()) << driver.dialogs.front();
    EXPECT_EQ(rig.searches, 1);
    EXPECT_TRUE(rig.window.closing());
}

// A name typed without an extension, or with the other type's, gets the one
// of the file type chosen in the dialog, and the file is of that type.
TEST(Win32ListGuard, ATypedNameGetsTheChosenTypesExtension) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const struct {
        int type;  // in the dialog's list; -1: the one offered
        const char* typed;
        const char* written;
        ExportFormat format;
        const char* starts_with;
    } cases[] = {
        {-1, "offered", "offered.csv", ExportFormat::CsvGbk, "\xD0\xF2"},  // "序" in GBK
        {2, "workbook", "workbook.xlsx", ExportFormat::Xlsx, "PK"},
        {1, "utf8", "utf8.csv", ExportFormat::CsvUtf8, "\xEF\xBB"},  // the byte-order mark
        // The other type's extension gives way to the chosen type's: never a
        // workbook under ".csv".
        {2, "typed.csv", "typed.xlsx", ExportFormat::Xlsx, "PK"},
        {0, "back.xlsx", "back.csv", ExportFormat::CsvGbk, "\xD0\xF2"},
    };
    GuardRig rig(1);
    WindowDriver driver(rig.window, 60s);
    std::vector<std::function<void()>> actions;
    std::vector<ExportFormat> formats;  // the export type of the settings after each
    for (const auto& c : cases) {
        actions.push_back([&] {
            driver.save_type = c.type;
            driver.save_path = utf8_to_wide(dir.path() + "/" + c.typed);
            driver.post_click(Button::Export);
        });
        actions.push_back([&] { formats.push_back(rig.harvest.settings.export_format.load()); });
    }
    actions.push_back([&] { driver.close(); });
    driver.run(std::move(actions));
    EXPECT_FALSE(driver.timed_out);

    ASSERT_EQ(formats.size(), std::size(cases));
    for (std::size_t i = 0; i < formats.size(); ++i) EXPECT_EQ(formats[i], cases[i].format) << cases[i].typed;
    for (const auto& c : cases) {
        const std::string written = dir.path() + "/" + c.written;
        std::ifstream file(testing_support::utf8(written), std::ios::binary);
        std::string start(2, '\0');
        file.read(start.data(), 2);
        EXPECT_TRUE(file) << written;
        EXPECT_EQ(start.substr(0, std::char_traits<char>::length(c.starts_with)), c.starts_with) << written;
        const std::wstring told = L"message: 已导出 1 条到 " + windows_path(written);
        EXPECT_NE(std::find(driver.dialogs.begin(), driver.dialogs.end(), told), driver.dialogs.end()) << written;
    }
}

}  // namespace
}  // namespace lanyi
