// rtl/classes.cpp — TObject, TPersistent, TComponent, TList, TObjectList.
#include "rtl/classes.h"

#include <algorithm>

#include "rtl/typename.h"

namespace rtl {

// ---------------------------------------------------------------------------
// TObject, TPersistent

std::string TObject::ClassName() const { return ClassNameOfType(typeid(*this)); }

bool TObject::ClassNameIs(const std::string& Name) const { return SameText(ClassName(), Name); }

// BeforeDestruction runs while the object is still whole, so a TComponent marks itself and its
// owned components csDestroying before any destructor starts; the object must come from new and
// must not be touched after this call.
void TObject::Free() {
    BeforeDestruction();
    delete this;
}

// A nil Source raises "Cannot assign a nil to a X" at once; otherwise the source's AssignTo
// decides, and its base version sends the failure back to this object with the source's class
// name.
void TPersistent::Assign(TPersistent* Source) {
    if (Source) Source->AssignTo(this);
    else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    std::string SourceName = Source ? Source->ClassName() : std::string("nil");
    throw EConvertError(Format("Cannot assign a %s to a %s", {SourceName, ClassName()}));
}

// Walks up through GetOwner and joins each non-empty path with a dot: an owner path "Form1" and
// class "TFoo" give "Form1.TFoo". The walk ends at an object whose GetOwner is nil.
std::string TPersistent::GetNamePath() const {
    std::string Result = ClassName();
    if (TPersistent* Owner = GetOwner()) {
        std::string OwnerPath = Owner->GetNamePath();
        if (!OwnerPath.empty()) Result = OwnerPath + "." + Result;
    }
    return Result;
}

// ---------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

// The order matters: the whole subtree is marked first, then each free-notification partner is
// told, then owned components are freed, and only then does the owner drop this one. Each partner
// is popped before it is told, so its Notification finds nothing of it left in this list and the
// loop always shrinks.
TComponent::~TComponent() {
    Destroying();
    // Tell those who asked; each forgets us on the way (Notification -> RemoveFreeNotification).
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Other->RemoveNotification(this);
        Other->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FComponents[static_cast<std::size_t>(Index)];
}

Integer TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& List = FOwner->FComponents;
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : static_cast<Integer>(It - List.begin());
}

// Out-of-range values are clamped rather than raising: with four siblings, -3 becomes 0 and 10
// becomes 3. Last is taken before the erase, so inserting at Last after it puts the component at
// the end.
void TComponent::SetComponentIndex(Integer Value) {
    if (!FOwner) return;
    Integer Cur = ComponentIndex();
    auto& List = FOwner->FComponents;
    Integer Last = static_cast<Integer>(List.size()) - 1;
    if (Cur < 0) return;
    if (Value < 0) Value = 0;
    if (Value > Last) Value = Last;
    if (Value == Cur) return;
    List.erase(List.begin() + Cur);
    List.insert(List.begin() + Value, this);
}

// An empty name skips the identifier check. Without an owner, ValidateRename gets a nil component
// and its base version checks nothing.
void TComponent::SetName(const std::string& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(Format("''%s'' is not a valid component name", {NewName}));
    if (FOwner) FOwner->ValidateRename(this, FName, NewName);
    else ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
    // A change only in letter case ("Button1" to "BUTTON1") skips the search, and finding
    // AComponent itself is allowed.
    if (AComponent && !NewName.empty() && !SameText(CurName, NewName)) {
        TComponent* Other = FindComponent(NewName);
        if (Other && Other != AComponent)
            throw EComponentError(Format("A component named %s already exists", {NewName}));
    }
}

void TComponent::ValidateInsert(TComponent*) {}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName)) return C;
    return nullptr;
}

// Insert and Remove only edit the list and FOwner: no validation and no notification.
void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (It != FComponents.end()) FComponents.erase(It);
}

// Every check runs before the component leaves its old owner, so a raised EComponentError leaves
// it where it was. The empty CurName forces the duplicate-name search. Notification reaches this
// owner and every owned component, the new one included.
void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent) return;
    if (AComponent->FOwner == this) return;
    AComponent->ValidateInsert(this);   // the class library's ValidateContainer
    ValidateInsert(AComponent);
    ValidateRename(AComponent, std::string(), AComponent->FName);
    // Moving between owners: only once the new owner has accepted it.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csLoading)) {
        AComponent->FComponentState.Include(csLoading);
        AComponent->FComponentState.Include(csReading);
    }
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    // Notification comes before Remove so that the owned components, AComponent among them, still
    // see it in the list while they hear of its removal.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

// Items go back to front. Remove clears FOwner before delete, so the deleted component's own
// destructor finds no owner to call back into.
void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        // One that others watch is removed with notification, so its siblings hear of it.
        if (Instance->FComponentState.Contains(csFreeNotification)) RemoveComponent(Instance);
        else Remove(Instance);
        delete Instance;
    }
}

void TComponent::Destroying() {
    // This guard stops a second walk of a subtree that is already marked, such as one reached
    // again from Free and then from the destructor.
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents) C->Destroying();
}

// Registration is two-sided and skips duplicates, nil and self. Only this component gets
// csFreeNotification, which DestroyComponents later reads.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (It != FFreeNotifies.end()) FFreeNotifies.erase(It);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

