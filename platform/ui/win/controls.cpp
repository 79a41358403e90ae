// ui/win/controls.cpp — TControl, TWinControl, TGraphicControl, TCustomControl,
// the shared window procedure and the control canvas.
#include "rtl/typinfo.h"
#include "ui/win/controls.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "rtl/sysutils.h"
#include "ui/win/actnlist.h"
#include "ui/win/forms.h"
#include "ui/win/menus.h"

namespace ui {

namespace {

// Maps each window handle to the control that owns it; CreateWindowHandle and StdWndProc add
// entries, and WM_NCDESTROY and DestroyWindowHandle remove them, so a handle never stays bound
// after its window is gone.
std::unordered_map<HWND, TWinControl*>& WindowMap() {
    // Never destroyed: windows of forms freed at program exit still look here.
    static auto* M = new std::unordered_map<HWND, TWinControl*>;
    return *M;
}

// The control whose window is being created: the first message binds it.
thread_local TWinControl* CreationControl = nullptr;

// Original window procedures of the system classes we build on, by our class name.
std::map<std::string, WNDPROC>& SubClassProcs() {
    // Filled by CreateWnd with one entry for each class name it registers, so each class is
    // registered once and later windows of that class reuse the stored original procedure.
    static auto* M = new std::map<std::string, WNDPROC>;
    return *M;
}

// The class name CreateParams gives by default; it is registered with DefWindowProcA as its
// original procedure, which is how WndProc tells own-class windows from native controls.
const char* const OwnClassName = "TarnixWindow";

} // namespace

// GetModuleHandleA(nullptr) gives the module of the running executable, used as the instance for
// every class and window made here.
HINSTANCE MainInstance() { return GetModuleHandleA(nullptr); }

// Turns the MK_ flags a mouse message carries in WParam into a shift state; Alt has no MK_ flag,
// so its state is read with GetKeyState, where a negative value means the key is down.
TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState S;
    if (Keys & MK_SHIFT) S += ssShift;
    if (Keys & MK_CONTROL) S += ssCtrl;
    if (Keys & MK_LBUTTON) S += ssLeft;
    if (Keys & MK_RBUTTON) S += ssRight;
    if (Keys & MK_MBUTTON) S += ssMiddle;
    if (GetKeyState(VK_MENU) < 0) S += ssAlt;
    return S;
}

// For keyboard messages, which carry no modifier flags: only Shift, Ctrl and Alt are read, each
// from GetKeyState.
TShiftState KeyboardStateToShiftState() {
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0) S += ssShift;
    if (GetKeyState(VK_CONTROL) < 0) S += ssCtrl;
    if (GetKeyState(VK_MENU) < 0) S += ssAlt;
    return S;
}

// Only the first single ampersand counts, and the match ignores case. "Fish && &Chips" with 'c':
// the "&&" at index 5 is skipped, the '&' at 8 is followed by 'C', so the result is true. A
// trailing '&' is never tested.
bool IsAccel(char Ch, const std::string& Caption) {
    for (std::size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != '&') continue;
        if (Caption[I + 1] == '&') { ++I; continue; }
        return std::toupper(static_cast<unsigned char>(Caption[I + 1])) == std::toupper(static_cast<unsigned char>(Ch));
    }
    return false;
}

// "&&" becomes a single '&', and "&x" drops the ampersand and keeps the letter. "Save && E&xit"
// gives "Save & Exit"; a lone '&' at the end is dropped.
std::string StripHotkey(const std::string& Text) {
    std::string R;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '&') {
            if (I + 1 < Text.size() && Text[I + 1] == '&') R += '&';
            ++I;
            if (I < Text.size() && Text[I] != '&') R += Text[I];
            continue;
        }
        R += Text[I];
    }
    return R;
}

// Splits on the first '|': "Open|Open a file" gives "Open"; a hint with no '|' is returned whole.
std::string GetShortHint(const std::string& Hint) {
    auto P = Hint.find('|');
    return P == std::string::npos ? Hint : Hint.substr(0, P);
}

// The part after the first '|': "Open|Open a file" gives "Open a file"; with no '|' the whole hint
// serves as both parts.
std::string GetLongHint(const std::string& Hint) {
    auto P = Hint.find('|');
    return P == std::string::npos ? Hint : Hint.substr(P + 1);
}

// ---- Mouse capture ---------------------------------------------------------------------------
void SetCaptureControl(TControl* Control) {
    // With nullptr, the windowed control that holds the capture forgets its graphic capture target
    // before the capture is released.
    if (!Control) {
        if (TWinControl* W = TWinControl::FindControl(GetCapture())) W->FCaptureControl = nullptr;
        ReleaseCapture();
        return;
    }
    // A windowed control captures the mouse for its own window.
    if (auto* W = dynamic_cast<TWinControl*>(Control)) {
        SetCapture(W->Handle());
        return;
    }
    // A graphic control has no window, so its parent captures the mouse and WMMouse then sends
    // each mouse message to FCaptureControl; without a parent nothing is captured.
    if (TWinControl* P = Control->Parent()) {
        P->FCaptureControl = Control;
        SetCapture(P->Handle());
    }
}

TControl* GetCaptureControl() {
    TWinControl* W = TWinControl::FindControl(GetCapture());
    if (!W) return nullptr;
    // Returns the graphic control the capture is routed to if there is one, else the windowed
    // control itself; nullptr when no bound window holds the capture.
    return W->FCaptureControl ? W->FCaptureControl : W;
}

// Starts at the window under the screen point and walks up the parents, so a native inner window
// not bound in WindowMap resolves to the nearest control that owns one.
TWinControl* FindControlAtPos(TPoint Pos) {
    HWND Wnd = WindowFromPoint(POINT{Pos.X, Pos.Y});
    while (Wnd) {
        if (TWinControl* C = TWinControl::FindControl(Wnd)) return C;
        Wnd = GetParent(Wnd);
    }
    return nullptr;
}

// ---- Hint window ----------------------------------------------------------------------------
namespace {
// One tooltip window for the whole program, created on the first ActivateHint and kept afterwards.
HWND HintWnd = nullptr;
std::string HintText;

// Describes the single tool, id 1, as tracked at an absolute position; lpszText points into
// HintText, so HintText must be set before this is built and stay as it is while the message is
// sent.
TOOLINFOA HintTool() {
    TOOLINFOA TI{};
    TI.cbSize = TTTOOLINFOA_V2_SIZE;
    TI.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    TI.uId = 1;
    TI.lpszText = HintText.data();
    return TI;
}
} // namespace

HWND HintWindowHandle() { return HintWnd; }

namespace {
TControl* HintOwner = nullptr;   // the control whose hint the application shows
} // namespace

// Puts the long part of the hint on the application; if the control's hint is now empty and it was
// the owner, the application hint is cleared instead.
void HintMouseEnter(TControl* Control) {
    if (!Application) return;
    if (!Control->Hint().empty()) {
        HintOwner = Control;
        Application->SetHint(GetLongHint(Control->Hint()));
    } else if (HintOwner == Control) {
        HintMouseLeave(Control);
    }
}

// Only the current owner may clear the application hint, so a leave from a control that never set
// it changes nothing.
void HintMouseLeave(TControl* Control) {
    if (HintOwner != Control) return;
    HintOwner = nullptr;
    if (Application) Application->SetHint("");
}

// Shows the short part of the hint in the tracking tooltip 20 pixels below the cursor: with the
// cursor at (300, 200) it appears at (300, 220). Nothing happens when ShowHint is off for the
// control or application, or the short hint is empty.
void ActivateHint(TControl* Control) {
    if (!Control || !Control->ShowHint() || (Application && !Application->ShowHint())) return;
    std::string Text = GetShortHint(Control->Hint());
    if (Text.empty()) return;
    if (!HintWnd) {
        HintWnd = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                  0, 0, 0, 0, nullptr, nullptr, MainInstance(), nullptr);
        // If the tooltip window cannot be created no hint is shown, and the next call tries again
        // since HintWnd is still null.
        if (!HintWnd) return;
        TOOLINFOA TI = HintTool();
        SendMessageA(HintWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&TI));
    }
    HintText = Text;
    TOOLINFOA TI = HintTool();
    SendMessageA(HintWnd, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&TI));
    POINT P;
    GetCursorPos(&P);
    SendMessageA(HintWnd, TTM_TRACKPOSITION, 0, MAKELPARAM(P.x, P.y + 20));
    SendMessageA(HintWnd, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&TI));
}

