// What a user of the window would have read, for the headless runs: each
// message box as one line (its line breaks joined by ": ") on `out`, except
// that the site went away, which is an error of the run and goes to stderr.
#pragma once

#include <cstddef>
#include <ostream>

#include "harvest/headless_window.h"

namespace lanyi {

// Prints the messages from the `from`-th dialog on; returns the number of
// dialogs, where the next call starts.
std::size_t print_messages(const HeadlessWindow& window, std::size_t from, std::ostream& out);

}  // namespace lanyi
