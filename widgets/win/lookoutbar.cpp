// widgets/win/lookoutbar.cpp — the folder bar: folders, items, the open folder and its
// animated change, hit tests, hot tracking, item rearranging, rename in place, painting.
#include "widgets/win/lookoutbar.h"

#include <mmsystem.h>

#include <algorithm>

#include "rtl/typinfo.h"
#include "widgets/messages.h"
#include "widgets/state.h"
#include "widgets/win/drawing.h"

namespace widgets {

using namespace ui;

// Folders and items live in collections whose owner control is the bar; these tell it
// whether the list itself changed (an item added, removed or moved) or one item did.
class TLookoutCollection : public TO32Collection {
public:
    // Folder is null in the bar's folder collection and is the owning folder in an item
    // collection; that choice decides which bar callback each change reaches.
    TLookoutCollection(TO32CustomLookoutBar* Bar, TO32LookOutFolder* Folder, rtl::TCollectionItemClass ItemClass)
        : TO32Collection(Bar, std::move(ItemClass)), FBar(Bar), FFolder(Folder) {}
    TO32CustomLookoutBar* Bar() const { return FBar; }
    TO32LookOutFolder* Folder() const { return FFolder; }

protected:
    // In the folder collection a changed folder fails the cast to an item and FFolder is null, so
    // it arrives as ItemChanged(nullptr, nullptr), which recomputes the display names. A null Item
    // means the list itself changed.
    void Update(rtl::TCollectionItem* Item) override {
        // Skipped while the bar is being destroyed, since the members these callbacks use are
        // being torn down.
        if (FBar->FBarDestroying) return;
        if (Item) FBar->ItemChanged(FFolder, dynamic_cast<TO32LookOutBtnItem*>(Item));
        else if (!FFolder) FBar->FoldersChanged();
        else FBar->ItemChanged(FFolder, nullptr);
    }
    void Notify(rtl::TCollectionItem* Item, rtl::TCollectionNotification Action) override {
        TO32Collection::Notify(Item, Action);
        // Only the folder collection reports adds and deletes; item collections stop after the
        // base call.
        if (FBar->FBarDestroying || FFolder) return;
        if (Action == rtl::cnAdded) FBar->FolderAdded(static_cast<TO32LookOutFolder*>(Item));
        else if (Action == rtl::cnDeleting) FBar->FolderDeleting(static_cast<TO32LookOutFolder*>(Item));
    }

private:
    TO32CustomLookoutBar* FBar;
    TO32LookOutFolder* FFolder;
};

namespace {

// Null for any collection not made by a bar, which leaves a folder without an item list.
TO32CustomLookoutBar* BarOf(rtl::TCollection* C) {
    auto* L = dynamic_cast<TLookoutCollection*>(C);
    return L ? L->Bar() : nullptr;
}

} // namespace

// ---- Items and folders --------------------------------------------------------------------------------------------

TO32LookOutBtnItem::TO32LookOutBtnItem(rtl::TCollection* Collection) : TO32CollectionItem(Collection) {
    auto* L = dynamic_cast<TLookoutCollection*>(Collection);
    int FolderIndex = L && L->Folder() ? L->Folder()->Index() : 0;
    // Example: the fourth item in folder 2 gets the name Item2-3; outside a folder the folder part
    // is 0.
    SetName("Item" + std::to_string(FolderIndex) + "-" + std::to_string(Index()));
}

// Copies the caption, description, icon index and tag, then reports one change; the name is not
// copied, so a moved item gets its name set separately.
void TO32LookOutBtnItem::Assign(rtl::TPersistent* Source) {
    auto* S = dynamic_cast<TO32LookOutBtnItem*>(Source);
    if (!S) {
        TO32CollectionItem::Assign(Source);
        return;
    }
    FCaption = S->FCaption;
    FDescription = S->FDescription;
    FIconIndex = S->FIconIndex;
    FTag = S->FTag;
    Changed(false);
}

void TO32LookOutBtnItem::SetCaption(const std::string& Value) {
    ChangeValue(FCaption, Value);
}

void TO32LookOutBtnItem::SetIconIndex(int Value) {
    ChangeValue(FIconIndex, Value);
}

TO32LookOutFolder::TO32LookOutFolder(rtl::TCollection* Collection) : TO32CollectionItem(Collection) {
    SetName("LookoutFolder" + std::to_string(Index()));
    // Without a bar FItems stays null, and ItemCount then reports 0.
    if (TO32CustomLookoutBar* Bar = BarOf(Collection))
        FItems = std::make_unique<TLookoutCollection>(Bar, this, rtl::CollectionItemClassOf<TO32LookOutBtnItem>());
}

TO32LookOutFolder::~TO32LookOutFolder() {
    // Skipped while the whole bar is going, since the container list then frees every panel
    // itself.
    if (TO32CustomLookoutBar* B = Bar(); B && !B->FBarDestroying && FContainerIndex >= 0) B->DropContainer(this);
    FItems.reset();
}

TO32CustomLookoutBar* TO32LookOutFolder::Bar() const { return BarOf(Collection()); }

int TO32LookOutFolder::ItemCount() const { return FItems ? FItems->Count() : 0; }

TO32LookOutBtnItem* TO32LookOutFolder::Items(int Index) const {
    return static_cast<TO32LookOutBtnItem*>(FItems->Items(Index));
}

TO32LookOutBtnItem* TO32LookOutFolder::AddItem(const std::string& Caption, int IconIndex, const std::string& Description) {
    auto* I = static_cast<TO32LookOutBtnItem*>(FItems->Add());
    I->SetDescription(Description);
    I->SetIconIndex(IconIndex);
    I->SetCaption(Caption);
    return I;
}

void TO32LookOutFolder::SetCaption(const std::string& Value) {
    ChangeValue(FCaption, Value);
}

void TO32LookOutFolder::SetEnabled(bool Value) {
    ChangeValue(FEnabled, Value);
}

void TO32LookOutFolder::SetIconSize(TO32IconSize Value) {
    ChangeValue(FIconSize, Value);
}

void TO32LookOutFolder::SetFolderType(TO32FolderType Value) {
    if (FFolderType == Value) return;
    FFolderType = Value;
    TO32CustomLookoutBar* B = Bar();
    // While loading only the type is stored; Loaded builds the containers once every folder
    // exists.
    if (!B || B->ComponentState().Contains(rtl::csLoading)) return;
    if (Value == ftContainer) B->MakeContainer(this);
    else B->DropContainer(this);
    // Reports this one folder as changed, so the bar recomputes names and repaints.
    Changed(false);
}

TO32FolderContainer::TO32FolderContainer(TO32CustomLookoutBar* Bar) : TCustomPanel(Bar) {
    FVisible = false;
    // Starts hidden and zero-sized; PlaceContainers gives it the open folder's area.
    SetBounds(0, 0, 0, 0);
}

TO32RenameEdit::TO32RenameEdit(rtl::TComponent* AOwner) : TCustomMemo(AOwner) {
    FCtl3D = false;
    FParentCtl3D = false;
    FVisible = false;
    // No returns and no wrapping keep the memo to one line of text.
    FWantReturns = false;
    FWordWrap = false;
    SetBorderStyle(bsSingle);
}

void TO32RenameEdit::WndProc(TMessage& M) {
    if (M.Msg == WM_GETDLGCODE) {
        TCustomMemo::WndProc(M);
        // DLGC_WANTALLKEYS keeps dialog navigation from taking Enter and Escape before the editor
        // sees them.
        M.Result |= DLGC_WANTALLKEYS;
        return;
    }
    if (M.Msg == WM_KEYDOWN && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE)) {
        // Escape clears both indexes, so EndRename hides the editor without applying the text;
        // Enter leaves them set, so the text is applied.
        if (M.WParam == VK_ESCAPE) {
            FFolderIndex = -1;
            FItemIndex = -1;
        }
        if (auto* Bar = dynamic_cast<TO32CustomLookoutBar*>(FParent)) {
            Bar->EndRename();
            // Focus goes back to the bar once the editor is hidden.
            if (Bar->CanFocus()) Bar->SetFocus();
        }
        return;
    }
    // The WM_CHAR that follows Enter or Escape is dropped so the memo never acts on it.
    if (M.Msg == WM_CHAR && (M.WParam == '\r' || M.WParam == 27)) return;   // swallowed
    TCustomMemo::WndProc(M);
}

// ---- The bar: creation ----------------------------------------------------------------------------------------

