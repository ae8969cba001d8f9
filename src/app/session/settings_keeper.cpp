/*
 * Mirrors window changes into the settings file. Each edit or check event is passed on first,
 * then, unless muted, stored in current_ and written. Pace and export folder updates are stored
 * even while muted. written_ holds what the file last received, so a write happens only on a real
 * difference.
 */
#include "app/session/settings_keeper.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "text/code_page.h"

namespace lanyi {

// path_ is declared before loaded_, so the load reads the moved-in path. current_ and written_
// both start equal to the loaded values, so nothing is written until a value changes.
SettingsKeeper::SettingsKeeper(std::string path)
    : path_(std::move(path)), loaded_(load_window_settings(path_)), current_(loaded_),
      written_(loaded_) {}

void SettingsKeeper::set_muted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

void SettingsKeeper::edit_changed(EditBox box, const GbkText& text) {
    // The event reaches the session before the lock is taken, and even while muted, so the harvest
    // always sees the box value.
    inner_->edit_changed(box, text);
    std::lock_guard lock(mutex_);
    if (muted_) return;
    current_.edits[static_cast<int>(box)] = gbk_to_utf8(text);
    write_changes();
}

void SettingsKeeper::check_changed(CheckBox box, bool checked) {
    inner_->check_changed(box, checked);
    std::lock_guard lock(mutex_);
    if (muted_) return;
    current_.checks[static_cast<int>(box)] = checked;
    write_changes();
}

void SettingsKeeper::pace_changed(double requests_per_second) {
    std::lock_guard lock(mutex_);
    current_.pace = requests_per_second;
    write_changes();
}

void SettingsKeeper::exported(const std::string& file_path) {
    // The folder is worked out outside the lock, and its UTF-8 bytes are copied into the plain
    // string.
    const std::u8string folder = utf8_path(file_path).parent_path().u8string();
    std::lock_guard lock(mutex_);
    current_.export_folder.assign(folder.begin(), folder.end());
    write_changes();
}

void SettingsKeeper::write_changes() {
    // An empty path turns writing off, and unchanged values skip the file.
    if (path_.empty() || current_ == written_) return;
    // A failed write is tried again at the next change.
    if (save_window_settings(path_, current_)) written_ = current_;
}

}  // namespace lanyi
