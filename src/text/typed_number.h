// A number the user types: a command-line option (--rate, --threads,
// --timeout) or a window's number box. Plain decimal digits with at most one
// point ("12", "0.5", ".5", "5."), blanks around allowed; no sign, no
// exponent, no other digits. Read without exceptions and without a
// conversion that could overflow: any length of text gives a value or a
// refusal. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanyi {

struct NumberRange {
    double lowest = 0;
    double highest = 0;
    int most_decimals = -1;  // digits after the point; 0: a whole number, -1: any
};

struct TypedNumber {
    std::optional<double> value;
    std::string refusal;  // why there is no value: "is not a number", "is above 1000", ...
};

TypedNumber read_typed_number(std::string_view text, const NumberRange& range);

}  // namespace lanyi
