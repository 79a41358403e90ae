// core/query_results.cpp — the query component's side of what the server
// returns: the results loop, binding rows and compute rows into the row
// holders, fetching with its events and limits, the return status and output
// parameters, the describe step and the column accessors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/database.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/query.h"
#include "core/results.h"
#include "core/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

// ---- Results loop ---------------------------------------------------------------

int TCTLibCustomQuery::ResultsLoop() {
    // FResults.Run drives the visitor methods below for status, parameter, compute and done
    // results, and it comes back here whenever it stops at a result.
    while (FResults.Run()) {
        const CS_INT Type = FResults.ResultType();
        // Anything else the loop stopped at is a failure the message handler has reported.
        if (Type != CS_ROW_RESULT && Type != CS_CURSOR_RESULT) return 0;
        // The rows are read one per Next; the results after them come
        // when this result ends.
        const int Fetched = FetchRow();
        // EndOfRows only means this row result is used up, so the loop asks Run for the next
        // result; 1 or 0 goes straight back to the caller.
        if (Fetched != EndOfRows) return Fetched;
    }
    // Every result has been read: a prepared statement is not needed any more.
    if (FPrepared) UnPrepare();
    // Every path that reads no row returns 0, and Next takes 0 as false.
    return 0;
}

// The messages queued for the current step are checked. If the check raises, the rest of the
// command is cancelled first, so none of its results stays pending on the connection.
void TCTLibCustomQuery::ResultsRead(TCTResults&) {
    try {
        CheckMessages(FRaise);
    } catch (...) {
        try {
            Cancel(CS_CANCEL_ALL);
        } catch (...) {
            // The first failure is the one to report.
        }
        // This rethrows the message check's exception, never a failure of the cancel.
        throw;
    }
}

void TCTLibCustomQuery::ResultsTrace(TResultsLine Line, const std::string& Text) {
    // Bind lines of rows and of compute rows are traced as mkBind, and every other line as
    // mkFetch.
    Trace(Line == rlBind || Line == rlComputeBind ? mkBind : mkFetch, Text);
}

bool TCTLibCustomQuery::RowResult(TCTResults& Results, CS_INT Count) {
    // In text-image mode the history layout is not rebuilt and OnHeader is not fired.
    if (FTextImage) {
        // Each fetch reads its columns itself.
        Results.BindRow(Count, nullptr);
        return false;
    }
    // Each field starts at 1 byte, room for just a terminating zero, until the bind callback
    // reports that column's buffer size.
    FHistoryFields.assign(static_cast<std::size_t>(Count), 1);
    FHistoryRowSize = 0;
    Results.BindRow(Count, ColumnBindWidth, [this](int Item, const CS_DATAFMT&, CS_INT Size) {
        // A history field holds the value's whole text, as its bind buffer does.
        FHistoryFields[static_cast<std::size_t>(Item - 1)] = Size;
    });
    // Each column takes its field bytes plus 8 for the two numbers WriteHistory stores after it.
    // For example, bind sizes 11 and 31 give (11+8)+(31+8) = 58 bytes per row.
    for (int Field : FHistoryFields) FHistoryRowSize += Field + 8;
    // OnHeader fires once per row result, after binding and before its first row, so column
    // descriptions can be read here.
    if (OnHeader) OnHeader(this);
    return false;
}

void TCTLibCustomQuery::ComputeResult(TCTResults& Results) {
    // The compute values read here stay in the compute holders after the event.
    Results.ReadComputeRow();
    if (FMonitor) {
        for (int J = 1; J <= Results.ComputeRecords().Count(); ++J) {
            const TCSColumnData& D = Results.ComputeDescription(J);
            Trace(mkData, "SQL Compute Data Out: Column = " + rtl::IntToStr(J) + ", Select-Column Name= " +
                              ComputeColumnName(J) + ", Type = " + SybTypeName(D.DataType) + ", Precision = " +
                              rtl::IntToStr(D.Precision) + ", Scale = " + rtl::IntToStr(D.Scale) + ", Data = " +
                              Results.ComputeRecords().Items(J - 1)->ValueText);
        }
    }
    // The handler sees the compute holders already filled and traced.
    if (OnComputeRow) OnComputeRow(this);
    // Drain finishes the compute result so that the loop can go on to the next result.
    Results.Drain();
}

