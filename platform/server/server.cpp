// server/server.cpp — server directories, logins, databases, fault injection.
#include "server/server.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "server/catalog.h"
#include "server/session.h"
#include "server/session_impl.h"

namespace srv {

namespace fs = std::filesystem;

// ---- SQLite helpers ---------------------------------------------------------

sqlite3* OpenDb(const std::string& Path, int32_t LockTimeout, bool Create) {
    // Every connection is opened read-write; Create adds SQLITE_OPEN_CREATE so a missing file is
    // made. NOMUTEX puts the connection in multi-thread mode, so one connection must not be used
    // by two threads at the same time.
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed before
    // raising. Out of memory is reported as 701; any other failure to open is reported as 926 with
    // the path.
    if (int rc = sqlite3_open_v2(Path.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
        sqlite3_close(db);
        if (rc == SQLITE_NOMEM) Raise(701, 17, "There is not enough memory to run this statement.");
        Raise(926, 14, "The database file '" + Path + "' cannot be opened.");
    }
    try {
        // The busy timeout is how long SQLite retries a locked file before it reports SQLITE_BUSY.
        // If setting it fails, the handle is closed here so it does not leak, and the error is
        // rethrown.
        CheckSetup(db, sqlite3_busy_timeout(db, LockTimeout));
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

// Runs the whole SQL text, which may hold several statements. Any failure goes through
// RaiseStorage, and DbName lets the message name the database the statement was about.
void ExecSql(sqlite3* Db, const std::string& Sql, const std::string& DbName) {
    int rc = sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) RaiseStorage(Db, rc, DbName);
}

// The result is ignored because this runs while another error is already on its way up. A failed
// ROLLBACK, for example when no transaction is open, must not replace that first error.
void RollbackAfterFailure(sqlite3* Db) { (void)sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr); }

void CheckBind(sqlite3_stmt* St, int Rc) {
    if (Rc != SQLITE_OK) RaiseStorage(sqlite3_db_handle(St), Rc);
}

void CheckSetup(sqlite3* Db, int Rc) {
    if (Rc != SQLITE_OK) RaiseStorage(Db, Rc);
}

// Maps a SQLite result code to a server message and returns true, or returns false and leaves M
// untouched. Rc & 0xFF reduces an extended code to its primary one: SQLITE_IOERR_READ (266) & 0xFF
// is 10, which is SQLITE_IOERR, so it gives message 823.
bool StorageMessage(int Rc, const std::string& Text, const std::string& DbName, Message& M) {
    // A caller that names no database gets 'master' in the message text.
    const std::string db = DbName.empty() ? std::string("master") : DbName;
    auto set = [&](int32_t Number, int32_t Severity, std::string T) {
        M.Number = Number;
        M.Severity = Severity;
        M.Text = std::move(T);
        return true;
    };
    // Only the primary codes listed here have their own message. Every other code falls through to
    // the parser-limit checks below.
    switch (Rc & 0xFF) {
    case SQLITE_FULL:
        return set(1105, 17, "Can't allocate space in database '" + db +
                                 "' because the disk of the server directory is full. Free space on the disk, then "
                                 "run the statement again.");
    case SQLITE_READONLY:
        return set(3906, 16, "Attempt to change database '" + db + "' failed because the database is read-only.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return set(605, 17, "Database '" + db + "' is damaged: its file is corrupt or is not a database file.");
    case SQLITE_IOERR: return set(823, 17, "An I/O error occurred on a file of database '" + db + "'.");
    case SQLITE_NOMEM: return set(701, 17, "There is not enough memory to run this statement.");
    case SQLITE_CANTOPEN: return set(926, 14, "Database '" + db + "' cannot be opened: its file cannot be opened.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return set(12205, 17, "Could not acquire a lock within the specified wait period. Aborting the statement.");
    case SQLITE_TOOBIG:
        return set(511, 16, "Attempt to update or insert row failed because the resultant row is too large.");
    case SQLITE_INTERRUPT: return set(3618, 10, "Transaction has been aborted.");
    default: break;
    }
    // limits of SQLite's parser reached by a statement that nests too deeply
    if (Text.find("parser stack overflow") != std::string::npos ||
        Text.find("Expression tree is too large") != std::string::npos ||
        Text.find("too many terms in compound SELECT") != std::string::npos)
        return set(191, 15, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                            "into smaller queries.");
    return false;
}

// Tries the causes in a fixed order: a mapped storage code, then a refusal by a trigger, then a
// missing table, and last the generic failure. Line is passed unchanged to whichever Raise is
// chosen.
void RaiseStorage(sqlite3* Db, int Rc, const std::string& DbName, int Line) {
    // read before anything else runs on the connection: a ROLLBACK would replace it
    std::string text = Db ? sqlite3_errmsg(Db) : "out of memory";
    // With no connection there is nothing to ask, so both the text and the extended code are taken
    // to mean out of memory.
    int ext = Db ? sqlite3_extended_errcode(Db) : SQLITE_NOMEM;
    Message m;
    // A generic SQLITE_ERROR passed in is replaced by the connection's extended code, which may
    // carry the real cause. Any other Rc is used as given.
    if (StorageMessage(Rc != SQLITE_ERROR ? Rc : ext, text, DbName, m)) Raise(m.Number, m.Severity, m.Text, Line);
    // SQLITE_CONSTRAINT_TRIGGER comes from a trigger that aborted the change, and its text is the
    // trigger's own message, so that text is passed on.
    if (ext == SQLITE_CONSTRAINT_TRIGGER) RaiseRefusedByTrigger(text, Line);
    const std::string nt = "no such table: ";
    // rfind with position 0 is a prefix test: the text "no such table: x" reports the object "x"
    // as not found.
    if (text.rfind(nt, 0) == 0) RaiseObjectNotFound(text.substr(nt.size()), Line);
    RaiseUnexpected(Line);
}

// The default is the generic 7200 message. Only a std::bad_alloc, found by the dynamic_cast, turns
// it into the 701 out-of-memory message.
Message LibraryFailure(const std::exception& E) {
    Message m;
    m.Number = 7200;
    m.Severity = 16;
    m.Text = "The server could not run this statement, which has been aborted.";
    if (dynamic_cast<const std::bad_alloc*>(&E)) {
        m.Number = 701;
        m.Severity = 17;
        m.Text = "There is not enough memory to run this statement.";
    }
    return m;
}

void RaiseRefusedByTrigger(const std::string& Text, int Line) {
    Raise(7200, 16, "The database refused the change: " + Text, Line);
}

void RaiseUnexpected(int Line) {
    // A plain std::exception is never a bad_alloc, so this always raises the generic 7200 message.
    Message m = LibraryFailure(std::exception());
    Raise(m.Number, m.Severity, m.Text, Line);
}

// ---- password hashing (SHA-256 with a salt) ----------------------------------

namespace {

// Padding makes the message length a multiple of 64 bytes. Inputs of 3 and 55 bytes each become
// one block (55+1 reaches 56, then 8 bytes of length). A 56-byte input needs two blocks: 57 is
// padded up to 120, and 8 more give 128.
std::string Sha256(const std::string& Data) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string m = Data;
    // The bit length is taken before any padding is added and kept as 64 bits. It is later
    // appended big-endian.
    uint64_t bits = static_cast<uint64_t>(Data.size()) * 8;
    m += static_cast<char>(0x80);
    while (m.size() % 64 != 56) m += '\0';
    for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    // Rotate right. Every call here uses n between 2 and 25, so neither shift is ever 32 bits
    // wide.
    auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[64];
        // The first 16 schedule words are read big-endian from the current 64-byte block.
        for (int i = 0; i < 16; ++i) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(m.data() + off + 4 * i);
            w[i] = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3];
        }
        // The rest of the schedule, up to word 63, is built from earlier words.
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The working variables start from the chaining value. After the 64 rounds they are added
        // back into h, so each block feeds into the next one.
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
    }
    // The digest is 32 raw bytes, not hex. Together with the 16-byte salt this gives the 48-byte
    // stored form that CheckPassword expects.
    std::string out;
    for (uint32_t v : h)
        for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// stored form: 16 bytes of salt followed by SHA-256(salt + password)
std::string HashPassword(const std::string& Password) {
    std::random_device rd;
    std::string salt;
    // Each call to rd() gives one salt byte from its low 8 bits, 16 calls in all.
    for (int i = 0; i < 16; ++i) salt += static_cast<char>(rd() & 0xFF);
    // The same salt is both hashed in front of the password and stored in front of the digest, so
    // CheckPassword can take it back out.
    return salt + Sha256(salt + Password);
}

bool CheckPassword(const std::string& Stored, const std::string& Password) {
    // A stored value of any other length, an empty blob for example, fails the check instead of
    // throwing.
    if (Stored.size() != 48) return false;
    std::string salt = Stored.substr(0, 16);
    // Hashes the given password again with the stored salt and compares the result with the stored
    // digest.
    return Sha256(salt + Password) == Stored.substr(16);
}

// Maps each canonical server directory to its Server within this process. The weak_ptr lets a
// Server be freed once its last user lets go; the stale entry is then replaced by the next Open.
struct Registry {
    std::mutex Mutex;
    std::map<std::string, std::weak_ptr<Server>> Servers;
};
// A function-local static, built on first use. Since C++11 this first construction is safe across
// threads.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// Errors are ignored through ec. weakly_canonical resolves only the part of the path that exists,
// so a directory not yet made still gets an absolute path.
std::string CanonicalDir(const std::string& Dir) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(Dir, ec), ec);
    return p.string();
}

