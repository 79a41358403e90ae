// The string grid under Wine: a large fill, widths, scrolling by keys and
// scroll bar, mouse selection and column sizing.
#include <gtest/gtest.h>

#include <set>

#include "rtl/sysutils.h"
#include "screenshot.h"
#include "ui/services.h"
#include "ui/win/forms.h"
#include "ui/win/grids.h"

using namespace ui;
using ui::testing::PumpFor;

namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 640, 420);
        Grid = new TStringGrid(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        Grid->Font()->SetName("Courier New");
        Grid->SetOptions(Grid->Options() + goColSizing + goThumbTracking);
    }
    void TearDown() override { delete Form; }

    void Fill(int Rows, int Cols) {
        Grid->SetColCount(Cols);
        Grid->SetRowCount(Rows + 1);
        for (int C = 0; C < Cols; ++C) Grid->SetCells(C, 0, "Column " + std::to_string(C));
        for (int R = 1; R <= Rows; ++R)
            for (int C = 0; C < Cols; ++C) Grid->SetCells(C, R, std::to_string(R) + "." + std::to_string(C));
    }
    // Rows drawn by the next paint of the whole grid.
    std::set<int> PaintedRows() {
        std::set<int> Rows;
        Grid->OnDrawCell = [&](rtl::TObject*, int, int ARow, TRect, TGridDrawState) { Rows.insert(ARow); };
        RedrawWindow(Grid->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Grid->OnDrawCell = nullptr;
        return Rows;
    }
    void Key(WORD VK, bool Ctrl = false) {
        BYTE State[256];
        GetKeyboardState(State);
        State[VK_CONTROL] = Ctrl ? 0x80 : 0;
        SetKeyboardState(State);
        PostMessageA(Grid->Handle(), WM_KEYDOWN, VK, 1);
        Application->ProcessMessages();
        State[VK_CONTROL] = 0;
        SetKeyboardState(State);
    }
    TForm* Form = nullptr;
    TStringGrid* Grid = nullptr;
};

TEST_F(GridTest, HoldsTenThousandRowsAndScrollsToTheLast) {
    Form->Show();
    Fill(10000, 20);
    Grid->SetColWidths(3, 150);
    Grid->SetColWidths(0, 40);
    PumpFor(50);
    EXPECT_EQ(Grid->RowCount(), 10001);
    EXPECT_EQ(Grid->Cells(19, 10000), "10000.19");
    EXPECT_EQ(Grid->Cells(0, 0), "Column 0");
    EXPECT_EQ(Grid->ColWidths(3), 150);
    EXPECT_EQ(Grid->ColWidths(4), 64);
    // Only the visible rows are drawn.
    auto First = PaintedRows();
    EXPECT_TRUE(First.count(0));
    EXPECT_TRUE(First.count(1));
    EXPECT_LT(First.size(), 30u);
    Grid->SetFocus();
    Application->ProcessMessages();
    Key(VK_END, true);
    EXPECT_EQ(Grid->Row(), 10000);
    EXPECT_EQ(Grid->Col(), 19);
    EXPECT_EQ(Grid->TopRow() + Grid->VisibleRowCount() - 1, 10000);
    auto Last = PaintedRows();
    EXPECT_TRUE(Last.count(10000));
    EXPECT_TRUE(Last.count(0));   // the fixed row stays
    EXPECT_FALSE(Last.count(1));
    TRect R = Grid->CellRect(19, 10000);
    EXPECT_GT(R.Width(), 0);
    EXPECT_LE(R.Bottom, Grid->ClientHeight());
    // Widths survive the scrolling.
    EXPECT_EQ(Grid->ColWidths(3), 150);
    // Back to the top with the scroll bar.
    SendMessageA(Grid->Handle(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Grid->TopRow(), 1);
    SendMessageA(Grid->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Grid->TopRow(), 1 + Grid->VisibleRowCount());
    SendMessageA(Grid->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Grid->TopRow() + Grid->VisibleRowCount() - 1, 10000);
}

TEST_F(GridTest, UpdatesHoldBackTheScrollBarsUntilTheLastEnd) {
    Form->Show();
    auto VertMax = [&] {
        SCROLLINFO SI{};
        SI.cbSize = sizeof SI;
        SI.fMask = SIF_RANGE;
        GetScrollInfo(Grid->Handle(), SB_VERT, &SI);
        return SI.nMax;
    };
    Grid->BeginUpdate();
    Grid->BeginUpdate();
    for (int R = 0; R < 200; ++R) Grid->SetRowCount(Grid->RowCount() + 1);
    EXPECT_EQ(VertMax(), 4);   // still the five rows the grid began with
    Grid->EndUpdate();
    EXPECT_TRUE(Grid->Updating());
    EXPECT_EQ(VertMax(), 4);
    Grid->EndUpdate();
    EXPECT_FALSE(Grid->Updating());
    EXPECT_EQ(VertMax(), 204);
    Grid->EndUpdate();   // one too many does nothing
    EXPECT_FALSE(Grid->Updating());
}

TEST_F(GridTest, KeyboardMovesTheCurrentCell) {
    Form->Show();
    Fill(50, 5);
    Grid->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Row(), 1);
    struct KeyCase { WORD Key; bool Ctrl; int Col, Row; };
    const KeyCase Cases[] = {
        {VK_DOWN, false, 1, 2}, {VK_RIGHT, false, 2, 2}, {VK_LEFT, false, 1, 2}, {VK_LEFT, false, 1, 2},  // not into the fixed column
        {VK_UP, false, 1, 1},   {VK_UP, false, 1, 1},    {VK_END, true, 4, 50},  {VK_HOME, true, 1, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Key);
        Key(C.Key, C.Ctrl);
        EXPECT_EQ(Grid->Col(), C.Col);
        EXPECT_EQ(Grid->Row(), C.Row);
    }
}