// Hides the tooltip but keeps the window for the next hint.
void CancelHint() {
    if (!HintWnd) return;
    TOOLINFOA TI = HintTool();
    SendMessageA(HintWnd, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&TI));
}

// ---- Hidden message windows ----------------------------------------------------------
namespace {
std::unordered_map<HWND, TWndMethod>& HiddenWindows() {
    static auto* M = new std::unordered_map<HWND, TWndMethod>;
    return *M;
}

// Messages for a window not (or no longer) in the map go to DefWindowProcA; this covers the
// messages CreateWindowExA sends before AllocateHWnd stores the method.
LRESULT CALLBACK HiddenWndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    auto& Map = HiddenWindows();
    auto It = Map.find(Wnd);
    if (It == Map.end() || !It->second) return DefWindowProcA(Wnd, Msg, W, L);
    TMessage M{Msg, W, L, 0};
    TWndMethod Method = It->second;   // the handler may deallocate the window
    try {
        Method(M);
    } catch (...) {
        // An exception from the method goes to the application handler, so it never unwinds
        // through Windows; the result then stays 0.
        if (Application) Application->HandleException(nullptr);
    }
    return M.Result;
}
} // namespace

// Registers the hidden class on first use, then makes an invisible popup tool window whose
// messages go to Method; DeallocateHWnd must be called to release it.
HWND AllocateHWnd(TWndMethod Method) {
    static bool Registered = false;
    if (!Registered) {
        WNDCLASSA WC{};
        WC.lpfnWndProc = HiddenWndProc;
        WC.hInstance = MainInstance();
        WC.lpszClassName = "TarnixUtilWindow";
        RegisterClassA(&WC);
        Registered = true;
    }
    HWND Wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "TarnixUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, MainInstance(), nullptr);
    HiddenWindows()[Wnd] = std::move(Method);
    return Wnd;
}

void DeallocateHWnd(HWND Wnd) {
    // The entry goes first, so messages sent while the window is destroyed reach DefWindowProcA
    // and never call the method.
    HiddenWindows().erase(Wnd);
    if (Wnd) DestroyWindow(Wnd);
}

// ---- TControl -----------------------------------------------------------------------------
TControl::TControl(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
    // WindowProc starts as a call to the virtual WndProc; a subclass can replace it, and Perform
    // and StdWndProc both go through it. A constraints change re-applies the current bounds so
    // SetBounds clamps them.
    WindowProc = [this](TMessage& M) { WndProc(M); };
    FFont.OnChange = [this](rtl::TObject*) { FontChanged(); };
    FConstraints.OnChange = [this](rtl::TObject*) { SetBounds(FLeft, FTop, FWidth, FHeight); };
}

// The drag manager forgets a control that goes away (dragdrop.cpp).
void DragControlGone(TControl* Control);

// Marks the control as going, then clears every global pointer to it (drag manager, hint owner,
// tooltip) before leaving the parent, so no later message finds a freed control.
TControl::~TControl() {
    FDestroying = true;
    DragControlGone(this);
    if (HintOwner == this) HintOwner = nullptr;
    if (FMouseInControl) CancelHint();
    WindowProc = nullptr;
    if (FParent) FParent->RemoveControl(this);
    FActionLink.reset();
}

// Delivers synchronously, through the WindowProc hook if set or straight to WndProc once the
// destructor has cleared it, and returns what the handler stored in Result.
std::intptr_t TControl::Perform(unsigned Msg, std::uintptr_t WParam, std::intptr_t LParam) {
    TMessage M{Msg, WParam, LParam, 0};
    if (WindowProc) WindowProc(M);
    else WndProc(M);
    return M.Result;
}

void TControl::DefaultHandler(TMessage&) {}

// Pairs with the FreeNotification in SetPopupMenu: when the menu is freed the pointer is cleared.
void TControl::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::WndProc(TMessage& M) {
    // Coordinates are signed 16-bit values, so the short cast keeps negatives: a captured mouse 5
    // pixels left of the control arrives as 0xFFFB and becomes -5.
    auto X = static_cast<int>(static_cast<short>(LOWORD(M.LParam)));
    auto Y = static_cast<int>(static_cast<short>(HIWORD(M.LParam)));
    switch (M.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (FDragMode == dmAutomatic && !ComponentState().Contains(rtl::csDesigning)) {
            // The press starts the drag; the control itself does not see it.
            BeginDrag(true);
            return;
        }
        // FClicking is only set for controls with csClickEvents; the release below turns it into a
        // Click.
        if (FControlStyle.Contains(csClickEvents)) FClicking = true;
        if (M.Msg == WM_LBUTTONDBLCLK && FControlStyle.Contains(csDoubleClicks)) DblClick();
        MouseDown(mbLeft, KeysToShiftState(M.WParam) + (M.Msg == WM_LBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{}), X, Y);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(mbRight, KeysToShiftState(M.WParam), X, Y);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(mbMiddle, KeysToShiftState(M.WParam), X, Y);
        break;
    case WM_LBUTTONUP: {
        bool WasClicking = FClicking;
        FClicking = false;
        MouseUp(mbLeft, KeysToShiftState(M.WParam), X, Y);
        // Click fires only if the release lands inside the control: for a width of 75, releasing
        // at X = 80 gives no click.
        if (WasClicking && X >= 0 && Y >= 0 && X < FWidth && Y < FHeight) Click();
        break;
    }
    case WM_RBUTTONUP:
        MouseUp(mbRight, KeysToShiftState(M.WParam), X, Y);
        break;
    case WM_MBUTTONUP:
        MouseUp(mbMiddle, KeysToShiftState(M.WParam), X, Y);
        break;
    case WM_MOUSEMOVE:
        MouseMove(KeysToShiftState(M.WParam), X, Y);
        break;
    // The enter and leave notifications are fully handled here and never reach DefaultHandler.
    case CM_MOUSEENTER:
        FMouseInControl = true;
        HintMouseEnter(this);
        ActivateHint(this);
        if (OnMouseEnter) OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        FMouseInControl = false;
        HintMouseLeave(this);
        CancelHint();
        if (OnMouseLeave) OnMouseLeave(this);
        return;
    case CM_PARENTFONTCHANGED:
        ParentFontChanged();
        return;
    case CM_PARENTCOLORCHANGED:
        ParentColorChanged();
        return;
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
        Invalidate();
        return;
    case CM_VISIBLECHANGED:
        return;
    // Every point of the control counts as a hit.
    case CM_HITTEST:
        M.Result = 1;
        return;
    default:
        break;
    }
    DefaultHandler(M);
}

