/*
 * Derives each request's fault and key from hashes of the seed and the request, with the host
 * lower-cased and the target reduced to origin-form so that a request sent through the proxy
 * hashes like a direct one. demo_fault_for seeds a DemoRandom from a "fault" tag, the method, host
 * and target, then tries the rates in a fixed order. demo_fault_on_attempt adds the attempt limit
 * on top of it. Results depend only on the arguments.
 */
#include "demo/demo_faults.h"

#include <utility>

#include "demo/demo_random.h"
#include "demo/demo_routes.h"

namespace lanyi {

namespace {

// Only ASCII A to Z change; bytes of 0x80 and above pass through untouched, so "Shop.A.cn" and
// "shop.a.cn" give the same key.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string demo_origin_form(std::string_view target) {
    DemoTarget parsed = demo_parse_target(target, "");
    // A "?" in the target is kept even when the query is empty, so "/a?" and "/a" stay distinct
    // keys.
    return parsed.query.empty() && target.find('?') == std::string_view::npos ? parsed.path
                                                                               : parsed.path + "?" + parsed.query;
}

std::uint64_t demo_request_key(const DemoSiteOptions& options, std::string_view host, std::string_view target) {
    return demo_hash(demo_hash(options.seed, lower(host)), demo_origin_form(target));
}

DemoFault demo_fault_on_attempt(const DemoSiteOptions& options, std::string_view method, std::string_view host,
                                std::string_view target, int attempt) {
    // With fault_attempts 0 every attempt draws the same fault. With K = 2, attempts 1 and 2 draw
    // it and attempt 3 onward sees None.
    if (options.fault_attempts > 0 && attempt > options.fault_attempts) return DemoFault::None;
    return demo_fault_for(options, method, host, target);
}

DemoFault demo_fault_for(const DemoSiteOptions& options, std::string_view method, std::string_view host,
                         std::string_view target) {
    // The "fault" tag and the method keep this key apart from demo_request_key, which hashes the
    // same host and target without them.
    std::uint64_t key =
        demo_hash(demo_hash(demo_hash(demo_hash(options.seed, "fault"), method), lower(host)), demo_origin_form(target));
    DemoRandom r(key);
    const std::pair<double, DemoFault> order[] = {
        {options.faults.stall, DemoFault::Stall},           {options.faults.reset, DemoFault::Reset},
        {options.faults.server_error, DemoFault::ServerError}, {options.faults.truncate, DemoFault::Truncate},
        {options.faults.big_header, DemoFault::BigHeader},  {options.faults.zero_byte, DemoFault::ZeroByte},
        {options.faults.bad_gbk, DemoFault::BadGbk},        {options.faults.huge_body, DemoFault::HugeBody},
        {options.faults.off_site_redirect, DemoFault::OffSiteRedirect},
        {options.faults.block_flood, DemoFault::BlockFlood}, {options.faults.long_address, DemoFault::LongAddress},
        {options.faults.throttle, DemoFault::Throttle},
    };
    // Each rate gets its own unit() draw in this order, and the first that passes wins, so a later
    // fault shows only when every earlier draw missed. The same key repeats the same choice.
    for (const auto& [rate, fault] : order)
        if (r.unit() < rate) return fault;
    return DemoFault::None;
}

}  // namespace lanyi