TO32CustomLookoutBar::TO32CustomLookoutBar(rtl::TComponent* AOwner)
    : TO32CustomControl(AOwner), FWork(std::make_unique<TBitmap>()) {
    // csAcceptsControls lets container panels and other controls be placed on the bar.
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks, csAcceptsControls};
    SetBounds(FLeft, FTop, 120, 240);
    FParentColor = false;
    FContainers = std::make_unique<TO32ContainerList>(this);
    FFolders = std::make_unique<TLookoutCollection>(this, nullptr, rtl::CollectionItemClassOf<TO32LookOutFolder>());
    FItemFont.SetName(FFont.Name());
    FItemFont.SetColor(clWhite);
    FSelectedItemFont.SetName(FFont.Name());
    FSelectedItemFont.SetColor(FItemFont.Color());
    FSelectedItemFont.SetStyle(FItemFont.Style());
    FSelectedItemFont.SetSize(FItemFont.Size());
    // Spacing starts at the item font's height plus 3; a font height of -11 gives 14.
    FItemSpacing = static_cast<rtl::Word>(std::abs(FItemFont.Height()) + 3);
    // An item font change goes through CM_FONTCHANGED, which recomputes the display names and
    // repaints.
    auto FontChange = [this](rtl::TObject*) { Perform(CM_FONTCHANGED); };
    FItemFont.OnChange = FontChange;
    FSelectedItemFont.OnChange = [this](rtl::TObject*) { Invalidate(); };
    FBackgroundImage.OnChange = [this](rtl::TObject*) { Invalidate(); };

    // A wave the program might carry to play once at start (it holds none under this name).
    if (HRSRC R = FindResourceA(MainInstance(), "OREMPTYWAVE", MAKEINTRESOURCEA(10))) {
        // The locked resource memory stays valid with the module, which playing from memory with
        // SND_ASYNC needs because sound continues after the call returns.
        if (HGLOBAL G = LoadResource(MainInstance(), R))
            if (void* Wave = LockResource(G)) sndPlaySoundA(static_cast<LPCSTR>(Wave), SND_ASYNC | SND_MEMORY);
    }

    // Each arrow starts hidden and outside the client area at -20; Paint places and shows it only
    // when there is something to scroll. Auto-repeat keeps scrolling while the arrow is held.
    auto MakeArrow = [this](const char* Resource, std::function<void()> OnClick) {
        auto* B = new TOvcSpeedButton(this);
        B->SetVisible(false);
        B->SetParent(this);
        TBitmap Glyph;
        if (LoadResourceBitmap(&Glyph, Resource)) B->SetGlyph(&Glyph);
        B->SetNumGlyphs(1);
        B->SetBounds(-20, 0, 17, 15);
        B->SetAutoRepeat(true);
        B->OnClick = [OnClick](rtl::TObject*) { OnClick(); };
        return B;
    };
    FUpArrow = MakeArrow("ORUPARROW", [this] { ScrollUp(); });
    FDownArrow = MakeArrow("ORDOWNARROW", [this] { ScrollDown(); });
    // The rename editor exists only at run time; RenameItem returns at once when it is null.
    if (!ComponentState().Contains(rtl::csDesigning)) {
        FRenameEdit = new TO32RenameEdit(this);
        FRenameEdit->SetParent(this);
        // Leaving the editor commits the text through EndRename.
        FRenameEdit->OnExit = [this](rtl::TObject*) { EndRename(); };
    }
}

TO32CustomLookoutBar::~TO32CustomLookoutBar() {
    // Set first so collection callbacks, Paint, RecalcDisplayNames and the folder destructor all
    // stand down during teardown.
    FBarDestroying = true;
    if (FImages) FImages->UnRegisterChanges(this);
    // Handlers are cleared so the fonts and image, as they are destroyed, no longer call into a
    // half-destroyed bar.
    FItemFont.OnChange = nullptr;
    FSelectedItemFont.OnChange = nullptr;
    FBackgroundImage.OnChange = nullptr;
    Destroying();
    // The container list frees its panels (each leaves its owner, the bar, as it goes),
    // then the arrows and the editor go with the other owned components.
    FContainers.reset();
    DestroyComponents();
    // Folders go last; their destructors see FBarDestroying and leave the already freed containers
    // alone.
    FFolders.reset();
}

void TO32CustomLookoutBar::Loaded() {
    TO32CustomControl::Loaded();
    // The etched style always draws without a border.
    if (FDrawingStyle == dsEtchedButton) FBorderStyle = bsNone;
    // Set directly, so loading neither animates nor fires folder events.
    FActiveFolder = FolderCount() > 0 ? 0 : -1;
    for (int I = 0; I < FolderCount(); ++I)
        if (Folders(I)->FFolderType == ftContainer && Folders(I)->FContainerIndex < 0) MakeContainer(Folders(I));
    RecalcDisplayNames();
}

void TO32CustomLookoutBar::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    TO32CustomControl::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    if (AComponent == FImages) {
        FImages = nullptr;
        Invalidate();
    }
    // Each stored pointer is cleared when its component goes, so the bar never touches a freed
    // one.
    if (AComponent == FStorage) FStorage = nullptr;
    if (AComponent == FUpArrow) FUpArrow = nullptr;
    if (AComponent == FDownArrow) FDownArrow = nullptr;
    if (AComponent == FRenameEdit) FRenameEdit = nullptr;
}

void TO32CustomLookoutBar::CreateParams(TCreateParams& Params) {
    TO32CustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        // A 3D look uses the sunken client edge; otherwise a plain one-pixel border.
        if (FCtl3D) Params.ExStyle |= WS_EX_CLIENTEDGE;
        else Params.Style |= WS_BORDER;
    }
}

void TO32CustomLookoutBar::CreateWnd() {
    TO32CustomControl::CreateWnd();
    // Display captions are truncated to the client width, so they are measured again once a window
    // exists and after each resize.
    RecalcDisplayNames();
}

void TO32CustomLookoutBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TO32CustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    RecalcDisplayNames();
}

// ---- Folders and items ----------------------------------------------------------------------------------------

int TO32CustomLookoutBar::FolderCount() const { return FFolders ? FFolders->Count() : 0; }

TO32LookOutFolder* TO32CustomLookoutBar::Folders(int Index) const {
    // No range check here; callers check the index first.
    return static_cast<TO32LookOutFolder*>(FFolders->Items(Index));
}

TO32LookOutFolder* TO32CustomLookoutBar::OpenFolder() const {
    // Null when no folder is open or the stored index no longer fits the list.
    return FActiveFolder >= 0 && FActiveFolder < FolderCount() ? Folders(FActiveFolder) : nullptr;
}

TO32LookOutFolder* TO32CustomLookoutBar::AddFolder(const std::string& Caption) {
    auto* F = static_cast<TO32LookOutFolder*>(FFolders->Add());
    F->SetCaption(Caption);
    return F;
}

void TO32CustomLookoutBar::FolderAdded(TO32LookOutFolder* Folder) {
    // A new folder opens (once it is in the list: Add announces it fully made).
    SetActiveFolder(Folder->Index());
}

void TO32CustomLookoutBar::FolderDeleting(TO32LookOutFolder* Folder) {
    int Index = Folder->Index();
    // Example: deleting folder 3 opens folder 2; deleting folder 0 of three keeps index 0, which
    // becomes the old folder 1; deleting the only folder leaves -1.
    if (Index == 0) FActiveFolder = FolderCount() >= 2 ? 0 : -1;
    else FActiveFolder = Index - 1;
    Invalidate();
}

void TO32CustomLookoutBar::FoldersChanged() {
    if (FolderCount() > 0) {
        TO32LookOutFolder* F = OpenFolder();
        // When the open folder is a container, focus inside the bar is cleared before the list
        // change hides that panel.
        if (F && F->FFolderType == ftContainer)
            if (TCustomForm* Form = ParentForm(); Form && Form->ActiveControl() && ContainsControl(Form->ActiveControl()))
                Form->SetActiveControl(nullptr);
        // An index that no longer fits falls back to the first folder.
        if (FActiveFolder < 0 || FActiveFolder >= FolderCount()) FActiveFolder = 0;
    } else {
        FActiveFolder = -1;
    }
    FTopItem = 0;
    RecalcDisplayNames();
    Invalidate();
}

void TO32CustomLookoutBar::ItemChanged(TO32LookOutFolder* Folder, TO32LookOutBtnItem* Item) {
    if (!Folder) {
        // A folder's own property.
        RecalcDisplayNames();
        Invalidate();
        return;
    }
    // Only the changed item's rectangle is repainted; a change to the list itself repaints
    // everything.
    if (Item) InvalidateItem(Folder->Index(), Item->Index());
    else Invalidate();
}

