// ui/win/graphics.cpp — GDI wrappers.
#include "ui/win/graphics.h"

#include <cstdio>
#include <memory>

#include "rtl/sysutils.h"

namespace ui {

// A value whose top byte is all ones names a system colour, and its low byte is passed to
// GetSysColor, so 0xFF00000F becomes GetSysColor(15). clNone and clDefault draw as black. Anything
// else keeps its low 24 bits as a COLORREF, so 0x00123456 gives 0x123456.
COLORREF ColorToRGB(TColor Color) {
    if ((static_cast<unsigned>(Color) & 0xFF000000u) == 0xFF000000u) return GetSysColor(Color & 0xFF);
    if (Color == clNone || Color == clDefault) return RGB(0, 0, 0);
    return static_cast<COLORREF>(Color) & 0xFFFFFF;
}

// ---- TGraphicsObject ----------------------------------------------------------------------
TGraphicsObject::~TGraphicsObject() { FreeHandle(); }

void TGraphicsObject::FreeHandle() {
    if (FHandle) DeleteObject(FHandle);
    FHandle = nullptr;
}

// The handle is cleared before OnChange runs, so the next Handle() call builds a fresh object from
// the new fields. The old object is deleted only after the listeners have returned.
void TGraphicsObject::Changed() {
    // Listeners see the change while the old handle still exists, so a canvas
    // can select it out of its DC before it is deleted.
    HGDIOBJ Old = FHandle;
    FHandle = nullptr;
    if (OnChange) OnChange(this);
    if (Old) DeleteObject(Old);
}

// ---- TFont ----------------------------------------------------------------------------------
TFont::TFont() = default;

// Copies every font field, then calls Changed once, so the GDI font is rebuilt a single time. A
// source that is not a TFont goes to the base Assign.
void TFont::Assign(rtl::TPersistent* Source) {
    if (auto* F = dynamic_cast<TFont*>(Source)) {
        if (F == this) return;
        FName = F->FName;
        FHeight = F->FHeight;
        FStyle = F->FStyle;
        FColor = F->FColor;
        FOrientation = F->FOrientation;
        FPitch = F->FPitch;
        FCharSet = F->FCharSet;
        Changed();
        return;
    }
    rtl::TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& Value) { if (FName != Value) { FName = Value; Changed(); } }
void TFont::SetHeight(int Value) { if (FHeight != Value) { FHeight = Value; Changed(); } }
// Converts the pixel height to points at a fixed 96 pixels per inch. FHeight -16 gives
// -MulDiv(-16, 72, 96) = 12, and SetSize(12) stores -MulDiv(12, 96, 72) = -16. The negative height
// asks CreateFont for the character height, not the cell height.
int TFont::Size() const { return -MulDiv(FHeight, 72, 96); }
void TFont::SetSize(int Value) { SetHeight(-MulDiv(Value, 96, 72)); }
void TFont::SetStyle(TFontStyles Value) { if (FStyle != Value) { FStyle = Value; Changed(); } }
// The colour is not part of the GDI font: the handle stays.
void TFont::SetColor(TColor Value) { if (FColor != Value) { FColor = Value; ChangedKeepHandle(); } }
void TFont::SetOrientation(int Value) { if (FOrientation != Value) { FOrientation = Value; Changed(); } }
void TFont::SetPitch(TFontPitch Value) { if (FPitch != Value) { FPitch = Value; Changed(); } }
void TFont::SetCharSet(int Value) { if (FCharSet != Value) { FCharSet = Value; Changed(); } }

// The font is created lazily and cached until Changed drops it. FOrientation is used for both
// escapement and orientation, and a non-zero angle switches clipping to CLIP_LH_ANGLES. FPitch
// indexes Pitches directly, so it must stay within the table's three entries.
HFONT TFont::Handle() {
    if (!FHandle) {
        static const DWORD Pitches[] = {DEFAULT_PITCH, VARIABLE_PITCH, FIXED_PITCH};
        FHandle = CreateFontA(FHeight, 0, FOrientation, FOrientation,
                              FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL, FStyle.Contains(fsItalic),
                              FStyle.Contains(fsUnderline), FStyle.Contains(fsStrikeOut),
                              static_cast<DWORD>(FCharSet), OUT_DEFAULT_PRECIS,
                              FOrientation ? CLIP_LH_ANGLES : CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              Pitches[FPitch] | FF_DONTCARE, FName.c_str());
    }
    return static_cast<HFONT>(FHandle);
}

// Reads the handle's LOGFONT into the fields but does not keep Value itself. Changed discards the
// current handle, and the next Handle() call creates a new font from the copied fields. Weights at
// or above FW_BOLD count as bold. Pitch is not taken from the LOGFONT. A null handle, or one
// GetObjectA cannot read, leaves the font unchanged.
void TFont::SetHandle(HFONT Value) {
    LOGFONTA LF{};
    if (!Value || !GetObjectA(Value, sizeof LF, &LF)) return;
    FName = LF.lfFaceName;
    FHeight = LF.lfHeight;
    FStyle.Clear();
    if (LF.lfWeight >= FW_BOLD) FStyle += fsBold;
    if (LF.lfItalic) FStyle += fsItalic;
    if (LF.lfUnderline) FStyle += fsUnderline;
    if (LF.lfStrikeOut) FStyle += fsStrikeOut;
    FOrientation = LF.lfEscapement;
    FCharSet = LF.lfCharSet;
    Changed();
}

// ---- TPen -----------------------------------------------------------------------------------
void TPen::Assign(rtl::TPersistent* Source) {
    if (auto* P = dynamic_cast<TPen*>(Source)) {
        if (P == this) return;
        FColor = P->FColor;
        FWidth = P->FWidth;
        FStyle = P->FStyle;
        FMode = P->FMode;
        Changed();
        return;
    }
    rtl::TPersistent::Assign(Source);
}

void TPen::SetColor(TColor Value) { if (FColor != Value) { FColor = Value; Changed(); } }
void TPen::SetWidth(int Value) { if (FWidth != Value) { FWidth = Value; Changed(); } }
void TPen::SetStyle(TPenStyle Value) { if (FStyle != Value) { FStyle = Value; Changed(); } }
void TPen::SetMode(TPenMode Value) { if (FMode != Value) { FMode = Value; Changed(); } }

// FStyle indexes Styles directly. The pen mode is not part of the pen; RequireState applies it to
// the DC as a ROP2 code.
HPEN TPen::Handle() {
    if (!FHandle) {
        static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                                     PS_INSIDEFRAME};
        FHandle = CreatePen(Styles[FStyle], FWidth, ColorToRGB(FColor));
    }
    return static_cast<HPEN>(FHandle);
}

