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

CS_INT DisplayWidth(const CS_DATAFMT& Fmt) {
    CS_INT Width;
    switch (Fmt.datatype) {
    case CS_CHAR_TYPE: case CS_VARCHAR_TYPE: case CS_TEXT_TYPE: case CS_IMAGE_TYPE:
    case CS_LONGCHAR_TYPE:
        Width = Fmt.maxlength;
        break;
    case CS_BINARY_TYPE: case CS_VARBINARY_TYPE: case CS_LONGBINARY_TYPE:
        // Two hexadecimal digits a byte and "0x"; never cut, or the row fails.
        Width = 2 * Fmt.maxlength + 2;
        break;
    case CS_TINYINT_TYPE: case CS_BIT_TYPE: Width = 3; break;
    case CS_SMALLINT_TYPE: Width = 6; break;
    case CS_INT_TYPE: Width = 11; break;
    case CS_BIGINT_TYPE: Width = 20; break;
    case CS_REAL_TYPE: case CS_FLOAT_TYPE: case CS_MONEY_TYPE: case CS_MONEY4_TYPE: Width = 24; break;
    case CS_DATETIME_TYPE: case CS_DATETIME4_TYPE: case CS_TIME_TYPE: Width = 30; break;
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: Width = 79; break;
    default: Width = 12; break;
    }
    const CS_INT NameLen = static_cast<CS_INT>(strnlen(Fmt.name, sizeof(Fmt.name)));
    return NameLen > Width ? NameLen : Width;
}

CS_INT BindAsText(CS_COMMAND* Command, CS_INT Item, const CS_DATAFMT& Described, TCSRecordData& Holder,
                  CS_INT Chars) {
    CS_DATAFMT Fmt = Described;
    Fmt.datatype = CS_CHAR_TYPE;
    Fmt.format = CS_FMT_NULLTERM;
    Fmt.count = 1;
    Fmt.maxlength = Chars + 1;
    char* Buffer = Holder.AllocBindBuffer(Chars + 1);
    ct_bind(Command, Item, &Fmt, Buffer, &Holder.DataLength, &Holder.Indicator);
    return Chars + 1;
}

TCTLibExecQuery::TCTLibExecQuery(rtl::TComponent* AOwner)
    : TCTLibBase(AOwner),
      FSQL(std::make_unique<rtl::TStringList>()),
      FParams(std::make_unique<db::TParams>(this)),
      FRecords(std::make_unique<TCSRecordDataManager>(0)),
      FColumns(std::make_unique<TCSColumnDataManager>(0)) {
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

void TCTLibExecQuery::SetSQL(rtl::TStrings* Value) {
    if (Value && Value->Text() != FSQL->Text()) FSQL->Assign(Value);
}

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
    ct_cancel(nullptr, FCommand, CS_CANCEL_ALL);
    CS_INT ResultType = 0;
    while (ct_results(FCommand, &ResultType) == CS_SUCCEED) {
    }
}

void TCTLibExecQuery::PrepareCommand() {
    CancelAll();
    if (FCommand && FCursorSwitch) {
        CS_INT Status = 0;
        if (ct_cmd_props(FCommand, CS_GET, CS_CUR_STATUS, &Status, CS_UNUSED, nullptr) == CS_SUCCEED &&
            (Status & CS_CURSTAT_OPEN)) {
            ct_cursor(FCommand, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_DEALLOC);
            ct_send(FCommand);
            CancelAll();
        }
    }
    if (FCommand) {
        ct_cmd_drop(FCommand);
        FCommand = nullptr;
    }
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
        FRecords->FreeBindBuffers();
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
        FCursorName = MakeCursorName("cur1");
        ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, Text.c_str(), CS_NULLTERM,
                  CS_READ_ONLY);
        ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CursorRows);
        ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
        BindParams(Bound);
    } else {
        ct_command(FCommand, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED);
        if (!Bound.empty()) BindParams(Bound);
    }
    ct_send(FCommand);
    HandleMessages();
    ReadResults();
}

void TCTLibExecQuery::ReadResults() {
    CS_INT ResultType = 0;
    while (ct_results(FCommand, &ResultType) == CS_SUCCEED) {
        switch (ResultType) {
        case CS_ROW_RESULT:
        case CS_CURSOR_RESULT:
            DescribeAndBind();
            FetchRows();
            break;
        case CS_CMD_SUCCEED:
            ct_res_info(FCommand, CS_ROW_COUNT, &FRowCount, CS_UNUSED, nullptr);
            break;
        case CS_STATUS_RESULT:
        case CS_PARAM_RESULT:
        case CS_COMPUTE_RESULT:
            // Fetchable results that are not ours: cancelled, so the next
            // ct_results reaches the rest of the batch.
            ct_cancel(nullptr, FCommand, CS_CANCEL_CURRENT);
            break;
        default:
            break;
        }
    }
    HandleMessages();
}

void TCTLibExecQuery::DescribeAndBind() {
    FNumColumns = 0;
    ct_res_info(FCommand, CS_NUMDATA, &FNumColumns, CS_UNUSED, nullptr);
    FRecords->FreeBuffers();
    FColumns->Clear();
    FRecords->Grow(FNumColumns);
    FColumns->Grow(FNumColumns);
    for (CS_INT I = 1; I <= FNumColumns; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(FCommand, I, &Fmt) != CS_SUCCEED) break;
        FColumns->FillColumn(I - 1, Fmt);
        // The display width and two bytes, text and image columns too, so a
        // value as long as its column leaves room for the terminator.
        BindAsText(FCommand, I, Fmt, *FRecords->Items(I - 1), DisplayWidth(Fmt) + 1);
        SendMonitorText(Monitor(), Owner(), mkBind,
                        "Open-Client: ct_bind - Column Name : " + std::string(Fmt.name, strnlen(Fmt.name, sizeof(Fmt.name))));
    }
}

