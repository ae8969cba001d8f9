/*
 * Lets any number of threads fetch over one libcurl multi handle. fetch() encodes a request
 * record, and exchange() queues it as a Job under `mutex_` and waits on its ReplySlot. The network
 * thread takes the queue, makes a CurlTransfer for each job, drives the transfers through
 * SocketLoop, files each finished transfer's cookies, and either delivers the reply or parks the
 * job in `retrying_` until its back-off ends. Callers share only the queue, the cancel list, the
 * waiting map and the default proxy, all under `mutex_`, plus a few atomics. The loop's order in
 * each round is: take the queues, handle abort or stop, drop cancelled jobs, start new jobs and
 * due retries, run the timer, finish done transfers, then wait.
 */
#include "fetch/curl_fetcher.h"

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "fetch/cookie_jar.h"
#include "fetch/curl_transfer.h"
#include "fetch/fetch_limits.h"
#include "fetch/fetch_failures.h"
#include "fetch/handoff.h"
#include "fetch/reply_slot.h"
#include "fetch/socket_loop.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Deadline = std::optional<SteadyClock::time_point>;

// A body this far along may be one libcurl reads in several goes (see
// SocketLoop::Round::EveryTransfer); pages are far smaller.
constexpr std::size_t kLargeBody = std::size_t{1} << 20;

// One request on its way: queued by a caller, or waiting out the back-off
// before it is sent again.
struct Job {
    // Taken from `next_id_`, which starts at 1, so an id is unique within one Engine; it keys
    // `waiting_`, `active_`, `cancelled_` and `id_of_`.
    std::uint64_t id = 0;
    // The whole encoded request is kept, so a retry can decode it again and build a new transfer.
    ByteBuffer record;
    std::shared_ptr<ReplySlot> slot;
    Deadline deadline;
    int retries = 0;              // sends so far beyond the first
    SteadyClock::time_point due;  // for a retry: when to send it
};

// The job travels with its transfer, so finish_done_transfers() can move it back into `retrying_`.
struct Active {
    std::unique_ptr<CurlTransfer> transfer;
    Job job;  // to send it again
};

}  // namespace

// The network thread and everything it shares with callers. Callers touch
// only the queue, the cancel list and the waiting list, all under `mutex_`,
// and their own reply slots; libcurl handles are used on the network thread
// alone.
class CurlFetcher::Engine {
public:
    // If any setup step fails, `running_` stays false and fetch() reports that the network could
    // not be set up; the destructor releases what was made.
    explicit Engine(SiteHosts site);
    ~Engine();

    bool running() const { return running_; }
    bool aborted() const { return aborted_.load(); }

    // The reply record for one request record, or empty on failure or at the
    // deadline (none when `deadline` is empty).
    ByteBuffer exchange(ByteBuffer record, Deadline deadline);
    // Counts retries actually started in start_due_retries(), not those scheduled and later
    // abandoned.
    std::int64_t retried() const { return retried_.load(); }

    void set_default_proxy(GbkText proxy);
    GbkText default_proxy() const;
    void abort();

private:
    void run();
    void start_jobs(std::vector<Job>& jobs);
    void start(Job job);
    void start_due_retries();
    std::chrono::milliseconds poll_milliseconds() const;
    bool large_body_in_hand() const;
    void finish_done_transfers();
    void drop(std::uint64_t id);
    void recycle(std::unique_ptr<CurlTransfer> transfer);
    // Hands a job's reply to its caller. Its entry in the waiting list is
    // removed by forget_delivered(), once per round of the network loop for
    // all replies of the round, so the engine's lock is taken once.
    void deliver(const Job& job, ByteBuffer reply);
    void forget_delivered();
    void wake();

    // Guards `incoming_`, `cancelled_`, `waiting_`, `next_id_` and `default_proxy_`.
    mutable std::mutex mutex_;
    std::vector<Job> incoming_;
    std::vector<std::uint64_t> cancelled_;
    // abort() fulfils every slot listed here. An entry leaves either through forget_delivered() or
    // through exchange() when its caller gives up.
    std::unordered_map<std::uint64_t, std::shared_ptr<ReplySlot>> waiting_;
    std::uint64_t next_id_ = 1;
    GbkText default_proxy_;

