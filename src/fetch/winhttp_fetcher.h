// WinHttpFetcher: the PageFetcher that speaks HTTP on Windows, over WinHTTP.
//
// It keeps the contract of the Linux fetcher over libcurl: the request
// record is encoded by the caller and read back for the wire, the reply
// record comes back through a ReplySlot; the default header lines in their
// order; cookies kept in one CookieJar for the fetcher's lifetime and sent to
// the host that set them and, for domain cookies, its subdomains; the proxy
// route (per request, or the default) and Basic credentials sent with the
// first request; one overall deadline per fetch; connections kept and reused
// (one WinHTTP session per proxy route); abort() that ends every wait at
// once and cancels every exchange without ending any thread; a transport
// failure sent again up to twice, after 50 and then 150 ms, within the
// deadline; bodies over kMaxBodyBytes and header blocks over kMaxHeaderBytes
// ending the fetch with the empty body; redirects followed here, at most
// kMaxRedirects, over http or https, and only to the host a fetch asked or
// the site's hosts, checked before anything is sent there.
//
// Each fetch runs on its caller's thread, which waits in a ReplySlot while
// WinHTTP's own threads run the exchange (WinHTTP's asynchronous mode: the
// wait can end at the deadline whatever the network does). There is no
// network thread of the fetcher's own.
//
// Lifetime: the fetcher must outlive every call of fetch(). abort() may be
// called from any thread at any time; the destructor aborts. An exchange
// WinHTTP has not yet wound up holds on to the state it needs (sessions,
// cookie jar) until it has.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "fetch/fetch.h"
#include "fetch/site_hosts.h"

namespace lanyi {

class WinHttpFetcher : public PageFetcher {
public:
    // Redirects may lead to the host a fetch asked and to `site`'s hosts.
    explicit WinHttpFetcher(SiteHosts site = {});
    ~WinHttpFetcher() override;
    WinHttpFetcher(const WinHttpFetcher&) = delete;
    WinHttpFetcher& operator=(const WinHttpFetcher&) = delete;

    FetchResult fetch(const FetchRequest& request) override;

    // "host:port" of an HTTP proxy for every fetch that names none; blank
    // means direct. Takes effect for fetches started afterwards.
    void set_default_proxy(const std::string& host_port);

    // Ends every running exchange; every waiting and every later fetch()
    // returns the empty body at once. Cannot be undone.
    void abort();

    FetchStats stats() const;

private:
    class Engine;
    std::atomic<std::int64_t> requests_{0};
    std::atomic<std::int64_t> failed_{0};
    std::shared_ptr<Engine> engine_;
};

}  // namespace lanyi
