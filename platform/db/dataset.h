// db/dataset.h — TDataSet: the data-set base with its state machine, record
// buffer ring, bookmarks, events and the hooks its descendants override.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/dbtypes.h"
#include "db/fielddefs.h"
#include "db/fields.h"
#include "rtl/classes.h"
#include "rtl/sysutils.h"
#include "rtl/variants.h"

namespace db {

class TDataSet;
class TDataSource;
class TDataLink;
class TParams;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, rtl::EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TLocateOptions = rtl::TSet<TLocateOption, 2>;
using TResyncMode = rtl::TSet<TResyncModeItem, 2>;
using TUpdateStatusSet = rtl::TSet<TUpdateStatus, 4>;

// Raised by the provider support when applying a change fails.
class EUpdateError : public rtl::EDatabaseError {
public:
    EUpdateError(const std::string& Msg, const std::string& Context, int ErrCode, int PrevError)
        : rtl::EDatabaseError(Msg), Context(Context), ErrorCode(ErrCode), PreviousError(PrevError) {}
    std::string Context;
    int ErrorCode;
    int PreviousError;
};

// Data-set states in which the active record is being changed.
bool IsEditMode(TDataSetState State);   // dsEdit, dsInsert, dsSetKey

// A descendant keeps its records and answers the hooks below; the base runs the
// state machine, the ring of record buffers (Buffers, ActiveRecord), navigation,
// editing, bookmarks, events and the data sources. Record buffers come from
// AllocRecordBuffer, which hands out new char[] memory unless a descendant
// frees its buffers itself. A descendant closes itself in its own destructor
// (Destroying(); Close();), while its hooks still exist.
class TDataSet : public rtl::TComponent {
public:
    explicit TDataSet(rtl::TComponent* AOwner);
    ~TDataSet() override;

    // --- opening and closing ---
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return FState != dsInactive && FState != dsOpening; }
    virtual void SetActive(bool Value);
    TDataSetState State() const { return FState; }

