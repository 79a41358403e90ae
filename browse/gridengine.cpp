// browse/gridengine.cpp — the result grid's run: properties, commands,
// cancelling, the batch loop (in the caller's thread or on a Threadgrid)
// and the results loop with its Client-Library calls.
#include "browse/gridengine.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "browse/batches.h"
#include "browse/texts.h"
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

const char* FetchCodeName(CS_RETCODE R) {
    switch (R) {
    case CS_ROW_FAIL: return "CS_ROW_FAIL";
    case CS_FAIL: return "CS_FAIL";
    case CS_CANCELED: return "CS_CANCELED";
    case CS_PENDING: return "CS_PENDING";
    case CS_BUSY: return "CS_BUSY";
    default: return "";
    }
}

// Trace kinds of the grid beyond the core's: output parameters.
constexpr int mkParams = 10;

} // namespace

// ---- Threadgrid ------------------------------------------------------------------------

Threadgrid::Threadgrid(TCTLibGridEngine& Grid) : rtl::TThread(true), FGrid(Grid) {}

void Threadgrid::Breathe() {
    const auto Now = std::chrono::steady_clock::now();
    if (Now - FLastBreath < std::chrono::milliseconds(100)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    FLastBreath = std::chrono::steady_clock::now();
}

void Threadgrid::Execute() {
    bool Completed = false;
    std::string Failure;
    try {
        Completed = FGrid.RunBatches();
    } catch (const rtl::EAbort&) {
    } catch (const std::exception& E) {
        Failure = E.what();
    } catch (...) {
        Failure = "Unknown error";
    }
    // What the run left on the command goes before the main thread is told.
    try {
        if (FGrid.FDatabase && FGrid.FDatabase->Connected()) FGrid.Cancel(CS_CANCEL_ALL);
    } catch (...) {
    }
    try {
        FGrid.OnMain([&] {
            if (!Failure.empty() && FGrid.FMessages.LastErrorText.empty()) FGrid.FMessages.LastErrorText = Failure;
            if (Completed) FGrid.FinishRun(true);
        });
    } catch (...) {
        // An event handler's failure ends the run as well.
    }
}

// ---- Creation ------------------------------------------------------------------------------

TCTLibGridEngine::TCTLibGridEngine()
    : FCodeTerminator(SGridCodeTerminator),
      FNULLString(SGridNullString),
      FCompleteMsg(SGridCompleteMsg) {}

TCTLibGridEngine::~TCTLibGridEngine() = default;

void TCTLibGridEngine::Shutdown() {
    // Nothing of a run reaches the grid from here on; the worker stops at its
    // next row and is joined.
    FStopping = true;
    StopWorker();
    EndBusy();
    EndSheetUpdate();
    RestoreCursor();
    ForgetDroppedCommand();
    if (FDatabase && FDatabase->Connected()) {
        try {
            Cancel(CS_CANCEL_ALL);
        } catch (...) {
        }
    }
    DropCommand();
    SetDatabase(nullptr);
    if (FAutoDatabase) {
        TCTLibDatabase* Auto = FAutoDatabase;
        FAutoDatabase = nullptr;
        Auto->Free();
    }
}

// ---- Properties ------------------------------------------------------------------------------

void TCTLibGridEngine::SetDatabase(TCTLibDatabase* Value) { LinkDatabase(FDatabase, Value, &GridComponent()); }

void TCTLibGridEngine::SetDbName(const std::string& Value) {
    FDbName = Value;
    if (GridComponent().ComponentState().Contains(rtl::csLoading) || Running()) return;
    // The command belongs to the connection the grid worked on; Execute takes
    // a new one on the connection that the name finds.
    ForgetDroppedCommand();
    if (FCommand && FDatabase && FDatabase->Connected()) Cancel(CS_CANCEL_ALL);
    DropCommand();
}

void TCTLibGridEngine::SetCodeTerminator(const std::string& Value) { FCodeTerminator = rtl::Copy(Value, 1, 255); }

void TCTLibGridEngine::SetShowHeader(bool Value) {
    FShowHeader = Value;
    if (!Value) FKeepHeader = false;
}

void TCTLibGridEngine::SetActive(bool Value) {
    if (GridComponent().ComponentState().Contains(rtl::csLoading)) {
        FActive = Value;
        return;
    }
    if (Value) {
        if (!FActive) Execute();
        return;
    }
    if (Running()) StopBackground();
    ForgetDroppedCommand();
    if (FDatabase && FDatabase->Connected()) Cancel(CS_CANCEL_ALL);
    DropCommand();
    FActive = false;
}

void TCTLibGridEngine::GridLoaded() { FActive = false; }

void TCTLibGridEngine::GridNotification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    if (Operation != rtl::opRemove) return;
    if (AComponent == FAutoDatabase) FAutoDatabase = nullptr;
    if (AComponent != FDatabase) return;
    // The connection goes: a worker on it stops first, without another word to the grid.
    if (FWorker) {
        const bool Was = FStopping;
        FStopping = true;
        StopWorker();
        FStopping = Was;
        EndSheetUpdate();
        RestoreCursor();
        FActive = false;
    }
    FBusyDatabase = nullptr;   // that database is being destroyed
    FDatabase = nullptr;
    FCommand = nullptr;        // went with its connection
    FConnection = nullptr;
    FContext = nullptr;
}