void TCTLibCustomQuery::StatusResult(TCTResults& Results) {
    // While this flag is set, FinishCommand leaves FRowsLastCommand alone. The flag is cleared on
    // both the normal and the exceptional exit.
    FReadingStatus = true;
    try {
        ReadReturnStatus(Results);
    } catch (...) {
        FReadingStatus = false;
        throw;
    }
    FReadingStatus = false;
}

bool TCTLibCustomQuery::CommandSucceeded(TCTResults& Results, CS_INT Count) {
    // No count: its CS_CMD_DONE is passed over.
    if (Count == -1) Results.SkipDone();
    // With Count -1, FinishCommand keeps the previous row count, because negative counts are
    // ignored.
    FinishCommand(Count);
    if (AfterCommand) AfterCommand(this);
    return true;
}

bool TCTLibCustomQuery::CommandDone(TCTResults& Results) {
    // A cursor passes -1 so that FinishCommand keeps the tally FetchRow builds row by row; other
    // commands take the server's row count.
    const CS_INT Count = FIsCursor ? -1 : Results.ReadRowCount();
    FinishCommand(Count);
    // For a cursor this traces -1.
    Trace(mkFetch, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
    if (AfterCommand) AfterCommand(this);
    // Bind buffers exist only when rows were bound into them, which is never the case in
    // text-image mode.
    if (!FTextImage) Results.Records().FreeBindBuffers();
    return true;
}

bool TCTLibCustomQuery::CommandFailed(TCTResults&) {
    // These two have been reported by the message handler already.
    const CS_INT Last = FMessages.LastServerMsg.msgnumber;
    // For these two numbers the loop is told false and nothing is raised; any other failure
    // cancels the rest of the command and raises SCommandFailed.
    if (Last == 4022 || Last == 7742) return false;
    Cancel(CS_CANCEL_ALL);
    rtl::DatabaseError(SCommandFailed);
}

void TCTLibCustomQuery::FinishCommand(CS_INT RowCount) {
    // For example, a count of 5 makes RowCount() 5, while -1, or any count that arrives while a
    // return status is read, leaves it unchanged.
    if (FReadingStatus || RowCount < 0) return;
    FRowsLastCommand = RowCount;
}

// ---- Rows -----------------------------------------------------------------------------

int TCTLibCustomQuery::FetchRow() {
    // Rows are fetched into the bound buffers, except in text-image mode, where each column is
    // read item by item below.
    const CS_RETCODE R = FResults.FetchRow(!FTextImage);
    switch (R) {
    case CS_SUCCEED: {
        if (FTextImage) {
            for (int I = 1; I <= FResults.Records().Count(); ++I) ReadTextImage(I);
        }
        // Date-times are reformatted before history, trace and events see the row.
        if (FPellamDtFmt) ReformatDateTimes(FContext, FResults.Records(), FResults.Columns());
        // FRowsFetched has not been incremented yet, so the first row is kept at slot 0.
        if (FKeepHistory) WriteHistory();
        if (FMonitor) TraceRow();
        // Cursor rows are counted here because CommandDone passes -1 for cursors.
        if (FIsCursor) ++FRowsLastCommand;
        FRowsPending = true;
        int Result = 1;
        // FRowsFetched counts the rows before this one. With MaxRows 3, rows one to three return
        // 1; the fourth sees 3 >= 3, fires OnMaxRows, stops fetching and returns 0, although it
        // still sits in the holders and OnResultRow fires for it. A MaxRows below 1 means no
        // limit, and at design time the limit is not applied.
        if (!ComponentState().Contains(rtl::csDesigning) && FMaxRows >= 1 && FRowsFetched >= FMaxRows) {
            if (OnMaxRows) OnMaxRows(this);
            FRowsPending = false;
            FFetchRows = false;
            Result = 0;
        }
        ++FRowsFetched;
        if (OnResultRow) OnResultRow(this);
        // Once a return status has been read, the rest of the command is cancelled and even the
        // row just fetched is reported as none.
        if (FEndOfCommand) {
            Cancel(CS_CANCEL_ALL);
            return 0;
        }
        return Result;
    }
    case CS_END_DATA:
        // What follows (maybe another row result, whose first row Next then
        // reports) is read by the caller's results loop.
        FRowsPending = false;
        return EndOfRows;
    case CS_ROW_FAIL:
        // A failed row still counts as a row: Next returns true and reading goes on.
        return 1;
    default:
        // Any other return code ends reading without a row.
        return 0;
    }
}

bool TCTLibCustomQuery::Next() {
    // If the connection was dropped, the command handles are forgotten and Next returns false
    // below.
    ForgetDroppedCommands();
    if (!FCommand) return false;
    // The database stays marked busy for this whole call.
    TCTLibDatabase::TBusy Busy(*FDatabase);   // FDatabase is set while a command is kept
    int Result;
    // Rows of the current result are still pending, so the next one is fetched; when that result
    // ends, the loop goes on into the results after it.
    if (FRowsPending && FFetchRows) {
        Result = FetchRow();
        if (Result == EndOfRows) Result = ResultsLoop();
    } else {
        // Once fetching has been turned off, Next answers false without calling the server.
        if (!FFetchRows) return false;
        Result = ResultsLoop();
        // If no row was found and no status ended the command, fetching is turned off, so every
        // later Next returns false at once.
        if (Result != 1 && !FEndOfCommand) {
            FRowsPending = false;
            FFetchRows = false;
        }
    }
    // After a return status has been read, Next cancels what is left and returns false even when
    // Result was 1.
    if (FEndOfCommand) {
        Cancel(CS_CANCEL_ALL);
        FRowsPending = false;
        FFetchRows = false;
        return false;
    }
    return Result == 1;
}

void TCTLibCustomQuery::ReadTextImage(int I) {
    TCSRecordData* Holder = FResults.Records().Items(I - 1);
    // Every fetch gives each holder a fresh stream. The stream stays empty for non-character types
    // and for empty values.
    auto* Stream = new rtl::TMemoryStream;
    Holder->SetOwnedObject(Stream);
    const std::string Bytes = FResults.ReadItemText(FContext, I);
    // A character or binary value is also kept whole in the holder's stream.
    if (IsCharacterData(FResults.Columns().Items(I - 1)->DataType) && !Bytes.empty())
        Stream->Write(Bytes.data(), static_cast<rtl::Int64>(Bytes.size()));
}

void TCTLibCustomQuery::TraceRow() {
    const TCSRecordDataManager& Records = FResults.Records();
    const TCSColumnDataManager& Columns = FResults.Columns();
    // Only the columns that have both a holder and a description are traced.
    for (int I = 0; I < Records.Count() && I < Columns.Count(); ++I)
        Trace(mkData, ColumnTraceText(I + 1, *Columns.Items(I), *Records.Items(I)));
}

// ---- History ---------------------------------------------------------------------------

void TCTLibCustomQuery::WriteHistory() {
    // Until a row result has been bound outside text-image mode, the row size is 0 and no row is
    // kept.
    if (FHistoryRowSize <= 0) return;
    const rtl::Int64 Row = FRowsFetched;
    // Rows sit in fixed slots; with 58 bytes per row, row 2 starts at byte 116.
    FHistory->Seek(Row * FHistoryRowSize, rtl::soBeginning);
    const TCSRecordDataManager& Records = FResults.Records();
    for (int I = 0; I < Records.Count() && I < static_cast<int>(FHistoryFields.size()); ++I) {
        const TCSRecordData* Holder = Records.Items(I);
        std::vector<char> Field(static_cast<std::size_t>(FHistoryFields[static_cast<std::size_t>(I)]), 0);
        // At least one zero byte is left as a terminator, so in an 11-byte field a 15-character
        // value keeps only its first 10 characters.
        const std::size_t N = std::min(Holder->ValueText.size(), Field.size() - 1);
        std::memcpy(Field.data(), Holder->ValueText.data(), N);
        FHistory->Write(Field.data(), static_cast<rtl::Int64>(Field.size()));
        // Both numbers are stored, but ReadHistory restores only DataLength.
        const rtl::Integer Numbers[2] = {Holder->DataLength, Holder->BufferSize()};
        FHistory->Write(Numbers, sizeof(Numbers));
    }
}

bool TCTLibCustomQuery::ReadHistory(int Row) {
    if (FHistoryRowSize <= 0 || Row < 0) return false;
    const rtl::Int64 At = static_cast<rtl::Int64>(Row) * FHistoryRowSize;
    // A row that was never written is refused. With 58-byte rows and a 116-byte stream, row 1 is
    // read, while row 2 returns false.
    if (At + FHistoryRowSize > FHistory->Size()) return false;
    FHistory->Seek(At, rtl::soBeginning);
    TCSRecordDataManager& Records = FResults.Records();
    for (int I = 0; I < Records.Count() && I < static_cast<int>(FHistoryFields.size()); ++I) {
        TCSRecordData* Holder = Records.Items(I);
        std::vector<char> Field(static_cast<std::size_t>(FHistoryFields[static_cast<std::size_t>(I)]), 0);
        FHistory->Read(Field.data(), static_cast<rtl::Int64>(Field.size()));
        // The text ends at the first zero byte of the field.
        Holder->ValueText = std::string(Field.data(), strnlen(Field.data(), Field.size()));
        rtl::Integer Numbers[2] = {};
        FHistory->Read(Numbers, sizeof(Numbers));
        // The stored buffer size is read only to move past it.
        Holder->DataLength = Numbers[0];
    }
    // Handlers see a row read back from history just as they see a fetched one.
    if (OnResultRow) OnResultRow(this);
    return true;
}

// ---- Return status and output parameters ------------------------------------------------

void TCTLibCustomQuery::ReadReturnStatus(TCTResults& Results) {
    Trace(mkStatus, "Flow : ** Start of obtaining Return Status **");
    Results.ReadReturnStatus();
    const CS_INT Status = Results.ReturnStatus();
    Trace(mkStatus, "Open-Client: Return Status = " + rtl::IntToStr(Status));
    for (int I = 0; I < FParams->Count(); ++I) {
        db::TParam* P = FParams->Items(I);
        // Every result-type parameter receives the status.
        if (P->ParamType() == db::ptResult) P->SetValue(rtl::Variant(static_cast<rtl::Integer>(Status)));
    }
    if (OnReturnStatus) OnReturnStatus(this);
    // The flag is set before the abort check, so ReturnStatusRead is true even when the status
    // aborts.
    FReturnStatusRead = true;
    // A negative status, with FAbortOnNegStatus and raising on, cancels the rest of the command
    // and raises through rtl::Abort.
    if (FAbortOnNegStatus && Status < 0 && FRaise) {
        Cancel(CS_CANCEL_ALL);
        rtl::Abort();
    }
    Results.Drain();
    Trace(mkStatus, "Flow : ** End of obtaining Return Status **");
    // From now on, FetchRow and Next cancel the rest of the command and report no more rows.
    FEndOfCommand = true;
}

void TCTLibCustomQuery::ParamResult(TCTResults& Results) {
    // Output parameters, after a return status or on their own: they reach
    // Params either way.
    Trace(mkStatus, "Flow : ** Start of obtaining Return parameters **");
    const int Count = Results.ReadReturnParams();
    Trace(mkStatus, "Open-Client: ct_res_info(CS_NUMDATA) - Number of parameters : " + rtl::IntToStr(Count));
    // Params hold the returned values before tracing and before OnReturnParams runs.
    Results.AssignOutputParams(*FParams, false);
    if (FMonitor) {
        for (int I = 1; I <= Results.ParamRecords().Count(); ++I) {
            const TCSColumnData& C = Results.ReturnParam(I);
            Trace(mkStatus, "SQL Parameter Data Out: Column = " + rtl::IntToStr(I) + ", Parameter Name= " + C.Name +
                                ", Type = " + SybTypeName(C.DataType) + ", Precision = " +
                                rtl::IntToStr(C.Precision) + ", Scale = " + rtl::IntToStr(C.Scale) + ", Data = " +
                                Results.ReturnParamAsString(I));
        }
    }
    if (OnReturnParams) OnReturnParams(this);
    Trace(mkStatus, "Flow : ** End of obtaining Return parameters **");
}

// ---- Describing ------------------------------------------------------------------------

void TCTLibCustomQuery::DescribeColumns() {
    // Both flags are left set when the describe ends.
    FIsCursor = true;
    FReadOnly = true;
    CheckDatabase();
    ForgetDroppedCommands();
    TCTLibDatabase* Db = FDatabase;
    if (!Db->Connected()) rtl::DatabaseError(SDatabaseClosed, this);
    TCTLibDatabase::TBusy Busy(*Db);
    NewCommand(FCommand);
    Db->ResetIdleTimer();
    // The procedure options are applied again on both exit paths, after the command is dropped.
    Db->ApplyProcOptions(Db->ProcOptions());
    // Anything still pending on the fresh command is cancelled before the cursor is declared.
    CancelQuery(CS_CANCEL_ALL);
    FCursorName = MakeCursorName("cur");
    const std::string Text = FSQL->Text();
    auto Check = [this]() { CheckMessages(FRaise); };
    try {
        // Each refusal queues its client message, which Check reports.
        (void)ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, Text.c_str(), CS_NULLTERM,
                        CS_READ_ONLY);
        Check();
        (void)ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FCurFetchRows);
        Check();
        (void)ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
        Check();
        (void)ct_send(FCommand);
        Check();
        // The results are walked step by step: only their formats are wanted.
        TCTResultsSteps Steps([&](TCTResults& Step) {
            // Messages are checked only after steps that returned CS_SUCCEED.
            if (Step.LastReturn() == CS_SUCCEED) Check();
        });
        TCTResults Walk(FCommand, Steps);
        while (Walk.Next()) {
            const CS_INT ResultType = Walk.ResultType();
            if (ResultType != CS_ROW_RESULT && ResultType != CS_CURSOR_RESULT && ResultType != CS_COMPUTE_RESULT)
                continue;
            const CS_INT Count = FResults.NumData();
            Check();
            // A result without columns ends the walk.
            if (Count <= 0) break;
            // The callback checks messages after each described column and returns true to go on
            // to the next one.
            FResults.DescribeRow(Count, [&](int, const CS_DATAFMT&) {
                Check();
                return true;
            });
            Check();
            // The rows of each described result are drained unread.
            FResults.Drain();
            Check();
        }
    } catch (...) {
        // On failure the command is dropped and the options are restored before the exception goes
        // on.
        DropCommand(FCommand);
        Db->ApplyProcOptions(Db->ProcOptions());
        throw;
    }
    // The rows are not wanted: a cancel that fails leaves them to the close.
    (void)ct_cancel(nullptr, FCommand, CS_CANCEL_ALL);
    // The cursor is closed and the command dropped, so no command is kept after a describe.
    CloseCommandCursor(FCommand);
    DropCommand(FCommand);
    Db->ApplyProcOptions(Db->ProcOptions());
}

