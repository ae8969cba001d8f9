#include "win32/pace_dialog.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <vector>

#include "presenter/form.h"
#include "presenter/input_rules.h"
#include "text/wide_text.h"

namespace lanyi {

namespace {

std::wstring wide(std::string_view utf8) { return utf8_to_wide(utf8); }

std::u16string_view utf16(std::wstring_view text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// A dialog template in memory: the header, then the controls, each on the
// DWORD boundary Windows expects. Sizes in dialog units.
class DialogTemplate {
public:
    DialogTemplate(const wchar_t* caption, short width, short height, WORD points, const wchar_t* face) {
        put_dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        put_dword(0);
        count_at_ = words_.size();
        for (short value : {short{0}, short{0}, short{0}, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the standard class
        put_text(caption);
        words_.push_back(points);
        put_text(face);
    }

    void add(WORD window_class, const wchar_t* text, DWORD style, DWORD ex_style, short x, short y, short width,
             short height, WORD id) {
        if (words_.size() % 2) words_.push_back(0);
        put_dword(WS_CHILD | WS_VISIBLE | style);
        put_dword(ex_style);
        for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(window_class);
        put_text(text);
        words_.push_back(0);  // no creation data
        ++words_[count_at_];
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void put_dword(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void put_text(const wchar_t* text) {
        for (; *text; ++text) words_.push_back(static_cast<WORD>(*text));
        words_.push_back(0);
    }

    std::vector<WORD> words_;  // new[] memory: aligned for the header
    std::size_t count_at_ = 0;
};

struct PaceState {
    double current;
    std::optional<double> chosen;
};

// Typed characters the pace takes (input_rules.h); the rest is dropped.
LRESULT CALLBACK number_chars_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    const auto c = static_cast<wchar_t>(wparam);
    if ((message == WM_CHAR || message == WM_IME_CHAR) && !pace_takes_typed(utf16(std::wstring_view(&c, 1))))
        return 0;
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

void select_box(HWND dialog) {
    HWND box = GetDlgItem(dialog, kPaceBoxId);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK pace_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* state = reinterpret_cast<PaceState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            state = reinterpret_cast<PaceState*>(lparam);
            const std::u16string shown = pace_text(state->current);
            SetDlgItemTextW(dialog, kPaceBoxId, std::wstring(shown.begin(), shown.end()).c_str());
            SetWindowSubclass(GetDlgItem(dialog, kPaceBoxId), &number_chars_proc, 1, 0);
            // Over the middle of the window it belongs to.
            RECT owner{}, own{};
            GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
            GetWindowRect(dialog, &own);
            SetWindowPos(dialog, nullptr, (owner.left + owner.right - (own.right - own.left)) / 2,
                         (owner.top + owner.bottom - (own.bottom - own.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            select_box(dialog);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                wchar_t typed[64] = {};
                GetDlgItemTextW(dialog, kPaceBoxId, typed, static_cast<int>(std::size(typed)));
                state->chosen = read_pace(utf16(typed));
                if (state->chosen) {
                    EndDialog(dialog, IDOK);
                } else {
                    MessageBoxW(dialog, wide(kPaceDialog.refused).c_str(), wide(kPaceDialog.caption).c_str(),
                                MB_OK | MB_ICONWARNING);
                    select_box(dialog);
                }
                return TRUE;
            }
            if (LOWORD(wparam) == IDCANCEL) {
                state->chosen.reset();
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

std::optional<double> ask_pace(HWND owner, HFONT font, double current) {
    // The window's own face, in points, so that the Chinese texts show.
    LOGFONTW face{};
    WORD points = 9;
    if (font && GetObjectW(font, sizeof face, &face) && face.lfHeight != 0) {
        HDC dc = GetDC(owner);
        points = static_cast<WORD>(MulDiv(std::abs(face.lfHeight), 72, GetDeviceCaps(dc, LOGPIXELSY)));
        ReleaseDC(owner, dc);
    } else {
        lstrcpynW(face.lfFaceName, L"SimSun", LF_FACESIZE);
    }
    DialogTemplate layout(wide(kPaceDialog.caption).c_str(), 186, 58, points, face.lfFaceName);
    layout.add(kStaticClass, wide(kPaceDialog.label).c_str(), SS_LEFT | SS_NOPREFIX, 0, 7, 7, 172, 10, 0xFFFF);
    layout.add(kEditClass, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 7, 19, 172, 13, kPaceBoxId);
    layout.add(kButtonClass, wide(kPaceDialog.ok).c_str(), WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 75, 38, 50, 14, IDOK);
    layout.add(kButtonClass, wide(kPaceDialog.cancel).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 0, 129, 38, 50, 14,
               IDCANCEL);
    PaceState state{current, std::nullopt};
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner, &pace_proc,
                                                   reinterpret_cast<LPARAM>(&state));
    if (result != IDOK) return std::nullopt;
    return state.chosen;
}

}  // namespace lanyi
