#include "text/extract.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "text/char_search.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// "#引号" in GBK.
constexpr std::string_view kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

// The marker with "#引号" made a double quote: the marker's own bytes when it
// has none, else the bytes kept in `buffer`.
std::string_view with_quotes(const GbkText& marker, GbkText& buffer) {
    if (marker.view().find(kQuotePlaceholder) == std::string_view::npos) return marker.view();
    buffer = gbk_replace(marker, GbkText(kQuotePlaceholder), GbkText("\""), 1, kAll, Case::Sensitive);
    return buffer.view();
}

}  // namespace

TextBetween::TextBetween(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                         Case match)
    : text_(text),
      start_size_(start_marker.size()),
      end_empty_(end_marker.empty()),
      start_(text, start_marker, match),
      end_(text, end_marker, match) {}

std::string_view TextBetween::in(std::size_t begin, std::size_t end) const {
    end = std::min(end, text_.size());
    if (begin >= end) return {};
    // An empty start marker is found where the range begins; an empty end
    // marker before any text, which leaves nothing between.
    std::size_t p = start_size_ == 0 ? begin : start_.next(begin, end);
    if (p == detail::kNoMatch) return {};
    p += start_size_;
    if (p >= end || end_empty_) return {};
    const std::size_t q = end_.next(p, end);
    if (q == detail::kNoMatch) return {};
    return text_.substr(p, q - p);
}

std::string_view text_between_view(std::string_view text, std::string_view start_marker,
                                   std::string_view end_marker, std::size_t from, Case match) {
    return TextBetween(text, start_marker, end_marker, match).in(from, text.size());
}

GbkText text_between(const GbkText& text, const GbkText& start_marker, const GbkText& end_marker,
                     int start, Case match) {
    GbkText open_buffer, close_buffer;
    const std::string_view open = with_quotes(start_marker, open_buffer);
    const std::string_view close = with_quotes(end_marker, close_buffer);
    std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
    // As the search it stands on: an empty start marker is found at the
    // text's first byte, wherever the search was to start.
    if (open.empty() && from < text.size()) from = 0;
    return GbkText(text_between_view(text.view(), open, close, from, match));
}

GbkText url_encode(const GbkText& text, bool pass_through, bool as_utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string utf8;
    std::string_view bytes = text.view();
    if (as_utf8) {
        utf8 = gbk_to_utf8(text);
        bytes = utf8;
    }
    std::string out(bytes.size() * 3, '\0');
    char* end = out.data();
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                     b == '-' || b == '.';
        if (pass_through && plain) {
            *end++ = c;
        } else {
            end[0] = '%';
            end[1] = kHex[b >> 4];
            end[2] = kHex[b & 0x0F];
            end += 3;
        }
    }
    out.resize(static_cast<std::size_t>(end - out.data()));
    return GbkText(std::move(out));
}

}  // namespace lanyi
