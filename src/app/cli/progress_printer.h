// Shows the status parts as one progress line: redrawn in place on a
// terminal, cut to its width so it never wraps, and otherwise as plain lines,
// one on each change of state (a log gets a line a phase, not a flood). Status writes only mark the line dirty; print() runs on
// the caller's own schedule, so fifty workers never wait on the terminal.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "harvest/headless_window.h"

namespace lanyi {

class ProgressPrinter {
public:
    explicit ProgressPrinter(std::FILE* stream);

    void mark_dirty() { dirty_.store(true, std::memory_order_release); }
    // Prints the current line if something changed (off a terminal: if the
    // state changed, or when forced).
    void print(const HeadlessWindow& window, bool force = false);
    // Ends the in-place line on a terminal.
    void finish();

private:
    std::FILE* stream_;
    bool terminal_;
    std::atomic<bool> dirty_{false};
    std::string last_state_;
    bool printed_ = false;
};

}  // namespace lanyi
