// ui/win/stdctrls.cpp — standard controls.
#include "rtl/typinfo.h"
#include "ui/win/stdctrls.h"

#include <algorithm>

#include "rtl/sysutils.h"
#include "ui/win/actnlist.h"

namespace ui {

// ---- TCustomEdit ------------------------------------------------------------------------------
TCustomEdit::TCustomEdit(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    // Size 121 by 21 and the window colour for text input. FParentColor is cleared, so the edit
    // keeps clWindow and does not take its parent's colour.
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FParentColor = false;
    FColor = clWindow;
    FBrush.SetColor(clWindow);
    // csFixedHeight is set for the single-line edit. TCustomMemo removes it again in its
    // constructor.
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
}

// Starts from the inherited parameters, subclasses the system EDIT class, then turns each property
// into its style bit. The auto-scroll bits let text run past the visible width and height. These
// bits are read only when the window is created, which is why the setters that touch them call
// RecreateWnd.
void TCustomEdit::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    CreateSubClass(P, "EDIT");
    P.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    // A password edit is single-line, so that the system hides its text.
    if (FPasswordChar) P.Style |= ES_PASSWORD;
    if (FReadOnly) P.Style |= ES_READONLY;
    if (!FHideSelection) P.Style |= ES_NOHIDESEL;
    if (FOEMConvert) P.Style |= ES_OEMCONVERT;
    // FCharCase holds one value, so at most one of the two case styles is ever set; ecNormal sets
    // neither.
    if (FCharCase == ecUpperCase) P.Style |= ES_UPPERCASE;
    if (FCharCase == ecLowerCase) P.Style |= ES_LOWERCASE;
    // Only bsSingle adds the sunken client edge. Any other border style leaves ExStyle as the base
    // produced it.
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// FCreating is true only while the inherited CreateWnd runs, so WndProc ignores EN_CHANGE raised
// while the window is being built. The flag is cleared on the failing path too, before the
// exception is rethrown, so later changes are not muted.
void TCustomEdit::CreateWnd() {
    FCreating = true;
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
    // The text limit, mask character and modified flag are window state, not style bits. They are
    // sent again after every creation, so values set with no window, or before a recreation, reach
    // the new window.
    SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    // The char passes through unsigned char, so a mask character above 0x7F does not become a
    // negative WPARAM.
    if (FPasswordChar) SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(FPasswordChar), 0);
    SendMessageA(FHandle, EM_SETMODIFY, FModified, 0);
}

// Only a switch between no mask (0) and some mask toggles ES_PASSWORD, and that needs a new
// window. Swapping one mask for another is sent directly. For example, '*' to '#' sends
// EM_SETPASSWORDCHAR, while '*' to 0 recreates the window. With no window the value is only
// stored, and CreateParams and CreateWnd apply it later.
void TCustomEdit::SetPasswordChar(char Value) {
    if (FPasswordChar == Value) return;
    bool StyleChanges = (FPasswordChar == 0) != (Value == 0);
    FPasswordChar = Value;
    if (!FHandle) return;
    if (StyleChanges) RecreateWnd();
    else {
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(Value), 0);
        Invalidate();
    }
}

// EM_SETREADONLY changes the read-only style on a live window, so no recreation is needed here;
// CreateParams covers windows made later.
void TCustomEdit::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (FHandle) SendMessageA(FHandle, EM_SETREADONLY, Value, 0);
}

