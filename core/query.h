// core/query.h — the query component: sends SQL text, cursors, prepared
// statements and procedure calls with typed parameters, and walks what the
// server returns (rows, compute rows, return status, output parameters)
// row by row through its row holders.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/ctlibtypes.h"
#include "core/msghandler.h"
#include "core/msgsettings.h"
#include "core/queryoptions.h"
#include "core/results.h"
#include "core/rowdata.h"
#include "db/params.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"
#include "rtl/streams.h"
#include "ui/uitypes.h"

namespace tarnix {

class TCTLibDatabase;

// An owner that takes over the message texts of the queries it owns. A
// TCTLibDatabase or TCTLibBase owner needs nothing: it is served directly.
class ICTQueryOwner {
public:
    virtual ~ICTQueryOwner() = default;
    virtual TCTMessageState& QueryMessageState() = 0;
    // True: the owned query shows server errors instead of raising them.
    virtual bool QueryNoRaise() const { return false; }
};

// Where an owner that takes a query's message texts over keeps them: a
// TCTLibDatabase's, an ICTQueryOwner's or a TCTLibBase's message state (the
// catalog lister and the other database-bound components keep them where the
// message handler keeps theirs); null for another owner or none.
TCTMessageState* OwnerMessages(rtl::TComponent* Owner);
// A query component's message texts: stored in its own State, then in its
// Owner's (OwnerMessages).
void StoreErrText(TCTMessageState& State, rtl::TComponent* Owner, const std::string& Text);
void StoreMsgText(TCTMessageState& State, rtl::TComponent* Owner, const std::string& Text);
void StoreMsgRecord(TCTMessageState& State, rtl::TComponent* Owner, const CS_SERVERMSG& Msg);

// What a query sends: its SQL text, a procedure call, or a whole table.
enum TCTQueryKind { qkSQL = 0, qkProcedure = 1, qkTable = 2 };

class TCTLibCustomQuery : public rtl::TComponent,
                          public TCTMessageSettings,
                          public TCTQueryOptions,
                          public TCTAutoDbOptions,
                          public ICTMessageSink,
                          private ICTResultsVisitor {
public:
    explicit TCTLibCustomQuery(rtl::TComponent* AOwner);
    ~TCTLibCustomQuery() override;

    // ---- Events (and those of the message settings; AfterDbMessage is never fired) ----
    rtl::TNotifyEvent OnMaxRows;
    rtl::TNotifyEvent OnHeader;
    rtl::TNotifyEvent BeforeExec;
    rtl::TNotifyEvent AfterExec;

    // ---- Properties (and those of the query options and the AutoDb block) ----
    bool TextImage() const { return FTextImage; }
    void SetTextImage(bool Value) { FTextImage = Value; }
    bool KeepHistory() const { return FKeepHistory; }
    void SetKeepHistory(bool Value) { FKeepHistory = Value; }
    TCTLibDatabase* Database() const { return FDatabase; }
    void SetDatabase(TCTLibDatabase* Value);
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value) { FDbName = Value; }

    // ---- Sending ----
    // Runs the command and fires AfterExec; rows are then read with Next.
    int Open();
    // Sends the command (1 when it was sent); reads no result.
    int Execute();
    // CS_CANCEL_CURRENT or CS_CANCEL_ALL, by the rule of the connection's
    // server kind; also gives back a prepared statement.
    void Cancel(CS_INT CancelType);
    void Prepare();
    void UnPrepare();

    // ---- Results ----
    // True when a row was fetched.
    bool Next();
    // Columns and compute columns count from 1; an index outside them raises.
    std::string FieldAsString(int I) const;
    // The columns described so far (the accessors below describe when there are none).
    int ColumnCount() const { return FResults.Columns().Count(); }
    std::string ColumnName(int I);
    CS_INT ColumnType(int I);
    CS_INT ColumnStatus(int I);
    CS_INT ColumnUserType(int I);
    CS_INT ColumnFormat(int I);
    CS_INT ColumnMaxLength(int I);
    CS_INT ColumnNameLen(int I);
    CS_INT ColumnScale(int I);
    CS_INT ColumnPrecision(int I);
    std::string ColumnTypeName(int I);
    // Describes the SQL's result columns through a read-only cursor, without rows.
    void DescribeColumns();

    int ComputeColumnCount() const { return FResults.ComputeColumns().Count(); }
    std::string ComputeColumnName(int I) const;
    CS_INT ComputeColumnId(int I) const;
    CS_INT ComputeColumnOperator(int I) const;
    std::string ComputeColumnTypeName(int I) const;
    // The value of compute column I (while OnComputeRow runs, and after it).
    std::string ComputeAsString(int I) const;

