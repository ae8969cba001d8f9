// A dialog template built in memory, for the window's own small dialogs
// (DialogBoxIndirectParamW): the header, then the controls, each on the
// DWORD boundary Windows expects. Sizes in dialog units.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace lanyi {

inline constexpr WORD kButtonClass = 0x0080;
inline constexpr WORD kEditClass = 0x0081;
inline constexpr WORD kStaticClass = 0x0082;

// A dialog template in memory: the header, then the controls, each on the
// DWORD boundary Windows expects. Sizes in dialog units.
class DialogTemplate {
public:
    DialogTemplate(const wchar_t* caption, short width, short height, WORD points, const wchar_t* face) {
        put_dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
        put_dword(0);
        count_at_ = words_.size();
        for (short value : {short{0}, short{0}, short{0}, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(0);  // no menu
        words_.push_back(0);  // the standard class
        put_text(caption);
        words_.push_back(points);
        put_text(face);
    }

    void add(WORD window_class, const wchar_t* text, DWORD style, DWORD ex_style, short x, short y, short width,
             short height, WORD id) {
        if (words_.size() % 2) words_.push_back(0);
        put_dword(WS_CHILD | WS_VISIBLE | style);
        put_dword(ex_style);
        for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
        words_.push_back(id);
        words_.push_back(0xFFFF);
        words_.push_back(window_class);
        put_text(text);
        words_.push_back(0);  // no creation data
        ++words_[count_at_];
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void put_dword(DWORD value) {
        words_.push_back(LOWORD(value));
        words_.push_back(HIWORD(value));
    }
    void put_text(const wchar_t* text) {
        for (; *text; ++text) words_.push_back(static_cast<WORD>(*text));
        words_.push_back(0);
    }

    std::vector<WORD> words_;  // new[] memory: aligned for the header
    std::size_t count_at_ = 0;
};

// The window's own face, in points, so that the Chinese texts show; SimSun
// when the window has none.
struct DialogFace {
    WORD points = 9;
    LOGFONTW face{};
};
DialogFace dialog_face(HWND owner, HFONT font);

// Puts the dialog over the middle of the window it belongs to.
void centre_on_owner(HWND dialog);

}  // namespace lanyi
