// server/translate_expr.cpp — expressions: operators, predicates, CASE, column references, and the
// coercions that bring money, numeric and datetime storages together.
#include "server/translate_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace srv::tsql {

std::string Tr::ToReal(const Expr& e) {
    if (e.T.S() == Store::Scaled) return "(" + e.Sql + " / " + I128(P10(e.T.ScaleOf())) + ".0)";
    if (e.T.S() == Store::Dec) {
        if (e.Lit && !e.LitVal.IsNull) {
            Value f;
            if (ConvertLiteral(e, TypeSpec{DataType::Float}, f) != ConvError::None)
                f.SetFloat(DataType::Float, NumericToDouble(e.LitVal.Num.Unscaled, e.LitVal.Num.Scale));
            return LiteralSql(f, TypeOf(DataType::Float));
        }
        return "tx_nreal(" + e.Sql + ")";
    }
    return e.Sql;
}

std::string Tr::KeyLiteral(const Numeric& n) {
    unsigned char key[MaxNumericKey];
    int len = NumericKey(n.Unscaled, n.Scale, key);
    return "X'" + BinaryToHex(std::string_view(reinterpret_cast<const char*>(key), static_cast<size_t>(len))) + "'";
}

// precision and scale of an exact expression's type as numeric arithmetic takes it
void Tr::ExactType(const SType& t, int& p, int& s) { ExactTypeOf(t.T, t.Prec, t.Scale, p, s); }

// an expression as a numeric key (SQL of a blob)
// e as a key to compare with: a numeric literal past 38 digits as the key of
// its every digit (a comparison rounds nothing), anything else as ToKey.
std::string Tr::ExactKey(const Expr& e) {
    if (!e.Lit || e.LongText.empty()) return ToKey(e);
    std::string key;
    if (NumberTextKey(e.LongText, key) != ConvError::None || key.empty()) return ToKey(e);
    return "X'" + BinaryToHex(key) + "'";
}

// A literal as a value of type `to`. A numeric literal past 38 digits is
// converted from its digits as written, so rounded once, to the target (an
// integer takes its whole part, as a numeric's conversion truncates).
ConvError Tr::ConvertLiteral(const Expr& e, const TypeSpec& to, Value& out, DateStyle style) {
    const Store st = TypeOf(to.Type).S();
    if (e.LongText.empty() || e.LitVal.IsNull ||
        !(st == Store::Int || st == Store::Scaled || st == Store::Dec || st == Store::Real))
        return ConvertValue(e.LitVal, to, out, style);
    std::string digits = e.LongText;
    if (st == Store::Int) {
        digits.resize(std::min(digits.size(), digits.find('.')));
        if (digits.empty() || digits == "-") digits = "0";
    }
    Value text;
    text.SetBytes(DataType::VarChar, digits);
    return ConvertValue(text, to, out, style);
}

std::string Tr::ToKey(const Expr& e) {
    Store a = e.T.S();
    if (a == Store::Dec || a == Store::Null) return e.Sql;
    if (e.Lit && !e.LitVal.IsNull && (a == Store::Int || a == Store::Scaled)) {
        Numeric n;
        n.Unscaled = e.LitVal.Int;
        n.Scale = static_cast<uint8_t>(a == Store::Scaled ? e.T.ScaleOf() : 0);
        return KeyLiteral(n);
    }
    if (a == Store::Int) return "tx_nkey(" + e.Sql + ", 0)";
    if (a == Store::Scaled) return "tx_nkey(" + e.Sql + ", " + std::to_string(e.T.ScaleOf()) + ")";
    int p, s;
    ExactType(e.T, p, s);
    return Conv(e, TypeOf(DataType::Numeric, 35, MaxNumericPrecision, a == Store::Real ? 16 : s));
}

// an exact expression at scale s (as integer SQL)
std::string Tr::ToScale(const Expr& e, int s) {
    int from = e.T.S() == Store::Scaled ? e.T.ScaleOf() : 0;
    if (e.Lit && !e.LitVal.IsNull) {
        Value out;
        if (ConvertValue(e.LitVal, TypeSpec{DataType::Numeric, 0, 38, s}, out) == ConvError::None)
            return I128(out.Num.Unscaled);
    }
    if (e.T.S() == Store::Real) return "CAST(round(" + e.Sql + " * " + I128(P10(s)) + ") AS INTEGER)";
    if (e.T.S() == Store::Text) return Conv(e, TypeOf(s == 4 ? DataType::Money : DataType::BigInt));
    if (s == from) return e.Sql;
    if (s > from) return "(" + e.Sql + " * " + I128(P10(s - from)) + ")";
    return "tx_rescale(" + e.Sql + ", " + std::to_string(from - s) + ")";
}

// general conversion through the server's conversion routines
std::string Tr::Conv(const Expr& e, const SType& to, int style) {
    if (e.T.S() == Store::Null) return e.Sql;
    if (e.Lit) {
        Value out;
        ConvError err = ConvertLiteral(e, TypeSpec{to.T, 0, to.Prec ? to.Prec : 38, to.Scale}, out,
                                       style == -1 ? DateStyle::Default : StyleOf(style));
        if (err != ConvError::None) ConvRaise(err, e.LitVal, to);
        return LiteralSql(out, to);
    }
    return "tx_conv(" + e.Sql + ", " + std::to_string(static_cast<int>(e.T.T)) + ", " +
           std::to_string(e.T.ScaleOf()) + ", " + std::to_string(static_cast<int>(to.T)) + ", " +
           std::to_string(to.Prec) + ", " + std::to_string(to.Scale) + ", " + std::to_string(style) + ")";
}

DateStyle Tr::StyleOf(int style) {
    if (style == 109 || style == 9) return DateStyle::Full;
    if (style == 23 || style == 121 || style == 120 || style == 140) return DateStyle::Iso;
    return DateStyle::Default;
}

