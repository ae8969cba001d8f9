/*
 * Decides, from each fetch's result, whether a site has stopped answering. note() sorts the result
 * with site_failed. An answer goes to note_answer, which resets the run. A failure is counted, its
 * reason is kept under the mutex, and it may lengthen the run. Only failures sent after the latest
 * answer's arrival lengthen it, and the call that reaches the threshold must also win a
 * compare-exchange on tripped_, so one caller per phase sees true. begin_phase resets the
 * threshold, the run and the flag before a phase's notes.
 */
#include "harvest/site_breaker.h"

#include <algorithm>

#include "fetch/fetch_failures.h"
#include "fetch/reply_headers.h"

namespace lanyi {

namespace {

constexpr std::int32_t kFewestInARow = 3;
constexpr std::int32_t kMostInARow = 8;

}  // namespace

void SiteBreaker::begin_phase(std::int32_t workers, std::uint32_t now_ms) {
    // Example: 2 workers give a threshold of 3, 5 give 5, and 12 give 8.
    threshold_.store(std::clamp(workers, kFewestInARow, kMostInARow));
    last_answer_ms_.store(now_ms);
    in_a_row_.store(0);
    tripped_.store(false);
}

bool SiteBreaker::site_failed(const FetchResult& result) {
    const int status = reply_status(result.raw_headers.view());
    // A stop's abort is excluded below, so a fetch cut off by the user never counts against the
    // site.
    if (status == 429 || status == 503) return true;
    return result.body.empty() && status == 0 && result.failure != kFetchStopped;
}

bool SiteBreaker::note(const FetchResult& result, std::uint32_t sent_ms, std::uint32_t now_ms) {
    if (result.failure == kFetchStopped) return false;
    if (!site_failed(result)) {
        note_answer(now_ms);
        return false;
    }
    failures_.fetch_add(1);
    {
        std::lock_guard lock(mutex_);
        reason_ = fetch_failure(result);
    }
    // Sent before the last answer came: the tick wraps, the difference does not.
    if (static_cast<std::int32_t>(sent_ms - last_answer_ms_.load()) < 0) return false;
    // fetch_add returns the old count. With threshold 3, the third failure in a row (old value 2)
    // goes on to the exchange.
    if (in_a_row_.fetch_add(1) + 1 < threshold_.load()) return false;
    bool expected = false;
    // Failures after the trip still reach here and lose the exchange, so they return false.
    return tripped_.compare_exchange_strong(expected, true);
}

void SiteBreaker::note_answer(std::uint32_t now_ms) {
    answers_.fetch_add(1);
    in_a_row_.store(0);
    // The latest arrival; answers from many workers may come out of order.
    for (std::uint32_t last = last_answer_ms_.load();
         static_cast<std::int32_t>(now_ms - last) > 0 && !last_answer_ms_.compare_exchange_weak(last, now_ms);) {
    }
}

std::string SiteBreaker::reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

}  // namespace lanyi
