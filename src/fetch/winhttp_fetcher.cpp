/*
 * Runs one fetch over WinHTTP on the caller's thread. The request goes through its encoded record
 * and back. A session for its proxy route comes from the shared Engine. Each hop's header lines
 * are built with cookies lent from the jar, then a WinHttpExchange is started and the caller waits
 * in a ReplySlot until its deadline. Transport failures are sent again after a back-off, and
 * redirects are followed to allowed hosts. Every wait, including a back-off pause, is entered with
 * the Engine before it starts and left after it ends, so abort() can fulfil it at once.
 */
#include "fetch/winhttp_fetcher.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "fetch/cookie_engine.h"
#include "fetch/cookie_jar.h"
#include "fetch/fetch_failures.h"
#include "fetch/fetch_limits.h"
#include "fetch/handoff.h"
#include "fetch/http_url.h"
#include "fetch/reply_slot.h"
#include "fetch/request_headers.h"
#include "fetch/url.h"
#include "fetch/winhttp_exchange.h"
#include "text/ascii.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

using SteadyClock = std::chrono::steady_clock;
using Deadline = ReplySlot::Deadline;

// In the ANSI code page each byte yields at most one wide character, so a buffer of bytes.size()
// always suffices. A conversion that fails returns 0 and leaves the empty string.
std::wstring ansi_to_wide(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::wstring out(bytes.size(), L'\0');
    const int made = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                         static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(made > 0 ? made : 0));
    return out;
}

// The status code of a raw header block ("HTTP/1.1 302 Found ..."), or 0.
int status_code(std::string_view headers) {
    // Reads the three characters after the first space: in "HTTP/1.1 302 Found" the space is at 8,
    // digits 9 to 11 give 302. The size check makes sure all three exist, and any non-digit gives
    // 0.
    const std::size_t space = headers.find(' ');
    if (space == std::string_view::npos || headers.size() < space + 4) return 0;
    int code = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (headers[i] < '0' || headers[i] > '9') return 0;
        code = code * 10 + (headers[i] - '0');
    }
    return code;
}

// The value of the first header line named `name` (with ":").
std::optional<std::string_view> header_value(std::string_view headers, std::string_view name) {
    // The value keeps its leading spaces: "Location: /a" asked as "location:" yields " /a". It is
    // a view into `headers`, so it lives only as long as their storage.
    while (!headers.empty()) {
        const std::size_t lf = headers.find('\n');
        std::string_view line = headers.substr(0, lf);
        headers = lf == std::string_view::npos ? std::string_view() : headers.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (starts_with_ignoring_ascii_case(line, name)) return line.substr(name.size());
    }
    return std::nullopt;
}

long long unix_now() { return static_cast<long long>(std::time(nullptr)); }

CookieOrigin origin_of(const HttpUrl& url) {
    // The cookie path is the target up to its query: "/a/b?x=1" gives "/a/b", and a target without
    // "?" is kept whole.
    return {url.host, url.target.substr(0, url.target.find('?')), url.scheme == "https"};
}

}  // namespace

// What the fetcher's callers share: the sessions (one per proxy route), the
// cookie jar, the route and site settings, and the waits abort() must end.
// Held by the fetcher and by every running fetch.
class WinHttpFetcher::Engine {
public:
    explicit Engine(SiteHosts site) : site(std::move(site)) {}
    // Closes each session this engine opened. The exchanges' status callback reports their own
    // closing through it.
    ~Engine() {
        for (auto& [route, session] : sessions_) WinHttpCloseHandle(session);
    }

