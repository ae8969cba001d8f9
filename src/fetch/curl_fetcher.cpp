#include "fetch/curl_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "fetch/cookie_jar.h"
#include "fetch/curl_transfer.h"
#include "fetch/handoff.h"
#include "fetch/transfer_lane.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Deadline = TransferLane::Deadline;

// A transport failure is sent again after these pauses, one per retry.
constexpr std::chrono::milliseconds kRetryBackoff[] = {std::chrono::milliseconds(50),
                                                       std::chrono::milliseconds(150)};
constexpr int kMaxRetries = static_cast<int>(std::size(kRetryBackoff));

}  // namespace

// The lanes, the cookie jar and the default route, shared by every calling
// thread under `mutex_`. A caller takes an idle lane (or a new one) for the
// length of its fetch and runs the transfer on its own thread; the cookie jar
// is read as a transfer starts and written as it ends.
class CurlFetcher::Engine {
public:
    Engine();
    ~Engine();

    bool ready() const { return global_init_; }
    bool aborted() const { return aborted_.load(); }

    // The reply record for one request record, or empty on failure or at the
    // deadline (none when `deadline` is empty).
    ByteBuffer exchange(const ByteBuffer& record, Deadline deadline);
    std::int64_t retried() const { return retried_.load(); }

    void set_default_proxy(GbkText proxy);
    GbkText default_proxy() const;
    void abort();

private:
    TransferLane* take_lane();
    void give_back(TransferLane* lane);
    ByteBuffer run(TransferLane& lane, const RequestRecord& request, Deadline deadline);

    mutable std::mutex mutex_;
    std::condition_variable lane_returned_;
    std::vector<std::unique_ptr<TransferLane>> lanes_;
    std::vector<TransferLane*> idle_;
    std::vector<TransferLane*> busy_;
    CookieJar cookies_;
    GbkText default_proxy_;

    std::atomic<bool> aborted_{false};
    std::atomic<std::int64_t> retried_{0};
    bool global_init_ = false;
};

CurlFetcher::Engine::Engine() { global_init_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

CurlFetcher::Engine::~Engine() {
    abort();
    {
        // Callers must be done by now; one still on its way out of a
        // transfer that abort() ended gets to finish with its lane.
        std::unique_lock lock(mutex_);
        lane_returned_.wait(lock, [this] { return busy_.empty(); });
        idle_.clear();
        lanes_.clear();
    }
    if (global_init_) curl_global_cleanup();
}

void CurlFetcher::Engine::set_default_proxy(GbkText proxy) {
    std::lock_guard lock(mutex_);
    default_proxy_ = std::move(proxy);
}

GbkText CurlFetcher::Engine::default_proxy() const {
    std::lock_guard lock(mutex_);
    return default_proxy_;
}

void CurlFetcher::Engine::abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    for (TransferLane* lane : busy_) lane->wake();
}

TransferLane* CurlFetcher::Engine::take_lane() {
    std::lock_guard lock(mutex_);
    if (aborted_) return nullptr;
    if (idle_.empty()) {
        auto lane = std::make_unique<TransferLane>();
        if (!lane->ok()) return nullptr;
        idle_.push_back(lane.get());
        lanes_.push_back(std::move(lane));
    }
    TransferLane* lane = idle_.back();
    idle_.pop_back();
    busy_.push_back(lane);
    return lane;
}

void CurlFetcher::Engine::give_back(TransferLane* lane) {
    {
        std::lock_guard lock(mutex_);
        busy_.erase(std::find(busy_.begin(), busy_.end(), lane));
        idle_.push_back(lane);
    }
    lane_returned_.notify_all();
}

ByteBuffer CurlFetcher::Engine::exchange(const ByteBuffer& record, Deadline deadline) {
    TransferLane* lane = take_lane();
    if (!lane) return {};
    ByteBuffer reply = run(*lane, decode_request_record(record.view()), deadline);
    give_back(lane);
    return reply;
}

ByteBuffer CurlFetcher::Engine::run(TransferLane& lane, const RequestRecord& request, Deadline deadline) {
    for (int retries = 0;; ++retries) {
        std::unique_ptr<CurlTransfer> transfer;
        {
            std::lock_guard lock(mutex_);
            transfer = CurlTransfer::create(request, cookies_, lane.take_spare());
        }
        if (!transfer) return {};
        const TransferLane::Outcome outcome = lane.run(*transfer, deadline, aborted_);
        if (outcome.end != TransferLane::End::Done) {
            lane.keep_spare(transfer->release_easy());
            return {};
        }
        {
            std::lock_guard lock(mutex_);
            cookies_.collect(transfer->easy(), transfer->lent_cookies());
        }
        if (transfer->worth_retrying(outcome.result) && retries < kMaxRetries && !aborted_) {
            // Sent again only when the back-off ends before the caller's
            // deadline.
            const auto due = SteadyClock::now() + kRetryBackoff[retries];
            if (!deadline || due < *deadline) {
                lane.keep_spare(transfer->release_easy());
                if (!lane.pause_until(due, aborted_)) return {};
                retried_.fetch_add(1);
                continue;
            }
        }
        ByteBuffer reply = transfer->reply(outcome.result);
        lane.keep_spare(transfer->release_easy());
        return reply;
    }
}

CurlFetcher::CurlFetcher() : engine_(std::make_unique<Engine>()) {}

CurlFetcher::~CurlFetcher() = default;

void CurlFetcher::set_default_proxy(const std::string& host_port) {
    engine_->set_default_proxy(GbkText(host_port));
}

void CurlFetcher::abort() { engine_->abort(); }

FetchStats CurlFetcher::stats() const { return FetchStats{requests_.load(), failed_.load(), engine_->retried()}; }

FetchResult CurlFetcher::fetch(const FetchRequest& request) {
    auto started = std::chrono::steady_clock::now();
    requests_.fetch_add(1, std::memory_order_relaxed);
    FetchResult result;
    if (!engine_->ready() || engine_->aborted()) {
        failed_.fetch_add(1, std::memory_order_relaxed);
        return result;
    }

    Deadline deadline;
    if (request.timeout_seconds >= 0) {
        int seconds = request.timeout_seconds == 0 ? kDefaultFetchTimeoutSeconds : request.timeout_seconds;
        deadline = started + std::chrono::seconds(seconds);
    }

    ByteBuffer record;
    if (gbk_is_blank(request.proxy)) {
        FetchRequest routed = request;
        routed.proxy = engine_->default_proxy();
        record = encode_request_record(routed);
    } else {
        record = encode_request_record(request);
    }

    ByteBuffer reply_bytes = engine_->exchange(record, deadline);
    ReplyRecord reply = decode_reply_record(reply_bytes.view());
    if (!reply.is_ok()) {
        failed_.fetch_add(1, std::memory_order_relaxed);
        return result;
    }
    result.body = std::move(reply.body);
    if (request.want_raw_headers) result.raw_headers = std::move(reply.raw_headers);
    return result;
}

}  // namespace lanyi
