// server/session_impl.h — a session's internals: its SQLite connection, the
// parsed batch, the statement interpreter and the token stream.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "server/catalog.h"
#include "server/internal.h"

namespace srv {

// ---- Parsed statements --------------------------------------------------------

enum class SK {
    Sql,          // SELECT, INSERT, UPDATE, DELETE: translated to SQLite
    Block,        // BEGIN ... END
    If, While, Break, Continue, Return,
    Declare, SetVar, SetOption, Print, RaisError, Exec,
    Use, BeginTran, CommitTran, RollbackTran, SaveTran, WaitFor,
    CreateTable, DropTable, CreateIndex, DropIndex, CreateView, DropView,
    CreateProc, DropProc, CreateDatabase, DropDatabase, Truncate, AlterTable, CreateOther, DropOther,
    Ignored,      // accepted and ignored (GRANT, CHECKPOINT, ...)
};

struct TStmt;

struct Stmt {
    SK Kind = SK::Sql;
    size_t B = 0, E = 0;       // token range
    int Line = 1;
    size_t CondB = 0, CondE = 0;   // IF/WHILE condition, RETURN/PRINT expression
    std::vector<std::unique_ptr<Stmt>> Body;   // Block; If: Body[0] then, Body[1] else
    std::shared_ptr<TStmt> Cache;  // translated form, reused while the schema stays the same
    int64_t CacheVersion = -1;
    std::shared_ptr<sqlite3_stmt> Prepared;   // its prepared statement
    int64_t PreparedGen = -1;
    struct ExprCache {
        std::shared_ptr<TStmt> T;
        std::shared_ptr<sqlite3_stmt> St;
        int64_t Gen = -1;
    };
    std::map<std::pair<size_t, size_t>, ExprCache> Exprs;   // expressions of IF, WHILE, SET, ...
};

struct Program {
    std::string Text;
    std::vector<SqlToken> Tokens;
    std::vector<std::unique_ptr<Stmt>> Stmts;
    std::string ProcName;          // for messages from a procedure
};

// Splits a batch into statements. Throws SqlError on a syntax error.
std::shared_ptr<Program> ParseBatch(const std::string& Text, bool QuotedIdentifier, int FirstLine = 1);

// ---- Translated statements ------------------------------------------------------

struct Bind {
    std::string Var;     // "@v" or "@@rowcount"; empty for a positional "?" marker
    int Position = 0;    // "?" markers: 0-based number
    SType Type;          // parameter type expected (for "?" markers)
};

struct TStmt {
    std::string Sql;
    std::vector<Bind> Binds;
    std::vector<Column> Cols;       // result columns (ReturnsRows)
    std::vector<SType> Types;
    bool ReturnsRows = false;
    std::vector<std::string> AssignVars;   // SELECT @a = ..., @b = ...
    std::vector<int32_t> OrderBy;
    bool IsWrite = false;           // INSERT, UPDATE, DELETE, SELECT INTO
    std::string WriteSchema;        // the database it writes (its schema name)
    std::string IdentityTable;      // INSERT into a table with identity
    int RowidCol = -1;              // cursors FOR UPDATE: hidden rowid column
    std::string BaseTable;          // single base table (cursors), schema-qualified SQL name
    std::string BaseName;
    std::vector<ComputeInfo> Computes;
    // COMPUTE: for each clause, the expressions of the by-list (column numbers) and ops
    std::string Into;               // SELECT INTO: table name
    std::string IntoSchema;
    int Markers = 0;                // number of "?" markers
    std::vector<SType> MarkerTypes;
};

// Refuses (247) a datetime parameter the type cannot hold (session.cpp).
void CheckParamValues(const Params& Parameters);

class SessionImpl;

struct TableDef {
    std::string Schema;
    TableInfo T;
    std::vector<std::string> Defaults;      // SQLite default expression per column (storage form) or empty
    std::vector<std::string> PK;
    std::string PKName;
    bool PKClustered = true;
    std::vector<std::vector<std::string>> Uniques;
    std::vector<std::string> UniqueNames;
};

std::shared_ptr<TStmt> TranslateExprAt(SessionImpl& S, const Program& P, size_t& I, size_t E, bool* Literal = nullptr);
SType TranslateTypeAt(SessionImpl& S, const Program& P, size_t& I, size_t E, TypeDecl* Decl = nullptr);
void ParseCreateTable(SessionImpl& S, const Program& P, size_t B, size_t E, TableDef& D);
std::string TranslateViewSelect(SessionImpl& S, const Program& P, size_t B, size_t E, std::vector<Column>& Cols);

// Translates a statement (SELECT/INSERT/UPDATE/DELETE) or an expression.
std::shared_ptr<TStmt> TranslateStatement(SessionImpl& S, const Program& P, size_t B, size_t E);
std::shared_ptr<TStmt> TranslateExpression(SessionImpl& S, const Program& P, size_t B, size_t E);
std::shared_ptr<TStmt> TranslateText(SessionImpl& S, const std::string& Sql, std::shared_ptr<Program>& Keep);

// ---- Interpreter state -----------------------------------------------------------

struct Var {
    SType Type;
    Value Val;
};

struct Ctx {
    const std::vector<std::unique_ptr<Stmt>>* List = nullptr;
    size_t Idx = 0;
    size_t Stop = 0;     // one past the last statement of this context
    bool Loop = false;   // the body of a WHILE: when done, the WHILE tests again
};

struct Frame {
    std::shared_ptr<Program> Prog;
    std::vector<Ctx> Stack;
    std::map<std::string, Var> Vars;     // lower-case name with "@"
    bool IsProc = false;
    bool Rpc = false;
    std::string ProcName;
    std::vector<std::pair<std::string, std::string>> OutMap;   // proc param -> caller var (EXEC ... OUTPUT)
    std::vector<std::string> RpcOutputs;  // RPC output parameter names, in order
    std::string StatusVar;                // EXEC @s = proc
    int32_t Status = 0;
    int64_t LastChange = -1;              // rows of the last statement that changed rows: the procedure's count
    // a procedure of another database runs there; the caller's database and user come back at its end
    std::string CallerDb, CallerUser;
    int32_t CallerUid = 0;
};

struct Pending {
    Token Kind = Token::None;
    Message Msg;
    DoneInfo Done;
    int32_t Status = 0;             // ReturnStatus; RowFormat: 1 for a cursor's rows
    std::vector<Column> Cols;
    Row Values;
    std::vector<ComputeInfo> Comps;
    std::vector<int32_t> OrderBy;
    ComputeInfo Comp;
};

struct Query {
    sqlite3_stmt* St = nullptr;
    bool Owned = true;              // finalize at the end (not a cached statement)
    std::shared_ptr<TStmt> T;
    int64_t Rows = 0;
    int64_t Limit = 0;
    bool Assign = false;            // SELECT @v = ...: no rows to the client
    bool InProc = false;
    int Line = 1;
    // COMPUTE state
    std::vector<Row> Groups;        // per compute clause: values of the by-list of the current group
    std::vector<std::vector<Value>> Acc;   // accumulators per clause per op
    std::vector<std::vector<int64_t>> Cnt;
    bool HaveGroup = false;
    Row PendingRow;                 // row read ahead while a compute row goes out
    bool HavePendingRow = false;
    std::vector<uint8_t> FieldWays; // per column: how ReadRowFields reads it (made at its first row)
    size_t ComputeIdx = 0;          // next compute clause to emit at a group break
    bool EndAfterComputes = false;
};

struct Cursor {
    std::string Name;
    std::string Sql;
    std::shared_ptr<Program> Prog;
    std::shared_ptr<TStmt> T;
    bool ForUpdate = false;
    int32_t Rows = 1;
    bool RowsSet = false;           // a row count was given (CursorSetRows)
    SqlStmt St;                     // while open
    bool Open = false;
    bool Closed = false;            // opened once, closed since
    bool AtEnd = false;
    int64_t CurrentRowid = 0;
    bool HaveRow = false;
    Params OpenParams;
    std::vector<std::string> Reaches;   // the databases its query names: each fetch checks the access
};

struct ProcCache {
    std::string Text;
    int64_t Gen = -1;
    std::vector<ProcParam> Params;
    std::shared_ptr<Program> Body;
};

struct Dynamic {
    std::string Id;
    std::string Sql;
    std::shared_ptr<Program> Prog;
    std::shared_ptr<TStmt> T;
    int64_t Gen = 0;
    SqlStmt St;                    // prepared once, run many times
};

class SessionImpl {
public:
    SessionImpl(Server& Owner, const LoginInfo& Info, int32_t Suid);
    ~SessionImpl();

