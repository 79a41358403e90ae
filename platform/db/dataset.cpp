// db/dataset.cpp — TDataSet: opening, the buffer ring, navigation, editing and events.
#include "db/dataset.h"

#include <algorithm>
#include <cstring>

#include "db/bcd.h"
#include "db/datasource.h"
#include "db/dbconsts.h"
#include "db/varsupport.h"

namespace db {

using namespace rtl;

namespace {
// SetBufferCount caps the buffer ring at this size.
constexpr int MaxBufferCount = 1024;
}

// dsSetKey counts as an edit mode here, so UpdateRecord and ClearFields accept it.
bool IsEditMode(TDataSetState State) { return State == dsEdit || State == dsInsert || State == dsSetKey; }

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFields(this), FAggFields(this), FFieldDefs(this), FIndexDefs(this) {}

TDataSet::~TDataSet() {
    // A descendant closes itself in its own destructor (Destroying(); Close();),
    // while its cursor hooks still exist; here only the buffers are left to free.
    Destroying();
    // The state is set directly rather than through SetState, so no deUpdateState event reaches
    // the sources during destruction.
    FState = dsInactive;
    // The call is qualified to TDataSet's version, which is the one a destructor reaches anyway.
    for (TRecordBuffer& B : FBuffers) TDataSet::FreeRecordBuffer(B);
    FBuffers.clear();
    if (FOwnCalcBuffer) TDataSet::FreeRecordBuffer(FOwnCalcBuffer);
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
    // The nested link is cleared so the parent field does not keep a pointer to this data set.
    if (FDataSetField) FDataSetField->FNestedDataSet = nullptr;
    // Fields of other owners stay alive, detached; our own go now, while the lists exist.
    std::vector<TField*> All(FFields.begin(), FFields.end());
    All.insert(All.end(), FAggFields.begin(), FAggFields.end());
    // Fields owned by another component are unlinked and taken off both lists, so
    // DestroyComponents frees only this object's own fields.
    for (TField* F : All)
        if (F->Owner() != this) {
            F->FDataSet = nullptr;
            FFields.Remove(F);
            FAggFields.Remove(F);
        }
    DestroyComponents();
    // Fields left in the lists after DestroyComponents are dropped here.
    FFields.Clear();
    FAggFields.Clear();
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

void TDataSet::SetActive(bool Value) {
    // While the component is streamed in, Active is only remembered; Loaded applies it once every
    // property is read.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FStreamedActive = Value;
        return;
    }
    if (Active() == Value) return;
    if (Value) {
        DoBeforeOpen();
        try {
            // OpenCursor does nothing in dsOpening. A failure outside dsOpening closes whatever
            // was opened and rethrows.
            OpenCursor(false);
        } catch (...) {
            if (FState != dsOpening) {
                SetState(dsInactive);
                CloseCursor();
            }
            throw;
        }
        // In dsOpening, the open is finished later by OpenCursorComplete, which runs
        // DoInternalOpen itself.
        if (FState != dsOpening) OpenCursorComplete();
    } else {
        // During destruction, BeforeClose and AfterClose are not fired.
        const bool Destroying = ComponentState().Contains(csDestroying);
        if (!Destroying) DoBeforeClose();
        // The state goes inactive before the cursor is closed, so the links see the data set
        // closed first.
        SetState(dsInactive);
        CloseCursor();
        if (!Destroying) DoAfterClose();
    }
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    if (FStreamedActive) {
        FStreamedActive = false;
        try {
            // A failed streamed open raises, except at design time, where it goes to
            // InternalHandleException.
            SetActive(true);
        } catch (...) {
            // At design time a data set that cannot open is reported, not fatal.
            if (!ComponentState().Contains(csDesigning)) throw;
            InternalHandleException();
        }
    }
}

void TDataSet::OpenCursor(bool InfoQuery) {
    // An info query loads only the field definitions, without buffers or state changes.
    if (InfoQuery)
        InternalInitFieldDefs();
    else if (FState != dsOpening)
        DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
    // This is recorded before InternalOpen, so it is true only when no fields existed before the
    // open.
    FDefaultFields = FieldCount() == 0;
    InternalOpen();
    FInternalOpenComplete = true;
    // The ring is sized from the links and filled, and then FBOF is set so the cursor starts at
    // the beginning.
    UpdateBufferCount();
    FBOF = true;
}

void TDataSet::OpenCursorComplete() {
    bool Ok = false;
    try {
        if (FState == dsOpening) DoInternalOpen();
        // Ok is false only when no DoInternalOpen has completed since the last CloseCursor.
        Ok = FInternalOpenComplete;
    } catch (...) {
        SetState(dsInactive);
        CloseCursor();
        throw;
    }
    if (Ok) {
        SetState(dsBrowse);
        DoAfterOpen();
        // AfterScroll fires only when there is a record to be on.
        if (!IsEmpty()) DoAfterScroll();
    } else {
        SetState(dsInactive);
        CloseCursor();
    }
}

void TDataSet::CloseCursor() {
    FBlockReadSize = 0;
    FInternalOpenComplete = false;
    ClearBuffers();
    // A list size of 0 also frees the calculation buffer.
    SetBufListSize(0);
    // Also after a failed open: InternalClose frees what InternalOpen got to make.
    InternalClose();
    FBufferCount = 0;
    FDefaultFields = false;
}

void TDataSet::CheckActive() const {
    // dsOpening counts as closed, so navigation and editing raise until the open is complete.
    if (FState == dsInactive || FState == dsOpening)
        DatabaseError(SDataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError(SDataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::CheckBiDirectional() const {
    if (FIsUniDirectional) DatabaseError(SDataSetUnidirectional, const_cast<TDataSet*>(this));
}

void TDataSet::CheckCanModify() const {
    if (!GetCanModify()) DatabaseError(SDataSetReadOnly, const_cast<TDataSet*>(this));
}

void TDataSet::InitFieldDefs() {
    if (IsCursorOpen())
        InternalInitFieldDefs();
    else {
        // Describe the columns without opening: the data set's info query.
        OpenCursor(true);
    }
    // The definitions are marked up to date on either path.
    FFieldDefs.SetUpdated(true);
}

void TDataSet::CreateFields() {
    for (int I = 0; I < FFieldDefs.Count(); ++I) {
        TFieldDef* Def = FFieldDefs[I];
        // Definitions of type ftUnknown, and names that already have a field, are skipped, so
        // persistent fields are not created twice.
        if (Def->DataType() != ftUnknown && !FindField(Def->Name())) Def->CreateField(this);
    }
}

void TDataSet::DestroyFields() {
    std::vector<TField*> List(FFields.begin(), FFields.end());
    for (TField* F : List) {
        if (F->Owner() == this) {
            delete F;   // its destructor takes it out of the list
        } else {
            // A field of another owner is only unlinked and stays alive.
            F->FDataSet = nullptr;
            FFields.Remove(F);
        }
    }
}

void TDataSet::CheckFieldCompatibility(TField* Field, TFieldDef* FieldDef) {
    TFieldType Expect = Field->DataType();
    TFieldType Actual = FieldDef->DataType();
    // Each of these pairs is accepted in both directions: AutoInc with Integer, Memo with Blob,
    // and String with FixedChar.
    bool Compatible = Expect == Actual || (Expect == ftAutoInc && Actual == ftInteger) ||
                      (Expect == ftInteger && Actual == ftAutoInc) ||
                      (Expect == ftMemo && Actual == ftBlob) || (Expect == ftBlob && Actual == ftMemo) ||
                      (Expect == ftString && Actual == ftFixedChar) || (Expect == ftFixedChar && Actual == ftString);
    if (!Compatible)
        DatabaseError(Format(SFieldTypeMismatch, {Field->DisplayName(), FieldTypeName(Expect), FieldTypeName(Actual)}),
                      this);
    // The size must match only for the string and byte types.
    if (Expect == ftString || Expect == ftFixedChar || Expect == ftBytes || Expect == ftVarBytes) {
        if (Field->Size() != FieldDef->Size())
            DatabaseError(Format(SFieldSizeMismatch, {Field->DisplayName(), Field->Size(), FieldDef->Size()}), this);
    }
}

void TDataSet::BindFields(bool Binding) {
    FCalcFieldsSize = 0;
    FInternalCalcFields = false;
    int CalcIndex = 0;
    for (TField* F : FFields) {
        if (Binding) {
            if (F->FFieldKind == fkCalculated || F->FFieldKind == fkLookup) {
                // Calculated and lookup fields get the numbers -1, -2 and so on, with consecutive
                // offsets in the calculation area, each taking DataSize()+1 bytes. For example,
                // sizes 4 and 8 give offsets 0 and 5 and an area of 14.
                F->FFieldNo = -(++CalcIndex);
                F->FOffset = FCalcFieldsSize;
                FCalcFieldsSize += F->DataSize() + 1;
            } else if (F->FFieldKind == fkData || F->FFieldKind == fkInternalCalc) {
                // Data and internal-calc fields need a definition of the same name and take its
                // FieldNo; any other kind keeps its number when binding.
                int Index = FFieldDefs.IndexOf(F->FieldName());
                if (Index < 0) DatabaseError(Format(SFieldNotFound, {F->DisplayName()}), this);
                TFieldDef* Def = FFieldDefs[Index];
                CheckFieldCompatibility(F, Def);
                F->FFieldNo = Def->FieldNo();
                if (F->FFieldKind == fkInternalCalc) FInternalCalcFields = true;
            }
        } else {
            // Unbinding zeroes the number and offset of every field, whatever its kind.
            F->FFieldNo = 0;
            F->FOffset = 0;
        }
        F->Bind(Binding);
    }
}

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

void TDataSet::SetState(TDataSetState Value) {
    if (FState == Value) return;
    FState = Value;
    // Every real state change clears FModified and sends deUpdateState to the sources.
    FModified = false;
    DataEvent(deUpdateState, 0);
}

// No event is sent here. The raised disable count holds data events back from the sources until
// the matching RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
    TDataSetState Result = FState;
    FState = Value;
    ++FDisableCount;
    FModified = false;
    return Result;
}

void TDataSet::RestoreState(TDataSetState Value) {
    FState = Value;
    --FDisableCount;
    FModified = false;
}

// ---------------------------------------------------------------------------
// The buffer ring
// ---------------------------------------------------------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() {
    // Each buffer holds the record followed by the calculation area. A zero size still gets one
    // byte, so the pointer is never null.
    std::size_t Size = static_cast<std::size_t>(std::max(0, GetRecordSize() + FCalcFieldsSize));
    auto* Buffer = new char[Size == 0 ? 1 : Size];
    std::memset(Buffer, 0, Size == 0 ? 1 : Size);
    return Buffer;
}

void TDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
    delete[] Buffer;
    Buffer = nullptr;
}

void TDataSet::SetBufListSize(int Value) {
    int Old = static_cast<int>(FBuffers.size());
    if (Old == Value) return;
    if (Value > Old) {
        FBuffers.reserve(Value);
        for (int I = Old; I < Value; ++I) FBuffers.push_back(AllocRecordBuffer());
    } else {
        for (int I = Old - 1; I >= Value; --I) {
            FreeRecordBuffer(FBuffers[I]);
            FBuffers.pop_back();
        }
    }
    // The calculation buffer is allocated with the first ring buffer and freed when the ring drops
    // to zero.
    if (Value > 0 && !FOwnCalcBuffer) {
        FOwnCalcBuffer = AllocRecordBuffer();
        FCalcBuffer = FOwnCalcBuffer;
    } else if (Value == 0 && FOwnCalcBuffer) {
        FreeRecordBuffer(FOwnCalcBuffer);
        FCalcBuffer = nullptr;
    }
}

void TDataSet::SetBufferCount(int Value) {
    // The count is clamped to the range 1..MaxBufferCount.
    if (Value > MaxBufferCount) Value = MaxBufferCount;
    if (Value < 1) Value = 1;
    if (FBufferCount == Value) return;
    if (FBufferCount > Value && FRecordCount > 0) {
        // Keep the active record, and the windows of the links, inside the smaller ring.
        int Delta = FActiveRecord - Value + 1;
        if (Delta < 0) Delta = 0;
        for (int I = 0; I < Value && I + Delta < static_cast<int>(FBuffers.size()); ++I) MoveBuffer(I + Delta, I);
        FActiveRecord -= Delta;
        if (FCurrentRecord != -1) FCurrentRecord -= Delta;
        if (FCurrentRecord < -1 || FCurrentRecord >= Value) FCurrentRecord = -1;
        FRecordCount -= Delta;
        if (FRecordCount > Value) FRecordCount = Value;
        for (TDataSource* Source : FDataSources)
            for (TDataLink* Link : Source->FDataLinks) {
                Link->FFirstRecord -= Delta;
                if (Link->FFirstRecord < 0) Link->FFirstRecord = 0;
            }
    }
    // One buffer more than the count is kept: the slot at index FRecordCount is the spare that
    // GetRecord reads ahead into.
    SetBufListSize(Value + 1);
    FBufferCount = Value;
    if (!ComponentState().Contains(csDestroying) && IsCursorOpen()) {
        // Fill the ring: the first records after an open, more of them when it grew.
        GetNextRecords();
        GetPriorRecords();
    }
}

void TDataSet::UpdateBufferCount() {
    if (!IsCursorOpen()) return;
    // The ring is as large as the biggest window any link asks for, and at least 1.
    int Max = 1;
    for (TDataSource* Source : FDataSources)
        for (TDataLink* Link : Source->FDataLinks)
            if (Link->FBufferCount > Max) Max = Link->FBufferCount;
    SetBufferCount(Max);
}

TRecordBuffer TDataSet::ActiveBuffer() const {
    if (FBuffers.empty()) return nullptr;
    return FBuffers[FActiveRecord];
}

// This rotates the ring: the buffer at CurIndex goes to NewIndex and the ones between shift by
// one. For example, [A,B,C,D] with MoveBuffer(0,3) becomes [B,C,D,A].
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    TRecordBuffer Buffer = FBuffers[CurIndex];
    if (CurIndex < NewIndex)
        std::move(FBuffers.begin() + CurIndex + 1, FBuffers.begin() + NewIndex + 1, FBuffers.begin() + CurIndex);
    else
        std::move_backward(FBuffers.begin() + NewIndex, FBuffers.begin() + CurIndex, FBuffers.begin() + CurIndex + 1);
    FBuffers[NewIndex] = Buffer;
}

