/*
 * Builds and runs the modal batch dialog: an empty in-memory template is shown, and on
 * WM_INITDIALOG build sizes it to the form's client size in pixels and creates the controls by
 * hand. The dialog procedure finds its state through DWLP_USER. 开始 reads the box and the check box
 * and calls start_batch; a started batch or a missing action closes the dialog, a refusal keeps it
 * open.
 */
#include "win32/batch_dialog.h"

#include <commctrl.h>

#include <string>

#include "presenter/form.h"
#include "text/wide_text.h"
#include "win32/dialog_template.h"

namespace lanyi {

namespace {

// Lives on run_batch_dialog's stack for the whole modal loop; the font is the owner's, the actions
// the menu's callbacks.
struct BatchDialogState {
    HFONT font;
    const ListMenuActions* actions;
};

// The box takes Tab as text: it separates a line's fields.
LRESULT CALLBACK tab_as_text_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
    // Adding DLGC_WANTTAB to the edit's own code makes the dialog manager hand Tab to the box
    // instead of moving the focus.
    if (message == WM_GETDLGCODE) return DefSubclassProc(hwnd, message, wparam, lparam) | DLGC_WANTTAB;
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

HWND add_control(HWND dialog, HFONT font, const wchar_t* window_class, std::string_view text, DWORD style,
                 DWORD ex_style, const Place& at, int id) {
    // The id travels in the HMENU argument, as a child window takes it; -1 gives a control with no
    // id.
    HWND control = CreateWindowExW(ex_style, window_class, utf8_to_wide(text).c_str(), WS_CHILD | WS_VISIBLE | style,
                                   at.x, at.y, at.width, at.height, dialog, reinterpret_cast<HMENU>(INT_PTR{id}),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void build(HWND dialog, HFONT font) {
    const BatchDialogForm& form = kBatchDialog;
    // The client area as the form gives it, in pixels.
    RECT frame{0, 0, form.width, form.height};
    // Turns the form's client size into the outer window size for the dialog's own styles, so the
    // pixel places inside match the form.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    add_control(dialog, font, L"STATIC", form.label.text, SS_LEFT | SS_NOPREFIX, 0, form.label.place, -1);
    add_control(dialog, font, L"STATIC", form.hint.text, SS_LEFT | SS_NOPREFIX, 0, form.hint.place, -1);
    HWND text = add_control(dialog, font, L"EDIT", form.text.text,
                            WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                ES_WANTRETURN,
                            WS_EX_CLIENTEDGE, form.text.place, kBatchTextId);
    SetWindowSubclass(text, &tab_as_text_proc, 1, 0);
    HWND check = add_control(dialog, font, L"BUTTON", form.source_columns.caption, WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                             form.source_columns.place, kBatchSourceColumnsId);
    SendMessageW(check, BM_SETCHECK, form.source_columns.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    add_control(dialog, font, L"BUTTON", form.start.caption, WS_TABSTOP | BS_PUSHBUTTON, 0, form.start.place, IDOK);
    add_control(dialog, font, L"BUTTON", form.cancel.caption, WS_TABSTOP | BS_PUSHBUTTON, 0, form.cancel.place,
                IDCANCEL);
    // Centred after the resize, since centring uses the dialog's current size.
    centre_on_owner(dialog);
    // Focus goes to the text box; batch_proc then returns FALSE so the dialog manager leaves it
    // there.
    SetFocus(text);
}

void on_start(HWND dialog, const BatchDialogState& state) {
    HWND box = GetDlgItem(dialog, kBatchTextId);
    // One more than the length, for the NUL GetWindowTextW writes; the resize then drops it and
    // anything not copied.
    std::wstring typed(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    typed.resize(static_cast<std::size_t>(GetWindowTextW(box, typed.data(), static_cast<int>(typed.size()))));
    const bool columns = IsDlgButtonChecked(dialog, kBatchSourceColumnsId) == BST_CHECKED;
    // With no action there is nothing to start, so the dialog closes as if cancelled.
    if (!state.actions->start_batch) {
        EndDialog(dialog, IDCANCEL);
        return;
    }
    const BatchStart answer = state.actions->start_batch(wide_to_utf8(typed), columns);
    if (answer.started) {
        EndDialog(dialog, IDOK);
        return;
    }
    // An empty refusal shows no message; either way the dialog stays and the box gets the focus
    // back.
    if (!answer.refused.empty())
        MessageBoxW(dialog, utf8_to_wide(answer.refused).c_str(), utf8_to_wide(kBatchDialog.caption).c_str(),
                    MB_OK | MB_ICONWARNING);
    SetFocus(box);
}

INT_PTR CALLBACK batch_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_INITDIALOG stores the parameter; messages before it reach only the default
    // branch.
    auto* state = reinterpret_cast<BatchDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            state = reinterpret_cast<BatchDialogState*>(lparam);
            build(dialog, state->font);
            return FALSE;  // the focus is set
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                on_start(dialog, *state);
                return TRUE;
            }
            if (LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void run_batch_dialog(HWND owner, HFONT font, const ListMenuActions& actions) {
    const DialogFace face = dialog_face(owner, font);
    // The 100×50 size is replaced in build by the form's pixel size; the face comes from the
    // owner's font.
    DialogTemplate layout(utf8_to_wide(kBatchDialog.caption).c_str(), 100, 50, face.points, face.face.lfFaceName);
    BatchDialogState state{font, &actions};
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), owner, &batch_proc,
                            reinterpret_cast<LPARAM>(&state));
}

}  // namespace lanyi
