// How libcurl's URL parser resolves a Location for the Linux fetcher.
#include <gtest/gtest.h>

#include <string>

#include "fetch/site_hosts.h"

namespace lanyi {
namespace {

TEST(ResolveRedirect, ResolvesTheLocationAgainstTheResponsesUrl) {
    const std::string from = "http://a.site.test:8080/dir/page?q=1";
    struct {
        const char* location;
        const char* url;  // empty: does not resolve
        const char* scheme;
        const char* host;
        int port;
    } cases[] = {
        {"/root", "http://a.site.test:8080/root", "http", "a.site.test", 8080},
        {"next?x=2", "http://a.site.test:8080/dir/next?x=2", "http", "a.site.test", 8080},
        {"//b.site.test/x", "http://b.site.test/x", "http", "b.site.test", 80},
        {"HTTPS://B.Site.Test/", "https://B.Site.Test/", "https", "b.site.test", 443},
        {"http://127.0.0.1:9/x", "http://127.0.0.1:9/x", "http", "127.0.0.1", 9},
        {"ftp://c.site.test/f", "ftp://c.site.test/f", "ftp", "c.site.test", 21},
        {"http://", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        std::string to;
        UrlOrigin origin;
        const bool resolved = resolve_redirect(from, c.location, to, origin);
        // An empty expected URL means resolving must fail; ASSERT ends this case, so to and origin
        // go unchecked.
        ASSERT_EQ(resolved, *c.url != '\0');
        if (!resolved) continue;
        EXPECT_EQ(to, c.url);
        EXPECT_EQ(origin.scheme, c.scheme);
        EXPECT_EQ(origin.host, c.host);
        EXPECT_EQ(origin.port, c.port);
    }
}

}  // namespace
}  // namespace lanyi
