// widgets/win/combobox.cpp — the combo box.
#include "widgets/win/combobox.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "widgets/win/controller.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// Every combo box's key-delay one-shots live in this one pool, so FTimer holds a handle into it
// and the same handle space is shared with all other users of the default controller.
TOvcTimerPool* ProgramTimerPool() { return DefaultController()->TimerPool(); }

// ---------------------------------------------------------------------------
// TOvcMRUList, TOvcHTColors
// ---------------------------------------------------------------------------

TOvcMRUList::TOvcMRUList() = default;

// An existing entry keeps its object and just moves to the front, so the count is unchanged and no
// trimming is needed; for example ["c","b","a"] with MaxItems 3 and a new "d" becomes
// ["d","c","b","a"], which Shrink cuts to ["d","c","b"].
void TOvcMRUList::NewItem(const std::string& S, TObject* Obj) {
    Integer Index = FItems.IndexOf(S);
    if (Index >= 0) {
        FItems.Move(Index, 0);
    } else {
        FItems.InsertObject(0, S, Obj);
        Shrink();
    }
}

// A negative maximum counts as 0, which empties the list; lowering the maximum trims at once.
void TOvcMRUList::SetMaxItems(int Value) {
    FMaxItems = std::max(Value, 0);
    Shrink();
}

// Deletes from the end, so the oldest entries go first.
void TOvcMRUList::Shrink() {
    while (FItems.Count() > FMaxItems) FItems.Delete(FItems.Count() - 1);
}

// Only another TOvcHTColors is copied field by field; any other source is left to the base class's
// Assign.
void TOvcHTColors::Assign(TPersistent* Source) {
    if (auto* C = dynamic_cast<TOvcHTColors*>(Source)) {
        FHighlight = C->FHighlight;
        FShadow = C->FShadow;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TOvcBaseComboBox
// ---------------------------------------------------------------------------

TOvcBaseComboBox::TOvcBaseComboBox(TComponent* AOwner) : TCustomComboBox(AOwner), FLabel(this) {
    // The inherited style is kept in step with the default ocsDropDown, and the item height starts
    // from the current font's metrics.
    FStyle = csDropDown;
    FItemHeight = FontItemHeight();
    // Any change to one of the four borders comes back here, so border edits reconfigure the
    // frame.
    FBorders.OnChange = [this](TObject*) { BordersChanged(); };
}

void TOvcBaseComboBox::BordersChanged() {
    // Set while SetHotTrackBorder disables all four sides, so that those four changes do not each
    // recreate the window and switch hot tracking back.
    if (FSettingBorders) return;
    bool Any = FBorders.LeftBorder()->Enabled() || FBorders.RightBorder()->Enabled() ||
               FBorders.TopBorder()->Enabled() || FBorders.BottomBorder()->Enabled();
    // With no sides drawn, the system's sunken edge returns; with any side drawn, the edge is
    // dropped and hot tracking is on but the lit frame is off, so PaintHotTrack never paints over
    // the lines.
    if (!Any) {
        SetCtl3D(true);
        FHotTrack = false;
        FHotTrackBorder = false;
    } else {
        FHotTrackBorder = false;
        FHotTrack = true;
        SetCtl3D(false);
    }
    // Ctl3D only takes effect through WS_EX_CLIENTEDGE in CreateParams, so the window must be
    // built again.
    RecreateWnd();
}

void TOvcBaseComboBox::PaintBorders() {
    // Drawing uses the whole window DC, so the lines sit over the non-client edge, after the
    // system's own painting in WndProc.
    HDC DC = GetWindowDC(FHandle);
    RECT R;
    GetWindowRect(FHandle, &R);
    int W = R.right - R.left, H = R.bottom - R.top;
    auto Side = [&](TOvcBorder* B, int X1, int Y1, int X2, int Y2) {
        if (!B->Enabled()) return;
        // Indexed by the numeric value of the pen style; anything outside 0..6 falls back to a
        // solid pen.
        static const int Styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        int Style = static_cast<int>(B->PenStyle());
        HPEN Pen = CreatePen(Style >= 0 && Style < 7 ? Styles[Style] : PS_SOLID, B->PenWidth(), ColorToRGB(B->PenColor()));
        HGDIOBJ Old = SelectObject(DC, Pen);
        MoveToEx(DC, X1, Y1, nullptr);
        LineTo(DC, X2, Y2);
        SelectObject(DC, Old);
        DeleteObject(Pen);
    };
    // Each line runs inside its edge: a pen of width w is centred w/2 inward.
    Side(FBorders.LeftBorder(), FBorders.LeftBorder()->PenWidth() / 2, 0, FBorders.LeftBorder()->PenWidth() / 2, H);
    Side(FBorders.TopBorder(), 0, FBorders.TopBorder()->PenWidth() / 2, W, FBorders.TopBorder()->PenWidth() / 2);
    // The right and bottom edges are at W-1 and H-1; for example W=100 and pen width 2 put the
    // right line at x=98, covering 97..98 and leaving no pixel outside the window.
    Side(FBorders.RightBorder(), W - 1 - FBorders.RightBorder()->PenWidth() / 2, 0,
         W - 1 - FBorders.RightBorder()->PenWidth() / 2, H);
    Side(FBorders.BottomBorder(), 0, H - 1 - FBorders.BottomBorder()->PenWidth() / 2, W,
         H - 1 - FBorders.BottomBorder()->PenWidth() / 2);
    ReleaseDC(FHandle, DC);
}

TOvcBaseComboBox::~TOvcBaseComboBox() {
    // Removing the pending one-shot first keeps its callback, which captures this, from running
    // after the box is gone.
    if (FTimer != -1) ProgramTimerPool()->Remove(FTimer);
    FTimer = -1;
    DrainPrivateMessages(this);
}

void TOvcBaseComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomComboBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Posted rather than sent so the label is placed after the move is complete; OM_POSITIONLABEL
    // falls through to the default branch of WndProc, where FLabel gets it.
    if (HandleAllocated()) PostMessageA(FHandle, OM_POSITIONLABEL, 0, 0);
}

void TOvcBaseComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    // The label host sees every notification too.
    FLabel.Notification(AComponent, Operation);
}

