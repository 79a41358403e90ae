// dataset/ctdataset_post.cpp — the Open Client data set writes a posted row to
// the server itself: a generated INSERT, UPDATE or DELETE (its WHERE clause
// chosen by UpdateMode), the update object's statement, or the update object's
// stored procedure, run through an internal query; the single-record check and
// the identity of the last insert; the provider slots.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/paramdata.h"
#include "core/results.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "dataset/ctdataset.h"
#include "dataset/sqlnames.h"
#include "dataset/updatesql.h"
#include "db/bcd.h"
#include "db/fields.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

enum : int { tkFlow = 3, tkColumns = 6 };

const char* OperationName(TUpdateKind Kind) {
    switch (Kind) {
    case ukInsert: return "INSERT";
    case ukModify: return "UPDATE";
    case ukDelete: return "DELETE";
    }
    return "";
}

// A data field that a generated statement may name.
bool IsEligible(const TField* F) { return F->FieldKind() == fkData && F->DataType() != ftDataSet; }

// Written by INSERT and UPDATE: a read-only field only when it holds a blob.
bool IsWritable(const TField* F) { return IsEligible(F) && (!F->ReadOnly() || IsBlobField(F->DataType())); }

// A WHERE condition compares a field by its value: bytes and var-bytes as
// their bytes. It cannot compare binary blobs, the other buffered types, and
// memo fields (a conversion to VARCHAR keeps only 30 characters, so a longer
// memo would never match).
bool IsComparable(const TField* F) {
    if (!IsEligible(F)) return false;
    const TFieldType T = F->DataType();
    return T == ftBytes || T == ftVarBytes || !IsBufferedField(T);
}

// True when Value holds exactly what Old held: the same null state and, for a
// value, every byte of a text or blob and every bit of a number or date-time
// (texts would hide a time's milliseconds and a float's last digits). An exact
// decimal is a Currency while four places hold it and its text otherwise; a
// Currency and a text are compared as exact decimals, since as doubles
// 922337203685477.5807 and 922337203685477.58071 would be one value.
bool SameValue(const Variant& Value, const Variant& Old) {
    const bool NoValue = VarIsNull(Value) || VarIsEmpty(Value);
    const bool NoOld = VarIsNull(Old) || VarIsEmpty(Old);
    if (NoValue || NoOld) return NoValue == NoOld;
    if (Value.VType() == varString && Old.VType() == varString) return Value.AsString() == Old.AsString();
    const Variant* Text = Value.VType() == varString ? &Value : Old.VType() == varString ? &Old : nullptr;
    const Variant* Money = Value.VType() == varCurrency ? &Value : Old.VType() == varCurrency ? &Old : nullptr;
    if (Text && Money) {
        try {
            return BcdCompare(StrToBcd(Text->AsString()), CurrToBcd(Money->AsCurrency())) == 0;
        } catch (const EConvertError&) {
            return false;   // a text that is no number holds no money value
        }
    }
    return VarCompareValue(Value, Old) == vrEqual;
}

void AddParam(TParams& Params, const std::string& Name, const TField* F, const Variant& Value) {
    TParam* P = Params.CreateParam(F->DataType() == ftAutoInc ? ftInteger : F->DataType(), Name, ptInput);
    P->AssignFieldValue(const_cast<TField*>(F), Value);
    P->SetSize(F->Size());
    // Var-bytes go as bytes of their own length.
    if (P->DataType() == ftVarBytes) P->SetDataType(ftBytes);
}

} // namespace

// ---------------------------------------------------------------------------
// The table and the internal query
// ---------------------------------------------------------------------------

void TCTCustomDataSet::SetUpdateTable(const std::string& Prefix, const std::string& Table) {
    FUpdatePrefix = Prefix;
    FUpdateTable = Table;
}

std::string TCTCustomDataSet::QualifiedTable() const {
    // "db.owner.table" when the name holds its owner, "db..table" otherwise;
    // each part delimited when the server would not read it plainly.
    return QualifiedName(Trim(FUpdatePrefix), Trim(FUpdateTable));
}

