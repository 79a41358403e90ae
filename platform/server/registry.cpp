// server/registry.cpp — what every process on a server directory must see of
// the others: the sessions and the databases they hold, and the count of
// access changes (server-sessions.db in the directory).
#include <filesystem>
#include <random>

#include "server/catalog.h"
#include "server/internal.h"

namespace srv {

namespace fs = std::filesystem;

namespace {

// The file names hold a '-', which no database name does: no database's
// file is ever one of them.
constexpr const char* kRegistryFile = "server-sessions.db";
constexpr const char* kProcessPrefix = "server-process-";

std::string NewToken() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 16; ++i) t += hex[rd() & 15];
    return t;
}

} // namespace

std::string SharedRegistry::ProcessFile(const std::string& Token) const {
    return (fs::path(FDir) / (kProcessPrefix + Token + ".lock")).string();
}

std::string SharedRegistry::File(const std::string& Dir) { return (fs::path(Dir) / kRegistryFile).string(); }

void SharedRegistry::Open(const std::string& Dir, int32_t LockTimeout) {
    FDir = Dir;
    FToken = NewToken();
    // This process is alive while it holds its file's lock: the storage's
    // locks go with the process, however it ends.
    FLive = OpenDb(ProcessFile(FToken), LockTimeout, true);
    ExecSql(FLive, "CREATE TABLE IF NOT EXISTS live (x INTEGER)");
    ExecSql(FLive, "BEGIN EXCLUSIVE");
    FDb = OpenDb(File(Dir), LockTimeout, true);
    ExecSql(FDb, "PRAGMA journal_mode=WAL");
    // what it holds lasts no longer than the processes: a power failure may lose the last change
    ExecSql(FDb, "PRAGMA synchronous=NORMAL");
    // two processes may open a directory made before the registry at once
    ExecSql(FDb, "BEGIN IMMEDIATE");
    try {
        ExecSql(FDb, "CREATE TABLE IF NOT EXISTS main.uses (proc TEXT NOT NULL, spid INTEGER NOT NULL, "
                     "suid INTEGER NOT NULL, db TEXT NOT NULL, cur INTEGER NOT NULL)");
        ExecSql(FDb, "CREATE INDEX IF NOT EXISTS main.uses_db ON uses (db)");
        ExecSql(FDb, "CREATE TABLE IF NOT EXISTS main.access (gen INTEGER NOT NULL)");
        ExecSql(FDb, "INSERT INTO main.access SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM main.access)");
        ExecSql(FDb, "CREATE TABLE IF NOT EXISTS main.changing (proc TEXT NOT NULL, spid INTEGER NOT NULL)");
        ExecSql(FDb, "COMMIT");
    } catch (...) {
        RollbackAfterFailure(FDb);
        throw;
    }
    ExecSql(FDb, "ATTACH DATABASE " + QuoteString((fs::path(Dir) / "master.db").string()) + " AS master");
}

SharedRegistry::~SharedRegistry() {
    if (FDb) {
        // the sessions left their rows as they ended; a process that leaves takes the rest
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, "DELETE FROM main.uses WHERE proc = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, FToken.c_str(), -1, SQLITE_TRANSIENT);
            (void)sqlite3_step(st);
        }
        sqlite3_finalize(st);
        sqlite3_close_v2(FDb);
    }
    if (FLive) {
        sqlite3_close_v2(FLive);
        std::error_code ec;
        fs::remove(ProcessFile(FToken), ec);
    }
}

void SharedRegistry::Locked(const std::function<void()>& F) {
    std::lock_guard<std::recursive_mutex> lock(FMutex);
    if (FDepth > 0) {
        F();
        return;
    }
    // The registry's write lock alone (BEGIN IMMEDIATE would take master's
    // too); master is only read, as committed once the lock is held.
    ExecSql(FDb, "BEGIN");
    ++FDepth;
    try {
        ExecSql(FDb, "DELETE FROM main.uses WHERE 0");
        F();
        --FDepth;
        ExecSql(FDb, "COMMIT");
    } catch (...) {
        FDepth = 0;
        RollbackAfterFailure(FDb);
        throw;
    }
}

bool SharedRegistry::Alive(const std::string& Token) const {
    if (Token == FToken) return true;
    const std::string path = ProcessFile(Token);
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return !fs::exists(path, ec);   // gone meanwhile: not alive; else it cannot be told, so taken as alive
    }
    // its owner holds the file's exclusive lock while it lives: a reader waits in vain
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

void SharedRegistry::Reap() {
    Locked([&] {
        std::vector<std::string> procs;
        {
            SqlStmt st(FDb, "SELECT proc FROM main.uses WHERE proc <> ?1 UNION SELECT proc FROM main.changing WHERE proc <> ?1");
            st.Text(1, FToken);
            while (st.Step()) procs.push_back(st.ColText(0));
        }
        for (const std::string& p : procs) {
            if (Alive(p)) continue;
            SqlStmt(FDb, "DELETE FROM main.uses WHERE proc = ?").Text(1, p).Run();
            // a change it began may have committed without being counted
            SqlStmt(FDb, "DELETE FROM main.changing WHERE proc = ?").Text(1, p).Run();
            if (sqlite3_changes(FDb) > 0) ExecSql(FDb, "UPDATE main.access SET gen = gen + 1");
            std::error_code ec;
            fs::remove(ProcessFile(p), ec);
        }
    });
}