// While the mouse is over the control, the application hint shows the new text at once.
void TControl::SetHint(const std::string& Value) {
    FHint = Value;
    if (FMouseInControl) HintMouseEnter(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::Click() {
    // A control linked to an action runs the action instead, unless the
    // control has its own OnClick.
    if (OnClick) OnClick(this);
    else if (FActionLink && FActionLink->Action()) FActionLink->Execute(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

// With ParentShowHint set the parent's value is used, which can itself come from further up the
// chain.
bool TControl::ShowHint() const {
    if (FParentShowHint && FParent) return FParent->ShowHint();
    return FShowHint;
}

// Returns the top of the parent chain if it is a form, else nullptr.
TCustomForm* TControl::ParentForm() const {
    const TControl* C = this;
    while (C->FParent) C = C->FParent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(C));
}

// The control leaves its old parent before it joins the new one, so it is never in two lists. Only
// the direct self-parent case is refused.
void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    if (AParent == this) throw rtl::EInvalidOperation("A control cannot have itself as its parent");
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

// A limit of 0 means none. MinWidth 100 with MaxWidth 0 turns a request for 60 into 100. The
// parent is invalidated before the move so the old area is repainted too; Resize fires only when
// the size changed.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FConstraints.MinWidth() > 0) AWidth = std::max(AWidth, FConstraints.MinWidth());
    if (FConstraints.MaxWidth() > 0) AWidth = std::min(AWidth, FConstraints.MaxWidth());
    if (FConstraints.MinHeight() > 0) AHeight = std::max(AHeight, FConstraints.MinHeight());
    if (FConstraints.MaxHeight() > 0) AHeight = std::min(AHeight, FConstraints.MaxHeight());
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool Sized = AWidth != FWidth || AHeight != FHeight;
    if (FParent && FVisible) FParent->Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    UpdateBoundsRect(BoundsRect());
    if (Sized) Resize();
}

// Records the distance from the control's right and bottom edges to the parent's client edges;
// AlignControls uses them for akRight and akBottom. A parent 400 wide with Left 300 and Width 80
// gives FAnchorRight 20.
void TControl::UpdateBoundsRect(const TRect& R) {
    FLeft = R.Left;
    FTop = R.Top;
    FWidth = R.Width();
    FHeight = R.Height();
    if (FParent) {
        TRect PR = FParent->ClientRect();
        FAnchorRight = PR.Width() - (FLeft + FWidth);
        FAnchorBottom = PR.Height() - (FTop + FHeight);
        FAnchorsKnown = true;
        RequestAlign();
    }
}

// Without a window the client area is the whole control.
TRect TControl::ClientRect() { return Rect(0, 0, FWidth, FHeight); }

// The handle is created first so ClientWidth reflects the real borders: a width of 200 with a
// client width of 196 and Value 300 gives a width of 304.
void TControl::SetClientWidth(int Value) {
    if (auto* W = dynamic_cast<TWinControl*>(this)) W->HandleNeeded();
    SetWidth(FWidth - ClientWidth() + Value);
}

void TControl::SetClientHeight(int Value) {
    if (auto* W = dynamic_cast<TWinControl*>(this)) W->HandleNeeded();
    SetHeight(FHeight - ClientHeight() + Value);
}

// Adds up the offsets of the parent chain; TWinControl overrides this with the real window
// position once it has a handle.
TPoint TControl::ClientOrigin() {
    if (!FParent) return {FLeft, FTop};
    TPoint P = FParent->ClientOrigin();
    return {P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P) {
    TPoint O = ClientOrigin();
    return {P.X + O.X, P.Y + O.Y};
}

TPoint TControl::ScreenToClient(TPoint P) {
    TPoint O = ClientOrigin();
    return {P.X - O.X, P.Y - O.Y};
}

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    FAlign = Value;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) { FAnchors = Value; }

void TControl::RequestAlign() {
    if (FParent && FAlign != alNone) FParent->Realign();
}

// VisibleChanging runs before the field changes. Only a child window with a handle is shown or
// hidden here, and SW_SHOWNA does not activate it. The parent is repainted and realigned
// afterwards because an aligned control that appears or vanishes moves its siblings.
void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    VisibleChanging();
    FVisible = Value;
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->FHandle && FParent)
        ShowWindow(W->FHandle, Value ? SW_SHOWNA : SW_HIDE);
    Perform(CM_VISIBLECHANGED, Value);
    if (FParent) {
        FParent->Invalidate();
        if (FAlign != alNone) FParent->Realign();
    }
    Perform(CM_SHOWINGCHANGED);
}

void TControl::Show() {
    // Ancestors are shown first, so the whole chain up to the top becomes visible.
    if (FParent) FParent->Show();
    SetVisible(true);
}

bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED);
}

std::string TControl::GetText() { return FText; }
void TControl::SetTextBuf(const std::string& Value) { FText = Value; }

// The comparison uses GetText, which for a windowed control reads the live window text.
void TControl::SetText(const std::string& Value) {
    if (GetText() == Value) return;
    SetTextBuf(Value);
    Perform(CM_TEXTCHANGED);
}

void TControl::SetColor(TColor Value) {
    // With ParentColor on, even the same colour goes through so the inheritance is broken.
    // Children are then told so those with ParentColor take the new colour.
    if (FColor == Value && !FParentColor) return;
    FColor = Value;
    FParentColor = false;
    Perform(CM_COLORCHANGED);
    if (auto* W = dynamic_cast<TWinControl*>(this)) {
        TMessage M{CM_PARENTCOLORCHANGED, 0, 0, 0};
        W->Broadcast(M);
    }
}

// Called from the font's OnChange: a change to the control's own font ends font inheritance.
void TControl::FontChanged() {
    FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
    FParentFont = Value;
    if (Value) ParentFontChanged();
}

void TControl::SetParentColor(bool Value) {
    FParentColor = Value;
    if (Value) ParentColorChanged();
}

// Broadcasting CM_PARENTFONTCHANGED afterwards passes the font further down to children that also
// inherit it.
void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    // Taking the parent's font is no change of our own.
    auto Saved = FFont.OnChange;
    FFont.OnChange = nullptr;
    FFont.Assign(FParent->Font());
    FFont.OnChange = Saved;
    Perform(CM_FONTCHANGED);
    if (auto* W = dynamic_cast<TWinControl*>(this)) {
        TMessage M{CM_PARENTFONTCHANGED, 0, 0, 0};
        W->Broadcast(M);
    }
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    FColor = FParent->Color();
    Perform(CM_COLORCHANGED);
}

void TControl::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED);
}

// FreeNotification makes Notification clear the pointer when the menu is freed.
void TControl::SetPopupMenu(TPopupMenu* Value) {
    FPopupMenu = Value;
    if (Value) Value->FreeNotification(this);
}

