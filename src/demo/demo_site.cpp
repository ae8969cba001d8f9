#include "demo/demo_site.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "demo/demo_connection.h"
#include "demo/demo_pages.h"
#include "demo/demo_random.h"
#include "demo/demo_routes.h"
#include "demo/demo_socket.h"

namespace lanyi {

namespace {

constexpr std::size_t kRecentRequests = 256;

// The server library's thread pool, counting each connection it is handed,
// and the waiting room its connections go to between requests. A connection
// whose next request begins goes back to the pool without being counted again.
class ConnectionPool : public httplib::TaskQueue {
public:
    using Serve = std::function<void(std::unique_ptr<DemoConnection>)>;
    ConnectionPool(std::size_t threads, std::atomic<std::int64_t>& connections,
                   std::chrono::milliseconds idle_limit, Serve serve)
        : pool_(threads),
          connections_(connections),
          room_(idle_limit, [this, serve](std::unique_ptr<DemoConnection> connection) {
              // The pool takes copyable jobs only.
              auto held = std::make_shared<std::unique_ptr<DemoConnection>>(std::move(connection));
              pool_.enqueue([serve, held] { serve(std::move(*held)); });
          }) {}
    void enqueue(std::function<void()> fn) override {
        connections_.fetch_add(1);
        pool_.enqueue(std::move(fn));
    }
    void park(std::unique_ptr<DemoConnection> connection) { room_.park(std::move(connection)); }
    // Closes the waiting connections first, so that no job comes in while
    // the pool winds down.
    void shutdown() override {
        room_.stop();
        pool_.shutdown();
    }

private:
    httplib::ThreadPool pool_;
    std::atomic<std::int64_t>& connections_;
    DemoWaitingRoom room_;
};

// The library's server with connections read through DemoConnection, served
// on the pool only while a request is in them. Gives access to the listening
// socket, to widen its backlog.
class ListeningServer : public httplib::Server {
public:
    ListeningServer(int stop_fd, std::chrono::seconds write_timeout)
        : stop_fd_(stop_fd), write_timeout_(write_timeout) {}
    int listening_socket() const { return static_cast<int>(svr_sock_.load()); }

    // The task queue for the library to own while it listens.
    ConnectionPool* new_pool(std::size_t threads, std::atomic<std::int64_t>& connections,
                             std::chrono::milliseconds idle_limit) {
        auto* pool = new ConnectionPool(threads, connections, idle_limit,
                                        [this](std::unique_ptr<DemoConnection> c) { serve(std::move(c)); });
        pool_.store(pool);
        return pool;
    }
    // True once the pool and its threads are made.
    bool has_pool() const { return pool_.load() != nullptr; }

private:
    // Every request already there, one after the other; then the waiting
    // room, or the end of the connection. Bytes that do not parse as a
    // request (say, the rest of a refused body) end it.
    void serve(std::unique_ptr<DemoConnection> connection) {
        while (svr_sock_ != INVALID_SOCKET) {
            if (!connection->has_input()) {
                pool_.load()->park(std::move(connection));
                return;
            }
            connection->begin_request();
            bool closed = false, parsed = false;
            const bool answered =
                process_request(*connection, false, closed, [&parsed](httplib::Request&) { parsed = true; });
            if (!answered || closed || !parsed || connection->failed()) return;
        }
    }
    // Called by the library on a pool thread for each new connection.
    bool process_and_close_socket(socket_t socket) override {
        serve(std::make_unique<DemoConnection>(socket, stop_fd_, write_timeout_));
        return true;
    }

    const int stop_fd_;
    const std::chrono::seconds write_timeout_;
    std::atomic<ConnectionPool*> pool_{nullptr};
};

std::string hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return out;
}

}  // namespace

// The running server: the library's server object, its listening thread, and
// what the handlers share (the stop flag and the recent-request log).
class DemoSite::Server {
public:
    explicit Server(DemoSite& site)
        : site_(site),
          stop_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          // A client reading a long body slowly (a sanitizer build, a loaded
          // machine) is not dropped after the library's usual 5 s: the fault
          // cases decide how an answer ends, not the write timeout.
          http_(stop_fd_, std::chrono::seconds(30)) {}
    ~Server() {
        if (stop_fd_ >= 0) close(stop_fd_);
    }

