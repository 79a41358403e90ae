// ui/win/comctrls.cpp — rich edit, tool bar, list view.
#include "ui/win/comctrls.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace ui {

// ---- TCustomRichEdit ---------------------------------------------------------------------------------
TCustomRichEdit::TCustomRichEdit(rtl::TComponent* AOwner) : TCustomMemo(AOwner) {
    // The static local loads the rich edit library once, on the first construction, so the
    // RichEdit20A window class exists before any handle is made. It is never freed.
    static HMODULE Lib = LoadLibraryA("riched20.dll");
    (void)Lib;
}

// Switches the memo's window class to the rich edit one; ES_SAVESEL keeps the selection when focus
// leaves.
void TCustomRichEdit::CreateParams(TCreateParams& P) {
    TCustomMemo::CreateParams(P);
    CreateSubClass(P, "RichEdit20A");
    P.Style |= ES_SAVESEL;
}

// Settings that need a live window: the event mask asks for change and selection-change
// notifications, and the background colour is sent by message. All of this is redone each time the
// handle is recreated.
void TCustomRichEdit::CreateWnd() {
    TCustomMemo::CreateWnd();
    SendMessageA(FHandle, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    SendMessageA(FHandle, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
    // Word wrap: a target width of 0 wraps at the window's edge, 1 never wraps.
    SendMessageA(FHandle, EM_SETTARGETDEVICE, 0, FWordWrap ? 0 : 1);
    if (FPlainText) SendMessageA(FHandle, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
}

// The rich edit's background is set by message, so a colour change is forwarded before the memo
// handles it.
void TCustomRichEdit::WndProc(TMessage& M) {
    if (M.Msg == CM_COLORCHANGED && FHandle)
        SendMessageA(FHandle, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
    TCustomMemo::WndProc(M);
}

// Prints the whole text on the default printer, page by page, through EM_FORMATRANGE. Every
// failure throws EPrinter.
void TCustomRichEdit::Print(const std::string& Title) {
    // The default printer, without a dialog.
    PRINTDLGA PD{};
    PD.lStructSize = sizeof PD;
    PD.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    // On failure, whatever global handles were returned are freed before throwing.
    if (!PrintDlgA(&PD) || !PD.hDC) {
        if (PD.hDevMode) GlobalFree(PD.hDevMode);
        if (PD.hDevNames) GlobalFree(PD.hDevNames);
        throw EPrinter("There is no default printer currently selected");
    }
    HDC DC = PD.hDC;
    // The guard's destructor deletes the DC and frees both handles on every exit after this point,
    // including the throws below.
    struct Cleanup {
        PRINTDLGA& P;
        ~Cleanup() {
            DeleteDC(P.hDC);
            if (P.hDevMode) GlobalFree(P.hDevMode);
            if (P.hDevNames) GlobalFree(P.hDevNames);
        }
    } C{PD};
    DOCINFOA DI{};
    DI.cbSize = sizeof DI;
    DI.lpszDocName = Title.c_str();
    if (StartDocA(DC, &DI) <= 0) throw EPrinter("Printing failed: the document could not be started");
    int W = GetDeviceCaps(DC, PHYSICALWIDTH), H = GetDeviceCaps(DC, PHYSICALHEIGHT);
    int DpiX = GetDeviceCaps(DC, LOGPIXELSX), DpiY = GetDeviceCaps(DC, LOGPIXELSY);
    FORMATRANGE FR{};
    FR.hdc = FR.hdcTarget = DC;
    // Twips, with a margin of half an inch.
    FR.rcPage = {0, 0, MulDiv(W, 1440, DpiX), MulDiv(H, 1440, DpiY)};
    // 720 twips is half an inch. For example, 8.5-inch paper at 600 dpi gives W = 5100, so
    // rcPage.right = MulDiv(5100, 1440, 600) = 12240 and rc.right = 11520.
    FR.rc = {720, 720, FR.rcPage.right - 720, FR.rcPage.bottom - 720};
    FR.chrg.cpMin = 0;
    // cpMax of -1 means up to the end of the text.
    FR.chrg.cpMax = -1;
    LONG Len = GetWindowTextLengthA(Handle());
    bool Ok = true;
    // Each pass renders one page from cpMin, and EM_FORMATRANGE returns the first character that
    // did not fit. The loop ends when that reaches Len, or when it makes no progress (Next <=
    // cpMin), which stops an endless loop on content that never fits. A failed StartPage or
    // EndPage ends it with Ok false.
    do {
        if (StartPage(DC) <= 0) { Ok = false; break; }
        LONG Next = static_cast<LONG>(SendMessageA(FHandle, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&FR)));
        if (EndPage(DC) <= 0) { Ok = false; break; }
        if (Next <= FR.chrg.cpMin) break;
        FR.chrg.cpMin = Next;
    } while (FR.chrg.cpMin < Len);
    // Frees the control's cached formatting data; sent on both the success and failure paths.
    SendMessageA(FHandle, EM_FORMATRANGE, FALSE, 0);
    // On failure the job is aborted before throwing; the guard still releases the DC and handles.
    if (Ok) EndDoc(DC);
    else {
        AbortDoc(DC);
        throw EPrinter("Printing failed");
    }
}

// ---- TToolButton ---------------------------------------------------------------------------------------
namespace {
// Command ids count up from here for every button made in the process and are never reused; the
// bar maps CN_COMMAND and tool tip ids back to buttons through them.
unsigned NextToolCommand = 0x7000;
}

TToolButton::TToolButton(rtl::TComponent* AOwner) : TGraphicControl(AOwner), FCommand(NextToolCommand++) {
    FWidth = 23;
    FHeight = 22;
    FControlStyle = TControlStyle{csCaptureMouse, csSetCaption};
}

// Keeps the bar's FButtons free of a pointer to a freed button.
TToolButton::~TToolButton() {
    if (TToolBar* B = Bar()) B->RemoveButton(this);
}

// Only a TToolBar parent counts; under any other parent this is nullptr and all bar calls are
// skipped.
TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(FParent); }

// Leaves the old bar before reparenting and joins the new one after, so a button sits in at most
// one bar's list.
void TToolButton::SetParent(TWinControl* AParent) {
    if (TToolBar* B = Bar()) B->RemoveButton(this);
    TGraphicControl::SetParent(AParent);
    if (TToolBar* B = Bar()) B->AddButton(this);
}

// Pushes only this button's state, image and text to the native bar; style and grouping changes
// need RebuildButtons instead.
void TToolButton::Changed() {
    if (TToolBar* B = Bar()) B->UpdateButton(this);
}

// The style changes the native TBBUTTON style, which can only be set when buttons are added, so
// the whole bar is rebuilt.
void TToolButton::SetStyle(TToolButtonStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    if (TToolBar* B = Bar()) B->RebuildButtons();
}

// For check buttons on a bar with a handle, the native checked state is read and cached in FDown,
// since the native bar toggles it on click by itself. Otherwise the cached value is returned.
bool TToolButton::Down() {
    TToolBar* B = Bar();
    if (B && B->HandleAllocated() && (FStyle == tbsCheck))
        FDown = SendMessageA(B->Handle(), TB_ISBUTTONCHECKED, FCommand, 0) != 0;
    return FDown;
}

// The cache is always set; the native button follows only while the bar has a handle.
void TToolButton::SetDown(bool Value) {
    FDown = Value;
    TToolBar* B = Bar();
    if (B && B->HandleAllocated()) SendMessageA(B->Handle(), TB_CHECKBUTTON, FCommand, Value);
}

void TToolButton::SetGrouped(bool Value) {
    if (FGrouped == Value) return;
    FGrouped = Value;
    if (TToolBar* B = Bar()) B->RebuildButtons();
}

void TToolButton::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed();
}

// Position in the bar's FButtons, which is also the native order; -1 when the button is not in a
// bar.
int TToolButton::Index() const {
    TToolBar* B = Bar();
    if (!B) return -1;
    for (int I = 0; I < B->ButtonCount(); ++I)
        if (B->Buttons(I) == this) return I;
    return -1;
}

// For check buttons, the state the native bar has already toggled is copied into the action before
// the base Click runs it.
void TToolButton::Click() {
    if (Action()) {
        // Check buttons pass their state on to the action.
        if (auto* A = dynamic_cast<TCustomAction*>(Action()); A && FStyle == tbsCheck) A->SetChecked(Down());
    }
    TGraphicControl::Click();
}

// Image and checked state are copied into the fields directly, not through the setters, and then
// sent once with Changed.
void TToolButton::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
    TGraphicControl::ActionChange(Sender, CheckDefaults);
    if (auto* A = dynamic_cast<TCustomAction*>(Sender)) {
        FImageIndex = A->ImageIndex();
        FDown = A->Checked();
    }
    Changed();
}

