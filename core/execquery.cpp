// core/execquery.cpp — the statement runner.
#include "core/execquery.h"

#include <cstring>
#include <vector>

#include "core/database.h"
#include "core/monitor.h"
#include "core/paramdata.h"
#include "core/query.h"
#include "core/rowdata.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "db/sqlmarkers.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/services.h"

namespace tarnix {

namespace {

bool IsIdentChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

} // namespace

std::string ReplaceParamMarker(const std::string& SQL, const std::string& Name, const std::string& Replacement) {
    std::string Result;
    std::size_t Last = 0;
    for (const db::TSQLMarker& M : db::FindSQLMarkers(SQL)) {
        if (!rtl::SameText(M.Name, Name)) continue;
        // A whole marker only: ":id" is not the start of ":idx".
        const std::size_t End = M.Start + M.Length;
        if (End < SQL.size() && IsIdentChar(SQL[End])) continue;
        Result.append(SQL, Last, M.Start - Last);
        Result += Replacement;
        Last = End;
    }
    Result.append(SQL, Last, std::string::npos);
    return Result;
}

std::vector<db::TParam*> ParamsInMarkerOrder(const std::string& SQL, const db::TParams& Params) {
    std::vector<db::TParam*> Result;
    std::vector<bool> Taken(static_cast<std::size_t>(Params.Count()), false);
    auto Take = [&](const std::string& Name) {
        bool Seen = false;
        for (int I = 0; I < Params.Count(); ++I) {
            if (!rtl::SameText(Params.Items(I)->Name(), Name)) continue;
            // A name used twice is one variable: its first parameter answers it.
            if (!Seen && !Taken[static_cast<std::size_t>(I)]) Result.push_back(Params.Items(I));
            Seen = true;
            Taken[static_cast<std::size_t>(I)] = true;
        }
    };
    for (const db::TSQLMarker& M : db::FindSQLMarkers(SQL)) Take(M.Name);
    for (int I = 0; I < Params.Count(); ++I)
        if (!Taken[static_cast<std::size_t>(I)]) Result.push_back(Params.Items(I));
    return Result;
}

TCTLibExecQuery::TCTLibExecQuery(rtl::TComponent* AOwner)
    : TCTLibBase(AOwner),
      FSQL(std::make_unique<rtl::TStringList>()),
      FParams(std::make_unique<db::TParams>(this)) {
    FSQL->OnChange = [this](rtl::TObject*) { SQLChanged(); };
}

TCTLibExecQuery::~TCTLibExecQuery() {
    ForgetDroppedCommand();
    CancelAndDrop(FCommand);
}

void TCTLibExecQuery::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    const bool DatabaseGoes = Operation == rtl::opRemove && AComponent && AComponent == Database();
    TCTLibBase::Notification(AComponent, Operation);
    if (!DatabaseGoes) return;
    // The command belongs to that connection and is dropped with it.
    FCommand = nullptr;
    FConnection = nullptr;
    FContext = nullptr;
}

void TCTLibExecQuery::SetSQL(rtl::TStrings* Value) { AssignSQL(*FSQL, Value); }

void TCTLibExecQuery::SetParams(db::TParams* Value) {
    if (Value) FParams->AssignValues(*Value);
}

void TCTLibExecQuery::SQLChanged() { ParseSQLIntoParams(FSQL->Text(), *FParams, this, FAutoGetParams, true); }

void TCTLibExecQuery::HandleMessages() {
    HandleCTLibMessages(FConnection, *this, this, true);
}

void TCTLibExecQuery::ForgetDroppedCommand() {
    TCTLibDatabase* Db = Database();
    if (!FCommand || (Db == FCommandDatabase && Db->ConnectionSerial() == FCommandSerial)) return;
    FCommand = nullptr;
    FConnection = nullptr;
    FContext = nullptr;
}

void TCTLibExecQuery::CancelAll() {
    ForgetDroppedCommand();
    if (!FCommand) return;
    // What a failed cancel leaves, the drain reads away.
    (void)ct_cancel(nullptr, FCommand, CS_CANCEL_ALL);
    DrainResults(FCommand);
}

void TCTLibExecQuery::PrepareCommand() {
    CancelAll();
    if (FCommand && FCursorSwitch) {
        CloseCommandCursor(FCommand);
        CancelAll();
    }
    CancelAndDrop(FCommand);
    if (!TakeCommand(Database(), FCommand, FConnection, FContext)) rtl::DatabaseError(SCommandFailed, this);
    FCommandDatabase = Database();
    FCommandSerial = FCommandDatabase->ConnectionSerial();
}