    bool Start(const std::string& Db, Messages& Msgs);

    // commands
    void Begin();                         // ends the previous command
    void RunProgram(std::shared_ptr<Program> P, const Params& Parameters);
    void RunRpc(const std::string& Name, const Params& Parameters);
    Token Next();
    void Cancel();

    // helpers used by the translator
    std::string SchemaFor(const std::string& Db);          // attaches a database when needed
    const TableInfo* FindTable(const std::string& Db, const std::string& Name);  // null when none
    void InvalidateTables() { Tables.clear(); ++SchemaGen; }
    void ReturnToCaller(const Frame& F);   // the database and user of the frame's caller again
    void DropFrames();                     // every frame ends unrun, in the database the command started in
    Var* FindVar(const std::string& Name);
    Value SpecialVar(const std::string& Name);
    SType SpecialVarType(const std::string& Name);

    // running statements
    bool Finished() const;
    bool StepProgram();
    bool StepCursor();
    void EndFrame();
    void BindAll(sqlite3_stmt* St, const TStmt& T, const Params* Markers);
    void EmitMessage(Message M);
    void EmitError(const SqlError& E);
    void EmitDone(uint32_t Status, int64_t Count, bool CountValid);
    // After an error: when it ended the open transaction, ends the batch too
    // (true).
    bool AbortTransaction(const Message& M);
    void Commit();
    // Opens the statement's own transaction when none is open (Lock: taking
    // the current database's write lock at once, for a statement that reads
    // the catalogs before it writes them).
    void AutoCommitBegin(bool Lock = false);
    // Takes the write lock of a database now, waiting up to the lock period
    // (12205 when it runs out): a transaction that holds it from its start
    // never reads data that another connection changes before it writes. A
    // transaction that has read the database waits as well: it goes on when
    // the holder ends without a change there, and gets 1205 when the holder
    // changed it (what it read is gone) or when the wait closes a deadlock.
    void LockForWrite(const std::string& Schema, int Line);
    // Before a write statement (T) runs inside a transaction: the lock of the
    // database it writes, when the transaction does not hold it yet.
    void PrepareWrite(const TStmt& T, int Line);
    // Inside a transaction, before anything of a database it is about to
    // write is read (the target's catalog, as a statement is translated):
    // its lock, when the transaction has not touched it yet. A snapshot read
    // first would be outdated by the commit of the holder it waits for.
    void LockBeforeReading(const std::string& Schema, int Line);
    // The schema version of a database as committed, asked on a connection
    // of its own, VersionDb (-1 when it cannot be read).
    int64_t CommittedSchemaVersion(const std::string& Schema);
    // VersionDb with the database Schema attached (null when its file is not there).
    sqlite3* SideDb(const std::string& Schema);
    // Inside a transaction that has not touched Schema: whether its procedure
    // Name may change something, told from its text as committed, read on
    // VersionDb. Its lock is then taken before the procedure is read
    // through the transaction (LockBeforeReading).
    bool ProcMayWrite(const std::string& Schema, const std::string& Name);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> VersionDb{nullptr, sqlite3_close};
    std::set<std::string> VersionAttached;   // the databases attached to VersionDb
    bool PreparingOnly = false;   // a statement is translated to be run later: LockBeforeReading takes no lock
    void AutoCommitEnd(bool Ok);
    sqlite3_stmt* Prepared(Stmt& S, const std::string& Sql);
    std::shared_ptr<TStmt> Translated(const Program& P, Stmt& S);
    Value Eval(const Program& P, Stmt& S, size_t B, size_t E, SType* Type = nullptr);
    bool EvalBool(const Program& P, Stmt& S, size_t B, size_t E);
    void Assign(Var& V, const Value& X);
    void ExecStmt(size_t FI, Stmt& S, bool& Advance);
    void RunSql(Frame& F, Stmt& S);
    void SelectInto(const TStmt& T, Stmt& S);
    void StartQuery(std::shared_ptr<TStmt> T, const Params* Markers, bool Assign, int Line, sqlite3_stmt* Cached = nullptr);
    bool StepQuery();                     // true: a row is in CurRow, or live (RowLive)
    // The live row's values into CurRow (CurrentRow asks), and straight into
    // a client's fields (Session::ReadRowFields).
    void ReadLiveRow();
    // Text and image come at most the text size long, whatever path reads the row.
    void ReadRowValue(sqlite3_stmt* St, int Col, const SType& T, Value& Out) const;
    int ReadRowFields(RowField* Fields, size_t Count);
    void EndQuery(bool Error, bool Silent);
    void ComputeBreak(const Row* NewRow);
    void DoExec(size_t FI, Stmt& S);
    void CallProc(const std::string& Name, std::vector<std::pair<std::string, Value>> Positional,
                  std::vector<std::pair<std::string, Value>> Named,
                  std::vector<std::pair<std::string, std::string>> OutMap, const std::string& StatusVar, bool Rpc,
                  int Line);
    void CallNamedProc(const std::string& Name, const std::vector<Value>& Plain,
                       std::vector<std::pair<std::string, Value>> Positional,
                       std::vector<std::pair<std::string, Value>> Named,
                       std::vector<std::pair<std::string, std::string>> OutMap, const std::string& StatusVar, int Line);
    bool SystemProc(const std::string& Name, const std::vector<Value>& Args, int Line);
    void DoDdl(Frame& F, Stmt& S);
    void DoSet(Frame& F, Stmt& S);
    void DoWaitFor(Frame& F, Stmt& S);
    size_t PrintEnd(const Program& P, Stmt& S);
    std::string FormatArgs(const Program& P, Stmt& S, const std::string& Fmt, size_t From);
    static void AcceptAs(const std::vector<SqlToken>& T, size_t& I);
    void Use(const std::string& Db, bool Message);
    // How the login is known in a database (attached, by its schema name):
    // "dbo" for sa and the database's owner, the name of its own user row,
    // "guest" where a guest user is (master and tempdb admit every login so);
    // empty when the login has no access. Uid: the user's id there.
    std::string DbUser(const std::string& Schema, int32_t& Uid);
    [[noreturn]] void RaiseNoAccess(const std::string& Schema) const;   // 10351
    // Who the login is in a database, as last read (User empty: no access).
    struct DbAccess {
        std::string User;
        int32_t Uid = 0;
    };
    // The login's user in a database (attached, by its schema name), read
    // anew when the users changed since it was last read; in the current
    // database it becomes User and Uid.
    const DbAccess& AccessIn(const std::string& Schema);
    // At every command and statement: when who may use a database changed
    // since the session last looked (ServerImpl::AccessGeneration), every
    // database's user is read again where it is next named, and statements
    // are translated anew, so that they meet the access check once more.
    // Publishes the current database for the drops that look at it.
    void CheckAccess();
    // A system procedure changed users, guest or an owner: the sessions learn
    // of it once it is committed.
    void NoteAccessChange();
    // Refuses (262 to create, 10330 on an object) what only the database
    // owner and sa may do: create, alter, drop and truncate the database's
    // objects, add its types and users. #tables are everyone's.
    void CheckOwnerRights(const std::string& Schema, const std::string& What, const std::string& Object, int Line);
    bool IsDbo() const { return User == "dbo"; }
    int64_t Changes();
    [[noreturn]] void RaiseStep(int Rc, int Line);   // a failed sqlite3_step as a server message
    void CheckNoBulk() const;   // commands wait until the open bulk copy is done
    bool IsSa() const { return Suid == 1; }
    // Refuses a change to a system table (270): they change only through the
    // system procedures and the server's own catalog code.
    void CheckNotSystemTable(const std::string& Name, int Line) const;