bool TCTLibGridEngine::Running() const { return FWorker && !FWorker->Finished(); }

void TCTLibGridEngine::StopBackground() { StopWorker(); }

void TCTLibGridEngine::StopWorker() {
    if (!FWorker) return;
    FWorker->Terminate();
    if (!FWorker->Suspended()) {
        // A worker inside a statement hears of Terminate only after it: an
        // attention on its command stops the statement. It is sent until the
        // worker ends, as one that comes just before the worker sends its
        // next batch is discarded by that send.
        const bool OnMain = std::this_thread::get_id() == rtl::MainThreadID();
        while (!FWorker->Finished()) {
            // One that fails is sent again at the next turn.
            if (FCommand) (void)ct_cancel(nullptr, FCommand, CS_CANCEL_ATTN);
            // The worker may be waiting in a hand-over to this thread.
            if (OnMain) rtl::CheckSynchronize(20);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        try {
            FWorker->WaitFor();
        } catch (...) {
        }
    }
    FWorker.reset();
}

// ---- Helpers ---------------------------------------------------------------------------------

void TCTLibGridEngine::OnMain(const std::function<void()>& Body) {
    // A foreground run stays in its caller's thread, whichever that is.
    if (!FRun.Background) {
        if (!FStopping) Body();
        return;
    }
    rtl::TThread::Synchronize([&] {
        if (!FStopping) Body();
    });
}

bool TCTLibGridEngine::TerminatedRun() const { return FRun.Background && FWorker && FWorker->Terminated(); }

void TCTLibGridEngine::Check(bool Raise) {
    OnMain([&] { HandleCTLibMessages(FConnection, *this, &GridComponent(), Raise); });
}

void TCTLibGridEngine::Trace(int Kind, const std::string& Text) {
    if (!FMonitor) return;
    OnMain([&] { SendMonitorText(FMonitor, GridComponent().Owner(), Kind, Text); });
}

void TCTLibGridEngine::BeginBusy() {
    EndBusy();
    FBusyDatabase = FDatabase;
    if (FBusyDatabase) FBusyDatabase->BeginBusy();
}

void TCTLibGridEngine::EndBusy() {
    if (FBusyDatabase) FBusyDatabase->EndBusy();
    FBusyDatabase = nullptr;
}

void TCTLibGridEngine::BeginSheetUpdate() {
    if (FSheetUpdating) return;
    FSheetUpdating = true;
    SheetBeginUpdate();
}

void TCTLibGridEngine::EndSheetUpdate() {
    if (!FSheetUpdating) return;
    FSheetUpdating = false;
    SheetEndUpdate();
}

void TCTLibGridEngine::RestoreCursor() {
    if (!FCursorSaved) return;
    FCursorSaved = false;
    if (ui::Screen) ui::Screen->SetCursor(FSavedCursor);
}

// ---- Database and command --------------------------------------------------------------------

void TCTLibGridEngine::CheckDatabase() {
    const auto State = GridComponent().ComponentState();
    if (State.Contains(rtl::csLoading) || State.Contains(rtl::csDesigning)) return;
    if (FDatabase) return;
    SetDatabase(NamedDatabase(FDbName, &GridComponent()));
}

void TCTLibGridEngine::ApplyAutoDb() {
    if (!FAutoDb) return;
    SetDatabase(PrepareAutoDatabase(FAutoDatabase, &GridComponent(), FDbName, FUseDbParams, FAutoDbParams.get()));
}

void TCTLibGridEngine::SetCancelMode() {
    if (!FDatabase) return;
    if (FDatabase->Rdbms() == RdbmsSybase) FCancelMode = 0;
    else if (FDatabase->Rdbms() == RdbmsAnywhere) FCancelMode = 1;
}

void TCTLibGridEngine::ForgetDroppedCommand() {
    if (!FCommand) return;
    if (FDatabase && FDatabase == FCommandDatabase && FDatabase->ConnectionSerial() == FCommandSerial) return;
    FCommand = nullptr;
    FConnection = nullptr;
    FContext = nullptr;
}

void TCTLibGridEngine::CloseCursor() {
    if (!FReadOnly || !FCommand) return;
    CloseCommandCursor(FCommand);
}

void TCTLibGridEngine::Cancel(CS_INT CancelType) {
    if (!FDatabase || !FCommand) return;
    CloseCursorAndCancel(FCommand, FReadOnly,
                         [&] { CancelForServer(FCommand, FCancelMode == 1 && !FDatabase->EmulateASE(), CancelType); });
}

void TCTLibGridEngine::DropCommand() { CancelAndDrop(FCommand); }

void TCTLibGridEngine::NewCommand() {
    ForgetDroppedCommand();
    Cancel(CS_CANCEL_ALL);
    DropCommand();
    if (!TakeCommand(FDatabase, FCommand, FConnection, FContext)) {
        Check(true);
        rtl::DatabaseError(SDatabaseClosed, &GridComponent());
    }
    FCommandDatabase = FDatabase;
    FCommandSerial = FDatabase->ConnectionSerial();
}

// ---- Execute ---------------------------------------------------------------------------------

int TCTLibGridEngine::Execute() {
    if (FWorker) StopBackground();
    ApplyAutoDb();
    CheckDatabase();
    ForgetDroppedCommand();
    TCTLibDatabase* Db = FDatabase;
    SetCancelMode();
    Db->ResetIdleTimer();
    if (!ConnectForRun(Db, FAutoConnect, FRaiseOnError)) return 0;
    FMessages.LastErrorText.clear();
    FMessages.LastMessageText.clear();
    FResults.ClearComputes();
    FMessages.ClearServerMsg();
    FCursorName = MakeCursorName("_cur");

    FActive = true;
    bool Started = false;
    try {
        Trace(mkExecute, "Flow : ** Start of EXECUTE **");
        FMessages.ApplyShowDbMessages(ShowDbMessages());
        FReadOnly = FSelectOnly;
        FRun = TRun{};
        FRun.Raise = FRaiseOnError;
        FRun.Cursor = FSelectOnly;
        FRun.MaxRows = FMaxRows;
        FRun.CurFetchRows = FCurFetchRows;
        FRun.DisConnectAtEnd = FDisConnectAtEnd;
        FRowsLastCommand = 0;
        FRowsResultSet = 0;
        FRowsFetched = 0;
        FResults.Reset();
        FAfterStatus = false;
        FCountWritten = false;
        if (IsBlankStr(FSQL)) rtl::DatabaseError(SNoSQL, &GridComponent());
        NewCommand();
        if (Db->Connected()) {
            if (BeforeExec) BeforeExec(&GridComponent());
            BeginSheetUpdate();
            PrepareGrid();
            FBatches = SplitBatches(FSQL, FCodeTerminator);
            Trace(mkExecute, "SQL : " + FSQL);
            if (ui::Screen) {
                FSavedCursor = ui::Screen->Cursor();
                FCursorSaved = true;
                if (FUseExecCursor) ui::Screen->SetCursor(FExecCursor);
            }
            BeginBusy();
            if (FBackground) {
                // A background run shows its errors and never raises them: there
                // is nobody to catch them on its thread.
                FRun.Raise = false;
                FRun.Background = true;
                FWorker = std::make_unique<Threadgrid>(*this);
                FWorker->OnTerminate = [this](rtl::TObject* Sender) { WorkerEnded(Sender); };
                FWorker->Start();
                Started = true;
                return 0;
            }
            if (RunBatches()) {
                EndSheetUpdate();
                FinishRun(false);
            }
        }
    } catch (...) {
        if (!Started) {
            try {
                if (FDatabase && FDatabase->Connected()) Cancel(CS_CANCEL_ALL);
            } catch (...) {
            }
            EndBusy();
            EndSheetUpdate();
            RestoreCursor();
            FActive = false;
        }
        throw;
    }
    EndBusy();
    EndSheetUpdate();
    RestoreCursor();
    FActive = false;
    return 0;
}

void TCTLibGridEngine::FinishRun(bool InBackground) {
    EndSheetUpdate();
    RestoreCursor();
    FActive = false;
    if (InBackground && FRun.DisConnectAtEnd && FDatabase) {
        EndBusy();
        FDatabase->Disconnect();
    }
    if (AfterExec) AfterExec(&GridComponent());
    Trace(mkExecute, "Flow : ** End of EXECUTE **");
}

void TCTLibGridEngine::WorkerEnded(rtl::TObject* Sender) {
    if (FStopping) return;
    EndBusy();
    EndSheetUpdate();
    RestoreCursor();
    FActive = false;
    if (OnThreadTerminate) OnThreadTerminate(Sender, FMessages.LastErrorText, FMessages.LastMessageText);
}

bool TCTLibGridEngine::RunBatches() {
    for (const std::string& Batch : FBatches) {
        if (TerminatedRun()) return false;
        OnMain([&] { FSQL = Batch; });
        Trace(mkExecute, "SQL Execute: " + Batch);
        SendBatch(Batch);
        const bool Go = ResultsLoop();
        // The batch is over: its cursor, buffers and anything left unread go.
        CloseCursor();
        FResults.Records().FreeBuffers();
        if (FDatabase && FDatabase->Connected()) Cancel(CS_CANCEL_ALL);
        // The attention that stops a run ends its results as if they were
        // done: a run told to stop did not get through its batches.
        if (!Go || TerminatedRun()) return false;
    }
    OnMain([this] { WriteCompletion(); });
    return true;
}

void TCTLibGridEngine::SendBatch(const std::string& Batch) {
    // A step the library refuses queues its client message, and so does the
    // ct_send after it; Check reports them, and the results loop of a batch
    // never sent ends at once.
    if (FRun.Cursor) {
        Trace(mkCursor, "Open-Client: ct_cursor(CS_CURSOR_DECLARE)");
        (void)ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, Batch.c_str(), CS_NULLTERM,
                        CS_READ_ONLY);
        Trace(mkCursor, "Open-Client: ct_cursor(CS_CURSOR_ROWS)");
        (void)ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FRun.CurFetchRows);
        (void)ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
        (void)ct_send(FCommand);
        Check(FRun.Raise);
        if (FCancelMode == 0) SkipCursorResults(FCommand);
        return;
    }
    (void)ct_command(FCommand, CS_LANG_CMD, Batch.c_str(), CS_NULLTERM, CS_UNUSED);
    Check(FRun.Raise);
    (void)ct_send(FCommand);
    Check(FRun.Raise);
}

