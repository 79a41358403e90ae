// server/catalog.cpp — system tables and object registration.
#include "server/catalog.h"

#include "server/session_impl.h"

#include <cstring>

namespace srv {

// Keeps a database schema's catalog in SQLite, driven by fixed lists of built-in types, system
// tables and a second family of catalog views. CreateCatalog turns those lists into CREATE TABLE
// and CREATE VIEW statements, then registers each one through RegisterObject, SysColumnWriter and
// RegisterIndex, the same calls RegisterTable uses for user tables. SqlStmt wraps one prepared
// statement, and Fail reports an error to the owning session, when there is one, before
// RaiseStorage. LoadTable, ResolveType, ObjectId and IndexCol read sysobjects, syscolumns,
// systypes, sysindexes and sysindexkeys back. New object and index ids come from the max already
// stored, so each result depends on the rows registered before it.
const std::vector<SysType>& SystemTypes() {
    static const std::vector<SysType> k = {
        {"char", DataType::Char, 1, 47, 0, false},
        {"varchar", DataType::VarChar, 2, 39, 0, true},
        {"binary", DataType::Binary, 3, 45, 0, false},
        {"varbinary", DataType::VarBinary, 4, 37, 0, true},
        {"tinyint", DataType::TinyInt, 5, 48, 1, false},
        {"smallint", DataType::SmallInt, 6, 52, 2, false},
        {"int", DataType::Int, 7, 56, 4, false},
        {"float", DataType::Float, 8, 62, 8, false},
        {"numeric", DataType::Numeric, 10, 63, 35, false},
        {"money", DataType::Money, 11, 60, 8, false},
        {"datetime", DataType::DateTime, 12, 61, 8, false},
        {"bit", DataType::Bit, 16, 50, 1, false},
        {"sysname", DataType::VarChar, 18, 39, 30, true},
        {"text", DataType::Text, 19, 35, 16, true},
        {"image", DataType::Image, 20, 34, 16, true},
        {"smallmoney", DataType::Money4, 21, 122, 4, false},
        {"smalldatetime", DataType::DateTime4, 22, 58, 4, false},
        {"real", DataType::Real, 23, 59, 4, false},
        {"nchar", DataType::Char, 24, 47, 0, false},
        {"nvarchar", DataType::VarChar, 25, 39, 0, true},
        {"decimal", DataType::Decimal, 26, 55, 35, false},
        {"unichar", DataType::UniChar, 34, 135, 0, false},
        {"date", DataType::Date, 37, 49, 4, false},
        {"time", DataType::Time, 38, 51, 4, false},
        {"bigint", DataType::BigInt, 43, 191, 8, false},
    };
    return k;
}

// Linear scan that returns the first entry with that DataType. VarChar is shared by varchar,
// sysname and nvarchar, so it yields the varchar entry, and Char yields char rather than nchar; a
// type not in the list gives nullptr.
const SysType* FindSystemType(DataType T) {
    for (const auto& s : SystemTypes())
        if (s.Type == T) return &s;
    return nullptr;
}

// Passes the byte length so the text needs no terminator scan; the tail pointer is discarded, so
// only the first statement in Sql is compiled.
SqlStmt::SqlStmt(sqlite3* Db, const std::string& Sql) {
    if (int rc = sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &P, nullptr); rc != SQLITE_OK)
        Fail(Db, rc);
}

// Ties the statement to a session and source line so that Fail can report errors through the
// session; Flags go straight to sqlite3_prepare_v3.
SqlStmt::SqlStmt(SessionImpl& Session, const std::string& Sql, int Line, unsigned Flags) : S(&Session), Line(Line) {
    if (int rc = sqlite3_prepare_v3(S->Db, Sql.c_str(), static_cast<int>(Sql.size()), Flags, &P, nullptr);
        rc != SQLITE_OK)
        Fail(S->Db, rc);
}

SqlStmt& SqlStmt::operator=(SqlStmt&& O) noexcept {
    if (this != &O) {
        sqlite3_finalize(P);
        P = O.P;
        S = O.S;
        Line = O.Line;
        O.P = nullptr;
    }
    return *this;
}

// Maps SQLITE_ROW to true and SQLITE_DONE to false; any other code goes to Fail along with the
// connection that owns the statement.
bool SqlStmt::Step() {
    int rc = sqlite3_step(P);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(sqlite3_db_handle(P), rc);
}

// With a session attached, RaiseStep sees the code and line first; RaiseStorage runs when there is
// no session or when RaiseStep returns.
void SqlStmt::Fail(sqlite3* Db, int Rc) {
    if (S) S->RaiseStep(Rc, Line);
    RaiseStorage(Db, Rc);
}