    // Set under `mutex_`, so exchange(), which checks it under that lock, cannot add a slot after
    // abort() has collected them all.
    std::atomic<bool> aborted_{false};
    std::atomic<std::int64_t> retried_{0};
    // Set only by the destructor; the loop then drops everything and exits.
    std::atomic<bool> stopping_{false};
    bool running_ = false;
    bool global_init_ = false;

    const SiteHosts site_;

    // Network thread only, after construction.
    CURLM* multi_ = nullptr;
    std::unique_ptr<SocketLoop> loop_;  // wake() is the one part callers use
    CookieJar cookies_;
    std::unordered_map<std::uint64_t, Active> active_;
    // libcurl reports finished transfers by easy handle; this map leads from the handle back to
    // the job id in `active_`.
    std::unordered_map<CURL*, std::uint64_t> id_of_;
    std::vector<CURL*> spare_easy_;  // handles of finished transfers, to use again
    // Jobs waiting out a back-off; they hold no libcurl handle.
    std::vector<Job> retrying_;
    // Ids whose slots were fulfilled this round; their `waiting_` entries are erased in one batch
    // under a single lock.
    std::vector<std::uint64_t> delivered_;

    std::thread thread_;
};

CurlFetcher::Engine::Engine(SiteHosts site) : site_(std::move(site)) {
    // Must come before any other libcurl call; `global_init_` pairs it with exactly one
    // curl_global_cleanup().
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
    global_init_ = true;
    multi_ = curl_multi_init();
    if (!multi_) return;
    // Caps the connections the multi handle keeps open for reuse at 256.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 256L);
    loop_ = std::make_unique<SocketLoop>(multi_);
    if (!loop_->ok()) return;
    try {
        // Started last, because run() uses `multi_` and `loop_` at once.
        thread_ = std::thread([this] { run(); });
        running_ = true;
    } catch (const std::system_error&) {
        running_ = false;
    }
}

CurlFetcher::Engine::~Engine() {
    // abort() releases waiting callers first. Then `stopping_` and wake() make run() drop every
    // transfer and exit, and only after the join is `multi_` cleaned up.
    abort();
    stopping_ = true;
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
    if (multi_) curl_multi_cleanup(multi_);
    if (global_init_) curl_global_cleanup();
}

void CurlFetcher::Engine::wake() {
    if (loop_) loop_->wake();
}

void CurlFetcher::Engine::set_default_proxy(GbkText proxy) {
    std::lock_guard lock(mutex_);
    default_proxy_ = std::move(proxy);
}

GbkText CurlFetcher::Engine::default_proxy() const {
    std::lock_guard lock(mutex_);
    return default_proxy_;
}

ByteBuffer CurlFetcher::Engine::exchange(ByteBuffer record, Deadline deadline) {
    auto slot = std::make_shared<ReplySlot>();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        // Refused under the lock, so every slot added to `waiting_` is either answered or
        // collected by abort().
        if (aborted_) return {};
        id = next_id_++;
        incoming_.push_back(Job{id, std::move(record), slot, deadline, 0, {}});
        waiting_.emplace(id, slot);
        wake();
    }
    // A reply is taken off the waiting list by the network thread.
    std::optional<ByteBuffer> reply = slot->wait(deadline);
    if (reply) return std::move(*reply);
    {
        std::lock_guard lock(mutex_);
        // The network thread drops the job and delivers to a slot nobody reads; its later erase of
        // this id finds nothing.
        cancelled_.push_back(id);
        waiting_.erase(id);
    }
    wake();
    return {};
}

void CurlFetcher::Engine::abort() {
    std::vector<std::shared_ptr<ReplySlot>> woken;
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        // Slots are copied out so that they are fulfilled outside the lock.
        for (auto& [id, slot] : waiting_) woken.push_back(slot);
    }
    for (auto& slot : woken) slot->fulfil({});
    wake();
}

void CurlFetcher::Engine::deliver(const Job& job, ByteBuffer reply) {
    job.slot->fulfil(std::move(reply));
    delivered_.push_back(job.id);
}

void CurlFetcher::Engine::forget_delivered() {
    if (delivered_.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (std::uint64_t id : delivered_) waiting_.erase(id);
    }
    delivered_.clear();
}

