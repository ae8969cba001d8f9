#include "text/char_search.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lanyi::detail {

bool is_char_start(std::string_view text, std::size_t walk_start, std::size_t offset) {
    // A byte below 0x80 is never a lead byte, so the byte after it always
    // starts a character. Only the lead-range run before `offset` decides.
    std::size_t run_start = offset;
    while (run_start > walk_start && is_lead_byte(static_cast<unsigned char>(text[run_start - 1])))
        --run_start;
    return (offset - run_start) % 2 == 0;
}

namespace {

bool is_ascii_letter(unsigned char b) { return static_cast<unsigned char>((b | 0x20) - 'a') < 26u; }

// Roughly how often a needle byte turns up in GBK pages; lower is rarer. In
// Chinese text a given second byte of a character is rarer than a given first
// byte (about 94 values against 40), the full-width punctuation rows and the
// markup characters are everywhere. A letter, where case is ignored, stands
// for two bytes.
int commonness(unsigned char b, bool second_byte, bool ignore_case) {
    if (second_byte) return 1;
    if (is_lead_byte(b)) return b >= 0xA1 && b <= 0xA3 ? 4 : 2;
    if (ignore_case && is_ascii_letter(b)) return 4;
    switch (b) {
        case '<': case '>': case '"': case '=': case '/': case ' ': case '\n': case '\t':
            return 5;
        default:
            return 3;
    }
}

// The first p in [from, last] where text[p + a.offset] and text[p + b.offset]
// both fit their probe; kNoMatch when there is none. Every byte it reads lies
// below last + max(a.offset, b.offset) + 1.
template <class Probe>
std::size_t scan_pair(const char* text, std::size_t from, std::size_t last, const Probe& a, const Probe& b) {
    std::size_t p = from;
#if defined(__SSE2__)
    const __m128i a_value = _mm_set1_epi8(static_cast<char>(a.value));
    const __m128i a_mask = _mm_set1_epi8(static_cast<char>(a.mask));
    const __m128i b_value = _mm_set1_epi8(static_cast<char>(b.value));
    const __m128i b_mask = _mm_set1_epi8(static_cast<char>(b.mask));
    auto fits = [&](std::size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + a.offset));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + b.offset));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(x, a_mask), a_value),
                                           _mm_cmpeq_epi8(_mm_or_si128(y, b_mask), b_value));
        return static_cast<unsigned>(_mm_movemask_epi8(both));
    };
    // Sixteen positions a step, while all sixteen are at most `last`.
    for (; p <= last && last - p >= 15; p += 16) {
        if (const unsigned hits = fits(p)) return p + static_cast<std::size_t>(__builtin_ctz(hits));
    }
#endif
    auto fit = [&](std::size_t at, const Probe& probe) {
        return (static_cast<unsigned char>(text[at + probe.offset]) | probe.mask) == probe.value;
    };
    for (; p <= last; ++p)
        if (fit(p, a) && fit(p, b)) return p;
    return kNoMatch;
}

}  // namespace

CharSearcher::CharSearcher(std::string_view text, std::string_view needle, Case match)
    : text_(text), needle_(needle), ignore_case_(match == Case::Ignore) {
    auto probe = [&](std::size_t i) {
        const auto b = static_cast<unsigned char>(needle_[i]);
        if (ignore_case_ && is_ascii_letter(b)) return Probe{i, static_cast<unsigned char>(b | 0x20), 0x20};
        return Probe{i, b, 0};
    };
    // The rarest byte, the earliest on a tie, and the rarest of the others,
    // the latest on a tie, so the two tend to lie apart. A one-byte needle
    // probes its byte twice.
    std::size_t best = 0, other = 0;
    int best_score = 99, other_score = 99;
    bool second_byte = false;  // within a run of lead-range bytes, every other one
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        const auto b = static_cast<unsigned char>(needle_[i]);
        const int score = commonness(b, second_byte, ignore_case_);
        second_byte = is_lead_byte(b) && !second_byte;
        if (score < best_score) {
            other = best;  // the old best is at least as rare as the old other
            other_score = best_score;
            best = i;
            best_score = score;
        } else if (score <= other_score) {
            other = i;
            other_score = score;
        }
    }
    first_ = probe(best);
    second_ = probe(other);
}

std::size_t CharSearcher::next(std::size_t from, std::size_t end) const {
    const std::size_t n = end < text_.size() ? end : text_.size();
    while (from < n) {
        std::size_t hit = candidate(from, n);
        if (hit == kNoMatch) return kNoMatch;
        if (!is_char_start(text_, from, hit)) {
            from = hit + 1;  // hit was a second byte, so the byte after it starts a character
            continue;
        }
        if (hit + 1 == n && is_lead_byte(static_cast<unsigned char>(text_[hit]))) return kNoMatch;
        return hit;
    }
    return kNoMatch;
}

std::size_t CharSearcher::candidate(std::size_t from, std::size_t n) const {
    const std::size_t m = needle_.size();
    if (from >= n || n - from < m) return kNoMatch;
    // A match can start no later than last_start.
    const std::size_t last_start = n - m;
    while (from <= last_start) {
        const std::size_t start = scan_pair(text_.data(), from, last_start, first_, second_);
        if (start == kNoMatch) return kNoMatch;
        if (equal_at(start)) return start;
        from = start + 1;
    }
    return kNoMatch;
}

bool CharSearcher::equal_at(std::size_t at) const {
    // Pages mostly spell a marker just as it is written, case and all.
    if (std::memcmp(text_.data() + at, needle_.data(), needle_.size()) == 0) return true;
    if (!ignore_case_) return false;
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        if (fold_ascii(static_cast<unsigned char>(text_[at + i])) !=
            fold_ascii(static_cast<unsigned char>(needle_[i])))
            return false;
    }
    return true;
}

}  // namespace lanyi::detail
