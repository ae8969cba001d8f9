/*
 * Exercises the demo site end to end over loopback sockets. It covers target parsing and routing,
 * fault selection, and a live server's counters, concurrency, injected faults, request-size
 * limits, idle handling and the standalone entry point. The Connection class and the get, body_of
 * and upload helpers act as the client. Each test starts its own DemoSite, and responses are read
 * up to their Content-Length or until the site closes. Memory growth is checked through
 * /proc/self/status, and only where the peak can be reset.
 */
#include "demo/demo_site.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "demo/demo_pages.h"
#include "demo/demo_routes.h"
#include "demo/demo_site_main.h"

namespace lanyi {
namespace {

// A blocking loopback connection with bounded waits.
class Connection {
public:
    // The constructor connects. A refused connect leaves connected_ false but keeps the socket,
    // and the destructor closes it either way.
    explicit Connection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(fd_); }
    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    // MSG_NOSIGNAL stops a write to a closed peer from raising SIGPIPE and ending the test
    // process. The count of bytes sent is not checked.
    void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // True when the peer closes the connection within `limit`, sending nothing.
    bool closed_within(std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLIN, 0};
        // A timeout or a poll error counts as still open. Once the socket is readable, recv
        // returning 0 (an orderly close) or an error (a reset) counts as closed. A received byte
        // means the peer spoke.
        if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
        char byte;
        return ::recv(fd_, &byte, 1, 0) <= 0;
    }

