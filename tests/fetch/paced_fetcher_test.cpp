// The polite pace: the rate cap, waiting as a 429 or 503 asks within the
// caller's time-out, and the slow-down after a run of failures, on a clock
// that moves only when the pace waits.
#include "fetch/paced_fetcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

#include "fetch/reply_headers.h"

namespace lanyi {
namespace {

// Time starts at 100000 ms and moves only when wait_until jumps to a deadline or advance adds
// answer time. Once frozen, wait_until blocks on the real condition variable until it is notified,
// and counts each such wait, so a test can tell that a fetch is parked and then wake it.
class FakePaceClock : public PaceClock {
public:
    std::int64_t now_ms() override { return now_.load(); }
    void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::int64_t until) override {
        if (frozen_) {
            ++frozen_waits_;
            cv.wait(lock);
            return;
        }
        // Jumping straight to the deadline makes a wait cost no real time, so the gap between
        // recorded send times is exactly the wait the pace asked for; a deadline already past
        // leaves the clock alone.
        if (until > now_.load()) now_.store(until);
    }
    void advance(std::int64_t ms) { now_.fetch_add(ms); }
    void freeze() { frozen_ = true; }
    int frozen_waits() const { return frozen_waits_.load(); }

private:
    std::atomic<std::int64_t> now_{100000};
    std::atomic<bool> frozen_{false};
    std::atomic<int> frozen_waits_{0};
};

struct Reply {
    int status;              // 0: the fetch failed (no answer)
    const char* extra = "";  // header lines, each ending in "\r\n"
};

// Answers from a script (the last reply repeats) and notes when it was asked
// and with what time-out.
class ScriptedFetcher : public PageFetcher {
public:
    ScriptedFetcher(FakePaceClock& clock, std::vector<Reply> script, std::int64_t answer_ms = 0)
        : clock_(clock), script_(std::move(script)), answer_ms_(answer_ms) {}
    // The time and time-out are recorded before the clock moves, so calls holds send times. Status
    // 0 gives a default result with an empty body. Headers are written only when the request wants
    // them, which lets a test check that they stay empty otherwise.
    FetchResult fetch(const FetchRequest& request) override {
        calls.push_back(clock_.now_ms());
        timeouts.push_back(request.timeout_seconds);
        // calls.size() - 1 is this call's zero-based index, clamped to the last entry: with a
        // two-entry script, the third call and every later one get entry 1.
        const Reply reply = script_[std::min(calls.size() - 1, script_.size() - 1)];
        clock_.advance(answer_ms_);
        FetchResult result;
        if (reply.status == 0) return result;
        result.body = ByteBuffer(std::string_view("page"));
        if (request.want_raw_headers)
            result.raw_headers = GbkText("HTTP/1.1 " + std::to_string(reply.status) + " X\r\n" + reply.extra + "\r\n");
        return result;
    }
    std::vector<std::int64_t> calls;
    std::vector<std::int32_t> timeouts;

private:
    FakePaceClock& clock_;
    std::vector<Reply> script_;
    std::int64_t answer_ms_;
};

// One gap per neighbouring pair, so fewer than two times give none: {100000, 100250, 100500} gives
// {250, 250}.
std::vector<std::int64_t> gaps(const std::vector<std::int64_t>& times) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
    return out;
}

FetchRequest request_with_timeout(int seconds) {
    FetchRequest request;
    request.url = GbkText("http://search.lanyi.test/?w=x");
    request.timeout_seconds = seconds;
    return request;
}

// At 4 per second, starts come 1000 / 4 = 250 ms apart even though each answer takes only 40 ms,
// so the pace adds 210 ms after each answer. Waits for the cap do not count as throttling.
TEST(PacedFetcher, TheCapSpacesRequestStarts) {
    FakePaceClock clock;
    ScriptedFetcher inner(clock, {{200}}, 40);
    PacedFetcher paced(inner, clock, PaceSettings{.requests_per_second = 4});
    for (int i = 0; i < 6; ++i) paced.fetch(request_with_timeout(10));
    EXPECT_EQ(gaps(inner.calls), (std::vector<std::int64_t>(5, 250)));
    EXPECT_EQ(paced.throttled(), 0);

    ScriptedFetcher free_inner(clock, {{200}}, 40);
    PacedFetcher uncapped(free_inner, clock);
    for (int i = 0; i < 3; ++i) uncapped.fetch(request_with_timeout(10));
    // A cap set while fetching holds from the request after next (the next
    // start was already given out).
    uncapped.set_requests_per_second(2);
    for (int i = 0; i < 3; ++i) uncapped.fetch(request_with_timeout(10));
    // Uncapped, each send follows the previous answer by its 40 ms. After the cap is set, the
    // fourth send still comes 40 ms after the third, and only the fifth and sixth are 1000 / 2 =
    // 500 ms apart.
    EXPECT_EQ(gaps(free_inner.calls), (std::vector<std::int64_t>{40, 40, 40, 500, 500}));
}

