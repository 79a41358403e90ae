// dataset/ctdataset.cpp — the Open Client data set: construction, properties,
// the program-wide list, messages, and the query data set's SQL and source.
#include "dataset/ctdataset.h"

#include <algorithm>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/monitor.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "db/fields.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// A function-local static, so the list exists before the first data set is constructed, in
// whatever order static objects are built.
std::vector<TCTCustomDataSet*>& List() {
    static std::vector<TCTCustomDataSet*> Value;
    return Value;
}

} // namespace

const std::vector<TCTCustomDataSet*>& TCTCustomDataSet::DataSetList() { return List(); }

// Searched in list order, so of two stored-procedure data sets with the same name, the one listed
// earlier wins.
TCTCustomDataSet* TCTCustomDataSet::FindStoredProcDataSet(const std::string& Name) {
    for (TCTCustomDataSet* D : DataSetList())
        if (D->Name() == Name && D->StatementKind() == skStoredProc) return D;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

TCTCustomDataSet::TCTCustomDataSet(TComponent* AOwner)
    : TCTBaseClientDataSet(AOwner),
      FParams(std::make_unique<TParams>(this)),
      FNestedFields(std::make_unique<TCTNestedFieldList>(this)),
      FStatement(std::make_unique<TStringList>()),
      FWork(std::make_unique<TMemoryStream>()),
      FDataLink(std::make_unique<TCTDataLink>(this)) {
    SetShowDbMessages(TShowDbMessages{smDbMsg, smDbErr});
    SetEmptyOnClose(true);
    SetStoreDefs(false);
    FIdentityValue = -1;
    SetCachedUpdates(false);
    // Listed from the start, named or not: the one-non-cursor rule must see every data set.
    List().push_back(this);
}

// Teardown order matters. The data set is closed and unprepared while its commands still exist,
// and errors from either are swallowed. The commands are dropped next. The data set then leaves
// the program-wide list. The link is detached so that its destructor, run when FDataLink is
// destroyed, does not call LinkGone. Last, SetDatabase(nullptr) drops the free notification.
TCTCustomDataSet::~TCTCustomDataSet() {
    Destroying();
    try {
        Close();
    } catch (...) {
        // Going anyway: the commands go with the connection.
    }
    if (FPrepared) {
        try {
            UnPrepare();
        } catch (...) {
        }
    }
    ForgetDroppedCommands();
    DropCommand(FColCmd);
    DropCommand(FExecCmd);
    DropCommand(FPrepCmd);
    DropCommand(FMainCmd);
    auto& L = List();
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
    if (FDataLink) FDataLink->DetachDataSet();
    SetDatabase(nullptr);
}

void TCTCustomDataSet::LinkGone(TCTDataLink* Link) {
    // The link is already being destroyed, so the pointer is released without a delete.
    if (FDataLink.get() == Link) (void)FDataLink.release();
}

void TCTCustomDataSet::SetName(const std::string& NewName) {
    TCTBaseClientDataSet::SetName(NewName);
    auto& L = List();
    // The constructor already listed this data set; the find keeps a rename from adding it twice.
    if (std::find(L.begin(), L.end(), this) == L.end()) L.push_back(this);
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------

void TCTCustomDataSet::SetMsgDialogs(TMsgDialogs Value) {
    FMsgDialogs = Value;
    FMessages.ApplyMsgDialogs(Value);
}

void TCTCustomDataSet::SetShowDbMessages(TShowDbMessages Value) {
    FShowDbMessages = Value;
    FMessages.ApplyShowDbMessages(Value);
}

void TCTCustomDataSet::SetDatabase(TCTLibDatabase* Value) {
    if (FDatabase == Value) return;
    // The free notification stays when the old database is also the effective one, since the
    // commands and connection still depend on it.
    if (FDatabase && FDatabase != FEffDb) FDatabase->RemoveFreeNotification(this);
    FDatabase = Value;
    if (FDatabase) FDatabase->FreeNotification(this);
}

void TCTCustomDataSet::SetParams(TParams* Value) {
    // A null value is ignored. Values are copied by name into the existing parameters, which keep
    // their own definitions.
    if (Value) FParams->AssignValues(*Value);
}

void TCTCustomDataSet::SetUseCTLibCursor(bool Value) {
    // CheckInactive runs first, so the cursor mode is not switched under an open result.
    CheckInactive();
    FUseCTLibCursor = Value;
}

std::string TCTCustomDataSet::StatementText() const { return FStatement->Text(); }

// Null once the link has been released through LinkGone.
TDataSource* TCTCustomDataSet::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TCTCustomDataSet::SetDataLinkSource(TDataSource* Value) {
    // The circular check runs before anything is assigned, so a refused source leaves the current
    // one in place.
    if (Value && IsLinkedTo(Value)) RaiseCTDataSetException(SCircularDataLink, this);
    if (FDataLink) FDataLink->SetDataSource(Value);
}

void TCTCustomDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TCTBaseClientDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FAutoDatabase) FAutoDatabase = nullptr;
    if (AComponent == FDatabase) FDatabase = nullptr;
    // When the effective database is removed, the command and connection pointers are only
    // cleared, never dropped, because they went with that connection. The prepared, cursor and
    // pending flags are reset so nothing later acts on them.
    if (AComponent == FEffDb) {
        // The commands belong to that connection and went with it.
        FEffDb = nullptr;
        FMainCmd = FColCmd = FPrepCmd = FExecCmd = nullptr;
        FConnection = nullptr;
        FContext = nullptr;
        FPrepared = false;
        FCursorOpen = false;
        FResultsPending = false;
    }
    if (FNestedFields) FNestedFields->RemoveDataSet(AComponent);
}