// These enter and leave messages come from TToolBar::WndProc, which tracks the button under the
// mouse.
void TToolButton::WndProc(TMessage& M) {
    switch (M.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // The bar shows its own tool tips; only the application hint here.
        FMouseInControl = M.Msg == CM_MOUSEENTER;
        if (FMouseInControl) HintMouseEnter(this);
        else HintMouseLeave(this);
        return;
    // Text, enabled and visible changes are pushed to the native button.
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
        Changed();
        return;
    default:
        break;
    }
    TGraphicControl::WndProc(M);
}

// ---- TToolBar ----------------------------------------------------------------------------------------------
TToolBar::TToolBar(rtl::TComponent* AOwner) : TWinControl(AOwner) {
    FAlign = alTop;
    FHeight = 29;
    FWidth = 150;
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
}

// Unregisters the image-list callback, whose lambda captures this, and destroys the handle while
// the object is still a TToolBar.
TToolBar::~TToolBar() {
    if (FImages) FImages->UnRegisterChanges(this);
    DestroyHandle();
    for (TToolButton* B : FButtons) (void)B;
}

// CCS_NOPARENTALIGN and CCS_NORESIZE keep the native bar from sizing and placing itself, so the
// control's own bounds and alignment decide.
void TToolBar::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    CreateSubClass(P, "ToolbarWindow32");
    P.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | CCS_TOP | TBSTYLE_TOOLTIPS;
    if (FFlat) P.Style |= TBSTYLE_FLAT | TBSTYLE_TRANSPARENT;
    if (!FShowCaptions) P.Style |= TBSTYLE_LIST;
}

