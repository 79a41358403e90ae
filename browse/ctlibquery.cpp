// browse/ctlibquery.cpp — the older query component.
#include "browse/ctlibquery.h"

#include <algorithm>
#include <cstring>

#include "browse/cmdsteps.h"
#include "core/base.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/query.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

// Trace kind of this component's result counts.
constexpr int mkResults = 6;

bool IsCharacterData(CS_INT Type) {
    switch (Type) {
    case CS_CHAR_TYPE: case CS_BINARY_TYPE: case CS_LONGCHAR_TYPE: case CS_LONGBINARY_TYPE:
    case CS_TEXT_TYPE: case CS_IMAGE_TYPE: case CS_VARCHAR_TYPE: case CS_VARBINARY_TYPE:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void IndexError(int I) { throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {I})); }

// Where an owner that takes the query's texts over keeps them.
TCTMessageState* OwnerMessages(rtl::TComponent* Owner) {
    if (!Owner) return nullptr;
    if (auto* Db = dynamic_cast<TCTLibDatabase*>(Owner)) return &Db->Messages();
    if (auto* Taker = dynamic_cast<ICTQueryOwner*>(Owner)) return &Taker->QueryMessageState();
    if (auto* Base = dynamic_cast<TCTLibBase*>(Owner)) return &Base->Messages();
    return nullptr;
}

} // namespace

TCTLibQuery::TCTLibQuery(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner),
      FRecords(std::make_unique<TCSRecordDataManager>(0)),
      FColumns(std::make_unique<TCSColumnDataManager>(0)),
      FComputeRecords(std::make_unique<TCSRecordDataManager>(0)),
      FComputeDescriptions(std::make_unique<TCSColumnDataManager>(0)),
      FComputeColumns(std::make_unique<TCSComputeColumnDataManager>(0)) {}

TCTLibQuery::~TCTLibQuery() {
    ForgetDroppedCommand();
    if (FDatabase && FDatabase->Connected()) {
        try {
            Cancel();
        } catch (...) {
        }
    }
    DropCommand();
    SetDatabase(nullptr);
}

// ---- Properties ------------------------------------------------------------------------

void TCTLibQuery::SetDatabase(TCTLibDatabase* Value) {
    if (FDatabase == Value) return;
    if (FDatabase) FDatabase->RemoveFreeNotification(this);
    FDatabase = Value;
    if (FDatabase) FDatabase->FreeNotification(this);
}

void TCTLibQuery::SetDbName(const std::string& Value) {
    FDbName = Value;
    if (ComponentState().Contains(rtl::csLoading)) return;
    // The command belongs to the connection worked on so far.
    ForgetDroppedCommand();
    if (FCommand && FDatabase && FDatabase->Connected()) Cancel();
    DropCommand();
}

void TCTLibQuery::SetActive(bool Value) {
    if (Value) {
        CheckDatabase();
        ForgetDroppedCommand();
        if (FAutoConnect && !FDatabase->Connected()) FDatabase->Connect();
        if (!FDatabase->Connected()) rtl::DatabaseError(rtl::Format(SCannotLogin, {FDatabase->ServerName()}));
        NewCommand();
        FActive = true;
        return;
    }
    ForgetDroppedCommand();
    if (FDatabase && FDatabase->Connected()) Cancel();
    DropCommand();
    FActive = false;
}

void TCTLibQuery::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove || AComponent != FDatabase) return;
    // The command went with its connection.
    FDatabase = nullptr;
    FCommand = nullptr;
    FConnection = nullptr;
    FContext = nullptr;
    FRowsPending = false;
    FFetchRows = false;
}

// ---- Messages ----------------------------------------------------------------------------

void TCTLibQuery::StoreError(const std::string& Text, const CS_SERVERMSG& Msg) {
    FMessages.LastErrorText = Text;
    FMessages.LastServerMsg = Msg;
    if (TCTMessageState* O = OwnerMessages(Owner())) {
        O->LastErrorText = Text;
        O->LastServerMsg = Msg;
    }
}