TEST(PacedFetcher, RetryAfterIsWaitedForWithinTheTimeOut) {
    struct Case {
        const char* what;
        std::vector<Reply> script;
        int timeout_s;
        std::vector<std::int64_t> gaps;  // between the sends
        int final_status;
        std::int64_t throttled;
    };
    // Gaps are between sends, so one retry gives one gap. "Twice in a row" waits 1 s, then 2 s,
    // yet throttled counts the fetch once. "Asks forever" sends four times and hands back the last
    // 429. An ask longer than the time-out, or 61 s even with a 600 s time-out, is not waited for.
    // A missing value, an HTTP-date, and a 500 status each return the first reply unretried.
    const Case cases[] = {
        {"429, then the page", {{429, "Retry-After: 1\r\n"}, {200}}, 10, {1000}, 200, 1},
        {"503 asks for two seconds", {{503, "retry-after:  2 \r\n"}, {200}}, 10, {2000}, 200, 1},
        {"twice in a row", {{429, "Retry-After: 1\r\n"}, {429, "Retry-After: 2\r\n"}, {200}}, 10, {1000, 2000}, 200, 1},
        {"asks forever: three retries", {{429, "Retry-After: 1\r\n"}}, 60, {1000, 1000, 1000}, 429, 1},
        {"the wait would pass the time-out", {{429, "Retry-After: 5\r\n"}, {200}}, 3, {}, 429, 0},
        {"past the longest wait", {{429, "Retry-After: 61\r\n"}, {200}}, 600, {}, 429, 0},
        {"no Retry-After", {{503}, {200}}, 10, {}, 503, 0},
        {"a date instead of seconds", {{429, "Retry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n"}, {200}}, 10, {}, 429, 0},
        {"a 500 is not asked again", {{500, "Retry-After: 1\r\n"}, {200}}, 10, {}, 500, 0},
    };
    for (const Case& c : cases) {
        FakePaceClock clock;
        ScriptedFetcher inner(clock, c.script);
        PacedFetcher paced(inner, clock);
        FetchRequest request = request_with_timeout(c.timeout_s);
        // Without this the fake writes no header block, and reply_status would find no status to
        // read.
        request.want_raw_headers = true;
        const FetchResult result = paced.fetch(request);
        EXPECT_EQ(gaps(inner.calls), c.gaps) << c.what;
        EXPECT_EQ(reply_status(result.raw_headers.view()), c.final_status) << c.what;
        EXPECT_EQ(paced.throttled(), c.throttled) << c.what;
    }
}

TEST(PacedFetcher, ARetryGetsWhatIsLeftOfTheTimeOut) {
    FakePaceClock clock;
    ScriptedFetcher inner(clock, {{429, "Retry-After: 3\r\n"}, {200}}, 500);
    PacedFetcher paced(inner, clock);
    // Each answer takes 500 ms. The first send gets all 10 s; the retry starts after 0.5 s of
    // answer and 3 s of waiting, and the 6.5 s left reaches the fetcher as 6 whole seconds.
    const FetchResult result = paced.fetch(request_with_timeout(10));
    EXPECT_EQ(inner.timeouts, (std::vector<std::int32_t>{10, 6}));  // 10 s less 0.5 s answer and 3 s wait
    EXPECT_EQ(result.body.view(), "page");
    EXPECT_TRUE(result.raw_headers.empty());  // not asked for
}

