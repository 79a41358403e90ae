// browse/ctlibquery.cpp — the older query component.
#include "browse/ctlibquery.h"

#include <algorithm>
#include <cstring>

#include "core/base.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/query.h"
#include "core/results.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

// Trace kind of this component's result counts.
constexpr int mkResults = 6;

} // namespace

TCTLibQuery::TCTLibQuery(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}

// Handles left from a dropped connection are forgotten first so Cancel never touches them; errors
// while cancelling are swallowed because a destructor must not throw, and the database link is
// undone last.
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

void TCTLibQuery::SetDatabase(TCTLibDatabase* Value) { LinkDatabase(FDatabase, Value, this); }

// While loading only the name is stored; afterwards the current command belongs to the previous
// database choice, so it is cancelled (on a live connection) and dropped, and the next run takes a
// new one.
void TCTLibQuery::SetDbName(const std::string& Value) {
    FDbName = Value;
    if (ComponentState().Contains(rtl::csLoading)) return;
    // The command belongs to the connection worked on so far.
    ForgetDroppedCommand();
    if (FCommand && FDatabase && FDatabase->Connected()) Cancel();
    DropCommand();
}

// Activating links the database, connects it when AutoConnect allows, raises with the server's
// name when still not connected, and takes a fresh command; deactivating cancels only on a live
// connection before dropping the command.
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
    // The pointers are only cleared here; no cancel or drop is tried on handles whose connection
    // is already gone.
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
    StoreErrText(FMessages, Owner(), Text);
    StoreMsgRecord(FMessages, Owner(), Msg);
}

void TCTLibQuery::StoreMessage(const std::string& Text) { StoreMsgText(FMessages, Owner(), Text); }

void TCTLibQuery::CheckMessages(bool Raise) { HandleCTLibMessages(FConnection, *this, this, Raise); }

void TCTLibQuery::Trace(int Kind, const std::string& Text) { SendMonitorText(FMonitor, Owner(), Kind, Text); }

// ---- Database and command ------------------------------------------------------------------

void TCTLibQuery::CheckDatabase() {
    // At load or design time nothing is looked up; otherwise a query without a database links the
    // one named by DbName.
    if (ComponentState().Contains(rtl::csLoading) || ComponentState().Contains(rtl::csDesigning)) return;
    if (FDatabase) return;
    SetDatabase(NamedDatabase(FDbName, this));
}

void TCTLibQuery::ForgetDroppedCommand() {
    if (!FCommand) return;
    // The command is kept only while the same database object is linked and has not reconnected
    // since the command was taken (same ConnectionSerial); otherwise its handles are stale and are
    // dropped from memory without any Client-Library call.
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
    // When no command can be taken, queued messages are raised first and only then the closed
    // database; on success the database and its serial are recorded for ForgetDroppedCommand.
    if (!TakeCommand(FDatabase, FCommand, FConnection, FContext)) {
        CheckMessages(true);
        rtl::DatabaseError(SDatabaseClosed, this);
    }
    FCommandDatabase = FDatabase;
    FCommandSerial = FDatabase->ConnectionSerial();
}

void TCTLibQuery::Cancel() {
    ForgetDroppedCommand();
    // Cleared even when there is no command, so no later Fetch reads from rows of an earlier
    // result.
    FRowsPending = false;
    if (!FDatabase || !FCommand) return;
    CloseCursorAndCancel(FCommand, FIsCursor, [this] { CancelByKind(); });
}

