// Redirects stay on the site: which hosts belong to it, and what the fetcher
// follows (libcurl's resolving of a Location: redirect_resolve_curl_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fetch/fetch_failures.h"
#include "fetch/fetch_limits.h"
#include "fetch/http_fetcher.h"
#include "fetch/site_hosts.h"
#include "raw_http_server.h"

namespace lanyi {
namespace {

using testing::RawHttpServer;

// Both adders return the SiteHosts for chaining, and a name added in mixed case still matches
// lower case. A host given without a port matches only the scheme's default port (80 for http, 443
// for https); one with a port matches only that port. ftp never matches. A suffix needs at least
// one label before it, so shop.site.test, evilshop.site.test and a name merely containing the
// suffix are off the site, and an empty SiteHosts holds nothing.
TEST(SiteHosts, HoldsItsNamedHostsAndTheHostsUnderItsSuffixesOverHttpOrHttps) {
    SiteHosts site;
    site.add_host("Search.Site.TEST").add_suffix(".shop.site.test").add_host("127.0.0.1:8080");
    struct {
        const char* scheme;
        const char* host;
        int port;
        bool on_site;
    } cases[] = {
        {"http", "search.site.test", 80, true},
        {"https", "search.site.test", 443, true},
        {"http", "search.site.test", 8080, false},
        {"https", "search.site.test", 80, false},
        {"ftp", "search.site.test", 21, false},
        {"http", "a.shop.site.test", 80, true},
        {"https", "x.y.shop.site.test", 443, true},
        {"http", "shop.site.test", 80, false},
        {"http", "evilshop.site.test", 80, false},
        {"http", "a.shop.site.test.evil.test", 80, false},
        {"http", "127.0.0.1", 8080, true},
        {"http", "127.0.0.1", 8081, false},
        {"http", "127.0.0.1", 80, false},
        {"http", "other.test", 80, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site.contains(UrlOrigin{c.scheme, c.host, c.port}), c.on_site)
            << c.scheme << "://" << c.host << ":" << c.port;
    EXPECT_FALSE(SiteHosts().contains(UrlOrigin{"http", "search.site.test", 80}));
}

// A body-less 302 whose Location is passed through exactly as given.
std::string redirect_to(const std::string& location) {
    return RawHttpServer::response("HTTP/1.1 302 Found\r\nLocation: " + location, "");
}

std::string arrived() { return RawHttpServer::response("HTTP/1.1 200 OK", "arrived"); }

FetchRequest request_for(const std::string& url) {
    FetchRequest request;
    request.url = GbkText(url);
    request.timeout_seconds = 30;
    return request;
}

// Through a proxy, so that made-up host names reach the test's server; it
// sees the absolute URL of every request.
TEST(HttpFetcherRedirects, FollowedOnlyToTheRequestsHostAndTheSitesHosts) {
    struct {
        const char* location;
        const char* followed_to;  // empty: not followed
    } cases[] = {
        {"/same-host", "http://search.site.test/same-host"},
        {"http://search.site.test/again", "http://search.site.test/again"},
        {"http://a.shop.site.test/x", "http://a.shop.site.test/x"},
        {"http://search.site.test:81/", ""},
        {"http://shop.site.test/", ""},
        {"http://evil.test/", ""},
        {"//evil.test/x", ""},
        {"http://a.shop.site.test.evil.test/", ""},
        {"ftp://a.shop.site.test/", ""},
        {"file:///etc/passwd", ""},
        {"http://127.0.0.1/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        RawHttpServer proxy({redirect_to(c.location), arrived()});
        HttpFetcher fetcher(SiteHosts().add_host("search.site.test").add_suffix(".shop.site.test"));
        fetcher.set_default_proxy("127.0.0.1:" + std::to_string(proxy.port()));
        const FetchResult result = fetcher.fetch(request_for("http://search.site.test/start"));

        const std::vector<std::string> requests = proxy.requests();
        if (*c.followed_to) {
            EXPECT_EQ(result.body.view(), "arrived");
            EXPECT_EQ(fetcher.stats().failed, 0);
            ASSERT_EQ(requests.size(), 2u);
            // The search for a space starts past "GET ", so the cut keeps the verb and the full
            // target URL.
            EXPECT_EQ(requests[1].substr(0, requests[1].find(' ', 4)), std::string("GET ") + c.followed_to);
        } else {
            EXPECT_TRUE(result.body.empty());
            EXPECT_EQ(fetcher.stats().failed, 1);
            // A refused redirect is never requested, so only the first request reaches the proxy.
            EXPECT_EQ(requests.size(), 1u);
            // Said as a refused redirect, not as an answer too large.
            EXPECT_NE(result.failure.find("redirect"), std::string::npos) << result.failure;
            if (std::string(c.location).find("evil.test") != std::string::npos)
                EXPECT_EQ(result.failure, kFetchRedirectOffSite);
        }
    }
}

// The site names the search server's own host and port, so a redirect to the same address at the
// other server's port is refused. elsewhere having no connections shows it was never contacted,
// and retried 0 shows a refused redirect is not sent again.
TEST(HttpFetcherRedirects, ARedirectToAnotherPortOnLoopbackIsNotFollowed) {
    RawHttpServer elsewhere({arrived()});
    RawHttpServer search({redirect_to("http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/")});
    const std::string search_host = "127.0.0.1:" + std::to_string(search.port());
    HttpFetcher fetcher(SiteHosts().add_host(search_host).add_suffix(".shop.site.test"));
    EXPECT_TRUE(fetcher.fetch(request_for("http://" + search_host + "/?w=led")).body.empty());
    EXPECT_EQ(fetcher.stats().failed, 1);
    EXPECT_EQ(fetcher.stats().retried, 0);
    EXPECT_EQ(search.requests().size(), 1u);
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(HttpFetcherRedirects, AtMostFiveAreFollowed) {
    // One case is exactly at the limit and one is a hop past it. Relative "/hopN" targets stay on
    // the request's own host, which a fetcher with no site hosts still follows.
    for (int hops : {static_cast<int>(kMaxRedirects), static_cast<int>(kMaxRedirects) + 1}) {
        SCOPED_TRACE(hops);
        std::vector<std::string> responses;
        for (int i = 1; i <= hops; ++i) responses.push_back(redirect_to("/hop" + std::to_string(i)));
        responses.push_back(arrived());
        RawHttpServer server(responses);
        HttpFetcher fetcher;
        const FetchResult result =
            fetcher.fetch(request_for("http://127.0.0.1:" + std::to_string(server.port()) + "/"));
        const bool within = hops <= kMaxRedirects;
        EXPECT_EQ(result.body.view(), within ? "arrived" : "");
        // Within the limit every hop and then the page are requested, hops + 1 requests in all.
        // Past it the fetch stops at the first redirect beyond kMaxRedirects, so kMaxRedirects + 1
        // requests and an empty body.
        EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(within ? hops + 1 : kMaxRedirects + 1));
    }
}

}  // namespace
}  // namespace lanyi