// A graphic control invalidates its own rectangle on the parent's window; the background is erased
// unless csOpaque is set.
void TControl::Invalidate() {
    if (FParent && FParent->HandleAllocated() && FVisible) {
        RECT R{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
        InvalidateRect(FParent->Handle(), &R, !FControlStyle.Contains(csOpaque));
    }
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// FControls order is paint and hit-test order: PaintControls draws front to back of the list, so
// the last one is on top, and ControlAtPos searches from the end.
void TControl::BringToFront() {
    if (!FParent) return;
    auto& L = FParent->FControls;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    L.push_back(this);
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->FHandle)
        SetWindowPos(W->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

// Moved to the front of FControls, which is drawn first and tested last, so every sibling covers
// it.
void TControl::SendToBack() {
    if (!FParent) return;
    auto& L = FParent->FControls;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    L.insert(L.begin(), this);
    if (auto* W = dynamic_cast<TWinControl*>(this); W && W->FHandle)
        SetWindowPos(W->FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Invalidate();
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

// nullptr drops the link. The link is made once with a callback that runs ActionChange whenever
// the action changes, and the new action's properties are applied at once.
void TControl::SetAction(TBasicAction* Value) {
    if (!Value) {
        FActionLink.reset();
        return;
    }
    if (!FActionLink)
        FActionLink = std::make_unique<TActionLink>(this, [this](TBasicAction* A) { ActionChange(A, false); });
    FActionLink->SetAction(Value);
    ActionChange(Value, false);
}

// Only a TCustomAction gives Caption, Enabled, Hint and Visible to copy; any other action leaves
// the control as it is.
void TControl::ActionChange(TBasicAction* Sender, bool) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    SetCaption(A->Caption());
    SetEnabled(A->Enabled());
    SetHint(A->Hint());
    SetVisible(A->Visible());
}

// ---- TWinControl ----------------------------------------------------------------------------
TWinControl::TWinControl(rtl::TComponent* AOwner) : TControl(AOwner) {
    // The brush follows FColor; it paints the background in WM_ERASEBKGND and is returned for the
    // CN_CTLCOLOR messages.
    FBrush.SetColor(FColor);
}

TWinControl::~TWinControl() {
    FDestroying = true;
    WindowProc = nullptr;
    // The screen must never name a freed control: a later form walks it.
    if (Screen && Screen->ActiveControl() == this) Screen->SetActiveControl(nullptr);
    // Children go with their parent (the owner's list forgets them as they go).
    while (!FControls.empty()) {
        // Children go last to first; RemoveControl clears each child's FParent before delete, so
        // the child's own destructor finds no parent to leave.
        TControl* C = FControls.back();
        RemoveControl(C);
        delete C;
    }
    // Leave the parent while this is still a windowed control to it.
    if (FParent) FParent->RemoveControl(this);
    // Done last, once the children and the parent's lists no longer refer to this control.
    DestroyHandle();
}

// Returns nullptr for a handle no control owns, such as a native inner window.
TWinControl* TWinControl::FindControl(HWND Handle) {
    auto& M = WindowMap();
    auto It = M.find(Handle);
    return It == M.end() ? nullptr : It->second;
}

// Creates the window on demand, with the windows of all its parents before it.
HWND TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

// The parent's window must exist because CreateParams passes it as WndParent; creating the parent
// can create this window through CreateHandleChildren, hence the second check.
void TWinControl::HandleNeeded() {
    if (FHandle) return;
    if (FParent) FParent->HandleNeeded();
    if (!FHandle) CreateWnd();
}

// Defaults for a child window of the own class: styles follow Visible, Enabled and TabStop, and
// double-clicks are on through CS_DBLCLKS.
void TWinControl::CreateParams(TCreateParams& P) {
    P.Caption = FText;
    P.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls)) P.Style |= WS_CLIPCHILDREN;
    if (FVisible) P.Style |= WS_VISIBLE;
    if (!FEnabled) P.Style |= WS_DISABLED;
    if (FTabStop) P.Style |= WS_TABSTOP;
    P.X = FLeft;
    P.Y = FTop;
    P.Width = FWidth;
    P.Height = FHeight;
    P.WndParent = FParent ? FParent->Handle() : nullptr;
    P.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    P.WindowClass.lpfnWndProc = DefWindowProcA;
    P.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    P.WindowClass.hInstance = MainInstance();
    P.WinClassName = OwnClassName;
}

// Looks up a system class first, then one of this module, and copies its class info under the name
// "Tarnix." plus ClassName, so the original class stays untouched; CreateWnd then puts StdWndProc
// in place and keeps the class's own procedure.
void TWinControl::CreateSubClass(TCreateParams& Params, const char* ClassName) {
    WNDCLASSA WC{};
    if (!GetClassInfoA(nullptr, ClassName, &WC) && !GetClassInfoA(MainInstance(), ClassName, &WC))
        throw rtl::EInvalidOperation(std::string("Window class ") + ClassName + " is not available");
    Params.WindowClass = WC;
    Params.SubClassOf = ClassName;
    Params.WinClassName = std::string("Tarnix.") + ClassName;
}

void TWinControl::CreateWnd() {
    TCreateParams P;
    CreateParams(P);
    // The test is true exactly when WS_CHILD is set, so only a child window without a parent
    // window is refused.
    if (!(P.Style & WS_CHILD) == false && !P.WndParent)
        throw rtl::EInvalidOperation("Control '" + Name() + "' has no parent window");
    auto& Procs = SubClassProcs();
    auto It = Procs.find(P.WinClassName);
    if (It == Procs.end()) {
        WNDCLASSA WC = P.WindowClass;
        WNDPROC Original = WC.lpfnWndProc;
        WC.lpfnWndProc = StdWndProc;
        WC.hInstance = MainInstance();
        WC.lpszClassName = P.WinClassName.c_str();
        // The copy is registered as local to this module.
        WC.style &= ~CS_GLOBALCLASS;
        if (!RegisterClassA(&WC)) throw rtl::EInvalidOperation("Cannot register window class " + P.WinClassName);
        It = Procs.emplace(P.WinClassName, Original).first;
    }
    FDefWndProc = It->second;
    // The previous value is restored, also when creation throws, so creating a window inside
    // another creation does not lose the outer binding.
    TWinControl* Saved = CreationControl;
    CreationControl = this;
    try {
        CreateWindowHandle(P);
    } catch (...) {
        CreationControl = Saved;
        throw;
    }
    CreationControl = Saved;
    if (!FHandle) throw rtl::EInvalidOperation("Error creating window for '" + Name() + "'");
    // After creation the control's font is sent, the bounds are read back from the window, the
    // children's windows are made, and FLastClientW = -1 makes this first DoAlign skip the anchor
    // pass.
    SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), 0);
    UpdateBounds();
    CreateHandleChildren();
    FLastClientW = -1;
    DoAlign();
}

void TWinControl::CreateWindowHandle(const TCreateParams& P) {
    // Child windows get an id of their own: notifications sent while a child
    // is being created (WM_MEASUREITEM) find it by that id.
    static unsigned NextId = 100;
    HMENU Id = nullptr;
    if (P.Style & WS_CHILD) {
        Id = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextId));
        // Ids cycle from 100 up to 0xFFF0 and then start again at 100.
        NextId = NextId >= 0xFFF0 ? 100 : NextId + 1;
    }
    HWND Wnd = CreateWindowExA(P.ExStyle, P.WinClassName.c_str(), P.Caption.c_str(), P.Style, P.X, P.Y,
                               P.Width, P.Height, P.WndParent, Id, MainInstance(), P.Param);
    // StdWndProc has usually bound the handle on the first message already; this binds it
    // otherwise.
    if (Wnd && !FHandle) {
        FHandle = Wnd;
        WindowMap()[Wnd] = this;
    }
}

void TWinControl::CreateHandleChildren() {
    // Works on a copy of the tab list because creating windows runs handlers that can change the
    // list.
    for (TWinControl* C : std::vector<TWinControl*>(FTabList)) C->HandleNeeded();
    // Keep the windows' z-order as the list says.
    for (TControl* C : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FHandle)
            SetWindowPos(W->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children's windows go first; the window text is saved into FText so a recreated window gets
    // it back.
    for (TWinControl* C : FTabList) C->DestroyHandle();
    FText = GetText();
    DestroyWnd();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
    HWND Wnd = FHandle;
    if (!Wnd) return;
    ::DestroyWindow(Wnd);
    // WM_NCDESTROY normally unbinds; make sure.
    WindowMap().erase(Wnd);
    FHandle = nullptr;
}

void TWinControl::RecreateWnd() {
    if (!FHandle) return;
    bool HadFocus = Focused();
    DestroyHandle();
    HandleNeeded();
    // Focus is put back only if the control had it and can still take it.
    if (HadFocus && CanFocus()) ::SetFocus(FHandle);
}

LRESULT CALLBACK TWinControl::StdWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto& Map = WindowMap();
    auto It = Map.find(Wnd);
    TWinControl* C = nullptr;
    if (It != Map.end()) C = It->second;
    else if (CreationControl) {
        C = CreationControl;
        CreationControl = nullptr;
        C->FHandle = Wnd;
        Map[Wnd] = C;
    }
    if (!C) return DefWindowProcA(Wnd, Msg, WParam, LParam);
    TMessage M{Msg, WParam, LParam, 0};
    // While the control is being destroyed, or has no WindowProc, messages go straight to the
    // class's original procedure.
    if (C->FDestroying || !C->WindowProc) {
        M.Result = CallWindowProcA(C->FDefWndProc, Wnd, Msg, WParam, LParam);
    } else {
        try {
            C->WindowProc(M);
        } catch (...) {
            if (Application) Application->HandleException(C);
        }
    }
    // WM_NCDESTROY is a window's last message, so the binding is dropped after it has been
    // handled.
    if (Msg == WM_NCDESTROY) {
        Map.erase(Wnd);
        if (C->FHandle == Wnd) C->FHandle = nullptr;
    }
    return M.Result;
}

void TWinControl::DefaultHandler(TMessage& M) {
    // A reflected colour message colours the child's DC with the font and brush colours and
    // returns the brush.
    if (M.Msg >= CN_CTLCOLORMSGBOX && M.Msg <= CN_CTLCOLORSTATIC) {
        HDC DC = reinterpret_cast<HDC>(M.WParam);
        SetTextColor(DC, ColorToRGB(FFont.Color()));
        SetBkColor(DC, ColorToRGB(FBrush.Color()));
        M.Result = reinterpret_cast<std::intptr_t>(FBrush.Handle());
        return;
    }
    // Framework messages from CM_BASE up to 0xC000 never reach Windows.
    if (M.Msg >= CM_BASE && M.Msg < 0xC000) return;   // our own notifications: nothing more
    if (!FHandle) return;
    M.Result = CallWindowProcA(FDefWndProc ? FDefWndProc : DefWindowProcA, FHandle, M.Msg, M.WParam, M.LParam);
}