void TCTLibQuery::CancelByKind() {
    // The rule of each server family, looked at each time.
    const std::string& Kind = FDatabase->Rdbms();
    // Anywhere servers that do not emulate ASE cancel only the current result; Sybase servers, and
    // any server emulating ASE, cancel all results; other kinds are not cancelled here.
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
    // When ConnectForRun returns false the run ends with 0 and none of the state below is touched.
    if (!ConnectForRun(Db, FAutoConnect, FRaise)) return 0;
    if (!Db->Connected()) rtl::DatabaseError(SDatabaseClosed, this);

    FMessages.LastErrorText.clear();
    FMessages.LastMessageText.clear();
    StoreMessage("");
    StoreError("", CS_SERVERMSG{});
    FResults.ClearComputes();
    FCursorName = MakeCursorName("_cur");
    Trace(mkExecute, "Flow : ** Start of EXECUTE **");
    // Raising is on for each run unless an owner implementing ICTQueryOwner turns it off; FRaise
    // then governs CheckMessages and the negative-status abort.
    FRaise = true;
    if (auto* Taker = dynamic_cast<ICTQueryOwner*>(Owner()); Taker && Taker->QueryNoRaise()) FRaise = false;
    FMessages.ApplyShowDbMessages(ShowDbMessages());
    // Checked before the counters are reset, so a blank SQL raises with the previous run's counts
    // still in place.
    if (IsBlankStr(FSQL)) rtl::DatabaseError(SNoSQL, this);
    FRowsLastCommand = 0;
    FRowsFetched = 0;
    FEndOfCommand = false;
    FOrderBy.clear();
    FResults.Reset();

    NewCommand();
    int Result = 0;
    if (Db->Connected()) {
        if (BeforeExec) BeforeExec(this);
        FRowsPending = false;
        FFetchRows = true;
        CS_RETCODE Sent = CS_FAIL;
        try {
            // A step the library refuses queues its client message, and so
            // does the ct_send after it: CheckMessages reports them, and the
            // send's own result is Execute's.
            if (FIsCursor) {
                (void)ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, FSQL.c_str(),
                                CS_NULLTERM, FReadOnly ? CS_READ_ONLY : CS_FOR_UPDATE);
                (void)ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FCurFetchRows);
                (void)ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
                Trace(mkExecute, "SQL Execute: " + FSQL);
                Sent = ct_send(FCommand);
                CheckMessages(FRaise);
                // On a Sybase server the results of declare and open are read past before
                // StepToRows looks for the cursor rows.
                if (Db->Rdbms() == RdbmsSybase) SkipCursorResults(FCommand);
            } else {
                Trace(mkExecute, "SQL Execute: " + FSQL);
                (void)ct_command(FCommand, CS_LANG_CMD, FSQL.c_str(), CS_NULLTERM, CS_UNUSED);
                CheckMessages(FRaise);
                Sent = ct_send(FCommand);
                CheckMessages(FRaise);
            }
            // Result reflects the send alone; StepToRows then moves to the first row result, or to
            // the end when there is none.
            Result = Sent == CS_SUCCEED ? 1 : 0;
            StepToRows();
        } catch (...) {
            // Fetching stops and the command is cancelled before the exception goes on, so no
            // later Fetch reads from this half-run command.
            FRowsPending = false;
            FFetchRows = false;
            Cancel();
            throw;
        }
        const CS_RETCODE Last = FResults.LastReturn();
        // A run fails when the last ct_results return was CS_FAIL or CS_CANCELED, or it succeeded
        // with CS_CMD_FAIL; then Result is 0 even though the send succeeded.
        const bool Failed = Last == CS_FAIL || Last == CS_CANCELED ||
                            (Last == CS_SUCCEED && FResults.ResultType() == CS_CMD_FAIL);
        if (Failed) {
            // What is left of the command goes; Active stays as after any run.
            FResults.Drain();
            Cancel();
            FFetchRows = false;
            Result = 0;
        }
    }
    // Active becomes true after every run that got this far, failed or not.
    FActive = true;
    if (AfterExec) AfterExec(this);
    Trace(mkExecute, "Flow : ** End of EXECUTE **");
    return Result;
}

bool TCTLibQuery::StepToRows() {
    if (!FResults.Run()) return false;
    const CS_INT Type = FResults.ResultType();
    // Cursor results count as rows too, since a cursor run delivers its rows through them.
    return Type == CS_ROW_RESULT || Type == CS_CURSOR_RESULT;
}

