// dataset/ctdataset_params.cpp — the Open Client data set's parameters: the
// list that follows the SQL text, binding with ct_param, master values,
// dynamic (prepared) statements, return status and output parameters, and
// statements without rows (ExecSQL).
#include <atomic>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/paramdata.h"
#include "core/results.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "dataset/ctdataset.h"
#include "db/fields.h"
#include "db/sqlmarkers.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

enum : int { tkColumns = 6, tkRowData = 9, tkParams = 10, tkPrepare = 16, tkStatus = 17 };

std::atomic<int>& StatementSerial() {
    static std::atomic<int> Value{0};
    return Value;
}

} // namespace

std::string TCTCustomDataSet::HexLiteral(const std::string& Bytes) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string S = "0x";
    for (unsigned char C : Bytes) {
        S.push_back(Digits[C >> 4]);
        S.push_back(Digits[C & 15]);
    }
    return S;
}

// ---------------------------------------------------------------------------
// The parameter list follows the SQL text
// ---------------------------------------------------------------------------

void TCTCustomDataSet::SQLChanged() {
    TStrings* SQL = SQLText();
    if (!SQL) return;
    const std::string Text = SQL->Text();
    FStatement->SetText(Text);
    if (ComponentState().Contains(csReading)) {
        FFinalText = FParams->ParseSQL(Text, false);
    } else if (FParamCheck || ComponentState().Contains(csDesigning)) {
        TParams Fresh(this);
        FFinalText = Fresh.ParseSQL(Text, true);
        Fresh.AssignValues(*FParams);
        if (FKind != skTable) FParams->Assign(&Fresh);
    } else {
        FFinalText = Text;
    }
    DataEvent(dePropertyChange, 0);
    if (FKind == skQuery)
        for (int I = 0; I < FParams->Count(); ++I) FParams->Items(I)->SetParamType(ptInput);
}

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------

void TCTCustomDataSet::BindParams(CS_COMMAND* Command, bool ByName) {
    if (FMonitor) {
        for (int I = 0; I < FParams->Count(); ++I) {
            TParam* P = FParams->Items(I);
            if (P->ParamType() != ptResult) Trace(tkParams, "Bind Params : " + P->Name() + " = " + P->AsString());
        }
    }
    for (int I = 0; I < FParams->Count(); ++I) {
        TParam* P = FParams->Items(I);
        const TParamType Kind = P->ParamType();
        if (Kind == ptResult) continue;
        TCSParamRule Rule;
        Rule.Output = Kind == ptOutput;
        // The server sends back only what was sent with CS_RETURN, so an
        // input-output parameter carries it too.
        Rule.Status = Kind == ptOutput || Kind == ptInputOutput ? CS_RETURN : CS_INPUTVALUE;
        // A name read from the server's catalog already carries its "@".
        if (ByName || ParamBindMode() == pbByName)
            Rule.Name = P->Name().rfind('@', 0) == 0 ? P->Name() : "@" + P->Name();
        Rule.Null = P->IsNull() || (P->DataType() != ftString && P->DataType() != ftFixedChar &&
                                    P->DataType() != ftWideString && P->AsString().empty());
        // An empty text goes as one blank: a NUL byte would be stored.
        Rule.BlankForEmpty = true;
        // Memos and blobs go whole as parameters: inlined into the text they
        // would count against the server's batch limit.
        Rule.Blobs = true;
        TCSParamData D = EncodeParam(*P, FContext, Rule);
        SendParam(Command, D);
        CheckMessages();
    }
}

void TCTCustomDataSet::CopyMasterParams() {
    TDataSource* Source = GetDataSource();
    if (!Source || !Source->DataSet()) return;
    TDataSet* Master = Source->DataSet();
    Master->FieldDefs()->Update();
    for (int I = 0; I < FParams->Count(); ++I) {
        TParam* P = FParams->Items(I);
        // A value the caller set stays; one the master gave is taken again from the master.
        const bool FromMaster = FMasterParams.count(UpperCase(P->Name())) > 0;
        if (P->Bound() && !FromMaster) continue;
        TField* F = Master->FieldByName(P->Name());
        P->AssignField(F);
        FMasterParams.insert(UpperCase(P->Name()));
    }
}

// ---------------------------------------------------------------------------
// Prepared statements
// ---------------------------------------------------------------------------