TEST_F(GridTest, MouseSelectsARangeAndSizesAColumn) {
    Form->Show();
    Fill(20, 5);
    Grid->SetColWidths(0, 40);
    PumpFor(30);
    HWND W = Grid->Handle();
    TRect A = Grid->CellRect(1, 2), B = Grid->CellRect(3, 4);
    SendMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(A.Left + 5, A.Top + 5));
    SendMessageA(W, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(B.Left + 5, B.Top + 5));
    SendMessageA(W, WM_LBUTTONUP, 0, MAKELPARAM(B.Left + 5, B.Top + 5));
    TGridRect S = Grid->Selection();
    EXPECT_EQ(S, (TGridRect{1, 2, 3, 4}));
    EXPECT_EQ(Grid->Col(), 3);
    EXPECT_EQ(Grid->Row(), 4);
    // Dragging the border of column 2 in the header makes it 30 pixels wider.
    TRect H = Grid->CellRect(2, 0);
    SendMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(H.Right, H.Top + 5));
    SendMessageA(W, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(H.Right + 30, H.Top + 5));
    SendMessageA(W, WM_LBUTTONUP, 0, MAKELPARAM(H.Right + 30, H.Top + 5));
    EXPECT_EQ(Grid->ColWidths(2), 94);
    // Without goColSizing the same drag changes nothing.
    Grid->SetOptions(Grid->Options() - goColSizing);
    H = Grid->CellRect(2, 0);
    SendMessageA(W, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(H.Right, H.Top + 5));
    SendMessageA(W, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(H.Right + 30, H.Top + 5));
    SendMessageA(W, WM_LBUTTONUP, 0, MAKELPARAM(H.Right + 30, H.Top + 5));
    EXPECT_EQ(Grid->ColWidths(2), 94);
}

TEST_F(GridTest, CellsOutsideTheGridRaise) {
    Fill(3, 3);
    EXPECT_THROW(Grid->Cells(3, 0), rtl::EInvalidOperation);
    EXPECT_THROW(Grid->SetCells(0, 4, "x"), rtl::EInvalidOperation);
    // Shrinking drops the cells beyond the new size.
    Grid->SetRowCount(2);
    Grid->SetRowCount(4);
    EXPECT_EQ(Grid->Cells(0, 3), "");
    EXPECT_EQ(Grid->Cells(2, 1), "1.2");
}

} // namespace