    // --- navigation ---
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int Distance);
    bool Bof() const { return FBOF; }
    bool Eof() const { return FEOF; }
    bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
    int RecNo() const { return GetRecNo(); }
    virtual void SetRecNo(int Value) { (void)Value; }   // moves to the record with that number
    int RecordCount() const { return GetRecordCount(); }
    int RecordSize() const { return GetRecordSize(); }
    void Refresh();
    void Resync(TResyncMode Mode);

    // --- editing ---
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    // Asks the data links to write pending control values into the record.
    void UpdateRecord();
    void ClearFields();
    void InsertRecord(const std::vector<rtl::Variant>& Values);
    void AppendRecord(const std::vector<rtl::Variant>& Values);
    void SetFields(const std::vector<rtl::Variant>& Values);
    bool Modified() const { return FModified; }
    bool CanModify() const { return GetCanModify(); }
    virtual TUpdateStatus UpdateStatus() const;

    // --- bookmarks ---
    TBookmark Bookmark() const;
    void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }
    TBookmark GetBookmark() const { return Bookmark(); }
    void GotoBookmark(const TBookmark& Value);
    void FreeBookmark(TBookmark& Value) { Value.clear(); }
    bool BookmarkAvailable() const;
    virtual bool BookmarkValid(const TBookmark& Value);
    // 0 equal, negative when B1 lies before B2; an empty bookmark sorts first.
    virtual int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2);
    int BookmarkSize() const { return FBookmarkSize; }

    // --- controls ---
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount != 0; }

    // --- fields ---
    TFields* Fields() { return &FFields; }
    const TFields* Fields() const { return &FFields; }
    int FieldCount() const { return FFields.Count(); }
    TField* FieldByName(const std::string& FieldName) const;
    TField* FindField(const std::string& FieldName) const;
    TField* FieldByNumber(int FieldNo) const { return FFields.FieldByNumber(FieldNo); }
    TFieldDefs* FieldDefs() { return &FFieldDefs; }
    TIndexDefs* IndexDefs() { return &FIndexDefs; }
    TFields* AggFields() { return &FAggFields; }
    // Fields named in a ";"-separated list, each of which must exist.
    void GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const;
    std::vector<std::string> GetFieldNames() const;
    // One field: its value; several (";"-separated): a variant array of values.
    rtl::Variant FieldValues(const std::string& FieldName) const;
    void SetFieldValues(const std::string& FieldName, const rtl::Variant& Value);
    bool DefaultFields() const { return FDefaultFields; }
    int CalcFieldsSize() const { return FCalcFieldsSize; }
    bool AutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }
    bool ObjectView() const { return FObjectView; }
    void SetObjectView(bool Value) { FObjectView = Value; }

    // Field data of the active record (see db/dbtypes.h for the byte form).
    // NativeFormat false: the field's value form (Currency for BCD fields),
    // converted with DataConvert.
    virtual bool GetFieldData(TField* Field, void* Buffer);
    virtual bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat);
    virtual void SetFieldData(TField* Field, const void* Buffer);
    virtual void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat);
    virtual std::unique_ptr<rtl::TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);

    // --- searching ---
    // The generic versions walk the records from the first; loCaseInsensitive
    // and loPartialKey apply to text fields.
    virtual bool Locate(const std::string& KeyFields, const rtl::Variant& KeyValues, TLocateOptions Options);
    virtual rtl::Variant Lookup(const std::string& KeyFields, const rtl::Variant& KeyValues,
                                const std::string& ResultFields);
    bool FindFirst();
    bool FindLast();
    bool FindNext();
    bool FindPrior();
    bool Found() const { return FFound; }

    // --- filtering ---
    bool Filtered() const { return FFiltered; }
    virtual void SetFiltered(bool Value);
    const std::string& Filter() const { return FFilterText; }
    void SetFilter(const std::string& Value) { SetFilterText(Value); }
    virtual void SetFilterText(const std::string& Value);

    // --- block reads and buffers ---
    int BlockReadSize() const { return FBlockReadSize; }
    virtual void SetBlockReadSize(int Value);
    int BufferCount() const { return FBufferCount; }
    TRecordBuffer ActiveBuffer() const;
    TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
    bool IsUniDirectional() const { return FIsUniDirectional; }

    // --- master/detail ---
    TDataSource* DataSource() const { return GetDataSource(); }
    // True when this data set is, directly or through its own source, the data set of DataSource.
    bool IsLinkedTo(TDataSource* ADataSource) const;
    TDataSetField* DataSetField() const { return FDataSetField; }
    virtual void SetDataSetField(TDataSetField* Value);
    virtual bool IsSequenced() { return true; }

    // --- provider support (answers of a data set that supports nothing) ---
    virtual void PSEndTransaction(bool Commit);
    virtual void PSExecute();
    virtual int PSExecuteStatement(const std::string& ASQL, TParams* AParams, TDataSet** ResultSet = nullptr);
    virtual const TIndexDef* PSGetDefaultOrder();
    // The index definitions whose options meet IndexTypes (all of them for an empty set).
    virtual std::unique_ptr<TIndexDefs> PSGetIndexDefs(TIndexOptions IndexTypes);
    virtual std::string PSGetKeyFields();   // fields flagged pfInKey, ";"-separated
    virtual TParams* PSGetParams();
    virtual std::string PSGetQuoteChar();
    virtual std::string PSGetTableName();
    virtual std::unique_ptr<EUpdateError> PSGetUpdateException(const rtl::Exception& E, EUpdateError* Prev);
    virtual bool PSInTransaction();
    virtual bool PSIsSQLBased();
    virtual bool PSIsSQLSupported();
    virtual void PSReset();
    virtual void PSSetCommandText(const std::string& CommandText);
    virtual void PSSetParams(TParams* AParams);
    virtual void PSStartTransaction();
    virtual bool PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta);

    // --- events ---
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;
    TFilterRecordEvent OnFilterRecord;

    // Sends Event to the data sources (and so to the data links). Info is the
    // field for deFieldChange and deFocusControl, the scroll distance for
    // deDataSetScroll, 0 otherwise.
    virtual void DataEvent(TDataEvent Event, std::intptr_t Info);

