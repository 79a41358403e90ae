// widgets/win/speedbtn.cpp — the speed button and its glyph cache.
#include "widgets/win/speedbtn.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "ui/win/actnlist.h"
#include "ui/win/imglist.h"
#include "widgets/win/drawing.h"

namespace widgets {

using namespace ui;

namespace {

// Copies cell Index of the strip (cell size W x H) onto a new clBtnFace bitmap.
std::unique_ptr<TBitmap> CopyCell(TBitmap* Strip, int Index, int W, int H) {
    auto B = std::make_unique<TBitmap>();
    B->SetSize(W, H);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clBtnFace);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(Rect(0, 0, W, H));
    BitBlt(C->Handle(), 0, 0, W, H, Strip->Canvas()->Handle(), Index * W, 0, SRCCOPY);
    return B;
}

} // namespace

// ---- TOvcButtonGlyph -------------------------------------------------------------------------------------------

TOvcButtonGlyph::TOvcButtonGlyph() {
    // Hooks the bitmap's own change event, so any edit to FOriginal (including the Assign in
    // SetGlyph) drops the cached state images and rereads the transparent colour before the owner
    // hears of it.
    FOriginal.OnChange = [this](rtl::TObject*) { GlyphChanged(); };
}

// The handler captures this, and FOriginal is destroyed after this body runs, so the handler is
// cleared first to keep a late change event from reaching a half-destroyed glyph.
TOvcButtonGlyph::~TOvcButtonGlyph() { FOriginal.OnChange = nullptr; }

// Empties all four slots; the next StateImage call for each state rebuilds its image from
// FOriginal.
void TOvcButtonGlyph::Invalidate() {
    for (auto& I : FCache) I.reset();
}

void TOvcButtonGlyph::GlyphChanged() {
    Invalidate();
    // An empty bitmap leaves the previous transparent colour in place, which starts as clFuchsia.
    if (!FOriginal.Empty()) FTransparentColor = FOriginal.TransparentColor();
    if (OnChange) OnChange(this);
}

void TOvcButtonGlyph::SetGlyph(TBitmap* Value) {
    Invalidate();
    FOriginal.Assign(Value);   // fires GlyphChanged
    // A strip of square cells tells its image count; an empty bitmap (height 0) tells nothing.
    int W = FOriginal.Width(), H = FOriginal.Height();
    // For example, a 64x16 strip gives N = 4, so FNumGlyphs becomes 4. A 96x16 strip gives N = 6,
    // which is out of range, so it becomes 1. A 50x16 bitmap is not a whole number of squares, so
    // FNumGlyphs keeps its old value.
    if (H > 0 && W % H == 0) {
        int N = W / H;
        FNumGlyphs = N < 5 && N > 0 ? N : 1;
        if (OnChange) OnChange(this);
    }
}

void TOvcButtonGlyph::SetNumGlyphs(int Value) {
    // Negative counts become 1 and counts above 5 become 5. Zero, or the current count, changes
    // nothing and drops no cache.
    if (Value < 0) Value = 1;
    else if (Value > 5) Value = 5;
    if (Value == 0 || Value == FNumGlyphs) return;
    Invalidate();
    FNumGlyphs = Value;
    if (OnChange) OnChange(this);
}

TPoint TOvcButtonGlyph::CellSize() const {
    // The strip is split into FNumGlyphs equal cells: 64x16 with 4 glyphs gives 16x16 cells. {0,0}
    // makes StateImage return null and lets CalcLayout lay out the caption alone.
    if (FOriginal.Empty() || FOriginal.Height() <= 0) return {0, 0};
    return {FOriginal.Width() / FNumGlyphs, FOriginal.Height()};
}

