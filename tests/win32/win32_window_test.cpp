// The Win32 window over a harvest session of the in-process demo pages,
// driven as a user would: from the button to the exported file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/session/harvest_session.h"
#include "app/session/session_window.h"
#include "app/session/settings_keeper.h"
#include "platform/atomic_file.h"
#include "temp_dir.h"
#include "text/code_page.h"
#include "text/wide_text.h"
#include "win32/win32_window.h"
#include "window_driver.h"

namespace lanyi {
namespace {

using testing_support::WindowDriver;
using namespace std::chrono_literals;

CommandLine demo_command() {
    const ParseResult parsed = parse_command_line({"--demo"});
    EXPECT_TRUE(parsed.command) << parsed.error;
    return *parsed.command;
}

// The window and its session as the program makes them, its journals in a
// scratch folder.
struct WindowRig {
    WindowRig() : session(demo_command(), window) {
        connect_session_window(window, session);
        window.show();
    }
    ~WindowRig() { window.set_events(nullptr); }

    struct ScratchDataHome {
        ScratchDataHome() { _wputenv_s(L"LOCALAPPDATA", utf8_to_wide(dir.path()).c_str()); }
        testing_support::TempDir dir;
    };

    ScratchDataHome data_home;
    Win32Window window;
    HarvestSession session;
};

TEST(Win32Window, HarvestsFromTheButtonToTheExportedFile) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.path() + "/led.csv";

    WindowRig rig;
    WindowDriver driver(rig.window, 90s);
    driver.save_path = utf8_to_wide(out);
    driver.type(EditBox::Keyword, L"led");
    driver.type(EditBox::Region, L"广东省:广州市");
    driver.click(Button::StartCompanies);
    // What the window shows once the file is there, after a refresh tick.
    int shown_rows = -1;
    std::wstring first_name, keyword_part;
    int ticks_since_export = 0;
    driver.step = [&] {
        std::error_code ignored;
        if (std::filesystem::file_size(utf8_path(out), ignored) == 0 || ignored) return false;
        if (++ticks_since_export < 4) return false;
        shown_rows = driver.shown_rows();
        first_name = driver.shown_cell(0, kColName);
        keyword_part = driver.shown_status(static_cast<int>(StatusPart::Keyword));
        driver.close();
        return true;
    };
    rig.window.run_message_loop();

    EXPECT_FALSE(driver.timed_out) << "dialogs: " << driver.dialogs.size();
    ResultList& list = rig.session.harvest().list();
    ASSERT_GT(list.row_count(), 0);
    // The list shows the core's rows, read on demand.
    EXPECT_EQ(shown_rows, list.row_count());
    EXPECT_EQ(first_name, gbk_to_wide(list.get_cell(0, kColName)));
    EXPECT_EQ(keyword_part, L" 关键字:led");
    // Asked to export at the end of the contact phase; saved; told so.
    ASSERT_GE(driver.dialogs.size(), 3u);
    EXPECT_EQ(driver.dialogs[0].rfind(L"question: ", 0), 0u);
    EXPECT_EQ(driver.dialogs[1].rfind(L"save: ", 0), 0u);
    EXPECT_EQ(driver.dialogs[2].rfind(L"message: ", 0), 0u);
    std::ifstream csv(utf8_path(out), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(csv), {});
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), list.row_count() + 1);
}

