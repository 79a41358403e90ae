// core/execquery.h — the statement runner: runs one SQL text with optional
// parameters on a connection and reads every result to its end, keeping
// the last fetched row in its row holders.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "core/msghandler.h"
#include "core/results.h"
#include "core/rowdata.h"
#include "db/params.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"

namespace tarnix {

class TCTLibExecQuery : public TCTLibBase, public ICTMessageSink, private ICTResultsVisitor {
public:
    // The CS_CURSOR_ROWS value of statements sent through a cursor.
    static constexpr CS_INT CursorRows = 15;

    explicit TCTLibExecQuery(rtl::TComponent* AOwner);
    ~TCTLibExecQuery() override;

    rtl::TNotifyEvent BeforeExec;
    rtl::TNotifyEvent AfterExec;

    bool AutoGetParams() const { return FAutoGetParams; }
    void SetAutoGetParams(bool Value) { FAutoGetParams = Value; }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    rtl::TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(rtl::TStrings* Value);   // copies the lines when the text differs
    db::TParams* Params() const { return FParams.get(); }
    void SetParams(db::TParams* Value);   // copies the values

    // Sends through a read-only cursor instead of as a language command.
    bool CursorSwitch() const { return FCursorSwitch; }
    void SetCursorSwitch(bool Value) { FCursorSwitch = Value; }
    bool ConnectOnDemand() const { return FConnectOnDemand; }
    void SetConnectOnDemand(bool Value) { FConnectOnDemand = Value; }
    bool PositionalParams() const { return FPositionalParams; }
    void SetPositionalParams(bool Value) { FPositionalParams = Value; }
    bool BlankForEmpty() const { return FBlankForEmpty; }
    void SetBlankForEmpty(bool Value) { FBlankForEmpty = Value; }

    void ExecSQL();
    // Cancels everything pending on the command and drains its results.
    void CancelAll();

    CS_COMMAND* CommandHandle() const { return FCommand; }
    CS_INT RowCount() const { return FRowCount; }
    CS_INT NumColumns() const { return FNumColumns; }
    const std::string& CursorName() const { return FCursorName; }
    TCSRecordDataManager& Records() { return FResults.Records(); }
    TCSColumnDataManager& Columns() { return FResults.Columns(); }

    // ICTMessageSink
    TCTMessageState& MessageState() override { return Messages(); }
    void DoDbError() override { if (OnDbError) OnDbError(this); }
    void DoAfterDbError() override { if (AfterDbError) AfterDbError(this); }
    void DoDbMessage() override { if (OnDbMessage) OnDbMessage(this); }
    TCTLibDatabase* MessageDatabase() override { return Database(); }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    void SQLChanged();
    void PrepareCommand();
    void Send(const std::string& Text, const std::vector<db::TParam*>& Bound);
    void BindParams(const std::vector<db::TParam*>& Bound);
    void ReadResults();
    void HandleMessages();
    // Forgets a command whose connection has been dropped since it was taken.
    void ForgetDroppedCommand();

    bool FAutoGetParams = true;
    bool FParamCheck = true;
    std::unique_ptr<rtl::TStringList> FSQL;
    std::unique_ptr<db::TParams> FParams;
    bool FCursorSwitch = false;
    bool FConnectOnDemand = false;
    // Positional: sent without names, one for each marker name in the order
    // the markers first appear, as the server binds unnamed parameters.
    bool FPositionalParams = true;
    bool FBlankForEmpty = true;
    CS_COMMAND* FCommand = nullptr;
    TCTLibDatabase* FCommandDatabase = nullptr;   // where FCommand was taken,
    unsigned FCommandSerial = 0;                  // and at which connection
    CS_CONNECTION* FConnection = nullptr;
    CS_CONTEXT* FContext = nullptr;
    std::string FCursorName;
    CS_INT FRowCount = 0;
    CS_INT FNumColumns = 0;
    TCTResults FResults{FCommand, *this};

    // ICTResultsVisitor: every row is read, the last one kept; what the
    // server returns besides rows and counts is not the runner's.
    void ResultsTrace(TResultsLine Line, const std::string& Text) override;
    bool RowResult(TCTResults& Results, CS_INT Count) override;
    void ComputeResult(TCTResults& Results) override { Results.CancelCurrent(); }
    void StatusResult(TCTResults& Results) override { Results.CancelCurrent(); }
    void ParamResult(TCTResults& Results) override { Results.CancelCurrent(); }
    void FormatResult(TCTResults&) override {}
    bool CommandSucceeded(TCTResults& Results, CS_INT Count) override;
};

// The SQL text with every whole ":Name" marker outside literals and comments
// (letter case ignored) replaced by Replacement.
std::string ReplaceParamMarker(const std::string& SQL, const std::string& Name, const std::string& Replacement);

// The parameters of Params in the order their ":name" markers first appear
// in SQL, one for each name (letter case ignored); those without a marker
// follow in their own order.
std::vector<db::TParam*> ParamsInMarkerOrder(const std::string& SQL, const db::TParams& Params);

// Cancels everything pending on Command and drops it: nothing of a command
// thrown away may stay pending, or its stream would keep the connection busy
// for every later command. A null Command is left alone.
void CancelAndDrop(CS_COMMAND*& Command);

// Allocates Command on Db's connection, noting that connection and its
// context; false (Command null) when Db has no connection or the allocation
// fails.
bool TakeCommand(TCTLibDatabase* Db, CS_COMMAND*& Command, CS_CONNECTION*& Connection, CS_CONTEXT*& Context);

// Closes the command's open cursor, or deallocates a declared one, and reads
// the results of that; a command without either is left alone.
void CloseCommandCursor(CS_COMMAND* Command);

// Closes the command's cursor (when it has one) and cancels the command with
// Cancel; a cursor whose rows were pending cannot be closed before the
// cancel, so it is closed, and the command cancelled, once more.
template <class F>
void CloseCursorAndCancel(CS_COMMAND* Command, bool HasCursor, F Cancel) {
    if (HasCursor) CloseCommandCursor(Command);
    Cancel();
    CS_INT Status = 0;
    if (HasCursor && ct_cmd_props(Command, CS_GET, CS_CUR_STATUS, &Status, CS_UNUSED, nullptr) == CS_SUCCEED &&
        (Status & (CS_CURSTAT_OPEN | CS_CURSTAT_DECLARED))) {
        CloseCommandCursor(Command);
        Cancel();
    }
}

// Cancels Command the way its server family wants: AnywhereRule reads the
// results to their end and cancels the current one; otherwise ct_cancel with
// CancelType.
void CancelForServer(CS_COMMAND* Command, bool AnywhereRule, CS_INT CancelType);

// A query's connect-on-demand before it runs: with AutoConnect a closed Db is
// connected. A login that fails raises when Raise, else is shown in a message
// box and false comes back (the run does nothing).
bool ConnectForRun(TCTLibDatabase* Db, bool AutoConnect, bool Raise);

} // namespace tarnix
