// Painting under Wine: canvas drawing read back from bitmaps, fonts, bitmap
// files and resources, transparent drawing, system colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "rtl/sysutils.h"
#include "ui/win/controls.h"
#include "ui/win/graphics.h"

using namespace ui;

namespace {

TBitmap* White(TBitmap& B, int W, int H) {
    B.SetSize(W, H);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->FillRect(Rect(0, 0, W, H));
    return &B;
}

TEST(Canvas, ShapesAndLinesLandOnThePixels) {
    TBitmap B;
    TCanvas* C = White(B, 40, 40)->Canvas();
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(C->Pixels(5, 5), clRed);
    EXPECT_EQ(C->Pixels(10, 10), clWhite);   // the right and bottom edges are outside
    C->Pen()->SetColor(clBlue);
    C->MoveTo(0, 20);
    C->LineTo(39, 20);
    EXPECT_EQ(C->Pixels(30, 20), clBlue);
    EXPECT_EQ(C->PenPos(), Point(39, 20));
    C->Brush()->SetColor(clLime);
    C->Pen()->SetStyle(psClear);
    C->Polygon({{20, 0}, {39, 0}, {39, 15}});
    EXPECT_EQ(C->Pixels(36, 3), clLime);
    C->Brush()->SetColor(clBlack);
    C->FrameRect(Rect(0, 25, 10, 35));
    EXPECT_EQ(C->Pixels(0, 30), clBlack);
    EXPECT_EQ(C->Pixels(5, 30), clWhite);
    C->SetPixels(39, 39, clYellow);
    EXPECT_EQ(C->Pixels(39, 39), clYellow);
}

TEST(Canvas, PenStylesAndBrushStyles) {
    TBitmap B;
    TCanvas* C = White(B, 60, 10)->Canvas();
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetStyle(psDot);
    C->MoveTo(0, 5);
    C->LineTo(60, 5);
    int Black = 0;
    for (int X = 0; X < 60; ++X) Black += C->Pixels(X, 5) == clBlack;
    EXPECT_GT(Black, 10);
    EXPECT_LT(Black, 50);   // dotted, not solid
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetStyle(psSolid);
    C->Rectangle(0, 0, 10, 10);   // a clear brush leaves the inside alone
    EXPECT_EQ(C->Pixels(5, 2), clWhite);
}

TEST(Canvas, TextMetricsFollowTheFont) {
    TBitmap B;
    TCanvas* C = White(B, 200, 60)->Canvas();
    C->Font()->SetName("Courier New");
    C->Font()->SetHeight(-12);
    int Small = C->TextWidth("Tarnix");
    EXPECT_GT(Small, 0);
    EXPECT_GT(C->TextHeight("Tg"), 8);
    C->Font()->SetHeight(-24);
    EXPECT_GT(C->TextWidth("Tarnix"), Small);
    C->Font()->SetStyle(TFontStyles{fsBold});
    EXPECT_EQ(C->Font()->Size(), 18);
    // Text is drawn in the font colour on the brush colour.
    C->Font()->SetColor(clBlack);
    C->Brush()->SetColor(clWhite);
    C->TextOut(2, 2, "MMMM");
    int Dark = 0;
    for (int X = 0; X < 60; ++X)
        for (int Y = 0; Y < 30; ++Y) Dark += C->Pixels(X, Y) == clBlack;
    EXPECT_GT(Dark, 20);
}

TEST(Canvas, RotatedTextRunsUpwards) {
    TBitmap B;
    TCanvas* C = White(B, 60, 120)->Canvas();
    C->Font()->SetName("Courier New");
    C->Font()->SetHeight(-16);
    C->Font()->SetColor(clBlack);
    C->Font()->SetOrientation(900);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(20, 110, "ABCDEFG");
    int MinX = 60, MaxX = 0, MinY = 120, MaxY = 0;
    for (int X = 0; X < 60; ++X)
        for (int Y = 0; Y < 120; ++Y)
            if (C->Pixels(X, Y) != clWhite) {
                MinX = std::min(MinX, X), MaxX = std::max(MaxX, X);
                MinY = std::min(MinY, Y), MaxY = std::max(MaxY, Y);
            }
    ASSERT_LT(MinX, MaxX);
    EXPECT_GT(MaxY - MinY, 2 * (MaxX - MinX));   // taller than wide
}

TEST(Bitmap, TransparentDrawLeavesTheMaskColourOut) {
    TBitmap Glyph;
    White(Glyph, 8, 8);
    Glyph.Canvas()->Brush()->SetColor(clFuchsia);
    Glyph.Canvas()->FillRect(Rect(0, 0, 8, 8));
    Glyph.Canvas()->Brush()->SetColor(clNavy);
    Glyph.Canvas()->FillRect(Rect(2, 2, 6, 6));
    EXPECT_EQ(Glyph.TransparentColor(), clFuchsia);   // the bottom-left pixel
    Glyph.SetTransparent(true);
    TBitmap Target;
    White(Target, 16, 16);
    Target.Canvas()->Draw(4, 4, &Glyph);
    EXPECT_EQ(Target.Canvas()->Pixels(4, 4), clWhite);
    EXPECT_EQ(Target.Canvas()->Pixels(8, 8), clNavy);
    Target.Canvas()->StretchDraw(Rect(0, 0, 16, 16), &Glyph);
    EXPECT_EQ(Target.Canvas()->Pixels(8, 8), clNavy);
    EXPECT_EQ(Target.Canvas()->Pixels(1, 1), clWhite);
    // BrushCopy shows the colour as the brush.
    Target.Canvas()->Brush()->SetColor(clYellow);
    Target.Canvas()->BrushCopy(Rect(0, 0, 8, 8), &Glyph, Rect(0, 0, 8, 8), clFuchsia);
    EXPECT_EQ(Target.Canvas()->Pixels(0, 0), clYellow);
    EXPECT_EQ(Target.Canvas()->Pixels(3, 3), clNavy);
}

TEST(Bitmap, SavesAndLoadsFilesAndKeepsContentOnResize) {
    TBitmap B;
    White(B, 10, 6);
    B.Canvas()->SetPixels(9, 5, clRed);
    B.Canvas()->SetPixels(0, 0, clBlue);
    B.SaveToFile("bitmap_test.bmp");
    TBitmap L;
    L.LoadFromFile("bitmap_test.bmp");
    EXPECT_EQ(L.Width(), 10);
    EXPECT_EQ(L.Height(), 6);
    EXPECT_EQ(L.Canvas()->Pixels(9, 5), clRed);
    EXPECT_EQ(L.Canvas()->Pixels(0, 0), clBlue);
    L.SetSize(20, 20);
    EXPECT_EQ(L.Canvas()->Pixels(0, 0), clBlue);
    std::filesystem::remove("bitmap_test.bmp");
    EXPECT_THROW(L.LoadFromFile("no such file.bmp"), rtl::Exception);
}

TEST(Bitmap, LoadsFromTheProgramsResources) {
    TBitmap B;
    B.LoadFromResourceName(MainInstance(), "TESTGLYPH");
    EXPECT_EQ(B.Width(), 16);
    EXPECT_EQ(B.Height(), 16);
    EXPECT_EQ(B.Canvas()->Pixels(8, 8), clRed);
    EXPECT_EQ(B.TransparentColor(), clFuchsia);
    EXPECT_THROW(B.LoadFromResourceName(MainInstance(), "ORUPARROW_MISSING"), rtl::Exception);
}

TEST(Colours, SystemColoursResolve) {
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clWindow), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ColorToRGB(clHighlight), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(ColorToRGB(clInfoBk), GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(ColorToRGB(RGBColor(153, 6, 57)), RGB(153, 6, 57));
}

} // namespace
