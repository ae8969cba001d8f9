// A tiny HTTP server on 127.0.0.1 for tests that must see the exact bytes a
// client sends. It answers each request with the next canned response (the
// last one repeats), records every request as raw bytes, and stops after
// `max_connections` connections or when destroyed. Every wait is bounded.
#pragma once

#include "support/loopback_listener.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lanyi::testing {

class RawHttpServer {
public:
    explicit RawHttpServer(std::vector<std::string> responses, int max_connections = 8)
        : responses_(std::move(responses)), max_connections_(max_connections) {
        // listen_on_loopback stores the bound port in port_. The serving thread starts only after
        // listener_ is set, since serve reads it at once.
        listener_ = testing::listen_on_loopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    // stop_ makes serve and every wait end within one 50 ms poll. The thread is joined before the
    // listener is closed, so serve never uses a closed socket.
    ~RawHttpServer() {
        stop_ = true;
        thread_.join();
        close_socket(listener_);
    }

    int port() const { return port_; }
    int connections() const { return connections_.load(); }
    // Copied under the lock, because the serving thread may still be appending.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // "Content-Length: n" with the body appended; a body-less status otherwise.
    static std::string response(const std::string& head, const std::string& body) {
        return head + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

private:
    // Up to 200 polls of 50 ms, checking stop_ before each, so the destructor waits at most about
    // one poll.
    bool wait_readable(Socket fd) {
        for (int i = 0; i < 200 && !stop_; ++i)  // 10 s at most
            if (readable(fd, 50)) return true;
        return false;
    }

    void serve() {
        // One connection is served at a time, and only accepted ones are counted. Once
        // max_connections have been served the loop ends, and later connections are never
        // accepted.
        while (!stop_ && connections_ < max_connections_) {
            if (!wait_readable(listener_)) continue;
            const Socket client = ::accept(listener_, nullptr, nullptr);
            if (client == kNoSocket) continue;
            ++connections_;
            serve_connection(client);
            close_socket(client);
        }
    }

    void serve_connection(Socket client) {
        std::string pending;
        // At most 16 requests per connection; any bytes left over after an exchange stay in
        // pending for the next one.
        for (int exchanges = 0; exchanges < 16 && !stop_; ++exchanges) {
            std::size_t end;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                if (!read_more(client, pending)) return;
            }
            std::size_t length = 0;
            // The header part is lowered so that any case of Content-Length matches, but exactly
            // one space must follow the colon; 18 is the length of the searched text. Lowering
            // keeps lengths, so the offset is valid in pending. No such line means no body.
            std::size_t at = lower(pending.substr(0, end)).find("\r\ncontent-length: ");
            if (at != std::string::npos) length = std::strtoul(pending.c_str() + at + 18, nullptr, 10);
            // A request runs to the blank line plus the body: with end at 100 and length 7, it
            // needs 111 bytes.
            while (pending.size() < end + 4 + length) {
                if (!read_more(client, pending)) return;
            }
            std::string request = pending.substr(0, end + 4 + length);
            pending.erase(0, request.size());
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                // After the push, size() is the 1-based count, so the first request gets
                // responses_[0]; the clamp makes the last response repeat.
                reply = responses_[std::min(requests_.size(), responses_.size()) - 1];
            }
            send_bytes(client, reply.data(), reply.size());
        }
    }

    bool read_more(Socket client, std::string& into) {
        if (!wait_readable(client)) return false;
        char buffer[4096];
        const long got = receive_bytes(client, buffer, sizeof buffer);
        // 0 means the client closed and a negative value means an error; either ends the
        // connection.
        if (got <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    static std::string lower(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    std::vector<std::string> responses_;
    const int max_connections_;
    Socket listener_ = kNoSocket;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace lanyi::testing