// The list menu's batch dialog: a line at fault is refused with its number;
// then two searches run into the one list, each company once, the export
// question asked once, at the end, and the file has each row's search after
// its address.
TEST(Win32Window, TheBatchDialogRunsTwoSearchesIntoOneListAndAsksAtTheEnd) {
    testing_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.path() + "/batch.csv";

    WindowRig rig;
    WindowDriver driver(rig.window, 120s);
    driver.save_path = utf8_to_wide(out);
    driver.menu_choice = L"批量采集…";
    driver.batch_typed = {L"led\t广东省:广州市\r\n\t广东省:深圳市", L"led\t广东省:广州市\r\n照明\t广东省:广州市"};
    bool menu_asked = false;
    int ticks_since_export = 0;
    wchar_t title[256] = {};
    driver.step = [&] {
        if (!menu_asked) {
            menu_asked = true;
            driver.post_list_menu(0);
            return false;
        }
        std::error_code ignored;
        if (std::filesystem::file_size(utf8_path(out), ignored) == 0 || ignored) return false;
        if (rig.session.presenter().batch_running() || ++ticks_since_export < 4) return false;
        GetWindowTextW(rig.window.handle(), title, 256);
        driver.close();
        return true;
    };
    rig.window.run_message_loop();

    EXPECT_FALSE(driver.timed_out) << "dialogs: " << driver.dialogs.size();
    ASSERT_EQ(driver.dialogs.size(), 7u);
    EXPECT_EQ(driver.dialogs[0], L"menu: 重新采集失败项|采集速度…|批量采集…");
    EXPECT_EQ(driver.dialogs[1], L"batch");
    EXPECT_NE(driver.dialogs[2].find(L"line 2: no keyword"), std::wstring::npos) << wide_to_utf8(driver.dialogs[2]);
    EXPECT_EQ(driver.dialogs[3], L"batch");
    EXPECT_EQ(driver.dialogs[4].rfind(L"question: 采集信息已完成", 0), 0u);
    EXPECT_EQ(driver.dialogs[5].rfind(L"save: ", 0), 0u);
    EXPECT_EQ(driver.dialogs[6].rfind(L"message: 已导出", 0), 0u);
    EXPECT_EQ(std::wstring(title), Win32Window::kCaption);

    // Each company once, each row with the search that found it.
    ResultList& list = rig.session.harvest().list();
    ASSERT_GT(list.row_count(), 0);
    std::ifstream csv(utf8_path(out), std::ios::binary);
    const std::string text = gbk_to_utf8(GbkText(std::string(std::istreambuf_iterator<char>(csv), {})));
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(list.row_count()) + 1);
    EXPECT_TRUE(lines[0].ends_with(",地址,搜索词,地区,过滤词")) << lines[0];
    std::set<std::string> ids, keywords;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t id_at = line.find(',') + 1;
        EXPECT_TRUE(ids.insert(line.substr(id_at, line.find(',', id_at) - id_at)).second) << line;
        const bool led = line.ends_with(",led,广东省:广州市,"), lighting = line.ends_with(",照明,广东省:广州市,");
        EXPECT_TRUE(led || lighting) << line;
        keywords.insert(led ? "led" : "照明");
    }
    EXPECT_EQ(keywords.size(), 2u);
}