void TDataSet::ClearBuffers() {
    FRecordCount = 0;
    FActiveRecord = 0;
    FCurrentRecord = -1;
    FBOF = true;
    FEOF = true;
}

void TDataSet::ActivateBuffers() {
    FRecordCount = 1;
    FActiveRecord = 0;
    FCurrentRecord = 0;
    FBOF = false;
    FEOF = false;
}

// The underlying cursor is put on buffer Index according to its bookmark flag. A unidirectional
// data set only records the index.
void TDataSet::SetCurrentRecord(int Index) {
    if (FCurrentRecord == Index) return;
    if (!FIsUniDirectional) {
        TRecordBuffer Buffer = FBuffers[Index];
        switch (GetBookmarkFlag(Buffer)) {
        case bfCurrent:
        case bfInserted: InternalSetToRecord(Buffer); break;
        case bfBOF: InternalFirst(); break;
        case bfEOF: InternalLast(); break;
        }
    }
    FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
    if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
    TGetMode GetMode = gmNext;
    if (FRecordCount > 0) {
        // The cursor is placed on the last buffered record before the next one is read.
        SetCurrentRecord(FRecordCount - 1);
        // When the active buffer is both the last one and bfCurrent during an insert, the record
        // at the cursor is read again with gmCurrent instead of moving on.
        if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
            GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            GetMode = gmCurrent;
    }
    // The record is read into the spare slot at index FRecordCount.
    bool Result = GetRecord(FBuffers[FRecordCount], GetMode, true) == grOK;
    if (Result) {
        // If this is the first record, the ring is activated; if there is room, the count grows.
        // If the ring is full, the record just read slides into the last window slot and the
        // oldest buffer becomes the spare.
        if (FRecordCount == 0)
            ActivateBuffers();
        else if (FRecordCount < FBufferCount)
            ++FRecordCount;
        else
            MoveBuffer(0, FRecordCount);
        FCurrentRecord = FRecordCount - 1;
    } else {
        CursorPosChanged();
    }
    return Result;
}