// ---- Results ---------------------------------------------------------------------------------

bool TCTLibGridEngine::ResultsLoop() {
    OnMain([this] {
        if (BeforeCommand) BeforeCommand(&GridComponent());
    });
    // Only a background run told to stop ends the loop before the results do.
    return !FResults.Run();
}

void TCTLibGridEngine::ResultsRead(TCTResults&) { Check(FRun.Raise); }

void TCTLibGridEngine::ResultsTrace(TResultsLine Line, const std::string& Text) {
    Trace(Line == rlBind || Line == rlComputeBind ? mkBind : mkFetch, Text);
}

bool TCTLibGridEngine::RowResult(TCTResults& Results, CS_INT Count) {
    // A result after a nested procedure's status: the procedure that
    // called it goes on.
    FAfterStatus = false;
    FCountWritten = false;
    FHighColumns = std::max(FHighColumns, Count);
    Results.BindRow(Count, ColumnBindWidth);
    OnMain([this] {
        if (OnHeader) OnHeader(&GridComponent());
    });
    OnMain([this] { WriteHeader(); });
    TFetch F;
    do {
        if (TerminatedRun()) return false;
        F = FetchRow();
    } while (F == fRow);
    // The rows MaxRows left unread go, or the next ct_results is refused.
    if (F == fStop) Results.CancelCurrent();
    return true;
}

