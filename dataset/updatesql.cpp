// dataset/updatesql.cpp — the update object and its stored-procedure names.
#include "dataset/updatesql.h"

#include "dataset/ctquery.h"
#include "rtl/typinfo.h"

namespace tarnix {

using namespace rtl;
using namespace db;

// Copies all five settings from another stored-procedure set. Any other source goes to the base
// Assign. ParamsByName is copied even though it is not among the published properties.
void TCTUpdateStoredProcs::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TCTUpdateStoredProcs*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    FDeleteStoredProc = S->FDeleteStoredProc;
    FInsertStoredProc = S->FInsertStoredProc;
    FModifyStoredProc = S->FModifyStoredProc;
    FUseStoredProcs = S->FUseStoredProcs;
    FParamsByName = S->FParamsByName;
}

// The three statement lists and the stored-procedure set are owned by unique_ptr. The three
// queries are components owned by this object.
TCTLibUpdateSQL::TCTLibUpdateSQL(TComponent* AOwner)
    : TCTLibBase(AOwner),
      FDeleteSQL(std::make_unique<TStringList>()),
      FInsertSQL(std::make_unique<TStringList>()),
      FModifySQL(std::make_unique<TStringList>()),
      FUpdateStoredProcs(std::make_unique<TCTUpdateStoredProcs>()) {
    // Statements without rows: sent as they stand, not through a cursor.
    for (TCTQuery** Q : {&FModifyQuery, &FInsertQuery, &FDeleteQuery}) {
        *Q = new TCTQuery(this);
        (*Q)->SetUseCTLibCursor(false);
    }
}

TCTLibUpdateSQL::~TCTLibUpdateSQL() {
    // The queries go with the components this object owns.
    Destroying();
}

// A null value clears the stored lines; otherwise they are copied, so the caller keeps its own
// list. SetInsertSQL and SetModifySQL work the same way.
void TCTLibUpdateSQL::SetDeleteSQL(TStrings* Value) {
    if (Value) FDeleteSQL->Assign(Value);
    else FDeleteSQL->Clear();
}

void TCTLibUpdateSQL::SetInsertSQL(TStrings* Value) {
    if (Value) FInsertSQL->Assign(Value);
    else FInsertSQL->Clear();
}

void TCTLibUpdateSQL::SetModifySQL(TStrings* Value) {
    if (Value) FModifySQL->Assign(Value);
    else FModifySQL->Clear();
}

void TCTLibUpdateSQL::SetUpdateStoredProcs(TCTUpdateStoredProcs* Value) {
    // A null value is ignored and the current stored-procedure names stay as they are.
    if (Value) FUpdateStoredProcs->Assign(Value);
}

TStringList* TCTLibUpdateSQL::GetSQL(TUpdateKind UpdateKind) const {
    switch (UpdateKind) {
    case ukModify: return FModifySQL.get();
    case ukInsert: return FInsertSQL.get();
    case ukDelete: return FDeleteSQL.get();
    }
    // Reached only for a value outside the three kinds, which gives null.
    return nullptr;
}

TCTQuery* TCTLibUpdateSQL::Query(TUpdateKind UpdateKind) const {
    switch (UpdateKind) {
    case ukModify: return FModifyQuery;
    case ukInsert: return FInsertQuery;
    case ukDelete: return FDeleteQuery;
    }
    return nullptr;
}

// Gives the same query as Query, seen as its query-dataset base.
TCTQueryDataSet* TCTLibUpdateSQL::StatementQuery(TUpdateKind UpdateKind) const { return Query(UpdateKind); }

// Copies the object's current connection and message settings into each query. A later change to
// those settings reaches the queries only when this is called again.
void TCTLibUpdateSQL::SyncQueries() {
    for (TCTQuery* Q : {FModifyQuery, FInsertQuery, FDeleteQuery}) {
        Q->SetDatabase(Database());
        Q->SetDbName(DbName());
        Q->SetMonitor(Monitor());
        Q->SetShowDbMessages(ShowDbMessages());
        Q->SetMsgDialogs(MsgDialogs());
    }
}

namespace {
using P = TCTUpdateStoredProcs;
// Registers the names and flag of the stored-procedure set for lookup by name. ParamsByName is not
// registered.
const auto PublishedUpdateStoredProcs = TPublished<P, TPersistent>("TCTUpdateStoredProcs")
    .Str("DeleteStoredProc", &P::DeleteStoredProc, &P::SetDeleteStoredProc)
    .Str("InsertStoredProc", &P::InsertStoredProc, &P::SetInsertStoredProc)
    .Str("ModifyStoredProc", &P::ModifyStoredProc, &P::SetModifyStoredProc)
    .Bool("UseStoredProcs", &P::UseStoredProcs, &P::SetUseStoredProcs);

using U = TCTLibUpdateSQL;
// The statement lists and the stored-procedure set are published through their Set methods, so
// values written by name are copied in, as with a direct call. Creatable lets the class be found
// by its name.
const auto PublishedUpdateSQL = TPublished<U, TCTLibBase>("TCTLibUpdateSQL")
    .Obj("DeleteSQL", &U::DeleteSQL, &U::SetDeleteSQL)
    .Obj("InsertSQL", &U::InsertSQL, &U::SetInsertSQL)
    .Obj("ModifySQL", &U::ModifySQL, &U::SetModifySQL)
    .Obj("UpdateStoredProcs", &U::UpdateStoredProcs, &U::SetUpdateStoredProcs)
    .Creatable();
} // namespace

} // namespace tarnix