void TCTCustomDataSet::StoreServerMessage(const void* Msg) {
    // A null message leaves the last stored message unchanged.
    if (Msg) FMessages.LastServerMsg = *static_cast<const CS_SERVERMSG*>(Msg);
}

void TCTCustomDataSet::CheckMessages() { HandleCTLibMessages(FConnection, *this, this, true); }

void TCTCustomDataSet::Trace(int Kind, const std::string& Text) { SendMonitorText(FMonitor, Owner(), Kind, Text); }

void TCTCustomDataSet::MasterRefresh() {
    DisableControls();
    try {
        TDataSource* Source = GetDataSource();
        // The reopen is skipped while the master is in dsSetKey, where its field values are search
        // keys rather than a record.
        if (Source && Source->DataSet() && Source->DataSet()->Active() && Source->DataSet()->State() != dsSetKey) {
            Close();
            Open();
        }
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// ---------------------------------------------------------------------------
// Descendants
// ---------------------------------------------------------------------------

TCTUpdateDataSet::TCTUpdateDataSet(TComponent* AOwner) : TCTCustomDataSet(AOwner) {
    SetSQLOptions(TSQLOptions{soUseTransactionOnCache});
    SetFetchMasterKeyValues(false);
}

TCTQueryDataSet::TCTQueryDataSet(TComponent* AOwner)
    : TCTUpdateDataSet(AOwner), FSQL(std::make_unique<TStringList>()) {
    // Every edit of the SQL list reaches SQLChanged.
    FSQL->OnChange = [this](TObject*) { SQLChanged(); };
}

// The query's own destructor closes while FSQL still exists. Clearing OnChange stops the freeing
// of FSQL from calling SQLChanged on a partly destroyed object.
TCTQueryDataSet::~TCTQueryDataSet() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    FSQL->OnChange = nullptr;
}

void TCTQueryDataSet::SetSQL(TStrings* Value) { AssignSQL(*FSQL, Value); }

void TCTQueryDataSet::SetDataSource(TDataSource* Value) { SetDataLinkSource(Value); }

namespace {
using D = TCTCustomDataSet;
// Registers the published properties under their names, with the element names of each set and
// enum (enum default index 0). NestedFields is read-only because it has no setter.
const auto PublishedCustomDataSet = TPublished<D, TCTBaseClientDataSet>("TCTCustomDataSet")
    .Event("AfterCachedRecPost", "TCachedRecEvent").Event("AfterCachedRecDelete", "TCachedRecEvent")
    .Event("AfterCachedRecInsert", "TCachedRecEvent")
    .Event("OnDbError").Event("AfterDbError").Event("OnDbMessage").Event("AfterDbMessage")
    .Set("MsgDialogs", &D::MsgDialogs, &D::SetMsgDialogs, {"mdEnhMsg", "mdEnhErr"}, "TMsgDialogs")
    .Set("ShowDbMessages", &D::ShowDbMessages, &D::SetShowDbMessages, {"smDbMsg", "smDbErr"}, "TShowDbMessages")
    .Bool("Monitor", &D::Monitor, &D::SetMonitor)
    .Bool("TypeErrCont", &D::TypeErrCont, &D::SetTypeErrCont)
    .Bool("TypeErrShow", &D::TypeErrShow, &D::SetTypeErrShow)
    .Str("DbName", &D::DbName, &D::SetDbName)
    .Obj("Database", &D::Database, &D::SetDatabase)
    .Bool("CachedUpdates", &D::CachedUpdates, &D::SetCachedUpdates)
    .Int("MaxRows", &D::MaxRows, &D::SetMaxRows)
    .Bool("AutoDb", &D::AutoDb, &D::SetAutoDb)
    .Obj("AutoDbParams", &D::AutoDbParams, &D::SetAutoDbParams)
    .Bool("UseDbParams", &D::UseDbParams, &D::SetUseDbParams)
    .Bool("UseExecCursor", &D::UseExecCursor, &D::SetUseExecCursor)
    .Int("ExecCursor", &D::ExecCursor, &D::SetExecCursor)
    .Int("PacketRecords", &D::PacketRecords, &D::SetPacketRecords)
    .Bool("FetchIdentity", &D::FetchIdentity, &D::SetFetchIdentity)
    .Enum("UpdateMode", &D::UpdateMode, &D::SetUpdateMode, {"upWhereAll", "upWhereChanged", "upWhereKeyOnly"}, 0,
          "TUpdateMode")
    .Obj("NestedFields", &D::NestedFields, nullptr)
    .Enum("OpenMethod", &D::OpenMethod, &D::SetOpenMethod, {"omServer", "omFile", "omNoFetch"}, 0, "TOpenMethod");

const auto PublishedUpdateDataSet = TPublished<TCTUpdateDataSet, TCTCustomDataSet>("TCTUpdateDataSet");
using Q = TCTQueryDataSet;
// The query class adds only DataSource and SQL to what it inherits.
const auto PublishedQueryDataSet = TPublished<Q, TCTUpdateDataSet>("TCTQueryDataSet")
    .Obj("DataSource", &Q::DataSource, &Q::SetDataSource)
    .Obj("SQL", &Q::SQL, &Q::SetSQL);
} // namespace

} // namespace tarnix
