// ui/win/graphics.h — GDI wrappers: fonts, pens, brushes, the canvas, bitmaps,
// and colour resolution.
#pragma once
#include "ui/win/winapi.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "ui/uitypes.h"

namespace ui {

// Resolves a system colour (clBtnFace ...) to its current RGB value.
COLORREF ColorToRGB(TColor Color);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = rtl::TSet<TFontStyle, 4>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
                pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor };
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                   bsDiagCross };

// Base of fonts, pens and brushes: owns its GDI handle, made on demand and
// dropped on every change; OnChange tells the owner (a canvas or a control).
class TGraphicsObject : public rtl::TPersistent {
public:
    ~TGraphicsObject() override;
    rtl::TNotifyEvent OnChange;

protected:
    void Changed();          // drops the handle and fires OnChange
    void ChangedKeepHandle() { if (OnChange) OnChange(this); }   // for what the handle does not hold
    void FreeHandle();
    HGDIOBJ FHandle = nullptr;
};

class TFont : public TGraphicsObject {
public:
    TFont();
    void Assign(rtl::TPersistent* Source) override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // Height in pixels (negative: character height as Windows means it);
    // Size in points at the screen's resolution.
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    int Size() const;
    void SetSize(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    // Tenths of a degree, counter-clockwise: rotated text.
    int Orientation() const { return FOrientation; }
    void SetOrientation(int Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);
    int CharSet() const { return FCharSet; }
    void SetCharSet(int Value);

    HFONT Handle();
    void SetHandle(HFONT Value);   // takes the font's description; the handle stays the caller's

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    int FOrientation = 0;
    TFontPitch FPitch = fpDefault;
    int FCharSet = DEFAULT_CHARSET;
};

class TPen : public TGraphicsObject {
public:
    void Assign(rtl::TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);
    HPEN Handle();

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TBitmap;

class TBrush : public TGraphicsObject {
public:
    ~TBrush() override;
    void Assign(rtl::TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);
    // A pattern brush from a bitmap (copied); nullptr returns to the colour.
    void SetBitmap(TBitmap* Value);
    HBRUSH Handle();

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    HBITMAP FPattern = nullptr;   // owned copy
};

class TCanvas;

// A picture that can draw itself on a canvas.
class TGraphic : public rtl::TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;
    virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value) { FTransparent = Value; }
    rtl::TNotifyEvent OnChange;

protected:
    bool FTransparent = false;
};

class TCanvas : public rtl::TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    HDC Handle();                      // asks CreateHandle when there is none
    void SetHandle(HDC Value);         // a DC of someone else's; nullptr detaches
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() { return &FFont; }
    void SetFont(TFont* Value) { FFont.Assign(Value); }
    TPen* Pen() { return &FPen; }
    void SetPen(TPen* Value) { FPen.Assign(Value); }
    TBrush* Brush() { return &FBrush; }
    void SetBrush(TBrush* Value) { FBrush.Assign(Value); }
    TPoint PenPos() const { return FPenPos; }
    void SetPenPos(TPoint Value) { MoveTo(Value.X, Value.Y); }

    void FillRect(const TRect& Rect);
    void FrameRect(const TRect& Rect);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Polygon(const std::vector<TPoint>& Points);
    void Polyline(const std::vector<TPoint>& Points);
    void PolyBezier(const std::vector<TPoint>& Points);
    void TextOut(int X, int Y, const std::string& Text);
    void TextRect(const TRect& Rect, int X, int Y, const std::string& Text);
    // DrawText flags (DT_...) inside a rectangle; returns the text height.
    int DrawText(const std::string& Text, TRect& Rect, unsigned Flags);
    TPoint TextExtent(const std::string& Text);
    int TextWidth(const std::string& Text) { return TextExtent(Text).X; }
    int TextHeight(const std::string& Text) { return TextExtent(Text).Y; }
    void Draw(int X, int Y, TGraphic* Graphic);
    void StretchDraw(const TRect& Rect, TGraphic* Graphic);
    void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
    // Copies Source of Bitmap to Dest, with Color shown as the brush.
    void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);
    void DrawFocusRect(const TRect& Rect);
    TColor Pixels(int X, int Y);
    void SetPixels(int X, int Y, TColor Value);
    int CopyMode() const { return FCopyMode; }
    void SetCopyMode(int Value) { FCopyMode = Value; }

    void Lock() {}
    void Unlock() {}
    void Refresh();   // reselects pen, brush and font

    rtl::TNotifyEvent OnChange;

protected:
    virtual void CreateHandle() {}
    // Selects the current objects into the DC before a drawing call.
    void RequireState(bool PenNeeded, bool BrushNeeded, bool FontNeeded);
    void DeselectHandles();

    HDC FHandle = nullptr;

private:
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TPoint FPenPos;
    int FCopyMode = SRCCOPY;
    HGDIOBJ FOldPen = nullptr, FOldBrush = nullptr, FOldFont = nullptr;
    bool FPenValid = false, FBrushValid = false, FFontValid = false;
};

class TBitmapCanvas;

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;
    void Assign(rtl::TPersistent* Source) override;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    bool Empty() const override { return FBitmap == nullptr; }
    void SetWidth(int Value) { SetSize(Value, FHeight); }
    void SetHeight(int Value) { SetSize(FWidth, Value); }
    void SetSize(int AWidth, int AHeight);   // keeps what fits of the picture
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

    TCanvas* Canvas();
    HBITMAP Handle();
    void SetHandle(HBITMAP Value);    // takes ownership
    HBITMAP ReleaseHandle();          // gives the bitmap away
    // The colour drawn as see-through; clDefault means the bottom-left pixel.
    TColor TransparentColor();
    void SetTransparentColor(TColor Value) { FTransparentColor = Value; }

    void LoadFromResourceName(HINSTANCE Instance, const std::string& ResName);
    void LoadFromResourceID(HINSTANCE Instance, int ResID);
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);
    void Dormant() {}
    void FreeImage() {}

private:
    friend class TBitmapCanvas;
    void Changed();
    HDC MemoryDC();
    void ReleaseDC();

    HBITMAP FBitmap = nullptr;
    int FWidth = 0, FHeight = 0;
    TColor FTransparentColor = clDefault;
    std::unique_ptr<TBitmapCanvas> FCanvas;   // made on demand
    HDC FDC = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
};

} // namespace ui
