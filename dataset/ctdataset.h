// dataset/ctdataset.h — the Open Client data set: rows of a query, table or
// stored procedure read from a server into the in-memory store of the client
// data set base, as a language command, a dynamic (prepared) statement, a
// remote procedure call or a Client-Library cursor. Opening and sending live
// in ctdataset_open.cpp, parameters and statements without rows in
// ctdataset_params.cpp, describing and fetching in ctdataset_fetch.cpp.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ctlibtypes.h"
#include "core/msghandler.h"
#include "core/queryoptions.h"
#include "core/results.h"
#include "core/rowdata.h"
#include "dataset/clientdataset.h"
#include "dataset/ctdatalink.h"
#include "dataset/nestedfields.h"
#include "db/params.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"
#include "rtl/streams.h"
#include "ui/uitypes.h"

namespace tarnix {

class TCTLibDatabase;
class TCTQueryDataSet;

// The field type of a server type name ("int", "varchar", ...); ftUnknown for others.
db::TFieldType FieldTypeOfServerType(const std::string& Name);

enum TOpenMethod { omServer, omFile, omNoFetch };

// What a data set sends: its statement text, a table's select, or a stored procedure.
enum TCTStatementKind { skQuery = 0, skTable = 1, skStoredProc = 2 };

using TCachedRecEvent = std::function<void(rtl::TObject* Sender, int RecNo)>;

class TCTCustomDataSet : public TCTBaseClientDataSet, public TCTAutoDbOptions, public ICTMessageSink {
public:
    explicit TCTCustomDataSet(rtl::TComponent* AOwner);
    ~TCTCustomDataSet() override;

    void SetName(const std::string& NewName) override;
    // The class library's InsertRecord(values); the generator of that name is protected.
    using db::TDataSet::InsertRecord;

    // ---- Published ----
    TCachedRecEvent AfterCachedRecPost, AfterCachedRecDelete, AfterCachedRecInsert;
    rtl::TNotifyEvent OnDbError, AfterDbError, OnDbMessage, AfterDbMessage;
    TMsgDialogs MsgDialogs() const { return FMsgDialogs; }
    void SetMsgDialogs(TMsgDialogs Value);
    TShowDbMessages ShowDbMessages() const { return FShowDbMessages; }
    void SetShowDbMessages(TShowDbMessages Value);
    bool Monitor() const { return FMonitor; }
    void SetMonitor(bool Value) { FMonitor = Value; }
    bool TypeErrCont() const { return FTypeErrCont; }
    void SetTypeErrCont(bool Value) { FTypeErrCont = Value; }
    bool TypeErrShow() const { return FTypeErrShow; }
    void SetTypeErrShow(bool Value) { FTypeErrShow = Value; }
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value) { FDbName = Value; }
    TCTLibDatabase* Database() const { return FDatabase; }
    void SetDatabase(TCTLibDatabase* Value);
    db::TParams* Params() const { return FParams.get(); }
    void SetParams(db::TParams* Value);   // copies the values by name
    int MaxRows() const { return FMaxRows; }
    void SetMaxRows(int Value) { FMaxRows = Value; }
    // AutoDb, AutoDbParams, UseDbParams, UseExecCursor and ExecCursor come with the AutoDb block.
    int PacketRecords() const { return FPacketRecords; }
    void SetPacketRecords(int Value) { FPacketRecords = Value; }
    bool FetchIdentity() const { return FFetchIdentity; }
    void SetFetchIdentity(bool Value) { FFetchIdentity = Value; }
    db::TUpdateMode UpdateMode() const { return FUpdateMode; }
    void SetUpdateMode(db::TUpdateMode Value) { FUpdateMode = Value; }
    TCTNestedFieldList* NestedFields() const { return FNestedFields.get(); }
    TOpenMethod OpenMethod() const { return FOpenMethod; }
    void SetOpenMethod(TOpenMethod Value) { FOpenMethod = Value; }