    // Reads one response with a Content-Length body, or until the peer closes.
    // error is the errno of a failed read (ECONNRESET for a reset).
    std::string read_response(int& error) {
        error = 0;
        std::string in;
        // 300 polls of 100 ms each bound the wait at about 30 seconds, even when the peer neither
        // answers nor closes.
        for (int waits = 0; waits < 300; ++waits) {  // 30 s at most
            std::size_t end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                // The Content-Length match must lie before the header end, so text in the body
                // cannot supply it. stoul reads the digits after the 16-character prefix and stops
                // at the CR. Example: with the header end at 40 and a length of 5, the response is
                // complete at 49 bytes.
                std::size_t at = in.find("Content-Length: ");
                if (at != std::string::npos && at < end &&
                    in.size() >= end + 4 + std::stoul(in.substr(at + 16)))
                    return in;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[8192];
            ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0) error = errno;
            // A close (0) or an error returns whatever came so far. A response without
            // Content-Length ends only this way or at the time limit.
            if (got <= 0) return in;
            in.append(buffer, static_cast<std::size_t>(got));
        }
        return in;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Sends one request with Connection: close, so the read ends even when the answer has no length.
// error reports a reset to callers that pass a pointer.
std::string get(int port, const std::string& target, const std::string& host, int* error = nullptr) {
    Connection connection(port);
    connection.send("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    int failure = 0;
    std::string response = connection.read_response(failure);
    if (error) *error = failure;
    return response;
}

std::string body_of(const std::string& response) {
    std::size_t end = response.find("\r\n\r\n");
    // A response with no header end, such as an empty one after a reset, yields an empty body.
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

TEST(DemoRoutes, TargetsInBothForms) {
    struct {
        const char* target;
        const char* host_header;
        const char* host;
        const char* path;
        const char* query;
    } cases[] = {
        {"/?w=led&mc=enterprise", "Search.Lanyi.Test:8080", "search.lanyi.test", "/", "w=led&mc=enterprise"},
        {"http://ABC.shop.lanyi.test/shop/company.html", "ignored", "abc.shop.lanyi.test", "/shop/company.html", ""},
        {"http://h.test:81?x=1", "", "h.test", "/", "x=1"},
        {"http://h.test", "", "h.test", "/", ""},
        {"/a/b", "", "", "/a/b", ""},
    };
    // An origin-form target takes its host from the Host header, lowercased and without the port.
    // An absolute target takes its host from the URL and ignores the header. A missing path
    // becomes /, and with no host anywhere the host is empty.
    for (const auto& c : cases) {
        DemoTarget target = demo_parse_target(c.target, c.host_header);
        EXPECT_EQ(target.host, c.host) << c.target;
        EXPECT_EQ(target.path, c.path) << c.target;
        EXPECT_EQ(target.query, c.query) << c.target;
    }
    // Percent escapes decode in either hex case and + stays literal. A key must match whole, so ww
    // is not w, and a bare key yields an empty value. A truncated escape is kept as written.
    EXPECT_EQ(demo_query_value("w=%C0%B6%d1a+b&z=1", "w"), std::optional<std::string>("\xC0\xB6\xD1" "a+b"));
    EXPECT_EQ(demo_query_value("ww=1&w", "w"), std::optional<std::string>(""));
    EXPECT_EQ(demo_query_value("x=%4", "x"), std::optional<std::string>("%4"));
    EXPECT_EQ(demo_query_value("x=1", "w"), std::nullopt);
}

TEST(DemoRoutes, PagesByPathAndQuery) {
    DemoDirectory directory(1, 30);
    GbkText region = gbk("广东省");
    std::string z = "%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1";  // 中国:广东省
    const std::string id = directory.companies(GbkText("led"), region)[0].id.str();
    struct {
        std::string host, target;
        int status;
        std::string body;
    } cases[] = {
        {"any.host", "/?w=led&mc=enterprise&z=" + z, 200, demo_search_answer(directory, GbkText("led"), region)},
        {"x", "/?w=led&mc=enterprise&ee=2&z=" + z, 200, demo_first_answer(directory, GbkText("led"), region, 2)},
        {"x", "/?w=led&mc=enterprise&ee=2&z=" + z + "&af=3", 200,
         demo_second_answer(directory, GbkText("led"), region, 2)},
        {id + ".shop.lanyi.test", "/shop/company.html", 200,
         demo_company_page(directory.company_page(GbkText(id)))},
        {id + ".elsewhere.test", "/shop/company.html", 200,
         demo_company_page(directory.company_page(GbkText(id)))},
        {"nobody12345.shop.lanyi.test", "/shop/company.html", 404, demo_not_found_page()},
        {"x", "/other", 404, demo_not_found_page()},
        {"x", "/", 200, demo_home_page()},
    };
    // Routing takes the company id from the first host label, whatever domain follows it. An
    // unknown id and an unknown path both give 404 with the not-found page, while / gives the home
    // page.
    for (const auto& c : cases) {
        DemoAnswer answer = demo_answer(directory, demo_parse_target(c.target, c.host));
        EXPECT_EQ(answer.status, c.status) << c.host << c.target;
        EXPECT_EQ(answer.body, c.body) << c.host << c.target;
    }
}

TEST(DemoFaults, ChosenByRateAndStableForARequest) {
    DemoSiteOptions options;
    // With default options no fault is picked. With the truncate rate at 1, truncate is picked for
    // this request.
    EXPECT_EQ(demo_fault_for(options, "GET", "h", "/"), DemoFault::None);
    options.faults.truncate = 1;
    EXPECT_EQ(demo_fault_for(options, "GET", "h", "/"), DemoFault::Truncate);
    options.faults.stall = 1;  // earlier in the order
    EXPECT_EQ(demo_fault_for(options, "GET", "h", "/"), DemoFault::Stall);

    DemoSiteOptions some;
    some.faults.server_error = 0.3;
    int hits = 0;
    // At a 0.3 rate, 2000 distinct targets should give about 600 hits, and 450 to 750 allows for
    // the spread. Asking twice about one target must give the same fault.
    for (int i = 0; i < 2000; ++i) {
        std::string target = "/p" + std::to_string(i);
        DemoFault fault = demo_fault_for(some, "GET", "h", target);
        EXPECT_EQ(fault, demo_fault_for(some, "GET", "h", target));
        hits += fault == DemoFault::ServerError;
    }
    EXPECT_GT(hits, 450);
    EXPECT_LT(hits, 750);
}

TEST(DemoSite, AnswersByHostHeaderAndAsAProxy) {
    DemoSite site;
    ASSERT_TRUE(site.start());
    const DemoDirectory& directory = site.directory();
    // The default directory's fourth led company supplies a real id.
    const std::string id = directory.companies(GbkText("led"), GbkText())[3].id.str();
    const std::string page = demo_company_page(directory.company_page(GbkText(id)));

    std::string plain = get(site.port(), "/shop/company.html", id + ".shop.lanyi.test");
    EXPECT_EQ(plain.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(body_of(plain), page);
    // The answer sets a session cookie and declares the GBK charset.
    EXPECT_NE(plain.find("Set-Cookie: lanyi_session="), std::string::npos);
    EXPECT_NE(plain.find("charset=gbk"), std::string::npos);

    std::string proxied = get(site.port(), "http://" + id + ".shop.lanyi.test/shop/company.html", id + ".shop.lanyi.test");
    EXPECT_EQ(body_of(proxied), page);

    std::string missing = get(site.port(), "http://nobody.shop.lanyi.test/shop/company.html", "x");
    EXPECT_EQ(missing.substr(0, 12), "HTTP/1.1 404");
    // Three get calls open three connections, and each carries one request because of Connection:
    // close.
    EXPECT_EQ(site.requests_served(), 3);
    EXPECT_EQ(site.connections_accepted(), 3);
}

TEST(DemoSite, CountsConnectionsAndRequestsApart) {
    DemoSite site;
    ASSERT_TRUE(site.start());
    Connection connection(site.port());
    // Three requests go over one kept-alive connection. The site counts each request, but the
    // connection only once.
    for (int i = 0; i < 3; ++i) {
        connection.send("GET /?w=a HTTP/1.1\r\nHost: x\r\n\r\n");
        int error = 0;
        EXPECT_EQ(connection.read_response(error).substr(0, 15), "HTTP/1.1 200 OK");
    }
    EXPECT_EQ(site.requests_served(), 3);
    EXPECT_EQ(site.connections_accepted(), 1);
    get(site.port(), "http://Shop.Test/p?q=1", "ignored");
    EXPECT_EQ(site.request_counts(),
              (std::map<std::string, int>{{"GET x /?w=a", 3}, {"GET shop.test /p?q=1", 1}}));
}

TEST(DemoSite, ServesSixtyFourSlowRequestsAtOnce) {
    DemoSiteOptions options;
    // Each answer is delayed by 3 s, so all 64 clients can only finish if the site holds all 64
    // requests in flight at once. The peak counter confirms this.
    options.latency_ms = 3000;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 64; ++i)
        clients.emplace_back([&, i] {
            if (body_of(get(site.port(), "/?w=" + std::to_string(i), "x")).size() > 0) answered.fetch_add(1);
        });
    for (auto& client : clients) client.join();
    EXPECT_EQ(answered.load(), 64);
    EXPECT_EQ(site.peak_concurrent_requests(), 64);
}

TEST(DemoSite, InjectedFaultsShowOnTheWire) {
    // Builds options with a single fault rate, chosen through a pointer to member, set to 1, so
    // each block below meets that fault on its request.
    auto with = [](double DemoFaultRates::*fault) {
        DemoSiteOptions options;
        options.faults.*fault = 1;
        return options;
    };
    {
        DemoSite site(with(&DemoFaultRates::reset));
        ASSERT_TRUE(site.start());
        int error = 0;
        EXPECT_EQ(get(site.port(), "/", "x", &error), "");
        // The reset fault makes the read fail with ECONNRESET before any byte arrives.
        EXPECT_EQ(error, ECONNRESET);
    }
    {
        DemoSite site(with(&DemoFaultRates::truncate));
        ASSERT_TRUE(site.start());
        std::string response = get(site.port(), "/", "x");
        // The declared length is larger than the body that arrives before the close.
        std::size_t declared = std::stoul(response.substr(response.find("Content-Length: ") + 16));
        EXPECT_LT(body_of(response).size(), declared);
    }
    {
        DemoSite site(with(&DemoFaultRates::bad_gbk));
        ASSERT_TRUE(site.start());
        EXPECT_NE(body_of(get(site.port(), "/", "x")).find("\x80\xFF"), std::string::npos);
    }
    {
        DemoSiteOptions options = with(&DemoFaultRates::throttle);
        options.retry_after_s = 7;
        // With fault_attempts at 1, the fault is limited to the first attempt, so the same request
        // asked again is served normally.
        options.fault_attempts = 1;
        DemoSite site(options);
        ASSERT_TRUE(site.start());
        const std::string throttled = get(site.port(), "/", "x");
        EXPECT_EQ(throttled.substr(0, 13), "HTTP/1.1 429 ");
        EXPECT_NE(throttled.find("Retry-After: 7\r\n"), std::string::npos);
        EXPECT_EQ(body_of(get(site.port(), "/", "x")), demo_home_page());  // healed on the second attempt
    }
    {
        DemoSiteOptions options = with(&DemoFaultRates::stall);
        // A 300 ms stall delays the answer but still delivers it.
        options.stall_ms = 300;
        DemoSite site(options);
        ASSERT_TRUE(site.start());
        EXPECT_EQ(body_of(get(site.port(), "/", "x")), demo_home_page());  // answered after the stall
    }
}

TEST(DemoSite, StopEndsStallsAndAStoppedSiteStaysDown) {
    DemoSiteOptions options;
    options.faults.stall = 1;
    options.stall_ms = 600000;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    Connection connection(site.port());
    connection.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits up to 10 s for the site to register the request, so that stop runs while the
    // ten-minute stall is in progress.
    for (int i = 0; i < 1000 && site.requests_served() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    site.stop();  // returns although the stall had ten minutes to go
    // A stopped site refuses to start again, and its request log keeps the stalled request.
    EXPECT_FALSE(site.start());
    EXPECT_EQ(site.recent_requests().size(), 1u);
}

// This process's resident memory and its high-water mark in KiB (Linux).
long status_kib(const char* field) {
    // Returns -1 when the field is absent. stol skips the spaces after the label and stops at the
    // kB unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Starts the high-water mark again from the present; false where the kernel
// does not allow it, and in a sanitizer build, whose own memory (shadow,
// quarantine) grows with whatever the process touches first.
bool restart_peak_rss() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 to clear_refs resets the peak. A VmHWM back within 1 MiB of VmRSS shows that the
    // kernel honoured the reset.
    clear << "5" << std::flush;
    return clear.good() && status_kib("VmHWM:") <= status_kib("VmRSS:") + 1024;
#endif
}

// The bytes that came back, and how many bytes went out, head included.
struct Upload {
    std::string response;
    std::int64_t sent = 0;
};

// Sends `head`, then `piece` over and over up to `total` bytes, reading what
// comes back meanwhile; stops once a whole response header has come, the
// connection ends, or everything went. Bounded by 60 s.
Upload upload(int port, const std::string& head, const std::string& piece, std::int64_t total) {
    Connection connection(port);
    Upload out;
    if (!connection.connected()) return out;
    const int fd = connection.fd();
    std::string pending = head;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && out.response.find("\r\n\r\n") == std::string::npos) {
        // A new piece is queued only after the previous one is fully sent and while total is not
        // yet reached, so sent can pass total by less than one piece.
        if (pending.empty() && out.sent < total) pending = piece;
        // POLLOUT is requested only when there is something to send, so poll does not wake at once
        // on a socket that is always writable.
        pollfd p{fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // EAGAIN after a wake-up that had nothing to read just loops again. A return of 0 or
            // any other error means the site ended the connection.
            if (got <= 0 && !(got < 0 && errno == EAGAIN)) break;  // the site closed it
            if (got > 0) out.response.append(buffer, static_cast<std::size_t>(got));
        }
        if (!pending.empty() && (p.revents & POLLOUT)) {
            const ssize_t put = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno != EAGAIN) break;
            if (put > 0) {
                pending.erase(0, static_cast<std::size_t>(put));
                out.sent += put;
            }
        }
    }
    return out;
}

// Uploads of 64 MiB are cut off near the 1 MiB request cap, whatever their
// framing, and the site's memory does not follow them.
TEST(DemoSite, OversizedRequestsAreCutOffEarly) {
    // kTotal is 64 MiB, and kTotal / 4 (16 MiB) is the most the client may push before being cut
    // off.
    constexpr std::int64_t kTotal = std::int64_t{64} << 20;
    const std::string block(64 * 1024, 'x');
    char size_line[32];
    // The chunk size line is the block length in hex: 10000 for 64 KiB.
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", block.size());
    const struct {
        const char* what;
        std::string head, piece;
        const char* status;  // "" when the site just closes
    } cases[] = {
        {"a chunked body", "POST /form HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         size_line + block + "\r\n", "HTTP/1.1 413"},
        {"a body with its length", "POST /form HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n", block,
         "HTTP/1.1 413"},
        {"a request line without an end", "GET /", block, ""},
        {"a header without an end", "GET / HTTP/1.1\r\nX-Long: ", block, "HTTP/1.1 400"},
    };
    DemoSite site;
    ASSERT_TRUE(site.start());
    // A request line that never ends just gets closed, with no status. A header line that never
    // ends gets 400. A body that is too large gets 413 under either framing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Peak memory is compared only when the peak could be reset; otherwise only the bytes sent
        // and the status are checked. A peak rise under 16 MiB shows the site did not buffer the
        // upload.
        const bool measured = restart_peak_rss();
        const long before = status_kib("VmRSS:");
        const Upload sent = upload(site.port(), c.head, c.piece, kTotal);
        EXPECT_LT(sent.sent, kTotal / 4);
        EXPECT_EQ(sent.response.substr(0, 12), c.status);
        if (measured) {
            EXPECT_LT(status_kib("VmHWM:") - before, 16 * 1024) << "KiB more at the peak";
        }
    }
    // Still serving, and the log holds the size of a body, not the body.
    const std::string small = "POST /form HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello";
    const std::string chunked =
        "POST /form HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4\r\ndefg\r\n0\r\n\r\n";
    // The 5-byte body and the chunked 3 plus 4 bytes must be logged as sizes 5 and 7. /form has no
    // route, hence the 404.
    for (const auto& [request, bytes] : {std::pair{small, 5}, std::pair{chunked, 7}}) {
        Connection connection(site.port());
        connection.send(request);
        int error = 0;
        EXPECT_EQ(connection.read_response(error).substr(0, 12), "HTTP/1.1 404");
        ASSERT_FALSE(site.recent_requests().empty());
        EXPECT_EQ(site.recent_requests().back().method, "POST");
        EXPECT_EQ(site.recent_requests().back().body_bytes, bytes);
    }
}

// Connections that never send a word hold no thread: with every thread's
// worth of them open and kept for a minute, a request is still answered, and
// the site stops without waiting for them.
TEST(DemoSite, IdleConnectionsStarveNoRequest) {
    DemoSiteOptions options;
    // Eight threads face 64 idle connections, so the get below is answered only if idle
    // connections do not each hold a thread.
    options.threads = 8;
    options.keep_alive_s = 60;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 64; ++i) idle.push_back(std::make_unique<Connection>(site.port()));
    // Waits up to 10 s until all 64 connections are accepted, so the request below arrives after
    // them.
    for (int i = 0; i < 1000 && site.connections_accepted() < 64; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(site.connections_accepted(), 64);
    std::string answer = get(site.port(), "/", "x");
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(body_of(answer), demo_home_page());
    site.stop();
    for (auto& connection : idle) {
        int error = 0;
        EXPECT_EQ(connection->read_response(error), "");  // closed at the stop
    }
}

// Silence ends a connection after the idle limit: one that never sent a
// request, and one that went quiet after its answer.
TEST(DemoSite, SilentConnectionsAreClosedAfterTheIdleLimit) {
    DemoSiteOptions options;
    // The idle limit is 1 s, and the 20 s bound in closed_within leaves wide room above it.
    options.keep_alive_s = 1;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    Connection silent(site.port());
    Connection answered(site.port());
    answered.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    int error = 0;
    EXPECT_EQ(answered.read_response(error).substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_TRUE(silent.closed_within(std::chrono::seconds(20)));
    EXPECT_TRUE(answered.closed_within(std::chrono::seconds(20)));
}

TEST(DemoSiteMain, BadOptionsNameTheOptionAndExitTwo) {
    std::vector<std::vector<std::string>> cases = {
        {"--port"}, {"--port", "70000"}, {"--seed", "-1"}, {"--companies", "x"},
        {"--fault-500", "1.5"}, {"--fault-stall", "abc"}, {"--bogus", "1"}, {"--latency-ms", "-5"},
        {"--fault-huge-body", "-0.1"}, {"--fault-attempts", "-1"}, {"--fault-attempts", "x"},
    };
    // The cases cover a missing value, an out-of-range or unparsable number, a negative rate or
    // count, a rate above 1, and an unknown flag. Each must exit with 2 and name its option on
    // stderr.
    for (const auto& args : cases) {
        std::vector<std::string> owned = {"lanyi-harvester", "--demo-site"};
        owned.insert(owned.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings held by owned, which must outlive the call.
        for (auto& arg : owned) argv.push_back(arg.data());
        ::testing::internal::CaptureStderr();
        int code = run_demo_site_main(static_cast<int>(argv.size()), argv.data());
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 2) << args[0];
        EXPECT_NE(message.find(args[0]), std::string::npos) << message;
    }
}

TEST(DemoSiteMain, PrintsItsPortAndServesUntilTerminated) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs the site's main with port 0, so the kernel picks the port, and the child's
    // stdout goes into the pipe.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        std::vector<std::string> owned = {"lanyi-harvester", "--demo-site", "--port", "0", "--companies", "5"};
        std::vector<char*> argv;
        for (auto& arg : owned) argv.push_back(arg.data());
        ::_exit(run_demo_site_main(static_cast<int>(argv.size()), argv.data()));
    }
    ::close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reads one byte at a time until the first newline, and stops after 30 s of silence or at EOF.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0 && ::read(out[0], &c, 1) == 1)
        line += c;
    ::close(out[0]);
    ASSERT_EQ(line.substr(0, 23), "listening on 127.0.0.1:") << line;
    // stoi parses the digits after the 23-character prefix and stops at the newline.
    int port = std::stoi(line.substr(23));
    std::string search = get(port, "/?w=a&mc=enterprise&z=", "x");
    EXPECT_NE(search.find("200 OK"), std::string::npos);

    ::kill(child, SIGTERM);
    int status = 0;
    // SIGTERM must end the child with a normal exit status of 0, not with death by signal.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lanyi