bool TDataSet::GetPriorRecord() {
    CheckBiDirectional();
    if (FRecordCount > 0) SetCurrentRecord(0);
    bool Result = GetRecord(FBuffers[FRecordCount], gmPrior, true) == grOK;
    if (Result) {
        if (FRecordCount == 0) {
            ActivateBuffers();
        } else {
            // The record just read moves to the front. When the ring is full, the active index
            // stays where it is, so it now names the record just read.
            MoveBuffer(FRecordCount, 0);
            if (FRecordCount < FBufferCount) {
                ++FRecordCount;
                ++FActiveRecord;
            }
        }
        FCurrentRecord = 0;
    } else {
        CursorPosChanged();
    }
    return Result;
}

int TDataSet::GetNextRecords() {
    int Result = 0;
    while (FRecordCount < FBufferCount && GetNextRecord()) ++Result;
    return Result;
}

int TDataSet::GetPriorRecords() {
    int Result = 0;
    while (FRecordCount < FBufferCount && GetPriorRecord()) ++Result;
    return Result;
}

void TDataSet::Resync(TResyncMode Mode) {
    if (FIsUniDirectional) return;
    // In exact mode the record at the cursor must exist; otherwise the current, next and prior
    // records are tried in turn, and when none exists the ring is emptied.
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(FBuffers[FRecordCount], gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
    } else if (GetRecord(FBuffers[FRecordCount], gmCurrent, false) != grOK &&
               GetRecord(FBuffers[FRecordCount], gmNext, false) != grOK &&
               GetRecord(FBuffers[FRecordCount], gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // This is how many records to keep before the active one. Centred mode uses (BufferCount-1)/2,
    // which is 2 for 5 buffers; otherwise the old active position is kept.
    int Count = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
    // The record just read moves from the spare slot to the front and is, for now, the only
    // buffered record.
    MoveBuffer(FRecordCount, 0);
    ActivateBuffers();
    try {
        while (Count > 0 && GetPriorRecord()) --Count;
        GetNextRecords();
        GetPriorRecords();
    } catch (...) {
        DataEvent(deDataSetChange, 0);
        throw;
    }
    DataEvent(deDataSetChange, 0);
}

// ---------------------------------------------------------------------------
// Navigation
// ---------------------------------------------------------------------------

void TDataSet::First() { ScrollToEnd(false); }

void TDataSet::Last() {
    CheckBiDirectional();
    ScrollToEnd(true);
}

void TDataSet::ScrollToEnd(bool ToLast) {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    // The end flag is set after filling, because ActivateBuffers clears it while the records are
    // read.
    bool& AtEnd = ToLast ? FEOF : FBOF;
    try {
        if (ToLast) {
            InternalLast();
            GetPriorRecord();
            GetPriorRecords();
        } else {
            InternalFirst();
            GetNextRecord();
            GetNextRecords();
        }
    } catch (...) {
        AtEnd = true;
        DataEvent(deDataSetChange, 0);
        throw;
    }
    AtEnd = true;
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Next() {
    // With a block read size set, Next reads through BlockReadNext and does not scroll the ring.
    if (FBlockReadSize > 0)
        BlockReadNext();
    else
        MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int Distance) {
    CheckBrowseMode();
    int Result = 0;
    DoBeforeScroll();
    // BeforeScroll fires even when already at the end; AfterScroll fires only if the movement was
    // attempted.
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        FBOF = false;
        FEOF = false;
        // ScrollCount tells the links how far the ring content shifted: -1 for each record taken
        // in at the end of a full ring, and +1 at the front.
        int ScrollCount = 0;
        auto Finish = [&] {
            DataEvent(deDataSetScroll, ScrollCount);
        };
        try {
            while (Distance > 0) {
                if (FActiveRecord < FRecordCount - 1) {
                    ++FActiveRecord;
                } else {
                    int Shift = FRecordCount < FBufferCount ? 0 : 1;
                    if (GetNextRecord()) {
                        ScrollCount -= Shift;
                        if (FActiveRecord < FRecordCount - 1) ++FActiveRecord;
                    } else {
                        FEOF = true;
                        break;
                    }
                }
                --Distance;
                // Result counts the moves actually made, positive forward and negative backward,
                // and falls short when an end is reached.
                ++Result;
            }
            while (Distance < 0) {
                if (FActiveRecord > 0) {
                    --FActiveRecord;
                } else {
                    int Shift = FRecordCount < FBufferCount ? 0 : 1;
                    if (GetPriorRecord()) {
                        ScrollCount += Shift;
                        if (FActiveRecord > 0) --FActiveRecord;
                    } else {
                        FBOF = true;
                        break;
                    }
                }
                ++Distance;
                --Result;
            }
        } catch (...) {
            Finish();
            throw;
        }
        Finish();
        DoAfterScroll();
    }
    return Result;
}

void TDataSet::Refresh() {
    DoBeforeRefresh();
    CheckBrowseMode();
    // BeforeRefresh fires before any pending edit is posted; the cursor is then synced so that
    // Resync rereads around the active record.
    UpdateCursorPos();
    InternalRefresh();
    Resync(TResyncMode{});
    DoAfterRefresh();
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& ErrorEvent) {
    for (;;) {
        try {
            // Each attempt resyncs the cursor first. daFail rethrows the original error, daAbort
            // raises a silent Abort, and any other action runs the operation again.
            UpdateCursorPos();
            (this->*Operation)();
            return;
        } catch (EDatabaseError& E) {
            TDataAction Action = daFail;
            if (ErrorEvent) ErrorEvent(this, E, Action);
            if (Action == daFail) throw;
            if (Action == daAbort) Abort();
            // daRetry: run the operation again
        }
    }
}

void TDataSet::Edit() {
    if (FState == dsEdit || FState == dsInsert) return;
    // On an empty data set, Edit turns into Insert.
    if (FRecordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeEdit();
    CheckOperation(&TDataSet::InternalEdit, OnEditError);
    // Calculated fields are refreshed before the state shows dsEdit.
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
    SetState(dsInsert);
    try {
        // When OnNewRecord raises, the insert is undone: the data set returns to browse and
        // rereads its records.
        DoOnNewRecord();
    } catch (...) {
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync(TResyncMode{});
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels an untouched
    // new record rather than posting it.
    FModified = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() {
    BeginInsertAppend();
    // The current bookmark is taken before the buffers move and is stored in the new buffer as its
    // insert position.
    TBookmark OldCurrent = Bookmark();
    // The spare buffer slides into the active slot and pushes the following records down.
    MoveBuffer(FRecordCount, FActiveRecord);
    TRecordBuffer Buffer = ActiveBuffer();
    InitRecord(Buffer);
    if (FRecordCount == 0)
        SetBookmarkFlag(Buffer, bfBOF);
    else
        SetBookmarkData(Buffer, OldCurrent.empty() ? nullptr : OldCurrent.data());
    // When the ring is full, the count stays and the last record falls out into the spare slot.
    if (FRecordCount < FBufferCount) ++FRecordCount;
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::Append() {
    BeginInsertAppend();
    // The new record sits alone in slot 0, flagged bfEOF, so GetPriorRecords starts from
    // InternalLast and fills the earlier records in before it.
    ClearBuffers();
    TRecordBuffer Buffer = FBuffers[0];
    InitRecord(Buffer);
    SetBookmarkFlag(Buffer, bfEOF);
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
    InternalInsert();
    EndInsertAppend();
}

void TDataSet::CheckRequiredFields() {
    for (TField* F : FFields) {
        // Only required data fields that are null and not read-only raise.
        if (F->Required() && !F->ReadOnly() && F->FieldKind() == fkData && F->IsNull()) {
            F->FocusControl();
            DatabaseError(Format(SFieldRequired, {F->DisplayName()}), this);
        }
    }
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::Post() {
    UpdateRecord();
    // UpdateRecord has already raised outside an edit mode; dsSetKey gets past it and stops here
    // without posting.
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    CheckOperation(&TDataSet::InternalPost, OnPostError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    DoAfterPost();
}

void TDataSet::Cancel() {
    if (FState != dsEdit && FState != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    // The scroll events fire only when an insert is cancelled.
    const bool DoScrollEvents = FState == dsInsert;
    if (DoScrollEvents) DoBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    DoAfterCancel();
    if (DoScrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // In dsInsert, Delete cancels the new record. In dsSetKey it calls Cancel, which does nothing
    // there.
    if (FState == dsInsert || FState == dsSetKey) {
        Cancel();
        return;
    }
    if (FRecordCount == 0) DatabaseError(SDataSetEmpty, this);
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(TResyncMode{});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (FState) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        // A modified record is posted and an untouched one is cancelled.
        if (FModified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::UpdateRecord() {
    if (!IsEditMode(FState)) DatabaseError(SNotEditing, this);
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
    if (!IsEditMode(FState)) DatabaseError(SNotEditing, this);
    DataEvent(deCheckBrowseMode, 0);
    InternalInitRecord(ActiveBuffer());
    if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
    DataEvent(deRecordChange, 0);
}

void TDataSet::SetFields(const std::vector<Variant>& Values) {
    const int N = std::min(static_cast<int>(Values.size()), FieldCount());
    for (int I = 0; I < N; ++I) {
        TField* F = FFields[I];
        // Empty variants leave their fields as they are, and values past the field count are
        // ignored.
        if (!VIsEmpty(Values[I])) F->SetAsVariant(Values[I]);
    }
}

void TDataSet::InsertRecord(const std::vector<Variant>& Values) {
    Insert();
    try {
        SetFields(Values);
        Post();
    } catch (...) {
        // A failed SetFields or Post cancels the insert before rethrowing.
        Cancel();
        throw;
    }
}

void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
    Append();
    try {
        SetFields(Values);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
    SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::InternalInitRecord(TRecordBuffer Buffer) { (void)Buffer; }

void TDataSet::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
    (void)Buffer;
    (void)Append;
    DatabaseError(SCapabilityNotSupported, this);
}

void TDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
    // The bookmark of the buffer names the record.
    std::string Data(static_cast<std::size_t>(FBookmarkSize), '\0');
    // A data set with a bookmark size of 0 passes an empty bookmark.
    if (FBookmarkSize > 0) GetBookmarkData(Buffer, Data.data());
    InternalGotoBookmark(Data.data());
}

void TDataSet::InternalGotoBookmark(const void* Bookmark) { (void)Bookmark; }

void TDataSet::InternalHandleException() {}

TUpdateStatus TDataSet::UpdateStatus() const {
    return FState == dsInsert ? usInserted : usUnmodified;
}

// ---------------------------------------------------------------------------
// Calculated fields
// ---------------------------------------------------------------------------

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
    if (FCalcFieldsSize > 0 || FInternalCalcFields) {
        TDataSetState SaveState = FState;
        // The state is switched without SetState, so no event is sent and FModified is kept; the
        // old state is restored even when the calculation raises.
        FState = dsCalcFields;
        try {
            CalculateFields(Buffer);
        } catch (...) {
            FState = SaveState;
            throw;
        }
        FState = SaveState;
    }
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
    FCalcBuffer = Buffer;
    // In dsInternalCalc, only OnCalcFields runs; calculated values are not cleared and lookups are
    // not recomputed.
    if (FState != dsInternalCalc) {
        ClearCalcFields(FCalcBuffer);
        for (TField* F : FFields)
            if (F->FieldKind() == fkLookup) F->CalcLookupValue();
    }
    DoOnCalcFields();
}

void TDataSet::UpdateCalcFields() {
    if (FState != dsSetKey && FAutoCalcFields && (FCalcFieldsSize > 0 || FInternalCalcFields) &&
        !FBuffers.empty())
        GetCalcFields(ActiveBuffer());
}

// ---------------------------------------------------------------------------
// Field data
// ---------------------------------------------------------------------------

bool TDataSet::GetFieldData(TField* Field, void* Buffer) {
    (void)Field;
    (void)Buffer;
    return false;
}

bool TDataSet::GetFieldData(TField* Field, void* Buffer, bool NativeFormat) {
    // A native or null buffer is passed straight on. Otherwise the native value is read into a
    // temporary buffer of DataSize bytes (at least 1) and converted.
    if (NativeFormat) return GetFieldData(Field, Buffer);
    if (!Buffer) return GetFieldData(Field, nullptr);
    std::vector<char> Temp(static_cast<std::size_t>(std::max(Field->DataSize(), 1)));
    bool Result = GetFieldData(Field, Temp.data());
    if (Result) DataConvert(Field, Temp.data(), Buffer, false);
    return Result;
}

void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
    (void)Field;
    (void)Buffer;
}

void TDataSet::SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) {
    if (NativeFormat || !Buffer) {
        SetFieldData(Field, Buffer);
        return;
    }
    std::vector<char> Temp(static_cast<std::size_t>(std::max(Field->DataSize(), 1)));
    DataConvert(Field, Buffer, Temp.data(), true);
    SetFieldData(Field, Temp.data());
}

void TDataSet::DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) {
    switch (Field->DataType()) {
    // For ftBCD, the native form is the 34-byte TBcd and the other form is Currency's raw Int64; a
    // BCD outside Currency's range raises SFieldOutOfRange.
    case ftBCD:
        if (ToNative) {
            Currency C;
            std::memcpy(&C.Value, Source, sizeof C.Value);
            TBcd B = CurrToBcd(C);
            std::memcpy(Dest, &B, BcdSize);
        } else {
            TBcd B;
            std::memcpy(&B, Source, BcdSize);
            Currency C;
            if (!TryBcdToCurr(B, C)) DatabaseError(Format(SFieldOutOfRange, {Field->DisplayName()}), this);
            std::memcpy(Dest, &C.Value, sizeof C.Value);
        }
        break;
    default:
        // Every other type is copied byte for byte over DataSize.
        std::memcpy(Dest, Source, static_cast<std::size_t>(Field->DataSize()));
        break;
    }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    (void)Field;
    (void)Mode;
    DatabaseError(SCapabilityNotSupported, this);
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F) DatabaseError(Format(SFieldNotFound, {FieldName}), const_cast<TDataSet*>(this));
    return F;
}

TField* TDataSet::FindField(const std::string& FieldName) const {
    TField* F = FFields.FindField(FieldName);
    // Aggregate fields are searched after the ordinary ones.
    if (!F) F = FAggFields.FindField(FieldName);
    return F;
}

void TDataSet::GetFieldList(std::vector<TField*>& List, const std::string& FieldNames) const {
    // Names are appended in order, and the first unknown name raises with the earlier fields
    // already in List.
    for (const std::string& Name : SplitNames(FieldNames)) List.push_back(FieldByName(Name));
}

std::vector<std::string> TDataSet::GetFieldNames() const {
    std::vector<std::string> Names;
    // When no fields exist, the names come from the field definitions.
    if (FFields.Count() > 0) {
        for (TField* F : FFields) Names.push_back(F->FieldName());
    } else {
        for (int I = 0; I < FFieldDefs.Count(); ++I) Names.push_back(FFieldDefs[I]->Name());
    }
    return Names;
}

Variant TDataSet::FieldValues(const std::string& FieldName) const {
    // A name list separated by semicolons returns an array variant of the values, in the same
    // order.
    if (FieldName.find(';') == std::string::npos) return FieldByName(FieldName)->AsVariant();
    std::vector<TField*> List;
    GetFieldList(List, FieldName);
    std::vector<Variant> Values;
    for (TField* F : List) Values.push_back(F->AsVariant());
    return VArrayOf(Values);
}

void TDataSet::SetFieldValues(const std::string& FieldName, const Variant& Value) {
    if (FieldName.find(';') == std::string::npos) {
        FieldByName(FieldName)->SetAsVariant(Value);
        return;
    }
    std::vector<TField*> List;
    GetFieldList(List, FieldName);
    for (std::size_t I = 0; I < List.size(); ++I) List[I]->SetAsVariant(VArrayItem(Value, static_cast<int>(I)));
}

// ---------------------------------------------------------------------------
// Bookmarks
// ---------------------------------------------------------------------------

bool TDataSet::BookmarkAvailable() const {
    return (FState == dsBrowse || FState == dsEdit || FState == dsInsert) && !IsEmpty() &&
           const_cast<TDataSet*>(this)->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

TBookmark TDataSet::Bookmark() const {
    // The bookmark is empty when no current record is available or the bookmark size is not
    // positive.
    if (!BookmarkAvailable() || FBookmarkSize <= 0) return TBookmark();
    TBookmark Result(static_cast<std::size_t>(FBookmarkSize), '\0');
    const_cast<TDataSet*>(this)->GetBookmarkData(ActiveBuffer(), Result.data());
    return Result;
}

void TDataSet::GotoBookmark(const TBookmark& Value) {
    // An empty bookmark is ignored without events.
    if (Value.empty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(Value.data());
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& Value) {
    (void)Value;
    return false;
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
    (void)Bookmark1;
    (void)Bookmark2;
    return 0;
}

void TDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
    (void)Buffer;
    (void)Data;
}

void TDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
    (void)Buffer;
    (void)Data;
}

TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
    (void)Buffer;
    // The base class treats every buffer as a current record.
    return bfCurrent;
}

void TDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
    (void)Buffer;
    (void)Value;
}

// ---------------------------------------------------------------------------
// Controls and data events
// ---------------------------------------------------------------------------

void TDataSet::DisableControls() {
    // Calls nest; the first one records the state to compare against when controls are enabled
    // again.
    if (FDisableCount == 0) {
        FDisableState = FState;
        FEnableEvent = deDataSetChange;
    }
    ++FDisableCount;
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    --FDisableCount;
    if (FDisableCount == 0) {
        // A state change made while disabled is reported once. Unless the data set was inactive
        // before or is inactive now, the folded data event follows.
        if (FDisableState != FState) DataEvent(deUpdateState, 0);
        if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
    }
}

void TDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
    switch (Event) {
    case deFieldChange: {
        auto* Field = reinterpret_cast<TField*>(Info);
        // Only data and internal-calc fields mark the record as modified.
        if (Field && (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc)) FModified = true;
        UpdateCalcFields();
        break;
    }
    case deFieldListChange:
        break;
    case dePropertyChange:
        FFieldDefs.SetUpdated(false);
        break;
    case deDataSetChange:
    case deDataSetScroll:
        // Nested data sets follow their parent's record.
        for (TField* F : FFields)
            if (auto* DF = dynamic_cast<TDataSetField*>(F))
                if (DF->NestedDataSet() && DF->NestedDataSet()->Active())
                    DF->NestedDataSet()->DataEvent(deParentScroll, 0);
        break;
    default:
        break;
    }
    if (FDisableCount == 0 && FState != dsBlockRead) {
        // A copy is walked, so handlers may add or remove sources during the dispatch.
        std::vector<TDataSource*> Sources = FDataSources;
        for (TDataSource* Source : Sources) Source->DataEvent(Event, Info);
    } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
        FEnableEvent = deLayoutChange;
    } else if (FEnableEvent != deLayoutChange) {
        FEnableEvent = deDataSetChange;
    }
    // The field's Change runs after the sources are told, even while controls are disabled.
    if (Event == deFieldChange && Info) reinterpret_cast<TField*>(Info)->Change();
}

void TDataSet::AddDataSource(TDataSource* DataSource) {
    FDataSources.push_back(DataSource);
    UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* DataSource) {
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), DataSource), FDataSources.end());
    if (!ComponentState().Contains(csDestroying)) UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* ADataSource) const {
    // Walk up the chain of master sources; a chain of more data sets than
    // exist in any program is a loop that does not pass through this one.
    for (int Guard = 0; ADataSource && Guard < 10000; ++Guard) {
        TDataSet* DS = ADataSource->DataSet();
        if (!DS) break;
        if (DS == this) return true;
        // A nested data set whose parent field belongs to this data set also counts as linked.
        if (DS->DataSetField() && DS->DataSetField()->DataSet() == this) return true;
        ADataSource = DS->DataSource();
    }
    return false;
}

