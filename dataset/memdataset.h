// dataset/memdataset.h — the in-memory data set: every record one fixed-size
// block in a memory stream (TCTDataList), blob values in a blob list beside it
// (read and written through the blob stream), navigation, editing, bookmarks,
// filters, lookups, save files and export.
//
// Stored record (RecordSize bytes): 4 reserved bytes (zero), then per field
// definition its data (db::RecordDataSize bytes) and a null byte (1 = null).
// Record buffer: the stored record, then at RecordSize the bookmark area (int32
// record id, bookmark flag, update status, 2 spare bytes), then at RecordSize + 8
// the calculated fields (per field a has-value byte and its DataSize bytes).
//
// Fields whose value lives in the blob list (blob types, ftDataSet and ftVarBytes)
// hold its key in their data. While a record is edited, a changed value goes into
// a new entry whose key only the record buffer holds: Post drops the old entry,
// Cancel the new one, so the stored record never sees a cancelled change.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataset/bloblist.h"
#include "dataset/constraints.h"
#include "dataset/datalist.h"
#include "db/dataset.h"
#include "db/datasource.h"
#include "rtl/classes.h"
#include "rtl/streams.h"

namespace tarnix {

enum TDataSetOption { opDisableDeletes, opDisableEdits, opDisableInserts };
using TDataSetOptions = rtl::TSet<TDataSetOption, 3>;

// The file options of an in-memory data set: the keyed scrambling of its files.
class TFileOptions : public rtl::TPersistent {
public:
    void Assign(rtl::TPersistent* Source) override;
    bool UseEncode() const { return FUseEncode; }
    void SetUseEncode(bool Value) { FUseEncode = Value; }
    const std::string& EncodeKey() const { return FEncodeKey; }
    void SetEncodeKey(const std::string& Value) { FEncodeKey = Value; }

private:
    bool FUseEncode = false;
    std::string FEncodeKey;
};

// The save-file markers (12 bytes each with the NUL).
inline constexpr const char MarkerData[] = "Vorantexil0";
inline constexpr const char MarkerDefs[] = "Vorantexil1";

class TCTBaseMemDataSet : public db::TDataSet {
public:
    explicit TCTBaseMemDataSet(rtl::TComponent* AOwner);
    ~TCTBaseMemDataSet() override;

    // --- the class library's operations as overridden here ---
    bool GetFieldData(db::TField* Field, void* Buffer) override;
    using db::TDataSet::GetFieldData;
    void SetFieldData(db::TField* Field, const void* Buffer) override;
    using db::TDataSet::SetFieldData;
    std::unique_ptr<rtl::TStream> CreateBlobStream(db::TField* Field, db::TBlobStreamMode Mode) override;
    bool BookmarkValid(const db::TBookmark& Value) override;
    int CompareBookmarks(const db::TBookmark& Bookmark1, const db::TBookmark& Bookmark2) override;
    bool Locate(const std::string& KeyFields, const rtl::Variant& KeyValues, db::TLocateOptions Options) override;
    rtl::Variant Lookup(const std::string& KeyFields, const rtl::Variant& KeyValues,
                        const std::string& ResultFields) override;
    void SetRecNo(int Value) override;

