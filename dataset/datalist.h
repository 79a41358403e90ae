// dataset/datalist.h — the record list of the in-memory data sets: every record
// is one fixed-size block in a single memory stream, indexed by list items.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "rtl/streams.h"

namespace tarnix {

// One record: where it lies in the store and its bookmark value.
class TCTDataListItem {
public:
    rtl::Integer Offset() const { return FOffset; }
    void SetOffset(rtl::Integer Value) { FOffset = Value; }
    rtl::Integer RecordId() const { return FRecordId; }
    void SetRecordId(rtl::Integer Value) { FRecordId = Value; }

private:
    rtl::Integer FOffset = 0;
    rtl::Integer FRecordId = -1;   // -1 until set
};

// Items in record order. New records always go past the end of the used part of
// the store, so an offset is never reused while the list lives. The items are
// held by value in blocks (8 bytes a record beside the store: a list of a
// million records is not a million objects on the heap), so that taking the
// first item out costs no more than the last (a change log applied in order);
// a pointer from Items, Add or AddWithId is good until the list next changes.
class TCTDataList {
public:
    TCTDataList();

    rtl::Integer Count() const { return static_cast<rtl::Integer>(FItems.size()); }
    // Raises rtl::EListError for an index outside 0..Count-1.
    TCTDataListItem* Items(rtl::Integer Index);
    const TCTDataListItem* Items(rtl::Integer Index) const;
    TCTDataListItem* Add();
    TCTDataListItem* AddWithId(rtl::Integer Id);
    // Add, then the new item moves to Index; returns where it stands.
    rtl::Integer Insert(rtl::Integer Index);
    rtl::Integer InsertWithId(rtl::Integer Index, rtl::Integer Id);
    // Takes the item out of the list; its record's bytes stay unused in the store.
    void Delete(rtl::Integer Index);
    // 0 for an index past the end.
    rtl::Integer GetRecordId(rtl::Integer Index) const;
    // -1 when absent. Hint is where to look first (the current record); ids
    // in rising order (records appended) are then searched by halves, others
    // in a sorted copy of the ids made again only after items moved.
    rtl::Integer IndexOfId(rtl::Integer Id, rtl::Integer Hint = -1) const;
    // Grows with every change of the items or the records' bytes, so that an
    // index kept beside the list knows when it no longer holds.
    std::uint64_t Changes() const { return FChanges; }
    // RecordSize bytes of the record at Index; a negative index means record 0.
    void ReadRecord(void* Buffer, rtl::Integer Index) const;
    void WriteRecord(const void* Buffer, rtl::Integer Index);
    // Up to 4 bytes of a record, as an integer (little-endian).
    rtl::Integer ReadValue(rtl::Integer Index, rtl::Integer OffsetInRecord, rtl::Integer Size) const;
    // Record ids 1..Count in list order.
    void Renumber();
    // Empties the list and the store.
    void ClearAll();

    rtl::Integer RecordSize() const { return FRecordSize; }
    void SetRecordSize(rtl::Integer Value);
    rtl::Integer DataSize() const { return FDataSize; }
    void SetDataSize(rtl::Integer Value) { FDataSize = Value; }
    rtl::Integer GrowBy() const { return FGrowBy; }
    void SetGrowBy(rtl::Integer Value) { FGrowBy = Value; }
    rtl::TMemoryStream* Store() const { return FStore.get(); }

private:
    // The item's record as a place in the store; raises for a bad index or a
    // record that would lie past the store.
    const char* RecordAt(rtl::Integer Index) const;

    void Moved() {
        ++FChanges;
        ++FMoves;
    }

    std::deque<TCTDataListItem> FItems;
    std::uint64_t FChanges = 0;
    std::uint64_t FMoves = 0;   // changes of the items' order or ids
    // (id, index) of every item, sorted; good while FSortedAt is FMoves.
    mutable std::vector<std::pair<rtl::Integer, rtl::Integer>> FSorted;
    mutable std::uint64_t FSortedAt = ~std::uint64_t(0);
    mutable std::uint64_t FWalkedAt = ~std::uint64_t(0);   // FMoves at the last walk
    std::unique_ptr<rtl::TMemoryStream> FStore;
    rtl::Integer FRecordSize = 0;
    rtl::Integer FDataSize = 0;
    rtl::Integer FGrowBy = 0;
};

} // namespace tarnix
