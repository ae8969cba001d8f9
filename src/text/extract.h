// Marker-based extraction and query-string encoding.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/char_search.h"
#include "text/gbk_text.h"

namespace lanyi {

// The text between the first start marker (from `start`) and the first end
// marker after it; empty when either is missing. "#引号" in a marker stands for
// a double quote. ASCII letters match regardless of case unless told otherwise.
GbkText text_between(const GbkText& text, const GbkText& start_marker, const GbkText& end_marker,
                     int start = 1, Case match = Case::Ignore);
// The same on bytes, for parsers that cut many fields from one page: markers
// taken as they are (no "#引号"), `from` a byte offset taken as a character
// start, and the result a view into `text`.
std::string_view text_between_view(std::string_view text, std::string_view start_marker,
                                   std::string_view end_marker, std::size_t from = 0,
                                   Case match = Case::Ignore);

// text_between_view over many ranges of one text with both markers prepared
// once, for a parser that cuts the same field from every block of a page.
// Borrows the text and the markers, which must outlive it.
class TextBetween {
public:
    TextBetween(std::string_view text, std::string_view start_marker, std::string_view end_marker,
                Case match = Case::Ignore);
    // What text_between_view finds in text[begin, end), as a view into the
    // text; `begin` is taken as a character start.
    std::string_view in(std::size_t begin, std::size_t end) const;

private:
    std::string_view text_;
    std::size_t start_size_;
    bool end_empty_;
    detail::CharSearcher start_;
    detail::CharSearcher end_;
};

// Percent-encodes every byte ("%" and two upper-case hex digits); with
// pass_through, "-", ".", digits and ASCII letters stay as they are. With
// as_utf8 the text's UTF-8 form is encoded instead of its GBK bytes.
GbkText url_encode(const GbkText& text, bool pass_through = false, bool as_utf8 = false);

}  // namespace lanyi
