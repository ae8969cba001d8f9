// The list's context menu on the Win32 window: the retry, the pace and the batch,
// reached with a right click on a row and chosen as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harvest/result_list.h"
#include "win32/pace_dialog.h"
#include "win32/win32_window.h"
#include "window_driver.h"

namespace lanyi {
namespace {

using testing_support::WindowDriver;
using namespace std::chrono_literals;

const std::wstring kMenu = L"menu: 重新采集失败项|采集速度…|批量采集…";

struct MenuRig {
    MenuRig() {
        list.append_company(GbkText("a1"), gbk("甲公司"));
        window.show_list(list);
        window.set_list_menu({.retry_failed = [this] { ++retries; },
                              .pace = [this] { return pace; },
                              .set_pace = [this](double rate) { paces_set.push_back(rate); }});
        window.show();
    }

    ResultList list;
    Win32Window window;
    int retries = 0;
    double pace = 2.5;
    std::vector<double> paces_set;
};

TEST(Win32ListMenu, TheListOffersTheRetryThePaceAndTheBatch) {
    MenuRig rig;
    WindowDriver driver(rig.window, 30s);
    int retries_after_choice = -1;
    driver.run({
        [&] {
            driver.menu_choice = L"重新采集失败项";
            driver.post_list_menu(0);
        },
        [&] {
            retries_after_choice = rig.retries;
            driver.menu_choice.clear();  // dismissed
            driver.post_list_menu(0);
        },
        [&] { driver.close(); },
    });
    EXPECT_FALSE(driver.timed_out);
    EXPECT_EQ(driver.dialogs, (std::vector<std::wstring>{kMenu, kMenu}));
    EXPECT_EQ(retries_after_choice, 1);
    EXPECT_EQ(rig.retries, 1);
    EXPECT_TRUE(rig.paces_set.empty());
}

// The dialog shows the cap; OK sets the number typed, a number it refuses
// says so and leaves the dialog up, Cancel sets nothing.
TEST(Win32ListMenu, ThePaceDialogShowsTheCapAndSetsTheOneAccepted) {
    const wchar_t* const refused = L"message: 请输入 0 到 1000 之间的数，最多一位小数。";
    const struct {
        std::vector<std::wstring> typed;
        std::vector<std::wstring> seen;  // after the menu
        std::optional<double> set;
    } cases[] = {
        {{L"12.5"}, {L"pace: 2.5"}, 12.5},
        {{L"2000", L"0"}, {L"pace: 2.5", refused, L"pace: 2000"}, 0.0},
        {{}, {L"pace: 2.5"}, std::nullopt},
    };
    for (const auto& c : cases) {
        MenuRig rig;
        WindowDriver driver(rig.window, 30s);
        driver.menu_choice = L"采集速度…";
        driver.pace_typed.assign(c.typed.begin(), c.typed.end());
        driver.run({[&] { driver.post_list_menu(0); }, [&] { driver.close(); }});
        EXPECT_FALSE(driver.timed_out);
        std::vector<std::wstring> expected{kMenu};
        expected.insert(expected.end(), c.seen.begin(), c.seen.end());
        EXPECT_EQ(driver.dialogs, expected);
        EXPECT_EQ(rig.paces_set, c.set ? std::vector<double>{*c.set} : std::vector<double>{});
    }
}

}  // namespace
}  // namespace lanyi