// ---- TBrush ---------------------------------------------------------------------------------
TBrush::~TBrush() {
    // The pattern bitmap is owned by the brush, separately from the brush handle, so it is deleted
    // here.
    if (FPattern) DeleteObject(FPattern);
}

// The source's pattern is duplicated with CopyImage, so each brush deletes only its own bitmap.
void TBrush::Assign(rtl::TPersistent* Source) {
    if (auto* B = dynamic_cast<TBrush*>(Source)) {
        if (B == this) return;
        FColor = B->FColor;
        FStyle = B->FStyle;
        if (FPattern) DeleteObject(FPattern);
        FPattern = B->FPattern ? static_cast<HBITMAP>(CopyImage(B->FPattern, IMAGE_BITMAP, 0, 0, 0)) : nullptr;
        Changed();
        return;
    }
    rtl::TPersistent::Assign(Source);
}

// Setting a colour on a clear brush turns it solid even when the colour is the same. A bsClear
// brush already holding clRed becomes bsSolid on SetColor(clRed), and Changed fires.
void TBrush::SetColor(TColor Value) {
    if (FColor == Value && FStyle != bsClear) return;
    FColor = Value;
    if (FStyle == bsClear) FStyle = bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) { if (FStyle != Value) { FStyle = Value; Changed(); } }

