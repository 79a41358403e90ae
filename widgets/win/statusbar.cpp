// widgets/win/statusbar.cpp — the status bar, its panels and panel containers.
#include "widgets/win/statusbar.h"

#include <algorithm>

#include "rtl/typinfo.h"
#include "ui/win/forms.h"

using namespace rtl;
using namespace ui;

namespace widgets {

// GetSystemMetrics reports SM_MIDEASTENABLED as nonzero when the system is enabled for Hebrew and
// Arabic; the result is read on every call.
bool SysLocaleMiddleEast() { return GetSystemMetrics(SM_MIDEASTENABLED) != 0; }

// ---------------------------------------------------------------------------
// TO32SBContainer
// ---------------------------------------------------------------------------

TO32SBContainer::TO32SBContainer(TComponent* AOwner) : TCustomPanel(AOwner) {
    FBevelInner = bvNone;
    FBevelOuter = bvNone;
    if (auto* Bar = dynamic_cast<TO32CustomStatusBar*>(AOwner)) FIndex = Bar->AddContainer(this);
}

TO32SBContainer::~TO32SBContainer() {
    // The slot is emptied, not removed, so panels that hold later slot numbers still find their
    // containers.
    if (auto* Bar = dynamic_cast<TO32CustomStatusBar*>(Owner())) Bar->RemoveContainer(this);
}

void TO32SBContainer::GetChildren(const std::function<void(TControl*)>& Proc) {
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        // Controls streamed with the form may come back under another parent, so each listed
        // control is moved onto this container before Proc sees it.
        if (C->Parent() != this) C->SetParent(this);
        Proc(C);
    }
}

// ---------------------------------------------------------------------------
// TO32StatusPanel
// ---------------------------------------------------------------------------

TO32StatusPanel::TO32StatusPanel(TCollection* Collection) : TCollectionItem(Collection) {
    // FParentBiDiMode starts true, so a new panel takes the bar's current reading order as soon as
    // the collection links it to a bar.
    ParentBiDiModeChanged();
}

TO32StatusPanel::~TO32StatusPanel() {
    // Only container panels hold a slot; a panel outside any bar has no bar to free it through, so
    // the container is left alone.
    if (FContainerIndex >= 0)
        if (TO32CustomStatusBar* Bar = StatusBar()) Bar->FreeContainer(FContainerIndex);
}

TO32CustomStatusBar* TO32StatusPanel::StatusBar() const {
    auto* Panels = dynamic_cast<TO32StatusPanels*>(Collection());
    return Panels ? Panels->StatusBar() : nullptr;
}

TO32SBContainer* TO32StatusPanel::Container() const {
    TO32CustomStatusBar* Bar = StatusBar();
    if (!Bar || !Bar->Containers()) return nullptr;
    // The slot can be empty after its container was destroyed, so callers must handle nullptr.
    return static_cast<TO32SBContainer*>(Bar->Containers()->Container(FContainerIndex));
}

void TO32StatusPanel::SetText(const std::string& Value) {
    ChangeValue(FText, Value);
}

void TO32StatusPanel::SetWidth(int Value) {
    ChangeValue(FWidth, Value, true);
}

void TO32StatusPanel::SetAlignment(TAlignment Value) {
    ChangeValue(FAlignment, Value);
}

void TO32StatusPanel::SetBevel(TO32StatusPanelBevel Value) {
    ChangeValue(FBevel, Value);
}

void TO32StatusPanel::SetBiDiMode(TBiDiMode Value) {
    // The flag is cleared first, so a later ParentBiDiModeChanged from the bar does not overwrite
    // the mode chosen here.
    FParentBiDiMode = false;
    ChangeValue(FBiDiMode, Value);
}

void TO32StatusPanel::SetParentBiDiMode(bool Value) {
    if (FParentBiDiMode == Value) return;
    FParentBiDiMode = Value;
    ParentBiDiModeChanged();
}