TBitmap* TOvcButtonGlyph::StateImage(int State) {
    TPoint Cell = CellSize();
    if (Cell.X <= 0 || Cell.Y <= 0) return nullptr;
    // With one or two images there is no down cell, so the down state shares the up image and its
    // cache slot.
    if (State == gsDown && FNumGlyphs < 3) return StateImage(gsUp);
    auto& Slot = FCache[static_cast<std::size_t>(State)];
    if (Slot) return Slot.get();
    // Cells in the strip are up 0, down 1, greyed 2, disabled 3. A state whose cell the strip
    // lacks reads cell 0. For example, disabled with 3 glyphs gives 3 < 3 false, so cell 0 is
    // used.
    int Index = State < FNumGlyphs ? State : 0;
    switch (State) {
    case gsUp:
    case gsDown:
        Slot = CopyCell(&FOriginal, Index, Cell.X, Cell.Y);
        break;
    case gsDisabled:
        // With two or more images the disabled state copies the cell Index picks. That is cell 3
        // for four or five glyphs and cell 0 for two or three.
        if (FNumGlyphs >= 2) {
            Slot = CopyCell(&FOriginal, Index, Cell.X, Cell.Y);
        } else {
            // One image: its shape embossed on the face colour.
            auto Up = CopyCell(&FOriginal, 0, Cell.X, Cell.Y);
            Slot = std::make_unique<TBitmap>();
            Slot->SetSize(Cell.X, Cell.Y);
            Slot->Canvas()->Brush()->SetColor(clBtnFace);
            Slot->Canvas()->FillRect(Rect(0, 0, Cell.X, Cell.Y));
            DrawDisabledBitmap(Slot->Canvas(), 0, 0, Up.get(), FTransparentColor);
        }
        break;
    case gsGreyed:
        // Only a five-image strip carries its own greyed cell (cell 2). Otherwise the greyed image
        // is cell 0 recoloured pixel by pixel and cached like the others.
        if (FNumGlyphs == 5) {
            Slot = CopyCell(&FOriginal, 2, Cell.X, Cell.Y);
        } else {
            Slot = CopyCell(&FOriginal, 0, Cell.X, Cell.Y);
            HDC D = Slot->Canvas()->Handle();
            COLORREF Key = ColorToRGB(FTransparentColor);
            COLORREF Shadow = ColorToRGB(clBtnShadow), Face = ColorToRGB(clBtnFace);
            for (int Y = 0; Y < Cell.Y; ++Y)
                for (int X = 0; X < Cell.X; ++X) {
                    COLORREF P = GetPixel(D, X, Y);
                    // Pixels equal to the two listed values or to the transparent key keep their
                    // colour, so the key still masks out the background in Draw.
                    if (P == 0 || P == 0xFFFFFF || P == Key) continue;
                    COLORREF N;
                    if (P == 0x800000) N = 0;
                    else N = (GetRValue(P) + GetGValue(P) + GetBValue(P)) < 385 ? Shadow : Face;
                    SetPixel(D, X, Y, N);
                }
        }
        break;
    default:
        return nullptr;
    }
    return Slot.get();
}