void TCTLibExecQuery::FetchRows() {
    CS_INT Rows = 0;
    while (ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) FRecords->ReadBindTexts();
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

namespace {

bool IsTextOrImageType(CS_INT Type) { return Type == CS_TEXT_TYPE || Type == CS_IMAGE_TYPE; }

} // namespace

CS_INT BindColumnAsText(CS_COMMAND* Command, CS_INT Item, const CS_DATAFMT& Described, TCSRecordData& Holder) {
    const CS_INT Length = IsTextOrImageType(Described.datatype) ? Described.maxlength : DisplayWidth(Described);
    return BindAsText(Command, Item, Described, Holder, Length);
}

std::string ColumnNameOf(const CS_DATAFMT& Fmt) { return std::string(Fmt.name, strnlen(Fmt.name, sizeof(Fmt.name))); }

void ReformatDateTimes(CS_CONTEXT* Context, TCSRecordDataManager& Records, const TCSColumnDataManager& Columns) {
    for (int I = 0; I < Records.Count() && I < Columns.Count(); ++I) {
        const std::string Type = SybTypeName(Columns.Items(I)->DataType);
        if (Type != "datetime" && Type != "smalldatetime") continue;
        TCSRecordData* Holder = Records.Items(I);
        const std::string Text = rtl::Trim(Holder->ValueText);
        if (Text.empty()) continue;
        CS_DATAFMT Src{};
        Src.datatype = CS_CHAR_TYPE;
        Src.maxlength = static_cast<CS_INT>(Text.size());
        CS_DATAFMT Dest{};
        Dest.datatype = CS_DATETIME_TYPE;
        Dest.maxlength = sizeof(CS_DATETIME);
        CS_DATETIME Value{};
        CS_INT Length = 0;
        if (cs_convert(Context, &Src, Text.c_str(), &Dest, &Value, &Length) != CS_SUCCEED) continue;
        // Whole seconds, as the class library's short format shows them; the
        // row holders' conversion places a time before 1900 right (a day and
        // a time summed count it back from the day).
        Value.dttime = Value.dttime / 300 * 300;
        Holder->ValueText = rtl::DateTimeToStr(CSDateTimeToDateTime(Value));
    }
}

void ReadComputeInfo(CS_COMMAND* Command, TCSComputeColumnDataManager& Columns, int Count) {
    for (int J = 1; J <= Count; ++J) {
        TCSComputeColumnData* C = Columns.Items(J - 1);
        ct_compute_info(Command, CS_COMP_OP, J, &C->Operator, CS_UNUSED, nullptr);
        ct_compute_info(Command, CS_COMP_COLID, J, &C->ColumnId, CS_UNUSED, nullptr);
    }
}

void FetchReturnStatus(CS_COMMAND* Command, CS_INT& Status) {
    CS_DATAFMT Fmt{};
    ct_describe(Command, 1, &Fmt);
    Fmt.datatype = CS_INT_TYPE;
    Fmt.maxlength = sizeof(CS_INT);
    Fmt.format = CS_FMT_UNUSED;
    Fmt.count = 1;
    Status = 0;
    ct_bind(Command, 1, &Fmt, &Status, nullptr, nullptr);
    CS_INT Rows = 0;
    ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
}

void CancelAndDrop(CS_COMMAND*& Command) {
    if (!Command) return;
    ct_cancel(nullptr, Command, CS_CANCEL_ALL);
    ct_cmd_drop(Command);
    Command = nullptr;
}

bool TakeCommand(TCTLibDatabase* Db, CS_COMMAND*& Command, CS_CONNECTION*& Connection, CS_CONTEXT*& Context) {
    Connection = Db->ConnectionHandle();
    Context = Db->ContextHandle();
    if (Connection && ct_cmd_alloc(Connection, &Command) == CS_SUCCEED) return true;
    Command = nullptr;
    return false;
}

int ReadParamResult(CS_COMMAND* Command, TCSRecordDataManager& Records, TCSColumnDataManager& Columns) {
    CS_INT Count = 0;
    ct_res_info(Command, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
    Records.FreeBuffers();
    Records.Grow(Count);
    Columns.Clear();
    Columns.Grow(Count);
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(Command, I, &Fmt) != CS_SUCCEED) break;
        BindColumnAsText(Command, I, Fmt, *Records.Items(I - 1));
        Columns.FillColumn(I - 1, Fmt);
    }
    CS_INT Rows = 0;
    while (ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) Records.ReadBindTexts();
    return Count;
}

void CancelForServer(CS_COMMAND* Command, bool AnywhereRule, CS_INT CancelType) {
    if (!AnywhereRule) {
        ct_cancel(nullptr, Command, CancelType);
        return;
    }
    CS_INT ResultType = 0;
    while (ct_results(Command, &ResultType) == CS_SUCCEED) {
    }
    ct_cancel(nullptr, Command, CS_CANCEL_CURRENT);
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

std::string ColumnTraceText(int Item, const TCSColumnData& Column, const TCSRecordData& Holder) {
    std::string Text = "Column = " + rtl::IntToStr(Item) + ", Name = " + Column.Name + ", Type = " +
                       SybTypeName(Column.DataType) + ", Precision = " + rtl::IntToStr(Column.Precision) +
                       ", Scale = " + rtl::IntToStr(Column.Scale);
    if (IsTextOrImageType(Column.DataType)) Text += ", Data = <" + SybTypeName(Column.DataType) + ">";
    else Text += ", Data = " + Holder.ValueText;
    return Text;
}

} // namespace tarnix