void TO32StatusPanel::ParentBiDiModeChanged() {
    if (!FParentBiDiMode) return;
    TO32CustomStatusBar* Bar = StatusBar();
    // Changed runs only when the mode actually differs, which avoids a redundant panel update.
    if (Bar && Bar->BiDiMode() != FBiDiMode) {
        FBiDiMode = Bar->BiDiMode();
        Changed(false);
    }
}

void TO32StatusPanel::SetStyle(TO32StatusPanelStyle Value) {
    if (FStyle == Value) return;
    TO32CustomStatusBar* Bar = StatusBar();
    // While the form is loading, no container is made or freed and FContainerIndex keeps its
    // value; only the style is stored.
    if (Bar && !Bar->ComponentState().Contains(csLoading)) {
        if (Value == spsContainer) {
            FContainerIndex = Bar->MakeContainer()->ContainerIndex();
        } else if (FStyle == spsContainer && FContainerIndex >= 0) {
            Bar->FreeContainer(FContainerIndex);
            FContainerIndex = -1;
        }
    }
    FStyle = Value;
    Changed(false);
}

void TO32StatusPanel::Assign(TPersistent* Source) {
    // Copying goes through the setters, so each property notifies the bar. Style goes through
    // SetStyle, so copying a container panel makes a fresh container instead of sharing the
    // source's slot.
    if (auto* P = dynamic_cast<TO32StatusPanel*>(Source)) {
        SetText(P->Text());
        SetWidth(P->Width());
        SetAlignment(P->Alignment());
        SetBevel(P->Bevel());
        SetStyle(P->Style());
        return;
    }
    TCollectionItem::Assign(Source);
}

std::string TO32StatusPanel::DisplayName() const {
    return FText.empty() ? TCollectionItem::DisplayName() : FText;
}

// ---------------------------------------------------------------------------
// TO32StatusPanels
// ---------------------------------------------------------------------------

TO32StatusPanels::TO32StatusPanels(TO32CustomStatusBar* StatusBar)
    : TCollection(CollectionItemClassOf<TO32StatusPanel>()), FStatusBar(StatusBar) {}

TPersistent* TO32StatusPanels::GetOwner() const { return FStatusBar; }

void TO32StatusPanels::Update(TCollectionItem* Item) {
    // A null Item means the whole collection changed, so the part edges are rebuilt as well as
    // every panel.
    if (Item) FStatusBar->UpdatePanel(Item->Index(), false);
    else FStatusBar->UpdatePanels(true, false);
}

// ---------------------------------------------------------------------------
// TO32CustomStatusBar
// ---------------------------------------------------------------------------

TO32CustomStatusBar::TO32CustomStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
    // The bar is a window control of its own, so the defaults set here are the control style, the
    // color, the size and the bottom alignment.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    FColor = clBtnFace;
    FBrush.SetColor(clBtnFace);
    FParentFont = false;
    FHeight = 19;
    FWidth = 150;
    FAlign = alBottom;
    FPanels = new TO32StatusPanels(this);
    FCanvas = new TControlCanvas();
    FContainerList = std::make_unique<TO32ContainerList>(this);
    // This needs FUseSystemFont, which defaults to true, so a new bar starts with the screen's
    // hint font.
    SyncToSystemFont();
}

TO32CustomStatusBar::~TO32CustomStatusBar() {
    // The window goes first, so no later paint or draw-item message can reach panels or containers
    // that are being freed.
    DestroyHandle();
    // The containers go first, while the panels that name them still exist.
    FContainerList.reset();
    delete FPanels;
    // Once FPanels is null, UpdatePanels returns at its first check if anything calls it during
    // the rest of teardown.
    FPanels = nullptr;
    delete FCanvas;
}

