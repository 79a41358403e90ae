// server/catalog.h — system tables of a database, the system types, and the
// registration of tables, indexes and procedures in the catalogs.
#pragma once
#include <string>
#include <vector>

#include "server/internal.h"

namespace srv {

class SessionImpl;

// A prepared SQLite statement that cannot be ignored: a failed prepare, bind
// or step raises the server's message, and it finalizes itself. Made on a
// session, a failure reads as that session's message (a duplicate key, a
// lock wait, a refused system table) at the statement's line; made on a bare
// connection, as a storage message (RaiseStorage).
struct SqlStmt {
    sqlite3_stmt* P = nullptr;
    SqlStmt() = default;
    SqlStmt(sqlite3* Db, const std::string& Sql);
    // Flags: sqlite3_prepare_v3's (SQLITE_PREPARE_PERSISTENT for a statement run many times).
    SqlStmt(SessionImpl& S, const std::string& Sql, int Line = 1, unsigned Flags = 0);
    ~SqlStmt() { sqlite3_finalize(P); }
    SqlStmt(SqlStmt&& O) noexcept : P(O.P), S(O.S), Line(O.Line) { O.P = nullptr; }
    SqlStmt& operator=(SqlStmt&& O) noexcept;
    SqlStmt(const SqlStmt&) = delete;
    SqlStmt& operator=(const SqlStmt&) = delete;
    explicit operator bool() const { return P != nullptr; }
    bool Step();   // true: a row; false: done
    void Run() { while (Step()) {} }
    void Reset() { sqlite3_reset(P); }
    void Finalize() {
        sqlite3_finalize(P);
        P = nullptr;
    }
    SqlStmt& Text(int i, const std::string& s) {
        return Bound(sqlite3_bind_text(P, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    }
    SqlStmt& Blob(int i, const std::string& s) {
        return Bound(sqlite3_bind_blob(P, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    }
    SqlStmt& Int(int i, int64_t v) { return Bound(sqlite3_bind_int64(P, i, v)); }
    int64_t ColInt(int i) { return sqlite3_column_int64(P, i); }
    std::string ColText(int i);
    std::string ColBlob(int i);

private:
    [[noreturn]] void Fail(sqlite3* Db, int Rc);
    SqlStmt& Bound(int Rc) {
        if (Rc != SQLITE_OK) Fail(sqlite3_db_handle(P), Rc);
        return *this;
    }
    SessionImpl* S = nullptr;
    int Line = 1;
};

// A system type as systypes lists it.
struct SysType {
    const char* Name;
    DataType Type;
    int32_t UserType;   // below 100
    int32_t StorageType;  // systypes.type
    int32_t Length;     // 0: variable, given at declaration
    bool Variable;
};
const std::vector<SysType>& SystemTypes();
const SysType* FindSystemType(DataType T);

// Resolves a type name ("varchar", "double precision", "nvarchar", a user
// type of the database) with its arguments into a declaration.
bool ResolveType(sqlite3* Db, const std::string& Schema, const std::string& Name, int32_t Arg1, int32_t Arg2,
                 int Args, TypeDecl& Out);

// Reads the description of a table (or view) of Schema; false when none.
bool LoadTable(sqlite3* Db, const std::string& Schema, const std::string& Name, TableInfo& Out);

// Creates the SQLite table and its sysobjects/syscolumns rows. An identity
// column holds no value past its precision or integer type: the SQLite
// constraint that refuses one is named kIdentityCheck.
inline constexpr const char* kIdentityCheck = "tx_identity_range";
void RegisterTable(sqlite3* Db, const std::string& Schema, TableInfo& T, const std::string& PrimaryKey = {});
void RegisterObject(sqlite3* Db, const std::string& Schema, const std::string& Name, const std::string& Type,
                    int64_t& Id);
// The object's text (a view's, a procedure's, a rule's ...) as its syscomments row.
void RegisterText(sqlite3* Db, const std::string& Schema, int64_t Id, const std::string& Text);
void UnregisterObject(sqlite3* Db, const std::string& Schema, int64_t Id);
// The syscolumns rows of one object: a table's or view's columns (Number 0)
// or a procedure's parameters (Number 1), written by one statement.
class SysColumnWriter {
public:
    SysColumnWriter(sqlite3* Db, const std::string& Schema, int64_t Id, int32_t Number = 0);
    // UserType 0: the system type's.
    void Add(int64_t ColId, const std::string& Name, DataType Type, int32_t Length, int32_t Status,
             int32_t UserType = 0, int32_t Precision = 0, int32_t Scale = 0);
    // A table's column: status 8 when it takes NULL, 0x80 for the identity.
    void Add(int64_t ColId, const Column& C);

private:
    SqlStmt Ins;
    int64_t Id;
    int32_t Number;
};

// Index entry: indid 0 or 1 for the table, 2.. for indexes. Status bits:
// 2 unique, 16 clustered, 2048 primary key.
void RegisterIndex(sqlite3* Db, const std::string& Schema, int64_t TableId, const std::string& Name, int32_t Status,
                   const std::vector<std::string>& Columns);
int64_t ObjectId(sqlite3* Db, const std::string& Schema, const std::string& Name);
int64_t ObjectId(sqlite3* Db, const std::string& Schema, const std::string& Name, const std::string& Type);   // 0: none
std::string ObjectName(sqlite3* Db, const std::string& Schema, int64_t Id);
std::string IndexCol(sqlite3* Db, const std::string& Schema, const std::string& Table, int32_t IndId, int32_t Key);

// True for the system tables and catalog views every database carries, and
// the server's own tables of master.
bool IsSystemTable(std::string_view Name);

std::string QuoteName(const std::string& Name);     // "name" for SQLite
std::string QuoteString(const std::string& Text);   // 'text' for SQLite

} // namespace srv
