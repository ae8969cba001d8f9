// Shows the Win32 window after a demo harvest, for a screenshot:
//   win32_window_shot.exe
// Types a keyword and a region, clicks "开始采集公司", lets the contact phase
// follow, answers No to the export question, then prints
// "ready LEFT TOP WIDTH HEIGHT" (the window's outer rectangle on the screen)
// and closes the window a few seconds later. scripts/windows-screenshot
// takes the picture in between.
#include <cstdio>
#include <cstdlib>

#include "app/cli/command_line.h"
#include "app/session/harvest_session.h"
#include "app/session/session_window.h"
#include "window_driver.h"

int wmain() {
    using namespace lanyi;
    using namespace std::chrono_literals;
    // No journal: an unfinished one of an earlier run would ask to resume.
    _wputenv_s(L"LOCALAPPDATA", L"");
    const ParseResult parsed = parse_command_line({"--demo"});
    Win32Window window;
    HarvestSession session(*parsed.command, window);
    connect_session_window(window, session);
    window.show();

    testing_support::WindowDriver driver(window, 120s);
    driver.answer = [](const std::wstring&) { return IDNO; };
    driver.type(EditBox::Keyword, L"led");
    driver.type(EditBox::Region, L"广东省:广州市");
    driver.click(Button::StartCompanies);
    int ticks_after = -1;
    driver.step = [&] {
        // The harvest is over once the export question was answered.
        if (ticks_after < 0 && driver.dialogs.empty()) return false;
        if (++ticks_after == 10) {
            // The pointer out of the picture.
            SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
            RECT outer{};
            GetWindowRect(window.handle(), &outer);
            std::printf("ready %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
                        outer.bottom - outer.top);
            std::fflush(stdout);
        }
        if (ticks_after < 10 + 60) return false;  // three seconds for the picture
        driver.answer = [](const std::wstring&) { return IDYES; };  // close without exporting
        driver.close();
        return true;
    };
    window.run_message_loop();
    window.set_events(nullptr);
    return driver.timed_out ? 1 : 0;
}
