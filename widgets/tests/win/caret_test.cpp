// Caret looks, their fitting to a character cell and the platform caret they show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screenshot.h"
#include "ui/win/forms.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/caret.h"
#include "widgets/win/colors.h"
#include "widgets/win/drawing.h"

using namespace widgets;
using ui::testing::PumpFor;

namespace {

// Records the platform caret calls while passing them on.
class CaretTest : public ::testing::Test {
protected:
    // The real caret functions are copied first. Each hook records the call and then forwards it
    // to the copy, so the platform caret still behaves normally during the test.
    void SetUp() override {
        Saved = CaretApi();
        TCaretApi& Api = CaretApi();
        Api.CreateCaret = [this](HWND W, HBITMAP B, int Wd, int H) {
            Calls.push_back("create " + std::to_string(Wd) + "x" + std::to_string(H));
            return Saved.CreateCaret(W, B, Wd, H);
        };
        Api.DestroyCaret = [this] {
            Calls.push_back("destroy");
            return Saved.DestroyCaret();
        };
        // Only the last position is kept, apart from Calls, so moving the caret never disturbs the
        // recorded call sequence.
        Api.SetCaretPos = [this](int X, int Y) {
            LastPos = {X, Y};
            return Saved.SetCaretPos(X, Y);
        };
        Api.SetCaretBlinkTime = [this](UINT T) {
            Calls.push_back("blink " + std::to_string(T));
            return Saved.SetCaretBlinkTime(T);
        };
        Form = new ui::TForm(nullptr);
        Form->SetBounds(100, 100, 300, 120);
        Box = new ui::TPanel(Form);
        Box->SetParent(Form);
        Box->SetBounds(10, 10, 200, 30);
    }
    // Restoring the saved table after the form is gone means later tests call the platform
    // functions directly, with no hooks pointing into a finished fixture.
    void TearDown() override {
        delete Form;
        CaretApi() = Saved;
    }
    TCaretApi Saved;
    std::vector<std::string> Calls;
    ui::TPoint LastPos{-1, -1};
    ui::TForm* Form = nullptr;
    ui::TPanel* Box = nullptr;
};

} // namespace

// Reference and Release bracket the caret's life by hand. Choosing a line shape also sets its
// alignment and its 2-pixel thickness. A height of 0 is refused.
TEST_F(CaretTest, ShapeSetsAlignAndSize) {
    auto* C = new TOvcCaret;
    C->Reference();
    C->SetShape(csHorzLine);
    EXPECT_EQ(C->Align(), caBottom);
    EXPECT_EQ(C->CaretHeight(), 2);
    C->SetShape(csVertLine);
    EXPECT_EQ(C->Align(), caLeft);
    EXPECT_EQ(C->CaretWidth(), 2);
    C->SetCaretHeight(0);   // ignored
    EXPECT_EQ(C->CaretHeight(), 2);
    C->Release(nullptr);
}

// One shape and alignment in a given cell, with the caret size and offset expected inside that
// cell.
struct FitCase {
    const char* Name;
    TOvcCaretShape Shape;
    TOvcCaretAlign Align;
    int CellW, CellH;
    int ExpectW, ExpectH, OffX, OffY;
};
// An offset is the cell size minus the caret size, placed by the alignment. The half block in a
// 17-high cell is 8 high and sits at 17 - 8 = 9. The centred 2-wide line in a 9-wide cell sits at
// (9 - 2) / 2 = 3.
static const FitCase kFits[] = {
    {"half block", csHalfBlock, caBottom, 10, 17, 10, 8, 0, 9},
    {"vertical line centred", csVertLine, caCenter, 9, 10, 2, 10, 3, 0},
    {"horizontal line at the bottom", csHorzLine, caBottom, 8, 12, 8, 2, 0, 10},
    {"block", csBlock, caLeft, 7, 15, 7, 15, 0, 0},
    {"custom at the right", csCustom, caRight, 10, 10, 2, 10, 8, 0},
};