void TCustomEdit::SetMaxLength(int Value) {
    FMaxLength = Value;
    if (FHandle) SendMessageA(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

// The current text is converted in place before the window is recreated with the new case style.
// ecNormal leaves the existing text as it is. An unchanged value returns early, so the text is not
// rewritten.
void TCustomEdit::SetCharCase(TEditCharCase Value) {
    if (FCharCase == Value) return;
    FCharCase = Value;
    if (Value == ecUpperCase) SetText(rtl::AnsiUpperCase(GetText()));
    if (Value == ecLowerCase) SetText(rtl::AnsiLowerCase(GetText()));
    RecreateWnd();
}

// This setter and the next two change bits that only CreateParams reads, so each recreates the
// window. Each returns early on an unchanged value to avoid a needless recreation.
void TCustomEdit::SetHideSelection(bool Value) {
    if (FHideSelection == Value) return;
    FHideSelection = Value;
    RecreateWnd();
}

void TCustomEdit::SetOEMConvert(bool Value) {
    if (FOEMConvert == Value) return;
    FOEMConvert = Value;
    RecreateWnd();
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

// Reads the flag from the window when one exists and caches it in FModified. CreateWnd sends the
// cached flag back, so it survives a recreation.
bool TCustomEdit::Modified() {
    if (FHandle) FModified = SendMessageA(FHandle, EM_GETMODIFY, 0, 0) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool Value) {
    FModified = Value;
    if (FHandle) SendMessageA(FHandle, EM_SETMODIFY, Value, 0);
}

// EM_GETSEL writes the start and end offsets into the two DWORDs. These selection calls use
// Handle() rather than testing FHandle, so they do not take the silent no-window path that the
// guarded methods below take.
int TCustomEdit::SelStart() {
    DWORD S = 0, E = 0;
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return static_cast<int>(S);
}

void TCustomEdit::SetSelStart(int Value) { SendMessageA(Handle(), EM_SETSEL, Value, Value); }

// Length is end minus start. For example, a selection from offset 3 to 7 gives 4.
int TCustomEdit::SelLength() {
    DWORD S = 0, E = 0;
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return static_cast<int>(E - S);
}

// Keeps the current start and moves only the end. EM_SCROLLCARET then brings the caret into view.
// For example, start 5 with Value 3 selects offsets 5 to 8.
void TCustomEdit::SetSelLength(int Value) {
    int S = SelStart();
    SendMessageA(Handle(), EM_SETSEL, S, S + Value);
    SendMessageA(FHandle, EM_SCROLLCARET, 0, 0);
}

// Cuts the selection out of the whole text. A start past the end gives an empty string, and substr
// clips a length that runs past the end. For example, text "hello" with start 1 and length 3 gives
// "ell".
std::string TCustomEdit::SelText() {
    int S = SelStart(), L = SelLength();
    std::string T = GetText();
    if (S < 0 || S > static_cast<int>(T.size())) return "";
    return T.substr(static_cast<std::size_t>(S), static_cast<std::size_t>(L));
}

// Replaces the selection with Value, or inserts it at the caret when nothing is selected. The
// wParam of 0 marks the replacement as not undoable.
void TCustomEdit::SetSelText(const std::string& Value) {
    SendMessageA(Handle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Value.c_str()));
}

// Start 0 and end -1 select the whole text.
void TCustomEdit::SelectAll() {
    if (FHandle) SendMessageA(FHandle, EM_SETSEL, 0, -1);
}

// These commands and the four that follow are standard messages that the edit window carries out
// itself. With no window each does nothing.
void TCustomEdit::ClearSelection() { if (FHandle) SendMessageA(FHandle, WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { if (FHandle) SendMessageA(FHandle, WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { if (FHandle) SendMessageA(FHandle, WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { if (FHandle) SendMessageA(FHandle, WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { if (FHandle) SendMessageA(FHandle, WM_UNDO, 0, 0); }

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// CN_COMMAND is the notification reflected back from the parent. Only EN_CHANGE is acted on, and
// the base never sees the message. CM_ENTER still goes to the base after any AutoSelect.
void TCustomEdit::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CN_COMMAND:
        if (HIWORD(M.WParam) == EN_CHANGE && !FCreating) Change();
        return;
    case CM_ENTER:
        // GetKeyState is negative while the left button is down. Entry by mouse therefore skips
        // SelectAll, and the click places the caret where the user clicked.
        if (FAutoSelect && !(GetKeyState(VK_LBUTTON) < 0)) SelectAll();
        TWinControl::WndProc(M);
        return;
    default:
        break;
    }
    TWinControl::WndProc(M);
}

void TCustomEdit::DefaultHandler(TMessage& M) {
    // Not every system's edit window honours the style, so the round trip is made here (a
    // second one changes nothing). Characters below $80 and a code page that is its own OEM
    // one (a lead byte must not be taken alone) go through unchanged.
    if (M.Msg == WM_CHAR && FOEMConvert && M.WParam >= 0x80 && M.WParam <= 0xFF && GetACP() != GetOEMCP()) {
        // Converts one byte to the OEM code page and back. The default handler then inserts the
        // character that comes back from that mapping instead of the typed one.
        char Ansi = static_cast<char>(M.WParam), Oem = 0, Back = 0;
        CharToOemBuffA(&Ansi, &Oem, 1);
        OemToCharBuffA(&Oem, &Back, 1);
        M.WParam = static_cast<unsigned char>(Back);
    }
    TWinControl::DefaultHandler(M);
}

// ---- TCustomMemo --------------------------------------------------------------------------------
namespace {
// The lines of a memo, read from and written to its text.
class TMemoStrings : public rtl::TStrings {
public:
    // Holds no lines of its own. Every read splits the memo's current text, and every write
    // rebuilds the whole text and sets it, so each call costs a full pass over the text.
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
    // Index may equal the count, which appends a line. Any index outside 0 to count is reported
    // through Error before the text is touched.
    void Insert(int Index, const std::string& S) override {
        auto L = Split();
        if (Index < 0 || Index > static_cast<int>(L.size())) Error("List index out of bounds (%d)", Index);
        L.insert(L.begin() + Index, S);
        Join(L);
    }
    void Delete(int Index) override {
        auto L = Split();
        if (Index < 0 || Index >= static_cast<int>(L.size())) Error("List index out of bounds (%d)", Index);
        L.erase(L.begin() + Index);
        Join(L);
    }
    void Clear() override { FMemo->SetText(""); }

protected:
    // Counts by splitting. For example, "a\r\nb\r\n" and "a\r\nb" both give 2 lines, because a
    // trailing break does not start an empty line; empty text gives 0.
    int GetCount() const override { return static_cast<int>(Split().size()); }
    std::string Get(int Index) const override {
        auto L = Split();
        if (Index < 0 || Index >= static_cast<int>(L.size())) Error("List index out of bounds (%d)", Index);
        return L[static_cast<std::size_t>(Index)];
    }
    void Put(int Index, const std::string& S) override {
        auto L = Split();
        if (Index < 0 || Index >= static_cast<int>(L.size())) Error("List index out of bounds (%d)", Index);
        L[static_cast<std::size_t>(Index)] = S;
        Join(L);
    }
    std::string GetTextStr() const override { return FMemo->Text(); }
    // Assigned text goes through rtl::AdjustLineBreaks before it reaches the memo. Split reads
    // either "\n" or "\r\n" endings in any case.
    void SetTextStr(const std::string& Value) override { FMemo->SetText(rtl::AdjustLineBreaks(Value)); }

private:
    // Cuts the text at each '\n' and drops one trailing '\r' from each piece, so CRLF and bare LF
    // both end a line. A '\r' standing alone elsewhere stays in its line.
    std::vector<std::string> Split() const {
        std::vector<std::string> L;
        std::string T = FMemo->Text();
        std::size_t P = 0;
        while (P < T.size()) {
            std::size_t E = T.find('\n', P);
            std::size_t End = E == std::string::npos ? T.size() : E;
            std::string Line = T.substr(P, End - P);
            if (!Line.empty() && Line.back() == '\r') Line.pop_back();
            L.push_back(Line);
            if (E == std::string::npos) break;
            P = E + 1;
        }
        return L;
    }
    // Writes every line followed by CRLF, so after a Join the text always ends with a break. For
    // example, {"a","b"} becomes "a\r\nb\r\n", which Split reads back as the same two lines.
    void Join(const std::vector<std::string>& L) {
        std::string T;
        for (auto& S : L) T += S + "\r\n";
        FMemo->SetText(T);
    }
    TCustomMemo* FMemo;
};
} // namespace

// A memo has no fixed height and does not select everything on entry by default. FLines keeps a
// pointer back to this memo, so it must not outlive the memo.
TCustomMemo::TCustomMemo(rtl::TComponent* AOwner) : TCustomEdit(AOwner) {
    FWidth = 185;
    FHeight = 89;
    FAutoSelect = false;
    FControlStyle -= csFixedHeight;
    FLines = std::make_unique<TMemoStrings>(this);
}

// The window is destroyed first, while FLines still exists. The lines object is released only
// after that.
TCustomMemo::~TCustomMemo() {
    DestroyHandle();
    FLines.reset();
}

// Starts from the edit's styles, removes the single-line auto-scroll and password bits, then adds
// multi-line. Horizontal auto-scroll returns when lines do not wrap or a horizontal bar is shown.
// For example, WordWrap with ssVertical gives ES_MULTILINE, ES_AUTOVSCROLL and WS_VSCROLL but no
// ES_AUTOHSCROLL, so lines wrap at the right edge.
void TCustomMemo::CreateParams(TCreateParams& P) {
    TCustomEdit::CreateParams(P);
    P.Style &= ~(ES_AUTOHSCROLL | ES_PASSWORD);
    P.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (!FWordWrap || FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= ES_AUTOHSCROLL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) P.Style |= WS_HSCROLL;
    if (FWantReturns) P.Style |= ES_WANTRETURN;
    // Indexed by FAlignment in the order left, right, centre.
    static const DWORD Aligns[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    P.Style |= Aligns[FAlignment];
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    RecreateWnd();
}

void TCustomMemo::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

// After the base fills in the dialog code, the Tab and all-keys flags are removed unless the memo
// wants them. The dialog then keeps Tab navigation and Enter handling for itself.
void TCustomMemo::WndProc(TMessage& M) {
    if (M.Msg == WM_GETDLGCODE) {
        TCustomEdit::WndProc(M);
        if (!FWantTabs) M.Result &= ~DLGC_WANTTAB;
        if (!FWantReturns) M.Result &= ~DLGC_WANTALLKEYS;
        return;
    }
    TCustomEdit::WndProc(M);
}

// ---- Buttons -----------------------------------------------------------------------------------
TButtonControl::TButtonControl(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    // Button controls take their colour from the parent by default and can receive focus with Tab.
    FTabStop = true;
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FParentColor = true;
    FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
}

void TButtonControl::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
    TWinControl::ActionChange(Sender, CheckDefaults);
}

// Handles a mnemonic. If the typed character matches the caption's accelerator and the control can
// take focus, the control is focused and clicked, and Result 1 tells the sender the key was used.
// A non-matching character is not passed to the base.
void TButtonControl::WndProc(TMessage& M) {
    if (M.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<char>(M.WParam), GetText()) && CanFocus()) {
            SetFocus();
            Click();
            M.Result = 1;
        }
        return;
    }
    TWinControl::WndProc(M);
}

TButton::TButton(rtl::TComponent* AOwner) : TButtonControl(AOwner) {
    FWidth = 75;
    FHeight = 25;
}

// FDefault chooses between the default and plain push-button style each time the window is
// created.
void TButton::CreateParams(TCreateParams& P) {
    TButtonControl::CreateParams(P);
    CreateSubClass(P, "BUTTON");
    P.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    // With no window only the flag changes; CreateParams picks the style when the window is made.
    // BM_SETSTYLE with TRUE redraws the button in its new style.
    if (!FHandle) return;
    // An owner-drawn button keeps its style and only paints itself anew.
    if ((GetWindowLongA(FHandle, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) Invalidate();
    else SendMessageA(FHandle, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Decides whether Enter belongs to this button. It does if the button has focus, and it does not
// if another button has focus. Otherwise the result is FDefault. With no parent form, Focus is
// null, so only FDefault decides.
bool TButton::IsActive() {
    TCustomForm* F = ParentForm();
    TWinControl* Focus = F ? F->ActiveControl() : nullptr;
    if (Focus == this) return true;
    if (dynamic_cast<TButton*>(Focus)) return false;   // another button takes Enter
    return FDefault;
}

// The form's ModalResult is set before the inherited Click runs, so a handler can still read or
// change it. mrNone leaves the form alone.
void TButton::Click() {
    if (FModalResult != mrNone)
        if (TCustomForm* F = ParentForm()) F->SetModalResult(FModalResult);
    TButtonControl::Click();
}

// BN_CLICKED becomes Click. CM_DIALOGKEY clicks on Enter when IsActive holds, or on Escape when
// Cancel is set, and only with no shift key held. WM_GETDLGCODE drops the default push-button
// codes, so the system's dialog handling does not treat the window as a default button; IsActive
// decides Enter instead.
void TButton::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CN_COMMAND:
        if (HIWORD(M.WParam) == BN_CLICKED) Click();
        return;
    case CM_DIALOGKEY:
        if (((M.WParam == VK_RETURN && IsActive()) || (M.WParam == VK_ESCAPE && FCancel)) &&
            KeyboardStateToShiftState().Empty() && CanFocus()) {
            Click();
            M.Result = 1;
        }
        return;
    case WM_GETDLGCODE:
        TButtonControl::WndProc(M);
        M.Result &= ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
        return;
    default:
        break;
    }
    TButtonControl::WndProc(M);
}

// ---- TBitBtn ---------------------------------------------------------------------------------------
TBitBtn::TBitBtn(rtl::TComponent* AOwner) : TButton(AOwner) {
    // Any change to the glyph bitmap repaints the button. The lambda captures this, so the
    // destructor releases FGlyph explicitly after the window is gone.
    FGlyph = std::make_unique<TBitmap>();
    FGlyph->OnChange = [this](rtl::TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() {
    DestroyHandle();
    FGlyph.reset();
}

// Swaps the push-button styles for owner-draw, so the parent sends CN_DRAWITEM and DrawItem paints
// the whole face. The default state no longer has a style bit and is shown by DrawItem through
// IsActive.
void TBitBtn::CreateParams(TCreateParams& P) {
    TButton::CreateParams(P);
    P.Style &= ~(BS_DEFPUSHBUTTON | BS_PUSHBUTTON);
    P.Style |= BS_OWNERDRAW;
}

// Copies Value into the owned bitmap rather than keeping the pointer. A non-empty glyph is then
// drawn transparent.
void TBitBtn::SetGlyph(TBitmap* Value) {
    FGlyph->Assign(Value);
    if (!FGlyph->Empty()) FGlyph->SetTransparent(true);
    Invalidate();
}

// Both tables are indexed by Value, so they must follow the order of TBitBtnKind. bkCustom keeps
// the current caption and modal result. For example, bkCancel gives caption "Cancel", mrCancel and
// Cancel true, while bkHelp gives mrNone. Default and Cancel are only ever switched on here, never
// off.
void TBitBtn::SetKind(TBitBtnKind Value) {
    FKind = Value;
    static const char* const Captions[] = {"", "OK", "Cancel", "&Help", "&Yes", "&No", "&Close", "Abort", "&Retry", "&Ignore", "&All"};
    static const TModalResult Results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo, mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
    if (Value != bkCustom) {
        SetCaption(Captions[Value]);
        FModalResult = Results[Value];
        if (Value == bkOK || Value == bkYes) SetDefault(true);
        if (Value == bkCancel || Value == bkNo) SetCancel(true);
    }
}

// Paints the owner-drawn face. A black outer frame is drawn when the button is focused or
// default-active and not pressed. Then comes the system push-button frame, then the glyph and
// caption centred as one block. The block shifts one pixel right and down while the button is
// pressed.
void TBitBtn::DrawItem(const DRAWITEMSTRUCT& DIS) {
    HDC DC = DIS.hDC;
    RECT R = DIS.rcItem;
    bool Down = DIS.itemState & ODS_SELECTED;
    bool Focus = DIS.itemState & ODS_FOCUS;
    bool Disabled = DIS.itemState & ODS_DISABLED;
    UINT State = DFCS_BUTTONPUSH | (Down ? DFCS_PUSHED : 0);
    if ((Focus || IsActive()) && !Down) {
        FrameRect(DC, &R, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&R, -1, -1);
    }
    DrawFrameControl(DC, &R, DFC_BUTTON, State);
    TCanvas C;
    C.SetHandle(DC);
    C.Font()->Assign(&FFont);
    if (Disabled) C.Font()->SetColor(clGrayText);
    C.Brush()->SetStyle(bsClear);
    std::string Text = GetText();
    TRect TR{};
    RECT Calc{0, 0, 0, 0};
    DrawTextA(DC, Text.c_str(), -1, &Calc, DT_CALCRECT | DT_SINGLELINE);
    // The glyph bitmap holds FNumGlyphs frames side by side, and only the first frame is drawn.
    // For example, a 64-pixel-wide strip with FNumGlyphs 4 gives GW 16.
    int GW = FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs, GH = FGlyph->Empty() ? 0 : FGlyph->Height();
    int TW = Calc.right, TH = Calc.bottom;
    // The gap is added only when both a glyph and text exist. For example, with a rectangle 0 to
    // 75, GW 16, FSpacing 4 and TW 30, Total is 50 and X is (75 - 50) / 2 = 12. The glyph then
    // starts at 12 and the text at 32.
    int Gap = (GW && TW) ? FSpacing : 0;
    int Total = GW + Gap + TW;
    int X = (R.left + R.right - Total) / 2 + (Down ? 1 : 0);
    int CY = (R.top + R.bottom) / 2 + (Down ? 1 : 0);
    if (GW) {
        // The first frame is copied into its own bitmap along with the transparent colour, so Draw
        // masks only that frame.
        TBitmap Part;
        Part.SetSize(GW, GH);
        BitBlt(Part.Canvas()->Handle(), 0, 0, GW, GH, FGlyph->Canvas()->Handle(), 0, 0, SRCCOPY);
        Part.SetTransparentColor(FGlyph->TransparentColor());
        Part.SetTransparent(true);
        C.Draw(X, CY - GH / 2, &Part);
    }
    TR = {X + GW + Gap, CY - TH / 2, X + GW + Gap + TW, CY - TH / 2 + TH};
    C.DrawText(Text, TR, DT_SINGLELINE | DT_LEFT | DT_TOP);
    // The focus rectangle sits 3 pixels inside the button's frame.
    if (Focus) {
        RECT FR = R;
        InflateRect(&FR, -3, -3);
        DrawFocusRect(DC, &FR);
    }
    // Detaches the DC from the local canvas, because the DC belongs to the system's draw call.
    C.SetHandle(nullptr);
}

// CN_DRAWITEM carries the DRAWITEMSTRUCT in LParam, and Result 1 marks it handled.
void TBitBtn::WndProc(TMessage& M) {
    if (M.Msg == CN_DRAWITEM) {
        DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam));
        M.Result = 1;
        return;
    }
    if (M.Msg == WM_LBUTTONDBLCLK) M.Msg = WM_LBUTTONDOWN;   // owner-drawn buttons: two clicks
    TButton::WndProc(M);
}

// ---- TCustomCheckBox ----------------------------------------------------------------------------------
TCustomCheckBox::TCustomCheckBox(rtl::TComponent* AOwner) : TButtonControl(AOwner) {
    FWidth = 97;
    FHeight = 17;
}

// BS_3STATE is a manual style, so the window never changes its own check. WndProc cycles the
// states itself, including grayed.
void TCustomCheckBox::CreateParams(TCreateParams& P) {
    TButtonControl::CreateParams(P);
    CreateSubClass(P, "BUTTON");
    P.Style |= BS_3STATE;
    if (FAlignment == taLeftSide) P.Style |= BS_LEFTTEXT;
}

// The check state lives in the window, so it is sent from FState after every creation.
void TCustomCheckBox::CreateWnd() {
    TButtonControl::CreateWnd();
    SendMessageA(FHandle, BM_SETCHECK, static_cast<WPARAM>(FState), 0);
}

// Reads the state back from the window and caches it, so FState holds the last state across a
// recreation.
TCheckBoxState TCustomCheckBox::State() {
    if (FHandle) FState = static_cast<TCheckBoxState>(SendMessageA(FHandle, BM_GETCHECK, 0, 0));
    return FState;
}

// Compares against the live state, so setting the current state sends nothing and does not click.
// Any real change fires Click unless FClicksDisabled is set, which ActionChange does.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (State() == Value) return;
    FState = Value;
    if (FHandle) SendMessageA(FHandle, BM_SETCHECK, static_cast<WPARAM>(Value), 0);
    if (!FClicksDisabled) Click();
}

// Only affects later clicks. A grayed state that is already set stays as it is.
void TCustomCheckBox::SetAllowGrayed(bool Value) { FAllowGrayed = Value; }

void TCustomCheckBox::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

// Clicks are suppressed while the action's Checked value is copied. Following the action therefore
// does not run the click handler.
void TCustomCheckBox::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
    TButtonControl::ActionChange(Sender, CheckDefaults);
    if (auto* A = dynamic_cast<TCustomAction*>(Sender)) {
        FClicksDisabled = true;
        SetChecked(A->Checked());
        FClicksDisabled = false;
    }
}

// A mnemonic is turned into a reflected BN_CLICKED and sent through WndProc again, so the key
// toggles the box exactly as a mouse click does.
void TCustomCheckBox::WndProc(TMessage& M) {
    if (M.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<char>(M.WParam), GetText()) && CanFocus()) {
            SetFocus();
            M.Msg = CN_COMMAND;
            M.WParam = MAKEWPARAM(0, BN_CLICKED);
            WndProc(M);
            M.Result = 1;
        }
        return;
    }
    if (M.Msg == CN_COMMAND) {
        if (HIWORD(M.WParam) == BN_CLICKED) {
            // Toggle ourselves: unchecked, checked, (grayed).
            switch (State()) {
            // With AllowGrayed a click cycles unchecked, grayed, checked, unchecked. Without it a
            // click never reaches grayed, though a grayed box set from code still goes to checked.
            case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
            case cbChecked: SetState(cbUnchecked); break;
            case cbGrayed: SetState(cbChecked); break;
            }
        }
        return;
    }
    TButtonControl::WndProc(M);
}

// ---- TRadioButton ------------------------------------------------------------------------------------
TRadioButton::TRadioButton(rtl::TComponent* AOwner) : TButtonControl(AOwner) {
    FWidth = 113;
    FHeight = 17;
}

// BS_RADIOBUTTON is also manual, so checking this button and unchecking its siblings both happen
// in SetChecked.
void TRadioButton::CreateParams(TCreateParams& P) {
    TButtonControl::CreateParams(P);
    CreateSubClass(P, "BUTTON");
    P.Style |= BS_RADIOBUTTON;
    if (FAlignment == taLeftSide) P.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
    TButtonControl::CreateWnd();
    SendMessageA(FHandle, BM_SETCHECK, FChecked, 0);
}

// Only BST_CHECKED counts as checked, and the result is cached in FChecked.
bool TRadioButton::Checked() {
    if (FHandle) FChecked = SendMessageA(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return FChecked;
}

// Checking unchecks every other TRadioButton with the same parent, so a group is all radio buttons
// that share a parent. Each sibling call passes false and therefore never recurses further. Click
// fires only when a button becomes checked, and not when it is unchecked.
void TRadioButton::SetChecked(bool Value) {
    if (Checked() == Value) return;
    FChecked = Value;
    if (FHandle) SendMessageA(FHandle, BM_SETCHECK, Value, 0);
    if (Value) {
        if (FParent)
            for (int I = 0; I < FParent->ControlCount(); ++I)
                if (auto* R = dynamic_cast<TRadioButton*>(FParent->Controls(I)); R && R != this) R->SetChecked(false);
        if (!FClicksDisabled) Click();
    }
}

void TRadioButton::SetAlignment(TLeftRight Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    RecreateWnd();
}

void TRadioButton::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CN_COMMAND:
        // Clicking an already checked button does nothing more, because SetChecked returns early.
        if (HIWORD(M.WParam) == BN_CLICKED) SetChecked(true);
        return;
    case CM_ENTER:
        // Reaching a radio button from the keyboard checks it, as the system's
        // dialogs do (a press of the mouse checks it through BN_CLICKED).
        TButtonControl::WndProc(M);
        // GetKeyState is non-negative while the left button is up.
        if (GetKeyState(VK_LBUTTON) >= 0 && !Checked()) SetChecked(true);
        return;
    case CM_DIALOGCHAR:
        // SetFocus may already check the button through CM_ENTER. In that case SetChecked returns
        // early and Click is not raised twice.
        if (IsAccel(static_cast<char>(M.WParam), GetText()) && CanFocus()) {
            SetFocus();
            SetChecked(true);
            M.Result = 1;
        }
        return;
    default:
        break;
    }
    TButtonControl::WndProc(M);
}

// ---- TControlItems ----------------------------------------------------------------------------------
TControlItems::TControlItems(TWinControl* Control, const Messages& Msgs, bool* Sorted)
    : FControl(Control), FMsgs(Msgs), FSorted(Sorted) {}

TControlItems::~TControlItems() = default;

// One class serves both list boxes and combo boxes: FMsgs supplies the control's message numbers,
// and every call goes through FControl's handle.
std::intptr_t TControlItems::Send(unsigned Msg, std::uintptr_t W, std::intptr_t L) const {
    return SendMessageA(FControl->Handle(), Msg, W, L);
}

// Each member works in one of two modes chosen by Live(): through window messages, or on FSaved.
// SaveFromWindow fills FSaved, and LoadIntoWindow empties it.
int TControlItems::GetCount() const {
    return Live() ? static_cast<int>(Send(FMsgs.GetCount, 0, 0)) : FSaved.Count();
}

// Asks for the length first, then reads into a buffer one byte longer to hold the terminating
// zero. The string is trimmed to the length the second call reports, with a negative value
// becoming 0. For example, item "abc" gives Len 3, a 4-byte buffer, and a result resized back to
// 3.
std::string TControlItems::Get(int Index) const {
    if (!Live()) return FSaved.Strings(Index);
    auto Len = Send(FMsgs.GetTextLen, static_cast<std::uintptr_t>(Index), 0);
    if (Len == FMsgs.Err || Index < 0) Error("List index out of bounds (%d)", Index);
    std::string S(static_cast<std::size_t>(Len) + 1, '\0');
    Len = Send(FMsgs.GetText, static_cast<std::uintptr_t>(Index), reinterpret_cast<std::intptr_t>(S.data()));
    S.resize(static_cast<std::size_t>(std::max<std::intptr_t>(Len, 0)));
    return S;
}

// Item data is stored as the pointer's value, and an error return from the control is reported as
// a bad index.
rtl::TObject* TControlItems::GetObject(int Index) const {
    if (!Live()) return FSaved.Objects(Index);
    auto D = Send(FMsgs.GetItemData, static_cast<std::uintptr_t>(Index), 0);
    if (D == FMsgs.Err) Error("List index out of bounds (%d)", Index);
    return reinterpret_cast<rtl::TObject*>(D);
}

void TControlItems::PutObject(int Index, rtl::TObject* AObject) {
    if (!Live()) {
        FSaved.SetObjects(Index, AObject);
        return;
    }
    Send(FMsgs.SetItemData, static_cast<std::uintptr_t>(Index), reinterpret_cast<std::intptr_t>(AObject));
}

// On a live control the control places the string itself, sorted or appended, and returns its
// index. A negative return is thrown as out of memory.
int TControlItems::Add(const std::string& S) {
    if (!Live()) {
        if (*FSorted) {
            // Keep the saved list in the order the control will show.
            int I = 0;
            while (I < FSaved.Count() && rtl::AnsiCompareText(FSaved.Strings(I), S) <= 0) ++I;
            // Inserts after every item that compares equal or lower, ignoring case, so equal
            // strings keep the order they were added. For example, saved {"apple","Pear"} with
            // "banana" stops at "Pear" and returns 1.
            FSaved.Insert(I, S);
            return I;
        }
        return FSaved.Add(S);
    }
    auto R = Send(FMsgs.AddString, 0, reinterpret_cast<std::intptr_t>(S.c_str()));
    if (R < 0) throw rtl::EOutOfMemory("Cannot add an item to the list");
    return static_cast<int>(R);
}

// In saved mode the index goes straight to FSaved.Insert. The live check allows an index equal to
// the count, which appends.
void TControlItems::Insert(int Index, const std::string& S) {
    if (!Live()) {
        FSaved.Insert(Index, S);
        return;
    }
    if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
    Send(FMsgs.InsertString, static_cast<std::uintptr_t>(Index), reinterpret_cast<std::intptr_t>(S.c_str()));
}

void TControlItems::Delete(int Index) {
    if (!Live()) {
        FSaved.Delete(Index);
        return;
    }
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
    Send(FMsgs.DeleteString, static_cast<std::uintptr_t>(Index), 0);
}

void TControlItems::Clear() {
    if (!Live()) {
        FSaved.Clear();
        return;
    }
    Send(FMsgs.ResetContent, 0, 0);
}

// A linear, case-insensitive search through Get, in either mode, that returns the first match or
// -1.
int TControlItems::IndexOf(const std::string& S) const {
    int N = GetCount();
    for (int I = 0; I < N; ++I)
        if (rtl::AnsiSameText(Get(I), S)) return I;
    return -1;
}

// Turns redrawing off for a batch of changes and back on at the end, then repaints once. With no
// window there is nothing to suppress.
void TControlItems::SetUpdateState(bool Updating) {
    if (Live()) {
        SendMessageA(FControl->Handle(), WM_SETREDRAW, !Updating, 0);
        if (!Updating) FControl->Invalidate();
    }
}

// Copies every string and its item data into a separate list first, then assigns that list to
// FSaved. Reading and writing never touch the same list.
void TControlItems::SaveFromWindow() {
    rtl::TStringList L;
    int N = GetCount();
    for (int I = 0; I < N; ++I) L.AddObject(Get(I), GetObject(I));
    FSaved.Assign(&L);
}

// Replays the saved items into a new window. Sorted controls use the add message so the control
// orders them; others insert at index -1, which appends. Item data is set at the index the control
// returned, which in a sorted control can differ from I. FSaved is then cleared, so the window
// alone holds the items.
void TControlItems::LoadIntoWindow() {
    for (int I = 0; I < FSaved.Count(); ++I) {
        auto R = Send(*FSorted ? FMsgs.AddString : FMsgs.InsertString, static_cast<std::uintptr_t>(-1),
                      reinterpret_cast<std::intptr_t>(FSaved.Strings(I).c_str()));
        if (R >= 0 && FSaved.Objects(I))
            Send(FMsgs.SetItemData, static_cast<std::uintptr_t>(R), reinterpret_cast<std::intptr_t>(FSaved.Objects(I)));
    }
    FSaved.Clear();
}

// ---- TCustomComboBox -----------------------------------------------------------------------------------
static const TControlItems::Messages ComboMessages{CB_GETCOUNT, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_INSERTSTRING,
                                                   CB_ADDSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETITEMDATA,
                                                   CB_SETITEMDATA, static_cast<unsigned>(CB_ERR)};

// Maps each system ODS_ bit onto the matching owner-draw state flag.
static TOwnerDrawState DrawState(UINT S) {
    TOwnerDrawState R;
    if (S & ODS_SELECTED) R += odSelected;
    if (S & ODS_GRAYED) R += odGrayed;
    if (S & ODS_DISABLED) R += odDisabled;
    if (S & ODS_CHECKED) R += odChecked;
    if (S & ODS_FOCUS) R += odFocused;
    if (S & ODS_DEFAULT) R += odDefault;
    if (S & ODS_COMBOBOXEDIT) R += odComboBoxEdit;
    return R;
}

// CN_DRAWITEM of an owner-drawn list or combo box: Draw paints the item on
// Canvas, which holds the item's DC with the control's font and brush (the
// highlight colours when the item is selected); then the focus rectangle.
template <class TDraw>
static void OwnerDrawItem(TMessage& M, TCanvas* Canvas, TFont& Font, TBrush& Brush, TDraw Draw) {
    auto& DIS = *reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam);
    TOwnerDrawState State = DrawState(DIS.itemState);
    Canvas->SetHandle(DIS.hDC);
    Canvas->Font()->Assign(&Font);
    Canvas->Brush()->Assign(&Brush);
    if (State.Contains(odSelected)) {
        Canvas->Brush()->SetColor(clHighlight);
        Canvas->Font()->SetColor(clHighlightText);
    }
    TRect R{DIS.rcItem.left, DIS.rcItem.top, DIS.rcItem.right, DIS.rcItem.bottom};
    // The canvas is detached on both the normal and the failing path, so it never keeps a DC that
    // belongs to the draw call.
    try {
        Draw(static_cast<int>(DIS.itemID), R, State);
        if (State.Contains(odFocused)) Canvas->DrawFocusRect(R);
    } catch (...) {
        Canvas->SetHandle(nullptr);
        throw;
    }
    Canvas->SetHandle(nullptr);
    M.Result = 1;
}

// CN_MEASUREITEM of an owner-drawn list or combo box: ItemHeight, which
// Measure may change for each item when the heights are Variable.
template <class TMeasure>
static void OwnerMeasureItem(TMessage& M, int ItemHeight, bool Variable, TMeasure Measure) {
    auto& MIS = *reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
    int H = ItemHeight;
    // With fixed heights Measure is never called, and every item gets ItemHeight.
    if (Variable) Measure(static_cast<int>(MIS.itemID), H);
    MIS.itemHeight = static_cast<UINT>(H);
    M.Result = 1;
}

// FItems receives a pointer to FSorted, so it sees later changes to Sorted without being told.
TCustomComboBox::TCustomComboBox(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 145;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FBrush.SetColor(clWindow);
    FItems = std::make_unique<TControlItems>(this, ComboMessages, &FSorted);
    FCanvas = std::make_unique<TCanvas>();
}

// The window is destroyed while FItems and FCanvas still exist; both are released after that.
TCustomComboBox::~TCustomComboBox() {
    DestroyHandle();
    FItems.reset();
    FCanvas.reset();
}

// Subclasses COMBOBOX and always keeps strings, so the window can return item text. For example,
// FHeight 21, FItemHeight 16 and FDropDownCount 8 give a window 21 + 128 + 4 = 153 high.
void TCustomComboBox::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    CreateSubClass(P, "COMBOBOX");
    P.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
    // Indexed by FStyle in the order drop-down, simple, drop-down list, owner-draw fixed,
    // owner-draw variable. Both owner-draw styles are list-only.
    static const DWORD Styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST,
                                   CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
    P.Style |= Styles[FStyle];
    if (FSorted) P.Style |= CBS_SORT;
    // The height of a combo box's window includes its drop-down list.
    P.Height = FHeight + FItemHeight * FDropDownCount + 4;
}

// Restores what DestroyWnd saved: items, limits, drop-down width and fixed item height, then the
// selection. A saved selection takes precedence; otherwise the text copied on entry is put back
// for styles with an edit field. FSavedIndex is reset to -1, so a stale index is not applied at
// the next creation.
void TCustomComboBox::CreateWnd() {
    std::string Text = FText;
    TWinControl::CreateWnd();
    FItems->LoadIntoWindow();
    if (FMaxLength) SendMessageA(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    if (FDropDownWidth) SendMessageA(FHandle, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(FDropDownWidth), 0);
    if (FStyle == csOwnerDrawFixed) SendMessageA(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
    if (FSavedIndex >= 0) SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FSavedIndex), 0);
    else if (FStyle == csDropDown || FStyle == csSimple) SetWindowTextA(FHandle, Text.c_str());
    FSavedIndex = -1;
}

// The order matters: the selection and the items are read through the window, so both are saved
// before the inherited DestroyWnd removes it.
void TCustomComboBox::DestroyWnd() {
    FSavedIndex = static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
    FItems->SaveFromWindow();
    TWinControl::DestroyWnd();
}

// For list-only styles with a window, the text is the selected item's string, or empty with no
// selection. Edit styles and a missing window use the inherited text.
std::string TCustomComboBox::GetText() {
    if (FHandle && FStyle != csDropDown && FStyle != csSimple) {
        int I = ItemIndex();
        return I >= 0 ? FItems->Strings(I) : std::string();
    }
    return TWinControl::GetText();
}

void TCustomComboBox::SetTextBuf(const std::string& Value) {
    if (FStyle == csDropDown || FStyle == csSimple) {
        TWinControl::SetTextBuf(Value);
        return;
    }
    // A list-only box shows the matching item.
    FText = Value;
    // IndexOf ignores case. Text that matches no item gives -1, which clears the selection or the
    // saved index.
    SetItemIndex(FItems->IndexOf(Value));
}

// With no window this returns the index kept by DestroyWnd or SetItemIndex, where -1 means none.
int TCustomComboBox::ItemIndex() {
    if (!FHandle) return FSavedIndex;
    return static_cast<int>(SendMessageA(FHandle, CB_GETCURSEL, 0, 0));
}

// With no window the index is kept for CreateWnd. An unchanged index sends nothing. CB_SETCURSEL
// raises no CBN_SELCHANGE, so a selection set from code does not fire OnSelect or OnChange.
void TCustomComboBox::SetItemIndex(int Value) {
    if (!FHandle) {
        FSavedIndex = Value;
        return;
    }
    if (ItemIndex() == Value) return;
    SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    RecreateWnd();
}

// CBS_SORT takes effect only at creation. On recreation LoadIntoWindow re-adds the saved items
// with the add message, so they come back sorted.
void TCustomComboBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    RecreateWnd();
}

