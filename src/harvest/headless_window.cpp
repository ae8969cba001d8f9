/*
 * Implements the screenless Window by storing every write under one mutex and forwarding user acts
 * to the registered WindowEvents. Getters copy state out under the lock. Calls into events, the
 * status listener or the question policy run only after the lock is released, using a pointer or
 * shared_ptr copied out first, so a callback may call back into the window. The listener and
 * policy are held as shared_ptr to const, so replacing one cannot destroy a function that another
 * thread is still running. A save dialog is answered either from one fixed path or from a queue
 * taken from its back.
 */
#include "harvest/headless_window.h"

#include "harvest/status_texts.h"

namespace lanyi {

namespace {

// Maps an enum value to its array position by its underlying value, so an enumerator of value 2
// reads element 2.
template <class Enum>
std::size_t slot(Enum e) {
    return static_cast<std::size_t>(e);
}

}  // namespace

// Both the thread box and the timeout box start at "10" and every button starts enabled, so reads
// before any write match a fresh window.
HeadlessWindow::HeadlessWindow() {
    edit_texts_[slot(EditBox::Threads)] = GbkText("10");
    edit_texts_[slot(EditBox::Timeout)] = GbkText("10");
    enabled_.fill(true);
    status_ = initial_status_texts();
}

// Copies the registered pointer under the lock so the user-act methods can call it after the lock
// is released.
WindowEvents* HeadlessWindow::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void HeadlessWindow::set_events(WindowEvents* events) {
    std::lock_guard lock(mutex_);
    events_ = events;
}

void HeadlessWindow::set_status_listener(StatusListener listener) {
    // Allocates before locking so the lock is held only for the swap; an empty listener is stored
    // as null, which set_status_part treats as no listener.
    auto shared = listener ? std::make_shared<const StatusListener>(std::move(listener)) : nullptr;
    std::lock_guard lock(mutex_);
    status_listener_ = std::move(shared);
}

void HeadlessWindow::set_question_policy(QuestionPolicy policy) {
    // An empty policy is stored as null, which ask_yes_no answers as No.
    auto shared = policy ? std::make_shared<const QuestionPolicy>(std::move(policy)) : nullptr;
    std::lock_guard lock(mutex_);
    question_policy_ = std::move(shared);
}

void HeadlessWindow::set_save_path(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    save_path_ = std::move(path);
    // Dropping the queue makes the fixed path the answer again, even after an earlier
    // set_save_paths.
    save_paths_.reset();
}

void HeadlessWindow::set_save_paths(std::vector<std::string> paths) {
    std::lock_guard lock(mutex_);
    // Stored reversed so choose_save_path takes the next one from the back: {a, b} becomes {b, a},
    // and the first dialog gets a.
    save_paths_.emplace(paths.rbegin(), paths.rend());
}

void HeadlessWindow::create() {
    if (WindowEvents* e = events()) e->window_created();
}

void HeadlessWindow::set_checked(CheckBox box, bool checked) {
    if (WindowEvents* e = events()) e->check_changed(box, checked);
}

bool HeadlessWindow::click(Button button) {
    // A disabled button raises no event, as a disabled control would ignore the click.
    if (!is_button_enabled(button)) return false;
    if (WindowEvents* e = events()) e->button_clicked(button);
    return true;
}

void HeadlessWindow::tick_timer() {
    if (WindowEvents* e = events()) e->timer_tick();
}

void HeadlessWindow::select_row(int row) {
    std::lock_guard lock(mutex_);
    // Every negative row means no selection: -5 becomes -1.
    selected_row_ = row < 0 ? -1 : row;
}

void HeadlessWindow::double_click_list() {
    int row;
    {
        std::lock_guard lock(mutex_);
        // The row is copied under the lock, and the event is raised after the lock is released.
        row = selected_row_;
    }
    if (WindowEvents* e = events()) e->list_double_clicked(row);
}

bool HeadlessWindow::request_close() {
    // With no events registered, nothing can refuse, so the close always proceeds.
    if (WindowEvents* e = events(); e && !e->may_close()) return false;
    {
        std::lock_guard lock(mutex_);
        // Set before close_requested runs, so any question its handler asks is answered No by
        // ask_yes_no.
        closing_ = true;
    }
    if (WindowEvents* e = events()) e->close_requested();
    return true;
}

GbkText HeadlessWindow::edit_text(EditBox box) const {
    std::lock_guard lock(mutex_);
    return edit_texts_[slot(box)];
}

GbkText HeadlessWindow::status_part(StatusPart part) const {
    const int i = static_cast<int>(part);
    // An out-of-range part returns an empty text without taking the lock.
    if (i < 0 || i >= kStatusParts) return {};
    std::lock_guard lock(mutex_);
    return status_[static_cast<std::size_t>(i)];
}

bool HeadlessWindow::is_button_enabled(Button button) const {
    std::lock_guard lock(mutex_);
    return enabled_[slot(button)];
}

int HeadlessWindow::timer_period() const {
    std::lock_guard lock(mutex_);
    return timer_period_;
}

int HeadlessWindow::timer_starts() const {
    std::lock_guard lock(mutex_);
    return timer_starts_;
}

std::vector<HeadlessWindow::Dialog> HeadlessWindow::dialogs() const {
    std::lock_guard lock(mutex_);
    return dialogs_;
}

std::vector<HeadlessWindow::SaveRequest> HeadlessWindow::save_requests() const {
    std::lock_guard lock(mutex_);
    return save_requests_;
}

GbkText HeadlessWindow::clipboard() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

std::vector<GbkText> HeadlessWindow::opened_urls() const {
    std::lock_guard lock(mutex_);
    return opened_urls_;
}

bool HeadlessWindow::closing() const {
    std::lock_guard lock(mutex_);
    return closing_;
}

void HeadlessWindow::set_status_part(StatusPart part, const GbkText& text) {
    const int i = static_cast<int>(part);
    // A part outside the bar is ignored entirely and the listener is not called.
    if (i < 0 || i >= kStatusParts) return;
    std::shared_ptr<const StatusListener> listener;
    {
        std::lock_guard lock(mutex_);
        status_[static_cast<std::size_t>(i)] = text;
        // The copied shared_ptr keeps the listener alive while it runs unlocked, even if it is
        // replaced meanwhile.
        listener = status_listener_;
    }
    if (listener) (*listener)(part, text);
}

void HeadlessWindow::set_edit_text(EditBox box, const GbkText& text) {
    WindowEvents* e;
    {
        std::lock_guard lock(mutex_);
        edit_texts_[slot(box)] = text;
        // Reads events_ directly, because events() would lock the std::mutex already held here.
        e = events_;
    }
    if (e) e->edit_changed(box, text);
}

void HeadlessWindow::set_button_enabled(Button button, bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_[slot(button)] = enabled;
}

void HeadlessWindow::set_timer_period(int milliseconds) {
    // Zero and negative periods both mean stopped. Repeating the same period is not a restart:
    // 0→500 gives 1 start, 500→500 stays 1, 500→1000 gives 2, and 1000→0 stays 2.
    const int period = milliseconds > 0 ? milliseconds : 0;
    std::lock_guard lock(mutex_);
    if (period == timer_period_) return;
    timer_period_ = period;
    if (period > 0) ++timer_starts_;
}

void HeadlessWindow::show_message(const GbkText& text, const GbkText& caption) {
    std::lock_guard lock(mutex_);
    dialogs_.push_back({DialogKind::Message, text, caption, false});
}

bool HeadlessWindow::ask_yes_no(const GbkText& text, const GbkText& caption) {
    std::shared_ptr<const QuestionPolicy> policy;
    {
        std::lock_guard lock(mutex_);
        // Once the window is closing, the policy is not consulted, and the answer is No.
        if (!closing_) policy = question_policy_;
    }
    const bool yes = policy && (*policy)(text, caption);
    std::lock_guard lock(mutex_);
    // Every question is recorded with its answer, including those answered No for lack of a
    // policy.
    dialogs_.push_back({DialogKind::Question, text, caption, yes});
    return yes;
}

void HeadlessWindow::set_clipboard(const GbkText& text) {
    std::lock_guard lock(mutex_);
    clipboard_ = text;
}

std::optional<std::string> HeadlessWindow::choose_save_path(const GbkText& proposed_name,
                                                            const std::string& folder, ExportFormat& format) {
    std::lock_guard lock(mutex_);
    // Every request is recorded, including cancelled ones; the format is recorded as offered and
    // left unchanged.
    save_requests_.push_back({proposed_name, folder, format});
    // With no queue, the fixed path is returned, and nullopt means cancelled. A queue that is used
    // up cancels whatever save_path_ holds.
    if (!save_paths_) return save_path_;
    if (save_paths_->empty()) return std::nullopt;
    std::string path = std::move(save_paths_->back());
    save_paths_->pop_back();
    return path;
}

void HeadlessWindow::open_url(const GbkText& url) {
    std::lock_guard lock(mutex_);
    opened_urls_.push_back(url);
}

}  // namespace lanyi
