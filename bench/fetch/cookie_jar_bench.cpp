// The cookie jar's cost per request after a harvest of N companies whose
// pages each set two new 40-byte cookies on the shared shop domain (and one
// on their own host): lending a transfer its cookies, the transfer's cookie
// engine taking the new ones, and filing them. No network: the cookies reach
// the engine the way a response's would. The time per request should not
// grow with N.
#include <benchmark/benchmark.h>

#include <string>

#include "fetch/cookie_jar.h"

#include <curl/curl.h>

namespace lanyi {
namespace {

class CompanyPages {
public:
    CompanyPages() : easy_(curl_easy_init()) {}
    ~CompanyPages() { curl_easy_cleanup(easy_); }

    // One company page's transfer, on one easy handle used again as the
    // fetcher does.
    bool fetch(CookieJar& jar) {
        const std::string id = "c" + std::to_string(next_++);
        const std::string host = id + ".shop.lanyi.test";
        bool ok = false;
        CookieJar::Lines lent = jar.lend(easy_, host, fresh_, ok);
        fresh_ = false;
        const std::string value(40, 'v');
        for (const std::string& line :
             {host + "\tFALSE\t/\tFALSE\t0\tsession\t" + value,
              ".shop.lanyi.test\tTRUE\t/\tFALSE\t0\t" + id + "a\t" + value,
              ".shop.lanyi.test\tTRUE\t/\tFALSE\t0\t" + id + "b\t" + value})
            ok = ok && curl_easy_setopt(easy_, CURLOPT_COOKIELIST, line.c_str()) == CURLE_OK;
        jar.collect(easy_, lent);
        curl_easy_reset(easy_);
        return ok;
    }

private:
    CURL* easy_;
    bool fresh_ = true;
    int next_ = 0;
};

void BM_CookiesPerRequestAfterCompanies(benchmark::State& state) {
    CookieJar jar;
    CompanyPages pages;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        if (!pages.fetch(jar)) {
            state.SkipWithError("libcurl refused a cookie");
            return;
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(pages.fetch(jar));
    state.counters["cookies_kept"] = static_cast<double>(jar.size());
}

BENCHMARK(BM_CookiesPerRequestAfterCompanies)
    ->ArgName("companies")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lanyi