// ---- Column access ---------------------------------------------------------------------

const TCSColumnData& TCTLibCustomQuery::Column(int I) {
    // Before any command has run, the first column accessor describes the SQL; for example,
    // ColumnName(1) before Open runs DescribeColumns once.
    if (FResults.Columns().Count() == 0) DescribeColumns();
    return FResults.Column(I);
}

// FTrimResults decides whether the returned text is trimmed, as it does for the compute accessors
// below.
std::string TCTLibCustomQuery::FieldAsString(int I) const { return FResults.FieldAsString(I, FTrimResults); }

std::string TCTLibCustomQuery::ColumnName(int I) { return Column(I).Name; }
CS_INT TCTLibCustomQuery::ColumnType(int I) { return Column(I).DataType; }
CS_INT TCTLibCustomQuery::ColumnStatus(int I) { return Column(I).Status; }
CS_INT TCTLibCustomQuery::ColumnUserType(int I) { return Column(I).UserType; }
CS_INT TCTLibCustomQuery::ColumnFormat(int I) { return Column(I).Format; }
CS_INT TCTLibCustomQuery::ColumnMaxLength(int I) { return Column(I).MaxLength; }
CS_INT TCTLibCustomQuery::ColumnNameLen(int I) { return Column(I).NameLen; }
CS_INT TCTLibCustomQuery::ColumnScale(int I) { return Column(I).Scale; }
CS_INT TCTLibCustomQuery::ColumnPrecision(int I) { return Column(I).Precision; }
std::string TCTLibCustomQuery::ColumnTypeName(int I) { return SybTypeName(Column(I).DataType); }

CS_INT TCTLibCustomQuery::ComputeColumnId(int I) const { return FResults.ComputeColumn(I).ColumnId; }
CS_INT TCTLibCustomQuery::ComputeColumnOperator(int I) const { return FResults.ComputeColumn(I).Operator; }

std::string TCTLibCustomQuery::ComputeColumnName(int I) const {
    return FResults.ComputeColumnName(I, FTrimResults);
}

std::string TCTLibCustomQuery::ComputeColumnTypeName(int I) const {
    return SybTypeName(FResults.ComputeDescription(I).DataType);
}

std::string TCTLibCustomQuery::ComputeAsString(int I) const { return FResults.ComputeAsString(I, FTrimResults); }

// These read the output parameters that the last ParamResult stored.
std::string TCTLibCustomQuery::ReturnParamName(int I) const { return FResults.ReturnParam(I).Name; }
std::string TCTLibCustomQuery::ReturnParamAsString(int I) const { return FResults.ReturnParamAsString(I); }

std::string TCTLibCustomQuery::ReturnParamTypeName(int I) const {
    return SybTypeName(FResults.ReturnParam(I).DataType);
}

} // namespace tarnix
