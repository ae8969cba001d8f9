// TransferLane: the libcurl handles with which one calling thread runs its
// own transfers: a multi handle holding one transfer at a time, with the
// connections it keeps for the next, and the easy handle of the last
// transfer, to use again.
//
// The caller waits on the transfer's own sockets, so an answer wakes the
// thread that asked for it and nothing else: no thread in between to hand
// requests and replies over.
//
// Threads: one thread at a time uses a lane (CurlFetcher hands lanes out and
// takes them back under its lock); wake() may be called from any thread
// while the lane lives.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace lanyi {

class CurlTransfer;

class TransferLane {
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = std::optional<Clock::time_point>;

    TransferLane();
    ~TransferLane();
    TransferLane(const TransferLane&) = delete;
    TransferLane& operator=(const TransferLane&) = delete;

    bool ok() const { return multi_ != nullptr; }

    enum class End { Done, TimedOut, Stopped };
    struct Outcome {
        End end = End::Stopped;
        CURLcode result = CURLE_OK;  // for End::Done: how the transfer ended
    };

    // Runs the transfer until it ends, `deadline` passes (none: no limit) or
    // `stop` reads true after a wake(). The transfer is out of the lane again
    // when this returns, whatever the outcome.
    Outcome run(CurlTransfer& transfer, Deadline deadline, const std::atomic<bool>& stop);

    // Waits until `until`; false when `stop` ended the wait first.
    bool pause_until(Clock::time_point until, const std::atomic<bool>& stop);

    // Ends the current wait in run() or pause_until() early, so that the
    // caller looks at `stop`. Any thread.
    void wake();

    // The easy handle kept for the next transfer (null when none), handed
    // over to the caller.
    CURL* take_spare();
    // Keeps an easy handle, reset, for the next transfer.
    void keep_spare(CURL* easy);

private:
    CURLM* multi_ = nullptr;
    CURL* spare_ = nullptr;
};

}  // namespace lanyi