// Sends mouse messages on to the graphic child under the cursor, or to the one holding capture;
// TrackMouseEvent is armed on the first move so WM_MOUSELEAVE arrives later.
void TWinControl::WMMouse(TMessage& M) {
    TPoint P{static_cast<short>(LOWORD(M.LParam)), static_cast<short>(HIWORD(M.LParam))};
    if (M.Msg == WM_MOUSEMOVE && !FMouseInControl) {
        TRACKMOUSEEVENT T{sizeof T, TME_LEAVE, FHandle, 0};
        TrackMouseEvent(&T);
        Perform(CM_MOUSEENTER);
    }
    TControl* Target = FCaptureControl;
    if (!Target) {
        Target = ControlAtPos(P, false);
        // Windowed children get their own mouse messages from Windows, so only graphic children
        // are targets here.
        if (Target && dynamic_cast<TWinControl*>(Target)) Target = nullptr;
    }
    // Enter and leave among graphic children are tracked only while no child holds the capture.
    if (M.Msg == WM_MOUSEMOVE && Target != FMouseControl && !FCaptureControl) {
        if (FMouseControl) FMouseControl->Perform(CM_MOUSELEAVE);
        FMouseControl = Target;
        if (Target) Target->Perform(CM_MOUSEENTER);
    }
    if (Target) {
        // Coordinates become the child's own: a point (50, 30) over a child at (40, 20) reaches it
        // as (10, 10).
        LPARAM L = MAKELPARAM(P.X - Target->FLeft, P.Y - Target->FTop);
        bool Down = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_RBUTTONDOWN || M.Msg == WM_MBUTTONDOWN ||
                    M.Msg == WM_LBUTTONDBLCLK;
        bool Up = M.Msg == WM_LBUTTONUP || M.Msg == WM_RBUTTONUP || M.Msg == WM_MBUTTONUP;
        // A disabled child swallows the message unless it holds the capture.
        if (!Target->FEnabled && !FCaptureControl) return;
        if (Down && Target->FControlStyle.Contains(csCaptureMouse)) {
            FCaptureControl = Target;
            SetCapture(FHandle);
        }
        Target->Perform(static_cast<unsigned>(M.Msg), M.WParam, L);
        if (M.Msg == WM_RBUTTONUP && Target->FPopupMenu) {
            POINT SP{P.X, P.Y};
            ::ClientToScreen(FHandle, &SP);
            Target->FPopupMenu->SetPopupComponent(Target);
            Target->FPopupMenu->Popup(SP.x, SP.y);
        }
        if (Up && FCaptureControl) {
            FCaptureControl = nullptr;
            if (GetCapture() == FHandle) ReleaseCapture();
        }
        return;
    }
    // With no graphic child under the cursor the control handles the message itself.
    TControl::WndProc(M);
}

void TWinControl::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        WMMouse(M);
        return;
    case WM_MOUSELEAVE:
        if (FMouseControl) {
            FMouseControl->Perform(CM_MOUSELEAVE);
            FMouseControl = nullptr;
        }
        if (FMouseInControl) Perform(CM_MOUSELEAVE);
        DefaultHandler(M);
        return;
    case WM_CONTEXTMENU:
        // Only menus for this window are handled, not those of its child windows. Coordinates (-1,
        // -1) come from the keyboard, so the menu opens at the control's top-left corner.
        if (FPopupMenu && reinterpret_cast<HWND>(M.WParam) == FHandle) {
            int X = static_cast<short>(LOWORD(M.LParam)), Y = static_cast<short>(HIWORD(M.LParam));
            if (X == -1 && Y == -1) {
                TPoint P = ClientToScreen({0, 0});
                X = P.X;
                Y = P.Y;
            }
            FPopupMenu->SetPopupComponent(this);
            FPopupMenu->Popup(X, Y);
            M.Result = 1;
            return;
        }
        DefaultHandler(M);
        return;
    case WM_SETCURSOR:
        // Screen's cursor overrides all; otherwise a graphic child under the cursor may set one.
        // If the result is crDefault the message goes on and the class cursor applies.
        if (reinterpret_cast<HWND>(M.WParam) == FHandle && LOWORD(M.LParam) == HTCLIENT) {
            TCursor Cur = Screen ? Screen->Cursor() : crDefault;
            if (Cur == crDefault) {
                Cur = FCursor;
                POINT SP;
                GetCursorPos(&SP);
                ::ScreenToClient(FHandle, &SP);
                if (TControl* G = ControlAtPos({SP.x, SP.y}, false); G && !dynamic_cast<TWinControl*>(G) &&
                                                                     G->FCursor != crDefault)
                    Cur = G->FCursor;
            }
            if (Cur != crDefault) {
                ::SetCursor(CursorHandle(Cur));
                M.Result = 1;
                return;
            }
        }
        DefaultHandler(M);
        return;
    case WM_PAINT:
        // Windows of the own class and TCustomControl paint themselves; native controls are left
        // to their original procedure.
        if (FDefWndProc == DefWindowProcA || dynamic_cast<TCustomControl*>(this)) PaintHandler(M);
        else DefaultHandler(M);
        return;
    case WM_ERASEBKGND:
        if (FDefWndProc == DefWindowProcA) {
            RECT R;
            GetClientRect(FHandle, &R);
            ::FillRect(reinterpret_cast<HDC>(M.WParam), &R, FBrush.Handle());
            M.Result = 1;
            return;
        }
        DefaultHandler(M);
        return;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM: {
        // Reflect a child's notification back to the child as CN_ + message.
        HWND Child = nullptr;
        // Finds the child that sent the message and hands it back as CN_BASE plus the message; a
        // button's WM_COMMAND carries its HWND in LParam, so the button gets CN_COMMAND.
        if (M.Msg == WM_NOTIFY) Child = reinterpret_cast<NMHDR*>(M.LParam)->hwndFrom;
        else if (M.Msg == WM_DRAWITEM) Child = reinterpret_cast<DRAWITEMSTRUCT*>(M.LParam)->hwndItem;
        else if (M.Msg == WM_MEASUREITEM) {
            auto* MI = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
            if (MI->CtlType != ODT_MENU) Child = GetDlgItem(FHandle, static_cast<int>(MI->CtlID));
        } else if (M.Msg == WM_DELETEITEM) Child = reinterpret_cast<DELETEITEMSTRUCT*>(M.LParam)->hwndItem;
        else if (M.Msg == WM_COMPAREITEM) Child = reinterpret_cast<COMPAREITEMSTRUCT*>(M.LParam)->hwndItem;
        else Child = reinterpret_cast<HWND>(M.LParam);
        TWinControl* C = Child ? FindControl(Child) : nullptr;
        if (C && C != this) {
            M.Result = C->Perform(CN_BASE + M.Msg, M.WParam, M.LParam);
            return;
        }
        // LParam 0 with a notification code of 0 marks a menu command.
        if (!C && M.Msg == WM_COMMAND && M.LParam == 0 && HIWORD(M.WParam) == 0) {
            // A menu command.
            if (TMenuItem* Item = TMenuItem::FindCommand(LOWORD(M.WParam))) {
                Item->Click();
                return;
            }
        }
        DefaultHandler(M);
        return;
    }
    case WM_SETFOCUS: {
        DefaultHandler(M);
        // The form is told which control now holds the focus.
        if (TCustomForm* F = ParentForm(); F && F != this) F->SetFocusedControl(this);
        return;
    }
    case WM_KILLFOCUS:
        DefaultHandler(M);
        return;
    case WM_WINDOWPOSCHANGED:
        DefaultHandler(M);
        UpdateBounds();
        return;
    case WM_SIZE:
        DefaultHandler(M);
        DoAlign();
        return;
    case WM_CHAR: {
        char Key = static_cast<char>(M.WParam);
        KeyPress(Key);
        // KeyPress may change or clear the key; a cleared key is swallowed, and a changed one goes
        // on.
        if (Key == 0) return;
        M.WParam = static_cast<unsigned char>(Key);
        DefaultHandler(M);
        return;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        rtl::Word Key = static_cast<rtl::Word>(M.WParam);
        if (DoKeyDown(Key, KeyboardStateToShiftState())) return;
        if (Key == 0) return;
        M.WParam = Key;
        DefaultHandler(M);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        rtl::Word Key = static_cast<rtl::Word>(M.WParam);
        KeyUp(Key, KeyboardStateToShiftState());
        if (Key == 0) return;
        DefaultHandler(M);
        return;
    }
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
        // A key before it is dispatched: the dialog keys go to the form
        // unless the control wants them.
        rtl::Word Key = static_cast<rtl::Word>(M.WParam);
        TShiftState Shift = KeyboardStateToShiftState();
        // A shortcut of the form wins first, then CM_CHILDKEY; navigation keys reach the form as
        // CM_DIALOGKEY only when the control's WM_GETDLGCODE says it does not want them.
        if (TCustomForm* F = ParentForm(); F && F->IsShortCut(Key, Shift)) {
            M.Result = 1;
            return;
        }
        if (Perform(CM_CHILDKEY, Key, reinterpret_cast<std::intptr_t>(this))) {
            M.Result = 1;
            return;
        }
        int Mask = 0;
        switch (Key) {
        case VK_TAB: Mask = DLGC_WANTTAB; break;
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: Mask = DLGC_WANTARROWS; break;
        case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: Mask = DLGC_WANTALLKEYS; break;
        }
        if (Mask && !Perform(CM_WANTSPECIALKEY, Key, M.LParam)) {
            MSG Msg{FHandle, WM_KEYDOWN, Key, static_cast<LPARAM>(M.LParam), 0, {0, 0}};
            auto Code = Perform(WM_GETDLGCODE, 0, reinterpret_cast<std::intptr_t>(&Msg));
            if (!(Code & Mask) && !(Key == VK_RETURN && (Code & DLGC_WANTMESSAGE) && false)) {
                if (TCustomForm* F = ParentForm()) {
                    if (F->Perform(CM_DIALOGKEY, Key, M.LParam)) {
                        M.Result = 1;
                        return;
                    }
                }
            }
        }
        (void)Shift;
        return;
    }
    case CN_CHAR:
    case CN_SYSCHAR: {
        char Ch = static_cast<char>(M.WParam);
        bool Alt = M.Msg == CN_SYSCHAR;
        if (!Alt) {
            MSG Msg{FHandle, WM_CHAR, M.WParam, static_cast<LPARAM>(M.LParam), 0, {0, 0}};
            auto Code = Perform(WM_GETDLGCODE, 0, reinterpret_cast<std::intptr_t>(&Msg));
            // Controls that take typed characters keep them; other printable characters, and all
            // Alt characters, are offered to the form as possible accelerators.
            if (Code & (DLGC_WANTCHARS | DLGC_HASSETSEL)) return;   // the control types it
        }
        if (Ch > ' ' || Alt) {
            if (TCustomForm* F = ParentForm())
                if (F->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(Ch), M.LParam)) M.Result = 1;
        }
        return;
    }
    case CM_DIALOGCHAR:
    case CM_DIALOGKEY:
        // Offered to every child until one takes it.
        for (TControl* C : std::vector<TControl*>(FControls)) {
            if (!C->FVisible) continue;
            M.Result = C->Perform(M.Msg, M.WParam, M.LParam);
            if (M.Result) return;
        }
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case CM_COLORCHANGED:
        FBrush.SetColor(FColor);
        Invalidate();
        return;
    case CM_FONTCHANGED:
        if (FHandle) {
            SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
            Invalidate();
        }
        {
            TMessage B{CM_PARENTFONTCHANGED, 0, 0, 0};
            Broadcast(B);
        }
        return;
    case CM_ENABLEDCHANGED:
        if (FHandle) EnableWindow(FHandle, FEnabled);
        Invalidate();
        return;
    case CM_SYSCOLORCHANGE:
        Invalidate();
        Broadcast(M);
        return;
    case CM_CTL3DCHANGED: {
        Invalidate();
        TMessage B{CM_PARENTCTL3DCHANGED, 0, 0, 0};
        Broadcast(B);
        return;
    }
    case CM_PARENTCTL3DCHANGED:
        // Copies the parent's Ctl3D only when ParentCtl3D is on and the values differ, which ends
        // the broadcast chain.
        if (FParentCtl3D && FParent && FParent->FCtl3D != FCtl3D) {
            FCtl3D = FParent->FCtl3D;
            Perform(CM_CTL3DCHANGED);
        }
        return;
    default:
        break;
    }
    TControl::WndProc(M);
}

