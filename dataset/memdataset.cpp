// dataset/memdataset.cpp — the in-memory data set: layout, navigation, bookmarks,
// field data, editing, blobs, searching and copying.
#include "dataset/memdataset.h"

#include <algorithm>
#include <cstring>

#include "core/exceptions.h"
#include "core/exportfile.h"
#include "core/texts.h"
#include "db/fields.h"
#include "rtl/typinfo.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// A record buffer freed when it goes.
struct TTempBuffer {
    // The buffer is zero-filled, and a size of 0 still gets one byte so that get() never returns
    // null.
    explicit TTempBuffer(std::size_t Size) : Data(new char[Size == 0 ? 1 : Size]()) {}
    std::unique_ptr<char[]> Data;
    char* get() const { return Data.get(); }
};

// memcpy reads the 4 bytes at any alignment, which matters because keys and ids sit at odd places
// in a record buffer.
Integer ReadInt(const char* P) {
    Integer V;
    std::memcpy(&V, P, 4);
    return V;
}

void WriteInt(char* P, Integer V) { std::memcpy(P, &V, 4); }

} // namespace

// Only another TFileOptions is copied field by field; any other source goes to the base Assign to
// accept or refuse.
void TFileOptions::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TFileOptions*>(Source)) {
        FUseEncode = S->FUseEncode;
        FEncodeKey = S->FEncodeKey;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// Construction and layout
// ---------------------------------------------------------------------------

TCTBaseMemDataSet::TCTBaseMemDataSet(TComponent* AOwner)
    : TDataSet(AOwner),
      FRecords(std::make_unique<TCTDataList>()),
      FBlobList(std::make_unique<TCTLibBlobList>()),
      FAggregates(std::make_unique<TCTLibAggregates>(this)),
      FConstraints(std::make_unique<TCTLibConstraints>(this)),
      FMasterLink(std::make_unique<TMasterDataLink>(this)),
      FMasterFieldNames(std::make_unique<TStringList>()),
      FDetailFieldNames(std::make_unique<TStringList>()) {}

// Close runs while the record and blob lists still exist, and the master link is unhooked from its
// source before the members are destroyed.
TCTBaseMemDataSet::~TCTBaseMemDataSet() {
    Destroying();
    Close();
    FMasterLink->SetDataSource(nullptr);
}

// These types keep only a 4-byte key in their slot, and the value itself lives in the blob list.
// ftVarBytes and ftVariant are keyed too, but ComputeRecordLayout does not count them as blob
// fields.
bool TCTBaseMemDataSet::HoldsBlobKey(TFieldType Type) {
    switch (Type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftDataSet: case ftVarBytes: case ftVariant:
        return true;
    default: return false;
    }
}

// -1, with the name of the field at fault, for a type the store cannot hold or a record
// that would pass MaxRecordSize.
int TCTBaseMemDataSet::RecordSizeOfDefs(const TFieldDefs* Defs, std::string* BadField) const {
    // The sum starts at 4 to match the leading 4 bytes of the layout, and each field adds its slot
    // plus one null-flag byte. A negative slot is caught only after it has been added, but the
    // function still returns -1 for it.
    Int64 Size = 4;
    for (int I = 0; I < Defs->Count(); ++I) {
        const TFieldDef* D = Defs->Items(I);
        int N = RecordDataSize(D->DataType(), D->Size());
        Size += Int64(N) + 1;
        if (N < 0 || Size > MaxRecordSize) {
            if (BadField) *BadField = D->Name();
            return -1;
        }
    }
    return static_cast<int>(Size);
}

// Example: an integer-like slot of 4 and a 20-byte slot give offsets 4 and 9, null flags at bytes
// 8 and 29, and FRecordSize 4 + 5 + 21 = 30. FOffsets, FSlots and FBlobKeyed are indexed by
// FieldNo - 1.
void TCTBaseMemDataSet::ComputeRecordLayout() {
    FOffsets.clear();
    FSlots.clear();
    FBlobKeyed.clear();
    FBlobFieldCount = 0;
    int Offset = 4;
    for (int I = 0; I < FieldDefs()->Count(); ++I) {
        TFieldDef* D = FieldDefs()->Items(I);
        int N = RecordDataSize(D->DataType(), D->Size());
        if (N < 0) RaiseCTNotSupportedException(Format(SUnsupportedFieldType, {D->Name()}), this);
        FOffsets.push_back(Offset);
        FSlots.push_back(N);
        FBlobKeyed.push_back(HoldsBlobKey(D->DataType()));
        switch (D->DataType()) {
        case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftDataSet: ++FBlobFieldCount; break;
        default: break;
        }
        Offset += N + 1;
    }
    FRecordSize = Offset;
    FRecords->SetRecordSize(FRecordSize);
    // Growing by one record matches TCTDataList::Add, which makes room for max(GrowBy, RecordSize)
    // bytes whenever the next record would pass the store's end.
    FRecords->SetGrowBy(FRecordSize);
    // The used size is reset only for an empty list, so the offsets of records already stored stay
    // where they are.
    if (FRecords->Count() == 0) FRecords->SetDataSize(0);
}

// FieldNo is 1-based, and any number outside 1..field count gives -1.
int TCTBaseMemDataSet::FieldDataOffset(int FieldNo) const {
    if (FieldNo < 1 || FieldNo > static_cast<int>(FOffsets.size())) return -1;
    return FOffsets[static_cast<std::size_t>(FieldNo - 1)];
}

// There is no range check here or in FieldPtr, so callers must test FieldNo against FSlots first,
// as the field-data methods do.
int TCTBaseMemDataSet::FieldSlotSize(int FieldNo) const { return FSlots[static_cast<std::size_t>(FieldNo - 1)]; }

char* TCTBaseMemDataSet::FieldPtr(TRecordBuffer Buffer, int FieldNo) const {
    return Buffer + FOffsets[static_cast<std::size_t>(FieldNo - 1)];
}

// The buffer holds the record, then an 8-byte trailer (the 4-byte record id, the bookmark flag at
// +4 and the update status at +5), then the calculated fields. All of it starts as zeros.
TRecordBuffer TCTBaseMemDataSet::AllocRecordBuffer() {
    std::size_t Size = static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize());
    auto* Buffer = new char[Size == 0 ? 1 : Size];
    std::memset(Buffer, 0, Size == 0 ? 1 : Size);
    return Buffer;
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void TCTBaseMemDataSet::InternalOpen() {
    FCurRec = -1;
    // The id counter restarts only when the store is empty. Records kept over a close without
    // EmptyOnClose keep their ids, and new ones continue after them.
    if (FRecords->Count() == 0) FNextId = 1;
    SetBookmarkSize(4);
    // Types the store cannot hold are refused before any field is made for them.
    std::string Bad;
    // Unsupported types are refused before any field object is created for them.
    if (RecordSizeOfDefs(FieldDefs(), &Bad) < 0)
        RaiseCTNotSupportedException(Format(SUnsupportedFieldType, {Bad}), this);
    if (FieldDefs()->Count() == 0 && FieldCount() == 0) RaiseCTDataSetException(SNoFieldDefs, this);
    if (DefaultFields()) CreateFields();
    BindFields(true);
    ComputeRecordLayout();
    // The set counts as open only when at least one field exists.
    FIsOpen = FieldCount() > 0;
}

void TCTBaseMemDataSet::InternalClose() {
    // Blobs made for an unposted edit are deleted first, so they do not stay behind in the blob
    // list.
    DropEditBlobs();
    FInsertId = 0;
    // Without EmptyOnClose the records and blobs stay for the next Open.
    if (FEmptyOnClose) ResetStore();
    FCurRec = -1;
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FIsOpen = false;
}

void TCTBaseMemDataSet::InternalHandleException() {
    if (ui::Application) ui::Application->HandleException(this);
}

// Every id, blob and record goes, and the next record gets id 1 again.
void TCTBaseMemDataSet::ResetStore() {
    FEditBlobs.clear();
    FInsertId = 0;
    FRecordCount = 0;
    FCurRec = -1;
    FNextId = 1;
    FBlobList->ClearBlobs();
    FBlobList->ResetKeys();
    FRecords->ClearAll();
}

// Cancel drops any pending edit or insert before the store is wiped. Resync afterwards rebuilds
// the record buffers, which would otherwise still show the old rows.
void TCTBaseMemDataSet::EmptyTable() {
    if (Active()) {
        Cancel();
        First();
    }
    DisableControls();
    ResetStore();
    EnableControls();
    if (Active()) {
        CursorPosChanged();
        Resync(TResyncMode{});
    }
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

TGetResult TCTBaseMemDataSet::CheckCurrentRecord() {
    // FCurRec is a 0-based list index, and -1 means before the first record.
    return FCurRec >= 0 && FCurRec < FRecordCount ? grOK : grError;
}

TGetResult TCTBaseMemDataSet::MoveToNextRecord() {
    // At the last record the cursor stays put and EOF is reported.
    if (FCurRec >= FRecordCount - 1) return grEOF;
    ++FCurRec;
    return grOK;
}

// At or before index 0 the cursor goes to -1, which means BOF. A cursor past the end is first
// pulled back to the count, so the step lands on the last record. For example, with 5 records
// FCurRec 7 becomes 5 and then 4.
TGetResult TCTBaseMemDataSet::MoveToPriorRecord() {
    if (FCurRec <= 0) {
        FCurRec = -1;
        return grBOF;
    }
    if (FCurRec > FRecordCount) FCurRec = FRecordCount;
    --FCurRec;
    return grOK;
}

// GetRecord treats false as the end in the direction of travel: BOF for gmPrior, EOF otherwise.
bool TCTBaseMemDataSet::CanReadRecord() { return true; }

void TCTBaseMemDataSet::ReadRecordAt(TRecordBuffer Buffer, int Index) { FRecords->ReadRecord(Buffer, Index); }

void TCTBaseMemDataSet::WriteRecordAt(TRecordBuffer Buffer, int Index) { FRecords->WriteRecord(Buffer, Index); }

// The filter event sees the fields as read from Buffer, not from the active record.
bool TCTBaseMemDataSet::RecordAccepted(TRecordBuffer Buffer) {
    if (!Filtered() || !OnFilterRecord) return true;
    bool Accept = true;
    ReadingBuffer(Buffer, [&] { OnFilterRecord(this, Accept); });
    return Accept;
}

// Moving next or prior, rejected records are skipped until one passes the filter or the end is
// reached. A rejected current record gives grError instead. The trailer is filled with the record
// id, the current flag and update status 0.
TGetResult TCTBaseMemDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    if (FRecordCount == 0) return grEOF;
    TGetResult Result;
    for (;;) {
        switch (GetMode) {
        case gmCurrent: Result = CheckCurrentRecord(); break;
        case gmNext: Result = MoveToNextRecord(); break;
        default: Result = MoveToPriorRecord(); break;
        }
        if (Result != grOK) break;
        if (!CanReadRecord()) {
            Result = GetMode == gmPrior ? grBOF : grEOF;
            break;
        }
        ReadRecordAt(Buffer, FCurRec);
        WriteInt(Buffer + FRecordSize, FRecords->GetRecordId(FCurRec));
        Buffer[FRecordSize + 4] = static_cast<char>(bfCurrent);
        Buffer[FRecordSize + 5] = 0;
        // Calculating fields may switch the calc buffer, so the one in use before is put back.
        TRecordBuffer SaveCalc = CalcBuffer();
        GetCalcFields(Buffer);
        if (SaveCalc) SetCalcBuffer(SaveCalc);
        if (RecordAccepted(Buffer)) break;
        if (GetMode == gmCurrent) {
            Result = grError;
            break;
        }
    }
    if (Result == grError && DoCheck) throw ECTDataSetException(SNoRecords);
    return Result;
}

int TCTBaseMemDataSet::GetRecNo() const {
    CheckActive();
    auto* Self = const_cast<TCTBaseMemDataSet*>(this);
    Self->UpdateCursorPos();
    if (!Filtered() || !OnFilterRecord) return FCurRec + 1;
    // Under a filter: the number among the records the filter lets through.
    TTempBuffer Buf(static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize()));
    int N = 0;
    for (int I = 0; I <= FCurRec && I < FRecordCount; ++I) {
        FRecords->ReadRecord(Buf.get(), I);
        if (Self->RecordAccepted(Buf.get())) ++N;
    }
    return N;
}

