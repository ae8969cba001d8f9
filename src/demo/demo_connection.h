// The demo site's connections: how one is read and written for the server
// library, and where it waits between requests.
//
// The server library keeps a pool thread on a connection for as long as the
// connection lasts, so a crowd of silent connections could hold every thread
// while a real request waits. Here a pool thread holds a connection only while
// a request is in it; in between, the connection waits in DemoWaitingRoom (one
// thread, one poll set for them all) and is closed after the idle limit.
//
// Each request may bring at most kMaxRequestBytes (request line, headers,
// body and chunk framing together) and must arrive within kRequestSeconds of
// its first byte; past either, reading fails and the connection is closed. So
// a chunked body, a line without an end or a trickle cannot grow the site's
// memory or hold a thread for long.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lanyi {

inline constexpr std::int64_t kMaxRequestBodyBytes = std::int64_t{1} << 20;
inline constexpr std::int64_t kMaxRequestBytes = kMaxRequestBodyBytes + (std::int64_t{64} << 10);
inline constexpr int kRequestSeconds = 10;

// One accepted connection: it owns the socket (closed when it is destroyed)
// and the bytes read ahead of the request being parsed. Used by one thread at
// a time: the pool thread serving it, or the waiting room.
class DemoConnection : public httplib::Stream {
public:
    // `stop_fd` becomes readable when the site stops; every wait ends then.
    DemoConnection(int socket, int stop_fd, std::chrono::seconds write_timeout);
    ~DemoConnection() override;
    DemoConnection(const DemoConnection&) = delete;
    DemoConnection& operator=(const DemoConnection&) = delete;

    // Starts a request's budget of bytes and time.
    void begin_request();
    // True when bytes are waiting: read ahead, or on the socket (a closed
    // connection counts, so that reading finds the end).
    bool has_input() const;
    // True once a read failed: over budget, past the deadline, an error, or
    // the connection ended in the middle of a request.
    bool failed() const { return failed_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    // Waits for `events` on the socket until `due`; false on time-out, stop or error.
    bool wait_for(short events, std::chrono::steady_clock::time_point due) const;

    const int socket_;
    const int stop_fd_;
    const std::chrono::seconds write_timeout_;
    std::vector<char> ahead_;
    std::size_t ahead_from_ = 0;
    std::int64_t budget_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    bool failed_ = false;
};

// Connections with no request in them, each until its next request begins
// (handed to `ready` on the room's thread) or until it has been silent for
// the idle limit (closed). All methods from any thread.
class DemoWaitingRoom {
public:
    using Ready = std::function<void(std::unique_ptr<DemoConnection>)>;
    DemoWaitingRoom(std::chrono::milliseconds idle_limit, Ready ready);
    ~DemoWaitingRoom();
    DemoWaitingRoom(const DemoWaitingRoom&) = delete;
    DemoWaitingRoom& operator=(const DemoWaitingRoom&) = delete;

    // Takes the connection in; once stopped, closes it instead.
    void park(std::unique_ptr<DemoConnection> connection);
    // Closes every waiting connection and ends the thread; `ready` is not
    // called from then on.
    void stop();

private:
    struct Waiting {
        std::unique_ptr<DemoConnection> connection;
        std::chrono::steady_clock::time_point until;
    };
    void run();

    const std::chrono::milliseconds idle_limit_;
    const Ready ready_;
    const int wake_fd_;
    std::mutex mutex_;
    std::vector<Waiting> arriving_;  // under mutex_
    bool stopped_ = false;           // under mutex_
    std::thread thread_;
};

}  // namespace lanyi
