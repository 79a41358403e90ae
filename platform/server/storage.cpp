// server/storage.cpp — how typed values are kept in SQLite and read back.
#include "server/internal.h"

#include "server/catalog.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace srv {

void Raise(int32_t Number, int32_t Severity, std::string Text, int Line) {
    SqlError e;
    e.Msg.Number = Number;
    e.Msg.Severity = Severity;
    e.Msg.Text = std::move(Text);
    e.Msg.Line = Line;
    throw e;
}

Store SType::S() const {
    switch (T) {
    case DataType::TinyInt: case DataType::SmallInt: case DataType::Int: case DataType::BigInt:
    case DataType::Bit: case DataType::UShort: case DataType::Long:
        return Store::Int;
    case DataType::Real: case DataType::Float: return Store::Real;
    case DataType::Money: case DataType::Money4: return Store::Scaled;
    case DataType::Numeric: case DataType::Decimal: return Store::Dec;
    case DataType::DateTime: case DataType::DateTime4: case DataType::Date: case DataType::Time: return Store::Ticks;
    case DataType::Void: return Store::Null;
    default: return IsBinaryType(T) ? Store::Blob : Store::Text;
    }
}

int32_t SType::ScaleOf() const {
    if (T == DataType::Money || T == DataType::Money4) return 4;
    return Scale;
}

SType TypeOf(DataType T, int32_t Len, int32_t Prec, int32_t Scale) {
    SType r;
    r.T = T;
    r.Len = Len > 0 ? Len : FixedLength(T);
    if (r.Len == 0) r.Len = 255;
    r.Prec = Prec;
    r.Scale = Scale;
    if (IsNumericType(T) && Prec == 0) r.Prec = 18;
    if (T == DataType::Money) { r.Prec = 19; r.Scale = 4; }
    if (T == DataType::Money4) { r.Prec = 10; r.Scale = 4; }
    return r;
}

Column ColumnOf(const std::string& Name, const SType& T, bool Nullable) {
    Column c;
    c.Name = Name;
    c.Type = T.T == DataType::Void ? DataType::Int : T.T;
    c.MaxLength = T.Len;
    if (FixedLength(c.Type) > 0) c.MaxLength = FixedLength(c.Type);
    c.Precision = T.Prec;
    c.Scale = T.Scale;
    c.Nullable = Nullable;
    c.TypeName = TypeName(c.Type);
    return c;
}

SType STypeOf(const Column& C) {
    SType t;
    t.T = C.Type;
    t.Len = C.MaxLength;
    t.Prec = C.Precision;
    t.Scale = C.Scale;
    return t;
}

namespace {

// ReadNumeric of what NumericKeyAtScale does not read.
[[gnu::noinline]] void ReadNumericGeneral(sqlite3_value* Stored, const SType& T, Numeric& Out) {
    Int128 u = 0;
    int scale = T.Scale;
    switch (sqlite3_value_type(Stored)) {
    case SQLITE_BLOB:
        if (!ReadNumericKey(static_cast<const unsigned char*>(sqlite3_value_blob(Stored)), sqlite3_value_bytes(Stored), u,
                            scale))
            u = 0, scale = T.Scale;
        break;
    case SQLITE_INTEGER:   // a whole number: an identity's rowid, an integer of a UNION
        u = sqlite3_value_int64(Stored);
        scale = 0;
        break;
    case SQLITE_FLOAT: {
        Value f, n;
        f.SetFloat(DataType::Float, sqlite3_value_double(Stored));
        if (ConvertValue(f, TypeSpec{DataType::Numeric, 0, MaxNumericPrecision, T.Scale}, n) == ConvError::None)
            u = n.Num.Unscaled;
        break;
    }
    default: {
        Numeric n;
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(Stored));
        if (ParseNumeric(p ? p : "0", MaxNumericPrecision, T.Scale, n) == ConvError::None) u = n.Unscaled;
        break;
    }
    }
    if (scale == T.Scale) {
        Out.Unscaled = u;
        return;
    }
    // a value of another scale (an expression's exact result): rounded to this one
    Numeric in, r;
    in.Unscaled = u;
    in.Scale = static_cast<uint8_t>(scale);
    in.Precision = MaxNumericPrecision;
    if (RescaleNumeric(in, MaxNumericPrecision, T.Scale, r) == ConvError::None) Out.Unscaled = r.Unscaled;
}

void StartNumeric(const SType& T, Numeric& Out) {
    Out.Precision = static_cast<uint8_t>(T.Prec > 0 ? T.Prec : 18);
    Out.Scale = static_cast<uint8_t>(T.Scale);
}

} // namespace

