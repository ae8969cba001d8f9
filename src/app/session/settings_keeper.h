// Keeps the window's settings file (window_settings.h) in step with the
// window: it stands between the window and the session's events, passes
// every event on, and writes the file when a remembered value changes. The
// pace and the last export's folder, which come from elsewhere, are told
// to it. What it loaded at start is for the window to apply (session_window.h).
//
// Made before the session whose events it passes on, and gone after it (the
// session's workers report exports to it). Events arrive on the window's thread; pace_changed and exported may come
// from any thread (a worker ends an export). One lock guards the values and
// the write.
#pragma once

#include <mutex>
#include <string>

#include "app/session/window_settings.h"
#include "harvest/window.h"

namespace lanyi {

class SettingsKeeper : public WindowEvents {
public:
    // Reads the file at `path` (none: nothing is read or written).
    explicit SettingsKeeper(std::string path);
    // Where the events go on to; set before the window raises any.
    void pass_to(WindowEvents& inner) { inner_ = &inner; }

    const WindowSettings& loaded() const { return loaded_; }
    // While muted, changes still reach the session but not the file: values
    // the program sets (the remembered ones, the command line's).
    void set_muted(bool muted);
    void pace_changed(double requests_per_second);
    // A file was written there: its folder is the next export's.
    void exported(const std::string& file_path);

    void window_created() override { inner_->window_created(); }
    void edit_changed(EditBox box, const GbkText& text) override;
    void check_changed(CheckBox box, bool checked) override;
    void button_clicked(Button button) override { inner_->button_clicked(button); }
    void timer_tick() override { inner_->timer_tick(); }
    void list_double_clicked(int row) override { inner_->list_double_clicked(row); }
    bool may_close() override { return inner_->may_close(); }
    void close_requested() override { inner_->close_requested(); }

private:
    // Under mutex_: writes the file when the values differ from what it holds.
    void write_changes();

    const std::string path_;
    WindowEvents* inner_ = nullptr;
    const WindowSettings loaded_;
    std::mutex mutex_;
    WindowSettings current_, written_;
    bool muted_ = false;
};

}  // namespace lanyi