void TCTLibQuery::ResultsRead(TCTResults&) {
    try {
        CheckMessages(FRaise);
    } catch (...) {
        FRowsPending = false;
        FFetchRows = false;
        Cancel();
        throw;
    }
}

void TCTLibQuery::ResultsTrace(TResultsLine Line, const std::string& Text) {
    switch (Line) {
    case rlBind: Trace(mkBind, Text); break;
    case rlFetch: Trace(mkFetch, Text); break;
    case rlColumns: case rlComputes: case rlResultType: Trace(mkResults, Text); break;
    default: break;
    }
}

bool TCTLibQuery::RowResult(TCTResults& Results, CS_INT Count) {
    // With TextImage each fetch reads its columns itself.
    Results.BindRow(Count, FTextImage ? nullptr : ColumnBindWidth);
    if (OnHeader) OnHeader(this);
    // Order-by columns are read only for plain row results, not for cursor results.
    if (Results.ResultType() == CS_ROW_RESULT) ReadOrderBy();
    // The rows stay unread until Fetch calls FetchRow on them.
    FRowsPending = true;
    return false;
}

void TCTLibQuery::ComputeResult(TCTResults& Results) {
    Results.ReadComputeRow();
    if (OnComputeRow) OnComputeRow(this);
    Results.Drain();
}

void TCTLibQuery::StatusResult(TCTResults& Results) {
    Trace(mkStatus, "Flow : ** Start of obtaining Return Status **");
    Results.ReadReturnStatus();
    Trace(mkStatus, "Open-Client: Return Status = " + rtl::IntToStr(Results.ReturnStatus()));
    if (OnReturnStatus) OnReturnStatus(this);
    // A negative status cancels and aborts only with AbortOnNegStatus set and raising on;
    // otherwise the command is marked ended and FetchRow returns fStop on the next row it reads.
    if (FAbortOnNegStatus && Results.ReturnStatus() < 0 && FRaise) {
        Cancel();
        rtl::Abort();
    }
    Results.Drain();
    Trace(mkStatus, "Flow : ** End of obtaining Return Status **");
    FEndOfCommand = true;
}

bool TCTLibQuery::CommandSucceeded(TCTResults& Results, CS_INT Count) {
    Trace(mkResults, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
    FinishCommand(Count);
    if (FDatabase && FDatabase->Rdbms() == RdbmsAnywhere) Results.SkipDone();
    if (AfterCommand) AfterCommand(this);
    return true;
}

bool TCTLibQuery::CommandDone(TCTResults& Results) {
    CS_INT Count = -1;
    // For a cursor FetchRow counts the rows itself, so Count stays -1 and only the trace shows it.
    if (!FIsCursor) {
        Count = Results.ReadRowCount();
        FinishCommand(Count);
    }
    Trace(mkResults, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
    if (AfterCommand) AfterCommand(this);
    // Bind buffers are freed at each command's end unless TextImage is on.
    if (!FTextImage) Results.Records().FreeBindBuffers();
    return true;
}

bool TCTLibQuery::CommandFailed(TCTResults&) {
    // These two have been reported by the message handler already.
    const CS_INT Last = FMessages.LastServerMsg.msgnumber;
    // For these two message numbers the result is passed over without a cancel or an error.
    if (Last == 4022 || Last == 7742) return false;
    FRowsPending = false;
    FFetchRows = false;
    Cancel();
    rtl::DatabaseError(SCommandFailed, this);
}

void TCTLibQuery::FinishCommand(CS_INT Count) {
    // A negative count leaves the previous command's count in place.
    if (Count >= 0) FRowsLastCommand = Count;
}

void TCTLibQuery::ReadOrderBy() {
    CS_INT Count = 0;
    // A failed query is taken as no order-by columns.
    if (ct_res_info(FCommand, CS_NUMORDERCOLS, &Count, CS_UNUSED, nullptr) != CS_SUCCEED) Count = 0;
    // The array holds exactly the columns the server names; without any, nothing is asked.
    FOrderBy.assign(static_cast<std::size_t>(std::max<CS_INT>(Count, 0)), 0);
    if (FOrderBy.empty()) return;
    CS_INT Length = 0;
    // When the list cannot be read the array is cleared rather than left holding zeros.
    if (ct_res_info(FCommand, CS_ORDERBY_COLS, FOrderBy.data(),
                    static_cast<CS_INT>(FOrderBy.size() * sizeof(CS_INT)), &Length) != CS_SUCCEED)
        FOrderBy.clear();
}

// ---- Fetch -----------------------------------------------------------------------------------

bool TCTLibQuery::Fetch() {
    ForgetDroppedCommand();
    // Returns false without a cancel when there is no command, fetching has stopped or the run
    // failed; all other ways out of the loop end on a row or on a cancelled command.
    if (!FCommand || !FFetchRows) return false;
    if (FResults.LastReturn() != CS_SUCCEED || FResults.ResultType() == CS_CMD_FAIL) return false;
    TCTLibDatabase::TBusy Busy(*FDatabase);
    FResults.ComputeColumns().Clear();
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
            FResults.Records().FreeBuffers();
            FFetchRows = false;
            return false;
        }
    }
}

