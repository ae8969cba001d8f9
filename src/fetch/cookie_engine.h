// The cookie work libcurl does inside a transfer, for an HTTP client that
// has no cookie engine of its own to lend the jar's lines to (WinHTTP with
// its cookies turned off): which held cookies a request sends, and what a
// response's Set-Cookie lines do to them.
//
// Cookies are lines in libcurl's one-line form, as CookieJar keeps them
// (domain with a leading dot when it reaches subdomains, and "#HttpOnly_"
// before it for an HttpOnly cookie; subdomains flag; path; secure flag;
// expiry in seconds since the epoch, 0 for a session cookie; name; value).
// Pure functions, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fetch/cookie_jar.h"

namespace lanyi {

// Where a request goes, as far as cookies care.
struct CookieOrigin {
    std::string host;  // lower case, no port
    std::string path;  // the request's path, without the query
    bool secure = false;
};

// The value of the Cookie line for a request: "name=value" of every held
// cookie that applies to its host, path and scheme and has not expired,
// longest paths first, joined by "; ". Empty when none applies.
std::string cookie_line_for(const CookieJar::Lines& held, const CookieOrigin& origin, long long now);

// libcurl reads at most this many Set-Cookie lines of a response; so does
// apply_set_cookies, for the same cookies on every platform.
inline constexpr int kMaxSetCookieLines = 50;

// Applies the first kMaxSetCookieLines Set-Cookie lines of a raw response
// header block to the held cookies: a new cookie is added, one with the same
// domain, path and name replaced, and one set to expire removed. Cookies
// whose domain the origin may not set, and secure ones from an insecure
// origin, are ignored.
void apply_set_cookies(CookieJar::Lines& held, std::string_view raw_headers, const CookieOrigin& origin,
                       long long now);

// Seconds since the epoch of a cookie's Expires date ("Wdy, DD Mon YYYY
// HH:MM:SS GMT" and the older forms with dashes or a two-digit year); none
// when it cannot be read.
std::optional<long long> parse_cookie_date(std::string_view date);

}  // namespace lanyi
