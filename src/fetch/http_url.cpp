/*
 * Splits absolute http and https URLs into scheme, host, port and request target, and resolves a
 * Location value against a base URL for a client that follows redirects itself. Both paths lower
 * the scheme and host, drop any fragment and pass the target through wire_path with a leading
 * slash ensured.
 */
#include "fetch/http_url.h"

#include <charconv>

#include "fetch/url.h"
#include "text/ascii.h"

namespace lanyi {

namespace {

std::string encoded_target(std::string_view target) {
    std::string out = wire_path(target);
    if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
    return out;
}

// The target without its last path segment (and without the query).
std::string_view directory_of(std::string_view target) {
    // "/a/b.html?x" becomes "/a/b.html" and then "/a/"; with no slash at all, npos plus one is 0
    // and the result is empty.
    target = target.substr(0, target.find_first_of("?#"));
    return target.substr(0, target.rfind('/') + 1);
}

}  // namespace

std::string HttpUrl::text() const { return scheme + "://" + host + ":" + std::to_string(port) + target; }

std::optional<HttpUrl> parse_http_url(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    HttpUrl out;
    out.scheme = lower_ascii(url.substr(0, colon));
    // The default 80 comes from HttpUrl; an explicit port below overrides either default.
    if (out.scheme == "https") out.port = 443;
    else if (out.scheme != "http") return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // Any user part is dropped, up to the last '@'.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (const std::size_t port_colon = authority.find(':'); port_colon != std::string_view::npos) {
        const std::string_view digits = authority.substr(port_colon + 1);
        int port = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // The port must be all digits in 1..65535; "h:" with nothing after the colon fails here.
        if (error != std::errc() || stop != digits.data() + digits.size() || port < 1 || port > 65535)
            return std::nullopt;
        out.port = port;
        authority = authority.substr(0, port_colon);
    }
    out.host = lower_ascii(authority);
    if (out.host.empty() || !is_host_name(out.host)) return std::nullopt;
    out.target = encoded_target(rest.substr(0, rest.find('#')));
    return out;
}

std::optional<HttpUrl> follow_location(const HttpUrl& base, std::string_view location) {
    while (!location.empty() && (location.front() == ' ' || location.front() == '\t')) location.remove_prefix(1);
    while (!location.empty() && (location.back() == ' ' || location.back() == '\t')) location.remove_suffix(1);
    const std::size_t scheme_end = location.find(':');
    const std::size_t first_slash = location.find('/');
    if (scheme_end != std::string_view::npos && (first_slash == std::string_view::npos || scheme_end < first_slash))
        return parse_http_url(location);  // has a scheme: any but http and https fails there
    // A scheme-relative value keeps the base's scheme.
    if (location.substr(0, 2) == "//") return parse_http_url(base.scheme + ":" + std::string(location));
    HttpUrl out = base;
    location = location.substr(0, location.find('#'));
    // A value that is empty after trimming and dropping its fragment leads back to the base URL
    // itself.
    if (location.empty()) return out;
    if (location.front() == '/')
        out.target = encoded_target(location);
    else if (location.front() == '?')
        out.target = encoded_target(std::string(base.target.substr(0, base.target.find('?'))) + std::string(location));
    else
        out.target = encoded_target(std::string(directory_of(base.target)) + std::string(location));
    return out;
}

}  // namespace lanyi
