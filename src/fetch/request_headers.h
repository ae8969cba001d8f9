// The request line choices and header text a fetch sends, decided before any
// byte goes out. Pure functions, callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/gbk_text.h"

namespace lanyi {

inline constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

enum class HttpVerb { Get, Post };

// Empty or "GET" in any letter case: Get; "POST" in any case: Post; anything
// else: none (the fetch fails without sending).
std::optional<HttpVerb> parse_verb(const GbkText& verb);

// extra_headers followed by the default lines, each added only when its name
// is absent from the text so far (ASCII case ignored): Accept, Referer (the
// URL), Accept-Language; for a POST with data also Content-Type (when absent)
// and Content-Length (always).
GbkText build_request_headers(const GbkText& extra_headers, const GbkText& url, HttpVerb verb,
                              const GbkText& post_data);

// The header text cut into lines at LF (a CR before it dropped), as views
// into it. Lines that are empty or still hold a CR are left out, so no line
// can smuggle a line break into the request.
std::vector<std::string_view> request_header_lines(std::string_view text);

// A request field that is blank (only ASCII or full-width spaces) counts as
// absent: empty; any other is kept as it is.
std::string unless_blank(const GbkText& text);

// "Authorization: Basic ..." with CR LF for a user name and password (each
// as given; a blank user name gives the empty text), as libcurl sends it
// before any challenge; empty too when `headers` already name the line.
GbkText basic_authorization(const GbkText& headers, const GbkText& user_name, const GbkText& password);

// The "host:port" of a request's proxy with the spaces around it removed;
// empty for a direct connection.
std::string proxy_host_port(const GbkText& proxy);

}  // namespace lanyi
