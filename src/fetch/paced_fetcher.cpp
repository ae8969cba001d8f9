/*
 * Wraps a PageFetcher in a shared pace. Each request reserves a start slot spaced by the rate cap
 * and, after a run of failures, by a doubling slow gap; 429 and 503 answers with an acceptable
 * Retry-After pause every caller and are sent again within the request's deadline. The pacing
 * state is guarded by mutex_, and the rate is atomic so it can change during a run; abort() wakes
 * every waiter and makes later waits fail.
 */
#include "fetch/paced_fetcher.h"

#include <algorithm>

#include "fetch/reply_headers.h"

namespace lanyi {

namespace {

// A request is sent again only if at least this much of its deadline is left.
constexpr std::int64_t kAnswerTimeMs = 1000;  // what a resent request needs at least

bool is_failure(const FetchResult& result, int status) {
    return result.body.empty() || status == 429 || status >= 500;
}

std::int64_t timeout_ms(const FetchRequest& request) {
    // -1 stands for no deadline; 0 takes the default of 90 seconds.
    if (request.timeout_seconds < 0) return -1;
    const int seconds = request.timeout_seconds == 0 ? kDefaultFetchTimeoutSeconds : request.timeout_seconds;
    return std::int64_t{seconds} * 1000;
}

}  // namespace

PacedFetcher::PacedFetcher(PageFetcher& inner, PaceClock& clock, PaceSettings settings)
    : inner_(inner), clock_(clock), settings_(settings), rate_(settings.requests_per_second) {}

void PacedFetcher::set_requests_per_second(double rate) { rate_.store(rate); }

double PacedFetcher::requests_per_second() const { return rate_.load(); }

void PacedFetcher::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    wake_.notify_all();
}

bool PacedFetcher::wait_until(std::int64_t until_ms) {
    std::unique_lock lock(mutex_);
    while (!aborted_ && clock_.now_ms() < until_ms) clock_.wait_until(wake_, lock, until_ms);
    return !aborted_;
}

bool PacedFetcher::wait_for_slot(bool& held) {
    const double rate = rate_.load();
    // A rate of 4 gives a 250 ms gap; 2000 would give 0.5 and is raised to 1 ms; a rate of 0 or
    // less leaves no cap.
    const std::int64_t cap_gap = rate > 0 ? std::max<std::int64_t>(1, static_cast<std::int64_t>(1000.0 / rate)) : 0;
    std::unique_lock lock(mutex_);
    const std::int64_t now = clock_.now_ms();
    std::int64_t slow_gap = 0;
    if (settings_.failures_before_slowing > 0 && failures_in_a_row_ >= settings_.failures_before_slowing) {
        // With 3 failures before slowing, a 500 ms slow gap and 5 failures in a row: 2 doublings
        // give 2000 ms, capped by slowest_gap_ms; the cap of 20 doublings keeps the shift from
        // overflowing.
        const int doublings = std::min(failures_in_a_row_ - settings_.failures_before_slowing, 20);
        slow_gap = std::min<std::int64_t>(std::int64_t{settings_.slow_gap_ms} << doublings, settings_.slowest_gap_ms);
    }
    const std::int64_t start = std::max(now, next_start_ms_);
    held = held || paused_until_ms_ > now || (next_start_slowed_ && start > now);
    // The next slot is reserved before this caller waits, so callers arriving together are spread
    // out one gap apart.
    next_start_ms_ = start + std::max(cap_gap, slow_gap);
    next_start_slowed_ = slow_gap > cap_gap;
    // A Retry-After that arrives while this request waits holds it as well.
    for (;;) {
        if (aborted_) return false;
        // Recomputed on every wake, because pause_all_until can move the pause later while this
        // caller waits.
        const std::int64_t due = std::max(start, paused_until_ms_);
        if (clock_.now_ms() >= due) return true;
        clock_.wait_until(wake_, lock, due);
    }
}

void PacedFetcher::note_outcome(bool failed) {
    std::lock_guard lock(mutex_);
    failures_in_a_row_ = failed ? std::min(failures_in_a_row_ + 1, 1000) : 0;
}

void PacedFetcher::pause_all_until(std::int64_t until_ms) {
    std::lock_guard lock(mutex_);
    // Taking the later time keeps a shorter pause from cutting an earlier, longer one short.
    paused_until_ms_ = std::max(paused_until_ms_, until_ms);
}

FetchResult PacedFetcher::fetch(const FetchRequest& request) {
    bool held = false;
    if (!wait_for_slot(held)) return {};
    FetchRequest sent = request;
    // Raw headers are always asked for so the status and Retry-After can be read; they are dropped
    // at the end unless the caller wanted them.
    sent.want_raw_headers = true;
    const std::int64_t budget = timeout_ms(request);
    const std::int64_t deadline = budget < 0 ? -1 : clock_.now_ms() + budget;
    FetchResult result;
    for (int attempt = 0;; ++attempt) {
        result = inner_.fetch(sent);
        const int status = reply_status(result.raw_headers.view());
        // An answer waited for by its Retry-After is not slowed down for as
        // well: only the fetch's last answer counts in the run of failures.
        const auto last = [&] { note_outcome(is_failure(result, status)); };
        if ((status != 429 && status != 503) || attempt >= settings_.retries) {
            last();
            break;
        }
        const std::optional<int> asked = retry_after_seconds(result.raw_headers.view());
        const std::int64_t resume =
            clock_.now_ms() + std::int64_t{std::min(asked.value_or(0), settings_.longest_retry_after_s)} * 1000;
        // Gives up without a Retry-After, with one over the longest accepted, or when too little
        // time would be left: with 10 s to the deadline, Retry-After 10 leaves resume + 1000 ms
        // past it.
        if (!asked || *asked > settings_.longest_retry_after_s || (deadline >= 0 && resume + kAnswerTimeMs > deadline)) {
            last();
            break;
        }
        pause_all_until(resume);
        held = true;
        // An abort while waiting returns the empty result.
        if (!wait_for_slot(held)) return {};
        if (deadline >= 0) {
            const std::int64_t left = deadline - clock_.now_ms();
            if (left < kAnswerTimeMs) {
                last();
                break;
            }
            // Whole seconds of what is left: 4500 ms gives 4. Since at least 1000 ms are left this
            // is never 0, which would mean the 90-second default.
            sent.timeout_seconds = static_cast<std::int32_t>(left / 1000);
        }
    }
    // Counted once per fetch, however many times it was held.
    if (held) throttled_.fetch_add(1);
    if (!request.want_raw_headers) result.raw_headers = GbkText();
    return result;
}

}  // namespace lanyi
