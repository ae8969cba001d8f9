// SiteHosts: the hosts of one web site, the only ones a fetch's redirects may
// lead to: some hosts by name, and every host whose name ends in some suffix.
//
// A host or suffix is "name" or "name:port". Without a port it stands for the
// usual port of the URL's scheme (80 for http, 443 for https), so a redirect
// from http to https on the same host stays on the site; with one, only that
// port does. Names compare without regard to case. Only http and https
// URLs lead to a site's hosts.
//
// Built before the fetcher starts and read-only afterwards: safe to read from
// any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lanyi {

// Where a URL leads: its scheme and host name in lower case, and its port
// (the scheme's usual one when the URL names none).
struct UrlOrigin {
    std::string scheme;
    std::string host;
    int port = 0;
};

class SiteHosts {
public:
    SiteHosts& add_host(std::string_view host_port);
    // ".shop.example.test": any host that ends so, with something before it.
    SiteHosts& add_suffix(std::string_view suffix_port);

    bool contains(const UrlOrigin& origin) const;

    // Whether `origin` is `host_port` ("name" or "name:port") itself.
    static bool same_host(std::string_view host_port, const UrlOrigin& origin);

private:
    struct Entry {
        std::string name;  // lower case
        int port = 0;      // 0: the scheme's usual port; -1: a port that never matches
        bool suffix = false;
    };
    static Entry entry(std::string_view host_port, bool suffix);
    static bool matches(const Entry& entry, const UrlOrigin& origin);

    std::vector<Entry> entries_;
};

// Resolves a Location header's value against the absolute URL of the
// response that carried it, as libcurl does when it follows the redirect.
// False when either does not parse. With libcurl only (site_hosts_curl.cpp);
// the WinHTTP fetcher resolves with fetch/http_url.h.
bool resolve_redirect(const std::string& from, std::string_view location, std::string& to, UrlOrigin& origin);

}  // namespace lanyi
