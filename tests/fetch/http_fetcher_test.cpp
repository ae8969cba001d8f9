/*
 * Tests HttpFetcher against two local servers: RawHttpServer, which answers with scripted replies
 * and records each raw request, and DemoSite, a demo site that can also act as a proxy for made-up
 * hosts, inject faults and log what it saw. The helpers above the tests pull header lines and
 * cookie names out of raw request text, so tests can check the exact lines, their order and their
 * absence. Later tests cover redirects, cookies, broken and stalled replies, deadlines, abort, and
 * fifty threads sharing one fetcher.
 */
#include "fetch/http_fetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "demo/demo_pages.h"
#include "demo/demo_site.h"
#include "raw_http_server.h"
#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {
namespace {

using testing::RawHttpServer;
using Clock = std::chrono::steady_clock;

std::string ok_response(const std::string& body) {
    return RawHttpServer::response("HTTP/1.1 200 OK\r\nContent-Type: text/html", body);
}

FetchRequest request_for(const std::string& url) {
    FetchRequest request;
    request.url = GbkText(url);
    return request;
}

// The header lines of a raw request, without the request line.
std::vector<std::string> header_lines(const std::string& request) {
    std::vector<std::string> lines;
    // Skips the request line: scanning starts just after its CRLF and stops at the empty line that
    // ends the head.
    std::size_t at = request.find("\r\n") + 2;
    for (std::size_t end; (end = request.find("\r\n", at)) != std::string::npos && end != at; at = end + 2)
        lines.push_back(request.substr(at, end - at));
    return lines;
}

// Returns lines.size() when no line starts with the prefix, so "< lines.size()" means present and
// "== lines.size()" means absent; the match is case-sensitive.
std::size_t index_of_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
    return lines.size();
}

std::unique_ptr<DemoSite> started_site(DemoSiteOptions options = {}) {
    auto site = std::make_unique<DemoSite>(options);
    // EXPECT rather than ASSERT, since a helper returning a value cannot use ASSERT; a failed
    // start still hands the site back.
    EXPECT_TRUE(site->start());
    return site;
}

// Used as the fetcher's proxy so requests for made-up hosts reach the demo site.
std::string proxy_of(const DemoSite& site) { return "127.0.0.1:" + std::to_string(site.port()); }

TEST(HttpFetcher, ContactFetchSendsGetWithTheDefaultLinesInOrder) {
    RawHttpServer server({ok_response("<html>hello</html>")});
    HttpFetcher fetcher;
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/shop/company.html";
    FetchResult result = fetcher.fetch(request_for(url));
    EXPECT_EQ(result.body.view(), "<html>hello</html>");
    // Raw headers are filled only when want_raw_headers is set.
    EXPECT_TRUE(result.raw_headers.empty());  // not asked for

    ASSERT_EQ(server.requests().size(), 1u);
    std::string request = server.requests()[0];
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /shop/company.html HTTP/1.1");
    std::vector<std::string> lines = header_lines(request);
    std::size_t accept = index_of_prefix(lines, "Accept: image/gif, ");
    std::size_t referer = index_of_prefix(lines, "Referer: ");
    std::size_t language = index_of_prefix(lines, "Accept-Language: ");
    // The Accept-Language index is asserted present before lines[language] is read; the order
    // checks then rely on the sentinel being larger than any real index.
    ASSERT_LT(language, lines.size());
    EXPECT_LT(accept, referer);
    EXPECT_LT(referer, language);
    // The Referer is the requested URL itself.
    EXPECT_EQ(lines[referer], "Referer: " + url);
    EXPECT_EQ(lines[language], "Accept-Language: zh-cn");
    EXPECT_LT(index_of_prefix(lines, "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"),
              lines.size());
    // "Content-" as a prefix rules out both Content-Type and Content-Length on a GET.
    for (const char* absent : {"Cookie", "Proxy", "Authorization", "Content-", "Expect"})
        EXPECT_EQ(index_of_prefix(lines, absent), lines.size()) << absent;
}