void TCustomComboBox::SetDropDownWidth(int Value) {
    FDropDownWidth = Value;
    if (FHandle) SendMessageA(FHandle, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(Value), 0);
}

void TCustomComboBox::SetItemHeight(int Value) {
    FItemHeight = Value;
    if (FHandle && FStyle == csOwnerDrawFixed) SendMessageA(FHandle, CB_SETITEMHEIGHT, 0, Value);
}

void TCustomComboBox::SetMaxLength(int Value) {
    FMaxLength = Value;
    if (FHandle) SendMessageA(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

// With no window this reports false; it does not open the drop-down or create a handle.
bool TCustomComboBox::DroppedDown() { return FHandle && SendMessageA(FHandle, CB_GETDROPPEDSTATE, 0, 0); }
void TCustomComboBox::SetDroppedDown(bool Value) { SendMessageA(Handle(), CB_SHOWDROPDOWN, Value, 0); }

int TCustomComboBox::SelStart() {
    DWORD S = 0, E = 0;
    SendMessageA(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return static_cast<int>(S);
}

// CB_SETEDITSEL takes start and end in the low and high words of lParam, so equal values place a
// bare caret.
void TCustomComboBox::SetSelStart(int Value) { SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value)); }

int TCustomComboBox::SelLength() {
    DWORD S = 0, E = 0;
    SendMessageA(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&S), reinterpret_cast<LPARAM>(&E));
    return static_cast<int>(E - S);
}

