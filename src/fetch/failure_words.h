// A fetch failure (fetch_failures.h, the HTTP client's own texts, reply
// statuses) in the Chinese a window shows; the English stays for logs and
// the command line. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace lanyi {

// UTF-8. A reason without a Chinese wording is given back as it is.
std::string fetch_failure_in_chinese(std::string_view english);

}  // namespace lanyi
