/*
 * Asks for a pace in a modal dialog built from an in-memory template: the box starts with the
 * current pace selected, drops typed characters the pace rules reject, and OK accepts only what
 * read_pace parses. The procedure keeps its PaceState through DWLP_USER; ask_pace returns the
 * parsed value on OK, nothing otherwise.
 */
#include "win32/pace_dialog.h"

#include <commctrl.h>

#include <cwchar>
#include <iterator>
#include <vector>

#include "presenter/form.h"
#include "presenter/input_rules.h"
#include "text/wide_text.h"
#include "win32/dialog_template.h"

namespace lanyi {

namespace {

std::wstring wide(std::string_view utf8) { return utf8_to_wide(utf8); }

std::u16string_view utf16(std::wstring_view text) {
    // Reinterprets wchar_t as char16_t; both are 16-bit code units on Windows.
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

struct PaceState {
    double current;
    // Set on OK only when read_pace parses the text; reset on Cancel.
    std::optional<double> chosen;
};

// Typed characters the pace takes (input_rules.h); the rest is dropped.
LRESULT CALLBACK number_chars_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    const auto c = static_cast<wchar_t>(wparam);
    // Each WM_CHAR or WM_IME_CHAR is checked as one code unit; a rejected one returns 0 without
    // reaching the edit, and every other message passes through.
    if ((message == WM_CHAR || message == WM_IME_CHAR) && !pace_takes_typed(utf16(std::wstring_view(&c, 1))))
        return 0;
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

void select_box(HWND dialog) {
    HWND box = GetDlgItem(dialog, kPaceBoxId);
    SetFocus(box);
    // Selects all, so the first typed character replaces the text.
    SendMessageW(box, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK pace_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* state = reinterpret_cast<PaceState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            state = reinterpret_cast<PaceState*>(lparam);
            const std::u16string shown = pace_text(state->current);
            // Copied unit by unit from the u16string into a wstring.
            SetDlgItemTextW(dialog, kPaceBoxId, std::wstring(shown.begin(), shown.end()).c_str());
            // Subclassed after the text is set; SetDlgItemTextW sends no WM_CHAR, so the shown
            // pace is not filtered.
            SetWindowSubclass(GetDlgItem(dialog, kPaceBoxId), &number_chars_proc, 1, 0);
            centre_on_owner(dialog);
            select_box(dialog);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                wchar_t typed[64] = {};
                // At most 63 characters are read; longer text is cut before read_pace sees it.
                GetDlgItemTextW(dialog, kPaceBoxId, typed, static_cast<int>(std::size(typed)));
                state->chosen = read_pace(utf16(typed));
                if (state->chosen) {
                    EndDialog(dialog, IDOK);
                } else {
                    MessageBoxW(dialog, wide(kPaceDialog.refused).c_str(), wide(kPaceDialog.caption).c_str(),
                                MB_OK | MB_ICONWARNING);
                    // The dialog stays open with the rejected text selected for retyping.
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
    const DialogFace face = dialog_face(owner, font);
    DialogTemplate layout(wide(kPaceDialog.caption).c_str(), 186, 58, face.points, face.face.lfFaceName);
    // 0xFFFF is the id a label with no id takes.
    layout.add(kStaticClass, wide(kPaceDialog.label).c_str(), SS_LEFT | SS_NOPREFIX, 0, 7, 7, 172, 10, 0xFFFF);
    layout.add(kEditClass, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 7, 19, 172, 13, kPaceBoxId);
    layout.add(kButtonClass, wide(kPaceDialog.ok).c_str(), WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 75, 38, 50, 14, IDOK);
    layout.add(kButtonClass, wide(kPaceDialog.cancel).c_str(), WS_TABSTOP | BS_PUSHBUTTON, 0, 129, 38, 50, 14,
               IDCANCEL);
    PaceState state{current, std::nullopt};
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner, &pace_proc,
                                                   reinterpret_cast<LPARAM>(&state));
    // Cancel, the close box and a failed DialogBoxIndirectParamW (-1) all give nothing.
    if (result != IDOK) return std::nullopt;
    return state.chosen;
}

}  // namespace lanyi
