// dataset/clientdataset.cpp — the client data set base.
#include "dataset/clientdataset.h"

#include <algorithm>

#include "core/exceptions.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "dataset/updatesql.h"
#include "db/dbtypes.h"
#include "db/fields.h"
#include "db/params.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

// ---------------------------------------------------------------------------
// Client data set base
// ---------------------------------------------------------------------------

TCTBaseClientDataSet::TCTBaseClientDataSet(TComponent* AOwner) : TCTAuditDataSet(AOwner) {
    // Parameters bind by number unless a descendant or the user chooses otherwise.
    FParamBindMode = pbByNumber;
    SetObjectView(true);
}

TCTBaseClientDataSet::~TCTBaseClientDataSet() {
    // The data set is marked as being destroyed before Close, so closing runs in that state.
    Destroying();
    Close();
    // Clearing the update object also removes this data set's free notification from it.
    SetUpdateObject(nullptr);
}

void TCTBaseClientDataSet::FollowMaster(std::function<void()> Changed, std::function<void()> Disabled) {
    // The callbacks are moved into lambdas that drop the TDataLink argument. The master link then
    // calls back into the owning detail's own handlers.
    MasterLink()->OnMasterChange = [Changed = std::move(Changed)](TDataLink*) { Changed(); };
    MasterLink()->OnMasterDisable = [Disabled = std::move(Disabled)](TDataLink*) { Disabled(); };
}

void TCTBaseClientDataSet::CloseDetail() {
    Destroying();
    // Close errors are swallowed, because this runs from a destructor.
    try {
        Close();
    } catch (...) {
    }
    // The master link's handlers are cleared after Close, so later master changes no longer call
    // into this object.
    MasterLink()->OnMasterChange = nullptr;
    MasterLink()->OnMasterDisable = nullptr;
}

void TCTBaseClientDataSet::SetUpdateObject(TCTLibUpdateSQL* Value) {
    if (FUpdateObject == Value) return;
    if (FUpdateObject) FUpdateObject->RemoveFreeNotification(this);
    FUpdateObject = Value;
    if (FUpdateObject) FUpdateObject->FreeNotification(this);
}

void TCTBaseClientDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TCTAuditDataSet::Notification(AComponent, Operation);
    // If the update object is freed elsewhere, the pointer to it is cleared.
    if (Operation == opRemove && AComponent == static_cast<TComponent*>(FUpdateObject)) FUpdateObject = nullptr;
    if (Operation == opRemove) {
        // A freed detail is taken out of the detail list as well.
        auto It = std::find(FDetails.begin(), FDetails.end(), AComponent);
        if (It != FDetails.end()) FDetails.erase(It);
    }
}

int TCTBaseClientDataSet::RegisterDetail(TDataSet* DataSet) {
    FHaveDetails = true;
    auto It = std::find(FDetails.begin(), FDetails.end(), DataSet);
    if (It == FDetails.end()) {
        FDetails.push_back(DataSet);
        DataSet->FreeNotification(this);
        // The result is the 1-based position. Registering a data set a second time returns its
        // existing position, so the first one registered always gets 1.
        return static_cast<int>(FDetails.size());
    }
    return static_cast<int>(It - FDetails.begin()) + 1;
}

void TCTBaseClientDataSet::UnregisterDetail(TDataSet* DataSet) {
    auto It = std::find(FDetails.begin(), FDetails.end(), DataSet);
    if (It != FDetails.end()) FDetails.erase(It);
}

void TCTBaseClientDataSet::OpenDetails() {
    // A detail may unregister itself while it opens: walk a copy.
    const std::vector<TDataSet*> Copy = FDetails;
    for (TDataSet* D : Copy) D->SetActive(true);
}

void TCTBaseClientDataSet::FreeDetails() {
    // Each detail's free notification is removed before the list is emptied.
    for (TDataSet* D : FDetails) D->RemoveFreeNotification(this);
    FDetails.clear();
    FHaveDetails = false;
}

void TCTBaseClientDataSet::DoAfterOpen() {
    TCTAuditDataSet::DoAfterOpen();
    if (Active()) {
        if (FHaveDetails) {
            // The registered details are opened once with this data set and then forgotten:
            // FreeDetails clears the list and FHaveDetails.
            OpenDetails();
            FreeDetails();
        }
        Resync(TResyncMode{});
    }
}