    std::shared_ptr<Server> Keep;   // the server outlives its sessions
    Server& Owner;
    ServerImpl& Srv;
    sqlite3* Db = nullptr;
    std::string CurDb = "master";
    std::string User = "dbo";          // the login's user name in CurDb (DbUser)
    int32_t Uid = 1;
    std::string LoginName;
    int32_t Suid = 0;
    int32_t SpidValue = 0;
    bool Bulk = false;
    // The databases attached to Db, each with its "PRAGMA <db>.schema_version"
    // prepared once (made by Begin on first use): every command asks it.
    std::map<std::string, SqlStmt> Attached;
    std::map<std::string, TableInfo> Tables;   // "schema\x01name"
    int64_t SchemaGen = 0;
    int64_t SchemaSeen = -1;
    std::set<std::string> Savepoints;
    int64_t Iterations = 0;
    int64_t CursorRowid = 0;              // rowid of the current row of a FOR UPDATE query or cursor
    Row RowBuf;
    int32_t Options[32] = {};
    int32_t TranCount = 0;
    bool InTran = false;        // a user transaction (BEGIN TRAN or chained mode) is open
    bool AutoTran = false;      // the statement's own transaction is open
    int64_t LastRowCount = 0;
    int64_t LastIdentity = 0;
    int32_t LastError = 0;
    int32_t PrevError = 0;
    int32_t StatementNo = 0;
    bool Running = false;       // a command's stream is not over
    bool FinalDoneSent = false;
    bool LastDoneMore = false;

