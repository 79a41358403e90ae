// db/tests/vector_dataset.h — a small data set over a std::vector of records,
// enough of a descendant to drive every path of the TDataSet base.
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/dataset.h"
#include "db/datasource.h"
#include "rtl/streams.h"

namespace dbtest {

using namespace db;

// Record layout: per field definition its data (RecordDataSize bytes) and a null
// byte; the buffer adds a 4-byte record id, the bookmark flag and the calculated area.
class TVectorDataSet : public TDataSet {
public:
    // The owner is passed straight to TDataSet.
    explicit TVectorDataSet(rtl::TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
    // Close runs here, in the derived destructor, so the overrides it reaches (InternalClose,
    // FreeRecordBuffer) are still this class's. By the time the base destructor runs, they would
    // no longer be.
    ~TVectorDataSet() override {
        Destroying();
        Close();
    }

    // Read by GetCanModify; true makes the data set refuse edits.
    bool ReadOnly = false;
    // Detail mode: records whose DetailField equals the master's MasterField.
    void LinkToMaster(TDataSource* Source, const std::string& MasterField, const std::string& DetailField) {
        if (!FMasterLink) {
            FMasterLink = std::make_unique<TMasterDataLink>(this);
            FMasterLink->OnMasterChange = [this](TDataLink*) {
                ++MasterChanges;
                if (Active()) First();
            };
            FMasterLink->OnMasterDisable = [this](TDataLink*) {
                if (Active()) First();
            };
        }
        FDetailField = DetailField;
        FMasterLink->SetFieldNames(MasterField);
        FMasterLink->SetDataSource(Source);
    }
    // Counts OnMasterChange calls, for tests.
    int MasterChanges = 0;
    // Counts every stored row, ignoring the filter and the master link, unlike GetRecordCount.
    int StoredCount() const { return static_cast<int>(FRows.size()); }
    // Visible for tests of the ring.
    using TDataSet::BufferCount;
    int BufferedRecordCount() const { return BufferedRecords(); }
    int ActiveIndex() const { return ActiveRecord(); }

protected:
    // Id is taken from FNextId, is never reused, and serves as the 4-byte bookmark. Data holds
    // FRecordSize bytes in the layout of InternalOpen.
    struct Row {
        int Id;
        std::vector<char> Data;
    };

    TDataSource* GetDataSource() const override { return FMasterLink ? FMasterLink->DataSource() : nullptr; }

    // Builds the record layout: each field definition gets an offset, followed by its data bytes
    // and one null byte. For definitions of 4 and 8 data bytes, the offsets are 0 and 5 and
    // FRecordSize is 14. A negative RecordDataSize stops the open with an error.
    void InternalOpen() override {
        FCurRec = -1;
        SetBookmarkSize(4);
        if (DefaultFields()) CreateFields();
        BindFields(true);
        FOffsets.clear();
        FRecordSize = 0;
        for (int I = 0; I < FieldDefs()->Count(); ++I) {
            FOffsets.push_back(FRecordSize);
            int N = RecordDataSize(FieldDefs()->Items(I)->DataType(), FieldDefs()->Items(I)->Size());
            if (N < 0) rtl::DatabaseError("Field '" + FieldDefs()->Items(I)->Name() + "' is of an unsupported type", this);
            FRecordSize += N + 1;
        }
        FIsOpen = true;
    }
    // Unbinds before destroying default fields, so no bound field outlives its binding.
    void InternalClose() override {
        BindFields(false);
        if (DefaultFields()) DestroyFields();
        FIsOpen = false;
        FCurRec = -1;
    }
    bool IsCursorOpen() const override { return FIsOpen; }
    // Eight bytes follow the record data: the 4-byte Id at FRecordSize and the bookmark flag at
    // FRecordSize+4. The calculated area starts at FRecordSize+8.
    int GetRecordSize() const override { return FRecordSize + 8; }
    // The buffer is zeroed, so every calculated field starts with its flag byte at 0 and reads as
    // null.
    TRecordBuffer AllocRecordBuffer() override {
        std::size_t N = static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize());
        char* B = new char[N];
        std::memset(B, 0, N);
        return B;
    }
    void FreeRecordBuffer(TRecordBuffer& Buffer) override {
        delete[] Buffer;
        Buffer = nullptr;
    }

