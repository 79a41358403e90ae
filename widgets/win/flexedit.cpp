// widgets/win/flexedit.cpp — the flexible edit, its line list, line counts and button.
#include "widgets/win/flexedit.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/validators.h"
#include "widgets/win/efield.h"
#include "widgets/win/privmsgs.h"

using namespace rtl;
using namespace ui;

namespace widgets {

namespace {

// Both CR and LF count as a break, so a lone CR or LF is treated the same as a CRLF pair in
// RemoveLineBreaks, MaxLinesChanged and the single-line cleaning.
bool IsLineBreak(char C) { return C == '\r' || C == '\n'; }

// The edit window's lines as a list of strings. Inserting stops at the capacity (the edit's
// maximum line count); setting the capacity deletes lines from the end until they fit.
class TFlexEditStrings : public TStrings {
public:
    // The edit owns this list through its FStrings member and passes itself in, so FEdit lives at
    // least as long as the list.
    explicit TFlexEditStrings(TO32CustomFlexEdit* Edit) : FEdit(Edit) {}

    // Inserting before an existing line puts S plus CRLF at that line's start; appending adds CRLF
    // before S only when the last line has text. Example: "a" gives "a\r\nb" for Insert(1, "b"),
    // and "a\r\n" also gives "a\r\nb" because its empty last line is reused.
    void Insert(int Index, const std::string& S) override {
        if (!FEdit->HandleAllocated()) return;
        int N = Count();
        // At or past capacity the insert is silently dropped, which is how the edit's maximum line
        // count is kept.
        if (N >= FCapacity) return;
        HWND W = FEdit->Handle();
        std::string Text;
        int Pos;
        if (Index < N) {
            Pos = static_cast<int>(SendMessageA(W, EM_LINEINDEX, static_cast<WPARAM>(Index), 0));
            Text = S + "\r\n";
        } else {
            Pos = GetWindowTextLengthA(W);
            // EM_LINELENGTH takes a character index, not a line number, so the last line's start
            // is looked up first.
            int Last = static_cast<int>(SendMessageA(W, EM_GETLINECOUNT, 0, 0)) - 1;
            int LastLen = static_cast<int>(
                SendMessageA(W, EM_LINELENGTH, static_cast<WPARAM>(SendMessageA(W, EM_LINEINDEX, Last, 0)), 0));
            Text = LastLen > 0 ? "\r\n" + S : S;
        }
        // An empty selection at Pos followed by EM_REPLACESEL inserts Text at that point without
        // removing anything.
        SendMessageA(W, EM_SETSEL, static_cast<WPARAM>(Pos), Pos);
        SendMessageA(W, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Text.c_str()));
    }
    // A line that is not the last is removed together with its trailing CRLF, up to the next
    // line's start. For "a\r\nb", Delete(1) gives Start 3 and End 4; moving Start back by 2
    // removes "\r\nb" and leaves "a".
    void Delete(int Index) override {
        if (!FEdit->HandleAllocated() || Index < 0 || Index >= Count()) return;
        HWND W = FEdit->Handle();
        int Start = static_cast<int>(SendMessageA(W, EM_LINEINDEX, static_cast<WPARAM>(Index), 0));
        int End;
        // This compares against the raw line count, which still includes an empty last line, not
        // against Count().
        if (Index + 1 < static_cast<int>(SendMessageA(W, EM_GETLINECOUNT, 0, 0))) {
            End = static_cast<int>(SendMessageA(W, EM_LINEINDEX, static_cast<WPARAM>(Index + 1), 0));
        } else {
            End = GetWindowTextLengthA(W);
            // The last line takes the line break before it along.
            if (Index > 0) Start -= 2;
        }
        // The clamp keeps Start at 0 or above when it has been moved back near the front.
        SendMessageA(W, EM_SETSEL, static_cast<WPARAM>(std::max(Start, 0)), End);
        SendMessageA(W, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    }
    void Clear() override {
        // The text is cleared directly, without the CM_TEXTCHANGED that SetTextStr sends.
        if (FEdit->HandleAllocated()) SetWindowTextA(FEdit->Handle(), "");
    }
    int Capacity() const override { return FCapacity; }
    void SetCapacity(int Value) override {
        FCapacity = Value;
        while (Count() > FCapacity && Count() > 0) Delete(Count() - 1);
    }

protected:
    // The edit reports an empty last line after a final break, and always reports at least one
    // line. An empty last line is not counted, so "" gives 0, "a\r\n" gives 1 and "a\r\n\r\n"
    // gives 2.
    int GetCount() const override {
        if (!FEdit->HandleAllocated()) return 0;
        HWND W = FEdit->Handle();
        int N = static_cast<int>(SendMessageA(W, EM_GETLINECOUNT, 0, 0));
        auto LastStart = SendMessageA(W, EM_LINEINDEX, static_cast<WPARAM>(N - 1), 0);
        if (SendMessageA(W, EM_LINELENGTH, static_cast<WPARAM>(LastStart), 0) == 0) --N;
        return N;
    }
    std::string Get(int Index) const override {
        if (!FEdit->HandleAllocated()) return "";
        // EM_GETLINE reads the buffer size from its first WORD. It copies at most 4095 characters
        // and adds no terminator, so the returned length N decides the string's size.
        char Buf[4096];
        *reinterpret_cast<WORD*>(Buf) = sizeof Buf - 1;
        auto N = SendMessageA(FEdit->Handle(), EM_GETLINE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Buf));
        return std::string(Buf, static_cast<size_t>(std::max<LRESULT>(N, 0)));
    }
    void Put(int Index, const std::string& S) override {
        if (!FEdit->HandleAllocated()) return;
        HWND W = FEdit->Handle();
        auto Start = SendMessageA(W, EM_LINEINDEX, static_cast<WPARAM>(Index), 0);
        // EM_LINEINDEX answers -1 for a line past the end, so an out-of-range Put changes nothing.
        if (Start < 0) return;
        auto Len = SendMessageA(W, EM_LINELENGTH, static_cast<WPARAM>(Start), 0);
        // Only the line's characters are selected, not its break, so S replaces the line's text
        // and the line count stays the same unless S itself holds breaks.
        SendMessageA(W, EM_SETSEL, static_cast<WPARAM>(Start), Start + Len);
        SendMessageA(W, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(S.c_str()));
    }
    // Text() is not const, so the const getter casts constness away to read it.
    std::string GetTextStr() const override { return const_cast<TO32CustomFlexEdit*>(FEdit)->Text(); }
    void SetTextStr(const std::string& Value) override {
        std::string S = AdjustLineBreaks(Value);
        if (!FEdit->HandleAllocated()) return;
        // Equal text is not set again, so no CM_TEXTCHANGED goes out for it.
        if (S == FEdit->Text()) return;
        // WM_SETTEXT answers false when the text does not fit the edit's limit, and that is turned
        // into an exception.
        if (!SendMessageA(FEdit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(S.c_str())))
            throw EInvalidOperation("Current operation will exceed the maximum text size");
        FEdit->Perform(CM_TEXTCHANGED);
    }
    void SetUpdateState(bool Updating) override {
        if (!FEdit->HandleAllocated()) return;
        // Redrawing is switched off while the list is being updated. When the update ends,
        // redrawing is switched back on and the control is refreshed once.
        SendMessageA(FEdit->Handle(), WM_SETREDRAW, Updating ? FALSE : TRUE, 0);
        if (!Updating) {
            FEdit->Perform(CM_SHOWINGCHANGED);
            FEdit->Refresh();
        }
    }

private:
    TO32CustomFlexEdit* FEdit;
    // This starting value is replaced at once: the edit's constructor sets the capacity to its
    // maximum line count.
    int FCapacity = 3;
};

} // namespace