void TCTLibGridEngine::ComputeResult(TCTResults& Results) {
    Results.ReadComputeRow();
    const int Count = Results.ComputeRecords().Count();
    OnMain([&] {
        WriteCompute();
        if (FMonitor)
            for (int J = 1; J <= Count; ++J)
                Trace(mkData, "SQL Compute Data Out: Column = " + rtl::IntToStr(J) + ", Agg Function = " +
                                  ComputeOperatorName(J) + ", Data = " + ComputeAsString(J));
        if (OnComputeRow) OnComputeRow(&GridComponent());
    });
    Results.Drain();
}

void TCTLibGridEngine::StatusResult(TCTResults& Results) {
    Results.ReadReturnStatus();
    const CS_INT Status = Results.ReturnStatus();
    Trace(mkStatus, "Open-Client: Return Status = " + rtl::IntToStr(Status));
    OnMain([this] {
        if (FShowReturnStatus) WriteReturnStatus();
        if (OnReturnStatus) OnReturnStatus(&GridComponent());
    });
    if (FAbortOnNegStatus && Status < 0 && FRun.Raise) {
        Cancel(CS_CANCEL_ALL);
        rtl::Abort();
    }
    Results.Drain();
    FAfterStatus = true;
}

void TCTLibGridEngine::ParamResult(TCTResults& Results) {
    // Only a procedure's own output parameters, after its status, are read.
    if (!FAfterStatus) {
        Results.Drain();
        return;
    }
    const int Count = Results.ReadReturnParams();
    Trace(mkParams, "Open-Client: ct_res_info(CS_NUMDATA) - Number of parameters : " + rtl::IntToStr(Count));
    for (int I = 1; I <= Results.ParamRecords().Count(); ++I) {
        const TCSColumnData& C = Results.ReturnParam(I);
        Trace(mkParams, "SQL Parameter Data Out: Column = " + rtl::IntToStr(I) + ", Parameter Name= " + C.Name +
                            ", Type = " + SybTypeName(C.DataType) + ", Data = " + Results.ReturnParamAsString(I));
    }
    OnMain([this] {
        if (OnReturnParams) OnReturnParams(&GridComponent());
    });
}

