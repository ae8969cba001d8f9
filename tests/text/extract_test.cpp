/*
 * Table-driven tests of text_between and url_encode: each case struct holds the inputs and the
 * expected GBK bytes, and one TEST_P checks every row of its INSTANTIATE_TEST_SUITE_P list. The
 * text_between rows cover missing and empty markers, 1-based starts at the ends of the int range,
 * case matching, the "#引号" spelling that the first rows show matching a double quote, and markers
 * that look like they sit inside a two-byte character. The url_encode rows cover escaping with and
 * without pass-through and with re-encoding to UTF-8.
 */
#include "text/extract.h"

#include <gtest/gtest.h>

#include <climits>

#include "text/code_page.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

// start is the 1-based byte where the search for start_marker begins.
struct BetweenCase {
    GbkText text;
    GbkText start_marker;
    GbkText end_marker;
    int start;
    Case match;
    GbkText expected;
};

class TextBetween : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetween, CutsBetweenTheFirstStartAndTheNextEnd) {
    const BetweenCase& c = GetParam();
    EXPECT_EQ(text_between(c.text, c.start_marker, c.end_marker, c.start, c.match), c.expected);
}

// Takes raw bytes with no conversion; start 1 and case-insensitive matching by default.
BetweenCase plain(const char* text, const char* open, const char* close, const char* expected,
                  int start = 1, Case match = Case::Ignore) {
    return {GbkText(text), GbkText(open), GbkText(close), start, match, GbkText(expected)};
}

// In "[a][b]" start 3 lands on the second '[', starts of -3 and INT_MIN act as 1, and INT_MAX lies
// past the end. In "aa" the end search begins after the first 'a', so the cut is empty; "A" ends
// "aXYa" only because case is ignored. In "\xB0[x][y]" the first '[' is the second half of a
// character, and in "[\xB0]x]" the first ']' is, so the cuts are "y" and "\xB0]x".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetween,
    testing::Values(
        BetweenCase{gbk("<span class=\"total\">共12页</span>"), gbk("total\">共"), gbk("页"), 1, Case::Ignore,
                    GbkText("12")},
        BetweenCase{gbk("<span class=\"total\">共12页</span>"), gbk("total#引号>共"), gbk("页"), 1, Case::Ignore,
                    GbkText("12")},
        BetweenCase{GbkText("<a href=\"x.html\">"), gbk("href=#引号"), gbk("#引号>"), 1, Case::Ignore,
                    GbkText("x.html")},
        plain("abc", "[", "]", ""),                    // start marker missing
        plain("]a[b", "[", "]", ""),                   // end marker only before the start marker
        plain("[]", "[", "]", ""), plain("abc[", "[", "]", ""),
        plain("[a][b]", "[", "]", "a"), plain("[a][b]", "[", "]", "b", 3),
        plain("[a][b]", "[", "]", "a", -3), plain("[a][b]", "[", "]", "a", INT_MIN),
        plain("[a][b]", "[", "]", "", INT_MAX),
        plain("<B>x</B>", "<b>", "</b>", "x"), plain("<B>x</B>", "<b>", "</b>", "", 1, Case::Sensitive),
        plain("<b>x</b>", "<b>", "</b>", "x", 1, Case::Sensitive),
        plain("[a]", "[", "", ""),                     // empty end marker
        plain("ab]c", "", "]", "ab"),                  // empty start marker: from the start
        plain("aa", "a", "a", ""), plain("aXYa", "a", "A", "XY"),
        // Markers match only at character starts.
        plain("\xB0[x][y]", "[", "]", "y"), plain("[\xB0]x]", "[", "]", "\xB0]x"),
        plain("", "[", "]", "")));

struct EncodeCase {
    GbkText text;
    // When true, letters, digits, '-' and '.' stay unescaped; '_' and '~' are escaped all the
    // same.
    bool pass_through;
    // When true, the GBK text is first converted to UTF-8 and those bytes are escaped; a byte that
    // is not GBK becomes U+FFFD, EF BF BD.
    bool as_utf8;
    const char* expected;
};

class UrlEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncode, PercentEncodesBytes) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(url_encode(c.text, c.pass_through, c.as_utf8), GbkText(c.expected));
}

// Escapes use upper-case hex, and a space becomes %20, not '+'.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncode,
    testing::Values(EncodeCase{gbk("中国:"), true, false, "%D6%D0%B9%FA%3A"},
                    EncodeCase{GbkText("azAZ09-."), true, false, "azAZ09-."},
                    EncodeCase{GbkText("a b"), true, false, "a%20b"},
                    EncodeCase{GbkText("_~/+&="), true, false, "%5F%7E%2F%2B%26%3D"},
                    EncodeCase{GbkText("a1-"), false, false, "%61%31%2D"},
                    EncodeCase{GbkText("\xFF\x80\x01"), true, false, "%FF%80%01"},
                    EncodeCase{gbk("中"), false, true, "%E4%B8%AD"},
                    EncodeCase{gbk("a中"), true, true, "a%E4%B8%AD"},
                    EncodeCase{GbkText("\x80"), true, true, "%EF%BF%BD"},  // not GBK: U+FFFD
                    EncodeCase{GbkText(), true, false, ""}, EncodeCase{GbkText(), false, true, ""}));

}  // namespace
}  // namespace lanyi
