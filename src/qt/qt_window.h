// The Qt window: the Window display over the widgets of MainWindow.
//
// Threads. Create, show, close and destroy it on the GUI thread, with a
// QApplication alive. Every Window method may be called from any thread;
// widgets are touched on the GUI thread only:
// - A display write from another thread is recorded (one mutex) and the GUI
//   thread brings the widget up to it; called on the GUI thread it does so at
//   once. Repeated writes to a status part, button or the timer before the
//   GUI thread gets to them coalesce; a box write is applied once per write.
// - show_message, ask_yes_no and choose_save_path run their dialog on the GUI
//   thread; a worker waits for the answer. From the moment the window closes
//   they return at once (nothing, No, nothing), and a worker already waiting
//   is released with that answer, so no worker waits for a window that is gone.
// - Events reach the WindowEvents object on the GUI thread only, and none after
//   the close request. What the user types or checks goes out with its event;
//   the window keeps no copy of its boxes for other threads to read.
// The list's data lives in a ResultList; the view catches up with it on a
// short GUI-thread timer, so any number of workers may write it.
//
// Lifetime: whatever calls into the window from other threads (the harvest and
// its workers) must be stopped before the window is destroyed.
#pragma once

#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "harvest/dialog_calls.h"
#include "harvest/list_menu_actions.h"
#include "harvest/result_list.h"
#include "harvest/window.h"

class QDialog;
class QObject;
class QTimer;

namespace lanyi {

class GuiQueue;
class MainWindow;
class ResultModel;

class QtWindow final : public Window {
public:
    // Builds the window, hidden, showing `list`, or an empty list until
    // show_list. A list shown must outlive the window.
    explicit QtWindow(ResultList* list = nullptr);
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    // GUI thread. The events object must outlive the window, or be detached
    // with set_events(nullptr) first.
    void set_events(WindowEvents* events);
    // Runs on the GUI thread right after the close request was handled and the
    // window has accepted closing; the application ends itself from here.
    void set_on_closed(std::function<void()> hook);
    // GUI thread: the list to show from now on.
    void show_list(ResultList& list);
    // GUI thread, once: the list's context menu (list_menu.h).
    void set_list_menu(ListMenuActions actions);
    // Centres the window on its screen, shows it and raises window_created.
    void show();
    // Closes the window as its close box does.
    void close();
    // GUI thread: checks or unchecks the box, raising check_changed when
    // that changes it, as a click would.
    void set_check(CheckBox box, bool checked);

    bool closing() const;
    // What was last written, from any thread, whether or not the GUI thread
    // has shown it yet.
    GbkText status_part(StatusPart part) const;  // empty for a part outside the bar
    bool is_button_enabled(Button button) const;
    int timer_period() const;
    // How often the elapsed timer was started or restarted.
    int timer_starts() const { return timer_starts_.load(); }
    // GUI thread: the 0-based index of the selected row, -1 when none.
    int selected_row() const;
    MainWindow* widget() const { return main_.get(); }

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
    void set_title(const GbkText& title) override;

private:
    static constexpr int kEditBoxes = 5;
    static constexpr int kCheckBoxes = 11;
    static constexpr int kButtons = 6;

    // The display writes of any thread, until the GUI thread applies them.
    // Guarded by mutex_.
    struct Shown {
        std::array<bool, kButtons> enabled{};
        std::array<GbkText, kStatusParts> status;
        int timer_period = 0;
        bool closing = false;
        // A GUI-thread update is on its way for these (for the status
        // parts: on the next refresh tick).
        std::array<bool, kStatusParts> status_pending{};
        std::array<bool, kButtons> enabled_pending{};
        bool timer_pending = false;
        bool timer_restart = false;
    };

    void connect_widgets();
    void connect_selection();
    bool on_gui_thread() const;
    void begin_shutdown();
    void handle_close_request();

    // GUI thread: bring a widget up to what was written.
    void apply_status(int part);
    void apply_pending_statuses();
    void apply_button(int button);
    void apply_timer();
    void apply_edit(EditBox box, const GbkText& text);
    void note_selection();
    void sync_list();

    // GUI thread: the dialogs.
    void run_message(const GbkText& text, const GbkText& caption);
    bool run_question(const GbkText& text, const GbkText& caption);
    // `format`: the type offered first, then the one chosen.
    std::optional<std::string> run_save_dialog(const GbkText& proposed_name, const std::string& folder,
                                               ExportFormat& format);

    // Runs `run` on the GUI thread and waits for its result; if_closing once
    // the window is closing.
    template <class T>
    T call_on_gui(std::function<T()> run, T if_closing);

    std::unique_ptr<ResultList> empty_list_;  // shown until show_list
    ResultList* list_;

    mutable std::mutex mutex_;
    Shown shown_;
    DialogCalls dialogs_;
    std::atomic<int> timer_starts_{0};

    // GUI thread only.
    RowKey selected_key_ = 0;  // the selected row's key, to find it again after a reset
    WindowEvents* events_ = nullptr;
    std::function<void()> on_closed_;
    bool close_handled_ = false;
    QPointer<QDialog> open_dialog_;

    // Destroyed in reverse: the queue (dropping what is still queued) before
    // the widgets, the widgets before the model they show. The destructor
    // drops signal_context_ first, cutting every widget signal to this object.
    std::unique_ptr<ResultModel> model_;
    std::unique_ptr<QObject> signal_context_;
    std::unique_ptr<MainWindow> main_;
    QTimer* elapsed_timer_ = nullptr;  // children of main_
    QTimer* list_sync_timer_ = nullptr;
    std::unique_ptr<GuiQueue> queue_;
};

}  // namespace lanyi
