/*
 * Wraps an accepted socket as an httplib stream. Reads go through a 16 KiB read-ahead buffer, and
 * every byte handed out is charged against a per-request budget and deadline. begin_request must
 * come before each request's reads: budget_ starts at zero, so without it the first read fails.
 * Every wait also polls the stop eventfd, so a site stop ends it. Idle connections wait in a
 * single-thread room that hands each one to ready on its first input, or closes it once its idle
 * limit passes.
 */
#include "demo/demo_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lanyi {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadAhead = 16 * 1024;

void address_of(int socket, bool peer, std::string& ip, int& port) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    const int got = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size)
                         : getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    if (got != 0 || address.sin_family != AF_INET) return;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(address.sin_port);
}

int milliseconds_until(Clock::time_point due) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    // Capped at one second, so a poll wakes at least that often to recheck the clock. A due time
    // already past gives 0, which makes the poll non-blocking.
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1000));
}

}  // namespace

DemoConnection::DemoConnection(int socket, int stop_fd, std::chrono::seconds write_timeout)
    : socket_(socket), stop_fd_(stop_fd), write_timeout_(write_timeout) {}

DemoConnection::~DemoConnection() {
    shutdown(socket_, SHUT_RDWR);
    close(socket_);
}

void DemoConnection::begin_request() {
    budget_ = kMaxRequestBytes;
    deadline_ = Clock::now() + std::chrono::seconds(kRequestSeconds);
}

bool DemoConnection::has_input() const {
    if (ahead_from_ < ahead_.size()) return true;
    pollfd p{socket_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

bool DemoConnection::wait_for(short events, Clock::time_point due) const {
    for (;;) {
        pollfd p[2] = {{socket_, events, 0}, {stop_fd_, POLLIN, 0}};
        const int ready = poll(p, 2, milliseconds_until(due));
        if (ready < 0 && errno != EINTR) return false;
        // A stop signal wins over socket readiness, so a wait that sees both reports failure.
        if (ready > 0) return p[1].revents == 0 && p[0].revents != 0;
        // A poll that timed out early or was interrupted loops again until the due time is
        // actually reached.
        if (Clock::now() >= due) return false;
    }
}

bool DemoConnection::is_readable() const {
    return ahead_from_ < ahead_.size() || wait_for(POLLIN, deadline_);
}

bool DemoConnection::is_writable() const { return wait_for(POLLOUT, Clock::now() + write_timeout_); }

ssize_t DemoConnection::read(char* ptr, std::size_t size) {
    if (size == 0) return 0;
    if (budget_ <= 0 || failed_) {
        failed_ = true;
        return -1;
    }
    // The socket is waited on and read only once the buffer is drained. Leftover bytes serve later
    // reads, which is why is_readable and has_input check the buffer first.
    if (ahead_from_ == ahead_.size()) {
        if (!wait_for(POLLIN, deadline_)) {
            failed_ = true;
            return -1;
        }
        ahead_.resize(kReadAhead);
        const ssize_t got = recv(socket_, ahead_.data(), ahead_.size(), 0);
        ahead_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        ahead_from_ = 0;
        if (got <= 0) {
            failed_ = failed_ || got < 0;
            return got < 0 ? -1 : 0;
        }
    }
    // Example: with 100 bytes of budget left, a read asking for 4096 while 16384 are buffered gets
    // 100, and the next read fails because the budget is spent.
    const std::size_t n =
        std::min({size, ahead_.size() - ahead_from_, static_cast<std::size_t>(budget_)});
    std::copy_n(ahead_.data() + ahead_from_, n, ptr);
    ahead_from_ += n;
    budget_ -= static_cast<std::int64_t>(n);
    return static_cast<ssize_t>(n);
}

ssize_t DemoConnection::write(const char* ptr, std::size_t size) {
    if (!is_writable()) return -1;
    // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; send returns -1 instead.
    return send(socket_, ptr, size, MSG_NOSIGNAL);
}

void DemoConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
    address_of(socket_, true, ip, port);
}

void DemoConnection::get_local_ip_and_port(std::string& ip, int& port) const {
    address_of(socket_, false, ip, port);
}

DemoWaitingRoom::DemoWaitingRoom(std::chrono::milliseconds idle_limit, Ready ready)
    : idle_limit_(idle_limit), ready_(std::move(ready)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { run(); });
}

DemoWaitingRoom::~DemoWaitingRoom() {
    stop();
    close(wake_fd_);
}

void DemoWaitingRoom::park(std::unique_ptr<DemoConnection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;  // the connection closes as it goes
        arriving_.push_back({std::move(connection), Clock::now() + idle_limit_});
    }
    const std::uint64_t one = 1;
    // Wakes the room's poll so the new connection joins the poll set at once. The result is
    // ignored because a counter that cannot take more stays readable anyway.
    [[maybe_unused]] ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void DemoWaitingRoom::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_fd_, &one, sizeof one);
    // Once the thread is joined, ready_ can no longer be called, and the connections it held were
    // closed with its local vector. Whatever is still arriving is closed here.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    arriving_.clear();
}

void DemoWaitingRoom::run() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;  // `waiting` closes its connections as it goes
            for (Waiting& w : arriving_) waiting.push_back(std::move(w));
            arriving_.clear();
        }
        polled.assign(1, pollfd{wake_fd_, POLLIN, 0});
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (const Waiting& w : waiting) {
            polled.push_back({w.connection->socket(), POLLIN, 0});
            next = std::min(next, w.until);
        }
        // Entry 0 is the wake eventfd and entry i+1 is waiting[i], which the loop below relies on.
        // A poll error other than EINTR ends the room's thread.
        if (poll(polled.data(), polled.size(), milliseconds_until(next)) < 0 && errno != EINTR) return;
        if (polled[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] ssize_t got = ::read(wake_fd_, &count, sizeof count);
        }
        const Clock::time_point now = Clock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (polled[i + 1].revents != 0) {
                ready_(std::move(waiting[i].connection));
            } else if (now >= waiting[i].until) {
                waiting[i].connection.reset();  // silent too long
            } else {
                // Moves the survivors forward in order, so waiting and the next poll set stay
                // aligned.
                waiting[kept++] = std::move(waiting[i]);
            }
        }
        waiting.resize(kept);
    }
}

}  // namespace lanyi