// Typed characters reach the threads and time-out boxes only as "-" and
// digits, from the keyboard or an input method, and typing leaves the
// time-out box three; pasted or written text is not filtered.
TEST(Win32Window, NumberBoxesTakeDigitsAndMinusWhenTyped) {
    WindowRig rig;
    WindowDriver driver(rig.window, 30s);
    // The boxes alone first: the harvest's own rules for the threads box
    // would rewrite what is typed.
    rig.window.set_events(nullptr);
    const struct {
        EditBox box;
        UINT message;
        const wchar_t* typed;
        const wchar_t* kept;
    } cases[] = {
        {EditBox::Threads, WM_CHAR, L"a-5x", L"-5"},
        {EditBox::Timeout, WM_CHAR, L"1000", L"100"},
        {EditBox::Keyword, WM_CHAR, L"a-5x", L"a-5x"},
        {EditBox::Threads, WM_IME_CHAR, L"１2五", L"2"},
        {EditBox::Keyword, WM_IME_CHAR, L"五金", L"五金"},
    };
    for (const auto& c : cases) {
        HWND box = driver.control(Win32Window::edit_id(c.box));
        SetWindowTextW(box, L"");
        for (const wchar_t* p = c.typed; *p; ++p) SendMessageW(box, c.message, *p, 0);
        // An input method's characters may come as WM_CHAR messages posted from it.
        for (MSG message; PeekMessageW(&message, box, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
        wchar_t text[32] = {};
        GetWindowTextW(box, text, 32);
        EXPECT_EQ(std::wstring(text), c.kept) << static_cast<int>(c.box);
    }
    // A written value (--timeout 1000) goes in whole.
    rig.window.set_edit_text(EditBox::Timeout, GbkText("1000"));
    wchar_t timeout[32] = {};
    GetWindowTextW(driver.control(Win32Window::edit_id(EditBox::Timeout)), timeout, 32);
    EXPECT_EQ(std::wstring(timeout), L"1000");
    rig.window.set_events(&rig.session.events());
    HWND threads = driver.control(Win32Window::edit_id(EditBox::Threads));
    SetWindowTextW(threads, L"");
    SendMessageW(threads, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"abc"));
    wchar_t text[32] = {};
    GetWindowTextW(threads, text, 32);
    // The threads box's event clamps what is not a number to 1.
    EXPECT_EQ(std::wstring(text), L"1");
    driver.close();
    rig.window.run_message_loop();
}

// The buttons the window reports; everything else is ignored.
struct ClickRecorder : WindowEvents {
    void window_created() override {}
    void edit_changed(EditBox, const GbkText&) override {}
    void check_changed(CheckBox, bool) override {}
    void button_clicked(Button button) override { clicks.push_back(button); }
    void timer_tick() override {}
    void list_double_clicked(int row) override { double_clicked.push_back(row); }
    bool may_close() override { return true; }
    void close_requested() override {}
    std::vector<Button> clicks;
    std::vector<int> double_clicked;
};

// A double click names the row under the pointer: -1 on blank space, where
// a row selected before stays out of it.
TEST(Win32Window, ADoubleClickNamesTheRowUnderThePointer) {
    WindowRig rig;
    ClickRecorder recorder;
    rig.window.set_events(&recorder);
    rig.session.harvest().list().append_company(GbkText("a1"), GbkText("one"));
    WindowDriver driver(rig.window, 30s);
    HWND list = driver.control(Win32Window::kListId);
    const auto double_click = [list](POINT at) {
        PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    };
    POINT on_row{}, blank{};
    driver.run({
        [] {},  // the list shows its row on its refresh tick
        [] {},
        [&] {
            RECT row{};
            ListView_GetItemRect(list, 0, &row, LVIR_LABEL);
            RECT all{};
            GetClientRect(list, &all);
            on_row = {(row.left + row.right) / 2, (row.top + row.bottom) / 2};
            blank = {on_row.x, all.bottom - 10};
            double_click(on_row);
        },
        [&] { double_click(blank); },
        [&] { driver.close(); },
    });
    EXPECT_FALSE(driver.timed_out);
    EXPECT_EQ(recorder.double_clicked, (std::vector<int>{0, -1}));
}

// Esc with a key held with it (Shift, Ctrl) closes nothing.
TEST(Win32Window, EscWithAModifierKeepsTheWindow) {
    WindowRig rig;
    WindowDriver driver(rig.window, 20s);
    HWND list = driver.control(Win32Window::kListId);
    const auto hold = [](BYTE key, bool down) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[key] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    };
    bool open_after = true;
    driver.run({
        [&] {
            SetFocus(list);
            hold(VK_SHIFT, true);
            PostMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
        },
        [&] {
            open_after = !rig.window.closing();
            hold(VK_SHIFT, false);
            driver.close();
        },
    });
    EXPECT_FALSE(driver.timed_out);
    EXPECT_TRUE(open_after);
}

