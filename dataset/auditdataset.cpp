// dataset/auditdataset.cpp — the audit data set and its change log.
#include "dataset/auditdataset.h"

#include <cstring>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/dstexts.h"
#include "db/fields.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {
// The log's own columns, added after its copy of the user columns; a user column may not take one
// of these names, compared without regard to case.
const char* const kControlColumns[] = {"Delta", "Bookmark", "SavePoint"};
}

// FDelta is the change log: one row per changed record, holding its first old values. It is owned
// by this data set.
TCTAuditDataSet::TCTAuditDataSet(TComponent* AOwner) : TCTCustomMemDataSet(AOwner) {
    FDelta = new TCTCustomMemDataSet(this);
    FDelta->SetStoreDefs(true);
}

TCTAuditDataSet::~TCTAuditDataSet() {
    Destroying();
    Close();
}

void TCTAuditDataSet::SetName(const std::string& NewName) {
    TCTCustomMemDataSet::SetName(NewName);
    // The log is named after this data set: "Orders" gives "OLD_Orders"; an empty name stays
    // empty.
    FDelta->SetName(NewName.empty() ? std::string() : "OLD_" + NewName);
}

// ---------------------------------------------------------------------------
// Opening and the log's structure
// ---------------------------------------------------------------------------

void TCTAuditDataSet::InternalOpen() {
    FSuppressEvents = false;
    // A user column of a control column's name would be overwritten by the log.
    for (int I = 0; I < FieldDefs()->Count(); ++I)
        for (const char* Name : kControlColumns)
            if (AnsiSameText(FieldDefs()->Items(I)->Name(), Name))
                RaiseCTDataSetException(Format(SControlColumnName, {FieldDefs()->Items(I)->Name()}), this);
    TCTCustomMemDataSet::InternalOpen();
    // The log's structure follows this data set's columns, so it is built only after the base
    // class has opened with them.
    CreateDeltaStructure();
}

void TCTAuditDataSet::CreateDeltaStructure() {
    FDelta->Close();
    FDelta->FieldDefs()->Clear();
    for (int I = 0; I < FieldDefs()->Count(); ++I) {
        TFieldDef* D = FDelta->FieldDefs()->AddFieldDef();
        D->Assign(FieldDefs()->Items(I));
        // A log row may hold nulls where the user column requires a value, so Required is dropped.
        D->SetRequired(false);
    }
    // The user columns come first in the log's record, at this data set's offsets, which
    // dsOldValue reading relies on.
    for (const char* Name : kControlColumns) FDelta->FieldDefs()->Add(Name, ftInteger);
    FDelta->Open();
}

void TCTAuditDataSet::InternalClose() {
    TCTCustomMemDataSet::InternalClose();
    FDelta->Close();
    // Without EmptyOnClose the log keeps its rows and columns across a close.
    if (EmptyOnClose()) {
        FDelta->EmptyTable();
        FDelta->FieldDefs()->Clear();
    }
    FStepCreated = false;
    FEntryExisted = false;
}

void TCTAuditDataSet::EmptyTable() {
    TCTCustomMemDataSet::EmptyTable();
    FDelta->EmptyTable();
    FStepCreated = false;
}

// ---------------------------------------------------------------------------
// The log
// ---------------------------------------------------------------------------

bool TCTAuditDataSet::LogWalked() const { return FDelta->Filtered() && FDelta->OnFilterRecord; }

// The index is valid only while the log's change counter matches the one stored at the last build
// or LogIndexKept; any other change to the log makes it rebuild on next use.
bool TCTAuditDataSet::LogIndexHolds() const {
    return FLogIndexBuilt && FLogIndexChanges == FDelta->Records()->Changes();
}

