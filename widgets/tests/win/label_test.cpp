// The shaded label: presets, schemes and what it paints, on a shown form.
#include <gtest/gtest.h>

#include "input.h"
#include "widgets/win/label.h"

using namespace ui;
using namespace widgets;
using namespace widgets::testing;

namespace {

// Each test gets a new 420x320 form painted in the button-face colour, and TearDown deletes it;
// labels are created with the form as owner and the tests never delete them themselves.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TTestForm(420, 320, "Labels");
        Form->SetColor(clBtnFace);
    }
    void TearDown() override { delete Form; }
    // Every label made here sits at left 10 with a 380x40 box under the form, so labels stacked on
    // one form need Top steps of at least 40 (the scheme test below uses 44).
    TOvcLabel* MakeLabel(int Top, const std::string& Caption) {
        auto* L = new TOvcLabel(Form);
        L->SetParent(Form);
        L->SetBounds(10, Top, 380, 40);
        L->SetCaption(Caption);
        return L;
    }
    TTestForm* Form = nullptr;
};

TEST_F(LabelTest, ANewLabelIsRaisedGrayTimesNewRomanOfTwentyPoints) {
    auto* L = new TOvcLabel(Form);
    EXPECT_EQ(L->Appearance(), apRaised);
    EXPECT_EQ(L->ColorScheme(), csWindows);
    EXPECT_EQ(L->Font()->Name(), "Times New Roman");
    EXPECT_EQ(L->Font()->Size(), 20);
    EXPECT_EQ(L->Font()->Color(), 0x808080);
    EXPECT_EQ(L->Width(), 150);
    EXPECT_EQ(L->Height(), 35);
    EXPECT_TRUE(L->Transparent());
    EXPECT_TRUE(L->WordWrap());
    EXPECT_FALSE(L->AutoSize());
    EXPECT_EQ(L->CustomSettings()->HighlightDirection(), sdUpLeft);
    EXPECT_EQ(L->CustomSettings()->ShadowDirection(), sdDownRight);
    // The test expects About to ignore what is written to it and keep reporting its fixed text.
    L->SetAbout("v9");
    EXPECT_EQ(L->About(), "v4.01");
}

TEST_F(LabelTest, AppearancePresetsSetTheSettingsAndLeaveTheSchemeCustom) {
    struct PresetCase {
        TOvcAppearance Appearance;
        TOvcShadeDirection HDir, SDir;
        int HDepth, SDepth;
        TColor HColor;
    };
    // Each row is what the settings must be after SetColorScheme(csWindows) and then the preset,
    // with 0xFFFFFF the Windows highlight and apFlying borrowing the shadow's black.
    const PresetCase Cases[] = {
        {apNone, sdNone, sdNone, 0, 0, 0xFFFFFF},
        {apFlying, sdDownRight, sdDownRight, 1, 5, 0x000000},   // highlight takes the scheme's shadow colour
        {apSunken, sdDownRight, sdUpLeft, 1, 1, 0xFFFFFF},
        {apShadow, sdNone, sdDownRight, 0, 2, 0xFFFFFF},
        {apRaised, sdUpLeft, sdDownRight, 1, 1, 0xFFFFFF},
    };
    auto* L = MakeLabel(10, "Preset");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Appearance);
        // The scheme is put back to csWindows on each pass because setting an appearance leaves it
        // csCustom, and the next row's highlight colour must come from the Windows scheme again.
        L->SetColorScheme(csWindows);
        L->SetAppearance(C.Appearance);
        const TOvcCustomSettings* S = L->CustomSettings();
        EXPECT_EQ(S->HighlightDirection(), C.HDir);
        EXPECT_EQ(S->ShadowDirection(), C.SDir);
        EXPECT_EQ(S->HighlightDepth(), C.HDepth);
        EXPECT_EQ(S->ShadowDepth(), C.SDepth);
        EXPECT_EQ(S->HighlightColor(), C.HColor);
        EXPECT_EQ(L->Appearance(), C.Appearance);
        EXPECT_EQ(L->ColorScheme(), csCustom);
    }
}

TEST_F(LabelTest, ADetailChangedByHandMakesThePresetsCustom) {
    auto* L = MakeLabel(10, "Detail");
    // A depth changed by hand turns the appearance into apCustom, while the scheme stays csWindows
    // until a colour is touched.
    L->CustomSettings()->SetShadowDepth(3);
    EXPECT_EQ(L->Appearance(), apCustom);
    EXPECT_EQ(L->ColorScheme(), csWindows);   // a depth is no colour

    L->SetColorScheme(csGold);
    EXPECT_EQ(L->Font()->Color(), 0x008080);
    EXPECT_EQ(L->CustomSettings()->HighlightColor(), 0x00FFFF);
    EXPECT_EQ(L->CustomSettings()->ShadowColor(), 0x000000);
    EXPECT_EQ(L->Appearance(), apCustom);
    EXPECT_EQ(L->SchemeColors(csCustom).Face, 0x008080);   // the chosen scheme is copied to the custom row

    // A colour changed by hand stays, and the scheme becomes custom.
    L->CustomSettings()->SetShadowColor(0x0000FF);
    EXPECT_EQ(L->ColorScheme(), csCustom);
    EXPECT_EQ(L->CustomSettings()->ShadowColor(), 0x0000FF);
}