TO32FolderContainer* TO32CustomLookoutBar::FolderContainer(int FolderIndex) const {
    if (FolderIndex < 0 || FolderIndex >= FolderCount()) return nullptr;
    int Slot = Folders(FolderIndex)->FContainerIndex;
    // Null for an index out of range or a folder without a container slot.
    return Slot < 0 ? nullptr : dynamic_cast<TO32FolderContainer*>(FContainers->Container(Slot));
}

void TO32CustomLookoutBar::MakeContainer(TO32LookOutFolder* Folder) {
    auto* C = new TO32FolderContainer(this);
    C->SetParent(this);
    // Slots are kept for life; names are free ones among the panel's owner's components.
    C->SetName(TO32ContainerList::NewContainerName(this));
    // The panel is owned and parented by the bar; the slot number is stored in both the panel and
    // the folder.
    C->FContainerIndex = FContainers->AddContainer(C);
    C->SetCaption("");
    C->SetBevelInner(bvNone);
    C->SetBevelOuter(bvNone);
    C->SetColor(FBackgroundColor);
    Folder->FContainerIndex = C->FContainerIndex;
}

void TO32CustomLookoutBar::DropContainer(TO32LookOutFolder* Folder) {
    // A folder without a container is left as it is.
    if (Folder->FContainerIndex < 0) return;
    FContainers->RemoveContainer(Folder->FContainerIndex);
    Folder->FContainerIndex = -1;
}

void TO32CustomLookoutBar::SetSelectedItem(int Value) {
    if (FSelectedItem == Value) return;
    int Old = FSelectedItem;
    FSelectedItem = Value;
    // Both the old and new item repaint; InvalidateItem ignores an index of -1.
    InvalidateItem(FActiveFolder, Old);
    InvalidateItem(FActiveFolder, Value);
}

void TO32CustomLookoutBar::RecalcDisplayNames() {
    // Measuring needs the window's canvas, so nothing happens without a handle.
    if (!HandleAllocated() || FBarDestroying) return;
    TCanvas* C = FCanvas;
    C->Font()->Assign(&FFont);
    int W = ClientWidth();
    for (int I = 0; I < FolderCount(); ++I) {
        TO32LookOutFolder* F = Folders(I);
        std::string S = F->FCaption;
        if (C->TextWidth(S) > W && !S.empty()) {
            // At least one character stays.
            while (S.size() > 1 && C->TextWidth(S + "...") > W) S.pop_back();
            S += "...";
            // If even one character plus "..." is too wide, up to three trailing characters, the
            // dots first, are removed as well.
            for (int K = 0; K < 3 && S.size() > 1 && C->TextWidth(S) > W; ++K) S.pop_back();
        }
        F->FDisplayCaption = S;
    }
}

// ---- Properties -----------------------------------------------------------------------------------------------

void TO32CustomLookoutBar::SetBackgroundColor(TColor Value) {
    if (FBackgroundColor == Value) return;
    FBackgroundColor = Value;
    Invalidate();
}

void TO32CustomLookoutBar::SetBackgroundImage(TBitmap* Value) {
    if (Value) {
        FBackgroundImage.Assign(Value);
    } else {
        // A null value clears the image by assigning an empty bitmap.
        TBitmap Empty;
        FBackgroundImage.Assign(&Empty);
    }
    Invalidate();
}

void TO32CustomLookoutBar::SetBackgroundMethod(TO32BackgroundMethod Value) {
    if (FBackgroundMethod == Value) return;
    FBackgroundMethod = Value;
    Invalidate();
}

void TO32CustomLookoutBar::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border is a window style, so it takes effect only by re-creating the window.
    if (HandleAllocated()) RecreateWnd();
}

void TO32CustomLookoutBar::SetButtonHeight(int Value) {
    // The cool tab outline uses points nine pixels in from its top and bottom, so heights below 17
    // are raised to 17; a value of 12 becomes 17.
    if (FDrawingStyle == dsCoolTab && Value < 17) Value = 17;
    if (FButtonHeight == Value) return;
    FButtonHeight = Value;
    Invalidate();
}

void TO32CustomLookoutBar::SetDrawingStyle(TO32FolderDrawingStyle Value) {
    if (FDrawingStyle == Value) return;
    FDrawingStyle = Value;
    // The drawing style also sets the border: none for etched buttons, single for the others.
    SetBorderStyle(Value == dsEtchedButton ? bsNone : bsSingle);
    if (Value == dsCoolTab && FButtonHeight < 17) FButtonHeight = 17;
    Invalidate();
}

void TO32CustomLookoutBar::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    // The old list is unregistered first so it no longer calls back into the bar.
    if (FImages) FImages->UnRegisterChanges(this);
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(this, [this](rtl::TObject*) { ImagesChanged(); });
        FImages->FreeNotification(this);
    }
    Invalidate();
}

void TO32CustomLookoutBar::ImagesChanged() { Invalidate(); }

void TO32CustomLookoutBar::SetItemSpacing(rtl::Word Value) {
    // A spacing of zero is ignored.
    if (Value == 0 || Value == FItemSpacing) return;
    FItemSpacing = Value;
    Invalidate();
}

void TO32CustomLookoutBar::SetShowButtons(bool Value) {
    if (FShowButtons == Value) return;
    FShowButtons = Value;
    Invalidate();
}

void TO32CustomLookoutBar::SetStorage(TOvcAbstractStore* Value) {
    FStorage = Value;
    if (Value) Value->FreeNotification(this);
}

// ---- The open folder ------------------------------------------------------------------------------------------

TRect TO32CustomLookoutBar::FolderItemsArea(int Folder) const {
    TRect R = Rect(0, 0, FWidth, FHeight);
    if (HandleAllocated()) {
        RECT C;
        // With a window the client rectangle is used, so borders are left out; without one the
        // outer size serves.
        GetClientRect(const_cast<TO32CustomLookoutBar*>(this)->FHandle, &C);
        R = Rect(0, 0, C.right, C.bottom);
    }
    R.Top += FButtonHeight * (Folder + 1);
    // Example: height 240, button height 20, five folders, folder 1 open: Top is 40 and Bottom is
    // 240 - 60 = 180.
    R.Bottom -= FButtonHeight * (FolderCount() - Folder - 1);
    return R;
}

void TO32CustomLookoutBar::SetActiveFolder(int Value) {
    if (Value == FActiveFolder) return;
    if (FolderCount() == 0) {
        FActiveFolder = -1;
    } else if (Value >= 0 && Value < FolderCount()) {
        // OnFolderChange may veto the change; it is not asked while an item is being dragged.
        if (FDragItem < 0 && OnFolderChange) {
            bool Allow = true;
            OnFolderChange(this, Value, Allow, false);
            if (!Allow) return;
        }
        if (FActiveFolder >= 0) {
            if (FPlaySounds && !FSoundAlias.empty())
                FPlaySounds = PlaySoundA(FSoundAlias.substr(0, 1023).c_str(), nullptr, SND_ASYNC) != FALSE;
            // The slide runs only for a visible window with a valid previous folder.
            if (FParent && HandleAllocated() && IsWindowVisible(FHandle) && FActiveFolder < FolderCount()) {
                // The items slide: the strip uncovered by each step is filled in the background colour.
                TRect R = FolderItemsArea(FActiveFolder);
                // Opening a later folder extends the area downward and scrolls its content up;
                // opening an earlier one extends it upward and scrolls down, each by the distance
                // between the two folders' buttons.
                int D = std::abs(Value - FActiveFolder) * FButtonHeight;
                int Step;
                if (Value > FActiveFolder) {
                    R.Bottom += D;
                    Step = -FScrollDelta;
                } else {
                    R.Top -= D;
                    Step = FScrollDelta;
                }
                RECT RR{R.Left, R.Top, R.Right, R.Bottom};
                HDC DC = GetDC(FHandle);
                HBRUSH Brush = CreateSolidBrush(ColorToRGB(FBackgroundColor));
                int Done = 0;
                // Example: an area 140 high with a delta of 20 takes six steps, for Remaining 120,
                // 100, 80, 60, 40 and 20.
                for (int Remaining = R.Height() - FScrollDelta; Remaining > 0; Remaining -= FScrollDelta) {
                    ScrollWindow(FHandle, 0, Step, &RR, &RR);
                    Done += FScrollDelta;
                    // The strip grows by one delta each step at the edge the scroll uncovers.
                    RECT Strip = Step < 0 ? RECT{R.Left, R.Bottom - Done, R.Right, R.Bottom}
                                          : RECT{R.Left, R.Top, R.Right, R.Top + Done};
                    FillRect(DC, &Strip, Brush);
                    // Validating keeps WM_PAINT from repainting the region mid-slide; GdiFlush
                    // pushes batched GDI drawing out so each step shows.
                    ValidateRect(FHandle, &RR);
                    GdiFlush();
                }
                DeleteObject(Brush);
                ReleaseDC(FHandle, DC);
            }
        }
        FActiveFolder = Value;
        FTopItem = 0;
        FHotItem = -1;
        FSelectedItem = -1;
        // Scroll position, hot item and selection all reset, and the new folder is painted at
        // once.
        Repaint();
    }
    // Fired even when the value was out of range and nothing changed.
    if (OnFolderChanged) OnFolderChanged(this, FActiveFolder);
}

