// DemoSite for the Windows tests: the site itself runs in demo_site_service,
// a Linux program on the same machine (Wine programs share its loopback),
// whose port comes in LANYI_DEMO_SITE_SERVICE. Every call of the class goes
// to the service over the site's own connection (demo_site_wire.h), so the
// tests read the same counters and request log as on Linux. One difference:
// stop() returns before the site has stopped (see the service).
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>

#include "demo/demo_options.h"
#include "demo/demo_site.h"
#include "demo_site_wire.h"
#include "support/test_socket.h"

namespace lanyi {

using testing::Socket;

class DemoSite::Server {
public:
    explicit Server(Socket control) : control_(control) {}
    ~Server() { testing::close_socket(control_); }

    // Sends one command line; the answer's line after "ok ", or none.
    std::optional<std::string> ask(const std::string& line) {
        std::lock_guard lock(mutex_);
        if (testing::send_bytes(control_, line.data(), line.size()) != static_cast<long>(line.size()))
            return std::nullopt;
        std::string answer;
        if (!read_line(answer) || answer.substr(0, 2) != "ok") {
            std::fprintf(stderr, "demo site service: %s -> %s\n", line.c_str(), answer.c_str());
            return std::nullopt;
        }
        return answer.size() > 3 ? answer.substr(3) : std::string();
    }

    // One of the site's counters: connections, requests, peak, huge-body bytes.
    std::int64_t counter(int index) {
        const std::optional<std::string> counters = ask("counters\n");
        std::istringstream in(counters.value_or(""));
        std::int64_t value = 0;
        for (int i = 0; i <= index; ++i) in >> value;
        return in ? value : 0;
    }

    // Then `count` more bytes.
    std::optional<std::string> read_bytes(std::size_t count) {
        std::lock_guard lock(mutex_);
        while (pending_.size() < count)
            if (!receive()) return std::nullopt;
        std::string bytes = pending_.substr(0, count);
        pending_.erase(0, count);
        return bytes;
    }

private:
    bool receive() {
        if (!testing::readable(control_, 60000)) return false;
        char buffer[65536];
        const long got = testing::receive_bytes(control_, buffer, sizeof buffer);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    bool read_line(std::string& line) {
        std::size_t lf;
        while ((lf = pending_.find('\n')) == std::string::npos)
            if (!receive()) return false;
        line = pending_.substr(0, lf);
        pending_.erase(0, lf + 1);
        return true;
    }

    Socket control_;
    std::mutex mutex_;
    std::string pending_;
};

DemoSite::DemoSite(DemoSiteOptions options)
    : options_(std::move(options)), directory_(options_.seed, options_.companies) {}

DemoSite::~DemoSite() { stop(); }

bool DemoSite::start() {
    if (server_) return !stopped_;
    const char* service = std::getenv("LANYI_DEMO_SITE_SERVICE");
    const Socket control = service ? testing::connect_to_loopback(std::atoi(service)) : testing::kNoSocket;
    if (control == testing::kNoSocket) {
        std::fprintf(stderr,
                     "the demo site runs in demo_site_service on Linux: start it and set "
                     "LANYI_DEMO_SITE_SERVICE to its port (scripts/test --windows does)\n");
        return false;
    }
    auto server = std::make_unique<Server>(control);
    std::string line = "start";
    for (const std::string& arg : demo_site_arguments(options_)) line += "\t" + arg;
    const std::optional<std::string> port = server->ask(line + "\n");
    if (!port) return false;
    port_ = std::atoi(port->c_str());
    server_ = std::move(server);
    return true;
}

void DemoSite::stop() {
    if (server_ && !stopped_) server_->ask("stop\n");
    stopped_ = true;
}

std::int64_t DemoSite::connections_accepted() const { return server_ ? server_->counter(0) : 0; }
std::int64_t DemoSite::requests_served() const { return server_ ? server_->counter(1) : 0; }
std::int64_t DemoSite::peak_concurrent_requests() const { return server_ ? server_->counter(2) : 0; }
std::int64_t DemoSite::huge_body_bytes_sent() const { return server_ ? server_->counter(3) : 0; }

std::vector<DemoSeenRequest> DemoSite::recent_requests() const {
    if (!server_) return {};
    const std::optional<std::string> size = server_->ask("recent\n");
    if (!size) return {};
    const std::optional<std::string> log = server_->read_bytes(std::strtoull(size->c_str(), nullptr, 10));
    return log ? testing::decode_seen_requests(*log) : std::vector<DemoSeenRequest>{};
}

}  // namespace lanyi
