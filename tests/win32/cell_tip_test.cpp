// The list's tooltip: the whole text of the cell under the pointer, in every
// column, as the window hands it to the tip when the pointer moves there.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <string>

#include "harvest/result_list.h"
#include "text/wide_text.h"
#include "win32/win32_window.h"

namespace lanyi {
namespace {

using namespace std::chrono_literals;

struct Tip {
    std::wstring text;
    RECT place{};
};

class CellTipTest : public ::testing::Test {
protected:
    CellTipTest() {
        list.append_company(GbkText("a1"), gbk("广州市番禺区某某电子科技有限公司（原广州某某照明器材厂）"));
        list.set_cell(first, kColEmail, GbkText("sales.department.guangzhou@lighting-company.example.test"));
        list.set_cell(first, kColAddress, gbk("广东省广州市番禺区石基镇前锋村工业区南路一号三栋五楼（地铁站A出口往东三百米）"));
        list.append_company(GbkText("b2"), gbk("乙公司"));
        list.set_cell(second, kColMobile, GbkText("13800000000"));
        window.show_list(list);
        window.show();
        view = GetDlgItem(window.handle(), Win32Window::kListId);
    }
    // Moves the pointer to `at` (list client coordinates) as the mouse does,
    // and reads what the tip would show there.
    Tip tip_at(POINT at) {
        SendMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        wchar_t text[1024] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = view;
        tool.uId = 1;
        tool.lpszText = text;
        SendMessageW(window.cell_tip(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        Tip tip{text, {}};
        SendMessageW(window.cell_tip(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
        tip.place = tool.rect;
        return tip;
    }
    POINT middle_of(int row, int column) {
        const RECT place = cell_place(row, column);
        return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    }
    RECT cell_place(int row, int column) {
        RECT place{};
        ListView_GetSubItemRect(view, row, column, column == 0 ? LVIR_LABEL : LVIR_BOUNDS, &place);
        return place;
    }

    ResultList list;
    const int first = 0;
    const int second = 1;
    Win32Window window;
    HWND view = nullptr;
};

TEST_F(CellTipTest, EveryColumnsCellShowsItsWholeText) {
    ASSERT_NE(window.cell_tip(), nullptr);
    // Back to a cell seen before, too: the tip follows the pointer both ways.
    const struct {
        int row, column;
    } cells[] = {{first, kColNumber},  {first, kColName},  {first, kColEmail}, {first, kColAddress},
                 {second, kColMobile}, {second, kColName}, {first, kColName}};
    for (const auto& c : cells) {
        const RECT place = cell_place(c.row, c.column);
        ASSERT_LT(place.left, place.right) << c.row << "," << c.column;
        const Tip tip = tip_at(middle_of(c.row, c.column));
        EXPECT_EQ(tip.text, gbk_to_wide(list.get_cell(c.row, c.column))) << c.row << "," << c.column;
        // The tip goes once the pointer leaves the cell.
        EXPECT_TRUE(EqualRect(&tip.place, &place)) << c.row << "," << c.column;
    }
    // Texts far longer than their columns show, as a check that nothing is cut on the way.
    EXPECT_GT(gbk_to_wide(list.get_cell(first, kColAddress)).size(), 30u);
}

TEST_F(CellTipTest, NothingOffTheCellsOrInAnEmptyCell) {
    RECT client{};
    GetClientRect(view, &client);
    for (const POINT at : {POINT{10, client.bottom - 5}, middle_of(second, kColAddress)}) {
        tip_at(middle_of(first, kColName));  // a cell first, so that the tip has to change
        EXPECT_EQ(tip_at(at).text, L"") << at.x << "," << at.y;
    }
}

// Rows changed under a pointer that stays: the next move reads the cell afresh.
TEST_F(CellTipTest, AChangedCellIsReadAgain) {
    const POINT at = middle_of(second, kColName);
    EXPECT_EQ(tip_at(at).text, L"乙公司");
    list.set_cell(second, kColName, gbk("乙公司（新名）"));
    // Until the list has taken the change on a refresh tick.
    const auto due = std::chrono::steady_clock::now() + 10s;
    while (tip_at(at).text != L"乙公司（新名）" && std::chrono::steady_clock::now() < due) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
    EXPECT_EQ(tip_at(at).text, L"乙公司（新名）");
}

}  // namespace
}  // namespace lanyi
