/*
 * Tests the cookie functions that work directly on jar lines. apply_set_cookies turns a response's
 * Set-Cookie headers into held lines, cookie_line_for builds the Cookie header for a request, and
 * parse_cookie_date reads expiry dates. A held cookie is a line of tab-separated fields: domain,
 * subdomain flag, path, secure flag, expiry in seconds (0 for a session cookie), name and value.
 * HttpOnly cookies carry #HttpOnly_ before the domain. Every call takes kNow as the current time,
 * so expiry results are fixed.
 */
#include "fetch/cookie_engine.h"

#include <gtest/gtest.h>

#include <string>

namespace lanyi {
namespace {

constexpr long long kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

CookieOrigin origin(const std::string& host, const std::string& path = "/", bool secure = false) {
    return {host, path, secure};
}

// What a response with these Set-Cookie values leaves held, starting from `held`.
CookieJar::Lines after(CookieJar::Lines held, const std::string& set_cookies, const CookieOrigin& from) {
    std::string headers = "HTTP/1.1 200 OK\r\n";
    std::size_t start = 0;
    // Each |-separated value becomes its own Set-Cookie line. The piece after the last bar is
    // added below, together with the blank line that ends the headers.
    for (std::size_t bar; (bar = set_cookies.find('|', start)) != std::string::npos; start = bar + 1)
        headers += "Set-Cookie: " + set_cookies.substr(start, bar - start) + "\r\n";
    headers += "Set-Cookie: " + set_cookies.substr(start) + "\r\n\r\n";
    apply_set_cookies(held, headers, from, kNow);
    return held;
}

TEST(CookieEngine, SetCookieLinesBecomeJarLines) {
    struct {
        const char* set_cookie;
        const char* host;
        const char* path;
        CookieJar::Lines held;
    } cases[] = {
        {"sid=1", "a.shop.test", "/shop/company.html", {"a.shop.test\tFALSE\t/shop\tFALSE\t0\tsid\t1"}},
        {"sid = 1 ; Path=/; HttpOnly", "a.shop.test", "/", {"#HttpOnly_a.shop.test\tFALSE\t/\tFALSE\t0\tsid\t1"}},
        {"r=gz; Domain=.Shop.Test; Path=/", "a.shop.test", "/", {".shop.test\tTRUE\t/\tFALSE\t0\tr\tgz"}},
        {"m=1; Max-Age=60", "h.test", "/", {"h.test\tFALSE\t/\tFALSE\t1700000060\tm\t1"}},
        {"e=1; Expires=Wed, 15 Nov 2023 00:00:00 GMT", "h.test", "/", {"h.test\tFALSE\t/\tFALSE\t1700006400\te\t1"}},
        {"v=a=b", "h.test", "/", {"h.test\tFALSE\t/\tFALSE\t0\tv\ta=b"}},
        // Ignored: another site's domain, a bare top-level domain, no "=",
        // a secure cookie from plain http.
        {"x=1; Domain=other.test", "a.shop.test", "/", {}},
        {"x=1; Domain=test", "a.shop.test", "/", {}},
        {"noequals", "h.test", "/", {}},
        {"s=1; Secure", "h.test", "/", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(after({}, c.set_cookie, origin(c.host, c.path)), c.held) << c.set_cookie;
}

TEST(CookieEngine, LaterCookiesReplaceOrRemoveHeldOnes) {
    const CookieJar::Lines held = {"h.test\tFALSE\t/\tFALSE\t0\tsid\told", "h.test\tFALSE\t/\tFALSE\t0\tkeep\t1"};
    // A cookie with the same domain, path and name is replaced where it stood, so the other
    // cookies keep their order.
    EXPECT_EQ(after(held, "sid=new", origin("h.test")),
              (CookieJar::Lines{"h.test\tFALSE\t/\tFALSE\t0\tsid\tnew", "h.test\tFALSE\t/\tFALSE\t0\tkeep\t1"}));
    // Max-Age 0 or an expiry before kNow removes the held cookie instead of storing a new one.
    EXPECT_EQ(after(held, "sid=x; Max-Age=0", origin("h.test")), (CookieJar::Lines{held[1]}));
    EXPECT_EQ(after(held, "sid=x; Expires=Thu, 01 Jan 1970 00:00:01 GMT", origin("h.test")), (CookieJar::Lines{held[1]}));
    // Another path is another cookie.
    EXPECT_EQ(after(held, "sid=2; Path=/a", origin("h.test")).size(), 3u);
    // The first fifty of a response count, as with libcurl.
    std::string many = "c0=0";
    // 60 cookies, c0 to c59, arrive in one response. Only c0 to c49 are kept.
    for (int i = 1; i < 60; ++i) many += "|c" + std::to_string(i) + "=" + std::to_string(i);
    const CookieJar::Lines kept = after({}, many, origin("h.test"));
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.back(), "h.test\tFALSE\t/\tFALSE\t0\tc49\t49");
}

TEST(CookieEngine, TheCookieLineForARequest) {
    // A path of /shop matches /shop and paths under /shop/, but not /shopping. Secure cookies go
    // only to secure origins. old=3 expired before kNow and is never sent. HttpOnly cookies are
    // still sent. Host-only cookies skip sibling hosts, while a .shop.test cookie also reaches
    // shop.test itself. Longer paths come first, then held order.
    const CookieJar::Lines held = {
        ".shop.test\tTRUE\t/\tFALSE\t0\tregion\tgz",
        "a.shop.test\tFALSE\t/shop\tFALSE\t0\tsid\t1",
        "a.shop.test\tFALSE\t/\tTRUE\t0\tsecret\t2",
        "a.shop.test\tFALSE\t/\tFALSE\t1600000000\told\t3",
        "#HttpOnly_a.shop.test\tFALSE\t/\tFALSE\t0\th\t4",
    };
    struct {
        CookieOrigin to;
        const char* line;
    } cases[] = {
        {origin("a.shop.test", "/shop/company.html"), "sid=1; region=gz; h=4"},
        {origin("a.shop.test", "/shop"), "sid=1; region=gz; h=4"},
        {origin("a.shop.test", "/shopping"), "region=gz; h=4"},
        {origin("a.shop.test", "/", true), "region=gz; secret=2; h=4"},
        {origin("b.shop.test", "/shop/x"), "region=gz"},
        {origin("shop.test", "/"), "region=gz"},
        {origin("other.test", "/"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cookie_line_for(held, c.to, kNow), c.line) << c.to.host << c.to.path;
}

TEST(CookieEngine, ExpiryDatesInTheirForms) {
    struct {
        const char* date;
        std::optional<long long> seconds;
    } cases[] = {
        {"Wed, 15 Nov 2023 00:00:00 GMT", 1700006400},
        {"Wednesday, 15-Nov-23 00:00:00 GMT", 1700006400},
        {"Wed Nov 15 00:00:00 2023", 1700006400},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Sat, 29 Feb 2020 12:30:45 GMT", 1582979445},
        {"tomorrow", std::nullopt},
        {"Wed, 15 Nov 2023 GMT", std::nullopt},
        {"Wed, 32 Nov 2023 00:00:00 GMT", std::nullopt},
    };
    // Three date forms are accepted. A missing time or a day past the month's end gives nullopt.
    // 2020 is a leap year, so 29 February parses.
    for (const auto& c : cases) EXPECT_EQ(parse_cookie_date(c.date), c.seconds) << c.date;
}

}  // namespace
}  // namespace lanyi
