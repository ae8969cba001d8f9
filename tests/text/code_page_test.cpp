#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/gbk_printer.h"
#include "text/gb18030.h"
#include "text/utf8.h"

namespace lanyi {
namespace {

TEST(CodePage, ConvertsBothWays) {
    EXPECT_EQ(gbk("中国"), GbkText("\xD6\xD0\xB9\xFA"));
    EXPECT_EQ(gbk("啊ab１"), GbkText("\xB0\xA1" "ab\xA3\xB1"));
    EXPECT_EQ(gbk(""), GbkText());
    const std::string utf8 = "杭州某某机械有限公司，电话：0571-88886666。";
    EXPECT_EQ(gbk_to_utf8(gbk(utf8)), utf8);
    EXPECT_EQ(gbk_to_utf8(GbkText()), "");
}

TEST(CodePage, EncodingNeverFails) {
    EXPECT_EQ(utf8_to_gbk("a\xF0\x9F\x98\x80" "b"), GbkText("a?b"));  // no such character in GBK
    EXPECT_EQ(utf8_to_gbk("a\xFF" "b"), GbkText("a?b"));
    EXPECT_EQ(utf8_to_gbk("\xE4\xB8"), GbkText("??"));    // cut short
    EXPECT_EQ(utf8_to_gbk("\xC0\xAF"), GbkText("??"));    // overlong
    EXPECT_EQ(utf8_to_gbk("\xED\xA0\x80"), GbkText("???"));  // surrogate
    EXPECT_EQ(utf8_to_gbk(std::string_view("a\0b", 3)), GbkText("a"));
}

TEST(CodePage, DecodingNeverFails) {
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
    EXPECT_EQ(gbk_to_utf8(GbkText("\xFF")), bad);
    EXPECT_EQ(gbk_to_utf8(GbkText("a\xB0")), "a" + bad);          // lead byte at the end
    EXPECT_EQ(gbk_to_utf8(GbkText("\xB0 x")), bad + " x");         // bad second byte
    EXPECT_EQ(gbk_to_utf8(GbkText("\x81\x30\x81\x30")), "\xC2\x80");  // four-byte form
}

TEST(CodePage, BadBytesAndMissingCharactersAreTheSameOnEveryPlatform) {
    // Code page 936 alone would read 0x80 as the euro sign and encode the
    // private-use characters it gives user-defined codes; GBK has neither.
    const std::string bad = "\xEF\xBF\xBD";
    EXPECT_EQ(gbk_to_utf8(GbkText("\x80" "a")), bad + "a");
    EXPECT_EQ(gbk_to_utf8(GbkText("\x81\x30\x81")), bad + "0" + bad);  // a four-byte form cut short
    EXPECT_EQ(gbk_to_utf8(GbkText("\x84\x31\xA5\x30")), bad + "1" + bad + "0");  // past U+FFFF's forms
    EXPECT_EQ(utf8_to_gbk("\xEE\x80\x80|\xEF\xBF\xBD"), GbkText("?|?"));  // U+E000, U+FFFD
    EXPECT_EQ(utf8_to_gbk("\xE2\x82\xAC"), GbkText("\x80"));  // the euro sign has a GBK code
}

// The four-byte forms against the converter itself: on Linux that checks
// the table behind the Windows layer against iconv, on Windows that the
// layer reads them through it.
TEST(CodePage, FourByteFormsReadAsGb18030) {
    struct {
        const char* bytes;
        char32_t code_point;  // 0: none
    } known[] = {
        {"\x81\x30\x81\x30", 0x80},    {"\x81\x30\x84\x36", 0xA5},  {"\x84\x31\xA4\x39", 0xFFFF},
        {"\x90\x30\x81\x30", 0x10000}, {"\xE3\x32\x9A\x35", 0x10FFFF}, {"\xE3\x32\x9A\x36", 0},
        {"\x84\x31\xA5\x30", 0},       {"\x85\x30\x81\x30", 0},      {"\xFE\x39\xFE\x39", 0},
    };
    for (const auto& k : known) {
        const auto* b = reinterpret_cast<const unsigned char*>(k.bytes);
        EXPECT_EQ(gb18030_four_byte(b[0], b[1], b[2], b[3]), k.code_point) << k.bytes;
    }

    const std::string bad = "\xEF\xBF\xBD";
    int wrong = 0;
    for (unsigned b1 : {0x81u, 0x82u, 0x83u, 0x84u, 0x85u, 0x8Fu, 0x90u, 0xE3u, 0xE4u, 0xFEu}) {
        for (unsigned b2 = 0x30; b2 <= 0x39; ++b2) {
            for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3) {
                for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
                    const char bytes[] = {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                                          static_cast<char>(b4)};
                    const char32_t c = gb18030_four_byte(b1, b2, b3, b4);
                    std::string expected;
                    if (c != 0)
                        append_utf8(expected, c);
                    else  // read a byte at a time: two bad leads, each before a digit
                        expected = bad + bytes[1] + bad + bytes[3];
                    if (gbk_to_utf8(GbkText(std::string_view(bytes, 4))) != expected && ++wrong <= 5)
                        ADD_FAILURE() << std::hex << b1 << ' ' << b2 << ' ' << b3 << ' ' << b4;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CodePage, ThreadsConvertIndependently) {
    const std::string utf8 = "公司名称：某某贸易有限公司 Tel 12345";
    const GbkText expected = gbk(utf8);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (gbk(utf8) != expected || gbk_to_utf8(expected) != utf8) ++failures[t];
                if (gbk_to_utf8(GbkText("\xFF")) != "\xEF\xBF\xBD") ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace lanyi