void TCTLibQuery::StoreMessage(const std::string& Text) {
    FMessages.LastMessageText = Text;
    if (TCTMessageState* O = OwnerMessages(Owner())) O->LastMessageText = Text;
}

void TCTLibQuery::CheckMessages(bool Raise) { HandleCTLibMessages(FConnection, *this, this, Raise); }

void TCTLibQuery::Trace(int Kind, const std::string& Text) { SendMonitorText(FMonitor, Owner(), Kind, Text); }

// ---- Database and command ------------------------------------------------------------------

void TCTLibQuery::CheckDatabase() {
    if (ComponentState().Contains(rtl::csLoading) || ComponentState().Contains(rtl::csDesigning)) return;
    if (FDatabase) return;
    SetDatabase(NamedDatabase(FDbName, this));
}

void TCTLibQuery::ForgetDroppedCommand() {
    if (!FCommand) return;
    if (FDatabase && FDatabase == FCommandDatabase && FDatabase->ConnectionSerial() == FCommandSerial) return;
    FCommand = nullptr;
    FConnection = nullptr;
    FContext = nullptr;
    FRowsPending = false;
    FFetchRows = false;
}

void TCTLibQuery::DropCommand() { CancelAndDrop(FCommand); }

void TCTLibQuery::NewCommand() {
    ForgetDroppedCommand();
    Cancel();
    DropCommand();
    if (!TakeCommand(FDatabase, FCommand, FConnection, FContext)) {
        CheckMessages(true);
        rtl::DatabaseError(SDatabaseClosed, this);
    }
    FCommandDatabase = FDatabase;
    FCommandSerial = FDatabase->ConnectionSerial();
}

void TCTLibQuery::Cancel() {
    ForgetDroppedCommand();
    FRowsPending = false;
    if (!FDatabase || !FCommand) return;
    CloseCursorAndCancel(FCommand, FIsCursor, [this] { CancelByKind(); });
}

void TCTLibQuery::CancelByKind() {
    // The rule of each server family, looked at each time.
    const std::string& Kind = FDatabase->Rdbms();
    if (Kind == RdbmsAnywhere && !FDatabase->EmulateASE()) CancelForServer(FCommand, true, CS_CANCEL_CURRENT);
    else if (Kind == RdbmsSybase || FDatabase->EmulateASE()) CancelForServer(FCommand, false, CS_CANCEL_ALL);
}

// ---- Execute ---------------------------------------------------------------------------------

