// The demo site's settings and the faults it injects: which request draws
// which fault, from the seed and the request alone. Pure functions, shared by
// the site's HTTP server and anything that predicts what it answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanyi {

// Probabilities from 0 to 1 that a response shows each fault. At most one
// fault per response, tried in this order.
struct DemoFaultRates {
    double stall = 0;         // no answer until the client gives up (or stall_ms)
    double reset = 0;         // the connection is reset before any answer
    double server_error = 0;  // HTTP 500 with an error page
    double truncate = 0;      // Content-Length larger than the bytes sent, then close
    double big_header = 0;    // about 8 KB of header lines and extra cookies
    double zero_byte = 0;     // a zero byte inside the body
    double bad_gbk = 0;       // bytes that are not GBK inside the body
    double huge_body = 0;     // a chunked body of huge_body_bytes, streamed
    double off_site_redirect = 0;  // a 302 to another port on 127.0.0.1 (the site's own, by address)
    // Hostile pages of about hostile_bytes, within the harvester's body cap:
    double block_flood = 0;   // a run of block separators "成立时间" at a line start
    double long_address = 0;  // a run of "长" before a company page's address
    double throttle = 0;      // HTTP 429 with "Retry-After: retry_after_s"
};

enum class DemoFault {
    None, Stall, Reset, ServerError, Truncate, BigHeader, ZeroByte, BadGbk, HugeBody, OffSiteRedirect,
    BlockFlood, LongAddress, Throttle
};

struct DemoSiteOptions {
    int port = 0;  // 0: any free port
    std::uint64_t seed = 1;
    int companies = 200;
    int latency_ms = 0;  // added to every response
    int stall_ms = 120000;
    int threads = 128;
    // How long a connection may wait for its next request, its first
    // included, before the site closes it.
    int keep_alive_s = 2;
    DemoFaultRates faults;
    int fault_attempts = 0;  // 0: faults are sticky; K > 0: only the first K attempts fault
    std::int64_t huge_body_bytes = std::int64_t{100} << 20;
    std::int64_t hostile_bytes = std::int64_t{30} << 20;
    // New 40-byte cookies each company page sets for every host under its
    // parent domain (the shop domain), as a hostile site might.
    int shop_cookies = 0;
    int retry_after_s = 1;  // what a throttled answer asks to wait
    // Every company page answered 503 with "Retry-After: retry_after_s", as
    // a shop host that is down for maintenance.
    bool company_pages_unavailable = false;
    // Each result page after the first lists this many of the previous
    // page's last companies again (see demo_first_answer).
    int repeated_listings = 0;
};

// The fault a request draws: the same for the same seed, method, host and
// target. `target` is origin-form ("/path?query") or absolute-form.
DemoFault demo_fault_for(const DemoSiteOptions& options, std::string_view method, std::string_view host,
                         std::string_view target);
// The fault the request shows on its attempt number `attempt` (1-based).
DemoFault demo_fault_on_attempt(const DemoSiteOptions& options, std::string_view method, std::string_view host,
                                std::string_view target, int attempt);
// The number that places body faults and names the session cookie of a request.
std::uint64_t demo_request_key(const DemoSiteOptions& options, std::string_view host, std::string_view target);

// The path and query of a target in either form (origin-form "/path?query"
// or absolute-form), so that a request reaches the same fault and key
// through the proxy as directly.
std::string demo_origin_form(std::string_view target);

}  // namespace lanyi