void TO32CustomStatusBar::CreateParams(TCreateParams& P) {
    INITCOMMONCONTROLSEX ICC{sizeof ICC, ICC_BAR_CLASSES};
    // The bar classes must be registered before CreateSubClass can name the status bar class.
    InitCommonControlsEx(&ICC);
    TWinControl::CreateParams(P);
    CreateSubClass(P, STATUSCLASSNAMEA);
    // The class library places the bar (alBottom); the control must not move itself.
    P.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY;
    // The grip is shown only when the parent is a form whose border can be resized; on any other
    // parent SizeGrip has no effect.
    if (FSizeGrip)
        if (auto* Form = dynamic_cast<TCustomForm*>(FParent))
            if (Form->BorderStyle() == bsSizeable || Form->BorderStyle() == bsSizeToolWin) P.Style |= SBARS_SIZEGRIP;
    // Without CS_HREDRAW, changing the width does not invalidate the whole bar, so only the parts
    // that change are repainted.
    P.WindowClass.style &= ~CS_HREDRAW;
}

void TO32CustomStatusBar::CreateWnd() {
    // A new window, including one made by RecreateWnd, knows nothing of the old state, so color,
    // parts, simple text and simple mode are sent again.
    TWinControl::CreateWnd();
    SendMessageA(FHandle, SB_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FColor)));
    UpdatePanels(true, false);
    if (!FSimpleText.empty()) SendSimpleText();
    if (FSimplePanel) SendMessageA(FHandle, SB_SIMPLE, 1, 0);
}

int TO32CustomStatusBar::PartCount() const { return std::min(FPanels->Count(), MaxStatusParts); }

void TO32CustomStatusBar::UpdatePanels(bool Rects, bool Texts) {
    if (!FHandle || !FPanels) return;
    int N = PartCount();
    if (Rects) {
        if (N > 0) {
            // SB_SETPARTS takes the right edge of each part. For widths 50, 80 and 40 the edges
            // become 50, 130 and -1; the last width is never read, because -1 stretches the last
            // part to the bar's right end.
            std::vector<int> Edges(static_cast<size_t>(N));
            int Right = 0;
            for (int I = 0; I < N - 1; ++I) {
                Right += FPanels->GetItem(I)->Width();
                Edges[static_cast<size_t>(I)] = Right;
            }
            Edges[static_cast<size_t>(N - 1)] = -1;
            SendMessageA(FHandle, SB_SETPARTS, static_cast<WPARAM>(N), reinterpret_cast<LPARAM>(Edges.data()));
        } else {
            // With no panels, the bar shows one full-width part, and its text is cleared.
            int Edge = -1;
            SendMessageA(FHandle, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&Edge));
            SendMessageA(FHandle, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(""));
        }
    }
    // With Texts false, this only marks each panel and invalidates its part; the text itself is
    // sent on the next paint.
    for (int I = 0; I < N; ++I) UpdatePanel(I, Texts);
}