// Under a filter, Value counts only accepted records. An out-of-range Value changes nothing and
// fires no scroll events.
void TCTBaseMemDataSet::SetRecNo(int Value) {
    CheckBrowseMode();
    int Target = -1;
    if (!Filtered() || !OnFilterRecord) {
        if (Value >= 1 && Value <= FRecordCount) Target = Value - 1;
    } else {
        TTempBuffer Buf(static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize()));
        int N = 0;
        for (int I = 0; I < FRecordCount && Target < 0; ++I) {
            FRecords->ReadRecord(Buf.get(), I);
            if (RecordAccepted(Buf.get()) && ++N == Value) Target = I;
        }
    }
    if (Target < 0) return;   // past the records: the position stays
    DoBeforeScroll();
    FCurRec = Target;
    Resync(TResyncMode{rmCenter});
    DoAfterScroll();
}

// Steps with Next from the first record and stops early at Eof. It returns true even when RecNo
// lies past the records.
bool TCTBaseMemDataSet::MoveToRecNo(int RecNo) {
    if (!Active()) RaiseCTNotOpenException(SDataSetClosed, this);
    First();
    for (int I = 1; I < RecNo && !Eof(); ++I) Next();
    return true;
}

// Only the items' offsets and ids are swapped, and the record bytes stay where they are. The
// non-const Items counts as a move, so IndexOfId rebuilds its sorted id copy afterwards.
void TCTBaseMemDataSet::ExchangeRecords(int Index1, int Index2) {
    const int N = FRecords->Count();
    if (Index1 < 0 || Index1 >= N || Index2 < 0 || Index2 >= N) RaiseCTNotValidException(SInvalidRecordIndex);
    TCTDataListItem* A = FRecords->Items(Index1);
    TCTDataListItem* B = FRecords->Items(Index2);
    Integer Offset = A->Offset(), Id = A->RecordId();
    A->SetOffset(B->Offset());
    A->SetRecordId(B->RecordId());
    B->SetOffset(Offset);
    B->SetRecordId(Id);
    if (Active()) Refresh();
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------

void TCTBaseMemDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
    // A bookmark is the 4-byte record id stored in the buffer's trailer.
    std::memcpy(Data, Buffer + FRecordSize, 4);
}

void TCTBaseMemDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
    // A null Data sets the id to 0.
    if (Data)
        std::memcpy(Buffer + FRecordSize, Data, 4);
    else
        std::memset(Buffer + FRecordSize, 0, 4);
}

TBookmarkFlag TCTBaseMemDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
    return static_cast<TBookmarkFlag>(Buffer[FRecordSize + 4]);
}

void TCTBaseMemDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
    Buffer[FRecordSize + 4] = static_cast<char>(Value);
}

// The current position is the search hint, because a bookmark usually names the current record or
// a neighbour. An unknown id raises an error that names the id.
void TCTBaseMemDataSet::InternalGotoBookmark(const void* Bookmark) {
    if (FRecords->Count() == 0) return;
    Integer Id = ReadInt(static_cast<const char*>(Bookmark));
    int Index = FRecords->IndexOfId(Id, FCurRec);
    if (Index < 0) RaiseCTBookmarkException(Format(SBookmarkNotFound, {IntToStr(Id)}), this);
    FCurRec = Index;
}

void TCTBaseMemDataSet::InternalSetToRecord(TRecordBuffer Buffer) { InternalGotoBookmark(Buffer + FRecordSize); }

// Only a 4-byte bookmark whose id is still in the list is valid.
bool TCTBaseMemDataSet::BookmarkValid(const TBookmark& Value) {
    if (Value.size() != 4) return false;
    return FRecords->IndexOfId(ReadInt(Value.data()), FCurRec) >= 0;
}

// Empty bookmarks sort after all others. Ids are compared, not positions. A record inserted inside
// the list gets a higher id than the records after it, so the order is that of creation.
int TCTBaseMemDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    if (Bookmark1.empty() && Bookmark2.empty()) return 0;
    if (Bookmark1.empty()) return 1;
    if (Bookmark2.empty()) return -1;
    Integer A = ReadInt(Bookmark1.data()), B = ReadInt(Bookmark2.data());
    return A < B ? -1 : (A > B ? 1 : 0);
}

// Returns 0 when there is no current bookmark.
Integer TCTBaseMemDataSet::GetRecordId() {
    TBookmark B = Bookmark();
    return B.size() == 4 ? ReadInt(B.data()) : 0;
}

// ---------------------------------------------------------------------------
// Field data
// ---------------------------------------------------------------------------

bool TCTBaseMemDataSet::GetActiveRecBuf(TRecordBuffer& Buffer) {
    // In browse mode an empty set has no buffer, so field reads there report no value. dsFilter
    // reads FFilterBuffer.
    switch (State()) {
    case dsBrowse:
    case dsBlockRead: Buffer = IsEmpty() ? nullptr : ActiveBuffer(); break;
    case dsEdit:
    case dsInsert: Buffer = ActiveBuffer(); break;
    case dsCalcFields: Buffer = CalcBuffer(); break;
    case dsFilter: Buffer = FFilterBuffer; break;
    default: Buffer = nullptr; break;
    }
    return Buffer != nullptr;
}

TCTLibBlobList* TCTBaseMemDataSet::BlobListOf(TRecordBuffer) { return FBlobList.get(); }

// Calculated and lookup fields keep a has-value byte followed by their data in the calc area. For
// data fields, a non-zero byte after the slot means null. A null Buffer only asks whether there is
// a value.
bool TCTBaseMemDataSet::GetFieldData(TField* Field, void* Buffer) {
    TRecordBuffer Rec;
    if (!GetActiveRecBuf(Rec)) return false;
    const int FieldNo = Field->FieldNo();
    if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
        char* P = Rec + FRecordSize + 8 + Field->Offset();
        if (Buffer && P[0]) std::memcpy(Buffer, P + 1, static_cast<std::size_t>(Field->DataSize()));
        return P[0] != 0;
    }
    if (FieldNo < 1 || FieldNo > static_cast<int>(FSlots.size())) return false;
    const char* P = FieldPtr(Rec, FieldNo);
    const int Slot = FieldSlotSize(FieldNo);
    const bool IsNull = P[Slot] != 0;
    if (!Buffer || IsNull) return !IsNull;
    const TFieldType Type = Field->DataType();
    // The length is cut to the field's Size. For example, a 300-byte value in a field of Size 256
    // returns length 256 and 256 bytes.
    if (Type == ftVarBytes) {
        // A 16-bit length, then the bytes, from the blob list.
        TMemoryStream* Value = BlobListOf(Rec)->GetBlobStream(ReadInt(P), FieldNo);
        Word Len = 0;
        if (Value) Len = static_cast<Word>(std::min<Int64>(Value->Size(), std::max(0, Field->Size())));
        std::memcpy(Buffer, &Len, 2);
        if (Len > 0) std::memcpy(static_cast<char*>(Buffer) + 2, Value->Memory(), Len);
        return true;
    }
    // Other keyed types return false here, because their value is reached through a blob stream.
    if (FBlobKeyed[static_cast<std::size_t>(FieldNo - 1)]) return false;   // read through the blob stream
    std::memcpy(Buffer, P, static_cast<std::size_t>(std::min(Slot, Field->DataSize())));
    return true;
}