void TCustomComboBox::SetSelLength(int Value) {
    int S = SelStart();
    SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(S, S + Value));
}

// An end of -1 in the high word selects to the end of the text.
void TCustomComboBox::SelectAll() { SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

void TCustomComboBox::Clear() {
    FItems->Clear();
    SetText("");
}

void TCustomComboBox::Change() { if (OnChange) OnChange(this); }
// OnSelect takes precedence. With no OnSelect handler, a selection change is reported as OnChange.
void TCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
    else Change();
}
void TCustomComboBox::DropDown() { if (OnDropDown) OnDropDown(this); }
void TCustomComboBox::CloseUp() { if (OnCloseUp) OnCloseUp(this); }

// Default painting when no handler is assigned. It fills with the brush that OwnerDrawItem set,
// which is the highlight colour when selected, and writes the item 2 pixels in. A negative Index
// draws only the background.
void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index >= 0) FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// On CBN_SELCHANGE, FText is refreshed from GetText before Select runs. Owner-draw requests go
// through the shared helpers using this control's canvas, font, brush and item height.
void TCustomComboBox::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CN_COMMAND:
        switch (HIWORD(M.WParam)) {
        case CBN_EDITCHANGE: Change(); break;
        case CBN_SELCHANGE:
            FText = GetText();
            Select();
            break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        }
        return;
    case CN_DRAWITEM:
        OwnerDrawItem(M, FCanvas.get(), FFont, FBrush,
                      [this](int Index, const TRect& R, TOwnerDrawState State) { DrawItem(Index, R, State); });
        return;
    case CN_MEASUREITEM:
        OwnerMeasureItem(M, FItemHeight, FStyle == csOwnerDrawVariable, [this](int Index, int& H) { MeasureItem(Index, H); });
        return;
    default:
        break;
    }
    TWinControl::WndProc(M);
}

