// demo_site_service: demo sites on 127.0.0.1 for the Windows tests, which run
// under Wine and cannot build the site's HTTP server. Each connection to the
// service's port starts one site with the options it sends and serves its
// counters and request log (the protocol is in demo_site_wire.h); the site
// stops when the connection closes.
//
//   demo_site_service [--minutes N]
// prints "listening on 127.0.0.1:PORT" and serves until killed, or for N
// minutes at most (default 120), at most 100000 connections in all.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_options.h"
#include "demo/demo_site.h"
#include "demo_site_wire.h"
#include "support/loopback_listener.h"

namespace lanyi::testing {
namespace {

constexpr int kMaxConnections = 100000;

bool read_line(Socket s, std::string& pending, std::string& line) {
    for (;;) {
        const std::size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            return true;
        }
        char buffer[4096];
        const long got = receive_bytes(s, buffer, sizeof buffer);
        if (got <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(got));
    }
}

void send_all(Socket s, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const long n = send_bytes(s, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

// One connection: one site, from "start" to "stop" or the hang-up. "stop" is
// answered at once and the site stops meanwhile: it waits for its clients'
// idle kept-alive connections, and WinHTTP under Wine keeps its own for half
// a minute whatever the client does. Its counters and log stay readable.
void serve_client(Socket client) {
    std::string pending, line;
    std::unique_ptr<DemoSite> site;
    std::thread stopping;
    while (read_line(client, pending, line)) {
        const std::vector<std::string> parts = split_tabs(line);
        const std::string& command = parts[0];
        if (command == "start" && !site) {
            DemoSiteOptions options;
            std::string error;
            if (!parse_demo_site_options({parts.begin() + 1, parts.end()}, options, error)) {
                send_all(client, "error " + error + "\n");
                continue;
            }
            site = std::make_unique<DemoSite>(options);
            if (!site->start()) {
                site.reset();
                send_all(client, "error cannot listen on 127.0.0.1\n");
                continue;
            }
            send_all(client, "ok " + std::to_string(site->port()) + "\n");
        } else if (command == "counters" && site) {
            send_all(client, "ok " + std::to_string(site->connections_accepted()) + " " +
                                 std::to_string(site->requests_served()) + " " +
                                 std::to_string(site->peak_concurrent_requests()) + " " +
                                 std::to_string(site->huge_body_bytes_sent()) + "\n");
        } else if (command == "recent" && site) {
            const std::string log = encode_seen_requests(site->recent_requests());
            send_all(client, "ok " + std::to_string(log.size()) + "\n" + log);
        } else if (command == "stop") {
            if (site && !stopping.joinable()) stopping = std::thread([&site] { site->stop(); });
            send_all(client, "ok\n");
        } else {
            send_all(client, "error unknown or out of order: " + command + "\n");
        }
    }
    close_socket(client);
    if (stopping.joinable()) stopping.join();
    site.reset();
}

}  // namespace
}  // namespace lanyi::testing

int main(int argc, char** argv) {
    using namespace lanyi::testing;
    signal(SIGPIPE, SIG_IGN);
    int minutes = 120;
    if (argc == 3 && std::string(argv[1]) == "--minutes") minutes = std::atoi(argv[2]);
    int port = 0;
    const Socket listener = listen_on_loopback(port);
    if (listener == kNoSocket) return 1;
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
    for (int accepted = 0; accepted < kMaxConnections && std::chrono::steady_clock::now() < end;) {
        if (!readable(listener, 500)) continue;
        const Socket client = ::accept(listener, nullptr, nullptr);
        if (client == kNoSocket) continue;
        ++accepted;
        std::thread(serve_client, client).detach();
    }
    std::_Exit(0);  // sites still served by detached threads end with the process
}