void ReadNumeric(sqlite3_value* Stored, const SType& T, Numeric& Out) {
    StartNumeric(T, Out);
    const int kind = sqlite3_value_type(Stored);
    // most values: a key that 64 bits read
    if (kind == SQLITE_BLOB &&
        NumericKeyAtScale(static_cast<const unsigned char*>(sqlite3_value_blob(Stored)), sqlite3_value_bytes(Stored),
                          T.Scale, Out.Unscaled))
        return;
    // a column sent as its ORDER BY sort key: the value in units of its scale
    if (T.AsInteger && kind == SQLITE_INTEGER) {
        Out.Unscaled = sqlite3_value_int64(Stored);
        return;
    }
    ReadNumericGeneral(Stored, T, Out);
}

int64_t DateTimeToTicks(DateTime D) { return static_cast<int64_t>(D.Days) * TicksPerDay + D.Ticks; }

DateTime TicksToDateTime(int64_t Ticks) {
    int64_t days = Ticks / TicksPerDay;
    int64_t rest = Ticks % TicksPerDay;
    if (rest < 0) {
        rest += TicksPerDay;
        --days;
    }
    return DateTime{static_cast<int32_t>(days), static_cast<int32_t>(rest)};
}

namespace {

void BindConverted(sqlite3_stmt* St, int Index, const Value& V, const SType& T, sqlite3_destructor_type Keep,
                   unsigned char* KeyRoom = nullptr) {
    switch (T.S()) {
    case Store::Int: CheckBind(St, sqlite3_bind_int64(St, Index, V.Int)); return;
    case Store::Real: CheckBind(St, sqlite3_bind_double(St, Index, V.Float)); return;
    case Store::Text:
        CheckBind(St, sqlite3_bind_text(St, Index, V.Bytes.data(), static_cast<int>(V.Bytes.size()), Keep));
        return;
    case Store::Blob:
        CheckBind(St, sqlite3_bind_blob(St, Index, V.Bytes.data(), static_cast<int>(V.Bytes.size()), Keep));
        return;
    case Store::Scaled: CheckBind(St, sqlite3_bind_int64(St, Index, V.Int)); return;
    case Store::Dec: {
        // Copied by SQLite (an allocation each time) unless the caller keeps it.
        unsigned char local[MaxNumericKey];
        unsigned char* key = KeyRoom ? KeyRoom : local;
        int n = NumericKey(V.Num.Unscaled, V.Num.Scale, key);
        CheckBind(St, sqlite3_bind_blob(St, Index, key, n, KeyRoom ? SQLITE_STATIC : SQLITE_TRANSIENT));
        return;
    }
    case Store::Ticks:
        CheckBind(St, sqlite3_bind_int64(St, Index, DateTimeToTicks(V.Type == DataType::DateTime4 ? SmallToDateTime(V.Sdt)
                                                                                                  : V.Dt)));
        return;
    case Store::Null: CheckBind(St, sqlite3_bind_null(St, Index)); return;
    }
}

bool SameStorage(const Value& V, const SType& T) {
    if (V.Type == T.T) {
        // a numeric goes in as it is only when it has the column's scale and fits its precision
        if (IsNumericType(T.T)) {
            if (V.Num.Scale != T.Scale) return false;
            if (T.Prec <= 0 || T.Prec > MaxNumericPrecision) return true;
            Int128 lim = Pow10(T.Prec);
            return V.Num.Unscaled < lim && V.Num.Unscaled > -lim;
        }
        return true;
    }
    return false;
}

} // namespace