// The font's height - 1, as the text metrics give it.
int TOvcBaseComboBox::FontItemHeight() {
    // Measured on the screen DC with the control's font selected, so it works before the window
    // exists; for example tmHeight 16 gives 15.
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, Font()->Handle());
    TEXTMETRICA TM{};
    GetTextMetricsA(DC, &TM);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return TM.tmHeight - 1;
}

void TOvcBaseComboBox::CreateParams(TCreateParams& P) {
    TCustomComboBox::CreateParams(P);
    // All list-style bits from the base are cleared so exactly one style is set below;
    // CBS_OWNERDRAWVARIABLE lets the last MRU item be taller than the rest.
    P.Style &= ~static_cast<DWORD>(CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED);
    P.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | CBS_OWNERDRAWVARIABLE;
    P.Style |= FOvcStyle == ocsDropDown ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
    if (FCtl3D) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TOvcBaseComboBox::CreateWnd() {
    TCustomComboBox::CreateWnd();
    // An index of -1 sets the height of the selection field; every list item then uses
    // MeasureItem.
    SendMessageA(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), FItemHeight);
    if (FMRUSection > 0)
        SendMessageA(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(FMRUSection - 1), FItemHeight + 3);
    // -1 leaves the system's drop-down width.
    if (FDroppedWidth != -1) SendMessageA(FHandle, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(FDroppedWidth), 0);
}

void TOvcBaseComboBox::DestroyWnd() {
    // A trigger must not search a window that is going.
    if (FTimer != -1) ProgramTimerPool()->Remove(FTimer);
    FTimer = -1;
    DrainPrivateMessages(this);
    TCustomComboBox::DestroyWnd();
}

void TOvcBaseComboBox::Loaded() {
    TCustomComboBox::Loaded();
    // Font properties streamed in during loading can change the metrics, so the height is measured
    // again.
    FItemHeight = FontItemHeight();
}

// Every item reports the same height; the taller MRU separator item is set afterwards by
// CB_SETITEMHEIGHT.
void TOvcBaseComboBox::MeasureItem(int, int& Height) { Height = FItemHeight; }

