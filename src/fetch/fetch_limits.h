// The limits every HTTP fetcher keeps, whatever client it drives.
#pragma once

#include <chrono>
#include <cstddef>
#include <iterator>

namespace lanyi {

// A response body past this many bytes ends the transfer with the empty
// body; a directory page is well under 1 MB, and 50 workers holding
// unbounded bodies could exhaust memory.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{32} << 20;
// Likewise for the header block of one response (below libcurl's own
// limit, which would end the transfer as a receive error and so be retried).
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{256} << 10;
// Redirects followed within one fetch; one more ends it as a failure.
inline constexpr int kMaxRedirects = 5;

// A transport failure is sent again after these pauses, one per retry.
inline constexpr std::chrono::milliseconds kRetryBackoff[] = {std::chrono::milliseconds(50),
                                                              std::chrono::milliseconds(150)};
inline constexpr int kMaxRetries = static_cast<int>(std::size(kRetryBackoff));

}  // namespace lanyi
