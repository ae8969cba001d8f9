// Drives a Win32Window as a user would, from its own thread: types into the
// boxes, clicks, answers the message boxes and the save dialog as they come
// up, and ends the message loop at a deadline whatever happens.
//
// Window thread only: each step runs from a timer of the window, which the
// modal loops of the dialogs keep running too. The driver must outlive the
// window's message loop.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "win32/win32_window.h"

namespace lanyi::testing_support {

class WindowDriver {
public:
    // What the driver saw and answered, in order: "question: TEXT",
    // "message: TEXT", "save".
    std::vector<std::wstring> dialogs;
    // The path typed into the save dialog.
    std::wstring save_path;
    // The answer to a question (IDYES or IDNO), given its text.
    std::function<int(const std::wstring& text)> answer = [](const std::wstring&) { return IDYES; };
    // Called every tick while no dialog is up; true once the driver is done.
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
            if (HWND dialog = open_dialog()) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            close();
        } else if (HWND dialog = open_dialog()) {
            answer_dialog(dialog);
        } else if (step && !done_) {
            done_ = step();
        }
        busy_ = false;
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
            dialogs.push_back(L"save");
            std::wstring path = save_path;
            std::replace(path.begin(), path.end(), L'/', L'\\');
            SetWindowTextW(name, path.c_str());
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
