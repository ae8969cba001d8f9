// What the window takes from the user, as one set of rules for both
// toolkits: typing into the number boxes, the keys that close the window,
// the pace dialog's number, the addresses the list may open, and the save
// dialog's file type and name. Pure functions; any thread. Typed text comes
// as UTF-16, as both toolkits hold it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "harvest/window.h"

namespace lanyi {

// Whether typing `typed` (a key's text or an input method's whole commit)
// into `box` goes in, when `kept` characters of the box stay (its length less
// the selection the typing replaces). Control characters (backspace) always
// do; in a number box only "-" and the ASCII digits, and no more than the
// box's typed length. A program's write is not typing: it goes in whole.
bool box_takes_typed(EditBox box, std::u16string_view typed, int kept);

// The keys pressed with a key, as either toolkit reports them.
struct KeyModifiers {
    bool shift = false, control = false, alt = false, meta = false;
    bool any() const { return shift || control || alt || meta; }
};
// Esc alone closes the window, whichever control has the focus.
bool closes_window(bool escape, KeyModifiers modifiers);

// The pace dialog: the number shown for a pace, what typing it takes (the
// ASCII digits and one point), and the number typed, or nothing when it is
// refused (kPaceDialog.refused says why).
std::u16string pace_text(double requests_per_second);
bool pace_takes_typed(std::u16string_view typed);
std::optional<double> read_pace(std::u16string_view typed);

// Whether `url` is an absolute http or https address with a host (scheme in
// any letter case), without blanks or quotes that could split it: the only
// addresses the list hands to a browser, as the text comes from harvested
// pages.
bool is_web_address(std::string_view url);

// The save dialog. The file's type always matches its name:
// - choosing a type puts its extension on the name in the box (the other
//   type's extension replaced, a name without one given it);
// - a name chosen without an extension, or with the other type's, gets the
//   chosen type's; any other extension is the user's and stays.
// `name` is a file name or a path, UTF-8 or UTF-16 alike.
std::string name_for_type(std::string_view name, ExportFormat format);
std::u16string name_for_type(std::u16string_view name, ExportFormat format);

}  // namespace lanyi
