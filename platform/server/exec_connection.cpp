// server/exec_connection.cpp — a session's SQLite connection: opening it,
// attaching the databases, the authorizer that guards the system tables,
// transactions, and a failed SQLite call turned into a server message.
#include <cstring>
#include <filesystem>

#include "server/exec_internal.h"

namespace srv {

// Turns a failed SQLite step into a server message.
[[noreturn]] void RaiseSqlite(sqlite3* Db, int Rc, SessionImpl& S, int Line) {
    std::string e = sqlite3_errmsg(Db);
    if (!e.empty() && e[0] == '#') {
        // "#number#severity#text" from our own functions
        size_t a = e.find('#', 1), b = e.find('#', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            Raise(std::atoi(e.substr(1, a - 1).c_str()), std::atoi(e.substr(a + 1, b - a - 1).c_str()), e.substr(b + 1), Line);
    }
    int ext = sqlite3_extended_errcode(Db);
    if (Rc == SQLITE_AUTH || ext == SQLITE_AUTH) {
        std::string t = S.DeniedTable.empty() ? std::string("system table") : S.DeniedTable;
        Raise(270, 16, "Table '" + t + "' can't be modified.", Line);
    }
    if (S.DeadlockVictim && (Rc == SQLITE_BUSY || ext == SQLITE_BUSY)) {
        S.DeadlockVictim = false;
        S.LockWaitTimedOut = false;
        Raise(1205, 13,
              "Your server command (process id #" + std::to_string(S.SpidValue) +
                  ") was deadlocked with another process and has been chosen as deadlock victim. Re-run your command.",
              Line);
    }
    if (Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED || ext == SQLITE_BUSY_SNAPSHOT) {
        const bool waited = S.LockWaitTimedOut && ext != SQLITE_BUSY_SNAPSHOT;
        S.LockWaitTimedOut = false;
        if (waited)
            Raise(12205, 17,
                  "Could not acquire a lock within the specified wait period. SERVER level wait period=" +
                      std::to_string(S.LockWait / 1000) + " seconds, spid=" + std::to_string(S.SpidValue) +
                      ". Aborting the statement.",
                  Line);
        // the transaction read what another connection has changed (or is changing) since: waiting cannot help
        Raise(1205, 13,
              "Your server command (process id #" + std::to_string(S.SpidValue) +
                  ") could not change data that another connection changed after this transaction had read it. "
                  "The transaction has been rolled back; run it again.",
              Line);
    }
    const std::string nn = "NOT NULL constraint failed: ";
    if (e.rfind(nn, 0) == 0) {
        std::string tc = e.substr(nn.size());
        size_t dot = tc.rfind('.');
        std::string t = tc.substr(0, dot), c = tc.substr(dot + 1);
        Raise(515, 16, "Attempt to insert NULL value into column '" + c + "', table '" + S.CurDb + ".dbo." + t +
                           "'; column does not allow nulls. Update fails.", Line);
    }
    const std::string uq = "UNIQUE constraint failed: ";
    if (e.rfind(uq, 0) == 0 || e.rfind("PRIMARY KEY must be unique", 0) == 0) {
        // "t.a, t.b": the table and the key columns name the unique index
        std::string tc = e.rfind(uq, 0) == 0 ? e.substr(uq.size()) : "";
        std::string t = tc.substr(0, tc.find('.'));
        std::string keys;
        for (size_t p = 0; p < tc.size();) {
            size_t comma = tc.find(", ", p);
            std::string item = tc.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
            keys += (keys.empty() ? "" : ",") + item.substr(item.find('.') + 1);
            if (comma == std::string::npos) break;
            p = comma + 2;
        }
        std::string idx = t;
        std::vector<std::string> schemas = {"temp"};
        for (auto& [n, a] : S.Attached) schemas.push_back(n);
        for (const std::string& schema : schemas) {
            // the duplicate key is the error; when the index's name cannot be
            // read, the message names the table
            try {
                SqlStmt st(Db, "SELECT i.name FROM " + QuoteName(schema) + ".sysindexes i JOIN " + QuoteName(schema) +
                                   ".sysobjects o ON o.id = i.id WHERE o.name = ? AND i.keys = ?");
                st.Text(1, t).Text(2, keys);
                if (st.Step()) idx = st.ColText(0);
            } catch (const SqlError&) {
            }
            if (idx != t) break;
        }
        Raise(2601, 14, "Attempt to insert duplicate key row in object '" + t + "' with unique index '" + idx + "'", Line);
    }
    if (ext == SQLITE_CONSTRAINT_CHECK) {
        if (e.find(kIdentityCheck) != std::string::npos) Raise(3606, 16, "Arithmetic overflow occurred.", Line);
        Raise(548, 16, "Check constraint violation occurred.", Line);
    }
    if (e.find("no such table") != std::string::npos) Raise(208, 16, e.substr(e.find(':') + 2) + " not found.", Line);
    if (e.find("no such column") != std::string::npos)
        Raise(207, 16, "Invalid column name '" + e.substr(e.find(':') + 2) + "'.", Line);
    if (e.find("integer overflow") != std::string::npos) Raise(3606, 16, "Arithmetic overflow occurred.", Line);
    // aggregates where the query neither groups nor aggregates (ORDER BY, HAVING)
    if (e.rfind("misuse of aggregate", 0) == 0 || e.rfind("HAVING clause on a non-aggregate query", 0) == 0)
        Raise(8121, 16,
              "An aggregate may appear in a HAVING or ORDER BY clause only when the query groups its rows (GROUP BY) or "
              "its select list holds an aggregate.",
              Line);
    Message m;
    if (StorageMessage(Rc != SQLITE_ERROR ? Rc : ext, e, S.CurDb, m)) Raise(m.Number, m.Severity, m.Text, Line);
    if (ext == SQLITE_CONSTRAINT_TRIGGER) RaiseRefusedByTrigger(e, Line);
    RaiseUnexpected(Line);
}

namespace {

// SessionImpl::DbUser of a login other than sa, asked on a connection with
// master and the database (Schema) attached.
std::string UserIn(sqlite3* Conn, const std::string& Schema, int32_t Suid, int32_t& Uid) {
    Uid = 1;
    {
        SqlStmt own(Conn, "SELECT 1 FROM master.sysdatabases WHERE name = ? AND suid = ?");
        if (own.Text(1, Schema).Int(2, Suid).Step()) return "dbo";
    }
    // the login's own user row first, then guest
    SqlStmt u(Conn, "SELECT uid, name FROM " + QuoteName(Schema) +
                        ".sysusers WHERE (suid = ? AND uid > 0 AND uid < 16384) OR name = 'guest' ORDER BY name = 'guest'");
    if (u.Int(1, Suid).Step()) {
        Uid = static_cast<int32_t>(u.ColInt(0));
        return u.ColText(1);
    }
    if (Schema == "master" || Schema == "tempdb") {
        Uid = 2;
        return "guest";
    }
    return "";
}

// The login's user in a database and the storage version of its file, read
// on a connection of its own with master and the database attached: what is
// committed now, whatever the session's own transaction has read.
SessionImpl::DbAccess ReadAccess(ServerImpl& Srv, const std::string& Schema, int32_t Suid, int64_t* Version = nullptr) {
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> c(OpenDb(":memory:", Srv.LockTimeout, true), sqlite3_close);
    ExecSql(c.get(), "ATTACH DATABASE " + QuoteString(Srv.DbPath("master")) + " AS master");
    if (Schema != "master") {
        const std::string path = Srv.DbPath(Schema);
        std::error_code ec;
        // ATTACH would create an empty file in place of a lost one
        if (!std::filesystem::is_regular_file(path, ec))
            Raise(926, 14, "Database '" + Schema + "' cannot be opened: its file " + path + " is missing.");
        ExecSql(c.get(), "ATTACH DATABASE " + QuoteString(path) + " AS " + QuoteName(Schema), Schema);
    }
    if (Version) {
        SqlStmt v(c.get(), "PRAGMA " + QuoteName(Schema) + ".user_version");
        *Version = v.Step() ? v.ColInt(0) : 0;
    }
    SessionImpl::DbAccess a;
    if (Suid == 1) {
        a.User = "dbo";
        a.Uid = 1;
    } else {
        a.User = UserIn(c.get(), Schema, Suid, a.Uid);
    }
    return a;
}

int Authorize(void* P, int Action, const char* A1, const char* A2, const char*, const char*) {
    SessionImpl& s = *static_cast<SessionImpl*>(P);
    switch (Action) {
    case SQLITE_READ:
        // the password hashes are sa's alone: others read NULL
        if (!s.IsSa() && A1 && A2 && EqualNoCase(A1, "syslogins") && EqualNoCase(A2, "password")) return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (s.CatalogWrites > 0 || !A1 || !IsSystemTable(A1)) return SQLITE_OK;
        s.DeniedTable = A1;
        return SQLITE_DENY;
    default: break;
    }
    // nothing, not even the server's own code, drops, alters or indexes a system table
    const char* table = nullptr;
    switch (Action) {
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW: table = A1; break;
    case SQLITE_ALTER_TABLE:          // A1 is the database
    case SQLITE_CREATE_INDEX:         // A1 is the index or trigger
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER: table = A2; break;
    default: return SQLITE_OK;
    }
    if (!table || !IsSystemTable(table)) return SQLITE_OK;
    s.DeniedTable = table;
    return SQLITE_DENY;
}

} // namespace

void InstallAuthorizer(SessionImpl& S) { sqlite3_set_authorizer(S.Db, Authorize, &S); }

void SessionImpl::CheckNotSystemTable(const std::string& Name, int Line) const {
    if (IsSystemTable(Name)) Raise(270, 16, "Table '" + Name + "' can't be modified.", Line);
}

// ---- construction --------------------------------------------------------------

SessionImpl::SessionImpl(Server& O, const LoginInfo& Info, int32_t S)
    : Keep(O.shared_from_this()), Owner(O), Srv(O.Impl()), LoginName(Info.UserName), Suid(S), Bulk(Info.BulkLogin) {
    Options[Opt(Option::TextSize)] = 32768;
    Options[Opt(Option::Isolation)] = 1;
    Options[Opt(Option::DateFirst)] = 7;
    AccessSeen = Srv.AccessGeneration.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(Srv.Mutex);
    SpidValue = Srv.NextSpid++;
}

SessionImpl::~SessionImpl() {
    if (Registered) {
        try {
            Srv.Registry.Leave(SpidValue);
        } catch (const SqlError&) {
            // left behind, its rows go with the process
        }
    }
    LeaveLockQueue();
    Alive.reset();
    if (BulkSt) sqlite3_finalize(BulkSt);
    Cancel();
    Cursors.clear();
    Attached.clear();
    if (Db) {
        if (TranCount > 0 || AutoTran) RollbackAfterFailure(Db);   // the session ends: nothing is kept
        sqlite3_close_v2(Db);
    }
}

bool SessionImpl::Start(const std::string& DbName, Messages& Msgs) {
    try {
        // known to every process before it reaches anything; its login still there
        Srv.Registry.Hold(SpidValue, Suid, "master", true);
        Registered = true;
        PublishedDb = "master";
        SharedSeen = SharedWatch.Generation(Srv.Directory);
        Db = OpenDb(":memory:", Srv.LockTimeout, true);
        RegisterFunctions(*this);
        ExecSql(Db, "ATTACH DATABASE " + QuoteString(Srv.DbPath("master")) + " AS master");
        Attached.try_emplace("master");
        ExecSql(Db, "PRAGMA master.journal_mode=WAL");
        UpgradeNumericStorage(Db, "master");
        CreateCatalog(Db, "temp", false);
        InstallAuthorizer(*this);
        InstallInterruptChecks(*this);
        CurDb = "master";
        Frames.clear();
        Queue.clear();
        Use("master", false);
        try {
            Use(DbName, false);
        } catch (const SqlError& e) {
            Message m = e.Msg;
            m.ServerName = Srv.Name;
            Msgs.push_back(m);
        }
        Message m;
        m.Number = 5701;
        m.Severity = 10;
        m.State = 1;
        m.ServerName = Srv.Name;
        m.Text = "Changed database context to '" + CurDb + "'.";
        Msgs.push_back(m);
        return true;
    } catch (const SqlError& e) {
        Message m = e.Msg;
        m.ServerName = Srv.Name;
        Msgs.push_back(m);
        return false;
    }
}

std::string SessionImpl::SchemaFor(const std::string& DbName) {
    if (DbName == "temp") return DbName;
    std::string db = DbName;
    auto attached = Attached.find(db);
    // case-insensitive match of an attached one
    for (auto it = Attached.begin(); attached == Attached.end() && it != Attached.end(); ++it)
        if (EqualNoCase(it->first, db)) attached = it;
    if (attached != Attached.end()) {
        // opened before: the login may still have to be a user there
        if (!IsSa() && AccessIn(attached->first).User.empty()) RaiseNoAccess(attached->first);
        if (Reached) Reached->push_back(attached->first);
        return attached->first;
    }
    SqlStmt st(Db, "SELECT name FROM master.sysdatabases WHERE name = ?");
    bool found = st.Text(1, db).Step();
    if (found) db = st.ColText(0);
    st.Finalize();
    if (!found)
        Raise(911, 11, "Attempt to locate entry in sysdatabases for database '" + DbName +
                           "' by name failed - no entry found under that name. Make sure that the name is entered properly.");
    // Asked on a connection of its own: the session's attaches only what the
    // login may use. SQLite attaches a database inside a transaction too,
    // which then reaches it as it reaches the others.
    const bool inTransaction = !sqlite3_get_autocommit(Db);
    int64_t version = 0;
    const DbAccess access = ReadAccess(Srv, db, Suid, &version);
    if (access.User.empty()) RaiseNoAccess(db);
    // a file of an older storage is brought up to date in a transaction of its own
    if (inTransaction && version < kStorageVersion)
        Raise(226, 16, "Database '" + db + "' cannot be opened inside a multi-statement transaction.");
    // held before it is opened: a drop that comes first leaves nothing to open
    Srv.Registry.Hold(SpidValue, Suid, db, false);
    try {
        ExecSql(Db, "ATTACH DATABASE " + QuoteString(Srv.DbPath(db)) + " AS " + QuoteName(db), db);
    } catch (const SqlError&) {
        Srv.Registry.Release(SpidValue, db);
        throw;
    }
    try {
        // the file keeps its journal mode; it changes outside transactions only
        if (!inTransaction) {
            ExecSql(Db, "PRAGMA " + QuoteName(db) + ".journal_mode=WAL", db);
            UpgradeNumericStorage(Db, db);
        }
    } catch (const SqlError&) {
        // The first failure is the one to report; a database left attached
        // goes with the session's connection.
        if (sqlite3_exec(Db, ("DETACH DATABASE " + QuoteName(db)).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            Srv.Registry.Release(SpidValue, db);
        throw;
    }
    Attached.try_emplace(db);
    Access[db] = access;
    if (db == CurDb) {
        User = access.User;
        Uid = access.Uid;
    }
    if (Reached) Reached->push_back(db);
    return db;
}

void SessionImpl::RaiseNoAccess(const std::string& Schema) const {
    Raise(10351, 14, "Server user id " + std::to_string(Suid) + " is not a valid user in database '" + Schema + "'");
}

std::string SessionImpl::DbUser(const std::string& Schema, int32_t& UserId) {
    UserId = 1;
    if (IsSa()) return "dbo";
    const DbAccess& a = AccessIn(Schema);
    UserId = a.Uid;
    return a.User;
}

const SessionImpl::DbAccess& SessionImpl::AccessIn(const std::string& Schema) {
    auto it = Access.find(Schema);
    if (it == Access.end()) it = Access.emplace(Schema, ReadAccess(Srv, Schema, Suid)).first;
    if (Schema == CurDb) {
        User = it->second.User;
        Uid = it->second.Uid;
    }
    return it->second;
}

void SessionImpl::CheckAccess() {
    if (PublishedDb != CurDb) {
        Srv.Registry.SetCurrent(SpidValue, CurDb);
        PublishedDb = CurDb;
    }
    if (IsSa()) return;
    // this process's changes, then every process's (through the registry's data version)
    const uint64_t gen = Srv.AccessGeneration.load(std::memory_order_acquire);
    const int64_t shared = SharedWatch.Generation(Srv.Directory);
    if (gen == AccessSeen && shared == SharedSeen) return;
    // noted before the users are read: a change after this is seen next time
    AccessSeen = gen;
    SharedSeen = shared;
    Access.clear();
    InvalidateTables();
}

bool SessionImpl::StillReaches(const std::string& Schema) {
    CheckAccess();
    if (IsSa() || Schema == "temp") return true;
    return !AccessIn(Schema).User.empty();
}

void SessionImpl::NoteAccessChange() {
    if (!sqlite3_get_autocommit(Db)) {
        AccessPending = true;
        return;
    }
    Srv.AccessChanged();
    Srv.Registry.EndChange(SpidValue);
}

bool SessionImpl::ClosesDeadlock() {
    if (WriteTarget.empty() || WriteTarget == "temp") return false;
    std::vector<std::string> holds;
    for (const auto& [name, version] : Attached)
        if (sqlite3_txn_state(Db, name.c_str()) == SQLITE_TXN_WRITE) holds.push_back(name);
    if (holds.empty()) return false;   // holding nothing, it holds up no one
    InWaitGraph = true;
    if (!Srv.Waits.Wait(this, WriteTarget, std::move(holds))) return false;
    InWaitGraph = false;
    DeadlockVictim = true;
    return true;
}

void SessionImpl::CheckOwnerRights(const std::string& Schema, const std::string& What, const std::string& Object,
                                   int Line) {
    int32_t uid;
    if (Schema == "temp" || IsSa() || DbUser(Schema, uid) == "dbo") return;
    if (Object.empty()) Raise(262, 14, What + " permission denied, database " + Schema + ", owner dbo", Line);
    Raise(10330, 14, What + " permission denied on object " + Object + ", database " + Schema + ", owner dbo", Line);
}

const TableInfo* SessionImpl::FindTable(const std::string& Schema, const std::string& Name) {
    std::string key = Schema + '\x01' + Name;
    auto it = Tables.find(key);
    if (it != Tables.end()) return &it->second;
    TableInfo t;
    if (!LoadTable(Db, Schema, Name, t)) return nullptr;
    return &Tables.emplace(key, std::move(t)).first->second;
}

// ---- storage -------------------------------------------------------------------

void SessionImpl::ApplyDiskLimit() {
    int32_t free, gen;
    {
        std::lock_guard<std::mutex> lock(Srv.Mutex);
        free = Srv.DiskFreePages;
        gen = Srv.DiskFullGeneration;
    }
    if (gen == DiskFullSeen) return;
    DiskFullSeen = gen;
    for (auto& [n, a] : Attached) {
        int64_t limit = 1073741823;   // SQLite's own maximum
        if (free >= 0) {
            sqlite3_stmt* st = nullptr;
            std::string sql = "PRAGMA " + QuoteName(n) + ".page_count";
            if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                limit = sqlite3_column_int64(st, 0) + free;
            sqlite3_finalize(st);
        }
        ExecSql(Db, "PRAGMA " + QuoteName(n) + ".max_page_count = " + std::to_string(limit), n);
    }
}

// ---- transactions --------------------------------------------------------------

void SessionImpl::Commit() {
    Message m;
    if (Srv.Fire(FaultPoint::Commit, m)) {
        RollbackAfterFailure(Db);
        throw SqlError{m};
    }
    int rc = sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // the failure's own message first: the rollback would replace it
        try {
            RaiseSqlite(Db, rc, *this, 1);
        } catch (const SqlError&) {
            if (!sqlite3_get_autocommit(Db)) RollbackAfterFailure(Db);
            throw;
        }
    }
    if (AccessPending) {
        AccessPending = false;
        Srv.AccessChanged();
        Srv.Registry.EndChange(SpidValue);
    }
}

void SessionImpl::AutoCommitBegin(bool Lock) {
    if (TranCount > 0 || AutoTran) return;
    ExecSql(Db, "BEGIN");
    if (Options[Opt(Option::Chained)]) {
        // chained mode's transaction lasts to the COMMIT: it takes the lock as BEGIN TRAN does
        TranCount = 1;
        LockForWrite(CurDb, 1);
        return;
    }
    AutoTran = true;
    if (Lock) LockForWrite(CurDb, 1);
}

void SessionImpl::LockForWrite(const std::string& Schema, int Line) {
    // a statement that writes nothing still takes the lock; the catalog is a table every database has
    CatalogScope scope(*this);
    const std::string outer = WriteTarget;
    WriteTarget = Schema;
    try {
        SqlStmt st(*this, "DELETE FROM " + QuoteName(Schema) + ".sysobjects WHERE 0", Line);
        for (int waited = 0;; ++waited) {
            const int rc = sqlite3_step(st.P);
            if (rc == SQLITE_DONE) break;
            // SQLite does not wait itself where the transaction holds a snapshot
            // of the database: the lock is busy, what was read is still current
            if (rc == SQLITE_BUSY && sqlite3_extended_errcode(Db) == SQLITE_BUSY &&
                sqlite3_txn_state(Db, Schema.c_str()) == SQLITE_TXN_READ && WaitForLock(*this, waited)) {
                sqlite3_reset(st.P);
                continue;
            }
            RaiseSqlite(Db, rc, *this, Line);
        }
        WriteTarget = outer;
    } catch (const SqlError& e) {
        WriteTarget = outer;
        if (e.Msg.Number != 3906) throw;   // a read-only database: nobody writes it, nothing to lock
    }
}

void SessionImpl::PrepareWrite(const TStmt& T, int Line) {
    // In a transaction the database to write has been read (its catalogs,
    // its schema's version): SQLite would give up at once on a lock that
    // another transaction holds. The lock is waited for first.
    if (TranCount > 0 && !T.WriteSchema.empty() && T.WriteSchema != "temp" &&
        sqlite3_txn_state(Db, T.WriteSchema.c_str()) != SQLITE_TXN_WRITE)
        LockForWrite(T.WriteSchema, Line);
}

void SessionImpl::LockBeforeReading(const std::string& Schema, int Line) {
    if (PreparingOnly || Options[Opt(Option::FormatOnly)] || Options[Opt(Option::NoExec)] || Schema == "temp" ||
        sqlite3_get_autocommit(Db) || sqlite3_txn_state(Db, Schema.c_str()) != SQLITE_TXN_NONE)
        return;
    LockForWrite(Schema, Line);
}

sqlite3* SessionImpl::SideDb(const std::string& Schema) {
    // kept while the transaction lasts: asked at every command of it
    if (!VersionDb) VersionDb.reset(OpenDb(":memory:", Srv.LockTimeout, true));
    if (!VersionAttached.count(Schema)) {
        const std::string path = Srv.DbPath(Schema);
        std::error_code ec;
        // ATTACH would create an empty file in place of a lost one
        if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
        ExecSql(VersionDb.get(), "ATTACH DATABASE " + QuoteString(path) + " AS " + QuoteName(Schema), Schema);
        VersionAttached.insert(Schema);
    }
    return VersionDb.get();
}

int64_t SessionImpl::CommittedSchemaVersion(const std::string& Schema) {
    try {
        sqlite3* side = SideDb(Schema);
        if (!side) return -1;
        SqlStmt v(side, "PRAGMA " + QuoteName(Schema) + ".schema_version");
        return v.Step() ? v.ColInt(0) : -1;
    } catch (const SqlError&) {
        return -1;
    }
}

bool SessionImpl::ProcMayWrite(const std::string& Schema, const std::string& Name) {
    if (sqlite3_get_autocommit(Db) || Schema == "temp" || sqlite3_txn_state(Db, Schema.c_str()) != SQLITE_TXN_NONE)
        return false;
    std::string text;
    try {
        sqlite3* side = SideDb(Schema);
        if (!side) return false;
        SqlStmt st(side,
                   "SELECT c.text FROM " + QuoteName(Schema) + ".sysobjects o JOIN " + QuoteName(Schema) +
                       ".syscomments c ON c.id = o.id WHERE o.name = ? AND o.type = 'P' ORDER BY c.colid");
        st.Text(1, Name);
        while (st.Step()) text += st.ColText(0);
    } catch (const SqlError&) {
        return false;
    }
    std::vector<SqlToken> tokens;
    int errLine = 1;
    Tokenize(text, false, tokens, errLine);
    // Any word that may begin a change counts (a procedure it runs may write
    // too): one taken for a writer that was none only waits, one missed would
    // outdate what the procedure read before it writes.
    static const char* const writes[] = {"INSERT", "UPDATE", "DELETE", "INTO",  "TRUNCATE", "CREATE",
                                          "DROP",   "ALTER",  "EXEC",   "EXECUTE", "WRITETEXT", "GRANT", "REVOKE"};
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (k < 2) continue;   // CREATE PROC of the header
        for (const char* w : writes)
            if (tokens[k].Is(w)) return true;
    }
    return false;
}

void SessionImpl::AutoCommitEnd(bool Ok) {
    if (!AutoTran) return;
    AutoTran = false;
    if (!Ok) {
        RollbackAfterFailure(Db);
        return;
    }
    Commit();
}

int64_t SessionImpl::Changes() { return sqlite3_changes64(Db); }

void SessionImpl::RaiseStep(int Rc, int Line) { RaiseSqlite(Db, Rc, *this, Line); }

void SessionImpl::CheckNoBulk() const {
    if (BulkOpen) Raise(4804, 16, "A bulk copy is in progress on this connection; end it before other commands.");
}

} // namespace srv
