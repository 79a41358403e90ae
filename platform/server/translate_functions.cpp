// server/translate_functions.cpp — aggregates and the built-in functions,
// looked up in one sorted table of name, argument counts and translation.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "server/translate_internal.h"

namespace srv::tsql {

// The type of a sum of values of type a: int for the integers smaller than
// bigint, money for smallmoney, numeric(38, s) for numerics.
SType Tr::SumType(const SType& a) {
    if (a.S() == Store::Int) return TypeOf(a.T == DataType::BigInt ? DataType::BigInt : DataType::Int);
    if (a.T == DataType::Money4) return TypeOf(DataType::Money);
    SType t = a;
    if (a.S() == Store::Dec) t.Prec = MaxNumericPrecision;
    return t;
}

Expr Tr::Aggregate(const std::string& fn) {
    ExpectOp("(");
    Expr e;
    e.Agg = true;
    ++AggCalls;
    if (fn == "count" && AcceptOp("*")) {
        ExpectOp(")");
        e.Sql = "count(*)";
        e.T = TypeOf(DataType::Int);
        return e;
    }
    bool distinct = AcceptKw("DISTINCT");
    AcceptKw("ALL");
    Expr a = Expression();
    ExpectOp(")");
    if (a.Agg) Raise(130, 16, "Cannot perform an aggregate function on an expression containing an aggregate or a subquery.", Line());
    std::string d = distinct ? "DISTINCT " : "";
    if (fn == "count") {
        e.Sql = "count(" + d + a.Sql + ")";
        e.T = TypeOf(DataType::Int);
    } else if (fn == "sum") {
        e.Sql = "sum(" + d + a.Sql + ")";
        e.T = SumType(a.T);
        if (e.T.T == DataType::Int) e.Sql = "tx_ichk(" + e.Sql + ", 32)";   // SQLite adds in 64 bits
        // the sum adds at the scale its values' keys carry (1.5 of a numeric(38,30) at 1): it must
        // still fit numeric(38, s) at its column's scale, or it is 3606 (adding zero there checks it)
        if (a.T.S() == Store::Dec)
            e.Sql = "tx_nop('+', tx_nsumof(tx_nsums(" + d + a.Sql + ")), X'80', " + std::to_string(MaxNumericPrecision) + ", " +
                    std::to_string(e.T.Scale) + ")";
    } else if (fn == "avg") {
        e.T = a.T;
        if (a.T.S() == Store::Dec) {
            // the same aggregate as sum's, so that both together read each value once
            e.Sql = "tx_navgof(tx_nsums(" + d + a.Sql + "), " + std::to_string(a.T.Scale) + ")";
        } else if (a.T.S() == Store::Int) {
            e.Sql = "CAST(avg(" + d + a.Sql + ") AS INTEGER)";
            e.T = TypeOf(a.T.T == DataType::BigInt ? DataType::BigInt : DataType::Int);
        } else if (a.T.S() == Store::Scaled) {
            e.Sql = "tx_mavg(" + d + a.Sql + ")";
        } else {
            e.Sql = "avg(" + d + a.Sql + ")";
            e.T = TypeOf(DataType::Float);
        }
    } else if (a.T.S() == Store::Dec && (fn == "min" || fn == "max")) {
        // SQLite's own would copy a new best key into a new allocation at
        // each row that gives one; SelectCore puts it back where it is the
        // only aggregate, for SQLite to read it from an index's end
        e.Sql = "tx_n" + fn + "(" + d + a.Sql + ")";
        e.T = a.T;
        NumericMinMax = e.Sql;
    } else {
        e.Sql = fn + "(" + d + a.Sql + ")";
        e.T = a.T;
    }
    return e;
}

std::string Tr::DatePartName() {
    if (AtEnd() || (T[I].Kind != Tk::Ident && T[I].Kind != Tk::String)) Syntax();
    std::string p = Lower(T[I++].Text);
    static const std::pair<const char*, const char*> k[] = {
        {"year", "yy"}, {"yyyy", "yy"}, {"quarter", "qq"}, {"q", "qq"}, {"month", "mm"}, {"m", "mm"},
        {"dayofyear", "dy"}, {"y", "dy"}, {"day", "dd"}, {"d", "dd"}, {"week", "wk"}, {"ww", "wk"},
        {"weekday", "dw"}, {"hour", "hh"}, {"minute", "mi"}, {"n", "mi"}, {"second", "ss"}, {"s", "ss"},
        {"millisecond", "ms"}, {"calweekofyear", "cwk"}};
    for (auto& [a, b] : k)
        if (p == a) return b;
    return p;
}

namespace {

// One call of a built-in function: its name in lower case, where it stands,
// and its arguments once the caller has read them.
struct Call {
    std::string Name;
    int Line;
    std::vector<Expr> A;
    bool Agg = false;
};

using Translation = Expr (*)(Tr& t, Call& c);

constexpr int kOwnArgs = -1;           // the translation reads its own bracketed arguments
constexpr int kAnyCount = 1 << 30;     // no limit on the number of arguments

struct BuiltIn {
    std::string_view Name;
    int Min, Max;                      // the arguments it takes; Min kOwnArgs: read by Run
    Translation Run;
};

SType Name30() { return TypeOf(DataType::VarChar, 30); }
SType Text255() { return TypeOf(DataType::VarChar, 255); }
std::string DbNameBind(Tr& t) { return t.BindVar("@@db_name", Name30()); }

Expr Aggregate(Tr& t, Call& c) { return t.Aggregate(c.Name); }

Expr Convert(Tr& t, Call&) {
    t.ExpectOp("(");
    SType to = t.ParseType();
    t.ExpectOp(",");
    Expr v = t.Expression();
    int style = -1;
    if (t.AcceptOp(",")) {
        if (t.AtEnd() || t.T[t.I].Kind != Tk::Number || SmallNumber(t.T[t.I].Text) < 0) t.Syntax();
        style = SmallNumber(t.T[t.I++].Text);
    }
    t.ExpectOp(")");
    if (IsCharType(to.T) && to.Len == 1 && !t.Explicit1) to.Len = 30;
    Expr e;
    e.Agg = v.Agg;
    e.T = to;
    // a narrower integer, money to smallmoney or a real goes through the checked conversion
    bool narrowing = (to.S() == Store::Int && v.T.S() == Store::Int && FixedLength(v.T.T) > FixedLength(to.T)) ||
                     (to.T == DataType::Money4 && v.T.T == DataType::Money) ||
                     (to.T == DataType::Real && v.T.T != DataType::Real);
    if (v.T.S() == to.S() && to.S() != Store::Text && to.S() != Store::Ticks && to.S() != Store::Dec && !narrowing)
        e.Sql = t.Coerce(v, to);
    else if (to.S() == Store::Text && v.T.S() == Store::Text) e.Sql = "substr(" + v.Sql + ", 1, " + std::to_string(to.Len) + ")";
    else if (to.S() == Store::Text && v.T.S() == Store::Int) e.Sql = "CAST(" + v.Sql + " AS TEXT)";
    else if (to.S() == Store::Text && v.T.S() == Store::Blob) e.Sql = "CAST(" + v.Sql + " AS TEXT)";
    else if (to.S() == Store::Blob && v.T.S() == Store::Text) e.Sql = "CAST(" + v.Sql + " AS BLOB)";
    else e.Sql = t.Conv(v, to, style);
    if (to.S() == Store::Text && v.T.S() != Store::Text && to.T != DataType::Text)
        e.Sql = "substr(" + e.Sql + ", 1, " + std::to_string(to.Len) + ")";
    return e;
}

// datepart, datename, dateadd and datediff: a date part name, then one
// expression (two for dateadd and datediff).
Expr DateFunction(Tr& t, Call& c) {
    const std::string& fn = c.Name;
    t.ExpectOp("(");
    std::string part = t.DatePartName();
    t.ExpectOp(",");
    Expr a = t.Expression();
    Expr b;
    if (fn == "dateadd" || fn == "datediff") {
        t.ExpectOp(",");
        b = t.Expression();
    }
    t.ExpectOp(")");
    auto dt = [&](const Expr& x) { return x.T.S() == Store::Ticks ? x.Sql : t.Coerce(x, TypeOf(DataType::DateTime)); };
    if (fn == "datepart") return t.Fn("tx_datepart('" + part + "', " + dt(a) + ")", TypeOf(DataType::Int));
    if (fn == "datename") return t.Fn("tx_datename('" + part + "', " + dt(a) + ")", Name30());
    if (fn == "dateadd")
        return t.Fn("tx_dateadd('" + part + "', " + a.Sql + ", " + dt(b) + ", " + (b.T.T == DataType::DateTime4 ? "1" : "0") + ")",
                    b.T.S() == Store::Ticks ? b.T : TypeOf(DataType::DateTime));
    return t.Fn("tx_datediff('" + part + "', " + dt(a) + ", " + dt(b) + ")", TypeOf(DataType::Int));
}

Expr GetDate(Tr& t, Call&) { return t.Fn("tx_getdate()", TypeOf(DataType::DateTime)); }

Expr DbName(Tr& t, Call& c) {
    if (c.A.empty()) return t.Fn(DbNameBind(t), Name30());
    return t.Fn("tx_db_name(" + c.A[0].Sql + ")", Name30());
}

Expr DbId(Tr& t, Call& c) {
    return t.Fn(c.A.empty() ? "tx_db_id(" + DbNameBind(t) + ")" : "tx_db_id(" + c.A[0].Sql + ")", TypeOf(DataType::Int));
}

Expr UserName(Tr& t, Call& c) {
    return t.Fn(t.BindVar(c.Name == "user_name" ? "@@user_name" : "@@suser_name", Name30()), Name30());
}

Expr UserId(Tr& t, Call& c) {
    return t.Fn(std::to_string(c.Name == "user_id" ? t.S.Uid : t.S.Suid), TypeOf(DataType::Int));
}

// host_name and app_name: the session's own, bound as @@host_name, @@app_name
Expr SessionName(Tr& t, Call& c) { return t.Fn(t.BindVar("@@" + c.Name, Name30()), Name30(), c.Agg); }

Expr Coalesce(Tr& t, Call& c) {
    auto& a = c.A;
    // the widest of the arguments' types, as a UNION's column
    SType ty = Null();
    for (const Expr& e : a) ty = Tr::UnionType(ty, e.T);
    std::string sql = "coalesce(";
    for (size_t i = 0; i < a.size(); ++i) sql += (i ? ", " : "") + t.AsResultType(a[i], ty);
    return t.Fn(sql + ")", ty, c.Agg);
}

// NULL when the two compare equal, else the first in its own type: where the
// comparison brings it to another form (a key, money's integers, a float),
// that form is only compared, never returned
Expr NullIf(Tr& t, Call& c) {
    auto [x, y] = t.Common(c.A[0], c.A[1]);
    if (x == c.A[0].Sql) return t.Fn("nullif(" + x + ", " + y + ")", c.A[0].T, c.Agg);
    return t.Fn("CASE WHEN " + x + " = " + y + " THEN NULL ELSE " + c.A[0].Sql + " END", c.A[0].T, c.Agg);
}

Expr DataLength(Tr& t, Call& c) {
    const Expr& a = c.A[0];
    int32_t fixed = FixedLength(a.T.T);
    if (a.T.S() == Store::Dec) return t.Fn("tx_nlength(" + a.Sql + ")", TypeOf(DataType::Int), c.Agg);
    if (fixed > 0 && !IsNumericType(a.T.T))
        return t.Fn("CASE WHEN " + a.Sql + " IS NULL THEN NULL ELSE " + std::to_string(fixed) + " END", TypeOf(DataType::Int),
                    c.Agg);
    return t.Fn("tx_datalength(" + a.Sql + ")", TypeOf(DataType::Int), c.Agg);
}

Expr CharLength(Tr& t, Call& c) {
    const Expr& a = c.A[0];
    return t.Fn("tx_datalength(" +
                    (a.T.S() == Store::Text || a.T.S() == Store::Blob ? a.Sql : t.Conv(a, TypeOf(DataType::VarChar))) + ")",
                TypeOf(DataType::Int), c.Agg);
}

Expr Substring(Tr& t, Call& c) {
    return t.Fn("substr(" + c.A[0].Sql + ", " + c.A[1].Sql + ", " + c.A[2].Sql + ")", c.A[0].T, c.Agg);
}

// upper, lower, ltrim, rtrim, trim and reverse: text in, text of its type out
Expr TextToText(Tr& t, Call& c) {
    std::string f = c.Name == "reverse" ? "tx_reverse" : c.Name;
    SType ty = c.A[0].T.S() == Store::Text ? c.A[0].T : TypeOf(DataType::VarChar);
    return t.Fn(f + "(" + t.Coerce(c.A[0], ty) + ")", ty, c.Agg);
}

Expr Left(Tr& t, Call& c) { return t.Fn("substr(" + c.A[0].Sql + ", 1, " + c.A[1].Sql + ")", c.A[0].T, c.Agg); }
Expr Right(Tr& t, Call& c) { return t.Fn("tx_right(" + c.A[0].Sql + ", " + c.A[1].Sql + ")", c.A[0].T, c.Agg); }

Expr CharIndex(Tr& t, Call& c) {
    return t.Fn("tx_charindex(" + c.A[1].Sql + ", " + c.A[0].Sql + ")", TypeOf(DataType::Int), c.Agg);
}

Expr PatIndex(Tr& t, Call& c) {
    return t.Fn("tx_patindex(" + c.A[0].Sql + ", " + c.A[1].Sql + ")", TypeOf(DataType::Int), c.Agg);
}

Expr Replicate(Tr& t, Call& c) { return t.Fn("tx_replicate(" + c.A[0].Sql + ", " + c.A[1].Sql + ")", Text255(), c.Agg); }
Expr Space(Tr& t, Call& c) { return t.Fn("tx_replicate(' ', " + c.A[0].Sql + ")", Text255(), c.Agg); }

Expr Replace(Tr& t, Call& c) {
    return t.Fn("tx_replace(" + c.A[0].Sql + ", " + c.A[1].Sql + ", " + c.A[2].Sql + ")", Text255(), c.Agg);
}

Expr Str(Tr& t, Call& c) {
    std::string len = c.A.size() > 1 ? c.A[1].Sql : "10", dec = c.A.size() > 2 ? c.A[2].Sql : "0";
    return t.Fn("tx_str(" + t.ToReal(c.A[0]) + ", " + len + ", " + dec + ")", Text255(), c.Agg);
}

Expr Ascii(Tr& t, Call& c) { return t.Fn("tx_ascii(" + c.A[0].Sql + ")", TypeOf(DataType::Int), c.Agg); }
Expr Char(Tr& t, Call& c) { return t.Fn("tx_char(" + c.A[0].Sql + ")", TypeOf(DataType::VarChar, 1), c.Agg); }
Expr Abs(Tr& t, Call& c) {
    const Expr& a = c.A[0];
    if (a.T.S() == Store::Dec) return t.Fn("tx_nabs(" + a.Sql + ")", a.T, c.Agg);
    // the lowest int, smallint or smallmoney has no opposite in its type (SQLite's
    // abs refuses the lowest bigint and money itself)
    const std::string bits = a.T.S() == Store::Int || a.T.S() == Store::Scaled ? Tr::RangeBits(a.T) : "";
    if (bits == "32" || bits == "16") return t.Fn("tx_abs" + bits + "(" + a.Sql + ")", a.T, c.Agg);
    return t.Fn("abs(" + a.Sql + ")", a.T, c.Agg);
}
Expr Sign(Tr& t, Call& c) {
    return t.Fn((c.A[0].T.S() == Store::Dec ? "tx_nsign(" : "sign(") + c.A[0].Sql + ")", TypeOf(DataType::Int), c.Agg);
}

Expr Round(Tr& t, Call& c) {
    const Expr& a = c.A[0];
    std::string n = c.A.size() > 1 ? c.A[1].Sql : "0";
    if (a.T.S() == Store::Dec) {
        // the scale stays; one digit more, for a carry out of the top digit
        SType rt = TypeOf(a.T.T, 35, std::min(MaxNumericPrecision, a.T.Prec + 1), a.T.Scale);
        return t.Fn("tx_nround(" + a.Sql + ", " + std::to_string(a.T.Scale) + ", " + n + ", " + std::to_string(rt.Prec) + ")",
                    rt, c.Agg);
    }
    // rounded up past the type's range: 3606
    if (a.T.S() == Store::Scaled)
        return t.Fn("tx_ichk(tx_round_scaled(" + a.Sql + ", " + std::to_string(a.T.ScaleOf()) + ", " + n + "), " +
                        Tr::RangeBits(a.T) + ")",
                    a.T, c.Agg);
    if (a.T.S() == Store::Int)
        return t.Fn("tx_ichk(tx_round_scaled(" + a.Sql + ", 0, " + n + "), " + Tr::RangeBits(a.T) + ")", a.T, c.Agg);
    return t.Fn("tx_round_real(" + a.Sql + ", " + n + ")", TypeOf(DataType::Float), c.Agg);
}

// floor, ceiling and ceil: an integer stays as it is
Expr FloorCeiling(Tr& t, Call& c) {
    const Expr& a = c.A[0];
    std::string f = c.Name == "floor" ? "tx_floor" : "tx_ceiling";
    if (a.T.S() == Store::Int) return t.Fn(a.Sql, a.T, c.Agg);
    if (a.T.S() == Store::Scaled || a.T.S() == Store::Dec) {
        // exact: the whole digits and one more for a carry
        int p, s;
        t.ExactType(a.T, p, s);
        p = std::clamp(p - s + 1, 1, MaxNumericPrecision);
        return t.Fn("tx_nfloor(" + t.ToKey(a) + ", " + (c.Name == "floor" ? "0" : "1") + ", " + std::to_string(p) + ")",
                    TypeOf(DataType::Numeric, 35, p, 0), c.Agg);
    }
    return t.Fn(f + "(" + a.Sql + ")", TypeOf(DataType::Float), c.Agg);
}

// power, sqrt, exp, log, log10, sin, cos, tan, pi, rand: floats through tx_math
Expr Math(Tr& t, Call& c) {
    std::string sql = "tx_math('" + c.Name + "'";
    for (auto& x : c.A) sql += ", " + t.ToReal(x);
    return t.Fn(sql + ")", TypeOf(DataType::Float), c.Agg);
}

Expr ObjectId(Tr& t, Call& c) {
    return t.Fn("tx_object_id(" + c.A[0].Sql + ", " + DbNameBind(t) + ")", TypeOf(DataType::Int), c.Agg);
}

Expr ObjectName(Tr& t, Call& c) { return t.Fn("tx_object_name(" + c.A[0].Sql + ", " + DbNameBind(t) + ")", Text255(), c.Agg); }

Expr IndexCol(Tr& t, Call& c) {
    return t.Fn("tx_index_col(" + c.A[0].Sql + ", " + c.A[1].Sql + ", " + c.A[2].Sql + ", " + DbNameBind(t) + ")", Text255(),
                c.Agg);
}

Expr ColName(Tr& t, Call& c) {
    return t.Fn("tx_col_name(" + c.A[0].Sql + ", " + c.A[1].Sql + ", " + DbNameBind(t) + ")", Text255(), c.Agg);
}

Expr NewId(Tr& t, Call& c) { return t.Fn("lower(hex(randomblob(16)))", TypeOf(DataType::VarChar, 32), c.Agg); }

// Sorted by name for the binary search in Tr::Function.
constexpr BuiltIn kBuiltIns[] = {
    {"abs", 1, 1, Abs},
    {"app_name", 0, kAnyCount, SessionName},
    {"ascii", 1, 1, Ascii},
    {"avg", kOwnArgs, 0, Aggregate},
    {"ceil", 1, 1, FloorCeiling},
    {"ceiling", 1, 1, FloorCeiling},
    {"char", 1, 1, Char},
    {"char_length", 1, 1, CharLength},
    {"charindex", 2, 3, CharIndex},
    {"coalesce", 2, 64, Coalesce},
    {"col_name", 2, 2, ColName},
    {"convert", kOwnArgs, 0, Convert},
    {"cos", 0, kAnyCount, Math},
    {"count", kOwnArgs, 0, Aggregate},
    {"current_timestamp", 0, kAnyCount, GetDate},
    {"datalength", 1, 1, DataLength},
    {"dateadd", kOwnArgs, 0, DateFunction},
    {"datediff", kOwnArgs, 0, DateFunction},
    {"datename", kOwnArgs, 0, DateFunction},
    {"datepart", kOwnArgs, 0, DateFunction},
    {"db_id", 0, kAnyCount, DbId},
    {"db_name", 0, kAnyCount, DbName},
    {"exp", 0, kAnyCount, Math},
    {"floor", 1, 1, FloorCeiling},
    {"getdate", 0, kAnyCount, GetDate},
    {"host_name", 0, kAnyCount, SessionName},
    {"index_col", 3, 4, IndexCol},
    {"isnull", 2, 64, Coalesce},
    {"left", 2, 2, Left},
    {"len", 1, 1, CharLength},
    {"length", 1, 1, CharLength},
    {"log", 0, kAnyCount, Math},
    {"log10", 0, kAnyCount, Math},
    {"lower", 1, 1, TextToText},
    {"ltrim", 1, 1, TextToText},
    {"max", kOwnArgs, 0, Aggregate},
    {"min", kOwnArgs, 0, Aggregate},
    {"newid", 0, kAnyCount, NewId},
    {"nullif", 2, 2, NullIf},
    {"object_id", 1, 1, ObjectId},
    {"object_name", 1, 2, ObjectName},
    {"patindex", 2, 2, PatIndex},
    {"pi", 0, kAnyCount, Math},
    {"power", 0, kAnyCount, Math},
    {"rand", 0, kAnyCount, Math},
    {"replace", 3, 3, Replace},
    {"replicate", 2, 2, Replicate},
    {"reverse", 1, 1, TextToText},
    {"right", 2, 2, Right},
    {"round", 1, 2, Round},
    {"rtrim", 1, 1, TextToText},
    {"sign", 1, 1, Sign},
    {"sin", 0, kAnyCount, Math},
    {"space", 1, 1, Space},
    {"sqrt", 0, kAnyCount, Math},
    {"str", 1, 3, Str},
    {"str_replace", 3, 3, Replace},
    {"substring", 3, 3, Substring},
    {"sum", kOwnArgs, 0, Aggregate},
    {"suser_id", 0, kAnyCount, UserId},
    {"suser_name", 0, kAnyCount, UserName},
    {"tan", 0, kAnyCount, Math},
    {"trim", 1, 1, TextToText},
    {"upper", 1, 1, TextToText},
    {"user_id", 0, kAnyCount, UserId},
    {"user_name", 0, kAnyCount, UserName},
};

constexpr bool NamesSorted() {
    for (size_t k = 1; k < std::size(kBuiltIns); ++k)
        if (!(kBuiltIns[k - 1].Name < kBuiltIns[k].Name)) return false;
    return true;
}
static_assert(NamesSorted(), "kBuiltIns must stay sorted by name for the binary search");

} // namespace

Expr Tr::Function() {
    Call c{Lower(T[I].Text), T[I].Line, {}, false};
    ++I;
    const BuiltIn* end = std::end(kBuiltIns);
    const BuiltIn* f = std::lower_bound(std::begin(kBuiltIns), end, std::string_view(c.Name),
                                        [](const BuiltIn& b, std::string_view n) { return b.Name < n; });
    if (f != end && f->Name != c.Name) f = end;
    if (f != end && f->Min == kOwnArgs) return f->Run(*this, c);
    c.A = Args();
    c.Agg = AnyAgg(c.A);
    if (f == end)
        Raise(14216, 16, "Function '" + c.Name + "' not found. If this is a SQLJ function or SQL function, use sp_help to check whether the object exists (sp_help may produce lots of output).", c.Line);
    if (c.A.size() < static_cast<size_t>(f->Min) || c.A.size() > static_cast<size_t>(f->Max))
        Raise(174, 15, "The function '" + c.Name + "' requires " + std::to_string(f->Min) + " arguments.", c.Line);
    return f->Run(*this, c);
}

} // namespace srv::tsql
