// widgets/win/lookoutbar.h — TO32LookoutBar: a vertical navigation bar of folder buttons,
// one of them open and showing its items (large icons with the caption below, or small
// icons with the caption beside) between the buttons above and below it. Folders
// change animated; items can be clicked, hovered, dragged to another place and renamed
// in place; two speed buttons scroll a long folder.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ui/win/imglist.h"
#include "ui/win/stdctrls.h"
#include "widgets/win/base.h"
#include "widgets/win/containerlist.h"
#include "widgets/win/speedbtn.h"

namespace widgets {

class TOvcAbstractStore;
class TO32CustomLookoutBar;
class TO32LookOutFolder;

enum TO32IconSize { isLarge, isSmall };
enum TO32FolderType { ftDefault, ftContainer };
enum TO32BackgroundMethod { bmNone, bmNormal, bmStretch, bmTile };
enum TO32FolderDrawingStyle { dsDefButton, dsEtchedButton, dsCoolTab, dsStandardTab };

class TO32LookOutBtnItem : public TO32CollectionItem {
public:
    explicit TO32LookOutBtnItem(rtl::TCollection* Collection);
    // Caption, Description, IconIndex and Tag; not the Name.
    void Assign(rtl::TPersistent* Source) override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value) { FDescription = Value; }
    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int Value);
    rtl::NativeInt Tag() const { return FTag; }
    void SetTag(rtl::NativeInt Value) { FTag = Value; }

    // Set by painting (client coordinates); hit tests and drop marks use them.
    const ui::TRect& IconRect() const { return FIconRect; }
    const ui::TRect& LabelRect() const { return FLabelRect; }
    const std::string& DisplayText() const { return FDisplayText; }

private:
    friend class TO32CustomLookoutBar;
    std::string FCaption, FDescription;
    int FIconIndex = -1;
    rtl::NativeInt FTag = 0;
    ui::TRect FIconRect{}, FLabelRect{};
    std::string FDisplayText;
};

class TO32LookOutFolder : public TO32CollectionItem {
public:
    explicit TO32LookOutFolder(rtl::TCollection* Collection);
    ~TO32LookOutFolder() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TO32IconSize IconSize() const { return FIconSize; }
    void SetIconSize(TO32IconSize Value);
    TO32FolderType FolderType() const { return FFolderType; }
    void SetFolderType(TO32FolderType Value);
    // The slot of the folder's panel in the bar's container list, -1 unless a container folder.
    int ContainerIndex() const { return FContainerIndex; }
    TO32Collection* ItemCollection() const { return FItems.get(); }
    int ItemCount() const;
    TO32LookOutBtnItem* Items(int Index) const;
    TO32LookOutBtnItem* AddItem(const std::string& Caption, int IconIndex = -1, const std::string& Description = "");
    rtl::NativeInt Tag() const { return FTag; }
    void SetTag(rtl::NativeInt Value) { FTag = Value; }

    const std::string& DisplayCaption() const { return FDisplayCaption; }
    const ui::TRect& ButtonRect() const { return FButtonRect; }
    TO32CustomLookoutBar* Bar() const;

private:
    friend class TO32CustomLookoutBar;
    std::string FCaption;
    bool FEnabled = true;
    TO32IconSize FIconSize = isLarge;
    TO32FolderType FFolderType = ftDefault;
    int FContainerIndex = -1;
    std::unique_ptr<TO32Collection> FItems;
    rtl::NativeInt FTag = 0;
    std::string FDisplayCaption;
    ui::TRect FButtonRect{};
};

// The panel that hosts the controls of a container folder.
class TO32FolderContainer : public ui::TCustomPanel {
public:
    explicit TO32FolderContainer(TO32CustomLookoutBar* Bar);
    int ContainerIndex() const { return FContainerIndex; }

private:
    friend class TO32CustomLookoutBar;
    int FContainerIndex = -1;
};

// The in-place caption editor: Enter takes the text, Escape drops it.
class TO32RenameEdit : public ui::TCustomMemo {
public:
    explicit TO32RenameEdit(rtl::TComponent* AOwner);
    int FolderIndex() const { return FFolderIndex; }
    int ItemIndex() const { return FItemIndex; }
    void WndProc(ui::TMessage& Message) override;

private:
    friend class TO32CustomLookoutBar;
    int FFolderIndex = -1;
    int FItemIndex = -1;
};

