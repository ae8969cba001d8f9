#include "fetch/cookie_jar.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "text/ascii.h"

namespace lanyi {

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// The fields of one cookie line, as views into it.
struct CookieFields {
    std::string_view domain;      // without "#HttpOnly_" and leading dots
    std::string_view subdomains;  // "TRUE" or "FALSE"
    std::string_view path;
    std::string_view name;
    long long expires = 0;  // seconds since the epoch; 0 for a session cookie

    // A later cookie with the same domain, reach, path and name replaces it.
    bool same_cookie(const CookieFields& other) const {
        return name == other.name && path == other.path && subdomains == other.subdomains &&
               equal_ignoring_ascii_case(domain, other.domain);
    }
};

// False for a line that does not have the seven fields.
bool parse(std::string_view line, CookieFields& fields) {
    std::string_view field[6];
    for (std::string_view& f : field) {
        std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        f = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    std::string_view domain = field[0];
    if (domain.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) domain.remove_prefix(kHttpOnlyPrefix.size());
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    fields.domain = domain;
    fields.subdomains = field[1];
    fields.path = field[2];
    fields.expires = 0;
    std::from_chars(field[4].data(), field[4].data() + field[4].size(), fields.expires);
    fields.name = field[5];
    return true;
}

}  // namespace

CookieJar::Lines CookieJar::lines_for(std::string_view host) const {
    Lines lines;
    const std::string name = lower_ascii(host);
    CookieFields fields;
    for (std::string_view domain = name;;) {
        auto found = by_domain_.find(domain);
        if (found != by_domain_.end()) {
            for (Ages::iterator cookie : found->second) {
                const std::string& line = cookie->line;
                // A parent domain's host-only cookies are not this host's.
                if (domain.size() != name.size() && (!parse(line, fields) || fields.subdomains != "TRUE")) continue;
                lines.push_back(line);
            }
        }
        std::size_t dot = domain.find('.');
        if (dot == std::string_view::npos) break;
        domain.remove_prefix(dot + 1);
    }
    return lines;
}

void CookieJar::file(const std::vector<std::string_view>& held, const Lines& lent) {
    const long long now = static_cast<long long>(std::time(nullptr));
    std::vector<CookieFields> still_held;
    CookieFields fields, filed_fields;
    for (const std::string_view line : held) {
        // A cookie the server expired is only removed at the engine's next
        // lookup; here it counts as removed.
        if (!parse(line, fields) || (fields.expires != 0 && fields.expires <= now)) continue;
        still_held.push_back(fields);
        // Lent and unchanged: a value another transfer filed meanwhile stays,
        // and one evicted meanwhile stays out.
        if (std::find(lent.begin(), lent.end(), line) != lent.end()) continue;
        const std::string domain = lower_ascii(fields.domain);
        auto bucket = by_domain_.find(domain);
        if (bucket != by_domain_.end()) {
            Slots& slots = bucket->second;
            auto same = std::find_if(slots.begin(), slots.end(), [&](Ages::iterator filed) {
                return parse(filed->line, filed_fields) && filed_fields.same_cookie(fields);
            });
            if (same != slots.end()) {
                // A new value makes the cookie the newest.
                (*same)->line = line;
                by_age_.splice(by_age_.end(), by_age_, *same);
                std::rotate(same, same + 1, slots.end());
                continue;
            }
        }
        add(domain, line);
    }
    // Removed or expired during the transfer: dropped, unless another
    // transfer has filed a new value since.
    for (const std::string& line : lent) {
        if (!parse(line, fields)) continue;
        if (std::any_of(still_held.begin(), still_held.end(),
                        [&](const CookieFields& kept) { return kept.same_cookie(fields); }))
            continue;
        auto bucket = by_domain_.find(lower_ascii(fields.domain));
        if (bucket == by_domain_.end()) continue;
        auto filed = std::find_if(bucket->second.begin(), bucket->second.end(),
                                  [&](Ages::iterator cookie) { return cookie->line == line; });
        if (filed != bucket->second.end()) remove(*filed);
    }
}

void CookieJar::add(std::string_view domain, std::string_view line) {
    auto bucket = by_domain_.find(domain);
    if (bucket == by_domain_.end()) bucket = by_domain_.emplace(std::string(domain), Slots{}).first;
    by_age_.push_back(Filed{bucket->first, std::string(line)});
    bucket->second.push_back(std::prev(by_age_.end()));
    // Neither removal can empty this domain's list, so `bucket` stays valid.
    if (bucket->second.size() > kMaxCookiesPerDomain) remove(bucket->second.front());
    if (by_age_.size() > kMaxCookies) remove(by_age_.begin());
}

void CookieJar::remove(Ages::iterator cookie) {
    auto bucket = by_domain_.find(cookie->domain);
    Slots& slots = bucket->second;
    slots.erase(std::find(slots.begin(), slots.end(), cookie));
    if (slots.empty()) by_domain_.erase(bucket);
    by_age_.erase(cookie);
}

}  // namespace lanyi
