// dataset/bloblist.cpp — the blob list.
#include "dataset/bloblist.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/fields.h"

namespace tarnix {

using namespace rtl;

TCTLibBlobListItem::TCTLibBlobListItem(TCollection* Collection)
    : TCollectionItem(Collection), FStream(std::make_unique<TMemoryStream>()) {}

TCTLibBlobList::TCTLibBlobList() : TCollection(CollectionItemClassOf<TCTLibBlobListItem>()) {}

TCTLibBlobListItem* TCTLibBlobList::Items(Integer Index) const {
    return static_cast<TCTLibBlobListItem*>(TCollection::Items(Index));
}

// The base collection is notified first; on cnDeleting the item is still a TCTLibBlobListItem, so
// its keys can be read here and dropped from the index before the item is freed.
void TCTLibBlobList::Notify(TCollectionItem* Item, TCollectionNotification Action) {
    TCollection::Notify(Item, Action);
    // Told before a Delete frees the item (the extraction comes from its destructor,
    // when it is no longer a blob item).
    if (Action == cnDeleting) Unindex(static_cast<TCTLibBlobListItem*>(Item));
}

void TCTLibBlobList::Unindex(TCTLibBlobListItem* Item) {
    // The index entry is removed only while it still points at this item. If a later NewItem
    // reused the same key pair, the newer entry stays indexed.
    auto It = FIndex.find({Item->FKey1, Item->FKey2});
    if (It != FIndex.end() && It->second == Item) {
        FIndex.erase(It);
        // Key1 leaves FKeyUse when its last entry goes, so NextKey stops skipping it.
        if (--FKeyUse[Item->FKey1] <= 0) FKeyUse.erase(Item->FKey1);
    }
}

TCTLibBlobListItem* TCTLibBlobList::NewItem(Integer Key1, Integer Key2) {
    auto* Item = static_cast<TCTLibBlobListItem*>(Add());
    Item->FKey1 = Key1;
    Item->FKey2 = Key2;
    // NewItem keeps FIndex and FKeyUse in step with the collection; FindBlob, NextKey and Unindex
    // all rely on that.
    FIndex[{Key1, Key2}] = Item;
    ++FKeyUse[Key1];
    return Item;
}

Integer TCTLibBlobList::NextKey() {
    // Steps past every Key1 still in use. For example, with FLastKey 3 and keys 4 and 5 taken, the
    // result is 6.
    ++FLastKey;
    while (FKeyUse.count(FLastKey)) ++FLastKey;
    return FLastKey;
}

Integer TCTLibBlobList::AddBlob(TStream* Source, Integer FieldNo) {
    Integer Key = NextKey();
    TCTLibBlobListItem* Item = NewItem(Key, FieldNo);
    // Without a Source the entry starts empty, but it is still indexed and still gets a key.
    if (Source) Item->Stream()->CopyFrom(Source, 0);
    Item->Stream()->SetPosition(0);
    return Key;
}

TCTLibBlobListItem* TCTLibBlobList::FindBlob(Integer Key1, Integer Key2) const {
    auto It = FIndex.find({Key1, Key2});
    return It == FIndex.end() ? nullptr : It->second;
}

TMemoryStream* TCTLibBlobList::GetBlobStream(Integer Key1, Integer Key2) const {
    TCTLibBlobListItem* Item = FindBlob(Key1, Key2);
    return Item ? Item->Stream() : nullptr;
}

void TCTLibBlobList::SetBlobStream(Integer Key1, Integer Key2, TStream* Source) {
    TCTLibBlobListItem* Item = FindBlob(Key1, Key2);
    if (!Item) return;
    Item->Stream()->Clear();
    // An empty or missing Source leaves the stream cleared and still marks the entry modified.
    if (Source && Source->Size() > 0) Item->Stream()->CopyFrom(Source, 0);
    Item->Stream()->SetPosition(0);
    Item->SetModified(true);
}

void TCTLibBlobList::SetModified(Integer Key1, Integer Key2, bool Value) {
    if (TCTLibBlobListItem* Item = FindBlob(Key1, Key2)) Item->SetModified(Value);
}

bool TCTLibBlobList::IsModified(Integer Key1, Integer Key2) const {
    TCTLibBlobListItem* Item = FindBlob(Key1, Key2);
    return Item && Item->Modified();
}

void TCTLibBlobList::SetAllModified(bool Value) {
    for (Integer I = 0; I < Count(); ++I) Items(I)->SetModified(Value);
}

void TCTLibBlobList::DeleteBlob(Integer Key1, Integer Key2) {
    if (TCTLibBlobListItem* Item = FindBlob(Key1, Key2)) {
        // The item leaves the index explicitly before delete, since freeing it does not go through
        // the index.
        Unindex(Item);
        delete Item;
    }
}

Integer TCTLibBlobList::IndexOfKeys(Integer Key1, Integer Key2) const {
    TCTLibBlobListItem* Item = FindBlob(Key1, Key2);
    return Item ? Item->Index() : -1;
}

void TCTLibBlobList::ClearBlobs() {
    // The maps are emptied first, so the items Clear frees find nothing left to unindex.
    FIndex.clear();
    FKeyUse.clear();
    Clear();
}

namespace {
void WriteInt(TStream* S, Integer V) { S->WriteBuffer(&V, 4); }
} // namespace

void TCTLibBlobList::SaveToStream(TMemoryStream* Stream) const {
    Stream->Clear();
    for (Integer I = 0; I < Count(); ++I) {
        TCTLibBlobListItem* Item = Items(I);
        TMemoryStream* S = Item->Stream();
        WriteInt(Stream, static_cast<Integer>(S->Size()));
        WriteInt(Stream, Item->FKey2);
        WriteInt(Stream, Item->FKey1);
        if (S->Size() > 0) Stream->WriteBuffer(S->Memory(), S->Size());
    }
    // LastKey comes last, so a reader knows the entries end when exactly 4 bytes remain.
    WriteInt(Stream, FLastKey);
    Stream->SetPosition(0);
}

bool TCTLibBlobList::LoadFromStream(TStream* Stream, Integer Expected) {
    // Everything is checked before the list changes.
    struct Entry {
        Integer Key1, Key2;
        Int64 At, Length;
    };
    const Int64 Size = Stream->Size();
    std::vector<char> Data(static_cast<std::size_t>(Size));
    Stream->SetPosition(0);
    if (Size > 0) Stream->ReadBuffer(Data.data(), Size);
    std::vector<Entry> Entries;
    Int64 Pos = 0;
    auto ReadInt = [&](Int64 At) {
        Integer V;
        std::memcpy(&V, Data.data() + At, 4);
        return V;
    };
    if (Size < 4) return false;
    // Entries are read while more than the trailing 4-byte LastKey remains.
    while (Size - Pos > 4) {
        if (Size - Pos - 4 < 12) return false;
        Integer Length = ReadInt(Pos), Key2 = ReadInt(Pos + 4), Key1 = ReadInt(Pos + 8);
        Pos += 12;
        // A length that would run into the trailing LastKey is refused. This keeps exactly 4 bytes
        // after the last entry, which is where the final ReadInt(Pos) reads.
        if (Length < 0 || Length > Size - Pos - 4) return false;
        Entries.push_back({Key1, Key2, Pos, Length});
        Pos += Length;
    }
    // A block that is well formed but holds a different number of entries is refused before
    // anything changes.
    if (static_cast<Integer>(Entries.size()) != Expected) return false;
    std::map<std::pair<Integer, Integer>, bool> Seen;
    for (const Entry& E : Entries)
        if (!Seen.emplace(std::make_pair(E.Key1, E.Key2), true).second) return false;   // one value per key pair
    ClearBlobs();
    for (const Entry& E : Entries) {
        TCTLibBlobListItem* Item = NewItem(E.Key1, E.Key2);
        if (E.Length > 0) Item->Stream()->WriteBuffer(Data.data() + E.At, E.Length);
        Item->Stream()->SetPosition(0);
    }
    // Keys handed out later must not meet one already in the list, whatever the file says.
    FLastKey = ReadInt(Pos);
    // If the file says LastKey 2 but an entry has Key1 7, FLastKey becomes 7, so the next NextKey
    // returns 8.
    for (const Entry& E : Entries) FLastKey = std::max(FLastKey, E.Key1);
    return true;
}

} // namespace tarnix