// Enter in the keyword, region or filter box is the click on "开始采集公司",
// none while that button is disabled; in the number boxes it is nothing.
TEST(Win32Window, EnterInASearchBoxStartsTheCompanySearch) {
    WindowRig rig;
    ClickRecorder recorder;
    rig.window.set_events(&recorder);
    WindowDriver driver(rig.window, 30s);
    std::vector<Button> clicked_while_enabled;
    const std::size_t ran = driver.run({
        [&] { driver.post_key(Win32Window::edit_id(EditBox::Keyword), VK_RETURN); },
        [&] { driver.post_key(Win32Window::edit_id(EditBox::Region), VK_RETURN); },
        [&] { driver.post_key(Win32Window::edit_id(EditBox::Filter), VK_RETURN); },
        [&] { driver.post_key(Win32Window::edit_id(EditBox::Threads), VK_RETURN); },
        [&] {
            clicked_while_enabled = recorder.clicks;
            rig.window.set_button_enabled(Button::StartCompanies, false);
        },
        [&] { driver.post_key(Win32Window::edit_id(EditBox::Keyword), VK_RETURN); },
        [&] { driver.close(); },
    });
    EXPECT_EQ(ran, 7u);
    EXPECT_FALSE(driver.timed_out);
    EXPECT_EQ(clicked_while_enabled, std::vector<Button>(3, Button::StartCompanies));
    EXPECT_EQ(recorder.clicks, clicked_while_enabled);
}

// What the user set in the window is there again in the next one; the very
// first window has its own defaults.
TEST(Win32Window, SettingsSurviveARestart) {
    testing_support::TempDir dir;
    const std::string path = dir.path() + "/设置/settings.ini";
    const auto open = [&](const auto& body) {
        SettingsKeeper keeper(path);
        Win32Window window;
        const CommandLine cmd = demo_command();
        HarvestSession session(cmd, window);
        connect_session_window(window, session, {}, &keeper);
        window.show();
        apply_settings(cmd, window, session, keeper);
        WindowDriver driver(window, 30s);
        body(driver, session);
        driver.close();
        window.run_message_loop();
        window.set_events(nullptr);
    };
    const auto checked = [](WindowDriver& driver, CheckBox box) {
        return SendMessageW(driver.control(Win32Window::check_id(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    const auto text = [](WindowDriver& driver, EditBox box) {
        wchar_t shown[64] = {};
        GetWindowTextW(driver.control(Win32Window::edit_id(box)), shown, 64);
        return std::wstring(shown);
    };
    open([&](WindowDriver& driver, HarvestSession&) {
        EXPECT_EQ(text(driver, EditBox::Threads), L"10");
        EXPECT_TRUE(checked(driver, CheckBox::PromptExport));
        EXPECT_FALSE(checked(driver, CheckBox::RequireMobile));
        SendMessageW(driver.control(Win32Window::check_id(CheckBox::PromptExport)), BM_CLICK, 0, 0);
        SendMessageW(driver.control(Win32Window::check_id(CheckBox::RequireMobile)), BM_CLICK, 0, 0);
        driver.type(EditBox::Threads, L"25");
        driver.type(EditBox::Keyword, L"灯具");
    });
    open([&](WindowDriver& driver, HarvestSession& session) {
        EXPECT_EQ(text(driver, EditBox::Threads), L"25");
        EXPECT_EQ(text(driver, EditBox::Keyword), L"灯具");
        EXPECT_FALSE(checked(driver, CheckBox::PromptExport));
        EXPECT_TRUE(checked(driver, CheckBox::RequireMobile));
        EXPECT_EQ(session.harvest().settings.threads.load(), 25);
        EXPECT_FALSE(session.harvest().settings.prompt_export.load());
    });
}

// Esc closes the window whichever control has the focus, as the close box does.
TEST(Win32Window, EscClosesTheWindowFromAnyControl) {
    for (const int id : {Win32Window::kListId, Win32Window::edit_id(EditBox::Threads)}) {
        WindowRig rig;
        WindowDriver driver(rig.window, 20s);
        HWND control = driver.control(id);
        SetFocus(control);
        PostMessageW(control, WM_KEYDOWN, VK_ESCAPE, 0);
        rig.window.run_message_loop();
        EXPECT_FALSE(driver.timed_out) << id;
        EXPECT_TRUE(rig.window.closing()) << id;
    }
}

}  // namespace
}  // namespace lanyi