void TDataSet::SetDataSetField(TDataSetField* Value) {
    if (Value == FDataSetField) return;
    // The field can be changed only while the data set is closed. A field already tied to another
    // data set takes that data set's link away, so the tie stays one to one.
    CheckInactive();
    if (FDataSetField) FDataSetField->FNestedDataSet = nullptr;
    FDataSetField = Value;
    if (Value) {
        if (Value->FNestedDataSet && Value->FNestedDataSet != this) Value->FNestedDataSet->FDataSetField = nullptr;
        Value->FNestedDataSet = this;
    }
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == FDataSetField) FDataSetField = nullptr;
    }
}

void TDataSet::SetBlockReadSize(int Value) {
    if (Value > 0) {
        CheckActive();
        // Pending edits are settled before entering dsBlockRead.
        if (FState != dsBlockRead) {
            CheckBrowseMode();
            SetState(dsBlockRead);
        }
    } else if (FState == dsBlockRead) {
        SetState(dsBrowse);
        // Leaving block reading rereads the ring around the cursor only when blocks were being
        // read.
        if (FBlockReadSize > 0 && FBuffers.size() > 0) {
            UpdateCursorPos();
            Resync(TResyncMode{});
        }
    }
    FBlockReadSize = Value > 0 ? Value : 0;
}

