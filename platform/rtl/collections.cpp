// rtl/collections.cpp — TCollection and TCollectionItem.
#include <algorithm>
#include <iterator>

#include "rtl/classes.h"

namespace rtl {

// ---------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

// Detaching through SetCollection(nullptr) makes RemoveItem drop this pointer from the owner's
// list, so no collection keeps a freed item.
TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// Only this method calls RemoveItem and InsertItem for an item; those two set and clear
// FCollection themselves, so it is not assigned here. Moving an item to another collection removes
// it from the old list first, then appends it to the new one.
void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

// Linear search of the owner's list; -1 means the item is detached.
Integer TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& Items = FCollection->FItems;
    auto It = std::find(Items.begin(), Items.end(), this);
    return It == Items.end() ? -1 : static_cast<Integer>(It - Items.begin());
}

// A detached item is left alone; any other target index is clamped by Move, so a negative value
// sends the item to the front and a value past the end sends it to the back.
void TCollectionItem::SetIndex(Integer Value) {
    Integer Cur = Index();
    if (Cur < 0 || Cur == Value) return;
    FCollection->Move(Cur, Value);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

std::string TCollectionItem::GetNamePath() const {
    if (!FCollection) return ClassName();
    return Format("%s[%d]", {FCollection->GetNamePath(), Index()});
}

// Nothing is sent while the collection is inside BeginUpdate/EndUpdate. Passing nullptr to Update
// means the whole collection changed, not just this item.
void TCollectionItem::Changed(bool AllItems) {
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TCollectionItemClass ItemClass) : FItemClass(std::move(ItemClass)) {}

// The destructor's loop stops because each `delete` runs the item's destructor, which calls
// RemoveItem and takes that item out of FItems, so `back()` is a different item on every pass.
TCollection::~TCollection() {
    FUpdateCount = 1;   // no Update calls while the items go
    while (!FItems.empty()) delete FItems.back();
}

// BeginUpdate holds back Update calls until the closing EndUpdate, which then sends one. FAdding
// stops InsertItem, reached from the new item's constructor through SetCollection, from naming and
// announcing a half-built item. On every throw the counters are put back before rethrowing.
TCollectionItem* TCollection::Add() {
    if (!FItemClass) throw EInvalidOperation("Collection has no item class");
    BeginUpdate();
    TCollectionItem* Item;
    ++FAdding;
    try {
        Item = FItemClass(this);
    } catch (...) {
        --FAdding;
        EndUpdate();
        throw;
    }
    --FAdding;
    // Told now that the item is whole, not from inside its constructor.
    try {
        SetItemName(Item);
        Notify(Item, cnAdded);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return Item;
}

// The item is appended first, then moved. With 3 items, Insert(1) appends at index 3 and moves it
// to 1. Move clamps the index, so Insert(99) leaves the item last.
TCollectionItem* TCollection::Insert(Integer Index) {
    TCollectionItem* Item = Add();
    Item->SetIndex(Index);
    return Item;
}

TCollectionItem* TCollection::Items(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[static_cast<std::size_t>(Index)];
}

// Copies Value's state into the existing item through Assign; the stored pointer and ownership
// stay as they are.
void TCollection::SetItems(Integer Index, TCollectionItem* Value) { Items(Index)->Assign(Value); }

// Subscribers get cnDeleting here, then cnExtracting from RemoveItem when the destructor runs.
void TCollection::Delete(Integer Index) {
    TCollectionItem* Item = Items(Index);
    Notify(Item, cnDeleting);
    delete Item;
}

// One update bracket means a single Update once all items are gone, instead of one per item. An
// empty collection returns early and sends nothing.
void TCollection::Clear() {
    if (FItems.empty()) return;
    WithUpdate(this, [&] {
        while (!FItems.empty()) delete FItems.back();
    });
}

// NewIndex is clamped into range. With 4 items, Move(1, 10) becomes Move(1, 3). Inserting after
// the erase puts the item at NewIndex in the shortened list.
void TCollection::Move(Integer CurIndex, Integer NewIndex) {
    TCollectionItem* Item = Items(CurIndex);
    if (NewIndex < 0) NewIndex = 0;
    if (NewIndex >= Count()) NewIndex = Count() - 1;
    if (CurIndex == NewIndex) return;
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, Item);
    Item->Changed(true);
}

void TCollection::Exchange(Integer Index1, Integer Index2) {
    TCollectionItem* A = Items(Index1);
    // Called only so that a bad Index2 throws EListError before the swap.
    Items(Index2);
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
    A->Changed(true);
}

// IDs come from FNextID and are never handed out again by this collection, so a match is unique;
// the search is linear.
TCollectionItem* TCollection::FindItemID(Integer ID) const {
    for (TCollectionItem* Item : FItems)
        if (Item->FID == ID) return Item;
    return nullptr;
}

// An extra EndUpdate cannot make the count negative. Update fires only when the count reaches
// zero.
void TCollection::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}
void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}
void TCollection::SetItemName(TCollectionItem*) {}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    // Each insert takes a fresh ID, so an item moved here from another collection gets a new one.
    Item->FID = FNextID++;
    if (FAdding) return;   // Add tells Notify and Update once the item is built
    SetItemName(Item);
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // Notified before the erase, so a handler still finds the item in the list.
    Notify(Item, cnExtracting);
    // From the end: Clear and the destructor free the last item first, so a
    // long collection empties in linear time.
    auto It = std::find(FItems.rbegin(), FItems.rend(), Item);
    // `std::next(It).base()` turns the reverse iterator into the forward iterator of the same
    // element.
    if (It != FItems.rend()) FItems.erase(std::next(It).base());
    Item->FCollection = nullptr;
    Changed();
}

void TCollection::Assign(TPersistent* Source) {
    if (auto* Src = dynamic_cast<TCollection*>(Source)) {
        // Assigning a collection to itself would Clear the source before copying it, so it returns
        // early.
        if (Src == this) return;
        WithUpdate(this, [&] {
            Clear();
            // Each source item is copied into a freshly added item of this collection's own item
            // class.
            for (TCollectionItem* Item : Src->FItems) Add()->Assign(Item);
        });
        return;
    }
    TPersistent::Assign(Source);
}

// Falls back to ClassName when there is no owner or the owner's path is empty.
std::string TCollection::GetNamePath() const {
    TPersistent* Owner = GetOwner();
    if (!Owner) return ClassName();
    std::string OwnerPath = Owner->GetNamePath();
    if (OwnerPath.empty()) return ClassName();
    return OwnerPath;
}

} // namespace rtl
