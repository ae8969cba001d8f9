/*
 * Implements the text primitives on GBK bytes. Byte cuts (left, right, mid, replace_range) clamp
 * offsets and counts to the text. Find, replace and split go through detail::CharSearcher, while
 * space removal and case mapping walk characters themselves with is_lead_byte. 1-based positions
 * come in through scan_offset and go out through to_position. gbk_split and gbk_split_views are
 * both built on gbk_for_each_piece.
 */
#include "text/text_ops.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "text/char_search.h"

namespace lanyi {

using detail::CharSearcher;
using detail::is_lead_byte;
using detail::kNoMatch;

namespace {

// Offsets are size_t inside; positions handed out are ints. Texts beyond
// INT_MAX bytes do not occur, but the clamp keeps the arithmetic defined.
int to_position(std::size_t offset) {
    // Turns a 0-based offset into a 1-based position, so offset 4 gives 5; offsets of INT_MAX and
    // up give INT_MAX so the +1 cannot overflow.
    return offset >= static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(offset) + 1;
}

// The scan offset for a 1-based start where 0 and below mean the beginning.
std::size_t scan_offset(int start) {
    // Start 1 and everything below it, including 0 and negatives, give offset 0; start 5 gives
    // offset 4.
    return start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
}

std::size_t clamp_count(int n, std::size_t limit) {
    return n <= 0 ? 0 : std::min(static_cast<std::size_t>(n), limit);
}

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

}  // namespace

int gbk_length(const GbkText& text) {
    return text.size() >= static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}

GbkText gbk_left(const GbkText& text, int n) {
    return GbkText(text.view().substr(0, clamp_count(n, text.size())));
}

std::string_view gbk_first_chars(std::string_view text, std::size_t n) {
    // False past the end, so the four-byte check below never reads out of bounds.
    const auto is_digit_at = [&](std::size_t i) { return i < text.size() && byte_at(text, i) >= 0x30 && byte_at(text, i) <= 0x39; };
    std::size_t end = 0;
    for (std::size_t chars = 0; chars < n && end < text.size();) {
        if (!is_lead_byte(byte_at(text, end))) {
            ++end, ++chars;
        } else if (is_digit_at(end + 1) && end + 3 < text.size() && is_lead_byte(byte_at(text, end + 2)) &&
                   is_digit_at(end + 3)) {
            // A four-byte form: whole or not at all, as the two UTF-16 units it may need.
            if (n - chars < 2) break;
            end += 4, chars += 2;
        } else {
            // A lead byte otherwise takes the next byte along; at the very end this steps one past
            // the text, which the final min trims back.
            end += 2, ++chars;
        }
    }
    return text.substr(0, std::min(end, text.size()));
}

GbkText gbk_right(const GbkText& text, int n) {
    std::size_t k = clamp_count(n, text.size());
    return GbkText(text.view().substr(text.size() - k));
}

GbkText gbk_mid(const GbkText& text, int start, int n) {
    // Positions start at 1, so a start of 0 or below gives the empty text here, while find and
    // replace treat it as the beginning.
    if (start < 1 || n <= 0) return {};
    std::size_t s = static_cast<std::size_t>(start) - 1;
    if (s >= text.size()) return {};
    return GbkText(text.view().substr(s, clamp_count(n, text.size() - s)));
}

int gbk_find(const GbkText& text, const GbkText& needle, int start, Case match) {
    std::size_t s = scan_offset(start);
    // A start past the end fails even for an empty needle; within the text, an empty needle is
    // found at position 1, not at start.
    if (s >= text.size()) return -1;
    if (needle.empty()) return 1;
    CharSearcher searcher(text.view(), needle.view(), match);
    std::size_t hit = searcher.next(s);
    return hit == kNoMatch ? -1 : to_position(hit);
}

GbkText gbk_replace(const GbkText& text, const GbkText& old_text, const GbkText& new_text, int start,
                    int count, Case match) {
    const std::string_view t = text.view();
    const std::size_t s = scan_offset(start);
    // An empty text or old text, a start past the end or a count of 0 returns the input unchanged.
    if (t.empty() || old_text.empty() || s >= t.size() || count == 0) return text;

    const std::size_t m = old_text.size();
    std::string out;
    out.reserve(t.size());
    out.append(t.substr(0, s));
    CharSearcher searcher(t, old_text.view(), match);
    std::size_t pos = s;
    // left counts replacements still allowed; -1 means no limit and is never decremented, so then
    // the loop ends only when no match is left.
    std::int64_t left = count < 0 ? -1 : count;
    while (left != 0) {
        std::size_t hit = searcher.next(pos);
        if (hit == kNoMatch) break;
        out.append(t.substr(pos, hit - pos));
        out.append(new_text.view());
        // Searching resumes after the whole match, so matches never overlap: replacing "aa" in
        // "aaa" changes only the first two bytes.
        pos = hit + m;
        if (left > 0) --left;
    }
    std::string_view tail = t.substr(std::min(pos, t.size()));
    // The character walk drops a lone lead byte at the very end when it gets
    // that far, which it does only while a one-byte old text still fits.
    if (left != 0 && m == 1 && !tail.empty() && is_lead_byte(byte_at(t, t.size() - 1)) &&
        detail::is_char_start(t, pos, t.size() - 1))
        tail.remove_suffix(1);
    out.append(tail);
    return GbkText(std::move(out));
}

GbkText gbk_replace_range(const GbkText& text, int start, int n, const GbkText& replacement) {
    const std::string_view t = text.view();
    // A start past the end is clamped to the end, so the replacement is appended; a start of 0 or
    // below inserts at the front.
    std::size_t s = std::min(scan_offset(start), t.size());
    std::size_t k = clamp_count(n, t.size() - s);
    std::string out;
    out.reserve(t.size() - k + replacement.size());
    out.append(t.substr(0, s)).append(replacement.view()).append(t.substr(s + k));
    return GbkText(std::move(out));
}

namespace {

// Calls keep(offset, length) for every character that is not a space, in
// order; stops early when keep returns false. A lone lead byte at the end is
// neither a space nor kept. Returns false when stopped early.
template <class Keep>
bool for_each_non_space(std::string_view t, Keep keep) {
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = byte_at(t, i);
        if (b == ' ') {
            ++i;
            continue;
        }
        if (!is_lead_byte(b)) {
            std::size_t run = i + 1;  // copy ASCII runs in one piece
            while (run < n && byte_at(t, run) != ' ' && !is_lead_byte(byte_at(t, run))) ++run;
            if (!keep(i, run - i)) return false;
            i = run;
            continue;
        }
        if (i + 1 == n) break;
        // A1 A1 is the GBK full-width space and is skipped like an ASCII space; any other pair is
        // kept whole.
        if (!(b == 0xA1 && byte_at(t, i + 1) == 0xA1) && !keep(i, 2)) return false;
        i += 2;
    }
    return true;
}

}  // namespace