void TOvcBaseComboBox::SetDroppedWidth(int Value) {
    if (FDroppedWidth == Value) return;
    FDroppedWidth = Value;
    // -1 is stored as is but sent as 0, which restores the system width.
    if (HandleAllocated())
        SendMessageA(FHandle, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(Value == -1 ? 0 : Value), 0);
}

void TOvcBaseComboBox::SetHotTrack(bool Value) {
    if (FHotTrack == Value) return;
    FHotTrack = Value;
    // Only a repaint is needed; the frame is drawn in WndProc on WM_PAINT and WM_NCPAINT.
    Invalidate();
}

void TOvcBaseComboBox::SetHotTrackBorder(bool Value) {
    if (FHotTrackBorder == Value) return;
    FHotTrackBorder = Value;
    // Turning the lit frame off leaves the borders disabled; they are not re-enabled.
    if (Value) {
        // The lit frame replaces the border lines.
        FSettingBorders = true;
        for (TOvcBorder* B : {FBorders.LeftBorder(), FBorders.RightBorder(), FBorders.TopBorder(), FBorders.BottomBorder()})
            B->SetEnabled(false);
        FSettingBorders = false;
    }
    Invalidate();
}

void TOvcBaseComboBox::SetItemHeight(int Value) {
    if (FItemHeight == Value) return;
    FItemHeight = Value;
    // CreateWnd sends the item heights again, so the new value reaches both the field and the MRU
    // separator item.
    RecreateWnd();
}

void TOvcBaseComboBox::SetKeyDelay(int Value) {
    if (Value >= 0) FKeyDelay = Value;
}

void TOvcBaseComboBox::SetMRUListColor(TColor Value) {
    if (FMRUListColor == Value) return;
    FMRUListColor = Value;
    Invalidate();
}

void TOvcBaseComboBox::DeleteMRUSection() {
    // Deletes index 0 once per MRU copy and leaves FMRUSection at 0; the emptiness check lets the
    // count reach 0 even if Items was cleared meanwhile.
    for (; FMRUSection > 0; --FMRUSection)
        if (Items()->Count() > 0) Items()->Delete(0);
}

void TOvcBaseComboBox::SetMRUListCount(int Value) {
    if (Value < 0) Value = 0;
    // While loading or designing only the count is stored; at run time the shown section and the
    // remembered entries are dropped before the new cap applies.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning)) {
        DeleteMRUSection();
        FMRUList.Clear();
        FMRUList.SetMaxItems(Value);
    }
    FMRUListCount = Value;
}

void TOvcBaseComboBox::SetStyle(TOvcComboStyle Value) {
    if (FOvcStyle == Value) return;
    FOvcStyle = Value;
    // The inherited style is kept in step, and the style bits only apply when the window is
    // created.
    FStyle = Value == ocsDropDown ? csDropDown : csDropDownList;
    RecreateWnd();
}

void TOvcBaseComboBox::CloseUp() {
    TCustomComboBox::CloseUp();
    int Index = ItemIndex();
    // No choice or a stale index leaves text and MRU list alone.
    if (Index < 0 || Index >= Items()->Count()) return;
    std::string Entry = Items()->Strings(Index);
    // The chosen text goes to the front even if it was picked from an MRU copy; SelectionChanged
    // below rebuilds the section from the updated list.
    if (FMRUListCount > 0) FMRUList.NewItem(Entry);
    SetText(Entry);
    Change();
    SelectionChanged();
}