void Tr::ConvRaise(ConvError err, const Value& v, const SType& to) {
    std::string text = ValueToText(v);
    if (err == ConvError::Overflow)
        Raise(247, 16, "Arithmetic overflow during implicit conversion of " + Upper(TypeName(v.Type)) + " value '" +
                           text + "' to a " + Upper(TypeName(to.T)) + " field .", Line());
    if (err == ConvError::Unsupported)
        Raise(529, 16, "Explicit conversion from datatype '" + Upper(TypeName(v.Type)) + "' to '" +
                           Upper(TypeName(to.T)) + "' is not allowed.", Line());
    Raise(249, 16, "Syntax error during explicit conversion of " + Upper(TypeName(v.Type)) + " value '" + text +
                       "' to a " + Upper(TypeName(to.T)) + " field.", Line());
}

// A double's shortest text, as SQL of a REAL.
std::string Tr::RealText(double v) {
    char buf[64];
    if (!std::isfinite(v)) {
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    }
    std::string text(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

namespace {

// Whether SQLite reads Text as the double V: asked of SQLite itself, on a
// connection of this thread's own, as its reading differs between versions
// and with the width of long double.
bool SqliteReads(const std::string& Text, double V) {
    struct Probe {
        sqlite3* Db = nullptr;
        Probe() { sqlite3_open(":memory:", &Db); }
        ~Probe() { sqlite3_close(Db); }
    };
    thread_local Probe probe;
    sqlite3_stmt* st = nullptr;
    if (!probe.Db || sqlite3_prepare_v2(probe.Db, ("SELECT " + Text).c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bool same = false;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_FLOAT) {
        const double read = sqlite3_column_double(st, 0);
        same = std::memcmp(&V, &read, sizeof V) == 0;
    }
    sqlite3_finalize(st);
    return same;
}

} // namespace

// A double as SQL that SQLite reads as that very double: its shortest text
// where SQLite reads that exactly (most values; a column's DEFAULT then stays
// a plain constant, which SQLite's ALTER TABLE asks of a table with rows).
// SQLite's reading of decimals is not exact (digits scaled by a power of ten:
// near the ends of the range one unit in the last place off); but it reads a
// whole number of fewer than 19 digits exactly, and dividing or multiplying
// by a power of two is exact while the result is a double: so any other value
// is written as its binary digits, a whole number, times or over powers of two.
std::string Tr::RealSql(double v) {
    std::string text = RealText(v);
    if (!std::isfinite(v) || v == 0 || SqliteReads(text, v)) return text;
    int exp = 0;
    const double frac = std::frexp(std::fabs(v), &exp);   // v = frac * 2^exp, frac in [0.5, 1)
    auto m = static_cast<int64_t>(std::ldexp(frac, 53));   // exact: 53 bits
    exp -= 53;
    while ((m & 1) == 0) m >>= 1, ++exp;
    std::string s = (v < 0 ? "(-" : "(") + std::to_string(m) + ".0";
    // 2^62 at a time, then the rest
    for (int left = exp > 0 ? exp : -exp; left > 0; left -= 62)
        s += (exp > 0 ? " * " : " / ") + std::to_string(int64_t{1} << std::min(left, 62));
    return s + ")";
}

std::string Tr::LiteralSql(const Value& v, const SType& to) {
    if (v.IsNull) return "NULL";
    switch (to.S()) {
    case Store::Int: return std::to_string(v.Int);
    case Store::Real: return RealSql(v.Float);
    case Store::Scaled: return std::to_string(v.Int);
    case Store::Dec: return KeyLiteral(v.Num);
    case Store::Ticks:
        return std::to_string(DateTimeToTicks(v.Type == DataType::DateTime4 ? SmallToDateTime(v.Sdt) : v.Dt));
    case Store::Text: return QuoteString(v.Bytes);
    case Store::Blob: return "X'" + BinaryToHex(v.Bytes) + "'";
    case Store::Null: return "NULL";
    }
    return "NULL";
}

// converts e for storing into / comparing with a value of type `to`
// a bare "?" marker takes the type of what it is compared with or stored into
void Tr::TypeMarker(const Expr& e, const SType& t) {
    if (e.T.S() != Store::Null || e.Sql.size() < 2 || e.Sql[0] != '?') return;
    for (size_t k = 1; k < e.Sql.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(e.Sql[k]))) return;
    size_t idx = std::stoul(e.Sql.substr(1)) - 1;
    if (idx < Out->Binds.size() && Out->Binds[idx].Var.empty()) Out->Binds[idx].Type = t;
}

std::string Tr::Coerce(const Expr& e, const SType& to) {
    TypeMarker(e, to);
    Store a = e.T.S(), b = to.S();
    if (a == Store::Null || b == Store::Null) return e.Sql;
    if (a == b) {
        if (a == Store::Dec) return e.Sql;   // a key holds its value whatever the scale
        if (a == Store::Scaled && e.T.ScaleOf() != to.ScaleOf()) return ToScale(e, to.ScaleOf());
        if (a == Store::Ticks && to.T == DataType::DateTime4 && e.T.T != DataType::DateTime4 && !e.Lit)
            return "tx_conv(" + e.Sql + ", 12, 0, 13, 0, 0, -1)";
        if (e.Lit && a == Store::Ticks) return Conv(e, to);
        return e.Sql;
    }
    if (b == Store::Dec && (a == Store::Int || a == Store::Scaled)) return ToKey(e);
    if (b == Store::Scaled) {
        if (a == Store::Int || a == Store::Real) return ToScale(e, to.ScaleOf());
        return Conv(e, to);
    }
    if (b == Store::Real && (a == Store::Int || a == Store::Scaled || a == Store::Dec)) return ToReal(e);
    if (b == Store::Int && a == Store::Scaled) {
        if (e.Lit) return Conv(e, to);
        return "(" + e.Sql + " / " + I128(P10(e.T.ScaleOf())) + ")";
    }
    if (b == Store::Int && a == Store::Real) return "CAST(" + e.Sql + " AS INTEGER)";
    if (b == Store::Text && a == Store::Blob) return "CAST(" + e.Sql + " AS TEXT)";
    if (b == Store::Blob && a == Store::Text) return "CAST(" + e.Sql + " AS BLOB)";
    return Conv(e, to);
}

Expr Tr::Lit(const Value& v, const SType& t) {
    Expr e;
    e.Lit = true;
    e.LitVal = v;
    e.T = t;
    e.Sql = LiteralSql(v, t);
    return e;
}

Expr Tr::Expression() {
    Nest n(*this);
    return OrExpr();
}

// "a OR b OR c" as one flat list in one pair of brackets: SQLite's
// parser takes any length of it, and the text grows linearly
Expr Tr::OrExpr() {
    Expr l = AndExpr();
    if (!Kw("OR")) return l;
    std::string sql = "(" + std::move(l.Sql);
    bool agg = l.Agg;
    while (AcceptKw("OR")) {
        OuterInvalid = true;   // "*=" under OR cannot become a join
        Expr r = AndExpr();
        sql += " OR ";
        sql += r.Sql;
        agg = agg || r.Agg;
    }
    return Boolean(std::move(sql) + ")", agg);
}

Expr Tr::AndExpr() {
    Expr l = NotExpr();
    if (!Kw("AND")) return l;
    std::string sql = "(" + std::move(l.Sql);
    bool agg = l.Agg;
    while (AcceptKw("AND")) {
        Expr r = NotExpr();
        sql += " AND ";
        sql += r.Sql;
        agg = agg || r.Agg;
    }
    return Boolean(std::move(sql) + ")", agg);
}

Expr Tr::NotExpr() {
    if (AcceptKw("NOT")) {
        Nest n(*this);
        OuterInvalid = true;
        Expr e = NotExpr();
        return Boolean("(NOT " + e.Sql + ")", e.Agg);
    }
    return Predicate();
}

Expr Tr::Boolean(std::string sql, bool agg) {
    Expr e;
    e.Sql = std::move(sql);
    e.T = TypeOf(DataType::Bit);
    e.Agg = agg;
    return e;
}

// Brings two operands to one storage for comparison; returns the SQL of both.
std::pair<std::string, std::string> Tr::Common(const Expr& a, const Expr& b) {
    Store sa = a.T.S(), sb = b.T.S();
    TypeMarker(a, b.T);
    TypeMarker(b, a.T);
    if (sa == Store::Null || sb == Store::Null) return {a.Sql, b.Sql};
    // a literal past 38 digits is compared by its every digit
    if (((a.Lit && !a.LongText.empty()) || (b.Lit && !b.LongText.empty())) && IsExact(a.T) && IsExact(b.T))
        return {ExactKey(a), ExactKey(b)};
    if (sa == sb) {
        if (sa == Store::Scaled) {
            int s = std::max(a.T.ScaleOf(), b.T.ScaleOf());
            return {ToScale(a, s), ToScale(b, s)};
        }
        if (sa == Store::Text) {
            // trailing blanks do not count when character values compare:
            // columns hold none, a literal loses them here, and a variable, a
            // parameter or a computed value loses them in the statement
            auto trimmed = [](const Expr& e) {
                if (!e.Lit) return e.Base ? e.Sql : "rtrim(" + e.Sql + ", ' ')";
                if (e.LitVal.IsNull) return e.Sql;
                std::string v = e.LitVal.Bytes;
                while (!v.empty() && v.back() == ' ') v.pop_back();
                return QuoteString(v);
            };
            return {trimmed(a), trimmed(b)};
        }
        return {a.Sql, b.Sql};
    }
    if (sa == Store::Ticks && sb == Store::Text) return {a.Sql, Coerce(b, TypeOf(DataType::DateTime))};
    if (sb == Store::Ticks && sa == Store::Text) return {Coerce(a, TypeOf(DataType::DateTime)), b.Sql};
    if (sa == Store::Real || sb == Store::Real) return {ToReal(a), ToReal(b)};
    if ((sa == Store::Dec && IsExactNum(b.T)) || (sb == Store::Dec && IsExactNum(a.T))) {
        // a numeric literal that the other side's storage holds exactly is
        // compared there, where that side's index can serve
        const bool left = sa == Store::Dec;
        const Expr& d = left ? a : b;
        const Expr& o = left ? b : a;
        if (d.Lit && !d.LitVal.IsNull) {
            Value out;
            TypeSpec spec{o.T.S() == Store::Int ? DataType::BigInt : DataType::Money, 0, 0, 0};
            if (ConvertValue(d.LitVal, spec, out) == ConvError::None && CompareValues(out, d.LitVal) == 0) {
                std::string lit = std::to_string(out.Int);
                return left ? std::pair{lit, b.Sql} : std::pair{a.Sql, lit};
            }
        }
        return {ToKey(a), ToKey(b)};
    }
    if ((sa == Store::Dec || sa == Store::Scaled) && sb == Store::Text) return ExactAgainstText(a, b);
    if ((sb == Store::Dec || sb == Store::Scaled) && sa == Store::Text) {
        auto [n, t] = ExactAgainstText(b, a);
        return {std::move(t), std::move(n)};
    }
    if (IsExactNum(a.T) && IsExactNum(b.T)) {
        int s = std::max(sa == Store::Scaled ? a.T.ScaleOf() : 0, sb == Store::Scaled ? b.T.ScaleOf() : 0);
        return {ToScale(a, s), ToScale(b, s)};
    }
    return {a.Sql, b.Sql};
}

// A numeric or money value N against a character value T, as SQL of both
// sides: compared with the exact value the text spells, every digit of it,
// not with the text rounded to N's type first (1.23 is not '1.234'). A text
// that is no number gets 249, a blank one is NULL. A literal text that money
// holds exactly is compared on money's own integers, where an index serves.
std::pair<std::string, std::string> Tr::ExactAgainstText(const Expr& N, const Expr& T) {
    const bool money = N.T.S() == Store::Scaled;
    if (!T.Lit)
        return {ExactKey(N), "tx_tkey(" + T.Sql + ", " + std::to_string(static_cast<int>(T.T.T)) + ", " +
                              std::to_string(static_cast<int>(N.T.T)) + ")"};
    if (T.LitVal.IsNull) return {N.Sql, "NULL"};
    std::string key;
    const ConvError err = NumberTextKey(T.LitVal.Bytes, key);
    if (err != ConvError::None) ConvRaise(err, T.LitVal, N.T);
    if (key.empty()) return {N.Sql, "NULL"};
    Int128 unscaled;
    int scale;
    if (money && ReadNumericKey(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()),
                                unscaled, scale) &&
        scale <= 4) {
        const Int128 v = unscaled * static_cast<Int128>(P10(4 - scale));
        if (v >= INT64_MIN && v <= INT64_MAX) return {N.Sql, I128(v)};
    }
    return {ExactKey(N), "X'" + BinaryToHex(key) + "'"};
}

// The one column of a subquery as an operand: its value, named tx_sub where
// the subquery is a common table expression, of the subquery's type.
Expr Tr::SubColumn(const SType& T) {
    Expr e;
    e.Sql = "tx_sub";
    e.T = T;
    return e;
}

// "l IN (sub)", the subquery's column of type T. Values of one storage are
// compared as SQLite holds them (where an index on l can serve); of two
// storages (money's integers against numeric keys, an integer against
// money's ten-thousandths) each side is brought to the form they compare in,
// as "=" does.
Expr Tr::InSubquery(const Expr& l, const std::string& Sub, const SType& T) {
    TypeMarker(l, T);   // "? IN (SELECT ...)": the marker's value of the column's type
    const Store a = l.T.S(), b = T.S();
    if (a == b || a == Store::Null || b == Store::Null) return Boolean(l.Sql + " IN (" + Sub + ")", l.Agg);
    auto [x, y] = Common(l, SubColumn(T));
    return Boolean(x + " IN (WITH tx_in(tx_sub) AS (" + Sub + ") SELECT " + y + " FROM tx_in)", l.Agg);
}

std::string Tr::Condition() {
    Expr e = Expression();
    if (e.Agg)
        Raise(147, 15,
              "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or "
              "a select list, and the column being aggregated is an outer reference.",
              Line());
    return e.Sql;
}

Expr Tr::Predicate() {
    if (AcceptKw("EXISTS")) {
        ExpectOp("(");
        std::string sub = SubSelect();
        ExpectOp(")");
        return Boolean("EXISTS (" + sub + ")", false);
    }
    Expr l = Additive();
    bool neg = false;
    if (Kw("NOT") && (Peek(1).Is("LIKE") || Peek(1).Is("IN") || Peek(1).Is("BETWEEN"))) {
        ++I;
        neg = true;
    }
    const char* ops[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>", "*=", "=*"};
    for (const char* op : ops) {
        if (Op(op)) {
            ++I;
            Expr r;
            bool anyAll = false;
            std::string quant;
            if (Kw("ANY") || Kw("ALL") || Kw("SOME")) {
                quant = Upper(T[I].Text);
                ++I;
                anyAll = true;
            }
            if (anyAll) {
                ExpectOp("(");
                SType st;
                std::string sub = SubSelect(&st, true);
                ExpectOp(")");
                std::string o = op;
                if (o == "!=") o = "<>";
                if (o == "!<") o = ">=";
                if (o == "!>") o = "<=";
                if (o == "=" && quant != "ALL") return InSubquery(l, sub, st);
                // the subquery's one column, whatever its name, as tx_sub, each
                // side in the form they compare in; ALL holds when no value
                // makes the comparison false or unknown, ANY when one makes it true
                auto [x, y] = Common(l, SubColumn(st));
                const std::string cond = "(" + x + " " + o + " " + y + ")";
                if (quant == "ALL")
                    return Boolean("NOT EXISTS (WITH tx_all(tx_sub) AS (" + sub + ") SELECT 1 FROM tx_all WHERE " + cond +
                                       " IS NOT TRUE)",
                                   l.Agg);
                return Boolean("EXISTS (WITH tx_any(tx_sub) AS (" + sub + ") SELECT 1 FROM tx_any WHERE " + cond + ")", l.Agg);
            }
            r = Additive();
            std::string o = op;
            if (o == "!=") o = "<>";
            if (o == "!<") o = ">=";
            if (o == "!>") o = "<=";
            bool outer = o == "*=" || o == "=*";
            if (outer) o = "=";
            auto [x, y] = Common(l, r);
            if (outer && Outer && !l.Alias.empty() && !r.Alias.empty() && l.Alias != r.Alias) {
                // marked, so the WHERE can drop it once it is known to be a top-level condition
                std::string cond = "(" + x + " = " + y + ")";
                Outer->push_back({op[0] == '*' ? r.Alias : l.Alias, cond});
                return Boolean("/*oj*/" + cond, false);
            }
            if (S.Options[static_cast<int>(Option::AnsiNull)] == 0 && (r.T.S() == Store::Null || l.T.S() == Store::Null)) {
                // non-ANSI null comparison: "= NULL" is "IS NULL"
                if (o == "=") return Boolean("(" + x + " IS " + y + ")", l.Agg || r.Agg);
                if (o == "<>") return Boolean("(" + x + " IS NOT " + y + ")", l.Agg || r.Agg);
            }
            return Boolean("(" + x + " " + o + " " + y + ")", l.Agg || r.Agg);
        }
    }
    if (AcceptKw("LIKE")) {
        Expr r = Additive();
        std::string sql = "tx_like(" + l.Sql + ", " + r.Sql + ")";
        if (AcceptKw("ESCAPE")) {
            Expr esc = Additive();
            sql = "tx_like(" + l.Sql + ", " + r.Sql + ", " + esc.Sql + ")";
        }
        return Boolean(neg ? "(NOT " + sql + ")" : sql, l.Agg);
    }
    if (AcceptKw("BETWEEN")) {
        Expr lo = Additive();
        ExpectKw("AND");
        Expr hi = Additive();
        auto [a, b] = Common(l, lo);
        auto [c, d] = Common(l, hi);
        // each bound may bring l to a form of its own (money's integers, a key)
        std::string sql = a == c ? "(" + a + " BETWEEN " + b + " AND " + d + ")"
                                 : "(" + a + " >= " + b + " AND " + c + " <= " + d + ")";
        return Boolean(neg ? "(NOT " + sql + ")" : sql, l.Agg);
    }
    if (AcceptKw("IN")) {
        ExpectOp("(");
        std::string sql;
        if (Kw("SELECT")) {
            SType st;
            std::string sub = SubSelect(&st, true);
            sql = InSubquery(l, sub, st).Sql;
        } else {
            std::vector<std::pair<std::string, std::string>> items;
            do {
                Expr x = Additive();
                items.push_back(Common(l, x));
            } while (AcceptOp(","));
            // one list when every item takes l in one form; otherwise each
            // item compared with l in the form it takes (money's integers
            // against one item, a key against another)
            bool oneForm = true;
            for (const auto& it : items) oneForm = oneForm && it.first == items[0].first;
            if (oneForm) {
                sql = items[0].first + " IN (";
                for (size_t k = 0; k < items.size(); ++k) sql += (k ? ", " : "") + items[k].second;
                sql += ")";
            } else {
                sql = "(";
                for (size_t k = 0; k < items.size(); ++k)
                    sql += (k ? " OR " : "") + items[k].first + " = " + items[k].second;
                sql += ")";
            }
        }
        ExpectOp(")");
        return Boolean(neg ? "(NOT " + sql + ")" : "(" + sql + ")", l.Agg);
    }
    if (AcceptKw("IS")) {
        bool n = AcceptKw("NOT");
        ExpectKw("NULL");
        return Boolean("(" + l.Sql + (n ? " IS NOT NULL)" : " IS NULL)"), l.Agg);
    }
    return l;
}

Expr Tr::Additive() {
    Expr l = Multiplicative();
    while (Op("+") || Op("-") || Op("&") || Op("|") || Op("^") || Op("||")) {
        std::string op = T[I++].Text;
        Expr r = Multiplicative();
        l = Arith(std::move(l), op, r);
    }
    Close(l);
    return l;
}

Expr Tr::Multiplicative() {
    Expr l = Unary();
    while (Op("*") || Op("/") || Op("%")) {
        std::string op = T[I++].Text;
        Expr r = Unary();
        l = Arith(std::move(l), op, r);
    }
    Close(l);
    return l;
}

// Brackets an open chain once, with the range check of its type.
void Tr::Close(Expr& e) {
    if (!e.Open) return;
    switch (e.Check) {
    case 'i':
    case 'b': break;   // a tx_ichain(...) call, whole already
    case 'f': e.Sql = "tx_fchk(" + std::move(e.Sql) + ")"; break;
    default: e.Sql = "(" + std::move(e.Sql) + ")"; break;
    }
    e.Open = 0;
    e.Check = 0;
    e.Parts = 0;   // no longer a call that "+" of strings may extend
}

// l op r as a chain: integers as one tx_ichain(bits, a, op, b, ...) call
// that checks every step, floats as plain SQLite operators checked at the
// end (an infinity stays one); appends to l when l is such a chain already.
Expr Tr::Chain(Expr l, const std::string& op, const Expr& r, char Check) {
    int level = op == "*" ? 2 : 1;
    if (l.Open && (l.Open != level || l.Check != Check || l.Parts >= 120)) Close(l);
    Expr e;
    e.Agg = l.Agg || r.Agg;
    if (Check == 'i' || Check == 'b') {
        if (l.Open) {
            e.Sql = std::move(l.Sql);
            e.Sql.pop_back();
            e.Parts = l.Parts + 2;
        } else {
            e.Sql = std::string("tx_ichain(") + (Check == 'b' ? "64" : "32") + ", " + l.Sql;
            e.Parts = 3;
        }
        e.Sql += ", '";
        e.Sql += op;
        e.Sql += "', ";
        e.Sql += r.Sql;
        e.Sql += ")";
        e.Open = level;
        e.Check = Check;
        return e;
    }
    e.Sql = std::move(l.Sql);
    e.Sql += " ";
    e.Sql += op;
    e.Sql += " ";
    e.Sql += r.Sql;
    e.Open = level;
    e.Check = Check;
    return e;
}

Expr Tr::Arith(Expr l, const std::string& op, const Expr& r) {
    Store a = l.T.S(), b = r.T.S();
    bool chainable = (op == "+" || op == "-" || op == "*") &&
                     ((a == Store::Int && b == Store::Int) || (a == Store::Real && (b == Store::Int || b == Store::Real)) ||
                      (b == Store::Real && a == Store::Int && !l.Open));
    if (chainable && !(l.Lit && r.Lit)) {
        if (a == Store::Int && b == Store::Int) {
            bool big = l.T.T == DataType::BigInt || r.T.T == DataType::BigInt;
            Expr e = Chain(std::move(l), op, r, big ? 'b' : 'i');
            e.T = TypeOf(big ? DataType::BigInt : DataType::Int);
            return e;
        }
        Expr e = Chain(std::move(l), op, r, 'f');
        e.T = TypeOf(DataType::Float);
        return e;
    }
    Close(l);
    Expr e;
    e.Agg = l.Agg || r.Agg;
    bool textual = a == Store::Text || b == Store::Text || a == Store::Blob || b == Store::Blob;
    if (op == "||" || (op == "+" && textual && a != Store::Ticks && b != Store::Ticks)) {
        // "+" of character values: a NULL side counts as empty unless both are NULL
        // the declared lengths added without overflow (text's is 2^31 - 1), within the longest a type takes
        const int64_t len = std::min<int64_t>(kMaxCharLength, int64_t{l.T.Len} + r.T.Len);
        e.T = TypeOf(a == Store::Blob ? DataType::VarBinary : DataType::VarChar, static_cast<int32_t>(len));
        if (op == "+" && l.Parts > 0 && l.Parts < 100) {
            // one call takes the whole chain (up to SQLite's argument limit)
            e.Sql = std::move(l.Sql);
            e.Sql.pop_back();
            e.Sql += ", ";
            e.Sql += r.Sql;
            e.Sql += ")";
            e.Parts = l.Parts + 1;
            return e;
        }
        e.Sql = op == "||" ? "(" + l.Sql + " || " + r.Sql + ")" : "tx_concat(" + l.Sql + ", " + r.Sql + ")";
        e.Parts = op == "||" ? 0 : 2;
        return e;
    }
    if (op == "&" || op == "|" || op == "^") {
        e.Sql = op == "^" ? "tx_xor(" + l.Sql + ", " + r.Sql + ")" : "(" + l.Sql + " " + op + " " + r.Sql + ")";
        e.T = TypeOf(DataType::Int);
        return e;
    }
    if (a == Store::Null || b == Store::Null) {
        e.Sql = "NULL";
        e.T = a == Store::Null ? r.T : l.T;
        return e;
    }
    if (a == Store::Ticks && (b == Store::Int || b == Store::Real) && (op == "+" || op == "-")) {
        e.Sql = "tx_dtchk(" + l.Sql + " " + op + " " + r.Sql + " * " + std::to_string(TicksPerDay) + ")";
        e.T = l.T;
        return e;
    }
    if (a == Store::Real || b == Store::Real) {
        e.Sql = "tx_fchk(" + ToReal(l) + " " + op + " " + ToReal(r) + ")";
        if (op == "/") e.Sql = "tx_fdiv(" + ToReal(l) + ", " + ToReal(r) + ")";
        e.T = TypeOf(DataType::Float);
        return e;
    }
    if (a == Store::Int && b == Store::Int) {
        bool big = l.T.T == DataType::BigInt || r.T.T == DataType::BigInt;
        e.Sql = "tx_ichk(" + l.Sql + " " + op + " " + r.Sql + ", " + (big ? "64" : "32") + ")";
        if (op == "/" || op == "%")
            e.Sql = "tx_ichk(tx_idiv(" + l.Sql + ", " + r.Sql + ", " + (op == "%" ? "1" : "0") + "), " +
                    (big ? "64" : "32") + ")";
        e.T = TypeOf(big ? DataType::BigInt : DataType::Int);
        return e;
    }
    if ((a == Store::Dec || b == Store::Dec) && IsExact(l.T) && IsExact(r.T) && op.size() == 1 &&
        std::strchr("+-*/%", op[0])) {
        // numeric(p1,s1) op numeric(p2,s2); integers and money take part as numerics of their size
        int p1, s1, p2, s2, p, sc;
        ExactType(l.T, p1, s1);
        ExactType(r.T, p2, s2);
        NumericResultType(op[0], p1, s1, p2, s2, p, sc);
        e.Sql = "tx_nop('" + op + "', " + ToKey(l) + ", " + ToKey(r) + ", " + std::to_string(p) + ", " + std::to_string(sc) + ")";
        e.T = TypeOf(DataType::Numeric, 35, p, sc);
        return e;
    }
    if (IsExactNum(l.T) && IsExactNum(r.T)) {
        int sa = a == Store::Scaled ? l.T.ScaleOf() : 0, sb = b == Store::Scaled ? r.T.ScaleOf() : 0;
        bool money = l.T.T == DataType::Money || l.T.T == DataType::Money4 || r.T.T == DataType::Money ||
                     r.T.T == DataType::Money4;
        if (op == "+" || op == "-" || op == "%") {
            int s = std::max(sa, sb);
            // a remainder by zero is 3607 (SQLite's "%" gives NULL); each side checked first, as
            // an integer brought to money's scale may pass 64 bits
            e.Sql = op == "%" ? "tx_idiv(tx_ichk(" + ToScale(l, s) + ", 64), tx_ichk(" + ToScale(r, s) + ", 64), 1)"
                              : "tx_ichk(" + ToScale(l, s) + " " + op + " " + ToScale(r, s) + ", 64)";
            e.T = money ? TypeOf(DataType::Money) : TypeOf(DataType::Numeric, 35, 38, s);
            return e;
        }
        if (op == "*") {
            int s = sa + sb;
            e.Sql = "tx_ichk(" + l.Sql + " * " + r.Sql + ", 64)";
            // money * money: the product of the ten-thousandths, rounded back to four places, can pass
            // 64 bits while the result fits money
            if (money && s != 4) e.Sql = "tx_smul(" + l.Sql + ", " + r.Sql + ", " + std::to_string(s - 4) + ")";
            if (money) s = 4;
            e.T = money ? TypeOf(DataType::Money) : TypeOf(DataType::Numeric, 35, 38, s);
            return e;
        }
        // scaled / int: the quotient keeps the scale, rounded
        if (b == Store::Int) {
            e.Sql = "tx_div(" + l.Sql + ", " + r.Sql + ")";
            e.T = l.T;
            return e;
        }
        // a quotient by money is money, rounded to four places
        e.Sql = "tx_sdiv(" + l.Sql + ", " + std::to_string(sa) + ", " + r.Sql + ", " + std::to_string(sb) + ")";
        e.T = TypeOf(DataType::Money);
        return e;
    }
    if ((a == Store::Ticks || b == Store::Ticks) && op == "-") {
        e.Sql = "((" + l.Sql + " - " + r.Sql + ") * 1.0 / " + std::to_string(TicksPerDay) + ")";
        e.T = TypeOf(DataType::Float);
        return e;
    }
    Raise(403, 16, "Invalid operator for datatype op: " + op + " type: " + Upper(TypeName(l.T.T)) + ".", Line());
}

Expr Tr::Unary() {
    if (Op("-") || Op("+") || Op("~")) return UnaryOp();
    return Primary();
}

Expr Tr::UnaryOp() {
    Nest n(*this);
    if (AcceptOp("-")) {
        Expr e = Unary();
        if (e.Lit && !e.LitVal.IsNull) {
            Value v = e.LitVal;
            if (IsNumericType(v.Type)) v.Num.Unscaled = -v.Num.Unscaled;
            else if (v.Type == DataType::Float || v.Type == DataType::Real) v.Float = -v.Float;
            else if (v.Int == INT64_MIN || (!Wide(e.T) && v.Int == INT32_MIN) ||
                     (e.T.T == DataType::SmallInt && v.Int == INT16_MIN) || (e.T.T == DataType::TinyInt && v.Int != 0))
                Raise(3606, 16, "Arithmetic overflow occurred.", Line());
            else v.Int = -v.Int;
            Expr r = Lit(v, e.T);
            if (!e.LongText.empty()) r.LongText = e.LongText[0] == '-' ? e.LongText.substr(1) : "-" + e.LongText;
            return r;
        }
        // the operand in parentheses: "-" before a negative operand's own "-" would begin an SQL comment;
        // the lowest integer or money of a type has no opposite in it
        e.Sql = e.T.S() == Store::Int || e.T.S() == Store::Scaled
                    ? "tx_ichk(-(" + e.Sql + "), " + RangeBits(e.T) + ")"
                : e.T.S() == Store::Dec ? "tx_nneg(" + e.Sql + ")"
                                        : "(-(" + e.Sql + "))";
        e.Lit = false;
        return e;
    }
    if (AcceptOp("+")) return Unary();
    if (AcceptOp("~")) {
        Expr e = Unary();
        e.Sql = "(~" + e.Sql + ")";
        e.Lit = false;
        return e;
    }
    return Primary();
}

Expr Tr::Primary() {
    if (AtEnd()) Syntax();
    const SqlToken& t = T[I];
    if (t.Kind == Tk::Number) {
        ++I;
        Value v;
        if (t.Text.find_first_of("eE") != std::string::npos) {
            if (TextToValue(t.Text, TypeSpec{DataType::Float}, v) != ConvError::None || v.IsNull)
                Raise(3606, 16, "Arithmetic overflow occurred.", t.Line);
            return Lit(v, TypeOf(DataType::Float));
        }
        size_t dot = t.Text.find('.');
        if (dot == std::string::npos) {
            Value iv;
            if (TextToValue(t.Text, TypeSpec{DataType::Int}, iv) == ConvError::None) return Lit(iv, TypeOf(DataType::Int));
            if (TextToValue(t.Text, TypeSpec{DataType::BigInt}, iv) == ConvError::None)
                return Lit(iv, TypeOf(DataType::BigInt));
            dot = t.Text.size();
        }
        return NumericLiteral(t.Text, dot, t.Line);
    }
    if (t.Kind == Tk::String) {
        ++I;
        Value v;
        v.SetBytes(DataType::VarChar, t.Text);
        return Lit(v, TypeOf(DataType::VarChar, std::max<int32_t>(1, static_cast<int32_t>(t.Text.size()))));
    }
    if (t.Kind == Tk::Hex) {
        ++I;
        Value v;
        TextToValue(t.Text, TypeSpec{DataType::VarBinary}, v);
        return Lit(v, TypeOf(DataType::VarBinary, std::max<int32_t>(1, static_cast<int32_t>(v.Bytes.size()))));
    }
    if (t.Kind == Tk::Variable) {
        ++I;
        Expr e;
        if (t.Text.size() > 1 && t.Text[1] == '@') {
            e.T = S.SpecialVarType(Lower(t.Text));
        } else {
            Var* v = S.FindVar(Lower(t.Text));
            if (!v) Raise(137, 15, "Must declare variable '" + t.Text + "'.", t.Line);
            e.T = v->Type;
        }
        e.Sql = BindVar(t.Text, e.T);
        return e;
    }
    if (t.IsOp("?")) {
        ++I;
        Expr e;
        Bind b;
        b.Position = Out->Markers++;
        b.Type = Null();
        Out->Binds.push_back(b);
        e.Sql = "?" + std::to_string(Out->Binds.size());
        e.T = Null();
        Out->MarkerTypes.push_back(Null());
        MarkerIndex.push_back(Out->Binds.size() - 1);
        return e;
    }
    if (t.IsOp("(")) {
        ++I;
        if (Kw("SELECT")) {
            SType st;
            std::string sub = SubSelect(&st, true);
            ExpectOp(")");
            Expr e;
            e.Sql = "(" + sub + ")";
            e.T = st;
            return e;
        }
        Expr e = Expression();
        ExpectOp(")");
        if (!e.Lit) e.Sql = "(" + e.Sql + ")";
        return e;
    }
    if (t.Kind != Tk::Ident) Syntax();
    if (t.Is("NULL")) {
        ++I;
        Expr e;
        e.Sql = "NULL";
        e.T = Null();
        e.Lit = true;
        e.LitVal.SetNull(DataType::Void);
        return e;
    }
    if (t.Is("CASE")) return Case();
    if (t.Is("USER") && !Peek(1).IsOp("(") && !Peek(1).IsOp(".")) {
        ++I;
        Value v;
        v.SetBytes(DataType::VarChar, S.User);
        return Lit(v, TypeOf(DataType::VarChar, 30));
    }
    if (Peek(1).IsOp("(") && !t.Quoted) return Function();
    return ColumnRef();
}

// A number written with digits and at most a point, as a numeric of as many
// digits as it has and as many after the point. Past 38 digits its value is
// rounded (half away from zero) to the 38 that a numeric holds, the digits
// after the point given up first, for arithmetic; its comparisons and
// conversions take the digits as written (LongText). One whose whole part
// needs more than 38 digits, after rounding too, gets 232.
Expr Tr::NumericLiteral(const std::string& Text, size_t Dot, int Line) {
    const int written = static_cast<int>(Dot);   // digits before the point, leading zeros too
    const int decimals = Dot < Text.size() ? static_cast<int>(Text.size() - Dot - 1) : 0;
    int prec = std::max(1, written) + decimals, scale = decimals;
    if (prec > MaxNumericPrecision) {
        const size_t lead = Text.find_first_not_of('0');
        const int whole = static_cast<int>(Dot - std::min(lead, Dot));   // digits of the whole part
        if (whole > MaxNumericPrecision) Raise(232, 16, "Arithmetic overflow error for type numeric.", Line);
        prec = MaxNumericPrecision;
        scale = std::min(decimals, MaxNumericPrecision - whole);
    }
    Value v;
    for (;;) {
        const ConvError err = TextToValue(Text, TypeSpec{DataType::Numeric, 0, prec, scale}, v);
        if (err == ConvError::None && !v.IsNull) break;
        // rounded up to a power of ten that needs one more whole digit
        if (err != ConvError::Overflow || scale == 0 || prec < MaxNumericPrecision)
            Raise(232, 16, "Arithmetic overflow error for type numeric.", Line);
        --scale;
    }
    Expr e = Lit(v, TypeOf(DataType::Numeric, 35, prec, scale));
    if (std::max(1, written) + decimals > MaxNumericPrecision) e.LongText = Text;
    return e;
}

Expr Tr::Case() {
    Nest n(*this);   // SQLite's parser spends more on CASE: it counts twice with its branches
    ++I;
    Expr subject;
    bool simple = !Kw("WHEN");
    if (simple) subject = Expression();
    std::string sql = "CASE";
    std::vector<Expr> results;
    std::vector<std::string> conds;
    while (AcceptKw("WHEN")) {
        if (simple) {
            Expr w = Expression();
            auto [a, b] = Common(subject, w);
            conds.push_back(a + " = " + b);
        } else {
            conds.push_back(Expression().Sql);
        }
        ExpectKw("THEN");
        results.push_back(Expression());
    }
    Expr elseE;
    bool hasElse = false;
    if (AcceptKw("ELSE")) {
        elseE = Expression();
        hasElse = true;
    }
    ExpectKw("END");
    // the result type: the widest of the branches' types, as a UNION's column
    SType rt = Null();
    for (auto& r : results) rt = UnionType(rt, r.T);
    if (hasElse) rt = UnionType(rt, elseE.T);
    // character and binary results are as long as the longest branch: no value is longer than its column
    auto widen = [&](const Expr& r) {
        if ((rt.S() == Store::Text || rt.S() == Store::Blob) && r.T.S() == rt.S()) rt.Len = std::max(rt.Len, r.T.Len);
    };
    for (auto& r : results) widen(r);
    if (hasElse) widen(elseE);
    Expr e;
    for (size_t i = 0; i < conds.size(); ++i) sql += " WHEN " + conds[i] + " THEN " + AsResultType(results[i], rt);
    if (hasElse) sql += " ELSE " + AsResultType(elseE, rt);
    sql += " END";
    e.Sql = sql;
    e.T = rt;
    for (auto& r : results) e.Agg = e.Agg || r.Agg;
    return e;
}

Expr Tr::ColumnRef() {
    std::vector<std::string> parts;
    parts.push_back(T[I++].Text);
    while (Op(".") && Peek(1).Kind == Tk::Ident) {
        ++I;
        parts.push_back(T[I++].Text);
    }
    std::string col = parts.back();
    std::string qual = parts.size() >= 2 ? parts[parts.size() - 2] : "";
    for (size_t sc = Scopes.size(); sc-- > 0;) {
        for (const Source& src : Scopes[sc].Sources) {
            if (!qual.empty() && !EqualNoCase(src.Alias, qual)) continue;
            for (size_t c = 0; c < src.Cols.size(); ++c) {
                if (!EqualNoCase(src.Cols[c].Name, col)) continue;
                Expr e;
                e.Sql = QuoteName(src.Alias) + "." + QuoteName(src.Cols[c].Name);
                e.T = src.Types[c];
                // a numeric identity is the table's rowid: a key like every other numeric
                if (src.Cols[c].Identity && e.T.S() == Store::Dec) e.Sql = "tx_nkey(" + e.Sql + ", 0)";
                e.Name = src.Cols[c].Name;
                e.Base = &src.Cols[c];
                e.Alias = src.Alias;
                return e;
            }
        }
    }
    // an alias of the select list (ORDER BY)
    for (const std::string& a : SelectAliases) {
        if (qual.empty() && EqualNoCase(a, col)) {
            Expr e;
            e.Sql = QuoteName(a);
            e.T = Null();
            return e;
        }
    }
    Raise(207, 16, "Invalid column name '" + col + "'.", T[I - 1].Line);
}

std::vector<Expr> Tr::Args() {
    std::vector<Expr> a;
    ExpectOp("(");
    if (AcceptOp(")")) return a;
    do {
        a.push_back(Expression());
    } while (AcceptOp(","));
    ExpectOp(")");
    return a;
}

Expr Tr::Fn(std::string sql, SType t, bool agg) {
    Expr e;
    e.Sql = std::move(sql);
    e.T = t;
    e.Agg = agg;
    return e;
}

bool Tr::AnyAgg(const std::vector<Expr>& a) {
    for (auto& x : a)
        if (x.Agg) return true;
    return false;
}

} // namespace srv::tsql