// TB_BUTTONSTRUCTSIZE is sent before any button is added; the native bar starts empty, so the
// buttons are then rebuilt from FButtons, including after RecreateWnd.
void TToolBar::CreateWnd() {
    TWinControl::CreateWnd();
    SendMessageA(FHandle, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(FHandle, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    RebuildButtons();
}

// A freed image list is dropped and the bar rebuilt, so the native bar stops using its handle.
void TToolBar::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == rtl::opRemove && AComponent == FImages) {
        FImages = nullptr;
        RebuildButtons();
    }
}

// These style bits take effect only at creation, hence RecreateWnd.
void TToolBar::SetFlat(bool Value) { if (FFlat != Value) { FFlat = Value; RecreateWnd(); } }
void TToolBar::SetShowCaptions(bool Value) { if (FShowCaptions != Value) { FShowCaptions = Value; RecreateWnd(); } }
// The size setters rebuild every time, even when the value is unchanged.
void TToolBar::SetButtonWidth(int Value) { FButtonWidth = Value; RebuildButtons(); }
void TToolBar::SetButtonHeight(int Value) { FButtonHeight = Value; RebuildButtons(); }

// Moves the change callback from the old list to the new one; any later change to the image list
// rebuilds the buttons.
void TToolBar::SetImages(TCustomImageList* Value) {
    if (FImages) FImages->UnRegisterChanges(this);
    FImages = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->RegisterChanges(this, [this](rtl::TObject*) { RebuildButtons(); });
    }
    RebuildButtons();
}

// A stable sort by Left orders buttons by position, and equal Left values keep the order they were
// added in. Adding buttons with Left 50, 0, 0 gives the order: second, third, first.
void TToolBar::AddButton(TToolButton* Button) {
    FButtons.push_back(Button);
    std::stable_sort(FButtons.begin(), FButtons.end(), [](TToolButton* A, TToolButton* B) { return A->Left() < B->Left(); });
    RebuildButtons();
}

void TToolBar::RemoveButton(TToolButton* Button) {
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), Button), FButtons.end());
    RebuildButtons();
}

TToolButton* TToolBar::FindButton(unsigned Command) const {
    for (TToolButton* B : FButtons)
        if (B->FCommand == Command) return B;
    return nullptr;
}

// Updates one native button in place. The caption is copied into a local string so pszText points
// at live memory during the send; the text is sent only when captions are shown. A missing image
// list or negative index gives I_IMAGENONE.
void TToolBar::UpdateButton(TToolButton* B) {
    if (!FHandle) return;
    TBBUTTONINFOA BI{};
    BI.cbSize = sizeof BI;
    BI.dwMask = TBIF_STATE | TBIF_IMAGE | (FShowCaptions ? TBIF_TEXT : 0);
    std::string Caption = B->Caption();
    BI.pszText = Caption.data();
    BI.iImage = (FImages && B->FImageIndex >= 0) ? B->FImageIndex : I_IMAGENONE;
    BI.fsState = static_cast<BYTE>((B->Enabled() ? TBSTATE_ENABLED : 0) | (B->FDown ? TBSTATE_CHECKED : 0) |
                                   (B->Visible() ? 0 : TBSTATE_HIDDEN));
    SendMessageA(FHandle, TB_SETBUTTONINFOA, B->FCommand, reinterpret_cast<LPARAM>(&BI));
}

