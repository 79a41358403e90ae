// server/internal.h — what the server's sources share: storage of values in
// SQLite, table descriptions, the server and session internals.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "server/convert.h"
#include "server/lexer.h"
#include "server/numeric.h"
#include "server/server.h"
#include "server/session.h"
#include "server/value.h"

namespace srv {

// ---- Errors -----------------------------------------------------------------

// A server error raised while translating or running a statement.
struct SqlError {
    Message Msg;
};

[[noreturn]] void Raise(int32_t Number, int32_t Severity, std::string Text, int Line = 1);

// A table or view that is not there (208), named as the statement gave it.
[[noreturn]] inline void RaiseObjectNotFound(const std::string& Name, int Line = 1) {
    Raise(208, 16,
          Name + " not found. Specify owner.objectname or use sp_help to check whether the object exists "
                 "(sp_help may produce lots of output).",
          Line);
}

// How deep expressions, subqueries and blocks may nest: a bound on the
// translator's and the parser's recursion, and on the nesting of the SQL that
// SQLite's parser is given.
constexpr int kMaxNesting = 32;

// The longest batch text the server takes (7211 beyond): it bounds the memory
// of its tokens and translation.
constexpr size_t kMaxBatchBytes = 1 << 20;

// The longest name of a table, column, variable or other object (103 beyond).
constexpr size_t kMaxIdentifier = 30;

// The longest char, varchar, binary or varbinary a type declares (131
// beyond), and the longest length a concatenation's type takes.
constexpr int32_t kMaxCharLength = 16384;

[[noreturn]] inline void RaiseNestedTooDeeply(int Line = 1) {
    Raise(191, 15, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.",
          Line);
}

// A statement given fewer parameters than it has "?" markers.
[[noreturn]] inline void RaiseMarkerCount() {
    Raise(7332, 16, "The number of parameters does not match the number of \"?\" markers.");
}

// A failure that no message of the server names (an SQLite error of a
// statement the translator let through, a library exception): its own text
// stays inside, the user reads that the statement was stopped.
[[noreturn]] void RaiseUnexpected(int Line = 1);
// A change that a trigger of the database file refused (RAISE), with the
// trigger's own text.
[[noreturn]] void RaiseRefusedByTrigger(const std::string& Text, int Line = 1);
// The message of a library exception: 701 for memory, else RaiseUnexpected's.
Message LibraryFailure(const std::exception& E);

// Runs F; a library exception (bad_alloc, out_of_range, ...) becomes a server
// message like any other error, so nothing but SqlError leaves the server.
template <class F>
auto Guarded(F&& Fn) -> decltype(Fn()) {
    try {
        return Fn();
    } catch (const SqlError&) {
        throw;
    } catch (const std::exception& e) {
        throw SqlError{LibraryFailure(e)};
    }
}

// ---- Types and storage -------------------------------------------------------

// How a value of a type is kept in SQLite.
enum class Store {
    Int,      // INTEGER: integers, bit
    Real,     // REAL: real, float
    Text,     // TEXT: character types
    Blob,     // BLOB: binary types
    Scaled,   // INTEGER scaled by 10^4: money, smallmoney
    Dec,      // BLOB: numeric and decimal as their order-preserving key (server/numeric.h)
    Ticks,    // INTEGER: 1/300 s since 1900-01-01 (datetime, smalldatetime, date, time)
    Null,     // the NULL literal: any type
};

struct SType {
    DataType T = DataType::VarChar;
    int32_t Len = 255;
    int32_t Prec = 0;
    int32_t Scale = 0;
    // A numeric result that comes as its value in units of 10^-Scale, an
    // integer (its ORDER BY sort key), instead of as its key.
    bool AsInteger = false;

