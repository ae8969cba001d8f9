/*
 * Converts DemoSiteOptions to and from alternating name and value arguments. Integers go through
 * read_int with a per-option range, and fault rates go through read_rate into the member that
 * kRates names. demo_site_arguments writes the fields in the same names, so its output parses back
 * into the fields it wrote.
 */
#include "demo/demo_options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "demo/demo_directory.h"

namespace lanyi {

namespace {

// The whole text must be consumed: "12x", "" and " 12" fail, and so does a leading "+". An
// out-of-range number makes from_chars report an error, which also fails. Example: "65536" for
// --port is above 65535 and is rejected.
bool read_int(std::string_view text, long long low, long long high, long long& out) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

bool read_rate(std::string_view text, double& out) {
    // The copy supplies the terminating NUL that strtod needs.
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // The negated range test also rejects "nan", whose comparisons are all false, while "inf"
    // fails the upper bound. "1e-3" passes; strtod skips leading whitespace, so " 0.5" passes too.
    if (copy.empty() || end != copy.c_str() + copy.size() || !(value >= 0.0 && value <= 1.0)) return false;
    out = value;
    return true;
}

// The fault rates by option name.
struct RateOption {
    const char* name;
    // A pointer to member, so the same table serves both reading and writing any DemoFaultRates.
    double DemoFaultRates::*rate;
};
constexpr RateOption kRates[] = {
    {"--fault-stall", &DemoFaultRates::stall},         {"--fault-reset", &DemoFaultRates::reset},
    {"--fault-500", &DemoFaultRates::server_error},    {"--fault-truncate", &DemoFaultRates::truncate},
    {"--fault-big-header", &DemoFaultRates::big_header}, {"--fault-zero-byte", &DemoFaultRates::zero_byte},
    {"--fault-bad-gbk", &DemoFaultRates::bad_gbk},     {"--fault-huge-body", &DemoFaultRates::huge_body},
    {"--fault-off-site-redirect", &DemoFaultRates::off_site_redirect},
    {"--fault-block-flood", &DemoFaultRates::block_flood}, {"--fault-long-address", &DemoFaultRates::long_address},
};

}  // namespace

// Arguments are read strictly in name and value pairs, so even --company-pages-unavailable takes a
// value (0 or 1). A repeated option keeps its last value. Parsing stops at the first error, and
// options set before that stay changed.
bool parse_demo_site_options(const std::vector<std::string>& args, DemoSiteOptions& options, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // A trailing name with no value lands here, as does a stray value that shifted the pairs.
        if (i + 1 >= args.size()) {
            error = name + " needs a value (or is not an option)";
            return false;
        }
        const std::string_view value = args[++i];
        long long number = 0;
        auto integer = [&](long long low, long long high) { return read_int(value, low, high, number); };
        double* rate = nullptr;
        // Nothing breaks out of this loop; the names in the table are distinct, so at most one
        // matches.
        for (const RateOption& r : kRates)
            if (name == r.name) rate = &(options.faults.*r.rate);

        bool ok = true;
        if (rate) ok = read_rate(value, *rate);
        else if (name == "--port") ok = integer(0, 65535), options.port = static_cast<int>(number);
        else if (name == "--seed") {
            // The upper bound limits a given seed to what a long long holds, even though the field
            // is unsigned.
            ok = integer(0, std::numeric_limits<long long>::max());
            options.seed = static_cast<std::uint64_t>(number);
        } else if (name == "--companies")
            ok = integer(0, DemoDirectory::kMaxCompanies), options.companies = static_cast<int>(number);
        else if (name == "--latency-ms") ok = integer(0, 3600000), options.latency_ms = static_cast<int>(number);
        else if (name == "--stall-ms") ok = integer(0, 3600000), options.stall_ms = static_cast<int>(number);
        else if (name == "--fault-attempts")
            ok = integer(0, 1000), options.fault_attempts = static_cast<int>(number);
        else if (name == "--threads") ok = integer(1, 4096), options.threads = static_cast<int>(number);
        else if (name == "--keep-alive-s") ok = integer(1, 3600), options.keep_alive_s = static_cast<int>(number);
        else if (name == "--huge-body-bytes")
            ok = integer(0, std::int64_t{1} << 40), options.huge_body_bytes = static_cast<std::int64_t>(number);
        else if (name == "--hostile-bytes") ok = integer(0, std::int64_t{1} << 30), options.hostile_bytes = number;
        else if (name == "--shop-cookies") ok = integer(0, 100000), options.shop_cookies = static_cast<int>(number);
        else if (name == "--retry-after-s") ok = integer(0, 3600), options.retry_after_s = static_cast<int>(number);
        else if (name == "--company-pages-unavailable")
            ok = integer(0, 1), options.company_pages_unavailable = number == 1;
        else {
            // Anything neither in kRates nor in this chain is refused rather than skipped.
            error = "unknown option " + name;
            return false;
        }
        if (!ok) {
            error = "bad value for " + name + ": " + std::string(value);
            return false;
        }
    }
    return true;
}

// Emits each named field as a name followed by its decimal text, and then every kRates entry, so
// the list always has even length and passes the parser's pairing check.
std::vector<std::string> demo_site_arguments(const DemoSiteOptions& options) {
    std::vector<std::string> args = {
        "--port",         std::to_string(options.port),          "--seed",       std::to_string(options.seed),
        "--companies",    std::to_string(options.companies),     "--latency-ms", std::to_string(options.latency_ms),
        "--stall-ms",     std::to_string(options.stall_ms),      "--threads",    std::to_string(options.threads),
        "--keep-alive-s", std::to_string(options.keep_alive_s),  "--fault-attempts", std::to_string(options.fault_attempts),
        "--huge-body-bytes", std::to_string(options.huge_body_bytes),
        "--hostile-bytes", std::to_string(options.hostile_bytes),
        "--shop-cookies", std::to_string(options.shop_cookies),
        "--retry-after-s", std::to_string(options.retry_after_s),
        "--company-pages-unavailable", options.company_pages_unavailable ? "1" : "0",
    };
    for (const RateOption& r : kRates) {
        char text[32];
        // %.17g gives enough significant digits for strtod to read back the same double; for
        // example, 0.1 becomes "0.10000000000000001". The 32 bytes hold the longest such text.
        std::snprintf(text, sizeof text, "%.17g", options.faults.*r.rate);
        args.push_back(r.name);
        args.push_back(text);
    }
    return args;
}

}  // namespace lanyi
