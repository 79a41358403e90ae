// dataset/ctdataset_cache.cpp — cached updates: ApplyUpdates sends the change
// log to the server through the update object (its statements on its internal
// queries, or stored-procedure data sets), change by change, with OnUpdateRecord
// deciding per change; with soUseTransactionOnCache all of it in one transaction.
#include <climits>
#include <cstring>
#include <vector>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "dataset/ctdataset.h"
#include "dataset/updatesql.h"
#include "db/fields.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// A procedure's parameter names carry the server's "@".
std::string WithoutAt(const std::string& Name) { return !Name.empty() && Name[0] == '@' ? Name.substr(1) : Name; }

bool HasOldPrefix(const std::string& Name) { return SameText(Copy(WithoutAt(Name), 1, 4), "OLD_"); }

// The field a parameter names: without "@" and without "OLD_".
std::string FieldNameOf(const std::string& ParamName) {
    const std::string Name = WithoutAt(ParamName);
    return HasOldPrefix(Name) ? Copy(Name, 5, MaxInt) : Name;
}

// A var-bytes value goes as bytes of its own length: the binding knows no var-bytes.
void AsBindable(TParam& P) {
    if (P.DataType() == ftVarBytes) P.SetDataType(ftBytes);
}

} // namespace

// ---------------------------------------------------------------------------
// The loop over the change log
// ---------------------------------------------------------------------------

void TCTBaseClientDataSet::GotoRecordId(Integer Id) {
    TBookmark B(4, '\0');
    std::memcpy(B.data(), &Id, 4);
    GotoBookmark(B);
}

