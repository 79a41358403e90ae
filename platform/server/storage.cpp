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
// conversion met. Without a log the column is only looked at (the search for
// the cause of a failed conversion): values no numeric holds stay as they are.
struct LegacyColumn {
    std::string Db, Table, Column;
    int Prec = 18, Scale = 0;
    int64_t Named = 0;
    int64_t Converted = 0;
    int64_t Unnamed = 0;   // values for the log past the first hundred of the column
    std::vector<std::string>* Log = nullptr;
    std::string Refused;   // why the conversion stopped at a value

    void Name(sqlite3_value* Row, const std::string& What) {
        if (!Log) return;
        if (++Named > 100) {
            ++Unnamed;
            return;
        }
        Log->push_back(Where(Row) + What);
    }

    std::string Where(sqlite3_value* Row) const {
        std::string at = "Database '" + Db + "', table '" + Table + "', column '" + Column + "'";
        if (Row && sqlite3_value_type(Row) == SQLITE_INTEGER) at += ", row " + std::to_string(sqlite3_value_int64(Row));
        return at + ": ";
    }
};

// The column being converted on this thread (none: tx_nlegacy changes nothing).
thread_local LegacyColumn* tLegacyColumn = nullptr;

// What the message of a refused conversion ends with.
constexpr const char* kLeftAsItWas =
    " The file was left as it was: the server that wrote it still opens it. Change or delete that value there, "
    "then open the database here again.";

} // namespace

