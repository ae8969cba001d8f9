// Drives a Win32Window as a user would, from its own thread: types into the
// boxes, clicks, answers the message boxes, the save dialog, the pace dialog,
// the batch dialog and the list's context menu as they come up, and ends the message loop at
// a deadline whatever happens.
//
// Window thread only: the driver works from a timer of the window, which the
// modal loops of the dialogs and menus keep running too. Steps run from the
// window's own loop only: a dialog's loop also runs after the dialog is
// hidden, before the code that opened it goes on. The driver must outlive the
// window's message loop.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win32/batch_dialog.h"
#include "win32/pace_dialog.h"
#include "win32/win32_window.h"

namespace lanyi::testing_support {

class WindowDriver {
public:
    // What the driver saw and answered, in order: "question: TEXT",
    // "message: TEXT", "save: PROPOSED NAME", "pace: SHOWN NUMBER",
    // "menu: ITEM|ITEM", "batch".
    std::vector<std::wstring> dialogs;
    // The path typed into the save dialog, and the file type picked there
    // (0-based, in the dialog's list; -1 leaves the one offered).
    std::wstring save_path;
    int save_type = -1;
    // Typed into the pace dialog, one for each time it comes up, then OK;
    // when none is left, Cancel.
    std::deque<std::wstring> pace_typed;
    // Typed into the batch dialog, one for each time it comes up, then 开始
    // with the source columns checked; when none is left, Cancel.
    std::deque<std::wstring> batch_typed;
    // The item chosen from the list's context menu, by its text; the menu is
    // dismissed when it has no such item.
    std::wstring menu_choice;
    // The answer to a question (IDYES or IDNO), given its text.
    std::function<int(const std::wstring& text)> answer = [](const std::wstring&) { return IDYES; };
    // Called on each tick of the window's own loop while no dialog or menu is
    // up; true once the driver is done.
    std::function<bool()> step;
    bool timed_out = false;

    WindowDriver(Win32Window& window, std::chrono::seconds limit)
        : window_(window), due_(std::chrono::steady_clock::now() + limit) {
        current_ = this;
        SetTimer(window.handle(), kTimerId, 50, &WindowDriver::tick);
    }
    ~WindowDriver() { current_ = nullptr; }