    // --- operations added by the in-memory data set ---
    virtual bool LocateNext(const std::string& KeyFields, const rtl::Variant& KeyValues, db::TLocateOptions Options);
    virtual void AssignFieldDefs(db::TDataSet* Source, bool KeepRequired);
    virtual void LoadFromFile(const std::string& FileName = std::string());
    virtual void LoadFromStream(rtl::TStream* Stream);
    virtual bool MoveToRecNo(int RecNo);
    virtual void ExchangeRecords(int Index1, int Index2);
    virtual void SaveDataToFile(const std::string& FileName = std::string());
    virtual void SaveToFile(const std::string& FileName = std::string());
    virtual void LoadDataFromFile(const std::string& FileName = std::string());
    virtual void SaveDataToStream(rtl::TStream* Stream, bool Append = false);
    virtual void SaveToStream(rtl::TStream* Stream);
    virtual void LoadDataFromStream(rtl::TStream* Stream);
    virtual void LoadDataFromString(const std::string& S);
    virtual void LoadFromString(const std::string& S);
    virtual void CopyFromDataSet(db::TDataSet* Source);
    virtual void AppendFromDataSet(db::TDataSet* Source, bool WithBlobs);
    virtual void CopyFieldValues(db::TDataSet* Source, bool WithBlobs);
    // Caller owns the stream: the marker, the record count and the store as it lies in memory.
    virtual std::unique_ptr<rtl::TMemoryStream> GetDataStream();
    // Formats of the export file: 0 tab, 1 comma, 2 and 4 none, 5 HTML.
    virtual void ExportToFile(int Format, const std::string& FileName);
    virtual void CreateFieldDefsFrom(db::TDataSet* Source, bool ClearFirst);
    virtual void AddFieldDef(const std::string& Name, db::TFieldType DataType, bool Required, int Size);
    // The blob-list value of Field in the active record (nil when none).
    virtual rtl::TMemoryStream* GetBlobStream(db::TField* Field);
    virtual void SetBlobFromStream(db::TField* Field, rtl::TStream* Stream);
    virtual rtl::Integer GetRecordId();
    virtual void EmptyTable();

    // What a blob stream reads: the value of Field in the record the current state shows.
    virtual rtl::TMemoryStream* FieldBlobValue(db::TField* Field);
    using db::TDataSet::DataEvent;

    // --- properties ---
    TCTDataList* Records() const { return FRecords.get(); }
    TCTLibBlobList* BlobList() const { return FBlobList.get(); }
    int CurRec() const { return FCurRec; }
    rtl::Integer NextRecordId() const { return FNextId; }
    // The id the record being inserted takes when it is posted (reserved when the
    // insert began); outside an insert, the next record id.
    rtl::Integer InsertRecordId() const;
    TDataSetOptions Options() const { return FOptions; }
    void SetOptions(TDataSetOptions Value) { FOptions = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool StoreDefs() const { return FStoreDefs; }
    void SetStoreDefs(bool Value) { FStoreDefs = Value; }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    TFileOptions* FileOptions() { return &FFileOptions; }
    TCTLibAggregates* Aggregates() { return FAggregates.get(); }
    TCTLibConstraints* Constraints() { return FConstraints.get(); }
    bool EmptyOnClose() const { return FEmptyOnClose; }
    void SetEmptyOnClose(bool Value) { FEmptyOnClose = Value; }
    int BlobFieldCount() const { return FBlobFieldCount; }
    // Byte position of field definition FieldNo (from 1) inside a record.
    int FieldDataOffset(int FieldNo) const;
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }

    rtl::TNotifyEvent BeforeFileOpen;
    rtl::TNotifyEvent AfterFileOpen;

protected:
    // --- navigation steps (the Open Client data sets fetch lazily behind them) ---
    virtual db::TGetResult CheckCurrentRecord();
    virtual db::TGetResult MoveToNextRecord();
    virtual db::TGetResult MoveToPriorRecord();
    virtual bool CanReadRecord();
    virtual bool GetActiveRecBuf(db::TRecordBuffer& Buffer);
    virtual void ReadRecordAt(db::TRecordBuffer Buffer, int Index);
    virtual void WriteRecordAt(db::TRecordBuffer Buffer, int Index);
    virtual void AppendRecordSlot(db::TRecordBuffer Buffer);
    virtual void InsertRecordAt(int Index, db::TRecordBuffer Buffer);
    virtual rtl::Integer ReadCurrentFieldData(db::TField* Field);
    virtual bool LocateRecord(const std::string& KeyFields, const rtl::Variant& KeyValues, bool FromFirst,
                              db::TLocateOptions Options);