void CurlFetcher::Engine::drop(std::uint64_t id) {
    // Ids are unique, so the first match is the only one, and a retrying job has no handle to
    // release.
    for (auto it = retrying_.begin(); it != retrying_.end(); ++it) {
        if (it->id != id) continue;
        deliver(*it, {});
        retrying_.erase(it);
        return;
    }
    auto found = active_.find(id);
    // Already finished or never started: the caller was answered, and nothing is left to drop.
    if (found == active_.end()) return;
    CURL* easy = found->second.transfer->easy();
    // The handle leaves the multi handle before recycle() resets it for reuse.
    curl_multi_remove_handle(multi_, easy);
    id_of_.erase(easy);
    deliver(found->second.job, {});
    recycle(std::move(found->second.transfer));
    active_.erase(found);
}

void CurlFetcher::Engine::recycle(std::unique_ptr<CurlTransfer> transfer) {
    // Setting up a new easy handle costs more than the transfer's own work.
    constexpr std::size_t kMaxSpare = 64;
    // Past 64 spares, the transfer is simply destroyed and its destructor frees the handle.
    if (spare_easy_.size() >= kMaxSpare) return;  // the transfer closes its handle
    // release_easy() gives back null for a handle it had to free, so only usable handles are kept.
    if (CURL* easy = transfer->release_easy()) spare_easy_.push_back(easy);
}

void CurlFetcher::Engine::start(Job job) {
    CURL* spare = nullptr;
    if (!spare_easy_.empty()) {
        spare = spare_easy_.back();
        spare_easy_.pop_back();
    }
    std::unique_ptr<CurlTransfer> transfer =
        CurlTransfer::create(decode_request_record(job.record.view()), cookies_, site_, spare);
    if (!transfer || curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
        // A job that cannot start gets a failure record at once and is never retried.
        deliver(job, encode_failure_record(kFetchCannotBeSent));
        return;
    }
    id_of_.emplace(transfer->easy(), job.id);
    const std::uint64_t id = job.id;
    active_.emplace(id, Active{std::move(transfer), std::move(job)});
}

void CurlFetcher::Engine::start_jobs(std::vector<Job>& jobs) {
    for (Job& job : jobs) start(std::move(job));
    jobs.clear();
}

void CurlFetcher::Engine::start_due_retries() {
    const auto now = SteadyClock::now();
    // After erasing at `i`, the next job has moved into slot `i`, so `i` is not advanced.
    for (std::size_t i = 0; i < retrying_.size();) {
        if (retrying_[i].due > now) {
            ++i;
            continue;
        }
        Job job = std::move(retrying_[i]);
        retrying_.erase(retrying_.begin() + static_cast<std::ptrdiff_t>(i));
        if (job.slot->done()) {  // the caller gave up during the back-off
            // Listed as delivered only so that its `waiting_` entry is removed.
            delivered_.push_back(job.id);
            continue;
        }
        retried_.fetch_add(1);
        start(std::move(job));
    }
}

bool CurlFetcher::Engine::large_body_in_hand() const {
    return std::any_of(active_.begin(), active_.end(),
                       [](const auto& entry) { return entry.second.transfer->body_bytes() >= kLargeBody; });
}

std::chrono::milliseconds CurlFetcher::Engine::poll_milliseconds() const {
    // The wait is at most 1 s, shortened to the earliest due retry and rounded up so the loop does
    // not wake early: a retry due in 49.2 ms gives 50 ms, and an overdue one gives 0.
    auto wait = std::chrono::milliseconds(1000);
    const auto now = SteadyClock::now();
    for (const Job& job : retrying_) {
        auto until = std::chrono::ceil<std::chrono::milliseconds>(job.due - now);
        wait = std::clamp(until, std::chrono::milliseconds(0), wait);
    }
    return wait;
}

void CurlFetcher::Engine::finish_done_transfers() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        CURLcode result = message->data.result;
        auto id = id_of_.find(easy);
        // The handle may belong to a transfer already dropped; it has no job to finish.
        if (id == id_of_.end()) continue;
        auto found = active_.find(id->second);
        curl_multi_remove_handle(multi_, easy);
        id_of_.erase(id);
        Active& active = found->second;
        // Cookies are filed for every finished transfer, failed or about to be retried, so cookies
        // set before a failure are kept.
        cookies_.collect(easy, active.transfer->lent_cookies());
        Job& job = active.job;
        // worth_retrying() accepts a refused connection for any verb, and send, receive, cut-short
        // or empty-reply errors only for GET.
        if (active.transfer->worth_retrying(result) && job.retries < kMaxRetries && !aborted_) {
            // Sent again only when the back-off ends before the caller's
            // deadline; the caller keeps waiting meanwhile.
            job.due = SteadyClock::now() + kRetryBackoff[job.retries];
            // Without a deadline the retry always happens; if the back-off would reach the
            // deadline, the failure reply is delivered now.
            if (!job.deadline || job.due < *job.deadline) {
                ++job.retries;
                retrying_.push_back(std::move(job));
                // The handle is recycled; the retry builds a new transfer from `job.record`.
                recycle(std::move(active.transfer));
                active_.erase(found);
                continue;
            }
        }
        deliver(job, active.transfer->reply(result));
        recycle(std::move(active.transfer));
        active_.erase(found);
    }
}

