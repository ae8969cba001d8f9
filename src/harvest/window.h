// The window as the harvest sees it: a display, and the events it raises.
//
// The phases show their progress and ask their questions only through this
// interface; the Qt window (qt/) and the headless window (headless_window.h)
// implement it. It is never a source of data for the phases: what the user
// types or checks reaches the harvest as an event (WindowEvents), which
// writes it into the harvest's settings. Every method may be called from any
// thread: an implementation whose toolkit lives on one thread marshals the
// call there. The rows on show live in the harvest's ResultList, which the
// display follows on its own schedule.
//
// Shutdown: once the window is closing, show_message returns and ask_yes_no
// answers No at once, so no worker waits on a window that is gone.
#pragma once

#include <optional>
#include <string>

#include "fetch/failure_words.h"
#include "text/code_page.h"
#include "text/gbk_text.h"

namespace lanyi {

enum class EditBox { Keyword, Region, Filter, Threads, Timeout };

enum class CheckBox {
    RequireContact,
    RequireMobile,
    RequireTelephone,
    RequireFax,
    RequireEmail,
    RequireQQ,
    RequireAddress,
    ConfirmContacts,  // "信息采集确认"
    PromptExport,     // "提示导出"
    SwapNumbers,      // "号码识别交换"
    StrongMobile,     // "手机强过滤"
};

enum class Button { StartCompanies, StartContacts, Stop, ClearAll, ClearContacts, Export };

// The status bar's parts, left to right.
enum class StatusPart { Keyword, Filter, Region, Pages, Total, Processed, Filtered, Valid, State, Elapsed };
inline constexpr int kStatusParts = 10;

// The file types the list can be exported as (export/export_format.h has their
// names and writers).
enum class ExportFormat { CsvGbk, CsvUtf8, Xlsx };

// What the window tells the harvest. Called on the window's own thread (the
// GUI thread for the Qt window; the caller's thread for the headless one).
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void window_created() = 0;
    // Once per change of a box's text, with the text the box now holds.
    virtual void edit_changed(EditBox box, const GbkText& text) = 0;
    virtual void check_changed(CheckBox box, bool checked) = 0;
    virtual void button_clicked(Button button) = 0;
    virtual void timer_tick() = 0;
    // `row`: the 0-based index of the selected row, -1 when none.
    virtual void list_double_clicked(int row) = 0;
    // Asked when the user closes the window (close box, Esc), before it
    // closes; false keeps it open. May ask the user first.
    virtual bool may_close() = 0;
    virtual void close_requested() = 0;
};

class Window {
public:
    virtual ~Window() = default;

    // A part outside the bar is ignored.
    virtual void set_status_part(StatusPart part, const GbkText& text) = 0;
    // Replaces the box's text, then raises edit_changed(box) once.
    virtual void set_edit_text(EditBox box, const GbkText& text) = 0;
    virtual void set_button_enabled(Button button, bool enabled) = 0;

    // The elapsed timer. 0 or less stops it; writing the current period
    // changes nothing; another positive value (re)starts it.
    virtual void set_timer_period(int milliseconds) = 0;

    // OK box; returns when it is closed.
    virtual void show_message(const GbkText& text, const GbkText& caption) = 0;
    // Yes/No box with the question icon; true for Yes.
    virtual bool ask_yes_no(const GbkText& text, const GbkText& caption) = 0;

    virtual void set_clipboard(const GbkText& text) = 0;
    // The save dialog ("保存采集", one file type per ExportFormat, `format`
    // offered first): the chosen path (local file-system encoding), with
    // `format` set to the type chosen, or nothing when cancelled.
    virtual std::optional<std::string> choose_save_path(const GbkText& proposed_name,
                                                        const std::string& folder, ExportFormat& format) = 0;
    virtual void open_url(const GbkText& url) = 0;
    // The title bar's text; a display without one ignores it.
    virtual void set_title(const GbkText& title) { (void)title; }

    // A fetch's failure (its English reason) as this display words it in a
    // message: in Chinese (fetch/failure_words.h) unless it says otherwise.
    virtual GbkText failure_words(const std::string& english) const {
        return utf8_to_gbk(fetch_failure_in_chinese(english));
    }
};

}  // namespace lanyi
