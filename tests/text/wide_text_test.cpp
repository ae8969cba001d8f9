/*
 * Checks conversion between UTF-8, UTF-16 and GBK in both directions. Malformed input becomes
 * U+FFFD, one per bad byte, as the truncated E4 B8 shows. Characters GBK lacks become '?', and
 * wide_to_gbk stops at a zero character.
 */
#include "text/wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gbk_printer.h"

namespace lanyi {
namespace {

TEST(WideText, Utf8AndUtf16BothWays) {
    const std::string utf8 = "广东省:广州市 a\xF0\x9F\x98\x80";  // an emoji: a surrogate pair
    const std::wstring wide = L"\u5E7F\u4E1C\u7701:\u5E7F\u5DDE\u5E02 a\xD83D\xDE00";
    EXPECT_EQ(utf8_to_wide(utf8), wide);
    EXPECT_EQ(wide_to_utf8(wide), utf8);
    EXPECT_EQ(utf8_to_wide("a\xFF" "b\xE4\xB8"), L"a\xFFFD" L"b\xFFFD\xFFFD");
    EXPECT_EQ(wide_to_utf8(L"a\xD800" L"b\xDC00"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_EQ(utf8_to_wide(""), L"");
}

TEST(WideText, GbkAndUtf16BothWays) {
    EXPECT_EQ(gbk_to_wide(gbk("中国 ab")), L"\u4E2D\u56FD ab");
    EXPECT_EQ(wide_to_gbk(L"\u4E2D\u56FD ab"), gbk("中国 ab"));
    // Four-byte GBK forms decode too; the second one here lies beyond U+FFFF and comes out as a
    // surrogate pair.
    EXPECT_EQ(gbk_to_wide(GbkText("\x81\x30\x81\x30" "\x90\x30\x81\x30")), L"\x0080\xD800\xDC00");
    EXPECT_EQ(gbk_to_wide(GbkText("\x80\xB0")), L"\xFFFD\xFFFD");
    // A pair is one character GBK lacks; a lone half is one too.
    EXPECT_EQ(wide_to_gbk(L"a\xD83D\xDE00" L"b\xDC00" L"c\xE000"), GbkText("a?b?c?"));
    EXPECT_EQ(wide_to_gbk(std::wstring(L"a\0b", 3)), GbkText("a"));
}

}  // namespace
}  // namespace lanyi
