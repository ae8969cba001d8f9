// Every operation takes any bytes: random texts over all non-zero byte values,
// with counts and starts at the ends of the int range. Run under the address
// sanitizer this also checks that nothing reads outside its input.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "text/code_page.h"
#include "text/extract.h"
#include "text/text_ops.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

// Every random draw comes from one mt19937 with a fixed seed, so each run repeats the same 5000
// cases and a failing one can be replayed.
class AnyBytes : public testing::Test {
protected:
    // Lengths run from 0 to max_length inclusive and bytes from 1 to 255, so no text holds a zero
    // byte; the check below that the UTF-8 result has no '\0' depends on that.
    GbkText random_text(std::size_t max_length) {
        std::uniform_int_distribution<std::size_t> length(0, max_length);
        std::uniform_int_distribution<int> byte(1, 255);
        std::string text(length(random_), ' ');
        for (char& c : text) c = static_cast<char>(byte(random_));
        return GbkText(std::move(text));
    }

    int random_count() {
        // Mixes the ends of the int range with -1, 0 and small counts, for both counts and 1-based
        // starts.
        static constexpr int kCounts[] = {INT_MIN, -1, 0, 1, 2, 3, 7, INT_MAX};
        return kCounts[random_() % std::size(kCounts)];
    }

    std::mt19937 random_{99};
};

TEST_F(AnyBytes, OperationsKeepTheirInvariants) {
    for (int i = 0; i < 5000; ++i) {
        const GbkText text = random_text(40);
        const GbkText other = random_text(3);
        const int n = random_count();
        const int start = random_count();
        SCOPED_TRACE(testing::PrintToString(text));

        EXPECT_LE(gbk_mid(text, start, n).size(), text.size());
        // gbk_left and gbk_right are each expected to keep min(size, n) bytes, a negative n
        // counting as 0: a 5-byte text with n = 7 gives sizes adding to 10.
        EXPECT_EQ(gbk_left(text, n).size() + gbk_right(text, n).size(),
                  2 * std::min<std::size_t>(text.size(), n < 0 ? 0 : static_cast<std::size_t>(n)));
        int found = gbk_find(text, other, start, i % 2 == 0 ? Case::Ignore : Case::Sensitive);
        // A hit is a 1-based character position, never past gbk_length of the text.
        EXPECT_TRUE(found == -1 || (found >= 1 && found <= gbk_length(text)));

        EXPECT_EQ(gbk_upper(text).size(), text.size());
        EXPECT_EQ(gbk_lower(gbk_upper(text)), gbk_lower(text));
        EXPECT_LE(gbk_remove_spaces(text).size(), text.size());
        EXPECT_EQ(gbk_is_blank(text), gbk_remove_spaces(text).empty());

        GbkText joined;
        for (const GbkText& piece : gbk_split(text, other, n)) joined = joined + piece;
        EXPECT_LE(joined.size(), text.size());

        GbkText between =
            text_between(text, other, random_text(2), start, i % 3 == 0 ? Case::Sensitive : Case::Ignore);
        // The cut must be a piece of the text itself; an empty cut is always found.
        EXPECT_NE(text.view().find(between.view()), std::string_view::npos);
        // With its default arguments every byte is expected to become a three-character escape.
        EXPECT_EQ(url_encode(text).size(), 3 * text.size());

        // Results from here on go unchecked apart from the zero byte: these calls run for the
        // address sanitizer to watch.
        gbk_replace(text, other, random_text(2), start, n, i % 2 == 0 ? Case::Sensitive : Case::Ignore);
        gbk_replace_range(text, start, n, other);
        gbk_to_number(text);
        EXPECT_EQ(gbk_to_utf8(text).find('\0'), std::string::npos);
        utf8_to_gbk(text.view());
    }
}

}  // namespace
}  // namespace lanyi
