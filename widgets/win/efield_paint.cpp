// widgets/win/efield_paint.cpp — how an entry field draws itself, places the caret and
// scrolls, sizes itself, the messages it answers and the effects of its property writes.
#include <algorithm>

#include "ui/win/forms.h"
#include "widgets/win/efield.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

int TOvcBaseEntryField::LeftMargin() {
    // Each margin is the text margin plus the pen width of that side's border, counted only when
    // the border is enabled.
    TOvcBorder* B = FBorders->LeftBorder();
    return FTextMargin + (B->Enabled() ? B->PenWidth() : 0);
}

int TOvcBaseEntryField::RightMargin() {
    TOvcBorder* B = FBorders->RightBorder();
    return FTextMargin + (B->Enabled() ? B->PenWidth() : 0);
}

namespace {

// Height of a font's text on the screen.
int FontHeight(HFONT Font) {
    // Measured on a screen DC; a null font measures the stock system font. The previous object is
    // put back before the DC is released.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font ? static_cast<HGDIOBJ>(Font) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA TM{};
    GetTextMetricsA(DC, &TM);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return TM.tmHeight;
}

} // namespace

int TOvcBaseEntryField::TextWidthOf(HDC DC, const std::string& S) {
    // An empty string is width 0 without calling GDI.
    if (S.empty()) return 0;
    SIZE Sz{};
    GetTextExtentPoint32A(DC, S.data(), static_cast<int>(S.size()), &Sz);
    return Sz.cx;
}

// Without a window the text top is 0. M is the smaller of the system font and field font heights.
void TOvcBaseEntryField::CalcTextTop() {
    if (!HandleAllocated()) {
        FTextTop = 0;
        return;
    }
    int H = Height();
    int FieldH = FontHeight(Font()->Handle());
    int M = std::min(FontHeight(nullptr), FieldH);
    int T;
    // When the text fits with room to spare, a fixed top is used; otherwise it is centred, and the
    // result can go negative. For bsSingle without Ctl3D, H 20 and M 18: (20-18-4)/2 - 0 = -1.
    if (FBorderStyle == bsSingle && Ctl3D()) T = M < H - 4 ? 1 : (H - M - 4) / 2 - 1;
    else if (FBorderStyle == bsSingle) T = M < H - 4 ? 1 : (H - M - 4) / 2 - ((H - M) % 2);
    else T = M < H - 2 ? 0 : (H - M - 2) / 2 - ((H - M) % 2);
    TOvcBorder* Top = FBorders->TopBorder();
    // An enabled top border pushes the text down by its pen width.
    FTextTop = T + (Top->Enabled() ? Top->PenWidth() : 0);
}

void TOvcBaseEntryField::AdjustHeight() {
    // The height is the font height plus 8 border units with Ctl3D and 6 without. The base
    // SetBounds is called directly, so this class's SetBounds cannot switch auto size off.
    if (!FAutoSize || !HandleAllocated()) return;
    int Extra = (Ctl3D() ? 8 : 6) * GetSystemMetrics(SM_CYBORDER);
    int H = FontHeight(Font()->Handle()) + Extra;
    if (H != Height()) {
        TOvcCustomControlEx::SetBounds(Left(), Top(), Width(), H);
    }
    FAutoSize = true;
}

void TOvcBaseEntryField::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // An explicit height change after loading, once the window exists, turns auto size off so that
    // height sticks.
    if (FAutoSize && AHeight != Height() && HandleAllocated() && !ComponentState().Contains(csLoading))
        FAutoSize = false;
    TOvcCustomControlEx::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The text top depends on the height, so it is recomputed before the caret is placed.
    CalcTextTop();
    if (Has(sfFocused)) PositionCaret(false);
    Refresh();
}

// ---------------------------------------------------------------------------
// Caret placement and scrolling
// ---------------------------------------------------------------------------

