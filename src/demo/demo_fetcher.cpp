/*
 * Answers a fetch in-process by putting the request URL into wire form and routing it through the
 * demo routes against the directory. Requests and failures are counted atomically. A stopped
 * fetcher, an unknown verb or an unsendable URL gives a failure with no body; otherwise the page
 * body, plus synthesized headers when asked for.
 */
#include "demo/demo_fetcher.h"

#include <string>

#include "demo/demo_routes.h"
#include "fetch/fetch_failures.h"
#include "fetch/request_headers.h"
#include "fetch/url.h"

namespace lanyi {

FetchResult DemoPageFetcher::fetch(const FetchRequest& request) {
    requests_.fetch_add(1, std::memory_order_relaxed);
    // The URL as an HTTP fetcher would put it on the wire, so the routes see
    // what the demo site sees.
    const std::string url = http_url_for(request.url);
    if (aborted_ || !parse_verb(request.verb) || url.empty()) {
        failed_.fetch_add(1, std::memory_order_relaxed);
        FetchResult failed;
        // When the fetcher is stopped and the request is also unsendable, the stopped code wins.
        failed.failure = aborted_ ? kFetchStopped : kFetchCannotBeSent;
        return failed;
    }
    DemoAnswer answer = demo_answer(directory_, demo_parse_target(url, ""));
    FetchResult result;
    if (request.want_raw_headers) {
        // Any status other than 200 or 404 is written as 500.
        const char* status = answer.status == 200 ? "200 OK" : answer.status == 404 ? "404 Not Found" : "500 Error";
        result.raw_headers = GbkText(std::string("HTTP/1.1 ") + status +
                                     "\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: " +
                                     std::to_string(answer.body.size()) + "\r\n\r\n");
    }
    result.body = ByteBuffer(std::move(answer.body));
    return result;
}

}  // namespace lanyi
