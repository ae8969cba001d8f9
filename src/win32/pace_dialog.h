// The "采集速度" dialog of the list's context menu: the cap on requests a
// second, 0 for none, from 0 to 1000 with at most one decimal. A number
// outside that is refused with a message, and the dialog stays.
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

// The number a text in the box stands for, or nothing when the dialog
// refuses it. Blanks around it are allowed.
std::optional<double> read_pace(const std::wstring& text);

}  // namespace lanyi