    Store S() const;
    int32_t ScaleOf() const;   // scale of the Scaled and Dec storages
    bool operator==(const SType&) const = default;
};

SType TypeOf(DataType T, int32_t Len = 0, int32_t Prec = 0, int32_t Scale = 0);
Column ColumnOf(const std::string& Name, const SType& T, bool Nullable);
SType STypeOf(const Column& C);

// Parses a type name with its arguments: "varchar(30)", "numeric(12,2)",
// "money", "double precision", a user type. Returns false when unknown.
struct TypeDecl {
    SType Type;
    int32_t UserType = 0;
    std::string Name;
    bool AllowNulls = false;   // default nullability of a user type
};

// Encodes a value for a column of type T into a statement parameter;
// converts when the value has another type. Throws SqlError on a failed
// conversion, and on a value SQLite does not take (CheckBind). KeyRoom
// (MaxNumericKey bytes, kept by the caller until the statement is stepped)
// holds a numeric's key, which SQLite then need not copy.
void BindValue(sqlite3_stmt* St, int Index, const Value& V, const SType& T, bool Transient = false,
               unsigned char* KeyRoom = nullptr);
// Binds what TextToStored read for a column of type T (with T's own type,
// precision and scale), as BindValue binds what TextToValue reads from the
// same text; KeyRoom as for BindValue.
void BindStored(sqlite3_stmt* St, int Index, const StoredValue& V, const SType& T, unsigned char* KeyRoom);
// The same with T's storage (T.S()) worked out once by the caller, and
// SQLite's result returned instead of checked. Inline: a caller that knows
// the storage keeps only its own case.
inline int TryBindStored(sqlite3_stmt* St, int Index, const StoredValue& V, Store S, unsigned char* KeyRoom) {
    if (V.IsNull) return sqlite3_bind_null(St, Index);
    switch (S) {
    case Store::Int: case Store::Scaled: return sqlite3_bind_int64(St, Index, V.Int);
    case Store::Real: return sqlite3_bind_double(St, Index, V.Float);
    case Store::Dec:
        return sqlite3_bind_blob(St, Index, KeyRoom, NumericKey(V.Num.Unscaled, V.Num.Scale, KeyRoom), SQLITE_STATIC);
    case Store::Ticks: return sqlite3_bind_int64(St, Index, static_cast<int64_t>(V.Dt.Days) * TicksPerDay + V.Dt.Ticks);
    default: return sqlite3_bind_null(St, Index);   // no text reads as these
    }
}
// The result of a sqlite3_bind_*: a value SQLite does not take (longer than
// it allows, no memory for it) fails the statement with the storage's
// message; it never goes in as the NULL left in its place.
void CheckBind(sqlite3_stmt* St, int Rc);
// The result of a call that sets up a connection (registering an SQL
// function, its busy time-out): anything SQLite refuses raises its storage
// message, so a session never runs without what its statements rely on.
void CheckSetup(sqlite3* Db, int Rc);
// Reads a result column stored as T into V (reusing V's buffers).
void ReadValue(sqlite3_stmt* St, int Col, const SType& T, Value& V);
// Reads a stored numeric (its key; an identity's integer; a sort key where T.AsInteger)
// at T's scale.
void ReadNumeric(sqlite3_value* Stored, const SType& T, Numeric& Out);

// The version of how values are stored in a database file (its SQLite
// user_version): 3 keeps numerics as keys; 0, files written before, kept
// them as scaled integers (their text past 64 bits, a REAL past that); 1 and
// 2, files converted by servers that left some of those REALs as they were
// (1 all of them, 2 those that came to 38 digits by their exact value).
constexpr int kStorageVersion = 3;
// Brings a database attached as Schema to kStorageVersion, once: a session
// does so as it opens it, values past their column's precision named in the
// server's log (server.log in the server directory). A value that no numeric
// holds, or two stored forms of one value under a unique index, refuse the
// conversion (926, named in the message and the log; the file is left as it
// was). A session that finds another one converting the file waits for it up
// to the lock period, then gets 921.
void UpgradeNumericStorage(sqlite3* Db, const std::string& Schema);
// tx_nlegacy(value, row), the SQL function that conversion works with.
void FnLegacyNumeric(sqlite3_context* C, int N, sqlite3_value** A);
int64_t DateTimeToTicks(DateTime D);
DateTime TicksToDateTime(int64_t Ticks);

// ---- Tables ----------------------------------------------------------------

struct TableInfo {
    std::string Db;            // schema name in the session's connection ("temp" for #tables)
    std::string Name;
    int64_t Id = 0;
    std::string Type = "U";    // sysobjects type
    std::vector<Column> Cols;
    std::vector<SType> Types;
    int IdentityCol = -1;
    std::vector<std::string> Defaults;   // per column: SQLite default expression, or empty
    int Find(std::string_view Name) const;   // column index or -1
};

struct ProcParam {
    std::string Name;          // "@p"
    SType Type;
    bool Output = false;
    bool HasDefault = false;
    Value Default;
};

// ---- The server -------------------------------------------------------------

struct FaultState {
    Fault F;
    int32_t Count = 0;         // events seen since injected
    int32_t Fired = 0;
};

class SessionImpl;

// Sessions that find a database's lock taken wait for it in turn, in the
// order they began to wait, per current database. Left to the storage's own
// retries, every waiter races for the lock each time it comes free, and under
// load one could lose that race for its whole lock wait while others came
// after it and went.
class LockQueue {
public:
    using Clock = std::chrono::steady_clock;
    void Join(const SessionImpl* Waiter, const std::string& Db, Clock::time_point Now);
    void Leave(const SessionImpl* Waiter);
    // True when no waiter for the same database that came before Waiter is
    // still waiting (one silent for a second is taken to have gone); notes
    // that Waiter waits on.
    bool Turn(const SessionImpl* Waiter, Clock::time_point Now);
    size_t Size();

private:
    struct Entry {
        const SessionImpl* Waiter;
        std::string Db;
        Clock::time_point Seen;
    };
    std::mutex FLock;
    std::vector<Entry> FEntries;
};

// Transactions that hold the write lock of a database and wait for another
// database's: a circle of them is a deadlock, which no wait ends. Each
// waiter notes itself as its wait begins; the one whose wait closes a circle
// is taken out and told so, to be rolled back, and the others go on.
class WaitGraph {
public:
    // Waiter holds the write locks of the databases Holds and waits for Db's:
    // true when that closes a circle (Waiter is then no longer noted).
    bool Wait(const SessionImpl* Waiter, const std::string& Db, std::vector<std::string> Holds);
    void Leave(const SessionImpl* Waiter);
    size_t Size();

private:
    struct Entry {
        const SessionImpl* Waiter;
        std::string For;
        std::vector<std::string> Holds;
    };
    std::mutex FLock;
    std::vector<Entry> FEntries;
};

struct SqlStmt;

// What every process that opens a server directory must see of the others,
// kept in the directory's server-sessions.db: each session's databases (the
// current one marked) and the count of access changes. A process is known to
// be alive by the lock it holds on its own file (server-process-<token>.lock),
// which the storage gives up however the process ends: the rows of a process
// found dead are taken away before any question is answered.
class SharedRegistry {
public:
    SharedRegistry() = default;
    ~SharedRegistry();
    SharedRegistry(const SharedRegistry&) = delete;
    SharedRegistry& operator=(const SharedRegistry&) = delete;
    void Open(const std::string& Dir, int32_t LockTimeout);
    static std::string File(const std::string& Dir);
    // Runs F under the registry's write lock (nested calls join the outer
    // one): what F asks stays true until it ends.
    void Locked(const std::function<void()>& F);
    // The session holds the database (as its current one when Current):
    // 911 when the database is no longer there, 4002 when its login is not.
    void Hold(int32_t Spid, int32_t Suid, const std::string& Db, bool Current);
    void SetCurrent(int32_t Spid, const std::string& Db);
    void Release(int32_t Spid, const std::string& Db);
    void Leave(int32_t Spid);
    // A session of the login, one with Db as its current database, one that
    // holds Db: in any process.
    bool LoggedIn(int32_t Suid);
    bool UsingDatabase(int32_t Suid, const std::string& Db);
    bool DatabaseHeld(const std::string& Db);
    void Bump();   // one more access change
    // An access change of the session about to be made, then counted: until
    // EndChange (or the end of the session, or of its process) every session
    // of every process reads its users at each statement, so a change that
    // committed but was never counted (its process killed in between) is
    // seen all the same.
    void BeginChange(int32_t Spid);
    void EndChange(int32_t Spid);

private:
    std::string ProcessFile(const std::string& Token) const;
    bool Alive(const std::string& Token) const;
    void Reap();
    bool Any(const std::string& Where, const std::function<void(SqlStmt&)>& Bind);
    std::string FDir;
    std::string FToken;
    sqlite3* FDb = nullptr;     // the registry, with master attached
    sqlite3* FLive = nullptr;   // this process's file, held locked
    std::recursive_mutex FMutex;
    int FDepth = 0;
};

// A session's look at the registry's count of access changes, on a
// connection of its own (outside any transaction of the session, so it sees
// what is committed): SQLite's data version tells cheaply whether anything
// was committed there since.
class AccessWatch {
public:
    AccessWatch() = default;
    ~AccessWatch();
    AccessWatch(const AccessWatch&) = delete;
    AccessWatch& operator=(const AccessWatch&) = delete;
    int64_t Generation(const std::string& Dir);

private:
    sqlite3* FDb = nullptr;
    sqlite3_stmt* FVersion = nullptr;
    sqlite3_stmt* FGen = nullptr;
    int64_t FVersionSeen = -1;
    int64_t FGenSeen = -1;
    bool FChanging = false;       // a change was under way at the last look
    int64_t FUncounted = -1;      // the generations handed out meanwhile (below any count)
};

class ServerImpl {
public:
    std::string Name;
    std::string Directory;
    int32_t LockTimeout = 5000;
    std::mutex Mutex;                     // guards the members below
    std::vector<FaultState> Faults;
    // Whether Faults holds any: read without the lock by Fire, which a copy
    // In asks for every row, and set under it wherever Faults changes.
    std::atomic<bool> AnyFaults{false};
    int32_t NextSpid = 1;
    int64_t IdentityCounter = 0;
    int32_t DiskFreePages = -1;           // InjectDiskFull: -1 none
    int32_t DiskFullGeneration = 0;       // sessions apply each injection once
    LockQueue LockWaiters;                // has a lock of its own
    WaitGraph Waits;                      // has a lock of its own
    // Every session of every process on the directory, the databases it
    // holds and the count of access changes (server-sessions.db).
    SharedRegistry Registry;
    // A login's check and its session's start go one at a time with the drop
    // of a login: no session starts for a login that is being dropped.
    std::mutex LoginGate;
    // Counts the committed changes of who may use a database (users, guest,
    // owners, logins, databases) made in this process; the registry counts
    // those of every process. A session reads its users again when either
    // has moved on.
    std::atomic<uint64_t> AccessGeneration{0};
    void AccessChanged() {
        AccessGeneration.fetch_add(1, std::memory_order_acq_rel);
        Registry.Bump();
    }

