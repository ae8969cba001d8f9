/*
 * Tests CookieJar against libcurl's own cookie engine without any network. Transfer lends the
 * jar's cookies for one host to a fresh easy handle and feeds it cookie lines through
 * CURLOPT_COOKIELIST, as if a response had set them. It then hands the handle back with collect,
 * together with the lines it was lent. The tests check which cookies each host is lent, and that
 * overlapping transfers keep each other's changes. They also check that the jar stays within
 * kMaxCookiesPerDomain and kMaxCookies, keeping the newest.
 */
#include "fetch/cookie_jar.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace lanyi {
namespace {

// A transfer without the network: an easy handle whose cookie engine is
// given cookies the way a response would give them.
class Transfer {
public:
    // The handle is freed with curl_easy_cleanup when the Transfer goes away. lend reports through
    // ok, and a false value records a test failure.
    Transfer(const CookieJar& jar, const std::string& host) : easy_(curl_easy_init(), &curl_easy_cleanup) {
        bool ok = false;
        lent_ = jar.lend(easy_.get(), host, true, ok);
        EXPECT_TRUE(ok);
    }
    // Sets (or, with an expiry in the past, removes) a cookie.
    void receive(const std::string& line) {
        // libcurl takes a Netscape-format line given to CURLOPT_COOKIELIST into the handle's
        // cookies.
        ASSERT_EQ(curl_easy_setopt(easy_.get(), CURLOPT_COOKIELIST, line.c_str()), CURLE_OK);
    }
    // collect gets back both the handle and the lines this transfer was lent at its start.
    void end(CookieJar& jar) { jar.collect(easy_.get(), lent_); }

