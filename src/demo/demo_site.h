// DemoSite: the demo directory site, an HTTP server on 127.0.0.1 standing in
// for the real directory (search answers, result pages, company pages).
//
// It answers plain requests by their Host header and absolute-form requests
// ("GET http://host/path HTTP/1.1"), so it also serves as the HTTP proxy for
// any made-up host name. Faults can be injected at set rates, chosen
// deterministically from the seed and the request (method, host, and the
// path with its query, whichever form the target came in).
//
// A request that draws a fault shows it on every attempt ("sticky", the
// default), or, with fault_attempts = K > 0, on its first K attempts only:
// the site counts attempts per request and answers attempt K + 1 and later
// properly. Either way a test can tell in advance which requests end how:
// sticky faults never heal, and with K up to 2 a client that sends a failed
// request up to twice more always gets the page in the end.
//
// A zero byte or invalid GBK bytes go in at the start of a line of the page
// (a line that opens with a tag), so a page cut at a zero byte loses whole
// lines: whole companies, whole contact fields (see demo_company_page_before).
// A block flood goes in at such a line start too, between lines, so it adds
// only empty blocks; a long address leaves every other field as it was. Both
// are streamed: the site holds no hostile page in memory.
//
// Threads: start(), stop() and the destructor on one owning thread; the
// counters and recent_requests() from any thread. Requests are served on the
// site's own thread pool, sized so that many slow requests run at once; a
// connection holds a pool thread only while a request is in it (see
// demo_connection.h, also for the limits on a request).
//
// The Windows tests, which cannot build the server, reach a site served by a
// Linux process through this same class (tests/support/remote_demo_site.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/demo_directory.h"
#include "demo/demo_faults.h"

namespace lanyi {

struct DemoSeenRequest {
    std::string method;
    std::string host;    // lower-case, without port
    std::string target;  // as sent: origin-form or absolute-form
    std::vector<std::pair<std::string, std::string>> headers;  // sorted by name, not as sent
    std::int64_t body_bytes = 0;  // the body itself is not kept
};

class DemoSite {
public:
    explicit DemoSite(DemoSiteOptions options = {});
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Binds 127.0.0.1 and starts serving; false when the port cannot be bound.
    bool start();
    // Ends stalls and waits, closes every connection, and joins every thread.
    // A stopped site does not start again; its counters and log stay readable.
    void stop();

    int port() const { return port_; }
    std::int64_t connections_accepted() const;
    std::int64_t requests_served() const;
    // The most requests that were being answered at one moment.
    std::int64_t peak_concurrent_requests() const;
    // Body bytes handed to the network for huge-body faults, all requests together.
    std::int64_t huge_body_bytes_sent() const;
    // The most recent requests (up to 256), oldest first.
    std::vector<DemoSeenRequest> recent_requests() const;
    // Every request so far, as "METHOD host /path?query", with how many
    // times it came.
    std::map<std::string, int> request_counts() const;

    const DemoDirectory& directory() const { return directory_; }
    const DemoSiteOptions& options() const { return options_; }

private:
    class Server;
    friend class Server;

    const DemoSiteOptions options_;
    const DemoDirectory directory_;
    std::atomic<std::int64_t> connections_{0};
    std::atomic<std::int64_t> requests_{0};
    std::atomic<std::int64_t> in_flight_{0};
    std::atomic<std::int64_t> peak_{0};
    std::atomic<std::int64_t> huge_bytes_sent_{0};
    int port_ = 0;
    bool stopped_ = false;
    std::unique_ptr<Server> server_;
};

}  // namespace lanyi
