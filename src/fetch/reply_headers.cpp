/*
 * Reads a response's raw header block without copying it. reply_status takes the code from the
 * opening line, and reply_header takes a header's trimmed value by its name in any letter case, as
 * a view into the caller's text. fetch_failure builds its reason on reply_status, and
 * retry_after_seconds builds on reply_header.
 */
#include "fetch/reply_headers.h"

namespace lanyi {

namespace {

// One day in seconds. retry_after_seconds clamps to it after every digit, so the running value
// stays small and the next times-ten cannot overflow.
constexpr int kLongestRetryAfter = 24 * 60 * 60;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
        v.remove_suffix(1);
    return v;
}

}  // namespace

// Needs "HTTP/" at the very start and three digits right after the first space. "HTTP/1.1 404 Not
// Found" has its space at index 8 and gives 404, while "HTTP/1.1 40" is too short and gives 0.
int reply_status(std::string_view raw) {
    if (raw.substr(0, 5) != "HTTP/") return 0;
    const std::size_t space = raw.find(' ');
    if (space == std::string_view::npos || raw.size() < space + 4) return 0;
    int code = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (raw[i] < '0' || raw[i] > '9') return 0;
        code = code * 10 + (raw[i] - '0');
    }
    return code;
}

std::optional<std::string_view> reply_header(std::string_view raw, std::string_view name) {
    std::size_t at = raw.find('\n');
    while (at != std::string_view::npos && at + 1 < raw.size()) {
        const std::size_t start = at + 1;
        const std::size_t end = raw.find('\n', start);
        const std::string_view line = raw.substr(start, end == std::string_view::npos ? raw.size() - start : end - start);
        const std::size_t colon = line.find(':');
        // Name and value lose spaces and tabs around them, and the value also loses its trailing
        // CR, so "retry-after:  120\r" matches "Retry-After" and gives "120".
        if (colon != std::string_view::npos && same_name(trimmed(line.substr(0, colon)), name))
            return trimmed(line.substr(colon + 1));
        at = end;
    }
    return std::nullopt;
}

std::string fetch_failure(const FetchResult& result) {
    const int status = reply_status(result.raw_headers.view());
    if (result.body.empty()) {
        if (status >= 400) return "HTTP " + std::to_string(status) + ", no page";
        return result.failure.empty() ? "no answer" : result.failure;
    }
    if (status >= 400) return "HTTP " + std::to_string(status);
    return {};
}

std::optional<int> retry_after_seconds(std::string_view raw) {
    const auto value = reply_header(raw, "Retry-After");
    // Only plain digits count. "120" gives 120 and "999999" gives 86400, while an HTTP date or an
    // empty value gives nothing.
    if (!value || value->empty()) return std::nullopt;
    long long seconds = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        seconds = seconds * 10 + (c - '0');
        if (seconds > kLongestRetryAfter) seconds = kLongestRetryAfter;
    }
    return static_cast<int>(seconds);
}

}  // namespace lanyi