// The brush keeps its own copy of the bitmap, so the caller may free Value afterwards. A null or
// empty bitmap removes the pattern.
void TBrush::SetBitmap(TBitmap* Value) {
    if (FPattern) DeleteObject(FPattern);
    FPattern = Value && !Value->Empty()
                   ? static_cast<HBITMAP>(CopyImage(Value->Handle(), IMAGE_BITMAP, 0, 0, 0))
                   : nullptr;
    Changed();
}

// Precedence runs pattern first, then clear (a BS_NULL brush), then solid, and any other style
// becomes a hatch brush looked up in Hatches by its style ordinal.
HBRUSH TBrush::Handle() {
    if (!FHandle) {
        if (FPattern) FHandle = CreatePatternBrush(FPattern);
        else if (FStyle == bsClear) FHandle = CreateBrushIndirect(&(const LOGBRUSH&)LOGBRUSH{BS_NULL, 0, 0});
        else if (FStyle == bsSolid) FHandle = CreateSolidBrush(ColorToRGB(FColor));
        else {
            static const int Hatches[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL,
                                          HS_CROSS, HS_DIAGCROSS};
            FHandle = CreateHatchBrush(Hatches[FStyle], ColorToRGB(FColor));
        }
    }
    return static_cast<HBRUSH>(FHandle);
}

// ---- TCanvas --------------------------------------------------------------------------------
TCanvas::TCanvas() {
    // Each listener puts the DC's original object back before Changed deletes the old handle, so
    // GDI never deletes an object still selected into a DC. Clearing the valid flag makes the next
    // RequireState select the new handle.
    FFont.OnChange = [this](rtl::TObject*) {
        if (FHandle && FOldFont) { SelectObject(FHandle, FOldFont); FOldFont = nullptr; }
        FFontValid = false;
    };
    FPen.OnChange = [this](rtl::TObject*) {
        if (FHandle && FOldPen) { SelectObject(FHandle, FOldPen); FOldPen = nullptr; }
        FPenValid = false;
    };
    FBrush.OnChange = [this](rtl::TObject*) {
        if (FHandle && FOldBrush) { SelectObject(FHandle, FOldBrush); FOldBrush = nullptr; }
        FBrushValid = false;
    };
}

TCanvas::~TCanvas() { DeselectHandles(); }

// CreateHandle is virtual, so a subclass can supply a DC on first use. If it still yields none,
// drawing fails with an exception instead of passing a null DC to GDI.
HDC TCanvas::Handle() {
    if (!FHandle) CreateHandle();
    if (!FHandle) throw rtl::Exception("Canvas does not allow drawing");
    return FHandle;
}

// The canvas objects are deselected from the old DC before the switch, so that DC gets its
// original objects back.
void TCanvas::SetHandle(HDC Value) {
    if (FHandle == Value) return;
    DeselectHandles();
    FHandle = Value;
}

// Restores the objects the DC held before the canvas first selected its own, then marks pen, brush
// and font as needing reselection.
void TCanvas::DeselectHandles() {
    if (FHandle) {
        if (FOldPen) SelectObject(FHandle, FOldPen);
        if (FOldBrush) SelectObject(FHandle, FOldBrush);
        if (FOldFont) SelectObject(FHandle, FOldFont);
    }
    FOldPen = FOldBrush = FOldFont = nullptr;
    FPenValid = FBrushValid = FFontValid = false;
}

void TCanvas::Refresh() { DeselectHandles(); }