void TO32CustomLookoutBar::ScrollDown() {
    TO32LookOutFolder* F = OpenFolder();
    if (!F || F->ItemCount() == 0) return;
    // Items not laid out in the last paint sit below FItemsRect, so they also count as more to
    // show.
    if (F->Items(F->ItemCount() - 1)->FLabelRect.Bottom > FItemsRect.Bottom) {
        ++FTopItem;
        Repaint();
    }
}

void TO32CustomLookoutBar::ScrollUp() {
    if (FTopItem > 0) {
        --FTopItem;
        Repaint();
    }
}

// ---- Hit tests and the drop mark --------------------------------------------------------------------------------

void TO32CustomLookoutBar::HitTest(int X, int Y, int& FolderIndex, int& ItemIndex) {
    FolderIndex = -1;
    ItemIndex = -1;
    TPoint P{X, Y};
    // Folder buttons are tested first and win over items.
    for (int I = 0; I < FolderCount(); ++I)
        if (Folders(I)->FButtonRect.Contains(P)) {
            FolderIndex = I;
            return;
        }
    if (TO32LookOutFolder* F = OpenFolder()) {
        for (int I = FTopItem; I < F->ItemCount(); ++I) {
            TO32LookOutBtnItem* It = F->Items(I);
            // An item is hit on its icon, or on its caption only when the caption is not empty;
            // items above FTopItem are skipped.
            if (It->FIconRect.Contains(P) || (It->FLabelRect.Contains(P) && !It->FCaption.empty())) {
                ItemIndex = I;
                break;
            }
        }
    }
    if (FExternalDrag) {
        // During an external drag this records whether the cursor is over an item and uses that
        // item as the drop index.
        FOverItem = ItemIndex >= 0;
        if (FOverItem) FDropIndex = ItemIndex;
    }
}

bool TO32CustomLookoutBar::FindDropMark(int X, int Y) {
    int OldMark = FMarkPos;
    FTargetFolder = -1;
    FTargetIndex = -1;
    FMarkPos = -1;
    bool Found = false;
    TO32LookOutFolder* F = OpenFolder();
    if (F && Y > F->FButtonRect.Bottom) {
        // A point at or below the next folder's button lies outside the open folder.
        bool BelowNext = FActiveFolder + 1 < FolderCount() && Y >= Folders(FActiveFolder + 1)->FButtonRect.Top;
        if (!BelowNext && X >= 0 && X <= ClientWidth()) {
            int N = F->ItemCount();
            if (N > 0) {
                for (int I = FTopItem; I < N && !Found; ++I) {
                    int GT = I == FTopItem ? F->FButtonRect.Bottom + 1 : F->Items(I - 1)->FLabelRect.Bottom + 1;
                    int GB = F->Items(I)->FIconRect.Top - 1;
                    if (GT <= Y && Y <= GB) {
                        // Small gaps get the mark in their middle, larger ones three pixels below
                        // their top: a gap of 100 to 103 marks 101; 100 to 120 marks 103.
                        FMarkPos = GB - GT < 6 ? GT + (GB - GT) / 2 : GT + 3;
                        FTargetFolder = FActiveFolder;
                        FTargetIndex = FDropIndex = I;
                        Found = true;
                    }
                }
                int Last = F->Items(N - 1)->FLabelRect.Bottom + 1;
                if (!Found && Last <= Y && Y <= FItemsRect.Bottom - 1) {
                    FMarkPos = Last + 3;
                    FTargetFolder = FActiveFolder;
                    FTargetIndex = N;
                    // Below the last item the mark appends; the drop index is N when the folder
                    // accepts drops, else the last item.
                    FDropIndex = FAcceptFolder ? N : N - 1;
                    Found = true;
                }
            } else {
                // An empty folder gets its mark just under its button, targeting index 0.
                FMarkPos = F->FButtonRect.Bottom + 3;
                FTargetFolder = FActiveFolder;
                FTargetIndex = 0;
                Found = true;
            }
        }
    }
    // Repaints only when the mark moved.
    if (FMarkPos != OldMark) Invalidate();
    return Found;
}

void TO32CustomLookoutBar::InvalidateItem(int FolderIndex, int ItemIndex) {
    if (!HandleAllocated() || FolderIndex < 0 || FolderIndex >= FolderCount()) return;
    TO32LookOutFolder* F = Folders(FolderIndex);
    if (ItemIndex < 0 || ItemIndex >= F->ItemCount()) return;
    TO32LookOutBtnItem* I = F->Items(ItemIndex);
    // Covers both the icon and the label, with a two-pixel margin for the hot frame.
    TRect R{std::min(I->FIconRect.Left, I->FLabelRect.Left) - 2, std::min(I->FIconRect.Top, I->FLabelRect.Top) - 2,
            std::max(I->FIconRect.Right, I->FLabelRect.Right) + 2, std::max(I->FIconRect.Bottom, I->FLabelRect.Bottom) + 2};
    RECT RR{R.Left, R.Top, R.Right, R.Bottom};
    InvalidateRect(FHandle, &RR, FALSE);
}

void TO32CustomLookoutBar::ClearDragState() {
    FExternalDrag = false;
    FAcceptFolder = false;
    FAcceptItem = false;
    FPressed = false;
    // Also returns the open folder to its first item.
    FTopItem = 0;
    FDragItem = -1;
    FDragFolder = -1;
    FMarkPos = -1;
}

// ---- Mouse --------------------------------------------------------------------------------------------------

void TO32CustomLookoutBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A click anywhere commits any rename in progress.
    if (FRenameEdit && FRenameEdit->FFolderIndex >= 0) EndRename();
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    int F = -1, I = -1;
    HitTest(X, Y, F, I);
    // A folder button is only pressed here and opens on release; disabled folders ignore the click
    // unless designing, and the base handler is not called.
    if (F >= 0) {
        if (Folders(F)->FEnabled || Designing) {
            if (Button == mbLeft) {
                FPressed = true;
                FHotFolder = F;
                Repaint();
            }
        }
        return;
    }
    if (I >= 0) {
        TO32LookOutFolder* Open = OpenFolder();
        // Items of a disabled open folder are not pressed.
        if (Open && !Open->FEnabled && !Designing) {
            TO32CustomControl::MouseDown(Button, Shift, X, Y);
            return;
        }
        if (Button == mbLeft) {
            FHotItem = I;
            FPressed = true;
            InvalidateItem(FActiveFolder, I);
        }
    }
    TO32CustomControl::MouseDown(Button, Shift, X, Y);
}

void TO32CustomLookoutBar::MouseMove(TShiftState Shift, int X, int Y) {
    int F = -1, I = -1;
    HitTest(X, Y, F, I);
    if (FPressed || FExternalDrag) {
        bool Scrolled = false;
        // While a button is held or something is dragged in, moving past an arrow scrolls the
        // folder.
        if (FDownArrow && FDownArrow->Visible() && Y > FDownArrow->Top()) {
            ScrollDown();
            Scrolled = true;
        } else if (FUpArrow && FUpArrow->Visible() && Y < FUpArrow->Top() + FUpArrow->Height()) {
            ScrollUp();
            Scrolled = true;
        }
        if (!Scrolled) {
            // Moving off every item while one is held starts rearranging when allowed; the source
            // is recorded only once.
            if (FHotItem >= 0 && I < 0 && FAllowRearrange && FActiveFolder >= 0) {
                if (FDragItem < 0) {
                    FDragFolder = FActiveFolder;
                    FDragItem = FHotItem;
                }
                // Over a folder button no drop mark is looked for.
                if (F < 0) {
                    if (FindDropMark(X, Y)) {
                        ::SetCursor(CursorHandle(FDragCursor));
                    } else {
                        ::SetCursor(CursorHandle(crNoDrop));
                        FMarkPos = -1;
                        Invalidate();
                    }
                }
            }
            // Hovering another folder's button during a rearrange opens it so the item can be
            // dropped there; OnFolderChange is not asked while dragging.
            if (F >= 0 && FAllowRearrange && FDragItem >= 0 && F != FActiveFolder) {
                SetActiveFolder(F);
                FMarkPos = -1;
                FHotItem = -1;
                Invalidate();
            }
        }
    } else {
        // Plain hot tracking: only the two affected items repaint, while a folder change repaints
        // everything.
        if (I != FHotItem) {
            int Old = FHotItem;
            FHotItem = I;
            InvalidateItem(FActiveFolder, Old);
            InvalidateItem(FActiveFolder, I);
        }
        if (F != FHotFolder) {
            FHotFolder = F;
            Invalidate();
        }
    }
    // OnMouseOverItem fires once each time the cursor enters a different item.
    if (I >= 0 && I != FLastOverItem) {
        FLastOverItem = I;
        if (OnMouseOverItem && OpenFolder()) OnMouseOverItem(this, OpenFolder()->Items(I));
    } else if (I < 0) {
        FLastOverItem = -1;
    }
    TO32CustomControl::MouseMove(Shift, X, Y);
}