// ---- TCustomListBox -----------------------------------------------------------------------------------
static const TControlItems::Messages ListMessages{LB_GETCOUNT, LB_GETTEXT, LB_GETTEXTLEN, LB_INSERTSTRING,
                                                  LB_ADDSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETITEMDATA,
                                                  LB_SETITEMDATA, static_cast<unsigned>(LB_ERR)};

TCustomListBox::TCustomListBox(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    FBrush.SetColor(clWindow);
    FItems = std::make_unique<TControlItems>(this, ListMessages, &FSorted);
    FCanvas = std::make_unique<TCanvas>();
}

TCustomListBox::~TCustomListBox() {
    DestroyHandle();
    FItems.reset();
    FCanvas.reset();
}

// LBS_NOTIFY makes the list send LBN_SELCHANGE and LBN_DBLCLK, which WndProc turns into Click and
// DblClick. Multi-select chooses extended or simple selection by FExtendedSelect. LBS_USETABSTOPS
// lets ApplyTabs take effect.
void TCustomListBox::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    CreateSubClass(P, "LISTBOX");
    P.Style |= LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | LBS_USETABSTOPS;
    if (FHorizontalExtent) P.Style |= WS_HSCROLL;
    if (!FIntegralHeight) P.Style |= LBS_NOINTEGRALHEIGHT;
    if (FSorted) P.Style |= LBS_SORT;
    if (FMultiSelect) P.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (FColumns) P.Style |= LBS_MULTICOLUMN | WS_HSCROLL;
    if (FStyle == lbOwnerDrawFixed) P.Style |= LBS_OWNERDRAWFIXED;
    if (FStyle == lbOwnerDrawVariable) P.Style |= LBS_OWNERDRAWVARIABLE;
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// The column width is the control width divided evenly. For example, width 121 with 3 columns
// gives 40 pixels each. Tab stops and horizontal extent are window state, so they are sent again
// after each creation.
void TCustomListBox::CreateWnd() {
    TWinControl::CreateWnd();
    FItems->LoadIntoWindow();
    if (FStyle == lbOwnerDrawFixed) SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
    if (FColumns) SendMessageA(FHandle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(FWidth / FColumns), 0);
    ApplyTabs();
    SendMessageA(FHandle, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FHorizontalExtent), 0);
    // SetItemIndex is used so a multi-select box restores its caret item rather than a selection.
    if (FSavedIndex >= 0) SetItemIndex(FSavedIndex);
    FSavedIndex = -1;
}