// ---------------------------------------------------------------------------
// TO32EditLines
// ---------------------------------------------------------------------------

void TO32EditLines::SetMaxLines(int Value) {
    // Counts below 1 are ignored, and so is an unchanged value, so the edit is only told about a
    // real change.
    if (Value < 1 || Value == FMaxLines) return;
    FMaxLines = Value;
    if (FEdit) FEdit->MaxLinesChanged(Value);
}

// Each of these counts is clamped to the range 1 to FMaxLines at the time it is set. Example: with
// a maximum of 3, a value of 5 becomes 3 and a value of 0 becomes 1.
void TO32EditLines::SetDefaultLines(int Value) { FDefaultLines = std::min(std::max(Value, 1), FMaxLines); }
void TO32EditLines::SetFocusedLines(int Value) { FFocusedLines = std::min(std::max(Value, 1), FMaxLines); }
void TO32EditLines::SetMouseOverLines(int Value) { FMouseOverLines = std::min(std::max(Value, 1), FMaxLines); }

// ---------------------------------------------------------------------------
// TO32FEButton
// ---------------------------------------------------------------------------

TO32FEButton::TO32FEButton(TComponent* AOwner) : TBitBtn(AOwner) {
    // The button is left out of the Tab order, so Tab moves past it.
    FTabStop = false;
}

// The button is created with the flex edit as its owner. If the owner is anything else, this
// returns null and Click does nothing.
TO32CustomFlexEdit* TO32FEButton::Edit() const { return dynamic_cast<TO32CustomFlexEdit*>(Owner()); }

void TO32FEButton::Click() {
    if (TO32CustomFlexEdit* E = Edit()) E->DoOnButtonClick();
}

