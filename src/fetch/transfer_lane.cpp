/*
 * Runs one easy handle at a time inside the lane's multi handle. It polls until the transfer ends,
 * the deadline passes or the stop flag is seen, and pause_until waits on the same poll. wake()
 * cuts either wait short, and one finished easy handle can be parked for reuse.
 */
#include "fetch/transfer_lane.h"

#include <algorithm>

#include "fetch/curl_transfer.h"

namespace lanyi {

namespace {

// The longest single wait: a bound on how long a lost wake-up could go unseen.
constexpr auto kLongestWait = std::chrono::milliseconds(1000);

int milliseconds_until(TransferLane::Clock::time_point until) {
    // Rounded up so a wait does not end a moment before the deadline, and held to 0..1000 ms. So
    // 2.3 ms left gives 3, a passed deadline gives 0, and five seconds gives 1000.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - TransferLane::Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds(0), kLongestWait).count());
}

}  // namespace

TransferLane::TransferLane() {
    multi_ = curl_multi_init();
    // Enough for the search host and a few company hosts in a row.
    if (multi_) curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 8L);
}

TransferLane::~TransferLane() {
    if (spare_) curl_easy_cleanup(spare_);
    if (multi_) curl_multi_cleanup(multi_);
}

TransferLane::Outcome TransferLane::run(CurlTransfer& transfer, Deadline deadline, const std::atomic<bool>& stop) {
    CURL* easy = transfer.easy();
    // Without a multi handle, the transfer ends as Done with CURLE_FAILED_INIT and is never
    // started.
    if (!multi_ || curl_multi_add_handle(multi_, easy) != CURLM_OK) return {End::Done, CURLE_FAILED_INIT};
    Outcome outcome;
    for (;;) {
        if (stop.load()) {
            outcome.end = End::Stopped;
            break;
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        if (CURLMsg* message = curl_multi_info_read(multi_, &queued); message && message->msg == CURLMSG_DONE) {
            outcome = {End::Done, message->data.result};
            break;
        }
        int wait_ms = static_cast<int>(kLongestWait.count());
        if (deadline) {
            // The deadline is checked only after curl_multi_info_read, so a transfer that finished
            // in the same round still counts as Done.
            if (Clock::now() >= *deadline) {
                outcome.end = End::TimedOut;
                break;
            }
            wait_ms = milliseconds_until(*deadline);
        }
        curl_multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
    }
    // Every path after a successful add removes the handle here, so the caller may reuse or free
    // the easy handle.
    curl_multi_remove_handle(multi_, easy);
    return outcome;
}

bool TransferLane::pause_until(Clock::time_point until, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        if (Clock::now() >= until) return true;
        // With no transfer in the lane this waits for the time or a wake-up.
        if (!multi_) return false;
        curl_multi_poll(multi_, nullptr, 0, milliseconds_until(until), nullptr);
    }
    return false;
}

void TransferLane::wake() {
    if (multi_) curl_multi_wakeup(multi_);
}

CURL* TransferLane::take_spare() {
    CURL* easy = spare_;
    spare_ = nullptr;
    return easy;
}

void TransferLane::keep_spare(CURL* easy) {
    // At most one handle is kept, so an earlier one is freed.
    if (spare_) curl_easy_cleanup(spare_);
    spare_ = easy;
}

}  // namespace lanyi