// Full rebuild: all native buttons are deleted, the image list and bitmap size are re-sent, and
// the buttons are re-added in FButtons order, so native indexes match FButtons indexes.
void TToolBar::RebuildButtons() {
    if (!FHandle) return;
    while (SendMessageA(FHandle, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageA(FHandle, TB_DELETEBUTTON, 0, 0);
    SendMessageA(FHandle, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
    if (FImages) SendMessageA(FHandle, TB_SETBITMAPSIZE, 0, MAKELPARAM(FImages->Width(), FImages->Height()));
    std::vector<TBBUTTON> List;
    std::vector<std::string> Texts;
    // Reserving up front keeps push_back from reallocating, which would leave the c_str pointers
    // already stored in iString dangling before TB_ADDBUTTONSA reads them.
    Texts.reserve(FButtons.size());
    for (TToolButton* B : FButtons) {
        TBBUTTON TB{};
        TB.idCommand = static_cast<int>(B->FCommand);
        TB.iBitmap = (FImages && B->FImageIndex >= 0) ? B->FImageIndex : I_IMAGENONE;
        TB.fsState = static_cast<BYTE>((B->Enabled() ? TBSTATE_ENABLED : 0) | (B->FDown ? TBSTATE_CHECKED : 0) |
                                       (B->Visible() ? 0 : TBSTATE_HIDDEN));
        switch (B->FStyle) {
        case tbsButton: TB.fsStyle = BTNS_BUTTON; break;
        case tbsCheck: TB.fsStyle = BTNS_CHECK | (B->FGrouped ? BTNS_GROUP : 0); break;
        case tbsDropDown: TB.fsStyle = BTNS_DROPDOWN; break;
        case tbsSeparator:
        case tbsDivider:
            TB.fsStyle = BTNS_SEP;
            // For separators, iBitmap is their width in pixels.
            TB.iBitmap = 6;
            break;
        }
        Texts.push_back(B->Caption());
        // An iString of -1 means no text; only styles ordered before tbsSeparator get a caption,
        // and only when captions are shown.
        TB.iString = FShowCaptions && B->FStyle < tbsSeparator ? reinterpret_cast<INT_PTR>(Texts.back().c_str()) : -1;
        List.push_back(TB);
    }
    if (!List.empty()) SendMessageA(FHandle, TB_ADDBUTTONSA, List.size(), reinterpret_cast<LPARAM>(List.data()));
    // The fixed button size applies only when captions are hidden.
    if (!FShowCaptions) SendMessageA(FHandle, TB_SETBUTTONSIZE, 0, MAKELPARAM(FButtonWidth, FButtonHeight));
    // The buttons' bounds follow the native ones.
    for (std::size_t I = 0; I < FButtons.size(); ++I) {
        RECT R{};
        SendMessageA(FHandle, TB_GETITEMRECT, I, reinterpret_cast<LPARAM>(&R));
        FButtons[I]->FLeft = R.left;
        FButtons[I]->FTop = R.top;
        FButtons[I]->FWidth = R.right - R.left;
        FButtons[I]->FHeight = R.bottom - R.top;
    }
    Invalidate();
}

// TB_HITTEST gives a negative value off any button or over a separator; that value and anything
// past the list give nullptr.
TToolButton* TToolBar::ButtonAt(TPoint P) {
    if (!FHandle) return nullptr;
    POINT Pt{P.X, P.Y};
    auto I = SendMessageA(FHandle, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&Pt));
    if (I < 0 || I >= static_cast<LRESULT>(FButtons.size())) return nullptr;
    return FButtons[static_cast<std::size_t>(I)];
}

void TToolBar::WndProc(TMessage& M) {
    switch (M.Msg) {
    // The low word of WParam is the command id given to the button.
    case CN_COMMAND:
        if (TToolButton* B = FindButton(LOWORD(M.WParam))) B->Click();
        return;
    case WM_NOTIFY: {
        auto* H = reinterpret_cast<NMHDR*>(M.LParam);
        // For tool tip requests, idFrom is the command id. The text is kept in FTipText so the
        // pointer outlives this call; with no button, or ShowHint off, lpszText is left as it was.
        if (H->code == TTN_GETDISPINFOA) {
            auto* DI = reinterpret_cast<NMTTDISPINFOA*>(M.LParam);
            if (TToolButton* B = FindButton(static_cast<unsigned>(H->idFrom)); B && ShowHint()) {
                FTipText = GetShortHint(B->Hint());
                DI->lpszText = FTipText.data();
            }
            return;
        }
        break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
        // The native bar handles the buttons; the hint follows the button under the mouse.
        if (M.Msg == WM_MOUSEMOVE) {
            // TrackMouseEvent asks for a leave message, and CM_MOUSEENTER is sent only while
            // FMouseInControl is false.
            if (!FMouseInControl) {
                TRACKMOUSEEVENT T{sizeof T, TME_LEAVE, FHandle, 0};
                TrackMouseEvent(&T);
                Perform(CM_MOUSEENTER);
            }
            // The coordinates are cast to short so positions left of or above the bar stay
            // negative.
            TToolButton* B = ButtonAt({static_cast<short>(LOWORD(M.LParam)), static_cast<short>(HIWORD(M.LParam))});
            // When the button under the mouse changes, the old one gets CM_MOUSELEAVE and the new
            // one CM_MOUSEENTER, which moves the application hint.
            if (B != FMouseControl) {
                if (FMouseControl) FMouseControl->Perform(CM_MOUSELEAVE);
                FMouseControl = B;
                if (B) B->Perform(CM_MOUSEENTER);
            }
        }
        TControl::WndProc(M);
        return;
    }
    case WM_SIZE:
        TWinControl::WndProc(M);
        return;
    default:
        break;
    }
    TWinControl::WndProc(M);
}

// ---- List view -------------------------------------------------------------------------------------------
void TListColumn::SetCaption(const std::string& Value) { FCaption = Value; FOwner->ColumnsChanged(); }
// Any column change deletes and reinserts every native column.
void TListColumn::SetAlignment(TAlignment Value) { FAlignment = Value; FOwner->ColumnsChanged(); }

// In report view with a handle, the live width is read, which may differ from FWidth after the
// user drags a header.
int TListColumn::Width() const {
    if (FOwner->HandleAllocated() && FOwner->ViewStyle() == vsReport)
        return static_cast<int>(SendMessageA(FOwner->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
    return FWidth;
}

void TListColumn::SetWidth(int Value) {
    FWidth = Value;
    if (FOwner->HandleAllocated())
        SendMessageA(FOwner->Handle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index()), Value);
}

// Linear search in the owner's column list; -1 when absent.
int TListColumn::Index() const {
    auto& L = FOwner->Columns()->FItems;
    for (std::size_t I = 0; I < L.size(); ++I)
        if (L[I].get() == this) return static_cast<int>(I);
    return -1;
}

TListColumn* TListColumns::Add() {
    FItems.push_back(std::unique_ptr<TListColumn>(new TListColumn(FOwner)));
    FOwner->ColumnsChanged();
    return FItems.back().get();
}

void TListColumns::Clear() {
    FItems.clear();
    FOwner->ColumnsChanged();
}

void TListItem::SetCaption(const std::string& Value) { FCaption = Value; FOwner->ItemChanged(this); }
void TListItem::SetImageIndex(int Value) { FImageIndex = Value; FOwner->ItemChanged(this); }
void TListItem::AddSubItem(const std::string& Text) { FSubItems.push_back(Text); FOwner->ItemChanged(this); }

// Negative indexes are ignored; a larger index pads with empty strings. With one sub-item,
// SetSubItem(3, "x") grows the list to four, leaving indexes 1 and 2 empty.
void TListItem::SetSubItem(int Index, const std::string& Text) {
    if (Index < 0) return;
    if (Index >= static_cast<int>(FSubItems.size())) FSubItems.resize(static_cast<std::size_t>(Index) + 1);
    FSubItems[static_cast<std::size_t>(Index)] = Text;
    FOwner->ItemChanged(this);
}

int TListItem::Index() const {
    auto& L = FOwner->Items()->FItems;
    for (std::size_t I = 0; I < L.size(); ++I)
        if (L[I].get() == this) return static_cast<int>(I);
    return -1;
}

// Without a handle this is false, even when a selection is saved for CreateWnd.
bool TListItem::Selected() const {
    if (!FOwner->HandleAllocated()) return false;
    return SendMessageA(FOwner->Handle(), LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), LVIS_SELECTED) != 0;
}

// Selecting also focuses the item; deselecting leaves the focus alone, because LVIS_FOCUSED is
// then outside stateMask.
void TListItem::SetSelected(bool Value) {
    LVITEMA LI{};
    LI.stateMask = LVIS_SELECTED | (Value ? LVIS_FOCUSED : 0);
    LI.state = Value ? (LVIS_SELECTED | LVIS_FOCUSED) : 0;
    SendMessageA(FOwner->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&LI));
}

// FALSE asks for the whole item to be scrolled into view.
void TListItem::MakeVisible() {
    SendMessageA(FOwner->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), FALSE);
}