// ---------------------------------------------------------------------------
// Searching and filtering
// ---------------------------------------------------------------------------

bool TDataSet::MatchesKey(const std::vector<TField*>& Fields, const Variant& KeyValues, TLocateOptions Options) {
    for (std::size_t I = 0; I < Fields.size(); ++I) {
        TField* F = Fields[I];
        // A single field with a scalar key uses that key. An array key gives element I, and
        // several fields with a scalar key reuse the same scalar for each field.
        Variant Key = (Fields.size() == 1 && !VIsArray(KeyValues)) ? KeyValues
                      : VIsArray(KeyValues)                       ? VArrayItem(KeyValues, static_cast<int>(I))
                                                                   : KeyValues;
        // A null key matches only a null field.
        if (VIsNull(Key)) {
            if (!F->IsNull()) return false;
            continue;
        }
        if (F->IsNull()) return false;
        const TFieldType T = F->DataType();
        if (T == ftString || T == ftFixedChar || T == ftWideString || T == ftMemo || T == ftFmtMemo) {
            std::string Text = F->AsString();
            std::string KeyText = VToStr(Key);
            if (Options.Contains(loCaseInsensitive)) {
                Text = AnsiUpperCase(Text);
                KeyText = AnsiUpperCase(KeyText);
            }
            // A partial key must be a prefix. Otherwise trailing blanks are ignored, so "ABC  "
            // matches "ABC".
            if (Options.Contains(loPartialKey)) {
                if (Text.compare(0, KeyText.size(), KeyText) != 0) return false;
            } else if (TrimRight(Text) != TrimRight(KeyText)) {
                return false;
            }
        } else if (!VSame(F->AsVariant(), Key)) {
            return false;
        }
    }
    return true;
}