// Closes its handle when it goes out of scope. sqlite3_close on a null handle does nothing, so a
// Conn whose open threw can still be destroyed.
struct Conn {
    sqlite3* Db = nullptr;
    ~Conn() { sqlite3_close(Db); }
};

// Every call opens a new connection: an in-memory main database with master.db attached as
// "master", so all SQL names tables as master.x. The connection is closed when F returns or
// throws.
void WithMaster(const std::string& Dir, int32_t Timeout, const std::function<void(sqlite3*)>& F) {
    Conn c;
    c.Db = OpenDb(":memory:", Timeout, true);
    // ATTACH takes an expression, so the file path is passed as a quoted string literal.
    ExecSql(c.Db, "ATTACH DATABASE " + QuoteString((fs::path(Dir) / "master.db").string()) + " AS master");
    F(c.Db);
}

// F runs on a connection with master and the database Name attached (as its
// name in sysdatabases, which F is given too).
void WithDatabase(ServerImpl& Impl, const std::string& Name, const std::function<void(sqlite3*, const std::string&)>& F) {
    WithMaster(Impl.Directory, Impl.LockTimeout, [&](sqlite3* db) {
        SqlStmt st(db, "SELECT name FROM master.sysdatabases WHERE name = ?");
        // An unknown name raises 911, with the name cut to 30 characters in the message.
        if (!st.Text(1, Name).Step())
            Raise(911, 11, "Attempt to locate entry in sysdatabases for database '" + Name.substr(0, 30) +
                               "' by name failed - no entry found under that name. Make sure that the name is entered properly.");
        // From here on the name as stored in sysdatabases is used, not the caller's spelling.
        const std::string schema = st.ColText(0);
        // The lookup statement is finished before the connection attaches another file.
        st.Finalize();
        // master is already attached by WithMaster and needs no second ATTACH.
        if (schema != "master") {
            const std::string path = Impl.DbPath(schema);
            std::error_code ec;
            // WithMaster opens with SQLITE_OPEN_CREATE, and ATTACH uses the same flags. Without
            // this check a missing file would be created empty instead of being reported.
            if (!fs::is_regular_file(path, ec))
                Raise(926, 14, "Database '" + schema + "' cannot be opened: its file " + path + " is missing.");
            // The file is attached under the database's own name, so F's SQL can name its tables
            // as schema.table.
            ExecSql(db, "ATTACH DATABASE " + QuoteString(path) + " AS " + QuoteName(schema), schema);
        }
        F(db, schema);
    });
}

