/*
 * Holds the harvest's idle/running control and its status bar. stop_harvest is the one path from
 * running to idle. stop_for_site_down uses its return value, so only the caller that actually
 * stopped a running harvest reports the outcome and shows the message. item_timer_check restarts
 * the timer for each item and stops again once the state is idle. The box handlers clamp the
 * threads and time-out settings, and worker_count turns the stored threads number into a worker
 * count from 1 to kMaxWorkers.
 */
#include "harvest/harvest_control.h"

#include <algorithm>

#include "fetch/fetch.h"
#include "harvest/status_texts.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

constexpr int kItemTimerPeriodMs = 10;
// Slack on the threads box's bounds: a value up to 1e-7 below 1 or above 50 is left in the box
// unchanged.
constexpr double kTolerance = 1e-7;
constexpr double kMinThreads = 1;
constexpr double kMaxThreads = kMaxWorkers;

}  // namespace

void refresh_status(Harvest& harvest) {
    std::lock_guard lock(harvest.status_mutex);
    StatusFigures f;
    f.inputs = harvest.inputs();
    f.counters = harvest.counters.figures();
    f.state = harvest.state.load();
    const auto texts = status_texts(f);
    for (std::size_t part = 0; part < texts.size(); ++part)
        harvest.window.set_status_part(static_cast<StatusPart>(part), texts[part]);
}

bool stop_harvest(Harvest& harvest) {
    // exchange switches to idle and tests the old state in one step, so when several callers race,
    // exactly one of them sees Running and returns true.
    const bool was_running = harvest.state.exchange(HarvestState::Idle) == HarvestState::Running;
    harvest.window.set_timer_period(0);
    harvest.jobs.set_stop();
    refresh_status(harvest);
    // A phase that ended before the timer's first tick leaves no "starting" behind.
    if (was_running) elapsed_timer_tick(harvest);
    harvest.window.set_button_enabled(Button::StartCompanies, true);
    harvest.window.set_button_enabled(Button::StartContacts, true);
    harvest.list().compact();
    return was_running;
}

GbkText site_down_text(const std::string& reason, std::int64_t not_fetched) {
    static const GbkText before = gbk("采集网站无法访问（");
    static const GbkText stopped = gbk("），已停止。");
    static const GbkText after = gbk(" 家公司未采集，网站恢复后可用“重新采集失败项”继续。");
    return gbk_concat(before, GbkText(reason), stopped, int_to_gbk(not_fetched), after);
}

void stop_for_site_down(Harvest& harvest, Phase phase) {
    static const GbkText caption = gbk("结果");
    if (!stop_harvest(harvest)) return;  // stopped already
    PhaseOutcome outcome = harvest.outcome(phase, PhaseEnd::SiteDown);
    outcome.reason = harvest.breaker.reason();
    // For the search phase, with total 120 and processed 45, 75 companies are left; if processed
    // ever exceeds total, the max keeps the count at 0.
    const std::int64_t left = phase == Phase::Contacts
                                  ? harvest.list().fetch_tally().not_fetched()
                                  : std::max<std::int64_t>(0, std::int64_t{outcome.figures.total} - outcome.figures.processed);
    harvest.report(outcome);
    harvest.window.show_message(site_down_text(harvest.window.failure_words(outcome.reason).str(), left), caption);
}

void item_timer_check(Harvest& harvest) {
    harvest.window.set_timer_period(kItemTimerPeriodMs);  // the running period changes nothing
    if (harvest.state.load() == HarvestState::Idle) stop_harvest(harvest);
}

void window_created(Harvest& harvest) { harvest.state.store(HarvestState::Idle); }

void timeout_box_changed(Harvest& harvest, const GbkText& text) {
    // Example: the text "12.7" gives 12, and "-5" becomes kLongestFetchTimeoutSeconds.
    std::int32_t seconds = real_to_int(gbk_to_number(text));
    // The fetch waits without a deadline for a negative time-out.
    if (seconds < 0 || seconds > kLongestFetchTimeoutSeconds) seconds = kLongestFetchTimeoutSeconds;
    harvest.settings.timeout_seconds.store(seconds);
}

void threads_box_changed(Harvest& harvest, const GbkText& text) {
    static const GbkText lowest("1");
    static const GbkText highest("50");
    const double threads = gbk_to_number(text);
    // The raw number is stored before the box is corrected; the corrected text raises this event
    // again and then stores 1 or 50.
    harvest.settings.threads.store(threads);
    // Written as "not at least" so that a value that is no number counts as too low.
    if (!(threads >= kMinThreads - kTolerance))
        harvest.window.set_edit_text(EditBox::Threads, lowest);
    else if (threads > kMaxThreads + kTolerance)
        harvest.window.set_edit_text(EditBox::Threads, highest);
}

void elapsed_timer_tick(Harvest& harvest) {
    // Unsigned subtraction keeps the difference right across the tick's wrap.
    const std::uint32_t elapsed = harvest.clock.tick_ms() - harvest.start_tick.load();
    harvest.window.set_status_part(StatusPart::Elapsed, elapsed_text(elapsed));
}

void close_request(Harvest& harvest) { harvest.jobs.set_stop(); }

bool list_unexported(Harvest& harvest) {
    ResultList& list = harvest.list();
    // The version first: rows added after it was read raise it again.
    const std::uint64_t version = list.version();
    // An empty list never counts as unexported, even when its version has moved since the last
    // export.
    return list.row_count() > 0 && version != harvest.exported_version.load();
}

void mark_list_exported(Harvest& harvest, std::uint64_t version) { harvest.exported_version.store(version); }

std::int32_t worker_count(const Harvest& harvest) {
    const double v = harvest.settings.threads.load();
    // The negated test also sends NaN to 1. Example: 0.99999999 gets past the box's tolerance but
    // still gives 1 here, and 7.9 gives 7.
    if (!(v >= kMinThreads)) return 1;
    if (v >= kMaxThreads) return kMaxWorkers;
    return real_to_int(v);
}

}  // namespace lanyi