bool TDataSet::LocateRecord(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                            bool SyncCursor, Variant* Values, const std::string& ResultFields) {
    std::vector<TField*> Fields;
    // Field names are resolved before the emptiness check, so an unknown name raises even on an
    // empty data set.
    GetFieldList(Fields, KeyFields);
    if (IsEmpty()) return false;
    TBookmark Saved = Bookmark();
    bool Found = false;
    // Controls are disabled and scroll events silenced while the records are scanned from the
    // first.
    DisableControls();
    ++FSilentScroll;
    try {
        First();
        while (!Eof()) {
            if (MatchesKey(Fields, KeyValues, Options)) {
                Found = true;
                break;
            }
            Next();
        }
        if (Found && Values) *Values = FieldValues(ResultFields);
        // When the record is not found or SyncCursor is false, the target is the saved record. An
        // empty saved bookmark leaves the cursor where the scan stopped.
        TBookmark Target = (Found && SyncCursor) ? Bookmark() : Saved;
        if (!Target.empty()) {
            InternalGotoBookmark(Target.data());
            Resync(TResyncMode{rmExact, rmCenter});
        }
    } catch (...) {
        --FSilentScroll;
        EnableControls();
        throw;
    }
    --FSilentScroll;
    EnableControls();
    return Found;
}