void TWinControl::Broadcast(TMessage& M) {
    // Reaches direct children only, each of which may pass it further down; stops as soon as one
    // sets a nonzero Result.
    for (TControl* C : std::vector<TControl*>(FControls)) {
        C->WindowProc ? C->WindowProc(M) : C->WndProc(M);
        if (M.Result) return;
    }
}

bool TWinControl::DoKeyDown(rtl::Word& Key, TShiftState Shift) {
    // With KeyPreview on, the form sees the key first and can clear it before the control does.
    if (TCustomForm* F = ParentForm(); F && F != this && F->KeyPreview()) {
        F->KeyDown(Key, Shift);
        if (Key == 0) return true;
    }
    KeyDown(Key, Shift);
    return Key == 0;
}

void TWinControl::KeyDown(rtl::Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(rtl::Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (TCustomForm* F = ParentForm(); F && F != this && F->KeyPreview()) {
        F->KeyPress(Key);
        if (Key == 0) return;
    }
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::FontChanged() { TControl::FontChanged(); }

std::string TWinControl::GetText() {
    if (!FHandle) return FText;
    int N = GetWindowTextLengthA(FHandle);
    // One byte more for the terminating zero; the string is trimmed to the count actually copied.
    std::string S(static_cast<std::size_t>(N) + 1, '\0');
    N = GetWindowTextA(FHandle, S.data(), N + 1);
    S.resize(static_cast<std::size_t>(std::max(N, 0)));
    return S;
}

void TWinControl::SetTextBuf(const std::string& Value) {
    FText = Value;
    if (FHandle) SetWindowTextA(FHandle, Value.c_str());
}

bool TWinControl::IsDialogChar(char Ch, const std::string& Caption) { return IsAccel(Ch, Caption); }

// Order matters: the child must be in the list and have its parent set before its window is made.
// It then takes the parent's font and colour, records its anchor distances, and triggers a realign
// if it is aligned.
void TWinControl::InsertControl(TControl* AControl) {
    AControl->FParent = this;
    FControls.push_back(AControl);
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        FTabList.push_back(W);
        if (FHandle) W->HandleNeeded();
    } else {
        AControl->Invalidate();
    }
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->UpdateBoundsRect(AControl->BoundsRect());
    if (AControl->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
    // Pointers to the leaving child are cleared first so no later mouse message reaches it.
    if (FMouseControl == AControl) FMouseControl = nullptr;
    if (FCaptureControl == AControl) FCaptureControl = nullptr;
    if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
        if (TCustomForm* F = ParentForm()) F->ControlRemoving(W);
        // A windowed child loses its window here; it is made again when it joins a parent that has
        // one.
        W->DestroyHandle();
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), W), FTabList.end());
    } else {
        AControl->Invalidate();
    }
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
    AControl->FParent = nullptr;
    // Aligned controls move their siblings, except while the parent itself is going.
    if (AControl->FAlign != alNone && !FDestroying) Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
    while (Control && Control != this) Control = Control->FParent;
    return Control == this;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls) {
    // Searches from the topmost child down, so overlapping children resolve to the one drawn last.
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        TControl* C = *It;
        if (!AllowWinControls && dynamic_cast<TWinControl*>(C)) continue;
        if (!C->FVisible || (!C->FEnabled && !AllowDisabled)) continue;
        if (C->BoundsRect().Contains(Pos)) return C;
    }
    return nullptr;
}

void TWinControl::EnableAlign() {
    // Undoes one level; only the level that brings the count back to zero realigns.
    if (--FAlignLevel == 0) Realign();
}