void TO32CustomLookoutBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Without a press from MouseDown only the base handler runs.
    if (!FPressed) {
        TO32CustomControl::MouseUp(Button, Shift, X, Y);
        return;
    }
    int F = -1, I = -1;
    HitTest(X, Y, F, I);
    // The selection follows the item released on, but OnItemClick fires only when that is the same
    // item that was pressed.
    if (FHotItem >= 0 && I >= 0) {
        SetSelectedItem(I);
        InvalidateItem(FActiveFolder, I);
        if (I == FHotItem && OnItemClick) OnItemClick(this, Button, Shift, I);
    }
    if (FDragItem >= 0 && FindDropMark(X, Y)) {
        // The dragged item moves: a copy goes in at the mark, takes its name, and the original goes.
        TO32LookOutFolder* Source = Folders(FDragFolder);
        TO32LookOutFolder* Target = Folders(FTargetFolder);
        TO32LookOutBtnItem* Dragged = Source->Items(FDragItem);
        // The copy goes in at the target index of the target folder, then takes the original's
        // fields.
        auto* NewItem = static_cast<TO32LookOutBtnItem*>(Target->FItems->Insert(FTargetIndex));
        NewItem->Assign(Dragged);
        std::string Name = Dragged->Name();
        delete Dragged;
        // The name is set only after the original is deleted, so the two items never hold it at
        // the same time.
        NewItem->SetName(Name);
        RecalcDisplayNames();
        if (OnArrange) OnArrange(this);
    }
    if (I < 0) {
        // A release off every item reports a folder click and opens the folder under the cursor.
        if (OnFolderClick) OnFolderClick(this, Button, Shift, F);
        SetActiveFolder(F);
    }
    // Drag and press state are cleared on every release.
    FDragItem = -1;
    FDragFolder = -1;
    FMarkPos = -1;
    FPressed = false;
    Invalidate();
    TO32CustomControl::MouseUp(Button, Shift, X, Y);
}

void TO32CustomLookoutBar::DragOver(rtl::TObject* Source, int X, int Y, ui::TDragState State, bool& Accept) {
    // Leaving the bar clears all drag state.
    if (State == ui::dsDragLeave) {
        ClearDragState();
        Invalidate();
        TO32CustomControl::DragOver(Source, X, Y, State, Accept);
        return;
    }
    FAcceptFolder = true;
    FAcceptItem = true;
    // Both accept flags start true; the handler may clear either, and the drag is accepted while
    // one stays set.
    if (OnDragOver) OnDragOver(this, Source, X, Y, State, FAcceptFolder, FAcceptItem);
    if (FDownArrow && FDownArrow->Visible() && Y > FDownArrow->Top()) ScrollDown();
    else if (FUpArrow && FUpArrow->Visible() && Y < FUpArrow->Top() + FUpArrow->Height()) ScrollUp();
    Accept = FAcceptFolder || FAcceptItem;
    if (!Accept) return;
    FExternalDrag = true;
    int F = -1, I = -1;
    HitTest(X, Y, F, I);
    // HitTest sets the drop index from an item; FindDropMark may then set it from a gap instead.
    FindDropMark(X, Y);
    // Hovering another folder's button opens it during the drag.
    if (F >= 0 && F != FActiveFolder) SetActiveFolder(F);
    if (FAcceptItem) FHotItem = I;
    Invalidate();
}

void TO32CustomLookoutBar::DragDrop(rtl::TObject* Source, int X, int Y) {
    // The handler gets the open folder and drop index; the bar moves nothing itself.
    if (OnDragDrop) OnDragDrop(this, Source, X, Y, FActiveFolder, FDropIndex);
    ClearDragState();
    Invalidate();
    TO32CustomControl::DragDrop(Source, X, Y);
}

// ---- Rename in place ----------------------------------------------------------------------------------------

void TO32CustomLookoutBar::RenameItem(int FolderIndex, int ItemIndex) {
    // Returns when there is no editor, which is always so at design time. An ItemIndex below zero
    // renames the folder itself.
    if (!FRenameEdit || FolderIndex < 0 || FolderIndex >= FolderCount()) return;
    TO32LookOutFolder* F = Folders(FolderIndex);
    if (ItemIndex >= F->ItemCount()) return;
    // The item's folder is opened first so the item gets laid out.
    if (FolderIndex != FActiveFolder && ItemIndex >= 0) SetActiveFolder(FolderIndex);
    HandleNeeded();
    // Painting at once makes the label and button rectangles current before they are read.
    Repaint();   // lays the items out
    TRect R;
    std::string Text;
    if (ItemIndex >= 0) {
        TO32LookOutBtnItem* I = F->Items(ItemIndex);
        // The whole width of the bar over the caption: long captions need the room.
        R = Rect(4, I->FLabelRect.Top - 2, ClientWidth() - 4, I->FLabelRect.Bottom);
        Text = I->FCaption;
    } else {
        R = F->FButtonRect;
        Text = F->FCaption;
    }
    TCanvas* C = FCanvas;
    C->Font()->Assign(ItemIndex >= 0 ? &FItemFont : &FFont);
    // Text height plus six leaves room for the editor's border; a height of 13 gives 19.
    int H = C->TextHeight("Wy") + 6;
    FRenameEdit->Font()->Assign(ItemIndex >= 0 ? &FItemFont : &FFont);
    FRenameEdit->Font()->SetColor(clWindowText);
    FRenameEdit->SetBounds(R.Left, R.Top, R.Width(), H);
    FRenameEdit->FFolderIndex = FolderIndex;
    // The editor holds the indexes until EndRename reads them back.
    FRenameEdit->FItemIndex = ItemIndex;
    FRenameEdit->SetText(Text);
    FRenameEdit->Show();
    FRenameEdit->BringToFront();
    FRenameEdit->SetFocus();
    FRenameEdit->SelectAll();
}

void TO32CustomLookoutBar::EndRename() {
    // Returns when no rename is showing, which also stops the OnExit call from applying the text
    // twice.
    if (!FRenameEdit || !FRenameEdit->Visible()) return;
    int F = FRenameEdit->FFolderIndex, I = FRenameEdit->FItemIndex;
    // The indexes go first: a caption change repaints, and leaving the editor comes back here.
    FRenameEdit->FFolderIndex = -1;
    FRenameEdit->FItemIndex = -1;
    std::string Text = FRenameEdit->Text();
    FRenameEdit->Hide();
    // Indexes are checked again, since folders and items may have changed while the editor was
    // open; an item index past the end applies nothing.
    if (F >= 0 && F < FolderCount()) {
        TO32LookOutFolder* Folder = Folders(F);
        if (I >= 0 && I < Folder->ItemCount()) Folder->Items(I)->SetCaption(Text);
        else if (I < 0) Folder->SetCaption(Text);
    }
    Invalidate();
}

// ---- Painting -----------------------------------------------------------------------------------------------