// ---------------------------------------------------------------------------
// TO32CustomEdit
// ---------------------------------------------------------------------------

TO32CustomEdit::TO32CustomEdit(TComponent* AOwner) : TCustomEdit(AOwner), FLabel(this) {
    // Removing csSetCaption keeps the control from taking its component name as its text.
    FControlStyle -= csSetCaption;
}

TO32CustomEdit::~TO32CustomEdit() { DrainPrivateMessages(this); }

void TO32CustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Posting rather than sending lets the label be repositioned after the move has finished.
    if (HandleAllocated()) PostMessageA(FHandle, OM_POSITIONLABEL, 0, 0);
}

void TO32CustomEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomEdit::Notification(AComponent, Operation);
    // The label also gets the notification, so it can react when a component is removed.
    FLabel.Notification(AComponent, Operation);
}

void TO32CustomEdit::DestroyWnd() {
    // Pending private messages are drained while the window still exists, before the base class
    // destroys it.
    DrainPrivateMessages(this);
    TCustomEdit::DestroyWnd();
}

void TO32CustomEdit::WndProc(TMessage& M) {
    // A visibility change always reaches the edit first and then the label. Other messages go to
    // the label first and stop there if the label handles them.
    if (M.Msg == CM_VISIBLECHANGED) {
        TCustomEdit::WndProc(M);
        FLabel.HandleMessage(M);
        return;
    }
    if (FLabel.HandleMessage(M)) return;
    TCustomEdit::WndProc(M);
}

// ---------------------------------------------------------------------------
// TO32CustomFlexEdit
// ---------------------------------------------------------------------------

TO32CustomFlexEdit::TO32CustomFlexEdit(TComponent* AOwner) : TO32CustomEdit(AOwner) {
    // While FCreatingEdit is set, ReCreate, AdjustHeight and the SetBounds button layout do
    // nothing. It stays set until every member below exists.
    FCreatingEdit = true;
    FWidth = 185;
    // The button is owned by this edit, which is what TO32FEButton::Edit relies on.
    FButton = new TO32FEButton(this);
    FButton->SetCaption("");
    FButton->SetVisible(true);
    FButton->SetParent(this);
    // The button has no size until LayoutButton runs once a window handle exists.
    FButton->SetBounds(0, 0, 0, 0);
    FButtonGlyph = std::make_unique<TBitmap>();
    FBorders = std::make_unique<TO32Borders>(this);
    FEfColors = std::make_unique<TOvcEfColors>();
    FStrings = std::make_unique<TFlexEditStrings>(this);
    FEditLines = std::make_unique<TO32EditLines>(this);
    // MaxLines is set before the other counts, so their clamping works against the maximum of 3.
    FEditLines->SetMaxLines(3);
    FEditLines->SetDefaultLines(1);
    FEditLines->SetFocusedLines(3);
    FEditLines->SetMouseOverLines(3);
    // The edit keeps its own copies of the maximum and current line counts. The list's capacity is
    // set to match the maximum.
    FMaxLines = FEditLines->MaxLines();
    FCurrentLines = FEditLines->DefaultLines();
    FStrings->SetCapacity(FMaxLines);
    // This height is a placeholder; AdjustHeight recomputes it from the font once the window is
    // created.
    FHeight = 80;
    FValidation = std::make_unique<TFlexEditValidatorOptions>(this);
    FCreatingEdit = false;
}

TO32CustomFlexEdit::~TO32CustomFlexEdit() {
    // The validation options are released first, and FCreatingEdit is set again so that ReCreate
    // and AdjustHeight do nothing during teardown.
    FValidation.reset();
    FCreatingEdit = true;
}

// The window is created ES_MULTILINE whenever there is no password character, even when this
// returns false. Single-line behaviour is therefore enforced in code, in WM_CHAR, WM_PASTE,
// WM_SETTEXT and Change.
bool TO32CustomFlexEdit::MultiLine() const { return (FWordWrap || FWantReturns) && FPasswordChar == '\0'; }