void TCTLibExecQuery::ExecSQL() {
    if (BeforeExec) BeforeExec(this);
    CheckDatabase();
    SetRdbmsKind();
    TCTLibDatabase* Db = Database();
    Db->ResetIdleTimer();
    TCTLibDatabase::TBusy Busy(*Db);

    const ui::TCursor SavedCursor = ui::Screen ? ui::Screen->Cursor() : ui::crDefault;
    if (UseExecCursor() && ui::Screen) ui::Screen->SetCursor(ExecCursor());
    const std::string SavedSQL = FSQL->Text();
    auto Restore = [&]() {
        CancelAll();
        if (ui::Screen) ui::Screen->SetCursor(SavedCursor);
        if (FSQL->Text() != SavedSQL) FSQL->SetText(SavedSQL);
    };
    try {
        if (FConnectOnDemand && !Db->Connected()) {
            Db->Connect();
            if (!Db->Connected()) rtl::DatabaseError(rtl::Format(SCannotLogin, {Db->ServerName()}));
        }
        ClearServerMsg();
        Messages().ApplyMsgDialogs(MsgDialogs());
        Messages().ApplyShowDbMessages(ShowDbMessages());
        if (IsBlankStr(FSQL->Text())) rtl::DatabaseError(SNoSQL);
        FResults.Records().FreeBindBuffers();
        if (!Db->Connected()) rtl::DatabaseError(SDatabaseClosed, this);
        PrepareCommand();

        std::string Text = FSQL->Text();
        // Null parameters become the word NULL in the text; the others are
        // bound from a copy, so Params stays as the caller left it.
        db::TParams Bound(this);
        Bound.Assign(FParams.get());
        for (int I = Bound.Count() - 1; I >= 0; --I) {
            db::TParam* P = Bound.Items(I);
            const bool TextNull = (P->DataType() == db::ftBCD || P->DataType() == db::ftDateTime) &&
                                  P->ParamType() != db::ptOutput && P->AsString().empty();
            if (P->ParamType() == db::ptResult || !(P->IsNull() || TextNull)) continue;
            if (P->ParamType() == db::ptOutput || P->ParamType() == db::ptInputOutput) continue;
            Text = ReplaceParamMarker(Text, P->Name(), "NULL");
            Bound.Delete(I);
        }
        std::vector<db::TParam*> Sent;
        if (FPositionalParams) {
            Sent = ParamsInMarkerOrder(Text, Bound);
        } else {
            for (int I = 0; I < Bound.Count(); ++I) Sent.push_back(Bound.Items(I));
        }
        if (FParams->Count() > 0) Text = ParseSQLParams(Text);
        Send(Text, Sent);
        HandleMessages();
        SendMonitorText(Monitor(), Owner(), mkExecute, "ExecSQL Execute: " + Text);
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
    if (AfterExec) AfterExec(this);
}

void TCTLibExecQuery::Send(const std::string& Text, const std::vector<db::TParam*>& Bound) {
    CancelAll();
    if (FCursorSwitch) {
        // The time alone repeats (1:23:45.6 and 12:3:45.6 both give 123456);
        // the query component's names are unique in the process.
        // A step the library refuses queues its client message, and so does
        // the ct_send that follows it; HandleMessages reports them.
        FCursorName = MakeCursorName("cur1");
        (void)ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, Text.c_str(), CS_NULLTERM,
                        CS_READ_ONLY);
        (void)ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CursorRows);
        (void)ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
        BindParams(Bound);
    } else {
        (void)ct_command(FCommand, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED);
        if (!Bound.empty()) BindParams(Bound);
    }
    // Unsent, the results loop ends at its first ct_results.
    (void)ct_send(FCommand);
    HandleMessages();
    ReadResults();
}

void TCTLibExecQuery::ReadResults() {
    // The messages are read once the batch has run to its end.
    FResults.Run();
    HandleMessages();
}

void TCTLibExecQuery::ResultsTrace(TResultsLine Line, const std::string& Text) {
    if (Line == rlBind) SendMonitorText(Monitor(), Owner(), mkBind, Text);
}

