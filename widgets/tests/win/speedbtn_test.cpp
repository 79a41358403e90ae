// The speed button: glyph strips and their state images, and presses by the real
// mouse (held down repeating, moved off and back, released outside).
#include <gtest/gtest.h>

#include "input.h"
#include "widgets/win/speedbtn.h"

using namespace ui;
using namespace widgets;
using namespace widgets::testing;

namespace {

// A strip of N square cells of Size pixels: fuchsia ground, a navy square, a black dot
// and a light grey bar in each.
void MakeStrip(TBitmap& B, int N, int Size) {
    B.SetSize(N * Size, Size);
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(clFuchsia);
    C->FillRect(Rect(0, 0, N * Size, Size));
    for (int I = 0; I < N; ++I) {
        C->Brush()->SetColor(clNavy);
        C->FillRect(Rect(I * Size + 2, 2, I * Size + 8, 8));
        C->SetPixels(I * Size + 10, 10, clBlack);
        C->Brush()->SetColor(0xD0D0D0);
        C->FillRect(Rect(I * Size + 2, 12, I * Size + 14, 14));
    }
}

TEST(ButtonGlyph, TheImageCountComesFromSquareCellsOnly) {
    struct CountCase { int W, H, Expect; };
    const CountCase Cases[] = {
        {64, 16, 4},
        {50, 16, 4},   // not a whole multiple: the count stays
        {80, 16, 1},   // five cells are not taken as five images
        {16, 16, 1},
        {48, 16, 3},
        {0, 0, 3},     // an empty bitmap says nothing (and divides by nothing)
    };
    TOvcButtonGlyph G;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
        TBitmap B;
        if (C.W > 0) B.SetSize(C.W, C.H);
        G.SetGlyph(&B);
        EXPECT_EQ(G.NumGlyphs(), C.Expect);
    }
}

TEST(ButtonGlyph, NumGlyphsIsKeptWithinOneToFive) {
    TOvcSpeedButton B(nullptr);
    B.SetNumGlyphs(9);
    EXPECT_EQ(B.NumGlyphs(), 5);
    B.SetNumGlyphs(-3);
    EXPECT_EQ(B.NumGlyphs(), 1);
    B.SetNumGlyphs(0);
    EXPECT_EQ(B.NumGlyphs(), 1);
    B.SetMargin(-5);
    EXPECT_EQ(B.Margin(), -1);
}

TEST(ButtonGlyph, StateImagesAreMadeOnceFromTheRightCell) {
    TOvcButtonGlyph G;
    TBitmap Strip;
    MakeStrip(Strip, 1, 16);
    G.SetGlyph(&Strip);
    EXPECT_FALSE(G.Cached(gsGreyed));
    TBitmap* Greyed = G.StateImage(gsGreyed);
    ASSERT_NE(Greyed, nullptr);
    EXPECT_TRUE(G.Cached(gsGreyed));
    EXPECT_EQ(G.StateImage(gsGreyed), Greyed);
    // Greyed: navy becomes black, light grey the face colour; black and the ground stay.
    EXPECT_EQ(Greyed->Canvas()->Pixels(4, 4), 0x000000);
    EXPECT_EQ(Greyed->Canvas()->Pixels(4, 12), static_cast<TColor>(ColorToRGB(clBtnFace)));
    EXPECT_EQ(Greyed->Canvas()->Pixels(10, 10), 0x000000);
    EXPECT_EQ(Greyed->Canvas()->Pixels(0, 15), clFuchsia);
    // A one-image strip is embossed when disabled: the shape in the shadow colour.
    TBitmap* Disabled = G.StateImage(gsDisabled);
    EXPECT_EQ(Disabled->Canvas()->Pixels(4, 4), static_cast<TColor>(ColorToRGB(clBtnShadow)));
    // Fewer than three images: down shows the up image.
    EXPECT_EQ(G.StateImage(gsDown), G.StateImage(gsUp));
    // A new bitmap drops the cache.
    G.SetGlyph(&Strip);
    EXPECT_FALSE(G.Cached(gsGreyed));
}

class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TTestForm(320, 200, "Speed buttons");
        Button = new TOvcSpeedButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(20, 20, 60, 40);
        Button->SetCaption("Go");
        TBitmap Strip;
        MakeStrip(Strip, 1, 16);
        Button->SetGlyph(&Strip);
        Button->OnClick = [this](rtl::TObject*) { ++Clicks; };
    }
    void TearDown() override { delete Form; }
    TTestForm* Form = nullptr;
    TOvcSpeedButton* Button = nullptr;
    int Clicks = 0;
};

