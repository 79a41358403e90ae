// browse/gridengine.h — the result grid's machinery without its window: runs
// a script of SQL batches on a connection and writes what the server returns
// (header, numbered rows, compute rows, return status, rows-affected lines,
// completion line) into a sheet of cells. The string grid of the Windows
// build is one such sheet (browse/win/ctlibgrid.h); the tests use a plain one.
//
// Threads: in the Background mode a Threadgrid runs the batches. It calls
// only Client-Library; every change of cells, sizes, cursor, texts and every
// event is handed to the main thread (OnMain) while the worker waits.
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browse/queryoptions.h"
#include "core/queryoptions.h"
#include "core/ctlibtypes.h"
#include "core/database.h"
#include "core/msghandler.h"
#include "core/msgsettings.h"
#include "core/results.h"
#include "core/rowdata.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"
#include "rtl/threads.h"
#include "ui/uitypes.h"

namespace tarnix {

class TCTLibDatabase;
class TCTLibGridEngine;

using TThreadTerminateEvent =
    std::function<void(rtl::TObject* Sender, const std::string& Error, const std::string& Msg)>;

// The worker of the Background mode: runs the grid's batches, then ends.
class Threadgrid : public rtl::TThread {
public:
    explicit Threadgrid(TCTLibGridEngine& Grid);

    // After a row: now and then the worker pauses for a moment. Its hand-overs
    // keep the main thread's queue busy, and the window's paint and timers
    // come only when that queue is empty.
    void Breathe();

protected:
    void Execute() override;

private:
    TCTLibGridEngine& FGrid;
    std::chrono::steady_clock::time_point FLastBreath = std::chrono::steady_clock::now();
};

class TCTLibGridEngine : public TCTMessageSettings,
                         public TCTScriptQueryOptions,
                         public TCTAutoDbOptions,
                         public ICTMessageSink,
                         private ICTResultsVisitor {
public:
    ~TCTLibGridEngine() override;

    // ---- Events ----
    TThreadTerminateEvent OnThreadTerminate;
    // OnDbError, AfterDbError, OnDbMessage and AfterDbMessage (never fired)
    // come with the message settings.
    rtl::TNotifyEvent OnMaxRows;
    rtl::TNotifyEvent OnComputeRow;
    rtl::TNotifyEvent OnResultRow;
    rtl::TNotifyEvent OnHeader;
    rtl::TNotifyEvent BeforeExec;
    rtl::TNotifyEvent AfterExec;
    rtl::TNotifyEvent OnReturnStatus;
    rtl::TNotifyEvent OnReturnParams;
    rtl::TNotifyEvent AfterCommand;
    rtl::TNotifyEvent BeforeCommand;

    // ---- Properties ----
    // True allocates a command, connects and runs Execute; False cancels all
    // and drops the command (and stops a background run).
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // About, TrimResults, Monitor, PellamDtFmt, SQL, AutoConnect,
    // AbortOnNegStatus, CurFetchRows and MaxRows come with the query options;
    // UseExecCursor, ExecCursor, AutoDb, AutoDbParams and UseDbParams with the
    // AutoDb block.
    TCTLibDatabase* Database() const { return FDatabase; }
    void SetDatabase(TCTLibDatabase* Value);
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value);   // also takes a new command on a connected database
    bool SelectOnly() const { return FSelectOnly; }
    void SetSelectOnly(bool Value) { FSelectOnly = Value; }
    bool DisConnectAtEnd() const { return FDisConnectAtEnd; }
    void SetDisConnectAtEnd(bool Value) { FDisConnectAtEnd = Value; }
    const std::string& CodeTerminator() const { return FCodeTerminator; }
    void SetCodeTerminator(const std::string& Value);   // at most 255 characters
    bool UseNULLString() const { return FUseNULLString; }
    void SetUseNULLString(bool Value) { FUseNULLString = Value; }
    const std::string& NULLString() const { return FNULLString; }
    void SetNULLString(const std::string& Value) { FNULLString = Value; }
    bool ShowComputes() const { return FShowComputes; }
    void SetShowComputes(bool Value) { FShowComputes = Value; }
    bool ShowReturnStatus() const { return FShowReturnStatus; }
    void SetShowReturnStatus(bool Value) { FShowReturnStatus = Value; }
    bool ShowLineNum() const { return FShowLineNum; }
    void SetShowLineNum(bool Value) { FShowLineNum = Value; }
    bool ShowHeader() const { return FShowHeader; }
    void SetShowHeader(bool Value);   // False also clears KeepHeader
    bool ShowHeaderOnNoRows() const { return FShowHeaderOnNoRows; }
    void SetShowHeaderOnNoRows(bool Value) { FShowHeaderOnNoRows = Value; }
    bool ShowRowCount() const { return FShowRowCount; }
    void SetShowRowCount(bool Value) { FShowRowCount = Value; }
    const std::string& CompleteMsg() const { return FCompleteMsg; }
    void SetCompleteMsg(const std::string& Value) { FCompleteMsg = Value; }
    bool ShowCompleteMsg() const { return FShowCompleteMsg; }
    void SetShowCompleteMsg(bool Value) { FShowCompleteMsg = Value; }
    bool Background() const { return FBackground; }
    void SetBackground(bool Value) { FBackground = Value; }
    bool KeepHeader() const { return FKeepHeader; }
    void SetKeepHeader(bool Value) { FKeepHeader = Value; }
    bool RaiseOnError() const { return FRaiseOnError; }
    void SetRaiseOnError(bool Value) { FRaiseOnError = Value; }

