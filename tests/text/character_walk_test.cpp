// Checks the fast search paths against a direct character-by-character walk
// on many small random texts built from bytes that stress the lead-byte rule
// and letter folding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/extract.h"
#include "text/text_ops.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

// From 0x80 up a byte starts a two-byte character in the walk, and the byte after it counts as the
// second half whatever its value.
bool lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Only ASCII A to Z fold to lower case; bytes from 0x80 up, second halves among them, stay as they
// are.
unsigned char fold(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b;
}

// Callers pass views of equal length: b's size is never checked against a's.
bool same(std::string_view a, std::string_view b, bool ignore_case) {
    if (!ignore_case) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// The 1-based start goes through long long so that INT_MIN minus 1 cannot overflow; any start of 1
// or less begins at byte 0. An empty needle gives 1 whatever the start, as long as the start lies
// inside the text. Example: "a\xB0\xA1b" with needle "b" from start 1 tries bytes 0, 1 and 3,
// skipping the second half at 2, and returns 4.
int walk_find(std::string_view t, std::string_view needle, int start, bool ignore_case) {
    long long s = std::max(0LL, static_cast<long long>(start) - 1);
    if (s >= static_cast<long long>(t.size())) return -1;
    if (needle.empty()) return 1;
    for (std::size_t p = static_cast<std::size_t>(s); p < t.size(); p += lead(t[p]) ? 2 : 1) {
        // A lone lead byte at the end ends the search with no match.
        if (lead(t[p]) && p + 1 == t.size()) return -1;
        if (t.size() - p < needle.size()) return -1;
        if (same(t.substr(p, needle.size()), needle, ignore_case)) return static_cast<int>(p) + 1;
    }
    return -1;
}

// Same start rule as walk_find; a negative count replaces every match and 0 none. Empty text,
// empty old_text or a start past the end returns the text unchanged. Example: "aXa", "a" to "b",
// count 1 gives "b", the count runs out, and the tail "Xa" is copied as it is: "bXa".
std::string walk_replace(std::string_view t, std::string_view old_text, std::string_view new_text,
                         int start, int count, bool case_sensitive) {
    std::size_t s = start <= 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (t.empty() || old_text.empty() || s >= t.size() || count == 0) return std::string(t);
    std::string out(t.substr(0, s));
    std::size_t p = s;
    long long left = count < 0 ? -1 : count;
    while (t.size() - p >= old_text.size() && left != 0) {
        // A lone lead byte met inside the loop is dropped; one left in a tail shorter than
        // old_text is kept by the final append.
        if (lead(t[p]) && p + 1 == t.size()) {
            p = t.size();  // dropped
            break;
        }
        if (same(t.substr(p, old_text.size()), old_text, !case_sensitive)) {
            out.append(new_text);
            p += old_text.size();
            if (left > 0) --left;
            continue;
        }
        // An unmatched character is copied whole, so a match never starts on a second half.
        std::size_t step = lead(t[p]) ? 2 : 1;
        out.append(t.substr(p, step));
        p += step;
    }
    out.append(t.substr(std::min(p, t.size())));
    return out;
}

// The delimiter is always compared case-sensitively. max_pieces 0 gives no pieces and a negative
// value no limit; reaching the limit returns at once and drops the rest of the text. A leading
// delimiter gives an empty first piece, and a trailing one adds no empty piece: "a,b," split on
// "," is "a" and "b".
std::vector<std::string> walk_split(std::string_view t, std::string_view delimiter, int max_pieces) {
    std::vector<std::string> pieces;
    if (t.empty() || max_pieces == 0) return pieces;
    if (delimiter.empty()) return {std::string(t)};
    std::size_t piece_start = 0, p = 0;
    while (p < t.size()) {
        // A lone lead byte at the end stops the scan but stays in the last piece.
        if (lead(t[p]) && p + 1 == t.size()) break;
        if (t.size() - p >= delimiter.size() && t.substr(p, delimiter.size()) == delimiter) {
            pieces.emplace_back(t.substr(piece_start, p - piece_start));
            p += delimiter.size();
            piece_start = p;
            if (max_pieces > 0 && static_cast<int>(pieces.size()) == max_pieces) return pieces;
            continue;
        }
        p += lead(t[p]) ? 2 : 1;
    }
    if (piece_start < t.size()) pieces.emplace_back(t.substr(piece_start));
    return pieces;
}

// Drops the ASCII space and the two-byte A1 A1; a lone lead byte at the end is dropped as well.
std::string walk_remove_spaces(std::string_view t) {
    std::string out;
    for (std::size_t p = 0; p < t.size();) {
        if (!lead(t[p])) {
            if (t[p] != ' ') out.push_back(t[p]);
            ++p;
        } else if (p + 1 == t.size()) {
            break;
        } else {
            if (t.substr(p, 2) != "\xA1\xA1") out.append(t.substr(p, 2));
            p += 2;
        }
    }
    return out;
}

class CharacterWalk : public testing::Test {
protected:
    // From bytes drawn out of the given set, not from all byte values, so matches and lead-byte
    // pairs are frequent.
    std::string random_text(std::size_t max_length, std::string_view bytes = kBytes) {
        std::uniform_int_distribution<std::size_t> length(0, max_length);
        std::uniform_int_distribution<std::size_t> pick(0, bytes.size() - 1);
        std::string text(length(random_), ' ');
        for (char& c : text) c = bytes[pick(random_)];
        return text;
    }

    // Often a piece of the text itself, so that matches occur.
    std::string random_needle(const std::string& text, std::size_t max_length = 4) {
        // Half the time the needle is a slice starting at any byte, maybe a second half, and
        // substr clips it to the text's end.
        if (!text.empty() && random_() % 2 == 0) {
            std::size_t at = random_() % text.size();
            return text.substr(at, 1 + random_() % max_length);
        }
        return random_text(max_length);
    }

    // Two letters in both cases for folding, a space and A1 A1 pairs for space removal, and bytes
    // from 0x80 up that form pairs and leave lone lead bytes at the end.
    static constexpr std::string_view kBytes{"aAbB, <\xB0\xA1\x80\xFF", 11};
    // Also the neighbours of the letter ranges ('@', '[', '`', '{') and a
    // pair of lead-range bytes one case bit apart, none of which fold.
    static constexpr std::string_view kWideBytes{"aAzZ@[`{\"<\xC1\xE1\xB0\xA1\x80\xFF", 16};

    // Starts run from -2 to size + 1: before the text, at 0, inside it and past its end.
    int random_start(const std::string& text) {
        return static_cast<int>(random_() % (text.size() + 4)) - 2;
    }

    std::mt19937 random_{20240611};
};

// Short texts stress the lead-byte rule; long ones, with needles long enough
// that the two bytes the search looks for first lie apart, also its
// sixteen-byte steps and their tails.
TEST_F(CharacterWalk, FindMatchesTheWalk) {
    struct Shape {
        std::size_t max_text, max_needle;
        std::string_view bytes;
    };
    // The second shape also uses the wider byte set.
    for (const Shape& c : {Shape{24, 4, kBytes}, Shape{100, 24, kWideBytes}}) {
        for (int i = 0; i < 30000; ++i) {
            std::string text = random_text(c.max_text, c.bytes);
            std::string needle = random_needle(text, c.max_needle);
            int start = random_start(text);
            bool ignore_case = i % 2 == 1;
            ASSERT_EQ(gbk_find(GbkText(text), GbkText(needle), start, ignore_case ? Case::Ignore : Case::Sensitive),
                      walk_find(text, needle, start, ignore_case))
                << testing::PrintToString(GbkText(text)) << " needle "
                << testing::PrintToString(GbkText(needle)) << " start " << start << " ignore_case "
                << ignore_case;
        }
    }
}

// Cutting from a range of a text finds what cutting from a copy of the range
// finds, when the range begins at a character start.
TEST_F(CharacterWalk, TextBetweenOverARangeMatchesTheRangeAlone) {
    for (int i = 0; i < 20000; ++i) {
        const std::string text = random_text(80, kWideBytes);
        const std::string open = random_needle(text, 3);
        const std::string close = random_needle(text, 2);
        // Holds every character start, with 0 listed twice, so begin never falls on a second half.
        std::vector<std::size_t> starts{0};
        for (std::size_t p = 0; p < text.size(); p += lead(text[p]) ? 2 : 1) starts.push_back(p);
        const std::size_t begin = starts[random_() % starts.size()];
        // end may lie up to two bytes past the text; substr clips the range and the bound check
        // below clips end the same way.
        const std::size_t end = begin + random_() % (text.size() - begin + 2);
        const std::string range = text.substr(begin, end - begin);
        const std::string_view cut = TextBetween(text, open, close).in(begin, end);
        ASSERT_EQ(std::string(cut), std::string(text_between_view(range, open, close)))
            << testing::PrintToString(GbkText(text)) << " [" << begin << ", " << end << ") open "
            << testing::PrintToString(GbkText(open)) << " close " << testing::PrintToString(GbkText(close));
        // The cut is a view into the text itself, within [begin, end).
        if (!cut.empty()) {
            ASSERT_GE(cut.data(), text.data() + begin);
            ASSERT_LE(cut.data() + cut.size(), text.data() + std::min(end, text.size()));
        }
    }
}

TEST_F(CharacterWalk, ReplaceMatchesTheWalk) {
    for (int i = 0; i < 20000; ++i) {
        std::string text = random_text(24);
        std::string old_text = random_needle(text);
        std::string new_text = random_text(3);
        int start = random_start(text);
        // Counts run from -1 (all matches) to 3.
        int count = static_cast<int>(random_() % 5) - 1;
        bool case_sensitive = i % 2 == 0;
        ASSERT_EQ(gbk_replace(GbkText(text), GbkText(old_text), GbkText(new_text), start, count,
                              case_sensitive ? Case::Sensitive : Case::Ignore),
                  GbkText(walk_replace(text, old_text, new_text, start, count, case_sensitive)))
            << testing::PrintToString(GbkText(text)) << " old " << testing::PrintToString(GbkText(old_text))
            << " start " << start << " count " << count;
    }
}

TEST_F(CharacterWalk, SplitMatchesTheWalk) {
    for (int i = 0; i < 20000; ++i) {
        std::string text = random_text(24);
        // Delimiters of at most two bytes, at times empty.
        std::string delimiter = random_needle(text).substr(0, 2);
        // From -1 (no limit) to 3 pieces.
        int max_pieces = static_cast<int>(random_() % 5) - 1;
        std::vector<GbkText> expected;
        for (const auto& piece : walk_split(text, delimiter, max_pieces)) expected.emplace_back(piece);
        ASSERT_EQ(gbk_split(GbkText(text), GbkText(delimiter), max_pieces), expected)
            << testing::PrintToString(GbkText(text)) << " delimiter "
            << testing::PrintToString(GbkText(delimiter)) << " max " << max_pieces;
    }
}

TEST_F(CharacterWalk, SpaceRemovalAndBlanknessMatchTheWalk) {
    for (int i = 0; i < 20000; ++i) {
        std::string text = random_text(12);
        GbkText expected(walk_remove_spaces(text));
        ASSERT_EQ(gbk_remove_spaces(GbkText(text)), expected) << testing::PrintToString(GbkText(text));
        // A text is blank exactly when nothing is left once its spaces are removed.
        ASSERT_EQ(gbk_is_blank(GbkText(text)), expected.empty()) << testing::PrintToString(GbkText(text));
    }
}

}  // namespace
}  // namespace lanyi