void TCustomListBox::DestroyWnd() {
    FSavedIndex = ItemIndex();
    FItems->SaveFromWindow();
    TWinControl::DestroyWnd();
}

// Explicit stops take precedence over FTabWidth. A single width gives evenly spaced stops, and
// with neither, a count of 0 restores the list's default stops. The values are in dialog units,
// and the list repaints afterwards.
void TCustomListBox::ApplyTabs() {
    if (!FHandle) return;
    if (!FTabStops.empty())
        SendMessageA(FHandle, LB_SETTABSTOPS, FTabStops.size(), reinterpret_cast<LPARAM>(FTabStops.data()));
    else if (FTabWidth) {
        int W = FTabWidth;
        SendMessageA(FHandle, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&W));
    } else
        SendMessageA(FHandle, LB_SETTABSTOPS, 0, 0);
    Invalidate();
}

void TCustomListBox::SetTabStops(const std::vector<int>& Stops) {
    FTabStops = Stops;
    ApplyTabs();
}

void TCustomListBox::SetTabWidth(int Value) {
    FTabWidth = Value;
    ApplyTabs();
}

// WS_HSCROLL depends only on whether the extent is zero, so only crossing zero recreates the
// window. For example, 0 to 200 recreates, while 200 to 300 just sends the new extent.
void TCustomListBox::SetHorizontalExtent(int Value) {
    bool Recreate = (FHorizontalExtent == 0) != (Value == 0);
    FHorizontalExtent = Value;
    if (Recreate) RecreateWnd();
    else if (FHandle) SendMessageA(FHandle, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(Value), 0);
}

// In a multi-select box the result is the caret (focus) item, which need not be selected.
int TCustomListBox::ItemIndex() {
    if (!FHandle) return FSavedIndex;
    if (FMultiSelect) return static_cast<int>(SendMessageA(FHandle, LB_GETCARETINDEX, 0, 0));
    return static_cast<int>(SendMessageA(FHandle, LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int Value) {
    if (!FHandle) {
        FSavedIndex = Value;
        return;
    }
    if (FMultiSelect) SendMessageA(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(Value), FALSE);
    else SendMessageA(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

// Each of these style properties is read only in CreateParams, so a change recreates the window.
// FItems carries the items across the recreation.
void TCustomListBox::SetMultiSelect(bool Value) { if (FMultiSelect != Value) { FMultiSelect = Value; RecreateWnd(); } }
void TCustomListBox::SetExtendedSelect(bool Value) { if (FExtendedSelect != Value) { FExtendedSelect = Value; RecreateWnd(); } }
void TCustomListBox::SetSorted(bool Value) { if (FSorted != Value) { FSorted = Value; RecreateWnd(); } }
void TCustomListBox::SetStyle(TListBoxStyle Value) { if (FStyle != Value) { FStyle = Value; RecreateWnd(); } }
void TCustomListBox::SetIntegralHeight(bool Value) { if (FIntegralHeight != Value) { FIntegralHeight = Value; RecreateWnd(); } }
void TCustomListBox::SetColumns(int Value) { if (FColumns != Value) { FColumns = Value; RecreateWnd(); } }
void TCustomListBox::SetBorderStyle(TBorderStyle Value) { if (FBorderStyle != Value) { FBorderStyle = Value; RecreateWnd(); } }

void TCustomListBox::SetItemHeight(int Value) {
    FItemHeight = Value;
    if (FHandle && FStyle == lbOwnerDrawFixed) SendMessageA(FHandle, LB_SETITEMHEIGHT, 0, Value);
}

// LB_ERR means the index is out of range and is thrown as EListError.
bool TCustomListBox::Selected(int Index) {
    auto R = SendMessageA(Handle(), LB_GETSEL, static_cast<WPARAM>(Index), 0);
    if (R == LB_ERR) throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return R != 0;
}

// In a multi-select box LB_SETSEL takes the flag in wParam and the index in lParam. A
// single-select box selects by moving ItemIndex, and deselecting clears it only when Index is the
// current item.
void TCustomListBox::SetSelected(int Index, bool Value) {
    if (FMultiSelect) SendMessageA(Handle(), LB_SETSEL, Value, Index);
    else if (Value) SetItemIndex(Index);
    else if (ItemIndex() == Index) SetItemIndex(-1);
}

// -1 marks a single-select box, where a selection count does not apply.
int TCustomListBox::SelCount() {
    if (!FMultiSelect) return -1;
    return static_cast<int>(SendMessageA(Handle(), LB_GETSELCOUNT, 0, 0));
}

int TCustomListBox::TopIndex() { return static_cast<int>(SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0)); }
void TCustomListBox::SetTopIndex(int Value) { SendMessageA(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0); }

// LB_ITEMFROMPOINT gives the nearest item in the low word and a nonzero high word when the point
// lies outside the client area. With Existing set such points give -1; otherwise the nearest item
// is returned.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
    auto R = SendMessageA(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(Pos.X, Pos.Y));
    int Index = LOWORD(R);
    bool Outside = HIWORD(R) != 0;
    if (Outside && Existing) return -1;
    return Index;
}

TRect TCustomListBox::ItemRect(int Index) {
    RECT R{};
    SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
    return {R.left, R.top, R.right, R.bottom};
}

// Index is checked against the item count, so a negative or stale index draws only the background.
void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count()) FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems->Strings(Index));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CN_COMMAND:
        // Click stands for a selection change here, and DblClick comes from LBN_DBLCLK rather than
        // the mouse message.
        if (HIWORD(M.WParam) == LBN_SELCHANGE) Click();
        else if (HIWORD(M.WParam) == LBN_DBLCLK) DblClick();
        return;
    case WM_LBUTTONDBLCLK:
        // The double click arrives as LBN_DBLCLK; only the mouse events here.
        MouseDown(mbLeft, KeysToShiftState(M.WParam) + TShiftState{ssDouble},
                  static_cast<short>(LOWORD(M.LParam)), static_cast<short>(HIWORD(M.LParam)));
        // The message goes straight to DefaultHandler, past TWinControl::WndProc, after MouseDown
        // has been raised with ssDouble.
        DefaultHandler(M);
        return;
    case CN_DRAWITEM:
        OwnerDrawItem(M, FCanvas.get(), FFont, FBrush,
                      [this](int Index, const TRect& R, TOwnerDrawState State) { DrawItem(Index, R, State); });
        return;
    case CN_MEASUREITEM:
        OwnerMeasureItem(M, FItemHeight, FStyle == lbOwnerDrawVariable, [this](int Index, int& H) { MeasureItem(Index, H); });
        return;
    default:
        break;
    }
    TWinControl::WndProc(M);
}