// Maps each logged record id (the Bookmark column) to the log's own record id, reading the raw
// record data.
void TCTAuditDataSet::BuildLogIndex() {
    FLogIndex.clear();
    FLogIndexRepeats = false;
    TField* Mark = FDelta->FindField("BookMark");
    TCTDataList* List = FDelta->Records();
    if (Mark && Mark->FieldNo() >= 1) {
        const int Offset = FDelta->FieldDataOffset(Mark->FieldNo());
        // The Bookmark column is an integer: 4 bytes, then its null byte.
        for (Integer I = 0; I < List->Count(); ++I) {
            // A nonzero null byte marks a null Bookmark, which no record id can match.
            if (List->ReadValue(I, Offset + 4, 1) != 0) continue;
            // The first entry of an id is the one a walk from the first finds.
            if (!FLogIndex.try_emplace(List->ReadValue(I, Offset, 4), List->GetRecordId(I)).second)
                FLogIndexRepeats = true;
        }
    }
    FLogIndexChanges = List->Changes();
    FLogIndexBuilt = true;
}

// Held is taken before the log changed: if the index was valid then, adding the one entry and
// taking the new counter keeps it valid without a rebuild.
void TCTAuditDataSet::LogIndexAdded(bool Held, Integer RecordId) {
    if (!Held) return;   // built again when next asked
    FLogIndex.try_emplace(RecordId, FDelta->GetRecordId());
    LogIndexKept(Held);
}

void TCTAuditDataSet::LogIndexDropped(bool Held, Integer RecordId) {
    // A second entry of one id (only a change from outside makes one) is found by building again.
    if (!Held || FLogIndexRepeats) return;
    FLogIndex.erase(RecordId);
    LogIndexKept(Held);
}

void TCTAuditDataSet::LogIndexKept(bool Held) {
    if (Held) FLogIndexChanges = FDelta->Records()->Changes();
}

bool TCTAuditDataSet::DropLogEntry(Integer RecordId) {
    if (!FindLogEntry(RecordId)) return false;
    // Held is taken after FindLogEntry, which may itself have rebuilt the index; a filtered log is
    // not indexed this way, so it is never held.
    const bool Held = !LogWalked() && LogIndexHolds();
    FDelta->Delete();
    LogIndexDropped(Held, RecordId);
    return true;
}

// 0 means no entry; FindLogEntry treats it as not found.
Integer TCTAuditDataSet::LoggedEntry(Integer RecordId) {
    if (!LogIndexHolds()) BuildLogIndex();
    auto It = FLogIndex.find(RecordId);
    return It == FLogIndex.end() ? 0 : It->second;
}

bool TCTAuditDataSet::IsRecordLogged() {
    if (!FDelta->Active()) return false;
    // Locate also leaves the log's cursor on the entry found.
    if (LogWalked()) return FDelta->Locate("BookMark", Variant(GetRecordId()), TLocateOptions{});
    return FindLogEntry(GetRecordId());
}

// On success the log's cursor stands on the record's entry; LogChange, GetActiveRecBuf and
// UpdateStatus read that row right after.
bool TCTAuditDataSet::FindLogEntry(Integer RecordId) {
    if (!FDelta->Active() || FDelta->IsEmpty()) return false;
    if (LogWalked()) return WalkToLogEntry(RecordId);
    const Integer Entry = LoggedEntry(RecordId);
    if (Entry == 0) return false;
    // A log bookmark is its 4-byte record id.
    TBookmark B(4, '\0');
    std::memcpy(B.data(), &Entry, 4);
    FDelta->GotoBookmark(B);
    return true;
}

// With a filter on the log, entries are searched one by one in filter order; a miss puts the
// cursor back where it was.
bool TCTAuditDataSet::WalkToLogEntry(Integer RecordId) {
    TBookmark Kept = FDelta->Bookmark();
    FDelta->DisableControls();
    bool Found = false;
    try {
        FDelta->First();
        while (!FDelta->Eof()) {
            if (FDelta->FieldByName("BookMark")->AsInteger() == RecordId) {
                Found = true;
                break;
            }
            FDelta->Next();
        }
        if (!Found && !Kept.empty()) FDelta->GotoBookmark(Kept);
    } catch (...) {
        // Controls are enabled again on the exception path too, so an error mid-walk leaves the
        // log's views working.
        FDelta->EnableControls();
        throw;
    }
    FDelta->EnableControls();
    return Found;
}

