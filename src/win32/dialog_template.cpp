/*
 * Derives the face and its size in points for in-memory dialogs from the owner's font, and centres
 * a dialog on its owner.
 */
#include "win32/dialog_template.h"

#include <cstdlib>

namespace lanyi {

DialogFace dialog_face(HWND owner, HFONT font) {
    DialogFace face;
    if (font && GetObjectW(font, sizeof face.face, &face.face) && face.face.lfHeight != 0) {
        HDC dc = GetDC(owner);
        // Points from the pixel height: −12 at 96 dpi gives 12·72/96 = 9.
        face.points = static_cast<WORD>(MulDiv(std::abs(face.face.lfHeight), 72, GetDeviceCaps(dc, LOGPIXELSY)));
        ReleaseDC(owner, dc);
    } else {
        lstrcpynW(face.face.lfFaceName, L"SimSun", LF_FACESIZE);
    }
    return face;
}

void centre_on_owner(HWND dialog) {
    RECT owner{}, own{};
    GetWindowRect(GetWindow(dialog, GW_OWNER), &owner);
    GetWindowRect(dialog, &own);
    // Example: an owner from 100 to 500 and a dialog 200 wide give left (600 − 200)/2 = 200.
    SetWindowPos(dialog, nullptr, (owner.left + owner.right - (own.right - own.left)) / 2,
                 (owner.top + owner.bottom - (own.bottom - own.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace lanyi
