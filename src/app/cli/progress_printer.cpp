#include "app/cli/progress_printer.h"

#include "platform/terminal.h"
#include "text/code_page.h"
#include "text/display_columns.h"

namespace lanyi {

ProgressPrinter::ProgressPrinter(std::FILE* stream)
    : stream_(stream), terminal_(terminal_columns(stream) > 0) {}

namespace {

// The status parts from `first` on, two spaces between them.
std::string joined_parts(const HeadlessWindow& window, StatusPart first) {
    std::string line;
    for (int part = static_cast<int>(first); part < kStatusParts; ++part) {
        const std::string text = gbk_to_utf8(window.status_part(static_cast<StatusPart>(part)));
        if (text.empty()) continue;
        if (!line.empty()) line += "  ";
        line += text;
    }
    return line;
}

}  // namespace

void ProgressPrinter::print(const HeadlessWindow& window, bool force) {
    if (!stream_) return;
    if (!dirty_.exchange(false, std::memory_order_acq_rel) && !force) return;
    std::string line = joined_parts(window, StatusPart::Keyword);
    if (terminal_) {
        // One column short of the width: a line that fills the last column
        // wraps on some terminals, and \r then redraws only its second half.
        // Too narrow a terminal loses the search texts first (the user typed
        // them), then the line's end.
        const int width = terminal_columns(stream_);
        const std::size_t columns = width > 1 ? width - 1 : 1;
        if (fit_display_columns(line, columns).size() < line.size()) line = joined_parts(window, StatusPart::Pages);
        const std::string_view fits = fit_display_columns(line, columns);
        std::fprintf(stream_, "\r\033[K%.*s", static_cast<int>(fits.size()), fits.data());
    } else {
        const std::string state = gbk_to_utf8(window.status_part(StatusPart::State));
        if (!force && state == last_state_) return;
        last_state_ = state;
        std::fprintf(stream_, "%s\n", line.c_str());
    }
    printed_ = true;
    std::fflush(stream_);
}

void ProgressPrinter::finish() {
    if (stream_ && terminal_ && printed_) {
        std::fputc('\n', stream_);
        std::fflush(stream_);
    }
}

}  // namespace lanyi