TEST(HttpFetcher, PostCarriesTypeLengthAndBody) {
    RawHttpServer server({ok_response("posted")});
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/form");
    // Mixed-case "Post" must still be sent as POST.
    request.verb = GbkText("Post");
    request.post_data = GbkText("a=1&b=2");
    EXPECT_EQ(fetcher.fetch(request).body.view(), "posted");

    ASSERT_EQ(server.requests().size(), 1u);
    std::string sent = server.requests()[0];
    EXPECT_EQ(sent.substr(0, sent.find("\r\n")), "POST /form HTTP/1.1");
    std::vector<std::string> lines = header_lines(sent);
    std::size_t type = index_of_prefix(lines, "Content-Type: ");
    ASSERT_LT(type + 1, lines.size());
    EXPECT_EQ(lines[type], "Content-Type: application/x-www-form-urlencoded");
    // Content-Length comes straight after Content-Type, and 7 is the size of "a=1&b=2".
    EXPECT_EQ(lines[type + 1], "Content-Length: 7");
    EXPECT_GT(type, index_of_prefix(lines, "Accept-Language: "));
    // The body ends the request, so its last seven bytes are the post data.
    EXPECT_EQ(sent.substr(sent.size() - 7), "a=1&b=2");
}

TEST(HttpFetcher, LowerCaseAcceptInExtraHeadersReplacesTheDefault) {
    RawHttpServer server({ok_response("x")});
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    request.extra_headers = GbkText("accept: text/plain\r\nX-Test: 1\r\n");
    fetcher.fetch(request);
    ASSERT_EQ(server.requests().size(), 1u);
    std::vector<std::string> lines = header_lines(server.requests()[0]);
    EXPECT_LT(index_of_prefix(lines, "accept: text/plain"), lines.size());
    // A lower-case "accept:" in the extra headers must take the place of the default Accept line;
    // the case-sensitive search for "Accept: " shows the default is gone, not merely renamed.
    EXPECT_EQ(index_of_prefix(lines, "Accept: "), lines.size());
    // Extra header lines are placed before the Referer.
    EXPECT_LT(index_of_prefix(lines, "X-Test: 1"), index_of_prefix(lines, "Referer: "));
    EXPECT_LT(index_of_prefix(lines, "Accept-Language: zh-cn"), lines.size());
}

TEST(HttpFetcher, CredentialsGoAsBasicAuthorizationWithTheFirstRequest) {
    RawHttpServer server({ok_response("x")});
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/private");
    request.user_name = GbkText("user");
    request.password = GbkText("pass");
    EXPECT_EQ(fetcher.fetch(request).body.view(), "x");
    // A user name of only spaces counts as none, so no Authorization line is sent.
    request.user_name = GbkText("  ");  // blank: none
    fetcher.fetch(request);
    ASSERT_EQ(server.requests().size(), 2u);
    std::vector<std::string> lines = header_lines(server.requests()[0]);
    // The expected Basic value for the user and password set above, sent without first waiting for
    // a challenge.
    EXPECT_LT(index_of_prefix(lines, "Authorization: Basic dXNlcjpwYXNz"), lines.size());
    lines = header_lines(server.requests()[1]);
    EXPECT_EQ(index_of_prefix(lines, "Authorization"), lines.size());
}

TEST(HttpFetcher, UnknownVerbFailsWithoutSending) {
    RawHttpServer server({ok_response("x")});
    HttpFetcher fetcher;
    // "get2" checks that a verb must match exactly, not just begin with a known one.
    for (const char* verb : {"PUT", "DELETE", "get2"}) {
        FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/");
        request.verb = GbkText(verb);
        FetchResult result = fetcher.fetch(request);
        EXPECT_TRUE(result.body.empty()) << verb;
        EXPECT_EQ(result.failure, "the request cannot be sent (bad address or verb)") << verb;
    }
    // No connection at all: each bad verb is refused before anything is sent.
    EXPECT_EQ(server.connections(), 0);
    // Refused fetches still count as requests, and each as a failure.
    EXPECT_EQ(fetcher.stats().requests, 3);
    EXPECT_EQ(fetcher.stats().failed, 3);
}

