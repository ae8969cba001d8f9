// The jar's hand-over to and from libcurl's own cookie engine.
#include <curl/curl.h>

#include "fetch/cookie_jar.h"

namespace lanyi {

CookieJar::Lines CookieJar::lend(CURL* easy, std::string_view host, bool fresh_handle, bool& ok) const {
    // Any cookie line turns the engine on (it stays on through
    // curl_easy_reset) and "ALL" then empties it, of an earlier transfer's
    // cookies too when the handle is used again. (CURLOPT_COOKIEFILE "" would
    // turn it on as well, but this libcurl leaks its file list at every reset.)
    ok = !fresh_handle ||
         curl_easy_setopt(easy, CURLOPT_COOKIELIST, "engine.invalid\tFALSE\t/\tFALSE\t0\ton\t1") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL") == CURLE_OK;
    Lines lent = lines_for(host);
    for (const std::string& line : lent) ok = ok && curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
    return lent;
}

void CookieJar::collect(CURL* easy, const Lines& lent) {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
    std::vector<std::string_view> held;  // views into the list: freed last
    for (curl_slist* item = list; item; item = item->next) held.emplace_back(item->data);
    file(held, lent);
    curl_slist_free_all(list);
}

}  // namespace lanyi
