#include "fetch/curl_transfer.h"

#include <charconv>

#include "fetch/fetch_failures.h"
#include "fetch/request_headers.h"
#include "fetch/url.h"
#include "text/ascii.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// libcurl takes at most this many Set-Cookie lines from a response, and a
// handle that has just read that many drops every cookie loaded into it
// until its next transfer starts: the cookies lent to that transfer would
// be lost, and the jar's copies with them. The lines of all responses of a
// transfer are counted, to be safe.
constexpr int kCurlSetCookieLimit = 50;

std::string_view trim_header_value(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::unique_ptr<CurlTransfer> CurlTransfer::create(const RequestRecord& record, const CookieJar& cookies,
                                                   const SiteHosts& site, CURL* spare) {
    std::unique_ptr<CurlTransfer> transfer(new CurlTransfer);
    transfer->easy_ = spare;  // owned from here, whatever setup() makes of it
    transfer->site_ = &site;
    if (!transfer->setup(record, cookies)) return nullptr;
    return transfer;
}

CurlTransfer::~CurlTransfer() {
    if (easy_) curl_easy_cleanup(easy_);
    curl_slist_free_all(header_lines_);
}

CURL* CurlTransfer::release_easy() {
    CURL* easy = easy_;
    easy_ = nullptr;
    if (easy && set_cookie_lines_ >= kCurlSetCookieLimit) {
        curl_easy_cleanup(easy);
        return nullptr;
    }
    if (easy) curl_easy_reset(easy);
    return easy;
}

bool CurlTransfer::setup(const RequestRecord& record, const CookieJar& cookies) {
    if (!record.has_magic()) return false;
    std::optional<HttpVerb> verb = parse_verb(record.verb);
    if (!verb) return false;
    verb_ = *verb;
    url_ = http_url_for(record.url);
    if (url_.empty()) return false;
    current_url_ = url_;
    own_host_ = url_host(record.url, kUrlKeepPort).str();

    GbkText text = build_request_headers(record.extra_headers, record.url, *verb, record.post_data);
    for (std::string_view line : request_header_lines(text.view())) {
        curl_slist* grown = curl_slist_append(header_lines_, std::string(line).c_str());
        if (!grown) return false;
        header_lines_ = grown;
    }
    // No "Expect: 100-continue" pause before a POST body.
    curl_slist* grown = curl_slist_append(header_lines_, "Expect:");
    if (!grown) return false;
    header_lines_ = grown;

    const bool fresh_handle = easy_ == nullptr;
    if (fresh_handle) easy_ = curl_easy_init();
    if (!easy_) return false;
    proxy_ = proxy_host_port(record.proxy);
    if (!proxy_.empty()) proxy_ = "http://" + proxy_;
    user_name_ = unless_blank(record.user_name);
    password_ = unless_blank(record.password);
    post_data_ = record.post_data.str();

    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK; };
    set(CURLOPT_URL, url_.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_USERAGENT, kUserAgent.data());
    set(CURLOPT_HTTPHEADER, header_lines_);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    bool cookies_ok = true;
    lent_cookies_ = cookies.lend(easy_, url_host(record.url).view(), fresh_handle, cookies_ok);
    ok = ok && cookies_ok;
    // An empty proxy also keeps libcurl from taking one from the environment.
    set(CURLOPT_PROXY, proxy_.c_str());
    if (!user_name_.empty()) set(CURLOPT_USERNAME, user_name_.c_str());
    if (!password_.empty()) set(CURLOPT_PASSWORD, password_.c_str());
    set(CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    // A declared length over the limit fails before any body byte is read;
    // the write callback stops the others.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    if (*verb == HttpVerb::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE, static_cast<long>(post_data_.size()));
        set(CURLOPT_POSTFIELDS, post_data_.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    return ok;
}

std::size_t CurlTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    const std::size_t bytes = size * count;
    // Returning less than was handed over aborts the transfer at once.
    if (bytes > kMaxBodyBytes - transfer->body_.size()) return 0;
    transfer->body_.append(data, bytes);
    return bytes;
}

std::size_t CurlTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<CurlTransfer*>(self);
    std::string_view line(data, size * count);
    // Each response (a redirect, an interim 100, the final one) starts with
    // its status line; only the last block is kept.
    if (line.substr(0, 5) == "HTTP/") transfer->headers_.clear();
    if (line.size() > kMaxHeaderBytes - transfer->headers_.size()) return 0;
    transfer->headers_.append(line);
    return transfer->read_header_line(line) ? size * count : 0;
}

bool CurlTransfer::read_header_line(std::string_view line) {
    if (line.substr(0, 5) == "HTTP/") {
        // "HTTP/1.1 302 Found"
        status_ = 0;
        location_.clear();
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos) std::from_chars(line.data() + space + 1, line.data() + line.size(), status_);
    } else if (starts_with_ignoring_ascii_case(line, "set-cookie:")) {
        ++set_cookie_lines_;
    } else if (starts_with_ignoring_ascii_case(line, "location:")) {
        if (location_.empty()) location_ = trim_header_value(line.substr(9));
    } else if (line == "\r\n" || line == "\n") {
        // The end of a header block: libcurl follows a 3xx's first Location.
        if (status_ >= 300 && status_ < 400 && !location_.empty()) return may_follow(location_);
    }
    return true;
}

bool CurlTransfer::may_follow(std::string_view location) {
    std::string to;
    UrlOrigin origin;
    if (!resolve_redirect(current_url_, location, to, origin)) {
        refused_ = kFetchRedirectUnusable;
        return false;
    }
    if (!SiteHosts::same_host(own_host_, origin) && !site_->contains(origin)) {
        refused_ = kFetchRedirectOffSite;
        return false;
    }
    current_url_ = std::move(to);
    return true;
}

bool CurlTransfer::worth_retrying(CURLcode result) const {
    switch (result) {
    case CURLE_COULDNT_CONNECT:
        return true;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return verb_ == HttpVerb::Get;
    default:
        return false;
    }
}

ByteBuffer CurlTransfer::reply(CURLcode result) {
    switch (result) {
        case CURLE_OK: return encode_reply_record_moving(GbkText(headers_), std::move(body_));
        // Only the size limits and a refused redirect make the body and
        // header callbacks refuse data.
        case CURLE_WRITE_ERROR:
            return encode_failure_record(refused_ ? refused_ : kFetchTooLarge);
        case CURLE_FILESIZE_EXCEEDED: return encode_failure_record(kFetchTooLarge);
        default: return encode_failure_record(curl_easy_strerror(result));
    }
}

}  // namespace lanyi