bool TOvcBaseEntryField::PositionCaret(bool Scroll) {
    // Only a focused field with a window has a caret. The result tells whether the horizontal
    // scroll changed.
    if (!Has(sfFocused) || !HandleAllocated()) return false;
    int OldOffset = FHOffset;
    if (Scroll) {
        int First = FirstEditPosition();
        // A caret on the first edit position, or the one after it, snaps back to offset 0. A caret
        // left of the visible part scrolls left to it.
        if ((FCaretPos == First || FCaretPos == First + 1) && FHOffset != 0) FHOffset = 0;
        else if (FCaretPos < FHOffset) FHOffset = FCaretPos;
    }
    std::string S = GetDisplayString();
    HDC DC = GetDC(Handle());
    HGDIOBJ OldFont = SelectObject(DC, Font()->Handle());
    int Avail = ClientWidth() - FTextMargin - 1;
    FRightAligned = false;
    // Right alignment applies only while the whole text fits; then nothing is scrolled.
    if (FOptions.Contains(efoRightAlign) && TextWidthOf(DC, S) < Avail) {
        FRightAligned = true;
        FHOffset = 0;
    }
    int Caret = std::clamp(FCaretPos, 0, static_cast<int>(S.size()));
    int W;
    // While the text from the offset to the caret fills the width, the offset moves one character
    // right and is measured again. It never passes the caret, and justification 2 never scrolls.
    // Right-aligned text measures from the caret to the end instead.
    for (;;) {
        int Off = std::clamp(FHOffset, 0, static_cast<int>(S.size()));
        if (FRightAligned) W = TextWidthOf(DC, S.substr(static_cast<std::size_t>(Caret)));
        else W = Caret > Off ? TextWidthOf(DC, S.substr(static_cast<std::size_t>(Off), static_cast<std::size_t>(Caret - Off))) : 0;
        if (W >= Avail && FJustification != 2 && Scroll && FHOffset < Caret) ++FHOffset;
        else break;
    }
    TEXTMETRICA TM{};
    GetTextMetricsA(DC, &TM);
    // The caret cell is as wide as the character under it, or a space at the end of the text.
    std::string Cell = Caret < static_cast<int>(S.size()) ? S.substr(static_cast<std::size_t>(Caret), 1) : " ";
    int CellW = TextWidthOf(DC, Cell);
    SelectObject(DC, OldFont);
    ReleaseDC(Handle(), DC);
    FCaret->SetCellHeight(TM.tmHeight);
    FCaret->SetCellWidth(CellW);
    TOvcCaret* Cur = FCaret->Caret();
    // Block, half-block, underline and wide carets are moved one pixel: right for left-aligned
    // text, left for right-aligned text.
    if (Cur->Shape() == csBlock || Cur->Shape() == csHalfBlock || Cur->Shape() == csHorzLine || Cur->CaretWidth() > 4)
        W += FRightAligned ? -1 : 1;
    int X;
    // Justification 2 pins the caret to the right edge. Right-aligned text measures back from the
    // right margin; otherwise the caret sits at the left margin plus W, less 2.
    if (FJustification == 2) X = ClientWidth() - RightMargin() - 1;
    else if (FRightAligned) X = ClientWidth() - (W + 1) - RightMargin() - 1;
    else X = LeftMargin() + (W + 1) - 3;
    FCaret->SetPosition({X, std::max(FTextTop, 0)});
    return FHOffset != OldOffset;
}

