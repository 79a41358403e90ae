// widgets/win/listbox.cpp — the list box.
#include "widgets/win/listbox.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/win/controller.h"

using namespace rtl;
using namespace ui;

namespace widgets {

namespace {

// A DC of the list's window with its font selected, released at the end of the scope.
class TListDC {
public:
    // Selects the control's own font into a DC of its window, so every measurement matches the
    // font the list draws with; the previous object is kept so it can be put back.
    explicit TListDC(TWinControl* Control) : FWnd(Control->Handle()), FDC(GetDC(FWnd)) {
        FOld = SelectObject(FDC, Control->Font()->Handle());
    }
    // Puts the previous object back before the DC is released, in the reverse order of setup.
    ~TListDC() {
        SelectObject(FDC, FOld);
        ReleaseDC(FWnd, FDC);
    }
    HDC DC() const { return FDC; }
    // Width in pixels of S in the selected font. GetTextExtentPoint32 does not expand tabs, so
    // ItemWidth uses it only when there are no tab stops.
    int TextWidth(const std::string& S) const {
        SIZE Size{};
        GetTextExtentPoint32A(FDC, S.c_str(), static_cast<int>(S.size()), &Size);
        return Size.cx;
    }

private:
    HWND FWnd;
    HDC FDC;
    HGDIOBJ FOld;
};

} // namespace

TOvcCustomListBox::TOvcCustomListBox(TComponent* AOwner)
    : TCustomListBox(AOwner), FTabStops(std::make_unique<TStringList>()), FLabel(this) {}

TOvcCustomListBox::~TOvcCustomListBox() { DrainPrivateMessages(this); }

// FController stays null when none is set, and the fallback is looked up again on each call.
TOvcController* TOvcCustomListBox::Controller() const { return FController ? FController : DefaultController(); }

void TOvcCustomListBox::SetController(TOvcController* Value) {
    if (Value == FController) return;
    FController = Value;
    // Asks the controller to report its removal, so Notification can clear the pointer before it
    // dangles.
    if (Value) Value->FreeNotification(this);
}

void TOvcCustomListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomListBox::Notification(AComponent, Operation);
    FLabel.Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FController) FController = nullptr;
    // Only when no controller is set does an inserted controller get adopted; later ones are
    // ignored.
    if (Operation == opInsert && !FController)
        if (auto* C = dynamic_cast<TOvcController*>(AComponent)) SetController(C);
}

void TOvcCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Posted rather than sent, so the label moves after the resize has finished; a window handle
    // is needed to post to.
    if (HandleAllocated()) PostMessageA(FHandle, OM_POSITIONLABEL, 0, 0);
}

void TOvcCustomListBox::CreateParams(TCreateParams& P) {
    TCustomListBox::CreateParams(P);
    // With this style the control expands tabs in items to the stops set by LB_SETTABSTOPS.
    P.Style |= LBS_USETABSTOPS;
    // The scroll bar style is fixed at window creation, which is why SetHorizontalScroll
    // re-creates the window.
    if (FHorizontalScroll) P.Style |= WS_HSCROLL;
}

void TOvcCustomListBox::CreateWnd() {
    // The form's first controller, when the list has none (else the default one serves).
    if (!FController && !ComponentState().Contains(csLoading))
        if (TOvcController* C = FindController(FindParentForm(this))) SetController(C);
    TCustomListBox::CreateWnd();
    // Runs after the window exists, because LB_SETTABSTOPS needs the handle and a re-created
    // window starts without stops.
    SetTabStopsInternal();
}

// Capped at MaxListTabStops so the two fixed-size arrays are never overrun.
int TOvcCustomListBox::TabStopCount() const { return std::min(FTabStops->Count(), MaxListTabStops); }