int TCTLibQuery::Execute() {
    CheckDatabase();
    ForgetDroppedCommand();
    TCTLibDatabase* Db = FDatabase;
    Db->ResetIdleTimer();
    TCTLibDatabase::TBusy Busy(*Db);
    if (!ConnectForRun(Db, FAutoConnect, FRaise)) return 0;
    if (!Db->Connected()) rtl::DatabaseError(SDatabaseClosed, this);

    FMessages.LastErrorText.clear();
    FMessages.LastMessageText.clear();
    StoreMessage("");
    StoreError("", CS_SERVERMSG{});
    FComputeColumns->Clear();
    FComputeRecords->FreeBuffers();
    FCursorName = MakeCursorName("_cur");
    Trace(mkExecute, "Flow : ** Start of EXECUTE **");
    FRaise = true;
    if (auto* Taker = dynamic_cast<ICTQueryOwner*>(Owner()); Taker && Taker->QueryNoRaise()) FRaise = false;
    FMessages.ApplyShowDbMessages(ShowDbMessages());
    if (IsBlankStr(FSQL)) rtl::DatabaseError(SNoSQL, this);
    FRowsLastCommand = 0;
    FRowsFetched = 0;
    FReturnStatus = 0;
    FEndOfCommand = false;
    FOrderBy.clear();
    FLastRet = 0;
    FResType = 0;

    NewCommand();
    int Result = 0;
    if (Db->Connected()) {
        if (BeforeExec) BeforeExec(this);
        FRowsPending = false;
        FFetchRows = true;
        CS_RETCODE Sent = CS_FAIL;
        try {
            if (FIsCursor) {
                ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, FSQL.c_str(), CS_NULLTERM,
                          FReadOnly ? CS_READ_ONLY : CS_FOR_UPDATE);
                ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FCurFetchRows);
                ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
                Trace(mkExecute, "SQL Execute: " + FSQL);
                Sent = ct_send(FCommand);
                CheckMessages(FRaise);
                if (Db->Rdbms() == RdbmsSybase) {
                    // The declare's, the row count's and the open's own results.
                    CS_INT ResultType = 0;
                    for (int I = 0; I < 4; ++I) ct_results(FCommand, &ResultType);
                }
            } else {
                Trace(mkExecute, "SQL Execute: " + FSQL);
                ct_command(FCommand, CS_LANG_CMD, FSQL.c_str(), CS_NULLTERM, CS_UNUSED);
                CheckMessages(FRaise);
                Sent = ct_send(FCommand);
                CheckMessages(FRaise);
            }
            Result = Sent == CS_SUCCEED ? 1 : 0;
            StepToRows();
        } catch (...) {
            FRowsPending = false;
            FFetchRows = false;
            Cancel();
            throw;
        }
        const bool Failed = FLastRet == CS_FAIL || FLastRet == CS_CANCELED ||
                            (FLastRet == CS_SUCCEED && FResType == CS_CMD_FAIL);
        if (Failed) {
            // What is left of the command goes; Active stays as after any run.
            Drain();
            Cancel();
            FFetchRows = false;
            Result = 0;
        }
    }
    FActive = true;
    if (AfterExec) AfterExec(this);
    Trace(mkExecute, "Flow : ** End of EXECUTE **");
    return Result;
}

bool TCTLibQuery::StepToRows() {
    for (;;) {
        ResultStep();
        if (FLastRet != CS_SUCCEED) return false;
        if (FResType == CS_ROW_RESULT || FResType == CS_CURSOR_RESULT) return true;
        if (FResType == CS_CMD_FAIL) return false;
    }
}