void CurlFetcher::Engine::run() {
    // A write to a connection the peer closed must not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Blocked on this thread only, where every socket write happens.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    std::vector<Job> jobs;
    std::vector<std::uint64_t> cancelled;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Swapping takes everything queued in one short lock and leaves empty vectors behind
            // for the callers.
            jobs.swap(incoming_);
            cancelled.swap(cancelled_);
        }
        const bool stopping = stopping_;
        // Ids are gathered first, because drop() erases from `active_` and `retrying_` while this
        // loop would be walking them.
        if (aborted_ || stopping) {
            for (Job& job : jobs) deliver(job, {});
            jobs.clear();
            std::vector<std::uint64_t> all;
            for (auto& [id, active] : active_) all.push_back(id);
            for (const Job& job : retrying_) all.push_back(job.id);
            for (std::uint64_t id : all) drop(id);
        }
        // A cancelled id may already have been answered; drop() then does nothing.
        for (std::uint64_t id : cancelled) drop(id);
        cancelled.clear();
        if (stopping) break;
        // After an abort `jobs` is already empty, and the loop keeps running only to serve
        // cancellations until the destructor stops it.
        start_jobs(jobs);
        start_due_retries();

        loop_->run_due_timer();  // new transfers start here
        finish_done_transfers();
        forget_delivered();
        loop_->wait(poll_milliseconds(), large_body_in_hand() ? SocketLoop::Round::EveryTransfer
                                                              : SocketLoop::Round::ReadySockets);
    }
    // Clears the entries delivered in the final round, which the loop left before reaching this
    // step.
    forget_delivered();
    // Spare handles belong to no transfer, so they are freed here.
    for (CURL* easy : spare_easy_) curl_easy_cleanup(easy);
    spare_easy_.clear();
}

CurlFetcher::CurlFetcher(SiteHosts site) : engine_(std::make_unique<Engine>(std::move(site))) {}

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
    // Checked before queueing, so an engine that never started answers at once.
    if (!engine_->running() || engine_->aborted()) {
        failed_.fetch_add(1, std::memory_order_relaxed);
        result.failure = engine_->aborted() ? kFetchStopped : "the network could not be set up";
        return result;
    }

    Deadline deadline;
    if (request.timeout_seconds >= 0) {
        // A timeout of 0 uses the default and a negative one sets no deadline: 30 gives `started`
        // plus 30 s, and -1 waits until a reply or abort.
        int seconds = request.timeout_seconds == 0 ? kDefaultFetchTimeoutSeconds : request.timeout_seconds;
        deadline = started + std::chrono::seconds(seconds);
    }

    ByteBuffer record;
    // `request` is const, so a copy carries the default proxy.
    if (gbk_is_blank(request.proxy)) {
        FetchRequest routed = request;
        routed.proxy = engine_->default_proxy();
        record = encode_request_record(routed);
    } else {
        record = encode_request_record(request);
    }

    ByteBuffer reply_bytes = engine_->exchange(std::move(record), deadline);
    ReplyRecord reply = decode_reply_record(std::move(reply_bytes));
    if (!reply.is_ok()) {
        failed_.fetch_add(1, std::memory_order_relaxed);
        // The reply's own failure text wins. An empty reply after an abort or without a deadline
        // means the fetch was stopped, and any other empty reply means the deadline passed.
        if (!reply.failure.empty())
            result.failure = reply.failure.str();
        else if (engine_->aborted() || !deadline)
            result.failure = kFetchStopped;
        else
            result.failure = fetch_timed_out(request.timeout_seconds == 0 ? kDefaultFetchTimeoutSeconds
                                                                          : request.timeout_seconds);
        return result;
    }
    result.body = std::move(reply.body);
    // Raw headers are moved out only when the caller asked for them.
    if (request.want_raw_headers) result.raw_headers = std::move(reply.raw_headers);
    return result;
}

}  // namespace lanyi