void TO32CustomFlexEdit::CreateParams(TCreateParams& P) {
    TO32CustomEdit::CreateParams(P);
    // A password edit stays single-line: multi-line edits show their text in clear.
    if (FPasswordChar == '\0') P.Style |= ES_MULTILINE;
    P.Style |= WS_CLIPCHILDREN;
    TAlignment A = FAlignment;
    // In right-to-left mode left and right are swapped, while centred stays centred. Aligns is
    // indexed in TAlignment order: left, right, centre.
    if (FBiDiMode != bdLeftToRight) A = A == taLeftJustify ? taRightJustify : A == taRightJustify ? taLeftJustify : A;
    static const DWORD Aligns[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    P.Style |= Aligns[A];
    // Without ES_AUTOHSCROLL, a multi-line edit wraps long lines instead of scrolling sideways.
    if (FWordWrap) P.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    if (FWantReturns && FPasswordChar == '\0') P.Style |= ES_WANTRETURN;
    // The text goes in after creation (WM_SETTEXT), once the window is what it will be.
    FPendingText = P.Caption;
    // FPendingText is sent and cleared in CreateWnd.
    P.Caption.clear();
}

void TO32CustomFlexEdit::CreateWnd() {
    // The flag blocks button layout and AdjustHeight during base creation. Afterwards the order
    // matters: text first, then button layout and the margin it sets, then the button's enabled
    // state, then the height, then attaching validation.
    FCreatingEdit = true;
    TO32CustomEdit::CreateWnd();
    FCreatingEdit = false;
    if (!FPendingText.empty()) SendMessageA(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(FPendingText.c_str()));
    FPendingText.clear();
    LayoutButton();
    FButton->SetEnabled(ButtonEnabled());
    AdjustHeight();
    FValidation->AttachTo(this);
}

void TO32CustomFlexEdit::Loaded() {
    TO32CustomEdit::Loaded();
    // The glyph is handed to the button after loading, once the streamed bitmap is in place.
    FButton->SetGlyph(ButtonGlyph());
}

void TO32CustomFlexEdit::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    ReCreate();
}

void TO32CustomFlexEdit::ReCreate() {
    // During an update or creation the window is not recreated. Setters that change the window
    // style call this.
    if (FUpdateCount > 0 || FCreatingEdit) return;
    RecreateWnd();
}

TBitmap* TO32CustomFlexEdit::ButtonGlyph() {
    // The bitmap is created again on demand if it is missing, so callers always get a non-null
    // bitmap.
    if (!FButtonGlyph) FButtonGlyph = std::make_unique<TBitmap>();
    return FButtonGlyph.get();
}

void TO32CustomFlexEdit::SetButtonGlyph(TBitmap* Value) {
    // The bitmap is copied into the edit's own bitmap. The layout is redone because the button's
    // width depends on the glyph's width.
    ButtonGlyph()->Assign(Value);
    FButton->SetGlyph(FButtonGlyph.get());
    LayoutButton();
}

void TO32CustomFlexEdit::SetShowButton(bool Value) {
    if (FShowButton == Value) return;
    FShowButton = Value;
    LayoutButton();
}

void TO32CustomFlexEdit::SetWantReturns(bool Value) {
    if (FWantReturns == Value) return;
    FWantReturns = Value;
    ReCreate();
}

void TO32CustomFlexEdit::SetWantTabs(bool Value) {
    if (FWantTabs == Value) return;
    FWantTabs = Value;
    ReCreate();
}

void TO32CustomFlexEdit::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    ReCreate();
}

void TO32CustomFlexEdit::SetPasswordChar(char Value) {
    if (FPasswordChar == Value) return;
    // Was records whether the old character masked the text; only a switch between masked and
    // unmasked changes the window style.
    bool Was = FPasswordChar != '\0';
    FPasswordChar = Value;
    if (Was != (Value != '\0')) {
        // The window changes kind: a multi-line text must become one line first.
        if (Value != '\0') SetTextBuf(Text());
        ReCreate();
    } else if (HandleAllocated()) {
        // Replacing one mask character with another only needs the new character and a repaint.
        SendMessageA(FHandle, EM_SETPASSWORDCHAR, static_cast<unsigned char>(Value), 0);
        Invalidate();
    }
}

void TO32CustomFlexEdit::SetReadOnly(bool Value) {
    TCustomEdit::SetReadOnly(Value);
    // The button's enabled state is updated together with the read-only state.
    FButton->SetEnabled(ButtonEnabled());
}

void TO32CustomFlexEdit::MaxLinesChanged(int Value) {
    FMaxLines = Value;
    if (!FStrings) return;   // still being made
    // Reducing the capacity deletes lines from the end. Example: with "a\r\nb\r\nc" and a maximum
    // of 2, the text becomes "a\r\nb". Trailing breaks are then trimmed and the text is set again.
    FStrings->SetCapacity(Value);
    std::string S = Text();
    while (!S.empty() && IsLineBreak(S.back())) S.pop_back();
    SetTextBuf(S);
}

// ---- Height and line counts