void TCTLibQuery::ResultStep() {
    try {
        FLastRet = ct_results(FCommand, &FResType);
        CheckMessages(FRaise);
    } catch (...) {
        FRowsPending = false;
        FFetchRows = false;
        Cancel();
        throw;
    }
    if (FLastRet != CS_SUCCEED) return;
    switch (FResType) {
    case CS_ROW_RESULT:
    case CS_CURSOR_RESULT: {
        CS_INT Count = 0;
        ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
        Trace(mkResults, "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns : " + rtl::IntToStr(Count));
        if (FTextImage) {
            // Each fetch describes and reads its columns itself.
            FRecords->FreeBuffers();
            FRecords->Grow(Count);
            FColumns->Clear();
            FColumns->Grow(Count);
            for (int I = 1; I <= Count; ++I) {
                CS_DATAFMT Fmt{};
                if (ct_describe(FCommand, I, &Fmt) == CS_SUCCEED) FColumns->FillColumn(I - 1, Fmt);
            }
            if (OnHeader) OnHeader(this);
        } else {
            BindColumns(Count);
        }
        if (FResType == CS_ROW_RESULT) ReadOrderBy();
        FRowsPending = true;
        break;
    }
    case CS_COMPUTE_RESULT:
        ReadComputeRow();
        break;
    case CS_STATUS_RESULT:
        ReadReturnStatus();
        break;
    case CS_PARAM_RESULT:
    case CS_MSG_RESULT:
    case CS_COMPUTEFMT_RESULT:
    case CS_DESCRIBE_RESULT:
        Drain();
        break;
    case CS_ROWFMT_RESULT:
        break;
    case CS_CMD_SUCCEED: {
        CS_INT Count = 0;
        ct_res_info(FCommand, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr);
        Trace(mkResults, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
        FinishCommand(Count);
        if (FDatabase && FDatabase->Rdbms() == RdbmsAnywhere) {
            CS_INT Next = 0;
            ct_results(FCommand, &Next);
        }
        if (AfterCommand) AfterCommand(this);
        break;
    }
    case CS_CMD_DONE: {
        CS_INT Count = -1;
        if (!FIsCursor) {
            ct_res_info(FCommand, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr);
            FinishCommand(Count);
        }
        Trace(mkResults, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
        if (AfterCommand) AfterCommand(this);
        if (!FTextImage) FRecords->FreeBindBuffers();
        break;
    }
    case CS_CMD_FAIL: {
        // These two have been reported by the message handler already.
        const CS_INT Last = FMessages.LastServerMsg.msgnumber;
        if (Last == 4022 || Last == 7742) return;
        FRowsPending = false;
        FFetchRows = false;
        Cancel();
        rtl::DatabaseError(SCommandFailed, this);
    }
    default:
        Trace(mkResults, "Open-Client: ct_results - result type : " + rtl::IntToStr(FResType));
        break;
    }
}

void TCTLibQuery::FinishCommand(CS_INT Count) {
    if (Count >= 0) FRowsLastCommand = Count;
}

void TCTLibQuery::BindColumns(int Count) {
    FRecords->FreeBuffers();
    FRecords->Grow(Count);
    FColumns->Clear();
    FColumns->Grow(Count);
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(FCommand, I, &Fmt) != CS_SUCCEED) break;
        BindColumnAsText(FCommand, I, Fmt, *FRecords->Items(I - 1));
        Trace(mkBind, "Open-Client: ct_bind - Column Name : " + ColumnNameOf(Fmt));
        FColumns->FillColumn(I - 1, Fmt);
    }
    if (OnHeader) OnHeader(this);
}

void TCTLibQuery::ReadOrderBy() {
    CS_INT Count = 0;
    if (ct_res_info(FCommand, CS_NUMORDERCOLS, &Count, CS_UNUSED, nullptr) != CS_SUCCEED) Count = 0;
    // The array holds exactly the columns the server names; without any, nothing is asked.
    FOrderBy.assign(static_cast<std::size_t>(std::max<CS_INT>(Count, 0)), 0);
    if (FOrderBy.empty()) return;
    CS_INT Length = 0;
    if (ct_res_info(FCommand, CS_ORDERBY_COLS, FOrderBy.data(),
                    static_cast<CS_INT>(FOrderBy.size() * sizeof(CS_INT)), &Length) != CS_SUCCEED)
        FOrderBy.clear();
}

void TCTLibQuery::ReadComputeRow() {
    CS_INT Computes = 0;
    ct_res_info(FCommand, CS_NUM_COMPUTES, &Computes, CS_UNUSED, nullptr);
    Trace(mkResults, "Open-Client: ct_res_info(CS_NUM_COMPUTES) - Number of Computes : " + rtl::IntToStr(Computes));
    CS_INT Count = 0;
    ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
    FComputeRecords->FreeBuffers();
    FComputeRecords->Grow(Count);
    FComputeDescriptions->Clear();
    FComputeDescriptions->Grow(Count);
    FComputeColumns->Clear();
    FComputeColumns->Grow(Count);
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(FCommand, I, &Fmt) != CS_SUCCEED) break;
        BindColumnAsText(FCommand, I, Fmt, *FComputeRecords->Items(I - 1));
        FComputeDescriptions->FillColumn(I - 1, Fmt);
    }
    ReadComputeInfo(FCommand, *FComputeColumns, Count);
    CS_INT Rows = 0;
    ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    for (int J = 0; J < Count; ++J) {
        TCSRecordData* Holder = FComputeRecords->Items(J);
        Holder->ValueText = Holder->BindText();
        Holder->FreeBindBuffer();
    }
    if (OnComputeRow) OnComputeRow(this);
    Drain();
}

