// dataset/ctdataset_params.cpp — the Open Client data set's parameters: the
// list that follows the SQL text, binding with ct_param, master values,
// dynamic (prepared) statements, return status and output parameters, and
// statements without rows (ExecSQL).
#include <atomic>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/paramdata.h"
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
        ct_dynamic(FPrepCmd, CS_PREPARE, FStmtId.c_str(), CS_NULLTERM, FFinalText.c_str(), CS_NULLTERM);
        CheckMessages();
        ct_send(FPrepCmd);
        CheckMessages();
        bool Failed = false;
        CS_INT ResultType = 0;
        CS_RETCODE R;
        while ((R = ct_results(FPrepCmd, &ResultType)) == CS_SUCCEED) {
            if (ResultType == CS_CMD_FAIL) Failed = true;
            CheckMessages();
        }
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
                ct_send(FPrepCmd) == CS_SUCCEED) {
                CS_INT ResultType = 0;
                while (ct_results(FPrepCmd, &ResultType) == CS_SUCCEED) {
                }
            }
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
    CS_DATAFMT Fmt{};
    Fmt.datatype = CS_INT_TYPE;
    Fmt.maxlength = sizeof(CS_INT);
    Fmt.count = 1;
    CS_INT Status = 0;
    ct_bind(Command, 1, &Fmt, &Status, nullptr, nullptr);
    CheckMessages();
    CS_INT Rows = 0;
    CS_RETCODE R;
    while ((R = ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows)) == CS_SUCCEED || R == CS_ROW_FAIL) {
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
    CheckMessages();
    Trace(tkStatus, "Flow : ** End of obtaining Return status **");
}

void TCTCustomDataSet::GetReturnParams(CS_COMMAND* Command) {
    Trace(tkStatus, "Flow : ** Start of obtaining Return parameters **");
    CS_INT Rows = 0;
    bool Have = FResultType == CS_PARAM_RESULT;
    if (!Have) {
        // The rest of the current result, then the next one.
        while (ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
        }
        FLastResults = ct_results(Command, &FResultType);
        CheckMessages();
        Have = FLastResults == CS_SUCCEED && FResultType == CS_PARAM_RESULT;
    }
    if (Have) {
        CS_INT N = 0;
        ct_res_info(Command, CS_NUMDATA, &N, CS_UNUSED, nullptr);
        Trace(tkStatus, "Open-Client: ct_res_info(CS_NUMDATA) - Number of parameters : " + IntToStr(N));
        TCSColumnDataManager Columns(0);
        TCSRecordDataManager Records(0);
        BindResultAsText(Command, N, Columns, Records);
        CheckMessages();
        if (ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
            Records.ReadBindTexts();
            int K = 0;
            // The returned values go in order to the output and input-output parameters.
            for (int I = 0; I < FParams->Count() && K < N; ++I) {
                TParam* P = FParams->Items(I);
                if (P->ParamType() != ptOutput && P->ParamType() != ptInputOutput) continue;
                TCSRecordData* H = Records.Items(K++);
                std::string Value = H->Indicator == -1 ? std::string() : H->ValueText;
                if (TrimResults()) Value = Trim(Value);
                if (H->Indicator == -1) P->Clear();
                else P->SetValue(Variant(Value));
                Trace(tkStatus, "SQL Parameter Data Out: , Parameter Name= " + P->Name() + ", Data = " + Value);
            }
            if (OnReturnParams) OnReturnParams(this);
        }
        while (ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
        }
        CheckMessages();
    } else {
        CS_INT Type = 0;
        while (ct_results(Command, &Type) == CS_SUCCEED) {
        }
    }
    Trace(tkStatus, "Flow : ** End of obtaining Return parameters **");
}

