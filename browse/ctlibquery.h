// browse/ctlibquery.h — the older query component: one SQL string sent as a
// language command or a cursor; Execute advances to the first row result,
// Fetch reads one row at a time and moves on through the command's results.
// No parameters, no dynamic SQL, no procedure call, no automatic database.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browse/queryoptions.h"
#include "core/ctlibtypes.h"
#include "core/msghandler.h"
#include "core/msgsettings.h"
#include "core/results.h"
#include "core/rowdata.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"

namespace tarnix {

class TCTLibDatabase;

class TCTLibQuery : public rtl::TComponent,
                    public TCTMessageSettings,
                    public TCTScriptQueryOptions,
                    public ICTMessageSink,
                    private ICTResultsVisitor {
public:
    explicit TCTLibQuery(rtl::TComponent* AOwner);
    ~TCTLibQuery() override;

    // ---- Events ----
    rtl::TNotifyEvent OnHeader;
    // OnDbError, AfterDbError, OnDbMessage and AfterDbMessage (never fired)
    // come with the message settings.
    rtl::TNotifyEvent OnComputeRow;
    rtl::TNotifyEvent BeforeExec;
    rtl::TNotifyEvent OnReturnStatus;
    rtl::TNotifyEvent AfterExec;
    rtl::TNotifyEvent AfterCommand;
    rtl::TNotifyEvent OnMaxRows;
    rtl::TNotifyEvent BeforeCommand;    // not fired
    rtl::TNotifyEvent OnResultRow;

    // ---- Properties (and those of the query options) ----
    bool TextImage() const { return FTextImage; }
    void SetTextImage(bool Value) { FTextImage = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value);   // also takes a new command on a connected database
    TCTLibDatabase* Database() const { return FDatabase; }
    void SetDatabase(TCTLibDatabase* Value);
    bool IsCursor() const { return FIsCursor; }
    void SetIsCursor(bool Value) { FIsCursor = Value; }
    // True takes a new command and connects (nothing is sent); False cancels
    // and drops the command.
    bool Active() const { return FActive; }
    void SetActive(bool Value);

    // ---- Running ----
    // Sends SQL and reads on to the first row result; 1 (ct_send's
    // CS_SUCCEED), or 0 when the command failed.
    virtual int Execute();
    // The next row (True); moves on to the command's next row result when
    // the current one is done. False at the end.
    virtual bool Fetch();
    // Closes a cursor, then cancels by the connection's server kind.
    void Cancel();

    // ---- Columns of the current row result (from 1) ----
    int ColumnCount() const { return FResults.Columns().Count(); }
    std::string FieldAsString(int I) const;
    std::string ColumnName(int I) const;
    CS_INT ColumnType(int I) const;
    std::string ColumnTypeName(int I) const;
    CS_INT ColumnStatus(int I) const;
    CS_INT ColumnUserType(int I) const;
    CS_INT ColumnFormat(int I) const;
    CS_INT ColumnMaxLength(int I) const;
    CS_INT ColumnNameLen(int I) const;
    CS_INT ColumnScale(int I) const;
    CS_INT ColumnPrecision(int I) const;
    int ComputeColumnCount() const { return FResults.ComputeColumns().Count(); }
    std::string ComputeColumnName(int I) const;
    CS_INT ComputeOperator(int I) const;
    std::string ComputeAsString(int I) const;

    // The select-list numbers of the current row result's ORDER BY columns.
    int OrderByCount() const { return static_cast<int>(FOrderBy.size()); }
    const std::vector<CS_INT>& OrderByColumns() const { return FOrderBy; }

    int RowCount() const { return FRowsLastCommand; }
    CS_INT ReturnStatus() const { return FResults.ReturnStatus(); }
    CS_INT LastResult() const { return FResults.LastReturn(); }
    CS_INT ResultType() const { return FResults.ResultType(); }
    CS_COMMAND* CommandHandle() const { return FCommand; }
    const std::string& CursorName() const { return FCursorName; }

    // ---- Messages ----
    const std::string& LastErrorText() const { return FMessages.LastErrorText; }
    const std::string& LastMessageText() const { return FMessages.LastMessageText; }
    const CS_SERVERMSG& LastServerMsg() const { return FMessages.LastServerMsg; }
    TCTMessageState& MessageState() override { return FMessages; }
    // Stored here, then in an owner that takes the texts over.
    void StoreError(const std::string& Text, const CS_SERVERMSG& Msg) override;
    void StoreMessage(const std::string& Text) override;
    void DoDbError() override { if (OnDbError) OnDbError(this); }
    void DoAfterDbError() override { if (AfterDbError) AfterDbError(this); }
    void DoDbMessage() override { if (OnDbMessage) OnDbMessage(this); }
    TCTLibDatabase* MessageDatabase() override { return FDatabase; }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    void CheckDatabase();
    void ForgetDroppedCommand();
    void NewCommand();
    void DropCommand();
    void CheckMessages(bool Raise);
    void Trace(int Kind, const std::string& Text);
    void CancelByKind();
    // Result steps until a row result, a failure or the end; True at a row result.
    bool StepToRows();
    void ReadOrderBy();
    enum TFetch { fRow, fEnd, fStop };
    TFetch FetchRow();
    void ReadTextImage();
    void FinishCommand(CS_INT Count);

    // ICTResultsVisitor: the steps stop at each row result, whose rows Fetch reads.
    void ResultsRead(TCTResults& Results) override;
    void ResultsTrace(TResultsLine Line, const std::string& Text) override;
    bool RowResult(TCTResults& Results, CS_INT Count) override;
    void ComputeResult(TCTResults& Results) override;
    void StatusResult(TCTResults& Results) override;
    bool CommandSucceeded(TCTResults& Results, CS_INT Count) override;
    bool CommandDone(TCTResults& Results) override;
    bool CommandFailed(TCTResults& Results) override;

    bool FTextImage = false;
    bool FReadOnly = false;
    std::string FDbName;
    TCTLibDatabase* FDatabase = nullptr;
    bool FIsCursor = false;
    bool FActive = false;

    CS_COMMAND* FCommand = nullptr;
    CS_CONNECTION* FConnection = nullptr;
    CS_CONTEXT* FContext = nullptr;
    TCTLibDatabase* FCommandDatabase = nullptr;
    unsigned FCommandSerial = 0;
    std::string FCursorName;
    std::vector<CS_INT> FOrderBy;   // sized by the ORDER BY column count

    bool FRowsPending = false;
    bool FFetchRows = false;
    bool FEndOfCommand = false;
    bool FRaise = true;
    int FRowsLastCommand = 0;
    int FRowsFetched = 0;

    // What the server returns, in the row holders: result columns and compute columns.
    TCTResults FResults{FCommand, *this};
};

} // namespace tarnix