    bool start(int port);
    void stop();
    int port() const { return port_; }
    std::vector<DemoSeenRequest> recent() const {
        std::lock_guard lock(mutex_);
        return {recent_.begin(), recent_.end()};
    }
    std::map<std::string, int> counts() const {
        std::lock_guard lock(mutex_);
        return {counts_.begin(), counts_.end()};
    }

private:
    void handle(const httplib::Request& request, httplib::Response& response, std::int64_t body_bytes);
    void remember(const httplib::Request& request, const DemoTarget& target, std::int64_t body_bytes);
    // Answers with `body` and the splice's filler inside it, streamed.
    void stream_spliced(httplib::Response& response, const char* type, std::string body, DemoSplice splice);
    // Waits until `due`, or until the site stops.
    void pause_until(std::chrono::steady_clock::time_point due);
    int next_attempt(const std::string& request_id);

    DemoSite& site_;
    // Readable once the site stops: wakes every pausing handler and every
    // wait on a connection at once, with no lock for them to queue up on.
    const int stop_fd_;
    ListeningServer http_;
    std::thread listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    std::deque<DemoSeenRequest> recent_;
    std::unordered_map<std::string, int> counts_;
    // Attempts so far of each request that drew a fault.
    std::unordered_map<std::string, int> attempts_;
};

int DemoSite::Server::next_attempt(const std::string& request_id) {
    std::lock_guard lock(mutex_);
    return ++attempts_[request_id];
}