void TO32CustomFlexEdit::AdjustHeight() {
    // Nothing is measured until the window exists and no creation or update is in progress.
    if (FCreatingEdit || FUpdateCount > 0 || !HandleAllocated()) return;
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font()->Handle());
    TEXTMETRICA Metrics{};
    GetTextMetricsA(DC, &Metrics);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    // The line height comes from the font's tmHeight, plus a border allowance. Example: tmHeight
    // 16, SM_CYBORDER 1, Ctl3D, 3 lines gives 16*3+8 = 56. The same case single-line gives 16+8 =
    // 24.
    int Extra = GetSystemMetrics(SM_CYBORDER) * (FCtl3D ? 8 : 6);
    int Lines = MultiLine() ? FCurrentLines : 1;
    // Only the height changes; position and width are kept.
    SetBounds(FLeft, FTop, FWidth, Metrics.tmHeight * Lines + Extra);
    if (FBorders->Active()) PaintBorder();
}

void TO32CustomFlexEdit::SetLineCount(int Value) {
    // Single-line edits keep one line, and an unchanged count is skipped.
    if (!MultiLine() || Value == FCurrentLines) return;
    FCurrentLines = Value;
    AdjustHeight();
    // After resizing, the caret is scrolled back into view, which matters when the edit shrinks.
    if (HandleAllocated()) SendMessageA(FHandle, EM_SCROLLCARET, 0, 0);
}

// ---- Button

void TO32CustomFlexEdit::LayoutButton() {
    if (!FButton || !HandleAllocated()) return;
    if (!FShowButton) {
        // A hidden button gets zero size and the right margin is reset to 0.
        FButton->SetBounds(0, 0, 0, 0);
        SendMessageA(FHandle, EM_SETMARGINS, EC_RIGHTMARGIN, 0);
        return;
    }
    int W = GetSystemMetrics(SM_CXVSCROLL);
    // The button is as wide as a vertical scroll bar, widened when the glyph needs more. Example:
    // a scroll bar width of 17 and a glyph 20 wide gives 20 > 13, so W = 24.
    if (FButtonGlyph && !FButtonGlyph->Empty() && FButtonGlyph->Width() > W - 4) W = FButtonGlyph->Width() + 4;
    int CH = ClientHeight();
    // The position allows for the border: flush with no border, 4 pixels in with Ctl3D, and 1
    // pixel inset on every side for a flat border.
    if (FBorderStyle == bsNone) FButton->SetBounds(FWidth - W, 0, W, CH);
    else if (FCtl3D) FButton->SetBounds(FWidth - W - 4, 0, W, CH);
    else FButton->SetBounds(FWidth - W - 1, 1, W, CH - 2);
    // The text stops short of the button.
    SendMessageA(FHandle, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, W + 2));
}

void TO32CustomFlexEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TO32CustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The button's layout follows every resize, except during window creation.
    if (HandleAllocated() && !FCreatingEdit) LayoutButton();
}

void TO32CustomFlexEdit::DoOnButtonClick() {
    if (!OnButtonClick) return;
    // The point handed to the handler is the control's lower-left corner, or its lower-right with
    // paRight, in parent coordinates. Example: Left 10, Width 185, Top 20, Height 24 with paRight
    // gives (195, 44).
    TPoint P{FPopupAnchor == paRight ? FLeft + FWidth : FLeft, FTop + FHeight};
    OnButtonClick(this, P);
}

// ---- Text

std::string TO32CustomFlexEdit::RemoveLineBreaks(const std::string& Value) const {
    std::string S = Value;
    // The scan runs backwards over 1-based positions, so insertions and deletions never move
    // characters that are still to be checked. Example: "ab\r\ncd" loses '\n' without a space
    // because '\r' is before it; '\r' then goes and a space is added between 'b' and 'c', giving
    // "ab cd".
    for (Integer I = Length(S); I >= 1; --I) {
        if (!IsLineBreak(S[static_cast<size_t>(I - 1)])) continue;
        rtl::Delete(S, I, 1);
        // The start and the end of the text count as non-blank characters.
        char Before = I > 1 ? S[static_cast<size_t>(I - 2)] : 'x';
        char At = I <= Length(S) ? S[static_cast<size_t>(I - 1)] : 'x';
        // No space is added next to an existing space, so "a \r\nb" becomes "a b".
        if (Before != ' ' && !IsLineBreak(Before) && At != ' ') rtl::Insert(" ", S, I);
    }
    return S;
}

void TO32CustomFlexEdit::SetTextBuf(const std::string& Value) {
    // Single-line edits never hold breaks. With a window, the text goes through the line list;
    // without one, it goes to the base class.
    std::string S = MultiLine() ? Value : RemoveLineBreaks(Value);
    if (HandleAllocated()) FStrings->SetText(S);
    else TO32CustomEdit::SetTextBuf(S);
    if (FBorders->Active()) PaintBorder();
}