void TO32CustomStatusBar::UpdatePanel(int Index, bool Repaint) {
    // Parts past the control's limit do not exist: asking for their rectangles fails, and
    // from 256 on the index would run into the drawing flags.
    if (!FHandle || Index < 0 || Index >= PartCount()) return;
    TO32StatusPanel* Panel = FPanels->GetItem(Index);
    if (Panel->Style() == spsContainer) {
        // A container panel takes no text from the control; it places its container on the part's
        // rectangle, inset by one pixel when the panel has a bevel.
        Panel->FUpdateNeeded = true;
        TO32SBContainer* Container = Panel->Container();
        if (!Container) return;
        RECT R{};
        SendMessageA(FHandle, SB_GETRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
        if (Panel->Bevel() != spbNone) InflateRect(&R, -1, -1);
        Container->SetColor(FColor);
        Container->SetVisible(true);
        Container->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        FitContainer(Container, Repaint);
        return;
    }
    // This is the deferred path: the panel is marked and its part invalidated, and the WM_PAINT
    // handler later calls back with Repaint true to send the text.
    if (!Repaint) {
        Panel->FUpdateNeeded = true;
        RECT R{};
        SendMessageA(FHandle, SB_GETRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&R));
        InvalidateRect(FHandle, &R, TRUE);
        return;
    }
    // Only marked panels are sent, so a paint does not resend unchanged texts.
    if (!Panel->FUpdateNeeded) return;
    Panel->FUpdateNeeded = false;
    WPARAM Flags = 0;
    if (Panel->Bevel() == spbNone) Flags |= SBT_NOBORDERS;
    else if (Panel->Bevel() == spbRaised) Flags |= SBT_POPOUT;
    if (SysLocaleMiddleEast() && Panel->BiDiMode() != bdLeftToRight) Flags |= SBT_RTLREADING;
    if (Panel->Style() == spsOwnerDraw) Flags |= SBT_OWNERDRAW;
    TAlignment Align = Panel->Alignment();
    // In right-to-left reading, left and right justification swap, so the text keeps its place
    // relative to the reading direction.
    if (SysLocaleMiddleEast() && Panel->BiDiMode() == bdRightToLeft) {
        if (Align == taLeftJustify) Align = taRightJustify;
        else if (Align == taRightJustify) Align = taLeftJustify;
    }
    std::string Text = Panel->Text();
    // The status control centers text that follows one tab and right-aligns text that follows two.
    if (Align == taRightJustify) Text = "\t\t" + Text;
    else if (Align == taCenter) Text = "\t" + Text;
    // The low byte of wParam carries the part index and the flags lie above it.
    SendMessageA(FHandle, SB_SETTEXTA, Flags | static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Text.c_str()));
}

// The controls of the form that sit on the container take its height; edits lose their border.
void TO32CustomStatusBar::FitContainer(TO32SBContainer* Container, bool Repaint) {
    TComponent* FormOwner = Owner();
    if (!FormOwner) return;
    // The scan runs over the components owned by the bar's owner and keeps those whose parent is
    // the container. Each keeps its left edge and is set to the container's full height.
    for (int I = 0; I < FormOwner->ComponentCount(); ++I) {
        auto* C = dynamic_cast<TControl*>(FormOwner->Components(I));
        if (!C || C->Parent() != Container) continue;
        if (auto* Edit = dynamic_cast<TCustomEdit*>(C)) Edit->SetBorderStyle(bsNone);
        C->SetBounds(C->Left(), 0, C->Width(), Container->Height());
        if (Repaint) C->Repaint();
    }
    if (Repaint) Container->Repaint();
}

bool TO32CustomStatusBar::MirroredAlignment() const {
    return SysLocaleMiddleEast() && FBiDiMode != bdLeftToRight;
}

void TO32CustomStatusBar::SendSimpleText() {
    if (!FHandle) return;
    WPARAM Flags = 255;
    if (MirroredAlignment()) Flags |= SBT_RTLREADING;
    // Part index 255 addresses the simple-mode text. In mirrored mode, two leading tabs push the
    // text to the far edge.
    std::string Text = MirroredAlignment() ? "\t\t" + FSimpleText : FSimpleText;
    SendMessageA(FHandle, SB_SETTEXTA, Flags, reinterpret_cast<LPARAM>(Text.c_str()));
}

void TO32CustomStatusBar::SetSimpleText(const std::string& Value) {
    if (FSimpleText == Value) return;
    FSimpleText = Value;
    SendSimpleText();
}

void TO32CustomStatusBar::SetSimplePanel(bool Value) {
    if (FSimplePanel == Value) return;
    FSimplePanel = Value;
    if (FHandle) SendMessageA(FHandle, SB_SIMPLE, Value ? 1 : 0, 0);
}

void TO32CustomStatusBar::SetSizeGrip(bool Value) {
    if (FSizeGrip == Value) return;
    FSizeGrip = Value;
    // The size grip is a window style read only at creation, so the window has to be rebuilt.
    RecreateWnd();
}

void TO32CustomStatusBar::SyncToSystemFont() {
    if (!FUseSystemFont || !Screen) return;
    // The flag stops the CM_FONTCHANGED that Assign raises from turning UseSystemFont off.
    FUpdatingFont = true;
    Font()->Assign(Screen->HintFont());
    Font()->SetColor(clBtnText);
    FUpdatingFont = false;
}