void TCTLibQuery::ReadReturnStatus() {
    Trace(mkStatus, "Flow : ** Start of obtaining Return Status **");
    FetchReturnStatus(FCommand, FReturnStatus);
    Trace(mkStatus, "Open-Client: Return Status = " + rtl::IntToStr(FReturnStatus));
    if (OnReturnStatus) OnReturnStatus(this);
    if (FAbortOnNegStatus && FReturnStatus < 0 && FRaise) {
        Cancel();
        rtl::Abort();
    }
    Drain();
    Trace(mkStatus, "Flow : ** End of obtaining Return Status **");
    FEndOfCommand = true;
}

void TCTLibQuery::Drain() {
    if (!FCommand) return;
    DrainResult(FCommand);
}

// ---- Fetch -----------------------------------------------------------------------------------

bool TCTLibQuery::Fetch() {
    ForgetDroppedCommand();
    if (!FCommand || !FFetchRows) return false;
    if (FLastRet != CS_SUCCEED || FResType == CS_CMD_FAIL) return false;
    TCTLibDatabase::TBusy Busy(*FDatabase);
    FComputeColumns->Clear();
    for (;;) {
        if (FRowsPending) {
            const TFetch F = FetchRow();
            if (F == fRow) return true;
            FRowsPending = false;
            if (F == fStop) {
                FFetchRows = false;
                Cancel();
                return false;
            }
        }
        // This row result is done: on to the next one, whose first row is this Fetch's.
        if (FEndOfCommand || !StepToRows()) {
            Cancel();
            FRecords->FreeBuffers();
            FFetchRows = false;
            return false;
        }
    }
}

TCTLibQuery::TFetch TCTLibQuery::FetchRow() {
    for (;;) {
        Trace(mkFetch, "Open-Client: ct_fetch");
        CS_INT Rows = 0;
        const CS_RETCODE R = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
        if (R == CS_ROW_FAIL) continue;   // that row could not be read; the next one can
        if (R == CS_END_DATA) return fEnd;
        if (R != CS_SUCCEED) return fStop;
        if (FTextImage) ReadTextImage();
        else FRecords->ReadBindTexts();
        CS_INT Number = 0;
        ct_res_info(FCommand, CS_CMD_NUMBER, &Number, CS_UNUSED, nullptr);
        if (FPellamDtFmt) ReformatDateTimes();
        if (FIsCursor) ++FRowsLastCommand;
        TFetch Result = fRow;
        if (FMaxRows >= 1 && FRowsFetched >= FMaxRows) {
            if (OnMaxRows) OnMaxRows(this);
            Result = fStop;
        }
        ++FRowsFetched;
        if (OnResultRow) OnResultRow(this);
        if (FEndOfCommand) return fStop;
        return Result;
    }
}