void TCTAuditDataSet::LogChange(TCTLogKind Kind, bool WithBlobs) {
    if (!FLogChanges || !FDelta->Active()) return;
    // A record already logged gets no second entry: editing it again changes nothing, deleting it
    // changes or drops its entry.
    if ((Kind == lkModified || Kind == lkDeleted) && IsRecordLogged()) {
        if (Kind == lkDeleted) {
            const bool Held = LogIndexHolds();
            if (FDelta->FieldByName("Delta")->AsInteger() == lkInserted) {
                // If the logged entry is lkInserted it is dropped; otherwise its kind becomes
                // lkDeleted, keeping the old values.
                FDelta->Delete();   // inserted and deleted since the log began: nothing to apply
                LogIndexDropped(Held, GetRecordId());
            } else {
                FDelta->Edit();
                FDelta->FieldByName("Delta")->SetAsInteger(lkDeleted);
                FDelta->Post();
                LogIndexKept(Held);
            }
        }
        return;   // a modification keeps the first old values
    }
    // A new record is logged by the id it is being inserted under; others by their current id.
    const Integer Id = Kind == lkInserted ? InsertRecordId() : GetRecordId();
    const bool Held = LogIndexHolds();
    // The current values are copied in first, then the row is reopened to set the three log
    // columns.
    FDelta->AppendFromDataSet(this, WithBlobs);
    FDelta->Edit();
    FDelta->FieldByName("BookMark")->SetAsInteger(Id);
    FDelta->FieldByName("Delta")->SetAsInteger(Kind);
    FDelta->FieldByName("SavePoint")->SetAsInteger(FSavePoint);
    FDelta->Post();
    LogIndexAdded(Held, Id);
    FStepCreated = true;
    // Remembering the entry lets a cancel of this edit or insert drop just it.
    FStepBookmark = Id;
}

void TCTAuditDataSet::LogEdit() {
    if (ComponentState().Contains(csDesigning)) return;
    FStepCreated = false;
    // Taken before LogChange, so it tells whether an entry existed before this edit.
    FEntryExisted = IsRecordLogged();
    LogChange(lkModified, FCopyBlobs);
}

void TCTAuditDataSet::LogDelete() {
    if (!FSuppressEvents) TCTCustomMemDataSet::DoBeforeDelete();
    LogChange(lkDeleted, FCopyBlobs);
    if (DeleteHook) DeleteHook(this);
}

void TCTAuditDataSet::LogInsert() {
    if (InsertHook) InsertHook(this);
}

void TCTAuditDataSet::LogCancel() {
    // Only the entry this edit or insert made goes; an older entry of the record stays.
    if (FStepCreated && FDelta->Active()) DropLogEntry(FStepBookmark);
    // Both flags clear on every cancel, whether or not an entry was dropped.
    FStepCreated = false;
    FEntryExisted = false;
}

void TCTAuditDataSet::LogPost() {
    // After a post the entry stays, so a later cancel must not drop it.
    FStepCreated = false;
    if (PostHook) PostHook(this);
}

void TCTAuditDataSet::LogNotify() {
    if (NotifyHook) NotifyHook(this);
}

// ---------------------------------------------------------------------------
// The class library's steps
// ---------------------------------------------------------------------------

void TCTAuditDataSet::DoBeforeEdit() {
    // Permission and BeforeEdit once per edit, then the log.
    if (!FSuppressEvents) TCTCustomMemDataSet::DoBeforeEdit();
    LogEdit();
}

void TCTAuditDataSet::DoBeforeDelete() {
    // Deletes refused by the options raise before anything is logged.
    if (Options().Contains(opDisableDeletes)) RaiseCTDisabledException(SDeleteNotAllowed, this);
    LogDelete();
}

void TCTAuditDataSet::DoBeforeInsert() {
    TCTCustomMemDataSet::DoBeforeInsert();
    LogInsert();
}

void TCTAuditDataSet::DoAfterInsert() {
    if (!FSuppressEvents) TCTCustomMemDataSet::DoAfterInsert();
    FEntryExisted = false;
    FStepCreated = false;
    // The insert is logged after the new record exists, so its id and starting values are copied.
    if (!ComponentState().Contains(csDesigning)) LogChange(lkInserted, FCopyBlobs);
}

