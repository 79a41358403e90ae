// server/storage.cpp — how typed values are kept in SQLite and read back.
#include "server/internal.h"

#include "server/catalog.h"

#include <cstring>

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

constexpr uint64_t kTens[19] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
                                100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL,
                                10000000000000ULL, 100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                100000000000000000ULL, 1000000000000000000ULL};

} // namespace

void ReadNumeric(sqlite3_value* Stored, const SType& T, Numeric& Out) {
    Out.Precision = static_cast<uint8_t>(T.Prec > 0 ? T.Prec : 18);
    Out.Scale = static_cast<uint8_t>(T.Scale);
    Int128 u = 0;
    int scale = T.Scale;
    switch (sqlite3_value_type(Stored)) {
    case SQLITE_BLOB: {
        const auto* key = static_cast<const unsigned char*>(sqlite3_value_blob(Stored));
        const int len = sqlite3_value_bytes(Stored);
        if (int64_t small = 0; ReadShortNumericKey(key, len, small, scale) && scale <= T.Scale && T.Scale - scale <= 18) {
            // at most 18 digits brought to the column's scale: exactly what the rescaling gives
            Out.Unscaled = static_cast<Int128>(small) * static_cast<Int128>(kTens[T.Scale - scale]);
            return;
        }
        if (!ReadNumericKey(key, len, u, scale)) u = 0, scale = T.Scale;
        break;
    }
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
            if (T.Prec <= 0 || T.Prec >= MaxNumericPrecision) return true;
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

void UpgradeNumericStorage(sqlite3* Db, const std::string& Schema) {
    const std::string q = QuoteName(Schema) + ".";
    {
        SqlStmt v(Db, "PRAGMA " + q + "user_version");
        if (v.Step() && v.ColInt(0) >= kStorageVersion) return;
    }
    std::vector<std::string> tables;
    {
        SqlStmt st(Db, "SELECT name FROM " + q + "sysobjects WHERE type = 'U'");
        while (st.Step()) tables.push_back(st.ColText(0));
    }
    ExecSql(Db, "BEGIN IMMEDIATE", Schema);
    try {
        for (const std::string& name : tables) {
            TableInfo t;
            if (!LoadTable(Db, Schema, name, t)) continue;
            for (size_t i = 0; i < t.Cols.size(); ++i) {
                if (t.Types[i].S() != Store::Dec || t.Cols[i].Identity) continue;
                // scaled integers, and the text of those past 64 bits
                const std::string c = QuoteName(t.Cols[i].Name);
                ExecSql(Db, "UPDATE " + q + QuoteName(name) + " SET " + c + " = tx_nkey(" + c + ", " +
                                std::to_string(t.Types[i].Scale) + ") WHERE typeof(" + c + ") IN ('integer', 'text')",
                        Schema);
            }
        }
        ExecSql(Db, "PRAGMA " + q + "user_version = " + std::to_string(kStorageVersion), Schema);
        ExecSql(Db, "COMMIT", Schema);
    } catch (...) {
        RollbackAfterFailure(Db);
        throw;
    }
}

int TableInfo::Find(std::string_view N) const {
    for (size_t i = 0; i < Cols.size(); ++i)
        if (EqualNoCase(Cols[i].Name, N)) return static_cast<int>(i);
    return -1;
}

} // namespace srv
