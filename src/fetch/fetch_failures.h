// Why a fetch has no answer (FetchResult::failure): the texts every page
// fetcher gives for the same cause, so that a run says the same on every
// platform.
#pragma once

#include <string>

namespace lanyi {

inline constexpr const char* kFetchStopped = "fetching was stopped";
inline constexpr const char* kFetchCannotBeSent = "the request cannot be sent (bad address or verb)";
inline constexpr const char* kFetchTooLarge = "the answer was larger than a fetch takes";
inline constexpr const char* kFetchRedirectOffSite = "a redirect off the site (to another host) was refused";
inline constexpr const char* kFetchRedirectUnusable = "a redirect to an address that cannot be fetched was refused";

// The request's whole time-out passed.
inline std::string fetch_timed_out(int seconds) { return "no answer within " + std::to_string(seconds) + " s"; }

}  // namespace lanyi