void TOvcButtonGlyph::CalcLayout(TCanvas* Canvas, const TRect& Client, const std::string& Caption,
                                 TButtonLayout Layout, int Margin, int Spacing, TPoint& GlyphPos,
                                 TRect& TextBounds) {
    TPoint GlyphSize = CellSize();
    // The caption is measured with DT_CALCRECT inside the client width, so with word wrap it
    // breaks at that width. An empty caption gives a 0x0 size.
    TRect TextR{0, 0, 0, 0};
    if (!Caption.empty()) {
        TextR = Rect(0, 0, Client.Width(), 0);
        unsigned Flags = DT_CALCRECT | DT_CENTER | (FWordWrap ? DT_WORDBREAK : 0);
        Canvas->DrawText(Caption, TextR, Flags);
    }
    TPoint TextSize{TextR.Width(), TextR.Height()};
    int ClientW = Client.Width(), ClientH = Client.Height();
    bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    // The cross axis is simply centred: side-by-side layouts centre both parts vertically, and
    // stacked layouts centre them horizontally.
    if (Horizontal) {
        GlyphPos.Y = (ClientH - GlyphSize.Y) / 2;
        TextBounds.Top = (ClientH - TextSize.Y) / 2;
    } else {
        GlyphPos.X = (ClientW - GlyphSize.X) / 2;
        TextBounds.Left = (ClientW - TextSize.X) / 2;
    }
    // No gap is left when either the glyph or the caption is absent.
    if (GlyphSize.X == 0 || TextSize.X == 0) Spacing = 0;
    int Total = Horizontal ? ClientW : ClientH;
    int G = Horizontal ? GlyphSize.X : GlyphSize.Y;
    int T = Horizontal ? TextSize.X : TextSize.Y;
    // -1 means automatic. Take a horizontal layout with width 100, glyph 16 and text 40. When both
    // are -1, Margin = Spacing = (100-56)/3 = 14. When only Margin is -1 and Spacing is 4, Margin
    // = (100-60)/2 = 20, which centres the pair. When only Spacing is -1 and Margin is 4, Spacing
    // = (100-4-56)/2 = 20.
    if (Margin == -1) {
        if (Spacing == -1) {
            Margin = (Total - G - T) / 3;
            Spacing = Margin;
        } else {
            Margin = (Total - (G + Spacing + T)) / 2;
        }
    } else if (Spacing == -1) {
        Spacing = (Total - Margin - G - T) / 2;
    }
    // Right and bottom layouts measure the margin from the far edge. For example, blGlyphRight
    // with margin 14 puts the glyph at 100-14-16 = 70 and the text at 70-14-40 = 16.
    switch (Layout) {
    case blGlyphLeft:
        GlyphPos.X = Margin;
        TextBounds.Left = GlyphPos.X + G + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.X = ClientW - Margin - G;
        TextBounds.Left = GlyphPos.X - Spacing - T;
        break;
    case blGlyphTop:
        GlyphPos.Y = Margin;
        TextBounds.Top = GlyphPos.Y + G + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.Y = ClientH - Margin - G;
        TextBounds.Top = GlyphPos.Y - Spacing - T;
        break;
    }
    // The layout was computed relative to Client; these lines move it to Client's origin, which
    // Paint shifts by one pixel while the button is down.
    GlyphPos.X += Client.Left;
    GlyphPos.Y += Client.Top;
    TextBounds.Left += Client.Left;
    TextBounds.Top += Client.Top;
    TextBounds.Right = TextBounds.Left + TextSize.X;
    TextBounds.Bottom = TextBounds.Top + TextSize.Y;
}

void TOvcButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const std::string& Caption, TButtonLayout Layout,
                           int Margin, int Spacing, int State, bool Enabled) {
    TPoint GlyphPos;
    TRect TextBounds;
    CalcLayout(Canvas, Client, Caption, Layout, Margin, Spacing, GlyphPos, TextBounds);
    if (TBitmap* Image = StateImage(State)) {
        // The embossed one-image disabled glyph is drawn on clBtnFace, so the face colour is its
        // key. Every other image is keyed on the glyph's transparent colour.
        COLORREF Key = State == gsDisabled && FNumGlyphs == 1 ? ColorToRGB(clBtnFace) : ColorToRGB(FTransparentColor);
        TransparentBlt(Canvas->Handle(), GlyphPos.X, GlyphPos.Y, Image->Width(), Image->Height(),
                       Image->Canvas()->Handle(), 0, 0, Image->Width(), Image->Height(), Key);
    }
    if (Caption.empty()) return;
    unsigned Flags = DT_CENTER | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : 0);
    Canvas->Brush()->SetStyle(bsClear);
    // A disabled caption is drawn twice: first one pixel down and right in 0xFFFFFF, then in place
    // in 0x808080 over it.
    if (!Enabled || State == gsDisabled) {
        TRect R = TextBounds;
        R.Left += 1; R.Top += 1; R.Right += 1; R.Bottom += 1;
        Canvas->Font()->SetColor(0xFFFFFF);
        Canvas->DrawText(Caption, R, Flags);
        R = TextBounds;
        Canvas->Font()->SetColor(0x808080);
        Canvas->DrawText(Caption, R, Flags);
    } else {
        TRect R = TextBounds;
        Canvas->DrawText(Caption, R, Flags);
    }
}