// A null Buffer clears the field. Writes made while calculating, filtering or setting new values
// fire no field-change event.
void TCTBaseMemDataSet::SetFieldData(TField* Field, const void* Buffer) {
    TRecordBuffer Rec;
    if (!GetActiveRecBuf(Rec)) RaiseCTNoModeException(SNotEditing, this);
    const TDataSetState S = State();
    const int FieldNo = Field->FieldNo();
    if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
        char* P = Rec + FRecordSize + 8 + Field->Offset();
        P[0] = Buffer ? 1 : 0;
        if (Buffer)
            std::memcpy(P + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
        else
            std::memset(P + 1, 0, static_cast<std::size_t>(Field->DataSize()));
    } else if (FieldNo >= 1 && FieldNo <= static_cast<int>(FSlots.size())) {
        char* P = FieldPtr(Rec, FieldNo);
        const int Slot = FieldSlotSize(FieldNo);
        // Var-bytes values go to this edit's own blob copy, so the stored record's blob is
        // untouched until the post.
        if (Field->DataType() == ftVarBytes && Buffer) {
            Word Len;
            std::memcpy(&Len, Buffer, 2);
            Len = static_cast<Word>(std::min<int>(Len, std::max(0, Field->Size())));
            Integer Key = EditBlobKey(Rec, Field);
            TMemoryStream Value;
            if (Len > 0) Value.WriteBuffer(static_cast<const char*>(Buffer) + 2, Len);
            FBlobList->SetBlobStream(Key, FieldNo, &Value);
            P[Slot] = 0;
        } else if (Buffer) {
            std::memset(P, 0, static_cast<std::size_t>(Slot));
            // Keyed fields copy just their 4-byte key, and others copy up to the smaller of slot
            // and data size.
            const int N = FBlobKeyed[static_cast<std::size_t>(FieldNo - 1)] ? 4 : std::min(Slot, Field->DataSize());
            std::memcpy(P, Buffer, static_cast<std::size_t>(N));
            P[Slot] = 0;
        } else {
            // Clearing: no bytes to copy, only the null flag.
            std::memset(P, 0, static_cast<std::size_t>(Slot));
            P[Slot] = 1;
        }
    }
    if (S != dsCalcFields && S != dsFilter && S != dsNewValue)
        DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
}

// Reads up to 4 bytes of the stored record at the cursor, not the edit buffer. It returns 0
// outside the records or the fields.
Integer TCTBaseMemDataSet::ReadCurrentFieldData(TField* Field) {
    const int FieldNo = Field->FieldNo();
    if (FCurRec < 0 || FCurRec >= FRecordCount || FieldNo < 1 || FieldNo > static_cast<int>(FSlots.size())) return 0;
    return FRecords->ReadValue(FCurRec, FieldDataOffset(FieldNo), std::min(4, FieldSlotSize(FieldNo)));
}

// ---------------------------------------------------------------------------
// Blobs
// ---------------------------------------------------------------------------

Integer TCTBaseMemDataSet::EditBlobKey(TRecordBuffer Buffer, TField* Field) {
    // Each field gets one new blob per edit, started from the old value. For example, stored key 7
    // becomes a new key such as 12 in the buffer, and later changes in the same edit find 12 in
    // FEditBlobs and reuse it. The post deletes 7, and a cancel deletes 12.
    const int FieldNo = Field->FieldNo();
    char* P = FieldPtr(Buffer, FieldNo);
    const Integer Key = ReadInt(P);
    for (const auto& E : FEditBlobs)
        if (E.first == Key && E.second == FieldNo) return Key;
    // First change in this edit: a new entry, starting from the old value.
    TMemoryStream* Old = (Key >= 1 && P[FieldSlotSize(FieldNo)] == 0) ? FBlobList->GetBlobStream(Key, FieldNo) : nullptr;
    Integer NewKey = FBlobList->AddBlob(Old, FieldNo);
    FEditBlobs.emplace_back(NewKey, FieldNo);
    WriteInt(P, NewKey);
    return NewKey;
}

// Deletes every blob created for the edit that has not been posted.
void TCTBaseMemDataSet::DropEditBlobs() {
    for (const auto& E : FEditBlobs) FBlobList->DeleteBlob(E.first, E.second);
    FEditBlobs.clear();
}

// Returns null for a null field. Otherwise the key in the active buffer picks the blob, which is
// the edit's copy during an edit.
TMemoryStream* TCTBaseMemDataSet::FieldBlobValue(TField* Field) {
    TRecordBuffer Rec;
    const int FieldNo = Field->FieldNo();
    if (!GetActiveRecBuf(Rec) || FieldNo < 1 || FieldNo > static_cast<int>(FSlots.size())) return nullptr;
    const char* P = FieldPtr(Rec, FieldNo);
    if (P[FieldSlotSize(FieldNo)] != 0) return nullptr;
    return BlobListOf(Rec)->GetBlobStream(ReadInt(P), FieldNo);
}

std::unique_ptr<TStream> TCTBaseMemDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    return std::make_unique<TCTLibBlobStream>(Field, Mode);
}

// An empty or null stream sets the field to null, and deletes the blob only if this edit made it.
// A stored record's old blob then goes at the post, because its key no longer matches.
void TCTBaseMemDataSet::SetBlobFromStream(TField* Field, TStream* Stream) {
    TRecordBuffer Rec;
    const int FieldNo = Field->FieldNo();
    if (!GetActiveRecBuf(Rec)) RaiseCTNoModeException(SNotEditing, this);
    if (FieldNo < 1 || FieldNo > static_cast<int>(FSlots.size())) return;
    char* P = FieldPtr(Rec, FieldNo);
    const int Slot = FieldSlotSize(FieldNo);
    if (!Stream || Stream->Size() == 0) {
        const Integer Key = ReadInt(P);
        auto It = std::find(FEditBlobs.begin(), FEditBlobs.end(), std::make_pair(Key, FieldNo));
        if (It != FEditBlobs.end()) {
            FBlobList->DeleteBlob(Key, FieldNo);
            FEditBlobs.erase(It);
        }
        std::memset(P, 0, static_cast<std::size_t>(Slot));
        P[Slot] = 1;
        return;
    }
    // The stream's position is saved and restored around the copy, so the caller's read position
    // is left where it was.
    const Int64 Pos = Stream->Position();
    FBlobList->SetBlobStream(EditBlobKey(Rec, Field), FieldNo, Stream);
    Stream->SetPosition(Pos);
    P[Slot] = 0;
}