bool TDataSet::Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    DoBeforeScroll();
    bool Found = LocateRecord(KeyFields, KeyValues, Options, true, nullptr, std::string());
    if (Found) DoAfterScroll();
    return Found;
}

Variant TDataSet::Lookup(const std::string& KeyFields, const Variant& KeyValues, const std::string& ResultFields) {
    CheckBrowseMode();
    // The result is Null when no record matches.
    Variant Result = VNull();
    LocateRecord(KeyFields, KeyValues, TLocateOptions{}, false, &Result, ResultFields);
    return Result;
}

bool TDataSet::FindRecord(bool Restart, bool GoForward) {
    // Records that a filter rejects never reach the buffers, so every record reached is a find.
    if (Restart) {
        if (GoForward) First(); else Last();
        return !IsEmpty();
    }
    // A find succeeds when the cursor moved at least one record.
    return MoveBy(GoForward ? 1 : -1) != 0;
}

bool TDataSet::FindFirst() { return FFound = FindRecord(true, true); }
bool TDataSet::FindLast() { return FFound = FindRecord(true, false); }
bool TDataSet::FindNext() { return FFound = FindRecord(false, true); }
bool TDataSet::FindPrior() { return FFound = FindRecord(false, false); }

void TDataSet::SetFiltered(bool Value) {
    if (FFiltered == Value) return;
    FFiltered = Value;
    if (Active()) {
        CheckBrowseMode();
        // Changing the filter state reopens at the first record after any pending edit is settled.
        First();
    }
}