GbkText gbk_remove_spaces(const GbkText& text) {
    const std::string_view t = text.view();
    std::string out;
    out.reserve(t.size());
    for_each_non_space(t, [&](std::size_t at, std::size_t len) {
        out.append(t.substr(at, len));
        return true;
    });
    return GbkText(std::move(out));
}

bool gbk_is_blank(const GbkText& text) {
    return for_each_non_space(text.view(), [](std::size_t, std::size_t) { return false; });
}

void gbk_for_each_piece(std::string_view text, std::string_view delimiter,
                        const std::function<bool(std::string_view)>& visit) {
    if (text.empty()) return;
    if (delimiter.empty()) {
        visit(text);
        return;
    }
    CharSearcher searcher(text, delimiter, Case::Sensitive);
    std::size_t piece_start = 0;
    while (true) {
        std::size_t hit = searcher.next(piece_start);
        if (hit == kNoMatch) break;
        if (!visit(text.substr(piece_start, hit - piece_start))) return;
        // A delimiter at the very end leaves piece_start at the size, so no empty last piece
        // follows, while one at the start yields an empty first piece: ",a," gives "" and "a".
        piece_start = hit + delimiter.size();
    }
    if (piece_start < text.size()) visit(text.substr(piece_start));
}

std::vector<std::string_view> gbk_split_views(std::string_view text, std::string_view delimiter, int max_pieces) {
    std::vector<std::string_view> pieces;
    if (max_pieces == 0) return pieces;
    const std::size_t limit = max_pieces < 0 ? SIZE_MAX : static_cast<std::size_t>(max_pieces);
    gbk_for_each_piece(text, delimiter, [&](std::string_view piece) {
        pieces.push_back(piece);
        // Returning false once limit pieces are held stops the walk, so the last piece is not the
        // rest of the text: "a,b,c" with 2 gives "a" and "b".
        return pieces.size() < limit;
    });
    return pieces;
}

std::vector<GbkText> gbk_split(const GbkText& text, const GbkText& delimiter, int max_pieces) {
    const std::vector<std::string_view> views = gbk_split_views(text.view(), delimiter.view(), max_pieces);
    return std::vector<GbkText>(views.begin(), views.end());
}

namespace {

template <class MapByte>
GbkText map_ascii(const GbkText& text, MapByte map) {
    std::string out(text.view());
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        // The skip means a trail byte in the ASCII letter range is never case-mapped; a lead byte
        // at the end pushes i past n and ends the loop.
        if (is_lead_byte(b))
            ++i;  // both bytes of a double-byte character stay as they are
        else
            out[i] = static_cast<char>(map(b));
    }
    return GbkText(std::move(out));
}

}  // namespace

GbkText gbk_upper(const GbkText& text) {
    return map_ascii(text, [](unsigned char b) {
        // The unsigned wrap makes b - 'a' below 26 only for 'a'..'z', which move down by 0x20 to
        // upper case.
        return static_cast<unsigned char>(b - 'a') < 26u ? static_cast<unsigned char>(b - 0x20) : b;
    });
}

GbkText gbk_lower(const GbkText& text) {
    return map_ascii(text, [](unsigned char b) { return detail::fold_ascii(b); });
}

GbkText bytes_to_gbk(const ByteBuffer& buffer) { return GbkText(buffer.view()); }
GbkText bytes_to_gbk(ByteBuffer&& buffer) { return GbkText(std::move(buffer).take()); }

ByteBuffer gbk_to_bytes(const GbkText& text) { return ByteBuffer(text.view()); }

GbkText gbk_blank(int n) { return n <= 0 ? GbkText() : GbkText(std::string(static_cast<std::size_t>(n), ' ')); }

ByteBuffer bytes_blank(int n) {
    return n <= 0 ? ByteBuffer() : ByteBuffer(std::string(static_cast<std::size_t>(n), '\0'));
}

ByteBuffer bytes_head(const ByteBuffer& buffer, int n) {
    return ByteBuffer(buffer.view().substr(0, clamp_count(n, buffer.size())));
}

int bytes_count(const ByteBuffer& buffer) {
    return buffer.size() >= static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(buffer.size());
}

bool gbk_equal(const GbkText& a, const GbkText& b) { return a == b; }

}  // namespace lanyi
