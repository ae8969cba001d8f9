/*
 * Keeps name-and-port entries parsed from "name" or "name:port" text. It tests a URL's origin
 * against them by exact name or by name ending. same_host parses one entry on the fly for a single
 * test.
 */
#include "fetch/site_hosts.h"

#include <algorithm>
#include <charconv>

#include "text/ascii.h"

namespace lanyi {

namespace {

// The usual port of a scheme a redirect may take; 0 for any other scheme.
int usual_port(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return 0;
}

}  // namespace

SiteHosts::Entry SiteHosts::entry(std::string_view host_port, bool suffix) {
    // The port follows the last colon, unless that colon is inside an IPv6
    // literal ("[::1]").
    std::size_t colon = host_port.rfind(':');
    const std::size_t bracket = host_port.rfind(']');
    // A colon before the last ']' belongs to an IPv6 literal. "[::1]:8080" keeps port 8080, while
    // "[::1]" keeps the whole text as the name.
    if (bracket != std::string_view::npos && (colon == std::string_view::npos || colon < bracket))
        colon = std::string_view::npos;
    Entry out{lower_ascii(host_port.substr(0, colon)), 0, suffix};
    if (colon != std::string_view::npos) {
        const std::string_view digits = host_port.substr(colon + 1);
        int port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // A port that is not all digits or lies outside 1..65535 becomes -1 rather than 0, so a
        // bad port never falls back to the scheme's usual one.
        out.port = error == std::errc() && end == digits.data() + digits.size() && port >= 1 && port <= 65535
                       ? port
                       : -1;
    }
    return out;
}

bool SiteHosts::matches(const Entry& entry, const UrlOrigin& origin) {
    const int usual = usual_port(origin.scheme);
    // An entry without a port takes the usual port of the origin's scheme. An https origin on 443
    // matches "x.test", but one on 8443 does not.
    if (usual == 0 || origin.port != (entry.port == 0 ? usual : entry.port)) return false;
    if (!entry.suffix) return origin.host == entry.name;
    // The host must be longer than the suffix, so ".shop.test" matches "a.shop.test" but not
    // ".shop.test" itself.
    return origin.host.size() > entry.name.size() &&
           origin.host.compare(origin.host.size() - entry.name.size(), entry.name.size(), entry.name) == 0;
}

SiteHosts& SiteHosts::add_host(std::string_view host_port) {
    entries_.push_back(entry(host_port, false));
    return *this;
}

SiteHosts& SiteHosts::add_suffix(std::string_view suffix_port) {
    entries_.push_back(entry(suffix_port, true));
    return *this;
}

bool SiteHosts::contains(const UrlOrigin& origin) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return matches(e, origin); });
}

bool SiteHosts::same_host(std::string_view host_port, const UrlOrigin& origin) {
    return matches(entry(host_port, false), origin);
}

}  // namespace lanyi