void SharedRegistry::Hold(int32_t Spid, int32_t Suid, const std::string& Db, bool Current) {
    Locked([&] {
        SqlStmt have(FDb, "SELECT 1 FROM main.uses WHERE proc = ? AND spid = ? AND db = ?");
        if (!have.Text(1, FToken).Int(2, Spid).Text(3, Db).Step()) {
            have.Finalize();
            // a database dropped (or a login dropped) before this reaches it is not held
            SqlStmt ins(FDb, "INSERT INTO main.uses (proc, spid, suid, db, cur) SELECT ?, ?, ?, ?, 0 "
                             "WHERE EXISTS (SELECT 1 FROM master.sysdatabases WHERE name = ?) "
                             "AND EXISTS (SELECT 1 FROM master.syslogins WHERE suid = ?)");
            ins.Text(1, FToken).Int(2, Spid).Int(3, Suid).Text(4, Db).Text(5, Db).Int(6, Suid).Run();
            if (sqlite3_changes(FDb) == 0) {
                SqlStmt login(FDb, "SELECT 1 FROM master.syslogins WHERE suid = ?");
                if (!login.Int(1, Suid).Step()) Raise(4002, 14, "Login failed.");
                Raise(911, 11, "Attempt to locate entry in sysdatabases for database '" + Db +
                                   "' by name failed - no entry found under that name. Make sure that the name is "
                                   "entered properly.");
            }
        }
        if (Current) SetCurrent(Spid, Db);
    });
}

void SharedRegistry::SetCurrent(int32_t Spid, const std::string& Db) {
    Locked([&] {
        SqlStmt(FDb, "UPDATE main.uses SET cur = (db = ?) WHERE proc = ? AND spid = ?")
            .Text(1, Db)
            .Text(2, FToken)
            .Int(3, Spid)
            .Run();
    });
}

void SharedRegistry::Release(int32_t Spid, const std::string& Db) {
    Locked([&] {
        SqlStmt(FDb, "DELETE FROM main.uses WHERE proc = ? AND spid = ? AND db = ?")
            .Text(1, FToken)
            .Int(2, Spid)
            .Text(3, Db)
            .Run();
    });
}

void SharedRegistry::Leave(int32_t Spid) {
    Locked([&] {
        SqlStmt(FDb, "DELETE FROM main.uses WHERE proc = ? AND spid = ?").Text(1, FToken).Int(2, Spid).Run();
        EndChange(Spid);
    });
}

void SharedRegistry::BeginChange(int32_t Spid) {
    Locked([&] {
        SqlStmt(FDb, "INSERT INTO main.changing (proc, spid) VALUES (?, ?)").Text(1, FToken).Int(2, Spid).Run();
    });
}

void SharedRegistry::EndChange(int32_t Spid) {
    Locked([&] {
        SqlStmt(FDb, "DELETE FROM main.changing WHERE proc = ? AND spid = ?").Text(1, FToken).Int(2, Spid).Run();
        if (sqlite3_changes(FDb) > 0) ExecSql(FDb, "UPDATE main.access SET gen = gen + 1");
    });
}

bool SharedRegistry::Any(const std::string& Where, const std::function<void(SqlStmt&)>& Bind) {
    bool any = false;
    Locked([&] {
        Reap();
        SqlStmt st(FDb, "SELECT 1 FROM main.uses WHERE " + Where);
        Bind(st);
        any = st.Step();
    });
    return any;
}

bool SharedRegistry::LoggedIn(int32_t Suid) {
    return Any("suid = ?", [&](SqlStmt& St) { St.Int(1, Suid); });
}

bool SharedRegistry::UsingDatabase(int32_t Suid, const std::string& Db) {
    return Any("suid = ? AND db = ? AND cur", [&](SqlStmt& St) { St.Int(1, Suid).Text(2, Db); });
}

bool SharedRegistry::DatabaseHeld(const std::string& Db) {
    return Any("db = ?", [&](SqlStmt& St) { St.Text(1, Db); });
}

void SharedRegistry::Bump() {
    Locked([&] { ExecSql(FDb, "UPDATE main.access SET gen = gen + 1"); });
}

// ---- AccessWatch ------------------------------------------------------------

AccessWatch::~AccessWatch() {
    sqlite3_finalize(FVersion);
    sqlite3_finalize(FGen);
    sqlite3_close_v2(FDb);
}

int64_t AccessWatch::Generation(const std::string& Dir) {
    if (!FDb) {
        FDb = OpenDb(SharedRegistry::File(Dir), 5000, false);
        if (sqlite3_prepare_v3(FDb, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &FVersion, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(FDb, "SELECT gen, EXISTS (SELECT 1 FROM changing) FROM access", -1,
                               SQLITE_PREPARE_PERSISTENT, &FGen, nullptr) != SQLITE_OK)
            RaiseStorage(FDb, sqlite3_errcode(FDb));
    }
    // the file's data version moves with every change another connection
    // commits to it: only then is the count read
    int rc = sqlite3_step(FVersion);
    const int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(FVersion, 0) : -1;
    sqlite3_reset(FVersion);
    if (rc != SQLITE_ROW) RaiseStorage(FDb, rc);
    // While a change is under way somewhere (or was left so by a process
    // that ended before it was counted), every look is a new generation: the
    // session reads its users at every statement until the change is counted.
    if (version == FVersionSeen && !FChanging) return FGenSeen;
    rc = sqlite3_step(FGen);
    const int64_t gen = rc == SQLITE_ROW ? sqlite3_column_int64(FGen, 0) : -1;
    const bool changing = rc == SQLITE_ROW && sqlite3_column_int(FGen, 1) != 0;
    sqlite3_reset(FGen);
    if (rc != SQLITE_ROW) RaiseStorage(FDb, rc);
    FVersionSeen = version;
    FChanging = changing;
    FGenSeen = changing ? --FUncounted : gen;
    return FGenSeen;
}

} // namespace srv