void TOvcBaseEntryField::MoveCaret(int Pos) {
    // Ignored unless focused; the position is clamped to 0..text length before scrolling.
    if (!Has(sfFocused)) return;
    FCaretPos = std::clamp(Pos, 0, static_cast<int>(FEditText.size()));
    PositionCaret(true);
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::Paint() {
    HDC DC = Canvas()->Handle();
    RECT R;
    GetClientRect(Handle(), &R);
    int W = R.right, H = R.bottom;
    // An empty client area draws nothing.
    if (W <= 0 || H <= 0) return;
    // The whole client area is drawn off screen and copied in one go: no flicker.
    HDC Mem = CreateCompatibleDC(DC);
    HBITMAP Bmp = CreateCompatibleBitmap(DC, W, H);
    HGDIOBJ OldBmp = SelectObject(Mem, Bmp);
    // The memory DC copies the map mode so PaintTo measures as on screen.
    SetMapMode(Mem, GetMapMode(DC));
    SetTextAlign(Mem, TA_LEFT | TA_TOP);
    PaintTo(Mem);
    BitBlt(DC, 0, 0, W, H, Mem, 0, 0, SRCCOPY);
    SelectObject(Mem, OldBmp);
    DeleteObject(Bmp);
    DeleteDC(Mem);
    // Borders go straight onto the screen after the copy, so the bitmap does not cover them.
    DrawBorders(DC);
}

void TOvcBaseEntryField::PaintTo(HDC DC) {
    RECT CR;
    GetClientRect(Handle(), &CR);
    int CW = CR.right;
    HGDIOBJ OldFont = SelectObject(DC, Font()->Handle());
    bool Design = ComponentState().Contains(csDesigning);
    bool Disabled = !Enabled() && !Design;
    bool Invalid = Has(sfInvalid);

    TColor Text = Font()->Color(), Back = Color();
    // The disabled colours are applied after the error colours, so they win when both apply.
    if (Invalid) {
        Text = FEFColors.Error()->TextColor();
        Back = FEFColors.Error()->BackColor();
    }
    if (Disabled) {
        Text = FEFColors.Disabled()->TextColor();
        Back = FEFColors.Disabled()->BackColor();
    }
    HBRUSH Brush = CreateSolidBrush(ColorToRGB(Back));
    FillRect(DC, &CR, Brush);
    DeleteObject(Brush);

    std::string S = Design ? GetSampleText() : GetDisplayString();
    int Offset = Design ? 0 : std::clamp(FHOffset, 0, static_cast<int>(S.size()));
    // The raw text is cut at the same offset as the display string, so both index the same
    // characters.
    std::string Stored = Design ? S : FEditText;
    S = S.substr(static_cast<std::size_t>(Offset));
    Stored = Offset < static_cast<int>(Stored.size()) ? Stored.substr(static_cast<std::size_t>(Offset)) : std::string();
    int SelS = 0, SelE = 0;
    // The selection shows only when focused and enabled. It is shifted by the scroll offset:
    // selection 2..6 at offset 3 becomes 0..3, and an empty result shows nothing.
    if (Has(sfFocused) && !Disabled) {
        SelS = std::max(FSelStart - Offset, 0);
        SelE = FSelEnd - Offset;
        if (SelE <= SelS) SelS = SelE = 0;
    }

    SetBkMode(DC, OPAQUE);
    int Y = FTextTop;
    TEXTMETRICA TM{};
    GetTextMetricsA(DC, &TM);
    int LineHeight = TM.tmHeight;
    int RightEdge = CW - RightMargin() - 1;
    TColor HiText = FEFColors.Highlight()->TextColor(), HiBack = FEFColors.Highlight()->BackColor();
    auto Draw = [&](int X, const std::string& Piece, TColor Fg, TColor Bg) {
        // A piece at or past the right edge is measured but not drawn, so X still advances
        // consistently.
        if (Piece.empty() || X >= CW) return TextWidthOf(DC, Piece);
        SetTextColor(DC, ColorToRGB(Fg));
        SetBkColor(DC, ColorToRGB(Bg));
        int PW = TextWidthOf(DC, Piece);
        // The piece's own cell, clipped to the client area.
        RECT Cell{X, Y, X + PW, Y + LineHeight};
        IntersectRect(&Cell, &Cell, &CR);
        ExtTextOutA(DC, X, Y, ETO_CLIPPED | ETO_OPAQUE, &Cell, Piece.data(), static_cast<UINT>(Piece.size()), nullptr);
        return PW;
    };

    // Justification 2 trims spaces at both ends and draws flush with the right edge, all
    // highlighted if anything is selected.
    if (FJustification == 2) {
        std::string T = S;
        std::size_t A = T.find_first_not_of(' ');
        T = A == std::string::npos ? std::string() : T.substr(A, T.find_last_not_of(' ') - A + 1);
        bool AnySel = SelE > SelS;
        Draw(RightEdge - TextWidthOf(DC, T), T, AnySel ? HiText : Text, AnySel ? HiBack : Back);
        SelectObject(DC, OldFont);
        return;
    }

    int X;
    bool Dropped = false;
    // Leading pad characters are removed from both strings and the selection is shifted with them.
    // Afterwards no run gets the control colour.
    auto DropPads = [&] {
        std::size_t N = 0;
        while (N < S.size() && S[N] == FPadChar) ++N;
        S.erase(0, N);
        Stored.erase(0, std::min(N, Stored.size()));
        SelS = std::max(SelS - static_cast<int>(N), 0);
        SelE = std::max(SelE - static_cast<int>(N), 0);
        Dropped = true;
    };
    // Text that fits is drawn flush right; text too wide loses its leading pads.
    if (FOptions.Contains(efoRightAlign)) {
        int TW = TextWidthOf(DC, S);
        if (TW < RightEdge) {
            X = CW - TW - RightMargin() - 1;
        } else {
            DropPads();
            // Falls back to the left alignment the caret uses.
            X = LeftMargin() - 1;
        }
    } else {
        if (TextWidthOf(DC, S) >= CW - LeftMargin() - 1) DropPads();
        X = LeftMargin() - 1;
    }

    // Runs of ordinary and control characters, each split at the selection.
    std::size_t I = 0;
    while (I < S.size()) {
        // A run is a stretch of characters that are all control characters or all ordinary ones.
        auto IsCtl = [&](std::size_t K) {
            return !Dropped && K < Stored.size() && Stored[K] >= 1 && Stored[K] <= 31;
        };
        bool Ctl = IsCtl(I);
        std::size_t J = I;
        while (J < S.size() && IsCtl(J) == Ctl) ++J;
        TColor RunText = Ctl ? static_cast<TColor>(FControlCharColor) : Text;
        TColor SelText = Ctl ? static_cast<TColor>(FControlCharColor) : HiText;
        int A = static_cast<int>(I), B = static_cast<int>(J);
        // The selection is clamped into the run and drawn as up to three pieces. For run 0..5 and
        // selection 3..9, 0..3 is drawn plain, 3..5 highlighted and nothing follows. Control
        // characters keep their colour over the highlight background.
        int S1 = std::clamp(SelS, A, B), S2 = std::clamp(SelE, A, B);
        X += Draw(X, S.substr(I, static_cast<std::size_t>(S1 - A)), RunText, Back);
        X += Draw(X, S.substr(static_cast<std::size_t>(S1), static_cast<std::size_t>(S2 - S1)), SelText, HiBack);
        X += Draw(X, S.substr(static_cast<std::size_t>(S2), static_cast<std::size_t>(B - S2)), RunText, Back);
        I = J;
    }
    SelectObject(DC, OldFont);
}

void TOvcBaseEntryField::DrawBorders(HDC DC) {
    // Client size is used when the window exists, otherwise the control's bounds.
    int W = Width(), H = Height();
    if (HandleAllocated()) {
        RECT CR;
        GetClientRect(Handle(), &CR);
        W = CR.right;
        H = CR.bottom;
    }
    auto Line = [&](TOvcBorder* B, int X1, int Y1, int X2, int Y2) {
        // The pen style is picked by the border's PenStyle ordinal from this table.
        static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        HPEN Pen = CreatePen(Styles[static_cast<int>(B->PenStyle())], B->PenWidth(), ColorToRGB(B->PenColor()));
        HGDIOBJ Old = SelectObject(DC, Pen);
        MoveToEx(DC, X1, Y1, nullptr);
        LineTo(DC, X2, Y2);
        SelectObject(DC, Old);
        DeleteObject(Pen);
    };
    if (TOvcBorder* B = FBorders->LeftBorder(); B->Enabled()) {
        int X = B->PenWidth() / 2;
        Line(B, X, 0, X, H);
    }
    if (TOvcBorder* B = FBorders->RightBorder(); B->Enabled()) {
        // Lines are centred on the pen width so the whole stroke stays inside: width 3 with W 100
        // puts the right line at 98.
        int X = W - B->PenWidth() / 2 - (B->PenWidth() % 2);
        Line(B, X, 0, X, H);
    }
    if (TOvcBorder* B = FBorders->TopBorder(); B->Enabled()) {
        int Y = B->PenWidth() / 2;
        Line(B, 0, Y, W, Y);
    }
    if (TOvcBorder* B = FBorders->BottomBorder(); B->Enabled()) {
        int Y = H - B->PenWidth() / 2 - (B->PenWidth() % 2);
        Line(B, 0, Y, W, Y);
    }
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::WndProc(TMessage& M) {
    bool Design = ComponentState().Contains(csDesigning);
    switch (M.Msg) {
    // The base handler runs first; WParam is the window losing or gaining the focus.
    case WM_SETFOCUS:
        TOvcCustomControlEx::WndProc(M);
        FocusEntry(reinterpret_cast<HWND>(M.WParam));
        return;
    case WM_KILLFOCUS:
        TOvcCustomControlEx::WndProc(M);
        FocusExit(reinterpret_cast<HWND>(M.WParam));
        return;
    case WM_SIZE:
        TOvcCustomControlEx::WndProc(M);
        Refresh();
        return;
    case WM_ERASEBKGND:
        // Erasing is skipped because Paint fills the whole client area.
        M.Result = 1;
        return;
    case WM_GETDLGCODE:
        TOvcCustomControlEx::WndProc(M);
        // At design time the field acts as static; otherwise it asks for arrow keys and
        // characters.
        M.Result = Design ? DLGC_STATIC : (M.Result | DLGC_WANTARROWS | DLGC_WANTCHARS);
        return;
    case WM_SETTEXT:
        // New text replaces all contents through the paste command, so the mask check applies. The
        // result is 1 even without a window.
        if (HandleAllocated()) {
            SelectAll();
            DispatchCommand(ccPaste, 0, M.LParam);
        }
        M.Result = 1;
        return;
    case WM_GETTEXT: {
        // At most buffer size minus one characters are copied, then terminated: a 4-byte buffer
        // and text "12345" give "123" and result 3. A zero-size buffer writes nothing.
        std::size_t N = std::min<std::size_t>(FEditText.size(), M.WParam ? M.WParam - 1 : 0);
        if (M.WParam && M.LParam) {
            std::memcpy(reinterpret_cast<char*>(M.LParam), FEditText.data(), N);
            reinterpret_cast<char*>(M.LParam)[N] = 0;
        }
        M.Result = static_cast<LRESULT>(N);
        return;
    }
    case WM_GETTEXTLENGTH:
        M.Result = static_cast<LRESULT>(FEditText.size());
        return;
    case EM_GETSEL:
        // Each pointer is optional; the result packs both positions into 16-bit halves.
        if (M.WParam) *reinterpret_cast<DWORD*>(M.WParam) = static_cast<DWORD>(FSelStart);
        if (M.LParam) *reinterpret_cast<DWORD*>(M.LParam) = static_cast<DWORD>(FSelEnd);
        M.Result = MAKELRESULT(FSelStart, FSelEnd);
        return;
    case EM_SETSEL: {
        // A start of -1 (0xFFFF in the low word) clears the selection, 0..0xFFFF selects all, and
        // a reversed pair is ignored.
        unsigned Start = LOWORD(M.LParam), End = HIWORD(M.LParam);
        if (Start == 0xFFFF) SetSelection(0, 0);
        else if (Start == 0 && End == 0xFFFF) SelectAll();
        else if (Start <= End) SetSelection(static_cast<int>(Start), static_cast<int>(End));
        Invalidate();
        return;
    }
    case EM_GETMODIFY:
        M.Result = Has(sfModified) ? 1 : 0;
        return;
    case EM_SETMODIFY:
        // A positive WParam sets both modified flags; zero or less clears only sfModified.
        if (static_cast<int>(M.WParam) > 0) Set(sfModified | sfModifiedSinceSet);
        else Set(sfModified, false);
        return;
    case WM_KEYDOWN: {
        TOvcCustomControlEx::WndProc(M);
        rtl::Word Key = static_cast<rtl::Word>(M.WParam);
        // Shift alone is not turned into a command.
        if (Key != 0 && Key != VK_SHIFT) KeyDownCommand(Key, false);
        return;
    }
    case WM_SYSKEYDOWN: {
        TOvcCustomControlEx::WndProc(M);
        rtl::Word Key = static_cast<rtl::Word>(M.WParam);
        // Alt+Tab and Alt itself stay with the system. Alt with a numeric keypad key (96..105)
        // allows characters for Alt-code entry.
        if (Key != VK_TAB && Key != VK_MENU) KeyDownCommand(Key, true);
        if (Key >= 96 && Key <= 105) Set(sfCharsAllowed | sfAltKeypad);
        return;
    }
    case WM_CHAR:
        TOvcCustomControlEx::WndProc(M);
        // Characters reach the editor only while sfCharsAllowed is set.
        if (Has(sfCharsAllowed)) DispatchCommand(ccChar, static_cast<char>(M.WParam));
        return;
    case WM_LBUTTONDOWN:
        // A click on an unfocused field marks a mouse entry and clears the selection before taking
        // the focus, so FocusEntry leaves the caret to the click command that follows.
        if (!Has(sfFocused)) {
            Set(sfByMouse);
            SetSelection(0, 0);
            if (GetFocus() != Handle() && CanFocus()) SetFocus();
        }
        TOvcCustomControlEx::WndProc(M);
        if (Has(sfFocused)) DispatchCommand(ccMouse, 0, M.LParam);
        return;
    case WM_LBUTTONDBLCLK:
        if (Has(sfFocused)) DispatchCommand(ccDblClk, 0, M.LParam);
        TOvcCustomControlEx::WndProc(M);
        return;
    case WM_MOUSEMOVE: {
        TOvcCustomControlEx::WndProc(M);
        // Drag selection runs only while this window holds the capture and the primary button is
        // down, honouring swapped buttons.
        int Button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
        if (GetCapture() == Handle() && (GetKeyState(Button) & 0x8000)) DispatchCommand(ccMouseMove, 0, M.LParam);
        return;
    }
    case WM_RBUTTONUP:
        if (!PopupMenu() && !Design) {
            // Without its own popup menu and outside design time, the field shows its context menu
            // at screen coordinates. The signed conversion keeps negative positions.
            POINT P{static_cast<short>(LOWORD(M.LParam)), static_cast<short>(HIWORD(M.LParam))};
            ::ClientToScreen(Handle(), &P);
            ShowContextMenu(P.x, P.y);
            return;
        }
        TOvcCustomControlEx::WndProc(M);
        return;
    case WM_CUT:
        // Cut copies the selection first and then deletes it; WM_CLEAR deletes without copying.
        CopySelection();
        DispatchCommand(ccCut);
        return;
    case WM_COPY:
        DispatchCommand(ccCopy);
        return;
    case WM_CLEAR:
        DispatchCommand(ccCut);
        return;
    case WM_PASTE: {
        if (!IsClipboardFormatAvailable(CF_TEXT)) return;
        // The local string keeps the text alive while the paste command uses its pointer.
        std::string Text = ClipboardText();
        DispatchCommand(ccPaste, 0, reinterpret_cast<std::intptr_t>(Text.c_str()));
        return;
    }
    case OM_REPORTERROR:
        ReportError(static_cast<rtl::Word>(M.WParam));
        return;
    case CM_DIALOGCHAR:
        // Backspace with bit 29 set (Alt held) is marked handled, so it is not treated as a dialog
        // character.
        if (M.WParam == VK_BACK && (M.LParam & (1 << 29))) {
            M.Result = 1;
            return;
        }
        TOvcCustomControlEx::WndProc(M);
        return;
    case CM_ENABLEDCHANGED:
        TOvcCustomControlEx::WndProc(M);
        Repaint();
        return;
    case CM_FONTCHANGED:
        TOvcCustomControlEx::WndProc(M);
        // A font change alters height, text top and caret, in that order, since each depends on
        // the one before.
        if (!ComponentState().Contains(csLoading) && HandleAllocated()) {
            AdjustHeight();
            CalcTextTop();
            if (Has(sfFocused)) PositionCaret(false);
        }
        return;
    case CM_CTL3DCHANGED:
        // Only a single border depends on Ctl3D, so only then is the window rebuilt and the height
        // adjusted.
        if (HandleAllocated()) {
            if (FBorderStyle == bsSingle) {
                RecreateWnd();
                if (!ComponentState().Contains(csLoading)) AdjustHeight();
            }
            CalcTextTop();
        }
        TOvcCustomControlEx::WndProc(M);
        return;
    default:
        TOvcCustomControlEx::WndProc(M);
    }
}

// ---------------------------------------------------------------------------
// Property writes
// ---------------------------------------------------------------------------

void TOvcBaseEntryField::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    // While loading, the height is left alone; AdjustHeight runs once the window exists.
    if (!ComponentState().Contains(csLoading)) AdjustHeight();
}

void TOvcBaseEntryField::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // The border is part of the window style, so an existing window is rebuilt.
    if (HandleAllocated()) RecreateWnd();
}