    // token state
    Token Cur = Token::None;
    std::vector<Column> Cols;
    Row CurRow;
    // The current row of a query (without computes) stays in the statement
    // until it is asked for: CurrentRow reads it into CurRow, a client may
    // read its columns straight into fields of its own.
    bool RowLive = false;
    ComputeInfo CurComp;
    std::vector<ComputeInfo> Comps;
    std::vector<int32_t> OrderBy;
    Message Msg;
    DoneInfo Done;
    int32_t Status = 0;
    bool CursorResult = false;
    std::deque<Pending> Queue;

    std::vector<Frame> Frames;
    std::unique_ptr<Query> Q;
    std::map<std::string, std::unique_ptr<Cursor>> Cursors;
    std::map<std::string, std::unique_ptr<Dynamic>> Dynamics;
    std::map<std::string, ProcCache> Procs;
    Params CommandParams;            // markers of the running dynamic statement or cursor
    Cursor* FetchCursor = nullptr;   // a cursor fetch in progress
    int64_t FetchCount = 0;
    int32_t FetchLeft = 0;
    bool BulkOpen = false;
    bool BindTransient = false;           // variables bound by copy (their frame goes before the statement)
    std::atomic<bool> Interrupted{false};   // set by Session::Interrupt from any thread
    std::function<void()> Watch;            // the client's look at a running command (Session::SetWatch)
    void RunWatch();                        // between the steps of a command, and from the storage's checks
    int32_t LockWait = 5000;                // milliseconds a statement waits for a lock
    std::chrono::steady_clock::time_point LockWaitSince;
    // Whether the last wait for a lock ran out (else SQLite gave up at once,
    // where no wait could help): only then does the message speak of a wait.
    bool LockWaitTimedOut = false;
    bool InLockQueue = false;               // waits its turn in the server's LockWaiters
    void LeaveLockQueue();                  // its wait is over
    // Ends the command after an attention: the statement stopped is undone,
    // and the stream ends with a Done carrying DoneAttn.
    void EndByAttention();
    sqlite3_stmt* BulkSt = nullptr;       // the open bulk copy's statement, finalized with the session
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);   // bulk copies check it: the session may go first
    int32_t DiskFullSeen = 0;             // the server's DiskFullGeneration applied
    void ApplyDiskLimit();
    int32_t CatalogWrites = 0;            // >0 while the server's own code writes the catalogs
    std::string DeniedTable;              // the system table the authorizer last refused
    std::map<std::string, DbAccess> Access;   // by schema name; none: read it when next named
    uint64_t AccessSeen = 0;              // the server's AccessGeneration it has read
    bool AccessPending = false;           // its transaction changed users: told when it commits
    std::string PublishedDb;              // the current database as the server's registry has it
    bool Registered = false;              // entered in the registry (Start)
    AccessWatch SharedWatch;              // the registry's count of access changes
    int64_t SharedSeen = -1;              // that count as the session last read it
    // Whether the login may still use a database (by its schema name) after
    // the access changes since the session last looked; sa always.
    bool StillReaches(const std::string& Schema);
    // While set, the databases the translator names are added to it.
    std::vector<std::string>* Reached = nullptr;
    // The database a write statement of a transaction writes, while it runs:
    // a wait for its lock is a wait for that database (the deadlock check).
    std::string WriteTarget;
    bool InWaitGraph = false;             // noted in the server's Waits
    bool DeadlockVictim = false;          // its wait closed a circle: 1205, rolled back
    // At the start of a wait for a lock: notes it in the server's Waits when
    // the session holds a database's write lock; true when the wait closes a
    // circle of waiters (a deadlock), which this session is to break.
    bool ClosesDeadlock();
};

