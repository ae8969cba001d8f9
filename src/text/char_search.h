// Searching GBK bytes for a needle that may only match at character starts.
//
// Internal to the text layer. A CharSearcher borrows the text and the needle
// (both must outlive it). It keeps nothing between calls, so any thread may
// call next(); a run of calls, each from past the last match, reads the text
// once.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/text_ops.h"

namespace lanyi::detail {

inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

inline bool is_lead_byte(unsigned char b) { return b >= 0x80; }

// 'A'..'Z' become 'a'..'z'; every other byte stays.
inline unsigned char fold_ascii(unsigned char b) {
    return static_cast<unsigned char>(b - 'A') < 26u ? static_cast<unsigned char>(b | 0x20) : b;
}

// True when `offset` is a character start for a character walk that began at
// `walk_start` (itself taken as a character start). walk_start <= offset.
// Only the run of lead-range bytes just before `offset` is read.
bool is_char_start(std::string_view text, std::size_t walk_start, std::size_t offset);

class CharSearcher {
public:
    // The needle must not be empty.
    CharSearcher(std::string_view text, std::string_view needle, Case match);

    // Offset of the first match at a character start at or after `from`,
    // where `from` is taken as a character start; kNoMatch when there is none.
    // A lead byte that is the last byte of the text ends the search. With
    // `end`, the text is taken to end there: the match must lie before it.
    std::size_t next(std::size_t from, std::size_t end = kNoMatch) const;

private:
    // One needle byte the scan compares at every position: the text byte,
    // OR-ed with `mask` (0x20 for a letter when case is ignored), must be
    // `value`. For a letter that is exactly "either case of it".
    struct Probe {
        std::size_t offset = 0;
        unsigned char value = 0;
        unsigned char mask = 0;
    };

    std::size_t candidate(std::size_t from, std::size_t end) const;
    bool equal_at(std::size_t at) const;

    std::string_view text_;
    std::string_view needle_;
    bool ignore_case_;
    // The two rarest needle bytes (the same one twice for a one-byte
    // needle): a position where both fit is worth comparing in full.
    Probe first_;
    Probe second_;
};

}  // namespace lanyi::detail