    // ---- Running ----
    // Runs the whole script; returns 0. A background run returns once its
    // worker has started.
    virtual int Execute();
    // True while a worker runs the batches.
    bool Running() const;
    // Stops a background run, inside a long statement as well as between two
    // rows, and waits for its worker.
    void StopBackground();

    // ---- Values, for the events ----
    int ColumnCount() const { return FResults.Columns().Count(); }
    std::string FieldAsString(int I) const;   // result column I (from 1)
    std::string ColumnName(int I) const;
    std::string ColumnTypeName(int I) const;
    CS_INT ColumnNameLen(int I) const;
    CS_INT ColumnPrecision(int I) const;
    CS_INT ColumnScale(int I) const;
    bool FieldIsNull(int I) const;            // its returned length is below 2
    int ComputeColumnCount() const { return FResults.ComputeColumns().Count(); }
    std::string ComputeAsString(int I) const;
    CS_INT ComputeColumnId(int I) const;
    std::string ComputeOperatorName(int I) const;
    int ReturnParamCount() const { return FResults.ParamRecords().Count(); }
    std::string ReturnParamAsString(int I) const;
    CS_INT ReturnStatus() const { return FResults.ReturnStatus(); }
    int RowsAffected() const { return FRowsLastCommand; }
    int RowsFetched() const { return FRowsFetched; }
    const std::vector<std::string>& Batches() const { return FBatches; }
    Threadgrid* Worker() const { return FWorker.get(); }
    const std::string& CursorName() const { return FCursorName; }
    int CancelMode() const { return FCancelMode; }

    // ---- Messages ----
    const std::string& LastErrorText() const { return FMessages.LastErrorText; }
    const std::string& LastMessageText() const { return FMessages.LastMessageText; }
    const CS_SERVERMSG& LastServerMsg() const { return FMessages.LastServerMsg; }
    TCTMessageState& MessageState() override { return FMessages; }
    void DoDbError() override { if (OnDbError) OnDbError(&GridComponent()); }
    void DoAfterDbError() override { if (AfterDbError) AfterDbError(&GridComponent()); }
    void DoDbMessage() override { if (OnDbMessage) OnDbMessage(&GridComponent()); }
    TCTLibDatabase* MessageDatabase() override { return FDatabase; }

    // The width of a character in pixels (the font's size, 9).
    static constexpr int CharWidth = 9;
    // The remembered width of grid column C (10 until a value widened it).
    int RememberedWidth(int C) const;

protected:
    TCTLibGridEngine();

    // ---- The sheet: rows and columns count from 0, as the string grid's ----
    virtual rtl::TComponent& GridComponent() = 0;
    virtual int SheetColCount() const = 0;
    virtual void SetSheetColCount(int Value) = 0;
    virtual int SheetRowCount() const = 0;
    virtual void SetSheetRowCount(int Value) = 0;
    virtual int SheetFixedRows() const = 0;
    virtual void SetSheetFixedRows(int Value) = 0;
    virtual std::string SheetCell(int C, int R) const = 0;
    virtual void SetSheetCell(int C, int R, const std::string& Value) = 0;
    virtual int SheetColWidth(int C) const = 0;
    virtual void SetSheetColWidth(int C, int Value) = 0;
    // A run writes between these two: a sheet may hold back its repaint and
    // scroll bars until the end.
    virtual void SheetBeginUpdate() {}
    virtual void SheetEndUpdate() {}
    // After each row of a background run: a sheet holding back its repaint
    // shows what has come so far now and then.
    virtual void SheetRefresh() {}

    // For the component: after loading (a stored Active never runs), and
    // when the database goes. The component's destructor calls Shutdown first.
    void GridLoaded();
    void GridNotification(rtl::TComponent* AComponent, rtl::TOperation Operation);
    void Shutdown();

private:
    friend class Threadgrid;

    // What a run reads on the worker, fixed when it starts.
    struct TRun {
        bool Raise = true;
        bool Cursor = false;
        int MaxRows = 0;
        int CurFetchRows = 10;
        bool Background = false;
        bool DisConnectAtEnd = false;
    };

