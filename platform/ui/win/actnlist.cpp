// ui/win/actnlist.cpp — actions.
#include "rtl/typinfo.h"
#include "ui/win/actnlist.h"

#include <algorithm>

#include "ui/services.h"
#include "ui/win/imglist.h"

namespace ui {

namespace {
// Registry of action lists that have had at least one action added; AddAction puts a list here the
// first time, ~TActionList takes it out, and UpdateAllActions walks it when the application is
// idle.
std::vector<TActionList*>& AllLists() {
    // Never destroyed: forms freed at program exit still unregister here.
    static auto* L = new std::vector<TActionList*>;
    return *L;
}
} // namespace

// ---- TActionLink ----------------------------------------------------------------------------
TActionLink::TActionLink(rtl::TObject* Client, std::function<void(TBasicAction*)> OnChange)
    : FClient(Client), FOnChange(std::move(OnChange)) {}

// Leaves the action's client list without a pointer to this link once it is gone.
TActionLink::~TActionLink() {
    if (FAction) FAction->UnRegisterChanges(this);
}

// Re-setting the same action returns at once, so a link is never registered twice through here;
// otherwise the link moves from the old action's client list to the new one, and nullptr just
// detaches it.
void TActionLink::SetAction(TBasicAction* Value) {
    if (FAction == Value) return;
    if (FAction) FAction->UnRegisterChanges(this);
    FAction = Value;
    if (FAction) FAction->RegisterChanges(this);
}

// ActionComponent holds Target only while the action runs, so handlers can read which component
// fired it. It is reset to nullptr both after a normal return and before an exception is rethrown.
// Without an action the result is false and nothing runs.
bool TActionLink::Execute(rtl::TComponent* Target) {
    if (!FAction) return false;
    FAction->SetActionComponent(Target);
    bool R = false;
    try {
        R = FAction->Execute();
    } catch (...) {
        FAction->SetActionComponent(nullptr);
        throw;
    }
    FAction->SetActionComponent(nullptr);
    return R;
}

// Clients are told only while an action is attached.
void TActionLink::Change() {
    if (FOnChange && FAction) FOnChange(FAction);
}

// ---- TBasicAction ---------------------------------------------------------------------------
TBasicAction::TBasicAction(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

// Walks a copy and clears each link's FAction, so that a link destroyed later does not call
// UnRegisterChanges on this freed action.
TBasicAction::~TBasicAction() {
    for (TActionLink* L : std::vector<TActionLink*>(FClients)) L->FAction = nullptr;
    FClients.clear();
}

// The result says only whether a handler existed, not what it did.
bool TBasicAction::Execute() {
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update() {
    if (!OnUpdate) return false;
    OnUpdate(this);
    return true;
}

// No duplicate check here; TActionLink::SetAction's early return keeps one link from being added
// twice.
void TBasicAction::RegisterChanges(TActionLink* Link) { FClients.push_back(Link); }

void TBasicAction::UnRegisterChanges(TActionLink* Link) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), Link), FClients.end());
}

// Iterates a copy, because a client's change handler may set or clear its link's action and so
// edit FClients.
void TBasicAction::Change() {
    for (TActionLink* L : std::vector<TActionLink*>(FClients)) L->Change();
}

// ---- TContainedAction -----------------------------------------------------------------------
TContainedAction::~TContainedAction() {
    // Takes the list's pointer to this action out before the action is freed.
    if (FActionList) FActionList->RemoveAction(this);
}

// FActionList is updated before the lists are told, so when AddAction or RemoveAction checks
// ActionList() it already sees the new value and does not call back here. For example,
// SetActionList(L) sets FActionList to L, and L->AddAction(this) then finds ActionList() == L and
// stops.
void TContainedAction::SetActionList(TActionList* Value) {
    if (FActionList == Value) return;
    TActionList* Old = FActionList;
    FActionList = Value;
    if (Old) Old->RemoveAction(this);
    if (Value) Value->AddAction(this);
}

// The list's OnExecute runs first; if it sets Handled, the action's own OnExecute is skipped and
// true is returned.
bool TContainedAction::Execute() {
    if (FActionList && FActionList->OnExecute) {
        bool Handled = false;
        FActionList->OnExecute(this, Handled);
        if (Handled) return true;
    }
    return TBasicAction::Execute();
}

// ---- TCustomAction --------------------------------------------------------------------------
void TCustomAction::SetCaption(const std::string& Value) { if (FCaption != Value) { FCaption = Value; Change(); } }
// Each setter calls Change only when the value really differs, so linked clients re-read the
// action only on real changes.
void TCustomAction::SetHint(const std::string& Value) { if (FHint != Value) { FHint = Value; Change(); } }
void TCustomAction::SetEnabled(bool Value) { if (FEnabled != Value) { FEnabled = Value; Change(); } }
void TCustomAction::SetChecked(bool Value) { if (FChecked != Value) { FChecked = Value; Change(); } }
void TCustomAction::SetVisible(bool Value) { if (FVisible != Value) { FVisible = Value; Change(); } }
void TCustomAction::SetImageIndex(int Value) { if (FImageIndex != Value) { FImageIndex = Value; Change(); } }
void TCustomAction::SetShortCut(TShortCut Value) { if (FShortCut != Value) { FShortCut = Value; Change(); } }