protected:
    // --- record hooks ---
    virtual TRecordBuffer AllocRecordBuffer();   // RecordSize + CalcFieldsSize zeroed bytes here
    virtual void FreeRecordBuffer(TRecordBuffer& Buffer);
    virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
    virtual int GetRecordSize() const { return 0; }
    virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data);
    virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data);
    virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer);
    virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value);
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalInitFieldDefs() {}
    virtual void InternalFirst() {}
    virtual void InternalLast() {}
    virtual void InternalInitRecord(TRecordBuffer Buffer);
    virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append);
    virtual void InternalPost();     // the required-field check
    virtual void InternalDelete() {}
    virtual void InternalCancel() {}
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalRefresh() {}
    virtual void InternalSetToRecord(TRecordBuffer Buffer);
    virtual void InternalGotoBookmark(const void* Bookmark);
    virtual void InternalHandleException();
    virtual bool GetCanModify() const { return true; }
    virtual int GetRecordCount() const { return -1; }
    virtual int GetRecNo() const { return -1; }
    virtual void InitRecord(TRecordBuffer Buffer);
    virtual void ClearCalcFields(TRecordBuffer Buffer) { (void)Buffer; }
    virtual void CalculateFields(TRecordBuffer Buffer);
    void GetCalcFields(TRecordBuffer Buffer);
    virtual void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative);
    virtual bool FindRecord(bool Restart, bool GoForward);
    virtual void BlockReadNext() { MoveBy(1); }
    virtual TDataSource* GetDataSource() const { return nullptr; }
    virtual void SetBufferCount(int Value);
    void Loaded() override;   // opens when Active was set while loading
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

    // --- opening ---
    virtual void OpenCursor(bool InfoQuery);
    virtual void CloseCursor();
    void OpenCursorComplete();
    virtual void CheckActive() const;
    virtual void CheckInactive() const;
    void CheckBiDirectional() const;
    void CheckCanModify() const;
    virtual void InitFieldDefs();
    virtual void CreateFields();
    virtual void DestroyFields();
    virtual void BindFields(bool Binding);
    void SetDefaultFields(bool Value) { FDefaultFields = Value; }
    void SetBookmarkSize(int Value) { FBookmarkSize = Value; }
    void SetUniDirectional(bool Value) { FIsUniDirectional = Value; }
    void SetModified(bool Value) { FModified = Value; }

    // --- state ---
    void SetState(TDataSetState Value);
    TDataSetState SetTempState(TDataSetState Value);
    void RestoreState(TDataSetState Value);
    void SetCalcBuffer(TRecordBuffer Buffer) { FCalcBuffer = Buffer; }

    // --- the buffer ring: Buffers(0 .. BufferCount) (the last is the work
    // buffer the next record is read into); BufferedRecords of them hold
    // records, ActiveRecord is the current one. ---
    TRecordBuffer Buffers(int Index) const { return FBuffers[Index]; }
    int ActiveRecord() const { return FActiveRecord; }
    int BufferedRecords() const { return FRecordCount; }
    int CurrentRecord() const { return FCurrentRecord; }
    TRecordBuffer TempBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FRecordCount]; }
    bool GetNextRecord();
    bool GetPriorRecord();
    int GetNextRecords();
    int GetPriorRecords();
    void ClearBuffers();
    void ActivateBuffers();
    void UpdateCursorPos();
    void CursorPosChanged() { FCurrentRecord = -1; }
    void SetCurrentRecord(int Index);
    void UpdateBufferCount();

    // --- events ---
    virtual void DoAfterCancel();
    virtual void DoAfterClose();
    virtual void DoAfterDelete();
    virtual void DoAfterEdit();
    virtual void DoAfterInsert();
    virtual void DoAfterOpen();
    virtual void DoAfterPost();
    virtual void DoAfterRefresh();
    virtual void DoAfterScroll();
    virtual void DoBeforeCancel();
    virtual void DoBeforeClose();
    virtual void DoBeforeDelete();
    virtual void DoBeforeEdit();
    virtual void DoBeforeInsert();
    virtual void DoBeforeOpen();
    virtual void DoBeforePost();
    virtual void DoBeforeRefresh();
    virtual void DoBeforeScroll();
    virtual void DoOnCalcFields();
    virtual void DoOnNewRecord();

private:
    friend class TField;
    friend class TDataSetField;
    friend class TFields;
    friend class TDataSource;
    friend class TDataLink;
    friend class TFieldDefs;

    // First (ToLast false) and Last: refills the ring from that end of the data set.
    void ScrollToEnd(bool ToLast);

    TDataSetState FState = dsInactive;
    TFields FFields;
    TFields FAggFields;
    TFieldDefs FFieldDefs;
    TIndexDefs FIndexDefs;
    std::vector<TDataSource*> FDataSources;
    std::vector<TRecordBuffer> FBuffers;   // FBufferCount + 1 when open
    TRecordBuffer FCalcBuffer = nullptr;
    TRecordBuffer FOwnCalcBuffer = nullptr;
    int FBufferCount = 0;
    int FRecordCount = 0;
    int FActiveRecord = 0;
    int FCurrentRecord = -1;
    int FBookmarkSize = 0;
    int FCalcFieldsSize = 0;
    int FDisableCount = 0;
    int FBlockReadSize = 0;
    int FSilentScroll = 0;   // Locate and Lookup walk without scroll events
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
    bool FBOF = true;
    bool FEOF = true;
    bool FModified = false;
    bool FDefaultFields = false;
    bool FAutoCalcFields = true;
    bool FObjectView = false;
    bool FFiltered = false;
    bool FFound = false;
    bool FInternalOpenComplete = false;
    bool FStreamedActive = false;
    bool FIsUniDirectional = false;
    bool FInternalCalcFields = false;
    std::string FFilterText;
    TDataSetField* FDataSetField = nullptr;

    void DoInternalOpen();
    void BeginInsertAppend();
    void EndInsertAppend();
    void CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent);
    void MoveBuffer(int CurIndex, int NewIndex);
    void SetBufListSize(int Value);
    void FreeFieldBuffers() {}
    void UpdateCalcFields();
    void CheckRequiredFields();
    void AddDataSource(TDataSource* DataSource);
    void RemoveDataSource(TDataSource* DataSource);
    void CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef);
    bool LocateRecord(const std::string& KeyFields, const rtl::Variant& KeyValues, TLocateOptions Options,
                      bool SyncCursor, rtl::Variant* Values, const std::string& ResultFields);
    bool MatchesKey(const std::vector<TField*>& Fields, const rtl::Variant& KeyValues, TLocateOptions Options);
};

} // namespace db
