// dataset/ctdatalink.cpp — the data link to the master.
#include "dataset/ctdatalink.h"

#include "core/sqlutils.h"
#include "dataset/ctdataset.h"
#include "db/fields.h"
#include "db/params.h"

namespace tarnix {

using namespace db;

TCTDataLink::TCTDataLink(TCTCustomDataSet* ADataSet) : FDataSet(ADataSet) {}

// Clears the owning data set's pointer to this link, so it does not delete it a second time. When
// the data set goes first, it has already called DetachDataSet, FDataSet is null, and nothing
// reaches back.
TCTDataLink::~TCTDataLink() {
    if (FDataSet) FDataSet->LinkGone(this);
}

TDataSet* TCTDataLink::GetDetailDataSet() const { return FDataSet; }

// The master's field definitions are updated before its fields are looked up. A parameter with no
// master field of its name is skipped. Null on either side counts as a change, even when both are
// null, so a null key always triggers a reopen.
bool TCTDataLink::ParamsChanged() {
    TDataSet* Master = DataSet();
    if (!Master || !FDataSet) return false;
    Master->FieldDefs()->Update();
    TParams* Params = FDataSet->Params();
    for (int I = 0; I < Params->Count(); ++I) {
        TParam* P = Params->Items(I);
        TField* F = Master->FindField(P->Name());
        if (!F) continue;
        if (F->IsNull() || P->IsNull()) return true;
        if (F->AsString() != P->AsString()) return true;
    }
    return false;
}

// The data set is reopened only when it has statement text, is open and has parameters. Controls
// are enabled again on both paths, and the error is raised again after that.
void TCTDataLink::RefreshFromMaster() {
    if (!FDataSet || !FDataSet->CanRefreshFromMaster()) return;
    FDataSet->DisableControls();
    try {
        if (!IsBlankStr(FDataSet->StatementText())) {
            if (!FDataSet->Prepared()) FDataSet->Prepare();
            if (FDataSet->Active() && FDataSet->Params()->Count() > 0) {
                FDataSet->Close();
                FDataSet->Open();
            }
        }
    } catch (...) {
        FDataSet->EnableControls();
        throw;
    }
    FDataSet->EnableControls();
}

// A master that becomes active refreshes the detail; an inactive master closes it.
void TCTDataLink::ActiveChanged() {
    if (!FDataSet) return;
    if (Active()) RefreshFromMaster();
    else if (FDataSet->Active()) FDataSet->Close();
}

void TCTDataLink::CheckBrowseMode() {
    if (FDataSet && FDataSet->Active()) FDataSet->CheckBrowseMode();
}

// Only a null Field, meaning a move to another record rather than one field's edit, can refresh,
// and then only when ParamsChanged finds a difference.
void TCTDataLink::RecordChanged(TField* Field) {
    if (!Field && FDataSet && FDataSet->Active() && ParamsChanged()) RefreshFromMaster();
}

} // namespace tarnix
