// resolve_redirect over libcurl's URL parser, the one libcurl itself
// follows a redirect with.
#include <curl/curl.h>

#include <charconv>
#include <memory>

#include "fetch/site_hosts.h"
#include "text/ascii.h"

namespace lanyi {

namespace {

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

bool get_part(const Url& url, CURLUPart what, unsigned flags, std::string& into) {
    char* part = nullptr;
    if (curl_url_get(url.get(), what, &part, flags) != CURLUE_OK) return false;
    into = part;
    curl_free(part);
    return true;
}

}  // namespace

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
