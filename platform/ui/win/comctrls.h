// ui/win/comctrls.h — the common controls: rich edit, tool bar with tool
// buttons, and list view.
#pragma once
#include <memory>

#include "ui/win/actnlist.h"
#include "ui/win/imglist.h"
#include "ui/win/stdctrls.h"

namespace ui {

// ---- Rich edit ---------------------------------------------------------------------------------
class TCustomRichEdit : public TCustomMemo {
public:
    // Each rich edit starts with FPlainText true; SetPlainText only stores the flag and does not
    // touch a window that already exists.
    explicit TCustomRichEdit(rtl::TComponent* AOwner);
    // Prints the text on the default printer as a document named Title; raises
    // EPrinter when there is no printer (nothing is printed then).
    void Print(const std::string& Title);
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    void WndProc(TMessage& Message) override;

protected:
    // TWinControl::CreateWnd calls CreateParams before it registers the class or creates the
    // window, so this override settles the window class and styles of the rich edit.
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // Defaults to true, so a new rich edit starts in plain-text mode until SetPlainText(false) is
    // called.
    bool FPlainText = true;
};

class TRichEdit : public TCustomRichEdit {
public:
    explicit TRichEdit(rtl::TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};

// Thrown by TCustomRichEdit::Print when there is no default printer; it takes the constructors of
// rtl::Exception unchanged.
class EPrinter : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// ---- Tool bar ------------------------------------------------------------------------------------
class TToolBar;
// tbsSeparator and tbsDivider are styles a button can take through SetStyle like the others.
enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

// A graphic control with no window of its own; the bar it sits on keeps it in FButtons, and the
// friend declaration lets TToolBar reach Bar, Changed and the fields directly.
class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(rtl::TComponent* AOwner);
    ~TToolButton() override;
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value);
    // A check button that stays down; reading asks the bar.
    bool Down();
    void SetDown(bool Value);
    bool Grouped() const { return FGrouped; }
    void SetGrouped(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // Declared const and not inline, so the position is worked out elsewhere rather than stored in
    // the button.
    int Index() const;
    unsigned Command() const { return FCommand; }
    void SetParent(TWinControl* AParent) override;
    void Click() override;
    void WndProc(TMessage& Message) override;

protected:
    void ActionChange(TBasicAction* Sender, bool CheckDefaults) override;

private:
    // TToolBar reads and writes the private fields and helpers below without going through the
    // setters.
    friend class TToolBar;
    TToolBar* Bar() const;
    void Changed();
    TToolButtonStyle FStyle = tbsButton;
    bool FDown = false;
    bool FGrouped = false;
    // Starts at -1, which cannot index any image, so a new button shows no image until
    // SetImageIndex is called.
    int FImageIndex = -1;
    // Read through Command(), the same type FindButton on the bar takes.
    unsigned FCommand;
};

// A windowed control that keeps a list of its tool buttons; Flat, ShowCaptions, Images and the
// button size are stored here and the setters below are declared out of line.
class TToolBar : public TWinControl {
public:
    explicit TToolBar(rtl::TComponent* AOwner);
    ~TToolBar() override;
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    // Counts only the buttons registered in FButtons, not every child control of the bar.
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    // Goes through vector::at, so an index outside 0..ButtonCount()-1 throws std::out_of_range; a
    // negative index such as -1 becomes a huge size_t and throws as well.
    TToolButton* Buttons(int Index) const { return FButtons.at(static_cast<std::size_t>(Index)); }
    // The button at a client point, or nullptr.
    TToolButton* ButtonAt(TPoint P);
    void WndProc(TMessage& Message) override;

