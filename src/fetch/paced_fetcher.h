// PacedFetcher: a polite pace over another PageFetcher.
//
//  - A cap on requests per second: request starts are spaced by 1 / rate
//    seconds, over all the threads that fetch through it.
//  - An answer 429 or 503 with a Retry-After of N seconds: every request waits
//    N seconds (at most longest_retry_after_s), and the answered one is sent
//    again, up to `retries` times, as long as the wait and a one-second
//    answer still fit within its own time-out, counted from its first send.
//    One that does not fit ends with that answer.
//  - A run of failures_before_slowing failed fetches in a row (no body, an
//    HTTP 5xx or 429 as the fetch's last answer: one sent again after its
//    Retry-After does not count) spaces the request starts by slow_gap_ms, doubling with
//    each further failure up to slowest_gap_ms, until a fetch succeeds.
//
// Waits for a slot come before a request is sent and do not count against
// its time-out. throttled counts the requests that waited because of the
// site: a Retry-After or the slow-down (not the rate cap).
//
// Threads: fetch() from any number of threads; one mutex guards the
// schedule. abort() (any thread) ends every wait at once, and the waiting
// fetches give the empty body without sending; the inner fetcher is not
// aborted by it. The inner fetcher and the clock must outlive this object.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "fetch/fetch.h"
#include "fetch/pace_clock.h"

namespace lanyi {

struct PaceSettings {
    double requests_per_second = 0;  // 0 or less: no cap
    int longest_retry_after_s = 60;
    int retries = 3;
    int failures_before_slowing = 5;
    int slow_gap_ms = 250;
    int slowest_gap_ms = 4000;
};

class PacedFetcher : public PageFetcher {
public:
    PacedFetcher(PageFetcher& inner, PaceClock& clock, PaceSettings settings = {});

    FetchResult fetch(const FetchRequest& request) override;
    void abort();

    // A new cap (0 or less: none), for the requests that start afterwards.
    // Any thread.
    void set_requests_per_second(double rate);
    double requests_per_second() const;

    std::int64_t throttled() const { return throttled_.load(); }

private:
    // Waits for the next start slot; false when aborted. Sets `held` when
    // the site's pace (not the cap) made it wait.
    bool wait_for_slot(bool& held);
    // Waits until `until_ms`; false when aborted.
    bool wait_until(std::int64_t until_ms);
    void note_outcome(bool failed);
    void pause_all_until(std::int64_t until_ms);

    PageFetcher& inner_;
    PaceClock& clock_;
    const PaceSettings settings_;
    std::atomic<double> rate_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::int64_t next_start_ms_ = 0;   // the earliest start the cap and slow-down allow
    bool next_start_slowed_ = false;   // the slow-down, not the cap, set next_start_ms_
    std::int64_t paused_until_ms_ = 0; // a Retry-After holding every request
    int failures_in_a_row_ = 0;
    bool aborted_ = false;
    std::atomic<std::int64_t> throttled_{0};
};

}  // namespace lanyi