    // "name=value" of every cookie the jar lent, sorted.
    std::vector<std::string> lent() const {
        std::vector<std::string> cookies;
        for (const std::string& line : lent_) {
            std::size_t name = 0;
            // Skips the five fields before the name: domain, subdomain flag, path, secure flag and
            // expiry.
            for (int tabs = 0; tabs < 5; ++tabs) name = line.find('\t', name) + 1;
            std::string pair = line.substr(name);
            // The tab between name and value becomes '='.
            pair[pair.find('\t')] = '=';
            cookies.push_back(pair);
        }
        // Sorting keeps the comparisons independent of the order in which the lines were lent.
        std::sort(cookies.begin(), cookies.end());
        return cookies;
    }

private:
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_;
    CookieJar::Lines lent_;
};

std::string host_only(const std::string& host, const std::string& name, const std::string& value,
                      const std::string& expires = "0") {
    // Expiry 0 makes a session cookie. A past time such as "1" removes the cookie when it is
    // received.
    return host + "\tFALSE\t/\tFALSE\t" + expires + "\t" + name + "\t" + value;
}

std::string for_subdomains(const std::string& domain, const std::string& name, const std::string& value) {
    return "." + domain + "\tTRUE\t/\tFALSE\t0\t" + name + "\t" + value;
}

using Cookies = std::vector<std::string>;

TEST(CookieJar, LendsTheCookiesOfTheHostAndOfItsParentDomains) {
    CookieJar jar;
    Transfer setting(jar, "a.shop.test");
    setting.receive(host_only("a.shop.test", "sid", "1"));
    setting.receive(for_subdomains("shop.test", "region", "gz"));
    setting.receive(host_only("other.test", "x", "9"));
    setting.end(jar);
    // The jar keeps all three cookies, including the other.test one set through a transfer for
    // a.shop.test.
    EXPECT_EQ(jar.size(), 3u);

    struct {
        const char* host;
        Cookies lent;
    } cases[] = {
        {"a.shop.test", {"region=gz", "sid=1"}},
        {"A.Shop.TEST", {"region=gz", "sid=1"}},
        {"b.shop.test", {"region=gz"}},
        {"shop.test", {"region=gz"}},
        {"other.test", {"x=9"}},
        {"x.other.test", {}},
        {"test", {}},
        {"127.0.0.1", {}},
    };
    // Host matching ignores case, and a host-only cookie reaches no subdomain. A bare top-level
    // domain and an IP address are lent nothing.
    for (const auto& c : cases) EXPECT_EQ(Transfer(jar, c.host).lent(), c.lent) << c.host;
}

TEST(CookieJar, OverlappingTransfersKeepEachOthersChanges) {
    CookieJar jar;
    Transfer first(jar, "a.shop.test");
    first.receive(host_only("a.shop.test", "sid", "1"));
    first.receive(host_only("a.shop.test", "seen", "yes"));
    first.end(jar);

    // Both start with sid=1 and seen=yes.
    Transfer renews(jar, "a.shop.test");
    Transfer removes(jar, "a.shop.test");
    renews.receive(host_only("a.shop.test", "sid", "2"));
    removes.receive(host_only("a.shop.test", "seen", "", "1"));  // expired: removed
    renews.end(jar);
    removes.end(jar);  // still holds sid=1, unchanged: must not undo sid=2

    // The renewal from one transfer and the removal from the other both survive.
    EXPECT_EQ(Transfer(jar, "a.shop.test").lent(), (Cookies{"sid=2"}));
}

TEST(CookieJar, ARemovalDoesNotUndoANewerValue) {
    CookieJar jar;
    Transfer first(jar, "a.shop.test");
    first.receive(host_only("a.shop.test", "sid", "1"));
    first.end(jar);

    Transfer removes(jar, "a.shop.test");
    Transfer renews(jar, "a.shop.test");
    removes.receive(host_only("a.shop.test", "sid", "", "1"));
    renews.receive(host_only("a.shop.test", "sid", "3"));
    renews.end(jar);
    // removes ends last, yet its removal of sid=1 leaves the newer sid=3 in place.
    removes.end(jar);

    EXPECT_EQ(Transfer(jar, "a.shop.test").lent(), (Cookies{"sid=3"}));
    EXPECT_EQ(jar.size(), 1u);
}

TEST(CookieJar, AHostWithManyNeighboursIsLentOnlyItsOwn) {
    CookieJar jar;
    for (int i = 0; i < 1000; ++i) {
        std::string host = "c" + std::to_string(i) + ".shop.test";
        Transfer company(jar, host);
        // A host-only cookie set for one company never reaches the next.
        EXPECT_TRUE(company.lent().empty());
        company.receive(host_only(host, "sid", std::to_string(i)));
        company.end(jar);
    }
    EXPECT_EQ(jar.size(), 1000u);
    EXPECT_EQ(Transfer(jar, "c417.shop.test").lent(), (Cookies{"sid=417"}));
}

// Every company page sets a new cookie on the shared parent domain: what a
// request is lent stops growing at the bound, and the cookies set last stay.
// One cookie is set again with a new value every 20 pages, which keeps it.
TEST(CookieJar, KeepsTheCookiesOfADomainSetLastUpToItsBound) {
    CookieJar jar;
    // 30 pages more than the per-domain bound, so the bound is crossed.
    const std::size_t pages = kMaxCookiesPerDomain + 30;
    std::size_t most_lent = 0;
    for (std::size_t i = 0; i < pages; ++i) {
        Transfer page(jar, "c" + std::to_string(i) + ".shop.test");
        most_lent = std::max(most_lent, page.lent().size());
        page.receive(for_subdomains("shop.test", "n" + std::to_string(i), "1"));
        // again is renewed every 20 pages, and the value from page 60, the last such page, is
        // expected to remain.
        if (i % 20 == 0) page.receive(for_subdomains("shop.test", "again", std::to_string(i)));
        page.end(jar);
    }
    EXPECT_EQ(most_lent, kMaxCookiesPerDomain);
    EXPECT_EQ(jar.size(), kMaxCookiesPerDomain);

    const Cookies lent = Transfer(jar, "next.shop.test").lent();
    ASSERT_EQ(lent.size(), kMaxCookiesPerDomain);
    auto has = [&](const std::string& cookie) { return std::binary_search(lent.begin(), lent.end(), cookie); };
    EXPECT_TRUE(has("again=60"));
    // The bound holds again plus the newest n cookies, one fewer than the bound. With pages =
    // bound + 30, the first kept is n31, so n0 to n30 are dropped.
    const std::size_t first_kept = pages - (kMaxCookiesPerDomain - 1);
    EXPECT_FALSE(has("n" + std::to_string(first_kept - 1) + "=1"));
    for (std::size_t i = first_kept; i < pages; ++i) EXPECT_TRUE(has("n" + std::to_string(i) + "=1")) << i;
}

TEST(CookieJar, KeepsTheNewestCookiesUpToItsBoundInAll) {
    CookieJar jar;
    const std::size_t hosts = kMaxCookies + 5;
    for (std::size_t i = 0; i < hosts; ++i) {
        const std::string host = "c" + std::to_string(i) + ".shop.test";
        Transfer company(jar, host);
        company.receive(host_only(host, "sid", std::to_string(i)));
        company.end(jar);
    }
    // Five hosts more than kMaxCookies, one cookie each: the five oldest, c0 to c4, are dropped
    // and c5 onward are kept.
    EXPECT_EQ(jar.size(), kMaxCookies);
    auto lent_to = [&](std::size_t i) { return Transfer(jar, "c" + std::to_string(i) + ".shop.test").lent(); };
    EXPECT_EQ(lent_to(0), Cookies{});
    EXPECT_EQ(lent_to(4), Cookies{});
    EXPECT_EQ(lent_to(5), Cookies{"sid=5"});
    EXPECT_EQ(lent_to(hosts - 1), Cookies{"sid=" + std::to_string(hosts - 1)});
}

}  // namespace
}  // namespace lanyi
