// widgets/win/drawing.cpp — drawing helpers.
#include "widgets/win/drawing.h"

using namespace rtl;

namespace widgets {

// When the whole text fits it is returned as is. Otherwise one character is dropped from the end
// at a time, and the width is measured again each time with "..." appended. If even "..." alone is
// wider than Width, S ends up empty and just "..." is returned, which can still overflow.
std::string EllipsisText(ui::TCanvas* Canvas, const std::string& Text, int Width) {
    if (Canvas->TextWidth(Text) <= Width) return Text;
    std::string S = Text;
    while (!S.empty() && Canvas->TextWidth(S + "...") > Width) S.pop_back();
    return S + "...";
}

namespace {
// A monochrome mask of Bitmap: white where the picture shows Transparent, black elsewhere.
HBITMAP MakeMask(ui::TBitmap* Bitmap, ui::TColor Transparent) {
    const int W = Bitmap->Width(), H = Bitmap->Height();
    // One plane at one bit per pixel gives a monochrome bitmap of the picture's size, so each
    // pixel of the mask is either white or black.
    HBITMAP Mask = CreateBitmap(W, H, 1, 1, nullptr);
    // The bitmap stays selected in its own canvas: a bitmap lives in one DC at a time.
    HDC Src = Bitmap->Canvas()->Handle();
    HDC Dst = CreateCompatibleDC(nullptr);
    HGDIOBJ OldDst = SelectObject(Dst, Mask);
    // When a colour source is copied into a monochrome one, pixels equal to the source's
    // background colour become white and all others black. Setting Src's background to Transparent
    // is what makes the mask. The old background is put back straight after the copy.
    const COLORREF OldBk = SetBkColor(Src, ui::ColorToRGB(Transparent));
    BitBlt(Dst, 0, 0, W, H, Src, 0, 0, SRCCOPY);
    SetBkColor(Src, OldBk);
    SelectObject(Dst, OldDst);
    DeleteDC(Dst);
    return Mask;
}
} // namespace

void DrawTransparentBitmap(ui::TCanvas* Canvas, int X, int Y, ui::TBitmap* Bitmap, ui::TColor Transparent) {
    if (!Bitmap || Bitmap->Empty()) return;
    const int W = Bitmap->Width(), H = Bitmap->Height();
    HBITMAP Mask = MakeMask(Bitmap, Transparent);
    HDC Src = Bitmap->Canvas()->Handle();
    HDC DC = Canvas->Handle();
    const COLORREF OldBk = SetBkColor(DC, RGB(255, 255, 255));
    const COLORREF OldText = SetTextColor(DC, RGB(0, 0, 0));
    // With MaskBlt, a 1 (white) mask bit applies the foreground operation, which keeps the
    // destination. A 0 bit applies the background operation, SRCCOPY. Transparent pixels therefore
    // leave the canvas as it was, and every other pixel is copied from the bitmap.
    MaskBlt(DC, X, Y, W, H, Src, 0, 0, Mask, 0, 0, MAKEROP4(0x00AA0029 /* keep the destination */, SRCCOPY));
    SetBkColor(DC, OldBk);
    SetTextColor(DC, OldText);
    // The mask is rebuilt on every call and deleted here, so nothing is cached between draws.
    DeleteObject(Mask);
}

void DrawDisabledBitmap(ui::TCanvas* Canvas, int X, int Y, ui::TBitmap* Bitmap, ui::TColor Transparent) {
    if (!Bitmap || Bitmap->Empty()) return;
    const int W = Bitmap->Width(), H = Bitmap->Height();
    // The picture's shape (everything not transparent) painted once in the highlight
    // colour one pixel down and right, then in the shadow colour on top.
    HBITMAP Mask = MakeMask(Bitmap, Transparent);
    HDC MaskDC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old = SelectObject(MaskDC, Mask);
    HDC DC = Canvas->Handle();
    // When a monochrome source is copied into a colour DC, its 1 bits take the DC's background
    // colour and its 0 bits the text colour. Fixing these to white and black makes the raster
    // operation below see the mask exactly as it is.
    const COLORREF OldBk = SetBkColor(DC, RGB(255, 255, 255));
    const COLORREF OldText = SetTextColor(DC, RGB(0, 0, 0));
    for (int Pass = 0; Pass < 2; ++Pass) {
        HBRUSH Brush = GetSysColorBrush(Pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        HGDIOBJ OldBrush = SelectObject(DC, Brush);
        // Where the mask is black (the picture), paint the brush; keep the rest.
        BitBlt(DC, X + (Pass == 0 ? 1 : 0), Y + (Pass == 0 ? 1 : 0), W, H, MaskDC, 0, 0, 0x00B8074A);
        SelectObject(DC, OldBrush);
    }
    SetBkColor(DC, OldBk);
    SetTextColor(DC, OldText);
    SelectObject(MaskDC, Old);
    DeleteDC(MaskDC);
    DeleteObject(Mask);
}

void DrawButtonFrame(ui::TCanvas* Canvas, ui::TRect& Rect, bool Down) {
    const ui::TColor Highlight = ui::SysColor(COLOR_BTNHIGHLIGHT), Face = ui::SysColor(COLOR_BTNFACE),
                     Shadow = ui::SysColor(COLOR_BTNSHADOW), Dark = ui::SysColor(COLOR_3DDKSHADOW);
    // Each Edge call draws the top and left sides in one colour and the bottom and right sides in
    // the other, then shrinks Rect by one pixel on every side. Two calls give a two-pixel frame;
    // for example, Rect (0,0,20,10) becomes (2,2,18,8).
    auto Edge = [&](ui::TColor TopLeft, ui::TColor BottomRight) {
        ui::TPen* P = Canvas->Pen();
        P->SetWidth(1);
        P->SetStyle(ui::psSolid);
        P->SetColor(TopLeft);
        Canvas->MoveTo(Rect.Left, Rect.Bottom - 1);
        Canvas->LineTo(Rect.Left, Rect.Top);
        Canvas->LineTo(Rect.Right - 1, Rect.Top);
        P->SetColor(BottomRight);
        Canvas->LineTo(Rect.Right - 1, Rect.Bottom - 1);
        // LineTo leaves out its end pixel, so going on to Left - 1 is what paints the bottom-left
        // corner pixel.
        Canvas->LineTo(Rect.Left - 1, Rect.Bottom - 1);
        Rect = ui::Rect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    };
    if (Down) {
        Edge(Shadow, Highlight);
        Edge(Dark, Face);
    } else {
        Edge(Highlight, Dark);
        Edge(Face, Shadow);
    }
}

bool LoadResourceBitmap(ui::TBitmap* Bitmap, const std::string& Name) {
    HBITMAP B = LoadBitmapA(ui::MainInstance(), Name.c_str());
    // On failure Bitmap is left untouched and false is returned.
    if (!B) return false;
    Bitmap->SetHandle(B);
    return true;
}

HCURSOR LoadResourceCursor(const std::string& Name) { return LoadCursorA(ui::MainInstance(), Name.c_str()); }

namespace {
struct TFindOther {
    HWND Except;
    bool Found;
};
BOOL CALLBACK FindOtherWindow(HWND Wnd, LPARAM Param) {
    auto* F = reinterpret_cast<TFindOther*>(Param);
    if (Wnd != F->Except && IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
        F->Found = true;
        // Returning FALSE stops the enumeration at the first match. If no window qualifies, Found
        // keeps its starting false.
        return FALSE;
    }
    return TRUE;
}
} // namespace

bool HasOtherThreadWindow(HWND Except) {
    TFindOther F{Except, false};
    // EnumThreadWindows visits only the non-child windows of the given thread, so child controls
    // never count.
    EnumThreadWindows(GetCurrentThreadId(), FindOtherWindow, reinterpret_cast<LPARAM>(&F));
    return F.Found;
}

} // namespace widgets