// During an edit or insert the edit's own copy is returned, created on demand, so writing to it
// does not change the stored record.
TMemoryStream* TCTBaseMemDataSet::GetBlobStream(TField* Field) {
    if (!Active()) return nullptr;
    TRecordBuffer Rec;
    const int FieldNo = Field->FieldNo();
    if (!GetActiveRecBuf(Rec) || FieldNo < 1 || FieldNo > static_cast<int>(FSlots.size())) return nullptr;
    TMemoryStream* Result;
    if (State() == dsEdit || State() == dsInsert)
        Result = FBlobList->GetBlobStream(EditBlobKey(Rec, Field), FieldNo);
    else
        Result = BlobListOf(Rec)->GetBlobStream(ReadInt(FieldPtr(Rec, FieldNo)), FieldNo);
    if (Result) Result->SetPosition(0);
    return Result;
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

void TCTBaseMemDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    // A new record starts with every field null, meaning each flag byte after a slot is 1.
    std::memset(Buffer, 0, static_cast<std::size_t>(FRecordSize));
    for (std::size_t I = 0; I < FSlots.size(); ++I) Buffer[FOffsets[I] + FSlots[I]] = 1;
}

void TCTBaseMemDataSet::InitRecord(TRecordBuffer Buffer) {
    TDataSet::InitRecord(Buffer);
    // Update status 2 marks the buffer as inserted.
    Buffer[FRecordSize + 5] = 2;   // update status: inserted
}

