// widgets/win/combobox.h — the owner-drawn combo box: a most-recently-used section at the
// top of the list, incremental search after a typing pause, and a flat frame that lights up
// under the mouse.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "ui/win/stdctrls.h"
#include "widgets/timerpool.h"
#include "widgets/win/base.h"
#include "widgets/win/colors.h"

namespace widgets {

// The timer pool the whole program shares: the default controller's.
TOvcTimerPool* ProgramTimerPool();

// The recently chosen entries, newest first, at most MaxItems.
class TOvcMRUList : public rtl::TObject {
public:
    TOvcMRUList();
    // S moves to the front (it is inserted there when new); the list is cut to MaxItems.
    void NewItem(const std::string& S, rtl::TObject* Obj = nullptr);
    void Clear() { FItems.Clear(); }
    int MaxItems() const { return FMaxItems; }
    void SetMaxItems(int Value);
    rtl::TStringList* Items() { return &FItems; }

private:
    void Shrink();
    rtl::TStringList FItems;
    int FMaxItems = 3;
};

class TOvcHTColors : public rtl::TPersistent {
public:
    ui::TColor Highlight() const { return FHighlight; }
    void SetHighlight(ui::TColor Value) { FHighlight = Value; }
    ui::TColor Shadow() const { return FShadow; }
    void SetShadow(ui::TColor Value) { FShadow = Value; }
    void Assign(rtl::TPersistent* Source) override;

private:
    ui::TColor FHighlight = ui::clBtnHighlight;
    ui::TColor FShadow = ui::clBtnShadow;
};

enum TOvcComboStyle { ocsDropDown, ocsDropDownList };

class TOvcBaseComboBox : public ui::TCustomComboBox {
public:
    explicit TOvcBaseComboBox(rtl::TComponent* AOwner);
    ~TOvcBaseComboBox() override;

    std::string About() const { return "v4.01"; }
    void SetAbout(const std::string&) {}

    // Lines along the window's edges. Any enabled side turns hot tracking on and Ctl3D off;
    // none enabled puts Ctl3D back and hot tracking off.
    TOvcBorders* Borders() { return &FBorders; }
    bool AutoSearch() const { return FAutoSearch; }
    void SetAutoSearch(bool Value) { FAutoSearch = Value; }
    // -1: the system's width (sent as 0).
    int DroppedWidth() const { return FDroppedWidth; }
    void SetDroppedWidth(int Value);
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    bool HotTrackBorder() const { return FHotTrackBorder; }
    void SetHotTrackBorder(bool Value);
    TOvcHTColors* HotTrackColors() { return &FHotTrackColors; }
    void SetHotTrackColors(TOvcHTColors* Value) { FHotTrackColors.Assign(Value); }
    // Every item's height; the window is re-created.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    // Milliseconds of pause before the search; a negative value is ignored.
    int KeyDelay() const { return FKeyDelay; }
    void SetKeyDelay(int Value);
    ui::TColor MRUListColor() const { return FMRUListColor; }
    void SetMRUListColor(ui::TColor Value);
    // Size of the section of recently chosen entries at the top of the list (0: none).
    int MRUListCount() const { return FMRUListCount; }
    void SetMRUListCount(int Value);
    TOvcMRUList* MRUList() { return &FMRUList; }
    TOvcComboStyle Style() const { return FOvcStyle; }
    void SetStyle(TOvcComboStyle Value);
    // The attached label above the box.
    TOvcLabelInfo* LabelInfo() { return FLabel.LabelInfo(); }
    TOvcAttachedLabel* AttachedLabel() const { return FLabel.AttachedLabel(); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // The entries of the MRU section now at the top of Items.
    int MRUSectionCount() const { return FMRUSection; }
    // The key-delay trigger in the program's timer pool, -1 when none is pending.
    int KeyDelayTrigger() const { return FTimer; }
    bool MouseOver() const { return FMouseOver; }
    bool HasFocus() const { return FHasFocus; }

    // Rebuilds the MRU section (or, without one, finds the entry equal to Text).
    virtual void SelectionChanged();
    // Looks for the first entry after the MRU section that begins with the typed text and
    // selects it; the part after the caret stays selected, so typing replaces it.
    void SearchNow();

    rtl::TNotifyEvent AfterEnter;
    rtl::TNotifyEvent AfterExit;
    rtl::TNotifyEvent OnSelectionChange;
    TMouseWheelEvent OnMouseWheel;

    void WndProc(ui::TMessage& Message) override;

protected:
    void CreateParams(ui::TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    void DrawItem(int Index, const ui::TRect& Rect, ui::TOwnerDrawState State) override;
    void MeasureItem(int Index, int& Height) override;
    // The drop-down closed: a valid selection goes to the front of the MRU list.
    void CloseUp() override;
    void PaintHotTrack();
    void PaintBorders();
    void BordersChanged();

private:
    void RestartKeyDelay();
    void KeyDelayFired();
    void DeleteMRUSection();
    int FontItemHeight();

    bool FAutoSearch = true;
    int FDroppedWidth = -1;
    bool FHotTrack = false;
    bool FHotTrackBorder = true;
    TOvcHTColors FHotTrackColors;
    int FKeyDelay = 500;
    ui::TColor FMRUListColor = ui::clWindow;
    int FMRUListCount = 3;
    TOvcMRUList FMRUList;
    int FMRUSection = 0;          // MRU copies now at the top of Items
    TOvcComboStyle FOvcStyle = ocsDropDown;
    bool FMouseOver = false;
    bool FHasFocus = false;
    bool FBackspacePressed = false;
    int FDropDownIndex = -1;
    int FTimer = -1;
    TOvcLabelHost FLabel;
    TOvcBorders FBorders;
    bool FSettingBorders = false;
};

class TOvcComboBox : public TOvcBaseComboBox {
public:
    explicit TOvcComboBox(rtl::TComponent* AOwner) : TOvcBaseComboBox(AOwner) {}
};

} // namespace widgets