TEST(PacedFetcher, ARunOfFailuresSlowsEveryRequestUntilOneSucceeds) {
    FakePaceClock clock;
    std::vector<Reply> script(9, Reply{0});
    script.push_back({200});
    script.push_back({200});
    ScriptedFetcher inner(clock, script);
    PacedFetcher paced(inner, clock);
    for (int i = 0; i < 12; ++i) paced.fetch(request_with_timeout(10));
    // Five failures in a row, then 250 ms doubling per failure up to 4 s;
    // the first success brings the usual pace back.
    EXPECT_EQ(gaps(inner.calls), (std::vector<std::int64_t>{0, 0, 0, 0, 0, 250, 500, 1000, 2000, 4000, 0}));
    // The sixth send waits 250 ms after the fifth failure, and each later one doubles, up to 250 ·
    // 2^4 = 4000 ms before the tenth. throttled counts the five held-back sends, the sixth to the
    // tenth.
    EXPECT_EQ(paced.throttled(), 5);
}

// At 1 per second the first fetch pushes the next start 1 s ahead. With the clock frozen, the
// second fetch's wait blocks for real, and the loop spins until that wait has begun so that abort
// cannot come first.
TEST(PacedFetcher, AbortEndsAWaitWithoutSending) {
    FakePaceClock clock;
    ScriptedFetcher inner(clock, {{200}});
    PacedFetcher paced(inner, clock, PaceSettings{.requests_per_second = 1});
    paced.fetch(request_with_timeout(10));
    clock.freeze();
    FetchResult waited;
    // Pre-filled so that an empty body proves fetch returned a fresh result and did not leave this
    // one as it was.
    waited.body = ByteBuffer(std::string_view("unchanged"));
    std::thread waiter([&] { waited = paced.fetch(request_with_timeout(10)); });
    while (clock.frozen_waits() == 0) std::this_thread::yield();
    paced.abort();
    waiter.join();
    EXPECT_TRUE(waited.body.empty());
    EXPECT_EQ(inner.calls.size(), 1u);
    // A fetch after abort also comes back empty, without blocking on the still-frozen clock, so
    // the abort outlasts the wait it ended.
    EXPECT_TRUE(paced.fetch(request_with_timeout(10)).body.empty());
}

// Header names match in any case, a tab or spaces around a value are dropped, and an empty or
// cut-off status line gives 0. A negative Retry-After gives nullopt, and an overlong one is held
// to 86400 seconds.
TEST(ReplyHeaders, StatusAndHeaders) {
    const std::string_view raw = "HTTP/1.1 429 Too Many Requests\r\nX-A: 1\r\nRETRY-AFTER:\t120\r\n\r\n";
    EXPECT_EQ(reply_status(raw), 429);
    EXPECT_EQ(reply_header(raw, "x-a"), "1");
    EXPECT_EQ(retry_after_seconds(raw), 120);
    EXPECT_EQ(reply_status(""), 0);
    EXPECT_EQ(reply_status("HTTP/1.1 2"), 0);
    EXPECT_EQ(retry_after_seconds("HTTP/1.1 200 OK\r\n\r\n"), std::nullopt);
    EXPECT_EQ(retry_after_seconds("HTTP/1.1 429 X\r\nRetry-After: -1\r\n\r\n"), std::nullopt);
    EXPECT_EQ(retry_after_seconds("HTTP/1.1 429 X\r\nRetry-After: 99999999999999\r\n\r\n"), 86400);
}

// What the journal records as the reason a page failed.
TEST(ReplyHeaders, WhyAFetchGaveNoPage) {
    // An error status with a body is named by its status, and one with no body also gets ", no
    // page". Without headers, the fetch's own failure text is used when set, and "no answer"
    // otherwise.
    const struct {
        const char *headers, *body, *failure, *reason;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", "page", "", ""},
        {"HTTP/1.1 500 Oops\r\n\r\n", "error page", "", "HTTP 500"},
        {"HTTP/1.1 503 Busy\r\n\r\n", "", "", "HTTP 503, no page"},
        {"", "", "no answer within 10 s", "no answer within 10 s"},
        {"", "", "", "no answer"},
    };
    for (const auto& c : cases) {
        FetchResult result;
        result.raw_headers = GbkText(c.headers);
        result.body = ByteBuffer(std::string_view(c.body));
        result.failure = c.failure;
        EXPECT_EQ(fetch_failure(result), c.reason) << c.headers << c.body << c.failure;
    }
}

}  // namespace
}  // namespace lanyi
