// widgets/win/flexedit_borders.cpp — the flexible edit's own borders.
#include "widgets/win/flexedit.h"

#include "rtl/typinfo.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// ---- TO32BorderSet

void TO32BorderSet::Changed() {
    // Repaints only while the border is active. PaintBorders draws nothing when inactive, so
    // changing a side then needs no redraw. A missing owner is skipped.
    if (FBorders && FBorders->Active()) FBorders->Repaint();
}

// Each side setter returns early on an unchanged value, so setting the same value twice never
// redraws.
void TO32BorderSet::SetShowLeft(bool Value) { if (FShowLeft != Value) { FShowLeft = Value; Changed(); } }
void TO32BorderSet::SetShowTop(bool Value) { if (FShowTop != Value) { FShowTop = Value; Changed(); } }
void TO32BorderSet::SetShowRight(bool Value) { if (FShowRight != Value) { FShowRight = Value; Changed(); } }
void TO32BorderSet::SetShowBottom(bool Value) { if (FShowBottom != Value) { FShowBottom = Value; Changed(); } }

// The four flags are copied directly and Changed runs once at the end, rather than once per side.
// A source of any other type falls back to TPersistent::Assign.
void TO32BorderSet::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TO32BorderSet*>(Source)) {
        FShowLeft = S->FShowLeft;
        FShowTop = S->FShowTop;
        FShowRight = S->FShowRight;
        FShowBottom = S->FShowBottom;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TO32Borders

TO32Borders::TO32Borders(TWinControl* AEdit) : FEdit(AEdit), FBorderSet(this) { FConstructing = false; }

// Repaints on both turning on and turning off, since PaintBorders draws only while Active is set.
void TO32Borders::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    Repaint();
}

void TO32Borders::SetBorderStyle(TO32BorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    Repaint();
}

// Only bstyFlat paints with FlatColor, so other styles store the colour without a redraw.
void TO32Borders::SetFlatColor(TColor Value) {
    if (FFlatColor == Value) return;
    FFlatColor = Value;
    if (FBorderStyle == bstyFlat) Repaint();
}

// Fields are copied without their setters, so there is no repaint per field. FBorderSet.Assign may
// repaint once itself (when this object is active), then Repaint runs once more.
void TO32Borders::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TO32Borders*>(Source)) {
        FActive = S->FActive;
        FBorderStyle = S->FBorderStyle;
        FFlatColor = S->FFlatColor;
        FBorderSet.Assign(&S->FBorderSet);
        Repaint();
        return;
    }
    TPersistent::Assign(Source);
}

