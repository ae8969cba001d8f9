/*
 * Checks the GBK text operations against the lead-byte rule: a byte of 0x80 or above starts a
 * multi-byte character, so the byte after it is never a character start. Cuts by byte position may
 * split characters. gbk_first_chars, find, replace, split, space removal and case mapping all
 * respect character starts. Positions are 1-based, and every out-of-range argument is pinned to a
 * defined result. The last tests cover the zero byte that ends a text but not a ByteBuffer.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

GbkText T(const char* bytes) { return GbkText(bytes); }

// Positions count bytes from 1. Counts past either end clamp, but gbk_mid with a start of 0 or
// below, or with a negative length, gives an empty text: (abcdef, 2, 3) is "bcd".
TEST(ByteCuts, FollowTheOutOfRangeRules) {
    const GbkText abcdef = T("abcdef");
    EXPECT_EQ(gbk_length(abcdef), 6);
    EXPECT_EQ(gbk_length(GbkText()), 0);

    EXPECT_EQ(gbk_left(T("ab"), 5), T("ab"));
    EXPECT_EQ(gbk_left(abcdef, 2), T("ab"));
    EXPECT_EQ(gbk_left(abcdef, 0), GbkText());
    EXPECT_EQ(gbk_left(abcdef, INT_MIN), GbkText());
    EXPECT_EQ(gbk_left(abcdef, INT_MAX), abcdef);

    EXPECT_EQ(gbk_right(T("abc"), 0), GbkText());
    EXPECT_EQ(gbk_right(abcdef, 2), T("ef"));
    EXPECT_EQ(gbk_right(abcdef, INT_MAX), abcdef);
    EXPECT_EQ(gbk_right(abcdef, INT_MIN), GbkText());

    EXPECT_EQ(gbk_mid(abcdef, 0, 3), GbkText());  // start 0 is not moved to 1
    EXPECT_EQ(gbk_mid(abcdef, 5, 10), T("ef"));
    EXPECT_EQ(gbk_mid(abcdef, 2, 3), T("bcd"));
    EXPECT_EQ(gbk_mid(abcdef, 6, 1), T("f"));
    EXPECT_EQ(gbk_mid(abcdef, 7, 1), GbkText());
    EXPECT_EQ(gbk_mid(abcdef, 2, INT_MAX), T("bcdef"));
    EXPECT_EQ(gbk_mid(abcdef, INT_MAX, INT_MAX), GbkText());
    EXPECT_EQ(gbk_mid(abcdef, INT_MIN, 3), GbkText());
    EXPECT_EQ(gbk_mid(abcdef, 1, -1), GbkText());
}

// Byte cuts ignore character boundaries, so taking 1 byte of a two-byte character keeps only its
// lead byte.
TEST(ByteCuts, MaySplitADoubleByteCharacter) {
    const GbkText text("\xB0\xA1\xB0\xA2");
    EXPECT_EQ(gbk_left(text, 1), T("\xB0"));
    EXPECT_EQ(gbk_mid(text, 2, 2), T("\xA1\xB0"));
}

// gbk_first_chars counts characters: a lead byte takes the next byte with it, and a lead at the
// very end counts alone. A four-byte form uses up two of the count and is never cut. With a count
// of 2, "a" followed by such a form keeps only "a"; with a count of 3 it keeps the form whole.
TEST(FirstChars, CountsCharactersAndNeverSplitsOne) {
    const struct {
        const char* text;
        std::size_t n;
        const char* kept;
    } cases[] = {
        {"abc", 2, "ab"},
        {"abc", 9, "abc"},
        {"abc", 0, ""},
        {"\xB0\xA1" "a\xB0\xA2", 2, "\xB0\xA1" "a"},
        {"\xB0\xA1" "a\xB0\xA2", 3, "\xB0\xA1" "a\xB0\xA2"},
        {"a\xB0", 2, "a\xB0"},  // a lead byte at the end is a character
        // A four-byte form (U+1F600 here) is kept whole or not at all.
        {"a\x94\x39\xFC\x36" "b", 2, "a"},
        {"a\x94\x39\xFC\x36" "b", 3, "a\x94\x39\xFC\x36"},
        {"a\x94\x39\xFC\x36" "b", 4, "a\x94\x39\xFC\x36" "b"},
        {"\x81\x30", 1, "\x81\x30"},  // a lead and a digit alone: two bytes, one character
        {"", 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gbk_first_chars(c.text, c.n), std::string_view(c.kept)) << c.text << " " << c.n;
}

// start and expected are 1-based byte positions, and an expected value of -1 means no match.
struct FindCase {
    const char* text;
    const char* needle;
    int start;
    Case match;
    int expected;
};

// gtest finds this PrintTo by argument-dependent lookup and uses it to name a failing case
// readably.
void PrintTo(const FindCase& c, std::ostream* os) {
    *os << testing::PrintToString(GbkText(c.text)) << " needle " << testing::PrintToString(GbkText(c.needle))
        << " start " << c.start << (c.match == Case::Ignore ? " ignoring case" : "");
}

class Find : public testing::TestWithParam<FindCase> {};

// The walk treats the start byte as a character start, so a start on a second byte can match
// there.
TEST_P(Find, GivesThePositionOfTheFirstMatchAtACharacterStart) {
    const FindCase& c = GetParam();
    EXPECT_EQ(gbk_find(T(c.text), T(c.needle), c.start, c.match), c.expected);
}

// In "\xB0\xB0\xB0" "a" the pairs are B0 B0 and B0 a, so the a is a second byte and the result is
// -1. With only two B0 bytes the a starts at 3. An empty needle matches at 1 for any start up to
// the length, but never in an empty text. Ignoring case folds letters only, so [ and { stay
// different.
INSTANTIATE_TEST_SUITE_P(
    Cases, Find,
    testing::Values(
        // Starts: below 1 searches everything, beyond the end finds nothing.
        FindCase{"abcabc", "c", 4, Case::Sensitive, 6}, FindCase{"abcabc", "c", 7, Case::Sensitive, -1},
        FindCase{"abcabc", "c", 0, Case::Sensitive, 3}, FindCase{"abcabc", "c", -5, Case::Sensitive, 3},
        FindCase{"abcabc", "c", INT_MIN, Case::Sensitive, 3}, FindCase{"abcabc", "c", INT_MAX, Case::Sensitive, -1},
        FindCase{"abcabc", "bc", 3, Case::Sensitive, 5},
        // Letter case.
        FindCase{"ABC", "b", 1, Case::Ignore, 2}, FindCase{"ABC", "b", 1, Case::Sensitive, -1},
        FindCase{"xxABcab", "ab", 1, Case::Ignore, 3}, FindCase{"xxABcab", "ab", 1, Case::Sensitive, 6},
        FindCase{"a<B>c<b>", "<b>", 1, Case::Ignore, 2}, FindCase{"a<B>c<b>", "<b>", 1, Case::Sensitive, 6},
        FindCase{"a_b", "A_B", 1, Case::Ignore, 1}, FindCase{"[x", "{X", 1, Case::Ignore, -1},
        // The empty needle.
        FindCase{"abc", "", 1, Case::Sensitive, 1}, FindCase{"abc", "", 3, Case::Sensitive, 1},
        FindCase{"abc", "", 4, Case::Sensitive, -1}, FindCase{"", "", 1, Case::Sensitive, -1},
        FindCase{"", "a", 1, Case::Sensitive, -1}, FindCase{"ab", "abc", 1, Case::Sensitive, -1},
        // The lead-byte rule: no match begins in a second byte.
        FindCase{"\xB0\xA1\xB0\xA1", "\xA1\xB0", 1, Case::Sensitive, -1},
        FindCase{"\xB0" "A", "A", 1, Case::Sensitive, -1}, FindCase{"\xB0" "A", "a", 1, Case::Ignore, -1},
        FindCase{"\xB0" "ab" "ab", "ab", 1, Case::Sensitive, 4}, FindCase{"\xB0" "ab" "ab", "AB", 1, Case::Ignore, 4},
        FindCase{"\xB0\xB0\xB0" "a", "a", 1, Case::Sensitive, -1}, FindCase{"\xB0\xB0" "a", "a", 1, Case::Sensitive, 3},
        FindCase{"\x80" "a" "\xFF\x80" "a", "a", 1, Case::Sensitive, 5},
        // A match may end inside a character; a start may land on a second byte.
        FindCase{"\xB0\xA1", "\xB0", 1, Case::Sensitive, 1},
        FindCase{"\xB0\xA1\xB0\xA1", "\xA1\xB0", 2, Case::Sensitive, 2},
        // Folding reaches second bytes that happen to be letters.
        FindCase{"\xB0\x41", "\xB0\x61", 1, Case::Ignore, 1}, FindCase{"\xB0\x41", "\xB0\x61", 1, Case::Sensitive, -1},
        // A lead byte at the very end has no second byte and ends the search.
        FindCase{"x\xB0", "\xB0", 1, Case::Sensitive, -1}, FindCase{"\xB0", "\xB0", 1, Case::Ignore, -1},
        FindCase{"x\xB0\xA1" "y\xB0", "y", 1, Case::Sensitive, 4}));

// Where byte search and character-start search agree, the result is string_view::find plus one,
// because gbk_find counts from 1.
TEST(Find, WorksOnRealGbkText) {
    const GbkText page = gbk("<li>杭州某某公司</li><span class=\"total\">共12页</span>");
    const GbkText marker = gbk("total\">共");
    EXPECT_EQ(gbk_find(page, marker), static_cast<int>(page.view().find(marker.view())) + 1);
    EXPECT_EQ(gbk_find(page, gbk("TOTAL\">共"), 1, Case::Ignore), gbk_find(page, marker));
    EXPECT_EQ(gbk_find(page, gbk("页")), static_cast<int>(page.view().find(gbk("页").view())) + 1);
}

struct ReplaceCase {
    const char* text;
    const char* old_text;
    const char* new_text;
    int start;
    int count;
    Case match;
    const char* expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << testing::PrintToString(GbkText(c.text)) << " old " << testing::PrintToString(GbkText(c.old_text))
        << " start " << c.start << " count " << c.count << (c.match == Case::Ignore ? " ignoring case" : "");
}

class Replace : public testing::TestWithParam<ReplaceCase> {};

// Matches are taken left to right without overlap, and the walk resumes after the inserted text.
// So "aaa" with "aa" replaced gives "ba", and replacing "a" by "aa" does not loop.
TEST_P(Replace, ReplacesNonOverlappingMatchesAtCharacterStarts) {
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(gbk_replace(T(c.text), T(c.old_text), T(c.new_text), c.start, c.count, c.match),
              T(c.expected));
}

// A count of 0 replaces nothing, while any negative count, like INT_MAX, replaces every match. A
// lone lead byte at the end is dropped only when the walk reaches it. With a count of 1 the walk
// stops after the first match and the byte stays; with no match at all the text comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replace,
    testing::Values(
        ReplaceCase{"a\r\nb\r\n", "\r\n", "", 1, kAll, Case::Sensitive, "ab"},
        ReplaceCase{"xAx", "a", "b", 1, kAll, Case::Ignore, "xbx"},
        ReplaceCase{"xAx", "a", "b", 1, kAll, Case::Sensitive, "xAx"},
        ReplaceCase{"aaa", "a", "b", 1, 2, Case::Sensitive, "bba"},
        ReplaceCase{"aaa", "a", "b", 2, kAll, Case::Sensitive, "abb"},
        ReplaceCase{"aaa", "a", "aa", 1, kAll, Case::Sensitive, "aaaaaa"},  // inserted text is not rescanned
        ReplaceCase{"aaaa", "aa", "b", 1, kAll, Case::Sensitive, "bb"},
        ReplaceCase{"aaa", "aa", "b", 1, kAll, Case::Sensitive, "ba"},
        // Counts and starts out of range.
        ReplaceCase{"aaa", "a", "b", 1, 0, Case::Sensitive, "aaa"},
        ReplaceCase{"aaa", "a", "b", 1, -7, Case::Sensitive, "bbb"},
        ReplaceCase{"aaa", "a", "b", 1, INT_MAX, Case::Sensitive, "bbb"},
        ReplaceCase{"aaa", "a", "b", 1, INT_MIN, Case::Sensitive, "bbb"},
        ReplaceCase{"aaa", "a", "b", INT_MIN, kAll, Case::Sensitive, "bbb"},
        ReplaceCase{"aaa", "a", "b", 4, kAll, Case::Sensitive, "aaa"},
        ReplaceCase{"aaa", "a", "b", INT_MAX, kAll, Case::Sensitive, "aaa"},
        ReplaceCase{"abc", "", "x", 1, kAll, Case::Sensitive, "abc"},
        ReplaceCase{"", "a", "x", 1, kAll, Case::Sensitive, ""},
        // Lead-byte rule.
        ReplaceCase{"\xB0\xA1\xB0\xA1", "\xA1\xB0", "X", 1, kAll, Case::Sensitive, "\xB0\xA1\xB0\xA1"},
        ReplaceCase{"\xB0" "A", "a", "x", 1, kAll, Case::Ignore, "\xB0" "A"},
        ReplaceCase{"\xB0\xA1" "a\xB0\xA1", "\xB0\xA1", "-", 1, kAll, Case::Sensitive, "-a-"},
        // A lone lead byte at the end is dropped when the walk reaches it.
        ReplaceCase{"ab\xB0", "a", "x", 1, kAll, Case::Sensitive, "xb"},
        ReplaceCase{"ab\xB0", "zz", "x", 1, kAll, Case::Sensitive, "ab\xB0"},
        ReplaceCase{"ab\xB0", "a", "x", 1, 1, Case::Sensitive, "xb\xB0"}));

// Deletes length bytes from a 1-based start, then inserts the new text there: (Set-Cookie: a=1, 1,
// 12) removes the 12 bytes of "Set-Cookie: ". A negative length deletes nothing, a start below 1
// acts as 1, and a start past the end appends.
TEST(ReplaceRange, DeletesAndInsertsBytes) {
    EXPECT_EQ(gbk_replace_range(T("Set-Cookie: a=1"), 1, 12), T("a=1"));
    EXPECT_EQ(gbk_replace_range(T("abc"), 2, 1, T("XY")), T("aXYc"));
    EXPECT_EQ(gbk_replace_range(T("abc"), 2, 0, T("XY")), T("aXYbc"));
    EXPECT_EQ(gbk_replace_range(T("abc"), 2, -1, T("X")), T("aXbc"));
    EXPECT_EQ(gbk_replace_range(T("abc"), 2, INT_MAX), T("a"));
    EXPECT_EQ(gbk_replace_range(T("abc"), 0, 1), T("bc"));
    EXPECT_EQ(gbk_replace_range(T("abc"), INT_MIN, 1), T("bc"));
    EXPECT_EQ(gbk_replace_range(T("abc"), 4, 1, T("X")), T("abcX"));
    EXPECT_EQ(gbk_replace_range(T("abc"), INT_MAX, INT_MAX, T("X")), T("abcX"));
    EXPECT_EQ(gbk_replace_range(GbkText(), 1, 1, T("X")), T("X"));
}

struct SpacesCase {
    const char* text;
    const char* expected;
};

class RemoveSpaces : public testing::TestWithParam<SpacesCase> {};

// gbk_is_blank must agree with removal: a text is blank exactly when nothing is left once its
// spaces are removed.
TEST_P(RemoveSpaces, DropsAsciiAndFullWidthSpacesOnly) {
    const SpacesCase& c = GetParam();
    EXPECT_EQ(gbk_remove_spaces(T(c.text)), T(c.expected));
    EXPECT_EQ(gbk_is_blank(T(c.text)), T(c.expected).empty());
}

// Only the ASCII space and A1 A1 at a character start count as spaces; tabs, CR and LF stay. In
// "\xB0\xA1\xA1\xA1" the first A1 belongs to B0, so only the last two bytes go. " \xA1" ends empty
// because the trailing lone lead byte is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveSpaces,
    testing::Values(SpacesCase{" a\xA1\xA1" "b\tc ", "ab\tc"}, SpacesCase{"   ", ""}, SpacesCase{"", ""},
                    SpacesCase{"\xA1\xA1\xA1\xA1", ""}, SpacesCase{"\r\n", "\r\n"},
                    SpacesCase{"\xB0\x20", "\xB0\x20"},  // a second byte 0x20 is not a space
                    SpacesCase{"\xB0\xA1\xA1\xA1", "\xB0\xA1"},  // A1 A1 across a character is no space
                    SpacesCase{"a\xB0", "a"},                     // lone lead byte at the end
                    SpacesCase{" \xA1", ""}, SpacesCase{"\xA1\xA1" "x", "x"}));

struct SplitCase {
    const char* text;
    const char* delimiter;
    int max_pieces;
    std::vector<const char*> expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << testing::PrintToString(GbkText(c.text)) << " delimiter "
        << testing::PrintToString(GbkText(c.delimiter)) << " max " << c.max_pieces;
}

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, CutsAtDelimitersAtCharacterStarts) {
    const SplitCase& c = GetParam();
    std::vector<GbkText> expected;
    for (const char* piece : c.expected) expected.emplace_back(piece);
    EXPECT_EQ(gbk_split(T(c.text), T(c.delimiter), c.max_pieces), expected);
}

// A trailing empty piece is dropped, but leading and middle ones are kept, so "x,,y," gives x, an
// empty piece, and y, while "," gives one empty piece. An empty delimiter returns the text whole.
// A comma that is the second byte after B0 does not cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(SplitCase{"x,,y,", ",", kAll, {"x", "", "y"}}, SplitCase{",x", ",", kAll, {"", "x"}},
                    SplitCase{"", ",", kAll, {}}, SplitCase{"abc", ",", kAll, {"abc"}},
                    SplitCase{",", ",", kAll, {""}},
                    SplitCase{"a,b,c", ",", 2, {"a", "b"}}, SplitCase{"a,b", ",", 1, {"a"}},
                    SplitCase{"a,b", ",", 0, {}}, SplitCase{"a,b,c", ",", INT_MAX, {"a", "b", "c"}},
                    SplitCase{"a,b", "", kAll, {"a,b"}},
                    SplitCase{"l1\r\nl2\r\n", "\r\n", kAll, {"l1", "l2"}},
                    SplitCase{"aXbxc", "x", kAll, {"aXb", "c"}},  // no case folding
                    SplitCase{"a\xB0,b", ",", kAll, {"a\xB0,b"}},
                    SplitCase{"a,b\xB0", ",", kAll, {"a", "b\xB0"}},
                    SplitCase{"a,\xB0", ",", kAll, {"a", "\xB0"}},
                    SplitCase{"a\xB0", "\xB0", kAll, {"a\xB0"}}));

// Only ASCII letters change, and never the byte after a lead byte: upper of "\xB0" "ab" leaves the
// a, the second byte of B0, and raises the b. The neighbours of the letter ranges stay unchanged.
TEST(CaseMapping, ChangesAsciiLettersOutsideDoubleByteCharacters) {
    EXPECT_EQ(gbk_upper(T("abc-XYZ-09")), T("ABC-XYZ-09"));
    EXPECT_EQ(gbk_lower(T("abc-XYZ-09")), T("abc-xyz-09"));
    EXPECT_EQ(gbk_upper(T("\xB0" "ab")), T("\xB0" "aB"));
    EXPECT_EQ(gbk_lower(T("\xB0" "AB")), T("\xB0" "Ab"));
    EXPECT_EQ(gbk_upper(T("a\xB0")), T("A\xB0"));
    EXPECT_EQ(gbk_upper(T("`{@[")), T("`{@["));
    EXPECT_EQ(gbk_lower(GbkText()), GbkText());
}

// A GbkText ends at its first zero byte, so "A\0B" gives "A", while a ByteBuffer keeps its zeros.
// Negative sizes give empty results, and bytes_head clamps a count past the end.
TEST(TextsAndBuffers, ZeroBytesEndATextButNotABuffer) {
    EXPECT_EQ(bytes_to_gbk(ByteBuffer(std::string("A\0B", 3))), T("A"));
    EXPECT_EQ(bytes_to_gbk(ByteBuffer(std::string("\0A", 2))), GbkText());
    EXPECT_EQ(bytes_to_gbk(ByteBuffer()), GbkText());
    EXPECT_EQ(GbkText(std::string("ab\0c", 4)), T("ab"));
    EXPECT_EQ(gbk_to_bytes(GbkText()), ByteBuffer());
    EXPECT_EQ(gbk_to_bytes(T("\xB0\xA1")), ByteBuffer(std::string_view("\xB0\xA1")));

    EXPECT_EQ(gbk_blank(3), T("   "));
    EXPECT_EQ(gbk_blank(0), GbkText());
    EXPECT_EQ(gbk_blank(INT_MIN), GbkText());
    EXPECT_EQ(bytes_blank(2), ByteBuffer(std::string(2, '\0')));
    EXPECT_EQ(bytes_blank(-1), ByteBuffer());
    EXPECT_EQ(bytes_count(bytes_blank(5)), 5);

    const ByteBuffer buffer(std::string("a\0bc", 4));
    EXPECT_EQ(bytes_head(buffer, 2), ByteBuffer(std::string("a\0", 2)));
    EXPECT_EQ(bytes_head(buffer, INT_MAX), buffer);
    EXPECT_EQ(bytes_head(buffer, -3), ByteBuffer());
    EXPECT_EQ(bytes_count(ByteBuffer()), 0);
}

// gbk_equal compares bytes exactly, letter case included, and a default GbkText equals one built
// from an empty string.
TEST(TextsAndBuffers, EqualityIsByteExactAndConcatJoins) {
    EXPECT_TRUE(gbk_equal(T("ab"), T("ab")));
    EXPECT_FALSE(gbk_equal(T("ab"), T("AB")));
    EXPECT_FALSE(gbk_equal(T("a"), GbkText()));
    EXPECT_TRUE(gbk_equal(GbkText(), GbkText("")));
    EXPECT_EQ(gbk_concat(T("a"), GbkText(), T("\xB0\xA1"), T("b")), T("a\xB0\xA1" "b"));
    EXPECT_EQ(T("a") + GbkText(), T("a"));
}

}  // namespace
}  // namespace lanyi