bool TCTLibGridEngine::CommandSucceeded(TCTResults& Results, CS_INT Count) {
    // No count: its CS_CMD_DONE is passed over.
    if (Count == -1) Results.SkipDone();
    FAfterStatus = false;
    // A change in a batch, or the end of a procedure with the rows its
    // statements changed after its last rows, shows its count here; the
    // done that follows shows none.
    if (Count >= 0) FRowsLastCommand = Count;
    FCountWritten = Count >= 0;
    OnMain([&] {
        if (Count >= 0) WriteRowsAffected();
        if (AfterCommand) AfterCommand(&GridComponent());
    });
    return true;
}

bool TCTLibGridEngine::CommandDone(TCTResults& Results) {
    FAfterStatus = false;
    CS_INT Count = FRowsLastCommand;
    if (!FRun.Cursor) {
        Count = Results.ReadRowCount();
        if (Count >= 0) FRowsLastCommand = Count;
    }
    Trace(mkFetch, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
    OnMain([&] {
        if (Count >= 0 && !FCountWritten) WriteRowsAffected();
        AddRow();
        if (Count == 0)
            for (int I = 0; I < Results.Records().Count(); ++I) Results.Records().Items(I)->ValueText.clear();
        if (AfterCommand) AfterCommand(&GridComponent());
    });
    FCountWritten = false;
    if (FRun.Cursor) FRowsLastCommand = 0;
    return true;
}

bool TCTLibGridEngine::CommandFailed(TCTResults&) {
    if (FRun.Raise) {
        Cancel(CS_CANCEL_ALL);
        rtl::DatabaseError(SCommandFailed, &GridComponent());
    }
    // Otherwise the message handler has reported it; the batch goes on.
    return true;
}

TCTLibGridEngine::TFetch TCTLibGridEngine::FetchRow() {
    const CS_RETCODE R = FResults.FetchRow(true);
    switch (R) {
    case CS_SUCCEED: {
        if (FPellamDtFmt) ReformatDateTimes(FContext, FResults.Records(), FResults.Columns());
        if (FRun.Cursor) ++FRowsLastCommand;
        ++FRowsFetched;
        ++FRowsResultSet;
        bool Stop = false;
        OnMain([&] {
            if (FMonitor) TraceRow();
            WriteRow();
            if (FRun.Background) SheetRefresh();
            if (OnResultRow) OnResultRow(&GridComponent());
            if (FRun.MaxRows >= 1 && FRowsFetched >= FRun.MaxRows) {
                if (OnMaxRows) OnMaxRows(&GridComponent());
                FRowsLastCommand = FRowsResultSet;
                WriteRowsAffected();
                FCountWritten = true;
                Stop = true;
            }
        });
        if (FRun.Background && FWorker) FWorker->Breathe();
        return Stop ? fStop : fRow;
    }
    case CS_END_DATA:
        return fEnd;
    case CS_ROW_FAIL:
        Trace(mkBind, FetchCodeName(R));
        return fRow;
    default:
        Trace(mkBind, FetchCodeName(R));
        return fEnd;
    }
}

void TCTLibGridEngine::TraceRow() {
    const TCSRecordDataManager& Records = FResults.Records();
    const TCSColumnDataManager& Columns = FResults.Columns();
    for (int I = 0; I < Records.Count() && I < Columns.Count(); ++I)
        Trace(mkData, ColumnTraceText(I + 1, *Columns.Items(I), *Records.Items(I)));
}

// ---- Values ----------------------------------------------------------------------------------

std::string TCTLibGridEngine::FieldAsString(int I) const { return FResults.FieldAsString(I, FTrimResults); }
bool TCTLibGridEngine::FieldIsNull(int I) const { return FResults.FieldIsNull(I); }
std::string TCTLibGridEngine::ColumnName(int I) const { return FResults.Column(I).Name; }
std::string TCTLibGridEngine::ColumnTypeName(int I) const { return SybTypeName(FResults.Column(I).DataType); }
CS_INT TCTLibGridEngine::ColumnNameLen(int I) const { return FResults.Column(I).NameLen; }
CS_INT TCTLibGridEngine::ColumnPrecision(int I) const { return FResults.Column(I).Precision; }
CS_INT TCTLibGridEngine::ColumnScale(int I) const { return FResults.Column(I).Scale; }
std::string TCTLibGridEngine::ComputeAsString(int I) const { return FResults.ComputeAsString(I, FTrimResults); }
CS_INT TCTLibGridEngine::ComputeColumnId(int I) const { return FResults.ComputeColumn(I).ColumnId; }

std::string TCTLibGridEngine::ComputeOperatorName(int I) const {
    return ComputeOperatorText(FResults.ComputeColumn(I).Operator);
}

std::string TCTLibGridEngine::ReturnParamAsString(int I) const { return FResults.ReturnParamAsString(I); }

} // namespace tarnix