// Tab stops are kept in characters of the list's own font; the control wants dialog units.
void TOvcCustomListBox::SetTabStopsInternal() {
    if (!HandleAllocated()) return;
    // The horizontal dialog base unit; LB_SETTABSTOPS takes dialog units, four of which make one
    // base unit.
    int Base = LOWORD(GetDialogBaseUnits());
    const std::string Alphabet = GetMessageText(30281);
    int Average;
    {
        TListDC DC(this);
        // Average pixel width of one character of the measured text; integer division truncates.
        Average = DC.TextWidth(Alphabet) / Length(Alphabet);
    }
    int Count = TabStopCount();
    for (int I = 0; I < Count; ++I) {
        FTabStopPixels[static_cast<size_t>(I)] = StrToInt(FTabStops->Strings(I)) * Average;
        // Example: entry "10" with Average 7 gives 70 pixels; with Base 8 that is 70 * 4 / 8 = 35
        // dialog units.
        FTabStopDlgUnits[static_cast<size_t>(I)] = FTabStopPixels[static_cast<size_t>(I)] * 4 / Base;
    }
    if (Count > 0)
        SendMessageA(FHandle, LB_SETTABSTOPS, static_cast<WPARAM>(Count), reinterpret_cast<LPARAM>(FTabStopDlgUnits.data()));
    else
        SendMessageA(FHandle, LB_SETTABSTOPS, 0, 0);
    // Tab stops change item widths, so the scroll extent is measured again.
    ResetHorizontalExtent();
}

void TOvcCustomListBox::SetTabStops(TStrings* Value) {
    if (Value)
        for (int I = 0; I < Value->Count(); ++I) StrToInt(Value->Strings(I));   // raises before anything changes
    if (Value) FTabStops->Assign(Value);
    else FTabStops->Clear();
    SetTabStopsInternal();
    Invalidate();
    // Fired only after the window and stored stops are both updated.
    if (OnTabStopsChange) OnTabStopsChange(this);
}

void TOvcCustomListBox::SetHorizontalScroll(bool Value) {
    if (FHorizontalScroll == Value) return;
    FHorizontalScroll = Value;
    // While loading, the window is created later with the final value, so no re-creation is
    // needed.
    if (!ComponentState().Contains(csLoading)) RecreateWnd();
}

int TOvcCustomListBox::ItemWidth(const std::string& Item) {
    TListDC DC(this);
    int Count = TabStopCount();
    if (Count > 0)
        return LOWORD(GetTabbedTextExtentA(DC.DC(), Item.c_str(), static_cast<int>(Item.size()), Count,
                                           FTabStopPixels.data()));
    return DC.TextWidth(Item);
}

void TOvcCustomListBox::ResetHorizontalExtent() {
    if (!FHorizontalScroll || !HandleAllocated()) return;
    int Widest = 0;
    for (int I = 0; I < Items()->Count(); ++I) Widest = std::max(Widest, ItemWidth(Items()->Strings(I)));
    // Five pixels of margin past the widest item; a widest width of 120 gives an extent of 125.
    SendMessageA(FHandle, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(Widest + 5), 0);
}

void TOvcCustomListBox::WndProc(TMessage& M) {
    switch (M.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        TCustomListBox::WndProc(M);
        // A newly added item may be the widest, so the extent is measured again after the base has
        // stored it.
        if (FHorizontalScroll) ResetHorizontalExtent();
        return;
    case CM_FONTCHANGED:
        TCustomListBox::WndProc(M);
        // A new font changes the average character width, so the stops are converted again.
        SetTabStopsInternal();
        return;
    case CM_VISIBLECHANGED:
        TCustomListBox::WndProc(M);
        // The base handles the change first; the label then follows, and its result is not needed
        // here.
        FLabel.HandleMessage(M);
        return;
    default:
        // The label sees every other message first; one it handles never reaches the list.
        if (FLabel.HandleMessage(M)) return;
        TCustomListBox::WndProc(M);
    }
}

// LabelInfo is published with no setter, so it is edited through the object it returns.
static const auto PublishedListBox = TPublished<TOvcListBox, TWinControl>("TOvcListBox")
    .Str("About", &TOvcListBox::About, &TOvcListBox::SetAbout)
    .Bool("HorizontalScroll", &TOvcListBox::HorizontalScroll, &TOvcListBox::SetHorizontalScroll)
    .Obj("LabelInfo", &TOvcListBox::LabelInfo, nullptr)
    .Obj("TabStops", &TOvcListBox::TabStops, &TOvcListBox::SetTabStops)
    .Event("OnTabStopsChange");

} // namespace widgets
