/*
 * Does, for an HTTP client without a cookie engine, the cookie work libcurl does in a transfer, on
 * jar lines in libcurl's one-line form. Each held line is parsed into a Cookie whenever it is used
 * and written back with Cookie::line, so the jar stays text between calls. cookie_line_for filters
 * held cookies by expiry, domain, path and scheme and orders them by path length.
 * apply_set_cookies reads each Set-Cookie value through parse_set_cookie, which resolves the
 * attributes (Expires through parse_cookie_date), and then adds, replaces or removes the matching
 * held line. The caller supplies the current time in seconds since the epoch.
 */
#include "fetch/cookie_engine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "text/ascii.h"

namespace lanyi {

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// Strips only spaces and tabs, from both ends.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One cookie, read from a jar line or a Set-Cookie value; an `expires` of 0 marks a session
// cookie.
struct Cookie {
    std::string domain;  // lower case, no leading dot
    bool subdomains = false;
    std::string path;
    bool secure = false;
    bool http_only = false;
    long long expires = 0;
    std::string name;
    std::string value;

    // Cookie sid=1 for a.test, reaching subdomains, HttpOnly, path /, not secure and with no
    // expiry, gives "#HttpOnly_.a.test", "TRUE", "/", "FALSE", "0", "sid" and "1", joined by tabs.
    std::string line() const {
        std::string out = http_only ? std::string(kHttpOnlyPrefix) : std::string();
        if (subdomains) out += '.';
        out += domain + '\t' + (subdomains ? "TRUE" : "FALSE") + '\t' + path + '\t' + (secure ? "TRUE" : "FALSE") +
               '\t' + std::to_string(expires) + '\t' + name + '\t' + value;
        return out;
    }
};

// Six tabs are needed, and the seventh field is the rest of the line. Lines with fewer tabs, such
// as comments or blank lines, give no cookie.
std::optional<Cookie> parse_line(std::string_view line) {
    std::string_view field[7];
    for (int i = 0; i < 6; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        field[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    field[6] = line;
    Cookie cookie;
    std::string_view domain = field[0];
    if (domain.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        cookie.http_only = true;
        domain.remove_prefix(kHttpOnlyPrefix.size());
    }
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    cookie.domain = lower_ascii(domain);
    cookie.subdomains = field[1] == "TRUE";
    cookie.path = std::string(field[2]);
    cookie.secure = field[3] == "TRUE";
    // An expiry that does not parse leaves 0, which makes the cookie a session cookie.
    std::from_chars(field[4].data(), field[4].data() + field[4].size(), cookie.expires);
    cookie.name = std::string(field[5]);
    cookie.value = std::string(field[6]);
    return cookie;
}

bool domain_matches(const Cookie& cookie, std::string_view host) {
    if (host == cookie.domain) return true;
    return cookie.subdomains && host.size() > cookie.domain.size() &&
           host.substr(host.size() - cookie.domain.size()) == cookie.domain &&
           host[host.size() - cookie.domain.size() - 1] == '.';
}

// Cookie path /docs matches /docs and /docs/x but not /docsx; a cookie path ending in '/' matches
// anything under it.
bool path_matches(std::string_view cookie_path, std::string_view path) {
    if (path.substr(0, cookie_path.size()) != cookie_path) return false;
    return path.size() == cookie_path.size() || cookie_path.back() == '/' || path[cookie_path.size()] == '/';
}

// The directory of a request path, the default path of a cookie it sets.
std::string default_path(std::string_view path) {
    // /a/b/c gives /a/b. /a, an empty path, or a path not starting with '/' gives /.
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash == 0 || slash == std::string_view::npos) return "/";
    return std::string(path.substr(0, slash));
}

bool is_ip_address(std::string_view host) {
    // A host of only digits and dots, the dotted IPv4 form, counts as an address.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// One Set-Cookie value as a cookie; none when it is to be ignored.
std::optional<Cookie> parse_set_cookie(std::string_view text, const CookieOrigin& origin, long long now) {
    // The name=value pair ends at the first ';', and a pair without '=' drops the whole cookie.
    std::string_view pair = text.substr(0, text.find(';'));
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    Cookie cookie;
    cookie.name = std::string(trim(pair.substr(0, equals)));
    cookie.value = std::string(trim(pair.substr(equals + 1)));
    // A tab would split the stored line into extra fields, so a name or value holding one is
    // rejected, as is an empty name.
    if (cookie.name.empty() || cookie.name.find('\t') != std::string::npos ||
        cookie.value.find('\t') != std::string::npos)
        return std::nullopt;
    // Without a Domain attribute the cookie is host-only: the origin's own host, subdomains off,
    // and the directory of the request path.
    cookie.domain = origin.host;
    cookie.path = default_path(origin.path);

    std::optional<long long> max_age, expires;
    std::string_view attributes =
        text.size() > pair.size() ? text.substr(pair.size() + 1) : std::string_view();
    // Attributes split at each ';' and are named without regard to case, and unknown ones are
    // ignored. A later valid Domain, Path or Max-Age replaces an earlier one, and a later Expires
    // replaces an earlier one even when it cannot be read.
    while (!attributes.empty()) {
        const std::size_t semicolon = attributes.find(';');
        std::string_view attribute = attributes.substr(0, semicolon);
        attributes = semicolon == std::string_view::npos ? std::string_view() : attributes.substr(semicolon + 1);
        const std::size_t eq = attribute.find('=');
        const std::string_view key = trim(attribute.substr(0, eq));
        const std::string_view value = eq == std::string_view::npos ? std::string_view() : trim(attribute.substr(eq + 1));
        if (equal_ignoring_ascii_case(key, "domain")) {
            std::string_view domain = value;
            while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
            // A Domain of only dots is skipped, which leaves the cookie host-only.
            if (domain.empty()) continue;
            const std::string name = lower_ascii(domain);
            Cookie probe;
            probe.domain = name;
            probe.subdomains = true;
            // The origin must lie within the domain, and a bare top-level
            // name or an address reaches no other host.
            if (!domain_matches(probe, origin.host)) return std::nullopt;
            if (name != origin.host && (name.find('.') == std::string::npos || is_ip_address(origin.host)))
                return std::nullopt;
            cookie.domain = name;
            cookie.subdomains = true;
        } else if (equal_ignoring_ascii_case(key, "path")) {
            // A Path that does not start with '/' leaves the default path.
            if (!value.empty() && value.front() == '/') cookie.path = std::string(value);
        } else if (equal_ignoring_ascii_case(key, "secure")) {
            cookie.secure = true;
        } else if (equal_ignoring_ascii_case(key, "httponly")) {
            cookie.http_only = true;
        } else if (equal_ignoring_ascii_case(key, "max-age")) {
            long long seconds = 0;
            const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            // Max-Age must be a whole integer, and a sign is allowed; a value with trailing text
            // is ignored.
            if (error == std::errc() && stop == value.data() + value.size()) max_age = seconds;
        } else if (equal_ignoring_ascii_case(key, "expires")) {
            expires = parse_cookie_date(value);
        }
    }
    if (cookie.secure && !origin.secure) return std::nullopt;
    // An expiry at or before now removes the cookie; 1 keeps that meaning
    // in the line (0 would make it a session cookie).
    if (max_age) cookie.expires = *max_age <= 0 ? 1 : now + *max_age;
    else if (expires) cookie.expires = std::max<long long>(*expires, 1);
    // Max-Age wins over Expires whatever their order: with now at 1000, Max-Age=60 gives 1060 and
    // Max-Age=0 gives 1. With neither, expires stays 0, a session cookie.
    return cookie;
}

// A held cookie is replaced when name, path, domain and subdomain flag all match, so a host-only
// cookie and a domain cookie of the same name are kept apart.
bool same_cookie(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.path == b.path && a.domain == b.domain && a.subdomains == b.subdomains;
}

}  // namespace

std::string cookie_line_for(const CookieJar::Lines& held, const CookieOrigin& origin, long long now) {
    std::vector<Cookie> sent;
    for (const std::string& line : held) {
        std::optional<Cookie> cookie = parse_line(line);
        // Unreadable lines are skipped. A cookie whose nonzero expiry is at or before now is not
        // sent, though it stays in the jar.
        if (!cookie || (cookie->expires != 0 && cookie->expires <= now)) continue;
        if (!domain_matches(*cookie, origin.host) || !path_matches(cookie->path, origin.path)) continue;
        if (cookie->secure && !origin.secure) continue;
        sent.push_back(std::move(*cookie));
    }
    // stable_sort keeps jar order among equal path lengths. For /docs/x, a=1 on / and b=2 on /docs
    // give "b=2; a=1".
    std::stable_sort(sent.begin(), sent.end(),
                     [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
    std::string out;
    for (const Cookie& cookie : sent) {
        if (!out.empty()) out += "; ";
        out += cookie.name + "=" + cookie.value;
    }
    return out;
}

void apply_set_cookies(CookieJar::Lines& held, std::string_view raw_headers, const CookieOrigin& origin,
                       long long now) {
    constexpr std::string_view kName = "set-cookie:";
    int lines = 0;
    // Every Set-Cookie line counts toward the cap, including ones parse_set_cookie then ignores.
    while (!raw_headers.empty() && lines < kMaxSetCookieLines) {
        const std::size_t lf = raw_headers.find('\n');
        std::string_view line = raw_headers.substr(0, lf);
        raw_headers = lf == std::string_view::npos ? std::string_view() : raw_headers.substr(lf + 1);
        // Lines end at LF, with an optional CR before it. The header name is matched without
        // regard to case and must be followed directly by ':'.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!starts_with_ignoring_ascii_case(line, kName)) continue;
        ++lines;
        std::optional<Cookie> cookie = parse_set_cookie(trim(line.substr(kName.size())), origin, now);
        if (!cookie) continue;
        // Each held line is parsed again to find one of the same identity; only the first such
        // line is replaced or removed.
        auto same = std::find_if(held.begin(), held.end(), [&](const std::string& kept) {
            std::optional<Cookie> other = parse_line(kept);
            return other && same_cookie(*other, *cookie);
        });
        // A cookie that is already expired deletes its match and is never added.
        const bool expired = cookie->expires != 0 && cookie->expires <= now;
        if (same != held.end()) {
            if (expired)
                held.erase(same);
            else
                *same = cookie->line();
        } else if (!expired) {
            held.push_back(cookie->line());
        }
    }
}

std::optional<long long> parse_cookie_date(std::string_view date) {
    static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                   "jul", "aug", "sep", "oct", "nov", "dec"};
    // -1 marks a field not yet found.
    int day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1;
    // Everything but letters, digits and ':' separates tokens, so commas, spaces and the dashes of
    // the older form all split the date.
    auto is_delimiter = [](char c) {
        return !(std::isalnum(static_cast<unsigned char>(c)) || c == ':');
    };
    while (!date.empty()) {
        while (!date.empty() && is_delimiter(date.front())) date.remove_prefix(1);
        std::size_t end = 0;
        while (end < date.size() && !is_delimiter(date[end])) ++end;
        const std::string_view token = date.substr(0, end);
        date.remove_prefix(end);
        if (token.empty()) continue;
        auto number = [](std::string_view digits, int& out) {
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
            return error == std::errc() && stop == digits.data() + digits.size();
        };
        // The first token with a ':' must be H:M:S with three numbers. Otherwise the fields are
        // reset, and a later token with a ':' may still be tried.
        if (hour < 0 && token.find(':') != std::string_view::npos) {
            const std::size_t c1 = token.find(':'), c2 = token.find(':', c1 + 1);
            if (c2 != std::string_view::npos && number(token.substr(0, c1), hour) &&
                number(token.substr(c1 + 1, c2 - c1 - 1), minute) && number(token.substr(c2 + 1), second))
                continue;
            hour = minute = second = -1;
            continue;
        }
        int value = 0;
        // A number of one or two digits is the day if none is set yet; otherwise a number of two
        // or four digits is the year. Tokens that start with a digit but are not all digits are
        // ignored.
        if (std::isdigit(static_cast<unsigned char>(token.front())) && number(token, value)) {
            if (day < 0 && token.size() <= 2) day = value;
            else if (year < 0 && (token.size() == 2 || token.size() == 4)) year = value;
            continue;
        }
        // A token of three or more characters is a month when its first three letters match one,
        // so "June" counts, while weekday names and GMT match none.
        if (month < 0 && token.size() >= 3)
            for (int m = 0; m < 12; ++m)
                if (equal_ignoring_ascii_case(token.substr(0, 3), kMonths[m])) month = m + 1;
    }
    // Two-digit years below 70 gain 2000, and those from 70 to 99 gain 1900.
    if (year >= 0 && year < 70) year += 2000;
    else if (year >= 70 && year < 100) year += 1900;
    if (day < 1 || day > 31 || month < 1 || year < 1601 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return std::nullopt;
    // Days since 1970-01-01 of the civil date.
    const int y = year - (month <= 2 ? 1 : 0);
    // The year is counted from March so that any leap day comes last. An era is 400 years of
    // 146097 days. With years below 1601 refused, y is never negative.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    // Day of the March-based year: for month 1, (153*10+2)/5 = 306, plus day - 1, so the first of
    // January is day 306 of the year that began the March before.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 719468 shifts the count so that the epoch's first day is 0.
    const long long days = static_cast<long long>(era) * 146097 + day_of_era - 719468;
    // The time-zone token is never read, so the time is taken as UTC.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace lanyi