    // The asynchronous session for a proxy route ("" for direct), opened on
    // first use; null when WinHTTP refuses it.
    HINTERNET session_for(const std::string& proxy) {
        // A session is cached per route string only once it opens and takes the callback. A
        // refused one is not kept, so a later fetch tries again. HANDLES among the flags is what
        // delivers HANDLE_CLOSING, on which each exchange frees its holder.
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(proxy);
        if (found != sessions_.end()) return found->second;
        const std::wstring agent = ansi_to_wide(kUserAgent);
        const std::wstring route = ansi_to_wide(proxy);
        HINTERNET session = proxy.empty()
                                ? WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC)
                                : WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, route.c_str(),
                                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        if (!session) return nullptr;
        if (WinHttpSetStatusCallback(session, &WinHttpExchange::on_status,
                                     WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK) {
            WinHttpCloseHandle(session);
            return nullptr;
        }
        sessions_.emplace(proxy, session);
        return session;
    }

    void set_default_proxy(std::string proxy) {
        std::lock_guard lock(mutex_);
        default_proxy_ = std::move(proxy);
    }
    std::string default_proxy() const {
        std::lock_guard lock(mutex_);
        return default_proxy_;
    }

    CookieJar::Lines lend_cookies(const std::string& host) const {
        std::lock_guard lock(cookies_mutex_);
        return cookies_.lines_for(host);
    }
    // The views point into `held`, which the caller keeps alive for the call. They are built
    // before the lock so the copy happens outside it.
    void file_cookies(const CookieJar::Lines& held, const CookieJar::Lines& lent) {
        std::vector<std::string_view> views(held.begin(), held.end());
        std::lock_guard lock(cookies_mutex_);
        cookies_.file(views, lent);
    }

    // A slot abort() will fulfil; none when the fetcher is aborted already.
    std::optional<std::uint64_t> enter(const std::shared_ptr<ReplySlot>& slot) {
        // The aborted_ check and the insertion share waits_mutex_ with abort(). A slot is
        // therefore either seen by abort() or refused here, and never registered unseen after it.
        std::lock_guard lock(waits_mutex_);
        if (aborted_) return std::nullopt;
        const std::uint64_t id = next_wait_++;
        waits_.emplace(id, slot);
        return id;
    }
    void leave(std::uint64_t id) {
        std::lock_guard lock(waits_mutex_);
        waits_.erase(id);
    }
    // Slots are copied out under the lock and fulfilled outside it. Waking a waiter makes it call
    // leave(), which takes the same lock.
    void abort() {
        std::vector<std::shared_ptr<ReplySlot>> woken;
        {
            std::lock_guard lock(waits_mutex_);
            aborted_ = true;
            for (auto& [id, slot] : waits_) woken.push_back(slot);
        }
        for (auto& slot : woken) slot->fulfil({});
    }
    bool aborted() const { return aborted_.load(); }

    const SiteHosts site;  // read-only once built
    std::atomic<std::int64_t> retried{0};

private:
    mutable std::mutex mutex_;
    std::map<std::string, HINTERNET> sessions_;
    std::string default_proxy_;

    mutable std::mutex cookies_mutex_;
    CookieJar cookies_;

    std::mutex waits_mutex_;
    std::atomic<bool> aborted_{false};
    std::uint64_t next_wait_ = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<ReplySlot>> waits_;
};

namespace {

// One request as it goes on the wire, hop after hop.
struct Hop {
    HttpUrl url;
    HttpVerb verb = HttpVerb::Get;
    GbkText post_data;
};

struct HopResult {
    ExchangeEnd end = ExchangeEnd::Failed;
    ReplyRecord reply;
};

}  // namespace

WinHttpFetcher::WinHttpFetcher(SiteHosts site) : engine_(std::make_shared<Engine>(std::move(site))) {}

WinHttpFetcher::~WinHttpFetcher() { abort(); }

void WinHttpFetcher::set_default_proxy(const std::string& host_port) {
    engine_->set_default_proxy(proxy_host_port(GbkText(host_port)));
}

void WinHttpFetcher::abort() { engine_->abort(); }

FetchStats WinHttpFetcher::stats() const { return FetchStats{requests_.load(), failed_.load(), engine_->retried.load()}; }