    HWND control(int id) const { return GetDlgItem(window_.handle(), id); }
    void type(EditBox box, const wchar_t* text) { SetWindowTextW(control(Win32Window::edit_id(box)), text); }
    void click(Button button) { SendMessageW(control(Win32Window::button_id(button)), BM_CLICK, 0, 0); }
    HWND list() const { return control(Win32Window::kListId); }
    int shown_rows() const { return ListView_GetItemCount(list()); }
    // What the list draws in a cell (the list asks the window for it).
    std::wstring shown_cell(int row, int column) const {
        wchar_t text[512] = {};
        ListView_GetItemText(list(), row, column, text, 512);
        return text;
    }
    std::wstring shown_status(int part) const {
        wchar_t text[256] = {};
        SendMessageW(control(Win32Window::kStatusBarId), SB_GETTEXTW, static_cast<WPARAM>(part),
                     reinterpret_cast<LPARAM>(text));
        return text;
    }
    void close() { PostMessageW(window_.handle(), WM_CLOSE, 0, 0); }
    // Runs each action on a tick of its own, once the dialogs and menus the
    // one before opened are answered, and the window's message loop until the
    // window is gone. How many actions ran.
    std::size_t run(std::vector<std::function<void()>> actions) {
        std::size_t next = 0;
        step = [&] {
            if (next < actions.size()) actions[next++]();
            return next == actions.size();
        };
        window_.run_message_loop();
        step = nullptr;
        return next;
    }
    // The ways to ask for what may open a dialog or menu: posted, so that it
    // runs from the message loop and not inside a step.
    void post_click(Button button) { PostMessageW(control(Win32Window::button_id(button)), BM_CLICK, 0, 0); }
    void post_key(int id, WPARAM key) { PostMessageW(control(id), WM_KEYDOWN, key, 0); }
    // A right click on a row, as the list tells its window.
    void post_list_menu(int row) {
        RECT place{};
        ListView_GetItemRect(list(), row, &place, LVIR_LABEL);
        POINT at{place.left + 4, (place.top + place.bottom) / 2};
        ClientToScreen(list(), &at);
        PostMessageW(list(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list()), MAKELPARAM(at.x, at.y));
    }

private:
    static constexpr UINT_PTR kTimerId = 77;
    static inline WindowDriver* current_ = nullptr;

    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_) current_->on_tick();
    }

    static std::wstring text_of(HWND dialog, int id) {
        wchar_t text[1024] = {};
        GetDlgItemTextW(dialog, id, text, 1024);
        return text;
    }

    // The dialog box up in front of the window, if any: the last one opened
    // (a message box of the save dialog before the save dialog).
    HWND open_dialog() const {
        HWND top = window_.handle();
        for (HWND next = GetLastActivePopup(top); next && next != top; next = GetLastActivePopup(top)) top = next;
        wchar_t name[16] = {};
        GetClassNameW(top, name, 16);
        return top != window_.handle() && std::wstring(name) == L"#32770" && IsWindowVisible(top) ? top : nullptr;
    }

    void on_tick() {
        if (busy_) return;
        busy_ = true;
        if (std::chrono::steady_clock::now() > due_) {
            timed_out = true;
            if (open_menu()) EndMenu();
            if (HWND dialog = open_dialog()) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            close();
        } else if (HWND menu = open_menu()) {
            answer_menu(menu);
        } else if (HWND dialog = open_dialog()) {
            answer_dialog(dialog);
        } else {
            answered_ = nullptr;  // gone: a new one may get its handle
            if (step && !done_ && !in_modal_loop()) done_ = step();
        }
        busy_ = false;
    }

    // A window of this thread of the class, shown or not, if any (another
    // program's may be up too).
    static HWND thread_window(const wchar_t* window_class, bool shown) {
        struct Search {
            const wchar_t* window_class;
            bool shown;
            HWND found;
        } search{window_class, shown, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM data) -> BOOL {
                auto& search = *reinterpret_cast<Search*>(data);
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (std::wstring(name) != search.window_class || (search.shown && !IsWindowVisible(window))) return TRUE;
                search.found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    static HWND open_menu() { return thread_window(L"#32768", true); }
    // A dialog's or menu's own loop runs this tick: a dialog stays, hidden,
    // until the code that opened it goes on.
    static bool in_modal_loop() { return thread_window(L"#32770", false) || thread_window(L"#32768", false); }

    // Chosen with the keys, as the menu's own loop reads them.
    void answer_menu(HWND menu) {
        if (menu == answered_) return;  // still closing
        answered_ = menu;
        const auto items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
        std::wstring seen;
        int chosen = -1;
        for (int i = 0; i < GetMenuItemCount(items); ++i) {
            wchar_t text[128] = {};
            GetMenuStringW(items, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            seen += (i ? L"|" : L"") + std::wstring(text);
            if (text == menu_choice) chosen = i;
        }
        dialogs.push_back(L"menu: " + seen);
        for (int i = 0; i <= chosen; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, chosen >= 0 ? VK_RETURN : VK_ESCAPE, 0);
    }

    void answer_dialog(HWND dialog) {
        if (dialog == answered_) return;  // still closing
        answered_ = dialog;
        if (GetDlgItem(dialog, IDYES)) {
            const std::wstring text = text_of(dialog, 0xFFFF);
            dialogs.push_back(L"question: " + text);
            const int button = answer(text);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        } else if (HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1)) {
            wchar_t proposed[1024] = {};
            GetWindowTextW(name, proposed, 1024);
            dialogs.push_back(std::wstring(L"save: ") + proposed);
            if (save_type >= 0) {
                // As a pick in the type list does it.
                HWND types = GetDlgItem(dialog, cmb1);
                SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(save_type), 0);
                for (const WORD note : {CBN_SELCHANGE, CBN_SELENDOK})
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, note), reinterpret_cast<LPARAM>(types));
            }
            std::wstring path = save_path;
            std::replace(path.begin(), path.end(), L'/', L'\\');
            SetWindowTextW(name, path.c_str());
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (GetDlgItem(dialog, kBatchTextId)) {
            dialogs.push_back(L"batch");
            if (batch_typed.empty()) {
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            SetDlgItemTextW(dialog, kBatchTextId, batch_typed.front().c_str());
            batch_typed.pop_front();
            CheckDlgButton(dialog, kBatchSourceColumnsId, BST_CHECKED);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else if (GetDlgItem(dialog, kPaceBoxId)) {
            dialogs.push_back(L"pace: " + text_of(dialog, kPaceBoxId));
            if (pace_typed.empty()) {
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            SetDlgItemTextW(dialog, kPaceBoxId, pace_typed.front().c_str());
            pace_typed.pop_front();
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
            dialogs.push_back(L"message: " + text_of(dialog, 0xFFFF));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }

    Win32Window& window_;
    const std::chrono::steady_clock::time_point due_;
    HWND answered_ = nullptr;
    bool busy_ = false;
    bool done_ = false;
};

}  // namespace lanyi::testing_support