    // Kept by the buttons.
    void AddButton(TToolButton* Button);
    void RemoveButton(TToolButton* Button);
    void UpdateButton(TToolButton* Button);
    void RebuildButtons();

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    // Takes a command id of the same type as TToolButton::Command() and returns a button or
    // nullptr.
    TToolButton* FindButton(unsigned Command) const;
    bool FFlat = false;
    bool FShowCaptions = false;
    TCustomImageList* FImages = nullptr;
    // The default button size is 23 by 22 pixels until SetButtonWidth or SetButtonHeight changes
    // it.
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    // Holds raw pointers only; the vector never deletes a button, so removing one must go through
    // RemoveButton to keep it in step.
    std::vector<TToolButton*> FButtons;
    std::string FTipText;
};

// ---- List view --------------------------------------------------------------------------------------
class TListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// Only stNone is carried out: items stay in the order they were added.
enum TSortType { stNone, stData, stText, stBoth };

// Only TListView and TListColumns can make a column, since the constructor is private and they are
// friends; each column keeps a pointer back to its view.
class TListColumn : public rtl::TObject {
public:
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int Width() const;
    void SetWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    int Index() const;

private:
    friend class TListView;
    friend class TListColumns;
    explicit TListColumn(TListView* Owner) : FOwner(Owner) {}
    TListView* FOwner;
    std::string FCaption;
    // New columns start 50 pixels wide and left-aligned.
    int FWidth = 50;
    TAlignment FAlignment = taLeftJustify;
};

// Owns its columns through unique_ptr, so a pointer returned by Add stays valid until Clear or the
// collection goes away; Items uses vector::at and throws on a bad index.
class TListColumns {
public:
    explicit TListColumns(TListView* Owner) : FOwner(Owner) {}
    TListColumn* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TListColumn* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    void Clear();

private:
    friend class TListColumn;
    friend class TListView;
    TListView* FOwner;
    std::vector<std::unique_ptr<TListColumn>> FItems;
};

// Created only by TListView and TListItems through the private constructor; an item keeps its
// owning view in FOwner and returns it from ListView().
class TListItem : public rtl::TObject {
public:
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    // Texts of the report columns after the first; change through SetSubItem.
    const std::vector<std::string>& SubItems() const { return FSubItems; }
    void AddSubItem(const std::string& Text);
    void SetSubItem(int Index, const std::string& Text);
    void* Data() const { return FData; }
    // Stores the pointer as given; the item never frees it, so whoever sets it keeps it alive and
    // releases it.
    void SetData(void* Value) { FData = Value; }
    bool Selected() const;
    void SetSelected(bool Value);
    int Index() const;
    TListView* ListView() const { return FOwner; }
    void MakeVisible();

private:
    friend class TListView;
    friend class TListItems;
    explicit TListItem(TListView* Owner) : FOwner(Owner) {}
    TListView* FOwner;
    std::string FCaption;
    int FImageIndex = -1;
    std::vector<std::string> FSubItems;
    // Starts as nullptr, so Data() of a new item returns nullptr until SetData is called.
    void* FData = nullptr;
};

// Owns its items through unique_ptr: Delete and Clear free them, so pointers taken from Item or
// Add go stale then; Item throws std::out_of_range on a bad index.
class TListItems {
public:
    explicit TListItems(TListView* Owner) : FOwner(Owner) {}
    TListItem* Add();
    TListItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TListItem* Item(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    // TListView is a friend and keeps FUpdating and FSavedSelected, the state an update bracket
    // can work with.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TListItem;
    friend class TListView;
    TListView* FOwner;
    std::vector<std::unique_ptr<TListItem>> FItems;
};

using TLVSelectItemEvent = std::function<void(rtl::TObject* Sender, TListItem* Item, bool Selected)>;

// The items and columns are plain members built with this view as owner; they call back into
// ItemChanged, ItemInserted, ItemDeleted and ColumnsChanged.
class TListView : public TWinControl {
public:
    explicit TListView(rtl::TComponent* AOwner);
    ~TListView() override;

    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);
    // Returns the address of a member, valid for as long as the view lives.
    TListColumns* Columns() { return &FColumns; }
    TListItems* Items() { return &FItems; }
    TListItem* Selected();
    void SetSelected(TListItem* Value);
    TListItem* ItemFocused();
    TCustomImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TCustomImageList* Value);
    TCustomImageList* LargeImages() const { return FLargeImages; }
    void SetLargeImages(TCustomImageList* Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    TSortType SortType() const { return FSortType; }
    // Only stores the value; setting it re-sorts nothing.
    void SetSortType(TSortType Value) { FSortType = Value; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // The item at a client point, or nullptr.
    TListItem* GetItemAt(int X, int Y);
    TRect ItemRect(TListItem* Item);

    // Empty by default; the view calls it only once set, with the item and whether it became
    // selected.
    TLVSelectItemEvent OnSelectItem;
    void WndProc(TMessage& Message) override;

    // Kept in step by items and columns.
    void ItemChanged(TListItem* Item);
    void ItemInserted(int Index);
    void ItemDeleted(int Index);
    void ColumnsChanged();

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    friend class TListItems;
    void ApplyImages();
    void InsertNativeItem(int Index);
    TViewStyle FViewStyle = vsIcon;
    // Declared before FItems, so on destruction the items are freed first and the columns last.
    TListColumns FColumns;
    TListItems FItems;
    TCustomImageList* FSmallImages = nullptr;
    TCustomImageList* FLargeImages = nullptr;
    bool FReadOnly = false;
    TSortType FSortType = stNone;
    bool FRowSelect = false;
    bool FMultiSelect = false;
    bool FHideSelection = true;
    bool FShowColumnHeaders = true;
    TBorderStyle FBorderStyle = bsSingle;
    int FUpdating = 0;
    // -1 means no index is saved; a real item index is 0 or more.
    int FSavedSelected = -1;
};

} // namespace ui
