/*
 * Implements the harvest's reactions to the window: status refresh from the counters, stopping a
 * harvest, clamping the thread and time-out boxes, the elapsed-time display, and the
 * unexported-list check. Each function works on the shared Harvest, its atomics and its window;
 * item_timer_check calls stop_harvest once the state reads idle.
 */
#include "ui/harvest_control.h"

#include "fetch/fetch.h"
#include "text/text_ops.h"
#include "ui/list_upkeep.h"
#include "ui/status_texts.h"

namespace lanyi {

namespace {

constexpr int kItemTimerPeriodMs = 10;
// Slack used only by threads_box_changed: a box value within it of 1 or 50 is not rewritten.
constexpr double kTolerance = 1e-7;
constexpr double kMinThreads = 1;
constexpr double kMaxThreads = 50;

double box_number(Window& window, EditBox box) { return gbk_to_number(window.edit_text(box)); }

}  // namespace

void refresh_status(Harvest& harvest) {
    std::lock_guard lock(harvest.status_mutex);
    StatusFigures f;
    f.inputs = harvest.inputs();
    f.pages = harvest.counters.pages.load();
    f.total = harvest.counters.total.load();
    f.processed = harvest.counters.processed.load();
    f.filtered = harvest.counters.filtered.load();
    f.valid = harvest.counters.valid.load();
    f.state = harvest.state.load();
    const auto texts = status_texts(f);
    for (std::size_t part = 0; part < texts.size(); ++part)
        harvest.window.set_status_part(static_cast<int>(part), texts[part]);
}

void stop_harvest(Harvest& harvest) {
    // Idle is stored first, so the refresh below already shows the stopped state and
    // item_timer_check sees no running harvest.
    harvest.state.store(kIdle);
    harvest.window.set_timer_period(0);
    // Only signals the threads; nothing here waits for them.
    harvest.jobs.set_stop();
    refresh_status(harvest);
    harvest.window.set_button_enabled(Button::StartCompanies, true);
    harvest.window.set_button_enabled(Button::StartContacts, true);
    compact_list(harvest.list());
}

void item_timer_check(Harvest& harvest) {
    // The period is rewritten only when it differs; when the state is idle, stop_harvest then sets
    // it to 0.
    if (harvest.window.timer_period() != kItemTimerPeriodMs)
        harvest.window.set_timer_period(kItemTimerPeriodMs);
    if (harvest.state.load() == kIdle) stop_harvest(harvest);
}

void window_created(Harvest& harvest) {
    harvest.state.store(kIdle);
    timeout_box_changed(harvest);
}

void timeout_box_changed(Harvest& harvest) {
    std::int32_t seconds = real_to_int(box_number(harvest.window, EditBox::Timeout));
    // The fetch waits without a deadline for a negative time-out.
    if (seconds < 0 || seconds > kLongestFetchTimeoutSeconds) seconds = kLongestFetchTimeoutSeconds;
    harvest.timeout_seconds.store(seconds);
}

void threads_box_changed(Harvest& harvest) {
    static const GbkText lowest("1");
    static const GbkText highest("50");
    Window& w = harvest.window;
    // Written as "not at least" so that a value that is no number counts as too low.
    if (!(box_number(w, EditBox::Threads) >= kMinThreads - kTolerance))
        w.set_edit_text(EditBox::Threads, lowest);
    if (box_number(w, EditBox::Threads) > kMaxThreads + kTolerance)
        w.set_edit_text(EditBox::Threads, highest);
}

void elapsed_timer_tick(Harvest& harvest) {
    // Unsigned subtraction keeps the difference right across the tick's wrap.
    const std::uint32_t elapsed = harvest.clock.tick_ms() - harvest.start_tick.load();
    harvest.window.set_status_part(kElapsedPart, elapsed_text(elapsed));
}

void close_request(Harvest& harvest) { harvest.jobs.set_stop(); }

bool list_unexported(Harvest& harvest) {
    ResultList& list = harvest.list();
    // The version first: rows added after it was read raise it again.
    const std::uint64_t version = list.version();
    return list.row_count() > 0 && version != harvest.exported_version.load();
}

void mark_list_exported(Harvest& harvest, std::uint64_t version) { harvest.exported_version.store(version); }

bool may_discard_list(Harvest& harvest) {
    static const GbkText question = gbk("列表中有未导出的结果，确定退出吗？");
    static const GbkText caption = gbk("提示");
    // Asks only when there are rows and the list changed since its last export; otherwise true at
    // once.
    return !list_unexported(harvest) || harvest.window.ask_yes_no(question, caption);
}

std::int32_t threads_box_value(Harvest& harvest) {
    const double v = box_number(harvest.window, EditBox::Threads);
    // A value that is no number gives 1; 50 or more gives 50. There is no slack here, so
    // 0.99999999 left in the box gives 1.
    if (!(v >= kMinThreads)) return 1;
    if (v >= kMaxThreads) return 50;
    return real_to_int(v);
}

}  // namespace lanyi
