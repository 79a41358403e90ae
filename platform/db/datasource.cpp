// db/datasource.cpp — TDataSource and the data links.
#include "db/datasource.h"

#include <algorithm>

#include "db/dataset.h"
#include "db/dbconsts.h"
#include "rtl/sysutils.h"

namespace db {

using namespace rtl;

// ---------------------------------------------------------------------------
// TDataSource
// ---------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying comes first so that the SetState calls reached below skip OnStateChange and
// OnDataChange, and RemoveDataLink skips UpdateBufferCount. The handlers are also cleared before
// anything is detached.
TDataSource::~TDataSource() {
    Destroying();
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    // Detaching the data set drops the state to dsInactive, so every link gets deUpdateState. Each
    // link's SetDataSource(nullptr) then reaches RemoveDataLink, which erases it from FDataLinks;
    // that shrinking is what ends the loop below.
    SetDataSet(nullptr);
    while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    // Refuses a data set whose chain of master sources already reaches this source, since
    // following it would close a loop.
    if (Value && IsLinkedTo(Value)) DatabaseError(SCircularDataLink, this);
    // The old data set drops this source and the free notification before the pointer changes.
    if (FDataSet) {
        FDataSet->RemoveDataSource(this);
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = Value;
    if (Value) {
        Value->AddDataSource(this);
        FreeNotification(Value);
    }
    // The state is recomputed from the new data set; nullptr or a closed set gives dsInactive, and
    // the links hear of any change.
    UpdateState();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // When the data set component is freed, the pointer is dropped through the normal detach path.
    if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

void TDataSource::SetEnabled(bool Value) {
    FEnabled = Value;
    UpdateState();
}

void TDataSource::Edit() {
    // AutoEdit only starts editing from dsBrowse. FState can only be dsBrowse when FDataSet is
    // set, because UpdateState yields dsInactive without one.
    if (FAutoEdit && FState == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const {
    // Up from ADataSet through the master sources: reaching this source is a loop.
    for (int Guard = 0; ADataSet && Guard < 10000; ++Guard) {
        TDataSource* Source = ADataSet->DataSource();
        if (!Source) break;
        if (Source == this) return true;
        ADataSet = Source->DataSet();
    }
    return false;
}

void TDataSource::AddDataLink(TDataLink* DataLink) {
    FDataLinks.push_back(DataLink);
    DataLink->FDataSource = this;
    // The data set recomputes its ring size with the new link counted.
    if (FDataSet) FDataSet->UpdateBufferCount();
    // The link takes this source's state at once, so it becomes active if the data set is already
    // open.
    DataLink->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* DataLink) {
    DataLink->FDataSource = nullptr;
    FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), DataLink), FDataLinks.end());
    DataLink->UpdateState();
    // Skipped while this source is being destroyed, since its data set is detached anyway.
    if (FDataSet && !ComponentState().Contains(csDestroying)) FDataSet->UpdateBufferCount();
}

void TDataSource::NotifyDataLinks(TDataEvent Event, std::intptr_t Info) {
    // A link may leave the list while it is told; walk a copy and skip the gone.
    std::vector<TDataLink*> Links = FDataLinks;
    // Links are told newest first. A link removed by an earlier handler is no longer in FDataLinks
    // and is skipped.
    for (auto It = Links.rbegin(); It != Links.rend(); ++It)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), *It) != FDataLinks.end()) (*It)->DataEvent(Event, Info);
}