// Rows that fail are skipped. fEnd ends only the current result, fStop the whole command. With
// MaxRows 2, the third row is still read, counted and announced by OnResultRow, but returns fStop,
// so Fetch returns false for it and cancels.
TCTLibQuery::TFetch TCTLibQuery::FetchRow() {
    for (;;) {
        const CS_RETCODE R = FResults.FetchRow(false);
        if (R == CS_ROW_FAIL) continue;   // that row could not be read; the next one can
        if (R == CS_END_DATA) return fEnd;
        if (R != CS_SUCCEED) return fStop;
        if (FTextImage) ReadTextImage();
        else FResults.Records().ReadBindTexts();
        if (FPellamDtFmt) ReformatDateTimes(FContext, FResults.Records(), FResults.Columns());
        // Cursor runs learn their row count only here, one row at a time.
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
    const CS_INT Count = FResults.NumData();
    // Columns are numbered from 1, up to the count the current result reports.
    for (int I = 1; I <= Count; ++I) FResults.ReadItemText(FContext, I);
}

// ---- Column access ---------------------------------------------------------------------------

std::string TCTLibQuery::FieldAsString(int I) const { return FResults.FieldAsString(I, FTrimResults); }
std::string TCTLibQuery::ColumnName(int I) const { return FResults.Column(I).Name; }
CS_INT TCTLibQuery::ColumnType(int I) const { return FResults.Column(I).DataType; }
std::string TCTLibQuery::ColumnTypeName(int I) const { return SybTypeName(ColumnType(I)); }
CS_INT TCTLibQuery::ColumnStatus(int I) const { return FResults.Column(I).Status; }
CS_INT TCTLibQuery::ColumnUserType(int I) const { return FResults.Column(I).UserType; }
CS_INT TCTLibQuery::ColumnFormat(int I) const { return FResults.Column(I).Format; }
CS_INT TCTLibQuery::ColumnMaxLength(int I) const { return FResults.Column(I).MaxLength; }
CS_INT TCTLibQuery::ColumnNameLen(int I) const { return FResults.Column(I).NameLen; }
CS_INT TCTLibQuery::ColumnScale(int I) const { return FResults.Column(I).Scale; }
CS_INT TCTLibQuery::ColumnPrecision(int I) const { return FResults.Column(I).Precision; }

// Compute names and values are trimmed with the same TrimResults setting as ordinary fields.
std::string TCTLibQuery::ComputeColumnName(int I) const { return FResults.ComputeColumnName(I, FTrimResults); }
CS_INT TCTLibQuery::ComputeOperator(int I) const { return FResults.ComputeColumn(I).Operator; }
std::string TCTLibQuery::ComputeAsString(int I) const { return FResults.ComputeAsString(I, FTrimResults); }

} // namespace tarnix