// Does nothing while the constructor runs, without an edit, or before its window handle exists.
// RDW_FRAME is needed because the borders are painted in the frame, which Invalidate alone does
// not cover.
void TO32Borders::Repaint() {
    if (FConstructing || !FEdit || !FEdit->HandleAllocated()) return;
    FEdit->Invalidate();
    RedrawWindow(FEdit->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
}

namespace {

// The colours of a style: the first for left and top, the second for right and bottom.
void StyleColors(TO32BorderStyle Style, TColor& First, TColor& Second) {
    // Raised and Ridge share one colour pair, and Lowered and Channel the reverse pair.
    // PaintBorders tells them apart by how it lays the two frames.
    switch (Style) {
    case bstyNone: First = clWindow; Second = clWindow; break;
    case bstyRaised: First = clBtnHighlight; Second = clBtnShadow; break;
    case bstyLowered: First = clBtnShadow; Second = clBtnHighlight; break;
    case bstyFlat: First = clWindowFrame; Second = clWindowFrame; break;
    case bstyChannel: First = clBtnShadow; Second = clBtnHighlight; break;
    case bstyRidge: First = clBtnHighlight; Second = clBtnShadow; break;
    }
}

// LineTo leaves out its end point, which is why Frame extends each side one pixel past its last
// pixel.
void Line(TCanvas* C, TColor Color, int X1, int Y1, int X2, int Y2) {
    C->Pen()->SetColor(Color);
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

} // namespace

// With Width 100 and Height 20, the wiping loop draws the rectangles 0..99 × 0..19 and 1..98 ×
// 1..18, covering the two-pixel band BorderWidth reports.
void TO32Borders::PaintBorders(TCanvas* C, TColor Color, int Width, int Height) {
    if (!FActive) return;
    const TO32BorderSet& S = FBorderSet;
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
    // Two nested frames in the control's colour wipe what the system drew.
    for (int I = 0; I < 2; ++I) {
        Line(C, Color, I, I, Width - 1 - I, I);
        Line(C, Color, Width - 1 - I, I, Width - 1 - I, Height - 1 - I);
        Line(C, Color, Width - 1 - I, Height - 1 - I, I, Height - 1 - I);
        Line(C, Color, I, Height - 1 - I, I, I);
    }
    TColor First, Second;
    StyleColors(FBorderStyle, First, Second);
    // A frame over L, T, R, B (R and B inclusive) drawing only the shown sides.
    auto Frame = [&](int L, int T, int R, int B, TColor TopLeft, TColor BottomRight) {
        // The left side runs bottom-up to T-1, so that T itself is drawn. The top and bottom sides
        // run to R+1 so that R is included.
        if (S.ShowLeft()) Line(C, TopLeft, L, B, L, T - 1);
        if (S.ShowTop()) Line(C, TopLeft, L, T, R + 1, T);
        if (S.ShowRight()) Line(C, BottomRight, R, T, R, B + 1);
        if (S.ShowBottom()) Line(C, BottomRight, L, B, R + 1, B);
    };
    switch (FBorderStyle) {
    case bstyNone:
        break;
    case bstyFlat:
        // Three lines per side from one pixel outside the edge inward: the outer two show.
        for (int I = -1; I <= 1; ++I) {
            if (S.ShowLeft()) Line(C, FFlatColor, I, 0, I, Height);
            if (S.ShowRight()) Line(C, FFlatColor, Width - 1 - I, 0, Width - 1 - I, Height);
            if (S.ShowTop()) Line(C, FFlatColor, 0, I, Width, I);
            if (S.ShowBottom()) Line(C, FFlatColor, 0, Height - 1 - I, Width, Height - 1 - I);
        }
        break;
    case bstyRaised:
    case bstyLowered:
        // Two nested frames in the same pair give a two-pixel bevel. For Width 100, the outer
        // frame spans 0..99 and the inner one 1..98.
        Frame(0, 0, Width - 1, Height - 1, First, Second);
        Frame(1, 1, Width - 2, Height - 2, First, Second);
        break;
    case bstyChannel:
    case bstyRidge: {
        // A Second-coloured frame shifted one pixel down-right is covered by a First-coloured
        // frame shifted up-left. Each shown side thus ends up with one line of each colour,
        // mirrored between Ridge and Channel.
        Frame(1, 1, Width - 1, Height - 1, Second, Second);
        Frame(0, 0, Width - 2, Height - 2, First, First);
        // Corners where a side is hidden.
        int R = Width - 1, B = Height - 1;
        // Where a neighbouring side is hidden, the two offset frames leave end pixels missing or
        // in the wrong colour. These single pixels patch each such corner.
        if (S.ShowRight()) C->SetPixels(R, 0, Second);
        else if (S.ShowTop()) C->SetPixels(R, 0, First);
        if (S.ShowBottom()) C->SetPixels(0, B, Second);
        else if (S.ShowLeft()) C->SetPixels(0, B, First);
        if (S.ShowTop() && !S.ShowLeft()) C->SetPixels(0, 1, Second);
        if (S.ShowLeft() && !S.ShowTop()) C->SetPixels(1, 0, Second);
        if (S.ShowBottom() && !S.ShowRight()) C->SetPixels(R - 1, B - 1, First);
        if (S.ShowRight() && !S.ShowBottom()) C->SetPixels(R - 1, B, First);
        break;
    }
    }
}

// Registers the sides by name for streaming.
static const auto PublishedBorderSet = TPublished<TO32BorderSet, TPersistent>("TO32BorderSet")
    .Bool("ShowLeft", &TO32BorderSet::ShowLeft, &TO32BorderSet::SetShowLeft)
    .Bool("ShowTop", &TO32BorderSet::ShowTop, &TO32BorderSet::SetShowTop)
    .Bool("ShowRight", &TO32BorderSet::ShowRight, &TO32BorderSet::SetShowRight)
    .Bool("ShowBottom", &TO32BorderSet::ShowBottom, &TO32BorderSet::SetShowBottom);
// BorderSet is registered with no setter: the object is streamed through its own registration.
// FlatColor streams as an integer.
static const auto PublishedBorders = TPublished<TO32Borders, TPersistent>("TO32Borders")
    .Bool("Active", &TO32Borders::Active, &TO32Borders::SetActive)
    .Obj("BorderSet", &TO32Borders::BorderSet, nullptr)
    .Enum("BorderStyle", &TO32Borders::BorderStyle, &TO32Borders::SetBorderStyle,
          {"bstyNone", "bstyRaised", "bstyLowered", "bstyFlat", "bstyChannel", "bstyRidge"})
    .Int("FlatColor", &TO32Borders::FlatColor, &TO32Borders::SetFlatColor);

} // namespace widgets
