// China's provincial-level divisions and the prefecture-level divisions of
// each, as the directory site writes a region: "广东省:广州市", and a
// municipality or special administrative region (北京市, 香港特别行政区) on
// its own. Texts are UTF-8.
//
// A province's list holds its prefecture-level cities and, where a province
// has them, its prefectures (地区), autonomous prefectures (自治州) and
// leagues (盟), which stand at the same level; county-level cities that a
// province administers directly (济源市, 仙桃市, ...) are not among them.
//
// Constant data; callable from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lanyi {

struct Province {
    std::string_view name;                      // 广东省
    std::span<const std::string_view> cities;   // empty: the province stands for itself (北京市)
};

// Every provincial-level division, in the order of their official codes.
std::span<const Province> provinces();
const Province* find_province(std::string_view name);

// The regions `name` stands for in the site's form: "广东省:广州市", ...; the
// name alone for a division without cities. Nothing for an unknown name.
std::optional<std::vector<std::string>> province_regions(std::string_view name);

// A region written "PROVINCE:*" (or "PROVINCE：*") is expanded to province_regions(PROVINCE);
// any other region stands for itself. Nothing when the province is unknown.
std::optional<std::vector<std::string>> expand_region(std::string_view region);
// Whether `region` is written "PROVINCE:*" (any province name).
bool is_province_wildcard(std::string_view region);

}  // namespace lanyi
