// Reading a response's raw header block (FetchResult::raw_headers): the
// status code and a header's value. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fetch/fetch.h"

namespace lanyi {

// The code of the status line "HTTP/x y ..." that opens the block; 0 when
// there is none (a failed fetch).
int reply_status(std::string_view raw_headers);

// The value of the first header of that name (any letter case), trimmed;
// nothing when absent.
std::optional<std::string_view> reply_header(std::string_view raw_headers, std::string_view name);

// Why a fetch made with want_raw_headers gave no page: "HTTP n" for a status
// of 400 or more, the fetch's own reason (or "no answer") for an empty body
// without one; empty when it gave a page.
std::string fetch_failure(const FetchResult& result);

// Retry-After as a number of seconds (its delta-seconds form); nothing when
// absent or in any other form. Values past a day count as a day.
std::optional<int> retry_after_seconds(std::string_view raw_headers);

}  // namespace lanyi