void TCTBaseMemDataSet::ClearCalcFields(TRecordBuffer Buffer) {
    std::memset(Buffer + FRecordSize + 8, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

// This is the id the next inserted record will take: the one reserved by InternalInsert, otherwise
// the next in the counter.
Integer TCTBaseMemDataSet::InsertRecordId() const { return FInsertId > 0 ? FInsertId : FNextId; }

// A reserved id is handed out once and then cleared. Without one, the counter advances.
Integer TCTBaseMemDataSet::TakeInsertId() {
    if (FInsertId > 0) {
        const Integer Id = FInsertId;
        FInsertId = 0;
        return Id;
    }
    return FNextId++;
}

// Appends at the end with a new id and leaves both the cursor and any reserved insert id alone.
void TCTBaseMemDataSet::AppendRecordSlot(TRecordBuffer Buffer) {
    FRecords->AddWithId(FNextId);
    WriteRecordAt(Buffer, FRecords->Count() - 1);
    ++FNextId;
    ++FRecordCount;
}

// With 3 records, Index 1 moves the new item to 1 and shifts the old records 1 and 2 to 2 and 3.
// An Index at or past the old count appends. The id and flag are written back so the buffer
// matches the stored record.
void TCTBaseMemDataSet::InsertRecordAt(int Index, TRecordBuffer Buffer) {
    const Integer Id = TakeInsertId();
    FCurRec = FRecords->InsertWithId(Index, Id);
    WriteRecordAt(Buffer, FCurRec);
    WriteInt(Buffer + FRecordSize, Id);
    Buffer[FRecordSize + 4] = static_cast<char>(bfCurrent);
    ++FRecordCount;
}

void TCTBaseMemDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
    if (Append) {
        InternalLast();
        FRecords->AddWithId(TakeInsertId());
        WriteRecordAt(Buffer, FRecords->Count() - 1);
        ++FRecordCount;
        FCurRec = FRecordCount - 1;
    } else {
        InsertRecordAt(FCurRec < 0 ? 0 : FCurRec, Buffer);
    }
    // Cleared, not deleted: the posted record now holds these blob keys.
    FEditBlobs.clear();   // the values now belong to the stored record
}

void TCTBaseMemDataSet::InternalEdit() { DropEditBlobs(); }

void TCTBaseMemDataSet::InternalInsert() {
    // Reserving the id at insert time keeps records added before the post from taking it.
    DropEditBlobs();
    // The new record's id is its own from now on: the change log names it at once,
    // and rows fetched or stored before the post take later ids.
    FInsertId = FNextId++;
}

void TCTBaseMemDataSet::InternalCancel() {
    DropEditBlobs();
    // A cancelled insert leaves its id unused, just as a deleted record's id stays unused.
    FInsertId = 0;   // a cancelled insert leaves a gap, as a deleted record does
}

// Constraints are checked before anything is written. When there are no records, FCurRec becomes 0
// so the insert lands at the start.
void TCTBaseMemDataSet::InternalPost() {
    TDataSet::InternalPost();
    FEditBegun = false;
    CheckActive();
    if (FConstraints->Count() > 0) FConstraints->CheckConstraints();
    if (FCurRec < 0) FCurRec = 0;
    TRecordBuffer Buffer = ActiveBuffer();
    if (State() == dsEdit) {
        // Values the edit replaced are dropped from the blob list.
        for (std::size_t I = 0; I < FSlots.size(); ++I) {
            if (!FBlobKeyed[I]) continue;
            const int FieldNo = static_cast<int>(I) + 1;
            // For example, stored key 7 against buffer key 12 deletes blob 7. An equal key, or a
            // stored key of 0, deletes nothing.
            Integer OldKey = FRecords->ReadValue(FCurRec, FOffsets[I], 4);
            Integer NewKey = ReadInt(Buffer + FOffsets[I]);
            if (OldKey >= 1 && OldKey != NewKey) FBlobList->DeleteBlob(OldKey, FieldNo);
        }
        WriteRecordAt(Buffer, FCurRec);
    } else {
        InsertRecordAt(FCurRec, Buffer);
    }
    FEditBlobs.clear();
}

void TCTBaseMemDataSet::InternalDelete() {
    FEditBegun = false;
    if (FCurRec < 0) FCurRec = 0;
    if (FCurRec >= FRecordCount) return;
    // The record's blobs are deleted before its item goes. The record's bytes stay unused in the
    // store, and the cursor stays on the same index, clamped to the new last record.
    for (int I = static_cast<int>(FSlots.size()) - 1; I >= 0; --I) {
        if (!FBlobKeyed[static_cast<std::size_t>(I)]) continue;
        Integer Key = FRecords->ReadValue(FCurRec, FOffsets[static_cast<std::size_t>(I)], 4);
        if (Key >= 1) FBlobList->DeleteBlob(Key, I + 1);
    }
    FRecords->Delete(FCurRec);
    --FRecordCount;
    if (FRecordCount == 0)
        FCurRec = -1;
    else if (FCurRec > FRecordCount - 1)
        FCurRec = FRecordCount - 1;
}

bool TCTBaseMemDataSet::GetCanModify() const { return TDataSet::GetCanModify() && !FReadOnly; }

// ReadOnly can be changed only while the set is closed.
void TCTBaseMemDataSet::SetReadOnly(bool Value) {
    CheckInactive();
    FReadOnly = Value;
}

void TCTBaseMemDataSet::DoBeforeInsert() {
    if (FOptions.Contains(opDisableInserts)) RaiseCTDisabledException(SInsertNotAllowed, this);
    TDataSet::DoBeforeInsert();
}

void TCTBaseMemDataSet::DoBeforeEdit() {
    if (FOptions.Contains(opDisableEdits)) RaiseCTDisabledException(SEditNotAllowed, this);
    TDataSet::DoBeforeEdit();
    // The flag is set only after the base handlers have run without raising.
    FEditBegun = true;
}

void TCTBaseMemDataSet::DoBeforeDelete() {
    if (FOptions.Contains(opDisableDeletes)) RaiseCTDisabledException(SDeleteNotAllowed, this);
    TDataSet::DoBeforeDelete();
}

void TCTBaseMemDataSet::DoBeforeCancel() {
    FEditBegun = false;
    TDataSet::DoBeforeCancel();
    // The saved values are taken out of the member before they are written back, so restoring them
    // cannot apply them a second time. Dataset fields go back through their blob, and others go
    // back as text.
    std::vector<TCancelValue> Values = std::move(FCancelValues);
    FCancelValues.clear();
    for (TCancelValue& V : Values) {
        if (V.Field->DataType() == ftDataSet)
            SetBlobFromStream(V.Field, V.Stream.get());
        else
            V.Field->SetAsString(V.Text);
    }
}

void TCTBaseMemDataSet::DoBeforeScroll() {
    // FScrollEvents is false while Locate and LocateNext search, which silences the Resync inside
    // them.
    if (FScrollEvents && Active()) TDataSet::DoBeforeScroll();
}

void TCTBaseMemDataSet::DoAfterScroll() {
    if (FScrollEvents && Active()) TDataSet::DoAfterScroll();
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------

namespace {

// The field text is trimmed on the right. A full match compares it with the key as given, so
// "Smith " never equals "Smith". A partial match trims the key too and needs it at the start:
// field "Smith   " with partial key "Sm" matches.
bool MatchStringKey(std::string FieldText, std::string Key, TLocateOptions Options) {
    FieldText = TrimRight(FieldText);
    const bool Partial = Options.Contains(loPartialKey);
    const bool NoCase = Options.Contains(loCaseInsensitive);
    if (!Partial) return NoCase ? AnsiSameText(FieldText, Key) : FieldText == Key;
    Key = TrimRight(Key);
    if (NoCase) {
        FieldText = AnsiLowerCase(FieldText);
        Key = AnsiLowerCase(Key);
    }
    return Pos(Key, FieldText) == 1;
}

} // namespace

// A single field takes the whole key, or the first element of an array. Several fields take array
// elements in order from LowBound. Non-text types ignore Options and compare as variants.
bool TCTBaseMemDataSet::MatchKeyFields(TRecordBuffer Buffer, const std::vector<TField*>& Fields,
                                       const Variant& KeyValues, TLocateOptions Options) {
    bool Result = true;
    ReadingBuffer(Buffer, [&] {
        for (std::size_t I = 0; I < Fields.size() && Result; ++I) {
            TField* F = Fields[I];
            Variant Key;
            if (Fields.size() == 1)
                Key = VarIsArray(KeyValues) ? KeyValues[KeyValues.LowBound()] : KeyValues;
            else
                Key = KeyValues[KeyValues.LowBound() + static_cast<Integer>(I)];
            const TFieldType T = F->DataType();
            if (T == ftString || T == ftFixedChar || T == ftDataSet || T == ftGuid)
                Result = MatchStringKey(F->AsString(), VarToStr(Key), Options);
            else
                Result = VarCompareValue(F->AsVariant(), Key) == vrEqual;
        }
    });
    return Result;
}

// Several fields need an array of keys, or nothing matches. Each candidate gets its id, flag and
// calculated fields, so the filter and calculated key fields see a complete record. The first
// accepted match from Start wins.
int TCTBaseMemDataSet::FindRecordFrom(int Start, const std::vector<TField*>& Fields, const Variant& KeyValues,
                                      TLocateOptions Options, TRecordBuffer Buffer) {
    if (Fields.size() > 1 && !VarIsArray(KeyValues)) return -1;
    TRecordBuffer SaveCalc = CalcBuffer();
    int Found = -1;
    for (int I = std::max(Start, 0); I < FRecordCount && Found < 0; ++I) {
        ReadRecordAt(Buffer, I);
        WriteInt(Buffer + FRecordSize, FRecords->GetRecordId(I));
        Buffer[FRecordSize + 4] = static_cast<char>(bfCurrent);
        GetCalcFields(Buffer);
        if (RecordAccepted(Buffer) && MatchKeyFields(Buffer, Fields, KeyValues, Options)) Found = I;
    }
    if (SaveCalc) SetCalcBuffer(SaveCalc);
    return Found;
}

bool TCTBaseMemDataSet::LocateRecord(const std::string& KeyFields, const Variant& KeyValues, bool FromFirst,
                                     TLocateOptions Options) {
    if (FRecordCount == 0) return false;
    std::vector<TField*> Fields;
    GetFieldList(Fields, KeyFields);
    int Start = 0;
    // A search that does not start from the first record begins just after the current one, or at
    // 0 when the set is empty.
    if (!FromFirst) {
        UpdateCursorPos();
        Start = IsEmpty() ? 0 : FCurRec + 1;
    }
    TTempBuffer Buf(static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize()));
    int Found = FindRecordFrom(Start, Fields, KeyValues, Options, Buf.get());
    if (Found < 0) return false;
    FCurRec = Found;
    Resync(TResyncMode{rmExact, rmCenter});
    return true;
}

// BeforeScroll fires even if nothing is found, but AfterScroll fires only on a find. The flag is
// restored on every path, including an exception.
bool TCTBaseMemDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    DoBeforeScroll();
    FScrollEvents = false;
    bool Found;
    try {
        Found = LocateRecord(KeyFields, KeyValues, true, Options);
    } catch (...) {
        FScrollEvents = true;
        throw;
    }
    FScrollEvents = true;
    if (Found) DoAfterScroll();
    return Found;
}

