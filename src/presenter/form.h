// The window's form, once for both toolkits: every control's place, size,
// caption and default, the labels, the list, the status bar's parts, the list
// menu and the pace dialog. Places are in client pixels; texts are UTF-8.
// A view builds its widgets from these tables and holds no text of its own.
#pragma once

#include <array>
#include <string_view>

#include "harvest/window.h"

namespace lanyi {

struct Place {
    int x, y, width, height;
};

inline constexpr std::string_view kWindowCaption = "澜驿采集-Tolvane-Quillaby";
// The client area. The outer size is this plus a fixed single border of 3
// pixels on each side and a 23-pixel title bar.
inline constexpr int kClientWidth = 892;
inline constexpr int kClientHeight = 521;
inline constexpr int kOuterWidth = 898;
inline constexpr int kOuterHeight = 550;

inline constexpr int kEditBoxCount = 5;
inline constexpr int kButtonCount = 6;
inline constexpr int kCheckBoxCount = 11;

struct EditForm {
    std::string_view name;  // the control's name, how tests and scripts find it
    Place place;
    std::string_view text;  // as a new window shows it
    bool number_box;        // digits only (input_rules.h)
    int typed_length;       // how many characters typing may leave in it; 0: any
};

struct ButtonForm {
    std::string_view name;
    Place place;
    std::string_view caption;
};

struct CheckForm {
    std::string_view name;
    Place place;
    std::string_view caption;
    bool checked;
};

struct LabelForm {
    std::string_view name;
    Place place;
    std::string_view text;
};

// In EditBox, Button and CheckBox order.
extern const std::array<EditForm, kEditBoxCount> kEditForms;
extern const std::array<ButtonForm, kButtonCount> kButtonForms;
extern const std::array<CheckForm, kCheckBoxCount> kCheckForms;

inline const EditForm& edit_form(EditBox box) { return kEditForms[static_cast<std::size_t>(box)]; }
inline const ButtonForm& button_form(Button button) { return kButtonForms[static_cast<std::size_t>(button)]; }
inline const CheckForm& check_form(CheckBox box) { return kCheckForms[static_cast<std::size_t>(box)]; }

// The words over the five boxes, spaced out so that each stands by its box
// when drawn on a grid of half-width cells (an ASCII character one cell, any
// other two).
extern const LabelForm kCaptionLabel;
inline constexpr int kGridCellWidth = 6;
extern const LabelForm kRequiredLabel;  // before the required-field boxes
extern const LabelForm kNoteLabel;      // how to write a region

inline constexpr Place kListPlace{6, 38, 879, 419};
inline constexpr std::string_view kListName = "result_list";

// The status bar along the client area's bottom edge: right edges of parts
// 0-8; part 9 fills the rest.
inline constexpr int kStatusBarHeight = 20;
inline constexpr std::array<int, kStatusParts - 1> kStatusRightEdges = {120, 220, 310, 380, 460,
                                                                         540, 610, 710, 790};

// The result list's context menu, in order.
enum class ListMenuItem { RetryFailed, Pace, Batch };
struct MenuEntry {
    ListMenuItem item;
    std::string_view name;
    std::string_view caption;
};
extern const std::array<MenuEntry, 3> kListMenu;

// The pace dialog: requests a second, 0 for no cap.
inline constexpr double kMostPace = 1000;
struct PaceDialogTexts {
    std::string_view caption;
    std::string_view label;
    std::string_view refused;  // a number the dialog does not take
    std::string_view ok;
    std::string_view cancel;
};
extern const PaceDialogTexts kPaceDialog;

// The batch dialog: a box of searches, one a line as a batch file holds
// them, a hint, the check box for the source columns and the two buttons.
// Places in client pixels of the dialog.
struct BatchDialogForm {
    std::string_view name;
    std::string_view caption;
    int width, height;  // the client area
    LabelForm label;    // how to write a line
    LabelForm hint;     // an example line
    EditForm text;      // the searches
    CheckForm source_columns;
    ButtonForm start;
    ButtonForm cancel;
};
extern const BatchDialogForm kBatchDialog;

// The save dialog's title.
inline constexpr std::string_view kSaveDialogTitle = "保存采集";

// The toolkit's own words on the standard buttons and the save dialog, in
// Chinese, for a system without the toolkit's translation: the context and
// English the toolkit looks up (the Qt names), and the Chinese.
struct ToolkitWords {
    std::string_view context;
    std::string_view english;
    std::string_view chinese;
};
extern const std::array<ToolkitWords, 24> kToolkitWords;

}  // namespace lanyi