// Each drawing call names the tools it needs, and only invalid ones are selected. FOldPen,
// FOldBrush and FOldFont are set only on the first selection, so they hold the DC's own object,
// not an earlier canvas handle.
void TCanvas::RequireState(bool PenNeeded, bool BrushNeeded, bool FontNeeded) {
    HDC DC = Handle();
    if (PenNeeded && !FPenValid) {
        HGDIOBJ Old = SelectObject(DC, FPen.Handle());
        if (!FOldPen) FOldPen = Old;
        static const int Rops[] = {R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN,
                                   R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN,
                                   R2_MERGEPEN, R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN, R2_XORPEN,
                                   R2_NOTXORPEN};
        // The pen mode ordinal indexes Rops, so the enum order must match this table.
        SetROP2(DC, Rops[FPen.Mode()]);
        FPenValid = true;
    }
    if (BrushNeeded && !FBrushValid) {
        HGDIOBJ Old = SelectObject(DC, FBrush.Handle());
        if (!FOldBrush) FOldBrush = Old;
        SetBkColor(DC, ColorToRGB(FBrush.Color()));
        SetBkMode(DC, FBrush.Style() == bsClear ? TRANSPARENT : OPAQUE);
        FBrushValid = true;
    }
    if (FontNeeded && !FFontValid) {
        HGDIOBJ Old = SelectObject(DC, FFont.Handle());
        if (!FOldFont) FOldFont = Old;
        SetTextColor(DC, ColorToRGB(FFont.Color()));
        FFontValid = true;
    }
    // Runs even when the font was already valid, so text drawn with the brush not requested
    // (TextExtent) still gets the brush's background colour and mode.
    if (FontNeeded) {
        // Text takes its background from the brush.
        SetBkColor(DC, ColorToRGB(FBrush.Color()));
        SetBkMode(DC, FBrush.Style() == bsClear ? TRANSPARENT : OPAQUE);
    }
}

static RECT ToRECT(const TRect& R) { return RECT{R.Left, R.Top, R.Right, R.Bottom}; }

// RequireState selects the brush and the call also passes the handle; both come from the same
// cached object.
void TCanvas::FillRect(const TRect& Rect) {
    RequireState(false, true, false);
    RECT R = ToRECT(Rect);
    ::FillRect(FHandle, &R, FBrush.Handle());
}

void TCanvas::FrameRect(const TRect& Rect) {
    RequireState(false, true, false);
    RECT R = ToRECT(Rect);
    ::FrameRect(FHandle, &R, FBrush.Handle());
}

// Shapes are outlined with the pen and filled with the brush, so both are selected.
void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    RequireState(true, true, false);
    ::Rectangle(FHandle, X1, Y1, X2, Y2);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    RequireState(true, true, false);
    ::Ellipse(FHandle, X1, Y1, X2, Y2);
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) {
    RequireState(true, true, false);
    ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3);
}

void TCanvas::MoveTo(int X, int Y) {
    if (FHandle || true) ::MoveToEx(Handle(), X, Y, nullptr);
    // FPenPos mirrors the DC's current position for callers that read it back.
    FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y) {
    RequireState(true, false, false);
    ::LineTo(FHandle, X, Y);
    FPenPos = {X, Y};
}

static std::vector<POINT> ToPOINTs(const std::vector<TPoint>& Points) {
    std::vector<POINT> P;
    P.reserve(Points.size());
    for (auto& Pt : Points) P.push_back(POINT{Pt.X, Pt.Y});
    return P;
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
    RequireState(true, true, false);
    auto P = ToPOINTs(Points);
    ::Polygon(FHandle, P.data(), static_cast<int>(P.size()));
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
    RequireState(true, false, false);
    auto P = ToPOINTs(Points);
    ::Polyline(FHandle, P.data(), static_cast<int>(P.size()));
}

void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
    RequireState(true, false, false);
    auto P = ToPOINTs(Points);
    ::PolyBezier(FHandle, P.data(), static_cast<DWORD>(P.size()));
}

// FPenPos moves to the end of the drawn text, measured with the same font. "abc" at X 10 with a
// width of 21 leaves the pen at 31.
void TCanvas::TextOut(int X, int Y, const std::string& Text) {
    RequireState(false, true, true);
    ::TextOutA(FHandle, X, Y, Text.data(), static_cast<int>(Text.size()));
    SIZE S{};
    ::GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &S);
    FPenPos = {X + S.cx, Y};
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const std::string& Text) {
    RequireState(false, true, true);
    RECT R = ToRECT(Rect);
    // The text is always clipped to Rect. Unless the brush is clear, ETO_OPAQUE also fills Rect
    // with the background colour set from the brush.
    UINT Options = ETO_CLIPPED | (FBrush.Style() != bsClear ? ETO_OPAQUE : 0);
    ::ExtTextOutA(FHandle, X, Y, Options, &R, Text.data(), static_cast<UINT>(Text.size()), nullptr);
}