bool DemoSite::Server::start(int port) {
    const int keep_alive_s = std::max(site_.options_.keep_alive_s, 1);
    http_.new_task_queue = [this, keep_alive_s] {
        return http_.new_pool(static_cast<std::size_t>(std::max(site_.options_.threads, 1)), site_.connections_,
                              std::chrono::seconds(keep_alive_s));
    };
    // The library matches the whole path, absolute-form targets included.
    const std::string everything = R"([\s\S]*)";
    http_.Get(everything, [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response, 0);
    });
    // A body is counted and dropped, never kept, and one over the cap is
    // refused whether it came with a length or chunked.
    http_.Post(everything, [this](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& read) {
        std::int64_t bytes = 0;
        const bool whole = read([&bytes](const char*, std::size_t n) {
            bytes += static_cast<std::int64_t>(n);
            return bytes <= kMaxRequestBodyBytes;
        });
        if (whole) return handle(request, response, bytes);
        response.status = bytes > kMaxRequestBodyBytes || response.status == 413 ? 413 : 400;
        response.set_header("Connection", "close");
    });
    // Headers and body go out in separate writes; without this each answer
    // waits for the client's delayed acknowledgement.
    http_.set_tcp_nodelay(true);
    // What the answers' Keep-Alive header says; DemoConnection does the rest.
    http_.set_keep_alive_max_count(1000000);
    http_.set_keep_alive_timeout(keep_alive_s);
    http_.set_payload_max_length(static_cast<std::size_t>(kMaxRequestBodyBytes));

    if (port == 0) {
        port_ = http_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
    } else {
        if (!http_.bind_to_port("127.0.0.1", port)) return false;
        port_ = port;
    }
    // Bursts of connections from many workers must not overflow the backlog.
    ::listen(http_.listening_socket(), SOMAXCONN);

    listener_ = std::thread([this] {
        // Pool threads inherit this mask: a write to a closed connection must
        // not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        http_.listen_after_bind();
    });
    // stop() must not slip in before the server counts as running, and the
    // first request must not wait for the pool's threads to be made (seconds
    // of them in a sanitizer build).
    for (int i = 0; i < 30000 && !(http_.is_running() && http_.has_pool()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void DemoSite::Server::stop() {
    stopping_ = true;
    const std::uint64_t one = 1;
    if (stop_fd_ >= 0) [[maybe_unused]] ssize_t written = write(stop_fd_, &one, sizeof one);
    http_.stop();
    if (listener_.joinable()) listener_.join();
}

void DemoSite::Server::pause_until(std::chrono::steady_clock::time_point due) {
    for (;;) {
        auto left = due - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero() || stopping_) return;
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec wait{static_cast<time_t>(seconds.count()),
                      static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        pollfd stop{stop_fd_, POLLIN, 0};
        if (ppoll(&stop, 1, &wait, nullptr) > 0) return;
    }
}

void DemoSite::Server::remember(const httplib::Request& request, const DemoTarget& target,
                                std::int64_t body_bytes) {
    DemoSeenRequest seen{request.method, target.host, request.target, {}, body_bytes};
    for (const auto& [name, value] : request.headers) seen.headers.emplace_back(name, value);
    std::string counted = request.method + ' ' + target.host + ' ' + demo_origin_form(request.target);
    std::lock_guard lock(mutex_);
    ++counts_[std::move(counted)];
    recent_.push_back(std::move(seen));
    if (recent_.size() > kRecentRequests) recent_.pop_front();
}

void DemoSite::Server::stream_spliced(httplib::Response& response, const char* type, std::string body,
                                      DemoSplice splice) {
    struct Spliced {
        std::string body;
        DemoSplice splice;
        std::string block;  // the unit repeated, about 64 KiB
    };
    auto s = std::make_shared<Spliced>(Spliced{std::move(body), std::move(splice), {}});
    while (s->block.size() < 64 * 1024) s->block += s->splice.unit;
    const auto fill = static_cast<std::size_t>(s->splice.bytes);
    response.set_content_provider(
        s->body.size() + fill, type, [this, s, fill](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (stopping_.load()) return false;
            const std::size_t at = s->splice.at;
            std::string_view piece;
            if (offset < at) {
                piece = std::string_view(s->body).substr(offset, at - offset);
            } else if (offset < at + fill) {
                const std::size_t phase = (offset - at) % s->splice.unit.size();
                piece = std::string_view(s->block).substr(phase);
                piece = piece.substr(0, std::min(piece.size(), at + fill - offset));
            } else {
                piece = std::string_view(s->body).substr(offset - fill);
            }
            return sink.write(piece.data(), piece.size());
        });
}

void DemoSite::Server::handle(const httplib::Request& request, httplib::Response& response,
                              std::int64_t body_bytes) {
    // The latency counts from the request's arrival, so the time spent here
    // is part of it rather than added to it.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(site_.options_.latency_ms);
    site_.requests_.fetch_add(1);
    std::int64_t now = site_.in_flight_.fetch_add(1) + 1;
    for (std::int64_t peak = site_.peak_.load(); now > peak && !site_.peak_.compare_exchange_weak(peak, now);) {
    }
    struct Leave {
        std::atomic<std::int64_t>& count;
        ~Leave() { count.fetch_sub(1); }
    } leave{site_.in_flight_};
    DemoTarget target = demo_parse_target(request.target, request.get_header_value("Host"));
    remember(request, target, body_bytes);
    const DemoSiteOptions& options = site_.options_;
    DemoFault fault = demo_fault_for(options, request.method, target.host, request.target);
    if (fault != DemoFault::None && options.fault_attempts > 0) {
        std::string id = request.method + ' ' + target.host + ' ' + demo_origin_form(request.target);
        fault = demo_fault_on_attempt(options, request.method, target.host, request.target, next_attempt(id));
    }
    std::uint64_t key = demo_request_key(options, target.host, request.target);

    DemoAnswer answer = fault == DemoFault::ServerError ? DemoAnswer{500, demo_error_page()}
                                                        : demo_answer(site_.directory_, target, options.repeated_listings);
    pause_until(due);

    if (options.company_pages_unavailable && target.path == "/shop/company.html") {
        response.status = 503;
        response.set_header("Retry-After", std::to_string(options.retry_after_s));
        response.set_content("down for maintenance", "text/plain");
        return;
    }
    if (fault == DemoFault::Stall) {
        wait_for_hangup(find_connection_socket(request.local_port, request.remote_port),
                        std::chrono::milliseconds(options.stall_ms), stopping_);
    } else if (fault == DemoFault::Reset) {
        int socket = find_connection_socket(request.local_port, request.remote_port);
        if (socket >= 0) {
            reset_connection(socket);
            return;
        }
    } else if (fault == DemoFault::Throttle) {
        response.status = 429;
        response.set_header("Retry-After", std::to_string(options.retry_after_s));
        response.set_content("too many requests", "text/plain");
        return;
    } else if (fault == DemoFault::OffSiteRedirect) {
        response.status = 302;
        response.set_header("Location", "http://127.0.0.1:" + std::to_string(port_) + "/elsewhere");
        return;
    }

    response.status = answer.status;
    response.set_header("Set-Cookie", "lanyi_session=" + hex(key ^ demo_hash(options.seed, target.host)) + "; Path=/");
    if (target.path == "/shop/company.html") {
        const std::string parent = target.host.substr(target.host.find('.') + 1);
        for (int i = 0; i < options.shop_cookies; ++i)
            response.set_header("Set-Cookie", "lanyi_shop_" + hex(key) + "_" + std::to_string(i) + "=" +
                                                  std::string(40, 'c') + "; Domain=" + parent + "; Path=/");
    }

    std::string body = demo_damaged_body(fault, key, std::move(answer.body));
    if (fault == DemoFault::BigHeader) {
        std::string padding(120, 'x');
        for (int i = 0; i < 64; ++i) response.set_header("X-Lanyi-Padding-" + std::to_string(i), padding);
        response.set_header("Set-Cookie", "lanyi_big_a=" + hex(key) + "; Path=/");
        response.set_header("Set-Cookie", "lanyi_big_b=" + hex(~key) + "; Path=/");
    }

    const char* type = "text/html; charset=gbk";
    if (fault == DemoFault::HugeBody) {
        // Chunked, with no length declared, one reused block at a time.
        const std::int64_t total = std::max<std::int64_t>(options.huge_body_bytes, 0);
        auto block = std::make_shared<std::string>(64 * 1024, 'x');
        response.set_chunked_content_provider(
            type, [this, block, total, sent = std::int64_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                if (stopping_.load()) return false;
                if (sent >= total) {
                    sink.done();
                    return true;
                }
                auto n = static_cast<std::size_t>(std::min<std::int64_t>(total - sent, block->size()));
                if (!sink.write(block->data(), n)) return false;
                sent += static_cast<std::int64_t>(n);
                site_.huge_bytes_sent_.fetch_add(static_cast<std::int64_t>(n));
                return true;
            });
        return;
    }
    if (std::optional<DemoSplice> splice = demo_hostile_splice(fault, key, body, options.hostile_bytes)) {
        stream_spliced(response, type, std::move(body), std::move(*splice));
        return;
    }
    if (fault == DemoFault::Truncate) {
        auto shared = std::make_shared<std::string>(std::move(body));
        response.set_content_provider(
            shared->size() + 4096, type, [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) sink.write(shared->data(), shared->size() / 2);
                return false;  // the rest never comes: the connection closes
            });
        return;
    }
    response.set_content(std::move(body), type);
}

DemoSite::DemoSite(DemoSiteOptions options)
    : options_(std::move(options)), directory_(options_.seed, options_.companies) {}

DemoSite::~DemoSite() { stop(); }

bool DemoSite::start() {
    if (server_) return !stopped_;
    auto server = std::make_unique<Server>(*this);
    if (!server->start(options_.port)) return false;
    port_ = server->port();
    server_ = std::move(server);
    return true;
}

void DemoSite::stop() {
    if (server_ && !stopped_) server_->stop();
    stopped_ = true;
}

std::int64_t DemoSite::connections_accepted() const { return connections_.load(); }
std::int64_t DemoSite::requests_served() const { return requests_.load(); }
std::int64_t DemoSite::peak_concurrent_requests() const { return peak_.load(); }
std::int64_t DemoSite::huge_body_bytes_sent() const { return huge_bytes_sent_.load(); }

std::vector<DemoSeenRequest> DemoSite::recent_requests() const {
    return server_ ? server_->recent() : std::vector<DemoSeenRequest>{};
}

std::map<std::string, int> DemoSite::request_counts() const {
    return server_ ? server_->counts() : std::map<std::string, int>{};
}

}  // namespace lanyi