TListItem* TListItems::Add() { return Insert(Count()); }

// The index is clamped: Insert(-5) inserts at 0, and Insert(100) with three items inserts at 3.
TListItem* TListItems::Insert(int Index) {
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, std::unique_ptr<TListItem>(new TListItem(FOwner)));
    FOwner->ItemInserted(Index);
    return FItems[static_cast<std::size_t>(Index)].get();
}

// The native item is deleted before the model's, while both indexes still agree.
void TListItems::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    FOwner->ItemDeleted(Index);
    FItems.erase(FItems.begin() + Index);
}

// The native list is emptied in one message rather than item by item.
void TListItems::Clear() {
    if (FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), LVM_DELETEALLITEMS, 0, 0);
    FItems.clear();
}

// Calls nest through FUpdating: drawing stops on the first BeginUpdate and resumes, with a
// repaint, only on the matching last EndUpdate. Begin, Begin, End leaves drawing off.
void TListItems::BeginUpdate() {
    if (FOwner->FUpdating++ == 0 && FOwner->HandleAllocated()) SendMessageA(FOwner->Handle(), WM_SETREDRAW, FALSE, 0);
}

void TListItems::EndUpdate() {
    if (--FOwner->FUpdating == 0 && FOwner->HandleAllocated()) {
        SendMessageA(FOwner->Handle(), WM_SETREDRAW, TRUE, 0);
        FOwner->Invalidate();
    }
}

