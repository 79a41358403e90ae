// widgets/win/speedbtn.h — TOvcSpeedButton: a window-less push button with a glyph and a
// caption, a flat look with hot tracking, greyed glyphs while inactive, and
// auto-repeat (held down, it clicks again and again). TOvcButtonGlyph keeps the glyph
// strip, splits it into state images, caches them and lays out glyph and caption.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "ui/win/stdctrls.h"
#include "widgets/win/base.h"

namespace widgets {

// States of a glyph image: the button's 0 up, 1 down, 3 disabled, and 2 greyed (a flat
// button the mouse is not over).
enum { gsUp = 0, gsDown = 1, gsGreyed = 2, gsDisabled = 3 };

class TOvcButtonGlyph : public rtl::TObject {
public:
    TOvcButtonGlyph();
    ~TOvcButtonGlyph() override;

    ui::TBitmap* Glyph() { return &FOriginal; }
    void SetGlyph(ui::TBitmap* Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);   // 1..5
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    ui::TColor TransparentColor() const { return FTransparentColor; }

    // The image for a state, made once and cached (never null while a glyph is set).
    ui::TBitmap* StateImage(int State);
    bool Cached(int State) const { return FCache[static_cast<std::size_t>(State)] != nullptr; }
    void Invalidate();   // drops every cached image

    // Lays out glyph and caption in Client (Margin, Spacing as the button's) and draws them.
    void Draw(ui::TCanvas* Canvas, const ui::TRect& Client, const std::string& Caption, ui::TButtonLayout Layout,
              int Margin, int Spacing, int State, bool Enabled);
    // The layout alone: the glyph's top-left and the caption's rectangle.
    void CalcLayout(ui::TCanvas* Canvas, const ui::TRect& Client, const std::string& Caption, ui::TButtonLayout Layout,
                    int Margin, int Spacing, ui::TPoint& GlyphPos, ui::TRect& TextBounds);

    rtl::TNotifyEvent OnChange;

private:
    void GlyphChanged();
    ui::TPoint CellSize() const;

    ui::TBitmap FOriginal;
    std::array<std::unique_ptr<ui::TBitmap>, 4> FCache;
    int FNumGlyphs = 1;
    bool FWordWrap = false;
    ui::TColor FTransparentColor = ui::clFuchsia;
};

class TOvcCustomSpeedButton : public TOvcGraphicControl {
public:
    explicit TOvcCustomSpeedButton(rtl::TComponent* AOwner);
    ~TOvcCustomSpeedButton() override;

    bool AutoRepeat() const { return FAutoRepeat; }
    void SetAutoRepeat(bool Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    ui::TBitmap* Glyph() { return FGlyph->Glyph(); }
    void SetGlyph(ui::TBitmap* Value);
    bool GrayedInactive() const { return FGrayedInactive; }
    void SetGrayedInactive(bool Value);
    ui::TButtonLayout Layout() const { return FLayout; }
    void SetLayout(ui::TButtonLayout Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int NumGlyphs() const { return FGlyph->NumGlyphs(); }
    void SetNumGlyphs(int Value);
    int RepeatDelay() const { return FRepeatDelay; }
    void SetRepeatDelay(int Value) { FRepeatDelay = Value; }
    int RepeatInterval() const { return FRepeatInterval; }
    void SetRepeatInterval(int Value) { FRepeatInterval = Value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    ui::TButtonStyle Style() const { return FStyle; }
    void SetStyle(ui::TButtonStyle Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    bool WordWrap() const { return FGlyph->WordWrap(); }
    void SetWordWrap(bool Value);

    // 0 up, 1 down, 3 disabled.
    int State() const { return FState; }
    bool MouseInside() const { return FMouseInside; }
    TOvcButtonGlyph* ButtonGlyph() { return FGlyph.get(); }

    void WndProc(ui::TMessage& Message) override;
    void ActionChange(ui::TBasicAction* Sender, bool CheckDefaults) override;

protected:
    void Loaded() override;
    void Paint() override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

private:
    void UpdateMouseInside();
    void SetMouseInside(bool Value);
    void RepeatTick();
    void MakeCurrentImage();
    void DrawFace(ui::TCanvas* C, ui::TRect& R, bool Down);

    int FState = gsUp;
    bool FPressedInside = false;
    bool FMouseInside = false;
    bool FAutoRepeat = false;
    bool FFlat = false;
    bool FGrayedInactive = true;
    ui::TButtonLayout FLayout = ui::blGlyphTop;
    int FMargin = -1;
    int FRepeatDelay = 500;
    int FRepeatInterval = 100;
    int FSpacing = 1;
    ui::TButtonStyle FStyle = ui::bsAutoDetect;
    bool FTransparent = false;
    ui::TTimer* FRepeatTimer = nullptr;   // owned; made at the first auto-repeat press
    std::unique_ptr<ui::TBitmap> FWork;
    std::unique_ptr<TOvcButtonGlyph> FGlyph;
};

class TOvcSpeedButton : public TOvcCustomSpeedButton {
public:
    explicit TOvcSpeedButton(rtl::TComponent* AOwner) : TOvcCustomSpeedButton(AOwner) {}
};

} // namespace widgets
