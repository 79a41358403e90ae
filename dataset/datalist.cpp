// dataset/datalist.cpp — the record list and its store.
#include "dataset/datalist.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

using namespace rtl;

TCTDataList::TCTDataList() : FStore(std::make_unique<TMemoryStream>()) {}

TCTDataListItem* TCTDataList::Items(Integer Index) {
    ++FChanges;   // the caller may move the item or give it another id
    return const_cast<TCTDataListItem*>(std::as_const(*this).Items(Index));
}

const TCTDataListItem* TCTDataList::Items(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return &FItems[static_cast<std::size_t>(Index)];
}

TCTDataListItem* TCTDataList::Add() {
    const Int64 Needed = static_cast<Int64>(FDataSize) + FRecordSize;
    if (Needed > FStore->Size()) FStore->SetSize(static_cast<Int64>(FDataSize) + std::max(FGrowBy, FRecordSize));
    ++FChanges;
    TCTDataListItem& Item = FItems.emplace_back();
    Item.SetOffset(FDataSize);
    FDataSize += FRecordSize;
    return &Item;
}

TCTDataListItem* TCTDataList::AddWithId(Integer Id) {
    TCTDataListItem* Item = Add();
    Item->SetRecordId(Id);
    return Item;
}

Integer TCTDataList::Insert(Integer Index) {
    Add();
    const Integer Last = Count() - 1;
    if (Index < 0 || Index >= Last) return Last;
    ++FChanges;
    std::rotate(FItems.begin() + Index, FItems.end() - 1, FItems.end());
    return Index;
}

Integer TCTDataList::InsertWithId(Integer Index, Integer Id) {
    const Integer At = Count() == 0 ? (Add(), 0) : Insert(Index);
    Items(At)->SetRecordId(Id);
    return At;
}

void TCTDataList::Delete(Integer Index) {
    Items(Index);
    ++FChanges;
    FItems.erase(FItems.begin() + Index);
}

Integer TCTDataList::GetRecordId(Integer Index) const {
    if (Index < 0 || Index >= Count()) return 0;
    return Items(Index)->RecordId();
}

Integer TCTDataList::IndexOfId(Integer Id, Integer Hint) const {
    const Integer N = Count();
    // Navigation asks for the current record or a neighbour nearly always.
    for (Integer I = Hint - 1; I <= Hint + 1; ++I)
        if (I >= 0 && I < N && FItems[static_cast<std::size_t>(I)].RecordId() == Id) return I;
    // By halves: right whenever it finds the id, whatever the order.
    Integer Low = 0, High = N - 1;
    while (Low <= High) {
        const Integer Mid = Low + (High - Low) / 2;
        const Integer At = FItems[static_cast<std::size_t>(Mid)].RecordId();
        if (At == Id) return Mid;
        if (At < Id) Low = Mid + 1;
        else High = Mid - 1;
    }
    for (Integer I = 0; I < N; ++I)
        if (FItems[static_cast<std::size_t>(I)].RecordId() == Id) return I;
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
    ++FChanges;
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
    ++FChanges;
    for (Integer I = 0; I < Count(); ++I) FItems[static_cast<std::size_t>(I)].SetRecordId(I + 1);
}

void TCTDataList::ClearAll() {
    ++FChanges;
    FItems.clear();
    FItems.shrink_to_fit();
    FStore->Clear();
    FDataSize = 0;
}

void TCTDataList::SetRecordSize(Integer Value) { FRecordSize = Value; }

} // namespace tarnix