// ---- TCustomLabel ------------------------------------------------------------------------------------------
TCustomLabel::TCustomLabel(rtl::TComponent* AOwner) : TGraphicControl(AOwner) {
    // A label takes its parent's colour by default and reacts to clicks and double clicks.
    FWidth = 65;
    FHeight = 17;
    FParentColor = true;
    FColor = clBtnFace;
    FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
}

// Clears FFocusControl when that control is removed, so CM_DIALOGCHAR never focuses a control that
// is gone. SetFocusControl registers for this notice.
void TCustomLabel::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// Setters that can change the text's extent call AdjustBounds; those that change only placement
// just repaint.
void TCustomLabel::SetAutoSize(bool Value) { FAutoSize = Value; AdjustBounds(); }
void TCustomLabel::SetWordWrap(bool Value) { FWordWrap = Value; AdjustBounds(); Invalidate(); }
void TCustomLabel::SetAlignment(TAlignment Value) { FAlignment = Value; Invalidate(); }
void TCustomLabel::SetLayout(TTextLayout Value) { FLayout = Value; Invalidate(); }
// Clearing csOpaque when transparent lets what lies behind show through, and Paint then skips its
// fill.
void TCustomLabel::SetTransparent(bool Value) {
    FTransparent = Value;
    if (Value) FControlStyle -= csOpaque;
    else FControlStyle += csOpaque;
    Invalidate();
}
void TCustomLabel::SetShowAccelChar(bool Value) { FShowAccelChar = Value; AdjustBounds(); Invalidate(); }

// FreeNotification makes Notification run when the target is removed.
void TCustomLabel::SetFocusControl(TWinControl* Value) {
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
}

// When measuring, empty text or a lone "&", which shows nothing when prefixes are on, is padded
// with a space so the measured height is one line and not zero. Without ShowAccelChar, DT_NOPREFIX
// shows '&' literally. A disabled label draws gray, but measuring keeps the font colour.
void TCustomLabel::DoDrawText(TRect& Rect, unsigned Flags) {
    std::string Text = GetText();
    if ((Flags & DT_CALCRECT) && (Text.empty() || (FShowAccelChar && Text == "&"))) Text += " ";
    if (!FShowAccelChar) Flags |= DT_NOPREFIX;
    FCanvas->Font()->Assign(&FFont);
    if (!FEnabled && !(Flags & DT_CALCRECT)) FCanvas->Font()->SetColor(clGrayText);
    FCanvas->DrawText(Text, Rect, Flags);
}

// For centre or bottom layout the text is measured with DT_CALCRECT first and the top is moved
// down. For example, height 17 with text 13 high moves the top 4 for tlBottom and 2 for tlCenter.
void TCustomLabel::Paint() {
    TRect R = ClientRect();
    if (!FTransparent) {
        FCanvas->Brush()->SetColor(FColor);
        FCanvas->Brush()->SetStyle(bsSolid);
        FCanvas->FillRect(R);
    }
    FCanvas->Brush()->SetStyle(bsClear);
    // Indexed by FAlignment in the order left, right, centre.
    static const unsigned Aligns[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    unsigned Flags = DT_EXPANDTABS | Aligns[FAlignment] | (FWordWrap ? DT_WORDBREAK : 0);
    if (FLayout != tlTop) {
        TRect Calc = R;
        DoDrawText(Calc, Flags | DT_CALCRECT);
        int Off = R.Height() - Calc.Height();
        R.Top += FLayout == tlBottom ? Off : Off / 2;
    }
    DoDrawText(R, Flags);
}

// Measures on the screen DC, which is attached to the canvas only for the call and released after.
// The size then shrinks or grows to fit the text.
void TCustomLabel::AdjustBounds() {
    if (!FAutoSize) return;
    HDC DC = GetDC(nullptr);
    FCanvas->SetHandle(DC);
    TRect R = ClientRect();
    unsigned Flags = DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0);
    DoDrawText(R, Flags);
    FCanvas->SetHandle(nullptr);
    ReleaseDC(nullptr, DC);
    int X = FLeft;
    // The anchor side is kept: a right-justified label keeps its right edge, and a centred one
    // keeps its centre. For example, width 65 measured to 40 with right justify moves X 25 to the
    // right.
    if (FAlignment == taRightJustify) X += FWidth - R.Width();
    else if (FAlignment == taCenter) X += (FWidth - R.Width()) / 2;
    SetBounds(X, FTop, R.Width(), R.Height());
}

// A mnemonic on the label moves focus to FFocusControl, only when the label is enabled, prefixes
// are shown and the target can take focus. Text and font changes refit and repaint. A parent font
// change is handled by the base first, then the size is refitted.
void TCustomLabel::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CM_DIALOGCHAR:
        if (FFocusControl && FEnabled && FShowAccelChar && IsAccel(static_cast<char>(M.WParam), GetText()) &&
            FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            M.Result = 1;
        }
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        AdjustBounds();
        Invalidate();
        return;
    case CM_PARENTFONTCHANGED:
        TGraphicControl::WndProc(M);
        AdjustBounds();
        return;
    default:
        break;
    }
    TGraphicControl::WndProc(M);
}

// ---- Panels, group boxes, bevels ---------------------------------------------------------------------------
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width) {
    // Right and Bottom are exclusive, so they are pulled in to the last pixel for drawing and
    // pushed back out at the end.
    Rect.Bottom -= 1;
    Rect.Right -= 1;
    for (int I = 0; I < Width; ++I) {
        Canvas->Pen()->SetColor(TopColor);
        Canvas->Polyline({{Rect.Left, Rect.Bottom}, {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}});
        Canvas->Pen()->SetColor(BottomColor);
        Canvas->Polyline({{Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom}, {Rect.Left - 1, Rect.Bottom}});
        Rect.Left += 1;
        Rect.Top += 1;
        Rect.Right -= 1;
        Rect.Bottom -= 1;
    }
    Rect.Bottom += 1;
    Rect.Right += 1;
}

TCustomPanel::TCustomPanel(rtl::TComponent* AOwner) : TCustomControl(AOwner) {
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FParentColor = true;
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks, csReplicatable};
}