TListView::TListView(rtl::TComponent* AOwner) : TWinControl(AOwner), FColumns(this), FItems(this) {
    FWidth = 250;
    FHeight = 150;
    FTabStop = true;
    FColor = clWindow;
    FBrush.SetColor(clWindow);
}

TListView::~TListView() {
    if (FSmallImages) FSmallImages->UnRegisterChanges(this);
    if (FLargeImages) FLargeImages->UnRegisterChanges(this);
    DestroyHandle();
}

// Styles is indexed by FViewStyle, so the view-style enum order must match icon, small icon, list,
// report. LVS_SHAREIMAGELISTS stops the control from destroying the image lists, which belong to
// their TCustomImageList.
void TListView::CreateParams(TCreateParams& P) {
    TWinControl::CreateParams(P);
    CreateSubClass(P, "SysListView32");
    static const DWORD Styles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    P.Style |= Styles[FViewStyle] | LVS_SHAREIMAGELISTS | LVS_AUTOARRANGE;
    if (!FReadOnly) P.Style |= LVS_EDITLABELS;
    if (!FMultiSelect) P.Style |= LVS_SINGLESEL;
    if (!FHideSelection) P.Style |= LVS_SHOWSELALWAYS;
    if (!FShowColumnHeaders) P.Style |= LVS_NOCOLUMNHEADER;
    if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// Rebuilds the native control from the model: row select, images, columns, then every item. A
// selection saved by SetSelected while there was no handle is applied and then cleared.
void TListView::CreateWnd() {
    TWinControl::CreateWnd();
    if (FRowSelect) SendMessageA(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    ApplyImages();
    ColumnsChanged();
    for (int I = 0; I < FItems.Count(); ++I) InsertNativeItem(I);
    if (FSavedSelected >= 0 && FSavedSelected < FItems.Count()) FItems.Item(FSavedSelected)->SetSelected(true);
    FSavedSelected = -1;
}

void TListView::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    if (AComponent == FSmallImages) FSmallImages = nullptr;
    if (AComponent == FLargeImages) FLargeImages = nullptr;
    if (AComponent == FSmallImages || AComponent == FLargeImages) ApplyImages();
}

// A null image list handle detaches the list from the control.
void TListView::ApplyImages() {
    if (!FHandle) return;
    SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FSmallImages ? FSmallImages->Handle() : nullptr));
    SendMessageA(FHandle, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(FLargeImages ? FLargeImages->Handle() : nullptr));
}

// Moves the change callback from the old list to the new one; any later change re-sends the lists
// and repaints.
void TListView::SetSmallImages(TCustomImageList* Value) {
    if (FSmallImages) FSmallImages->UnRegisterChanges(this);
    FSmallImages = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->RegisterChanges(this, [this](rtl::TObject*) { ApplyImages(); Invalidate(); });
    }
    ApplyImages();
}

