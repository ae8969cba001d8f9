/*
 * Runs the same follow_location table as http_url_test, reached through redirect_rule.h, and then
 * checks redirect_allowed. A followed URL is allowed on the exact host and port the redirect came
 * from, on a host the site names, or on a host under one of its suffixes. Anything else is
 * refused, and an empty SiteHosts refuses even a host the other case list allows.
 */
#include "fetch/redirect_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace lanyi {
namespace {

std::string followed(const std::string& base, const std::string& location) {
    const std::optional<HttpUrl> from = parse_http_url(base);
    if (!from) return "bad base";
    const std::optional<HttpUrl> to = follow_location(*from, location);
    return to ? to->text() : "none";
}

TEST(RedirectRule, LocationsLeadToAbsoluteUrls) {
    const std::string base = "http://Search.Lanyi.Test/list/page.html?x=1";
    struct {
        const char* location;
        const char* url;
    } cases[] = {
        {"http://a1.shop.lanyi.test/shop/company.html", "http://a1.shop.lanyi.test:80/shop/company.html"},
        {"HTTPS://secure.test/", "https://secure.test:443/"},
        {"//other.test:8080/p", "http://other.test:8080/p"},
        {"/final", "http://search.lanyi.test:80/final"},
        {"next.html?y=2#part", "http://search.lanyi.test:80/list/next.html?y=2"},
        {"?y=2", "http://search.lanyi.test:80/list/page.html?y=2"},
        {" /spaced ", "http://search.lanyi.test:80/spaced"},
        {"/\xD6\xD0 x", "http://search.lanyi.test:80/%D6%D0%20x"},
        {"ftp://files.test/", "none"},
        {"javascript:alert(1)", "none"},
        {"http://bad host/", "none"},
        {"http://h.test:0/", "none"},
        {"http://h.test:65536/", "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(followed(base, c.location), c.url) << c.location;
}

TEST(RedirectRule, OnlyTheSitesOwnHosts) {
    const SiteHosts site{"search.lanyi.test", ".shop.lanyi.test"};
    const HttpUrl from = *parse_http_url("http://127.0.0.1:8080/start");
    struct {
        const char* to;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/final", true},  // where it came from
        {"http://127.0.0.1:8081/final", false},  // another port there
        {"http://search.lanyi.test/", true},
        {"https://a1.shop.lanyi.test/shop/company.html", true},
        {"http://shop.lanyi.test/", false},
        {"http://evil-shop.lanyi.test.example/", false},
        {"http://xshop.lanyi.test/", false},
        {"http://elsewhere.test/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(redirect_allowed(site, from, *parse_http_url(c.to)), c.allowed) << c.to;
    EXPECT_FALSE(redirect_allowed(SiteHosts{}, from, *parse_http_url("http://search.lanyi.test/")));
}

}  // namespace
}  // namespace lanyi