    // The output parameters the server returned last, in order.
    int ReturnParamCount() const { return FResults.ParamRecords().Count(); }
    std::string ReturnParamName(int I) const;
    std::string ReturnParamAsString(int I) const;
    std::string ReturnParamTypeName(int I) const;

    // Rows of the last command.
    int RowCount() const { return FRowsLastCommand; }
    int ReturnStatus() const { return FResults.ReturnStatus(); }
    bool ReturnStatusRead() const { return FReturnStatusRead; }
    bool Prepared() const { return FPrepared; }

    // KeepHistory: the rows of the command kept so far, and reading row N
    // (from 0) back into the holders; False when the row is not kept.
    rtl::TMemoryStream& History() { return *FHistory; }
    int HistoryRowSize() const { return FHistoryRowSize; }
    bool ReadHistory(int Row);

    // ---- Messages ----
    const std::string& LastErrorText() const { return FMessages.LastErrorText; }
    const std::string& LastMessageText() const { return FMessages.LastMessageText; }
    const CS_SERVERMSG& LastServerMsg() const { return FMessages.LastServerMsg; }
    // Store in the query, then in an owner that takes the texts over.
    void SetErrText(const std::string& Value);
    void SetMsgText(const std::string& Value);
    void SetMsgRecord(const CS_SERVERMSG& Value);

    // ICTMessageSink
    TCTMessageState& MessageState() override { return FMessages; }
    void StoreError(const std::string& Text, const CS_SERVERMSG& Msg) override;
    void StoreMessage(const std::string& Text) override { SetMsgText(Text); }
    void DoDbError() override { if (OnDbError) OnDbError(this); }
    void DoAfterDbError() override { if (AfterDbError) AfterDbError(this); }
    void DoDbMessage() override { if (OnDbMessage) OnDbMessage(this); }

    // ---- Run-time state ----
    CS_COMMAND* CommandHandle() const { return FCommand; }
    CS_COMMAND* PrepareHandle() const { return FPrepCommand; }
    const std::string& CursorName() const { return FCursorName; }
    const std::string& PrepId() const { return FPrepId; }
    const std::string& SendText() const { return FSendText; }
    TCTLibDatabase* AutoDatabase() const { return FAutoDatabase; }
    // 0 for "Sybase SQL Server", 1 for "SQLAnywhere".
    int CancelMode() const { return FCancelMode; }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

    // Published by TCTLibEnhQuery.
    rtl::TNotifyEvent OnComputeRow;
    rtl::TNotifyEvent OnResultRow;
    rtl::TNotifyEvent OnReturnStatus;
    rtl::TNotifyEvent OnReturnParams;
    rtl::TNotifyEvent BeforeCommand;   // not fired by the query itself
    rtl::TNotifyEvent AfterCommand;
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool IsCursor() const { return FIsCursor; }
    void SetIsCursor(bool Value) { FIsCursor = Value; }
    rtl::TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(rtl::TStrings* Value);      // assigns only a different text
    db::TParams* Params() const { return FParams.get(); }
    void SetParams(db::TParams* Value);     // copies the values by name

    // Not published by TCTLibEnhQuery.
    TCTQueryKind CommandKind() const { return FKind; }
    void SetCommandKind(TCTQueryKind Value) { FKind = Value; }
    const std::string& ProcName() const { return FProcName; }
    void SetProcName(const std::string& Value) { FProcName = Value; }
    rtl::TStringList* ProcText() const { return FProcText.get(); }
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    const std::string& OrderBy() const { return FOrderBy; }
    void SetOrderBy(const std::string& Value) { FOrderBy = Value; }
    bool PositionalParams() const { return FPositionalParams; }
    void SetPositionalParams(bool Value) { FPositionalParams = Value; }
    bool ReplaceParams() const { return FReplaceParams; }
    void SetReplaceParams(bool Value) { FReplaceParams = Value; }

private:
    void CheckDatabase();
    // Forgets the commands when their connection has been dropped since they
    // were taken (a reconnect, another Database).
    void ForgetDroppedCommands();
    // Lets go of the commands without touching them (they went with their connection).
    void ForgetCommands();
    void SQLChanged();
    void CheckMessages(bool Raise);
    void Trace(int Kind, const std::string& Text);
    void SetCancelMode();
    void NewCommand(CS_COMMAND*& Handle);
    void DropCommand(CS_COMMAND*& Handle);
    void CancelCommand(CS_COMMAND* Handle, CS_INT CancelType);
    void CancelQuery(CS_INT CancelType);
    void CloseCursor();
    int SendCommand(const std::string& Text);
    void BindParams(CS_COMMAND* Handle);
    void ApplyAutoDb();

