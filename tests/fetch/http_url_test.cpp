/*
 * Checks how follow_location turns a Location value into an absolute http or https URL against a
 * base page, or refuses it. The helper parses the base, follows the location and reduces the
 * outcome to one string: the URL's text, "none" when the location is refused, or "bad base" when
 * the base itself does not parse.
 */
#include "fetch/http_url.h"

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

TEST(HttpUrl, LocationsLeadToAbsoluteUrls) {
    // Read against this base, the expected URLs show the rules: the host is lower-cased, the
    // default port is written out (80, 443), a fragment is dropped, a relative path resolves in
    // /list/, blanks around the value are trimmed, and bytes outside ASCII and spaces are
    // percent-encoded.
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

}  // namespace
}  // namespace lanyi
