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
    Moved();   // the caller may move the item or give it another id
    return const_cast<TCTDataListItem*>(std::as_const(*this).Items(Index));
}

const TCTDataListItem* TCTDataList::Items(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return &FItems[static_cast<std::size_t>(Index)];
}

TCTDataListItem* TCTDataList::Add() {
    const Int64 Needed = static_cast<Int64>(FDataSize) + FRecordSize;
    if (Needed > FStore->Size()) FStore->SetSize(static_cast<Int64>(FDataSize) + std::max(FGrowBy, FRecordSize));
    Moved();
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
    Moved();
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
    Moved();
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
    // Ids out of order (a record inserted within the list): the first search
    // since items moved walks them; a second one sorts a copy of the ids, good
    // for as long as no item moves (searches between moves cost a walk at most).
    if (FSortedAt != FMoves || FSorted.size() != FItems.size()) {
        if (FWalkedAt != FMoves) {
            FWalkedAt = FMoves;
            for (Integer I = 0; I < N; ++I)
                if (FItems[static_cast<std::size_t>(I)].RecordId() == Id) return I;
            return -1;
        }
        FSorted.clear();
        FSorted.reserve(FItems.size());
        for (Integer I = 0; I < N; ++I) FSorted.emplace_back(FItems[static_cast<std::size_t>(I)].RecordId(), I);
        std::sort(FSorted.begin(), FSorted.end());
        FSortedAt = FMoves;
    }
    // The first item of the id, as a walk from the first finds it.
    auto It = std::lower_bound(FSorted.begin(), FSorted.end(), std::make_pair(Id, Integer(-1)));
    return It != FSorted.end() && It->first == Id ? It->second : -1;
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
    Moved();
    for (Integer I = 0; I < Count(); ++I) FItems[static_cast<std::size_t>(I)].SetRecordId(I + 1);
}

void TCTDataList::ClearAll() {
    Moved();
    FItems.clear();
    FItems.shrink_to_fit();
    FSorted.clear();
    FSorted.shrink_to_fit();
    FStore->Clear();
    FDataSize = 0;
}

void TCTDataList::SetRecordSize(Integer Value) { FRecordSize = Value; }

} // namespace tarnix