FetchResult WinHttpFetcher::fetch(const FetchRequest& request) {
    // Every call counts in requests_, each failure once more in failed_. fail() turns any reason
    // into kFetchStopped when the fetcher is aborted by then.
    const auto started = SteadyClock::now();
    requests_.fetch_add(1, std::memory_order_relaxed);
    FetchResult result;
    auto fail = [&](std::string why) {
        failed_.fetch_add(1, std::memory_order_relaxed);
        FetchResult failed;
        failed.failure = engine_->aborted() ? std::string(kFetchStopped) : std::move(why);
        return failed;
    };
    if (engine_->aborted()) return fail(kFetchStopped);

    Deadline deadline;
    // A timeout of 0 means the default, a negative one no deadline at all. For example, -1 leaves
    // `deadline` empty and each wait unbounded.
    const int seconds = request.timeout_seconds == 0 ? kDefaultFetchTimeoutSeconds : request.timeout_seconds;
    if (request.timeout_seconds >= 0) deadline = started + std::chrono::seconds(seconds);

    // The request goes through its record, as on every platform.
    FetchRequest routed = request;
    // A blank proxy takes the default current at this moment, so a later set_default_proxy()
    // leaves this fetch alone.
    if (gbk_is_blank(routed.proxy)) routed.proxy = GbkText(engine_->default_proxy());
    const RequestRecord record = decode_request_record(encode_request_record(routed).view());
    if (!record.has_magic()) return fail(kFetchCannotBeSent);
    const std::optional<HttpVerb> verb = parse_verb(record.verb);
    if (!verb) return fail(kFetchCannotBeSent);
    // http_url_for gives the empty string when host or port cannot name a server. A URL that does
    // not parse fails the fetch before anything is sent.
    std::optional<HttpUrl> first = parse_http_url(http_url_for(record.url));
    if (!first) return fail(kFetchCannotBeSent);
    HINTERNET session = engine_->session_for(proxy_host_port(record.proxy));
    if (!session) return fail("the network could not be set up");
    // "host" or "host:port" as the request named it.
    const std::string own_host = url_host(record.url, kUrlKeepPort).str();

    // Sends one hop, sending it again after a transport failure; the reply
    // of its last attempt, or how it ended without one (Pending: no answer
    // before the deadline or the fetcher's abort).
    auto exchange_hop = [&](const Hop& hop) -> HopResult {
        // Headers are built per hop from the record's own URL and extra lines, with the hop's verb
        // and body, so a redirect turned into a GET loses its POST headers.
        GbkText headers = build_request_headers(record.extra_headers, record.url, hop.verb, hop.post_data);
        headers = headers + basic_authorization(headers, record.user_name, record.password);
        const CookieOrigin origin = origin_of(hop.url);
        const CookieJar::Lines lent = engine_->lend_cookies(hop.url.host);
        const std::string cookie_line = cookie_line_for(lent, origin, unix_now());
        std::string lines;
        for (std::string_view line : request_header_lines(headers.view())) {
            lines.append(line);
            lines += "\r\n";
        }
        if (!cookie_line.empty()) lines += "Cookie: " + cookie_line + "\r\n";

        // Pending here stands for no answer before the deadline or abort.
        const HopResult no_answer{ExchangeEnd::Pending, {}};
        WinHttpExchange::Request wire{session, hop.url, hop.verb == HttpVerb::Post, ansi_to_wide(lines),
                                      hop.post_data.str(), deadline};
        // Each attempt has its own slot, registered before start(), so abort() wakes it. When
        // start() returns null, the slot already holds the empty reply and end stays Failed. The
        // exchange is closed whether or not it ended, and only then is its end read.
        for (int retries = 0;; ++retries) {
            auto slot = std::make_shared<ReplySlot>();
            const std::optional<std::uint64_t> wait = engine_->enter(slot);
            if (!wait) return no_answer;
            std::shared_ptr<WinHttpExchange> exchange = WinHttpExchange::start(wire, slot);
            std::optional<ByteBuffer> reply = slot->wait(deadline);
            engine_->leave(*wait);
            ExchangeEnd end = ExchangeEnd::Failed;
            if (exchange) {
                exchange->close();
                if (reply) end = exchange->end();
            }
            if (!reply || engine_->aborted()) return no_answer;
            // Set-Cookie lines are applied to a copy of the lent lines. Filing then sets these
            // against the lent ones under the jar's lock.
            if (end == ExchangeEnd::Answered) {
                HopResult answered{end, decode_reply_record(reply->view())};
                CookieJar::Lines held = lent;
                apply_set_cookies(held, answered.reply.raw_headers.view(), origin, unix_now());
                engine_->file_cookies(held, lent);
                return answered;
            }
            // NotConnected is sent again for any verb, BrokenOff only for a GET. TooLarge and
            // Failed never are, and neither is any end once kMaxRetries attempts have gone again.
            const bool again = end == ExchangeEnd::NotConnected || (end == ExchangeEnd::BrokenOff && hop.verb == HttpVerb::Get);
            if (!again || retries >= kMaxRetries) return {end, {}};
            // Sent again only when the back-off ends before the deadline;
            // abort() ends the back-off too.
            const auto due = SteadyClock::now() + kRetryBackoff[retries];
            // A back-off that would reach the deadline ends the hop with the last failure instead
            // of a timeout.
            if (deadline && due >= *deadline) return {end, {}};
            auto pause = std::make_shared<ReplySlot>();
            const std::optional<std::uint64_t> paused = engine_->enter(pause);
            if (!paused) return no_answer;
            // The pause is a slot nobody fulfils but abort(): waiting to `due` returns nothing,
            // and a value means the fetcher was aborted.
            const bool interrupted = pause->wait(due).has_value();
            engine_->leave(*paused);
            if (interrupted) return no_answer;
            engine_->retried.fetch_add(1);
        }
    };

    // Only a POST carries the record's post data into its first hop.
    Hop hop{*first, *verb, *verb == HttpVerb::Post ? record.post_data : GbkText()};
    for (int redirects = 0;; ++redirects) {
        HopResult done = exchange_hop(hop);
        switch (done.end) {
            case ExchangeEnd::Answered: break;
            // Pending is a timeout only when there was a deadline. Without one, only abort() can
            // have ended the wait.
            case ExchangeEnd::Pending: return fail(deadline ? fetch_timed_out(seconds) : std::string(kFetchStopped));
            case ExchangeEnd::NotConnected: return fail("Couldn't connect to server");
            case ExchangeEnd::BrokenOff: return fail("Failure when receiving data from the peer");
            case ExchangeEnd::TooLarge: return fail(kFetchTooLarge);
            case ExchangeEnd::Failed: return fail("the exchange with the server failed");
        }
        const std::string_view headers = done.reply.raw_headers.view();
        const int status = status_code(headers);
        const std::optional<std::string_view> location = header_value(headers, "location:");
        // A 3xx other than 304 is followed only with a Location line. A 3xx without one, or a 304,
        // is returned as the result.
        if (status >= 300 && status < 400 && status != 304 && location) {
            const std::optional<HttpUrl> next = follow_location(hop.url, *location);
            // The check follows a redirect response, so at most kMaxRedirects redirects are
            // followed, and the next one fails the fetch.
            if (redirects >= kMaxRedirects) return fail("Number of redirects hit maximum amount");
            if (!next) return fail(kFetchRedirectUnusable);
            // The target's origin must match the host and port the fetch first asked, or be among
            // the site's hosts. This is checked before any hop is sent there.
            if (!SiteHosts::same_host(own_host, next->origin()) && !engine_->site.contains(next->origin()))
                return fail(kFetchRedirectOffSite);
            // As libcurl does: a POST answered by 301, 302 or 303 goes on as a GET.
            if (status != 307 && status != 308) {
                hop.verb = HttpVerb::Get;
                hop.post_data = GbkText();
            }
            hop.url = *next;
            continue;
        }
        // Raw headers are returned only when asked, taken from the last hop's reply.
        result.body = std::move(done.reply.body);
        if (request.want_raw_headers) result.raw_headers = std::move(done.reply.raw_headers);
        return result;
    }
}

}  // namespace lanyi