TEST_F(LabelTest, ValuesSetWhileLoadingStayAsStored) {
    // Between BeginLoading and EndLoading the stored scheme survives the later SetAppearance,
    // unlike the run-time rule checked above where any preset makes the scheme csCustom.
    Form->BeginLoading();
    auto* L = new TOvcLabel(Form);
    L->SetParent(Form);
    L->SetColorScheme(csSteel);
    L->SetAppearance(apSunken);
    Form->EndLoading();
    EXPECT_EQ(L->ColorScheme(), csSteel);
    EXPECT_EQ(L->Appearance(), apSunken);
}

// The pixels of the label on screen: where the highlight (white) and the shadow
// (black) copies lie, on a background of neither.
struct Shades {
    // Counts of pixels that are exactly white or exactly black, and the leftmost column each was
    // seen in; the MinX fields start at 1 << 20 so any real column is smaller, and they stay there
    // when no such pixel exists.
    int White = 0, Black = 0;
    int WhiteMinX = 1 << 20, BlackMinX = 1 << 20;
};
// Each pixel is read back from the screen through ScreenPixel, one screen DC per pixel, so the
// form must be shown, on top and repainted first; a 60x40 label costs 2400 reads.
Shades ReadShades(TOvcLabel* L) {
    Shades S;
    for (int Y = 0; Y < L->Height(); ++Y)
        for (int X = 0; X < L->Width(); ++X) {
            COLORREF C = ScreenPixel(L, X, Y);
            if (C == 0xFFFFFF) { ++S.White; S.WhiteMinX = std::min(S.WhiteMinX, X); }
            if (C == 0x000000) { ++S.Black; S.BlackMinX = std::min(S.BlackMinX, X); }
        }
    return S;
}

// The label is opaque and green (0x40A040), so only the highlight and shadow copies can yield pure
// white or black; with apRaised the white copy's leftmost column lies left of the black one, and
// apSunken swaps them.
TEST_F(LabelTest, NoneDrawsOnlyTheFaceAndRaisedPutsTheHighlightUpLeftOfTheShadow) {
    auto* L = MakeLabel(10, "Il");
    L->SetBounds(10, 10, 60, 40);
    L->SetTransparent(false);
    L->SetColor(0x40A040);
    Form->ShowOnTop();

    L->SetAppearance(apNone);
    // The pump lets the repaint after the appearance change reach the screen before pixels are
    // read.
    PumpFor(100);
    Shades None = ReadShades(L);
    EXPECT_EQ(None.White, 0);
    EXPECT_EQ(None.Black, 0);

    L->SetAppearance(apRaised);
    PumpFor(100);
    Shades Raised = ReadShades(L);
    EXPECT_GT(Raised.White, 0);
    EXPECT_GT(Raised.Black, 0);
    EXPECT_LT(Raised.WhiteMinX, Raised.BlackMinX);

    L->SetAppearance(apSunken);
    PumpFor(100);
    Shades Sunken = ReadShades(L);
    EXPECT_GT(Sunken.WhiteMinX, Sunken.BlackMinX);
}

TEST_F(LabelTest, EverySchemeAndAppearanceOnOneForm) {
    // Six rows of 44 pixels plus 60 for margins: a client height of 324.
    Form->SetClientHeight(6 * 44 + 60);
    const char* Names[] = {"Custom", "Text", "Windows", "Embossed", "Gold", "Steel"};
    const TOvcAppearance Looks[] = {apShadow, apRaised, apSunken, apFlying, apRaised, apSunken};
    // Names and Looks are indexed by the scheme's value, entry 0 being the custom scheme, and the
    // Top formula places csText on the first row at 8; the graduated label then takes the next row
    // at 8 + 5 * 44 = 228.
    for (int S = csText; S <= csSteel; ++S) {
        auto* L = MakeLabel(8 + (S - 1) * 44, std::string(Names[S]) + " scheme");
        L->SetColorScheme(static_cast<TOvcColorScheme>(S));
        L->SetAppearance(Looks[S]);
    }
    auto* G = MakeLabel(8 + 5 * 44, "Graduated face");
    G->SetColorScheme(csSteel);
    G->SetAppearance(apShadow);
    G->CustomSettings()->SetShadowStyle(ssGraduated);
    G->CustomSettings()->SetShadowDepth(4);
    G->CustomSettings()->SetGraduateStyle(gsHorizontal);
    G->CustomSettings()->SetGraduateFromColor(0x0000C0);
    Form->ShowOnTop();
    Screenshot(Form, "labels_schemes");
}

} // namespace