    // --- the class library's hooks ---
    db::TRecordBuffer AllocRecordBuffer() override;
    db::TGetResult GetRecord(db::TRecordBuffer Buffer, db::TGetMode GetMode, bool DoCheck) override;
    int GetRecordSize() const override { return FRecordSize; }
    int GetRecordCount() const override { return FRecordCount; }
    int GetRecNo() const override;
    void GetBookmarkData(db::TRecordBuffer Buffer, void* Data) override;
    void SetBookmarkData(db::TRecordBuffer Buffer, const void* Data) override;
    db::TBookmarkFlag GetBookmarkFlag(db::TRecordBuffer Buffer) override;
    void SetBookmarkFlag(db::TRecordBuffer Buffer, db::TBookmarkFlag Value) override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FIsOpen; }
    void InternalInitFieldDefs() override {}
    void InternalFirst() override { FCurRec = -1; }
    void InternalLast() override { FCurRec = FRecordCount; }
    void InternalInitRecord(db::TRecordBuffer Buffer) override;
    void InitRecord(db::TRecordBuffer Buffer) override;
    void ClearCalcFields(db::TRecordBuffer Buffer) override;
    void InternalAddRecord(db::TRecordBuffer Buffer, bool Append) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalEdit() override;
    void InternalInsert() override;
    void InternalCancel() override;
    void InternalSetToRecord(db::TRecordBuffer Buffer) override;
    void InternalGotoBookmark(const void* Bookmark) override;
    void InternalHandleException() override;
    bool GetCanModify() const override;
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoBeforeCancel() override;
    void DoBeforeScroll() override;
    void DoAfterScroll() override;

    // Record size, blob-field count, offsets; hands the size to the record list.
    void ComputeRecordLayout();
    // RecordSize the field definitions give (-1 when one has a type the store cannot hold).
    int RecordSizeOfDefs(const db::TFieldDefs* Defs, std::string* BadField = nullptr) const;
    // Whether a field's value lives in the blob list.
    static bool HoldsBlobKey(db::TFieldType Type);
    // The record buffer's parts.
    char* FieldPtr(db::TRecordBuffer Buffer, int FieldNo) const;
    int FieldSlotSize(int FieldNo) const;
    bool RecordAccepted(db::TRecordBuffer Buffer);
    // Filter-state reading of a record buffer (a buffer that is not in the ring).
    db::TRecordBuffer FilterBuffer() const { return FFilterBuffer; }
    // Blob list the state's record refers to (the change log's in descendants).
    virtual TCTLibBlobList* BlobListOf(db::TRecordBuffer Buffer);
    // Saved field values a cancel puts back (filled by descendants).
    struct TCancelValue {
        db::TField* Field;
        std::string Text;
        std::unique_ptr<rtl::TMemoryStream> Stream;
    };
    std::vector<TCancelValue>& CancelValues() { return FCancelValues; }
    bool EditBegun() const { return FEditBegun; }
    bool ScrollEvents() const { return FScrollEvents; }
    void SetScrollEvents(bool Value) { FScrollEvents = Value; }
    db::TMasterDataLink* MasterLink() const { return FMasterLink.get(); }
    rtl::TStringList* MasterFieldNames() const { return FMasterFieldNames.get(); }
    rtl::TStringList* DetailFieldNames() const { return FDetailFieldNames.get(); }

private:
    friend class TCTLibBlobStream;
    // A key of a blob-list value that this edit owns, made (with a copy of the old
    // value) on the first change of the field in the edit.
    rtl::Integer EditBlobKey(db::TRecordBuffer Buffer, db::TField* Field);
    void DropEditBlobs();
    void ResetStore();
    // The id of a record being stored by an insert: the one reserved for it, else the next.
    rtl::Integer TakeInsertId();
    // The value check for a locate or lookup, against the record in Buffer.
    bool MatchKeyFields(db::TRecordBuffer Buffer, const std::vector<db::TField*>& Fields,
                        const rtl::Variant& KeyValues, db::TLocateOptions Options);
    int FindRecordFrom(int Start, const std::vector<db::TField*>& Fields, const rtl::Variant& KeyValues,
                       db::TLocateOptions Options, db::TRecordBuffer Buffer);
    std::string ResolveFileName(const std::string& FileName) const;
    // Reads a format-0 block after checking it whole; ExpectedRecordSize -1: take the layout from the data set.
    struct TDataBlock;
    bool ReadDataBlock(rtl::TStream* Stream, int ExpectedRecordSize, TDataBlock& Block);
    void InstallDataBlock(TDataBlock& Block);
    std::unique_ptr<rtl::TMemoryStream> ReadFileDecoded(const std::string& FileName);
    void WriteFileEncoded(const std::string& FileName, rtl::TMemoryStream* Stream);
    void WriteFieldDefs(rtl::TStream* Stream);