void TCTLibQuery::ReadTextImage() {
    CS_INT Count = 0;
    ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
    if (FRecords->Count() < Count) FRecords->Grow(Count - FRecords->Count());
    if (FColumns->Count() < Count) FColumns->Grow(Count - FColumns->Count());
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(FCommand, I, &Fmt) == CS_SUCCEED) FColumns->FillColumn(I - 1, Fmt);
        TCSRecordData* Holder = FRecords->Items(I - 1);
        std::string Bytes;
        char Piece[1024];
        CS_RETCODE R;
        do {
            CS_INT Got = 0;
            R = ct_get_data(FCommand, I, Piece, sizeof(Piece), &Got);
            if (Got > 0) Bytes.append(Piece, static_cast<std::size_t>(Got));
        } while (R == CS_SUCCEED || R == CS_ROW_FAIL);
        Holder->DataLength = static_cast<CS_INT>(Bytes.size()) + 1;
        Holder->ValueText.clear();
        if (IsCharacterData(Fmt.datatype)) {
            Holder->ValueText = Bytes;
        } else if (!Bytes.empty()) {
            // Numbers, money and dates as the library writes them.
            CS_DATAFMT Src{};
            Src.datatype = Fmt.datatype;
            Src.maxlength = static_cast<CS_INT>(Bytes.size());
            if ((Fmt.datatype == CS_NUMERIC_TYPE || Fmt.datatype == CS_DECIMAL_TYPE) && Bytes.size() >= 2) {
                Src.precision = static_cast<unsigned char>(Bytes[0]);
                Src.scale = static_cast<unsigned char>(Bytes[1]);
            }
            CS_DATAFMT Dest{};
            Dest.datatype = CS_CHAR_TYPE;
            Dest.format = CS_FMT_NULLTERM;
            Dest.maxlength = 1024;
            char Text[1024] = {};
            CS_INT Length = 0;
            if (cs_convert(FContext, &Src, Bytes.data(), &Dest, Text, &Length) == CS_SUCCEED)
                Holder->ValueText = std::string(Text, strnlen(Text, sizeof(Text)));
        }
    }
}

void TCTLibQuery::ReformatDateTimes() { tarnix::ReformatDateTimes(FContext, *FRecords, *FColumns); }

// ---- Column access ---------------------------------------------------------------------------

std::string TCTLibQuery::FieldAsString(int I) const {
    if (I < 1 || I > FRecords->Count()) IndexError(I);
    const std::string& Text = FRecords->Items(I - 1)->ValueText;
    return FTrimResults ? rtl::Trim(Text) : Text;
}

#define TCTLIBQUERY_COLUMN(Name, Member)                                 \
    CS_INT TCTLibQuery::Name(int I) const {                              \
        if (I < 1 || I > FColumns->Count()) IndexError(I);               \
        return FColumns->Items(I - 1)->Member;                           \
    }
TCTLIBQUERY_COLUMN(ColumnType, DataType)
TCTLIBQUERY_COLUMN(ColumnStatus, Status)
TCTLIBQUERY_COLUMN(ColumnUserType, UserType)
TCTLIBQUERY_COLUMN(ColumnFormat, Format)
TCTLIBQUERY_COLUMN(ColumnMaxLength, MaxLength)
TCTLIBQUERY_COLUMN(ColumnNameLen, NameLen)
TCTLIBQUERY_COLUMN(ColumnScale, Scale)
TCTLIBQUERY_COLUMN(ColumnPrecision, Precision)
#undef TCTLIBQUERY_COLUMN

std::string TCTLibQuery::ColumnName(int I) const {
    if (I < 1 || I > FColumns->Count()) IndexError(I);
    return FColumns->Items(I - 1)->Name;
}

std::string TCTLibQuery::ColumnTypeName(int I) const { return SybTypeName(ColumnType(I)); }

std::string TCTLibQuery::ComputeColumnName(int I) const {
    if (I < 1 || I > FComputeColumns->Count()) IndexError(I);
    const CS_INT Id = FComputeColumns->Items(I - 1)->ColumnId;
    if (Id < 1 || Id > FColumns->Count()) return "";
    const std::string& Name = FColumns->Items(Id - 1)->Name;
    return FTrimResults ? rtl::Trim(Name) : Name;
}

CS_INT TCTLibQuery::ComputeOperator(int I) const {
    if (I < 1 || I > FComputeColumns->Count()) IndexError(I);
    return FComputeColumns->Items(I - 1)->Operator;
}

std::string TCTLibQuery::ComputeAsString(int I) const {
    if (I < 1 || I > FComputeRecords->Count()) IndexError(I);
    const std::string& Text = FComputeRecords->Items(I - 1)->ValueText;
    return FTrimResults ? rtl::Trim(Text) : Text;
}

} // namespace tarnix
