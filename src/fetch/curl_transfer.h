// One HTTP transfer on a libcurl easy handle, built from a request record.
//
// Owned and used by the network thread alone: it owns the easy handle, the
// header list, the URL and post data it points libcurl at, and the buffers the
// response is read into, so dropping it mid-flight touches nobody else.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fetch/cookie_jar.h"
#include "fetch/fetch_limits.h"
#include "fetch/handoff.h"
#include "fetch/request_headers.h"
#include "fetch/site_hosts.h"

namespace lanyi {

class CurlTransfer {
public:
    // Null when the record cannot become a request (no magic, bad verb,
    // unusable host or port, or libcurl refuses an option): the fetch fails
    // and nothing is sent. The transfer starts with the cookies `cookies`
    // holds for the request's host; collect them back with lent_cookies().
    // It follows up to kMaxRedirects redirects, over http or https, to the
    // host it asked or to one of `site`'s hosts; a redirect anywhere else
    // ends it as a failure before anything is sent there. `site` must
    // outlive the transfer.
    // `spare` is an easy handle to use again (from release_easy()), or null
    // for a new one; the transfer takes it over either way.
    static std::unique_ptr<CurlTransfer> create(const RequestRecord& record, const CookieJar& cookies,
                                                const SiteHosts& site, CURL* spare = nullptr);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* easy() const { return easy_; }
    std::size_t body_bytes() const { return body_.size(); }
    const CookieJar::Lines& lent_cookies() const { return lent_cookies_; }

    // The easy handle with its options reset, for another transfer, or null
    // when it is not fit for one (it is then closed); the transfer must be
    // out of the multi handle. This transfer is done with.
    CURL* release_easy();

    // Whether a transfer that ended with `result` failed on the way (refused,
    // reset, cut short, an empty reply, a send or receive error) so that the
    // same request may well succeed when sent again. A POST is only sent
    // again when it never reached the server.
    bool worth_retrying(CURLcode result) const;

    // The reply record for a finished transfer: the raw header block of the
    // last response and the body, or a failure record saying why when
    // `result` is an error.
    // The body goes into the record: once only.
    ByteBuffer reply(CURLcode result);

private:
    CurlTransfer() = default;
    bool setup(const RequestRecord& record, const CookieJar& cookies);
    // False when the line ends a redirect that may not be followed.
    bool read_header_line(std::string_view line);
    bool may_follow(std::string_view location);

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);

    HttpVerb verb_ = HttpVerb::Get;
    CURL* easy_ = nullptr;
    curl_slist* header_lines_ = nullptr;
    std::string url_;
    std::string proxy_;
    std::string user_name_;
    std::string password_;
    std::string post_data_;
    std::string headers_;  // raw header block of the latest response
    std::string body_;
    CookieJar::Lines lent_cookies_;

    const SiteHosts* site_ = nullptr;
    std::string own_host_;     // "host" or "host:port" as the request named it
    std::string current_url_;  // of the response being read
    int status_ = 0;           // of the response being read
    std::string location_;     // its first Location header
    const char* refused_ = nullptr;  // why a redirect was not followed (the transfer then ends)
    int set_cookie_lines_ = 0;  // in all responses of the transfer
};

}  // namespace lanyi
