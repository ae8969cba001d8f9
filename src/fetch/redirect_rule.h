// Where a redirect may lead, for a client that follows them itself.
//
// At most kMaxRedirects hops are followed, over http or https only, and only
// to the directory site's own hosts: the search host, hosts under the shop
// suffix, and the very host and port the hop came from. Anything else ends
// the fetch as a failure. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanyi {

inline constexpr int kMaxRedirects = 5;

// The directory site's host names, lower case; empty: none.
struct SiteHosts {
    std::string search_host;
    std::string shop_suffix;  // begins with a dot
};

// An absolute http or https URL in parts. Parsing lowers the scheme and the
// host and fills in the scheme's port.
struct HttpUrl {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 80;
    std::string target = "/";  // path and query, bytes a request line cannot carry percent-encoded

    std::string text() const;  // scheme "://" host ":" port target
};

// None when `url` is not an absolute http or https URL with a usable host
// and port.
std::optional<HttpUrl> parse_http_url(std::string_view url);

// The URL a Location value leads to from `base`: absolute, scheme-relative
// ("//host/path"), an absolute path or a relative one. None when it leads to
// no http or https URL.
std::optional<HttpUrl> follow_location(const HttpUrl& base, std::string_view location);

bool redirect_allowed(const SiteHosts& site, const HttpUrl& from, const HttpUrl& to);

}  // namespace lanyi