TEST_F(CaretTest, FittingToTheCell) {
    for (const auto& F : kFits) {
        SCOPED_TRACE(F.Name);
        TOvcSingleCaret S(Box);
        S.Caret()->SetShape(F.Shape);
        S.Caret()->SetAlign(F.Align);
        S.SetCellWidth(F.CellW);
        S.SetCellHeight(F.CellH);
        EXPECT_EQ(S.Caret()->CaretWidth(), F.ExpectW);
        EXPECT_EQ(S.Caret()->CaretHeight(), F.ExpectH);
        EXPECT_EQ(S.Offset().X, F.OffX);
        EXPECT_EQ(S.Offset().Y, F.OffY);
    }
}

// The bitmap caret's offset moves back by its hot spot. X is 0 - 8 = -8. Y, -6, fits a 16-high
// bitmap centred in a 20-high cell, (20 - 16) / 2 = 2, less the hot spot's 8.
TEST_F(CaretTest, BitmapCaretHotSpot) {
    TOvcSingleCaret S(Box);
    ui::TBitmap B;
    B.SetSize(16, 16);
    S.Caret()->SetBitmap(&B);
    S.Caret()->SetBitmapHotSpotX(8);
    S.Caret()->SetBitmapHotSpotY(8);
    S.Caret()->SetShape(csBitmap);
    S.Caret()->SetAlign(caLeft);
    S.SetCellWidth(16);
    S.SetCellHeight(20);
    EXPECT_EQ(S.Offset().X, -8);
    EXPECT_EQ(S.Offset().Y, -6);
}

// Before the form is shown the panel has no window, so linking is refused and no platform call is
// made.
TEST_F(CaretTest, LinkingNeedsAWindow) {
    TOvcSingleCaret S(Box);
    S.SetLinked(true);
    EXPECT_FALSE(S.Linked());
    EXPECT_TRUE(Calls.empty());

    Form->Show();
    PumpFor(50);
    const UINT Blink = GetCaretBlinkTime();
    S.SetVisible(true);
    S.SetLinked(true);
    ASSERT_TRUE(S.Linked());
    S.SetPosition({-1, 5});
    // A negative X is not passed on; the caret is placed at kCaretOffWindow instead.
    EXPECT_EQ(LastPos.X, kCaretOffWindow);
    S.SetPosition({20, 5});
    EXPECT_EQ(LastPos.X, 20);
    EXPECT_EQ(LastPos.Y, 5);

    Calls.clear();
    S.Caret()->SetBlinkTime(static_cast<rtl::Word>(Blink + 100));
    // Each change first restores the system blink time, then destroys and recreates the platform
    // caret in its new size, then sets the caret's own blink time: 2x10 for the line, then 10x10
    // for the block.
    S.Caret()->SetShape(csBlock);   // each change makes the platform caret again
    EXPECT_EQ(Calls, (std::vector<std::string>{"blink " + std::to_string(Blink), "destroy", "create 2x10",
                                               "blink " + std::to_string(Blink + 100),
                                               "blink " + std::to_string(Blink), "destroy", "create 10x10",
                                               "blink " + std::to_string(Blink + 100)}));
    S.SetLinked(false);
    EXPECT_EQ(GetCaretBlinkTime(), Blink);   // the saved time is back
}

// A pair shows its insert caret until insert mode is turned off. Its overwrite caret starts as a
// block.
TEST_F(CaretTest, PairSwitchesCaretsAndSharedCaretForgetsItsHolder) {
    auto* Pair = new TOvcCaretPair(Box);
    EXPECT_EQ(Pair->Caret(), Pair->InsertCaret());
    EXPECT_EQ(Pair->OverwriteCaret()->Shape(), csBlock);
    Pair->SetInsertMode(false);
    EXPECT_EQ(Pair->Caret(), Pair->OverwriteCaret());

    // A caret shared by two holders: the one released last used to stay the callback of
    // the caret, and a later change called into it after it was freed.
    auto* Shared = new TOvcCaret;
    Shared->Reference();   // the test's own reference
    auto* Other = new TOvcSingleCaret(Box);
    Other->SetCaret(Shared);
    // Four references are counted at this point. The pair, as the active holder, becomes the
    // caret's change holder.
    Pair->SetOverwriteCaret(Shared);   // active: linked in, the callback is the pair's
    EXPECT_EQ(Shared->ChangeHolder(), Pair);
    EXPECT_EQ(Shared->RefCount(), 4);
    delete Pair;
    // Deleting the pair clears the holder, so the shape change that follows reaches no freed
    // object.
    EXPECT_EQ(Shared->ChangeHolder(), nullptr);
    Shared->SetShape(csHalfBlock);   // nobody freed is called
    Other->SetCellHeight(20);
    // The half-block caret follows the remaining holder's 20-pixel cell height, half of which is
    // 10.
    EXPECT_EQ(Shared->CaretHeight(), 10);
    delete Other;
    EXPECT_EQ(Shared->RefCount(), 1);
    Shared->Release(nullptr);
}