TCTQueryDataSet* TCTCustomDataSet::PostQuery() {
    if (!FPostQuery) FPostQuery = CreateStatementQuery(this);
    if (!FPostParams) FPostParams = std::make_unique<TParams>(this);
    FPostQuery->SetShowDbMessages(ShowDbMessages());
    // The effective connection: a data set bound by AutoDb has neither Database nor DbName.
    FPostQuery->SetDatabase(FEffDb ? FEffDb : Database());
    FPostQuery->SetDbName(DbName());
    FPostQuery->SetTrimResults(TrimResults());
    FPostQuery->SetUseExecCursor(UseExecCursor());
    FPostQuery->SetMonitor(Monitor());
    FPostQuery->Params()->Clear();
    return FPostQuery;
}

// ---------------------------------------------------------------------------
// Statement texts
// ---------------------------------------------------------------------------

std::string TCTCustomDataSet::InsertText() {
    std::string Names, Markers;
    for (int I = 0; I < FieldCount(); ++I) {
        TField* F = Fields()->Fields(I);
        // Every value that is not null, an empty or blank text as well: left out, the
        // server would store NULL or the column's default instead.
        if (!IsWritable(F) || F->IsNull()) continue;
        const std::string Param = ColumnParamName("p", F->FieldName(), I);
        if (!Names.empty()) {
            Names += ", ";
            Markers += ", ";
        }
        Names += QuotedPart(F->FieldName());
        Markers += ":" + Param;
        AddParam(*FPostParams, Param, F, F->AsVariant());
    }
    // A row of nothing but nulls: the statement must name a column, so the
    // first is named with its null.
    for (int I = 0; Names.empty() && I < FieldCount(); ++I) {
        TField* F = Fields()->Fields(I);
        if (!IsWritable(F)) continue;
        Names = QuotedPart(F->FieldName());
        Markers = "NULL";
    }
    return "INSERT " + QualifiedTable() + "(" + Names + ")" + " VALUES (" + Markers + ")";
}

std::string TCTCustomDataSet::UpdateText() {
    std::string Set;
    for (int I = 0; I < FieldCount(); ++I) {
        TField* F = Fields()->Fields(I);
        if (!IsWritable(F)) continue;
        // A null that became an empty text is a change as well.
        if (SameValue(F->AsVariant(), F->OldValue())) continue;
        if (!Set.empty()) Set += ", ";
        const std::string Param = ColumnParamName("s", F->FieldName(), I);
        Set += QuotedPart(F->FieldName()) + "=:" + Param;
        AddParam(*FPostParams, Param, F, F->IsNull() ? Null() : F->AsVariant());
    }
    if (Set.empty()) return std::string();   // nothing changed: nothing to send
    std::string Text = "UPDATE " + QualifiedTable() + " SET " + Set;
    BuildWhereClause(Text);
    if (Filtered() && !IsBlankStr(Filter())) Text += " AND (" + Trim(Filter()) + ")";
    return Text;
}

void TCTCustomDataSet::BuildWhereClause(std::string& Text) {
    if (!FPostParams) FPostParams = std::make_unique<TParams>(this);
    std::vector<TField*> Chosen;
    if (UpdateMode() == upWhereKeyOnly) {
        const std::vector<std::string> Keys = UpdateKeyFields();
        if (Keys.empty()) DatabaseError(SNoKeyForUpdate, this);
        for (const std::string& Name : Keys) {
            TField* F = FieldByName(Trim(Name));
            if (IsComparable(F)) Chosen.push_back(F);
        }
    } else if (UpdateMode() == upWhereChanged) {
        // The keys and the changed fields. A delete changes no field, and an update of a
        // memo alone compares none: without a condition the statement would hit every
        // row, so then every comparable field is compared, as upWhereAll does.
        for (const std::string& Name : UpdateKeyFields()) {
            TField* F = FieldByName(Trim(Name));
            if (IsComparable(F)) Chosen.push_back(F);
        }
        for (int I = 0; I < FieldCount(); ++I) {
            TField* F = Fields()->Fields(I);
            if (!IsComparable(F) || SameValue(F->AsVariant(), F->OldValue())) continue;
            if (std::find(Chosen.begin(), Chosen.end(), F) == Chosen.end()) Chosen.push_back(F);
        }
    }
    if (Chosen.empty() && UpdateMode() != upWhereKeyOnly) {
        for (int I = 0; I < FieldCount(); ++I)
            if (IsComparable(Fields()->Fields(I))) Chosen.push_back(Fields()->Fields(I));
    }
    Text += " WHERE 1=1";
    for (TField* F : Chosen) {
        const Variant Old = F->OldValue();
        if (VarIsNull(Old) || VarIsEmpty(Old)) {
            Text += " AND " + QuotedPart(F->FieldName()) + " IS NULL";
            continue;
        }
        const std::string Param = ColumnParamName("w", F->FieldName(), F->Index());
        Text += " AND " + QuotedPart(F->FieldName()) + "=:" + Param;
        AddParam(*FPostParams, Param, F, Old);
    }
}