void TListView::SetLargeImages(TCustomImageList* Value) {
    if (FLargeImages) FLargeImages->UnRegisterChanges(this);
    FLargeImages = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->RegisterChanges(this, [this](rtl::TObject*) { ApplyImages(); Invalidate(); });
    }
    ApplyImages();
}

// The view style is switched on the live window by replacing the LVS_TYPEMASK bits, without
// recreating it.
void TListView::SetViewStyle(TViewStyle Value) {
    if (FViewStyle == Value) return;
    FViewStyle = Value;
    if (FHandle) {
        static const DWORD Styles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
        LONG S = GetWindowLongA(FHandle, GWL_STYLE);
        SetWindowLongA(FHandle, GWL_STYLE, (S & ~LVS_TYPEMASK) | Styles[Value]);
        Invalidate();
    }
}

// These style bits are fixed at creation, hence RecreateWnd.
void TListView::SetReadOnly(bool Value) { if (FReadOnly != Value) { FReadOnly = Value; RecreateWnd(); } }
void TListView::SetMultiSelect(bool Value) { if (FMultiSelect != Value) { FMultiSelect = Value; RecreateWnd(); } }
void TListView::SetHideSelection(bool Value) { if (FHideSelection != Value) { FHideSelection = Value; RecreateWnd(); } }
void TListView::SetShowColumnHeaders(bool Value) { if (FShowColumnHeaders != Value) { FShowColumnHeaders = Value; RecreateWnd(); } }
void TListView::SetBorderStyle(TBorderStyle Value) { if (FBorderStyle != Value) { FBorderStyle = Value; RecreateWnd(); } }

// The extended style is changed on the live window.
void TListView::SetRowSelect(bool Value) {
    FRowSelect = Value;
    if (FHandle) SendMessageA(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, Value ? LVS_EX_FULLROWSELECT : 0);
}

// LVM_DELETECOLUMN on column 0 is repeated until it fails, emptying the header. The first column
// is always left-aligned; the others index Fmts by alignment.
void TListView::ColumnsChanged() {
    if (!FHandle) return;
    while (SendMessageA(FHandle, LVM_DELETECOLUMN, 0, 0)) {}
    for (int I = 0; I < FColumns.Count(); ++I) {
        TListColumn* C = FColumns.Items(I);
        LVCOLUMNA LC{};
        LC.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        static const int Fmts[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
        LC.fmt = I == 0 ? LVCFMT_LEFT : Fmts[C->FAlignment];
        LC.cx = C->FWidth;
        LC.pszText = C->FCaption.data();
        LC.iSubItem = I;
        SendMessageA(FHandle, LVM_INSERTCOLUMNA, static_cast<WPARAM>(I), reinterpret_cast<LPARAM>(&LC));
    }
    // Sub-item texts are shown per column: set them again.
    for (int I = 0; I < FItems.Count(); ++I) ItemChanged(FItems.Item(I));
}

// lParam stores the model item. Sub-item S goes to column S + 1, because column 0 holds the
// caption.
void TListView::InsertNativeItem(int Index) {
    TListItem* It = FItems.Item(Index);
    LVITEMA LI{};
    LI.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    LI.iItem = Index;
    LI.pszText = It->FCaption.data();
    LI.iImage = It->FImageIndex;
    LI.lParam = reinterpret_cast<LPARAM>(It);
    SendMessageA(FHandle, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&LI));
    for (std::size_t S = 0; S < It->FSubItems.size(); ++S) {
        LVITEMA SI{};
        SI.iSubItem = static_cast<int>(S) + 1;
        SI.pszText = It->FSubItems[S].data();
        SendMessageA(FHandle, LVM_SETITEMTEXTA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&SI));
    }
}

void TListView::ItemInserted(int Index) {
    if (FHandle) InsertNativeItem(Index);
}

void TListView::ItemDeleted(int Index) {
    if (FHandle) SendMessageA(FHandle, LVM_DELETEITEM, static_cast<WPARAM>(Index), 0);
}