std::string TO32CustomLookoutBar::FitCaption(TCanvas* C, const TRect& R, std::string Cap) {
    Cap = rtl::Trim(Cap);
    auto Measure = [&](const std::string& T, unsigned Flags, TRect Box) {
        C->DrawText(T, Box, Flags | DT_CALCRECT | DT_NOPREFIX);
        return Box;
    };
    // H1 is one line's height; H2, from wrapping "W W" in one pixel, is two lines' height.
    int H1 = Measure("W W", DT_SINGLELINE, Rect(0, 0, 1000, 0)).Height();
    int H2 = Measure("W W", DT_WORDBREAK, Rect(0, 0, 1, 0)).Height();
    TRect M = Measure(Cap, DT_WORDBREAK, Rect(R.Left, R.Top, R.Right, R.Top));
    std::size_t Space = Cap.find(' ', 1);
    // A caption on one line, or with no space after its first character, gets a single-line
    // ellipsis.
    if (M.Height() == H1 || Space == std::string::npos) return EllipsisText(C, Cap, R.Width());
    std::string A = Cap.substr(0, Space), B = Cap.substr(Space + 1);
    std::string ACut = EllipsisText(C, A, R.Width());
    // When the first word alone is too wide, each of the two parts is shortened on its own line.
    if (ACut != A) return ACut + " " + EllipsisText(C, B, R.Width());
    // Two lines that fit the width are kept as they are.
    if (M.Height() == H2 && M.Width() <= R.Width()) return Cap;
    for (;;) {
        // Down to one character, ".." and then "." are tried before the bare character.
        if (Cap.size() < 2) {
            auto Fits = [&](const std::string& T) {
                TRect F = Measure(T, DT_WORDBREAK, Rect(R.Left, R.Top, R.Right, R.Top));
                return F.Width() <= R.Width() && F.Height() <= H2;
            };
            if (Fits(Cap + "..")) return Cap + "..";
            if (Fits(Cap + ".")) return Cap + ".";
            return Cap;
        }
        Cap.pop_back();
        Cap = rtl::Trim(Cap);
        TRect F = Measure(Cap + "...", DT_WORDBREAK, Rect(R.Left, R.Top, R.Right, R.Top));
        // Characters come off the end until the text plus "..." fits in two lines of the label
        // width.
        if (F.Width() <= R.Width() && F.Height() <= H2) return Cap + "...";
    }
}

