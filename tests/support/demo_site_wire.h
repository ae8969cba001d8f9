// What the demo site service (demo_site_service.cpp, a Linux program) and a
// DemoSite it serves for a Windows test (remote_demo_site.cpp) say to each
// other over one loopback connection per site:
//
//   "start" TAB arg TAB arg ... LF   ->  "ok" SP port LF | "error" SP text LF
//   "counters" LF                    ->  "ok" SP connections SP requests SP peak SP huge-body-bytes LF
//   "recent" LF                      ->  "ok" SP n LF, then n bytes of fields
//   "stop" LF                        ->  "ok" LF
//
// The site stops when "stop" comes or the connection closes. The recent
// requests are fields one after the other: a field is its length in decimal,
// ":" and its bytes; a request is method, host, target, body size, the number
// of headers, and name and value of each.
#pragma once

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_site.h"

namespace lanyi::testing {

inline void put_field(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

inline bool take_field(std::string_view& in, std::string& field) {
    const std::size_t colon = in.find(':');
    std::size_t length = 0;
    if (colon == std::string_view::npos ||
        std::from_chars(in.data(), in.data() + colon, length).ptr != in.data() + colon || in.size() - colon - 1 < length)
        return false;
    field.assign(in.substr(colon + 1, length));
    in.remove_prefix(colon + 1 + length);
    return true;
}

inline std::string encode_seen_requests(const std::vector<DemoSeenRequest>& seen) {
    std::string out;
    for (const DemoSeenRequest& r : seen) {
        put_field(out, r.method);
        put_field(out, r.host);
        put_field(out, r.target);
        put_field(out, std::to_string(r.body_bytes));
        put_field(out, std::to_string(r.headers.size()));
        for (const auto& [name, value] : r.headers) {
            put_field(out, name);
            put_field(out, value);
        }
    }
    return out;
}

inline std::vector<DemoSeenRequest> decode_seen_requests(std::string_view in) {
    std::vector<DemoSeenRequest> seen;
    while (!in.empty()) {
        DemoSeenRequest r;
        std::string body_bytes, count;
        if (!take_field(in, r.method) || !take_field(in, r.host) || !take_field(in, r.target) ||
            !take_field(in, body_bytes) || !take_field(in, count))
            break;
        r.body_bytes = std::atoll(body_bytes.c_str());
        for (int i = std::atoi(count.c_str()); i > 0; --i) {
            std::string name, value;
            if (!take_field(in, name) || !take_field(in, value)) return seen;
            r.headers.emplace_back(std::move(name), std::move(value));
        }
        seen.push_back(std::move(r));
    }
    return seen;
}

}  // namespace lanyi::testing
