// ui/win/menus.cpp — menus.
#include "ui/win/menus.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "rtl/sysutils.h"
#include "ui/win/controls.h"
#include "ui/win/forms.h"

namespace ui {

namespace {
// Allocated once and never deleted, so items destroyed late in shutdown can still erase their
// entries.
std::unordered_map<unsigned, TMenuItem*>& Commands() {
    static auto* M = new std::unordered_map<unsigned, TMenuItem*>;
    return *M;
}
// Command numbers only grow and are never reused, so a stale command id can't reach a newer item.
unsigned NextCommand = 100;

struct KeyName { rtl::Word Key; const char* Name; };
const KeyName KeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
    {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};
} // namespace

TShortCut ShortCut(rtl::Word Key, TShiftState Shift) {
    // The key code goes in the low byte and the modifiers in high bits: Ctrl+S gives 'S' (0x53) |
    // 0x4000 = 0x4053.
    TShortCut SC = static_cast<TShortCut>(Key & 0xFF);
    if (Shift.Contains(ssShift)) SC |= scShift;
    if (Shift.Contains(ssCtrl)) SC |= scCtrl;
    if (Shift.Contains(ssAlt)) SC |= scAlt;
    return SC;
}

static std::string KeyText(rtl::Word Key) {
    for (auto& K : KeyNames)
        if (K.Key == Key) return K.Name;
    // Virtual-key codes for digits and letters equal their upper-case characters, so the code
    // itself is the text.
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, static_cast<char>(Key));
    // VK_F5 gives "F5".
    if (Key >= VK_F1 && Key <= VK_F24) return "F" + std::to_string(Key - VK_F1 + 1);
    return "";
}

std::string ShortCutToText(TShortCut SC) {
    // A key without a name gives empty text, even when it has modifiers.
    std::string Name = KeyText(SC & 0xFF);
    if (Name.empty()) return "";
    std::string R;
    // The prefixes always come in the order Shift, Ctrl, Alt, so Ctrl+Shift+S reads
    // "Shift+Ctrl+S".
    if (SC & scShift) R += "Shift+";
    if (SC & scCtrl) R += "Ctrl+";
    if (SC & scAlt) R += "Alt+";
    return R + Name;
}

TShortCut TextToShortCut(const std::string& Text) {
    std::string T = Text;
    TShortCut Mods = 0;
    for (;;) {
        // Strips a modifier prefix, ignoring case, only when something follows it; the prefixes
        // may come in any order and may repeat.
        auto Eat = [&T](const char* P) {
            std::size_t N = std::strlen(P);
            if (T.size() > N && rtl::SameText(T.substr(0, N), P)) { T = T.substr(N); return true; }
            return false;
        };
        if (Eat("Shift+")) Mods |= scShift;
        else if (Eat("Ctrl+")) Mods |= scCtrl;
        else if (Eat("Alt+")) Mods |= scAlt;
        else break;
    }
    // Tries every key code and keeps the first whose name matches: "ctrl+pgdn" gives VK_NEXT |
    // scCtrl.
    for (unsigned K = 1; K < 256; ++K)
        if (rtl::SameText(KeyText(static_cast<rtl::Word>(K)), T)) return static_cast<TShortCut>(K | Mods);
    return 0;
}

// ---- TMenuItem -----------------------------------------------------------------------------------
TMenuItem::TMenuItem(rtl::TComponent* AOwner) : rtl::TComponent(AOwner), FCommand(NextCommand++) {
    // Registers the item so a Win32 command number can be mapped back to it.
    Commands()[FCommand] = this;
}

TMenuItem::~TMenuItem() {
    Commands().erase(FCommand);
    FActionLink.reset();
    // Sub-items without an owner of their own go with this item.
    for (TMenuItem* I : std::vector<TMenuItem*>(FItems)) {
        I->FParent = nullptr;
        if (!I->Owner()) delete I;
    }
    FItems.clear();
    // Detaching also rebuilds the menu this item belonged to.
    if (FParent) FParent->Remove(this);
    if (FHandle) DestroyMenu(FHandle);
}

TMenuItem* TMenuItem::FindCommand(unsigned Command) {
    auto It = Commands().find(Command);
    return It == Commands().end() ? nullptr : It->second;
}

// Only the root item holds FMenu, so an item in a tree not attached to a menu yields null and its
// Changed does nothing.
TMenu* TMenuItem::RootMenu() const {
    const TMenuItem* I = this;
    while (I->FParent) I = I->FParent;
    return I->FMenu;
}

void TMenuItem::Changed() {
    if (TMenu* M = RootMenu()) M->Rebuild();
}

void TMenuItem::SetCaption(const std::string& Value) { if (FCaption != Value) { FCaption = Value; Changed(); } }
void TMenuItem::SetEnabled(bool Value) { if (FEnabled != Value) { FEnabled = Value; Changed(); } }
void TMenuItem::SetVisible(bool Value) { if (FVisible != Value) { FVisible = Value; Changed(); } }
void TMenuItem::SetRadioItem(bool Value) { if (FRadioItem != Value) { FRadioItem = Value; Changed(); } }
void TMenuItem::SetDefault(bool Value) { if (FDefault != Value) { FDefault = Value; Changed(); } }
void TMenuItem::SetShortCut(TShortCut Value) { if (FShortCut != Value) { FShortCut = Value; Changed(); } }