TEST(HttpFetcher, PortAndCapitalsInTheUrl) {
    RawHttpServer server({ok_response("ported")});
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/Path/To?Q=1&r=%D6");
    request.want_raw_headers = true;
    FetchResult result = fetcher.fetch(request);
    EXPECT_EQ(result.body.view(), "ported");
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.raw_headers.view().substr(0, 15), "HTTP/1.1 200 OK");
    ASSERT_EQ(server.requests().size(), 1u);
    // The path, its capitals and the percent escape in the query are sent exactly as given.
    EXPECT_EQ(server.requests()[0].substr(0, server.requests()[0].find("\r\n")), "GET /Path/To?Q=1&r=%D6 HTTP/1.1");
}

TEST(HttpFetcher, RedirectsAreFollowedAndTheLastHeadersKept) {
    RawHttpServer server({RawHttpServer::response("HTTP/1.1 302 Found\r\nLocation: /final", ""),
                          ok_response("arrived")});
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/start");
    request.want_raw_headers = true;
    FetchResult result = fetcher.fetch(request);
    EXPECT_EQ(result.body.view(), "arrived");
    EXPECT_EQ(result.raw_headers.view().substr(0, 15), "HTTP/1.1 200 OK");
    ASSERT_EQ(server.requests().size(), 2u);
    // Twenty bytes include the "\r", so the target must be exactly /final with nothing appended.
    EXPECT_EQ(server.requests()[1].substr(0, 20), "GET /final HTTP/1.1\r");
}

TEST(HttpFetcher, UnreachableOrMalformedUrlsGiveTheEmptyBodyAndSayWhy) {
    HttpFetcher fetcher;
    // Port 1 on loopback: refused at once. The others cannot name a server.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:1/", "Couldn't connect to server"},
        {"http://:80/", "the request cannot be sent (bad address or verb)"},
        {"http://bad host/", "the request cannot be sent (bad address or verb)"},
        {"http://127.0.0.1:0/", "the request cannot be sent (bad address or verb)"},
    };
    for (const auto& [url, failure] : cases) {
        FetchRequest request = request_for(url);
        // A generous timeout, so any failure here comes from the URL and not from a deadline.
        request.timeout_seconds = 30;
        const FetchResult result = fetcher.fetch(request);
        EXPECT_TRUE(result.body.empty()) << url;
        EXPECT_EQ(result.failure, failure) << url;
    }
    EXPECT_EQ(fetcher.stats().failed, 4);
}

TEST(HttpFetcher, DefaultRouteAndExplicitProxyReachAMadeUpHost) {
    auto site = started_site();
    HttpFetcher fetcher;
    const std::string url = "http://search.lanyi.test/?w=led&mc=enterprise&z=%D6%D0%B9%FA%3A";

    FetchRequest explicit_proxy = request_for(url);
    // The leading space checks that the proxy text is trimmed before use.
    explicit_proxy.proxy = GbkText(" " + proxy_of(*site));
    GbkText page = bytes_to_gbk(fetcher.fetch(explicit_proxy).body);
    // The results page says it has 10 pages and 200 hits; the second fetch through the default
    // proxy must give the very same page.
    EXPECT_EQ(text_between(page, GbkText("total\">") + gbk("共"), gbk("页")).view(), "10");

    fetcher.set_default_proxy(proxy_of(*site));
    GbkText again = bytes_to_gbk(fetcher.fetch(request_for(url)).body);
    EXPECT_EQ(again, page);
    EXPECT_EQ(text_between(again, gbk("共找到"), gbk("条")).view(), "200");

    std::vector<DemoSeenRequest> seen = site->recent_requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].host, "search.lanyi.test");
    // The target holds the whole URL rather than just the path, which only happens when the
    // request goes through a proxy.
    EXPECT_EQ(seen[1].target, url);  // absolute form: it went through the proxy
}

