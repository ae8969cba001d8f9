#include "fetch/site_hosts.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace lanyi {

namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The usual port of a scheme a redirect may take; 0 for any other scheme.
int usual_port(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return 0;
}

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

bool get_part(const Url& url, CURLUPart what, unsigned flags, std::string& into) {
    char* part = nullptr;
    if (curl_url_get(url.get(), what, &part, flags) != CURLUE_OK) return false;
    into = part;
    curl_free(part);
    return true;
}

}  // namespace

SiteHosts::Entry SiteHosts::entry(std::string_view host_port, bool suffix) {
    // The port follows the last colon, unless that colon is inside an IPv6
    // literal ("[::1]").
    std::size_t colon = host_port.rfind(':');
    const std::size_t bracket = host_port.rfind(']');
    if (bracket != std::string_view::npos && (colon == std::string_view::npos || colon < bracket))
        colon = std::string_view::npos;
    Entry out{lower_ascii(host_port.substr(0, colon)), 0, suffix};
    if (colon != std::string_view::npos) {
        const std::string_view digits = host_port.substr(colon + 1);
        int port = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        out.port = error == std::errc() && end == digits.data() + digits.size() && port >= 1 && port <= 65535
                       ? port
                       : -1;
    }
    return out;
}

bool SiteHosts::matches(const Entry& entry, const UrlOrigin& origin) {
    const int usual = usual_port(origin.scheme);
    if (usual == 0 || origin.port != (entry.port == 0 ? usual : entry.port)) return false;
    if (!entry.suffix) return origin.host == entry.name;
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

bool resolve_redirect(const std::string& from, std::string_view location, std::string& to, UrlOrigin& origin) {
    Url url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, from.c_str(), 0) != CURLUE_OK) return false;
    // A relative location resolves against `from`; any scheme parses, so
    // that the caller, not the parser, turns away the ones it will not take.
    const std::string relative(location);
    if (curl_url_set(url.get(), CURLUPART_URL, relative.c_str(),
                     CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    std::string port;
    if (!get_part(url, CURLUPART_URL, 0, to) || !get_part(url, CURLUPART_SCHEME, 0, origin.scheme) ||
        !get_part(url, CURLUPART_HOST, 0, origin.host) || !get_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT, port))
        return false;
    origin.scheme = lower_ascii(origin.scheme);
    origin.host = lower_ascii(origin.host);
    origin.port = 0;
    std::from_chars(port.data(), port.data() + port.size(), origin.port);
    return true;
}

}  // namespace lanyi