void TOvcBaseEntryField::SetCaretIns(TOvcCaret* Value) {
    // The caret is replaced only when it differs from the current one.
    if (Value != FCaret->InsertCaret()) FCaret->SetInsertCaret(Value);
}

void TOvcBaseEntryField::SetCaretOvr(TOvcCaret* Value) {
    if (Value != FCaret->OverwriteCaret()) FCaret->SetOverwriteCaret(Value);
}

void TOvcBaseEntryField::SetDecimalPlaces(Byte Value) {
    if (Value == FDecimalPlaces) return;
    FDecimalPlaces = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TOvcBaseEntryField::SetMaxLength(rtl::Word Value) {
    // While loading the value is stored unchecked. Later, values outside 1..255 or shorter than
    // the mask are refused silently, and longer text is cut to fit.
    if (ComponentState().Contains(csLoading)) {
        FMaxLength = Value;
        return;
    }
    if (Value == FMaxLength || Value < 1 || Value > 255 || Value < FMask.size()) return;
    FMaxLength = Value;
    if (FEditText.size() > Value) FEditText.resize(Value);
    if (HandleAllocated()) RecreateWnd();
}

void TOvcBaseEntryField::SetOptions(TOvcEntryFieldOptions Value) {
    if (!(Value == FOptions)) {
        FOptions = Value;
        // When both modes are given, force-insert wins because overtype is removed first.
        if (FOptions.Contains(efoForceInsert)) FOptions -= efoForceOvertype;
        if (FOptions.Contains(efoForceOvertype)) FOptions -= efoForceInsert;
        Byte Code = DataTypeCode(FDataType);
        // Right-justified strings always trim blanks.
        if (Code == dtString && FOptions.Contains(efoRightJustify)) FOptions += efoTrimBlanks;
        if (FOptions.Contains(efoRightAlign)) PositionCaret(true);
        if (Code == dtString && FJustification == 1 && !FOptions.Contains(efoTrimBlanks)) FOptions -= efoRightJustify;
    }
    // AdjustOptions and Refresh run even when the options did not change.
    AdjustOptions();
    Refresh();
}

void TOvcBaseEntryField::SetPadChar(char Value) {
    if (Value == FPadChar) return;
    FPadChar = Value;
    Refresh();
}

void TOvcBaseEntryField::SetPasswordChar(char Value) {
    if (Value == FPasswordChar) return;
    FPasswordChar = Value;
    Refresh();
}

void TOvcBaseEntryField::SetTextMargin(int Value) {
    // Margins below 2 are refused silently.
    if (Value == FTextMargin || Value < 2) return;
    FTextMargin = Value;
    Refresh();
}

void TOvcBaseEntryField::SetUninitialized(bool Value) {
    if (Value == FUninitialized) return;
    // The uninitialized state feeds into the options, so they are adjusted again.
    FUninitialized = Value;
    AdjustOptions();
}

void TOvcBaseEntryField::SetZeroDisplay(TZeroDisplay Value) {
    if (Value == FZeroDisplay) return;
    FZeroDisplay = Value;
    Refresh();
}

void TOvcBaseEntryField::SetZeroDisplayValue(double Value) {
    if (Value == FZeroDisplayValue) return;
    FZeroDisplayValue = Value;
    Refresh();
}

} // namespace widgets