    std::unique_ptr<TCTDataList> FRecords;
    std::unique_ptr<TCTLibBlobList> FBlobList;
    std::unique_ptr<TCTLibAggregates> FAggregates;
    std::unique_ptr<TCTLibConstraints> FConstraints;
    std::unique_ptr<db::TMasterDataLink> FMasterLink;
    std::unique_ptr<rtl::TStringList> FMasterFieldNames, FDetailFieldNames;
    std::vector<TCancelValue> FCancelValues;
    std::vector<std::pair<rtl::Integer, rtl::Integer>> FEditBlobs;   // (key, field number) made in this edit
    std::vector<int> FOffsets;    // data offset per field definition
    std::vector<int> FSlots;      // data bytes per field definition
    std::vector<bool> FBlobKeyed; // value in the blob list, per field definition
    TFileOptions FFileOptions;
    TDataSetOptions FOptions;
    // Runs Fn with the fields reading Buffer (the filter state), then puts the
    // state, the modified flag and the previous buffer back, also when Fn raises.
    template <class F> void ReadingBuffer(db::TRecordBuffer Buffer, F&& Fn) {
        db::TRecordBuffer SaveFilter = FFilterBuffer;
        const bool WasModified = Modified();
        FFilterBuffer = Buffer;
        db::TDataSetState Save = SetTempState(db::dsFilter);
        auto Restore = [&] {
            RestoreState(Save);
            SetModified(WasModified);
            FFilterBuffer = SaveFilter;
        };
        try {
            Fn();
        } catch (...) {
            Restore();
            throw;
        }
        Restore();
    }
    db::TRecordBuffer FFilterBuffer = nullptr;
    std::string FFileName, FAbout;
    int FCurRec = -1;
    int FRecordCount = 0;
    int FRecordSize = 0;
    int FBlobFieldCount = 0;
    rtl::Integer FNextId = 1;
    rtl::Integer FInsertId = 0;   // reserved for the record being inserted, 0 when none
    bool FIsOpen = false;
    bool FReadOnly = false;
    bool FStoreDefs = false;
    bool FEmptyOnClose = false;
    bool FEditBegun = false;
    bool FScrollEvents = true;
};

// The published in-memory data set.
class TCTCustomMemDataSet : public TCTBaseMemDataSet {
public:
    explicit TCTCustomMemDataSet(rtl::TComponent* AOwner);
    void SetFieldData(db::TField* Field, const void* Buffer) override;
    using TCTBaseMemDataSet::SetFieldData;
    db::TFieldDefs* FieldDefsProp() { return FieldDefs(); }
    void SetActiveProp(bool Value) { SetActive(Value); }
    void SetFilteredProp(bool Value) { SetFiltered(Value); }
};

// The stream through which a blob field of an in-memory data set reads and
// writes its value. Writes are handed to the data set when the stream goes.
class TCTLibBlobStream : public rtl::TMemoryStream {
public:
    TCTLibBlobStream(db::TField* Field, db::TBlobStreamMode Mode);
    ~TCTLibBlobStream() override;

    rtl::Int64 Write(const void* Buffer, rtl::Int64 Count) override;
    void SetSize(rtl::Int64 NewSize) override;
    bool Modified() const { return FModified; }

private:
    db::TField* FField;
    rtl::Integer FFieldNo;
    TCTBaseMemDataSet* FDataSet;
    bool FModified = false;
};

} // namespace tarnix
