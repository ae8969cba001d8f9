/*
 * Checks the built-in table of provinces with their prefecture-level divisions, and the expansion
 * of a "province:*" region into one "province:city" region per division, in table order. Regions
 * that are not a wildcard pass through unchanged. An unknown province name gives no value at all.
 */
#include "regions/region_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace lanyi {
namespace {

TEST(RegionTable, HoldsTheOfficialDivisions) {
    // Every province name and every city within a province must be unique. Provinces without
    // cities are counted separately from the others.
    std::size_t divisions = 0, standing_alone = 0;
    std::set<std::string_view> names;
    for (const Province& province : provinces()) {
        EXPECT_TRUE(names.insert(province.name).second) << province.name;
        divisions += province.cities.size();
        if (province.cities.empty()) ++standing_alone;
        std::set<std::string_view> cities(province.cities.begin(), province.cities.end());
        EXPECT_EQ(cities.size(), province.cities.size()) << province.name << " lists a city twice";
    }
    EXPECT_EQ(provinces().size(), 34u);
    EXPECT_EQ(divisions, 333u);
    // Four municipalities, two special administrative regions and 台湾省.
    EXPECT_EQ(standing_alone, 7u);

    // Spot checks: each named province holds this many cities, one of them the city given.
    const struct {
        const char* province;
        std::size_t cities;
        const char* some_city;
    } known[] = {
        {"广东省", 21, "深圳市"},   {"江苏省", 13, "苏州市"},        {"浙江省", 11, "宁波市"},
        {"四川省", 21, "凉山彝族自治州"}, {"海南省", 4, "儋州市"},   {"内蒙古自治区", 12, "锡林郭勒盟"},
        {"山东省", 16, "青岛市"},   {"新疆维吾尔自治区", 14, "喀什地区"},
    };
    for (const auto& k : known) {
        const Province* province = find_province(k.province);
        ASSERT_NE(province, nullptr) << k.province;
        EXPECT_EQ(province->cities.size(), k.cities) << k.province;
        EXPECT_NE(std::find(province->cities.begin(), province->cities.end(), k.some_city), province->cities.end())
            << k.province << " " << k.some_city;
    }
    // Merged or county-level places are not prefecture-level divisions.
    const Province* shandong = find_province("山东省");
    EXPECT_EQ(std::find(shandong->cities.begin(), shandong->cities.end(), "莱芜市"), shandong->cities.end());
    const Province* henan = find_province("河南省");
    EXPECT_EQ(std::find(henan->cities.begin(), henan->cities.end(), "济源市"), henan->cities.end());
}

TEST(RegionTable, ExpandsAProvinceIntoItsCitiesInTheSiteForm) {
    // One region per city, in table order, with "广东省:" before each. The third entry is 深圳市.
    const auto guangdong = expand_region("广东省:*");
    ASSERT_TRUE(guangdong);
    ASSERT_EQ(guangdong->size(), 21u);
    EXPECT_EQ(guangdong->front(), "广东省:广州市");
    EXPECT_EQ((*guangdong)[2], "广东省:深圳市");
    EXPECT_EQ(guangdong->back(), "广东省:云浮市");
    // A full-width colon before the * expands the same way.
    EXPECT_EQ(expand_region("广东省：*"), guangdong);

    // Text that is no wildcard comes back alone and unchanged, the empty string included. A
    // province without cities stands for itself. A short or unknown name gives nullopt.
    const struct {
        const char* region;
        std::optional<std::vector<std::string>> expected;
    } cases[] = {
        {"北京市:*", std::vector<std::string>{"北京市"}},  // a municipality stands for itself
        {"香港特别行政区:*", std::vector<std::string>{"香港特别行政区"}},
        {"广东省:广州市", std::vector<std::string>{"广东省:广州市"}},  // not a wildcard
        {"广东省", std::vector<std::string>{"广东省"}},
        {"", std::vector<std::string>{""}},
        {":*", std::vector<std::string>{":*"}},
        {"广东:*", std::nullopt},  // not a province's full name
        {"火星省:*", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(expand_region(c.region), c.expected) << c.region;
    // province_regions takes a province's full name and gives every "province:city" region for it.
    EXPECT_EQ(province_regions("海南省"),
              (std::vector<std::string>{"海南省:海口市", "海南省:三亚市", "海南省:三沙市", "海南省:儋州市"}));
    // Given a "province:city" region rather than a province name, it gives no value.
    EXPECT_FALSE(province_regions("广东省:广州市"));
}

}  // namespace
}  // namespace lanyi