using TFolderChangeEvent = std::function<void(rtl::TObject* Sender, int Index, bool& AllowChange, bool Dragging)>;
using TFolderChangedEvent = std::function<void(rtl::TObject* Sender, int Index)>;
using TFolderClickEvent =
    std::function<void(rtl::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int Index)>;
using TItemClickEvent = TFolderClickEvent;
using TMouseOverItemEvent = std::function<void(rtl::TObject* Sender, TO32LookOutBtnItem* Item)>;
using TLookoutDragOverEvent = std::function<void(rtl::TObject* Sender, rtl::TObject* Source, int X, int Y,
                                                 ui::TDragState State, bool& AcceptFolder, bool& AcceptItem)>;
using TLookoutDragDropEvent =
    std::function<void(rtl::TObject* Sender, rtl::TObject* Source, int X, int Y, int FolderIndex, int ItemIndex)>;

class TO32CustomLookoutBar : public TO32CustomControl {
public:
    explicit TO32CustomLookoutBar(rtl::TComponent* AOwner);
    ~TO32CustomLookoutBar() override;

    // ---- Folders and items
    TO32Collection* FolderCollection() const { return FFolders.get(); }
    int FolderCount() const;
    TO32LookOutFolder* Folders(int Index) const;
    TO32LookOutFolder* AddFolder(const std::string& Caption);
    TO32LookOutFolder* OpenFolder() const;
    int ActiveFolder() const { return FActiveFolder; }
    void SetActiveFolder(int Value);
    int SelectedItem() const { return FSelectedItem; }
    void SetSelectedItem(int Value);
    int TopItem() const { return FTopItem; }
    int HotItem() const { return FHotItem; }
    // The panel of a container folder (nil otherwise).
    TO32FolderContainer* FolderContainer(int FolderIndex) const;

    // ---- Properties
    bool AllowRearrange() const { return FAllowRearrange; }
    void SetAllowRearrange(bool Value) { FAllowRearrange = Value; }
    ui::TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(ui::TColor Value);
    ui::TBitmap* BackgroundImage() { return &FBackgroundImage; }
    void SetBackgroundImage(ui::TBitmap* Value);
    TO32BackgroundMethod BackgroundMethod() const { return FBackgroundMethod; }
    void SetBackgroundMethod(TO32BackgroundMethod Value);
    ui::TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(ui::TBorderStyle Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    TO32FolderDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TO32FolderDrawingStyle Value);
    ui::TCustomImageList* Images() const { return FImages; }
    void SetImages(ui::TCustomImageList* Value);
    ui::TFont* ItemFont() { return &FItemFont; }
    void SetItemFont(ui::TFont* Value) { FItemFont.Assign(Value); }
    rtl::Word ItemSpacing() const { return FItemSpacing; }
    void SetItemSpacing(rtl::Word Value);
    bool PlaySounds() const { return FPlaySounds; }
    void SetPlaySounds(bool Value) { FPlaySounds = Value; }
    int ScrollDelta() const { return FScrollDelta; }
    void SetScrollDelta(int Value) { FScrollDelta = Value < 1 ? 1 : Value; }
    ui::TFont* SelectedItemFont() { return &FSelectedItemFont; }
    void SetSelectedItemFont(ui::TFont* Value) { FSelectedItemFont.Assign(Value); }
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    const std::string& SoundAlias() const { return FSoundAlias; }
    void SetSoundAlias(const std::string& Value) { FSoundAlias = Value; }
    TOvcAbstractStore* Storage() const { return FStorage; }
    void SetStorage(TOvcAbstractStore* Value);

    // ---- Operations
    void ScrollUp();     // the up arrow's click
    void ScrollDown();   // the down arrow's click
    // The folder button or item of the open folder under a client point (-1 for none).
    void HitTest(int X, int Y, int& FolderIndex, int& ItemIndex);
    void InvalidateItem(int FolderIndex, int ItemIndex);
    // Opens the in-place editor over an item's caption (ItemIndex >= 0) or a folder's button.
    void RenameItem(int FolderIndex, int ItemIndex);
    void RenameFolder(int FolderIndex) { RenameItem(FolderIndex, -1); }
    // Ends a rename: the caption takes the editor's text unless it was cancelled.
    void EndRename();
    TO32RenameEdit* RenameEdit() const { return FRenameEdit; }
    TOvcSpeedButton* UpArrow() const { return FUpArrow; }
    TOvcSpeedButton* DownArrow() const { return FDownArrow; }
    ui::TRect ItemsRect() const { return FItemsRect; }
    // Another control dragged over or dropped on the bar (the ui layer's drag and drop):
    // OnDragOver answers for a drop between items (AcceptFolder) and on an item (AcceptItem);
    // OnDragDrop gets the open folder and the drop index.
    void DragOver(rtl::TObject* Source, int X, int Y, ui::TDragState State, bool& Accept) override;
    void DragDrop(rtl::TObject* Source, int X, int Y) override;
    // The drop mark's client y, -1 for none.
    int MarkPosition() const { return FMarkPos; }