// ---- TOvcCustomSpeedButton ----------------------------------------------------------------------------------------

TOvcCustomSpeedButton::TOvcCustomSpeedButton(rtl::TComponent* AOwner)
    : TOvcGraphicControl(AOwner), FWork(std::make_unique<TBitmap>()), FGlyph(std::make_unique<TOvcButtonGlyph>()) {
    // Any glyph change, from a new strip, a new count or a cache drop, repaints the button.
    FGlyph->OnChange = [this](rtl::TObject*) { Invalidate(); };
    SetBounds(FLeft, FTop, 25, 25);
    // Clicks are the button's own (on release inside, and from the repeat timer).
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
    FParentShowHint = false;
    FShowHint = true;
}

TOvcCustomSpeedButton::~TOvcCustomSpeedButton() {
    // Both handlers capture this, so they are detached before the timer and glyph outlive the
    // button's members.
    if (FRepeatTimer) FRepeatTimer->OnTimer = nullptr;
    FGlyph->OnChange = nullptr;
}

// Each generated setter ignores an unchanged value and repaints on a change.
#define OVC_SB_SETTER(Name, Type, Field)                        \
    void TOvcCustomSpeedButton::Set##Name(Type Value) {         \
        if (Field == Value) return;                             \
        Field = Value;                                          \
        Invalidate();                                           \
    }
OVC_SB_SETTER(Flat, bool, FFlat)
OVC_SB_SETTER(GrayedInactive, bool, FGrayedInactive)
OVC_SB_SETTER(Layout, TButtonLayout, FLayout)
OVC_SB_SETTER(Spacing, int, FSpacing)
OVC_SB_SETTER(Style, TButtonStyle, FStyle)
OVC_SB_SETTER(Transparent, bool, FTransparent)
#undef OVC_SB_SETTER

void TOvcCustomSpeedButton::SetMargin(int Value) {
    // -1 (automatic) and any non-negative margin are accepted; anything below -1 is ignored.
    if (Value < -1 || Value == FMargin) return;
    FMargin = Value;
    Invalidate();
}

void TOvcCustomSpeedButton::SetWordWrap(bool Value) {
    if (FGlyph->WordWrap() == Value) return;
    FGlyph->SetWordWrap(Value);
    Invalidate();
}

// There is no repaint here: the glyph's OnChange, wired in the constructor, repaints when the
// count actually changes.
void TOvcCustomSpeedButton::SetNumGlyphs(int Value) { FGlyph->SetNumGlyphs(Value); }

void TOvcCustomSpeedButton::SetGlyph(TBitmap* Value) {
    FGlyph->SetGlyph(Value);
    Invalidate();
}

void TOvcCustomSpeedButton::SetAutoRepeat(bool Value) {
    if (FAutoRepeat == Value) return;
    FAutoRepeat = Value;
    // Turning auto-repeat off frees the timer and takes it out of the owned components before
    // deleting it. Turning it on creates nothing; MouseDown makes the timer at the first press.
    if (!Value && FRepeatTimer) {
        FRepeatTimer->OnTimer = nullptr;
        RemoveComponent(FRepeatTimer);
        delete FRepeatTimer;
        FRepeatTimer = nullptr;
    }
    Invalidate();
}

void TOvcCustomSpeedButton::MakeCurrentImage() {
    // Builds and caches the resting image (disabled, greyed for flat, otherwise up). The returned
    // pointer is not needed.
    FGlyph->StateImage(FEnabled ? (FFlat ? gsGreyed : gsUp) : gsDisabled);
}

void TOvcCustomSpeedButton::Loaded() {
    TOvcGraphicControl::Loaded();
    MakeCurrentImage();
}