void TCTCustomDataSet::Prepare() {
    if (!FUsePrepare) return;
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    ConnectDatabase();
    TCTLibDatabase::TBusy Busy(*Db);
    Trace(tkPrepare, "Flow : ** Start of Prepare ** ");
    if (FPrepared) UnPrepare();
    // Statement ids live per connection at the server: a counter keeps them apart.
    FStmtId = "p" + IntToStr(++StatementSerial());
    NewCommand(FPrepCmd);
    Trace(tkPrepare, FFinalText);
    try {
        // A refusal is reported by CheckMessages, and the results below then
        // hold no prepared statement.
        (void)ct_dynamic(FPrepCmd, CS_PREPARE, FStmtId.c_str(), CS_NULLTERM, FFinalText.c_str(), CS_NULLTERM);
        CheckMessages();
        (void)ct_send(FPrepCmd);
        CheckMessages();
        bool Failed = false;
        const CS_RETCODE R = DrainResults(FPrepCmd, [&](CS_RETCODE Step, CS_INT ResultType) {
            if (Step != CS_SUCCEED) return;
            if (ResultType == CS_CMD_FAIL) Failed = true;
            CheckMessages();
        });
        CheckMessages();
        if (Failed || R == CS_FAIL) DatabaseError(FMessages.LastErrorText.empty() ? SCommandFailed
                                                                                   : FMessages.LastErrorText, this);
    } catch (...) {
        DropCommand(FPrepCmd);
        FStmtId.clear();
        throw;
    }
    FPrepared = true;
    Trace(tkPrepare, "Flow : ** End of Prepare **");
}

void TCTCustomDataSet::UnPrepare() {
    FPreparedByOpen = false;
    ForgetDroppedCommands();
    if (FPrepared) {
        Trace(tkPrepare, "Flow : ** Start of UnPrepare **");
        if (Active() && ((FKind == skQuery && !FUseCTLibCursor && FResultsPending) || FKind == skStoredProc)) {
            if (FRequestLive) RaiseCTResultsPendingException(SPendingRequestLive, this);
            if (CachedUpdates()) RaiseCTResultsPendingException(SPendingCachedUpdates, this);
        }
        if (FPrepCmd) {
            Trace(tkPrepare, "Open-Client: ct_dynamic(CS_DEALLOC) - UnPrepare");
            CancelCommand(FPrepCmd, CS_CANCEL_ALL);
            if (ct_dynamic(FPrepCmd, CS_DEALLOC, FStmtId.c_str(), CS_NULLTERM, nullptr, CS_UNUSED) == CS_SUCCEED &&
                ct_send(FPrepCmd) == CS_SUCCEED)
                DrainResults(FPrepCmd);
        }
        DropCommand(FPrepCmd);
        FPrepared = false;
        Trace(tkPrepare, "Flow : ** End of UnPrepare **");
    }
    FStmtId.clear();
}

// ---------------------------------------------------------------------------
// Return status and output parameters
// ---------------------------------------------------------------------------

void TCTCustomDataSet::GetReturnStatus(CS_COMMAND* Command, bool CheckStatus) {
    if (FResultType != CS_STATUS_RESULT) return;
    Trace(tkStatus, "Flow : ** Start of obtaining Return status **");
    TCTResults& Results = RowResults(Command);
    // A status that could not be read is not given: the result is drained.
    const bool Read = Results.ReadReturnStatus();
    CheckMessages();
    if (Read) {
        const CS_INT Status = Results.ReturnStatus();
        for (int I = 0; I < FParams->Count(); ++I) {
            if (FParams->Items(I)->ParamType() != ptResult) continue;
            FParams->Items(I)->SetAsInteger(Status);
            break;
        }
        Trace(tkStatus, "Return Result : " + IntToStr(Status));
        if (OnReturnStatus) OnReturnStatus(this);
        if (CheckStatus && Status < 0) {
            Trace(tkStatus, "Flow : ** End of obtaining Return status **");
            Abort();
        }
    }
    Results.Drain();
    CheckMessages();
    Trace(tkStatus, "Flow : ** End of obtaining Return status **");
}

void TCTCustomDataSet::GetReturnParams(CS_COMMAND* Command) {
    Trace(tkStatus, "Flow : ** Start of obtaining Return parameters **");
    TCTResults& Results = RowResults(Command);
    bool Have = FResultType == CS_PARAM_RESULT;
    if (!Have) {
        // The rest of the current result, then the next one.
        Results.Drain();
        Results.Next();
        Have = FLastResults == CS_SUCCEED && FResultType == CS_PARAM_RESULT;
    }
    if (Have) {
        const int N = Results.ReadReturnParams();
        Trace(tkStatus, "Open-Client: ct_res_info(CS_NUMDATA) - Number of parameters : " + IntToStr(N));
        CheckMessages();
        if (N > 0) {
            Results.AssignOutputParams(*FParams, TrimResults());
            int K = 0;
            for (int I = 0; I < FParams->Count() && K < N; ++I) {
                const TParam* P = FParams->Items(I);
                if (P->ParamType() != ptOutput && P->ParamType() != ptInputOutput) continue;
                ++K;
                Trace(tkStatus, "SQL Parameter Data Out: , Parameter Name= " + P->Name() +
                                    ", Data = " + (P->IsNull() ? std::string() : P->AsString()));
            }
            if (OnReturnParams) OnReturnParams(this);
        }
        CheckMessages();
    } else {
        DrainResults(Command);
    }
    Trace(tkStatus, "Flow : ** End of obtaining Return parameters **");
}