void TO32CustomFlexEdit::PasteText() {
    // Only single-line edits paste here, through WM_PASTE. If the clipboard cannot be opened, or
    // holds no text, nothing happens.
    if (!OpenClipboard(FHandle)) return;
    std::string Clip;
    if (HANDLE H = GetClipboardData(CF_TEXT)) {
        if (auto* P = static_cast<const char*>(GlobalLock(H))) {
            Clip = P;
            GlobalUnlock(H);
        }
    }
    CloseClipboard();
    if (Clip.empty()) return;
    std::string S = RemoveLineBreaks(Clip);
    // TRUE lets the paste be undone.
    SendMessageA(FHandle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(S.c_str()));
}

void TO32CustomFlexEdit::Change() {
    // Whatever brought a line break into a single-line edit, it goes again at once.
    if (!MultiLine() && !FCleaning && HandleAllocated()) {
        std::string S = Text();
        if (S.find_first_of("\r\n") != std::string::npos) {
            // FCleaning keeps the WM_SETTEXT below from being cleaned again in WndProc and from
            // starting this cleaning again.
            FCleaning = true;
            DWORD Start = 0, End = 0;
            SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
            std::string Clean = RemoveLineBreaks(S);
            SendMessageA(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Clean.c_str()));
            // The caret goes to the old selection end, clamped to the shorter cleaned text.
            DWORD Pos = std::min<DWORD>(End, static_cast<DWORD>(Clean.size()));
            SendMessageA(FHandle, EM_SETSEL, Pos, Pos);
            FCleaning = false;
            return;   // the WM_SETTEXT above reported the change
        }
    }
    DoOnChange();
}

void TO32CustomFlexEdit::DoOnChange() {
    if (OnChange) OnChange(this);
}

// ---- Validation

bool TO32CustomFlexEdit::Validate() {
    // Text is always valid during an update; the text restored by ValidateAnswer is therefore not
    // checked again.
    if (FUpdateCount > 0) return true;
    TFlexEditValidatorOptions* V = FValidation.get();
    std::string S = Text();
    bool Valid = true;
    switch (V->ValidationType()) {
    case vtNone:
        // Without a check, only required input that is empty fails. FSavedText is not updated on
        // this path.
        return !(V->InputRequired() && S.empty());
    case vtUser:
        if (!S.empty()) {
            // The handler gets Valid by reference and may set it false. FErrorCode is only written
            // when the result is invalid.
            if (OnUserValidation) OnUserValidation(this, Valid);
        } else {
            Valid = !V->InputRequired();
        }
        if (!Valid) FErrorCode = 1;
        break;
    case vtValidator:
        if (S.empty()) {
            Valid = !V->InputRequired();
            FErrorCode = Valid ? 0 : 1;
        } else if (V->Mask().empty()) {
            // With an empty mask, any non-empty text passes.
            Valid = true;
            FErrorCode = 0;
        } else if (!V->ValidatorClass()) {
            throw Exception("Error: Unknown validator Class.");
        } else {
            // The validator is freed on both the normal path and the exception path.
            TO32BaseValidator* Validator = CreateValidator(V->ValidatorClass(), this);
            try {
                Validator->SetMask(V->Mask());
                Validator->SetInput(S);
                if (BeforeValidation) BeforeValidation(this);
                Valid = Validator->Valid();
                FErrorCode = Validator->ErrorCode();
                if (AfterValidation) AfterValidation(this);
            } catch (...) {
                Validator->Free();
                throw;
            }
            Validator->Free();
        }
        break;
    }
    // The last valid text becomes the point that RestoreText goes back to.
    if (Valid) FSavedText = S;
    else if (V->BeepOnError()) ::MessageBeep(0);
    return Valid;
}

// Returns 0 for valid input. Otherwise it returns the error code, or 1 when the code is 0.
Integer TO32CustomFlexEdit::ValidateAnswer() {
    try {
        if (Validate()) return 0;
    } catch (const Exception& E) {
        // Raised inside a message hook it would come back with every repaint: report it
        // once for these settings and count the input as invalid.
        if (!FValidation->UnknownClassReported()) {
            FValidation->SetUnknownClassReported(true);
            UserValidationError(E.Message());
        }
        return 1;
    }
    if (OnValidationError) OnValidationError(this, static_cast<Word>(FErrorCode), "Invalid input");
    // A failure always answers non-zero, whatever code the check left.
    Integer Answer = FErrorCode != 0 ? FErrorCode : 1;
    // With veOnChange, invalid text is replaced by the last valid text. Both update counts are
    // raised so that the restore does not start another validation, and they are lowered again
    // even if the restore throws.
    if (FValidation->ValidationEvent() == veOnChange) {
        BeginUpdate();
        FValidation->BeginUpdate();
        try {
            RestoreText();
        } catch (...) {
            FValidation->EndUpdate();
            EndUpdate();
            throw;
        }
        FValidation->EndUpdate();
        EndUpdate();
    }
    return Answer;
}