// tx_nlegacy(value, row): a numeric as an earlier server stored it (an
// integer scaled by 10^scale, its text past 64 bits, or a REAL where even
// that did not fit), as its key: the value that server showed, the stored
// number taken as the scaled integer (a REAL's exact value, rounded to a
// whole number). A value past the column's precision, which that server
// sometimes took, is kept and named in the server's log. One that no numeric
// holds (past 38 digits) fails the statement, and the conversion with it:
// left in the file it would read as no value this server has.
void FnLegacyNumeric(sqlite3_context* C, int, sqlite3_value** A) {
    if (!tLegacyColumn) return sqlite3_result_value(C, A[0]);
    LegacyColumn& col = *tLegacyColumn;
    Int128 u = 0;
    bool held = true;
    std::string shown;
    switch (sqlite3_value_type(A[0])) {
    case SQLITE_INTEGER: u = sqlite3_value_int64(A[0]); break;
    case SQLITE_FLOAT: {
        // Below 2^127 a whole double converts exactly; 1e38, the REAL of 38
        // nines, is 99999999999999997748809823456034029568, which has 38 digits.
        const double d = std::round(sqlite3_value_double(A[0]));
        held = std::isfinite(d) && std::fabs(d) < 0x1p127;
        if (held) u = static_cast<Int128>(d);
        char text[40];
        shown.assign(text, std::to_chars(text, text + sizeof text, sqlite3_value_double(A[0])).ptr);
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
        if (!col.Log) return sqlite3_result_value(C, A[0]);
        col.Refused = col.Where(A[1]) + "the stored value " + shown + " (in units of 10^-" + std::to_string(col.Scale) +
                      ") has more than 38 digits, which no numeric holds; the database was not converted.";
        return sqlite3_result_error(C, "a value no numeric holds", -1);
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

// The text of a stored value of an index's key: a numeric's key as its value.
std::string KeyPartText(sqlite3_value* V) {
    if (sqlite3_value_type(V) == SQLITE_NULL) return "NULL";
    if (sqlite3_value_type(V) == SQLITE_BLOB) {
        Numeric n;
        int scale = 0;
        if (ReadNumericKey(static_cast<const unsigned char*>(sqlite3_value_blob(V)), sqlite3_value_bytes(V), n.Unscaled,
                           scale)) {
            n.Scale = static_cast<uint8_t>(scale);
            return NumericToText(n);
        }
    }
    const unsigned char* p = sqlite3_value_text(V);
    return p ? reinterpret_cast<const char*>(p) : "";
}

// Why converting column Col of table T (Col's LegacyColumn on this thread)
// broke a unique index: the index, the key two rows come to share and those
// rows, as a sentence; empty when no unique index over Col shows it.
std::string UniqueCollision(sqlite3* Db, const std::string& Schema, const TableInfo& T, size_t Col) {
    const std::string q = QuoteName(Schema) + ".";
    const std::string row = RowName(T);
    std::vector<std::pair<std::string, bool>> indexes;   // name, unique
    {
        SqlStmt st(Db, "PRAGMA " + q + "index_list(" + QuoteString(T.Name) + ")");
        while (st.Step()) indexes.emplace_back(st.ColText(1), st.ColInt(2) != 0);
    }
    for (const auto& [index, unique] : indexes) {
        if (!unique) continue;
        std::vector<std::string> cols;
        bool over = false;
        {
            SqlStmt st(Db, "PRAGMA " + q + "index_info(" + QuoteString(index) + ")");
            while (st.Step()) {
                cols.push_back(st.ColText(2));
                over = over || EqualNoCase(cols.back(), T.Cols[Col].Name);
            }
        }
        if (!over || cols.empty()) continue;
        std::string keys, present;
        for (const std::string& c : cols) {
            const std::string e = EqualNoCase(c, T.Cols[Col].Name)
                                      ? "tx_nlegacy(" + QuoteName(c) + ", NULL)"
                                      : QuoteName(c);
            keys += (keys.empty() ? "" : ", ") + e;
            present += (present.empty() ? "" : " AND ") + QuoteName(c) + " IS NOT NULL";
        }
        SqlStmt st(Db, "SELECT " + (row.empty() ? std::string("''") : "group_concat(" + row + ", ', ')") + ", " + keys +
                           " FROM " + q + QuoteName(T.Name) + " WHERE " + present + " GROUP BY " + keys +
                           " HAVING count(*) > 1 LIMIT 1");
        if (!st.Step()) continue;
        std::string key;
        for (size_t k = 0; k < cols.size(); ++k)
            key += (k ? ", " : "") + KeyPartText(sqlite3_column_value(st.P, static_cast<int>(k) + 1));
        // the server's indexes are SQLite's "table$index"
        const size_t dollar = index.find('$');
        const std::string name = dollar == std::string::npos ? index : index.substr(dollar + 1);
        std::string rows = st.ColText(0);
        return "unique index '" + name + "' of table '" + T.Name + "' holds the key (" + key +
               ") twice: column '" + T.Cols[Col].Name +
               "' keeps one value there in two forms that an earlier server stored, which are one value now" +
               (rows.empty() ? std::string() : " (rows " + rows + ")") + "; the database was not converted.";
    }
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
    std::string refused;   // the line of the log, and the message, of a refused conversion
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
        // and REALs past that; versions 1 and 2 converted the first two only
        const std::string kinds = from == 0 ? "IN ('integer', 'text', 'real')" : "= 'real'";
        int64_t converted = 0;
        for (const std::string& name : tables) {
            TableInfo t;
            if (!LoadTable(Db, Schema, name, t)) continue;
            const std::string row = RowName(t);
            for (size_t i = 0; i < t.Cols.size() && refused.empty(); ++i) {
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
                const std::string update = "UPDATE " + q + QuoteName(name) + " SET " + c + " = tx_nlegacy(" + c + ", " +
                                           (row.empty() ? std::string("NULL") : row) + ") WHERE typeof(" + c + ") " +
                                           kinds;
                const int rc = sqlite3_exec(Db, update.c_str(), nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK) {
                    const int ext = sqlite3_extended_errcode(Db);
                    if (!col.Refused.empty()) {
                        refused = col.Refused;
                    } else if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
                        LegacyColumn look = col;   // looks only: names nothing, refuses nothing
                        look.Log = nullptr;
                        tLegacyColumn = &look;
                        std::string why = UniqueCollision(Db, Schema, t, i);
                        if (why.empty())
                            why = "converting table '" + name + "', column '" + col.Column +
                                  "' gave two rows one key of a unique index; the database was not converted.";
                        refused = "Database '" + Schema + "': " + why;
                    } else {
                        tLegacyColumn = nullptr;
                        RaiseStorage(Db, rc, Schema);
                    }
                }
                tLegacyColumn = nullptr;
                converted += col.Converted;
                if (col.Unnamed > 0)
                    log.push_back("Database '" + Schema + "', table '" + name + "', column '" + col.Column + "': " +
                                  std::to_string(col.Unnamed) + " more values like those above.");
            }
            if (!refused.empty()) break;
        }
        if (refused.empty()) {
            ExecSql(Db, "PRAGMA " + q + "user_version = " + std::to_string(kStorageVersion), Schema);
            ExecSql(Db, "COMMIT", Schema);
            if (converted > 0 || !log.empty())
                log.insert(log.begin(), "Database '" + Schema + "': " + std::to_string(converted) +
                                            " numeric values stored by an earlier server were brought over to this "
                                            "server's form.");
        }
    } catch (...) {
        tLegacyColumn = nullptr;
        RollbackAfterFailure(Db);
        throw;
    }
    if (!refused.empty()) {
        RollbackAfterFailure(Db);
        refused += kLeftAsItWas;
        AppendServerLog(Db, Schema, {refused});
        Raise(926, 14, "Database '" + Schema + "' cannot be opened by this server. " + refused);
    }
    AppendServerLog(Db, Schema, log);
}

int TableInfo::Find(std::string_view N) const {
    for (size_t i = 0; i < Cols.size(); ++i)
        if (EqualNoCase(Cols[i].Name, N)) return static_cast<int>(i);
    return -1;
}

} // namespace srv