// Runs F in one transaction of Db that takes the write locks at once; nothing
// of it stays when F raises.
void InTransaction(sqlite3* Db, const std::function<void()>& F) {
    // IMMEDIATE takes the write lock when the transaction begins. A lock conflict therefore shows
    // up here, after the lock timeout, instead of partway through F.
    ExecSql(Db, "BEGIN IMMEDIATE");
    try {
        F();
        ExecSql(Db, "COMMIT");
    } catch (...) {
        // Undoes whatever F wrote, then rethrows the original error unchanged.
        RollbackAfterFailure(Db);
        throw;
    }
}

// Changes the users of a database in one transaction; false (Error set) when refused.
bool ChangeUsers(ServerImpl& Impl, const std::string& Database, std::string& Error,
                 const std::function<void(sqlite3*, const std::string&)>& F) {
    // told to every process before it commits (spid 0: no session's)
    Impl.Registry.BeginChange(0);
    try {
        // The database is attached first, then F runs inside a single transaction on that
        // connection.
        WithDatabase(Impl, Database,
                     [&](sqlite3* db, const std::string& schema) { InTransaction(db, [&] { F(db, schema); }); });
        // AccessChanged is only reached once the transaction has committed.
        Impl.AccessChanged();
        Impl.Registry.EndChange(0);
        return true;
    } catch (const SqlError& e) {
        // EndChange also runs when the change is refused, so a refused change ends just like one
        // that succeeded.
        Impl.Registry.EndChange(0);
        Error = e.Msg.Text;
        return false;
    }
}

// The highest suid ever given is kept in master (tx_lastsuid): a new login
// takes the next one, never that of a dropped login, which the catalogs or
// an old session may still name. Db has master attached and a transaction
// open; a server directory made before the table was kept gets it here.
int64_t LastSuid(sqlite3* Db) {
    // Creating the table if needed keeps the SELECT below valid even in an older server directory.
    ExecSql(Db, "CREATE TABLE IF NOT EXISTS master.tx_lastsuid (suid INTEGER NOT NULL)");
    // Takes the larger of the highest live suid and the kept one, with an empty table counting as
    // 0. With logins 1 and 5 and a kept 7 (login 7 dropped), it returns 7, so the next login gets
    // 8.
    SqlStmt st(Db, "SELECT max(coalesce((SELECT max(suid) FROM master.syslogins), 0), "
                   "coalesce((SELECT max(suid) FROM master.tx_lastsuid), 0))");
    // An aggregate with no FROM always yields one row; the 0 is only a fallback.
    return st.Step() ? st.ColInt(0) : 0;
}

void KeepLastSuid(sqlite3* Db, int64_t Suid) {
    // Keeping the larger value means dropping a login below the mark never lowers the mark.
    const int64_t last = std::max(LastSuid(Db), Suid);
    // The table holds a single row, so the old row is deleted before the new one is inserted.
    ExecSql(Db, "DELETE FROM master.tx_lastsuid");
    SqlStmt(Db, "INSERT INTO master.tx_lastsuid (suid) VALUES (?)").Int(1, last).Run();
}

} // namespace

// Adds a user row to Schema's sysusers. For guest the name is forced to "guest" and suid stays -1.
// For anyone else the name defaults to the login name and the login must exist.
void AddDbUser(sqlite3* Db, const std::string& Schema, const std::string& Login, const std::string& Name,
               const std::string& Group, int Line) {
    const std::string q = QuoteName(Schema) + ".";
    const bool guest = Login == "guest";
    const std::string name = guest ? std::string("guest") : Name.empty() ? Login : Name;
    // A user name must be 1 to 30 bytes with no NUL, the same bounds as a login name.
    if (name.empty() || name.size() > 30 || name.find('\0') != std::string::npos)
        Raise(15006, 16, "'" + name.substr(0, 30) + "' is not a valid name: a user name has 1 to 30 characters.", Line);
    int64_t suid = -1;
    if (!guest) {
        SqlStmt l(Db, "SELECT suid FROM master.syslogins WHERE name = ?");
        if (!l.Text(1, Login).Step()) Raise(15007, 16, "No login with the specified name exists.", Line);
        suid = l.ColInt(0);
        SqlStmt own(Db, "SELECT 1 FROM master.sysdatabases WHERE name = ? AND suid = ?");
        // suid 1 is sa's, as Create inserts it, and it is refused as if it owned every database.
        // Any other login is refused when it is the recorded owner.
        if (suid == 1 || own.Text(1, Schema).Int(2, suid).Step())
            Raise(15023, 16, "The login '" + Login + "' is the owner (dbo) of database '" + Schema + "' already.", Line);
        // Users have uids from 2 to 16383: 1 is dbo and 16384 and up are groups. A login may hold
        // only one user row in a database.
        SqlStmt user(Db, "SELECT name FROM " + q + "sysusers WHERE suid = ? AND uid > 1 AND uid < 16384");
        if (user.Int(1, suid).Step())
            Raise(15023, 16, "The login '" + Login + "' is user '" + user.ColText(0) + "' of database '" + Schema +
                                 "' already.", Line);
    }
    // The name must be free among both users and groups, guest included.
    SqlStmt taken(Db, "SELECT 1 FROM " + q + "sysusers WHERE name = ?");
    if (taken.Text(1, name).Step())
        Raise(15023, 16, "User or group '" + name + "' already exists in database '" + Schema + "'.", Line);
    // gid 0 is public. An empty Group or "public" leaves it at that.
    int64_t gid = 0;   // public
    if (!Group.empty() && Group != "public") {
        // Only rows in the group uid range count as groups.
        SqlStmt g(Db, "SELECT uid FROM " + q + "sysusers WHERE name = ? AND uid >= 16384");
        if (!g.Text(1, Group).Step()) Raise(15012, 16, "No group with the specified name exists.", Line);
        gid = g.ColInt(0);
    }
    // users take uids from 2 up (1 is dbo), below the groups' 16384
    SqlStmt ins(Db, "INSERT INTO " + q + "sysusers (suid, uid, gid, name) SELECT ?, max(coalesce(max(uid) + 1, 0), 2), "
                                         "?, ? FROM " + q + "sysusers WHERE uid > 0 AND uid < 16384");
    ins.Int(1, suid).Int(2, gid).Text(3, name).Run();
}