void TDataSet::SetFilterText(const std::string& Value) {
    if (FFilterText == Value) return;
    FFilterText = Value;
    if (Active() && FFiltered) {
        CheckBrowseMode();
        First();
    }
}

// ---------------------------------------------------------------------------
// Provider support
// ---------------------------------------------------------------------------

void TDataSet::PSEndTransaction(bool Commit) { (void)Commit; }
void TDataSet::PSExecute() { DatabaseError(SCapabilityNotSupported, this); }
int TDataSet::PSExecuteStatement(const std::string& ASQL, TParams* AParams, TDataSet** ResultSet) {
    (void)ASQL;
    (void)AParams;
    if (ResultSet) *ResultSet = nullptr;
    DatabaseError(SCapabilityNotSupported, this);
}
const TIndexDef* TDataSet::PSGetDefaultOrder() { return nullptr; }
std::unique_ptr<TIndexDefs> TDataSet::PSGetIndexDefs(TIndexOptions IndexTypes) {
    auto Result = std::make_unique<TIndexDefs>(this);
    for (int I = 0; I < FIndexDefs.Count(); ++I) {
        TIndexDef* D = FIndexDefs[I];
        // An empty IndexTypes takes every index; otherwise an index is kept when it shares any
        // option with IndexTypes.
        if (IndexTypes.Empty() || !(D->Options() * IndexTypes).Empty()) Result->AddIndexDef()->Assign(D);
    }
    return Result;
}
std::string TDataSet::PSGetKeyFields() {
    std::string Result;
    for (TField* F : FFields)
        if (F->ProviderFlags().Contains(pfInKey)) {
            // Key field names are joined with ';' in field order.
            if (!Result.empty()) Result += ';';
            Result += F->FieldName();
        }
    return Result;
}
TParams* TDataSet::PSGetParams() { return nullptr; }
std::string TDataSet::PSGetQuoteChar() { return "\""; }
std::string TDataSet::PSGetTableName() { return std::string(); }
std::unique_ptr<EUpdateError> TDataSet::PSGetUpdateException(const Exception& E, EUpdateError* Prev) {
    // Only the previous error's code is carried into the new error.
    int PrevError = Prev ? Prev->ErrorCode : 0;
    return std::make_unique<EUpdateError>(E.Message(), std::string(), 0, PrevError);
}
bool TDataSet::PSInTransaction() { return false; }
bool TDataSet::PSIsSQLBased() { return false; }
bool TDataSet::PSIsSQLSupported() { return false; }
void TDataSet::PSReset() {}
void TDataSet::PSSetCommandText(const std::string& CommandText) { (void)CommandText; }
void TDataSet::PSSetParams(TParams* AParams) { (void)AParams; }
void TDataSet::PSStartTransaction() {}
bool TDataSet::PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
    (void)UpdateKind;
    (void)Delta;
    return false;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

#define DB_FIRE(Event) \
    do {               \
        if (Event) Event(this); \
    } while (0)

void TDataSet::DoAfterCancel() { DB_FIRE(AfterCancel); }
void TDataSet::DoAfterClose() { DB_FIRE(AfterClose); }
void TDataSet::DoAfterDelete() { DB_FIRE(AfterDelete); }
void TDataSet::DoAfterEdit() { DB_FIRE(AfterEdit); }
void TDataSet::DoAfterInsert() { DB_FIRE(AfterInsert); }
void TDataSet::DoAfterOpen() { DB_FIRE(AfterOpen); }
void TDataSet::DoAfterPost() { DB_FIRE(AfterPost); }
void TDataSet::DoAfterRefresh() { DB_FIRE(AfterRefresh); }
void TDataSet::DoAfterScroll() {
    // AfterScroll and BeforeScroll are suppressed while FSilentScroll is nonzero, as during
    // LocateRecord.
    if (FSilentScroll == 0) DB_FIRE(AfterScroll);
}
void TDataSet::DoBeforeCancel() { DB_FIRE(BeforeCancel); }
void TDataSet::DoBeforeClose() { DB_FIRE(BeforeClose); }
void TDataSet::DoBeforeDelete() { DB_FIRE(BeforeDelete); }
void TDataSet::DoBeforeEdit() { DB_FIRE(BeforeEdit); }
void TDataSet::DoBeforeInsert() { DB_FIRE(BeforeInsert); }
void TDataSet::DoBeforeOpen() { DB_FIRE(BeforeOpen); }
void TDataSet::DoBeforePost() { DB_FIRE(BeforePost); }
void TDataSet::DoBeforeRefresh() { DB_FIRE(BeforeRefresh); }
void TDataSet::DoBeforeScroll() {
    if (FSilentScroll == 0) DB_FIRE(BeforeScroll);
}
void TDataSet::DoOnCalcFields() { DB_FIRE(OnCalcFields); }
void TDataSet::DoOnNewRecord() { DB_FIRE(OnNewRecord); }

#undef DB_FIRE

} // namespace db
