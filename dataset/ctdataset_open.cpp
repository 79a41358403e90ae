// dataset/ctdataset_open.cpp — the Open Client data set's connection, opening
// and closing, sending a statement (language command, remote procedure call,
// dynamic statement or Client-Library cursor), cancelling and column discovery.
#include <atomic>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/msghandler.h"
#include "core/results.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "dataset/ctdataset.h"
#include "dataset/sqlnames.h"
#include "dataset/sqlparser.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

using namespace rtl;
using namespace db;

namespace {

// Trace kinds of the data sets.
enum : int {
    tkLang = 1, tkCursor = 2, tkStatement = 3, tkResults = 4, tkColumns = 6, tkDescribe = 7, tkFetch = 8,
    tkRowData = 9, tkParams = 10, tkDynamic = 11, tkLongData = 15, tkPrepare = 16, tkStatus = 17
};

// The result types that carry data to read. ExecuteCommand's results loop stops at the first of
// these, or at CS_CMD_FAIL.
bool IsFetchable(CS_INT Type) {
    return Type == CS_ROW_RESULT || Type == CS_CURSOR_RESULT || Type == CS_PARAM_RESULT ||
           Type == CS_STATUS_RESULT || Type == CS_COMPUTE_RESULT;
}

// Shows the wait cursor while the server works, and puts the old one back.
class TExecCursor {
public:
    // The current cursor is saved even when Use is false, so the destructor always puts back what
    // was there. Without a Screen, crDefault is saved and nothing is changed.
    TExecCursor(bool Use, ui::TCursor Cursor) : FSaved(ui::Screen ? ui::Screen->Cursor() : ui::crDefault) {
        if (Use && ui::Screen) ui::Screen->SetCursor(Cursor);
    }
    // This runs on scope exit, including when an exception unwinds InternalOpen, so the wait
    // cursor never outlives the open.
    ~TExecCursor() {
        if (ui::Screen) ui::Screen->SetCursor(FSaved);
    }
    // A copy would put the saved cursor back a second time.
    TExecCursor(const TExecCursor&) = delete;
    TExecCursor& operator=(const TExecCursor&) = delete;

private:
    ui::TCursor FSaved;
};

// The function-local static is created on first use. Being atomic, concurrent increments in
// NewCursorName each get their own value.
std::atomic<int>& CursorSerial() {
    static std::atomic<int> Value{0};
    return Value;
}

} // namespace

// ---------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------

void TCTCustomDataSet::ApplyAutoDb() {
    // Creates the owned database only once, and names it through GenerateDatabaseName. The
    // parameters are applied again on every call while FUseDbParams is set.
    if (!FAutoDb) return;
    if (!FAutoDatabase) {
        FAutoDatabase = new TCTLibDatabase(this);
        FAutoDatabase->SetName(GenerateDatabaseName());
        FAutoDatabase->SetShowDbMessages(TShowDbMessages{smDbMsg, smDbErr});
        if (FUseDbParams) ApplyDbParams(FAutoDatabase, FAutoDbParams.get());
    } else if (FUseDbParams) {
        ApplyDbParams(FAutoDatabase, FAutoDbParams.get());
    }
}

TCTLibDatabase* TCTCustomDataSet::ResolveDatabase() {
    // While the component is being loaded or read, nothing is resolved and nothing is raised. The
    // last resolved connection is returned as it is, and it may be null.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return FEffDb;
    TCTLibDatabase* Db = nullptr;
    // The order of preference is the explicitly set database, then one found by name, then the
    // automatic one. Having none of these raises.
    if (FDatabase) {
        Db = FDatabase;
    } else if (!Trim(FDbName).empty()) {
        // A name that finds nothing is reported here; every caller goes on to use the connection.
        Db = FindDatabase(FDbName);
        if (!Db) RaiseCTMissingException(Format(SNoDatabaseNamed, {FDbName}), this);
    } else if (FAutoDb && FAutoDatabase) {
        Db = FAutoDatabase;
    } else {
        RaiseCTMissingException(SDatabaseOrDbName, this);
    }
    // Switching connections first forgets the commands tied to the old one. The explicitly set
    // FDatabase keeps its free notification; only a previously resolved other database loses it.
    if (Db != FEffDb) {
        ForgetDroppedCommands();
        if (FEffDb && FEffDb != FDatabase) FEffDb->RemoveFreeNotification(this);
        FEffDb = Db;
        FEffDb->FreeNotification(this);
    }
    return Db;
}