    int ResultsLoop();
    // 1: a row; 0: none (an error, MaxRows, a return status); EndOfRows: the
    // row result has ended and the results that follow are to be read.
    static constexpr int EndOfRows = -1;
    int FetchRow();
    void ReadReturnStatus(TCTResults& Results);
    void ReadTextImage(int I);
    void WriteHistory();
    void TraceRow();
    void FinishCommand(CS_INT RowCount);
    const TCSColumnData& Column(int I);

    // ICTResultsVisitor: the loop stops at each row result, whose rows Next reads.
    void ResultsRead(TCTResults& Results) override;
    void ResultsTrace(TResultsLine Line, const std::string& Text) override;
    bool RowResult(TCTResults& Results, CS_INT Count) override;
    void ComputeResult(TCTResults& Results) override;
    void StatusResult(TCTResults& Results) override;
    void ParamResult(TCTResults& Results) override;
    bool CommandSucceeded(TCTResults& Results, CS_INT Count) override;
    bool CommandDone(TCTResults& Results) override;
    bool CommandFailed(TCTResults& Results) override;

    // Properties.
    bool FTextImage = false;
    bool FKeepHistory = false;
    TCTLibDatabase* FDatabase = nullptr;
    std::string FDbName;
    bool FReadOnly = false;
    bool FIsCursor = false;
    std::unique_ptr<rtl::TStringList> FSQL;
    std::unique_ptr<db::TParams> FParams;
    TCTQueryKind FKind = qkSQL;
    std::string FProcName;
    std::unique_ptr<rtl::TStringList> FProcText;
    std::string FTableName;
    std::string FOrderBy;
    bool FPositionalParams = true;
    bool FReplaceParams = true;

    // Command state.
    CS_COMMAND* FCommand = nullptr;       // the current command
    CS_COMMAND* FPrepCommand = nullptr;   // only for the dynamic prepare
    TCTLibDatabase* FCommandDatabase = nullptr;   // where they were taken,
    unsigned FCommandSerial = 0;                  // and at which connection
    CS_CONNECTION* FConnection = nullptr;
    CS_CONTEXT* FContext = nullptr;
    std::string FCursorName;
    std::string FPrepId;
    std::string FSendText;
    TCTLibDatabase* FAutoDatabase = nullptr;   // owned as a component

    // What the server returns, in the row holders: regular columns,
    // returned parameters, compute columns.
    TCTResults FResults{FCommand, *this};

    std::unique_ptr<rtl::TMemoryStream> FHistory;
    std::vector<int> FHistoryFields;   // bytes of each column's text field
    int FHistoryRowSize = 0;

    int FRowsLastCommand = 0;
    int FRowsFetched = 0;
    bool FRowsPending = false;
    bool FFetchRows = false;
    bool FReturnStatusRead = false;
    bool FReadingStatus = false;
    bool FEndOfCommand = false;
    bool FPrepared = false;
    bool FUnpreparing = false;
    int FCancelMode = 0;
    bool FRaise = true;
};

// The general query component, as forms and the other components use it.
class TCTLibEnhQuery : public TCTLibCustomQuery {
public:
    explicit TCTLibEnhQuery(rtl::TComponent* AOwner);

    using TCTLibCustomQuery::OnComputeRow;
    using TCTLibCustomQuery::OnResultRow;
    using TCTLibCustomQuery::OnReturnStatus;
    using TCTLibCustomQuery::OnReturnParams;
    using TCTLibCustomQuery::BeforeCommand;
    using TCTLibCustomQuery::AfterCommand;
    using TCTLibCustomQuery::ReadOnly;
    using TCTLibCustomQuery::SetReadOnly;
    using TCTLibCustomQuery::CurFetchRows;
    using TCTLibCustomQuery::SetCurFetchRows;
    using TCTLibCustomQuery::IsCursor;
    using TCTLibCustomQuery::SetIsCursor;
    using TCTLibCustomQuery::SQL;
    using TCTLibCustomQuery::SetSQL;
    using TCTLibCustomQuery::Params;
    using TCTLibCustomQuery::SetParams;
};

// "<hour><minute><second><millisecond>" of now, each without leading zeros,
// then Suffix and a number that no other cursor of this process has.
std::string MakeCursorName(const std::string& Suffix);

} // namespace tarnix