void TCTBaseClientDataSet::ApplyUpdates() {
    CheckActive();
    if (State() == dsEdit || State() == dsInsert) Post();
    if (!Delta()->Active() || Delta()->IsEmpty()) return;
    TCTLibUpdateSQL* U = UpdateObject();
    if (!U) RaiseCTDataSetException(SNoUpdateObject, this);
    CheckDbName(U->Database(), U->DbName(), U);
    TCTLibDatabase* Db = U->Database() ? U->Database() : FindDatabase(U->DbName());
    if (!Db->Connected()) {
        Db->Connect();
        if (!Db->Connected()) DatabaseError(Format(SCannotLogin, {Db->ServerName()}), U);
    }
    const bool InTx = SQLOptions().Contains(soUseTransactionOnCache);
    if (InTx) Db->StartTransaction();

    const ui::TCursor SavedCursor = ui::Screen ? ui::Screen->Cursor() : ui::crDefault;
    if (U->UseExecCursor() && ui::Screen) ui::Screen->SetCursor(U->ExecCursor());
    Delta()->DisableControls();
    DisableControls();
    U->SyncQueries();
    for (TUpdateKind K : {ukModify, ukInsert, ukDelete}) {
        TCTQueryDataSet* Q = U->StatementQuery(K);
        Q->OnDbError = U->OnDbError;
        Q->AfterDbError = U->AfterDbError;
        Q->OnDbMessage = U->OnDbMessage;
        Q->AfterDbMessage = U->AfterDbMessage;
    }
    const TBookmark Kept = Bookmark();
    SetLogChanges(false);
    SetScrollEvents(false);

    // The entries by record id, in log order: the loop deletes some as it goes.
    std::vector<Integer> Ids;
    for (Delta()->First(); !Delta()->Eof(); Delta()->Next())
        Ids.push_back(Delta()->FieldByName("Bookmark")->AsInteger());
    // With the transaction, applied changes leave the log only once it is committed.
    std::vector<Integer> Applied;

    auto ApplyChange = [&](Integer Id, TUpdateKind Kind) {
        const TCTUpdateStoredProcs* Procs = U->UpdateStoredProcs();
        if (!Procs->UseStoredProcs() && IsBlankStr(U->GetSQL(Kind)->Text())) RaiseCTBadSQLException(SNoSQL, this);
        if (Kind != ukDelete) GotoRecordId(Id);
        FindLogEntry(Id);
        bool Done;
        if (Procs->UseStoredProcs()) {
            const std::string& Name = Kind == ukModify   ? Procs->ModifyStoredProc()
                                      : Kind == ukInsert ? Procs->InsertStoredProc()
                                                         : Procs->DeleteStoredProc();
            Done = ApplyByStoredProc(Name, Kind);
        } else if (Kind == ukModify) {
            Done = ApplyModify();
        } else if (Kind == ukInsert) {
            Done = ApplyInsert();
        } else {
            Done = ApplyDelete();
        }
        if (Done && Kind == ukInsert) AfterAppliedInsert();
        return Done;
    };

    auto Finish = [&](bool Failed) {
        SetLogChanges(true);
        if (!Kept.empty() && BookmarkValid(Kept)) {
            try {
                GotoBookmark(Kept);
            } catch (...) {
            }
        }
        EnableControls();
        Delta()->EnableControls();
        SetScrollEvents(true);
        if (ui::Screen) ui::Screen->SetCursor(SavedCursor);
        if (!InTx) return;
        if (Failed) {
            // Everything stays in the log, to be applied again.
            try {
                Db->Rollback();
            } catch (...) {
            }
            return;
        }
        try {
            Db->Commit();
        } catch (...) {
            try {
                Db->Rollback();
            } catch (...) {
            }
            throw;
        }
        for (Integer Id : Applied) DropLogEntry(Id);
    };

    try {
        for (Integer Id : Ids) {
            if (!FindLogEntry(Id)) continue;
            const auto Kind = static_cast<TUpdateKind>(Delta()->FieldByName("Delta")->AsInteger());
            bool Done = false;
            if (OnUpdateRecord) {
                if (Kind != ukDelete) GotoRecordId(Id);
                TUpdateAction Action = uaFail;
                OnUpdateRecord(this, Kind, Action);
                switch (Action) {
                case uaFail: RaiseCTDataSetException(STableReadOnly, this);
                case uaAbort: Abort();
                case uaSkip: continue;
                case uaApplied:
                    if (Kind != ukDelete) {
                        GotoRecordId(Id);
                        RewriteFields();
                    }
                    Done = true;
                    break;
                case uaRetry: Done = ApplyChange(Id, Kind); break;
                }
            } else {
                Done = ApplyChange(Id, Kind);
            }
            if (!Done) continue;
            if (InTx) Applied.push_back(Id);
            else DropLogEntry(Id);
        }
    } catch (...) {
        Finish(true);
        throw;
    }
    Finish(false);
}

// ---------------------------------------------------------------------------
// The Open Client data set: checks, the statements and the procedures
// ---------------------------------------------------------------------------

void TCTCustomDataSet::ApplyUpdates() {
    // An empty log has nothing to apply, whatever else is missing.
    if (Active() && (!Delta()->Active() || Delta()->IsEmpty()) && State() == dsBrowse) return;
    ResolveDatabase();
    if (!UpdateObject()) RaiseCTDataSetException(SNoUpdateObject, this);
    if (!Active()) RaiseCTNotOpenException(SDataSetClosed, this);
    if (!CachedUpdates()) RaiseCTDataSetException(SNotCachedUpdates, this);
    TCTLibUpdateSQL* U = UpdateObject();
    if (FKind == skQuery || FKind == skTable) {
        U->SetDatabase(FEffDb);
        U->SetDbName(DbName());
    }
    if ((FKind == skQuery || FKind == skStoredProc) && FResultsPending && !FUseCTLibCursor &&
        U->DbName() == DbName() && (U->Database() == FEffDb || !U->Database()))
        RaiseCTResultsPendingException(SPendingCachedUpdates, this);
    // Every row is present before the log goes to the server: a cursor still
    // reading would return the rows applied, and the store would hold them twice.
    if (FResultsPending) FetchTo(INT_MAX);
    TCTBaseClientDataSet::ApplyUpdates();
}

bool TCTCustomDataSet::ApplyModify() { return ApplyStatement(ukModify); }
bool TCTCustomDataSet::ApplyDelete() { return ApplyStatement(ukDelete); }
bool TCTCustomDataSet::ApplyInsert() { return ApplyStatement(ukInsert); }