    // Decides whether a buffer is visible: first the master match, then OnFilterRecord, which runs
    // only while Filtered is set. Both run in dsFilter, so field reads come from FFilterBuffer
    // through RecordBuffer. The saved state is restored on both the normal and the exception path.
    bool Accept(TRecordBuffer Buffer) {
        bool Ok = true;
        if (FMasterLink && FMasterLink->Active() && !FMasterLink->Fields().empty()) {
            TField* Master = FMasterLink->Fields()[0];
            FFilterBuffer = Buffer;
            TDataSetState Save = SetTempState(dsFilter);
            try {
                TField* Mine = FieldByName(FDetailField);
                // A null on either side rejects the record; otherwise the values are compared as
                // text.
                Ok = !Master->IsNull() && !Mine->IsNull() && Mine->AsString() == Master->AsString();
            } catch (...) {
                RestoreState(Save);
                throw;
            }
            RestoreState(Save);
        }
        // The filter is asked only about records that passed the master match.
        if (Ok && Filtered() && OnFilterRecord) {
            FFilterBuffer = Buffer;
            TDataSetState Save = SetTempState(dsFilter);
            try {
                OnFilterRecord(this, Ok);
            } catch (...) {
                RestoreState(Save);
                throw;
            }
            RestoreState(Save);
        }
        return Ok;
    }

    // Moves FCurRec in the requested direction and fills Buffer from that row. Rejected rows are
    // skipped by looping on in the same direction. gmNext past the end leaves FCurRec at Count and
    // gmPrior past the start leaves it at -1, so the next move in the other direction lands on the
    // last or the first row.
    TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override {
        const int Count = static_cast<int>(FRows.size());
        // With no rows, moving backwards reports BOF and any other mode reports EOF.
        if (Count == 0) return GetMode == gmPrior ? grBOF : grEOF;
        for (;;) {
            TGetResult R = grOK;
            switch (GetMode) {
            case gmCurrent:
                if (FCurRec < 0 || FCurRec >= Count) R = grError;
                break;
            case gmNext:
                if (FCurRec >= Count - 1) {
                    FCurRec = Count;
                    R = grEOF;
                } else {
                    ++FCurRec;
                }
                break;
            case gmPrior:
                if (FCurRec <= 0) {
                    FCurRec = -1;
                    R = grBOF;
                } else {
                    --FCurRec;
                }
                break;
            }
            if (R == grOK) {
                const Row& Rec = FRows[static_cast<std::size_t>(FCurRec)];
                std::memcpy(Buffer, Rec.Data.data(), Rec.Data.size());
                std::memcpy(Buffer + FRecordSize, &Rec.Id, 4);
                Buffer[FRecordSize + 4] = static_cast<char>(bfCurrent);
                GetCalcFields(Buffer);
                // A rejected current record is an error, since gmCurrent has no direction to skip
                // in.
                if (!Accept(Buffer)) {
                    if (GetMode == gmCurrent) R = grError;
                    else continue;
                }
            }
            // With DoCheck, an error is raised instead of returned.
            if (R == grError && DoCheck) rtl::DatabaseError("No Records", this);
            return R;
        }
    }

    // Chooses the buffer field access works on from the state. Browsing an empty set gives
    // nullptr, so GetFieldData reports no value.
    TRecordBuffer RecordBuffer() const {
        switch (State()) {
        case dsBrowse: case dsBlockRead: return IsEmpty() ? nullptr : ActiveBuffer();
        case dsEdit: case dsInsert: case dsNewValue: case dsOldValue: case dsCurValue: return ActiveBuffer();
        case dsCalcFields: return CalcBuffer();
        case dsFilter: return FFilterBuffer;
        default: return nullptr;
        }
    }

