// Transport failures sent again, what is never sent again, and the body and
// header limits, against servers that misbehave in exact, countable ways.
#include <gtest/gtest.h>

#include <chrono>

#include "demo/demo_site.h"
#include "fetch/http_fetcher.h"
#include "fetch/fetch_limits.h"
#include "flaky_http_server.h"

namespace lanyi {
namespace {

using testing::FlakyHttpServer;
using testing::GoodAnswer;
using testing::Misbehaviour;

// Only the URL and time-out are set; the 30 s default leaves the retry tests room for their
// back-offs.
FetchRequest get(const std::string& url, int timeout_seconds = 30) {
    FetchRequest request;
    request.url = GbkText(url);
    request.timeout_seconds = timeout_seconds;
    return request;
}

// Going by the cases, bad_connections is how many connections the server spoils before answering
// well, connections is how many it saw in all, and retried is the fetcher's own count.
struct RetryCase {
    const char* what;
    Misbehaviour bad;
    int bad_connections;
    bool answered;  // the page comes back in the end
    int connections;
    int retried;
};

TEST(FetchRetries, TransportFailuresAreSentAgainUpToTwice) {
    const RetryCase cases[] = {
        {"one reset", Misbehaviour::Reset, 1, true, 2, 1},
        {"two resets", Misbehaviour::Reset, 2, true, 3, 2},
        {"three resets", Misbehaviour::Reset, 3, false, 3, 2},
        {"closed at once twice", Misbehaviour::CloseAtOnce, 2, true, 3, 2},
        {"closed at once always", Misbehaviour::CloseAtOnce, 8, false, 3, 2},
        {"truncated once", Misbehaviour::Truncate, 1, true, 2, 1},
        {"truncated always", Misbehaviour::Truncate, 8, false, 3, 2},
    };
    // "Three resets" uses the first send and both retries on three spoiled connections, so no page
    // comes back. With 8 spoiled connections the server sees only 3, because the retry limit ends
    // the fetch. stats.requests counts the fetch once, however many times it was sent.
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlakyHttpServer server(c.bad, c.bad_connections);
        HttpFetcher fetcher;
        FetchResult result = fetcher.fetch(get(server.url()));
        EXPECT_EQ(result.body.view(), c.answered ? "hello" : "");
        EXPECT_EQ(server.connections(), c.connections);
        const FetchStats stats = fetcher.stats();
        EXPECT_EQ(stats.requests, 1);
        EXPECT_EQ(stats.failed, c.answered ? 0 : 1);
        EXPECT_EQ(stats.retried, c.retried);
    }
}

// A 500 with a body hands back that body once and is not counted as failed. A stall under a 1 s
// time-out ends empty, is counted as failed, and is not sent again.
TEST(FetchRetries, ErrorStatusesAndTimeOutsAreNotSentAgain) {
    {
        FlakyHttpServer server(Misbehaviour::ServerError, 1);
        HttpFetcher fetcher;
        EXPECT_EQ(fetcher.fetch(get(server.url())).body.view(), "oops");  // the error page, once
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(fetcher.stats().retried, 0);
        EXPECT_EQ(fetcher.stats().failed, 0);
    }
    {
        FlakyHttpServer server(Misbehaviour::Stall, 1);
        HttpFetcher fetcher;
        EXPECT_TRUE(fetcher.fetch(get(server.url(), 1)).body.empty());
        EXPECT_EQ(fetcher.stats().retried, 0);
        EXPECT_EQ(fetcher.stats().failed, 1);
        EXPECT_EQ(server.connections(), 1);
    }
}

// The reset comes after the POST reached the server, so it is not sent again and the server sees
// one connection.
TEST(FetchRetries, PostIsSentAgainOnlyWhenItNeverReachedTheServer) {
    FlakyHttpServer server(Misbehaviour::Reset, 1);
    HttpFetcher fetcher;
    FetchRequest request = get(server.url());
    request.verb = GbkText("POST");
    request.post_data = GbkText("a=1");
    EXPECT_TRUE(fetcher.fetch(request).body.empty());
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(fetcher.stats().retried, 0);
}

// A listener is opened only to learn a free port, then closed.
int unused_loopback_port() {
    int port = 0;
    testing::close_socket(testing::listen_on_loopback(port));  // nothing listens there now: connecting is refused
    return port;
}

TEST(FetchRetries, RefusedConnectionIsTriedThreeTimesThenGivesTheEmptyBody) {
    HttpFetcher fetcher;
    const std::string url = "http://127.0.0.1:" + std::to_string(unused_loopback_port()) + "/";
    EXPECT_TRUE(fetcher.fetch(get(url)).body.empty());
    EXPECT_EQ(fetcher.stats().retried, 2);
    EXPECT_EQ(fetcher.stats().failed, 1);
}

TEST(FetchRetries, RetriesFitInAShortDeadline) {
    // A one-second deadline leaves room for both back-offs, so a server that
    // always resets is tried three times and the fetch still ends in time.
    FlakyHttpServer server(Misbehaviour::Reset, 8);
    HttpFetcher fetcher;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(fetcher.fetch(get(server.url(), 1)).body.empty());
    // The 20 s bound only shows that the fetch does not hang; the connection count shows both
    // retries happened.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(fetcher.stats().retried, 2);
}

struct BodyCase {
    const char* what;
    std::int64_t bytes;
    bool declare_length;
    bool kept;
};

TEST(FetchBodyLimit, BodiesOverTheLimitEndTheFetchEarly) {
    // 100 << 20 is 104857600 bytes.
    constexpr auto kLimit = static_cast<std::int64_t>(kMaxBodyBytes);
    constexpr std::int64_t kHundredMegabytes = std::int64_t{100} << 20;
    const BodyCase cases[] = {
        {"exactly the limit", kLimit, false, true},
        {"one byte over, streamed", kLimit + 1, false, false},
        {"100 MB streamed", kHundredMegabytes, false, false},
        {"100 MB declared", kHundredMegabytes, true, false},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With no spoiled connections, every connection gets this GoodAnswer, with or without a
        // declared length.
        FlakyHttpServer server(Misbehaviour::Reset, 0, GoodAnswer{c.bytes, c.declare_length, ""});
        HttpFetcher fetcher;
        FetchResult result = fetcher.fetch(get(server.url(), 60));
        EXPECT_EQ(static_cast<std::int64_t>(result.body.size()), c.kept ? c.bytes : 0);
        EXPECT_EQ(result.failure, c.kept ? "" : "the answer was larger than a fetch takes");
        EXPECT_EQ(fetcher.stats().failed, c.kept ? 0 : 1);
        // An oversized answer is not a transport failure, so it is not sent again and the server
        // sees one connection.
        EXPECT_EQ(fetcher.stats().retried, 0);
        EXPECT_EQ(server.connections(), 1);
        // The transfer was abandoned, not read to its end: the server got
        // rid of far less than it had to send.
        if (!c.kept && c.bytes == kHundredMegabytes) {
            EXPECT_LT(server.body_bytes_sent(), kHundredMegabytes / 2);
        }
    }
}

// The demo site's huge-body fault is abandoned the same way: one request served, one failure, no
// retry, and less than half of the body sent.
TEST(FetchBodyLimit, DemoSiteHundredMegabyteBodyIsAbandoned) {
    DemoSiteOptions options;
    options.faults.huge_body = 1;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    HttpFetcher fetcher;
    EXPECT_TRUE(fetcher.fetch(get("http://127.0.0.1:" + std::to_string(site.port()) + "/", 60)).body.empty());
    EXPECT_EQ(fetcher.stats().failed, 1);
    EXPECT_EQ(fetcher.stats().retried, 0);
    EXPECT_LT(site.huge_body_bytes_sent(), options.huge_body_bytes / 2);
    EXPECT_EQ(site.requests_served(), 1);
}

TEST(FetchBodyLimit, AHeaderBlockOverTheLimitEndsTheFetch) {
    std::string lines;
    const std::string padding(1000, 'p');
    // Lines of about 1000 bytes are added until the block is past kMaxHeaderBytes; they go out
    // ahead of a 5-byte declared body, and the fetch fails once without being sent again.
    for (std::size_t i = 0; lines.size() <= kMaxHeaderBytes; ++i)
        lines += "X-Padding-" + std::to_string(i) + ": " + padding + "\r\n";
    FlakyHttpServer server(Misbehaviour::Reset, 0, GoodAnswer{5, true, lines});
    HttpFetcher fetcher;
    EXPECT_TRUE(fetcher.fetch(get(server.url())).body.empty());
    EXPECT_EQ(fetcher.stats().failed, 1);
    EXPECT_EQ(fetcher.stats().retried, 0);
}

}  // namespace
}  // namespace lanyi