// What a procedure sends besides the rows the data set reads: its return
// status and its output parameters; the rows of other selects are read away.
// A command that failed without an error the handler raised fails a call run
// for its status and parameters (FailRaises); after the rows it ends the reading.
class TCTCustomDataSet::TProcedureResults : public ICTResultsVisitor {
public:
    TProcedureResults(TCTCustomDataSet& DataSet, bool FailRaises)
        : D(DataSet), FFailRaises(FailRaises), FCheckStatus(DataSet.FKind == skStoredProc) {}

    void ResultsRead(TCTResults& Results) override {
        D.FLastResults = Results.LastReturn();
        D.FResultType = Results.ResultType();
        D.CheckMessages();
    }
    bool RowResult(TCTResults& Results, CS_INT) override {
        Results.Drain();
        return true;
    }
    // A negative status aborts a procedure's call; a statement that runs a
    // procedure reads it only.
    void StatusResult(TCTResults& Results) override { D.GetReturnStatus(Results.Command(), FCheckStatus); }
    void ParamResult(TCTResults& Results) override { D.GetReturnParams(Results.Command()); }
    bool CommandFailed(TCTResults&) override {
        if (!FFailRaises) return false;
        DatabaseError(D.FMessages.LastErrorText.empty() ? std::string(SCommandFailed) : D.FMessages.LastErrorText,
                      &D);
    }

private:
    TCTCustomDataSet& D;
    bool FFailRaises;
    bool FCheckStatus;
};

void TCTCustomDataSet::ReadProcedureTail(CS_COMMAND* Command) {
    TProcedureResults Visitor(*this, false);
    TCTResults Results(Command, Visitor);
    Results.Run();
    CheckMessages();
}

void TCTCustomDataSet::ReadProcedureResumed(CS_COMMAND* Command) {
    TProcedureResults Visitor(*this, false);
    TCTResults Results(Command, Visitor);
    Results.Resume(FLastResults, FResultType);
    CheckMessages();
}

void TCTCustomDataSet::ReadProcedureResults(CS_COMMAND* Command) {
    // The first result was read when the call was sent.
    TProcedureResults Visitor(*this, true);
    TCTResults Results(Command, Visitor);
    Results.Resume(FLastResults, FResultType);
}

// ---------------------------------------------------------------------------
// Statements without rows
// ---------------------------------------------------------------------------

void TCTCustomDataSet::ExecSQL() { ExecStatement(nullptr); }