void TWinControl::Realign() { DoAlign(); }

void TWinControl::DoAlign() {
    if (FAlignLevel > 0 || FDestroying) return;
    // The raised level keeps children's SetBounds calls during alignment from starting a new one.
    ++FAlignLevel;   // keeps children's SetBounds from asking again
    TRect R = ClientRect();
    AlignControls(nullptr, R);
    --FAlignLevel;
}

// Anchored controls move first, then aligned controls fill the space in a fixed order. For a
// 400x300 client with alTop 30 high, alBottom 20 high and alLeft 100 wide: top gets (0,0,400,30),
// bottom (0,280,400,20), left (0,30,100,250), and alClient the rest, (100,30,300,250).
void TWinControl::AlignControls(TControl*, TRect& Rect) {
    TRect Client = ClientRect();
    // Anchors first: controls that follow the right or bottom edge.
    if (FLastClientW >= 0) {
        for (TControl* C : FControls) {
            if (C->FAlign != alNone || !C->FAnchorsKnown) continue;
            int L = C->FLeft, T = C->FTop, W = C->FWidth, H = C->FHeight;
            if (C->FAnchors.Contains(akRight)) {
                // With akLeft and akRight, FAnchorRight 20, Left 300 and a client widened to 500,
                // the right edge becomes 480 and the width 180.
                int NewRight = Client.Width() - C->FAnchorRight;
                if (C->FAnchors.Contains(akLeft)) W = NewRight - L;
                else L = NewRight - W;
            }
            if (C->FAnchors.Contains(akBottom)) {
                int NewBottom = Client.Height() - C->FAnchorBottom;
                if (C->FAnchors.Contains(akTop)) H = NewBottom - T;
                else T = NewBottom - H;
            }
            int AR = C->FAnchorRight, AB = C->FAnchorBottom;
            C->SetBounds(L, T, W, H);
            // SetBounds re-measures against the new client area; the saved distances are put back
            // so repeated resizes keep them.
            C->FAnchorRight = AR;   // the distances stay what they were
            C->FAnchorBottom = AB;
        }
    }
    FLastClientW = Client.Width();
    FLastClientH = Client.Height();
    auto Pick = [this](TAlign A) {
        std::vector<TControl*> L;
        for (TControl* C : FControls)
            if (C->FAlign == A && C->FVisible) L.push_back(C);
        // Controls are stacked in their current visual order: top edges ascending for alTop,
        // bottom edges descending for alBottom, and likewise for left and right.
        std::stable_sort(L.begin(), L.end(), [A](TControl* X, TControl* Y) {
            switch (A) {
            case alTop: return X->FTop < Y->FTop;
            case alBottom: return X->FTop + X->FHeight > Y->FTop + Y->FHeight;
            case alLeft: return X->FLeft < Y->FLeft;
            case alRight: return X->FLeft + X->FWidth > Y->FLeft + Y->FWidth;
            default: return false;
            }
        });
        return L;
    };
    for (TControl* C : Pick(alTop)) {
        C->SetBounds(Rect.Left, Rect.Top, Rect.Width(), C->FHeight);
        Rect.Top += C->FHeight;
    }
    for (TControl* C : Pick(alBottom)) {
        C->SetBounds(Rect.Left, Rect.Bottom - C->FHeight, Rect.Width(), C->FHeight);
        Rect.Bottom -= C->FHeight;
    }
    for (TControl* C : Pick(alLeft)) {
        C->SetBounds(Rect.Left, Rect.Top, C->FWidth, Rect.Height());
        Rect.Left += C->FWidth;
    }
    for (TControl* C : Pick(alRight)) {
        C->SetBounds(Rect.Right - C->FWidth, Rect.Top, C->FWidth, Rect.Height());
        Rect.Right -= C->FWidth;
    }
    for (TControl* C : Pick(alClient)) C->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FConstraints.MinWidth() > 0) AWidth = std::max(AWidth, FConstraints.MinWidth());
    if (FConstraints.MaxWidth() > 0) AWidth = std::min(AWidth, FConstraints.MaxWidth());
    if (FConstraints.MinHeight() > 0) AHeight = std::max(AHeight, FConstraints.MinHeight());
    if (FConstraints.MaxHeight() > 0) AHeight = std::min(AHeight, FConstraints.MaxHeight());
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    bool Sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // With a handle the window moves, and its WM_SIZE runs DoAlign; without one the children are
    // aligned here.
    if (FHandle) SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateBoundsRect(BoundsRect());
    if (Sized) {
        if (!FHandle) DoAlign();
        Resize();
    }
}

// Reads the real window position, in the parent's client coordinates for a child window, and takes
// it on after Windows has moved the window.
void TWinControl::UpdateBounds() {
    if (!FHandle) return;
    RECT R;
    GetWindowRect(FHandle, &R);
    if (GetWindowLongA(FHandle, GWL_STYLE) & WS_CHILD) {
        HWND P = GetParent(FHandle);
        if (P) MapWindowPoints(nullptr, P, reinterpret_cast<POINT*>(&R), 2);
    }
    TRect NR{R.left, R.top, R.right, R.bottom};
    if (NR == BoundsRect()) return;
    bool Sized = NR.Width() != FWidth || NR.Height() != FHeight;
    FLeft = NR.Left;
    FTop = NR.Top;
    FWidth = NR.Width();
    FHeight = NR.Height();
    if (FParent) UpdateBoundsRect(NR);
    if (Sized) Resize();
}

TRect TWinControl::ClientRect() {
    if (FHandle) {
        RECT R;
        GetClientRect(FHandle, &R);
        return {R.left, R.top, R.right, R.bottom};
    }
    return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
    if (FHandle) {
        POINT P{0, 0};
        ::ClientToScreen(FHandle, &P);
        return {P.x, P.y};
    }
    return TControl::ClientOrigin();
}

void TWinControl::SetEnabled(bool Value) { TControl::SetEnabled(Value); }

bool TWinControl::Showing() const {
    // Without a window a windowed control never counts as showing.
    if (FHandle) return IsWindowVisible(FHandle) != FALSE;
    return false;
}

void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::PaintHandler(TMessage& M) {
    PAINTSTRUCT PS{};
    // A DC in WParam means the parent is painting this control into its own DC; otherwise a normal
    // paint cycle begins.
    HDC DC = reinterpret_cast<HDC>(M.WParam);
    bool Began = false;
    if (!DC) {
        DC = BeginPaint(FHandle, &PS);
        Began = true;
    }
    int Saved = SaveDC(DC);
    PaintWindow(DC);
    // The DC state is restored so changes made by PaintWindow do not leak into painting the
    // graphic children.
    RestoreDC(DC, Saved);
    PaintControls(DC, nullptr);
    if (Began) EndPaint(FHandle, &PS);
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC DC, TControl*) {
    for (TControl* C : FControls) {
        if (dynamic_cast<TWinControl*>(C) || !C->FVisible) continue;
        int Saved = SaveDC(DC);
        POINT Old;
        // Each graphic child paints at (0,0) of a DC shifted to its position and clipped to its
        // size.
        OffsetViewportOrgEx(DC, C->FLeft, C->FTop, &Old);
        IntersectClipRect(DC, 0, 0, C->FWidth, C->FHeight);
        C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
        RestoreDC(DC, Saved);
    }
}