void TO32CustomFlexEdit::UserValidationError(const std::string& Msg) {
    // Without a handler, the message is shown in a box titled with the application's title.
    if (OnValidationError) OnValidationError(this, 1, Msg);
    else Application->MessageBox(Msg, Application->Title(), MB_OK | MB_ICONERROR);
}

void TO32CustomFlexEdit::RestoreText() {
    if (!HandleAllocated()) return;
    DWORD Start = 0, End = 0;
    SendMessageA(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
    SetTextBuf(FSavedText);
    Repaint();
    DoOnChange();
    // The caret returns to the old selection start, clamped to the restored text.
    DWORD Pos = std::min<DWORD>(Start, static_cast<DWORD>(FSavedText.size()));
    SendMessageA(FHandle, EM_SETSEL, Pos, Pos);
}

// ---- Painting

void TO32CustomFlexEdit::PaintUnfocused(TMessage& M) {
    PAINTSTRUCT PS;
    HDC DC = BeginPaint(FHandle, &PS);
    RECT R;
    GetClientRect(FHandle, &R);
    // The area under the button is neither filled nor drawn into.
    if (FShowButton) R.right -= FButton->Width();
    HBRUSH B = CreateSolidBrush(ColorToRGB(FColor));
    FillRect(DC, &R, B);
    DeleteObject(B);
    std::string S = Text();
    if (FPasswordChar != '\0') S.assign(S.size(), FPasswordChar);   // never the text itself
    HGDIOBJ OldFont = SelectObject(DC, Font()->Handle());
    SetTextColor(DC, ColorToRGB(FEnabled ? Font()->Color() : clGrayText));
    SetBkMode(DC, TRANSPARENT);
    SIZE Size{};
    GetTextExtentPoint32A(DC, S.c_str(), static_cast<int>(S.size()), &Size);
    // The text is drawn 2 pixels in from the right edge of the area and 2 from the top, clipped to
    // the area, which gives the right-aligned look while the edit is unfocused.
    ExtTextOutA(DC, R.right - Size.cx - 2, 2, ETO_CLIPPED, &R, S.c_str(), static_cast<UINT>(S.size()), nullptr);
    SelectObject(DC, OldFont);
    EndPaint(FHandle, &PS);
    M.Result = 0;
}

void TO32CustomFlexEdit::PaintBorder() {
    if (!HandleAllocated() || !FBorders->Active()) return;
    // The window DC covers the non-client area, where the border is drawn. The canvas is detached
    // before the DC is released.
    HDC DC = GetWindowDC(FHandle);
    TCanvas C;
    C.SetHandle(DC);
    FBorders->PaintBorders(&C, FColor, FWidth, FHeight);
    C.SetHandle(nullptr);
    ReleaseDC(FHandle, DC);
}

// ---- Messages

void TO32CustomFlexEdit::WndProc(TMessage& M) {
    switch (M.Msg) {
    case OM_RECREATEWND:
        // A recreate request is dropped while an update is in progress.
        if (FUpdateCount == 0) RecreateWnd();
        return;
    case OM_VALIDATE:
        M.Result = ValidateAnswer();
        return;
    case OM_ISATTACHED:
        M.Result = 0;
        return;
    case WM_CHAR:
        if (M.WParam == '\r' || M.WParam == '\n') {
            // Return (and Ctrl+Enter, a line feed) only where lines may be added.
            if (!(MultiLine() && FWantReturns && FStrings->Count() < FMaxLines)) return;
        }
        break;
    case WM_PASTE:
        if (!MultiLine() && HandleAllocated()) {
            PasteText();
            return;
        }
        break;
    case WM_GETDLGCODE:
        TO32CustomEdit::WndProc(M);
        // Tab and all-keys are requested from the dialog manager only according to WantTabs and
        // WantReturns, whatever the base class returned.
        if (FWantTabs) M.Result |= DLGC_WANTTAB;
        else M.Result &= ~DLGC_WANTTAB;
        if (!FWantReturns) M.Result &= ~DLGC_WANTALLKEYS;
        else if (MultiLine()) M.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_SETTEXT:
        // A multi-line window reports no change for a set text: clean it on its way in.
        if (!MultiLine() && M.LParam && !FCleaning) {
            std::string S = reinterpret_cast<const char*>(M.LParam);
            if (S.find_first_of("\r\n") != std::string::npos) {
                std::string Clean = RemoveLineBreaks(S);
                // Clean is still alive while the base class handles the message, so the replaced
                // pointer stays valid.
                M.LParam = reinterpret_cast<LPARAM>(Clean.c_str());
                TO32CustomEdit::WndProc(M);
                return;
            }
        }
        break;
    case WM_PAINT:
        // The custom unfocused paint is used only for right-aligned text and only when the message
        // carries no DC.
        if (!Focused() && FAlignment == taRightJustify && M.WParam == 0) {
            PaintUnfocused(M);
            return;
        }
        break;
    case WM_NCPAINT:
        TO32CustomEdit::WndProc(M);
        if (FBorders->Active()) {
            PaintBorder();
            M.Result = 0;
        }
        return;
    case CM_ENTER:
        TO32CustomEdit::WndProc(M);
        if (FEnabled && MultiLine()) SetLineCount(FEditLines->FocusedLines());
        // Entering the edit records its text as the point to restore to.
        FSavedText = Text();
        return;
    case CM_EXIT:
        TO32CustomEdit::WndProc(M);
        if (FEnabled && MultiLine())
            SetLineCount(FMouseInside ? FEditLines->MouseOverLines() : FEditLines->DefaultLines());
        return;
    case CM_MOUSEENTER:
        TO32CustomEdit::WndProc(M);
        // Hovering grows the edit only when it is unfocused; a focused edit keeps its focused
        // count.
        if (FEnabled && MultiLine() && !FMouseInside && !Focused()) SetLineCount(FEditLines->MouseOverLines());
        FMouseInside = true;
        return;
    case CM_MOUSELEAVE:
        TO32CustomEdit::WndProc(M);
        // While the button has focus, the line count and the mouse-inside flag are kept as they
        // are.
        if (!FButton->Focused()) {
            if (FEnabled && FMouseInside && MultiLine())
                SetLineCount(Focused() ? FEditLines->FocusedLines() : FEditLines->DefaultLines());
            FMouseInside = false;
        }
        return;
    case CM_FONTCHANGED:
        TO32CustomEdit::WndProc(M);
        // A new font changes tmHeight, so the height is recomputed.
        AdjustHeight();
        return;
    case CM_COLORCHANGED:
        // The border's erase colour is the control's.
        TO32CustomEdit::WndProc(M);
        if (FBorders->Active()) FBorders->Repaint();
        return;
    default:
        break;
    }
    TO32CustomEdit::WndProc(M);
}

// The line counts are registered for streaming by name, with a getter and setter for each.
static const auto PublishedEditLines = TPublished<TO32EditLines, TPersistent>("TO32EditLines")
    .Int("DefaultLines", &TO32EditLines::DefaultLines, &TO32EditLines::SetDefaultLines)
    .Int("FocusedLines", &TO32EditLines::FocusedLines, &TO32EditLines::SetFocusedLines)
    .Int("MaxLines", &TO32EditLines::MaxLines, &TO32EditLines::SetMaxLines)
    .Int("MouseOverLines", &TO32EditLines::MouseOverLines, &TO32EditLines::SetMouseOverLines);

// Object properties registered with a null setter can only be read. Enum names are listed in value
// order.
static const auto PublishedFlexEdit = TPublished<TO32FlexEdit, TCustomEdit>("TO32FlexEdit")
    .Str("About", &TO32FlexEdit::About, &TO32FlexEdit::SetAbout)
    .Enum("Alignment", &TO32FlexEdit::Alignment, &TO32FlexEdit::SetAlignment,
          {"taLeftJustify", "taRightJustify", "taCenter"})
    .Obj("Borders", &TO32FlexEdit::Borders, nullptr)
    .Obj("ButtonGlyph", &TO32FlexEdit::ButtonGlyph, &TO32FlexEdit::SetButtonGlyph)
    .Obj("EditLines", &TO32FlexEdit::EditLines, nullptr)
    .Obj("EfColors", &TO32FlexEdit::EfColors, nullptr)
    .Obj("LabelInfo", &TO32FlexEdit::LabelInfo, nullptr)
    .Enum("PopupAnchor", &TO32FlexEdit::PopupAnchor, &TO32FlexEdit::SetPopupAnchor, {"paLeft", "paRight"})
    .Bool("ShowButton", &TO32FlexEdit::ShowButton, &TO32FlexEdit::SetShowButton)
    .Obj("Validation", &TO32FlexEdit::Validation, nullptr)
    .Bool("WantReturns", &TO32FlexEdit::WantReturns, &TO32FlexEdit::SetWantReturns)
    .Bool("WantTabs", &TO32FlexEdit::WantTabs, &TO32FlexEdit::SetWantTabs)
    .Bool("WordWrap", &TO32FlexEdit::WordWrap, &TO32FlexEdit::SetWordWrap)
    .Event("OnButtonClick", "TFEButtonClickEvent")
    .Event("OnUserValidation", "TFEUserValidationEvent")
    .Event("OnValidationError", "TFEValidationErrorEvent")
    .Event("BeforeValidation")
    .Event("AfterValidation");

} // namespace widgets