// No scroll events fire at all.
bool TCTBaseMemDataSet::LocateNext(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    FScrollEvents = false;
    bool Found;
    try {
        Found = LocateRecord(KeyFields, KeyValues, false, Options);
    } catch (...) {
        FScrollEvents = true;
        throw;
    }
    FScrollEvents = true;
    return Found;
}

// The cursor never moves. Matching is exact and case-sensitive, and the result is Null for no
// records or no match.
Variant TCTBaseMemDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues,
                                  const std::string& ResultFields) {
    CheckActive();
    Variant Result = Variant::NullValue();
    if (FRecordCount == 0) return Result;
    std::vector<TField*> Fields;
    GetFieldList(Fields, KeyFields);
    TTempBuffer Buf(static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize()));
    if (FindRecordFrom(0, Fields, KeyValues, TLocateOptions{}, Buf.get()) < 0) return Result;
    // The values are read from the found record without moving to it.
    ReadingBuffer(Buf.get(), [&] { Result = FieldValues(ResultFields); });
    return Result;
}

// ---------------------------------------------------------------------------
// Definitions and copying
// ---------------------------------------------------------------------------

void TCTBaseMemDataSet::AddFieldDef(const std::string& Name, TFieldType DataType, bool Required, int Size) {
    // FieldDefs Add takes the size before the required flag, the opposite of this method's
    // parameters.
    FieldDefs()->Add(Name, DataType, Size, Required);
}

// Every record is dropped before the definitions change. Required is cleared on each copy unless
// KeepRequired is set, and the set reopens only if it was open.
void TCTBaseMemDataSet::AssignFieldDefs(TDataSet* Source, bool KeepRequired) {
    const bool WasActive = Active();
    EmptyTable();
    Close();
    DestroyFields();
    FieldDefs()->Assign(Source->FieldDefs());
    if (!KeepRequired)
        for (int I = 0; I < FieldDefs()->Count(); ++I) FieldDefs()->Items(I)->SetRequired(false);
    if (WasActive) Open();
}

// Only data fields are compared, against this set's field objects. A closed set with no persistent
// fields therefore never counts as matching. Names match case-insensitively.
void TCTBaseMemDataSet::CreateFieldDefsFrom(TDataSet* Source, bool ClearFirst) {
    std::vector<TField*> Theirs, Mine;
    for (TField* F : *Source->Fields())
        if (F->FieldKind() == fkData) Theirs.push_back(F);
    for (TField* F : *Fields())
        if (F->FieldKind() == fkData) Mine.push_back(F);
    // The definitions stay only when every column matches by name, type and size.
    if (!Theirs.empty() && Theirs.size() == Mine.size()) {
        bool Same = true;
        for (std::size_t I = 0; I < Theirs.size() && Same; ++I)
            Same = AnsiSameText(Theirs[I]->FieldName(), Mine[I]->FieldName()) &&
                   Theirs[I]->DataType() == Mine[I]->DataType() && Theirs[I]->Size() == Mine[I]->Size();
        if (Same) return;
    }
    // Without ClearFirst the source's definitions are added after the existing ones.
    if (ClearFirst) {
        Close();
        DestroyFields();
        FieldDefs()->Clear();
    }
    for (TField* F : Theirs) {
        FieldDefs()->Add(F->FieldName(), F->DataType(), F->Size(), F->Required());
        if (auto* B = dynamic_cast<TBCDField*>(F))
            FieldDefs()->Items(FieldDefs()->Count() - 1)->SetPrecision(B->Precision());
    }
}

// Fields are paired by name. A source field with no match, or a target that is not a data field,
// is skipped. Buffered types are skipped unless WithBlobs is set.
void TCTBaseMemDataSet::CopyFieldValues(TDataSet* Source, bool WithBlobs) {
    Edit();
    for (TField* SF : *Source->Fields()) {
        if (SF->FieldKind() != fkData) continue;
        TField* F = FindField(SF->FieldName());
        if (!F || F->FieldKind() != fkData) continue;
        if (IsBufferedType(SF->DataType()) && !WithBlobs) continue;
        if (F->DataType() == ftDataSet || SF->DataType() == ftDataSet) {
            auto Value = Source->CreateBlobStream(SF, bmRead);
            SetBlobFromStream(F, Value.get());
        } else {
            F->SetAsVariant(SF->AsVariant());
        }
    }
    Post();
}

// A failed copy cancels the append, so no half-filled record stays.
void TCTBaseMemDataSet::AppendFromDataSet(TDataSet* Source, bool WithBlobs) {
    Append();
    try {
        CopyFieldValues(Source, WithBlobs);
    } catch (...) {
        Cancel();
        throw;
    }
}

// An empty source changes nothing. A closed set takes its definitions from the source when it has
// none. The source's position and controls are restored whether or not the copy fails.
void TCTBaseMemDataSet::CopyFromDataSet(TDataSet* Source) {
    if (Source->Eof() && Source->Bof()) return;
    if (!Active()) {
        if (FieldDefs()->Count() == 0) CreateFieldDefsFrom(Source, true);
        Open();
    }
    TBookmark Kept = Source->Bookmark();
    Source->DisableControls();
    try {
        Source->First();
        while (!Source->Eof()) {
            AppendFromDataSet(Source, true);
            Source->Next();
        }
    } catch (...) {
        if (!Kept.empty()) Source->GotoBookmark(Kept);
        Source->EnableControls();
        throw;
    }
    if (!Kept.empty()) Source->GotoBookmark(Kept);
    Source->EnableControls();
    First();
}

void TCTBaseMemDataSet::ExportToFile(int Format, const std::string& FileName) {
    SaveDataSetToFile(this, Format, FileName);
}