    // Published by the leaf classes.
    int FetchRows() const { return FFetchRows; }
    void SetFetchRows(int Value) { FFetchRows = Value < 1 ? 1 : Value; }
    bool UseCTLibCursor() const { return FUseCTLibCursor; }
    void SetUseCTLibCursor(bool Value);
    bool AbortOnNoCols() const { return FAbortOnNoCols; }
    void SetAbortOnNoCols(bool Value) { FAbortOnNoCols = Value; }
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool Value) { FParamCheck = Value; }
    bool UniDirectional() const { return FUniDirectional; }
    void SetUniDirectional(bool Value) { FUniDirectional = Value; }
    bool RequestLive() const { return FRequestLive; }
    void SetRequestLive(bool Value) { FRequestLive = Value; }
    bool FetchMasterKeyValues() const { return FFetchMasterKeyValues; }
    void SetFetchMasterKeyValues(bool Value) { FFetchMasterKeyValues = Value; }
    rtl::TNotifyEvent AfterExec, OnReturnStatus, OnReturnParams;

    // ---- Operations ----
    virtual void SubstituteParams() {}
    virtual void CancelCommand(CS_COMMAND* Command, CS_INT CancelType);
    virtual void BuildStatement() {}
    virtual void MasterRefresh();
    // Column discovery: 1 when a row format was found, else 0.
    virtual int GetColumnNames();
    virtual db::TParam* ParamByName(const std::string& Name) { return FParams->ParamByName(Name); }
    virtual bool CanRefreshFromMaster() { return true; }
    // Called by ExecSQL before it sends (the query data set checks its statement).
    virtual void BeforeExecSQL() {}

    void ExecSQL();
    void Prepare();
    void UnPrepare();
    // ct_cancel of everything on the connection.
    void CancelConnection();
    // Fetches every row that is still on the server.
    void FetchAll();
    // Fetches up to N rows; the number that came.
    int FetchCount(int N);
    // Reloads the store from the same statement (the table data set's refresh).
    void Requery();
    void SetBlockReadSize(int Value) override;

    bool Locate(const std::string& KeyFields, const rtl::Variant& KeyValues, db::TLocateOptions Options) override;
    rtl::Variant Lookup(const std::string& KeyFields, const rtl::Variant& KeyValues,
                        const std::string& ResultFields) override;
    void EmptyTable() override;

    // ---- Run-time state ----
    TCTLibDatabase* EffectiveDatabase() const { return FEffDb; }
    bool Prepared() const { return FPrepared; }
    bool ResultsPending() const { return FResultsPending; }
    // The rows stopped coming before the end of the result (an attention, a
    // failed fetch): the data set holds only part of it. Cleared at open.
    bool RowsCut() const { return FRowsCut; }
    rtl::TStringList* StatementList() const { return FStatement.get(); }
    std::string StatementText() const;
    const std::string& FinalStatement() const { return FFinalText; }
    const std::string& ColumnNames() const { return FColumnNames; }
    int ColumnCount() const { return FColumnCount; }
    int StoredRows() const { return FStoredRows; }
    int RowsAffected() const { return FRowsAffected; }
    TCTStatementKind StatementKind() const { return FKind; }
    CS_COMMAND* MainCommand() const { return FMainCmd; }
    CS_COMMAND* ColumnCommand() const { return FColCmd; }
    CS_COMMAND* PrepareCommand() const { return FPrepCmd; }
    CS_COMMAND* ExecCommand() const { return FExecCmd; }
    const std::string& CursorName() const { return FCursorName; }
    const std::string& StatementId() const { return FStmtId; }
    bool UsesCursor() const { return FUseCTLibCursor; }
    const std::string& LastErrorText() const { return FMessages.LastErrorText; }
    const CS_SERVERMSG& LastServerMsg() const { return FMessages.LastServerMsg; }
    TCTDataLink* DataLink() const { return FDataLink.get(); }
    void LinkGone(TCTDataLink* Link);

    // ---- Posting to the server (ctdataset_post.cpp) ----
    // The WHERE clause of the generated UPDATE and DELETE (" WHERE 1=1 ..."); its
    // parameters go to PostParams.
    void BuildWhereClause(std::string& Text);
    // Raises unless the current row, by its old values, is on the server exactly once.
    void CheckSingleRecord();
    rtl::Int64 GetIdentity() override;
    // The table the generated statements write ("" until the leaf class names it).
    const std::string& UpdateTableName() const { return FUpdateTable; }
    std::string QualifiedTable() const;
    // The internal query that runs the posted statements (made on first use by
    // CreateStatementQuery) and its parameters.
    TCTQueryDataSet* PostQuery();
    db::TParams* PostParams() const { return FPostParams.get(); }

    // ---- Cached updates (ctdataset_cache.cpp) ----
    void ApplyUpdates() override;
    bool ApplyModify() override;
    bool ApplyDelete() override;
    bool ApplyInsert() override;
    bool ApplyByStoredProc(const std::string& ProcName, db::TUpdateKind Kind) override;

    // ---- Provider support ----
    void PSEndTransaction(bool Commit) override;
    int PSExecuteStatement(const std::string& ASQL, db::TParams* AParams, db::TDataSet** ResultSet = nullptr) override;
    std::string PSGetQuoteChar() override { return std::string(); }
    std::unique_ptr<db::EUpdateError> PSGetUpdateException(const rtl::Exception& E, db::EUpdateError* Prev) override;
    bool PSInTransaction() override;
    bool PSIsSQLBased() override;
    bool PSIsSQLSupported() override { return true; }
    void PSStartTransaction() override;
    bool PSUpdateRecord(db::TUpdateKind UpdateKind, db::TDataSet* Delta) override;

    // ICTMessageSink
    TCTMessageState& MessageState() override { return FMessages; }
    void DoDbError() override { if (OnDbError) OnDbError(this); }
    void DoAfterDbError() override { if (AfterDbError) AfterDbError(this); }
    void DoDbMessage() override { if (OnDbMessage) OnDbMessage(this); }
    TCTLibDatabase* MessageDatabase() override { return FEffDb; }
    void StoreServerMessage(const void* Msg) override;

    // Every data set of this kind in the program.
    static const std::vector<TCTCustomDataSet*>& DataSetList();
    // The first data set named Name whose statement is a stored procedure.
    static TCTCustomDataSet* FindStoredProcDataSet(const std::string& Name);

