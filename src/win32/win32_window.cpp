/*
 * Builds and drives the program's main window: a fixed-size top-level window whose edit boxes,
 * buttons, check boxes, owner-data list view with a cell tip, and status bar are laid out from the
 * form tables, with user actions forwarded to a WindowEvents listener. Any thread may call post(),
 * which queues a job under mutex_ and wakes the window thread with kRunPosted. Status texts,
 * button states and the elapsed-timer period are first stored in shown_ and then applied on the
 * window thread, so repeated changes collapse into one. The list reads its rows from a ResultList
 * in cached blocks and is brought up to date on the refresh timer when the list's version changes,
 * keeping the selection on the same row key. begin_shutdown sets shown_.closing and drops queued
 * jobs, and from then on no events are raised.
 */
#include "win32/win32_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "export/export_format.h"
#include "harvest/status_texts.h"
#include "presenter/form.h"
#include "presenter/input_rules.h"
#include "presenter/window_texts.h"
#include "text/wide_text.h"
#include "win32/app_icon_id.h"
#include "win32/open_url.h"
#include "win32/batch_dialog.h"
#include "win32/pace_dialog.h"

namespace lanyi {

namespace {

// Converted once and held in a function-local static, so a pointer into it stays valid for the
// rest of the program.
const std::wstring& caption_text() {
    static const std::wstring caption = utf8_to_wide(kWindowCaption);
    return caption;
}

std::wstring wide(std::string_view utf8) { return utf8_to_wide(utf8); }

// Reads the wchar_t text as char16_t in place, without copying, since both are 16-bit UTF-16 units
// on Windows; the view borrows `text` and must not outlive it.
std::u16string_view utf16(const std::wstring& text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

}  // namespace

// Points into the static string kept by caption_text(), so the pointer stays valid.
const wchar_t* const Win32Window::kCaption = caption_text().c_str();

namespace {

// Registered once by register_class and named again by CreateWindowExW in the constructor.
constexpr wchar_t kClassName[] = L"LanyiHarvesterWindow";
// A job is waiting in the posted queue.
constexpr UINT kRunPosted = WM_APP + 1;
// Both timers belong to hwnd_; handle() tells them apart by the WM_TIMER wparam.
constexpr UINT_PTR kElapsedTimer = 1;
constexpr UINT_PTR kRefreshTimer = 2;
// Often enough that the list and the status bar look live.
constexpr UINT kRefreshMs = 60;
// Rows read from the list at once: a screenful above the row drawn and more below.
constexpr int kRowsBefore = 32;
// For example, a request for row 200 loads rows 168 to 295; a request for row 10 loads from row 0.
constexpr int kBlockRows = 128;

// The cell tip's one tool, and how wide its text may run before it wraps.
constexpr UINT_PTR kCellTool = 1;
// In pixels, given to the tip through TTM_SETMAXTIPWIDTH.
constexpr int kTipWidth = 480;

// The list menu's items: this plus the entry's place in kListMenu.
constexpr UINT kFirstMenuItem = 600;

// WM_DRAWITEM for this identifier goes to draw_on_grid; every other owner-drawn item is left to
// the default.
constexpr int kCaptionLabelId = 500;

// A face that has the Chinese glyphs, in the user-interface size. Windows has
// these since Vista (YaHei) and 95 (SimSun); a prefix without them maps the
// names to a font it has.
bool have_font(HDC dc, const wchar_t* face) {
    // EnumFontFamiliesExW calls the lambda once for each match; the lambda sets `found` and
    // returns 0, which stops the enumeration at the first match.
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

HFONT make_ui_font() {
    // Starts from the system message font and keeps its height, using -12 when that height is 0,
    // then takes the first face in the list below that is installed; when none is installed, the
    // system face stays. The caller owns the font, and the destructor deletes font_.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    if (font.lfHeight == 0) font.lfHeight = -12;
    HDC dc = GetDC(nullptr);
    for (const wchar_t* face : {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun"}) {
        if (!have_font(dc, face)) continue;
        lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
        font.lfCharSet = DEFAULT_CHARSET;
        break;
    }
    ReleaseDC(nullptr, dc);
    return CreateFontIndirectW(&font);
}

void register_class() {
    // The lambda runs once per process and also registers the common-control classes the window
    // uses. If registration fails, the static stays 0, so this call and every later one throws.
    static const ATOM atom = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        // The constructor stores `this` in GWLP_USERDATA and only then switches to window_proc.
        // Messages sent while CreateWindowExW runs therefore get default handling.
        window_class.lpfnWndProc = DefWindowProcW;  // replaced per window once it is made
        window_class.hInstance = GetModuleHandleW(nullptr);
        // The program's icon, when it carries one, at the sizes the title bar and
        // Alt+Tab ask for.
        const auto icon = [&](int width_metric, int height_metric) {
            // LoadImageW returns null when the module carries no such icon; the class is then left
            // without an icon of its own.
            return static_cast<HICON>(LoadImageW(window_class.hInstance, MAKEINTRESOURCEW(LANYI_APP_ICON_ID),
                                                 IMAGE_ICON, GetSystemMetrics(width_metric),
                                                 GetSystemMetrics(height_metric), 0));
        };
        window_class.hIcon = icon(SM_CXICON, SM_CYICON);
        window_class.hIconSm = icon(SM_CXSMICON, SM_CYSMICON);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The Win32 convention for a system colour used as a class brush: the colour index plus
        // one.
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = kClassName;
        return RegisterClassExW(&window_class);
    }();
    if (!atom) throw std::runtime_error("the window class cannot be registered");
}

// Draws the label's words on a grid of half-width cells, whatever the font's
// own widths: the caption is spaced out with blanks so that each word stands
// by the box it names, and a font with narrower blanks would move them.
void draw_on_grid(const DRAWITEMSTRUCT& item) {
    // Each blank takes one cell, each ASCII character one cell and any other character two. For
    // example, "ab  中": "ab" is drawn at cell 0 and ends at cell 2, the two blanks bring the count
    // to 4, and 中 is drawn at 4 × kGridCellWidth.
    std::wstring line(static_cast<std::size_t>(GetWindowTextLengthW(item.hwndItem)) + 1, L'\0');
    // GetWindowTextW returns the count it copied, so the resize drops the slot kept for the
    // terminator.
    line.resize(static_cast<std::size_t>(GetWindowTextW(item.hwndItem, line.data(), static_cast<int>(line.size()))));
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0))) SelectObject(item.hDC, font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    int cells = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == L' ') {
            ++cells;
            ++i;
            continue;
        }
        const std::size_t word_start = i;
        RECT box = item.rcItem;
        box.left += cells * kGridCellWidth;
        while (i < line.size() && line[i] != L' ') cells += line[i++] < 0x80 ? 1 : 2;
        // Each word gets its own box starting at its cell. DT_SINGLELINE keeps the word on one
        // line, clipped at the label's right edge.
        DrawTextW(item.hDC, line.c_str() + word_start, static_cast<int>(i - word_start), &box,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

std::wstring window_text(HWND control) {
    // Asks for the length plus one so the terminator fits, then shrinks to the characters actually
    // copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

Win32Window::Win32Window(ResultList* list)
    : empty_list_(list ? nullptr : std::make_unique<ResultList>()),
      list_(list ? list : empty_list_.get()),
      thread_(GetCurrentThreadId()) {
    register_class();
    font_ = make_ui_font();
    // Created without WS_THICKFRAME or WS_MAXIMIZEBOX, so the outer size stays kOuterWidth by
    // kOuterHeight.
    hwnd_ = CreateWindowExW(0, kClassName, kCaption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                            CW_USEDEFAULT, CW_USEDEFAULT, kOuterWidth, kOuterHeight, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) throw std::runtime_error("the window cannot be made");
    // `this` has to be in place before the procedure switch, because window_proc looks the object
    // up there for every message.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Window::window_proc));
    // shown_ is filled before build_controls, which copies shown_.status into the status bar.
    shown_.status = initial_status_texts();
    shown_.enabled.fill(true);
    build_controls();
    SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr);
}

Win32Window::~Win32Window() {
    // Ends the queued work and sets closing first. Clearing GWLP_USERDATA makes messages sent
    // during DestroyWindow, WM_DESTROY included, go to DefWindowProcW rather than handle(), so
    // this path posts no quit message. alive_ is already false when the window was destroyed
    // through the close box, so the window is not destroyed twice.
    begin_shutdown();
    if (alive_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_) DeleteObject(font_);
}

void Win32Window::build_controls() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Children are created in the order Tab visits them, since IsDialogMessageW follows their
    // z-order. Each child gets its identifier through the HMENU argument and the UI font without a
    // redraw.
    auto make = [&](DWORD ex_style, const wchar_t* window_class, const wchar_t* text, DWORD style, const Place& at,
                    int id) {
        HWND control = CreateWindowExW(ex_style, window_class, text, WS_CHILD | WS_VISIBLE | style, at.x, at.y,
                                       at.width, at.height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                       instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return control;
    };
    const DWORD label = SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
    make(0, L"STATIC", wide(kCaptionLabel.text).c_str(), SS_OWNERDRAW, kCaptionLabel.place, kCaptionLabelId);
    for (int i = 0; i < kEditBoxes; ++i) {
        const EditForm& box = edit_form(EditBox(i));
        edits_[i] = make(WS_EX_CLIENTEDGE, L"EDIT", wide(box.text).c_str(), WS_TABSTOP | ES_CENTER | ES_AUTOHSCROLL,
                         box.place, edit_id(EditBox(i)));
        // The box's index is the subclass data, so typing_proc knows which input rule to apply.
        SetWindowSubclass(edits_[i], &Win32Window::typing_proc, 1, static_cast<DWORD_PTR>(i));
    }
    for (int i = 0; i < kButtons; ++i) {
        const ButtonForm& button = button_form(Button(i));
        buttons_[i] = make(0, L"BUTTON", wide(button.caption).c_str(), WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER,
                           button.place, button_id(Button(i)));
    }

    // With LVS_OWNERDATA the list stores no text: sync_list sets the row count, and each cell is
    // asked for through LVN_GETDISPINFOW.
    list_view_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                      WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_NOSORTHEADER,
                      kListPlace, kListId);
    // No tips of the list's own: they cover only the first column, and ours all.
    ListView_SetExtendedListViewStyle(list_view_, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    ListView_SetBkColor(list_view_, RGB(255, 255, 255));
    ListView_SetTextBkColor(list_view_, RGB(255, 255, 255));
    ListView_SetTextColor(list_view_, RGB(0, 0, 0));
    for (int c = 0; c < kColumnCount; ++c) {
        std::wstring title = gbk_to_wide(list_->column_title(c));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = kColumnPixels[c];
        column.pszText = title.data();
        column.iSubItem = c;
        ListView_InsertColumn(list_view_, c, &column);
    }
    // One tool whose rectangle and text follow the cell under the pointer;
    // the list's mouse messages reach the tip through list_proc.
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance,
                           nullptr);
    // If the tip cannot be made, no tool is added and the list is not subclassed, so list_proc
    // never runs without a tip.
    if (tip_) {
        SendMessageW(tip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        // Long texts wrap instead of running off the screen.
        SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = list_view_;
        tool.uId = kCellTool;
        // Empty text and a zero rectangle until point_tip_at gives the tool its cell.
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        SetWindowSubclass(list_view_, &Win32Window::list_proc, 1, reinterpret_cast<DWORD_PTR>(this));
    }

    make(0, L"STATIC", wide(kRequiredLabel.text).c_str(), label, kRequiredLabel.place, 501);
    for (int i = 0; i < kCheckBoxes; ++i) {
        const CheckForm& box = check_form(CheckBox(i));
        checks_[i] = make(0, L"BUTTON", wide(box.caption).c_str(), WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER,
                          box.place, check_id(CheckBox(i)));
        // The starting state comes from the form table; no check_changed is raised for it.
        SendMessageW(checks_[i], BM_SETCHECK, box.checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    make(0, L"STATIC", wide(kNoteLabel.text).c_str(), label, kNoteLabel.place, 502);

    // Along the bottom edge of the client area, without a size grip.
    status_bar_ = make(0, STATUSCLASSNAMEW, L"", CCS_BOTTOM, {0, 0, 0, 0}, kStatusBarId);
    // Part 9 fills the rest (-1).
    int right_edges[kStatusParts];
    // SB_SETPARTS takes a writable int array, so the table is copied before its last edge is
    // replaced.
    std::copy(kStatusRightEdges.begin(), kStatusRightEdges.end(), right_edges);
    right_edges[kStatusParts - 1] = -1;
    SendMessageW(status_bar_, SB_SETPARTS, kStatusParts, reinterpret_cast<LPARAM>(right_edges));
    // These are the initial texts set in the constructor; later texts go through
    // apply_pending_statuses.
    for (int part = 0; part < kStatusParts; ++part) {
        const std::wstring text = gbk_to_wide(shown_.status[static_cast<std::size_t>(part)]);
        SendMessageW(status_bar_, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// Typed characters, one at a time or an input method's whole result, go in
// only when the box's rule takes them (input_rules.h); the rest is dropped
// without a sound. Pasted text is not filtered.
LRESULT CALLBACK Win32Window::typing_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                          DWORD_PTR box) {
    // `kept` is the number of characters left once the typed text replaces the selection. For
    // example, 10 characters with 3 selected leaves 7. The rule then judges the typed text against
    // that count.
    const auto takes = [&](const std::wstring& typed) {
        DWORD start = 0, end = 0;
        SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const int kept = GetWindowTextLengthW(hwnd) - static_cast<int>(end - start);
        return box_takes_typed(EditBox(box), utf16(typed), kept);
    };
    // Returning 0 without calling DefSubclassProc keeps the character from the edit control.
    if ((message == WM_CHAR || message == WM_IME_CHAR) && !takes(std::wstring(1, static_cast<wchar_t>(wparam))))
        return 0;
    // Only a finished composition is checked. A refused result is held back as a whole by not
    // passing the message on.
    if (message == WM_IME_COMPOSITION && (lparam & GCS_RESULTSTR)) {
        std::wstring result;
        if (HIMC context = ImmGetContext(hwnd)) {
            // The first call only asks for the size, which is in bytes; the second copies the text
            // into a buffer of that many wchar_t.
            const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
            if (bytes > 0) {
                result.resize(static_cast<std::size_t>(bytes) / sizeof(wchar_t));
                ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
            }
            ImmReleaseContext(hwnd, context);
        }
        if (!takes(result)) return 0;
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::list_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                        DWORD_PTR data) {
    // Every mouse message but the wheel is relayed, so the tip can time its showing and hiding.
    // The MSG's time and point are left zero.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL) {
        auto* window = reinterpret_cast<Win32Window*>(data);
        // The tool follows the pointer before the tip sees where it is.
        if (message == WM_MOUSEMOVE) window->point_tip_at({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        MSG relayed{hwnd, message, wparam, lparam, 0, {}};
        SendMessageW(window->tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    return DefSubclassProc(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Null while the constructor has not yet stored the object, and after the destructor has
    // cleared it.
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
    return window->handle(hwnd, message, wparam, lparam);
}

LRESULT Win32Window::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        // A single message may find several jobs; run_posted empties the queue, and later messages
        // find it empty.
        case kRunPosted:
            run_posted();
            return 0;
        case WM_COMMAND:
            on_command(LOWORD(wparam), HIWORD(wparam));
            return 0;
        case WM_NOTIFY:
            // The result is passed back because custom draw depends on it.
            return on_notify(*reinterpret_cast<const NMHDR*>(lparam));
        case WM_DRAWITEM:
            if (wparam == kCaptionLabelId) {
                draw_on_grid(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
                return TRUE;
            }
            return FALSE;
        case WM_TIMER:
            // Status texts set from other threads and changes to the list become visible here, at
            // most kRefreshMs late.
            if (wparam == kRefreshTimer) {
                apply_pending_statuses();
                sync_list();
            } else if (wparam == kElapsedTimer && events_ && !closing()) {
                events_->timer_tick();
            }
            return 0;
        case WM_CONTEXTMENU:
            // Context menus of other controls get default handling.
            if (reinterpret_cast<HWND>(wparam) != list_view_) return DefWindowProcW(hwnd, message, wparam, lparam);
            show_list_menu({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return 0;
        case WM_CLOSE:
            // Both the close box and Esc (which posts WM_CLOSE from the message loop) end up here.
            on_close_box();
            return 0;
        case WM_DESTROY:
            // From now on the message loop no longer treats messages as the window's own, and the
            // destructor skips DestroyWindow.
            alive_ = false;
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

void Win32Window::on_command(int id, int code) {
    // Each group's identifiers must be consecutive from its first member, since the enum value is
    // the offset. For example, edit_id(Keyword) + 2 gives box 2.
    if (!events_ || closing()) return;
    if (id >= edit_id(EditBox::Keyword) && id < edit_id(EditBox::Keyword) + kEditBoxes) {
        const int box = id - edit_id(EditBox::Keyword);
        // A write by the program raises its event itself, once.
        if (code == EN_CHANGE && box != writing_box_)
            events_->edit_changed(EditBox(box), wide_to_gbk(window_text(edits_[box])));
    } else if (id >= button_id(Button::StartCompanies) && id < button_id(Button::StartCompanies) + kButtons) {
        if (code == BN_CLICKED) events_->button_clicked(Button(id - button_id(Button::StartCompanies)));
    } else if (id >= check_id(CheckBox::RequireContact) && id < check_id(CheckBox::RequireContact) + kCheckBoxes) {
        const int box = id - check_id(CheckBox::RequireContact);
        if (code == BN_CLICKED)
            events_->check_changed(CheckBox(box), SendMessageW(checks_[box], BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
}

// The boxes in which Enter starts the company search.
bool Win32Window::is_search_box(HWND control) const {
    for (const EditBox box : {EditBox::Keyword, EditBox::Region, EditBox::Filter})
        if (control == edits_[static_cast<int>(box)]) return true;
    return false;
}

LRESULT Win32Window::on_notify(const NMHDR& header) {
    // Only the list's notifications are handled; everything else returns 0.
    if (header.idFrom != kListId) return 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item;
            // The text is copied into the list's buffer and cut to cchTextMax characters,
            // terminator included. The requested row's block may be loaded on the way.
            if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
                text_buffer_ = gbk_to_wide(cell(item.iItem, item.iSubItem));
                lstrcpynW(item.pszText, text_buffer_.c_str(), item.cchTextMax);
            }
            return 0;
        }
        case LVN_ITEMCHANGED:
            note_selection();
            return 0;
        case NM_CUSTOMDRAW: {
            // A company whose contacts were not fetched is greyed.
            auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header));
            // Asking for CDRF_NOTIFYITEMDRAW at the prepaint stage brings one item-prepaint
            // notification per row, where the text colour can be changed.
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            // not_fetched may load the row's block from the list.
            if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && not_fetched(static_cast<int>(draw.nmcd.dwItemSpec)))
                draw.clrText = RGB(128, 128, 128);
            return CDRF_DODEFAULT;
        }
        case NM_DBLCLK:
            // The row under the pointer; -1 on blank space.
            if (events_ && !closing())
                events_->list_double_clicked(reinterpret_cast<const NMITEMACTIVATE*>(&header)->iItem);
            return 0;
        default:
            return 0;
    }
}

void Win32Window::on_close_box() {
    // The first close asks may_close, unless there is no listener or shutdown has already begun; a
    // refusal leaves the window open. Once accepted, close_handled_ makes sure close_requested is
    // raised only once. Any later WM_CLOSE goes straight on to the hook and the destruction.
    if (!close_handled_ && events_ && !closing() && !events_->may_close()) return;
    if (!close_handled_) {
        close_handled_ = true;
        begin_shutdown();
        if (events_) events_->close_requested();
    }
    // The hook runs before the timers stop and before the window is destroyed.
    if (on_closed_) on_closed_();
    KillTimer(hwnd_, kRefreshTimer);
    KillTimer(hwnd_, kElapsedTimer);
    DestroyWindow(hwnd_);
}

// Only the pointer is kept; nothing here deletes the listener.
void Win32Window::set_events(WindowEvents* events) { events_ = events; }

void Win32Window::set_on_closed(std::function<void()> hook) { on_closed_ = std::move(hook); }

void Win32Window::set_list_menu(ListMenuActions actions) { list_menu_ = std::move(actions); }

// `at` on the screen; (-1, -1) when asked from the keyboard, which puts the
// menu under the selected row, or at the list's corner.
void Win32Window::show_list_menu(POINT at) {
    if (closing()) return;
    // Hides any cell tip so it does not cover the menu.
    SendMessageW(tip_, TTM_POP, 0, 0);
    if (at.x == -1 && at.y == -1) {
        // The selected row's label rectangle is in list client coordinates; its bottom-left corner
        // is turned into screen coordinates below.
        RECT place{};
        const int row = selected_row();
        if (row >= 0 && ListView_GetItemRect(list_view_, row, &place, LVIR_LABEL))
            at = {place.left, place.bottom};
        else
            at = {0, 0};
        ClientToScreen(list_view_, &at);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (std::size_t i = 0; i < kListMenu.size(); ++i)
        AppendMenuW(menu, MF_STRING, kFirstMenuItem + i, wide(kListMenu[i].caption).c_str());
    // With TPM_RETURNCMD the chosen identifier is returned rather than sent as WM_COMMAND, so
    // on_command never sees menu items. A dismissed menu gives 0, which fails the range check.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    // closing is checked again because the menu's modal loop may have let the window begin to
    // close.
    if (closing() || chosen < kFirstMenuItem || chosen >= kFirstMenuItem + kListMenu.size()) return;
    switch (kListMenu[chosen - kFirstMenuItem].item) {
        case ListMenuItem::RetryFailed:
            if (list_menu_.retry_failed) list_menu_.retry_failed();
            break;
        case ListMenuItem::Pace: {
            // Offers the current pace, or 0 when no getter is set. The new value is applied only
            // when one was accepted, a setter exists and the window is not closing.
            const auto rate = ask_pace(hwnd_, font_, list_menu_.pace ? list_menu_.pace() : 0);
            if (rate && list_menu_.set_pace && !closing()) list_menu_.set_pace(*rate);
            break;
        }
        case ListMenuItem::Batch:
            run_batch_dialog(hwnd_, font_, list_menu_);
            break;
    }
}

void Win32Window::show_list(ResultList& list) {
    // Switching frees the window's own empty list and drops the cached rows. The all-ones version
    // makes sync_list, which skips only on an equal version, reload for the new list.
    list_ = &list;
    empty_list_.reset();
    cache_.clear();
    states_.clear();
    selected_key_ = 0;
    synced_version_ = ~std::uint64_t{0};
    sync_list();
}

void Win32Window::show() {
    // Centres the outer size on the primary screen; SWP_NOSIZE keeps the size set at creation.
    const int left = (GetSystemMetrics(SM_CXSCREEN) - lanyi::kOuterWidth) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - lanyi::kOuterHeight) / 2;
    SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    SetFocus(edits_[0]);
    // Raised once the window is visible and the keyword box has the focus.
    if (events_) events_->window_created();
}

int Win32Window::run_message_loop() {
    MSG message;
    // Stops on WM_QUIT, or on -1 when GetMessageW fails, and returns 0 in both cases.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Only messages for the main window or one of its children count, and only while the
        // window is alive.
        const bool ours = alive_ && (message.hwnd == hwnd_ || IsChild(hwnd_, message.hwnd));
        // Esc alone closes the window whichever control has the focus.
        const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
        // closes_window decides from Esc and the held modifiers. An accepted key is taken out of
        // the loop so no control sees it.
        if (ours && message.message == WM_KEYDOWN &&
            closes_window(message.wParam == VK_ESCAPE,
                          {.shift = held(VK_SHIFT), .control = held(VK_CONTROL), .alt = held(VK_MENU),
                           .meta = held(VK_LWIN) || held(VK_RWIN)})) {
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            continue;
        }
        // Tab moves between the controls; Enter in the keyword, region or
        // filter box starts the company search, as its button would.
        if (ours && message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
            if (is_search_box(message.hwnd) && IsWindowEnabled(buttons_[static_cast<int>(Button::StartCompanies)]))
                on_command(button_id(Button::StartCompanies), BN_CLICKED);
            continue;
        }
        // Gives Tab and Shift+Tab their movement between the WS_TABSTOP controls.
        if (ours && IsDialogMessageW(hwnd_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

bool Win32Window::closing() const {
    // Read under the lock because worker threads set and check the flag through post and
    // begin_shutdown.
    std::lock_guard lock(mutex_);
    return shown_.closing;
}

void Win32Window::begin_shutdown() {
    {
        std::lock_guard lock(mutex_);
        // After this, post refuses new jobs and the queued ones are dropped without running.
        shown_.closing = true;
        posted_.clear();
    }
    dialogs_.close();
}

void Win32Window::post(std::function<void()> job) {
    {
        // The job is queued under the lock, and the message is posted after releasing it. Jobs run
        // in the order they were posted.
        std::lock_guard lock(mutex_);
        if (shown_.closing) return;
        posted_.push_back(std::move(job));
    }
    PostMessageW(hwnd_, kRunPosted, 0, 0);
}

void Win32Window::run_posted() {
    for (;;) {
        // Each job is taken out under the lock but run outside it. A job can then post more jobs,
        // or call members that take the lock, without blocking itself; jobs it posts run in this
        // same loop.
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;
            job = std::move(posted_.front());
            posted_.pop_front();
        }
        job();
    }
}

// --- list ---

const GbkText& Win32Window::cell(int row, int column) {
    // The returned reference points into cache_ and stays valid until the next block load or list
    // sync. `none` stands for rows beyond what the list returned, for example at the end of the
    // list, and for columns out of range.
    static const GbkText none;
    const auto size = static_cast<int>(cache_.size());
    if (row < cache_first_ || row >= cache_first_ + size) {
        cache_first_ = std::max(0, row - kRowsBefore);
        cache_ = list_->rows_cells(cache_first_, kBlockRows);
        // States are loaded for the same block, so states_ lines up with cache_ index for index.
        states_ = list_->fetch_states(cache_first_, kBlockRows);
    }
    const int at = row - cache_first_;
    if (at < 0 || at >= static_cast<int>(cache_.size()) || column < 0 || column >= kColumnCount) return none;
    return cache_[static_cast<std::size_t>(at)][static_cast<std::size_t>(column)];
}

const RowFetchState* Win32Window::row_state(int row) {
    // The pointer points into states_ and is valid only until the block is next replaced.
    cell(row, 0);  // loads the block holding the row
    const int at = row - cache_first_;
    if (at < 0 || at >= static_cast<int>(states_.size())) return nullptr;
    return &states_[static_cast<std::size_t>(at)];
}

bool Win32Window::not_fetched(int row) {
    const RowFetchState* state = row_state(row);
    // A row with no state, outside the list, counts as fetched.
    return state && (state->fetch == RowFetch::Failed || state->fetch == RowFetch::Pending);
}

// The tip takes the whole text of the cell at `at` (list client coordinates),
// and that cell's rectangle; nothing off the cells. A tip up for another cell
// goes, and comes back for this one after the usual pause.
void Win32Window::point_tip_at(POINT at) {
    // Off the cells, both row and column become -1. When the pointer stays within the same cell,
    // nothing changes, so the tip is not popped on every move.
    LVHITTESTINFO hit{};
    hit.pt = at;
    int row = ListView_SubItemHitTest(list_view_, &hit);
    int column = hit.iSubItem;
    if (row < 0 || !(hit.flags & LVHT_ONITEM)) row = column = -1;
    if (row == tip_row_ && column == tip_column_) return;
    tip_row_ = row;
    tip_column_ = column;
    SendMessageW(tip_, TTM_POP, 0, 0);
    RECT place{};
    // The first column's bounds are the whole row's.
    if (row >= 0) ListView_GetSubItemRect(list_view_, row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, &place);
    std::wstring text = row >= 0 ? gbk_to_wide(cell(row, column)) : std::wstring();
    // Over a contact cell of a company not fetched: why.
    if (row >= 0 && column >= kColContact && not_fetched(row)) {
        const RowFetchState& state = *row_state(row);
        text = utf8_to_wide(not_fetched_tip(state.fetch == RowFetch::Failed, state.failure));
    }
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = list_view_;
    tool.uId = kCellTool;
    tool.rect = place;
    // The rectangle is moved first and the text set after. The text pointer only has to live
    // through the send.
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    tool.lpszText = text.data();
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32Window::sync_list() {
    // The version is compared on every refresh tick; an equal version means nothing to redraw.
    const std::uint64_t version = list_->version();
    if (version == synced_version_) return;
    synced_version_ = version;
    cache_.clear();
    states_.clear();
    // The cell under the pointer may hold another text now: read again at its next move.
    tip_row_ = tip_column_ = -1;
    // The key is copied because the selection changes below raise LVN_ITEMCHANGED, and
    // note_selection rewrites selected_key_ from it.
    const RowKey key = selected_key_;
    // LVSICF_NOSCROLL keeps the scroll position when the row count changes.
    ListView_SetItemCountEx(list_view_, list_->row_count(), LVSICF_NOSCROLL);
    // The selection stays with the same company wherever it moved.
    const int row = key != 0 ? list_->index_of(key) : -1;
    if (row != selected_row()) {
        // Item -1 applies the state change to every row.
        ListView_SetItemState(list_view_, -1, 0, LVIS_SELECTED);
        if (row >= 0) ListView_SetItemState(list_view_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    selected_key_ = row >= 0 ? key : 0;
    InvalidateRect(list_view_, nullptr, FALSE);
}

// -1 when no row is selected.
int Win32Window::selected_row() const { return ListView_GetNextItem(list_view_, -1, LVNI_SELECTED); }

void Win32Window::note_selection() {
    const int row = selected_row();
    // The key, not the row, is kept, so the selection can follow the company when rows move.
    selected_key_ = row >= 0 ? list_->key_of(row) : 0;
}

// --- status bar ---

void Win32Window::set_status_part(StatusPart which, const GbkText& text) {
    // Callable from any thread; out-of-range parts are ignored. The text is stored and flagged. It
    // is shown at once on the window thread, otherwise on the next refresh tick.
    const int part = static_cast<int>(which);
    if (part < 0 || part >= kStatusParts) return;
    {
        std::lock_guard lock(mutex_);
        shown_.status[static_cast<std::size_t>(part)] = text;
        shown_.status_pending[static_cast<std::size_t>(part)] = true;
    }
    if (on_window_thread()) apply_pending_statuses();
}

GbkText Win32Window::status_part(StatusPart which) const {
    const int part = static_cast<int>(which);
    // Returns the stored text, which may not be shown yet.
    if (part < 0 || part >= kStatusParts) return {};
    std::lock_guard lock(mutex_);
    return shown_.status[static_cast<std::size_t>(part)];
}

void Win32Window::apply_pending_statuses() {
    std::array<GbkText, kStatusParts> texts;
    std::array<bool, kStatusParts> pending{};
    {
        std::lock_guard lock(mutex_);
        // The flags are taken and reset in one step, and only the flagged texts are copied. The
        // status bar is then updated outside the lock.
        pending = std::exchange(shown_.status_pending, {});
        for (int part = 0; part < kStatusParts; ++part)
            if (pending[static_cast<std::size_t>(part)]) texts[static_cast<std::size_t>(part)] = shown_.status[static_cast<std::size_t>(part)];
    }
    for (int part = 0; part < kStatusParts; ++part) {
        if (!pending[static_cast<std::size_t>(part)]) continue;
        const std::wstring text = gbk_to_wide(texts[static_cast<std::size_t>(part)]);
        SendMessageW(status_bar_, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// --- edit boxes ---

void Win32Window::set_check(CheckBox box, bool checked) {
    HWND control = checks_[static_cast<int>(box)];
    // Nothing happens when the state is unchanged. BM_SETCHECK does not send BN_CLICKED, so the
    // event is raised here instead.
    if ((SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == checked) return;
    SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    if (events_ && !closing()) events_->check_changed(box, checked);
}

void Win32Window::set_edit_text(EditBox box, const GbkText& text) {
    // From another thread, the text is copied into the posted job.
    if (on_window_thread())
        apply_edit(box, text);
    else
        post([this, box, text] { apply_edit(box, text); });
}

void Win32Window::apply_edit(EditBox box, const GbkText& text) {
    const int i = static_cast<int>(box);
    // The outer value is saved and put back, so a write made from inside an event handler during
    // this one does not lose the outer suppression.
    const int outer = std::exchange(writing_box_, i);
    SetWindowTextW(edits_[i], gbk_to_wide(text).c_str());
    writing_box_ = outer;
    // Raised once, with the box's own text: a write may have been cut to its limit.
    if (events_ && !closing()) events_->edit_changed(box, wide_to_gbk(window_text(edits_[i])));
}

// --- buttons ---

void Win32Window::set_button_enabled(Button button, bool enabled) {
    // The latest value is always stored, but only the first change since the last apply posts a
    // job. For example, three calls from a worker before the window thread runs give one job that
    // applies the third value.
    const int i = static_cast<int>(button);
    bool post_it = false;
    {
        std::lock_guard lock(mutex_);
        shown_.enabled[i] = enabled;
        post_it = !std::exchange(shown_.enabled_pending[i], true);
    }
    if (on_window_thread())
        apply_button(i);
    else if (post_it)
        post([this, i] { apply_button(i); });
}

void Win32Window::apply_button(int button) {
    bool enabled = false;
    {
        std::lock_guard lock(mutex_);
        // Reads the latest value and clears the flag, so the next change from another thread posts
        // again.
        enabled = shown_.enabled[button];
        shown_.enabled_pending[button] = false;
    }
    EnableWindow(buttons_[button], enabled);
}

// --- elapsed timer ---

int Win32Window::timer_period() const {
    std::lock_guard lock(mutex_);
    return shown_.timer_period;
}

void Win32Window::set_timer_period(int milliseconds) {
    // Negative periods become 0, which stops the timer; an unchanged period returns early. Posting
    // is coalesced the same way as for buttons.
    const int period = std::max(milliseconds, 0);
    bool post_it = false;
    {
        std::lock_guard lock(mutex_);
        if (period == shown_.timer_period) return;
        shown_.timer_period = period;
        post_it = !std::exchange(shown_.timer_pending, true);
    }
    if (on_window_thread())
        apply_timer();
    else if (post_it)
        post([this] { apply_timer(); });
}

void Win32Window::apply_timer() {
    int period = 0;
    {
        std::lock_guard lock(mutex_);
        period = shown_.timer_period;
        shown_.timer_pending = false;
    }
    // timer_running_ is the period actually set. A SetTimer with the same identifier replaces the
    // running timer's period.
    if (period == timer_running_) return;
    if (period <= 0)
        KillTimer(hwnd_, kElapsedTimer);
    else
        SetTimer(hwnd_, kElapsedTimer, static_cast<UINT>(period), nullptr);
    timer_running_ = period;
}

// --- dialogs ---

template <class T>
T Win32Window::call_on_window_thread(std::function<T()> run, T if_closing) {
    // On the window thread the work runs directly, unless the window is closing. From another
    // thread it goes through dialogs_, which is given post as the way onto the window thread
    // together with the value for the closing case.
    if (on_window_thread()) return closing() ? if_closing : run();
    return dialogs_.call<T>([this](std::function<void()> job) { post(std::move(job)); }, std::move(run), if_closing);
}

void Win32Window::show_message(const GbkText& text, const GbkText& caption) {
    // The bool result only fills the template; nothing reads it.
    call_on_window_thread<bool>(
        [this, text, caption] {
            MessageBoxW(hwnd_, gbk_to_wide(text).c_str(), gbk_to_wide(caption).c_str(), MB_OK);
            return true;
        },
        false);
}

bool Win32Window::ask_yes_no(const GbkText& text, const GbkText& caption) {
    // While closing, the answer is false, the same as No.
    return call_on_window_thread<bool>(
        [this, text, caption] {
            return MessageBoxW(hwnd_, gbk_to_wide(text).c_str(), gbk_to_wide(caption).c_str(),
                               MB_YESNO | MB_ICONQUESTION) == IDYES;
        },
        false);
}

std::optional<std::string> Win32Window::choose_save_path(const GbkText& proposed_name, const std::string& folder,
                                                         ExportFormat& format) {
    // The dialog writes the chosen type into its own copy: a worker that gave
    // up waiting (the window closing) must not have `format` written later.
    using Answer = std::optional<std::pair<std::string, ExportFormat>>;
    Answer answer = call_on_window_thread<Answer>(
        [this, proposed_name, folder, offered = format]() -> Answer {
            // "label (*.ext)\0*.ext\0" for each type, then the closing NUL.
            std::wstring filter;
            // 1-based like nFilterIndex. It stays 1 when the offered format is not in
            // kExportFormats.
            DWORD offered_index = 1;
            for (std::size_t i = 0; i < std::size(kExportFormats); ++i) {
                const std::string extension(export_format_info(kExportFormats[i]).extension);
                filter += gbk_to_wide(export_file_type(kExportFormats[i]));
                filter += L'\0';
                filter += L"*" + utf8_to_wide(extension);
                filter += L'\0';
                if (kExportFormats[i] == offered) offered_index = static_cast<DWORD>(i + 1);
            }
            std::wstring file = gbk_to_wide(proposed_name);
            // At least 32768 characters so that a long chosen path fits, or one more than the
            // proposed name when that is longer.
            file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
            const std::wstring initial_folder = utf8_to_wide(folder);
            // substr(1) drops the dot the extension starts with, since lpstrDefExt takes the
            // extension without it.
            const std::wstring default_extension = utf8_to_wide(export_format_info(offered).extension.substr(1));
            OPENFILENAMEW dialog{};
            dialog.lStructSize = sizeof dialog;
            dialog.hwndOwner = hwnd_;
            dialog.lpstrFilter = filter.c_str();
            dialog.nFilterIndex = offered_index;
            dialog.lpstrFile = file.data();
            dialog.nMaxFile = static_cast<DWORD>(file.size());
            dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
            const std::wstring title = wide(kSaveDialogTitle);
            dialog.lpstrTitle = title.c_str();
            dialog.lpstrDefExt = default_extension.c_str();
            dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                           OFN_NOCHANGEDIR;
            if (!GetSaveFileNameW(&dialog)) return std::nullopt;
            // An index outside the list falls back to the offered type.
            const std::size_t chosen = dialog.nFilterIndex >= 1 && dialog.nFilterIndex <= std::size(kExportFormats)
                                           ? dialog.nFilterIndex - 1
                                           : offered_index - 1;
            // A name given with the other type's extension gets the chosen one's
            // (the dialog itself changes the name's extension with the type on
            // the systems that do); a file of that name is replaced only when
            // the user says so.
            const std::wstring given = file.c_str();
            const std::u16string fitted16 = name_for_type(utf16(given), kExportFormats[chosen]);
            const std::wstring fitted(fitted16.begin(), fitted16.end());
            // The dialog's overwrite prompt covered only the name it returned, so an existing file
            // under the changed name is asked about here.
            if (fitted != given && GetFileAttributesW(fitted.c_str()) != INVALID_FILE_ATTRIBUTES &&
                MessageBoxW(hwnd_, gbk_to_wide(replace_question(wide_to_utf8(fitted))).c_str(),
                            gbk_to_wide(replace_caption()).c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
                return std::nullopt;
            return std::pair(wide_to_utf8(fitted), kExportFormats[chosen]);
        },
        std::nullopt);
    // `format` is written only here, on the calling thread, once an answer has arrived.
    if (!answer) return std::nullopt;
    format = answer->second;
    return std::move(answer->first);
}

// --- clipboard and browser ---

void Win32Window::set_clipboard(const GbkText& text) {
    // The text is copied into the lambda, so a posted job does not depend on the caller's object.
    // When the clipboard cannot be opened, nothing is set.
    auto apply = [this, text] {
        const std::wstring wide = gbk_to_wide(text);
        if (!OpenClipboard(hwnd_)) return;
        EmptyClipboard();
        // Room for the text and its terminator; CF_UNICODETEXT expects the terminator.
        const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            std::copy_n(wide.c_str(), wide.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
            GlobalUnlock(memory);
            // After a successful SetClipboardData the system owns the memory; only on failure is
            // it freed here.
            if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
        }
        CloseClipboard();
    };
    if (on_window_thread())
        apply();
    else
        post(std::move(apply));
}

void Win32Window::set_title(const GbkText& title) {
    // Off the window thread the title is copied into the posted job.
    auto apply = [this, title] { SetWindowTextW(hwnd_, gbk_to_wide(title).c_str()); };
    if (on_window_thread())
        apply();
    else
        post(std::move(apply));
}

// Only web addresses (input_rules.h).
void Win32Window::open_url(const GbkText& url) {
    // The GBK text is turned into UTF-8 and checked before anything is posted. closing is checked
    // again when the job runs.
    const std::string address = wide_to_utf8(gbk_to_wide(url));
    if (!is_web_address(address)) return;
    auto apply = [this, address] {
        if (!closing()) open_in_browser(address);
    };
    if (on_window_thread())
        apply();
    else
        post(std::move(apply));
}

}  // namespace lanyi