    // FieldNo is 1-based in FieldDefs order, so field 1 uses FOffsets[0].
    int FieldOffset(TField* Field) const { return FOffsets[static_cast<std::size_t>(Field->FieldNo() - 1)]; }

public:
    // Returns false when there is no buffer or the field's null byte is set. Blob fields report
    // presence without copying, since their value is read through CreateBlobStream. Fields with
    // FieldNo 0 or less are calculated fields: they are read from the calculated area, where a
    // flag byte at Offset comes before the value.
    bool GetFieldData(TField* Field, void* Buffer) override {
        TRecordBuffer Rec = RecordBuffer();
        if (!Rec) return false;
        if (Field->FieldNo() > 0) {
            int Off = FieldOffset(Field);
            int Size = RecordDataSize(Field->DataType(), Field->Size());
            if (Rec[Off + Size] != 0) return false;
            if (Buffer) {
                if (Field->IsBlob()) return true;
                std::memcpy(Buffer, Rec + Off, static_cast<std::size_t>(std::min(Size, Field->DataSize())));
            }
            return true;
        }
        char* Calc = Rec + FRecordSize + 8 + Field->Offset();
        if (Calc[0] == 0) return false;
        if (Buffer) std::memcpy(Buffer, Calc + 1, static_cast<std::size_t>(Field->DataSize()));
        return true;
    }
    using TDataSet::GetFieldData;

    // Writing is allowed in the edit, insert, calculation, filter and new-value states. A data
    // field's slot is cleared first, so a shorter value leaves zeros behind. A null Buffer sets
    // the null byte instead of writing data.
    void SetFieldData(TField* Field, const void* Buffer) override {
        TDataSetState S = State();
        if (S != dsEdit && S != dsInsert && S != dsCalcFields && S != dsFilter && S != dsNewValue)
            rtl::DatabaseError("Dataset not in edit or insert mode", this);
        TRecordBuffer Rec = RecordBuffer();
        if (!Rec) rtl::DatabaseError("Dataset not in edit or insert mode", this);
        if (Field->FieldNo() > 0) {
            int Off = FieldOffset(Field);
            int Size = RecordDataSize(Field->DataType(), Field->Size());
            std::memset(Rec + Off, 0, static_cast<std::size_t>(Size));
            // A blob slot stores only the 4-byte key into FBlobs, not the data.
            const int N = Field->IsBlob() ? 4 : std::min(Size, Field->DataSize());   // blobs: the key
            if (Buffer) std::memcpy(Rec + Off, Buffer, static_cast<std::size_t>(N));
            Rec[Off + Size] = Buffer ? 0 : 1;
        } else {
            char* Calc = Rec + FRecordSize + 8 + Field->Offset();
            Calc[0] = Buffer ? 1 : 0;
            if (Buffer) std::memcpy(Calc + 1, Buffer, static_cast<std::size_t>(Field->DataSize()));
        }
        // The change event fires only for user edits, not for writes made while calculating,
        // filtering or setting new values.
        if (S != dsCalcFields && S != dsFilter && S != dsNewValue)
            DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(Field));
    }
    using TDataSet::SetFieldData;

    // Blob values live beside the rows, keyed by the 4 bytes in the record.
    class TBlob : public rtl::TMemoryStream {
    public:
        // Write is true for any mode other than bmRead.
        TBlob(TVectorDataSet* DS, TField* F, bool Write) : FDS(DS), FField(F), FWrite(Write) {}
        // In write mode, destruction stores the stream's content as a new FBlobs entry. The key is
        // the new count, a 1-based index: the third blob written gets key 3 and is read back from
        // FBlobs[2]. Empty content makes the field null instead.
        ~TBlob() override {
            if (FWrite) {
                std::string S(static_cast<std::size_t>(Size()), '\0');
                SetPosition(0);
                if (!S.empty()) Read(S.data(), static_cast<rtl::Int64>(S.size()));
                FDS->FBlobs.push_back(S);
                rtl::Integer Key = static_cast<rtl::Integer>(FDS->FBlobs.size());
                if (S.empty()) FDS->SetFieldData(FField, nullptr);
                else FDS->SetFieldData(FField, &Key);
            }
        }
    private:
        TVectorDataSet* FDS;
        TField* FField;
        bool FWrite;
    };