protected:
    // ---- class-library hooks ----
    void InternalOpen() override;
    void InternalClose() override;
    void InternalLast() override;
    void InternalDelete() override;
    void DoAfterOpen() override;
    void BlockReadNext() override;
    int GetRecordCount() const override;
    db::TGetResult GetRecord(db::TRecordBuffer Buffer, db::TGetMode GetMode, bool DoCheck) override;
    db::TGetResult MoveToNextRecord() override;
    db::TGetResult MoveToPriorRecord() override;
    bool LocateRecord(const std::string& KeyFields, const rtl::Variant& KeyValues, bool FromFirst,
                      db::TLocateOptions Options) override;
    db::TDataSource* GetDataSource() const override;
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    // A value edited or inserted is kept as its column will store it (FitToColumn).
    void SetFieldData(db::TField* Field, const void* Buffer) override;
    using TCTBaseClientDataSet::SetFieldData;

    // ---- for the leaf classes ----
    // Post the current row to the server: the generated statement, the update
    // object's, or its stored procedure (ctdataset_post.cpp).
    void InsertRecord();
    void UpdateRecord();
    void DeleteRecord();
    // The table that posting writes: Prefix is a database name ("" for none).
    void SetUpdateTable(const std::string& Prefix, const std::string& Table);
    // The key fields of the table (index fields, or a query's PrimeFields).
    virtual std::vector<std::string> UpdateKeyFields() const { return {}; }
    void AfterAppliedInsert() override;
    // The identity column's field (nil when the result has none).
    db::TField* IdentityField();
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void SetStatementKind(TCTStatementKind Value) { FKind = Value; }
    const std::string& StoredProcName() const { return FProcName; }
    void SetStoredProcName(const std::string& Value) { FProcName = Value; }
    bool UsePrepare() const { return FUsePrepare; }
    void SetUsePrepare(bool Value) { FUsePrepare = Value; }
    void SetFinalStatement(const std::string& Value) { FFinalText = Value; }
    // The SQL text of a query data set (nil here).
    virtual rtl::TStrings* SQLText() const { return nullptr; }
    void SetDataLinkSource(db::TDataSource* Value);

    // ---- opening and sending (ctdataset_open.cpp) ----
    TCTLibDatabase* ResolveDatabase();
    void ApplyAutoDb();
    void ConnectDatabase();
    void PrepareOpen();
    void OpenResults(bool Describe);
    CS_RETCODE ExecuteCommand(CS_COMMAND* Command, const std::string& CursorName, const std::string& Text);
    void CloseCTCursor(CS_COMMAND* Command, bool Force);
    void CheckMessages();
    void Trace(int Kind, const std::string& Text);
    void NewCommand(CS_COMMAND*& Command);
    void DropCommand(CS_COMMAND*& Command);
    void ForgetDroppedCommands();
    void SetSQLAnywhereFlag();
    std::string NewCursorName(const std::string& Suffix) const;

    // ---- parameters (ctdataset_params.cpp) ----
    void BindParams(CS_COMMAND* Command, bool ByName = false);
    void CopyMasterParams();
    void GetReturnStatus(CS_COMMAND* Command, bool CheckStatus);
    void GetReturnParams(CS_COMMAND* Command);
    // From the result the send stopped at to the end: rows are passed over,
    // the return status and the output parameters are read.
    void ReadProcedureResults(CS_COMMAND* Command);
    // After a procedure's rows: the results left, read to their end (the
    // return status and output parameters read, other rows passed over).
    void ReadProcedureTail(CS_COMMAND* Command);
    // The same from the result the last step read (not yet handled).
    void ReadProcedureResumed(CS_COMMAND* Command);
    // At the end of the rows of a row result: the compute rows of a select
    // with compute by are passed over up to its next rows (bound again, the
    // first fetched: CS_SUCCEED); at anything else the results left are read
    // to their end as ReadProcedureTail reads them, and End is returned.
    CS_RETCODE NextRowsOfSelect(CS_COMMAND* Command, CS_RETCODE End);
    int ExecuteNoResult(const std::string& Text);
    // What ExecuteNoResult does with each result (ctdataset_params.cpp).
    class TExecResults;
    class TProcedureResults;
    // ExecSQL with Exact (when given) sent in place of the SQL text, byte for
    // byte: the SQL list would join its lines again with CR LF.
    void ExecStatement(const std::string* Exact);
    // Bytes as a binary literal of the SQL text ("0x" and two hex digits a byte).
    static std::string HexLiteral(const std::string& Bytes);
    void SQLChanged();

    // ---- describing and fetching (ctdataset_fetch.cpp) ----
    void DescribeAndBind(CS_COMMAND* Command, int& Count);
    // The server type name of a described column (its user type looked up in
    // what the database read of the catalog); ReadUserTypes reads that again
    // when it is stale, before a statement is sent.
    std::string ColumnTypeName(CS_INT DataType, CS_INT UserType) const;
    void ReadUserTypes();
    // Which database's catalog gives the user types of the result's columns
    // (FTypesDb, FTypesKnown), from the table the statement reads.
    void DecideTypesDb();
    void DescribeAsText(CS_COMMAND* Command, int& Count);
    void CreateFieldDefsFromColumns();
    CS_RETCODE FetchRow(CS_COMMAND* Command, int Mode);
    CS_RETCODE FetchTo(int Index);
    void StoreRow();
    void ReadColumn(CS_COMMAND* Command, int Column);
    // The nested data sets of the row in Row (its stored image) as blob values of their fields.
    void StoreNestedFields(char* Row);
    bool ConvertColumn(int Column, CS_INT DestType, CS_INT DestMaxLength, void* Dest, const void* Src,
                       CS_INT SrcLength);
    void FreeRowHolders();
    // Ends the result: cancel, cursor closed, nothing pending, prepared-by-open released.
    void FinishResults();
    // Fetches every row still on the server and ends the result.
    void FetchRest();