// ---------------------------------------------------------------------------
// Posting
// ---------------------------------------------------------------------------

void TCTCustomDataSet::InsertRecord() { PostChange(ukInsert); }
void TCTCustomDataSet::UpdateRecord() { PostChange(ukModify); }
void TCTCustomDataSet::DeleteRecord() { PostChange(ukDelete); }

void TCTCustomDataSet::PostChange(TUpdateKind Kind) {
    if (FResultsPending && ((FKind == skQuery && !FUseCTLibCursor && FRequestLive) || FKind == skStoredProc))
        RaiseCTResultsPendingException(SPendingRequestLive, this);
    const TSQLOptions Options = SQLOptions();
    if (Options.Contains(soAlwaysUseUpdateObject) && !UpdateObject()) RaiseCTDataSetException(SNoUpdateObject, this);
    ResolveDatabase();
    ConnectDatabase();
    Trace(tkFlow, std::string("Flow : ** Start of ") + OperationName(Kind) + " **");
    if (Options.Contains(soUseStoredProcsForUpdates)) {
        PostByStoredProc(Kind);
        Trace(tkFlow, std::string("Flow : ** End of ") + OperationName(Kind) + " **");
        return;
    }
    PostQuery();
    FPostParams->Clear();
    std::string Text;
    if (Options.Contains(soAlwaysUseUpdateObject)) {
        Text = UpdateObject()->GetSQL(Kind)->Text();
        // The update object's markers name fields; "OLD_" + name takes the value before the change.
        TParams Parsed(this);
        Parsed.ParseSQL(Text, true);
        for (int I = 0; I < Parsed.Count(); ++I) {
            const std::string Name = Parsed.Items(I)->Name();
            const bool Old = Kind == ukDelete || SameText(Copy(Name, 1, 4), "OLD_");
            const std::string FieldName = SameText(Copy(Name, 1, 4), "OLD_") ? Copy(Name, 5, MaxInt) : Name;
            TField* F = FindField(FieldName);
            if (!F) continue;
            AddParam(*FPostParams, Name, F, Old ? F->OldValue() : F->AsVariant());
        }
    } else if (Kind == ukInsert) {
        Text = InsertText();
    } else if (Kind == ukModify) {
        Text = UpdateText();
    } else {
        Text = "DELETE " + QualifiedTable();
        BuildWhereClause(Text);
    }
    if (!IsBlankStr(Text)) RunPostStatement(Kind, Text);
    Trace(tkFlow, std::string("Flow : ** End of ") + OperationName(Kind) + " **");
}

void TCTCustomDataSet::RunPostStatement(TUpdateKind Kind, const std::string& Text) {
    // Over the connection's text size a value is refused before anything is sent.
    CheckParamTextSize(*FPostParams, FEffDb->TextSize());
    TCTQueryDataSet* Q = FPostQuery;
    // The list shows the statement; the text itself is sent as it stands.
    Q->SQL()->SetText(Text);
    Q->Params()->Assign(FPostParams.get());
    Trace(tkFlow, Text);
    InPostTransaction([&] {
        Q->ExecStatement(&Text);
        FRowsAffected = Q->RowsAffected();
        // Nothing matched the old values: someone else changed or deleted the row.
        if ((Kind == ukModify || Kind == ukDelete) && FRowsAffected == 0) DatabaseError(SRecordChanged, this);
        if (Kind == ukInsert) {
            if (FIdentityColumn && !FSQLAnywhere) {
                FIdentityValue = Q->IdentityValue();
                Trace(tkFlow, "Identity Value : " + IntToStr(FIdentityValue));
            }
            Trace(tkColumns, "Open-Client: RowCount : " + IntToStr(FRowsAffected));
        }
    });
}