void TMenuItem::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // Checking a radio item clears the other radio items of the same parent; unchecking leaves
    // siblings alone. The siblings are set directly so the menu rebuilds only once.
    if (Value && FRadioItem && FParent)
        for (TMenuItem* I : FParent->FItems)
            if (I != this && I->FRadioItem) I->FChecked = false;
    Changed();
}

void TMenuItem::SetAction(TBasicAction* Value) {
    // Clearing the action keeps the values the item copied from it.
    if (!Value) {
        FActionLink.reset();
        return;
    }
    // The link is created once and reused; it calls ActionChange when the action changes.
    if (!FActionLink) FActionLink = std::make_unique<TActionLink>(this, [this](TBasicAction* A) { ActionChange(A); });
    FActionLink->SetAction(Value);
    ActionChange(Value);
}

void TMenuItem::ActionChange(TBasicAction* Sender) {
    // Only custom actions carry these properties; other actions leave the item as it is.
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    FCaption = A->Caption();
    FEnabled = A->Enabled();
    FChecked = A->Checked();
    FVisible = A->Visible();
    FShortCut = A->ShortCut();
    FImageIndex = A->ImageIndex();
    FHint = A->Hint();
    Changed();
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (Item->FParent) throw rtl::EInvalidOperation("Menu inserted twice");
    // An out-of-range index is clamped: Insert(99, X) with 3 items appends at 3, Insert(-1, X)
    // puts X first.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    Changed();
}

// Does nothing for an item that is not a child here, and never frees it.
void TMenuItem::Remove(TMenuItem* Item) {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end()) return;
    FItems.erase(It);
    Item->FParent = nullptr;
    Changed();
}

void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw rtl::EListError("Menu index out of range");
    // Detaches the item without freeing it, unlike Clear.
    Remove(FItems[static_cast<std::size_t>(Index)]);
}

void TMenuItem::Clear() {
    // Iterates a copy because each child's destructor removes itself from FItems through Remove;
    // owned children are freed too.
    for (TMenuItem* I : std::vector<TMenuItem*>(FItems)) delete I;
    FItems.clear();
    Changed();
}