    std::string DbPath(const std::string& Db) const;
    // True (with the message) when the fault for this point fires now.
    bool Fire(FaultPoint Point, Message& Msg);
    bool LoginCheck(const LoginInfo& Info, std::string& DefaultDb, int32_t& Suid, Messages& Msgs);
    // Whether a session of the login is open; whether one is in the database Db.
    bool LoggedIn(int32_t Suid);
    bool UsingDatabase(int32_t Suid, const std::string& Db);
    // Drops a login; raises when it is sa (15247), unknown (15007), owns a
    // database (15128), is a user of one (15129) or is connected (15434).
    void DropLogin(const std::string& Name, int Line = 1);
    // Drops a database; raises when it is master or tempdb (3708), unknown
    // (3701), held by a session of any process or its files cannot be
    // removed (3702): then nothing of it changed.
    void DropDatabase(const std::string& Name, int Line = 1);
};

// A database name: an identifier of at most 30 characters (letters, digits,
// "_"), so that its file always lies inside the server directory.
bool ValidDbName(const std::string& Name);

// Refuses (15006, 10315) a login name or password the client could not send:
// empty or longer than 30 characters, or holding a NUL.
void CheckLoginText(const std::string& Name, const std::string& Password);

// The users of a database (sp_adduser, sp_dropuser and the administration):
// Db has master and the database (Schema) attached. Login "guest" adds the
// guest user, through whom every login is admitted; Name empty: the login's
// name. Raises when the login is unknown, owns the database or is a user of
// it already, the name is taken or the group unknown; dbo cannot be dropped,
// nor guest from master and tempdb, nor a user whose login has a session in
// the database (15435).
void AddDbUser(sqlite3* Db, const std::string& Schema, const std::string& Login, const std::string& Name,
               const std::string& Group, int Line = 1);
void DropDbUser(ServerImpl& Impl, sqlite3* Db, const std::string& Schema, const std::string& Name, int Line = 1);

// Opens a database file with the server's settings (busy time-out, WAL).
sqlite3* OpenDb(const std::string& Path, int32_t LockTimeout, bool Create);
void ExecSql(sqlite3* Db, const std::string& Sql, const std::string& DbName = {});   // throws SqlError on failure
// Rolls the connection's transaction back after a failure, whose message is
// the one to report; a rollback refused as well adds nothing a caller could
// act on.
void RollbackAfterFailure(sqlite3* Db);
// A failed SQLite call as the server's message that names its cause (1105
// disk full, 3906 read-only, 605 damaged, 823 I/O, 12205 lock, 191 nested too
// deeply, ...); false when SQLite's code has no message of its own here.
bool StorageMessage(int Rc, const std::string& Text, const std::string& DbName, Message& M);
// Raises the message of the connection's last failure (Rc: the call's
// result); reads it at once, before a rollback could replace it.
[[noreturn]] void RaiseStorage(sqlite3* Db, int Rc, const std::string& DbName = {}, int Line = 1);
void CreateCatalog(sqlite3* Db, const std::string& Schema, bool Master);

} // namespace srv
