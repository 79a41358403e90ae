// dataset/datalist.cpp — the record list and its store.
#include "dataset/datalist.h"

#include <algorithm>
#include <cstring>

#include "core/exceptions.h"
#include "core/texts.h"

namespace tarnix {

using namespace rtl;

TCTDataListItem::TCTDataListItem(TCollection* Collection) : TCollectionItem(Collection) {}

TCTDataList* TCTDataListItem::DataList() const { return static_cast<TCTDataList*>(Collection()); }

TCTDataList::TCTDataList()
    : TCollection(CollectionItemClassOf<TCTDataListItem>()), FStore(std::make_unique<TMemoryStream>()) {}

TCTDataListItem* TCTDataList::Items(Integer Index) const {
    return static_cast<TCTDataListItem*>(TCollection::Items(Index));
}

TCTDataListItem* TCTDataList::Add() {
    const Int64 Needed = static_cast<Int64>(FDataSize) + FRecordSize;
    if (Needed > FStore->Size()) FStore->SetSize(static_cast<Int64>(FDataSize) + std::max(FGrowBy, FRecordSize));
    auto* Item = static_cast<TCTDataListItem*>(TCollection::Add());
    Item->SetOffset(FDataSize);
    Item->SetRecordId(-1);
    FDataSize += FRecordSize;
    return Item;
}

TCTDataListItem* TCTDataList::AddWithId(Integer Id) {
    TCTDataListItem* Item = Add();
    Item->SetRecordId(Id);
    return Item;
}

TCTDataListItem* TCTDataList::Insert(Integer Index) {
    TCTDataListItem* Item = Add();
    if (Index >= 0 && Index < Count() - 1) Item->SetIndex(Index);
    return Item;
}

TCTDataListItem* TCTDataList::InsertWithId(Integer Index, Integer Id) {
    TCTDataListItem* Item = Count() == 0 ? Add() : Insert(Index);
    Item->SetRecordId(Id);
    return Item;
}

Integer TCTDataList::GetRecordId(Integer Index) const {
    if (Index < 0 || Index >= Count()) return 0;
    return Items(Index)->RecordId();
}

Integer TCTDataList::IndexOfId(Integer Id, Integer Hint) const {
    const Integer N = Count();
    // Navigation asks for the current record or a neighbour nearly always.
    for (Integer I = Hint - 1; I <= Hint + 1; ++I)
        if (I >= 0 && I < N && Items(I)->RecordId() == Id) return I;
    for (Integer I = 0; I < N; ++I)
        if (Items(I)->RecordId() == Id) return I;
    return -1;
}

const char* TCTDataList::RecordAt(Integer Index) const {
    if (Index < 0) Index = 0;
    if (Index >= Count()) RaiseCTNotValidException(SInvalidRecordIndex);
    const Int64 Offset = Items(Index)->Offset();
    if (Offset < 0 || Offset + FRecordSize > FStore->Size()) RaiseCTNotValidException(SInvalidRecordIndex);
    return static_cast<const char*>(FStore->Memory()) + Offset;
}

void TCTDataList::ReadRecord(void* Buffer, Integer Index) const {
    if (FRecordSize > 0) std::memcpy(Buffer, RecordAt(Index), static_cast<std::size_t>(FRecordSize));
}

void TCTDataList::WriteRecord(const void* Buffer, Integer Index) {
    if (FRecordSize > 0)
        std::memcpy(const_cast<char*>(RecordAt(Index)), Buffer, static_cast<std::size_t>(FRecordSize));
}

Integer TCTDataList::ReadValue(Integer Index, Integer OffsetInRecord, Integer Size) const {
    const char* Rec = RecordAt(Index);
    Size = std::clamp(Size, 0, 4);
    if (OffsetInRecord < 0 || OffsetInRecord + Size > FRecordSize) return 0;
    Integer Value = 0;
    std::memcpy(&Value, Rec + OffsetInRecord, static_cast<std::size_t>(Size));
    return Value;
}

void TCTDataList::Renumber() {
    for (Integer I = 0; I < Count(); ++I) Items(I)->SetRecordId(I + 1);
}

void TCTDataList::ClearAll() {
    Clear();
    FStore->Clear();
    FDataSize = 0;
}

void TCTDataList::SetRecordSize(Integer Value) { FRecordSize = Value; }

} // namespace tarnix
