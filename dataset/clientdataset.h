// dataset/clientdataset.h — the client data set base: the layer between the
// audit data set and the data sets that talk to a server (or to nothing). It
// adds the update object, the SQL options, result trimming, OnUpdateRecord,
// the detail data sets opened with it and the old blob values kept for a
// cancel.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/auditdataset.h"
#include "db/datasource.h"
#include "rtl/classes.h"

namespace tarnix {

class TCTLibUpdateSQL;

enum TSQLOption {
    soUseTransaction, soUseTransactionOnCache, soUseStoredProcsForUpdates, soAutoFetchAll, soProcessMessages,
    soCheckFieldRequired, soUseBCD, soAlwaysUseUpdateObject
};
using TSQLOptions = rtl::TSet<TSQLOption, 8>;

using TUpdateRecordEvent =
    std::function<void(db::TDataSet* DataSet, db::TUpdateKind UpdateKind, db::TUpdateAction& UpdateAction)>;

class TCTBaseClientDataSet : public TCTAuditDataSet {
public:
    explicit TCTBaseClientDataSet(rtl::TComponent* AOwner);
    ~TCTBaseClientDataSet() override;

    // The statements or stored procedures that apply changes.
    TCTLibUpdateSQL* UpdateObject() const { return FUpdateObject; }
    void SetUpdateObject(TCTLibUpdateSQL* Value);
    TSQLOptions SQLOptions() const { return FSQLOptions; }
    void SetSQLOptions(TSQLOptions Value) { FSQLOptions = Value; }
    bool TrimResults() const { return FTrimResults; }
    void SetTrimResults(bool Value) { FTrimResults = Value; }
    db::TParamBindMode ParamBindMode() const { return FParamBindMode; }
    void SetParamBindMode(db::TParamBindMode Value) { FParamBindMode = Value; }
    TUpdateRecordEvent OnUpdateRecord;

    // Changes applied to a server; the Open Client data sets fill these in. True when applied.
    virtual bool ApplyModify() { return false; }
    virtual bool ApplyDelete() { return false; }
    virtual bool ApplyInsert() { return false; }
    virtual bool ApplyByStoredProc(const std::string& ProcName, db::TUpdateKind Kind) {
        (void)ProcName;
        (void)Kind;
        return false;
    }
    virtual rtl::Int64 GetIdentity() { return -1; }
    virtual void StoreServerMessage(const void* Msg) { (void)Msg; }
    virtual void RefreshNested() {}
    virtual void ApplyUpdates();

    // The detail list: position + 1 of the data set (added once).
    int RegisterDetail(db::TDataSet* DataSet);
    void UnregisterDetail(db::TDataSet* DataSet);
    void OpenDetails();
    void FreeDetails();
    // Every field assigned to itself in one edit (after an update reported applied).
    void RewriteFields();
    void SetIdentityField(db::TField* Field);
    rtl::Int64 IdentityValue() const { return FIdentityValue; }
    void SetIdentityValue(rtl::Int64 Value) { FIdentityValue = Value; }
    bool RewritingFields() const { return FRewriting; }

    void DataEvent(db::TDataEvent Event, std::intptr_t Info) override;

protected:
    // After an applied insert of ApplyUpdates (the Open Client data sets read the identity).
    virtual void AfterAppliedInsert() {}
    // Positions the data set on the record of a change-log entry.
    void GotoRecordId(rtl::Integer Id);
    void DoAfterOpen() override;
    void DoBeforeEdit() override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    rtl::TStringList* OldBlobs() const { return FOldBlobs.get(); }
    // A detail data set (the client data set, the table data set) follows its
    // master: the master link's changes go to its own handlers.
    void FollowMaster(std::function<void()> Changed, std::function<void()> Disabled);
    // For such a detail's destructor: closes it while it is still whole, then
    // stops the master link's calls into it.
    void CloseDetail();

    rtl::Int64 FIdentityValue = -1;

private:
    TCTLibUpdateSQL* FUpdateObject = nullptr;
    TSQLOptions FSQLOptions;
    bool FTrimResults = false;
    db::TParamBindMode FParamBindMode = db::pbByNumber;
    std::vector<db::TDataSet*> FDetails;
    bool FHaveDetails = false;
    std::unique_ptr<rtl::TStringList> FOldBlobs;
    bool FRewriting = false;
};


// An in-memory client data set built from its own field definitions; a master
// link is a record filter over the master's current record.
class TCTClientDataSet : public TCTBaseClientDataSet {
public:
    explicit TCTClientDataSet(rtl::TComponent* AOwner);
    ~TCTClientDataSet() override;

    // ---- Published ----
    db::TDataSource* MasterSource() const;
    void SetMasterSource(db::TDataSource* Value);
    const std::string& MasterFields() const;
    void SetMasterFields(const std::string& Value);
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& Value);

    // Whether a form description keeps the definitions: with StoreDefs, when there are any.
    bool FieldDefsStored() { return StoreDefs() && FieldDefs()->Count() > 0; }
    bool IndexDefsStored() { return StoreDefs() && IndexDefs()->Count() > 0; }

    bool MasterActive() const { return FMasterActive; }
    // The user's OnFilterRecord while the master filter stands in for it.
    const db::TFilterRecordEvent& SavedFilterRecord() const { return FUserFilter; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    db::TDataSource* GetDataSource() const override;

private:
    struct TMasterFilter {
        TCTClientDataSet* Self;
        void operator()(db::TDataSet* DataSet, bool& Accept) const { Self->MasterFilter(DataSet, Accept); }
    };
    void MasterFilter(db::TDataSet* DataSet, bool& Accept);
    void InstallMasterFilter();
    void RemoveMasterFilter();
    void RebuildFieldLists();
    void MasterChanged();
    void MasterDisabled();

    std::string FIndexFieldNames;
    bool FMasterActive = false;
    db::TFilterRecordEvent FUserFilter;
};

} // namespace tarnix