    rtl::TNotifyEvent OnArrange;
    TLookoutDragDropEvent OnDragDrop;
    TLookoutDragOverEvent OnDragOver;
    TFolderClickEvent OnFolderClick;
    TItemClickEvent OnItemClick;
    TFolderChangeEvent OnFolderChange;
    TFolderChangedEvent OnFolderChanged;
    TMouseOverItemEvent OnMouseOverItem;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(ui::TMessage& Message) override;

protected:
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void Paint() override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

private:
    friend class TO32LookOutFolder;
    friend class TO32LookOutBtnItem;
    friend class TLookoutCollection;
    // Collection notifications.
    void FoldersChanged();
    void FolderAdded(TO32LookOutFolder* Folder);
    void FolderDeleting(TO32LookOutFolder* Folder);
    void ItemChanged(TO32LookOutFolder* Folder, TO32LookOutBtnItem* Item);
    void RecalcDisplayNames();
    void ImagesChanged();
    bool FindDropMark(int X, int Y);
    ui::TRect FolderItemsArea(int Folder) const;
    void ClearDragState();
    void DrawFolderButton(ui::TCanvas* C, TO32LookOutFolder* F, int Index, const ui::TRect& R);
    void DrawItems(ui::TCanvas* C, TO32LookOutFolder* F);
    std::string FitCaption(ui::TCanvas* C, const ui::TRect& R, std::string Caption);
    void PlaceContainers();
    void MakeContainer(TO32LookOutFolder* Folder);
    void DropContainer(TO32LookOutFolder* Folder);

    std::unique_ptr<TO32Collection> FFolders;
    std::unique_ptr<TO32ContainerList> FContainers;
    int FActiveFolder = -1;
    int FSelectedItem = -1;
    int FTopItem = 0;
    int FHotItem = -1;
    int FHotFolder = -1;
    int FLastOverItem = -1;
    bool FPressed = false;
    int FDragFolder = -1;
    int FDragItem = -1;
    bool FExternalDrag = false;
    bool FAcceptFolder = false;
    bool FAcceptItem = false;
    bool FOverItem = false;
    int FMarkPos = -1;
    int FTargetFolder = -1;
    int FTargetIndex = -1;
    int FDropIndex = -1;
    ui::TRect FItemsRect{};
    bool FBarDestroying = false;

    bool FAllowRearrange = true;
    ui::TColor FBackgroundColor = ui::clInactiveCaption;
    ui::TBitmap FBackgroundImage;
    TO32BackgroundMethod FBackgroundMethod = bmNormal;
    ui::TBorderStyle FBorderStyle = ui::bsSingle;
    int FButtonHeight = 20;
    TO32FolderDrawingStyle FDrawingStyle = dsDefButton;
    ui::TCustomImageList* FImages = nullptr;
    ui::TFont FItemFont;
    rtl::Word FItemSpacing = 14;
    bool FPlaySounds = false;
    int FScrollDelta = 2;
    ui::TFont FSelectedItemFont;
    bool FShowButtons = true;
    std::string FSoundAlias = "MenuCommand";
    TOvcAbstractStore* FStorage = nullptr;

    TOvcSpeedButton* FUpArrow = nullptr;     // owned components
    TOvcSpeedButton* FDownArrow = nullptr;
    TO32RenameEdit* FRenameEdit = nullptr;
    std::unique_ptr<ui::TBitmap> FWork;
};

class TO32LookoutBar : public TO32CustomLookoutBar {
public:
    explicit TO32LookoutBar(rtl::TComponent* AOwner) : TO32CustomLookoutBar(AOwner) {}
};

} // namespace widgets