// Setting the same back color twice fires one change, and any color set turns UseDefault off.
// Turning it back on restores the default back color.
TEST_F(CaretTest, ColoursAndBorders) {
    TOvcColors C(ui::clWindow, ui::clWindowText);
    int Changes = 0;
    C.OnColorChange = [&](rtl::TObject*) { ++Changes; };
    EXPECT_TRUE(C.UseDefault());
    C.SetBackColor(ui::clRed);
    C.SetBackColor(ui::clRed);
    EXPECT_EQ(Changes, 1);
    EXPECT_FALSE(C.UseDefault());
    C.SetUseDefault(true);
    EXPECT_EQ(C.BackColor(), ui::clWindow);

    TOvcBorders B;
    int BorderChanges = 0;
    B.OnChange = [&](rtl::TObject*) { ++BorderChanges; };
    // Borders start disabled with a pen width of 2. Each property change fires OnChange once.
    EXPECT_FALSE(B.LeftBorder()->Enabled());
    EXPECT_EQ(B.TopBorder()->PenWidth(), 2);
    B.BottomBorder()->SetEnabled(true);
    B.RightBorder()->SetPenStyle(ui::psDot);
    EXPECT_EQ(BorderChanges, 2);
}

TEST_F(CaretTest, DrawingHelpers) {
    Form->SetCaption("Drawing helpers");
    Box->Hide();
    ui::TBitmap Glyph;   // a dark cross on a fuchsia ground that stays see-through
    Glyph.SetSize(16, 16);
    Glyph.Canvas()->Brush()->SetColor(ui::clFuchsia);
    Glyph.Canvas()->FillRect(ui::Rect(0, 0, 16, 16));
    Glyph.Canvas()->Brush()->SetColor(ui::clNavy);
    Glyph.Canvas()->FillRect(ui::Rect(6, 1, 10, 15));
    Glyph.Canvas()->FillRect(ui::Rect(1, 6, 15, 10));
    std::string Shown;
    // All drawing happens in OnPaint, so the helpers run on the form's real canvas and the
    // shortened caption is kept for the checks below.
    Form->OnPaint = [&](rtl::TObject*) {
        ui::TCanvas* C = Form->Canvas();
        ui::TRect Up = ui::Rect(10, 10, 60, 40), Down = ui::Rect(70, 10, 120, 40);
        DrawButtonFrame(C, Up, false);
        DrawButtonFrame(C, Down, true);
        DrawTransparentBitmap(C, 27, 17, &Glyph, ui::clFuchsia);
        DrawDisabledBitmap(C, 87, 17, &Glyph, ui::clFuchsia);
        C->Brush()->SetStyle(ui::bsClear);
        Shown = EllipsisText(C, "A caption far too long for its place", 120);
        C->TextOut(130, 18, Shown);
    };
    Form->Show();
    PumpFor(200);
    EXPECT_EQ(Shown.substr(Shown.size() - 3), "...");
    EXPECT_LE(Form->Canvas()->TextWidth(Shown), 120);
    EXPECT_EQ(EllipsisText(Form->Canvas(), "fits", 120), "fits");
    // The glyph is drawn at (27, 17), so (28, 18) falls on its fuchsia ground, which must not
    // show. (35, 25) falls inside the navy cross.
    EXPECT_NE(Form->Canvas()->Pixels(28, 18), ui::clFuchsia);   // the glyph's ground is see-through
    EXPECT_EQ(Form->Canvas()->Pixels(35, 25), ui::clNavy);   // the cross, drawn as it is
    EXPECT_TRUE(HasOtherThreadWindow(nullptr));
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/drawing_helpers.png"));
}