void TOvcBaseComboBox::SelectionChanged() {
    std::string Current = Text();
    // Without an MRU section, only an exact match of the text is selected; CB_FINDSTRINGEXACT from
    // -1 searches the whole list and returns CB_ERR (-1) when nothing matches, which clears the
    // selection.
    if (FMRUListCount == 0 && FAutoSearch) {
        if (HandleAllocated())
            SetItemIndex(static_cast<int>(SendMessageA(FHandle, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                       reinterpret_cast<LPARAM>(Current.c_str()))));
    } else {
        // Also taken when MRUListCount is 0 and AutoSearch is off: SetMaxItems(0) empties the
        // list, the section stays empty and only the exact-text search below runs.
        DeleteMRUSection();
        FMRUList.SetMaxItems(FMRUListCount);
        TStringList* MRU = FMRUList.Items();
        // Copies go in newest first at the top; for example an MRU list ["b","a"] over Items
        // ["a","b","c"] gives ["b","a","a","b","c"] and a section of 2.
        for (int I = 0; I < MRU->Count(); ++I) Items()->Insert(I, MRU->Strings(I));
        FMRUSection = MRU->Count();
        if (HandleAllocated()) {
            if (FMRUSection > 0)
                SendMessageA(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(FMRUSection - 1), FItemHeight + 3);
            int Found = -1;
            // The search skips the section, so the selection lands on the real entry, not its
            // copy; with the example above and text "a", Found is 2.
            for (int I = FMRUSection; I < Items()->Count(); ++I)
                if (Items()->Strings(I) == Current) {
                    Found = I;
                    break;
                }
            SetItemIndex(Found);
            // A drop-down box keeps what was typed even when no entry equals it.
            if (Found < 0 && FOvcStyle == ocsDropDown) SetText(Current);
        }
    }
    if (OnSelectionChange) OnSelectionChange(this);
}

void TOvcBaseComboBox::RestartKeyDelay() {
    if (!FAutoSearch) return;
    // Each key cancels the previous one-shot, so only a pause of KeyDelay milliseconds after the
    // last key fires; keys every 200 ms with a 500 ms delay never trigger until typing stops.
    if (FTimer != -1) ProgramTimerPool()->Remove(FTimer);
    FTimer = ProgramTimerPool()->AddOneShot(static_cast<Cardinal>(FKeyDelay),
                                            [this](TObject*, Integer, Cardinal, Integer) { KeyDelayFired(); });
}

void TOvcBaseComboBox::KeyDelayFired() {
    // A one-shot leaves the pool when it fires; its handle may be given to another trigger.
    FTimer = -1;
    // A Backspace since the last search skips one search, so the completion just deleted is not
    // put back.
    if (FBackspacePressed) {
        FBackspacePressed = false;
        return;
    }
    if (HandleAllocated()) Application->Guard(this, [this] { SearchNow(); });
}

void TOvcBaseComboBox::SearchNow() {
    if (!HandleAllocated()) return;
    DWORD SelStart = 0, SelEnd = 0;
    // Read before CB_SETCURSEL, which replaces the edit text and its selection.
    SendMessageA(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&SelStart), reinterpret_cast<LPARAM>(&SelEnd));
    std::string Typed = Text();
    if (Typed.empty()) return;
    // CB_FINDSTRING searches after the given index, so starting at FMRUSection-1 begins at the
    // first entry below the section (with no section, -1 searches the whole list).
    auto Found = SendMessageA(FHandle, CB_FINDSTRING, static_cast<WPARAM>(FMRUSection - 1),
                              reinterpret_cast<LPARAM>(Typed.c_str()));
    // The search wraps to the top of the list, so a hit inside the MRU section means no entry
    // below it matched, and the text is left alone.
    if (Found == CB_ERR || Found < FMRUSection) return;
    SendMessageA(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Found), 0);
    if (FOvcStyle == ocsDropDown) {
        int End = GetWindowTextLengthA(FHandle);
        // For example typed "ap" with the caret at 2 and match "apple": the text becomes "apple"
        // and 2..5 is selected, so "ple" is replaced by the next key.
        SendMessageA(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(SelStart, End));
    }
}

void TOvcBaseComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* C = Canvas();
    // The edit part never takes the MRU colour, even when its item index falls in the section.
    bool InSection = Index >= 0 && Index < FMRUSection && !State.Contains(odComboBoxEdit);
    if (State.Contains(odSelected)) C->Brush()->SetColor(clHighlight);
    else C->Brush()->SetColor(InSection ? FMRUListColor : FColor);
    C->FillRect(Rect);
    if (Index >= 0 && Index < Items()->Count()) {
        std::string S = Items()->Strings(Index);
        RECT R{Rect.Left + 2, Rect.Top, Rect.Right, Rect.Bottom};
        SetBkMode(C->Handle(), TRANSPARENT);
        SelectObject(C->Handle(), C->Font()->Handle());
        // The font's colour is used unless the item is selected.
        SetTextColor(C->Handle(), ColorToRGB(State.Contains(odSelected) ? clHighlightText : C->Font()->Color()));
        DrawTextA(C->Handle(), S.c_str(), static_cast<int>(S.size()), &R, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The line under the MRU section, while the list shows.
    if (InSection && Index == FMRUSection - 1 && DroppedDown() && !State.Contains(odFocused)) {
        C->Brush()->SetColor(clGrayText);
        C->FillRect(TRect{Rect.Left, Rect.Bottom - 3, Rect.Right, Rect.Bottom});
    }
}

// The flat frame: two rectangles in the control's colour and a small arrow while the box is
// neither dropped down, focused nor under the mouse; else a raised 3-D frame in the
// hot-track colours around the system's own drawing.
void TOvcBaseComboBox::PaintHotTrack() {
    HWND W = FHandle;
    RECT R;
    GetWindowRect(W, &R);
    // Window DC coordinates start at 0,0, so the screen rectangle is moved there.
    OffsetRect(&R, -R.left, -R.top);
    HDC DC = GetWindowDC(W);
    bool Hot = DroppedDown() || FHasFocus || FMouseOver;
    // Left and top take the first colour, right and bottom the second; the bottom line ends at
    // left-1 because LineTo leaves out its last pixel, so the bottom-left corner is drawn.
    auto Frame = [&](RECT F, TColor TopLeft, TColor BottomRight) {
        HPEN P1 = CreatePen(PS_SOLID, 1, ColorToRGB(TopLeft));
        HPEN P2 = CreatePen(PS_SOLID, 1, ColorToRGB(BottomRight));
        HGDIOBJ Old = SelectObject(DC, P1);
        MoveToEx(DC, F.left, F.bottom - 1, nullptr);
        LineTo(DC, F.left, F.top);
        LineTo(DC, F.right - 1, F.top);
        SelectObject(DC, P2);
        LineTo(DC, F.right - 1, F.bottom - 1);
        LineTo(DC, F.left - 1, F.bottom - 1);
        SelectObject(DC, Old);
        DeleteObject(P1);
        DeleteObject(P2);
    };
    // Two one-pixel rings in the control colour cover the system's two-pixel edge and make the box
    // look flat.
    if (!Hot) {
        Frame(R, FColor, FColor);
        RECT Inner = R;
        InflateRect(&Inner, -1, -1);
        Frame(Inner, FColor, FColor);
    } else if (FHotTrackBorder) {
        Frame(R, FHotTrackColors.Highlight(), FHotTrackColors.Shadow());
        RECT Inner = R;
        InflateRect(&Inner, -1, -1);
        Frame(Inner, FColor, FColor);
    }
    ReleaseDC(W, DC);
}

void TOvcBaseComboBox::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CN_COMMAND:
        switch (HIWORD(M.WParam)) {
        case CBN_SETFOCUS:
            FHasFocus = true;
            if (FHotTrack) Invalidate();
            break;
        case CBN_KILLFOCUS:
            FHasFocus = false;
            if (FHotTrack) Invalidate();
            break;
        case CBN_DROPDOWN: {
            FDropDownIndex = ItemIndex();
            // The list is as tall as the window was when last sized: make room for
            // DropDownCount items before it shows.
            int Count = std::clamp(Items()->Count(), 1, std::max(DropDownCount(), 1));
            SetWindowPos(FHandle, nullptr, 0, 0, FWidth, FItemHeight * Count + FHeight + 6 + (FMRUSection > 0 ? 3 : 0),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
            break;
        }
        }
        break;
    // The form's focus change (the edit part and the box count as one control).
    case CM_ENTER:
        // Posted so AfterEnter and AfterExit run after the focus change has finished.
        PostMessageA(FHandle, OM_AFTERENTER, 0, 0);
        break;
    case CM_EXIT:
        PostMessageA(FHandle, OM_AFTEREXIT, 0, 0);
        break;
    case OM_AFTERENTER:
        // Handled here completely; the base never sees these private messages.
        if (AfterEnter) AfterEnter(this);
        return;
    case OM_AFTEREXIT:
        if (AfterExit) AfterExit(this);
        return;
    case CN_KEYDOWN:
        // Only marks the press; the timer is still restarted below.
        if (M.WParam == VK_BACK) FBackspacePressed = true;
        if (M.WParam == VK_RETURN) {
            // Return cancels the pending search and searches at once.
            if (FTimer != -1) ProgramTimerPool()->Remove(FTimer);
            FTimer = -1;
            FBackspacePressed = false;
            // Return in an open list chooses the highlighted entry instead.
            if (!DroppedDown()) SearchNow();
        } else if (M.WParam != VK_TAB && M.WParam != VK_SHIFT && M.WParam != VK_CONTROL) {
            // Tab, Shift and Control alone do not restart the delay.
            RestartKeyDelay();
        }
        break;
    case CM_MOUSEENTER:
        FMouseOver = true;
        if (FHotTrack) Invalidate();
        break;
    case CM_MOUSELEAVE:
        FMouseOver = false;
        if (FHotTrack) Invalidate();
        break;
    case WM_MOUSEWHEEL:
        if (OnMouseWheel)
            OnMouseWheel(this, KeysToShiftState(LOWORD(M.WParam)), static_cast<short>(HIWORD(M.WParam)),
                         static_cast<short>(LOWORD(M.LParam)), static_cast<short>(HIWORD(M.LParam)));
        break;
    case WM_PAINT:
    case WM_NCPAINT:
        // The system paints first and the frame and border lines go over it; the hot frame is left
        // out at design time.
        TCustomComboBox::WndProc(M);
        if (FHotTrack && !ComponentState().Contains(csDesigning)) PaintHotTrack();
        PaintBorders();
        return;
    case CM_FONTCHANGED:
        TCustomComboBox::WndProc(M);
        // A new font changes the metrics, and the window is recreated so CreateWnd sends the new
        // heights.
        FItemHeight = FontItemHeight();
        RecreateWnd();
        return;
    case CM_VISIBLECHANGED:
        TCustomComboBox::WndProc(M);
        FLabel.HandleMessage(M);
        return;
    default:
        // Any message the label host takes stops here.
        if (FLabel.HandleMessage(M)) return;
        break;
    }
    TCustomComboBox::WndProc(M);
}