TEST_F(SpeedButtonTest, AClickIsAPressAndAReleaseOnTheButton) {
    Form->ShowOnTop();
    MouseTo(Button, 30, 20);
    MouseButton(true);
    EXPECT_EQ(Button->State(), gsDown);
    EXPECT_EQ(Clicks, 0);
    MouseButton(false);
    EXPECT_EQ(Button->State(), gsUp);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(SpeedButtonTest, ReleasingOutsideDoesNotClickAndComingBackPressesAgain) {
    Form->ShowOnTop();
    MouseTo(Button, 30, 20);
    MouseButton(true);
    MouseTo(Form, 200, 150);
    EXPECT_EQ(Button->State(), gsUp);   // moved off: popped up
    MouseTo(Button, 30, 20);
    EXPECT_EQ(Button->State(), gsDown);   // back on: down again
    MouseTo(Form, 200, 150);
    MouseButton(false);
    EXPECT_EQ(Clicks, 0);
}

TEST_F(SpeedButtonTest, HeldDownAnAutoRepeatButtonClicksAfterTheDelayAndThenAtTheInterval) {
    Button->SetAutoRepeat(true);
    Form->ShowOnTop();
    MouseTo(Button, 30, 20);
    MouseButton(true);
    PumpFor(380);
    EXPECT_EQ(Clicks, 0);   // the first repeat waits RepeatDelay (500 ms)
    PumpFor(520);           // about 900 ms held: the delay, then a few intervals
    int Held = Clicks;
    EXPECT_GE(Held, 1);
    EXPECT_LE(Held, 6);
    // Off the button the ticks go on but do not click.
    MouseTo(Form, 200, 150);
    int Off = Clicks;
    PumpFor(400);
    EXPECT_EQ(Clicks, Off);
    // Back on, they click again.
    MouseTo(Button, 30, 20);
    PumpFor(350);
    EXPECT_GT(Clicks, Off);
    int BeforeRelease = Clicks;
    MouseButton(false);
    EXPECT_EQ(Clicks, BeforeRelease + 1);   // the release itself clicks
    PumpFor(300);
    EXPECT_EQ(Clicks, BeforeRelease + 1);   // and the timer has stopped
    Button->SetAutoRepeat(false);
}

TEST_F(SpeedButtonTest, AFlatButtonShowsItsFaceOnlyUnderTheMouse) {
    Button->SetFlat(true);
    auto* Off = new TOvcSpeedButton(Form);
    Off->SetParent(Form);
    Off->SetBounds(100, 20, 60, 40);
    Off->SetCaption("Off");
    Off->SetEnabled(false);
    auto* Left = new TOvcSpeedButton(Form);
    Left->SetParent(Form);
    Left->SetBounds(180, 20, 110, 30);
    Left->SetCaption("Glyph left");
    Left->SetLayout(blGlyphLeft);
    TBitmap Strip;
    MakeStrip(Strip, 1, 16);
    Left->SetGlyph(&Strip);
    Off->SetGlyph(&Strip);
    Form->ShowOnTop();
    MouseTo(Form, 200, 150);
    EXPECT_FALSE(Button->MouseInside());
    COLORREF Corner = ScreenPixel(Button, 0, 0);
    EXPECT_EQ(Corner, ColorToRGB(clBtnFace));   // no edge drawn
    MouseTo(Button, 30, 20);
    MouseTo(Button, 31, 21);
    EXPECT_TRUE(Button->MouseInside());
    EXPECT_NE(ScreenPixel(Button, 0, 0), ColorToRGB(clBtnFace));   // the raised edge
    Screenshot(Form, "speedbuttons");
    EXPECT_EQ(Off->State(), gsDisabled);
}

TEST_F(SpeedButtonTest, TheAcceleratorClicksAnEnabledButton) {
    Button->SetCaption("&Go");
    EXPECT_EQ(Button->Perform(CM_DIALOGCHAR, 'g'), 1);
    EXPECT_EQ(Clicks, 1);
    Button->SetEnabled(false);
    EXPECT_EQ(Button->Perform(CM_DIALOGCHAR, 'g'), 0);
    EXPECT_EQ(Clicks, 1);
}

} // namespace