void TCTCustomDataSet::ExecStatement(const std::string* Exact) {
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    FMessages.ClearServerMsg();
    SetSQLAnywhereFlag();
    FMessages.ApplyShowDbMessages(FShowDbMessages);
    ConnectDatabase();
    BeforeExecSQL();
    const ui::TCursor Saved = ui::Screen ? ui::Screen->Cursor() : ui::crDefault;
    if (FUseExecCursor && ui::Screen) ui::Screen->SetCursor(FExecCursor);
    TCTLibDatabase::TBusy Busy(*Db);
    // The SQL text is never changed (the text sent is a copy); the parameters are restored.
    TStrings* SQL = SQLText();
    TParams SavedParams(this);
    SavedParams.Assign(FParams.get());
    auto Restore = [&] {
        if (ui::Screen) ui::Screen->SetCursor(Saved);
        if (FPreparedByOpen) {
            try {
                UnPrepare();
            } catch (...) {
            }
        }
        // The parameters taken out for the text come back; what the server returned stays.
        for (int I = 0; I < FParams->Count(); ++I) {
            TParam* P = FParams->Items(I);
            if (P->ParamType() != ptOutput && P->ParamType() != ptInputOutput && P->ParamType() != ptResult)
                continue;
            if (TParam* S = SavedParams.FindParam(P->Name())) S->Assign(P);
        }
        FParams->Assign(&SavedParams);
    };
    try {
        CheckParamTextSize(*FParams, Db->TextSize());
        if (!FUsePrepare) {
            if (SQL) FStatement->Assign(SQL);
            SubstituteParams();
        }
        // The text sent: the statement without a prepared one (colon markers), else the prepared one.
        std::string Text = Exact      ? *Exact
                           : FUsePrepare ? (SQL ? SQL->Text() : FStatement->Text())
                                         : FStatement->Text();
        if (FParams->Count() > 0 && !FPrepared) {
            for (int I = FParams->Count() - 1; I >= 0; --I) {
                TParam* P = FParams->Items(I);
                if (P->ParamType() == ptOutput || P->ParamType() == ptInputOutput || P->ParamType() == ptResult)
                    continue;
                if (!P->IsNull()) continue;
                // Every whole marker outside literals: ":id" is not the start of ":idx".
                Text = ReplaceParamMarker(Text, P->Name(), "NULL");
                FParams->Delete(I);
            }
            // Only the parameters whose markers remain are bound.
            if (FKind == skQuery) {
                const std::vector<TSQLMarker> Markers = FindSQLMarkers(Text);
                for (int I = FParams->Count() - 1; I >= 0; --I) {
                    const std::string Name = FParams->Items(I)->Name();
                    bool Found = false;
                    for (const TSQLMarker& M : Markers) Found = Found || SameText(M.Name, Name);
                    if (!Found) FParams->Delete(I);
                }
            }
        }
        FRowsAffected = ExecuteNoResult(FPrepared ? FFinalText : Text);
        if (AfterExec) AfterExec(this);
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
}

// Every result of a statement run for its effect: the row count (of a
// change, or a row "ROWCNT" with "IDENT" that a generated statement selects),
// the return status and the output parameters.
class TCTCustomDataSet::TExecResults : public ICTResultsVisitor {
public:
    explicit TExecResults(TCTCustomDataSet& DataSet) : D(DataSet) {}
    int Affected = -1;

    void ResultsRead(TCTResults& Results) override {
        D.FResultType = Results.ResultType();
        D.CheckMessages();
    }
    bool RowResult(TCTResults& Results, CS_INT Count) override {
        Results.BindRow(Count, DisplayWidth);
        const TCSColumnDataManager& Columns = Results.Columns();
        const TCSRecordDataManager& Records = Results.Records();
        while (Results.FetchRow(false) == CS_SUCCEED) {
            Results.Records().ReadBindTexts();
            if (Count < 1 || UpperCase(Columns.Items(0)->Name) != "ROWCNT") continue;
            Affected = StrToIntDef(Trim(Records.Items(0)->ValueText), Affected);
            D.Trace(tkColumns, "Open-Client: RowCount : " + IntToStr(Affected));
            D.FIdentityValue = -1;
            if (Count >= 2 && UpperCase(Columns.Items(1)->Name) == "IDENT") {
                D.FIdentityValue = StrToInt64Def(Trim(Records.Items(1)->ValueText), -1);
                D.Trace(tkRowData, "Identity Value : " + IntToStr(D.FIdentityValue));
            }
        }
        D.CheckMessages();
        return true;
    }
    // A table's own statements return neither; what they would is left unread.
    void ParamResult(TCTResults& Results) override {
        if (D.FKind != skTable) D.GetReturnParams(Results.Command());
    }
    void StatusResult(TCTResults& Results) override {
        if (D.FKind == skTable) return;
        D.GetReturnStatus(Results.Command(), true);
        Results.Drain();
    }
    bool CommandSucceeded(TCTResults&, CS_INT Count) override {
        if (Count >= 0) {
            Affected = Count;
            D.Trace(tkColumns, "Open-Client: ct_res_info(CS_ROW_COUNT) - RowCount : " + IntToStr(Count));
        }
        return true;
    }
    bool CommandFailed(TCTResults&) override { Abort(); }

private:
    TCTCustomDataSet& D;
};

int TCTCustomDataSet::ExecuteNoResult(const std::string& RawText) {
    NewCommand(FExecCmd);
    auto Finish = [&] {
        CancelCommand(FExecCmd, CS_CANCEL_ALL);
        DropCommand(FExecCmd);
    };
    TExecResults Visitor(*this);
    try {
        // A step the library refuses queues its client message, and so does
        // the ct_send after it; CheckMessages reports them, and the results
        // loop of a command never sent ends at once.
        if (!FPrepared) {
            // A language command names its parameters: ":name" goes to the server as "@name".
            const std::string Text = FParams->Count() > 0 ? ParseSQLParams(RawText) : RawText;
            (void)ct_command(FExecCmd, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED);
            CheckMessages();
            if (FParams->Count() > 0) BindParams(FExecCmd, true);
            Trace(3, Text);
        } else {
            (void)ct_dynamic(FExecCmd, CS_EXECUTE, FStmtId.c_str(), CS_NULLTERM, nullptr, CS_UNUSED);
            CheckMessages();
            BindParams(FExecCmd, false);
        }
        (void)ct_send(FExecCmd);
        CheckMessages();
        TCTResults Results(FExecCmd, Visitor);
        Results.Run();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return Visitor.Affected;
}

} // namespace tarnix