void TO32CustomStatusBar::SetUseSystemFont(bool Value) {
    if (FUseSystemFont == Value) return;
    FUseSystemFont = Value;
    if (Value) {
        // ParentFont is cleared so that a later parent font change does not override the system
        // font.
        FParentFont = false;
        SyncToSystemFont();
    }
}

bool TO32CustomStatusBar::DoHint() {
    if (!OnHint) return false;
    OnHint(this);
    return true;
}

bool TO32CustomStatusBar::ExecuteHintAction(const std::string& Hint) {
    // Without AutoHint the result is false. If OnHint is assigned it fires and the result is true.
    // Otherwise the hint is shown here and the result is true.
    if (!FAutoHint || DoHint()) return FAutoHint;
    // Panel 0 takes the hint only when panels are shown; in simple mode, or with no panels, the
    // simple text takes it.
    if (!FSimplePanel && FPanels->Count() > 0) FPanels->GetItem(0)->SetText(Hint);
    else SetSimpleText(Hint);
    return true;
}

// The panels swap order; the new last panel keeps the first panel's width and the new first
// takes what the others leave of the client width.
void TO32CustomStatusBar::FlipChildren(bool) {
    if (!FHandle || FSimplePanel || FPanels->Count() == 0) return;
    int Count = FPanels->Count();
    int FirstWidth = FPanels->GetItem(0)->Width();
    int AllButLast = 0;
    // For widths 50, 80 and 40 on a client width of 300, AllButLast is 130. After the swap the
    // order is 40, 80, 50: the last panel gets 50 and the first gets 300 − 130 = 170.
    for (int I = 0; I < Count - 1; ++I) AllButLast += FPanels->GetItem(I)->Width();
    FPanels->BeginUpdate();
    for (int I = 0; I < Count / 2; ++I) FPanels->Exchange(I, Count - 1 - I);
    if (Count > 1) {
        // The widths are written to the fields directly, so no change notices fire inside the
        // update block; the final UpdatePanels sends edges and texts together.
        FPanels->GetItem(Count - 1)->FWidth = FirstWidth;
        FPanels->GetItem(0)->FWidth = ClientWidth() - AllButLast;
    }
    FPanels->EndUpdate();
    UpdatePanels(true, true);
}

int TO32CustomStatusBar::AddContainer(TO32SBContainer* Container) {
    // The list is already reset during destruction, so a container built then gets slot -1.
    return FContainerList ? FContainerList->AddContainer(Container) : -1;
}

void TO32CustomStatusBar::RemoveContainer(TO32SBContainer* Container) {
    // The slot stays, empty: other panels keep their index.
    if (!FContainerList) return;
    Integer Slot = FContainerList->SlotOf(Container);
    if (Slot >= 0) FContainerList->SetItems(Slot, nullptr);
}

TO32SBContainer* TO32CustomStatusBar::MakeContainer() {
    // The constructor sees the bar as owner, so it already registers the container and takes its
    // slot.
    auto* Container = new TO32SBContainer(this);
    // A name no other component of the bar has, whatever containers came and went before.
    Container->SetName(TO32ContainerList::NewContainerName(this));
    Container->SetCaption("");
    Container->SetColor(FColor);
    Container->SetParent(this);
    return Container;
}

void TO32CustomStatusBar::FreeContainer(int Index) {
    if (FContainerList) FContainerList->RemoveContainer(Index);
}

void TO32CustomStatusBar::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && FContainerList)
        if (Integer Slot = FContainerList->SlotOf(AComponent); Slot >= 0) FContainerList->SetItems(Slot, nullptr);
    TWinControl::Notification(AComponent, Operation);
}

void TO32CustomStatusBar::Loaded() {
    TWinControl::Loaded();
    // Resize skips edge updates while loading, so the parts are sent once here, after all panels
    // have been read.
    UpdatePanels(true, false);
}