void TOvcCustomSpeedButton::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
    TOvcGraphicControl::ActionChange(Sender, CheckDefaults);
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    // The action's image is used only when the button has no glyph of its own and the action
    // belongs to a list with a valid image index.
    if (!A || !Glyph()->Empty() || !A->ActionList()) return;
    TCustomImageList* Images = A->ActionList()->Images();
    if (!Images || A->ImageIndex() < 0 || A->ImageIndex() >= Images->Count()) return;
    TBitmap B;
    B.SetSize(Images->Width(), Images->Height());
    // The image is painted over clFuchsia, the value FTransparentColor starts with.
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(Rect(0, 0, B.Width(), B.Height()));
    Images->Draw(B.Canvas(), 0, 0, A->ImageIndex());
    // SetGlyph assigns B into the glyph's own bitmap, so the local B can go out of scope.
    SetGlyph(&B);
}

// The control under the cursor (disabled ones too) is this button, and this program
// has the foreground.
void TOvcCustomSpeedButton::UpdateMouseInside() {
    bool Inside = false;
    if (FEnabled && FParent && FParent->HandleAllocated()) {
        POINT P;
        GetCursorPos(&P);
        TControl* Under = nullptr;
        // The window under the cursor is asked for a child control at that point; when none is
        // found, the window itself counts as the control under the cursor.
        if (TWinControl* W = FindControlAtPos({P.x, P.y})) {
            Under = W->ControlAtPos(W->ScreenToClient({P.x, P.y}), true);
            if (!Under) Under = W;
        }
        DWORD Pid = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &Pid);
        Inside = Under == this && Pid == GetCurrentProcessId();
    }
    SetMouseInside(Inside);
}

void TOvcCustomSpeedButton::SetMouseInside(bool Value) {
    if (FMouseInside == Value) return;
    FMouseInside = Value;
    // Only a flat button looks different when hot. Entering repaints at once, while leaving only
    // invalidates.
    if (!FFlat) return;
    if (Value) Repaint();
    else Invalidate();
}

void TOvcCustomSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TOvcGraphicControl::MouseDown(Button, Shift, X, Y);
    // A press always counts as hot, even if no enter message came first.
    if (FEnabled && !FMouseInside) {
        FMouseInside = true;
        Repaint();
    }
    if (Button != mbLeft || !FEnabled) return;
    // FPressedInside records that the press began on the button, which lets MouseMove press it
    // again when the mouse is dragged back in.
    if (FState != gsDown) {
        FState = gsDown;
        FPressedInside = true;
        Repaint();
    }
    // A second press already queued on the button would count as a double click.
    if (FParent && FParent->HandleAllocated()) {
        MSG Msg;
        if (PeekMessageA(&Msg, FParent->Handle(), WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE) &&
            (Msg.message == WM_LBUTTONDOWN || Msg.message == WM_LBUTTONDBLCLK)) {
            // The queued message's coordinates are in the parent's client space; subtracting FLeft
            // and FTop makes them button-relative, so only a press inside this button is removed.
            int MX = static_cast<short>(LOWORD(Msg.lParam)) - FLeft, MY = static_cast<short>(HIWORD(Msg.lParam)) - FTop;
            if (ClientRect().Contains({MX, MY}))
                PeekMessageA(&Msg, FParent->Handle(), Msg.message, Msg.message, PM_REMOVE);
        }
    }
    // The first tick comes after RepeatDelay (at least 1 ms), and RepeatTick then switches the
    // timer to RepeatInterval. With the defaults that is 500 ms, then every 100 ms.
    if (FAutoRepeat) {
        if (!FRepeatTimer) {
            FRepeatTimer = new TTimer(this);
            // The timer is created disabled so it cannot tick before its interval and handler are
            // set.
            FRepeatTimer->SetEnabled(false);
        }
        FRepeatTimer->SetInterval(static_cast<unsigned>(std::max(1, FRepeatDelay)));
        FRepeatTimer->OnTimer = [this](rtl::TObject*) { RepeatTick(); };
        FRepeatTimer->SetEnabled(true);
    }
}

void TOvcCustomSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TOvcGraphicControl::MouseMove(Shift, X, Y);
    UpdateMouseInside();
    // Dragging off a held button raises it and dragging back lowers it again. Only a press that
    // began inside (FPressedInside) can lower it.
    bool Inside = ClientRect().Contains({X, Y});
    if (Inside && FPressedInside && FState != gsDown) {
        FState = gsDown;
        Repaint();
    } else if (!Inside && FState == gsDown) {
        FState = gsUp;
        Repaint();
    }
}

void TOvcCustomSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TOvcGraphicControl::MouseUp(Button, Shift, X, Y);
    // WasDown is read before the reset. A click needs the left button, a button still down, and a
    // release inside the client area.
    if (FPressedInside || FState == gsDown) {
        bool WasDown = FState == gsDown;
        FState = FEnabled ? gsUp : gsDisabled;
        FPressedInside = false;
        Repaint();
        UpdateMouseInside();
        if (Button == mbLeft && WasDown && ClientRect().Contains({X, Y})) Click();
    }
    // Any release stops repeating, whichever button it was.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TOvcCustomSpeedButton::RepeatTick() {
    // Every tick after the first uses RepeatInterval. A click fires only while the button is still
    // down and still holds mouse capture.
    FRepeatTimer->SetInterval(static_cast<unsigned>(std::max(1, FRepeatInterval)));
    if (FState == gsDown && GetCaptureControl() == this) Click();
}

void TOvcCustomSpeedButton::WndProc(TMessage& M) {
    switch (M.Msg) {
    // The right button is passed on, then the hot state is rechecked, since a popup it opens can
    // change what is under the cursor.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        TOvcGraphicControl::WndProc(M);
        UpdateMouseInside();
        return;
    case CM_DIALOGCHAR:
        // An accelerator character from the caption clicks the button. Result 1 marks the
        // character as handled.
        if (FEnabled && FVisible && IsAccel(static_cast<char>(M.WParam), GetText())) {
            Click();
            M.Result = 1;
        }
        return;
    case CM_ENABLEDCHANGED:
        MakeCurrentImage();
        UpdateMouseInside();
        Repaint();
        return;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        return;
    case CM_SYSCOLORCHANGE:
        // Cached images bake in clBtnFace and clBtnShadow, so they are dropped when system colours
        // change.
        FGlyph->Invalidate();
        Invalidate();
        return;
    case CM_MOUSEENTER:
        TOvcGraphicControl::WndProc(M);
        if (FEnabled) {
            DWORD Pid = 0;
            // As in UpdateMouseInside, the button turns hot only while this process owns the
            // foreground window.
            GetWindowThreadProcessId(GetForegroundWindow(), &Pid);
            if (Pid == GetCurrentProcessId()) SetMouseInside(true);
        }
        return;
    case CM_MOUSELEAVE:
        TOvcGraphicControl::WndProc(M);
        SetMouseInside(false);
        return;
    default:
        break;
    }
    TOvcGraphicControl::WndProc(M);
}