// Rect is written back from DrawTextA, so flags such as DT_CALCRECT report the measured bounds.
// The return value is the text height.
int TCanvas::DrawText(const std::string& Text, TRect& Rect, unsigned Flags) {
    RequireState(false, true, true);
    RECT R = ToRECT(Rect);
    int H = ::DrawTextA(FHandle, Text.data(), static_cast<int>(Text.size()), &R, Flags);
    Rect = {R.left, R.top, R.right, R.bottom};
    return H;
}

// GetTextExtentPoint32A gives zero height for an empty string, so the font's tmHeight is used
// instead. "" therefore yields {0, line height}.
TPoint TCanvas::TextExtent(const std::string& Text) {
    RequireState(false, false, true);
    SIZE S{};
    ::GetTextExtentPoint32A(FHandle, Text.data(), static_cast<int>(Text.size()), &S);
    if (Text.empty()) {
        TEXTMETRICA TM{};
        ::GetTextMetricsA(FHandle, &TM);
        S.cy = TM.tmHeight;
    }
    return {S.cx, S.cy};
}

// Draws the graphic at its natural size, with the rectangle built from X, Y and the graphic's
// width and height. A null or empty graphic draws nothing.
void TCanvas::Draw(int X, int Y, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, Bounds(X, Y, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& Rect, TGraphic* Graphic) {
    if (!Graphic || Graphic->Empty()) return;
    Graphic->Draw(this, Rect);
}

// Stretches when the rectangles differ in size. COLORONCOLOR drops rows and columns instead of
// blending them, and FCopyMode is passed as the raster operation.
void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
    RequireState(false, true, false);
    HDC Src = Canvas->Handle();
    ::SetStretchBltMode(FHandle, COLORONCOLOR);
    ::StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Src, Source.Left, Source.Top,
                 Source.Width(), Source.Height(), static_cast<DWORD>(FCopyMode));
}

// The destination is first filled with the brush. Source pixels equal to Color are then skipped by
// TransparentBlt, so the brush shows through them.
void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
    if (!Bitmap || Bitmap->Empty()) return;
    FillRect(Dest);
    HDC Src = Bitmap->Canvas()->Handle();
    ::TransparentBlt(FHandle, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Src, Source.Left,
                     Source.Top, Source.Width(), Source.Height(), ColorToRGB(Color));
}

void TCanvas::DrawFocusRect(const TRect& Rect) {
    RequireState(false, true, true);
    RECT R = ToRECT(Rect);
    ::DrawFocusRect(FHandle, &R);
}

TColor TCanvas::Pixels(int X, int Y) { return static_cast<TColor>(::GetPixel(Handle(), X, Y)); }
void TCanvas::SetPixels(int X, int Y, TColor Value) { ::SetPixel(Handle(), X, Y, ColorToRGB(Value)); }

// ---- TBitmap --------------------------------------------------------------------------------
class TBitmapCanvas : public TCanvas {
public:
    // A canvas drawing on its bitmap's memory DC, which the bitmap creates on demand.
    explicit TBitmapCanvas(TBitmap* Owner) : FBitmap(Owner) {}
    // Deselecting through SetHandle(nullptr) must happen before the bitmap deletes its DC, so the
    // canvas objects leave the DC first.
    void Detach() { SetHandle(nullptr); }

protected:
    void CreateHandle() override { SetHandle(FBitmap->MemoryDC()); }

private:
    TBitmap* FBitmap;
};

TBitmap::TBitmap() = default;