std::string cookie_sent(const DemoSeenRequest& seen) {
    for (const auto& [name, value] : seen.headers)
        if (name == "Cookie") return value;
    return {};
}

TEST(HttpFetcher, CookiesGoBackToTheHostThatSetThemOnly) {
    auto site = started_site();
    HttpFetcher fetcher;
    fetcher.set_default_proxy(proxy_of(*site));
    fetcher.fetch(request_for("http://a.cookies.test/"));
    fetcher.fetch(request_for("http://a.cookies.test/other"));
    fetcher.fetch(request_for("http://b.cookies.test/"));

    std::vector<DemoSeenRequest> seen = site->recent_requests();
    ASSERT_EQ(seen.size(), 3u);
    // The first request to a.cookies.test carries no cookie; the second carries the session cookie
    // the first reply set, and b.cookies.test gets none.
    EXPECT_EQ(cookie_sent(seen[0]), "");
    EXPECT_EQ(cookie_sent(seen[1]).substr(0, 14), "lanyi_session=");
    EXPECT_EQ(cookie_sent(seen[2]), "");
}

// The names in a request's Cookie line, sorted.
std::vector<std::string> cookie_names(const std::string& request) {
    std::vector<std::string> names;
    for (const std::string& line : header_lines(request)) {
        // rfind at position 0 is a starts-with check.
        if (line.rfind("Cookie: ", 0) != 0) continue;
        std::string_view rest = std::string_view(line).substr(8);
        while (!rest.empty()) {
            std::string_view pair = rest.substr(0, rest.find("; "));
            names.emplace_back(pair.substr(0, pair.find('=')));
            // The last pair has no "; " after it; the min keeps remove_prefix from going past the
            // end.
            rest.remove_prefix(std::min(rest.size(), pair.size() + 2));
        }
    }
    // Sorted because the order of cookies in the line is not part of what is checked.
    std::sort(names.begin(), names.end());
    return names;
}

// libcurl takes the first 50 Set-Cookie lines of a response; all of those
// are kept, and still sent after the easy handle has served another transfer.
TEST(HttpFetcher, ResponsesWithManySetCookieLinesKeepTheirCookies) {
    // 49, 50 and 51 sit on either side of libcurl's limit of 50 lines; 1 and 80 cover the small
    // and large cases.
    for (int lines : {1, 49, 50, 51, 80}) {
        SCOPED_TRACE(lines);
        std::string head = "HTTP/1.1 200 OK";
        // Names run c100 to c179, all three digits, so the string sort of cookie_names matches
        // this ascending order.
        for (int i = 0; i < lines; ++i) head += "\r\nSet-Cookie: c" + std::to_string(100 + i) + "=v; Path=/";
        RawHttpServer server({RawHttpServer::response(head, "set"), ok_response("plain")});
        HttpFetcher fetcher;
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
        for (int i = 0; i < 3; ++i) fetcher.fetch(request_for(url));

        std::vector<std::string> expected;
        // Only the first 50 lines' cookies are expected, however many were sent.
        for (int i = 0; i < std::min(lines, 50); ++i) expected.push_back("c" + std::to_string(100 + i));
        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(cookie_names(requests[1]), expected);
        // The third request proves the cookies survive the handle serving another transfer in
        // between.
        EXPECT_EQ(cookie_names(requests[2]), expected);
    }
}

TEST(HttpFetcher, ErrorPageBodyIsReturned) {
    DemoSiteOptions options;
    options.faults.server_error = 1;
    auto site = started_site(options);
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(site->port()) + "/");
    request.want_raw_headers = true;
    FetchResult result = fetcher.fetch(request);
    EXPECT_EQ(result.body.view(), demo_error_page());
    EXPECT_EQ(result.raw_headers.view().substr(0, 12), "HTTP/1.1 500");
    // A 500 reply with a body is a served page, not a failed fetch.
    EXPECT_EQ(fetcher.stats().failed, 0);
}

