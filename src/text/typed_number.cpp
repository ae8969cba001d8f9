/*
 * Checks typed text against a NumberRange in steps: blanks are trimmed, only digits around one
 * point are allowed, the decimal count is checked, leading zeros are dropped, and then the
 * cut-down form is converted with std::from_chars and tested against both limits. Each failure
 * returns a TypedNumber with no value and the reason.
 */
#include "text/typed_number.h"

#include <charconv>
#include <cstdio>

namespace lanyi {

namespace {

// More whole digits than any range here reaches: such a number is above it,
// whatever its digits (and from_chars never sees a long run of them).
constexpr std::size_t kMostWholeDigits = 15;
// Decimals past these cannot move a value across a limit written with a few.
constexpr std::size_t kMostReadDecimals = 20;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// %g prints at most six significant digits, so a limit of 1234567 shows as 1.23457e+06.
std::string shown(double limit) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", limit);
    return text;
}

TypedNumber refused(std::string why) { return TypedNumber{std::nullopt, std::move(why)}; }

}  // namespace

TypedNumber read_typed_number(std::string_view text, const NumberRange& range) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    bool digits_only = true;
    for (char c : whole) digits_only = digits_only && is_digit(c);
    for (char c : decimals) digits_only = digits_only && is_digit(c);
    // A lone "." leaves both parts empty and is refused; "5." and ".5" pass with one part empty. A
    // second point lands in decimals and fails the digit check.
    if (!digits_only || (whole.empty() && decimals.empty())) return refused("is not a number");
    if (range.most_decimals == 0 && point != std::string_view::npos) return refused("is not a whole number");
    if (range.most_decimals > 0 && decimals.size() > static_cast<std::size_t>(range.most_decimals))
        return refused("has more than " + std::to_string(range.most_decimals) + " decimal" +
                       (range.most_decimals == 1 ? "" : "s"));

    std::string_view significant = whole;
    while (!significant.empty() && significant.front() == '0') significant.remove_prefix(1);
    // Leading zeros do not count, so "000012" reads as 12, while 16 significant whole digits are
    // refused as too high without conversion.
    if (significant.size() > kMostWholeDigits) return refused("is above " + shown(range.highest));
    std::string form(significant);
    if (form.empty()) form = "0";
    if (!decimals.empty()) {
        form += '.';
        form += decimals.substr(0, kMostReadDecimals);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(form.data(), form.data() + form.size(), value);
    if (error != std::errc() || end != form.data() + form.size()) return refused("is not a number");
    // The tests use the parsed double, so a value equal to a limit is accepted.
    if (value < range.lowest) return refused("is below " + shown(range.lowest));
    if (value > range.highest) return refused("is above " + shown(range.highest));
    return TypedNumber{value, {}};
}

}  // namespace lanyi