// The server's own catalog code runs inside one of these: SQL of a statement
// never writes a system table (the authorizer refuses it).
struct CatalogScope {
    explicit CatalogScope(SessionImpl& S) : S(S) { ++S.CatalogWrites; }
    ~CatalogScope() { --S.CatalogWrites; }
    CatalogScope(const CatalogScope&) = delete;
    CatalogScope& operator=(const CatalogScope&) = delete;
    SessionImpl& S;
};

// Installs the session's authorizer: no SQL of a statement writes a system
// table, and only sa reads the password hashes of syslogins.
void InstallAuthorizer(SessionImpl& S);

void RegisterFunctions(SessionImpl& S);
void RegisterNumericFunctions(SessionImpl& S);   // functions_numeric.cpp

// For the SQL functions: fail the statement with a server message, with
// 3606 "Arithmetic overflow occurred.", or as a division by zero does
// (3607, or NULL under arithignore).
void Fail(sqlite3_context* C, int Number, int Severity, const std::string& Text);
void Overflow(sqlite3_context* C);
bool ZeroDivisor(sqlite3_context* C);
// A numeric result: its key.
void ResultNumeric(sqlite3_context* C, const Numeric& N);

// Makes a running command stoppable: the storage looks at the session's
// attention (and the client's Watch) every ten thousand steps of a long
// statement and while it waits for a lock.
void InstallInterruptChecks(SessionImpl& S);
// One step of a wait for a lock, as the storage's busy handler takes it
// (Count: the steps before, 0 at the wait's start): 1 to try again, 0 when
// the wait is over (the lock period ran out, an attention, a deadlock).
int WaitForLock(SessionImpl& S, int Count);

} // namespace srv