// The store's bytes are written as they lie, in the order they were added and including the bytes
// of deleted records. Count is the live record count.
std::unique_ptr<TMemoryStream> TCTBaseMemDataSet::GetDataStream() {
    auto Result = std::make_unique<TMemoryStream>();
    Result->WriteBuffer(MarkerData, 12);
    Integer Count = FRecordCount;
    Result->WriteBuffer(&Count, 4);
    TMemoryStream* Store = FRecords->Store();
    if (Store->Size() > 0) Result->WriteBuffer(Store->Memory(), Store->Size());
    Result->SetPosition(0);
    return Result;
}

// ---------------------------------------------------------------------------
// TCTCustomMemDataSet
// ---------------------------------------------------------------------------

TCTCustomMemDataSet::TCTCustomMemDataSet(TComponent* AOwner) : TCTBaseMemDataSet(AOwner) {}

// Refuses writes in browse and other non-editing states before the shared handling.
void TCTCustomMemDataSet::SetFieldData(TField* Field, const void* Buffer) {
    switch (State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue: case dsInternalCalc:
        break;
    default:
        RaiseCTNoModeException(SNotEditing, this);
    }
    TCTBaseMemDataSet::SetFieldData(Field, Buffer);
}

namespace {
using M = TCTCustomMemDataSet;
const auto PublishedFileOptions = TPublished<TFileOptions, TPersistent>("TFileOptions")
    .Bool("UseEncode", &TFileOptions::UseEncode, &TFileOptions::SetUseEncode)
    .Str("EncodeKey", &TFileOptions::EncodeKey, &TFileOptions::SetEncodeKey);
// Registers the published properties and events by name. The nullptr setters make FieldDefs,
// Aggregates, Constraints and FileOptions read-only as object properties.
const auto PublishedMemDataSet = TPublished<M, TComponent>("TCTCustomMemDataSet")
    .Str("About", &M::About, &M::SetAbout)
    .Obj("FieldDefs", &M::FieldDefsProp, nullptr)
    .Bool("StoreDefs", &M::StoreDefs, &M::SetStoreDefs)
    .Bool("ReadOnly", &M::ReadOnly, &M::SetReadOnly)
    .Str("FileName", &M::FileName, &M::SetFileName)
    .Obj("Aggregates", &M::Aggregates, nullptr)
    .Obj("Constraints", &M::Constraints, nullptr)
    .Set("Options", &M::Options, &M::SetOptions, {"opDisableDeletes", "opDisableEdits", "opDisableInserts"},
         "TDataSetOptions")
    .Obj("FileOptions", &M::FileOptions, nullptr)
    .Bool("Active", &M::Active, &M::SetActiveProp)
    .Bool("AutoCalcFields", &M::AutoCalcFields, &M::SetAutoCalcFields)
    .Bool("ObjectView", &M::ObjectView, &M::SetObjectView)
    .Bool("Filtered", &M::Filtered, &M::SetFilteredProp)
    .Event("BeforeFileOpen")
    .Event("AfterFileOpen")
    .Event("BeforeOpen", "TDataSetNotifyEvent").Event("AfterOpen", "TDataSetNotifyEvent")
    .Event("BeforeClose", "TDataSetNotifyEvent").Event("AfterClose", "TDataSetNotifyEvent")
    .Event("BeforeInsert", "TDataSetNotifyEvent").Event("AfterInsert", "TDataSetNotifyEvent")
    .Event("BeforeEdit", "TDataSetNotifyEvent").Event("AfterEdit", "TDataSetNotifyEvent")
    .Event("BeforePost", "TDataSetNotifyEvent").Event("AfterPost", "TDataSetNotifyEvent")
    .Event("BeforeCancel", "TDataSetNotifyEvent").Event("AfterCancel", "TDataSetNotifyEvent")
    .Event("BeforeDelete", "TDataSetNotifyEvent").Event("AfterDelete", "TDataSetNotifyEvent")
    .Event("BeforeScroll", "TDataSetNotifyEvent").Event("AfterScroll", "TDataSetNotifyEvent")
    .Event("BeforeRefresh", "TDataSetNotifyEvent").Event("AfterRefresh", "TDataSetNotifyEvent")
    .Event("OnCalcFields", "TDataSetNotifyEvent").Event("OnDeleteError", "TDataSetErrorEvent")
    .Event("OnEditError", "TDataSetErrorEvent").Event("OnNewRecord", "TDataSetNotifyEvent")
    .Event("OnPostError", "TDataSetErrorEvent").Event("OnFilterRecord", "TFilterRecordEvent")
    .Creatable();
} // namespace

// ---------------------------------------------------------------------------
// Blob stream
// ---------------------------------------------------------------------------

TCTLibBlobStream::TCTLibBlobStream(db::TField* Field, db::TBlobStreamMode Mode)
    : FField(Field), FFieldNo(Field->FieldNo()), FDataSet(dynamic_cast<TCTBaseMemDataSet*>(Field->DataSet())) {
    // Outside a memory data set the stream stays empty and never writes back. Write mode starts
    // empty and marked modified, so even with nothing written the field is set to null on
    // destruction.
    if (!FDataSet) return;
    if (Mode == db::bmWrite) {
        FModified = true;
        return;
    }
    if (TMemoryStream* Value = FDataSet->FieldBlobValue(Field))
        if (Value->Size() > 0) TMemoryStream::Write(Value->Memory(), Value->Size());
    SetPosition(0);
    FModified = false;
}

TCTLibBlobStream::~TCTLibBlobStream() {
    if (!FModified || !FDataSet) return;
    FModified = false;
    const db::TDataSetState State = FDataSet->State();
    // Changes are stored only while the record is being edited or inserted. Otherwise they are
    // dropped.
    if (State != db::dsEdit && State != db::dsInsert) return;
    // A destructor must not throw: a refusal here leaves the record as it was.
    try {
        FDataSet->SetBlobFromStream(FField, this);
        if (auto* Blob = dynamic_cast<db::TBlobField*>(FField)) Blob->SetModified(true);
        FDataSet->DataEvent(db::deFieldChange, reinterpret_cast<std::intptr_t>(FField));
    } catch (...) {
    }
}

// Any write marks the stream for storing on destruction.
Int64 TCTLibBlobStream::Write(const void* Buffer, Int64 Count) {
    Int64 N = TMemoryStream::Write(Buffer, Count);
    FModified = true;
    return N;
}

// A resize counts as a change too, so truncating to 0 nulls the field.
void TCTLibBlobStream::SetSize(Int64 NewSize) {
    TMemoryStream::SetSize(NewSize);
    FModified = true;
}

} // namespace tarnix
