// Splitting an absolute "http://" URL into host, path and port by plain text
// search. Never fails: a malformed URL yields odd pieces. Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "text/gbk_text.h"

namespace lanyi {

inline constexpr int kUrlKeepPort = 1;

// The host, lower-case; with ":" and the port when flags has kUrlKeepPort.
GbkText url_host(const GbkText& url, int flags = 0);
// From the first "/" after the host to the end (query included), or "/".
GbkText url_path(const GbkText& url);
// The port, 80 when the URL names none.
int url_port(const GbkText& url);

// The bytes of a path a request line cannot carry (controls, space, bytes
// of 0x80 and above) percent-encoded.
std::string wire_path(std::string_view path);
// Whether a host name has only letters, digits, dots, hyphens, underscores.
bool is_host_name(std::string_view host);

// "http://host:port/path" from a fetch URL split the way every fetch splits
// it; empty when the host or port cannot name a server. Bytes a request line
// cannot carry (controls, space, bytes of 0x80 and above) are percent-encoded.
std::string http_url_for(const GbkText& url);

}  // namespace lanyi
