// Numbers typed on the command line and in the window's boxes: every text
// gives a value or a refusal, whatever its length, and nothing out of range
// slips through as another value.
#include "text/typed_number.h"

#include <gtest/gtest.h>

#include <string>

namespace lanyi {
namespace {

// Leading zeros and digits beyond a double's precision do not stop a read; the long 2.5 text
// rounds to exactly 2.5.
TEST(TypedNumber, ValuesInRangeAreRead) {
    // Both bounds are inclusive, as the cases 0.1 and 1000 show, and the -1 lets any number of
    // decimals through.
    const NumberRange rate{0.1, 1000, -1};
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"5", 5}, {"0.5", 0.5}, {".5", 0.5}, {"5.", 5}, {" 7\t", 7}, {"1000", 1000}, {"0.1", 0.1},
        {"000000000000000000000000000012", 12}, {"2.50000000000000000000000000000000001", 2.5},
    };
    for (const auto& c : cases) EXPECT_EQ(read_typed_number(c.text, rate).value, c.value) << c.text;
}

// A refusal comes from the text itself: 1 followed by 400 zeros is above 1000, not infinity. A
// sign, an exponent, an inner space, a zero byte or a full-width digit makes the text not a
// number.
TEST(TypedNumber, HostileTextsAreRefusedWithAReason) {
    const std::string zeros(400, '0');
    const NumberRange rate{0.1, 1000, -1};
    // The third field caps the decimals: 0 refuses "5.0" as not whole, and pace's 1 refuses
    // "12.25".
    const NumberRange threads{1, 50, 0};
    const NumberRange pace{0, 1000, 1};
    const struct {
        std::string text;
        NumberRange range;
        const char* reason;
    } cases[] = {
        {"1" + zeros, rate, "above 1000"},
        {"0." + zeros + "1", rate, "below 0.1"},
        {"0.0000000000000000001", rate, "below 0.1"},
        {"0", rate, "below 0.1"},
        {"1000.0000001", rate, "above 1000"},
        {"99999999999999999999999999", threads, "above 50"},
        {"", rate, "not a number"},
        {" ", rate, "not a number"},
        {".", rate, "not a number"},
        {"-1", rate, "not a number"},
        {"+1", rate, "not a number"},
        {"1e3", rate, "not a number"},
        {"0x10", rate, "not a number"},
        {"1.2.3", rate, "not a number"},
        {"nan", rate, "not a number"},
        {"inf", rate, "not a number"},
        {"1 000", rate, "not a number"},
        {std::string("5\0", 2), rate, "not a number"},
        {"\xEF\xBC\x95", rate, "not a number"},  // a full-width 5
        {"5.0", threads, "not a whole number"},
        {"0", threads, "below 1"},
        {"51", threads, "above 50"},
        {"12.25", pace, "more than 1 decimal"},
        {std::string(100000, '9'), pace, "above 1000"},
    };
    // Each text must give no value and a refusal containing the reason. Messages show only the
    // first 40 bytes, since one text runs to 100000.
    for (const auto& c : cases) {
        const TypedNumber read = read_typed_number(c.text, c.range);
        EXPECT_FALSE(read.value) << c.text.substr(0, 40);
        EXPECT_NE(read.refusal.find(c.reason), std::string::npos) << c.text.substr(0, 40) << ": " << read.refusal;
    }
}

}  // namespace
}  // namespace lanyi
