// HttpFetcher: the PageFetcher that speaks HTTP over the platform's client,
// libcurl (fetch/curl_fetcher.h) or WinHTTP (fetch/winhttp_fetcher.h). The
// one place that names the platform; everything above uses HttpFetcher.
#pragma once

#if defined(_WIN32)
#include "fetch/winhttp_fetcher.h"
namespace lanyi {
using HttpFetcher = WinHttpFetcher;
}
#else
#include "fetch/curl_fetcher.h"
namespace lanyi {
using HttpFetcher = CurlFetcher;
}
#endif