    // bmWrite starts empty, and any other mode preloads the stored value with the position at 0. A
    // key of 0 or beyond FBlobs leaves the stream empty.
    std::unique_ptr<rtl::TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override {
        auto S = std::make_unique<TBlob>(this, Field, Mode != bmRead);
        if (Mode != bmWrite) {
            TRecordBuffer Rec = RecordBuffer();
            if (Rec && Field->FieldNo() > 0) {
                int Off = FieldOffset(Field);
                rtl::Integer Key = 0;
                // Key stays 0 unless the byte after the 4-byte key is zero.
                if (Rec[Off + 4] == 0) std::memcpy(&Key, Rec + Off, 4);
                if (Key > 0 && Key <= static_cast<int>(FBlobs.size())) {
                    const std::string& V = FBlobs[static_cast<std::size_t>(Key - 1)];
                    if (!V.empty()) S->Write(V.data(), static_cast<rtl::Int64>(V.size()));
                    S->SetPosition(0);
                }
            }
        }
        return S;
    }

protected:
    // Marks every data field null. The Id, flag and calculated area are not touched.
    void InternalInitRecord(TRecordBuffer Buffer) override {
        std::memset(Buffer, 0, static_cast<std::size_t>(FRecordSize));
        for (int I = 0; I < FieldDefs()->Count(); ++I) {
            int N = RecordDataSize(FieldDefs()->Items(I)->DataType(), FieldDefs()->Items(I)->Size());
            Buffer[FOffsets[static_cast<std::size_t>(I)] + N] = 1;
        }
    }
    void ClearCalcFields(TRecordBuffer Buffer) override {
        std::memset(Buffer + FRecordSize + 8, 0, static_cast<std::size_t>(CalcFieldsSize()));
    }
    // A bookmark is the row's 4-byte Id.
    void GetBookmarkData(TRecordBuffer Buffer, void* Data) override { std::memcpy(Data, Buffer + FRecordSize, 4); }
    // A null Data writes Id 0, and since FNextId starts at 1, no row has that Id.
    void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override {
        if (Data) std::memcpy(Buffer + FRecordSize, Data, 4);
        else std::memset(Buffer + FRecordSize, 0, 4);
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override {
        return static_cast<TBookmarkFlag>(Buffer[FRecordSize + 4]);
    }
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override {
        Buffer[FRecordSize + 4] = static_cast<char>(Value);
    }
    // Linear search; returns -1 when no row has the Id.
    int IndexOfId(int Id) const {
        for (std::size_t I = 0; I < FRows.size(); ++I)
            if (FRows[I].Id == Id) return static_cast<int>(I);
        return -1;
    }
    void InternalGotoBookmark(const void* Bookmark) override {
        int Id;
        std::memcpy(&Id, Bookmark, 4);
        int I = IndexOfId(Id);
        if (I < 0) rtl::DatabaseError("Bookmark not found", this);
        FCurRec = I;
    }
    // The bookmark is the Id stored in the buffer itself.
    void InternalSetToRecord(TRecordBuffer Buffer) override { InternalGotoBookmark(Buffer + FRecordSize); }
    // First sets -1 and Last sets Count, so the following gmNext or gmPrior lands on the first or
    // the last row.
    void InternalFirst() override { FCurRec = -1; }
    void InternalLast() override { FCurRec = static_cast<int>(FRows.size()); }
    // An edit copies the buffer over the current row. An insert adds a row with a new Id at
    // FCurRec, or at the end when appending (bfEOF) or when FCurRec is out of range. The new Id is
    // then written into the buffer so its bookmark finds the row.
    void InternalPost() override {
        TDataSet::InternalPost();
        TRecordBuffer B = ActiveBuffer();
        if (State() == dsEdit) {
            std::memcpy(FRows[static_cast<std::size_t>(FCurRec)].Data.data(), B, static_cast<std::size_t>(FRecordSize));
        } else {
            Row R{FNextId++, std::vector<char>(B, B + FRecordSize)};
            if (GetBookmarkFlag(B) == bfEOF || FCurRec < 0 || FCurRec > static_cast<int>(FRows.size()))
                FCurRec = static_cast<int>(FRows.size());
            FRows.insert(FRows.begin() + FCurRec, R);
            std::memcpy(B + FRecordSize, &R.Id, 4);
        }
    }
    // Appending, or having no current row, puts the new row at the end; otherwise it goes in at
    // FCurRec.
    void InternalAddRecord(TRecordBuffer Buffer, bool Append) override {
        Row R{FNextId++, std::vector<char>(Buffer, Buffer + FRecordSize)};
        if (Append || FCurRec < 0) FCurRec = static_cast<int>(FRows.size());
        FRows.insert(FRows.begin() + FCurRec, R);
    }
    // The cursor stays on a valid row; deleting the only row leaves -1.
    void InternalDelete() override {
        FRows.erase(FRows.begin() + FCurRec);
        if (FCurRec >= static_cast<int>(FRows.size())) FCurRec = static_cast<int>(FRows.size()) - 1;
    }
    void InternalHandleException() override {}
    bool GetCanModify() const override { return !ReadOnly; }
    // With a filter or an active master link, rows are counted through Accept. Accept changes the
    // temporary state, hence the const_cast. Only the data part of each row is copied; the Id and
    // the calculated area stay zero.
    int GetRecordCount() const override {
        if (!Filtered() && !(FMasterLink && FMasterLink->Active())) return static_cast<int>(FRows.size());
        // Count what the filter lets through.
        auto* Self = const_cast<TVectorDataSet*>(this);
        std::vector<char> Buf(static_cast<std::size_t>(FRecordSize + 8 + CalcFieldsSize()));
        int N = 0;
        for (const Row& R : FRows) {
            std::memcpy(Buf.data(), R.Data.data(), R.Data.size());
            if (Self->Accept(Buf.data())) ++N;
        }
        return N;
    }
    // UpdateCursorPos first brings FCurRec in line with the active buffer. The number is a 1-based
    // position among all stored rows, filtered or not.
    int GetRecNo() const override {
        const_cast<TVectorDataSet*>(this)->UpdateCursorPos();
        return FCurRec + 1;
    }
public:
    // A number outside 1..StoredCount is ignored without an error or scroll events.
    void SetRecNo(int Value) override {
        CheckBrowseMode();
        if (Value < 1 || Value > static_cast<int>(FRows.size())) return;
        DoBeforeScroll();
        FCurRec = Value - 1;
        Resync(TResyncMode{rmCenter});
        DoAfterScroll();
    }

    // Valid only if it is 4 bytes long and its Id still belongs to a row.
    bool BookmarkValid(const TBookmark& Value) override {
        if (Value.size() != 4) return false;
        int Id;
        std::memcpy(&Id, Value.data(), 4);
        return IndexOfId(Id) >= 0;
    }
    // An empty bookmark sorts before a non-empty one. Others are ordered by current row position,
    // not by Id, and an Id with no row gets position -1 and sorts first.
    int CompareBookmarks(const TBookmark& A, const TBookmark& B) override {
        if (A.empty() || B.empty()) return A.empty() ? (B.empty() ? 0 : -1) : 1;
        int IA, IB;
        std::memcpy(&IA, A.data(), 4);
        std::memcpy(&IB, B.data(), 4);
        int PA = IndexOfId(IA), PB = IndexOfId(IB);
        return PA < PB ? -1 : (PA > PB ? 1 : 0);
    }

private:
    std::vector<Row> FRows;
    // Blob contents, indexed by key minus 1. Entries are only ever appended.
    std::vector<std::string> FBlobs;
    // Start of each field definition's data within a record, in FieldDefs order.
    std::vector<int> FOffsets;
    int FRecordSize = 0;
    // Current row index, from -1 (before the first) to Count (after the last).
    int FCurRec = -1;
    int FNextId = 1;
    bool FIsOpen = false;
    // The buffer Accept is testing, read in dsFilter.
    TRecordBuffer FFilterBuffer = nullptr;
    std::unique_ptr<TMasterDataLink> FMasterLink;
    std::string FDetailField;
};

} // namespace dbtest