    // Body on the main thread (at once when called there); skipped once the
    // grid is going.
    void OnMain(const std::function<void()>& Body);
    void Check(bool Raise);
    void Trace(int Kind, const std::string& Text);

    void CheckDatabase();
    void ApplyAutoDb();
    void SetCancelMode();
    void ForgetDroppedCommand();
    void NewCommand();
    void DropCommand();
    void CloseCursor();
    void Cancel(CS_INT CancelType);
    void RestoreCursor();
    void BeginSheetUpdate();
    void EndSheetUpdate();
    void BeginBusy();
    void EndBusy();
    // Terminates the worker, stops the statement it runs and waits for it.
    void StopWorker();
    // A background run that has been told to stop.
    bool TerminatedRun() const;
    // The end of a run that got through its batches: cursor, Active, AfterExec.
    void FinishRun(bool InBackground);
    // OnTerminate of the worker (main thread).
    void WorkerEnded(rtl::TObject* Sender);

    // Client-Library side (on the worker in the Background mode).
    // False when a background run was told to stop before the end.
    bool RunBatches();
    void SendBatch(const std::string& Batch);
    // False when a background run has been told to stop.
    bool ResultsLoop();
    enum TFetch { fRow, fEnd, fStop };
    TFetch FetchRow();
    void TraceRow();

    // ICTResultsVisitor: every row is fetched and written as it comes.
    void ResultsRead(TCTResults& Results) override;
    void ResultsTrace(TResultsLine Line, const std::string& Text) override;
    bool RowResult(TCTResults& Results, CS_INT Count) override;
    void ComputeResult(TCTResults& Results) override;
    void StatusResult(TCTResults& Results) override;
    void ParamResult(TCTResults& Results) override;
    bool CommandSucceeded(TCTResults& Results, CS_INT Count) override;
    bool CommandDone(TCTResults& Results) override;
    bool CommandFailed(TCTResults& Results) override;

    // Sheet side (on the main thread).
    void PrepareGrid();
    void CellAt(int C, int R, const std::string& Value);
    void AddRow();
    void Widen(int C, int Width);
    void WriteHeader();
    void WriteRow();
    void WriteCompute();
    void WriteRowsAffected();
    bool RowIsBlank(int R) const;
    void WriteReturnStatus();
    void WriteCompletion();

    // Properties.
    bool FActive = false;
    TCTLibDatabase* FDatabase = nullptr;
    std::string FDbName;
    bool FSelectOnly = false;
    bool FDisConnectAtEnd = false;
    std::string FCodeTerminator;
    bool FUseNULLString = false;
    std::string FNULLString;
    bool FShowComputes = true;
    bool FShowReturnStatus = false;
    bool FShowLineNum = true;
    bool FShowHeader = true;
    bool FShowHeaderOnNoRows = true;
    bool FShowRowCount = true;
    std::string FCompleteMsg;
    bool FShowCompleteMsg = true;
    bool FBackground = false;
    bool FKeepHeader = false;
    bool FRaiseOnError = true;

    // Command state.
    CS_COMMAND* FCommand = nullptr;
    CS_CONNECTION* FConnection = nullptr;
    CS_CONTEXT* FContext = nullptr;
    TCTLibDatabase* FCommandDatabase = nullptr;   // where FCommand was taken,
    unsigned FCommandSerial = 0;                  // and at which connection
    TCTLibDatabase* FAutoDatabase = nullptr;      // owned as a component
    std::string FCursorName;
    std::vector<std::string> FBatches;
    int FCancelMode = 0;
    TRun FRun;
    bool FReadOnly = false;

    // Where the next line goes.
    int FWriteRow = 1;
    int FLineNumber = 1;
    int FLineNumLength = 1;    // the longest line-number text so far
    int FHighColumns = 1;      // the most result columns seen
    std::vector<int> FWidths;  // remembered widths by grid column; grows with the columns

    // Counters.
    int FRowsLastCommand = 0;
    int FRowsResultSet = 0;
    int FRowsFetched = 0;
    bool FAfterStatus = false;      // the results of a procedure's end follow
    bool FCountWritten = false;     // the command's rows-affected line is out (MaxRows, a change)

    // Screen cursor and worker.
    ui::TCursor FSavedCursor = ui::crDefault;
    bool FCursorSaved = false;
    std::unique_ptr<Threadgrid> FWorker;
    TCTLibDatabase* FBusyDatabase = nullptr;   // idle expiry waits while a run is on it
    bool FStopping = false;   // the grid is going: nothing more reaches it
    bool FSheetUpdating = false;

    // What the server returns, in the row holders: result columns, output
    // parameters, compute columns.
    TCTResults FResults{FCommand, *this};
};

} // namespace tarnix