// Refuses to drop dbo, guest in master or tempdb, or a user whose login is using the database
// right now. Then it deletes the user row.
void DropDbUser(ServerImpl& Impl, sqlite3* Db, const std::string& Schema, const std::string& Name, int Line) {
    if (Name == "dbo")
        Raise(15116, 16, "The database owner (dbo) cannot be dropped; sp_changedbowner gives the database another owner.",
              Line);
    if (Name == "guest" && (Schema == "master" || Schema == "tempdb"))
        Raise(15117, 16, "The guest user cannot be dropped from the master or tempdb database.", Line);
    {
        // guest is no login's: the sessions it admits lose the database at their next statement
        SqlStmt user(Db, "SELECT suid FROM " + QuoteName(Schema) + ".sysusers WHERE name = ? AND uid > 1 AND uid < 16384");
        // A positive suid marks a user tied to a login. Only those are checked against the
        // sessions held in the registry.
        if (user.Text(1, Name).Step() && user.ColInt(0) > 0 &&
            Impl.UsingDatabase(static_cast<int32_t>(user.ColInt(0)), Schema))
            Raise(15435, 16,
                  "Could not drop user '" + Name + "' as the user is currently using database '" + Schema + "'.", Line);
    }
    SqlStmt del(Db, "DELETE FROM " + QuoteName(Schema) + ".sysusers WHERE name = ? AND uid > 1 AND uid < 16384");
    del.Text(1, Name).Run();
    // sqlite3_changes counts the rows the DELETE removed. Zero means no user by that name was in
    // the user range.
    if (sqlite3_changes(Db) == 0)
        Raise(15008, 16, "No user with the specified name exists in database '" + Schema + "'.", Line);
}

// Login names and passwords: at most 30 bytes, no NUL (the client's login
// record could not carry them, so they would be accepted and never usable).
void CheckLoginText(const std::string& Name, const std::string& Password) {
    // The name is cut to 30 characters in the message so an overlong name does not flood the text.
    if (Name.empty() || Name.size() > 30 || Name.find('\0') != std::string::npos)
        Raise(15006, 16, "'" + Name.substr(0, 30) + "' is not a valid name: a login name has 1 to 30 characters.");
    if (Password.size() > 30)
        Raise(10315, 16, "The password is too long: a password has at most 30 characters.");
    if (Password.find('\0') != std::string::npos)
        Raise(10315, 16, "A password may not contain a NUL character.");
}