void TCTCustomDataSet::ConnectDatabase() {
    // FEffDb must already be set by ResolveDatabase, because it is used unchecked. Connect can
    // return without connecting and without raising, hence the second test. The idle timer is
    // reset even when the connection was already up.
    TCTLibDatabase* Db = FEffDb;
    if (!Db->Connected()) {
        Db->Connect();
        if (!Db->Connected()) DatabaseError(Format(SCannotLogin, {Db->ServerName()}), this);
    }
    Db->ResetIdleTimer();
}

void TCTCustomDataSet::SetSQLAnywhereFlag() {
    // Any other Rdbms value leaves FSQLAnywhere as it was.
    if (!FEffDb) return;
    if (FEffDb->Rdbms() == RdbmsSybase) FSQLAnywhere = false;
    else if (FEffDb->Rdbms() == RdbmsAnywhere) FSQLAnywhere = true;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void TCTCustomDataSet::ForgetDroppedCommands() {
    // The commands are kept only while the same database, the same connection serial and the same
    // connection handle all still match what NewCommand recorded. Otherwise the pointers are
    // nulled without being dropped, and the cursor, prepare and pending flags are reset with them.
    if (!FMainCmd && !FColCmd && !FPrepCmd && !FExecCmd) return;
    if (FCmdDb && FCmdDb == FEffDb && FEffDb->ConnectionSerial() == FCmdSerial &&
        FEffDb->ConnectionHandle() == FConnection)
        return;
    // The connection was dropped (a reconnect, another connection): its commands went with it.
    FMainCmd = FColCmd = FPrepCmd = FExecCmd = nullptr;
    FPrepared = false;
    FPreparedByOpen = false;
    FCursorOpen = false;
    FResultsPending = false;
}

void TCTCustomDataSet::NewCommand(CS_COMMAND*& Command) {
    // Stale commands are forgotten first, so DropCommand never acts on a command of a dropped
    // connection.
    ForgetDroppedCommands();
    DropCommand(Command);
    // These handles, together with FCmdDb and FCmdSerial below, are what ForgetDroppedCommands
    // compares later.
    FConnection = FEffDb->ConnectionHandle();
    FContext = FEffDb->ContextHandle();
    // On failure the command is left null, the queued messages are reported, and then
    // SDatabaseClosed is raised.
    if (!FConnection || ct_cmd_alloc(FConnection, &Command) != CS_SUCCEED) {
        Command = nullptr;
        CheckMessages();
        DatabaseError(SDatabaseClosed, this);
    }
    FCmdDb = FEffDb;
    FCmdSerial = FEffDb->ConnectionSerial();
}

void TCTCustomDataSet::DropCommand(CS_COMMAND*& Command) {
    CancelAndDrop(Command);
}

void TCTCustomDataSet::CancelCommand(CS_COMMAND* Command, CS_INT CancelType) {
    if (!Command) return;
    // On SQL Anywhere with a Client-Library cursor outside stored procedures, the caller's type is
    // replaced. For example, CancelCommand(Cmd, CS_CANCEL_ALL) on such a query sends
    // CS_CANCEL_CURRENT.
    const CS_INT Type = FSQLAnywhere && FKind != skStoredProc && FUseCTLibCursor ? CS_CANCEL_CURRENT : CancelType;
    // What a failed cancel leaves, the drain reads away.
    (void)ct_cancel(nullptr, Command, Type);
    DrainResults(Command);
}

void TCTCustomDataSet::CancelConnection() {
    // A cancel that fails leaves nothing to undo: the next command's own
    // calls meet what is left and report it.
    if (FConnection) (void)ct_cancel(FConnection, nullptr, CS_CANCEL_ALL);
}

// Does nothing without a command or a connection. A stored procedure read without a cursor is
// cancelled instead, and its main command is dropped, unless Force is set.
void TCTCustomDataSet::CloseCTCursor(CS_COMMAND* Command, bool Force) {
    if (!Command || !FConnection) return;
    if (FKind == skStoredProc && !FUseCTLibCursor && !Force) {
        CancelCommand(Command, CS_CANCEL_ALL);
        if (Command == FMainCmd) DropCommand(FMainCmd);
        return;
    }
    if (!FUseCTLibCursor) return;
    CancelCommand(Command, CS_CANCEL_ALL);
    CS_INT Status = 0;
    // A status that cannot be read counts as zero, meaning neither open nor declared, so only
    // FCursorOpen is reset.
    if (ct_cmd_props(Command, CS_GET, CS_CUR_STATUS, &Status, CS_UNUSED, nullptr) != CS_SUCCEED) Status = 0;
    if (!(Status & (CS_CURSTAT_OPEN | CS_CURSTAT_DECLARED))) {
        if (Command == FMainCmd) FCursorOpen = false;
        return;
    }
    // Closed and deallocated in one step: the cursor is released once.
    Trace(tkCursor, "Open-Client: ct_cursor(CS_CURSOR_CLOSE)");
    CloseCommandCursor(Command);
    if (Command == FMainCmd) FCursorOpen = false;
}

// The name is built from the component name, the hour, the minute, the millisecond (the seconds
// are not used), the serial and the suffix. For example, data set "Q1" at 10:05 and 42 ms, with
// the counter at 6, gives "Q110542_7_rcr".
std::string TCTCustomDataSet::NewCursorName(const std::string& Suffix) const {
    Word H, M, S, MS;
    DecodeTime(Now(), H, M, S, MS);
    // The time alone repeats within a millisecond: a serial keeps every name distinct.
    return Name() + IntToStr(H) + IntToStr(M) + IntToStr(MS) + "_" + IntToStr(++CursorSerial()) + Suffix;
}

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

void TCTCustomDataSet::PrepareOpen() {
    // Every open starts with the row counters, the end-of-data flag and the blob keys reset, and
    // with results marked pending. The text size is taken from the connection.
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    FStoredRows = 0;
    FProvisional = 0;
    FRowCounter = 0;
    FEndOfData = false;
    FRowsAffected = -1;
    BlobList()->ResetKeys();
    FResultsPending = true;
    FRowsCut = false;
    FMoreRows = true;
    FTextSize = Db->TextSize();
    SetSQLAnywhereFlag();
    // One data set without a cursor may have rows pending on a connection, and
    // no cursor may be opened beside it.
    for (TCTCustomDataSet* D : DataSetList()) {
        // Skipped are this data set, data sets reading through a cursor, inactive ones, those with
        // no rows pending, and those on another connection. Any data set left over raises, and the
        // message chosen depends on whether this one uses a cursor.
        if (D == this || D->FUseCTLibCursor || !D->Active() || !D->FResultsPending) continue;
        if (D->FEffDb != Db) continue;
        RaiseCTCursorException(Format(FUseCTLibCursor ? SNonCursorOpenWithCursor : SNonCursorOpenTwice,
                                      {D->Name() + " "}),
                               this);
    }
    FMessages.ClearServerMsg();
    // poNoExec stops the open before any connection is made.
    if (Db->ProcOptions().Contains(poNoExec)) DatabaseError(SNoExecNotAllowed, this);
    FMessages.ApplyShowDbMessages(FShowDbMessages);
    FColumnNames.clear();
    // Reopening while active skips connecting.
    if (!Active()) ConnectDatabase();
}

void TCTCustomDataSet::InternalOpen() {
    // A table skips the checks of PrepareOpen and only resolves its connection. The wait cursor
    // and the busy guard below are released when the try block ends or unwinds.
    BuildStatement();
    try {
        if (FKind != skTable) PrepareOpen();
        else ResolveDatabase();
        TExecCursor Wait(FUseExecCursor, FExecCursor);
        TCTLibDatabase::TBusy Busy(*FEffDb);
        if (FKind == skQuery && GetDataSource()) CopyMasterParams();
        if (!FUsePrepare) SubstituteParams();
        // The types database has to be decided before ReadUserTypes, which reads FTypesKnown and
        // FTypesDb.
        DecideTypesDb();
        ReadUserTypes();
        NewCommand(FMainCmd);
        FWorkBuffers.assign(6, std::vector<char>());
        FUserTypeMiss = false;
        OpenResults(true);
        // A retry happens only for unprepared text whose first six characters, after leading
        // blanks, are "select" in any case.
        if (FUserTypeMiss && !FPrepared && SameText(TrimLeft(FStatement->Text()).substr(0, 6), "select")) {
            // A user type created since the catalog was read: a select is
            // harmless to send again once the catalog has been read anew.
            CancelCommand(FMainCmd, CS_CANCEL_ALL);
            CloseCTCursor(FMainCmd, true);
            ReadUserTypes();
            FUserTypeMiss = false;
            OpenResults(true);
        }
    } catch (...) {
        // On any failure the command is cancelled, the cursor is closed by force, and results stop
        // being pending before the error propagates.
        CancelCommand(FMainCmd, CS_CANCEL_ALL);
        CloseCTCursor(FMainCmd, true);
        FResultsPending = false;
        throw;
    }
    // The store takes the fields the describe gave.
    TCTBaseClientDataSet::InternalOpen();
    for (auto& B : FWorkBuffers) B.assign(static_cast<std::size_t>(RecordSize() + 6), 1);
    // omFile and omNoFetch take no rows from the server, so the results are finished at once.
    if (FOpenMethod == omFile || FOpenMethod == omNoFetch) {
        FProvisional = 0;
        FinishResults();
    } else {
        FProvisional = 1000;
    }
    // Blobs are copied under cached updates, or when the text size is at most 0x10000 (65536
    // bytes).
    SetCopyBlobs(CachedUpdates() || FTextSize <= 0x10000);
}

// Decides which database's systypes ReadUserTypes reads. FTypesKnown turns true only when every
// table agrees on one database. Stored procedures, batches, subselects in the field list and
// non-simple correlations all leave it false.
void TCTCustomDataSet::DecideTypesDb() {
    FTypesDb.clear();
    FTypesKnown = false;
    std::vector<std::string> Tables;
    if (FKind == skTable) {
        Tables.push_back(QualifiedTable());
    } else if (FKind == skQuery) {
        // A procedure's or a batch's columns may come from anywhere; a select's
        // from its FROM list, when each entry there is one table.
        TCTLibSQLParser Parser(nullptr);
        Parser.SQL()->SetText(FStatement->Text());
        Parser.Parse();
        if (!Parser.OneSelect()) return;
        for (int I = 0; I < Parser.Fields()->Count(); ++I)
            if (TCTLibSQLParser::FindKeyword(Parser.Fields()->Strings(I), "select") > 0) return;
        for (int I = 0; I < Parser.Tables()->Count(); ++I) {
            if (!SimpleCorrelation(Parser.Correlations()->Strings(I))) return;
            Tables.push_back(Parser.Tables()->Strings(I));
        }
    } else {
        return;
    }
    // "db..t", "db.owner.t" (and a server before them) name their database;
    // a temporary table's is another, and a derived table has none.
    bool First = true;
    // For example, "sales..orders" and "sales.dbo.items", with the current database "main", both
    // give "sales". With "sales" current, both give an empty name, meaning the current database.
    // Mixing "a..t" with "b..u", a "#t" table, or a "(select ...)" entry leaves the types unknown.
    for (const std::string& T : Tables) {
        const std::string Name = Trim(T);
        if (Name.empty() || Name[0] == '(') return;
        const std::vector<std::string> Parts = NameParts(Name);
        if (Parts.back().empty() || Parts.back()[0] == '#') return;
        std::string Db = Parts.size() >= 3 ? Parts[Parts.size() - 3] : std::string();
        if (FEffDb && Db == FEffDb->DbName()) Db.clear();
        if (!First && Db != FTypesDb) return;
        FTypesDb = Db;
        First = false;
    }
    FTypesKnown = true;
}

// Acts only on a connected Sybase server with a known types database. The cached set is reused
// unless it is stale, comes from another connection serial, or was read while another database was
// current.
void TCTCustomDataSet::ReadUserTypes() {
    TCTLibDatabase* Db = FEffDb;
    if (!Db || !Db->Connected() || Db->Rdbms() != RdbmsSybase || !FTypesKnown) return;
    TCTLibDatabase::TUserTypes& Types = Db->UserTypes(FTypesDb);
    if (!Types.Stale && Types.Serial == Db->ConnectionSerial() && Types.Db == Db->DbName()) return;
    // Messages already queued are another component's, and stay.
    const bool Clean = NothingQueued(Db->ConnectionHandle());
    CS_COMMAND* Command = nullptr;
    // A separate command is used, not FMainCmd. If allocation fails, the types stay unread without
    // any error.
    if (ct_cmd_alloc(Db->ConnectionHandle(), &Command) != CS_SUCCEED || !Command) return;
    // The connection may be taken by another component's rows: then the
    // types stay unknown (a user type over binary reads as variable) and
    // are asked for again at the next open.
    TCTLibDatabase::TUserTypes Read;
    bool Done = false;
    // For example, FTypesDb "sales" reads QuotedPart("sales") followed by "..systypes". An empty
    // FTypesDb reads the current database's systypes.
    const std::string Text = "select usertype, variable from " +
                             (FTypesDb.empty() ? std::string() : QuotedPart(FTypesDb) + "..") +
                             "systypes where usertype >= 100";
    if (ct_command(Command, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED) == CS_SUCCEED &&
        ct_send(Command) == CS_SUCCEED) {
        TCTResultsSteps Steps(nullptr);
        TCTResults Results(Command, Steps);
        // Done becomes false on any CS_CMD_FAIL, or when the results do not end with
        // CS_END_RESULTS. Each row adds its user type to Known, and also to Variable when the
        // second column is nonzero. Text that does not parse counts as 0.
        Done = true;
        while (Results.Next()) {
            const CS_INT Type = Results.ResultType();
            if (Type == CS_CMD_FAIL) Done = false;
            if (Type != CS_ROW_RESULT) continue;
            Results.BindRow(Results.NumData(), DisplayWidth);
            while (Results.FetchRow(true) == CS_SUCCEED && Results.Records().Count() >= 2) {
                const CS_INT UserType = StrToIntDef(Trim(Results.Records().Items(0)->ValueText), 0);
                Read.Known.insert(UserType);
                if (StrToIntDef(Trim(Results.Records().Items(1)->ValueText), 0) != 0) Read.Variable.insert(UserType);
            }
        }
        if (Results.LastReturn() != CS_END_RESULTS) Done = false;
    }
    // A failed read leaves the cache entry untouched, so the next open tries again.
    if (!Done) (void)ct_cancel(nullptr, Command, CS_CANCEL_ALL);
    (void)ct_cmd_drop(Command);
    if (!Done) {
        // What the attempt queued is not an error of the statement to come.
        if (Clean) ClearDiag(Db->ConnectionHandle());
        return;
    }
    // The fresh set is stamped with the serial and the database name that the reuse test above
    // compares, then replaces the cached set.
    Read.Stale = false;
    Read.Serial = Db->ConnectionSerial();
    Read.Db = Db->DbName();
    Types = std::move(Read);
}

void TCTCustomDataSet::DoAfterOpen() {
    // With soAutoFetchAll, rows are fetched until nothing is pending or FetchTo stops succeeding.
    // This happens before the base after-open handlers run.
    if (SQLOptions().Contains(soAutoFetchAll) && FResultsPending) {
        while (FResultsPending && FetchTo(FStoredRows) == CS_SUCCEED) {
        }
    }
    TCTBaseClientDataSet::DoAfterOpen();
    // The file is loaded only after the base handlers have run.
    if (FOpenMethod == omFile) LoadDataFromFile(FileName());
}

void TCTCustomDataSet::InternalClose() {
    // The column command goes first. Stale commands are then forgotten, so the cancel below never
    // reaches commands of a dropped connection.
    FWork->Clear();
    DropCommand(FColCmd);
    FWorkBuffers.clear();
    ForgetDroppedCommands();
    // During destruction, the main command is cancelled only while a connection handle is still
    // held.
    if (!ComponentState().Contains(csDestroying) || FConnection) {
        if (FUseCTLibCursor) CloseCTCursor(FMainCmd, true);
        else CancelCommand(FMainCmd, CS_CANCEL_ALL);
    }
    DropCommand(FMainCmd);
    FResultsPending = false;
    FreeRowHolders();
    // Only a statement prepared by the open, or a table with parameters, is unprepared. A failing
    // UnPrepare is swallowed and just clears FPrepared.
    if (FPrepared && (FPreparedByOpen || (FKind == skTable && FParams->Count() > 0))) {
        try {
            UnPrepare();
        } catch (...) {
            FPrepared = false;
        }
    }
    TCTBaseClientDataSet::InternalClose();
    BlobList()->ClearBlobs();
}

// Runs before each execution, on close, and when column discovery ends. FColumnCount goes back to
// 0 here.
void TCTCustomDataSet::FreeRowHolders() {
    FResults.Records().FreeBuffers();
    FResults.Columns().Clear();
    FLongValues.clear();
    FLongNull.clear();
    FFieldOfColumn.clear();
    FColumnCount = 0;
}

void TCTCustomDataSet::OpenResults(bool Describe) {
    const std::string Text = Trim(FStatement->Text());
    if (Text.empty()) RaiseCTBadSQLException(SInvalidTableNameSQL, this);
    FCursorName = NewCursorName("_rcr");
    // A stored procedure read through a cursor accepts no output parameters. Any ptOutput raises.
    if (FKind == skStoredProc && FUseCTLibCursor) {
        for (int I = 0; I < FParams->Count(); ++I)
            if (FParams->Items(I)->ParamType() == ptOutput) DatabaseError(SCursorProcInputOnly, this);
    }
    FreeRowHolders();
    // FPreparedByOpen makes InternalClose unprepare what this open prepared.
    if ((FKind == skQuery || FKind == skTable) && FParams->Count() > 0 && !FPrepared && FUsePrepare) {
        Prepare();
        FPreparedByOpen = true;
    }
    ExecuteCommand(FMainCmd, FCursorName, FStatement->Text());
    if (Describe) {
        int Count = 0;
        DescribeAndBind(FMainCmd, Count);
    } else if ((FResultType == CS_PARAM_RESULT || FResultType == CS_STATUS_RESULT) && FKind != skTable) {
        GetReturnStatus(FMainCmd, true);
        GetReturnParams(FMainCmd);
    }
}

// The branch order matters. A prepared statement becomes a dynamic cursor or a dynamic execute.
// Otherwise a procedure name without a cursor is sent as an RPC when the SQL text is blank, or as
// its SQL body. Otherwise the text becomes a declared cursor, or a language command.
CS_RETCODE TCTCustomDataSet::ExecuteCommand(CS_COMMAND* Command, const std::string& CursorName,
                                            const std::string& RawText) {
    const std::string Text = Trim(RawText);
    CS_RETCODE SendCode = CS_FAIL;
    FResultType = 0;
    FLastResults = CS_FAIL;
    const bool Cursor = FUseCTLibCursor;
    // A step the library refuses queues its client message, which
    // CheckMessages reports; the send's own result is the caller's.
    try {
        TStrings* SQL = SQLText();
        const std::string SQLBody = SQL ? SQL->Text() : std::string();
        if (FPrepared && Cursor) {
            (void)ct_dynamic(Command, CS_CURSOR_DECLARE, FStmtId.c_str(), CS_NULLTERM, CursorName.c_str(),
                             CS_NULLTERM);
            CheckMessages();
            (void)ct_cursor(Command, CS_CURSOR_OPTION, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_READ_ONLY);
            CheckMessages();
            FCursorOpen = true;
        } else if (FPrepared) {
            (void)ct_dynamic(Command, CS_EXECUTE, FStmtId.c_str(), CS_NULLTERM, nullptr, CS_UNUSED);
            Trace(tkDynamic, "Open-Client: ct_dynamic(CS_EXECUTE)");
            CheckMessages();
        } else if (!FProcName.empty() && !Cursor) {
            if (IsBlankStr(SQLBody))
                (void)ct_command(Command, CS_RPC_CMD, FProcName.c_str(), CS_NULLTERM, CS_UNUSED);
            else
                (void)ct_command(Command, CS_LANG_CMD, SQLBody.c_str(), CS_NULLTERM, CS_UNUSED);
            CheckMessages();
        } else if (Cursor) {
            Trace(tkCursor, "Open-Client: ct_cursor(CS_CURSOR_DECLARE)");
            (void)ct_cursor(Command, CS_CURSOR_DECLARE, CursorName.c_str(), CS_NULLTERM, Text.c_str(), CS_NULLTERM,
                            CS_READ_ONLY);
            CheckMessages();
            FCursorOpen = true;
        } else {
            (void)ct_command(Command, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED);
            Trace(tkLang, "Open-Client: ct_command(CS_LANG_CMD)");
            CheckMessages();
        }
        // Every cursor branch ends here, with the fetch row count set before the cursor is opened.
        if (Cursor) {
            Trace(tkCursor, "Open-Client: ct_cursor(CS_CURSOR_ROWS) - Rows : " + IntToStr(FFetchRows));
            (void)ct_cursor(Command, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FFetchRows);
            Trace(tkCursor, "Open-Client: ct_cursor(CS_CURSOR_OPEN)");
            (void)ct_cursor(Command, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
            CheckMessages();
        }
        Trace(tkStatement, FPrepared ? FFinalText : Text);
        // Parameters are bound for dynamic statements, and for RPCs that have parameters. Binding
        // by name applies only to the RPC, and only when ParamBindMode is pbByName.
        if (FPrepared || (!FProcName.empty() && FParams->Count() > 0 && IsBlankStr(SQLBody))) {
            // A procedure call names its parameters; a dynamic statement takes them in order.
            BindParams(Command, !FPrepared && ParamBindMode() == pbByName);
        }
        SendCode = ct_send(Command);
        CheckMessages();
        Trace(tkResults, "Open-Client: ct_results");
        // Up to the first result that has something to read, or the end.
        TCTResults& Results = RowResults(Command);
        Results.Reset();
        // The loop tests FResultType and FLastResults, which TRowSteps::ResultsRead records from
        // each results call.
        while (Results.Next())
            if (FResultType == CS_CMD_FAIL || IsFetchable(FResultType)) break;
    } catch (...) {
        CancelCommand(Command, CS_CANCEL_ALL);
        if (Cursor) CloseCTCursor(Command, true);
        const CS_SERVERMSG& M = FMessages.LastServerMsg;
        // A last server message numbered 7726 with severity 16 is raised as SCursorProcParamCount,
        // in place of the original error.
        if (M.msgnumber == 7726 && M.severity == 16) DatabaseError(SCursorProcParamCount, this);
        throw;
    }
    if (FResultType == CS_CMD_FAIL) {
        // The server refused the statement without an error the handler raised.
        CancelCommand(Command, CS_CANCEL_ALL);
        if (Cursor) CloseCTCursor(Command, true);
        DatabaseError(FMessages.LastErrorText.empty() ? std::string(SCommandFailed) : FMessages.LastErrorText,
                      this);
    }
    // With a cursor, a failed or cancelled last results call returns 0 rather than the send's
    // code.
    if (Cursor && (FLastResults == CS_FAIL || FLastResults == CS_CANCELED)) return 0;
    return SendCode;
}

// ---------------------------------------------------------------------------
// The row path's steps through the results engine
// ---------------------------------------------------------------------------

void TCTCustomDataSet::TRowSteps::ResultsRead(TCTResults& Results) {
    // Copies each results call's return code and result type into the data set, then reports
    // queued messages. A server error therefore surfaces at the step that brought it.
    D.FLastResults = Results.LastReturn();
    D.FResultType = Results.ResultType();
    D.CheckMessages();
}

void TCTCustomDataSet::TRowSteps::ResultsTrace(TResultsLine Line, const std::string& Text) {
    // Only fetch lines are traced, and only while a monitor is attached.
    if (Line == rlFetch && D.Monitor()) D.Trace(tkFetch, Text);
}

// ---------------------------------------------------------------------------
// Column discovery
// ---------------------------------------------------------------------------

int TCTCustomDataSet::GetColumnNames() {
    ApplyAutoDb();
    TCTLibDatabase* Db = ResolveDatabase();
    Trace(tkColumns, "Flow : ** Start of obtaining columns **");
    BuildStatement();
    if (Trim(FStatement->Text()).empty()) RaiseCTBadSQLException(SInvalidTableNameSQL, this);
    ConnectDatabase();
    TCTLibDatabase::TBusy Busy(*Db);
    NewCommand(FColCmd);
    const TProcOptions Saved = Db->ProcOptions();
    int Result = 0;
    // Whatever happens, the connection leaves format-only mode and the command is free again.
    auto Restore = [&] {
        try {
            Db->ApplyProcOptions(Saved);
        } catch (...) {
        }
        CancelCommand(FColCmd, CS_CANCEL_ALL);
        CloseCTCursor(FColCmd, true);
        DropCommand(FColCmd);
        FreeRowHolders();
    };
    try {
        TProcOptions FormatOnly = Saved;
        FormatOnly.Include(poFormatOnly);
        Db->ApplyProcOptions(FormatOnly);
        const std::string CursorName = NewCursorName("_clcr");
        const bool WasPrepared = FPrepared;
        // With FPrepared cleared, ExecuteCommand sends the text itself rather than a dynamic
        // statement. The flag is restored on both paths.
        FPrepared = false;
        try {
            ExecuteCommand(FColCmd, CursorName, FStatement->Text());
        } catch (...) {
            FPrepared = WasPrepared;
            throw;
        }
        FPrepared = WasPrepared;
        if (FResultType != CS_STATUS_RESULT && FResultType != CS_PARAM_RESULT && FLastResults == CS_SUCCEED) {
            int Count = 0;
            DescribeAsText(FColCmd, Count);
            // With FAbortOnNoCols set, a statement that describes no columns raises instead of
            // returning.
            if (FAbortOnNoCols && Count == 0) DatabaseError(SNoResultColumns, this);
            FColumnCount = Count;
            std::string Names;
            const TCSColumnDataManager& Columns = FResults.Columns();
            // Unnamed columns are skipped. For example, columns a, an unnamed one and b give
            // QuotedPart(a) + ", " + QuotedPart(b).
            for (int I = 0; I < Columns.Count(); ++I) {
                if (Columns.Items(I)->Name.empty()) continue;
                if (!Names.empty()) Names += ", ";
                Names += QuotedPart(Columns.Items(I)->Name);
            }
            // A select list: a name the server would not read plainly is delimited.
            FColumnNames = Names;
            Result = 1;
        }
    } catch (...) {
        Restore();
        throw;
    }
    // Restore calls FreeRowHolders, which zeroes FColumnCount, so the count is saved across it.
    const int Count = FColumnCount;
    Restore();
    FColumnCount = Count;
    Trace(tkColumns, "Flow : ** End of obtaining columns **");
    return Result;
}

} // namespace tarnix