// The canvas goes first so it deselects its objects from the still-valid DC. The DC is released
// next, which takes the bitmap out of it before DeleteObject.
TBitmap::~TBitmap() {
    FCanvas.reset();
    ReleaseDC();
    if (FBitmap) DeleteObject(FBitmap);
}

// Creating the DC also creates the bitmap if there is none, at least 1x1. A 0x0 bitmap becomes
// SetSize(1, 1) here.
HDC TBitmap::MemoryDC() {
    if (!FDC) {
        FDC = CreateCompatibleDC(nullptr);
        if (!FBitmap) SetSize(std::max(FWidth, 1), std::max(FHeight, 1));
        FOldBitmap = SelectObject(FDC, FBitmap);
    }
    return FDC;
}

// Only the DC goes away; the bitmap survives, and the next MemoryDC call selects it again.
void TBitmap::ReleaseDC() {
    if (FCanvas) FCanvas->Detach();
    if (FDC) {
        SelectObject(FDC, FOldBitmap);
        DeleteDC(FDC);
        FDC = nullptr;
    }
}

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

HBITMAP TBitmap::Handle() {
    if (!FBitmap) SetSize(std::max(FWidth, 1), std::max(FHeight, 1));
    return FBitmap;
}

void TBitmap::Changed() {
    if (OnChange) OnChange(this);
}

// Builds a new screen-compatible bitmap filled with white and copies the old picture into its
// top-left corner. Resizing 100x50 to 80x60 copies 80x50 pixels and leaves the bottom 10 rows
// white. The stored size keeps the requested values even when GDI was given the 1-pixel minimum.
void TBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth == FWidth && AHeight == FHeight && FBitmap) return;
    HDC Screen = GetDC(nullptr);
    HBITMAP New = CreateCompatibleBitmap(Screen, std::max(AWidth, 1), std::max(AHeight, 1));
    HDC NewDC = CreateCompatibleDC(Screen);
    HGDIOBJ Old = SelectObject(NewDC, New);
    RECT R{0, 0, std::max(AWidth, 1), std::max(AHeight, 1)};
    ::FillRect(NewDC, &R, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (FBitmap) {
        bool HadDC = FDC != nullptr;
        HDC Src = MemoryDC();
        BitBlt(NewDC, 0, 0, std::min(FWidth, AWidth), std::min(FHeight, AHeight), Src, 0, 0, SRCCOPY);
        // The old bitmap is still selected into the memory DC, so the DC is released before the
        // bitmap is deleted.
        ReleaseDC();
        DeleteObject(FBitmap);
        (void)HadDC;
    }
    SelectObject(NewDC, Old);
    DeleteDC(NewDC);
    ::ReleaseDC(nullptr, Screen);
    FBitmap = New;
    FWidth = AWidth;
    FHeight = AHeight;
    Changed();
}

// The bitmap takes ownership of Value and deletes its previous bitmap unless it is the same
// handle. The size is read from the bitmap, or set to 0x0 when it cannot be read.
void TBitmap::SetHandle(HBITMAP Value) {
    ReleaseDC();
    if (FBitmap && FBitmap != Value) DeleteObject(FBitmap);
    FBitmap = Value;
    BITMAP BM{};
    if (Value && GetObjectA(Value, sizeof BM, &BM)) {
        FWidth = BM.bmWidth;
        FHeight = BM.bmHeight;
    } else {
        FWidth = FHeight = 0;
    }
    Changed();
}

// The caller becomes the owner of the returned bitmap, and this object is left empty. OnChange is
// not fired.
HBITMAP TBitmap::ReleaseHandle() {
    ReleaseDC();
    HBITMAP H = FBitmap;
    FBitmap = nullptr;
    FWidth = FHeight = 0;
    return H;
}

void TBitmap::Assign(rtl::TPersistent* Source) {
    if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        if (B == this) return;
        // The pixels are duplicated so both bitmaps own separate handles. The transparency
        // settings are copied before SetHandle fires Changed, so listeners see them.
        HBITMAP Copy = B->FBitmap ? static_cast<HBITMAP>(CopyImage(B->FBitmap, IMAGE_BITMAP, 0, 0, 0)) : nullptr;
        FTransparent = B->FTransparent;
        FTransparentColor = B->FTransparentColor;
        SetHandle(Copy);
        return;
    }
    rtl::TPersistent::Assign(Source);
}