bool TCTLibExecQuery::RowResult(TCTResults& Results, CS_INT Count) {
    FNumColumns = Count;
    // The display width and two bytes, text and image columns too, so a
    // value as long as its column leaves room for the terminator.
    Results.BindRow(Count, [](const CS_DATAFMT& Fmt) { return DisplayWidth(Fmt) + 1; });
    while (Results.FetchRow(false) == CS_SUCCEED) Results.Records().ReadBindTexts();
    return true;
}

bool TCTLibExecQuery::CommandSucceeded(TCTResults&, CS_INT Count) {
    FRowCount = Count;
    return true;
}

void TCTLibExecQuery::BindParams(const std::vector<db::TParam*>& Bound) {
    for (db::TParam* P : Bound) {
        if (P->ParamType() == db::ptResult) continue;
        TCSParamRule Rule;
        Rule.Output = P->ParamType() == db::ptOutput;
        Rule.Status = Rule.Output ? CS_RETURN : CS_INPUTVALUE;
        if (!FPositionalParams) Rule.Name = "@" + P->Name();
        const db::TFieldType Type = P->DataType();
        Rule.Null = P->IsNull() || ((Type == db::ftBCD || Type == db::ftDateTime || Type == db::ftDate ||
                                     Type == db::ftTime) && P->AsString().empty());
        Rule.OutputAsNull = true;
        Rule.BlankForEmpty = FBlankForEmpty;
        TCSParamData D = EncodeParam(*P, FContext, Rule);
        SendParam(FCommand, D);
        HandleMessages();
    }
}

namespace {

using Q = TCTLibExecQuery;
const auto PublishedExecQuery = rtl::TPublished<Q, TCTLibBase>("TCTLibExecQuery")
    .Event("BeforeExec").Event("AfterExec")
    .Bool("AutoGetParams", &Q::AutoGetParams, &Q::SetAutoGetParams)
    .Bool("ParamCheck", &Q::ParamCheck, &Q::SetParamCheck)
    .Obj("SQL", &Q::SQL, &Q::SetSQL)
    .Obj("Params", &Q::Params, &Q::SetParams);

} // namespace

void CancelAndDrop(CS_COMMAND*& Command) {
    if (!Command) return;
    // Thrown away either way: a command the library will not drop goes with
    // its connection.
    (void)ct_cancel(nullptr, Command, CS_CANCEL_ALL);
    (void)ct_cmd_drop(Command);
    Command = nullptr;
}

bool TakeCommand(TCTLibDatabase* Db, CS_COMMAND*& Command, CS_CONNECTION*& Connection, CS_CONTEXT*& Context) {
    Connection = Db->ConnectionHandle();
    Context = Db->ContextHandle();
    if (Connection && ct_cmd_alloc(Connection, &Command) == CS_SUCCEED) return true;
    Command = nullptr;
    return false;
}

void CloseCommandCursor(CS_COMMAND* Command) {
    CS_INT Status = 0;
    if (ct_cmd_props(Command, CS_GET, CS_CUR_STATUS, &Status, CS_UNUSED, nullptr) != CS_SUCCEED) return;
    CS_RETCODE R;
    if (Status & CS_CURSTAT_OPEN)
        R = ct_cursor(Command, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_DEALLOC);
    else if (Status & CS_CURSTAT_DECLARED)
        R = ct_cursor(Command, CS_CURSOR_DEALLOC, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
    else
        return;
    // A cursor the library will not close stays with its command, which
    // goes with it; the refusal is queued as a client message.
    if (R != CS_SUCCEED || ct_send(Command) != CS_SUCCEED) return;
    DrainResults(Command);
}

void CancelForServer(CS_COMMAND* Command, bool AnywhereRule, CS_INT CancelType) {
    // A cancel that fails leaves results behind; the command's next call
    // meets them and its messages report it.
    if (!AnywhereRule) {
        (void)ct_cancel(nullptr, Command, CancelType);
        return;
    }
    DrainResults(Command);
    (void)ct_cancel(nullptr, Command, CS_CANCEL_CURRENT);
}

bool ConnectForRun(TCTLibDatabase* Db, bool AutoConnect, bool Raise) {
    if (!AutoConnect || Db->Connected()) return true;
    Db->Connect();
    if (Db->Connected()) return true;
    const std::string Text = rtl::Format(SCannotLogin, {Db->ServerName()});
    if (Raise) rtl::DatabaseError(Text);
    ui::MessageBox(Text, SCTLibErrorCaption, ui::MB_OK_ | ui::MB_ICONERROR_);
    return false;
}

} // namespace tarnix
