// widgets/win/colors.cpp — TOvcColors, TOvcBorder and TOvcBorders.
#include "widgets/win/colors.h"

#include "rtl/typinfo.h"

using namespace rtl;

namespace widgets {

// TOvcColors holds a back and a text color plus the defaults given at construction. TOvcBorder
// holds the pen and style of one edge, and TOvcBorders joins four such borders. Each setter calls
// Changed only when the value really differs. TOvcBorders forwards any border's change as a change
// of the whole set. The published tables expose the properties by name.
TOvcColors::TOvcColors(ui::TColor DefaultBack, ui::TColor DefaultText)
    : FBackColor(DefaultBack), FTextColor(DefaultText), FDefBack(DefaultBack), FDefText(DefaultText) {}

void TOvcColors::SetBackColor(ui::TColor Value) {
    if (Value == FBackColor) return;
    FBackColor = Value;
    Changed();
}

void TOvcColors::SetTextColor(ui::TColor Value) {
    if (Value == FTextColor) return;
    FTextColor = Value;
    Changed();
}

void TOvcColors::SetUseDefault(bool Value) {
    // Setting false does nothing. Setting true restores both construction defaults at once and
    // reports a single change.
    if (!Value || UseDefault()) return;
    FBackColor = FDefBack;
    FTextColor = FDefText;
    Changed();
}

void TOvcColors::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TOvcColors*>(Source);
    // Only the current colors are copied. The defaults keep the values given at this object's
    // construction.
    if (!S) return TPersistent::Assign(Source);
    FBackColor = S->FBackColor;
    FTextColor = S->FTextColor;
    Changed();
}

void TOvcBorder::SetBorderStyle(TOvcBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Changed();
}

void TOvcBorder::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Changed();
}

void TOvcBorder::SetPenColor(ui::TColor Value) {
    if (Value == FPenColor) return;
    FPenColor = Value;
    Changed();
}

void TOvcBorder::SetPenStyle(ui::TPenStyle Value) {
    if (Value == FPenStyle) return;
    FPenStyle = Value;
    Changed();
}

void TOvcBorder::SetPenWidth(int Value) {
    if (Value == FPenWidth) return;
    FPenWidth = Value;
    Changed();
}

void TOvcBorder::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TOvcBorder*>(Source);
    // Non-border sources go to the base Assign. All five fields are copied before a single
    // Changed.
    if (!S) return TPersistent::Assign(Source);
    FBorderStyle = S->FBorderStyle;
    FEnabled = S->FEnabled;
    FPenColor = S->FPenColor;
    FPenStyle = S->FPenStyle;
    FPenWidth = S->FPenWidth;
    Changed();
}

TOvcBorders::TOvcBorders() {
    for (TOvcBorder* B : {&FLeft, &FRight, &FTop, &FBottom})
        B->OnChange = [this](TObject*) {
            if (OnChange) OnChange(this);
        };
}

namespace {
const auto ColorsPublished = TPublished<TOvcColors, TPersistent>("TOvcColors")
    .Int("BackColor", &TOvcColors::BackColor, &TOvcColors::SetBackColor)
    .Int("TextColor", &TOvcColors::TextColor, &TOvcColors::SetTextColor);
const auto BorderPublished = TPublished<TOvcBorder, TPersistent>("TOvcBorder")
    .Enum("BorderStyle", &TOvcBorder::BorderStyle, &TOvcBorder::SetBorderStyle, {"bpsSolid"}, 0, "TOvcBorderStyle")
    .Bool("Enabled", &TOvcBorder::Enabled, &TOvcBorder::SetEnabled)
    .Int("PenColor", &TOvcBorder::PenColor, &TOvcBorder::SetPenColor)
    .Enum("PenStyle", &TOvcBorder::PenStyle, &TOvcBorder::SetPenStyle,
          {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}, 0, "TPenStyle")
    .Int("PenWidth", &TOvcBorder::PenWidth, &TOvcBorder::SetPenWidth);
// Each edge is published as its own object property, so it streams as a nested set of TOvcBorder
// properties.
const auto BordersPublished = TPublished<TOvcBorders, TPersistent>("TOvcBorders")
    .Obj("LeftBorder", &TOvcBorders::LeftBorder, &TOvcBorders::SetLeftBorder)
    .Obj("RightBorder", &TOvcBorders::RightBorder, &TOvcBorders::SetRightBorder)
    .Obj("TopBorder", &TOvcBorders::TopBorder, &TOvcBorders::SetTopBorder)
    .Obj("BottomBorder", &TOvcBorders::BottomBorder, &TOvcBorders::SetBottomBorder);
} // namespace

} // namespace widgets