// Text is fetched before its byte count and copied by length, so embedded NULs survive; a NULL
// column comes back as "", the same as an empty string.
std::string SqlStmt::ColText(int i) {
    const unsigned char* t = sqlite3_column_text(P, i);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(P, i))) : "";
}

// Same as ColText for blobs; both a zero-length blob and NULL give a null pointer, so both become
// "".
std::string SqlStmt::ColBlob(int i) {
    const void* b = sqlite3_column_blob(P, i);
    return b ? std::string(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(P, i))) : "";
}

// Doubles each embedded double quote, so a"b becomes "a""b".
std::string QuoteName(const std::string& Name) {
    std::string r = "\"";
    for (char c : Name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Doubles each single quote, so O'Neil becomes 'O''Neil'.
std::string QuoteString(const std::string& Text) {
    std::string r = "'";
    for (char c : Text) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

namespace {


// The declared type decides SQLite column affinity; BLOB applies no conversion, and the empty
// string from Null gives a column with no affinity.
const char* SqliteDecl(Store S) {
    switch (S) {
    case Store::Int: case Store::Ticks: return "INTEGER";
    case Store::Real: return "REAL";
    case Store::Text: return "TEXT";
    case Store::Blob: return "BLOB";
    case Store::Scaled: return "BLOB";   // no affinity: keeps the scaled integers as they are
    case Store::Dec: return "BLOB";
    case Store::Null: return "";
    }
    return "";
}

// Current time in the tick form written to datetime columns such as crdate.
int64_t NowTicks() { return DateTimeToTicks(Now()); }

// One column of a catalog table or view. Len goes to TypeOf and to the syscolumns length, and Null
// decides both NOT NULL with a default and status bit 8.
struct CatCol {
    const char* Name;
    DataType Type;
    int32_t Len;
    bool Null;
};
// CreateCatalog creates MasterOnly tables only when called with Master set.
struct CatTable {
    const char* Name;
    bool MasterOnly;
    std::vector<CatCol> Cols;
};

// Column order here becomes the colid order, starting at 1, that CreateCatalog writes to
// syscolumns.
const std::vector<CatTable>& CatalogTables() {
    using D = DataType;
    static const std::vector<CatTable> k = {
        {"sysobjects", false,
         {{"name", D::VarChar, 255, false}, {"id", D::Int, 4, false}, {"uid", D::Int, 4, false},
          {"type", D::Char, 2, false}, {"userstat", D::SmallInt, 2, false}, {"sysstat", D::SmallInt, 2, false},
          {"indexdel", D::SmallInt, 2, false}, {"schemacnt", D::SmallInt, 2, false}, {"sysstat2", D::Int, 4, false},
          {"crdate", D::DateTime, 8, false}, {"expdate", D::DateTime, 8, false}, {"deltrig", D::Int, 4, false},
          {"instrig", D::Int, 4, false}, {"updtrig", D::Int, 4, false}, {"seltrig", D::Int, 4, false},
          {"ckfirst", D::Int, 4, false}, {"cache", D::SmallInt, 2, false}, {"loginame", D::VarChar, 30, true}}},
        {"syscolumns", false,
         {{"id", D::Int, 4, false}, {"number", D::SmallInt, 2, false}, {"colid", D::SmallInt, 2, false},
          {"status", D::TinyInt, 1, false}, {"type", D::TinyInt, 1, false}, {"length", D::Int, 4, false},
          {"offset", D::SmallInt, 2, false}, {"usertype", D::SmallInt, 2, false}, {"cdefault", D::Int, 4, false},
          {"domain", D::Int, 4, false}, {"name", D::VarChar, 255, false}, {"printfmt", D::VarChar, 255, true},
          {"prec", D::TinyInt, 1, true}, {"scale", D::TinyInt, 1, true}, {"xtype", D::Int, 4, true}}},
        {"systypes", false,
         {{"uid", D::Int, 4, false}, {"usertype", D::SmallInt, 2, false}, {"variable", D::Bit, 1, false},
          {"allownulls", D::Bit, 1, false}, {"type", D::TinyInt, 1, false}, {"length", D::Int, 4, false},
          {"tdefault", D::Int, 4, false}, {"domain", D::Int, 4, false}, {"name", D::VarChar, 255, false},
          {"printfmt", D::VarChar, 255, true}, {"prec", D::TinyInt, 1, true}, {"scale", D::TinyInt, 1, true},
          {"ident", D::TinyInt, 1, true}, {"hierarchy", D::TinyInt, 1, true}, {"xtype", D::Int, 4, true}}},
        {"sysindexes", false,
         {{"name", D::VarChar, 255, false}, {"id", D::Int, 4, false}, {"indid", D::SmallInt, 2, false},
          {"status", D::SmallInt, 2, false}, {"status2", D::SmallInt, 2, false}, {"keycnt", D::SmallInt, 2, false},
          {"segment", D::SmallInt, 2, false}, {"crdate", D::DateTime, 8, false}, {"keys", D::VarChar, 1024, true}}},
        {"sysusers", false,
         {{"suid", D::Int, 4, false}, {"uid", D::Int, 4, false}, {"gid", D::Int, 4, false},
          {"name", D::VarChar, 255, false}, {"environ", D::VarChar, 255, true}}},
        {"syscomments", false,
         {{"id", D::Int, 4, false}, {"number", D::SmallInt, 2, false}, {"colid", D::SmallInt, 2, false},
          {"texttype", D::SmallInt, 2, false}, {"language", D::SmallInt, 2, false}, {"text", D::Text, 16, true}}},
        {"sysindexkeys", false,
         {{"id", D::Int, 4, false}, {"indid", D::SmallInt, 2, false}, {"keyno", D::SmallInt, 2, false},
          {"colid", D::SmallInt, 2, false}}},
        {"sysdatabases", true,
         {{"name", D::VarChar, 255, false}, {"dbid", D::SmallInt, 2, false}, {"suid", D::Int, 4, false},
          {"mode", D::SmallInt, 2, false}, {"status", D::SmallInt, 2, false}, {"version", D::SmallInt, 2, false},
          {"crdate", D::DateTime, 8, false}, {"dumptrdate", D::DateTime, 8, false}, {"status2", D::SmallInt, 2, false}}},
        {"syslogins", true,
         {{"suid", D::Int, 4, false}, {"status", D::SmallInt, 2, false}, {"accdate", D::DateTime, 8, false},
          {"totcpu", D::Int, 4, false}, {"totio", D::Int, 4, false}, {"dbname", D::VarChar, 30, true},
          {"name", D::VarChar, 30, false}, {"password", D::VarBinary, 128, true}, {"language", D::VarChar, 30, true},
          {"pwdate", D::DateTime, 8, true}, {"fullname", D::VarChar, 30, true}, {"srvname", D::VarChar, 30, true}}},
    };
    return k;
}

// The second family of catalog names (the one another server kind answers),
// as views over the tables above.
struct CatView {
    const char* Name;
    const char* Select;
    std::vector<CatCol> Cols;
};

// Each Select's result columns line up by position with Cols, because CREATE VIEW names them from
// that list. SYSCOLUMN reports nulls 'Y' from the same status bit 8 that SysColumnWriter sets for
// nullable columns, and SYSPROCPARM reads the syscolumns rows with number 1.
const std::vector<CatView>& CatalogViews() {
    using D = DataType;
    static const std::vector<CatView> k = {
        {"SYSTABLE",
         "SELECT id, name, 1, CASE type WHEN 'V' THEN 'VIEW' ELSE 'BASE' END FROM sysobjects WHERE type IN ('U','S','V')",
         {{"table_id", D::Int, 4, false}, {"table_name", D::VarChar, 255, false}, {"creator", D::Int, 4, false},
          {"table_type", D::VarChar, 10, false}}},
        {"SYSCOLUMN",
         "SELECT c.id, c.colid, c.name, c.xtype, c.length, c.scale, CASE WHEN c.status & 8 THEN 'Y' ELSE 'N' END "
         "FROM syscolumns c JOIN sysobjects o ON o.id = c.id WHERE c.number = 0 AND o.type IN ('U','S','V')",
         {{"table_id", D::Int, 4, false}, {"column_id", D::Int, 4, false}, {"column_name", D::VarChar, 255, false},
          {"domain_id", D::Int, 4, false}, {"width", D::Int, 4, false}, {"scale", D::Int, 4, true},
          {"nulls", D::Char, 1, false}}},
        {"SYSINDEX",
         "SELECT id, indid, name, CASE WHEN status & 2 THEN 'Y' ELSE 'N' END FROM sysindexes WHERE keycnt > 0",
         {{"table_id", D::Int, 4, false}, {"index_id", D::Int, 4, false}, {"index_name", D::VarChar, 255, false},
          {"unique", D::Char, 1, false}}},
        {"SYSIXCOL", "SELECT id, indid, colid, keyno, 'A' FROM sysindexkeys",
         {{"table_id", D::Int, 4, false}, {"index_id", D::Int, 4, false}, {"column_id", D::Int, 4, false},
          {"sequence", D::Int, 4, false}, {"order", D::Char, 1, false}}},
        {"SYSPROCEDURE", "SELECT id, name, 1 FROM sysobjects WHERE type = 'P'",
         {{"proc_id", D::Int, 4, false}, {"proc_name", D::VarChar, 255, false}, {"creator", D::Int, 4, false}}},
        {"SYSPROCPARM",
         "SELECT id, colid, 0, 'Y', CASE WHEN status & 64 THEN 'Y' ELSE 'N' END, name, length, scale, xtype "
         "FROM syscolumns WHERE number = 1",
         {{"proc_id", D::Int, 4, false}, {"parm_id", D::Int, 4, false}, {"parm_type", D::Int, 4, false},
          {"parm_mode_in", D::Char, 1, false}, {"parm_mode_out", D::Char, 1, false},
          {"parm_name", D::VarChar, 255, false}, {"width", D::Int, 4, false}, {"scale", D::Int, 4, true},
          {"domain_id", D::Int, 4, false}}},
    };
    return k;
}

} // namespace

// Case-insensitive check against two fixed names and against every catalog table and view name,
// including the master-only tables, whatever the schema.
bool IsSystemTable(std::string_view Name) {
    if (EqualNoCase(Name, "tx_server") || EqualNoCase(Name, "tx_lastsuid")) return true;
    for (const auto& t : CatalogTables())
        if (EqualNoCase(Name, t.Name)) return true;
    for (const auto& v : CatalogViews())
        if (EqualNoCase(Name, v.Name)) return true;
    return false;
}

void CreateCatalog(sqlite3* Db, const std::string& Schema, bool Master) {
    // Every statement below qualifies its names with this quoted schema prefix.
    std::string q = QuoteName(Schema) + ".";
    // the tables first, so the registration below can fill them
    for (const auto& t : CatalogTables()) {
        if (t.MasterOnly && !Master) continue;
        std::string sql = "CREATE TABLE " + q + t.Name + " (";
        for (size_t i = 0; i < t.Cols.size(); ++i) {
            const auto& c = t.Cols[i];
            if (i) sql += ", ";
            sql += QuoteName(c.Name);
            sql += ' ';
            // The storage class comes from TypeOf, so VarChar maps to TEXT and Int to INTEGER, as
            // for ordinary columns.
            sql += SqliteDecl(TypeOf(c.Type, c.Len).S());
            if (!c.Null) {
                // defaults keep rows written by the server itself short
                sql += c.Type == DataType::VarChar || c.Type == DataType::Char ? " NOT NULL DEFAULT ''" : " NOT NULL DEFAULT 0";
            }
        }
        sql += ")";
        ExecSql(Db, sql);
    }
    ExecSql(Db, "PRAGMA " + q + "user_version = " + std::to_string(kStorageVersion));
    int64_t now = NowTicks();
    {
        // One prepared insert is reset and rebound for each type. The varchar entry, for example,
        // writes usertype 2, variable 1, allownulls 1, type 39, length 255 and prec 0.
        SqlStmt ins(Db, "INSERT INTO " + q +
                         "systypes (uid, usertype, variable, allownulls, type, length, name, prec, scale, xtype) "
                         "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const auto& s : SystemTypes()) {
            sqlite3_reset(ins.P);
            // Only bit gets allownulls 0.
            ins.Int(1, s.UserType).Int(2, s.Variable).Int(3, s.Type == DataType::Bit ? 0 : 1).Int(4, s.StorageType);
            // A variable-size entry with Length 0, such as char or varchar, is stored with length
            // 255.
            ins.Int(5, s.Length ? s.Length : 255).Text(6, s.Name);
            ins.Int(7, IsNumericType(s.Type) ? 38 : 0).Int(8, 0).Int(9, static_cast<int>(s.Type));
            ins.Step();
        }
    }
    // Seeds the public and dbo users; dbo's uid 1 matches the uid 1 that RegisterObject writes for
    // every object.
    ExecSql(Db, "INSERT INTO " + q + "sysusers (suid, uid, gid, name) VALUES (-2, 0, 0, 'public')");
    ExecSql(Db, "INSERT INTO " + q + "sysusers (suid, uid, gid, name) VALUES (1, 1, 0, 'dbo')");
    // Catalog tables are registered as type "S", so RegisterObject keeps their ids in sequence
    // instead of moving them past 1000000. Each gets colids 1..n and a keyless indid 0 entry.
    for (const auto& t : CatalogTables()) {
        if (t.MasterOnly && !Master) continue;
        int64_t id;
        RegisterObject(Db, Schema, t.Name, "S", id);
        SysColumnWriter cols(Db, Schema, id);
        int colid = 0;
        for (const auto& c : t.Cols) cols.Add(++colid, c.Name, c.Type, c.Len, c.Null ? 8 : 0);
        RegisterIndex(Db, Schema, id, t.Name, 0, {});
    }
    // Each view's column list comes from the quoted Cols names, which renames whatever the Select
    // produces.
    for (const auto& v : CatalogViews()) {
        std::string cols;
        for (size_t i = 0; i < v.Cols.size(); ++i) cols += (i ? ", " : "") + QuoteName(v.Cols[i].Name);
        ExecSql(Db, "CREATE VIEW " + q + v.Name + " (" + cols + ") AS " + v.Select);
        // catalogs, not the user's views: listed among the system tables
        int64_t id;
        RegisterObject(Db, Schema, v.Name, "S", id);
        SysColumnWriter viewCols(Db, Schema, id);
        int colid = 0;
        for (const auto& c : v.Cols) viewCols.Add(++colid, c.Name, c.Type, c.Len, c.Null ? 8 : 0);
    }
    (void)now;
}

// The id is max(id)+1 over sysobjects, or 1 when the table is empty.
void RegisterObject(sqlite3* Db, const std::string& Schema, const std::string& Name, const std::string& Type,
                    int64_t& Id) {
    std::string q = QuoteName(Schema) + ".";
    {
        SqlStmt s(Db, "SELECT coalesce(max(id), 0) FROM " + q + "sysobjects");
        s.Step();
        Id = s.ColInt(0) + 1;
        // For example, with max id 40 a user table gets 1000041; once max is 999999 or more, every
        // type simply gets max+1.
        if (Type != "S" && Id < 1000000) Id = 1000000 + Id;   // user objects apart from system ones
    }
    SqlStmt ins(Db, "INSERT INTO " + q + "sysobjects (name, id, uid, type, sysstat, crdate, expdate) VALUES (?, ?, 1, ?, ?, ?, ?)");
    int64_t now = NowTicks();
    // sysstat codes: S is 1, U is 3, V is 2, P is 4, and anything else 0. crdate and expdate both
    // get the same current tick.
    int sysstat = Type == "S" ? 1 : Type == "U" ? 3 : Type == "V" ? 2 : Type == "P" ? 4 : 0;
    ins.Text(1, Name).Int(2, Id).Text(3, Type).Int(4, sysstat).Int(5, now).Int(6, now);
    ins.Step();
}

// Stores the whole text as a single syscomments row with colid 1; number, texttype and language
// get their catalog default of 0.
void RegisterText(sqlite3* Db, const std::string& Schema, int64_t Id, const std::string& Text) {
    SqlStmt ins(Db, "INSERT INTO " + QuoteName(Schema) + ".syscomments (id, colid, text) VALUES (?, 1, ?)");
    ins.Int(1, Id).Text(2, Text);
    ins.Run();
}

// Removes every row for Id from the five per-object catalog tables, leaving systypes and sysusers
// alone. Id is numeric, so it is spliced in without quoting.
void UnregisterObject(sqlite3* Db, const std::string& Schema, int64_t Id) {
    std::string q = QuoteName(Schema) + ".";
    std::string id = std::to_string(Id);
    ExecSql(Db, "DELETE FROM " + q + "sysobjects WHERE id = " + id);
    ExecSql(Db, "DELETE FROM " + q + "syscolumns WHERE id = " + id);
    ExecSql(Db, "DELETE FROM " + q + "sysindexes WHERE id = " + id);
    ExecSql(Db, "DELETE FROM " + q + "syscomments WHERE id = " + id);
    ExecSql(Db, "DELETE FROM " + q + "sysindexkeys WHERE id = " + id);
}

void RegisterTable(sqlite3* Db, const std::string& Schema, TableInfo& T, const std::string& PrimaryKey) {
    std::string q = QuoteName(Schema) + ".";
    std::string sql = "CREATE TABLE " + q + QuoteName(T.Name) + " (";
    for (size_t i = 0; i < T.Cols.size(); ++i) {
        const Column& c = T.Cols[i];
        if (i) sql += ", ";
        sql += QuoteName(c.Name);
        sql += ' ';
        // An identity column becomes SQLite's rowid alias; it skips the storage declaration, NOT
        // NULL and DEFAULT through the continue below.
        if (c.Identity) {
            sql += "INTEGER PRIMARY KEY AUTOINCREMENT";
            // the next value past the column's precision or integer type is refused
            const SType& t = T.Types[i];
            // Numeric(5) gives 10^5-1 = 99999, smallint gives 32767, and a precision of 19 or
            // more, bigint, or any other type gives 0, which means no CHECK is added.
            const int64_t most = t.S() == Store::Dec ? (t.Prec < 19 ? static_cast<int64_t>(Pow10(t.Prec)) - 1 : 0)
                                 : t.T == DataType::TinyInt  ? 255
                                 : t.T == DataType::SmallInt ? 32767
                                 : t.T == DataType::Int      ? 2147483647
                                                             : 0;
            if (most > 0) sql += " CONSTRAINT " + std::string(kIdentityCheck) + " CHECK (" + QuoteName(c.Name) + " <= " +
                                 std::to_string(most) + ")";
            continue;
        }
        sql += SqliteDecl(T.Types[i].S());
        if (!c.Nullable) sql += " NOT NULL";
        // Defaults may be shorter than Cols, and an empty entry means no default; the text is
        // wrapped in parentheses so SQLite treats it as an expression.
        if (i < T.Defaults.size() && !T.Defaults[i].empty()) sql += " DEFAULT (" + T.Defaults[i] + ")";
    }
    // The table-level key is added only without an identity column, which is already the primary
    // key; PrimaryKey is spliced in verbatim, so it must already be a quoted column list.
    if (!PrimaryKey.empty() && T.IdentityCol < 0) sql += ", PRIMARY KEY (" + PrimaryKey + ")";
    sql += ")";
    ExecSql(Db, sql);
    // RegisterObject writes the new id into T.Id, which the column rows and index entry then use.
    RegisterObject(Db, Schema, T.Name, T.Type, T.Id);
    SysColumnWriter cols(Db, Schema, T.Id);
    for (size_t i = 0; i < T.Cols.size(); ++i) cols.Add(static_cast<int64_t>(i) + 1, T.Cols[i]);
    RegisterIndex(Db, Schema, T.Id, T.Name, 0, {});
}

// Prepared once and reused for every Add. Number separates table columns (0) from procedure
// parameters (1), and LoadTable and the catalog views filter on it.
SysColumnWriter::SysColumnWriter(sqlite3* Db, const std::string& Schema, int64_t Id, int32_t Number)
    : Ins(Db, "INSERT INTO " + QuoteName(Schema) +
                  ".syscolumns (id, number, colid, status, type, length, usertype, name, prec, scale, xtype) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      Id(Id), Number(Number) {}

// Storage type and default usertype come from FindSystemType; a type not in the list writes 0 for
// both. A nonzero UserType argument overrides the default, and xtype holds the DataType's numeric
// value.
void SysColumnWriter::Add(int64_t ColId, const std::string& Name, DataType Type, int32_t Length, int32_t Status,
                          int32_t UserType, int32_t Precision, int32_t Scale) {
    const SysType* st = FindSystemType(Type);
    // Resetting first lets the same prepared insert run again for each column.
    Ins.Reset();
    Ins.Int(1, Id).Int(2, Number).Int(3, ColId).Int(4, Status).Int(5, st ? st->StorageType : 0).Int(6, Length);
    Ins.Int(7, UserType ? UserType : (st ? st->UserType : 0)).Text(8, Name).Int(9, Precision).Int(10, Scale);
    Ins.Int(11, static_cast<int>(Type));
    Ins.Run();
}

void SysColumnWriter::Add(int64_t ColId, const Column& C) {
    // Packs the status bits that LoadTable decodes: 8 for nullable and 0x80 for identity.
    Add(ColId, C.Name, C.Type, C.MaxLength, (C.Nullable ? 8 : 0) | (C.Identity ? 0x80 : 0), C.UserType, C.Precision,
        C.Scale);
}

// Without columns, indid stays 0 with keycnt 0, which the SYSINDEX view leaves out. With columns,
// status bit 16 forces indid 1; otherwise indid is max(indid)+1. If a table's only entry is the
// indid 0 row from RegisterTable, max is 0, so its first index gets 1 and replaces that row even
// without bit 16, and later ones get 2, 3 and so on.
void RegisterIndex(sqlite3* Db, const std::string& Schema, int64_t TableId, const std::string& Name, int32_t Status,
                   const std::vector<std::string>& Columns) {
    std::string q = QuoteName(Schema) + ".";
    int64_t indid = 0;
    if (!Columns.empty()) {
        SqlStmt s(Db, "SELECT coalesce(max(indid), 1) FROM " + q + "sysindexes WHERE id = ?");
        s.Int(1, TableId);
        s.Step();
        indid = (Status & 16) ? 1 : s.ColInt(0) + 1;
        if (indid == 1) {
            // a clustered index takes the table's own entry (indid 0 becomes 1)
            SqlStmt d(Db, "DELETE FROM " + q + "sysindexes WHERE id = ? AND indid = 0");
            d.Int(1, TableId);
            d.Step();
        }
    }
    std::string keys;
    // Keys are comma-joined without spaces, the form IndexCol splits.
    for (size_t i = 0; i < Columns.size(); ++i) keys += (i ? "," : "") + Columns[i];
    SqlStmt ins(Db, "INSERT INTO " + q + "sysindexes (name, id, indid, status, keycnt, crdate, keys) VALUES (?, ?, ?, ?, ?, ?, ?)");
    ins.Text(1, Name).Int(2, TableId).Int(3, indid).Int(4, Status).Int(5, static_cast<int64_t>(Columns.size()));
    ins.Int(6, NowTicks()).Text(7, keys);
    ins.Step();
    // keyno runs from 1 in column order, and colid is found by exact name among the table's number
    // 0 columns, so a name with no match adds no key row.
    SqlStmt key(Db, "INSERT INTO " + q + "sysindexkeys (id, indid, keyno, colid) SELECT ?, ?, ?, colid FROM " + q +
                     "syscolumns WHERE id = ? AND number = 0 AND name = ?");
    for (size_t i = 0; i < Columns.size(); ++i) {
        sqlite3_reset(key.P);
        key.Int(1, TableId).Int(2, indid).Int(3, static_cast<int64_t>(i) + 1).Int(4, TableId).Text(5, Columns[i]);
        key.Step();
    }
}

// Matches the exact name among U, S and V objects and uses the first row; on a miss it returns
// false without touching Out.
bool LoadTable(sqlite3* Db, const std::string& Schema, const std::string& Name, TableInfo& Out) {
    std::string q = QuoteName(Schema) + ".";
    SqlStmt o(Db, "SELECT id, type, name FROM " + q + "sysobjects WHERE name = ? AND type IN ('U','S','V')");
    o.Text(1, Name);
    if (!o.Step()) return false;
    Out.Db = Schema;
    Out.Id = o.ColInt(0);
    Out.Type = o.ColText(1);
    Out.Name = o.ColText(2);
    Out.Cols.clear();
    Out.Types.clear();
    Out.IdentityCol = -1;
    // The LEFT JOIN on usertype takes the type name from systypes and falls back to TypeName when
    // no row matches. Ordering by colid makes each Cols index colid-1, which the key loop below
    // relies on.
    SqlStmt c(Db, "SELECT c.name, c.xtype, c.length, c.prec, c.scale, c.status, c.usertype, t.name FROM " + q +
                   "syscolumns c LEFT JOIN " + q + "systypes t ON t.usertype = c.usertype WHERE c.id = ? AND c.number = 0 "
                   "ORDER BY c.colid");
    c.Int(1, Out.Id);
    while (c.Step()) {
        Column col;
        col.Name = c.ColText(0);
        col.Type = static_cast<DataType>(c.ColInt(1));
        col.MaxLength = static_cast<int32_t>(c.ColInt(2));
        col.Precision = static_cast<int32_t>(c.ColInt(3));
        col.Scale = static_cast<int32_t>(c.ColInt(4));
        int status = static_cast<int>(c.ColInt(5));
        col.Nullable = (status & 8) != 0;
        col.Identity = (status & 0x80) != 0;
        col.UserType = static_cast<int32_t>(c.ColInt(6));
        col.TypeName = c.ColText(7);
        if (col.TypeName.empty()) col.TypeName = TypeName(col.Type);
        col.TableName = Out.Name;
        // When several columns are flagged, the last identity column wins.
        if (col.Identity) Out.IdentityCol = static_cast<int>(Out.Cols.size());
        Out.Types.push_back(STypeOf(col));
        Out.Cols.push_back(std::move(col));
    }
    // the primary key's columns are the table's key (browse mode, hidden keys)
    SqlStmt k(Db, "SELECT k.colid FROM " + q + "sysindexkeys k JOIN " + q +
                   "sysindexes i ON i.id = k.id AND i.indid = k.indid WHERE k.id = ? AND i.status & 2048 <> 0");
    k.Int(1, Out.Id);
    while (k.Step()) {
        int64_t colid = k.ColInt(0);
        if (colid >= 1 && colid <= static_cast<int64_t>(Out.Cols.size())) Out.Cols[colid - 1].Key = true;
    }
    return true;
}

bool ResolveType(sqlite3* Db, const std::string& Schema, const std::string& Name, int32_t Arg1, int32_t Arg2,
                 int Args, TypeDecl& Out) {
    // Aliases are folded to the lower-case names in SystemTypes before matching; timestamp
    // resolves to varbinary.
    std::string n = Lower(Name);
    if (n == "integer") n = "int";
    if (n == "double precision" || n == "double") n = "float";
    if (n == "character") n = "char";
    if (n == "dec") n = "decimal";
    if (n == "char varying" || n == "character varying") n = "varchar";
    if (n == "national char" || n == "national character") n = "nchar";
    if (n == "national varchar" || n == "nchar varying") n = "nvarchar";
    if (n == "timestamp") n = "varbinary";
    for (const auto& s : SystemTypes()) {
        if (n != s.Name) continue;
        Out.Name = s.Name;
        Out.UserType = s.UserType;
        Out.AllowNulls = false;
        DataType t = s.Type;
        if (n == "timestamp") {
            Out.Type = TypeOf(t, 8);
            return true;
        }
        if (IsNumericType(t)) {
            // Numeric types default to precision 18 and scale 0. Decimal(10,2) becomes
            // TypeOf(Decimal, 35, 10, 2), while decimal(40) or a scale above the precision is
            // rejected.
            int32_t p = Args >= 1 ? Arg1 : 18, sc = Args >= 2 ? Arg2 : 0;
            if (p < 1 || p > 38 || sc < 0 || sc > p) return false;
            Out.Type = TypeOf(t, 35, p, sc);
        } else if (t == DataType::Float && Args >= 1) {
            // Float(n) with n up to 15 becomes Real, and larger n becomes Float; float without
            // arguments falls through to the fixed 8-byte case.
            Out.Type = TypeOf(Arg1 <= 15 ? DataType::Real : DataType::Float);
        } else if (s.Length == 0) {
            // A sized type with no argument gets length 1, so varchar means varchar(1); a length
            // below 1 fails, and Arg2 is ignored.
            int32_t len = Args >= 1 ? Arg1 : 1;
            if (len < 1) return false;
            Out.Type = TypeOf(t, len);
        } else if (t == DataType::Text || t == DataType::Image) {
            Out.Type = TypeOf(t, 2147483647);
        } else {
            Out.Type = TypeOf(t, s.Length);
        }
        return true;
    }
    // a user type of the database
    std::string q = QuoteName(Schema) + ".";
    // User types are matched on the name as given, without folding case, and only usertype 100 and
    // above counts, so built-in rows are skipped.
    SqlStmt u(Db, "SELECT usertype, xtype, length, prec, scale, allownulls, name FROM " + q +
                   "systypes WHERE name = ? AND usertype >= 100");
    u.Text(1, Name);
    if (!u.Step()) return false;
    Out.UserType = static_cast<int32_t>(u.ColInt(0));
    Out.Type = TypeOf(static_cast<DataType>(u.ColInt(1)), static_cast<int32_t>(u.ColInt(2)),
                      static_cast<int32_t>(u.ColInt(3)), static_cast<int32_t>(u.ColInt(4)));
    Out.AllowNulls = u.ColInt(5) != 0;
    Out.Name = u.ColText(6);
    return true;
}

// Returns the first id with that name, whatever its type, or 0 when there is none.
int64_t ObjectId(sqlite3* Db, const std::string& Schema, const std::string& Name) {
    SqlStmt s(Db, "SELECT id FROM " + QuoteName(Schema) + ".sysobjects WHERE name = ?");
    s.Text(1, Name);
    return s.Step() ? s.ColInt(0) : 0;
}

// Like the untyped overload, but the type code must also match; a miss returns 0.
int64_t ObjectId(sqlite3* Db, const std::string& Schema, const std::string& Name, const std::string& Type) {
    SqlStmt s(Db, "SELECT id FROM " + QuoteName(Schema) + ".sysobjects WHERE name = ? AND type = ?");
    s.Text(1, Name).Text(2, Type);
    return s.Step() ? s.ColInt(0) : 0;
}

// An unknown id gives an empty string.
std::string ObjectName(sqlite3* Db, const std::string& Schema, int64_t Id) {
    SqlStmt s(Db, "SELECT name FROM " + QuoteName(Schema) + ".sysobjects WHERE id = ?");
    s.Int(1, Id);
    return s.Step() ? s.ColText(0) : std::string();
}

// Key is a 1-based position in the stored keys text: for keys "a,b,c", Key 2 gives "b". Key 0, a
// negative Key, a Key past the end, an unknown table or a missing index all give an empty string.
std::string IndexCol(sqlite3* Db, const std::string& Schema, const std::string& Table, int32_t IndId, int32_t Key) {
    int64_t id = ObjectId(Db, Schema, Table);
    if (id == 0) return {};
    SqlStmt s(Db, "SELECT keys FROM " + QuoteName(Schema) + ".sysindexes WHERE id = ? AND indid = ?");
    s.Int(1, id).Int(2, IndId);
    if (!s.Step()) return {};
    std::string keys = s.ColText(0);
    int k = 1;
    size_t start = 0;
    while (true) {
        size_t comma = keys.find(',', start);
        if (k == Key) return keys.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) return {};
        start = comma + 1;
        ++k;
    }
}

} // namespace srv
