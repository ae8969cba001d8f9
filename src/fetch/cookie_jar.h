// CookieJar: the cookies kept between transfers, filed by the domain they
// belong to.
//
// libcurl's cookie engine does all the cookie work inside one transfer: it
// reads Set-Cookie lines, checks domain, path, expiry and the secure flag, and
// writes the Cookie line. The jar only carries cookies from one transfer to
// the next: before a transfer it lends the easy handle the cookies filed
// under the request's host, and those of its parent domains that go to
// subdomains too; when the transfer ends it files what the handle's engine
// holds then (new, changed and removed cookies). A lookup costs a few map
// probes, one per label of the host name. (A redirect to another host within
// one transfer carries only the cookies lent for the first host and those
// set on the way.) (libcurl's shared store files every cookie under the top domain
// and walks that one list on every request and every Set-Cookie; with a host
// per company, that made a harvest quadratic.)
//
// Bounded: at most kMaxCookiesPerDomain cookies per domain and kMaxCookies in
// all; a new cookie past either bound evicts the one set longest ago (a new
// value counts as setting it again). So a request is lent at most
// kMaxCookiesPerDomain cookies per label of its host, however many hosts a
// harvest visits, and a site that sets new cookies on a shared parent domain
// with every page cannot grow the jar or the cost of a request.
//
// Transfers to one host may overlap: collecting one transfer changes only
// the cookies it set, changed or removed, so it never undoes another's.
//
// A client without libcurl's engine (WinHTTP) does the same with lines_for()
// and file(), over the lines of fetch/cookie_engine.h.
//
// Not thread-safe: the network thread alone uses it (on Windows, whoever
// holds the fetcher's lock for it).
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// libcurl's easy handle, as its header declares it; lend() and collect() are
// built only with libcurl (cookie_jar_curl.cpp).
typedef void CURL;

namespace lanyi {

// Browsers keep at least 50 cookies per domain and 3,000 in all; libcurl
// sends at most 150 (and 8,190 bytes) with one request.
inline constexpr std::size_t kMaxCookiesPerDomain = 50;
inline constexpr std::size_t kMaxCookies = 3000;

class CookieJar {
public:
    // Cookies in libcurl's one-line form (tab-separated fields: domain,
    // subdomains flag, path, secure flag, expiry, name, value).
    using Lines = std::vector<std::string>;

    // Turns on the cookie engine of an easy handle, empties it, and loads it
    // with the cookies that may apply to `host`. `fresh_handle`: the handle
    // was never lent to before (its engine is still off). Returns the lines
    // it loaded, for collect(). False in `ok` when libcurl refused an option.
    Lines lend(CURL* easy, std::string_view host, bool fresh_handle, bool& ok) const;

    // Files the cookies `easy` holds at the end of its transfer; `lent` is
    // what lend() returned for it.
    void collect(CURL* easy, const Lines& lent);

    // The cookies that may apply to `host`: those filed under it, and those
    // of its parent domains that go to subdomains too.
    Lines lines_for(std::string_view host) const;

    // Files the cookies a transfer's engine holds at its end (`held`, as
    // cookie lines); `lent` is what the transfer started with.
    void file(const std::vector<std::string_view>& held, const Lines& lent);

    std::size_t size() const { return by_age_.size(); }

private:
    struct Filed {
        std::string domain;  // lower case, no leading dot
        std::string line;
    };
    using Ages = std::list<Filed>;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    // Files a cookie the jar does not hold, as the newest, and evicts past
    // the bounds.
    void add(std::string_view domain, std::string_view line);
    void remove(Ages::iterator cookie);

    Ages by_age_;  // every cookie, the one set longest ago first
    using Slots = std::vector<Ages::iterator>;
    // domain -> its cookies in the same order (never an empty list)
    std::unordered_map<std::string, Slots, Hash, std::equal_to<>> by_domain_;
};

}  // namespace lanyi