void TCTAuditDataSet::DoAfterEdit() {
    if (!FSuppressEvents) TCTCustomMemDataSet::DoAfterEdit();
}

void TCTAuditDataSet::DoAfterCancel() {
    if (!FSuppressEvents) TCTCustomMemDataSet::DoAfterCancel();
    LogCancel();
}

void TCTAuditDataSet::DoAfterPost() {
    TCTCustomMemDataSet::DoAfterPost();
    LogPost();
}

// ---------------------------------------------------------------------------
// Old and new values
// ---------------------------------------------------------------------------

Integer TCTAuditDataSet::ActiveRecordId() const {
    // A record buffer holds the record data, then a 4-byte id, then a bookmark flag byte; 0 comes
    // back for no buffer, an empty set or a record not yet posted.
    TRecordBuffer B = ActiveBuffer();
    if (!B || IsEmpty()) return 0;
    if (static_cast<TBookmarkFlag>(B[RecordSize() + 4]) != bfCurrent) return 0;
    Integer Id;
    std::memcpy(&Id, B + RecordSize(), 4);
    return Id;
}

bool TCTAuditDataSet::GetActiveRecBuf(TRecordBuffer& Buffer) {
    switch (State()) {
    case dsNewValue:
        Buffer = ActiveBuffer();
        return Buffer != nullptr;
    case dsOldValue: {
        // The Delta's record has this data set's columns first, at the same offsets.
        Integer Id = ActiveRecordId();
        // A record with no log entry has no old values of its own, so its current buffer serves as
        // old.
        FOldBuffer = (Id > 0 && FindLogEntry(Id)) ? FDelta->ActiveBuffer() : nullptr;
        Buffer = FOldBuffer ? FOldBuffer : ActiveBuffer();
        return Buffer != nullptr;
    }
    default:
        return TCTCustomMemDataSet::GetActiveRecBuf(Buffer);
    }
}

TCTLibBlobList* TCTAuditDataSet::BlobListOf(TRecordBuffer Buffer) {
    // Blobs of an old-value buffer live in the log's blob list, not this data set's.
    if (State() == dsOldValue && Buffer && Buffer == FOldBuffer) return FDelta->BlobList();
    return TCTCustomMemDataSet::BlobListOf(Buffer);
}

bool TCTAuditDataSet::GetFieldData(TField* Field, void* Buffer) {
    // A logged record keeps no calculated values.
    if (State() == dsOldValue && (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup)) return false;
    return TCTCustomMemDataSet::GetFieldData(Field, Buffer);
}

// Compares each data field with its namesake in the log row under the cursor, by null-ness and
// text; UpdateStatus places the cursor first.
bool TCTAuditDataSet::FieldValuesDiffer() {
    for (TField* F : *Fields()) {
        if (F->FieldKind() != fkData) continue;
        TField* Old = FDelta->FindField(F->FieldName());
        if (!Old) continue;
        if (F->IsNull() != Old->IsNull() || F->AsString() != Old->AsString()) return true;
    }
    return false;
}

TUpdateStatus TCTAuditDataSet::UpdateStatus() const {
    auto* Self = const_cast<TCTAuditDataSet*>(this);
    if (State() == dsInsert) return usInserted;
    Integer Id = ActiveRecordId();
    // A record with no positive id or no log entry has never changed since the log began.
    if (Id <= 0 || !Self->FindLogEntry(Id)) return usUnmodified;
    switch (FDelta->FieldByName("Delta")->AsInteger()) {
    case lkInserted: return usInserted;
    case lkModified:
        if (State() != dsEdit) return usModified;
        // An open edit counts as modified only once begun and differing from the logged values, so
        // an edit that puts back the old values reads as unmodified.
        return EditBegun() && Self->FieldValuesDiffer() ? usModified : usUnmodified;
    default: return usUnmodified;
    }
}

namespace {
// Registers the class under its name as a creatable descendant of TCTCustomMemDataSet.
const auto PublishedAudit = TPublished<TCTAuditDataSet, TCTCustomMemDataSet>("TCTAuditDataSet").Creatable();
}

} // namespace tarnix