void TO32CustomStatusBar::DrawPanel(TO32StatusPanel* Panel, const TRect& Rect) {
    if (OnDrawPanel) OnDrawPanel(this, Panel, Rect);
    else FCanvas->FillRect(Rect);
}

void TO32CustomStatusBar::DrawItem(const DRAWITEMSTRUCT& DIS) {
    int Index = static_cast<int>(DIS.itemID);
    if (Index < 0 || Index >= PartCount()) return;
    // Saving and restoring the DC undoes whatever the handler changes on it. The canvas is
    // detached afterwards so it does not keep a device context it does not own.
    int Saved = SaveDC(DIS.hDC);
    FCanvas->SetHandle(DIS.hDC);
    FCanvas->Font()->Assign(Font());
    FCanvas->Brush()->SetColor(clBtnFace);
    FCanvas->Brush()->SetStyle(bsSolid);
    DrawPanel(FPanels->GetItem(Index), TRect{DIS.rcItem.left, DIS.rcItem.top, DIS.rcItem.right, DIS.rcItem.bottom});
    FCanvas->SetHandle(nullptr);
    RestoreDC(DIS.hDC, Saved);
}

void TO32CustomStatusBar::Resize() {
    if (ComponentState().Contains(csLoading)) return;
    TWinControl::Resize();
    UpdatePanels(true, false);
    Invalidate();
}

void TO32CustomStatusBar::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_PAINT:
        // Pending texts are sent before the default painting runs, so marked panels show their new
        // text in the same paint.
        UpdatePanels(false, true);
        break;
    case CN_DRAWITEM:
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(M.LParam));
        // The result 1 marks the owner-draw item as handled, and the default processing is
        // skipped.
        M.Result = 1;
        return;
    case WM_GETTEXTLENGTH:
        // The window's text length is the simple text's length.
        M.Result = Length(FSimpleText);
        return;
    case CM_COLORCHANGED:
    case CM_SYSCOLORCHANGE:
        TWinControl::WndProc(M);
        // The control reads its background color only in CreateWnd, so a color change rebuilds the
        // window.
        RecreateWnd();
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont) FUseSystemFont = false;
        break;
    case CM_FONTCHANGED:
        // A font set from outside ends following the system font.
        if (!FUpdatingFont) FUseSystemFont = false;
        break;
    case CM_SYSFONTCHANGED:
        SyncToSystemFont();
        break;
    case WM_SETTINGCHANGE:
        // A wParam of 0 or SPI_SETNONCLIENTMETRICS may carry new system fonts, so the bar follows
        // them when UseSystemFont is on.
        if (M.WParam == 0 || M.WParam == SPI_SETNONCLIENTMETRICS) SyncToSystemFont();
        break;
    default:
        break;
    }
    TWinControl::WndProc(M);
}

// These are the properties and events registered for TO32StatusBar on top of those of TWinControl,
// each by its name with its getter and setter.
static const auto PublishedStatusBar = TPublished<TO32StatusBar, TWinControl>("TO32StatusBar")
    .Str("About", &TO32StatusBar::About, &TO32StatusBar::SetAbout)
    .Bool("AutoHint", &TO32StatusBar::AutoHint, &TO32StatusBar::SetAutoHint)
    .Bool("SimplePanel", &TO32StatusBar::SimplePanel, &TO32StatusBar::SetSimplePanel)
    .Str("SimpleText", &TO32StatusBar::SimpleText, &TO32StatusBar::SetSimpleText)
    .Bool("SizeGrip", &TO32StatusBar::SizeGrip, &TO32StatusBar::SetSizeGrip)
    .Bool("UseSystemFont", &TO32StatusBar::UseSystemFont, &TO32StatusBar::SetUseSystemFont)
    .Event("OnDrawPanel", "TO32DrawPanelEvent")
    .Event("OnHint");

} // namespace widgets
