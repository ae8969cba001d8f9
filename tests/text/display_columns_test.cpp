#include "text/display_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace lanyi {
namespace {

TEST(DisplayColumns, CutsBetweenWholeCharactersByTheirWidth) {
    const struct {
        std::string text;
        std::size_t columns;
        std::string fits;
    } cases[] = {
        {"abc", 10, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {"共200条  第5条", 5, "共200"},
        {"共200条", 6, "共200"},  // 条 takes two columns: it does not half fit
        {"共200条", 7, "共200条"},
        {"ＡＢ", 3, "Ａ"},       // full-width letters are wide
        {"\xE5\x85", 5, "\xE5\x85"},  // a cut sequence: its bytes one column each
        {"a\xFF" "b", 2, "a\xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_display_columns(c.text, c.columns), c.fits) << c.text << " in " << c.columns;
}

}  // namespace
}  // namespace lanyi
