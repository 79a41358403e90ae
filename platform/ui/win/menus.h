// ui/win/menus.h — main and pop-up menus over Win32 menus; shortcuts.
#pragma once
#include "ui/win/winapi.h"

#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "ui/uitypes.h"
#include "ui/win/actnlist.h"

namespace ui {

class TCustomImageList;
class TMenu;

constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(rtl::Word Key, TShiftState Shift);
std::string ShortCutToText(TShortCut ShortCut);   // "Ctrl+S", "F5", "Shift+Del"
TShortCut TextToShortCut(const std::string& Text);

class TMenuItem : public rtl::TComponent {
public:
    explicit TMenuItem(rtl::TComponent* AOwner);
    ~TMenuItem() override;

    // "-" makes a separator; "&" marks the accelerator.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool IsLine() const { return FCaption == "-"; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    TBasicAction* Action() const { return FActionLink ? FActionLink->Action() : nullptr; }
    void SetAction(TBasicAction* Value);

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Remove(TMenuItem* Item);
    void Delete(int Index);
    void Clear();   // frees the sub-items
    int IndexOf(TMenuItem* Item) const;
    // The sub-item whose caption (without '&') equals Caption.
    TMenuItem* Find(const std::string& Caption) const;

    // The Win32 command number of this item.
    unsigned Command() const { return FCommand; }
    static TMenuItem* FindCommand(unsigned Command);
    HMENU Handle();   // the sub-menu of an item with sub-items

    virtual void Click();
    rtl::TNotifyEvent OnClick;

private:
    friend class TMenu;
    friend class TPopupMenu;
    void Changed();
    void ActionChange(TBasicAction* Sender);
    void BuildInto(HMENU Menu);
    void DestroyHandles();
    TMenu* RootMenu() const;

    std::string FCaption;
    bool FEnabled = true, FChecked = false, FVisible = true, FRadioItem = false, FDefault = false;
    TShortCut FShortCut = 0;
    int FImageIndex = -1;
    std::string FHint;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;   // set on a menu's root item
    unsigned FCommand = 0;
    HMENU FHandle = nullptr;
    std::unique_ptr<TActionLink> FActionLink;
};

class TMenu : public rtl::TComponent {
public:
    explicit TMenu(rtl::TComponent* AOwner);
    ~TMenu() override;
    TMenuItem* Items() { return FItems.get(); }
    HMENU Handle();
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // Runs the enabled item with this shortcut; true when one ran.
    bool IsShortCut(TShortCut ShortCut);
    // The item at any depth with this caption path ("&File", "E&xit").
    TMenuItem* FindItem(unsigned Command);

    // Rebuilds the Win32 menu after an item changed.
    void Rebuild();

protected:
    virtual HMENU CreateMenuHandle() = 0;
    virtual void MenuChanged() {}
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    std::unique_ptr<TMenuItem> FItems;   // the root item; it has no owner
    HMENU FHandle = nullptr;

private:
    TCustomImageList* FImages = nullptr;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(rtl::TComponent* AOwner) : TMenu(AOwner) {}

protected:
    HMENU CreateMenuHandle() override { return CreateMenu(); }
    void MenuChanged() override;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(rtl::TComponent* AOwner) : TMenu(AOwner) {}
    // Shows the menu at a screen point and runs the chosen item's Click.
    virtual void Popup(int X, int Y);
    // Shows the menu at a screen point and returns the chosen item (nullptr when
    // the menu was dismissed); the item's Click is not run.
    TMenuItem* TrackPopup(int X, int Y);
    rtl::TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(rtl::TComponent* Value) { FPopupComponent = Value; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
    rtl::TNotifyEvent OnPopup;

protected:
    HMENU CreateMenuHandle() override { return CreatePopupMenu(); }

private:
    rtl::TComponent* FPopupComponent = nullptr;
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
};

} // namespace ui