bool TCTCustomDataSet::PostByStoredProc(TUpdateKind Kind) {
    TCTLibUpdateSQL* U = UpdateObject();
    if (!U) RaiseCTDataSetException(SNoUpdateObject, this);
    const TCTUpdateStoredProcs* Procs = U->UpdateStoredProcs();
    const std::string Name = Kind == ukInsert   ? Procs->InsertStoredProc()
                             : Kind == ukModify ? Procs->ModifyStoredProc()
                                                : Procs->DeleteStoredProc();
    bool Done = false;
    InPostTransaction([&] { Done = ApplyByStoredProc(Name, Kind); });
    return Done;
}

void TCTCustomDataSet::InPostTransaction(const std::function<void()>& Post) {
    const bool InTx = SQLOptions().Contains(soUseTransaction);
    if (InTx) FEffDb->StartTransaction();
    try {
        Post();
        if (InTx) FEffDb->Commit();
    } catch (...) {
        if (InTx) {
            try {
                FEffDb->Rollback();
            } catch (...) {
                // The post's own error is the one to report.
            }
        }
        throw;
    }
}

// ---------------------------------------------------------------------------
// One value from the server: the single-record check and the identity
// ---------------------------------------------------------------------------

// Runs Text as a language command with PostParams bound by name and returns the
// first column of the first row as text ("0" when no row came).
std::string TCTCustomDataSet::SelectFirstValue(const std::string& Text) {
    TCTLibDatabase* Db = FEffDb;
    TCTLibDatabase::TBusy Busy(*Db);
    CS_COMMAND* Command = nullptr;
    std::string Value = "0";
    bool Have = false;
    NewCommand(Command);
    try {
        const std::string Sent = FPostParams->Count() > 0 ? ParseSQLParams(Text) : Text;
        // A step the library refuses queues its client message, which
        // CheckMessages reports; a command never sent returns no row.
        (void)ct_command(Command, CS_LANG_CMD, Sent.c_str(), CS_NULLTERM, CS_UNUSED);
        CheckMessages();
        for (int I = 0; I < FPostParams->Count(); ++I) {
            TParam* P = FPostParams->Items(I);
            TCSParamRule Rule;
            Rule.Name = "@" + P->Name();
            Rule.Null = P->IsNull();
            TCSParamData D = EncodeParam(*P, FContext, Rule);
            SendParam(Command, D);
            CheckMessages();
        }
        Trace(tkFlow, Sent);
        (void)ct_send(Command);
        CheckMessages();
        bool Failed = false;
        TCTResultsSteps Steps([this](TCTResults&) { CheckMessages(); });
        TCTResults Walk(Command, Steps);
        while (Walk.Next()) {
            const CS_INT ResultType = Walk.ResultType();
            if (ResultType == CS_CMD_FAIL) Failed = true;
            if (ResultType != CS_ROW_RESULT) continue;
            CS_DATAFMT Fmt{};
            TCSRecordData Holder;
            if (Walk.DescribeRow(1, [&Fmt](int, const CS_DATAFMT& Described) {
                    Fmt = Described;
                    return true;
                }) == 0) {
                // A row that cannot be described is not read; CheckMessages says why.
                Walk.Drain();
                continue;
            }
            BindAsText(Command, 1, Fmt, Holder, DisplayWidth(Fmt));
            while (Walk.FetchRow(false) == CS_SUCCEED) {
                if (Have) continue;
                Value = Holder.Indicator == -1 ? std::string("0") : Trim(Holder.BindText());
                Have = true;
            }
        }
        CheckMessages();
        if (Failed) DatabaseError(FMessages.LastErrorText.empty() ? SCommandFailed : FMessages.LastErrorText, this);
    } catch (...) {
        DropCommand(Command);
        throw;
    }
    DropCommand(Command);
    return Value;
}