void TCTBaseClientDataSet::DoBeforeEdit() {
    TCTAuditDataSet::DoBeforeEdit();
    // The list is created lazily, then emptied on every edit, so it holds only the values from
    // before the current edit.
    if (!FOldBlobs) FOldBlobs = std::make_unique<TStringList>();
    FOldBlobs->Clear();
    for (int I = 0; I < FieldCount(); ++I) {
        TField* F = Fields()->Fields(I);
        // Only writable fields whose type IsBufferedType accepts are kept, each as text with the
        // field attached as the object.
        if (!IsBufferedType(F->DataType()) || F->ReadOnly()) continue;
        std::string Text;
        if (F->DataType() == ftDataSet) {
            // A nested data set field is kept by its nested data set's name. If there is no nested
            // data set, the text stays empty.
            if (auto* DF = dynamic_cast<TDataSetField*>(F); DF && DF->NestedDataSet())
                Text = DF->NestedDataSet()->Name();
        } else {
            Text = F->AsString();
        }
        FOldBlobs->AddObject(Text, F);
    }
}

void TCTBaseClientDataSet::DataEvent(TDataEvent Event, std::intptr_t Info) {
    TCTAuditDataSet::DataEvent(Event, Info);
    // Only deCheckBrowseMode makes nested client data sets refresh; other events just pass through
    // to the base.
    if (Event != deCheckBrowseMode) return;
    for (int I = 0; I < FieldCount(); ++I) {
        auto* DF = dynamic_cast<TDataSetField*>(Fields()->Fields(I));
        if (!DF) continue;
        if (auto* Nested = dynamic_cast<TCTBaseClientDataSet*>(DF->NestedDataSet())) Nested->RefreshNested();
    }
}

void TCTBaseClientDataSet::RewriteFields() {
    // RewritingFields reports true throughout the edit. The flag is cleared on both the normal
    // path and the exception path, and the exception is rethrown.
    FRewriting = true;
    try {
        Edit();
        for (int I = 0; I < FieldCount(); ++I) {
            TField* F = Fields()->Fields(I);
            // Only fkData fields are assigned to themselves; calculated and lookup fields are
            // skipped.
            if (F->FieldKind() == fkData) F->SetValue(F->Value());
        }
        Post();
    } catch (...) {
        FRewriting = false;
        throw;
    }
    FRewriting = false;
}

void TCTBaseClientDataSet::SetIdentityField(TField* Field) {
    // The base GetIdentity returns -1. The value is stored even when Field is null.
    const Int64 Id = GetIdentity();
    if (Field) Field->SetAsString(IntToStr(Id));
    FIdentityValue = Id;
}


// ---------------------------------------------------------------------------
// Client data set
// ---------------------------------------------------------------------------

TCTClientDataSet::TCTClientDataSet(TComponent* AOwner) : TCTBaseClientDataSet(AOwner) {
    SetCachedUpdates(true);
    SetStoreDefs(true);
    // Master link changes and disables are routed to the record filter logic below.
    FollowMaster([this] { MasterChanged(); }, [this] { MasterDisabled(); });
}

TCTClientDataSet::~TCTClientDataSet() { CloseDetail(); }

TDataSource* TCTClientDataSet::MasterSource() const { return MasterLink()->DataSource(); }

void TCTClientDataSet::SetMasterSource(TDataSource* Value) {
    // A master source already linked to this data set would make a circular link, so it is
    // refused.
    if (Value && IsLinkedTo(Value)) RaiseCTDataSetException(SCircularDataLink, this);
    MasterLink()->SetDataSource(Value);
}

const std::string& TCTClientDataSet::MasterFields() const { return MasterLink()->FieldNames(); }

void TCTClientDataSet::SetMasterFields(const std::string& Value) { MasterLink()->SetFieldNames(Value); }

void TCTClientDataSet::SetIndexFieldNames(const std::string& Value) {
    FIndexFieldNames = Value;
    // While the data set is closed, InternalOpen builds the lists instead.
    if (Active()) RebuildFieldLists();
}

TDataSource* TCTClientDataSet::GetDataSource() const { return MasterLink()->DataSource(); }

void TCTClientDataSet::RebuildFieldLists() {
    MasterFieldNames()->Clear();
    DetailFieldNames()->Clear();
    // The master and detail names are paired by position. For example, master "A;B" with index
    // names "X;Y" compares A with X and B with Y.
    for (const std::string& N : SplitNames(MasterFields())) MasterFieldNames()->Add(N);
    for (const std::string& N : SplitNames(FIndexFieldNames)) DetailFieldNames()->Add(N);
}