int TMenuItem::IndexOf(TMenuItem* Item) const {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

TMenuItem* TMenuItem::Find(const std::string& Caption) const {
    for (TMenuItem* I : FItems)
        if (rtl::AnsiSameText(StripHotkey(I->FCaption), StripHotkey(Caption))) return I;
    return nullptr;
}

HMENU TMenuItem::Handle() {
    if (!FHandle) {
        // The sub-menu is filled here once; later rebuilds refill the same handle through
        // BuildInto.
        FHandle = CreatePopupMenu();
        BuildInto(FHandle);
    }
    return FHandle;
}

// Menus are refilled in place: the handles of sub-menus stay valid.

void TMenuItem::DestroyHandles() {
    // Children first, and every handle is nulled so a later Handle() builds a fresh menu.
    for (TMenuItem* I : FItems) I->DestroyHandles();
    if (FHandle) DestroyMenu(FHandle);
    FHandle = nullptr;
}

void TMenuItem::BuildInto(HMENU Menu) {
    while (GetMenuItemCount(Menu) > 0) RemoveMenu(Menu, 0, MF_BYPOSITION);
    for (TMenuItem* I : FItems) {
        // Hidden items are left out, so positions in the Win32 menu can differ from item indexes.
        if (!I->FVisible) continue;
        if (I->IsLine()) {
            AppendMenuA(Menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::string Text = I->FCaption;
        // Windows right-aligns the text after a tab, placing the shortcut in its own column.
        if (I->FShortCut) Text += "\t" + ShortCutToText(I->FShortCut);
        UINT Flags = MF_STRING | (I->FEnabled ? 0 : MF_GRAYED) | (I->FChecked ? MF_CHECKED : 0);
        UINT_PTR Id = I->FCommand;
        if (!I->FItems.empty()) {
            Flags |= MF_POPUP;
            // A new handle is filled by Handle() itself; only an existing one needs refilling
            // here, so no sub-menu is built twice.
            bool Existing = I->FHandle != nullptr;
            Id = reinterpret_cast<UINT_PTR>(I->Handle());
            if (Existing) I->BuildInto(I->FHandle);
        }
        AppendMenuA(Menu, Flags, Id, Text.c_str());
        // FALSE makes the argument a command id, not a position.
        if (I->FDefault) SetMenuDefaultItem(Menu, I->FCommand, FALSE);
    }
}

void TMenuItem::Click() {
    // A disabled item does nothing; OnClick takes precedence over the action.
    if (!FEnabled) return;
    if (OnClick) OnClick(this);
    else if (FActionLink && FActionLink->Action()) FActionLink->Execute(this);
}

// ---- TMenu ----------------------------------------------------------------------------------------
TMenu::TMenu(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
    FItems = std::make_unique<TMenuItem>(nullptr);
    // Marks the root so RootMenu can find this menu from any item below it.
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    // Cleared first so changes during teardown no longer rebuild this menu.
    FItems->FMenu = nullptr;
    FItems->DestroyHandles();
    FItems.reset();
    if (FHandle) DestroyMenu(FHandle);
}

void TMenu::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    // Drops the image list pointer when that component goes away.
    if (Operation == rtl::opRemove && AComponent == reinterpret_cast<rtl::TComponent*>(FImages)) FImages = nullptr;
}

void TMenu::SetImages(TCustomImageList* Value) { FImages = Value; }

HMENU TMenu::Handle() {
    if (!FHandle) {
        FHandle = CreateMenuHandle();
        // The derived class supplies the handle; it is filled from the root item's children.
        FItems->BuildInto(FHandle);
    }
    return FHandle;
}

void TMenu::Rebuild() {
    // Before the handle exists there is nothing to refill; afterwards MenuChanged lets the derived
    // class refresh its display.
    if (!FHandle) return;
    FItems->BuildInto(FHandle);
    MenuChanged();
}

static TMenuItem* FindShortCut(TMenuItem* Item, TShortCut SC) {
    for (int N = 0; N < Item->Count(); ++N) {
        TMenuItem* I = Item->Items(N);
        // Depth-first, first match wins; visibility is checked only on the matching item, so the
        // children of hidden items are still searched.
        if (I->ShortCut() == SC && I->Visible()) return I;
        if (TMenuItem* R = FindShortCut(I, SC)) return R;
    }
    return nullptr;
}

bool TMenu::IsShortCut(TShortCut SC) {
    if (!SC) return false;
    TMenuItem* I = FindShortCut(FItems.get(), SC);
    if (!I) return false;
    // Updating the action first makes the enabled check use its current state; a disabled item
    // returns false so the key goes on.
    if (I->FActionLink && I->FActionLink->Action()) I->FActionLink->Action()->Update();
    if (!I->Enabled()) return false;
    I->Click();
    return true;
}

TMenuItem* TMenu::FindItem(unsigned Command) {
    TMenuItem* I = TMenuItem::FindCommand(Command);
    // Items owned by other menus or by no menu give null.
    return I && I->RootMenu() == this ? I : nullptr;
}

void TMainMenu::MenuChanged() {
    if (!Screen) return;
    for (int I = 0; I < Screen->FormCount(); ++I) {
        TCustomForm* F = Screen->Forms(I);
        // Redraws the menu bar of every form that shows this menu and has a window.
        if (F->Menu() == this && F->HandleAllocated()) DrawMenuBar(F->Handle());
    }
}

// ---- TPopupMenu -------------------------------------------------------------------------------------
TMenuItem* TPopupMenu::TrackPopup(int X, int Y) {
    if (OnPopup) OnPopup(this);
    // Items linked to actions show their current state.
    std::vector<TMenuItem*> Stack{FItems.get()};
    while (!Stack.empty()) {
        TMenuItem* I = Stack.back();
        Stack.pop_back();
        if (I->FActionLink && I->FActionLink->Action()) I->FActionLink->Action()->Update();
        for (TMenuItem* C : I->FItems) Stack.push_back(C);
    }
    HWND Owner = nullptr;
    if (Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated())
        Owner = Screen->ActiveForm()->Handle();
    if (!Owner && Application && Application->MainForm() && Application->MainForm()->HandleAllocated())
        Owner = Application->MainForm()->Handle();
    // A hidden window made once and kept, used when neither an active form nor a main form has a
    // window.
    static HWND Fallback = nullptr;
    if (!Owner) {
        if (!Fallback) Fallback = AllocateHWnd(nullptr);
        Owner = Fallback;
    }
    UINT Align = FAlignment == paRight ? TPM_RIGHTALIGN : FAlignment == paCenter ? TPM_CENTERALIGN : TPM_LEFTALIGN;
    // Bringing the owner forward first and posting WM_NULL afterwards is the usual Win32 way to
    // make a pop-up menu close when the user clicks elsewhere.
    SetForegroundWindow(Owner);
    // TPM_RETURNCMD returns the chosen command, 0 when dismissed, instead of posting WM_COMMAND;
    // TPM_NONOTIFY suppresses the menu notifications.
    UINT Cmd = static_cast<UINT>(TrackPopupMenu(Handle(), Align | TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                                X, Y, 0, Owner, nullptr));
    PostMessageA(Owner, WM_NULL, 0, 0);
    return Cmd ? FindItem(Cmd) : nullptr;
}

void TPopupMenu::Popup(int X, int Y) {
    // Nothing runs when the menu was dismissed.
    if (TMenuItem* I = TrackPopup(X, Y)) I->Click();
}

} // namespace ui