private:
    // Properties.
    TMsgDialogs FMsgDialogs;
    TShowDbMessages FShowDbMessages;
    bool FMonitor = false;
    bool FTypeErrCont = false;
    bool FTypeErrShow = true;
    std::string FDbName;
    TCTLibDatabase* FDatabase = nullptr;
    std::unique_ptr<db::TParams> FParams;
    int FMaxRows = 0;
    int FPacketRecords = -1;
    bool FFetchIdentity = false;
    db::TUpdateMode FUpdateMode = db::upWhereAll;
    std::unique_ptr<TCTNestedFieldList> FNestedFields;
    TOpenMethod FOpenMethod = omServer;
    int FFetchRows = 75;
    bool FUseCTLibCursor = false;
    bool FAbortOnNoCols = false;
    bool FParamCheck = true;
    bool FUniDirectional = false;
    bool FRequestLive = false;
    bool FFetchMasterKeyValues = true;

    // Connection and commands.
    TCTLibDatabase* FEffDb = nullptr;
    TCTLibDatabase* FAutoDatabase = nullptr;   // owned as a component
    CS_CONNECTION* FConnection = nullptr;
    CS_CONTEXT* FContext = nullptr;
    CS_COMMAND* FMainCmd = nullptr;
    CS_COMMAND* FColCmd = nullptr;
    CS_COMMAND* FPrepCmd = nullptr;
    CS_COMMAND* FExecCmd = nullptr;
    TCTLibDatabase* FCmdDb = nullptr;   // where the commands were taken,
    unsigned FCmdSerial = 0;            // and at which connection
    bool FCursorOpen = false;           // a Client-Library cursor is declared on the main command

    // Statement.
    TCTStatementKind FKind = skQuery;
    std::string FProcName;
    std::unique_ptr<rtl::TStringList> FStatement;
    // The describe met a user type the catalog read did not list.
    mutable bool FUserTypeMiss = false;
    // The database the result's columns come from ("" the current one), for
    // their user types; FTypesKnown is false when that cannot be told (a
    // procedure, tables of two databases, a derived table), and a user type
    // over binary is then taken as variable, never padded.
    std::string FTypesDb;
    bool FTypesKnown = true;
    bool FRowsCut = false;
    // How each column of the row result is bound (maxlength 0: not bound), for
    // the rows of the same select that follow its compute rows.
    std::vector<CS_DATAFMT> FBindFormats;
    std::string FFinalText;
    std::string FStmtId;
    std::string FCursorName;
    bool FPrepared = false;
    bool FPreparedByOpen = false;
    bool FUsePrepare = true;
    bool FResultsPending = false;
    bool FMoreRows = false;
    bool FEndOfData = false;
    bool FSQLAnywhere = false;
    CS_RETCODE FLastResults = 0;
    CS_INT FResultType = 0;
    CS_RETCODE FLastFetch = 0;
    int FTextSize = 0;

    // Rows.
    int FStoredRows = 0;
    int FProvisional = 0;
    int FColumnCount = 0;
    bool FLongData = false;
    bool FIdentityColumn = false;
    std::string FIdentityName;
    std::string FColumnNames;
    int FRowsAffected = -1;
    int FRowCounter = 0;
    std::vector<char> FRowImage;            // the row StoreRow builds, kept for the next
    // The row path's side of the results engine: each step's return code and
    // result type become FLastResults and FResultType and its messages are
    // read; the fetch is traced (ctdataset_open.cpp).
    class TRowSteps : public ICTResultsVisitor {
    public:
        explicit TRowSteps(TCTCustomDataSet& DataSet) : D(DataSet) {}
        void ResultsRead(TCTResults& Results) override;
        void ResultsTrace(TResultsLine Line, const std::string& Text) override;
        bool RowResult(TCTResults&, CS_INT) override { return false; }

    private:
        TCTCustomDataSet& D;
    };
    CS_COMMAND* FRowCmd = nullptr;   // the command the row path reads now
    TRowSteps FRowSteps{*this};
    // The engine the rows are opened, described, bound and fetched through;
    // its holders are the result's columns and the bound values of its row.
    TCTResults FResults{FRowCmd, FRowSteps};
    // The engine on Command: the main command, or the column command while
    // columns are discovered.
    TCTResults& RowResults(CS_COMMAND* Command) {
        FRowCmd = Command;
        return FResults;
    }
    std::vector<std::string> FLongValues;   // long-data mode: each column's value of the row
    std::vector<bool> FLongNull;
    std::vector<int> FFieldOfColumn;        // field definition number (from 1) of each column, 0 when skipped
    int FServerColumns = 0;                 // columns from the server; the nested fields' follow
    std::unique_ptr<rtl::TMemoryStream> FWork;
    std::vector<std::vector<char>> FWorkBuffers;

    // Posting.
    std::string FUpdatePrefix;
    std::string FUpdateTable;
    TCTQueryDataSet* FPostQuery = nullptr;   // owned as a component
    std::unique_ptr<db::TParams> FPostParams;
    void PostChange(db::TUpdateKind Kind);
    std::string InsertText();
    std::string UpdateText();
    void RunPostStatement(db::TUpdateKind Kind, const std::string& Text);
    bool PostByStoredProc(db::TUpdateKind Kind);
    // Runs Post inside a transaction of its own when SQLOptions has
    // soUseTransaction: committed when it succeeds, rolled back when it raises.
    void InPostTransaction(const std::function<void()>& Post);
    std::string SelectFirstValue(const std::string& Text);
    // Connects for a one-value statement and empties PostParams for it, their
    // values kept in Kept for the caller to put back.
    void PrepareOneValue(db::TParams& Kept);
    bool ApplyStatement(db::TUpdateKind Kind);
    // Value (a float, money or date-time field's) as the field's column stores it;
    // False when it needs no change or the column cannot hold it.
    bool FitToColumn(const db::TField* Field, double& Value) const;

    std::set<std::string> FMasterParams;   // parameters whose values the master gives (upper case)
    TCTMessageState FMessages;
    std::unique_ptr<TCTDataLink> FDataLink;
};