// Borders and LabelInfo have no setter, so they are edited in place; MRUListColor is published as
// an integer.
static const auto PublishedComboBox = TPublished<TOvcComboBox, TWinControl>("TOvcComboBox")
    .Str("About", &TOvcComboBox::About, &TOvcComboBox::SetAbout)
    .Obj("Borders", &TOvcComboBox::Borders, nullptr)
    .Bool("AutoSearch", &TOvcComboBox::AutoSearch, &TOvcComboBox::SetAutoSearch)
    .Int("DroppedWidth", &TOvcComboBox::DroppedWidth, &TOvcComboBox::SetDroppedWidth)
    .Bool("HotTrack", &TOvcComboBox::HotTrack, &TOvcComboBox::SetHotTrack)
    .Bool("HotTrackBorder", &TOvcComboBox::HotTrackBorder, &TOvcComboBox::SetHotTrackBorder)
    .Int("ItemHeight", &TOvcComboBox::ItemHeight, &TOvcComboBox::SetItemHeight)
    .Int("KeyDelay", &TOvcComboBox::KeyDelay, &TOvcComboBox::SetKeyDelay)
    .Int("MRUListColor", &TOvcComboBox::MRUListColor, &TOvcComboBox::SetMRUListColor)
    .Int("MRUListCount", &TOvcComboBox::MRUListCount, &TOvcComboBox::SetMRUListCount)
    .Obj("LabelInfo", &TOvcComboBox::LabelInfo, nullptr)
    .Enum("Style", &TOvcComboBox::Style, &TOvcComboBox::SetStyle, {"ocsDropDown", "ocsDropDownList"})
    .Event("AfterEnter")
    .Event("AfterExit")
    .Event("OnSelectionChange")
    .Event("OnMouseWheel", "TMouseWheelEvent");

} // namespace widgets
