// dataset/auditdataset.h — the audit data set: an in-memory data set that logs,
// per record, the first change since it was loaded (a copy of the record as it
// was, the kind of change and the record's bookmark id) in a second in-memory
// data set, the Delta. The client data sets apply this log to a server and read
// old field values from it.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "dataset/memdataset.h"

namespace tarnix {

// Kinds of change in the Delta's "Delta" column.
enum TCTLogKind { lkModified = 0, lkInserted = 1, lkDeleted = 2 };

class TCTAuditDataSet : public TCTCustomMemDataSet {
public:
    explicit TCTAuditDataSet(rtl::TComponent* AOwner);
    ~TCTAuditDataSet() override;

    void SetName(const std::string& NewName) override;
    db::TUpdateStatus UpdateStatus() const override;
    void EmptyTable() override;
    bool GetFieldData(db::TField* Field, void* Buffer) override;
    using TCTCustomMemDataSet::GetFieldData;

    // The change log: the data set's columns, then "Delta", "Bookmark" and "SavePoint".
    TCTCustomMemDataSet* Delta() const { return FDelta; }
    // Positions the Delta on the entry of RecordId; false (position kept) when there is none.
    bool FindLogEntry(rtl::Integer RecordId);
    // Takes RecordId's entry out of the log; false when there is none.
    bool DropLogEntry(rtl::Integer RecordId);

    rtl::Integer SavePoint() const { return FSavePoint; }
    void SetSavePoint(rtl::Integer Value) { FSavePoint = Value; }
    bool CachedUpdates() const { return FCachedUpdates; }
    void SetCachedUpdates(bool Value) { FCachedUpdates = Value; }
    bool LogChanges() const { return FLogChanges; }
    void SetLogChanges(bool Value) { FLogChanges = Value; }
    bool CopyBlobs() const { return FCopyBlobs; }
    void SetCopyBlobs(bool Value) { FCopyBlobs = Value; }
    bool SuppressEvents() const { return FSuppressEvents; }
    void SetSuppressEvents(bool Value) { FSuppressEvents = Value; }
    bool EntryExisted() const { return FEntryExisted; }

    // Hooks for the descendants: the edit hook (fired by their LogEdit) and those
    // fired by LogDelete, LogInsert, LogPost and LogNotify.
    rtl::TNotifyEvent EditHook, DeleteHook, InsertHook, PostHook, NotifyHook;

protected:
    virtual void LogEdit();
    virtual void LogDelete();
    virtual void LogInsert();
    virtual void LogCancel();
    virtual void LogPost();
    virtual void LogNotify();

    // One entry per record at most: a new entry copies the record; a second change
    // keeps the first values; deleting a record inserted since the log began drops its entry.
    void LogChange(TCTLogKind Kind, bool WithBlobs);
    bool IsRecordLogged();
    // Builds the Delta's columns from this data set's definitions and opens it.
    virtual void CreateDeltaStructure();

    void InternalOpen() override;
    void InternalClose() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoBeforeInsert() override;
    void DoAfterInsert() override;
    void DoAfterEdit() override;
    void DoAfterCancel() override;
    void DoAfterPost() override;
    bool GetActiveRecBuf(db::TRecordBuffer& Buffer) override;
    TCTLibBlobList* BlobListOf(db::TRecordBuffer Buffer) override;

private:
    // The id of the record in the active buffer (0 for a record not yet posted).
    rtl::Integer ActiveRecordId() const;
    bool FieldValuesDiffer();
    // The log's entries by record id, so that finding one does not walk the log.
    // It holds while the Delta's record list is as it left it (its change count);
    // after any other change of the Delta it is built again when next asked.
    bool LogIndexHolds() const;
    void BuildLogIndex();
    // After a change this data set made to the Delta, the index follows it when
    // it held before (Held): an entry added for RecordId (the Delta's current
    // record), one dropped, or none of the entries' ids changed.
    void LogIndexAdded(bool Held, rtl::Integer RecordId);
    void LogIndexDropped(bool Held, rtl::Integer RecordId);
    void LogIndexKept(bool Held);
    // The Delta's record id of RecordId's entry, 0 when none.
    rtl::Integer LoggedEntry(rtl::Integer RecordId);
    // A filter on the Delta hides entries from a walk: then the log is walked.
    bool LogWalked() const;
    bool WalkToLogEntry(rtl::Integer RecordId);

    TCTCustomMemDataSet* FDelta;   // owned (a component of this data set)
    db::TRecordBuffer FOldBuffer = nullptr;
    rtl::Integer FSavePoint = 0;
    bool FCachedUpdates = true;
    bool FLogChanges = true;
    bool FCopyBlobs = true;
    bool FSuppressEvents = false;
    bool FEntryExisted = false;
    // What the edit or insert under way did to the log, so that a cancel undoes only that.
    bool FStepCreated = false;
    rtl::Integer FStepBookmark = 0;
    std::unordered_map<rtl::Integer, rtl::Integer> FLogIndex;   // record id -> the Delta's record id
    std::uint64_t FLogIndexChanges = 0;
    bool FLogIndexBuilt = false;
    bool FLogIndexRepeats = false;   // the log held two entries of one id when it was built
};

} // namespace tarnix