void BindValue(sqlite3_stmt* St, int Index, const Value& V, const SType& T, bool Transient, unsigned char* KeyRoom) {
    sqlite3_destructor_type keep = Transient ? SQLITE_TRANSIENT : SQLITE_STATIC;
    if (V.IsNull) {
        CheckBind(St, sqlite3_bind_null(St, Index));
        return;
    }
    if (SameStorage(V, T)) {
        BindConverted(St, Index, V, T, keep, KeyRoom);
        return;
    }
    if (T.S() == Store::Null) {
        // untyped target: keep the value's own storage
        BindConverted(St, Index, V, TypeOf(V.Type, 0, V.Num.Precision, V.Num.Scale), keep);
        return;
    }
    TypeSpec spec{T.T, 0, T.Prec > 0 ? T.Prec : 38, T.Scale};
    if (IsCharType(T.T) && IsBinaryType(V.Type)) {
        CheckBind(St,
                  sqlite3_bind_text(St, Index, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    if (IsBinaryType(T.T) && IsCharType(V.Type)) {
        CheckBind(St,
                  sqlite3_bind_blob(St, Index, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    Value c;
    ConvError e = ConvertValue(V, spec, c, DateStyle::Default);
    if (e != ConvError::None) {
        std::string text = ValueToText(V);
        if (e == ConvError::Overflow)
            Raise(247, 16, "Arithmetic overflow during implicit conversion of " + Upper(TypeName(V.Type)) + " value '" +
                               text + "' to a " + Upper(TypeName(T.T)) + " field .");
        Raise(249, 16, "Syntax error during implicit conversion of " + Upper(TypeName(V.Type)) + " value '" + text +
                           "' to a " + Upper(TypeName(T.T)) + " field.");
    }
    if (c.IsNull) {
        CheckBind(St, sqlite3_bind_null(St, Index));
        return;
    }
    if (c.Type == DataType::Text || c.Type == DataType::VarChar || c.Type == DataType::Char) {
        CheckBind(St,
                  sqlite3_bind_text(St, Index, c.Bytes.data(), static_cast<int>(c.Bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    if (IsBinaryType(c.Type)) {
        CheckBind(St,
                  sqlite3_bind_blob(St, Index, c.Bytes.data(), static_cast<int>(c.Bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    BindConverted(St, Index, c, T, SQLITE_TRANSIENT, KeyRoom);
}

void BindStored(sqlite3_stmt* St, int Index, const StoredValue& V, const SType& T, unsigned char* KeyRoom) {
    CheckBind(St, TryBindStored(St, Index, V, T.S(), KeyRoom));
}

void ReadValue(sqlite3_stmt* St, int Col, const SType& T, Value& V) {
    // the column's value found once, then read as its kind asks: each of
    // SQLite's column calls would find the column again
    sqlite3_value* const Stored = sqlite3_column_value(St, Col);
    int kind = sqlite3_value_type(Stored);
    if (kind == SQLITE_NULL) {
        V.SetNull(T.T == DataType::Void ? DataType::Int : T.T);
        return;
    }
    V.IsNull = false;
    V.Type = T.T;
    switch (T.S()) {
    case Store::Int:
        if (kind == SQLITE_FLOAT) V.Int = static_cast<int64_t>(sqlite3_value_double(Stored));
        else V.Int = sqlite3_value_int64(Stored);
        if (T.T == DataType::Bit) V.Int = V.Int != 0;
        return;
    case Store::Real:
        V.Float = sqlite3_value_double(Stored);
        if (T.T == DataType::Real) V.Float = static_cast<double>(static_cast<float>(V.Float));
        return;
    case Store::Scaled:
        V.Int = kind == SQLITE_FLOAT ? static_cast<int64_t>(sqlite3_value_double(Stored)) : sqlite3_value_int64(Stored);
        return;
    case Store::Dec:
        ReadNumeric(Stored, T, V.Num);
        return;
    case Store::Ticks: {
        DateTime d = TicksToDateTime(sqlite3_value_int64(Stored));
        if (T.T == DataType::DateTime4) {
            V.Sdt = SmallDateTime{d.Days, d.Ticks / (60 * 300)};
        } else {
            V.Dt = d;
        }
        return;
    }
    case Store::Text: {
        const unsigned char* p = sqlite3_value_text(Stored);
        int n = sqlite3_value_bytes(Stored);
        V.Bytes.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
        if (T.T == DataType::Char && static_cast<int32_t>(V.Bytes.size()) < T.Len) V.Bytes.resize(T.Len, ' ');
        return;
    }
    case Store::Blob: {
        const void* p = sqlite3_value_blob(Stored);
        int n = sqlite3_value_bytes(Stored);
        V.Bytes.assign(static_cast<const char*>(p), static_cast<size_t>(n));
        if (T.T == DataType::Binary && static_cast<int32_t>(V.Bytes.size()) < T.Len) V.Bytes.resize(T.Len, '\0');
        return;
    }
    case Store::Null:
        // untyped expression: take SQLite's own type
        if (kind == SQLITE_INTEGER) {
            V.Type = DataType::Int;
            V.Int = sqlite3_value_int64(Stored);
            if (V.Int > INT32_MAX || V.Int < INT32_MIN) V.Type = DataType::BigInt;
        } else if (kind == SQLITE_FLOAT) {
            V.Type = DataType::Float;
            V.Float = sqlite3_value_double(Stored);
        } else if (kind == SQLITE_BLOB) {
            V.Type = DataType::VarBinary;
            V.Bytes.assign(static_cast<const char*>(sqlite3_value_blob(Stored)),
                           static_cast<size_t>(sqlite3_value_bytes(Stored)));
        } else {
            V.Type = DataType::VarChar;
            V.Bytes.assign(reinterpret_cast<const char*>(sqlite3_value_text(Stored)),
                           static_cast<size_t>(sqlite3_value_bytes(Stored)));
        }
        return;
    }
}

namespace {

// Appends lines to the server's log, server.log in the server directory (the
// folder of the database's file), each with the time it was written.
void AppendServerLog(sqlite3* Db, const std::string& Schema, const std::vector<std::string>& Lines) {
    static std::mutex Lock;
    const char* file = sqlite3_db_filename(Db, Schema.c_str());
    if (!file || !*file || Lines.empty()) return;
    const DateTime now = Now();
    std::lock_guard<std::mutex> guard(Lock);
    std::ofstream log(std::filesystem::path(file).parent_path() / "server.log", std::ios::app | std::ios::binary);
    Value stamp;
    stamp.Type = DataType::DateTime;
    stamp.IsNull = false;
    stamp.Dt = now;
    for (const std::string& line : Lines) log << ValueToText(stamp) << "  " << line << "\n";
}

// One numeric column of a file written by an earlier server, and what its
// conversion met.
struct LegacyColumn {
    std::string Db, Table, Column;
    int Prec = 18, Scale = 0;
    int64_t Named = 0;
    int64_t Converted = 0;
    int64_t Unnamed = 0;   // values for the log past the first hundred of the column
    std::vector<std::string>* Log = nullptr;

    void Name(sqlite3_value* Row, const std::string& What) {
        if (++Named > 100) {
            ++Unnamed;
            return;
        }
        Log->push_back(Where(Row) + What);
    }

    std::string Where(sqlite3_value* Row) const {
        std::string at = "Database '" + Db + "', table '" + Table + "', column '" + Column + "'";
        if (sqlite3_value_type(Row) == SQLITE_INTEGER) at += ", row " + std::to_string(sqlite3_value_int64(Row));
        return at + ": ";
    }
};

// The column being converted on this thread (none: tx_nlegacy changes nothing).
thread_local LegacyColumn* tLegacyColumn = nullptr;

} // namespace

// tx_nlegacy(value, row): a numeric as an earlier server stored it (an
// integer scaled by 10^scale, its text past 64 bits, or a REAL where even
// that did not fit), as its key: the value that server showed, the stored
// number taken as the scaled integer (a REAL's nearest one). A value past the
// column's precision, which that server sometimes took, is kept and named in
// the server's log; one that no numeric holds (past 38 digits) stays as it
// was stored, and is named there too.
void FnLegacyNumeric(sqlite3_context* C, int, sqlite3_value** A) {
    if (!tLegacyColumn) return sqlite3_result_value(C, A[0]);
    LegacyColumn& col = *tLegacyColumn;
    Int128 u = 0;
    bool held = true;
    std::string shown;
    switch (sqlite3_value_type(A[0])) {
    case SQLITE_INTEGER: u = sqlite3_value_int64(A[0]); break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(A[0]);
        held = std::isfinite(d) && std::fabs(d) < 1e38;
        if (held) u = static_cast<Int128>(std::round(d));   // integral below 2^127: exact
        char text[40];
        shown.assign(text, std::to_chars(text, text + sizeof text, d).ptr);
        break;
    }
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(A[0]));
        shown = text ? text : "";
        Numeric n;
        held = ParseNumeric(shown, MaxNumericPrecision, 0, n) == ConvError::None;
        u = n.Unscaled;
        break;
    }
    default: return sqlite3_result_value(C, A[0]);
    }
    held = held && u < kNumericLimit && u > -kNumericLimit;
    if (!held) {
        col.Name(A[1], "the stored value " + shown + " (in units of 10^-" + std::to_string(col.Scale) +
                           ") has more than 38 digits; no numeric holds it, and it was left as it was stored.");
        return sqlite3_result_value(C, A[0]);
    }
    if (col.Prec < MaxNumericPrecision && (u >= Pow10(col.Prec) || u <= -Pow10(col.Prec))) {
        Numeric n;
        n.Unscaled = u;
        n.Scale = static_cast<uint8_t>(col.Scale);
        col.Name(A[1], "the value " + NumericToText(n) + " has more digits than the column's precision " +
                           std::to_string(col.Prec) + "; it was kept.");
    }
    ++col.Converted;
    unsigned char key[MaxNumericKey];
    sqlite3_result_blob(C, key, NumericKey(u, col.Scale, key), SQLITE_TRANSIENT);
}

namespace {

// The name under which a table's rows are numbered: its identity column, else
// the first of SQLite's own names that no column takes; empty when all are.
std::string RowName(const TableInfo& T) {
    if (T.IdentityCol >= 0) return QuoteName(T.Cols[static_cast<size_t>(T.IdentityCol)].Name);
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (T.Find(name) < 0) return name;
    return {};
}

} // namespace

void UpgradeNumericStorage(sqlite3* Db, const std::string& Schema) {
    const std::string q = QuoteName(Schema) + ".";
    auto version = [&] {
        SqlStmt v(Db, "PRAGMA " + q + "user_version");
        return v.Step() ? static_cast<int>(v.ColInt(0)) : 0;
    };
    if (version() >= kStorageVersion) return;
    // The write lock of this database alone (BEGIN IMMEDIATE would take every
    // attached one's, master's too, for as long as the conversion runs): a
    // transaction that first writes the application id it already has.
    int64_t id = 0;
    {
        SqlStmt a(Db, "PRAGMA " + q + "application_id");
        if (a.Step()) id = a.ColInt(0);
    }
    ExecSql(Db, "BEGIN", Schema);
    try {
        ExecSql(Db, "PRAGMA " + q + "application_id = " + std::to_string(id), Schema);
    } catch (const SqlError& e) {
        RollbackAfterFailure(Db);
        if (e.Msg.Number != 12205) throw;
        // its write lock stayed taken through the whole lock period: another
        // connection converts it (or finished just now)
        if (version() >= kStorageVersion) return;
        Raise(921, 14,
              "Database '" + Schema +
                  "' is being converted to this server's storage form by another connection - please wait and try again.");
    }
    std::vector<std::string> log;
    try {
        // as it stands now that this connection may write: another one may
        // have converted it while this one waited for the lock
        const int from = version();
        if (from >= kStorageVersion) {
            ExecSql(Db, "COMMIT", Schema);
            return;
        }
        std::vector<std::string> tables;
        {
            SqlStmt st(Db, "SELECT name FROM " + q + "sysobjects WHERE type = 'U'");
            while (st.Step()) tables.push_back(st.ColText(0));
        }
        // version 0 kept numerics as scaled integers, their text past 64 bits
        // and REALs past that; version 1 converted the first two only
        const std::string kinds = from == 0 ? "IN ('integer', 'text', 'real')" : "= 'real'";
        int64_t converted = 0;
        for (const std::string& name : tables) {
            TableInfo t;
            if (!LoadTable(Db, Schema, name, t)) continue;
            const std::string row = RowName(t);
            for (size_t i = 0; i < t.Cols.size(); ++i) {
                if (t.Types[i].S() != Store::Dec || t.Cols[i].Identity) continue;
                LegacyColumn col;
                col.Db = Schema;
                col.Table = name;
                col.Column = t.Cols[i].Name;
                col.Prec = t.Types[i].Prec > 0 ? t.Types[i].Prec : 18;
                col.Scale = t.Types[i].Scale;
                col.Log = &log;
                const std::string c = QuoteName(t.Cols[i].Name);
                tLegacyColumn = &col;
                ExecSql(Db, "UPDATE " + q + QuoteName(name) + " SET " + c + " = tx_nlegacy(" + c + ", " +
                                (row.empty() ? std::string("NULL") : row) + ") WHERE typeof(" + c + ") " + kinds,
                        Schema);
                tLegacyColumn = nullptr;
                converted += col.Converted;
                if (col.Unnamed > 0)
                    log.push_back("Database '" + Schema + "', table '" + name + "', column '" + col.Column + "': " +
                                  std::to_string(col.Unnamed) + " more values like those above.");
            }
        }
        ExecSql(Db, "PRAGMA " + q + "user_version = " + std::to_string(kStorageVersion), Schema);
        ExecSql(Db, "COMMIT", Schema);
        if (converted > 0 || !log.empty())
            log.insert(log.begin(), "Database '" + Schema + "': " + std::to_string(converted) +
                                        " numeric values stored by an earlier server were brought over to this server's form.");
    } catch (...) {
        tLegacyColumn = nullptr;
        RollbackAfterFailure(Db);
        throw;
    }
    AppendServerLog(Db, Schema, log);
}

int TableInfo::Find(std::string_view N) const {
    for (size_t i = 0; i < Cols.size(); ++i)
        if (EqualNoCase(Cols[i].Name, N)) return static_cast<int>(i);
    return -1;
}

} // namespace srv