// The position in the parent's tab list, or -1 without a parent or outside the list.
int TWinControl::TabOrder() const {
    if (!FParent) return -1;
    auto& L = FParent->FTabList;
    auto It = std::find(L.begin(), L.end(), this);
    return It == L.end() ? -1 : static_cast<int>(It - L.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!FParent) return;
    auto& L = FParent->FTabList;
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    // Clamped to the list: with three other controls, 10 becomes 3, the last place, and -2 becomes
    // 0.
    Value = std::clamp(Value, 0, static_cast<int>(L.size()));
    L.insert(L.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
    FTabStop = Value;
    if (FHandle) {
        LONG S = GetWindowLongA(FHandle, GWL_STYLE);
        SetWindowLongA(FHandle, GWL_STYLE, Value ? (S | WS_TABSTOP) : (S & ~WS_TABSTOP));
    }
}

bool TWinControl::CanFocus() {
    // Focus is possible only when this control and all its ancestors are visible and enabled.
    for (TControl* C = this; C; C = C->FParent)
        if (!C->FVisible || !C->FEnabled) return false;
    return true;
}

bool TWinControl::Focused() {
    if (!FHandle) return false;
    HWND F = GetFocus();
    // Also true when the focus sits in a native inner window that no control owns, such as the
    // edit inside a combo box.
    return F == FHandle || (F && IsChild(FHandle, F) && !FindControl(F));
}

void TWinControl::SetFocus() {
    TCustomForm* F = ParentForm();
    // Before its form is shown, the control is only recorded as the form's active control.
    if (F && F != this && !F->Showing()) {
        F->SetActiveControl(this);
        return;
    }
    ::SetFocus(Handle());
}

// Depth first, so each control is followed by its own descendants.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    for (TWinControl* C : FTabList) {
        List.push_back(C);
        C->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
    std::vector<TWinControl*> List;
    GetTabOrderList(List);
    if (List.empty()) return nullptr;
    int N = static_cast<int>(List.size());
    auto It = std::find(List.begin(), List.end(), CurControl);
    // When CurControl is not in the list the search starts just past the end: with 4 controls
    // going forward, Start is 3 and the first one tried is index 0.
    int Start = It == List.end() ? (GoForward ? N - 1 : 0) : static_cast<int>(It - List.begin());
    int I = Start;
    for (int Step = 0; Step < N; ++Step) {
        I = GoForward ? (I + 1) % N : (I - 1 + N) % N;
        TWinControl* C = List[static_cast<std::size_t>(I)];
        if (C == CurControl) break;
        // Containers that take no focus themselves pass it on to their children.
        if (C->CanFocus() && (!CheckTabStop || C->FTabStop) && (!CheckParent || C->FParent == this) &&
            !C->FControlStyle.Contains(csAcceptsControls))
            return C;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // Without the tab-stop check (the arrow keys) only siblings take part.
    if (TWinControl* C = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) C->SetFocus();
}

void TWinControl::SetCtl3D(bool Value) {
    // Setting Ctl3D directly always ends inheritance from the parent.
    FParentCtl3D = false;
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool Value) {
    FParentCtl3D = Value;
    if (Value && FParent && FParent->FCtl3D != FCtl3D) {
        FCtl3D = FParent->FCtl3D;
        Perform(CM_CTL3DCHANGED);
    }
}

// ---- TGraphicControl -----------------------------------------------------------------------
TGraphicControl::TGraphicControl(rtl::TComponent* AOwner)
    : TControl(AOwner), FControlCanvas(std::make_unique<TControlCanvas>(this)) {
    FCanvas = FControlCanvas.get();
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WndProc(TMessage& M) {
    // Only a paint with a DC in WParam, as PaintControls sends, is drawn here; the canvas drops
    // the DC even when Paint throws.
    if (M.Msg == WM_PAINT && M.WParam) {
        TControlCanvas* C = FControlCanvas.get();
        C->UsePaintDC(reinterpret_cast<HDC>(M.WParam));
        try {
            Paint();
        } catch (...) {
            C->UsePaintDC(nullptr);
            throw;
        }
        C->UsePaintDC(nullptr);
        return;
    }
    TControl::WndProc(M);
}

// ---- TCustomControl ------------------------------------------------------------------------
TCustomControl::TCustomControl(rtl::TComponent* AOwner)
    : TWinControl(AOwner), FControlCanvas(std::make_unique<TControlCanvas>(this)) {
    FCanvas = FControlCanvas.get();
}

TCustomControl::~TCustomControl() {
    // The window goes while this object is still a TCustomControl, before the canvas it paints
    // with is released.
    DestroyHandle();
    FCanvas = nullptr;
    FControlCanvas.reset();
}

void TCustomControl::PaintWindow(HDC DC) {
    TControlCanvas* C = FControlCanvas.get();
    C->UsePaintDC(DC);
    try {
        Paint();
    } catch (...) {
        C->UsePaintDC(nullptr);
        throw;
    }
    C->UsePaintDC(nullptr);
}

// ---- TControlCanvas ------------------------------------------------------------------------
TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
    FreeHandle();
    FControl = Value;
}

// Only a DC taken with GetDC is released; a DC lent by UsePaintDC is never stored in
// FDeviceContext and so never released here.
void TControlCanvas::FreeHandle() {
    if (FDeviceContext) {
        SetHandle(nullptr);
        ReleaseDC(FWindowHandle, FDeviceContext);
        FDeviceContext = nullptr;
        FWindowHandle = nullptr;
    }
}

// Borrows a DC from the paint cycle; nullptr simply detaches it.
void TControlCanvas::UsePaintDC(HDC DC) {
    FreeHandle();
    SetHandle(DC);
}

void TControlCanvas::CreateHandle() {
    if (!FControl) return;
    if (auto* W = dynamic_cast<TWinControl*>(FControl)) {
        FWindowHandle = W->Handle();
        FDeviceContext = GetDC(FWindowHandle);
    } else if (FControl->Parent()) {
        FWindowHandle = FControl->Parent()->Handle();
        FDeviceContext = GetDC(FWindowHandle);
        SetViewportOrgEx(FDeviceContext, FControl->Left(), FControl->Top(), nullptr);
        IntersectClipRect(FDeviceContext, 0, 0, FControl->Width(), FControl->Height());
    }
    SetHandle(FDeviceContext);
}

// ---- Published properties --------------------------------------------------------------------
namespace {
// Built during static initialisation; each entry names a property with its getter and setter, and
// Event entries name only the event, some with an event type name.
const auto ControlPublished = rtl::TPublished<TControl, rtl::TComponent>("TControl")
    .Int("Left", &TControl::Left, &TControl::SetLeft)
    .Int("Top", &TControl::Top, &TControl::SetTop)
    .Int("Width", &TControl::Width, &TControl::SetWidth)
    .Int("Height", &TControl::Height, &TControl::SetHeight)
    .Enum("Align", &TControl::Align, &TControl::SetAlign, {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
    .Set("Anchors", &TControl::Anchors, &TControl::SetAnchors, {"akLeft", "akTop", "akRight", "akBottom"})
    .Bool("Visible", &TControl::Visible, &TControl::SetVisible)
    .Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled)
    .Str("Hint", &TControl::Hint, &TControl::SetHint)
    .Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
    .Bool("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint)
    .Enum("DragMode", &TControl::DragMode, &TControl::SetDragMode, {"dmManual", "dmAutomatic"})
    .Enum("DragKind", &TControl::DragKind, &TControl::SetDragKind, {"dkDrag", "dkDock"})
    .Int("DragCursor", &TControl::DragCursor, &TControl::SetDragCursor)
    .Enum("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode,
          {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"})
    .Bool("ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode)
    .Int("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext)
    .Int("Color", &TControl::Color, &TControl::SetColor)
    .Bool("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
    .Bool("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
    .Int("Cursor", &TControl::Cursor, &TControl::SetCursor)
    .Obj("Font", &TControl::Font, &TControl::SetFont)
    .Event("OnClick")
    .Event("OnDblClick")
    .Event("OnMouseDown", "TMouseEvent")
    .Event("OnMouseMove", "TMouseMoveEvent")
    .Event("OnMouseUp", "TMouseEvent")
    .Event("OnDragOver", "TDragOverEvent")
    .Event("OnDragDrop", "TDragDropEvent")
    .Event("OnEndDrag", "TEndDragEvent")
    .Event("OnResize");

const auto WinControlPublished = rtl::TPublished<TWinControl, TControl>("TWinControl")
    .Int("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
    .Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
    .Bool("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D)
    .Bool("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D)
    .Str("ImeName", &TWinControl::ImeName, &TWinControl::SetImeName)
    .Event("OnEnter")
    .Event("OnExit")
    .Event("OnKeyDown", "TKeyEvent")
    .Event("OnKeyPress", "TKeyPressEvent")
    .Event("OnKeyUp", "TKeyEvent");
} // namespace

} // namespace ui