// Base of the query and table data sets.
class TCTUpdateDataSet : public TCTCustomDataSet {
public:
    explicit TCTUpdateDataSet(rtl::TComponent* AOwner);

protected:
    // True when posts and deletes go to the server at once (a live result, a table):
    // the server first, then the store, so a refused change leaves the store as it was.
    virtual bool LiveUpdates() const { return false; }
    void InternalPost() override;
    void InternalDelete() override;
};

// Base of the query data set: its SQL text and the source of its parameter values.
class TCTQueryDataSet : public TCTUpdateDataSet {
public:
    explicit TCTQueryDataSet(rtl::TComponent* AOwner);
    ~TCTQueryDataSet() override;

    rtl::TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(rtl::TStrings* Value);   // assigns only a different text
    db::TDataSource* DataSource() const { return GetDataSource(); }
    // Raises "Circular datalinks are not allowed" for a source that leads back here.
    void SetDataSource(db::TDataSource* Value);

protected:
    rtl::TStrings* SQLText() const override { return FSQL.get(); }

private:
    std::unique_ptr<rtl::TStringList> FSQL;
};

// The creator of the query that a data set runs its own statements through
// (the posted changes): a query data set owned by AOwner, its statements sent
// as they stand, not through a cursor. It is defined beside the query class it
// makes (ctquery.cpp), so that the data-set base names no class derived from it.
TCTQueryDataSet* CreateStatementQuery(rtl::TComponent* AOwner);

} // namespace tarnix