// While disabled, no handler runs and the result is false. FEnabled is read as stored; Update is
// not run first.
bool TCustomAction::Execute() {
    if (!FEnabled) return false;
    return TContainedAction::Execute();
}

// ---- TActionList ----------------------------------------------------------------------------
TActionList::~TActionList() {
    // Leaves the registry first, so UpdateAllActions no longer visits this list.
    auto& L = AllLists();
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    // Iterates a copy because RemoveAction erases from FActions. RemoveAction also clears each
    // action's FActionList, so a later ~TContainedAction does not call back into this freed list.
    for (TContainedAction* A : std::vector<TContainedAction*>(FActions)) RemoveAction(A);
}

// A duplicate is ignored. FreeNotification lets Notification purge the action when it is freed.
// When called directly, SetActionList re-enters here and stops at the find.
void TActionList::AddAction(TContainedAction* Action) {
    if (std::find(FActions.begin(), FActions.end(), Action) != FActions.end()) return;
    FActions.push_back(Action);
    Action->FreeNotification(this);
    auto& L = AllLists();
    if (std::find(L.begin(), L.end(), this) == L.end()) L.push_back(this);
    if (Action->ActionList() != this) Action->SetActionList(this);
}

// Mirror of AddAction: the action's back pointer is cleared only if it still names this list.
void TActionList::RemoveAction(TContainedAction* Action) {
    auto It = std::find(FActions.begin(), FActions.end(), Action);
    if (It == FActions.end()) return;
    FActions.erase(It);
    if (Action->ActionList() == this) Action->SetActionList(nullptr);
}

// When an action or the image list is freed, only the pointers are dropped; nothing calls back
// into the dying component.
void TActionList::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    if (AComponent == FImages) FImages = nullptr;
    FActions.erase(std::remove(FActions.begin(), FActions.end(), AComponent), FActions.end());
}

void TActionList::SetImages(TCustomImageList* Value) {
    FImages = Value;
    if (Value) Value->FreeNotification(this);
}

// A shortcut of 0 never matches. Each matching action is updated before its Enabled flag is read,
// so OnUpdate can enable or disable it. The first enabled match runs, and true is returned
// whatever Execute returned; disabled matches are passed over.
bool TActionList::IsShortCut(TShortCut ShortCut) {
    for (TContainedAction* A : FActions) {
        auto* CA = dynamic_cast<TCustomAction*>(A);
        if (!CA || CA->ShortCut() != ShortCut || ShortCut == 0) continue;
        CA->Update();
        if (CA->Enabled()) {
            CA->Execute();
            return true;
        }
    }
    return false;
}

// Iterates a copy in case handlers add or remove actions. The list's OnUpdate can set Handled to
// skip the action's own Update.
void TActionList::UpdateActions() {
    for (TContainedAction* A : std::vector<TContainedAction*>(FActions)) {
        bool Handled = false;
        if (OnUpdate) OnUpdate(A, Handled);
        if (!Handled) A->Update();
    }
}

// Iterates a copy of the registry; nothing runs while Application is null.
void UpdateAllActions() {
    for (TActionList* L : std::vector<TActionList*>(AllLists())) {
        if (Application) Application->Guard(L, [L] { L->UpdateActions(); });
    }
}

namespace {
// Describes TCustomAction's named properties with their getters and setters, and its two events,
// to the type-info registry; the setters used are the ones that call Change. TAction is also
// registered as creatable.
const auto ActionPublished = rtl::TPublished<TCustomAction, rtl::TComponent>("TCustomAction")
    .Str("Caption", &TCustomAction::Caption, &TCustomAction::SetCaption)
    .Str("Hint", &TCustomAction::Hint, &TCustomAction::SetHint)
    .Bool("Enabled", &TCustomAction::Enabled, &TCustomAction::SetEnabled)
    .Bool("Checked", &TCustomAction::Checked, &TCustomAction::SetChecked)
    .Bool("Visible", &TCustomAction::Visible, &TCustomAction::SetVisible)
    .Int("ImageIndex", &TCustomAction::ImageIndex, &TCustomAction::SetImageIndex)
    .Int("ShortCut", &TCustomAction::ShortCut, &TCustomAction::SetShortCut)
    .Event("OnExecute")
    .Event("OnUpdate");
const auto TActionPublished = rtl::TPublished<TAction, TCustomAction>("TAction").Creatable();
} // namespace

} // namespace ui
