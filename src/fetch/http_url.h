// Absolute http and https URLs for a client that follows redirects itself
// (WinHTTP): a URL in parts, and where a Location header leads from one. The
// hosts a redirect may go to are fetch/site_hosts.h's. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fetch/site_hosts.h"

namespace lanyi {

// An absolute http or https URL in parts. Parsing lowers the scheme and the
// host and fills in the scheme's port.
struct HttpUrl {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 80;
    std::string target = "/";  // path and query, bytes a request line cannot carry percent-encoded

    std::string text() const;  // scheme "://" host ":" port target
    UrlOrigin origin() const { return {scheme, host, port}; }
};

// None when `url` is not an absolute http or https URL with a usable host
// and port.
std::optional<HttpUrl> parse_http_url(std::string_view url);

// The URL a Location value leads to from `base`: absolute, scheme-relative
// ("//host/path"), an absolute path or a relative one. None when it leads to
// no http or https URL.
std::optional<HttpUrl> follow_location(const HttpUrl& base, std::string_view location);

}  // namespace lanyi