TEST(HttpFetcher, OversizedHeaderBlockIsWholeAndItsCookiesKept) {
    DemoSiteOptions options;
    options.faults.big_header = 1;
    auto site = started_site(options);
    HttpFetcher fetcher;
    fetcher.set_default_proxy(proxy_of(*site));
    FetchRequest request = request_for("http://big.headers.test/");
    request.want_raw_headers = true;
    FetchResult result = fetcher.fetch(request);
    std::string_view headers = result.raw_headers.view();
    EXPECT_GT(headers.size(), 8000u);
    EXPECT_EQ(headers.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(headers.find("X-Lanyi-Padding-63: "), std::string_view::npos);
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
    EXPECT_FALSE(result.body.empty());

    fetcher.fetch(request_for("http://big.headers.test/again"));
    // The next request must carry the session cookie and both cookies set inside the oversized
    // block.
    std::string cookies = cookie_sent(site->recent_requests().back());
    for (const char* name : {"lanyi_session=", "lanyi_big_a=", "lanyi_big_b="})
        EXPECT_NE(cookies.find(name), std::string::npos) << name << " in " << cookies;
}

TEST(HttpFetcher, BrokenResponsesGiveTheEmptyBody) {
    struct {
        const char* what;
        // A pointer to a member of DemoFaultRates, so one loop can set either fault rate to 1.
        double DemoFaultRates::*fault;
    } cases[] = {{"reset", &DemoFaultRates::reset}, {"truncated", &DemoFaultRates::truncate}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DemoSiteOptions options;
        options.faults.*c.fault = 1;
        // A new site and fetcher per case, so the failure count starts at zero each time.
        auto site = started_site(options);
        HttpFetcher fetcher;
        FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(site->port()) + "/");
        request.timeout_seconds = 30;
        EXPECT_TRUE(fetcher.fetch(request).body.empty());
        EXPECT_EQ(fetcher.stats().failed, 1);
    }
}

TEST(HttpFetcher, BodyBytesComeBackExactlyZeroByteIncluded) {
    DemoSiteOptions options;
    options.faults.zero_byte = 1;
    auto site = started_site(options);
    HttpFetcher fetcher;
    FetchResult result = fetcher.fetch(request_for("http://127.0.0.1:" + std::to_string(site->port()) + "/"));
    std::string expected = demo_home_page();
    // The zero_byte fault adds one NUL to the home page; one byte more shows nothing was cut at
    // the NUL.
    EXPECT_EQ(result.body.size(), expected.size() + 1);
    EXPECT_NE(result.body.view().find('\0'), std::string_view::npos);
}

TEST(HttpFetcher, StalledFetchEndsAtItsDeadline) {
    DemoSiteOptions options;
    options.faults.stall = 1;
    options.stall_ms = 60000;
    auto site = started_site(options);
    HttpFetcher fetcher;
    auto started = Clock::now();
    {
        // The request and its texts die right after the call; the network
        // thread must not touch them afterwards (checked under ASan).
        auto request = std::make_unique<FetchRequest>(
            request_for("http://127.0.0.1:" + std::to_string(site->port()) + "/stall"));
        request->timeout_seconds = 1;
        request->want_raw_headers = true;
        FetchResult result = fetcher.fetch(*request);
        EXPECT_TRUE(result.body.empty());
        EXPECT_TRUE(result.raw_headers.empty());
        // The stall is 60 s, the deadline 1 s; the failure text names the deadline.
        EXPECT_EQ(result.failure, "no answer within 1 s");
    }
    // Twenty seconds leaves slack above the 1 s deadline while still catching a wait for the full
    // stall.
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(fetcher.stats().failed, 1);
    // The dropped transfer leaves the fetcher usable.
    DemoSite healthy;
    ASSERT_TRUE(healthy.start());
    EXPECT_EQ(fetcher.fetch(request_for("http://127.0.0.1:" + std::to_string(healthy.port()) + "/")).body.view(),
              demo_home_page());
}