void TCTCustomDataSet::PrepareOneValue(TParams& Kept) {
    ResolveDatabase();
    ConnectDatabase();
    if (!FPostParams) FPostParams = std::make_unique<TParams>(this);
    Kept.Assign(FPostParams.get());
    FPostParams->Clear();
}

void TCTCustomDataSet::CheckSingleRecord() {
    if (Trim(FUpdateTable).empty()) RaiseCTBadSQLException(SMissingTableName, this);
    TParams Kept(this);
    PrepareOneValue(Kept);
    // Old values are bound as parameters by name; a null one is compared with IS NULL.
    auto Condition = [&](TField* F, const std::string& Param, std::string& Text) {
        const Variant Old = F->OldValue();
        if (VarIsNull(Old) || VarIsEmpty(Old)) {
            Text += " AND " + QuotedPart(F->FieldName()) + " IS NULL";
        } else {
            Text += " AND " + QuotedPart(F->FieldName()) + "=:" + Param;
            AddParam(*FPostParams, Param, F, Old);
        }
    };
    const ui::TCursor Saved = ui::Screen ? ui::Screen->Cursor() : ui::crDefault;
    if (UseExecCursor() && ui::Screen) ui::Screen->SetCursor(ExecCursor());
    auto Restore = [&] {
        FPostParams->Assign(&Kept);
        if (ui::Screen) ui::Screen->SetCursor(Saved);
    };
    try {
        std::string Text = "SELECT COUNT(*) FROM " + QualifiedTable() + " WHERE 1=1";
        const std::vector<std::string> Keys = UpdateKeyFields();
        if (!Keys.empty()) {
            for (const std::string& Key : Keys) {
                TField* F = FieldByName(Trim(Key));
                if (IsComparable(F))
                    Condition(F, ColumnParamName("k", F->FieldName(), F->Index()), Text);
            }
        } else {
            for (int I = 0; I < FieldCount(); ++I) {
                TField* F = Fields()->Fields(I);
                if (IsComparable(F))
                    Condition(F, ColumnParamName("p", F->FieldName(), I), Text);
            }
        }
        const std::string Count = SelectFirstValue(Text);
        Int64 N = 0;
        if (!TryStrToInt64(Count, N)) DatabaseError(SCharToIntError, this);
        Trace(tkFlow, "Count : " + Count);
        if (N == 0) RaiseCTDataSetException(SNoRecordFound, this);
        if (N > 1) RaiseCTDataSetException(SMultipleRecords, this);
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
}

Int64 TCTCustomDataSet::GetIdentity() {
    TParams Kept(this);
    PrepareOneValue(Kept);
    std::string Text;
    try {
        Text = SelectFirstValue("SELECT @@IDENTITY");
    } catch (...) {
        FPostParams->Assign(&Kept);
        throw;
    }
    FPostParams->Assign(&Kept);
    Int64 Value = 0;
    if (!TryStrToInt64(Text, Value)) DatabaseError(SCharToIntError, this);
    Trace(tkFlow, "Identity Value : " + Text);
    return Value;
}

// ---------------------------------------------------------------------------
// The store follows the server
// ---------------------------------------------------------------------------

// A float field over a numeric, decimal, money or real column, and a date-time
// field, hold more than their column: the server rounds what it is sent (at the
// numeric's scale, at four places, to single precision, to the datetime's 1/300
// second or the smalldatetime's minute). Kept unrounded, the store would show
// what the server does not hold, and every later WHERE clause that compares the
// value would miss the row. So the value is rounded as it is set, by the
// server's own conversion through CS-Library, as an exact decimal field rounds
// at its scale; one the column cannot hold stays, for the server to refuse.
bool TCTCustomDataSet::FitToColumn(const TField* Field, double& Value) const {
    if (!FContext || !std::isfinite(Value)) return false;
    const TCSColumnDataManager& Columns = FResults.Columns();
    const TCSColumnData* C = nullptr;
    for (int I = 0; I < FServerColumns && I < static_cast<int>(FFieldOfColumn.size()) && I < Columns.Count(); ++I)
        if (FFieldOfColumn[static_cast<std::size_t>(I)] == Field->FieldNo()) C = Columns.Items(I);
    if (!C) return false;
    auto Convert = [&](CS_INT FromType, const void* From, CS_INT FromLength, CS_INT ToType, void* To,
                       CS_INT ToLength) {
        CS_DATAFMT Src{};
        Src.datatype = FromType;
        Src.maxlength = FromLength;
        Src.precision = C->Precision;
        Src.scale = C->Scale;
        CS_DATAFMT Dest = Src;
        Dest.datatype = ToType;
        Dest.maxlength = ToLength;
        CS_INT Length = 0;
        return cs_convert(FContext, &Src, const_cast<void*>(From), &Dest, To, &Length) == CS_SUCCEED;
    };
    double Fitted = Value;
    if (Field->DataType() == ftDateTime) {
        if (C->DataType != CS_DATETIME_TYPE && C->DataType != CS_DATETIME4_TYPE) return false;
        try {
            // The parameter goes as a datetime: its ticks are what a datetime column stores.
            const CS_DATETIME Sent = DateTimeToCSDateTime(Value);
            if (C->DataType == CS_DATETIME_TYPE) {
                Fitted = CSDateTimeToDateTime(Sent);
            } else {
                CS_DATETIME4 Stored{};
                if (!Convert(CS_DATETIME_TYPE, &Sent, sizeof Sent, CS_DATETIME4_TYPE, &Stored, sizeof Stored))
                    return false;
                Fitted = CSDateTime4ToDateTime(Stored);
            }
        } catch (const Exception&) {
            return false;   // a date the calendar of either side does not hold
        }
    } else {
        // The parameter goes as a float.
        switch (C->DataType) {
        case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: case CS_MONEY_TYPE: case CS_MONEY4_TYPE: case CS_REAL_TYPE:
            break;
        default:
            return false;
        }
        CS_NUMERIC Stored{};   // room for each of them
        CS_FLOAT Back = 0;
        const CS_INT Size = C->DataType == CS_NUMERIC_TYPE || C->DataType == CS_DECIMAL_TYPE
                                ? static_cast<CS_INT>(sizeof(CS_NUMERIC))
                            : C->DataType == CS_MONEY_TYPE ? static_cast<CS_INT>(sizeof(CS_MONEY))
                                                           : 4;
        if (!Convert(CS_FLOAT_TYPE, &Value, sizeof Value, C->DataType, &Stored, Size) ||
            !Convert(C->DataType, &Stored, Size, CS_FLOAT_TYPE, &Back, sizeof Back))
            return false;
        Fitted = Back;
    }
    if (std::memcmp(&Fitted, &Value, sizeof Value) == 0) return false;
    Value = Fitted;
    return true;
}

void TCTCustomDataSet::SetFieldData(TField* Field, const void* Buffer) {
    const TFieldType T = Field->DataType();
    if (Buffer && (State() == dsEdit || State() == dsInsert) && Field->FieldKind() == fkData &&
        (T == ftFloat || T == ftCurrency || T == ftDateTime)) {
        double Value;
        std::memcpy(&Value, Buffer, sizeof Value);
        if (FitToColumn(Field, Value)) {
            TCTBaseClientDataSet::SetFieldData(Field, &Value);
            return;
        }
    }
    TCTBaseClientDataSet::SetFieldData(Field, Buffer);
}

void TCTUpdateDataSet::InternalPost() {
    if (LiveUpdates() && !CachedUpdates()) {
        // Every row is present before the server changes under the fetch: a
        // cursor still reading would return the row posted here (inserted, or
        // moved by a new key) and the store would hold it twice.
        if (ResultsPending()) FetchTo(INT_MAX);
        if (State() == dsEdit) {
            UpdateRecord();
        } else if (State() == dsInsert) {
            InsertRecord();
            TField* Id = IdentityField();
            if (FetchIdentity() && Id) {
                const bool WasReadOnly = Id->ReadOnly();
                Id->SetReadOnly(false);
                try {
                    SetIdentityField(Id);
                } catch (...) {
                    Id->SetReadOnly(WasReadOnly);
                    throw;
                }
                Id->SetReadOnly(WasReadOnly);
            }
        }
    }
    TCTCustomDataSet::InternalPost();
}

void TCTUpdateDataSet::InternalDelete() {
    if (LiveUpdates() && !CachedUpdates()) DeleteRecord();
    TCTCustomDataSet::InternalDelete();
}

// Without cached updates the log only serves the post under way (its old values).
void TCTCustomDataSet::DoAfterPost() {
    if (!CachedUpdates() && Delta()->Active()) Delta()->EmptyTable();
    TCTBaseClientDataSet::DoAfterPost();
}

void TCTCustomDataSet::DoAfterDelete() {
    if (!CachedUpdates() && Delta()->Active()) Delta()->EmptyTable();
    TCTBaseClientDataSet::DoAfterDelete();
    LogNotify();
}

// ---------------------------------------------------------------------------
// Provider support
// ---------------------------------------------------------------------------

void TCTCustomDataSet::PSEndTransaction(bool Commit) {
    TCTLibDatabase* Db = FEffDb ? FEffDb : FDatabase;
    if (!Db || !Db->Connected()) return;
    if (Commit) Db->Commit();
    else Db->Rollback();
}

void TCTCustomDataSet::PSStartTransaction() {
    TCTLibDatabase* Db = FEffDb ? FEffDb : FDatabase;
    if (Db && Db->Connected()) Db->StartTransaction();
}

bool TCTCustomDataSet::PSInTransaction() {
    TCTLibDatabase* Db = FEffDb ? FEffDb : FDatabase;
    return Db && Db->Connected() && Db->InTransaction();
}

bool TCTCustomDataSet::PSIsSQLBased() {
    TCTLibDatabase* Db = FEffDb ? FEffDb : FDatabase;
    return Db && Db->Connected();
}

std::unique_ptr<EUpdateError> TCTCustomDataSet::PSGetUpdateException(const Exception& E, EUpdateError* Prev) {
    return std::make_unique<EUpdateError>(E.Message(), std::string(), 0, Prev ? Prev->ErrorCode : 0);
}

int TCTCustomDataSet::PSExecuteStatement(const std::string& ASQL, TParams* AParams, TDataSet** ResultSet) {
    if (ResultSet) *ResultSet = nullptr;
    auto Q = std::make_unique<TCTQueryDataSet>(nullptr);
    Q->SetUseCTLibCursor(false);
    Q->SetDatabase(FEffDb ? FEffDb : Database());
    Q->SetDbName(DbName());
    Q->SQL()->SetText(ASQL);
    if (AParams) {
        for (int I = 0; I < AParams->Count(); ++I) {
            AParams->Items(I)->SetParamType(ptInput);
            AParams->Items(I)->SetName("Param" + IntToStr(I));
        }
        Q->Params()->Assign(AParams);
    }
    Q->Prepare();
    Q->ExecSQL();
    const int Affected = Q->RowsAffected();
    Q->UnPrepare();
    if (ResultSet) *ResultSet = Q.release();
    return Affected;
}

bool TCTCustomDataSet::PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
    if (OnUpdateRecord) {
        TUpdateAction Action = uaFail;
        OnUpdateRecord(Delta, UpdateKind, Action);
        return Action == uaApplied;
    }
    if (TCTBaseClientDataSet::PSUpdateRecord(UpdateKind, Delta)) return true;
    if (!UpdateObject() || !CachedUpdates() || !Delta) return false;
    const std::string SQL = UpdateObject()->GetSQL(UpdateKind)->Text();
    if (IsBlankStr(SQL)) return false;
    TParams Params(this);
    const std::string Text = Params.ParseSQL(SQL, true);
    for (int I = 0; I < Params.Count(); ++I) {
        TParam* P = Params.Items(I);
        const std::string Name = P->Name();
        if (SameText(Copy(Name, 1, 4), "OLD_")) {
            if (TField* F = Delta->FindField(Copy(Name, 5, MaxInt))) P->AssignFieldValue(F, F->OldValue());
        } else if (TField* F = Delta->FindField(Name)) {
            Variant V = F->NewValue();
            P->AssignFieldValue(F, VarIsEmpty(V) ? F->OldValue() : V);
        }
        if (P->DataType() == ftVarBytes) P->SetDataType(ftBytes);
    }
    if (PSExecuteStatement(Text, &Params) == 0) DatabaseError(SRecordChanged);
    return true;
}

} // namespace tarnix