// The copy, and the check that each item is still owned, let a handler free siblings while the
// call is passed on.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Copy: a handler may free components while we walk.
    std::vector<TComponent*> Owned = FComponents;
    for (TComponent* C : Owned)
        if (std::find(FComponents.begin(), FComponents.end(), C) != FComponents.end())
            C->Notification(AComponent, Operation);
}

void TComponent::BeginLoading() {
    FComponentState.Include(csLoading);
    FComponentState.Include(csReading);
}

// Preorder: a component comes before its own children, so Loaded runs on parents first.
void TComponent::CollectLoading(std::vector<TComponent*>& Into) {
    if (FComponentState.Contains(csLoading)) Into.push_back(this);
    for (TComponent* C : FComponents) C->CollectLoading(Into);
}

// csReading is cleared on every collected component before any Loaded runs, so each Loaded sees
// none of the others still reading.
void TComponent::EndLoading() {
    std::vector<TComponent*> Loading;
    CollectLoading(Loading);
    for (TComponent* C : Loading) C->FComponentState.Exclude(csReading);
    for (TComponent* C : Loading) C->Loaded();
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value) FComponentState.Include(csDesigning);
    else FComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

// ---------------------------------------------------------------------------
// TList

TList::~TList() { Clear(); }

// Always throws; Data fills the %d of Msg.
void TList::Error(const char* Msg, Integer Data) { throw EListError(Format(Msg, {Data})); }

Pointer TList::Get(Integer Index) const {
    if (Index < 0 || Index >= Count()) Error("List index out of bounds (%d)", Index);
    return FList[static_cast<std::size_t>(Index)];
}

// Nil items are stored but never reported to Notify.
Integer TList::Add(Pointer Item) {
    FList.push_back(Item);
    if (Item) Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(Integer Index, Pointer Item) {
    // Index equal to Count is allowed and appends.
    if (Index < 0 || Index > Count()) Error("List index out of bounds (%d)", Index);
    FList.insert(FList.begin() + Index, Item);
    if (Item) Notify(Item, lnAdded);
}

void TList::Delete(Integer Index) {
    Pointer Item = Get(Index);
    FList.erase(FList.begin() + Index);
    // Notify runs after the erase, so it sees the list without the item.
    if (Item) Notify(Item, lnDeleted);
}

Integer TList::Remove(Pointer Item) {
    Integer I = IndexOf(Item);
    if (I >= 0) Delete(I);
    return I;
}

// Reports lnExtracted rather than lnDeleted, so a TObjectList hands the object back instead of
// freeing it.
Pointer TList::Extract(Pointer Item) {
    Integer I = IndexOf(Item);
    if (I < 0) return nullptr;
    FList.erase(FList.begin() + I);
    Notify(Item, lnExtracted);
    return Item;
}

Integer TList::IndexOf(Pointer Item) const {
    auto It = std::find(FList.begin(), FList.end(), Item);
    return It == FList.end() ? -1 : static_cast<Integer>(It - FList.begin());
}

// The swap empties FList before any Notify, so a Notify that reads or changes the list sees it
// empty.
void TList::Clear() {
    // Notify may reach back into the list; take the items out first.
    std::vector<Pointer> Old;
    Old.swap(FList);
    for (Pointer P : Old)
        if (P) Notify(P, lnDeleted);
}

// The two Get calls are only range checks; both raise EListError before anything moves.
void TList::Exchange(Integer Index1, Integer Index2) {
    Get(Index1);
    Get(Index2);
    std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

void TList::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex) return;
    Pointer Item = Get(CurIndex);
    // Unlike Insert, NewIndex must name an existing slot: Count itself raises.
    if (NewIndex < 0 || NewIndex >= Count()) Error("List index out of bounds (%d)", NewIndex);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, Item);
}

// Nil items are dropped without any notification.
void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }

void TList::Sort(const TListSortCompare& Compare) {
    // stable_sort keeps equal items in their order; Compare returns below zero when A goes first.
    std::stable_sort(FList.begin(), FList.end(), [&](Pointer A, Pointer B) { return Compare(A, B) < 0; });
}

void TList::SetItems(Integer Index, Pointer Item) {
    Pointer Old = Get(Index);
    if (Old == Item) return;
    FList[static_cast<std::size_t>(Index)] = Item;
    // The old pointer is reported only after the slot holds the new one, so a TObjectList frees it
    // once it is out of the list.
    if (Old) Notify(Old, lnDeleted);
    if (Item) Notify(Item, lnAdded);
}

// Shrinking deletes from the end with lnDeleted each (Count 5 to 3 deletes index 4, then 3);
// growing pads with nil and reports nothing.
void TList::SetCount(Integer NewCount) {
    if (NewCount < 0) Error("List count out of bounds (%d)", NewCount);
    while (Count() > NewCount) Delete(Count() - 1);
    FList.resize(static_cast<std::size_t>(NewCount), nullptr);
}

void TList::SetCapacity(Integer NewCapacity) {
    if (NewCapacity < Count()) Error("List capacity out of bounds (%d)", NewCapacity);
    // Below Count raises; reserve never shrinks the storage.
    FList.reserve(static_cast<std::size_t>(NewCapacity));
}

void TList::Notify(Pointer, TListNotification) {}

// Clear runs here and not only in ~TList, because by the time ~TList runs only TList::Notify is
// reachable and the owned objects would not be freed.
TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(Pointer Ptr, TListNotification Action) {
    // Only deletions free objects; extracted items stay alive with the caller.
    if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
}

} // namespace rtl