void TDataSource::DataEvent(TDataEvent Event, std::intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    // While the source is disabled, unattached or its set is closed, no event other than
    // deUpdateState reaches the links or the handlers.
    if (FState == dsInactive) return;
    NotifyDataLinks(Event, Info);
    switch (Event) {
    case deFieldChange:
        if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange) OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::UpdateState() {
    // A disabled source counts as dsInactive whatever its data set's state.
    SetState(FEnabled && FDataSet ? FDataSet->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState Value) {
    if (FState == Value) return;
    TDataSetState Prior = FState;
    FState = Value;
    NotifyDataLinks(deUpdateState, 0);
    if (!ComponentState().Contains(csDestroying)) {
        if (OnStateChange) OnStateChange(this);
        // The first change out of dsInactive also fires OnDataChange, so handlers see the record
        // that just became available.
        if (Prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
    }
}

// ---------------------------------------------------------------------------
// TDataLink
// ---------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Unregistering keeps the source's list free of destroyed links.
    if (FDataSource) FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    // A detail may not follow a source that leads back to itself.
    TDataSet* Detail = GetDetailDataSet();
    // When the link has a detail data set, attaching it to a source already reached from that
    // detail would form a cycle.
    if (Detail && Value && Detail->IsLinkedTo(Value)) DatabaseError(SCircularDataLink, Detail);
    if (FDataSource) FDataSource->RemoveDataLink(this);
    if (Value) Value->AddDataLink(this);
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool Value) {
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    UpdateState();
}

int TDataLink::ActiveRecord() const {
    TDataSet* DS = DataSet();
    // In dsSetKey a link sees a single record at index 0.
    if (!DS || FDataSource->State() == dsSetKey) return 0;
    // The index is relative to the link's window: with FActiveRecord 5 and FFirstRecord 3 the link
    // sees 2.
    return DS->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int Value) {
    TDataSet* DS = DataSet();
    if (DS && FDataSource->State() != dsSetKey) DS->FActiveRecord = Value + FFirstRecord;
}

void TDataLink::SetBufferCount(int Value) {
    // A link always asks for at least one buffer.
    if (Value < 1) Value = 1;
    if (FBufferCount == Value) return;
    FBufferCount = Value;
    // Only an active link resizes the data set's ring and re-clamps its window.
    if (FActive) {
        DataSet()->UpdateBufferCount();
        UpdateRange();
    }
}

int TDataLink::RecordCount() const {
    TDataSet* DS = DataSet();
    if (!DS || FDataSource->State() == dsSetKey) return 1;
    int Result = DS->FRecordCount;
    // Capped at the link's window: with 10 buffered records and FBufferCount 4 the result is 4.
    if (Result > FBufferCount) Result = FBufferCount;
    return Result;
}

bool TDataLink::Edit() {
    if (!FReadOnly && FDataSource) FDataSource->Edit();
    // FEditing only turns true through UpdateState once the source reaches an edit state, so a
    // read-only link always returns false.
    return FEditing;
}

void TDataLink::UpdateRecord() {
    // FUpdating keeps DataEvent from calling RecordChanged while UpdateData writes values. It is
    // reset on both the normal and the exception path.
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        FUpdating = false;
        throw;
    }
    FUpdating = false;
}

void TDataLink::UpdateRange() {
    TDataSet* DS = DataSet();
    if (!DS) return;
    // The window is clamped so that it holds the active record and fits inside the ring. For
    // example, with active 6, link buffers 4 and ring 10: Min is 3 and Max is min(6, 6) = 6, so a
    // FFirstRecord of 0 becomes 3.
    int Min = DS->FActiveRecord - FBufferCount + 1;
    if (Min < 0) Min = 0;
    int Max = DS->FBufferCount - FBufferCount;
    if (Max < 0) Max = 0;
    if (Max > DS->FActiveRecord) Max = DS->FActiveRecord;
    if (FFirstRecord < Min) FFirstRecord = Min;
    if (FFirstRecord > Max) FFirstRecord = Max;
}

void TDataLink::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    // An inactive link's window restarts at 0.
    if (Value)
        UpdateRange();
    else
        FFirstRecord = 0;
    ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
    if (FEditing == Value) return;
    FEditing = Value;
    EditingChanged();
}

void TDataLink::UpdateState() {
    SetActive(FDataSource && FDataSource->State() != dsInactive);
    // Editing requires the source to be in dsEdit, dsInsert or dsSetKey, and the link must not be
    // read-only.
    SetEditing(FDataSource && IsEditMode(FDataSource->State()) && !FReadOnly);
}

void TDataLink::DataEvent(TDataEvent Event, std::intptr_t Info) {
    if (Event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!FActive) return;
    switch (Event) {
    case deFieldChange:
    case deRecordChange:
        if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        int Count = 0;
        if (FDataSource->State() != dsSetKey) {
            int Active = DataSet()->FActiveRecord;
            // For a scroll, Info shifts the window first, and then the window moves just enough to
            // hold the active record. For example, with FFirstRecord 2, Info -1, 3 buffers and
            // active 5: First is 1 and Last is 3, so Count is 2 and FFirstRecord becomes 3.
            int First = FFirstRecord + static_cast<int>(Event == deDataSetScroll ? Info : 0);
            int Last = First + FBufferCount - 1;
            if (Active > Last)
                Count = Active - Last;
            else if (Active < First)
                Count = Active - First;
            FFirstRecord = First + Count;
        }
        if (Event == deDataSetChange)
            DataSetChanged();
        else if (Event == deDataSetScroll)
            DataSetScrolled(Count);
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField*>(Info));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// TMasterDataLink
// ---------------------------------------------------------------------------

TMasterDataLink::TMasterDataLink(TDataSet* ADataSet) : FDataSet(ADataSet) {}

void TMasterDataLink::SetFieldNames(const std::string& Value) {
    if (FFieldNames == Value) return;
    FFieldNames = Value;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
    FFields.clear();
    if (Active()) {
        try {
            // GetFieldList raises when a name does not exist; the partial list is cleared before
            // the exception passes on.
            DataSet()->GetFieldList(FFields, FFieldNames);
        } catch (...) {
            FFields.clear();
            throw;
        }
    }
    // The detail hears nothing unless it is open and not being destroyed. It gets OnMasterChange
    // when there are master fields to follow, and OnMasterDisable otherwise.
    if (FDataSet && FDataSet->Active() && !FDataSet->ComponentState().Contains(csDestroying)) {
        if (Active() && !FFields.empty()) {
            if (OnMasterChange) OnMasterChange(this);
        } else if (OnMasterDisable) {
            OnMasterDisable(this);
        }
    }
}

void TMasterDataLink::CheckBrowseMode() {
    if (FDataSet && FDataSet->Active()) FDataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* Field) {
    // A null Field (the whole record changed) or any of the master fields triggers OnMasterChange,
    // except in dsSetKey.
    if (DataSource()->State() != dsSetKey && FDataSet && FDataSet->Active() && !FFields.empty() &&
        (!Field || std::find(FFields.begin(), FFields.end(), Field) != FFields.end()) && OnMasterChange)
        OnMasterChange(this);
}

} // namespace db