bool TCTCustomDataSet::ApplyStatement(TUpdateKind Kind) {
    TCTLibUpdateSQL* U = UpdateObject();
    if (!U) RaiseCTDataSetException(SNoUpdateObject, this);
    TCTQueryDataSet* Q = U->StatementQuery(Kind);
    if ((!U->Database() && Trim(U->DbName()).empty()) || FKind == skQuery || FKind == skTable) {
        Q->SetDatabase(FEffDb);
        Q->SetDbName(DbName());
    }
    Q->SetUseCTLibCursor(false);
    Q->SQL()->SetText(U->GetSQL(Kind)->Text());
    // Each marker names a field; "OLD_" + name (and every marker of a delete) takes
    // the value before the change, from the log.
    for (int I = 0; I < Q->Params()->Count(); ++I) {
        TParam* P = Q->Params()->Items(I);
        P->SetParamType(ptInput);
        const std::string Name = FieldNameOf(P->Name());
        const bool Old = Kind == ukDelete || HasOldPrefix(P->Name());
        TField* F = FindField(Name);
        TField* Logged = Delta()->FindField(Name);
        if (!F && !Logged) continue;
        if (Old) P->AssignFieldValue(F ? F : Logged, Logged ? Logged->AsVariant() : F->OldValue());
        else P->AssignFieldValue(F ? F : Logged, F ? F->AsVariant() : Logged->AsVariant());
        AsBindable(*P);
    }
    Q->ExecSQL();
    FRowsAffected = Q->RowsAffected();
    // The old values matched nothing: the row was changed or deleted by someone else.
    if ((Kind == ukModify || Kind == ukDelete) && FRowsAffected == 0) DatabaseError(SRecordChanged, this);
    const TCachedRecEvent& Event = Kind == ukModify ? AfterCachedRecPost
                                   : Kind == ukDelete ? AfterCachedRecDelete
                                                      : AfterCachedRecInsert;
    if (Event) Event(this, RecNo());
    return true;
}

bool TCTCustomDataSet::ApplyByStoredProc(const std::string& ProcName, TUpdateKind Kind) {
    TCTCustomDataSet* Proc = FindStoredProcDataSet(ProcName);
    if (!Proc) RaiseCTDataSetException(Format(SNoComponentNamed, {std::string("TCTStoredProc"), ProcName}), this);
    const bool ByName = UpdateObject() && UpdateObject()->UpdateStoredProcs()->ParamsByName();
    TParams* Params = Proc->Params();
    for (int I = 0; I < Params->Count(); ++I) {
        TParam* P = Params->Items(I);
        if (P->ParamType() != ptInput && P->ParamType() != ptInputOutput) continue;
        TField* F = nullptr;
        bool Old = Kind == ukDelete;
        if (ByName) {
            Old = Old || HasOldPrefix(P->Name());
            F = FindField(FieldNameOf(P->Name()));
        } else if (I < FieldCount()) {
            F = Fields()->Fields(I);
        }
        if (!F) continue;
        TField* Logged = Delta()->FindField(F->FieldName());
        P->AssignFieldValue(F, Old ? (Logged ? Logged->AsVariant() : F->OldValue()) : F->AsVariant());
        AsBindable(*P);
    }
    Proc->PSExecute();
    return true;
}

TField* TCTCustomDataSet::IdentityField() { return FIdentityColumn ? FindField(FIdentityName) : nullptr; }

void TCTCustomDataSet::AfterAppliedInsert() {
    TField* Id = IdentityField();
    if (!FetchIdentity() || !Id) return;
    const bool WasReadOnly = Id->ReadOnly();
    Id->SetReadOnly(false);
    try {
        Edit();
        SetIdentityField(Id);
        Post();
    } catch (...) {
        Id->SetReadOnly(WasReadOnly);
        throw;
    }
    Id->SetReadOnly(WasReadOnly);
}

} // namespace tarnix