// Unless a colour was set, the bottom-left pixel (0, FHeight - 1) is the transparent colour. An
// empty bitmap reports clWhite.
TColor TBitmap::TransparentColor() {
    if (FTransparentColor != clDefault) return FTransparentColor;
    if (Empty()) return clWhite;
    return static_cast<TColor>(GetPixel(MemoryDC(), 0, FHeight - 1));
}

// The whole bitmap is stretched into Rect, using TransparentBlt when transparent and otherwise the
// target canvas's copy mode.
void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    HDC Dest = ACanvas->Handle();
    HDC Src = MemoryDC();
    SetStretchBltMode(Dest, COLORONCOLOR);
    if (FTransparent)
        TransparentBlt(Dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth, FHeight,
                       ColorToRGB(TransparentColor()));
    else
        StretchBlt(Dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth, FHeight,
                   static_cast<DWORD>(ACanvas->CopyMode()));
}

// The loaded bitmap is a DIB section, and SetHandle takes ownership of it. A missing resource
// throws and leaves the bitmap as it was.
void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName) {
    HANDLE H = LoadImageA(Instance, ResName.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!H) throw rtl::Exception("Resource " + ResName + " not found");
    SetHandle(static_cast<HBITMAP>(H));
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    HANDLE H = LoadImageA(Instance, MAKEINTRESOURCEA(ResID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!H) throw rtl::Exception("Resource " + std::to_string(ResID) + " not found");
    SetHandle(static_cast<HBITMAP>(H));
}

void TBitmap::LoadFromFile(const std::string& FileName) {
    HANDLE H = LoadImageA(nullptr, FileName.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!H) throw rtl::Exception("Bitmap image is not valid: " + FileName);
    SetHandle(static_cast<HBITMAP>(H));
}

void TBitmap::SaveToFile(const std::string& FileName) {
    // 24-bit bottom-up BMP.
    int W = FWidth, H = FHeight;
    // Each BMP row is padded to a multiple of 4 bytes. A width of 5 needs 15 bytes, and (15 + 3) &
    // ~3 = 16.
    int Stride = (W * 3 + 3) & ~3;
    std::vector<unsigned char> Pixels(static_cast<std::size_t>(Stride) * H);
    BITMAPINFO BI{};
    BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    BI.bmiHeader.biWidth = W;
    // A positive height asks GetDIBits for bottom-up rows, which is the order the file stores.
    BI.bmiHeader.biHeight = H;
    BI.bmiHeader.biPlanes = 1;
    BI.bmiHeader.biBitCount = 24;
    BI.bmiHeader.biCompression = BI_RGB;
    HDC Screen = GetDC(nullptr);
    bool HadDC = FDC != nullptr;
    if (HadDC) ReleaseDC();   // GetDIBits wants the bitmap out of any DC
    GetDIBits(Screen, Handle(), 0, static_cast<UINT>(H), Pixels.data(), &BI, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, Screen);
    BITMAPFILEHEADER FH{};
    FH.bfType = 0x4D42;
    // The pixels follow the two headers directly, since a 24-bit BMP has no colour table.
    FH.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    FH.bfSize = FH.bfOffBits + static_cast<DWORD>(Pixels.size());
    // The unique_ptr closes the file when the function leaves.
    std::unique_ptr<FILE, int (*)(FILE*)> F(std::fopen(FileName.c_str(), "wb"), std::fclose);
    if (!F) throw rtl::Exception("Cannot create file \"" + FileName + "\"");
    std::fwrite(&FH, sizeof FH, 1, F.get());
    std::fwrite(&BI.bmiHeader, sizeof(BITMAPINFOHEADER), 1, F.get());
    std::fwrite(Pixels.data(), 1, Pixels.size(), F.get());
}

} // namespace ui
