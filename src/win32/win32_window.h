// The Win32 window: the Window display over plain Win32 controls (edit
// boxes, buttons, check boxes, a report-style ListView in virtual mode that
// reads the harvest's ResultList and shows a cell's whole text as its
// tooltip, a status bar of ten parts), with MessageBoxW for messages and
// questions and GetSaveFileNameW for the save dialog; the list's context
// menu runs actions given to it.
//
// Threads. Create, run and destroy it on one thread, the window thread; its
// controls are touched there only. Every Window method may be called from
// any thread:
// - A display write from another thread is recorded (one mutex) and the
//   window thread is sent a message to bring the control up to it; on the
//   window thread it is applied at once. Status parts and the list follow on
//   a 60 ms refresh tick, so workers writing thousands of times a second
//   cost the window thread next to nothing.
// - show_message, ask_yes_no and choose_save_path run their dialog on the
//   window thread while the worker waits. From the moment the window closes
//   they return at once (nothing, No, nothing), and a worker already waiting
//   is released with that answer.
// - Events reach the WindowEvents object on the window thread only, and none
//   after the close request.
//
// Lifetime: whatever calls into the window from other threads must be
// stopped before the window is destroyed; a list shown must outlive it.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "harvest/dialog_calls.h"
#include "harvest/list_menu_actions.h"
#include "harvest/result_list.h"
#include "harvest/window.h"

namespace lanyi {

class Win32Window final : public Window {
public:
    // The caption; also how tests and scripts find the window.
    static const wchar_t* const kCaption;

    // Builds the window, hidden, showing `list`, or an empty list until
    // show_list. Throws std::runtime_error when Windows refuses to make it.
    explicit Win32Window(ResultList* list = nullptr);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Window thread. The events object must outlive the window, or be
    // detached with set_events(nullptr) first.
    void set_events(WindowEvents* events);
    // Runs on the window thread once the close request was handled, right
    // before the window is destroyed.
    void set_on_closed(std::function<void()> hook);
    // Window thread: the list to show from now on.
    void show_list(ResultList& list);
    // Window thread: what the list's context menu (presenter/form.h) does;
    // its pace asks with pace_dialog.h.
    void set_list_menu(ListMenuActions actions);
    // Centres the window on the screen, shows it and raises window_created.
    void show();
    // Window thread: checks or unchecks the box, raising check_changed when
    // that changes it, as a click would.
    void set_check(CheckBox box, bool checked);
    // Runs the window thread's message loop until the window is gone; 0.
    int run_message_loop();

    HWND handle() const { return hwnd_; }
    // The tooltip over the list's cells.
    HWND cell_tip() const { return tip_; }
    bool closing() const;
    // What was last written, from any thread, whether or not it is shown yet.
    GbkText status_part(StatusPart part) const;
    int timer_period() const;

    // Window
    void set_status_part(StatusPart part, const GbkText& text) override;
    void set_edit_text(EditBox box, const GbkText& text) override;
    void set_button_enabled(Button button, bool enabled) override;
    void set_timer_period(int milliseconds) override;
    void show_message(const GbkText& text, const GbkText& caption) override;
    bool ask_yes_no(const GbkText& text, const GbkText& caption) override;
    void set_clipboard(const GbkText& text) override;
    std::optional<std::string> choose_save_path(const GbkText& proposed_name, const std::string& folder,
                                                ExportFormat& format) override;
    void open_url(const GbkText& url) override;
    // Scripts that look for the window by kCaption find it between batches.
    void set_title(const GbkText& title) override;

    // The controls' identifiers, for tests that drive the window as a user
    // would (BM_CLICK, WM_CHAR, LVM_GETITEMTEXTW).
    static int edit_id(EditBox box) { return 100 + static_cast<int>(box); }
    static int button_id(Button button) { return 200 + static_cast<int>(button); }
    static int check_id(CheckBox box) { return 300 + static_cast<int>(box); }
    static constexpr int kListId = 400;
    static constexpr int kStatusBarId = 401;

private:
    static constexpr int kEditBoxes = 5;
    static constexpr int kCheckBoxes = 11;
    static constexpr int kButtons = 6;

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK typing_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                        DWORD_PTR box);
    static LRESULT CALLBACK list_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                      DWORD_PTR data);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    void build_controls();
    void on_command(int id, int code);
    // The keyword, region or filter box, where Enter starts the search.
    bool is_search_box(HWND control) const;
    LRESULT on_notify(const NMHDR& header);
    void on_close_box();
    void show_list_menu(POINT at);

    bool on_window_thread() const { return GetCurrentThreadId() == thread_; }
    // Runs `job` on the window thread; dropped once the window is gone.
    void post(std::function<void()> job);
    void run_posted();
    void begin_shutdown();
    template <class T>
    T call_on_window_thread(std::function<T()> run, T if_closing);

    void apply_pending_statuses();
    void apply_button(int button);
    void apply_timer();
    void apply_edit(EditBox box, const GbkText& text);
    void sync_list();
    int selected_row() const;
    void note_selection();
    const GbkText& cell(int row, int column);
    // The contact state of a row, from the same block; null when none.
    const RowFetchState* row_state(int row);
    // A row whose contacts were not fetched (failed, or left by a stop).
    bool not_fetched(int row);
    void point_tip_at(POINT at);

    std::unique_ptr<ResultList> empty_list_;  // shown until show_list
    ResultList* list_;  // window thread only
    const DWORD thread_;
    HWND hwnd_ = nullptr;  // set once, before any other thread sees the window
    HFONT font_ = nullptr;

    // The display writes of any thread until the window thread applies
    // them, and the jobs posted to it. Guarded by mutex_.
    struct Shown {
        std::array<bool, kButtons> enabled{};
        std::array<GbkText, kStatusParts> status;
        std::array<bool, kStatusParts> status_pending{};
        std::array<bool, kButtons> enabled_pending{};
        int timer_period = 0;
        bool timer_pending = false;
        bool closing = false;
    };
    mutable std::mutex mutex_;
    Shown shown_;
    std::deque<std::function<void()>> posted_;
    DialogCalls dialogs_;

    // Window thread only.
    bool alive_ = true;  // until WM_DESTROY
    std::array<HWND, kEditBoxes> edits_{};
    std::array<HWND, kButtons> buttons_{};
    std::array<HWND, kCheckBoxes> checks_{};
    HWND list_view_ = nullptr;
    HWND status_bar_ = nullptr;
    HWND tip_ = nullptr;
    // The cell the tooltip was last given, -1 for none.
    int tip_row_ = -1;
    int tip_column_ = -1;
    WindowEvents* events_ = nullptr;
    std::function<void()> on_closed_;
    ListMenuActions list_menu_;
    bool close_handled_ = false;
    int writing_box_ = -1;  // the box whose text the program is writing
    int timer_running_ = 0;  // the elapsed timer's period, 0 when stopped
    std::uint64_t synced_version_ = 0;
    RowKey selected_key_ = 0;
    // Rows [cache_first_, cache_first_ + cache_.size()) as read at the last
    // look; emptied at every sync.
    std::vector<std::array<GbkText, kColumnCount>> cache_;
    std::vector<RowFetchState> states_;  // the rows' contact states, read with the block
    int cache_first_ = 0;
    std::wstring text_buffer_;  // what the list was last handed to draw
};

}  // namespace lanyi