// Nothing happens for an item no longer in the list (Index -1). LVM_SETITEMA sends only text and
// image, so lParam stays as set at insertion.
void TListView::ItemChanged(TListItem* It) {
    if (!FHandle) return;
    int Index = It->Index();
    if (Index < 0) return;
    LVITEMA LI{};
    LI.mask = LVIF_TEXT | LVIF_IMAGE;
    LI.iItem = Index;
    LI.pszText = It->FCaption.data();
    LI.iImage = It->FImageIndex;
    SendMessageA(FHandle, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&LI));
    for (std::size_t S = 0; S < It->FSubItems.size(); ++S) {
        LVITEMA SI{};
        SI.iSubItem = static_cast<int>(S) + 1;
        SI.pszText = It->FSubItems[S].data();
        SendMessageA(FHandle, LVM_SETITEMTEXTA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&SI));
    }
}

// Searching from -1 returns the first selected item; a result outside the model's range gives
// nullptr.
TListItem* TListView::Selected() {
    if (!FHandle) return nullptr;
    auto I = SendMessageA(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    return I >= 0 && I < FItems.Count() ? FItems.Item(static_cast<int>(I)) : nullptr;
}

// Without a handle, only the index is saved, and CreateWnd applies it. With a handle, every other
// selected item is deselected one by one before Value is selected.
void TListView::SetSelected(TListItem* Value) {
    if (!FHandle) {
        FSavedSelected = Value ? Value->Index() : -1;
        return;
    }
    for (int I = 0; I < FItems.Count(); ++I)
        if (FItems.Item(I) != Value && FItems.Item(I)->Selected()) FItems.Item(I)->SetSelected(false);
    if (Value) Value->SetSelected(true);
}

TListItem* TListView::ItemFocused() {
    if (!FHandle) return nullptr;
    auto I = SendMessageA(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    return I >= 0 && I < FItems.Count() ? FItems.Item(static_cast<int>(I)) : nullptr;
}

TListItem* TListView::GetItemAt(int X, int Y) {
    LVHITTESTINFO HT{};
    HT.pt = {X, Y};
    auto I = SendMessageA(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&HT));
    return I >= 0 && I < FItems.Count() ? FItems.Item(static_cast<int>(I)) : nullptr;
}

// LVIR_BOUNDS in the left field chooses the whole-item rectangle.
TRect TListView::ItemRect(TListItem* Item) {
    RECT R{};
    R.left = LVIR_BOUNDS;
    SendMessageA(Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Item->Index()), reinterpret_cast<LPARAM>(&R));
    return {R.left, R.top, R.right, R.bottom};
}

void TListView::WndProc(TMessage& M) {
    if (M.Msg == CN_NOTIFY) {
        auto* H = reinterpret_cast<NMHDR*>(M.LParam);
        switch (H->code) {
        case NM_CLICK: Click(); break;
        case NM_DBLCLK: DblClick(); break;
        case LVN_ITEMCHANGED: {
            auto* NV = reinterpret_cast<NMLISTVIEW*>(M.LParam);
            // OnSelectItem fires only when the selected bit itself flipped. Old state
            // LVIS_SELECTED and new 0 give an XOR with that bit set, so the handler gets Selected
            // false.
            if ((NV->uChanged & LVIF_STATE) && ((NV->uOldState ^ NV->uNewState) & LVIS_SELECTED) && NV->iItem >= 0 &&
                NV->iItem < FItems.Count() && OnSelectItem)
                OnSelectItem(this, FItems.Item(NV->iItem), (NV->uNewState & LVIS_SELECTED) != 0);
            break;
        }
        case LVN_BEGINLABELEDITA:
            // A nonzero result cancels the edit, so read-only views refuse label editing.
            M.Result = FReadOnly;
            return;
        case LVN_ENDLABELEDITA: {
            auto* DI = reinterpret_cast<NMLVDISPINFOA*>(M.LParam);
            // A null pszText means the edit was cancelled. An accepted text goes straight into
            // FCaption, and a TRUE result lets the control keep the new label.
            if (DI->item.pszText && DI->item.iItem >= 0 && DI->item.iItem < FItems.Count()) {
                FItems.Item(DI->item.iItem)->FCaption = DI->item.pszText;
                M.Result = TRUE;
            }
            return;
        }
        default:
            break;
        }
        // Every other reflected notification ends here without reaching the base class.
        return;
    }
    if (M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_LBUTTONUP || M.Msg == WM_LBUTTONDOWN) {
        // Clicks are reported through the notifications above.
        auto Saved = FControlStyle;
        // Click events are switched off only for this one call and restored afterwards, so the
        // base handling does not fire Click or DblClick a second time.
        FControlStyle -= csClickEvents;
        FControlStyle -= csDoubleClicks;
        TWinControl::WndProc(M);
        FControlStyle = Saved;
        return;
    }
    TWinControl::WndProc(M);
}

} // namespace ui