// Accepts 1 to 30 characters of letters, digits or underscore, not starting with a digit.
// "sales_2" passes; "2sales", "my-db" and "" fail.
bool ValidDbName(const std::string& Name) {
    if (Name.empty() || Name.size() > 30) return false;
    for (char ch : Name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')) return false;
    return !std::isdigit(static_cast<unsigned char>(Name[0]));
}

// ---- ServerImpl -------------------------------------------------------------

std::string ServerImpl::DbPath(const std::string& Db) const {
    // a database name is an identifier, so its file lies in the server directory
    if (!ValidDbName(Db))
        Raise(911, 11, "Attempt to locate entry in sysdatabases for database '" + Db.substr(0, 30) +
                           "' by name failed - no entry found under that name. Make sure that the name is entered properly.");
    // The file is the name plus ".db" inside the server directory: "sales" becomes <dir>/sales.db.
    return (fs::path(Directory) / (Db + ".db")).string();
}

// Passes the question to the registry, which tracks sessions across processes.
bool ServerImpl::LoggedIn(int32_t Suid) { return Registry.LoggedIn(Suid); }

bool ServerImpl::UsingDatabase(int32_t Suid, const std::string& Db) { return Registry.UsingDatabase(Suid, Db); }

// First refuses sa and unknown logins. Then, outside any transaction, it checks each database for
// ownership or a user row. Last, under the write lock, the login gate and the registry lock, it
// re-checks live sessions and deletes the row.
void ServerImpl::DropLogin(const std::string& Name, int Line) {
    if (Name == "sa") Raise(15247, 16, "The login 'sa' cannot be dropped.", Line);
    WithMaster(Directory, LockTimeout, [&](sqlite3* db) {
        int64_t suid = 0;
        {
            SqlStmt login(db, "SELECT suid FROM master.syslogins WHERE name = ?");
            if (!login.Text(1, Name).Step()) Raise(15007, 16, "No login with the specified name exists.", Line);
            suid = login.ColInt(0);
        }
        // a database or a user row left to it would name a login that is gone
        std::vector<std::pair<std::string, int64_t>> dbs;
        {
            // The list is read in full before any ATTACH or DETACH is run on the same connection.
            SqlStmt list(db, "SELECT name, suid FROM master.sysdatabases ORDER BY dbid");
            while (list.Step()) dbs.emplace_back(list.ColText(0), list.ColInt(1));
        }
        for (const auto& [name, owner] : dbs) {
            // Ownership comes from sysdatabases alone, so this is checked before the database's
            // file is touched.
            if (owner == suid)
                Raise(15128, 16, "The login '" + Name + "' owns database '" + name +
                                     "'; give it another owner (sp_changedbowner) first.", Line);
            // attached by its own name, which its views use
            if (name != "master") {
                std::error_code ec;
                // A database whose file is missing is skipped. It holds no rows to check, and
                // ATTACH would otherwise create the file.
                if (!fs::is_regular_file(DbPath(name), ec)) continue;
                ExecSql(db, "ATTACH DATABASE " + QuoteString(DbPath(name)) + " AS " + QuoteName(name), name);
            }
            bool user = false;
            {
                SqlStmt u(db, "SELECT 1 FROM " + QuoteName(name) + ".sysusers WHERE suid = ?");
                user = u.Int(1, suid).Step();
            }
            // Each database is detached before the next one is attached. This way the count of
            // attached files does not grow with the number of databases.
            if (name != "master") ExecSql(db, "DETACH DATABASE " + QuoteName(name));
            if (user)
                Raise(15129, 16, "The login '" + Name + "' is a user of database '" + name +
                                     "'; drop the user (sp_dropuser) first.", Line);
        }
        // The write lock on master is taken before the gate and the registry lock, the same order
        // DropDatabase uses.
        ExecSql(db, "BEGIN IMMEDIATE");
        try {
            // No session of the login starts while it is dropped, in this
            // process or another: a session's start enters it in the registry,
            // which looks for the login as the drop commits it.
            std::lock_guard<std::mutex> gate(LoginGate);
            Registry.Locked([&] {
                if (LoggedIn(static_cast<int32_t>(suid)))
                    Raise(15434, 16, "Could not drop login '" + Name + "' as the user is currently logged in.", Line);
                // The suid is recorded before its row goes, so it still counts in LastSuid's max
                // even if it was the highest.
                KeepLastSuid(db, suid);
                SqlStmt(db, "DELETE FROM master.syslogins WHERE suid = ?").Int(1, suid).Run();
                // The commit happens while the registry lock is still held, so no session can look
                // for the login between the check and the commit.
                ExecSql(db, "COMMIT");
                AccessChanged();
            });
        } catch (...) {
            // A nonzero autocommit means no transaction is open, because BEGIN failed or COMMIT
            // already succeeded. A ROLLBACK is only sent when one is still open.
            if (!sqlite3_get_autocommit(db)) RollbackAfterFailure(db);
            throw;
        }
    });
}

// Checks faults in the order they were injected. Each matching fault counts the hit and fires once
// its count reaches Nth, and keeps firing on every later hit. With Nth 3, hits 1 and 2 pass and
// hit 3 fires. The first fault that fires ends the scan, so later faults for the same point are
// not counted on that call.
bool ServerImpl::Fire(FaultPoint Point, Message& Msg) {
    // The atomic flag lets the common case of no faults skip the mutex.
    if (!AnyFaults.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(Mutex);
    for (size_t i = 0; i < Faults.size(); ++i) {
        FaultState& f = Faults[i];
        if (f.F.Point != Point) continue;
        ++f.Count;
        if (f.Count < f.F.Nth) continue;
        Msg = f.F.Msg;
        // The defaults are filled in on the copy handed out, not on the stored fault.
        if (Msg.Severity == 0) Msg.Severity = 16;
        if (Msg.ServerName.empty()) Msg.ServerName = Name;
        ++f.Fired;
        // A Repeat of 0 or less keeps the fault forever. Otherwise it is removed after Repeat
        // firings.
        if (f.F.Repeat > 0 && f.Fired >= f.F.Repeat) {
            // The function returns right after the erase, so the index that erase invalidates is
            // not used again.
            Faults.erase(Faults.begin() + static_cast<long>(i));
            AnyFaults.store(!Faults.empty(), std::memory_order_release);
        }
        return true;
    }
    return false;
}

// ---- Server -----------------------------------------------------------------

Server::Server(std::unique_ptr<ServerImpl> Impl) : FImpl(std::move(Impl)) {}
// Defined here, where ServerImpl is a complete type, so the unique_ptr can delete it.
Server::~Server() = default;

// A directory is a server when it holds master.db. If that cannot be determined, the answer is
// false.
bool Server::Exists(const std::string& Directory) {
    std::error_code ec;
    return fs::exists(fs::path(Directory) / "master.db", ec);
}

// Errors from creating the directory are ignored here. Such a failure shows up instead as a failed
// ATTACH of master.db.
bool Server::Create(const std::string& Directory, const std::string& Name, std::string& Error) {
    try {
        std::error_code ec;
        fs::create_directories(Directory, ec);
        if (Exists(Directory)) {
            Error = "A server already exists in " + Directory;
            return false;
        }
        std::string name = Name;
        // The canonical path gives "." or a path with a trailing slash a real last component to
        // take the name from.
        if (name.empty()) name = Upper(fs::path(CanonicalDir(Directory)).filename().string());
        Conn c;
        std::string master = (fs::path(Directory) / "master.db").string();
        // There is no ServerImpl yet, so a fixed 5000 ms lock timeout is used.
        c.Db = OpenDb(":memory:", 5000, true);
        ExecSql(c.Db, "ATTACH DATABASE " + QuoteString(master) + " AS master");
        // The journal mode is set before BEGIN, because SQLite will not switch to WAL inside a
        // transaction.
        ExecSql(c.Db, "PRAGMA master.journal_mode=WAL");
        ExecSql(c.Db, "BEGIN");
        CreateCatalog(c.Db, "master", true);
        // every login is admitted to master and tempdb, as guest when not a user there
        ExecSql(c.Db, "INSERT INTO master.sysusers (suid, uid, gid, name) VALUES (-1, 2, 0, 'guest')");
        ExecSql(c.Db, "CREATE TABLE master.tx_server (name TEXT)");
        ExecSql(c.Db, "CREATE TABLE master.tx_lastsuid (suid INTEGER NOT NULL)");
        // The kept suid starts at sa's suid 1, so the first AddLogin gives out 2.
        ExecSql(c.Db, "INSERT INTO master.tx_lastsuid VALUES (1)");
        ExecSql(c.Db, "INSERT INTO master.tx_server VALUES (" + QuoteString(name) + ")");
        // The same tick value serves as the creation and dump dates for both master and tempdb.
        int64_t now = DateTimeToTicks(Now());
        ExecSql(c.Db, "INSERT INTO master.sysdatabases (name, dbid, suid, crdate, dumptrdate) VALUES ('master', 1, 1, " +
                          std::to_string(now) + ", " + std::to_string(now) + ")");
        ExecSql(c.Db, "INSERT INTO master.sysdatabases (name, dbid, suid, crdate, dumptrdate) VALUES ('tempdb', 2, 1, " +
                          std::to_string(now) + ", " + std::to_string(now) + ")");
        SqlStmt sa(c.Db, "INSERT INTO master.syslogins (suid, name, password, dbname, language, accdate, pwdate) "
                         "VALUES (1, 'sa', ?, 'master', 'us_english', ?, ?)");
        // The hash is raw bytes, so it is stored as a blob, not as text.
        sa.Blob(1, HashPassword("")).Int(2, now).Int(3, now).Run();
        ExecSql(c.Db, "COMMIT");
        // tempdb holds the catalogs only: #tables live in each session's own temporary schema
        Conn t;
        std::string temp = (fs::path(Directory) / "tempdb.db").string();
        // tempdb gets its own connection and its own transaction, after master has been committed.
        t.Db = OpenDb(":memory:", 5000, true);
        ExecSql(t.Db, "ATTACH DATABASE " + QuoteString(temp) + " AS tempdb");
        ExecSql(t.Db, "PRAGMA tempdb.journal_mode=WAL");
        ExecSql(t.Db, "BEGIN");
        CreateCatalog(t.Db, "tempdb", false);
        ExecSql(t.Db, "INSERT INTO tempdb.sysusers (suid, uid, gid, name) VALUES (-1, 2, 0, 'guest')");
        ExecSql(t.Db, "COMMIT");
        return true;
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return false;
    }
}

// Runs entirely under the registry mutex. Two Opens of the same directory, however it is spelled,
// therefore return one Server.
std::shared_ptr<Server> Server::Open(const std::string& Directory, std::string& Error) {
    std::string dir = CanonicalDir(Directory);
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.Mutex);
    auto it = r.Servers.find(dir);
    if (it != r.Servers.end()) {
        // An expired entry falls through and is overwritten below with the new Server.
        if (auto s = it->second.lock()) return s;
    }
    // The check uses the canonical path, but the message shows the caller's own spelling.
    if (!Exists(dir)) {
        Error = "No server in " + Directory;
        return nullptr;
    }
    auto impl = std::make_unique<ServerImpl>();
    impl->Directory = dir;
    try {
        // The registry is opened with ServerImpl's initial lock timeout, before any SetLockTimeout
        // can run.
        impl->Registry.Open(dir, impl->LockTimeout);
        // If tx_server has no row, Name keeps the value ServerImpl started with.
        WithMaster(dir, 5000, [&](sqlite3* db) {
            SqlStmt st(db, "SELECT name FROM master.tx_server");
            if (st.Step()) impl->Name = st.ColText(0);
        });
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return nullptr;
    }
    std::shared_ptr<Server> s(new Server(std::move(impl)));
    r.Servers[dir] = s;
    return s;
}

const std::string& Server::Name() const { return FImpl->Name; }
const std::string& Server::Directory() const { return FImpl->Directory; }
// Each later WithMaster reads LockTimeout when it opens its connection. Connections already open
// keep the timeout they were given.
void Server::SetLockTimeout(int32_t Milliseconds) { FImpl->LockTimeout = Milliseconds; }
int32_t Server::LockTimeout() const { return FImpl->LockTimeout; }

void Server::InjectFault(const Fault& F) {
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    // Counts for hits and firings start at zero. Fire scans faults in this order.
    FImpl->Faults.push_back(FaultState{F, 0, 0});
    FImpl->AnyFaults.store(true, std::memory_order_release);
}

void Server::InjectDiskFull(int32_t FreePages) {
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    FImpl->DiskFreePages = FreePages;
    // The generation counts calls, so two injections with the same FreePages still differ in it.
    ++FImpl->DiskFullGeneration;
}

void Server::ClearFaults() {
    std::lock_guard<std::mutex> lock(FImpl->Mutex);
    // Only the injected faults are cleared. The disk-full settings stay as they were.
    FImpl->Faults.clear();
    FImpl->AnyFaults.store(false, std::memory_order_release);
}

bool Server::FireFault(FaultPoint Point, Message& Msg) { return FImpl->Fire(Point, Msg); }

// Those that hold a write lock wait in Waits, the others in line.
size_t Server::LockWaiters() { return FImpl->LockWaiters.Size() + FImpl->Waits.Size(); }

// An injected login fault fails the login before master is read. An unknown user leaves ok false,
// so it gets the same 4002 "Login failed." as a wrong password.
bool ServerImpl::LoginCheck(const LoginInfo& Info, std::string& DefaultDb, int32_t& Suid, Messages& Msgs) {
    Message m;
    if (Fire(FaultPoint::Login, m)) {
        Msgs.push_back(m);
        return false;
    }
    bool ok = false;
    try {
        WithMaster(Directory, LockTimeout, [&](sqlite3* db) {
            SqlStmt st(db, "SELECT password, dbname, suid FROM master.syslogins WHERE name = ?");
            st.Text(1, Info.UserName);
            if (st.Step()) {
                std::string stored = st.ColBlob(0);
                DefaultDb = st.ColText(1);
                // A login with no default database goes to master.
                if (DefaultDb.empty()) DefaultDb = "master";
                // Suid is set even when the password is wrong. Only a true result tells the caller
                // to use it.
                Suid = static_cast<int32_t>(st.ColInt(2));
                ok = CheckPassword(stored, Info.Password);
            }
        });
    } catch (const SqlError& e) {
        // A storage error is reported as it is, with the server name added, and no 4002 message is
        // added.
        Message f = e.Msg;
        f.ServerName = Name;
        Msgs.push_back(f);
        return false;
    }
    if (!ok) {
        Message f;
        f.Number = 4002;
        f.Severity = 14;
        f.State = 1;
        f.ServerName = Name;
        f.Text = "Login failed.";
        Msgs.push_back(f);
    }
    return ok;
}

// The gate is held while the password is checked and the SessionImpl is built, then released
// before Start. Start opens Info.Database when given, otherwise the login's default database.
std::unique_ptr<Session> Server::Login(const LoginInfo& Info, Messages& Msgs) {
    std::string defaultDb;
    int32_t suid = 0;
    std::unique_ptr<SessionImpl> impl;
    {
        // the session is known to the server before the login can be dropped
        std::lock_guard<std::mutex> gate(FImpl->LoginGate);
        if (!FImpl->LoginCheck(Info, defaultDb, suid, Msgs)) return nullptr;
        impl = std::make_unique<SessionImpl>(*this, Info, suid);
    }
    if (!impl->Start(Info.Database.empty() ? defaultDb : Info.Database, Msgs)) return nullptr;
    return std::unique_ptr<Session>(new Session(std::move(impl)));
}

bool Server::AddLogin(const std::string& Name, const std::string& Password, const std::string& DefaultDb,
                      std::string& Error) {
    try {
        CheckLoginText(Name, Password);
        // Only the form of the default database name is checked here. Whether such a database
        // exists is not.
        if (!DefaultDb.empty() && !ValidDbName(DefaultDb))
            Raise(15010, 16, "The database '" + DefaultDb.substr(0, 30) + "' does not exist.");
        WithMaster(FImpl->Directory, FImpl->LockTimeout, [&](sqlite3* db) {
            // The check, the new suid, the insert and the kept suid all happen in one IMMEDIATE
            // transaction. Two concurrent AddLogins therefore cannot take the same suid or the
            // same name.
            InTransaction(db, [&] {
                SqlStmt exists(db, "SELECT 1 FROM master.syslogins WHERE name = ?");
                if (exists.Text(1, Name).Step()) Raise(15025, 16, "A login already exists with the name '" + Name + "'.");
                const int64_t suid = LastSuid(db) + 1;
                SqlStmt ins(db, "INSERT INTO master.syslogins (suid, name, password, dbname, language, accdate, pwdate) "
                                "VALUES (?, ?, ?, ?, 'us_english', ?, ?)");
                int64_t now = DateTimeToTicks(Now());
                ins.Int(1, suid).Text(2, Name).Blob(3, HashPassword(Password));
                ins.Text(4, DefaultDb.empty() ? std::string("master") : DefaultDb).Int(5, now).Int(6, now).Run();
                KeepLastSuid(db, suid);
            });
        });
        return true;
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return false;
    }
}

// A storage error gives false, the same answer as a wrong password or unknown name, with no
// message.
bool Server::VerifyLogin(const std::string& Name, const std::string& Password) {
    bool ok = false;
    try {
        WithMaster(FImpl->Directory, FImpl->LockTimeout, [&](sqlite3* db) {
            SqlStmt st(db, "SELECT password FROM master.syslogins WHERE name = ?");
            if (st.Text(1, Name).Step()) ok = CheckPassword(st.ColBlob(0), Password);
        });
    } catch (const SqlError&) {
        return false;
    }
    return ok;
}

bool Server::SetPassword(const std::string& Name, const std::string& Password, std::string& Error) {
    try {
        CheckLoginText(Name, Password);
        bool found = false;
        // A single UPDATE needs no explicit transaction. sqlite3_changes tells whether any row
        // matched the name.
        WithMaster(FImpl->Directory, FImpl->LockTimeout, [&](sqlite3* db) {
            SqlStmt st(db, "UPDATE master.syslogins SET password = ?, pwdate = ? WHERE name = ?");
            st.Blob(1, HashPassword(Password)).Int(2, DateTimeToTicks(Now())).Text(3, Name).Run();
            found = sqlite3_changes(db) > 0;
        });
        // Raised after the connection has closed, and caught below like any other SqlError.
        if (!found) Raise(15007, 16, "No login with the specified name exists.");
        return true;
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return false;
    }
}

bool Server::DropLogin(const std::string& Name, std::string& Error) {
    try {
        FImpl->DropLogin(Name);
        return true;
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return false;
    }
}

bool Server::AddUser(const std::string& Database, const std::string& Login, const std::string& Name,
                     std::string& Error) {
    return ChangeUsers(*FImpl, Database, Error, [&](sqlite3* Db, const std::string& Schema) {
        // No group is given, so the new user joins public.
        AddDbUser(Db, Schema, Login, Name, "");
    });
}

bool Server::DropUser(const std::string& Database, const std::string& Name, std::string& Error) {
    return ChangeUsers(*FImpl, Database, Error,
                       [&](sqlite3* Db, const std::string& Schema) { DropDbUser(*FImpl, Db, Schema, Name); });
}

bool Server::CreateDatabase(const std::string& Name, std::string& Error) {
    try {
        // Raises 102 for a name that ValidDbName rejects.
        if (!ValidDbName(Name)) Raise(102, 15, "Incorrect syntax near '" + Name + "'.");
        WithMaster(FImpl->Directory, FImpl->LockTimeout, [&](sqlite3* db) {
            // The write lock on master is held while the file is made, so a second CreateDatabase
            // waits at BEGIN until this one is done.
            InTransaction(db, [&] {
                SqlStmt st(db, "SELECT 1 FROM master.sysdatabases WHERE name = ?");
                if (st.Text(1, Name).Step()) Raise(1801, 16, "Database '" + Name + "' already exists.");
                std::string path = FImpl->DbPath(Name);
                // A file there is not this server's to take: its rows may be
                // someone's (a database dropped while a process of another
                // server kept it open, a copy put there by hand).
                for (const std::string& f : {path, path + "-wal", path + "-shm", path + "-journal"}) {
                    std::error_code ec;
                    // An error while checking counts as the file being in the way, the same as a
                    // file that exists.
                    if (fs::exists(f, ec) || ec)
                        Raise(1802, 16, "CREATE DATABASE failed: the file " + f + " is in the way. Move it out of the "
                                        "server directory, then create the database again.");
                }
                {
                    // The new file is built on its own connection, which is closed at the end of
                    // this block, before the sysdatabases row is added.
                    Conn c;
                    c.Db = OpenDb(":memory:", FImpl->LockTimeout, true);
                    ExecSql(c.Db, "ATTACH DATABASE " + QuoteString(path) + " AS " + QuoteName(Name));
                    ExecSql(c.Db, "PRAGMA " + QuoteName(Name) + ".journal_mode=WAL");
                    ExecSql(c.Db, "BEGIN");
                    CreateCatalog(c.Db, Name, false);
                    ExecSql(c.Db, "COMMIT");
                }
                int64_t now = DateTimeToTicks(Now());
                // The new dbid is the highest one plus one. With only master (1) and tempdb (2)
                // the first new database gets 3. A dropped database that had the highest dbid
                // gives its number out again.
                ExecSql(db, "INSERT INTO master.sysdatabases (name, dbid, suid, crdate, dumptrdate) "
                            "SELECT " + QuoteString(Name) + ", max(dbid) + 1, 1, " + std::to_string(now) + ", " +
                                std::to_string(now) + " FROM master.sysdatabases");
            });
        });
        return true;
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return false;
    }
}

// Refuses master, tempdb and malformed names before anything is opened. Then, under master's write
// lock and the registry lock, it removes the files and then the row.
void ServerImpl::DropDatabase(const std::string& Name, int Line) {
    if (Name == "master" || Name == "tempdb") Raise(3708, 16, "Cannot drop the database '" + Name + "'.", Line);
    if (!ValidDbName(Name))
        Raise(3701, 11, "Cannot drop the database '" + Name.substr(0, 30) + "', because it doesn't exist in the system catalogs.",
              Line);
    WithMaster(Directory, LockTimeout, [&](sqlite3* db) {
        ExecSql(db, "BEGIN IMMEDIATE");
        try {
            // The registry's lock after master's, as everywhere: no session
            // of any process takes the database while it goes, and the
            // drop is committed before a session can look again.
            Registry.Locked([&] {
                SqlStmt st(db, "SELECT 1 FROM master.sysdatabases WHERE name = ?");
                if (!st.Text(1, Name).Step())
                    Raise(3701, 11, "Cannot drop the database '" + Name +
                                        "', because it doesn't exist in the system catalogs.", Line);
                // The lookup statement is finished before the files are touched and the row is
                // deleted.
                st.Finalize();
                // Any session of any process that holds the database stops the drop.
                if (Registry.DatabaseHeld(Name))
                    Raise(3702, 16, "Cannot drop the database '" + Name + "' because it is currently in use.", Line);
                // The files first: one that cannot be removed (open elsewhere,
                // on a system that keeps open files) leaves the database as it was.
                const std::string path = DbPath(Name);
                for (const std::string& f : {path, path + "-wal", path + "-shm"}) {
                    std::error_code ec;
                    std::error_code gone;
                    // remove returns false both for a file that is absent and for a real failure.
                    // It is an error only when ec is set and the file is still there. An absent
                    // -shm file is simply skipped.
                    if (!fs::remove(f, ec) && ec && fs::exists(f, gone))
                        Raise(3702, 16, "Cannot drop the database '" + Name + "': its file " + f +
                                            " cannot be removed (" + ec.message() +
                                            "); it may be open in another program.", Line);
                }
                // The row is deleted only after every file is gone, in the same transaction that
                // the commit below ends.
                SqlStmt(db, "DELETE FROM master.sysdatabases WHERE name = ?").Text(1, Name).Run();
                ExecSql(db, "COMMIT");
                AccessChanged();
            });
        } catch (...) {
            // As in DropLogin, a ROLLBACK is sent only while the transaction is still open.
            if (!sqlite3_get_autocommit(db)) RollbackAfterFailure(db);
            throw;
        }
    });
}

bool Server::DropDatabase(const std::string& Name, std::string& Error) {
    try {
        FImpl->DropDatabase(Name);
        return true;
    } catch (const SqlError& e) {
        Error = e.Msg.Text;
        return false;
    }
}

// ---- WaitGraph --------------------------------------------------------------

bool WaitGraph::Wait(const SessionImpl* Waiter, const std::string& Db, std::vector<std::string> Holds) {
    // Adds or updates the waiter's entry, then follows the chain of holders to look for a
    // deadlock. It returns true and removes the waiter's entry when the chain leads back to the
    // waiter.
    std::lock_guard<std::mutex> L(FLock);
    auto self = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& E) { return E.Waiter == Waiter; });
    if (self == FEntries.end()) self = FEntries.insert(FEntries.end(), Entry{Waiter, {}, {}});
    self->For = Db;
    self->Holds = std::move(Holds);
    // From the waiter to the holder of what it waits for, and on: each
    // database's write lock has one holder, so the way has no branches.
    // Back at the waiter, the circle is closed; a circle that it does not
    // belong to was broken when it closed.
    const Entry* at = &*self;
    // Taking at most one step per entry stops the walk even when it runs into a circle that does
    // not include the waiter.
    for (size_t steps = 0; steps < FEntries.size(); ++steps) {
        const Entry* holder = nullptr;
        for (const Entry& e : FEntries)
            if (&e != at && std::find(e.Holds.begin(), e.Holds.end(), at->For) != e.Holds.end()) holder = &e;
        if (!holder) return false;
        // Example: A holds x and waits for y. B holds y and calls Wait for x. The chain runs B,
        // then A (which holds x), then B (which holds y): a circle, so true.
        if (holder->Waiter == Waiter) {
            FEntries.erase(self);
            return true;
        }
        at = holder;
    }
    return false;
}

void WaitGraph::Leave(const SessionImpl* Waiter) {
    std::lock_guard<std::mutex> L(FLock);
    // Removes the waiter's entry if it has one; leaving without one does nothing.
    std::erase_if(FEntries, [&](const Entry& E) { return E.Waiter == Waiter; });
}

size_t WaitGraph::Size() {
    std::lock_guard<std::mutex> L(FLock);
    return FEntries.size();
}

std::vector<std::string> Server::Databases() const {
    std::vector<std::string> out;
    try {
        // A storage error is swallowed, and whatever names were read by then, maybe none, are
        // returned in name order.
        WithMaster(FImpl->Directory, FImpl->LockTimeout, [&](sqlite3* db) {
            SqlStmt st(db, "SELECT name FROM master.sysdatabases ORDER BY name");
            while (st.Step()) out.push_back(st.ColText(0));
        });
    } catch (const SqlError&) {
    }
    return out;
}

} // namespace srv