// Without CS_HREDRAW and CS_VREDRAW, a resize does not invalidate the whole panel.
void TCustomPanel::CreateParams(TCreateParams& P) {
    TCustomControl::CreateParams(P);
    P.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// Children are aligned inside the border and each bevel. For example, BorderWidth 2 with both
// bevels on and BevelWidth 1 gives B = 4, so the area shrinks 4 on every side.
void TCustomPanel::AlignControls(TControl* AControl, TRect& Rect) {
    int B = FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
    Rect.Left += B;
    Rect.Top += B;
    Rect.Right -= B;
    Rect.Bottom -= B;
    TCustomControl::AlignControls(AControl, Rect);
}

// Fills the background and draws the outer bevel. It then steps in by BorderWidth, draws the inner
// bevel, and centres the caption vertically in what remains. A lowered cut puts the shadow on top
// and left; any other cut puts the highlight there.
void TCustomPanel::Paint() {
    TRect R = ClientRect();
    auto Colors = [](TBevelCut Cut, TColor& Top, TColor& Bottom) {
        Top = Cut == bvLowered ? clBtnShadow : clBtnHighlight;
        Bottom = Cut == bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TColor T, B;
    FCanvas->Brush()->SetColor(FColor);
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->FillRect(R);
    if (FBevelOuter != bvNone) {
        Colors(FBevelOuter, T, B);
        Frame3D(FCanvas, R, T, B, FBevelWidth);
    }
    R.Left += FBorderWidth;
    R.Top += FBorderWidth;
    R.Right -= FBorderWidth;
    R.Bottom -= FBorderWidth;
    if (FBevelInner != bvNone) {
        Colors(FBevelInner, T, B);
        Frame3D(FCanvas, R, T, B, FBevelWidth);
    }
    std::string Text = GetText();
    if (!Text.empty()) {
        FCanvas->Font()->Assign(&FFont);
        FCanvas->Brush()->SetStyle(bsClear);
        static const unsigned Aligns[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
        FCanvas->DrawText(Text, R, DT_SINGLELINE | DT_VCENTER | Aligns[FAlignment]);
    }
}

// A text or colour change is handled by the base first and then repaints the panel.
void TCustomPanel::WndProc(TMessage& M) {
    if (M.Msg == CM_TEXTCHANGED || M.Msg == CM_COLORCHANGED) {
        TCustomControl::WndProc(M);
        Invalidate();
        return;
    }
    TCustomControl::WndProc(M);
}

TCustomGroupBox::TCustomGroupBox(rtl::TComponent* AOwner) : TCustomControl(AOwner) {
    FWidth = 185;
    FHeight = 105;
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FParentColor = true;
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                  csReplicatable};
}

// Children are kept below a 16-pixel caption band and 2 pixels inside the other edges.
void TCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
    Rect.Top += 16;
    Rect.Left += 2;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
    TCustomControl::AlignControls(AControl, Rect);
}

// The frame starts half a text line down, so the caption sits across its top line. Two frames with
// swapped colours give an etched line. The caption is measured from x 8 and drawn with a solid
// brush in the control colour, which blanks the frame behind it.
void TCustomGroupBox::Paint() {
    FCanvas->Font()->Assign(&FFont);
    int H = FCanvas->TextHeight("0");
    TRect R = ClientRect();
    R.Top += H / 2;
    FCanvas->Brush()->SetColor(FColor);
    FCanvas->FillRect(ClientRect());
    Frame3D(FCanvas, R, clBtnShadow, clBtnHighlight, 1);
    Frame3D(FCanvas, R, clBtnHighlight, clBtnShadow, 1);
    std::string Text = GetText();
    if (!Text.empty()) {
        TRect TR{8, 0, 0, H};
        FCanvas->DrawText(Text, TR, DT_SINGLELINE | DT_CALCRECT);
        FCanvas->Brush()->SetColor(FColor);
        FCanvas->Brush()->SetStyle(bsSolid);
        FCanvas->DrawText(Text, TR, DT_SINGLELINE);
    }
}

// A mnemonic focuses the first tab-order child that FindNextControl finds. The key counts as
// handled even when no child is found.
void TCustomGroupBox::WndProc(TMessage& M) {
    if (M.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<char>(M.WParam), GetText()) && CanFocus()) {
            if (TWinControl* C = FindNextControl(nullptr, true, true, false)) C->SetFocus();
            M.Result = 1;
            return;
        }
        TCustomControl::WndProc(M);
        return;
    }
    if (M.Msg == CM_TEXTCHANGED) Invalidate();
    TCustomControl::WndProc(M);
}

TCustomFrame::TCustomFrame(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 320;
    FHeight = 240;
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FParentColor = true;
    FParentFont = true;
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TBevel::TBevel(rtl::TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 50;
    FHeight = 50;
    FControlStyle += csReplicatable;
}

// bsLowered swaps the two colours. bsFrame draws two one-pixel frames offset by one for an etched
// look. The line shapes draw two adjacent lines along one edge, and bsSpacer draws nothing.
void TBevel::Paint() {
    TColor C1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor C2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    TRect R = ClientRect();
    auto Line = [this](int X1, int Y1, int X2, int Y2, TColor C) {
        FCanvas->Pen()->SetColor(C);
        FCanvas->MoveTo(X1, Y1);
        FCanvas->LineTo(X2, Y2);
    };
    switch (FShape) {
    case bsBox: Frame3D(FCanvas, R, C1, C2, 1); break;
    case bsFrame: {
        TRect R2 = R;
        R2.Left += 1;
        R2.Top += 1;
        Frame3D(FCanvas, R2, C2, C2, 1);
        R.Right -= 1;
        R.Bottom -= 1;
        Frame3D(FCanvas, R, C1, C1, 1);
        break;
    }
    case bsTopLine: Line(0, 0, FWidth, 0, C1); Line(0, 1, FWidth, 1, C2); break;
    case bsBottomLine: Line(0, FHeight - 2, FWidth, FHeight - 2, C1); Line(0, FHeight - 1, FWidth, FHeight - 1, C2); break;
    case bsLeftLine: Line(0, 0, 0, FHeight, C1); Line(1, 0, 1, FHeight, C2); break;
    case bsRightLine: Line(FWidth - 2, 0, FWidth - 2, FHeight, C1); Line(FWidth - 1, 0, FWidth - 1, FHeight, C2); break;
    case bsSpacer: break;
    }
}

// ---- Published properties --------------------------------------------------------------------
namespace {
// Each builder registers named properties with their getter and setter under the class name given,
// on top of its base class's set. Enum lists the names of the values.
const auto EditPublished = rtl::TPublished<TCustomEdit, TWinControl>("TCustomEdit")
    .Str("Text", &TCustomEdit::Text, &TCustomEdit::SetText)
    .Char("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
    .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
    .Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
    .Enum("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, {"ecNormal", "ecUpperCase", "ecLowerCase"})
    .Bool("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
    .Bool("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert)
    .Event("OnChange");
// The concrete class adds only Creatable on top of the published set of its custom base.
const auto TEditPublished = rtl::TPublished<TEdit, TCustomEdit>("TEdit").Creatable();
const auto MemoPublished = rtl::TPublished<TCustomMemo, TCustomEdit>("TCustomMemo")
    .Obj("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines)
    .Enum("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})
    .Bool("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap);
const auto TMemoPublished = rtl::TPublished<TMemo, TCustomMemo>("TMemo").Creatable();
const auto ButtonPublished = rtl::TPublished<TButton, TWinControl>("TButton")
    .Str("Caption", &TButton::Caption, &TButton::SetCaption)
    .Bool("Default", &TButton::Default, &TButton::SetDefault)
    .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel)
    .Int("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
    .Creatable();
const auto CheckBoxPublished = rtl::TPublished<TCustomCheckBox, TWinControl>("TCustomCheckBox")
    .Str("Caption", &TCustomCheckBox::Caption, &TCustomCheckBox::SetCaption)
    .Bool("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked)
    .Enum("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState, {"cbUnchecked", "cbChecked", "cbGrayed"})
    .Bool("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed);
const auto TCheckBoxPublished = rtl::TPublished<TCheckBox, TCustomCheckBox>("TCheckBox").Creatable();
const auto RadioPublished = rtl::TPublished<TRadioButton, TWinControl>("TRadioButton")
    .Str("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption)
    .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked)
    .Creatable();
const auto ComboPublished = rtl::TPublished<TCustomComboBox, TWinControl>("TCustomComboBox")
    .Str("Text", &TCustomComboBox::Text, &TCustomComboBox::SetText)
    .Int("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
    .Obj("Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems)
    .Enum("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle,
          {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}, 0, "TComboBoxStyle")
    .Bool("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted)
    .Int("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
    .Event("OnChange");
const auto TComboBoxPublished = rtl::TPublished<TComboBox, TCustomComboBox>("TComboBox").Creatable();
const auto ListBoxPublished = rtl::TPublished<TCustomListBox, TWinControl>("TCustomListBox")
    .Obj("Items", &TCustomListBox::Items, &TCustomListBox::SetItems)
    .Int("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex)
    .Bool("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted)
    .Bool("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect);
const auto TListBoxPublished = rtl::TPublished<TListBox, TCustomListBox>("TListBox").Creatable();
const auto LabelPublished = rtl::TPublished<TCustomLabel, TControl>("TCustomLabel")
    .Str("Caption", &TCustomLabel::Caption, &TCustomLabel::SetCaption)
    .Bool("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize)
    .Bool("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap)
    .Enum("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"})
    .Enum("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout, {"tlTop", "tlCenter", "tlBottom"}, 0, "TTextLayout")
    .Bool("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent);
const auto TLabelPublished = rtl::TPublished<TLabel, TCustomLabel>("TLabel").Creatable();
const auto PanelPublished = rtl::TPublished<TCustomPanel, TWinControl>("TCustomPanel")
    .Str("Caption", &TCustomPanel::Caption, &TCustomPanel::SetCaption)
    .Enum("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner, {"bvNone", "bvLowered", "bvRaised", "bvSpace"}, 0, "TBevelCut")
    .Enum("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter, {"bvNone", "bvLowered", "bvRaised", "bvSpace"}, 0, "TBevelCut")
    .Int("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
    .Int("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth);
const auto TPanelPublished = rtl::TPublished<TPanel, TCustomPanel>("TPanel").Creatable();
const auto GroupBoxPublished = rtl::TPublished<TGroupBox, TWinControl>("TGroupBox")
    .Str("Caption", &TGroupBox::Caption, &TGroupBox::SetCaption).Creatable();
} // namespace

} // namespace ui