void TCTClientDataSet::InternalOpen() {
    // A client data set cannot open without field definitions.
    if (FieldDefs()->Count() == 0) RaiseCTDataSetException(SNoFieldDefs, this);
    TCTBaseClientDataSet::InternalOpen();
    TDataSource* Source = MasterSource();
    // The filter is installed only when the master's data set is already open. Otherwise
    // MasterChanged installs it later.
    FMasterActive = Source && Source->DataSet() && Source->DataSet()->Active();
    if (FMasterActive) InstallMasterFilter();
    RebuildFieldLists();
}

void TCTClientDataSet::InternalClose() {
    // The user's handler comes back, so the next open saves it and not the master filter.
    RemoveMasterFilter();
    FMasterActive = false;
    TCTBaseClientDataSet::InternalClose();
}

// The master filter is told apart from the user's handler by its own type, so a
// second install never saves it as the user's.
void TCTClientDataSet::InstallMasterFilter() {
    // A second install would overwrite the saved user handler with the master filter itself, so it
    // is skipped.
    if (OnFilterRecord.target<TMasterFilter>()) return;
    FUserFilter = OnFilterRecord;
    OnFilterRecord = TMasterFilter{this};
}

void TCTClientDataSet::RemoveMasterFilter() {
    if (!OnFilterRecord.target<TMasterFilter>()) return;
    // The user's handler is restored, and the saved copy is cleared.
    OnFilterRecord = FUserFilter;
    FUserFilter = nullptr;
}

void TCTClientDataSet::MasterChanged() {
    // Any pending edit state is settled before the record set is filtered again.
    CheckBrowseMode();
    if (!FMasterActive) {
        TDataSource* Source = MasterSource();
        if (Source && Source->DataSet() && Source->DataSet()->Active()) {
            FMasterActive = true;
            InstallMasterFilter();
            RebuildFieldLists();
        }
    }
    Refresh();
}

void TCTClientDataSet::MasterDisabled() {
    // Observers are told of the property change before the filter goes and the records refresh.
    DataEvent(dePropertyChange, 0);
    FMasterActive = false;
    RemoveMasterFilter();
    Refresh();
}

void TCTClientDataSet::MasterFilter(TDataSet* DataSet, bool& Accept) {
    (void)DataSet;
    // Every record is accepted while the master is inactive or missing.
    Accept = true;
    TDataSet* Master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (!FMasterActive || !Master) return;
    // Unpaired names are ignored. For example, two master fields and one index field compare only
    // the first pair.
    const int N = std::min(MasterFieldNames()->Count(), DetailFieldNames()->Count());
    for (int I = 0; I < N; ++I) {
        TField* Detail = FindField(DetailFieldNames()->Strings(I));
        TField* Own = Master->FindField(MasterFieldNames()->Strings(I));
        // A name pair whose field is missing on either side is skipped rather than rejecting the
        // record.
        if (!Detail || !Own) continue;
        if (!(Detail->AsVariant() == Own->AsVariant())) {
            Accept = false;
            return;
        }
    }
}

namespace {
using B = TCTBaseClientDataSet;
// The base client data set's properties are registered for streaming by name. SQLOptions is listed
// in TSQLOption order.
const auto PublishedBaseClient = TPublished<B, TCTAuditDataSet>("TCTBaseClientDataSet")
    .Event("OnUpdateRecord", "TUpdateRecordEvent")
    .Obj("UpdateObject", &B::UpdateObject, &B::SetUpdateObject)
    .Set("SQLOptions", &B::SQLOptions, &B::SetSQLOptions,
         {"soUseTransaction", "soUseTransactionOnCache", "soUseStoredProcsForUpdates", "soAutoFetchAll",
          "soProcessMessages", "soCheckFieldRequired", "soUseBCD", "soAlwaysUseUpdateObject"},
         "TSQLOptions")
    .Bool("TrimResults", &B::TrimResults, &B::SetTrimResults);
using C = TCTClientDataSet;
// Master linking and index names are registered for the in-memory client data set.
const auto PublishedClient = TPublished<C, TCTBaseClientDataSet>("TCTClientDataSet")
    .Obj("MasterSource", &C::MasterSource, &C::SetMasterSource)
    .Str("MasterFields", &C::MasterFields, &C::SetMasterFields)
    .Str("IndexFieldNames", &C::IndexFieldNames, &C::SetIndexFieldNames)
    .Bool("EmptyOnClose", &C::EmptyOnClose, &C::SetEmptyOnClose);
} // namespace

} // namespace tarnix