// The flat and Win31 faces use BF_ADJUST and copy the shrunken rectangle back into R, so the glyph
// is laid out inside the edge. The default path returns without writing RR back.
void TOvcCustomSpeedButton::DrawFace(TCanvas* C, TRect& R, bool Down) {
    RECT RR{R.Left, R.Top, R.Right, R.Bottom};
    HDC DC = C->Handle();
    if (FFlat) {
        DrawEdge(DC, &RR, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    } else if (FStyle == bsWin31) {
        FrameRect(DC, &RR, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&RR, -1, -1);
        DrawEdge(DC, &RR, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    } else {
        DrawButtonFrame(C, R, Down);
        return;
    }
    R = Rect(RR.left, RR.top, RR.right, RR.bottom);
}

void TOvcCustomSpeedButton::Paint() {
    // FState is brought in line with FEnabled before drawing, so a re-enabled button leaves the
    // disabled state.
    if (!FEnabled) FState = gsDisabled;
    else if (FState == gsDisabled) FState = gsUp;
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    // A flat button that is not hot is drawn in the greyed state with no face. At design time the
    // face is always shown.
    int DrawState = FFlat && !FMouseInside && !Designing ? gsGreyed : FState;

    int W = std::max(1, FWidth), H = std::max(1, FHeight);
    // Everything is drawn on the reused off-screen bitmap FWork, which is resized only when the
    // control's size changes, then copied to the control in one BitBlt.
    if (FWork->Width() != W || FWork->Height() != H) FWork->SetSize(W, H);
    TCanvas* C = FWork->Canvas();
    C->Font()->Assign(&FFont);
    C->Brush()->SetStyle(bsSolid);
    // A transparent button takes its parent's colour as the background.
    C->Brush()->SetColor(FTransparent && FParent ? FParent->Color() : clBtnFace);
    TRect R = Rect(0, 0, W, H);
    C->FillRect(R);
    if (DrawState != gsGreyed) {
        DrawFace(C, R, FState == gsDown);
        // While down, the glyph and caption move one pixel down and right.
        if (FState == gsDown) {
            R.Left += 1; R.Top += 1; R.Right += 1; R.Bottom += 1;
        }
    }
    // A disabled glyph stays disabled. Otherwise GrayedInactive decides whether a non-hot flat
    // button shows the greyed image or its plain up or down image.
    int GlyphState = FState == gsDisabled || !FGrayedInactive ? FState : DrawState;
    FGlyph->Draw(C, R, GetText(), FLayout, FMargin, FSpacing, GlyphState, FEnabled);
    BitBlt(FCanvas->Handle(), 0, 0, W, H, C->Handle(), 0, 0, SRCCOPY);
}

namespace {
// Registers the properties by name with their getter and setter. Enum names are listed in value
// order, with 0 as the default.
const auto SpeedPublished = rtl::TPublished<TOvcCustomSpeedButton, TOvcGraphicControl>("TOvcCustomSpeedButton")
    .Bool("AutoRepeat", &TOvcCustomSpeedButton::AutoRepeat, &TOvcCustomSpeedButton::SetAutoRepeat)
    .Bool("Flat", &TOvcCustomSpeedButton::Flat, &TOvcCustomSpeedButton::SetFlat)
    .Obj("Glyph", &TOvcCustomSpeedButton::Glyph, &TOvcCustomSpeedButton::SetGlyph)
    .Bool("GrayedInactive", &TOvcCustomSpeedButton::GrayedInactive, &TOvcCustomSpeedButton::SetGrayedInactive)
    .Enum("Layout", &TOvcCustomSpeedButton::Layout, &TOvcCustomSpeedButton::SetLayout,
          {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}, 0, "TButtonLayout")
    .Int("Margin", &TOvcCustomSpeedButton::Margin, &TOvcCustomSpeedButton::SetMargin)
    .Int("NumGlyphs", &TOvcCustomSpeedButton::NumGlyphs, &TOvcCustomSpeedButton::SetNumGlyphs)
    .Int("RepeatDelay", &TOvcCustomSpeedButton::RepeatDelay, &TOvcCustomSpeedButton::SetRepeatDelay)
    .Int("RepeatInterval", &TOvcCustomSpeedButton::RepeatInterval, &TOvcCustomSpeedButton::SetRepeatInterval)
    .Int("Spacing", &TOvcCustomSpeedButton::Spacing, &TOvcCustomSpeedButton::SetSpacing)
    .Enum("Style", &TOvcCustomSpeedButton::Style, &TOvcCustomSpeedButton::SetStyle,
          {"bsAutoDetect", "bsWin31", "bsNew"}, 0, "TButtonStyle")
    .Bool("Transparent", &TOvcCustomSpeedButton::Transparent, &TOvcCustomSpeedButton::SetTransparent)
    .Bool("WordWrap", &TOvcCustomSpeedButton::WordWrap, &TOvcCustomSpeedButton::SetWordWrap);
// TOvcSpeedButton adds no properties of its own; it is registered so it can be created by name.
const auto SpeedButtonPublished =
    rtl::TPublished<TOvcSpeedButton, TOvcCustomSpeedButton>("TOvcSpeedButton").Creatable();
} // namespace

} // namespace widgets
