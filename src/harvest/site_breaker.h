// Notices a site that has stopped answering: a run of fetches in a row, over
// all the workers of a phase, that got no usable answer (no answer at all:
// refused, reset, timed out, cut short; or 429/503 still, after the pace's
// Retry-After waits). Any usable answer ends the run. Only fetches sent after
// the last usable answer arrived count: a page that fails slowly while the
// site answers the others (a huge body, a stall) says nothing about the site
// now. A phase whose run reaches the threshold stops sending and marks what
// is left as not fetched, instead of failing its items one by one at the
// pace of the time-outs.
//
// Also keeps, for the whole session, how many fetches got an answer and how
// many failed, so that a run can tell whether the site answered it at all.
//
// Threads: note() from any worker; the counts are atomics, the last reason
// sits behind the object's one mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "fetch/fetch.h"

namespace lanyi {

class SiteBreaker {
public:
    // A new phase with this many workers: the run starts again from 0. The
    // threshold is the worker count held to 3..8, so that one wave of
    // failures over the workers trips it, and a site that fails now and then
    // does not.
    void begin_phase(std::int32_t workers, std::uint32_t now_ms);

    // One fetch's result (made with want_raw_headers for the status to
    // count), sent at `sent_ms`, ended at `now_ms` (Clock::tick_ms). True for
    // the one call that trips the breaker in this phase.
    bool note(const FetchResult& result, std::uint32_t sent_ms, std::uint32_t now_ms);
    // An answer from a fetch whose headers were not asked for.
    void note_answer(std::uint32_t now_ms);

    bool tripped() const { return tripped_.load(); }
    // The last failure's reason, in English.
    std::string reason() const;

    std::int64_t answers() const { return answers_.load(); }
    std::int64_t failures() const { return failures_.load(); }

    // Whether a fetch result is a failure of the site: no answer (a stop's
    // abort is not one), or HTTP 429 or 503.
    static bool site_failed(const FetchResult& result);

private:
    std::atomic<std::int32_t> threshold_{3};
    std::atomic<std::int32_t> in_a_row_{0};
    std::atomic<bool> tripped_{false};
    std::atomic<std::uint32_t> last_answer_ms_{0};
    std::atomic<std::int64_t> answers_{0}, failures_{0};
    mutable std::mutex mutex_;
    std::string reason_;
};

}  // namespace lanyi
