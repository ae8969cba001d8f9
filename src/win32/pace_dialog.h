// The pace dialog of the list's context menu: the cap on requests a second,
// 0 for none, read by presenter/input_rules.h. A number it refuses is said
// with a message, and the dialog stays.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace lanyi {

// The number box's identifier, for tests that answer the dialog.
inline constexpr int kPaceBoxId = 1001;

// Modal over `owner`, its texts in `font`, showing `current`: the number
// accepted, or nothing when cancelled. The owner's thread.
std::optional<double> ask_pace(HWND owner, HFONT font, double current);

}  // namespace lanyi