void TCTCustomDataSet::ReadProcedureResults(CS_COMMAND* Command) {
    CS_INT Rows = 0;
    while (FLastResults == CS_SUCCEED) {
        switch (FResultType) {
        case CS_STATUS_RESULT:
            GetReturnStatus(Command, true);
            break;
        case CS_PARAM_RESULT:
            GetReturnParams(Command);
            break;
        case CS_CMD_FAIL:
            DatabaseError(FMessages.LastErrorText.empty() ? std::string(SCommandFailed) : FMessages.LastErrorText,
                          this);
        default:
            while (ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
            }
            break;
        }
        FLastResults = ct_results(Command, &FResultType);
        CheckMessages();
    }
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

int TCTCustomDataSet::ExecuteNoResult(const std::string& RawText) {
    int Affected = -1;
    NewCommand(FExecCmd);
    auto Finish = [&] {
        CancelCommand(FExecCmd, CS_CANCEL_ALL);
        DropCommand(FExecCmd);
    };
    try {
        if (!FPrepared) {
            // A language command names its parameters: ":name" goes to the server as "@name".
            const std::string Text = FParams->Count() > 0 ? ParseSQLParams(RawText) : RawText;
            ct_command(FExecCmd, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED);
            CheckMessages();
            if (FParams->Count() > 0) BindParams(FExecCmd, true);
            Trace(3, Text);
        } else {
            ct_dynamic(FExecCmd, CS_EXECUTE, FStmtId.c_str(), CS_NULLTERM, nullptr, CS_UNUSED);
            CheckMessages();
            BindParams(FExecCmd, false);
        }
        ct_send(FExecCmd);
        CheckMessages();
        CS_RETCODE R;
        while ((R = ct_results(FExecCmd, &FResultType)) == CS_SUCCEED) {
            CheckMessages();
            switch (FResultType) {
            case CS_ROW_RESULT:
            case CS_CURSOR_RESULT: {
                CS_INT N = 0;
                ct_res_info(FExecCmd, CS_NUMDATA, &N, CS_UNUSED, nullptr);
                TCSColumnDataManager Columns(0);
                TCSRecordDataManager Records(0);
                BindResultAsText(FExecCmd, N, Columns, Records);
                CS_INT Rows = 0;
                while (ct_fetch(FExecCmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
                    Records.ReadBindTexts();
                    if (N >= 1 && UpperCase(Columns.Items(0)->Name) == "ROWCNT") {
                        Affected = StrToIntDef(Trim(Records.Items(0)->ValueText), Affected);
                        Trace(tkColumns, "Open-Client: RowCount : " + IntToStr(Affected));
                        FIdentityValue = -1;
                        if (N >= 2 && UpperCase(Columns.Items(1)->Name) == "IDENT") {
                            FIdentityValue = StrToInt64Def(Trim(Records.Items(1)->ValueText), -1);
                            Trace(tkRowData, "Identity Value : " + IntToStr(FIdentityValue));
                        }
                    }
                }
                CheckMessages();
                break;
            }
            case CS_PARAM_RESULT:
                if (FKind != skTable) GetReturnParams(FExecCmd);
                break;
            case CS_STATUS_RESULT:
                if (FKind != skTable) {
                    GetReturnStatus(FExecCmd, true);
                    CS_INT Rows = 0;
                    while (ct_fetch(FExecCmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
                    }
                }
                break;
            case CS_CMD_SUCCEED:
            case CS_CMD_DONE: {
                CS_INT Count = -1;
                if (ct_res_info(FExecCmd, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr) == CS_SUCCEED && Count >= 0 &&
                    FResultType == CS_CMD_SUCCEED) {
                    Affected = Count;
                    Trace(tkColumns, "Open-Client: ct_res_info(CS_ROW_COUNT) - RowCount : " + IntToStr(Count));
                }
                break;
            }
            case CS_CMD_FAIL:
                Abort();
            default: {
                CS_INT Rows = 0;
                while (ct_fetch(FExecCmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
                }
                break;
            }
            }
        }
        CheckMessages();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return Affected;
}

} // namespace tarnix
