// Where journals are kept.
#include "journal/journal_place.h"

#include <gtest/gtest.h>

namespace lanyi {
namespace {

// journal_beside only appends ".journal" to the output path. journal_folder takes the data folder
// only when it is absolute. An empty or relative one, such as "relative", falls back to
// .local/share under the home folder.
TEST(JournalPlace, BesideTheOutputAndInTheDataFolder) {
    EXPECT_EQ(journal_beside("/tmp/led.csv"), "/tmp/led.csv.journal");
    EXPECT_EQ(journal_folder("/home/u", ""), "/home/u/.local/share/lanyi-harvester/journals");
    EXPECT_EQ(journal_folder("/home/u", "/data"), "/data/lanyi-harvester/journals");
    EXPECT_EQ(journal_folder("/home/u", "relative"), "/home/u/.local/share/lanyi-harvester/journals");
}

// Each search gets the name folder/keyword-region-filter.journal. The cases show ':', '/', '*',
// '?', '"', '<', '>', '|', '\\' and newline each becoming '_', and a trailing '.' becoming '_'. A
// bare ".." stays because it only appears between the '-' separators.
TEST(JournalPlace, OneFilePerSearchWithASafeName) {
    const struct {
        const char *keyword, *region, *filter, *name;
    } cases[] = {
        {"led", "广东省:广州市", "", "/j/led-广东省_广州市-.journal"},
        {"a/b", "..", "\n", "/j/a_b-..-_.journal"},
        {"a*b?\"", "<x>|y\\", "end.", "/j/a_b__-_x__y_-end_.journal"},
        {"..", "", "", "/j/..--.journal"},
    };
    for (const auto& c : cases) EXPECT_EQ(journal_for_search("/j", c.keyword, c.region, c.filter), c.name);

    // Long names are cut at a character and told apart by their checksum.
    const std::string long_keyword(60, 'k');
    const std::string region = "广东省广东省广东省广东省广东省广东省广东省广东省广东省广东省广东省广东省";
    const std::string a = journal_for_search("/j", long_keyword, region, "x");
    const std::string b = journal_for_search("/j", long_keyword, region, "y");
    EXPECT_NE(a, b);
    // The bound is 3 bytes for "/j/", 150 for the cut name, 9 for the '~' and what follows it, and
    // 8 for ".journal".
    EXPECT_LE(a.size(), 3 + 150 + 9 + 8u);
    EXPECT_EQ(a.substr(0, 3 + 61), "/j/" + long_keyword + "-");
    // The cut part runs from just after "/j/" plus the 60-byte keyword and '-' (61 bytes) up to
    // the '~'.
    const std::string cut = a.substr(3 + 61, a.find('~') - 3 - 61);
    // Each 广东省 character is three UTF-8 bytes, so a length divisible by 3 shows the cut never
    // split one.
    EXPECT_EQ(cut.size() % 3, 0u);  // whole three-byte characters only
}

// The pairs collide in three ways: ':' and '_' both become '_', a '-' inside a field reads like
// the separator, and a trailing '.' becomes '_'.
TEST(JournalPlace, NamesakesAreToldApartByTheirTexts) {
    // Each pair shares journal_for_search's name.
    const struct {
        const char *keyword, *region, *filter;
    } pairs[][2] = {
        {{"led", "广东省:广州市", ""}, {"led", "广东省_广州市", ""}},
        {{"a-b", "c", ""}, {"a", "b-c", ""}},
        {{"a", "b", "end."}, {"a", "b", "end_"}},
    };
    for (const auto& pair : pairs) {
        const auto& [x, y] = pair;
        SCOPED_TRACE(std::string(x.keyword) + "|" + x.region + "|" + x.filter);
        const std::string shared = journal_for_search("/j", x.keyword, x.region, x.filter);
        // ASSERT rather than EXPECT, because if the pair did not collide the rest of the loop
        // would prove nothing.
        ASSERT_EQ(shared, journal_for_search("/j", y.keyword, y.region, y.filter));
        const std::string a = journal_for_namesake("/j", x.keyword, x.region, x.filter);
        const std::string b = journal_for_namesake("/j", y.keyword, y.region, y.filter);
        EXPECT_NE(a, b);
        // Dropping the 8 bytes of ".journal" leaves the stem that both namesakes must keep before
        // their '~'.
        const std::string stem = shared.substr(0, shared.size() - 8);
        for (const std::string& name : {a, b}) {
            EXPECT_EQ(name.substr(0, stem.size() + 1), stem + "~");
            EXPECT_EQ(name.size(), shared.size() + 9);
        }
    }
}

}  // namespace
}  // namespace lanyi