TEST(HttpFetcher, ZeroTimeoutIsNinetySecondsNotNone) {
    DemoSiteOptions options;
    options.latency_ms = 1500;
    auto site = started_site(options);
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(site->port()) + "/");
    request.timeout_seconds = 0;
    // The site answers after 1.5 s; if 0 meant no time at all this fetch would fail.
    EXPECT_EQ(fetcher.fetch(request).body.view(), demo_home_page());
}

TEST(HttpFetcher, AbortEndsAWaitWithoutDeadlineAndEveryLaterFetch) {
    DemoSiteOptions options;
    options.faults.stall = 1;
    options.stall_ms = 60000;
    auto site = started_site(options);
    HttpFetcher fetcher;
    FetchRequest request = request_for("http://127.0.0.1:" + std::to_string(site->port()) + "/stall");
    // A negative timeout gives the fetch no deadline, so only abort can end it.
    request.timeout_seconds = -1;

    FetchResult result;
    std::thread waiting([&] { result = fetcher.fetch(request); });
    // Abort only once the site holds the request, so the fetch is really in flight.
    for (int i = 0; i < 1000 && site->requests_served() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(site->requests_served(), 1);
    auto aborted = Clock::now();
    fetcher.abort();
    waiting.join();
    EXPECT_LT(Clock::now() - aborted, std::chrono::seconds(10));
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.failure, "fetching was stopped");

    DemoSite healthy;
    ASSERT_TRUE(healthy.start());
    const FetchResult later = fetcher.fetch(request_for("http://127.0.0.1:" + std::to_string(healthy.port()) + "/"));
    // After abort every later fetch is refused at once: the healthy site never sees a request, and
    // both fetches count as failed.
    EXPECT_TRUE(later.body.empty());
    EXPECT_EQ(later.failure, "fetching was stopped");
    EXPECT_EQ(healthy.requests_served(), 0);
    EXPECT_EQ(fetcher.stats().failed, 2);
}

TEST(HttpFetcher, FiftyThreadsShareOneNetworkThreadAndReuseConnections) {
    DemoSiteOptions options;
    options.companies = 100;
    auto site = started_site(options);
    HttpFetcher fetcher;
    fetcher.set_default_proxy(proxy_of(*site));
    const GbkText keyword("led"), region = gbk("广东省");
    std::vector<DemoCompany> companies = site->directory().companies(keyword, region);

    constexpr int kThreads = 50, kEach = 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // 50 × 20 = 1000 requests spread over the companies, the index wrapping around the
                // list with the modulo.
                const DemoCompany& company = companies[static_cast<std::size_t>(t * kEach + i) % companies.size()];
                FetchRequest request =
                    request_for("http://" + company.id.str() + ".shop.lanyi.test/shop/company.html");
                request.timeout_seconds = 60;
                FetchResult result = fetcher.fetch(request);
                // Each worker builds the expected page itself and only counts mismatches, since
                // EXPECT inside many threads would flood the output.
                std::string expected = demo_company_page(site->directory().company_page(company.id));
                if (result.body.view() != expected) wrong.fetch_add(1);
            }
        });
    }
    for (auto& worker : workers) worker.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(fetcher.stats().requests, kThreads * kEach);
    EXPECT_EQ(fetcher.stats().failed, 0);
    // Every fetch reached the site exactly once, with no retries or losses.
    EXPECT_EQ(site->requests_served(), kThreads * kEach);
    // Each worker's connection is kept and used again.
    EXPECT_LE(site->connections_accepted(), kThreads * kEach / 4);
}

}  // namespace
}  // namespace lanyi
