// dataset/nesteddataset.cpp — the nested data set.
#include "dataset/nesteddataset.h"

#include "core/exceptions.h"
#include "core/texts.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

// Stored definitions let each save carry its columns to the parent's field, and EmptyOnClose is
// switched on for every nested set.
TCTNestedDataSet::TCTNestedDataSet(TComponent* AOwner) : TCTBaseClientDataSet(AOwner) {
    SetStoreDefs(true);
    SetEmptyOnClose(true);
}

TCTNestedDataSet::~TCTNestedDataSet() {
    // Close errors are swallowed so that the parent link is still released; otherwise the parent
    // would keep a pointer to a freed detail.
    Destroying();
    try {
        Close();
    } catch (...) {
        // Going anyway.
    }
    LeaveParent();
    // Calls the base setter directly, skipping this class's override and its second LeaveParent.
    if (DataSetField()) TDataSet::SetDataSetField(nullptr);
}

TCTBaseClientDataSet* TCTNestedDataSet::Parent() const {
    // Null both without a data set field and when that field's data set is not a client data set.
    return DataSetField() ? dynamic_cast<TCTBaseClientDataSet*>(DataSetField()->DataSet()) : nullptr;
}

void TCTNestedDataSet::LeaveParent() {
    if (TCTBaseClientDataSet* P = Parent()) P->UnregisterDetail(this);
}

void TCTNestedDataSet::SetDataSetField(TDataSetField* Value) {
    // An unchanged value returns early, so the registration with the parent is kept.
    if (Value == DataSetField()) return;
    LeaveParent();
    TDataSet::SetDataSetField(Value);
}

// A TDataSetField source links this set to the field instead of copying properties.
void TCTNestedDataSet::Assign(TPersistent* Source) {
    if (auto* F = dynamic_cast<TDataSetField*>(Source)) {
        SetDataSetField(F);
        return;
    }
    TCTBaseClientDataSet::Assign(Source);
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

void TCTNestedDataSet::OpenCursor(bool InfoQuery) {
    if (!DataSetField()) RaiseCTDataSetException(SDataSetFieldUndefined, this);
    TCTBaseClientDataSet* P = Parent();
    // When the parent is still closed, the set registers itself, stays in dsOpening and returns
    // without opening.
    if (!InfoQuery && P && !P->Active()) {
        // Opened with the parent: the parent opens its waiting details after its own open.
        P->RegisterDetail(this);
        SetState(dsOpening);
        return;
    }
    // Any earlier dsOpening state is cleared before the load begins.
    SetState(dsInactive);
    LoadFromParent();
    TCTBaseClientDataSet::OpenCursor(InfoQuery);
}

void TCTNestedDataSet::DoAfterOpen() {
    // The after-open and after-scroll events run only once the set is active.
    if (Active()) TCTBaseClientDataSet::DoAfterOpen();
}

void TCTNestedDataSet::DoAfterScroll() {
    if (Active()) TCTBaseClientDataSet::DoAfterScroll();
}

void TCTNestedDataSet::DoBeforeClose() {
    TCTBaseClientDataSet::DoBeforeClose();
    TCTBaseClientDataSet* P = Parent();
    if (!P) return;
    P->UnregisterDetail(this);
    // A parent left editing is posted so that the last values SaveToParent wrote are kept.
    if (P->State() == dsEdit || P->State() == dsInsert) P->Post();
}

// ---------------------------------------------------------------------------
// The parent's records
// ---------------------------------------------------------------------------

void TCTNestedDataSet::LoadFromParent() {
    TCTBaseClientDataSet* P = Parent();
    if (!P) return;
    DisableControls();
    // FLoading makes EditParent and SaveToParent return at once, so loading never writes back into
    // the parent.
    FLoading = true;
    try {
        const TDataSetState S = P->State();
        TMemoryStream* Value = nullptr;
        // The field's value is read only in states where the parent shows a record.
        if (P->Active() && (S == dsBrowse || S == dsEdit || S == dsInsert || (S >= dsCalcFields && S <= dsInternalCalc)))
            Value = P->GetBlobStream(DataSetField());
        if (Value && Value->Size() > 0) {
            Value->SetPosition(0);
            LoadFromStream(Value);
        } else if (Active()) {
            // An empty or unreadable value clears an open set; a closed set is left as it was.
            EmptyTable();
        }
    } catch (...) {
        FLoading = false;
        EnableControls();
        throw;
    }
    FLoading = false;
    EnableControls();
}

void TCTNestedDataSet::SaveToParent() {
    TCTBaseClientDataSet* P = Parent();
    // The parent must be editing or inserting; EditParent normally ensures this before the change.
    if (!P || (P->State() != dsEdit && P->State() != dsInsert)) return;
    TMemoryStream Stream;
    SaveToStream(&Stream);
    Stream.SetPosition(0);
    P->SetBlobFromStream(DataSetField(), &Stream);
    // Sends the field pointer as the event info so the parent's observers see that this field
    // changed.
    P->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(DataSetField()));
}

void TCTNestedDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
    // The parent's new record is loaded before the base class handles the scroll.
    if (Event == deParentScroll) LoadFromParent();
    TCTBaseClientDataSet::DataEvent(Event, Info);
}

void TCTNestedDataSet::RefreshNested() {
    if (Active() && (State() == dsEdit || State() == dsInsert)) Post();
}

// ---------------------------------------------------------------------------
// Changes reach the parent
// ---------------------------------------------------------------------------

// A nested change is kept in the parent's record, which must be editing to take
// it: a browsing parent is put into edit before the change begins, so a post
// here is never silently dropped at the parent's next scroll.
void TCTNestedDataSet::EditParent() {
    TCTBaseClientDataSet* P = Parent();
    if (!P || FLoading) return;
    // A browsing parent enters edit; any other state except insert raises with the parent named.
    if (P->State() == dsBrowse) P->Edit();
    if (P->State() != dsEdit && P->State() != dsInsert) RaiseCTNoModeException(SNotEditing, P);
}

void TCTNestedDataSet::DoBeforeEdit() {
    EditParent();
    TCTBaseClientDataSet::DoBeforeEdit();
}

void TCTNestedDataSet::DoBeforeInsert() {
    EditParent();
    TCTBaseClientDataSet::DoBeforeInsert();
}

void TCTNestedDataSet::DoBeforeDelete() {
    EditParent();
    TCTBaseClientDataSet::DoBeforeDelete();
}

void TCTNestedDataSet::DoAfterPost() {
    TCTBaseClientDataSet::DoAfterPost();
    if (!FLoading) SaveToParent();
}

void TCTNestedDataSet::DoAfterDelete() {
    TCTBaseClientDataSet::DoAfterDelete();
    if (!FLoading) SaveToParent();
}

namespace {
using N = TCTNestedDataSet;
// Exposes DataSetField by name, with its getter and the overriding setter.
const auto PublishedNested = TPublished<N, TCTBaseClientDataSet>("TCTNestedDataSet")
    .Obj("DataSetField", &N::DataSetField, &N::SetDataSetField);
} // namespace

} // namespace tarnix