void TO32CustomLookoutBar::DrawFolderButton(TCanvas* C, TO32LookOutFolder* F, int Index, const TRect& R) {
    bool Hot = Index == FHotFolder;
    // The button looks pressed only while it is hot and a button is held.
    bool Down = Hot && FPressed;
    TRect Text = Rect(R.Left + 1, R.Top + 1, R.Right - 2, R.Bottom - 2);
    C->Brush()->SetStyle(bsSolid);
    switch (FDrawingStyle) {
    case dsDefButton: {
        TRect Face = R;
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(Face);
        RECT RR{R.Left, R.Top, R.Right, R.Bottom};
        DrawEdge(C->Handle(), &RR, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        // The default button's caption moves one pixel when pressed; the tab styles move it
        // whenever the folder is hot.
        if (Down) Text = Rect(Text.Left + 1, Text.Top + 1, Text.Right + 1, Text.Bottom + 1);
        break;
    }
    case dsEtchedButton: {
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(R);
        C->Brush()->SetColor(clBtnShadow);
        // The shadow frame stops one pixel short of the bottom, with highlight lines along the
        // left and top inside it.
        C->FrameRect(Rect(R.Left, R.Top, R.Right, R.Bottom - 1));
        C->Pen()->SetColor(clBtnHighlight);
        C->MoveTo(R.Left + 1, R.Bottom - 3);
        C->LineTo(R.Left + 1, R.Top + 1);
        C->LineTo(R.Right - 1, R.Top + 1);
        break;
    }
    case dsCoolTab:
    case dsStandardTab: {
        C->Brush()->SetColor(clBtnFace);
        C->Pen()->SetColor(FBackgroundColor);
        C->Rectangle(R);
        int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
        if (FDrawingStyle == dsCoolTab) {
            C->Pen()->SetColor(clBlack);
            C->MoveTo(L, B - 1);
            C->LineTo(L + 5, B - 1);
            C->PolyBezier({{L + 5, B - 1}, {L + 11, B - 2}, {L + 12, B - 7}, {L + 13, B - 9}});
            C->MoveTo(L + 13, B - 9);
            C->LineTo(L + 13, T + 9);
            C->PolyBezier({{L + 13, T + 9}, {L + 14, T + 7}, {L + 15, T + 2}, {L + 21, T + 1}});
            C->MoveTo(L + 21, T + 1);
            C->LineTo(Rt - 16, T + 1);
            C->PolyBezier({{Rt - 16, T + 1}, {Rt - 10, T + 2}, {Rt - 9, T + 7}, {Rt - 8, T + 9}});
            C->MoveTo(Rt - 8, T + 9);
            C->LineTo(Rt - 8, B - 9);
            C->PolyBezier({{Rt - 8, B - 9}, {Rt - 7, B - 7}, {Rt - 6, B - 2}, {Rt, B - 1}});
        } else {
            // Tabs after the first start from the background colour so the outline sits on it.
            if (Index > 0) {
                C->Brush()->SetColor(FBackgroundColor);
                C->FillRect(R);
            }
            C->Brush()->SetColor(FBackgroundColor);
            C->Pen()->SetColor(FBackgroundColor);
            C->Polygon({{L + 10, B - 1}, {L + 10, T + 3}, {L + 12, T + 1}, {Rt - 4, T + 1}, {Rt - 2, T + 3}, {Rt - 2, B - 1}});
            C->Pen()->SetColor(clBtnHighlight);
            C->Polyline({{L, B - 2}, {L + 8, B - 2}, {L + 9, B - 3}, {L + 9, T + 3}, {L + 11, T + 1}, {Rt - 1, T + 1}});
            C->Pen()->SetColor(clBlack);
            C->Polyline({{L, B - 1}, {L + 9, B - 1}, {L + 10, B - 2}, {L + 10, T + 4}, {L + 11, T + 3}, {L + 12, T + 2},
                         {Rt - 2, T + 2}, {Rt - 1, T + 3}, {Rt - 1, B - 1}});
        }
        if (Hot) Text = Rect(Text.Left + 1, Text.Top + 1, Text.Right + 1, Text.Bottom + 1);
        break;
    }
    }
    // The caption: one line, centred, no prefix processing.
    TRect TR = Rect(Text.Left, Text.Top + 1, Text.Right, Text.Bottom + 1);
    C->Font()->Assign(&FFont);
    C->Brush()->SetStyle(bsClear);
    unsigned Flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
    if (!F->FEnabled) {
        // A disabled caption is drawn twice, in the highlight colour and then in shadow two pixels
        // left and one up, giving an embossed look.
        C->Font()->SetColor(clHighlightText);
        TRect A = TR;
        C->DrawText(F->FDisplayCaption, A, Flags);
        C->Font()->SetColor(clBtnShadow);
        TRect B = Rect(TR.Left - 2, TR.Top - 1, TR.Right - 2, TR.Bottom - 1);
        C->DrawText(F->FDisplayCaption, B, Flags);
    } else {
        C->Font()->SetColor(clBtnText);
        TRect A = TR;
        C->DrawText(F->FDisplayCaption, A, Flags);
    }
    // Hot tracking of an enabled folder while no button is held.
    if (Hot && F->FEnabled && !FPressed) {
        if (FDrawingStyle == dsDefButton) {
            TRect G = Rect(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
            Frame3D(C, G, clBtnHighlight, clWindowFrame, 1);
        } else if (FDrawingStyle == dsEtchedButton) {
            C->Pen()->SetColor(clWindowFrame);
            C->MoveTo(R.Right - 1, R.Top);
            C->LineTo(R.Right - 1, R.Bottom - 1);
            C->LineTo(R.Left, R.Bottom - 1);
            C->Pen()->SetColor(clBtnShadow);
            C->MoveTo(R.Right - 2, R.Top + 1);
            C->LineTo(R.Right - 2, R.Bottom - 2);
            C->LineTo(R.Left, R.Bottom - 2);
            // The open folder's etched button gets a highlight pixel at its bottom left corner.
            if (Index == FActiveFolder) C->SetPixels(R.Left, R.Bottom - 1, clBtnHighlight);
        }
    }
}

void TO32CustomLookoutBar::DrawItems(TCanvas* C, TO32LookOutFolder* F) {
    int CW = ClientWidth(), CH = ClientHeight();
    // The items area runs from eight pixels below the open button to just past the top of the
    // buttons below it.
    FItemsRect = Rect(0, F->FButtonRect.Bottom + 8, CW, CH - (FolderCount() - FActiveFolder - 1) * FButtonHeight + 1);
    for (int I = 0; I < F->ItemCount(); ++I) {
        TO32LookOutBtnItem* It = F->Items(I);
        // Every item is first parked below the area, so ones not laid out this pass never hit test
        // and make ScrollDown see more.
        It->FLabelRect = Rect(0, FItemsRect.Bottom + 1, 0, FItemsRect.Bottom + 1);
        It->FIconRect = It->FLabelRect;
    }
    bool Designing = ComponentState().Contains(rtl::csDesigning);
    int Y = FItemsRect.Top;
    auto HotFrame = [&](const TRect& Icon, bool Hot) {
        TRect Fr = Rect(Icon.Left - 1, Icon.Top - 1, Icon.Right + 1, Icon.Bottom + 1);
        // A cold frame is erased in the background colour; a hot one is raised, or sunken while
        // pressed.
        if (!Hot) {
            C->Brush()->SetColor(FBackgroundColor);
            C->FrameRect(Fr);
            return;
        }
        bool Pressed = FPressed;
        TRect G = Fr;
        Frame3D(C, G, Pressed ? clBlack : clWhite, Pressed ? clWhite : clBlack, 1);
    };
    auto ValidIcon = [&](int Index) { return FImages && Index >= 0 && Index < FImages->Count(); };
    for (int I = FTopItem; I < F->ItemCount(); ++I) {
        TO32LookOutBtnItem* It = F->Items(I);
        C->Font()->Assign(I == FSelectedItem ? &FSelectedItemFont : &FItemFont);
        std::string Text = It->FCaption;
        // At design time an item with no caption shows its name instead.
        if (Designing && Text.empty()) Text = It->Name();
        bool Hot = I == FHotItem && FShowButtons;
        if (F->FIconSize == isSmall) {
            int H = std::abs(C->Font()->Height()) / 2;
            // A small icon is 16 by 16 at x 8, moved down by half the font height less 8; a font
            // height of 22 gives Top = Y + 3.
            int Top = Y + (H > 8 ? H - 8 : 0);
            TRect Icon = Rect(8, Top, 24, Top + 16);
            // Layout stops at the first item whose icon starts past the area.
            if (Icon.Top > FItemsRect.Bottom) break;
            if (FShowButtons) {
                HotFrame(Icon, Hot);
                // The same guard as the large icons: no image list or no valid index draws nothing.
                if (ValidIcon(It->FIconIndex)) FImages->StretchDraw(C, Icon, It->FIconIndex);
            }
            // Three extra pixels let the icon's hit area reach the label.
            Icon.Right += 3;
            It->FIconRect = Icon;
            TRect L = Rect(Icon.Right, Y, CW - 7, Y + 2 * FButtonHeight - 7);
            std::string Shown = EllipsisText(C, Text, L.Width());
            TRect M = L;
            C->DrawText(Shown, M, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            // The label rectangle shrinks to the measured text, so clicks beside a short caption
            // miss it.
            L.Right = L.Left + M.Width() + 1;
            L.Bottom = L.Top + M.Height();
            It->FLabelRect = L;
            It->FDisplayText = Shown;
            C->Brush()->SetStyle(bsClear);
            TRect D = L;
            C->DrawText(Shown, D, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT);
            // The next row starts below whichever of icon and label reaches lower.
            Y = std::max(Icon.Bottom, L.Bottom);
        } else {
            // A large icon box is the image size plus two pixels, or 32 with no image list,
            // centred across the bar.
            int BW = FImages ? FImages->Width() + 2 : 32, BH = FImages ? FImages->Height() + 2 : 32;
            TRect Icon = Bounds((CW - BW) / 2, Y, BW, BH);
            if (Icon.Top > FItemsRect.Bottom) break;
            if (FShowButtons) {
                HotFrame(Icon, Hot);
                if (ValidIcon(It->FIconIndex)) FImages->Draw(C, Icon.Left + 2, Icon.Top + 2, It->FIconIndex);
            }
            // Four extra pixels at the bottom join the icon's hit area to the caption.
            Icon.Bottom += 4;
            It->FIconRect = Icon;
            Y += BH + 4;
            TRect L = Rect(0, Y, CW - 1, Y + 2 * FButtonHeight - 7);
            if (L.Top > FItemsRect.Bottom) break;
            std::string Shown = FitCaption(C, L, Text);
            int W = C->TextWidth(Shown);
            // The caption is centred within five-pixel margins, then centred again on its measured
            // wrapped width.
            L.Left = std::max(5, (CW - W) / 2);
            L.Right = std::min(CW - 5, L.Left + W);
            TRect M = L;
            C->DrawText(Shown, M, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            L.Left = std::max(0, (CW - M.Width()) / 2);
            L.Right = L.Left + M.Width() + 1;
            L.Bottom = L.Top + M.Height();
            It->FLabelRect = L;
            It->FDisplayText = Shown;
            C->Brush()->SetStyle(bsClear);
            TRect D = L;
            int Drawn = C->DrawText(Shown, D, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
            // DrawText returns the height drawn, which moves Y past the caption.
            Y += Drawn;
        }
        Y += FItemSpacing;
    }
}

void TO32CustomLookoutBar::PlaceContainers() {
    for (int I = 0; I < FolderCount(); ++I) {
        TO32FolderContainer* P = FolderContainer(I);
        if (!P) continue;
        if (I != FActiveFolder) {
            // Closed folders' containers are hidden and shrunk to nothing.
            P->SetBounds(0, 0, 0, 0);
            P->Hide();
        } else {
            TRect A = FolderItemsArea(I);
            P->SetBounds(A.Left, A.Top, A.Width(), A.Height());
            P->Show();
            P->BringToFront();
            // Children are repainted because the bar has just painted over the area under them.
            for (int K = 0; K < P->ControlCount(); ++K) P->Controls(K)->Repaint();
        }
    }
}

void TO32CustomLookoutBar::Paint() {
    if (FBarDestroying) return;
    // Everything is drawn into the off-screen bitmap, at least one pixel each way, and copied to
    // the window in one BitBlt.
    int CW = std::max(1, ClientWidth()), CH = std::max(1, ClientHeight());
    if (FWork->Width() != CW || FWork->Height() != CH) FWork->SetSize(CW, CH);
    TCanvas* C = FWork->Canvas();
    C->Font()->Assign(&FFont);
    C->Pen()->SetColor(FBackgroundColor);
    C->Brush()->SetColor(FBackgroundColor);
    C->Brush()->SetStyle(bsSolid);
    // The background image is placed relative to the open folder's items area; tiling runs from
    // that area's left edge and from the top.
    TRect Area = FolderCount() > 0 && FActiveFolder >= 0 ? FolderItemsArea(FActiveFolder) : Rect(0, 0, CW, CH);
    if (!FBackgroundImage.Empty() && FBackgroundMethod != bmNone) {
        C->FillRect(Rect(0, 0, CW, CH));
        switch (FBackgroundMethod) {
        case bmNormal: C->Draw(Area.Left, Area.Top, &FBackgroundImage); break;
        case bmStretch: C->StretchDraw(Area, &FBackgroundImage); break;
        case bmTile:
            for (int Y = 0; Y < CH; Y += FBackgroundImage.Height())
                for (int X = Area.Left; X < CW; X += FBackgroundImage.Width()) C->Draw(X, Y, &FBackgroundImage);
            break;
        default: break;
        }
    } else {
        C->FillRect(Rect(0, 0, CW, CH));
    }
    // With no folder open only the background is shown, and both arrows are hidden.
    if (FolderCount() == 0 || FActiveFolder < 0) {
        if (FUpArrow) FUpArrow->Hide();
        if (FDownArrow) FDownArrow->Hide();
        BitBlt(FCanvas->Handle(), 0, 0, CW, CH, C->Handle(), 0, 0, SRCCOPY);
        return;
    }
    int Y = 0;
    // Buttons up to the open folder stack down from the top; the rest stack up from the bottom.
    for (int I = 0; I <= FActiveFolder; ++I) {
        TO32LookOutFolder* F = Folders(I);
        F->FButtonRect = Rect(0, Y, CW, Y + FButtonHeight);
        DrawFolderButton(C, F, I, F->FButtonRect);
        Y += FButtonHeight;
    }
    TO32LookOutFolder* Open = Folders(FActiveFolder);
    // Only default folders with items draw items; otherwise FItemsRect is still set, so hit tests
    // and ScrollDown have an area.
    if (Open->FFolderType == ftDefault && Open->ItemCount() > 0) DrawItems(C, Open);
    else FItemsRect = Rect(0, Open->FButtonRect.Bottom + 8, CW, CH - (FolderCount() - FActiveFolder - 1) * FButtonHeight + 1);
    // The etched style starts one pixel higher; a client height of 240 with 20-pixel buttons puts
    // the last button at 219.
    Y = CH - FButtonHeight - (FDrawingStyle == dsEtchedButton ? 1 : 0);
    for (int I = FolderCount() - 1; I > FActiveFolder; --I) {
        TO32LookOutFolder* F = Folders(I);
        F->FButtonRect = Rect(0, Y, CW, Y + FButtonHeight);
        DrawFolderButton(C, F, I, F->FButtonRect);
        Y -= FButtonHeight;
    }
    if (!ComponentState().Contains(rtl::csDesigning)) {
        if (FUpArrow) {
            // The up arrow shows once the folder is scrolled; the down arrow shows while the last
            // item's label reaches past the items area.
            if (FTopItem > 0) {
                FUpArrow->SetBounds(CW - 20, Open->FButtonRect.Bottom + 5, 17, 15);
                FUpArrow->Show();
            } else {
                FUpArrow->Hide();
            }
        }
        if (FDownArrow) {
            int N = Open->ItemCount();
            bool More = Open->FFolderType == ftDefault && N > 0 && Open->Items(N - 1)->FLabelRect.Bottom > FItemsRect.Bottom;
            if (More) {
                int Bottom = FActiveFolder + 1 < FolderCount() ? Folders(FActiveFolder + 1)->FButtonRect.Top : CH;
                FDownArrow->SetBounds(CW - 20, Bottom - 20, 17, 15);
                FDownArrow->Show();
            } else {
                FDownArrow->Hide();
            }
        }
    }
    // The mark shows during a rearrange, or during an external drag that accepts folders while not
    // over an item; it is a line with an arrowhead at each end.
    if (FMarkPos >= 0 && (FDragItem >= 0 || (FExternalDrag && FAcceptFolder && !FOverItem))) {
        C->Pen()->SetColor(clBlack);
        C->Brush()->SetColor(clBlack);
        C->MoveTo(5, FMarkPos);
        C->LineTo(CW - 5, FMarkPos);
        C->Polygon({{3, FMarkPos + 4}, {7, FMarkPos}, {3, FMarkPos - 4}});
        C->Polygon({{CW - 3, FMarkPos + 4}, {CW - 7, FMarkPos}, {CW - 3, FMarkPos - 4}});
    }
    BitBlt(FCanvas->Handle(), 0, 0, CW, CH, C->Handle(), 0, 0, SRCCOPY);
    // Containers are placed after the copy so they sit over the painted bar.
    PlaceContainers();
}

// ---- Messages -------------------------------------------------------------------------------------------------

void TO32CustomLookoutBar::WndProc(TMessage& M) {
    switch (M.Msg) {
    case WM_ERASEBKGND:
        // Background erasing is skipped because Paint covers the whole client area.
        M.Result = 1;
        return;
    case WM_GETDLGCODE:
        // Dialog key handling treats the bar as a static control.
        M.Result = DLGC_STATIC;
        return;
    case CM_FONTCHANGED:
        TO32CustomControl::WndProc(M);
        RecalcDisplayNames();
        Invalidate();
        return;
    case CM_PARENTCOLORCHANGED:
        TO32CustomControl::WndProc(M);
        // The parent's colour becomes the background colour only with ParentColor set.
        if (FParentColor) SetBackgroundColor(FColor);
        return;
    case CM_CTL3DCHANGED:
        TO32CustomControl::WndProc(M);
        // The 3D setting decides the border style in CreateParams, so a bordered bar is
        // re-created.
        if (!ComponentState().Contains(rtl::csLoading) && HandleAllocated() && FBorderStyle == bsSingle) RecreateWnd();
        return;
    case WM_MOUSELEAVE:
        TO32CustomControl::WndProc(M);
        // Leaving the window clears hot tracking unless a button is held.
        if (!FPressed && (FHotItem >= 0 || FHotFolder >= 0)) {
            FHotItem = -1;
            FHotFolder = -1;
            FLastOverItem = -1;
            Invalidate();
        }
        return;
    default:
        break;
    }
    TO32CustomControl::WndProc(M);
}

// ---- Published properties ---------------------------------------------------------------------------------------
namespace {
const auto BarPublished = rtl::TPublished<TO32CustomLookoutBar, TO32CustomControl>("TO32CustomLookoutBar")
    .Int("ActiveFolder", &TO32CustomLookoutBar::ActiveFolder, &TO32CustomLookoutBar::SetActiveFolder)
    .Bool("AllowRearrange", &TO32CustomLookoutBar::AllowRearrange, &TO32CustomLookoutBar::SetAllowRearrange)
    .Int("BackgroundColor", &TO32CustomLookoutBar::BackgroundColor, &TO32CustomLookoutBar::SetBackgroundColor)
    .Obj("BackgroundImage", &TO32CustomLookoutBar::BackgroundImage, &TO32CustomLookoutBar::SetBackgroundImage)
    .Enum("BackgroundMethod", &TO32CustomLookoutBar::BackgroundMethod, &TO32CustomLookoutBar::SetBackgroundMethod,
          {"bmNone", "bmNormal", "bmStretch", "bmTile"}, 0, "TO32BackgroundMethod")
    .Int("ButtonHeight", &TO32CustomLookoutBar::ButtonHeight, &TO32CustomLookoutBar::SetButtonHeight)
    .Enum("DrawingStyle", &TO32CustomLookoutBar::DrawingStyle, &TO32CustomLookoutBar::SetDrawingStyle,
          {"dsDefButton", "dsEtchedButton", "dsCoolTab", "dsStandardTab"}, 0, "TO32FolderDrawingStyle")
    .Obj("ItemFont", &TO32CustomLookoutBar::ItemFont, &TO32CustomLookoutBar::SetItemFont)
    .Int("ItemSpacing", &TO32CustomLookoutBar::ItemSpacing, &TO32CustomLookoutBar::SetItemSpacing)
    .Bool("PlaySounds", &TO32CustomLookoutBar::PlaySounds, &TO32CustomLookoutBar::SetPlaySounds)
    .Int("ScrollDelta", &TO32CustomLookoutBar::ScrollDelta, &TO32CustomLookoutBar::SetScrollDelta)
    .Int("SelectedItem", &TO32CustomLookoutBar::SelectedItem, &TO32CustomLookoutBar::SetSelectedItem)
    .Obj("SelectedItemFont", &TO32CustomLookoutBar::SelectedItemFont, &TO32CustomLookoutBar::SetSelectedItemFont)
    .Bool("ShowButtons", &TO32CustomLookoutBar::ShowButtons, &TO32CustomLookoutBar::SetShowButtons)
    .Str("SoundAlias", &TO32CustomLookoutBar::SoundAlias, &TO32CustomLookoutBar::SetSoundAlias)
    .Event("OnArrange").Event("OnDragDrop").Event("OnDragOver").Event("OnFolderClick").Event("OnItemClick")
    .Event("OnFolderChange").Event("OnFolderChanged").Event("OnMouseOverItem");
// Only the concrete bar is registered as creatable; the custom base publishes the properties.
const auto LookoutBarPublished = rtl::TPublished<TO32LookoutBar, TO32CustomLookoutBar>("TO32LookoutBar").Creatable();
const auto FolderPublished = rtl::TPublished<TO32LookOutFolder, TO32CollectionItem>("TO32LookOutFolder")
    .Str("Caption", &TO32LookOutFolder::Caption, &TO32LookOutFolder::SetCaption)
    .Bool("Enabled", &TO32LookOutFolder::Enabled, &TO32LookOutFolder::SetEnabled)
    .Enum("FolderType", &TO32LookOutFolder::FolderType, &TO32LookOutFolder::SetFolderType,
          {"ftDefault", "ftContainer"}, 0, "TO32FolderType")
    .Enum("IconSize", &TO32LookOutFolder::IconSize, &TO32LookOutFolder::SetIconSize, {"isLarge", "isSmall"}, 0,
          "TO32IconSize")
    .Int("Tag", &TO32LookOutFolder::Tag, &TO32LookOutFolder::SetTag);
const auto ItemPublished = rtl::TPublished<TO32LookOutBtnItem, TO32CollectionItem>("TO32LookOutBtnItem")
    .Str("Caption", &TO32LookOutBtnItem::Caption, &TO32LookOutBtnItem::SetCaption)
    .Str("Description", &TO32LookOutBtnItem::Description, &TO32LookOutBtnItem::SetDescription)
    .Int("IconIndex", &TO32LookOutBtnItem::IconIndex, &TO32LookOutBtnItem::SetIconIndex)
    .Int("Tag", &TO32LookOutBtnItem::Tag, &TO32LookOutBtnItem::SetTag);
} // namespace

} // namespace widgets
