// server/translate.cpp — translates Transact-SQL statements and expressions
// into SQLite SQL, keeping track of each expression's type so that money,
// numeric and datetime values (kept as scaled integers and ticks) compare,
// add up and convert with their meaning.
#include <cctype>
#include <cstring>

#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv {

namespace {

struct Expr {
    std::string Sql;
    SType T;
    bool Lit = false;        // a constant: LitVal holds it
    Value LitVal;
    bool Agg = false;
    std::string Name;        // result column name of a plain column reference
    const Column* Base = nullptr;
    std::string Alias;       // the source of a plain column reference
    // An operator chain left open ("a + b - c", no brackets yet), so that the
    // next operator of its level appends instead of copying and bracketing the
    // whole text again; Close() brackets it once and checks its range.
    int Open = 0;            // 0 closed; 1 additive; 2 multiplicative
    char Check = 0;          // on closing: 'i' int, 'b' bigint, 'f' float, 0 brackets only
    int Parts = 0;           // a tx_concat(...) call of this many parts, which "+" may extend
};

// "a *= b" in a WHERE: b's table joins a's as LEFT JOIN on the condition.
struct OuterJoin {
    std::string Inner;
    std::string Cond;
};

Int128 P10(int n) {
    Int128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

std::string I128(Int128 v) {
    Numeric n;
    n.Unscaled = v;
    n.Scale = 0;
    return NumericToText(n);
}

SType Null() { return TypeOf(DataType::Void, 1); }

struct Source {
    std::string Alias;                 // name used to qualify columns
    std::vector<Column> Cols;
    std::vector<SType> Types;
    const TableInfo* Table = nullptr;
};

struct Scope {
    std::vector<Source> Sources;
};

class Tr {
public:
    Tr(SessionImpl& S, const Program& P, size_t B, size_t E) : S(S), P(P), T(P.Tokens), I(B), End(E) {}

    SessionImpl& S;
    const Program& P;
    const std::vector<SqlToken>& T;
    size_t I, End;
    std::shared_ptr<TStmt> Out = std::make_shared<TStmt>();
    std::vector<Scope> Scopes;
    std::vector<std::string> SelectAliases;

    // ---- tokens ----
    const SqlToken& Peek(size_t k = 0) const {
        size_t j = I + k;
        return j < End ? T[j] : EndTok();
    }
    static const SqlToken& EndTok() {
        static SqlToken t;
        return t;
    }
    bool AtEnd() const { return I >= End; }
    bool Kw(const char* k) const { return !AtEnd() && T[I].Is(k); }
    bool Op(const char* o) const { return !AtEnd() && T[I].IsOp(o); }
    bool AcceptKw(const char* k) {
        if (!Kw(k)) return false;
        ++I;
        return true;
    }
    bool AcceptOp(const char* o) {
        if (!Op(o)) return false;
        ++I;
        return true;
    }
    [[noreturn]] void Syntax() {
        if (AtEnd()) Raise(102, 15, "Incorrect syntax near the end of the statement.", T[End > 0 ? End - 1 : 0].Line);
        const SqlToken& t = T[I];
        if (t.Kind == Tk::Ident && !t.Quoted && IsKeyword(t.Text))
            Raise(156, 15, "Incorrect syntax near the keyword '" + Lower(t.Text) + "'.", t.Line);
        Raise(102, 15, "Incorrect syntax near '" + t.Text + "'.", t.Line);
    }
    void ExpectKw(const char* k) {
        if (!AcceptKw(k)) Syntax();
    }
    void ExpectOp(const char* o) {
        if (!AcceptOp(o)) Syntax();
    }
    static bool IsKeyword(const std::string& w) {
        static const char* const k[] = {"SELECT", "FROM", "WHERE", "GROUP", "ORDER", "BY", "HAVING", "UNION", "INSERT",
                                        "UPDATE", "DELETE", "INTO", "VALUES", "SET", "AND", "OR", "NOT", "NULL", "IS",
                                        "IN", "LIKE", "BETWEEN", "EXISTS", "JOIN", "ON", "AS", "COMPUTE", "FOR",
                                        "CASE", "WHEN", "THEN", "ELSE", "END", "LEFT", "RIGHT", "INNER", "OUTER",
                                        "CROSS", "DISTINCT", "ALL", "TOP", "ASC", "DESC", "HOLDLOCK", "NOHOLDLOCK",
                                        "AT", "ISOLATION", "PLAN", "READPAST", "SHARED", "BROWSE", "ESCAPE", "FULL"};
        for (const char* x : k)
            if (EqualNoCase(w, x)) return true;
        return false;
    }
    int Line() const { return AtEnd() ? T[End > 0 ? End - 1 : 0].Line : T[I].Line; }

    // Foreign keys and check constraints are read and not enforced: after
    // REFERENCES, the table and its optional column list; after CHECK, the
    // parenthesised condition.
    void SkipReferences() {
        ParseObjName();
        if (AcceptOp("(")) {
            while (!AtEnd() && !Op(")")) ++I;
            ExpectOp(")");
        }
    }
    void SkipCheck() {
        ExpectOp("(");
        int depth = 1;
        while (!AtEnd() && depth > 0) {
            if (Op("(")) ++depth;
            if (Op(")")) --depth;
            ++I;
        }
    }

    // ---- names ----
    struct ObjName {
        std::string Db, Owner, Name;
        bool Temp = false;
    };
    ObjName ParseObjName() {
        std::vector<std::string> parts;
        if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
        parts.push_back(T[I++].Text);
        while (Op(".")) {
            ++I;
            if (Op(".")) {
                parts.push_back("");
                continue;
            }
            if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
            parts.push_back(T[I++].Text);
        }
        ObjName n;
        n.Name = parts.back();
        if (parts.size() >= 2) n.Owner = parts[parts.size() - 2];
        if (parts.size() >= 3) n.Db = parts[parts.size() - 3];
        n.Temp = !n.Name.empty() && n.Name[0] == '#';
        return n;
    }
    std::string SchemaOf(const ObjName& n) {
        if (n.Temp) return "temp";
        std::string db = n.Db.empty() ? S.CurDb : n.Db;
        std::string lower = Lower(n.Name);
        if (n.Db.empty() && (lower == "sysdatabases" || lower == "syslogins")) db = "master";
        return S.SchemaFor(db);
    }
    const TableInfo& Table(const ObjName& n) {
        std::string schema = SchemaOf(n);
        const TableInfo* t = S.FindTable(schema, n.Name);
        if (!t) {
            std::string shown = n.Db.empty() ? n.Name : n.Db + "." + n.Owner + "." + n.Name;
            RaiseObjectNotFound(shown, Line());
        }
        return *t;
    }
    static std::string SqlName(const TableInfo& t) { return QuoteName(t.Db) + "." + QuoteName(t.Name); }
    // the target of INSERT, UPDATE or DELETE
    const TableInfo& TargetTable(const ObjName& n) {
        const TableInfo& t = Table(n);
        if (t.Type == "S") S.CheckNotSystemTable(t.Name, Line());
        return t;
    }

    // ---- binds ----
    std::string BindVar(const std::string& name, const SType& type) {
        Bind b;
        b.Var = Lower(name);
        b.Type = type;
        Out->Binds.push_back(b);
        return "?" + std::to_string(Out->Binds.size());
    }

    // ---- coercion between storages ----
    static bool IsExactNum(const SType& t) { return t.S() == Store::Int || t.S() == Store::Scaled; }

    std::string ToReal(const Expr& e) {
        if (e.T.S() == Store::Scaled) return "(" + e.Sql + " / " + I128(P10(e.T.ScaleOf())) + ".0)";
        return e.Sql;
    }
    // an exact expression at scale s (as integer SQL)
    std::string ToScale(const Expr& e, int s) {
        int from = e.T.S() == Store::Scaled ? e.T.ScaleOf() : 0;
        if (e.Lit && !e.LitVal.IsNull) {
            Value out;
            if (ConvertValue(e.LitVal, TypeSpec{DataType::Numeric, 0, 38, s}, out) == ConvError::None)
                return I128(out.Num.Unscaled);
        }
        if (e.T.S() == Store::Real) return "CAST(round(" + e.Sql + " * " + I128(P10(s)) + ") AS INTEGER)";
        if (e.T.S() == Store::Text) return Conv(e, TypeOf(DataType::Numeric, 35, 38, s));
        if (s == from) return e.Sql;
        if (s > from) return "(" + e.Sql + " * " + I128(P10(s - from)) + ")";
        return "tx_rescale(" + e.Sql + ", " + std::to_string(from - s) + ")";
    }
    // general conversion through the server's conversion routines
    std::string Conv(const Expr& e, const SType& to, int style = -1) {
        if (e.T.S() == Store::Null) return e.Sql;
        if (e.Lit) {
            Value out;
            ConvError err = ConvertValue(e.LitVal, TypeSpec{to.T, 0, to.Prec ? to.Prec : 38, to.Scale}, out,
                                         style == -1 ? DateStyle::Default : StyleOf(style));
            if (err != ConvError::None) ConvRaise(err, e.LitVal, to);
            return LiteralSql(out, to);
        }
        return "tx_conv(" + e.Sql + ", " + std::to_string(static_cast<int>(e.T.T)) + ", " +
               std::to_string(e.T.ScaleOf()) + ", " + std::to_string(static_cast<int>(to.T)) + ", " +
               std::to_string(to.Prec) + ", " + std::to_string(to.Scale) + ", " + std::to_string(style) + ")";
    }
    static DateStyle StyleOf(int style) {
        if (style == 109 || style == 9) return DateStyle::Full;
        if (style == 23 || style == 121 || style == 120 || style == 140) return DateStyle::Iso;
        return DateStyle::Default;
    }
    [[noreturn]] void ConvRaise(ConvError err, const Value& v, const SType& to) {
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
    static std::string LiteralSql(const Value& v, const SType& to) {
        if (v.IsNull) return "NULL";
        switch (to.S()) {
        case Store::Int: return std::to_string(v.Int);
        case Store::Real: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", v.Float);
            std::string s = buf;
            if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
            return s;
        }
        case Store::Scaled: return IsNumericType(v.Type) ? I128(v.Num.Unscaled) : std::to_string(v.Int);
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
    void TypeMarker(const Expr& e, const SType& t) {
        if (e.T.S() != Store::Null || e.Sql.size() < 2 || e.Sql[0] != '?') return;
        for (size_t k = 1; k < e.Sql.size(); ++k)
            if (!std::isdigit(static_cast<unsigned char>(e.Sql[k]))) return;
        size_t idx = std::stoul(e.Sql.substr(1)) - 1;
        if (idx < Out->Binds.size() && Out->Binds[idx].Var.empty()) Out->Binds[idx].Type = t;
    }
    std::string Coerce(const Expr& e, const SType& to) {
        TypeMarker(e, to);
        Store a = e.T.S(), b = to.S();
        if (a == Store::Null || b == Store::Null) return e.Sql;
        if (a == b) {
            if (a == Store::Scaled && e.T.ScaleOf() != to.ScaleOf()) return ToScale(e, to.ScaleOf());
            if (a == Store::Ticks && to.T == DataType::DateTime4 && e.T.T != DataType::DateTime4 && !e.Lit)
                return "tx_conv(" + e.Sql + ", 12, 0, 13, 0, 0, -1)";
            if (e.Lit && a == Store::Ticks) return Conv(e, to);
            return e.Sql;
        }
        if (b == Store::Scaled) {
            if (a == Store::Int || a == Store::Real) return ToScale(e, to.ScaleOf());
            return Conv(e, to);
        }
        if (b == Store::Real && (a == Store::Int || a == Store::Scaled)) return ToReal(e);
        if (b == Store::Int && a == Store::Scaled) {
            if (e.Lit) return Conv(e, to);
            return "(" + e.Sql + " / " + I128(P10(e.T.ScaleOf())) + ")";
        }
        if (b == Store::Int && a == Store::Real) return "CAST(" + e.Sql + " AS INTEGER)";
        if (b == Store::Text && a == Store::Blob) return "CAST(" + e.Sql + " AS TEXT)";
        if (b == Store::Blob && a == Store::Text) return "CAST(" + e.Sql + " AS BLOB)";
        return Conv(e, to);
    }

    // ---- expressions ----
    Expr Lit(const Value& v, const SType& t) {
        Expr e;
        e.Lit = true;
        e.LitVal = v;
        e.T = t;
        e.Sql = LiteralSql(v, t);
        return e;
    }

    // Every construct that nests (parentheses, function arguments, CASE,
    // subqueries, unary operators) goes one level down here; past the limit
    // the statement gets 191, before the stack or SQLite's parser runs out.
    int Depth = 0;
    struct Nest {
        Tr& t;
        explicit Nest(Tr& Owner) : t(Owner) {
            if (++t.Depth > kMaxNesting) {
                --t.Depth;
                RaiseNestedTooDeeply(t.Line());
            }
        }
        ~Nest() { --t.Depth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    Expr Expression() {
        Nest n(*this);
        return OrExpr();
    }

    // "a OR b OR c" as one flat list in one pair of brackets: SQLite's
    // parser takes any length of it, and the text grows linearly
    Expr OrExpr() {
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
    Expr AndExpr() {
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
    Expr NotExpr() {
        if (AcceptKw("NOT")) {
            Nest n(*this);
            OuterInvalid = true;
            Expr e = NotExpr();
            return Boolean("(NOT " + e.Sql + ")", e.Agg);
        }
        return Predicate();
    }
    static Expr Boolean(std::string sql, bool agg) {
        Expr e;
        e.Sql = std::move(sql);
        e.T = TypeOf(DataType::Bit);
        e.Agg = agg;
        return e;
    }

    // Brings two operands to one storage for comparison; returns the SQL of both.
    std::pair<std::string, std::string> Common(const Expr& a, const Expr& b) {
        Store sa = a.T.S(), sb = b.T.S();
        TypeMarker(a, b.T);
        TypeMarker(b, a.T);
        if (sa == Store::Null || sb == Store::Null) return {a.Sql, b.Sql};
        if (sa == sb) {
            if (sa == Store::Scaled) {
                int s = std::max(a.T.ScaleOf(), b.T.ScaleOf());
                return {ToScale(a, s), ToScale(b, s)};
            }
            if (sa == Store::Text) {
                // trailing blanks do not count when character values compare
                auto trimmed = [](const Expr& e) {
                    if (!e.Lit || e.LitVal.IsNull) return e.Sql;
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
        if (IsExactNum(a.T) && IsExactNum(b.T)) {
            int s = std::max(sa == Store::Scaled ? a.T.ScaleOf() : 0, sb == Store::Scaled ? b.T.ScaleOf() : 0);
            return {ToScale(a, s), ToScale(b, s)};
        }
        if (sa == Store::Scaled && sb == Store::Text) return {a.Sql, Coerce(b, a.T)};
        if (sb == Store::Scaled && sa == Store::Text) return {Coerce(a, b.T), b.Sql};
        return {a.Sql, b.Sql};
    }

    Expr Predicate() {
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
                    std::string sub = SubSelect();
                    ExpectOp(")");
                    std::string o = op;
                    if (o == "!=") o = "<>";
                    if (quant == "ALL")
                        return Boolean("NOT EXISTS (SELECT 1 FROM (" + sub + ") WHERE NOT (" + l.Sql + " " + o +
                                           " tx_sub))", l.Agg);
                    return Boolean(l.Sql + " IN (" + sub + ")", l.Agg);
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
            (void)c;
            std::string sql = "(" + a + " BETWEEN " + b + " AND " + d + ")";
            return Boolean(neg ? "(NOT " + sql + ")" : sql, l.Agg);
        }
        if (AcceptKw("IN")) {
            ExpectOp("(");
            std::string sql;
            if (Kw("SELECT")) {
                sql = l.Sql + " IN (" + SubSelect() + ")";
            } else {
                sql = l.Sql + " IN (";
                bool first = true;
                do {
                    Expr x = Additive();
                    if (!first) sql += ", ";
                    first = false;
                    sql += Common(l, x).second;
                } while (AcceptOp(","));
                sql += ")";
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

    Expr Additive() {
        Expr l = Multiplicative();
        while (Op("+") || Op("-") || Op("&") || Op("|") || Op("^") || Op("||")) {
            std::string op = T[I++].Text;
            Expr r = Multiplicative();
            l = Arith(std::move(l), op, r);
        }
        Close(l);
        return l;
    }
    Expr Multiplicative() {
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
    static void Close(Expr& e) {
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
    Expr Chain(Expr l, const std::string& op, const Expr& r, char Check) {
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

    Expr Arith(Expr l, const std::string& op, const Expr& r) {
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
            e.T = TypeOf(a == Store::Blob ? DataType::VarBinary : DataType::VarChar, std::min(16384, l.T.Len + r.T.Len));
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
        if (a == Store::Real || b == Store::Real ||
            (op == "/" && (a == Store::Scaled || b == Store::Scaled) && !(a == Store::Scaled && b == Store::Int))) {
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
        if (IsExactNum(l.T) && IsExactNum(r.T)) {
            int sa = a == Store::Scaled ? l.T.ScaleOf() : 0, sb = b == Store::Scaled ? r.T.ScaleOf() : 0;
            bool money = l.T.T == DataType::Money || l.T.T == DataType::Money4 || r.T.T == DataType::Money ||
                         r.T.T == DataType::Money4;
            if (op == "+" || op == "-" || op == "%") {
                int s = std::max(sa, sb);
                e.Sql = "tx_ichk(" + ToScale(l, s) + " " + op + " " + ToScale(r, s) + ", 64)";
                e.T = money ? TypeOf(DataType::Money) : TypeOf(DataType::Numeric, 35, 38, s);
                return e;
            }
            if (op == "*") {
                int s = sa + sb;
                e.Sql = "tx_ichk(" + l.Sql + " * " + r.Sql + ", 64)";
                if (money && s != 4) {
                    e.Sql = "tx_rescale(" + e.Sql + ", " + std::to_string(s - 4) + ")";
                    s = 4;
                }
                e.T = money ? TypeOf(DataType::Money) : TypeOf(DataType::Numeric, 35, 38, s);
                return e;
            }
            // scaled / int: the quotient keeps the scale, rounded
            e.Sql = "tx_div(" + l.Sql + ", " + r.Sql + ")";
            e.T = l.T;
            return e;
        }
        if ((a == Store::Ticks || b == Store::Ticks) && op == "-") {
            e.Sql = "((" + l.Sql + " - " + r.Sql + ") * 1.0 / " + std::to_string(TicksPerDay) + ")";
            e.T = TypeOf(DataType::Float);
            return e;
        }
        Raise(403, 16, "Invalid operator for datatype op: " + op + " type: " + Upper(TypeName(l.T.T)) + ".", Line());
    }

    Expr Unary() {
        if (Op("-") || Op("+") || Op("~")) return UnaryOp();
        return Primary();
    }
    Expr UnaryOp() {
        Nest n(*this);
        if (AcceptOp("-")) {
            Expr e = Unary();
            if (e.Lit && !e.LitVal.IsNull) {
                Value v = e.LitVal;
                if (IsNumericType(v.Type)) v.Num.Unscaled = -v.Num.Unscaled;
                else if (v.Type == DataType::Float) v.Float = -v.Float;
                else v.Int = -v.Int;
                return Lit(v, e.T);
            }
            e.Sql = e.T.S() == Store::Int ? "tx_ichk(-" + e.Sql + ", " + (e.T.T == DataType::BigInt ? "64" : "32") + ")"
                                          : "(-" + e.Sql + ")";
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

    Expr Primary() {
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
                int p = static_cast<int>(t.Text.size());
                if (p > 38) Raise(232, 16, "Arithmetic overflow error for type numeric.", t.Line);
                TextToValue(t.Text, TypeSpec{DataType::Numeric, 0, p, 0}, v);
                return Lit(v, TypeOf(DataType::Numeric, 35, p, 0));
            }
            int scale = static_cast<int>(t.Text.size() - dot - 1);
            int prec = std::max(1, static_cast<int>(dot)) + scale;
            if (prec > 38) prec = 38;
            if (scale > prec) scale = prec;
            TextToValue(t.Text, TypeSpec{DataType::Numeric, 0, prec, scale}, v);
            return Lit(v, TypeOf(DataType::Numeric, 35, prec, scale));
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
                std::string sub = SubSelect(&st);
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

    Expr Case() {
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
        // the result type: the first non-null branch's type
        SType rt = Null();
        for (auto& r : results)
            if (r.T.S() != Store::Null) {
                rt = r.T;
                break;
            }
        if (rt.S() == Store::Null && hasElse) rt = elseE.T;
        for (auto& r : results)
            if (r.T.S() == Store::Scaled && rt.S() == Store::Scaled && r.T.ScaleOf() > rt.ScaleOf()) rt = r.T;
        Expr e;
        for (size_t i = 0; i < conds.size(); ++i) sql += " WHEN " + conds[i] + " THEN " + Coerce(results[i], rt);
        if (hasElse) sql += " ELSE " + Coerce(elseE, rt);
        sql += " END";
        e.Sql = sql;
        e.T = rt;
        for (auto& r : results) e.Agg = e.Agg || r.Agg;
        return e;
    }

    Expr ColumnRef() {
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

    std::vector<Expr> Args() {
        std::vector<Expr> a;
        ExpectOp("(");
        if (AcceptOp(")")) return a;
        do {
            a.push_back(Expression());
        } while (AcceptOp(","));
        ExpectOp(")");
        return a;
    }

    SType ParseType() {
        if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
        std::string name = T[I++].Text;
        if (EqualNoCase(name, "double") && Kw("PRECISION")) {
            ++I;
            name = "double precision";
        }
        if ((EqualNoCase(name, "char") || EqualNoCase(name, "character")) && Kw("VARYING")) {
            ++I;
            name = "varchar";
        }
        int32_t a1 = 0, a2 = 0;
        int args = 0;
        if (AcceptOp("(")) {
            if (AtEnd() || T[I].Kind != Tk::Number) Syntax();
            a1 = std::stoi(T[I++].Text);
            args = 1;
            if (AcceptOp(",")) {
                if (AtEnd() || T[I].Kind != Tk::Number) Syntax();
                a2 = std::stoi(T[I++].Text);
                args = 2;
            }
            ExpectOp(")");
        }
        TypeDecl d;
        if (!ResolveType(S.Db, S.SchemaFor(S.CurDb), name, a1, a2, args, d))
            Raise(2715, 16, "Can't find type '" + name + "'.", Line());
        LastTypeDecl = d;
        return d.Type;
    }
    TypeDecl LastTypeDecl;

    Expr Aggregate(const std::string& fn) {
        ExpectOp("(");
        Expr e;
        e.Agg = true;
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
        std::string d = distinct ? "DISTINCT " : "";
        if (fn == "count") {
            e.Sql = "count(" + d + a.Sql + ")";
            e.T = TypeOf(DataType::Int);
        } else if (fn == "sum") {
            e.Sql = "sum(" + d + a.Sql + ")";
            e.T = a.T;
            if (a.T.S() == Store::Int) e.T = TypeOf(a.T.T == DataType::BigInt ? DataType::BigInt : DataType::Int);
            if (IsNumericType(a.T.T)) e.T.Prec = 38;
        } else if (fn == "avg") {
            e.T = a.T;
            if (a.T.S() == Store::Int) {
                e.Sql = "CAST(avg(" + d + a.Sql + ") AS INTEGER)";
                e.T = TypeOf(a.T.T == DataType::BigInt ? DataType::BigInt : DataType::Int);
            } else if (a.T.S() == Store::Scaled) {
                e.Sql = "tx_round_int(avg(" + d + a.Sql + "))";
            } else {
                e.Sql = "avg(" + d + a.Sql + ")";
                e.T = TypeOf(DataType::Float);
            }
        } else {
            e.Sql = fn + "(" + d + a.Sql + ")";
            e.T = a.T;
        }
        return e;
    }

    Expr Fn(std::string sql, SType t, bool agg = false) {
        Expr e;
        e.Sql = std::move(sql);
        e.T = t;
        e.Agg = agg;
        return e;
    }
    static bool AnyAgg(const std::vector<Expr>& a) {
        for (auto& x : a)
            if (x.Agg) return true;
        return false;
    }

    std::string DatePartName() {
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

    Expr Function() {
        std::string fn = Lower(T[I].Text);
        int line = T[I].Line;
        ++I;
        if (fn == "count" || fn == "sum" || fn == "avg" || fn == "min" || fn == "max") return Aggregate(fn);
        if (fn == "convert") {
            ExpectOp("(");
            SType to = ParseType();
            ExpectOp(",");
            Expr v = Expression();
            int style = -1;
            if (AcceptOp(",")) {
                if (AtEnd() || T[I].Kind != Tk::Number) Syntax();
                style = std::stoi(T[I++].Text);
            }
            ExpectOp(")");
            if (IsCharType(to.T) && to.Len == 1 && !Explicit1) to.Len = 30;
            Expr e;
            e.Agg = v.Agg;
            e.T = to;
            // a narrower integer or a real goes through the checked conversion
            bool narrowing = (to.S() == Store::Int && v.T.S() == Store::Int && FixedLength(v.T.T) > FixedLength(to.T)) ||
                             (to.T == DataType::Real && v.T.T != DataType::Real);
            if (v.T.S() == to.S() && to.S() != Store::Text && to.S() != Store::Ticks && !narrowing) e.Sql = Coerce(v, to);
            else if (to.S() == Store::Text && v.T.S() == Store::Text) e.Sql = "substr(" + v.Sql + ", 1, " + std::to_string(to.Len) + ")";
            else if (to.S() == Store::Text && v.T.S() == Store::Int) e.Sql = "CAST(" + v.Sql + " AS TEXT)";
            else if (to.S() == Store::Text && v.T.S() == Store::Blob) e.Sql = "CAST(" + v.Sql + " AS TEXT)";
            else if (to.S() == Store::Blob && v.T.S() == Store::Text) e.Sql = "CAST(" + v.Sql + " AS BLOB)";
            else e.Sql = Conv(v, to, style);
            if (to.S() == Store::Text && v.T.S() != Store::Text && to.T != DataType::Text)
                e.Sql = "substr(" + e.Sql + ", 1, " + std::to_string(to.Len) + ")";
            return e;
        }
        if (fn == "getdate" || fn == "current_timestamp") {
            Args();
            return Fn("tx_getdate()", TypeOf(DataType::DateTime));
        }
        if (fn == "db_name") {
            auto a = Args();
            if (a.empty()) return Fn(BindVar("@@db_name", TypeOf(DataType::VarChar, 30)), TypeOf(DataType::VarChar, 30));
            return Fn("tx_db_name(" + a[0].Sql + ")", TypeOf(DataType::VarChar, 30));
        }
        if (fn == "user_name" || fn == "suser_name") {
            Args();
            return Fn(BindVar(fn == "user_name" ? "@@user_name" : "@@suser_name", TypeOf(DataType::VarChar, 30)),
                      TypeOf(DataType::VarChar, 30));
        }
        if (fn == "user_id" || fn == "suser_id") {
            Args();
            return Fn(fn == "user_id" ? "1" : std::to_string(S.Suid), TypeOf(DataType::Int));
        }
        if (fn == "db_id") {
            auto a = Args();
            return Fn(a.empty() ? "tx_db_id(" + BindVar("@@db_name", TypeOf(DataType::VarChar, 30)) + ")"
                                : "tx_db_id(" + a[0].Sql + ")",
                      TypeOf(DataType::Int));
        }
        if (fn == "datepart" || fn == "datename" || fn == "dateadd" || fn == "datediff") {
            ExpectOp("(");
            std::string part = DatePartName();
            ExpectOp(",");
            Expr a = Expression();
            Expr b;
            if (fn == "dateadd" || fn == "datediff") {
                ExpectOp(",");
                b = Expression();
            }
            ExpectOp(")");
            auto dt = [&](const Expr& x) { return x.T.S() == Store::Ticks ? x.Sql : Coerce(x, TypeOf(DataType::DateTime)); };
            if (fn == "datepart") return Fn("tx_datepart('" + part + "', " + dt(a) + ")", TypeOf(DataType::Int));
            if (fn == "datename") return Fn("tx_datename('" + part + "', " + dt(a) + ")", TypeOf(DataType::VarChar, 30));
            if (fn == "dateadd")
                return Fn("tx_dateadd('" + part + "', " + a.Sql + ", " + dt(b) + ", " +
                              (b.T.T == DataType::DateTime4 ? "1" : "0") + ")",
                          b.T.S() == Store::Ticks ? b.T : TypeOf(DataType::DateTime));
            return Fn("tx_datediff('" + part + "', " + dt(a) + ", " + dt(b) + ")", TypeOf(DataType::Int));
        }
        auto a = Args();
        bool agg = AnyAgg(a);
        auto need = [&](size_t lo, size_t hi) {
            if (a.size() < lo || a.size() > hi)
                Raise(174, 15, "The function '" + fn + "' requires " + std::to_string(lo) + " arguments.", line);
        };
        if (fn == "isnull" || fn == "coalesce") {
            need(2, 64);
            SType t = a[0].T.S() == Store::Null ? a[1].T : a[0].T;
            std::string sql = "coalesce(";
            for (size_t i = 0; i < a.size(); ++i) sql += (i ? ", " : "") + Coerce(a[i], t);
            return Fn(sql + ")", t, agg);
        }
        if (fn == "nullif") {
            need(2, 2);
            auto [x, y] = Common(a[0], a[1]);
            return Fn("nullif(" + x + ", " + y + ")", a[0].T, agg);
        }
        if (fn == "datalength") {
            need(1, 1);
            int32_t fixed = FixedLength(a[0].T.T);
            if (fixed > 0 && !IsNumericType(a[0].T.T))
                return Fn("CASE WHEN " + a[0].Sql + " IS NULL THEN NULL ELSE " + std::to_string(fixed) + " END",
                          TypeOf(DataType::Int), agg);
            return Fn("tx_datalength(" + a[0].Sql + ")", TypeOf(DataType::Int), agg);
        }
        if (fn == "char_length" || fn == "len" || fn == "length") {
            need(1, 1);
            return Fn("tx_datalength(" + (a[0].T.S() == Store::Text || a[0].T.S() == Store::Blob ? a[0].Sql : Conv(a[0], TypeOf(DataType::VarChar))) +
                          ")",
                      TypeOf(DataType::Int), agg);
        }
        if (fn == "substring") {
            need(3, 3);
            return Fn("substr(" + a[0].Sql + ", " + a[1].Sql + ", " + a[2].Sql + ")", a[0].T, agg);
        }
        if (fn == "upper" || fn == "lower" || fn == "ltrim" || fn == "rtrim" || fn == "trim" || fn == "reverse") {
            need(1, 1);
            std::string f = fn == "reverse" ? "tx_reverse" : fn;
            SType t = a[0].T.S() == Store::Text ? a[0].T : TypeOf(DataType::VarChar);
            return Fn(f + "(" + Coerce(a[0], t) + ")", t, agg);
        }
        if (fn == "left" || fn == "right") {
            need(2, 2);
            if (fn == "left") return Fn("substr(" + a[0].Sql + ", 1, " + a[1].Sql + ")", a[0].T, agg);
            return Fn("tx_right(" + a[0].Sql + ", " + a[1].Sql + ")", a[0].T, agg);
        }
        if (fn == "charindex") {
            need(2, 3);
            return Fn("instr(" + a[1].Sql + ", " + a[0].Sql + ")", TypeOf(DataType::Int), agg);
        }
        if (fn == "patindex") {
            need(2, 2);
            return Fn("tx_patindex(" + a[0].Sql + ", " + a[1].Sql + ")", TypeOf(DataType::Int), agg);
        }
        if (fn == "replicate") {
            need(2, 2);
            return Fn("tx_replicate(" + a[0].Sql + ", " + a[1].Sql + ")", TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "space") {
            need(1, 1);
            return Fn("tx_replicate(' ', " + a[0].Sql + ")", TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "str_replace" || fn == "replace") {
            need(3, 3);
            return Fn("replace(" + a[0].Sql + ", " + a[1].Sql + ", " + a[2].Sql + ")", TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "str") {
            need(1, 3);
            std::string len = a.size() > 1 ? a[1].Sql : "10", dec = a.size() > 2 ? a[2].Sql : "0";
            return Fn("tx_str(" + ToReal(a[0]) + ", " + len + ", " + dec + ")", TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "ascii") {
            need(1, 1);
            return Fn("tx_ascii(" + a[0].Sql + ")", TypeOf(DataType::Int), agg);
        }
        if (fn == "char") {
            need(1, 1);
            return Fn("tx_char(" + a[0].Sql + ")", TypeOf(DataType::VarChar, 1), agg);
        }
        if (fn == "abs") {
            need(1, 1);
            return Fn("abs(" + a[0].Sql + ")", a[0].T, agg);
        }
        if (fn == "sign") {
            need(1, 1);
            return Fn("sign(" + a[0].Sql + ")", TypeOf(DataType::Int), agg);
        }
        if (fn == "round") {
            need(1, 2);
            std::string n = a.size() > 1 ? a[1].Sql : "0";
            if (a[0].T.S() == Store::Scaled)
                return Fn("tx_round_scaled(" + a[0].Sql + ", " + std::to_string(a[0].T.ScaleOf()) + ", " + n + ")", a[0].T, agg);
            if (a[0].T.S() == Store::Int)
                return Fn("tx_ichk(tx_round_scaled(" + a[0].Sql + ", 0, " + n + "), " +
                              (a[0].T.T == DataType::BigInt ? "64" : "32") + ")",
                          a[0].T, agg);
            return Fn("tx_round_real(" + a[0].Sql + ", " + n + ")", TypeOf(DataType::Float), agg);
        }
        if (fn == "floor" || fn == "ceiling" || fn == "ceil") {
            need(1, 1);
            std::string f = fn == "floor" ? "tx_floor" : "tx_ceiling";
            if (a[0].T.S() == Store::Int) return Fn(a[0].Sql, a[0].T, agg);
            if (a[0].T.S() == Store::Scaled)
                return Fn(f + "(" + ToReal(a[0]) + ")", TypeOf(DataType::Numeric, 35, 38, 0), agg);
            return Fn(f + "(" + a[0].Sql + ")", TypeOf(DataType::Float), agg);
        }
        if (fn == "power" || fn == "sqrt" || fn == "exp" || fn == "log" || fn == "log10" || fn == "sin" || fn == "cos" ||
            fn == "tan" || fn == "pi" || fn == "rand") {
            std::string sql = "tx_math('" + fn + "'";
            for (auto& x : a) sql += ", " + ToReal(x);
            return Fn(sql + ")", TypeOf(DataType::Float), agg);
        }
        if (fn == "object_id") {
            need(1, 1);
            return Fn("tx_object_id(" + a[0].Sql + ", " + BindVar("@@db_name", TypeOf(DataType::VarChar, 30)) + ")",
                      TypeOf(DataType::Int), agg);
        }
        if (fn == "object_name") {
            need(1, 2);
            return Fn("tx_object_name(" + a[0].Sql + ", " + BindVar("@@db_name", TypeOf(DataType::VarChar, 30)) + ")",
                      TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "index_col") {
            need(3, 4);
            return Fn("tx_index_col(" + a[0].Sql + ", " + a[1].Sql + ", " + a[2].Sql + ", " +
                          BindVar("@@db_name", TypeOf(DataType::VarChar, 30)) + ")",
                      TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "col_name") {
            need(2, 2);
            return Fn("tx_col_name(" + a[0].Sql + ", " + a[1].Sql + ", " + BindVar("@@db_name", TypeOf(DataType::VarChar, 30)) +
                          ")",
                      TypeOf(DataType::VarChar, 255), agg);
        }
        if (fn == "newid") return Fn("lower(hex(randomblob(16)))", TypeOf(DataType::VarChar, 32), agg);
        if (fn == "host_name" || fn == "app_name")
            return Fn(BindVar("@@" + fn, TypeOf(DataType::VarChar, 30)), TypeOf(DataType::VarChar, 30), agg);
        Raise(14216, 16, "Function '" + fn + "' not found. If this is a SQLJ function or SQL function, use sp_help to check whether the object exists (sp_help may produce lots of output).", line);
    }
    bool Explicit1 = false;
    std::vector<size_t> MarkerIndex;

    // ---- SELECT ----
    std::string SubSelect(SType* FirstType = nullptr) {
        Nest n(*this);
        Scopes.emplace_back();
        auto saved = Out;
        SelectParts sp;
        std::string sql = SelectCore(sp, false);
        while (Kw("UNION")) {
            ++I;
            bool all = AcceptKw("ALL");
            SelectParts sp2;
            sql += all ? " UNION ALL " : " UNION ";
            Scopes.back().Sources.clear();
            sql += SelectCore(sp2, false);
        }
        Scopes.pop_back();
        if (FirstType) *FirstType = sp.Types.empty() ? Null() : sp.Types[0];
        return sql;
    }

    struct SelectParts {
        std::vector<Column> Cols;
        std::vector<SType> Types;
        std::vector<std::string> Assign;
        std::vector<std::string> ItemSql;
        std::string Into;
        bool Distinct = false;
        std::string Top;
        int SingleTable = 0;
        std::vector<std::pair<std::string, std::string>> FromItems;   // alias (single tables) and SQL of each FROM item
        const TableInfo* Target = nullptr;          // INSERT ... SELECT: values converted for this table
        const std::vector<int>* TargetCols = nullptr;
        const TableInfo* Base = nullptr;
        std::string BaseAlias;
    };

    const TableInfo* SkipTarget = nullptr;   // UPDATE ... FROM: the target named again in FROM
    std::vector<OuterJoin>* Outer = nullptr; // the WHERE being read collects "*=" joins here
    bool OuterInvalid = false;               // ... unless they stand under OR or NOT

    void FromClause(std::string& sql, SelectParts& sp) {
        sql += " FROM ";
        bool first = true;
        do {
            std::string item;
            size_t before = Scopes.back().Sources.size();
            TableSource(item, sp);
            bool skip = SkipTarget && Scopes.back().Sources.size() == before + 1 &&
                        Scopes.back().Sources.back().Table == SkipTarget &&
                        EqualNoCase(Scopes.back().Sources.back().Alias, SkipTarget->Name) && !Kw("JOIN") &&
                        !Kw("LEFT") && !Kw("INNER") && !Kw("RIGHT") && !Kw("CROSS") && !Kw("FULL");
            if (skip) {
                Scopes.back().Sources.pop_back();
                continue;
            }
            if (!first) sql += ", ";
            first = false;
            std::string alias = Scopes.back().Sources.size() == before + 1 ? Scopes.back().Sources.back().Alias : "";
            size_t itemAt = sql.size();
            sql += item;
            bool joined = false;
            while (true) {
                std::string join;
                if (AcceptKw("JOIN")) join = " JOIN ";
                else if (Kw("INNER") && Peek(1).Is("JOIN")) {
                    I += 2;
                    join = " JOIN ";
                } else if (Kw("CROSS") && Peek(1).Is("JOIN")) {
                    I += 2;
                    join = " CROSS JOIN ";
                } else if (Kw("LEFT") || Kw("RIGHT") || Kw("FULL")) {
                    std::string kind = Upper(T[I].Text);
                    ++I;
                    AcceptKw("OUTER");
                    ExpectKw("JOIN");
                    join = " " + kind + " JOIN ";
                } else {
                    break;
                }
                sql += join;
                joined = true;
                TableSource(sql, sp);
                if (join != " CROSS JOIN ") {
                    ExpectKw("ON");
                    sql += " ON " + Expression().Sql;
                }
            }
            sp.FromItems.push_back({joined ? std::string() : alias, sql.substr(itemAt)});
        } while (AcceptOp(","));
    }

    void TableSource(std::string& sql, SelectParts& sp) {
        Source src;
        if (AcceptOp("(")) {
            // derived table
            Scopes.emplace_back();
            SelectParts inner;
            std::string sub = SelectCore(inner, false);
            Scopes.pop_back();
            ExpectOp(")");
            AcceptKw("AS");
            if (AtEnd() || T[I].Kind != Tk::Ident || IsKeyword(T[I].Text)) Syntax();
            src.Alias = T[I++].Text;
            src.Cols = inner.Cols;
            src.Types = inner.Types;
            sql += "(" + sub + ") AS " + QuoteName(src.Alias);
            Scopes.back().Sources.push_back(std::move(src));
            sp.SingleTable += 2;
            return;
        }
        ObjName n = ParseObjName();
        const TableInfo& t = Table(n);
        src.Table = &t;
        src.Alias = t.Name;
        if (AcceptKw("AS") || (!AtEnd() && T[I].Kind == Tk::Ident && !IsKeyword(T[I].Text))) {
            if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
            src.Alias = T[I++].Text;
        }
        // table hints
        while (true) {
            if (AcceptKw("HOLDLOCK") || AcceptKw("NOHOLDLOCK") || AcceptKw("SHARED") || AcceptKw("READPAST") ||
                AcceptKw("NOLOCK"))
                continue;
            if (Op("(") && (Peek(1).Is("INDEX") || Peek(1).Is("PREFETCH") || Peek(1).Is("LRU") || Peek(1).Is("MRU") ||
                            Peek(1).Is("NOLOCK") || Peek(1).Is("PARALLEL"))) {
                while (!AtEnd() && !Op(")")) ++I;
                ExpectOp(")");
                continue;
            }
            break;
        }
        src.Cols = t.Cols;
        src.Types = t.Types;
        sql += SqlName(t) + " AS " + QuoteName(src.Alias);
        sp.SingleTable += 1;
        sp.Base = &t;
        sp.BaseAlias = src.Alias;
        Scopes.back().Sources.push_back(std::move(src));
    }

    // Parses one SELECT (no UNION); TopLevel allows INTO and assignments.
    std::string SelectCore(SelectParts& sp, bool TopLevel) {
        ExpectKw("SELECT");
        std::string head = "SELECT ";
        if (AcceptKw("DISTINCT")) head += "DISTINCT ";
        else AcceptKw("ALL");
        if (AcceptKw("TOP")) {
            if (AtEnd() || T[I].Kind != Tk::Number) Syntax();
            sp.Top = T[I++].Text;
        }
        // the select list is read after FROM so its columns resolve: remember where it is
        size_t listB = I;
        int depth = 0;
        while (!AtEnd()) {
            if (Op("(")) ++depth;
            else if (Op(")")) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (Kw("FROM") || Kw("INTO") || Kw("WHERE") || Kw("GROUP") || Kw("HAVING") ||
                                      Kw("ORDER") || Kw("UNION") || Kw("COMPUTE") || Kw("FOR") || Kw("AT")))
                break;
            ++I;
        }
        size_t listE = I;
        if (listE == listB) Syntax();
        if (AcceptKw("INTO")) {
            if (!TopLevel) Syntax();
            ObjName n = ParseObjName();
            sp.Into = n.Name;
            IntoName = n;
        }
        std::string from;
        if (Kw("FROM")) {
            ++I;
            FromClause(from, sp);
            from = " FROM" + from.substr(5);
        }
        size_t afterFrom = I;
        // now the select list
        I = listB;
        size_t savedEnd = End;
        End = listE;
        std::string list = SelectList(sp, TopLevel);
        End = savedEnd;
        I = afterFrom;
        std::string where;
        std::vector<OuterJoin> outer;
        bool invalid = false;
        if (AcceptKw("WHERE")) {
            std::vector<OuterJoin>* saved = Outer;
            bool savedInvalid = OuterInvalid;
            Outer = &outer;
            OuterInvalid = false;
            where = " WHERE " + Expression().Sql;
            invalid = OuterInvalid;
            Outer = saved;
            OuterInvalid = savedInvalid;
        }
        if (!outer.empty() && !invalid) {
            for (const OuterJoin& o : outer) {
                std::string mark = "/*oj*/" + o.Cond;
                size_t at = where.find(mark);
                if (at != std::string::npos) where.replace(at, mark.size(), "1");
            }
            // the inner tables of "*=" leave the comma list and join as LEFT JOIN
            std::string rebuilt;
            for (const auto& [alias, item] : sp.FromItems) {
                bool inner = false;
                for (const OuterJoin& o : outer) inner = inner || (!alias.empty() && EqualNoCase(o.Inner, alias));
                if (!inner) rebuilt += (rebuilt.empty() ? "" : ", ") + item;
            }
            for (const auto& [alias, item] : sp.FromItems) {
                std::string cond;
                for (const OuterJoin& o : outer)
                    if (!alias.empty() && EqualNoCase(o.Inner, alias)) cond += (cond.empty() ? "" : " AND ") + o.Cond;
                if (!cond.empty()) rebuilt += " LEFT JOIN " + item + " ON " + cond;
            }
            from = " FROM " + rebuilt;
        }
        std::string sql = head + list + from + where;
        if (Kw("GROUP")) {
            ++I;
            ExpectKw("BY");
            AcceptKw("ALL");
            sql += " GROUP BY ";
            bool first = true;
            do {
                if (!first) sql += ", ";
                first = false;
                sql += Expression().Sql;
            } while (AcceptOp(","));
        }
        if (AcceptKw("HAVING")) sql += " HAVING " + Expression().Sql;
        return sql;
    }

    std::string SelectList(SelectParts& sp, bool TopLevel) {
        std::string out;
        bool first = true;
        auto add = [&](const std::string& sql, const Column& c, const SType& t) {
            if (!first) out += ", ";
            first = false;
            out += sql;
            sp.Cols.push_back(c);
            sp.Types.push_back(t);
            sp.ItemSql.push_back(sql);
        };
        do {
            if (Op("*") || (T[I].Kind == Tk::Ident && Peek(1).IsOp(".") && Peek(2).IsOp("*"))) {
                std::string qual;
                if (!Op("*")) {
                    qual = T[I].Text;
                    I += 2;
                }
                ++I;
                bool any = false;
                for (const Source& src : Scopes.back().Sources) {
                    if (!qual.empty() && !EqualNoCase(src.Alias, qual)) continue;
                    for (size_t c = 0; c < src.Cols.size(); ++c) {
                        Column col = src.Cols[c];
                        add(QuoteName(src.Alias) + "." + QuoteName(col.Name), col, src.Types[c]);
                        any = true;
                    }
                }
                if (!any && !qual.empty()) Raise(207, 16, "Invalid column name '" + qual + "'.", Line());
                continue;
            }
            std::string alias;
            bool aliasFirst = false;
            std::string assignVar;
            if (T[I].Kind == Tk::Variable && Peek(1).IsOp("=") && T[I].Text.size() > 1 && T[I].Text[1] != '@') {
                if (!TopLevel) Syntax();
                assignVar = Lower(T[I].Text);
                if (!S.FindVar(assignVar)) Raise(137, 15, "Must declare variable '" + T[I].Text + "'.", Line());
                I += 2;
            } else if ((T[I].Kind == Tk::Ident || T[I].Kind == Tk::String) && Peek(1).IsOp("=") &&
                       !(T[I].Kind == Tk::Ident && !T[I].Quoted && IsKeyword(T[I].Text))) {
                alias = T[I].Text;
                aliasFirst = true;
                I += 2;
            }
            Expr e = Expression();
            if (!aliasFirst) {
                if (AcceptKw("AS")) {
                    if (AtEnd() || (T[I].Kind != Tk::Ident && T[I].Kind != Tk::String)) Syntax();
                    alias = T[I++].Text;
                } else if (!AtEnd() && (T[I].Kind == Tk::String || (T[I].Kind == Tk::Ident && !IsKeyword(T[I].Text)))) {
                    alias = T[I++].Text;
                }
            }
            if (!assignVar.empty()) sp.Assign.push_back(assignVar);
            Column c;
            if (e.Base) c = *e.Base;
            else c = ColumnOf("", e.T, true);
            if (e.T.S() == Store::Null && !e.Base) c.Type = DataType::Int, c.MaxLength = 4;
            if (!e.Base) c.Nullable = true;
            c.Name = alias.empty() ? e.Name : alias;
            if (!alias.empty()) SelectAliases.push_back(alias);
            std::string sql = e.Sql;
            if (sp.Target) {
                size_t k = sp.Cols.size();
                if (k >= sp.TargetCols->size())
                    Raise(213, 16, "Insert error: column name or number of supplied values does not match table definition.", Line());
                sql = StoreAs(e, *sp.Target, (*sp.TargetCols)[k]);
            }
            if (!alias.empty()) sql += " AS " + QuoteName(alias);
            add(sql, c, e.T);
        } while (AcceptOp(","));
        if (!AtEnd()) Syntax();
        if (!sp.Assign.empty() && sp.Assign.size() != sp.Cols.size())
            Raise(141, 15, "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.", Line());
        return out;
    }
    ObjName IntoName;

public:
    // A whole SELECT statement with UNION, ORDER BY, COMPUTE, FOR UPDATE.
    void Select() {
        Scopes.emplace_back();
        SelectParts sp;
        std::string sql = SelectCore(sp, true);
        bool unions = false;
        while (Kw("UNION")) {
            ++I;
            unions = true;
            bool all = AcceptKw("ALL");
            SelectParts sp2;
            Scopes.back().Sources.clear();
            std::string next = SelectCore(sp2, false);
            if (sp2.Cols.size() != sp.Cols.size())
                Raise(205, 16, "All queries in a SQL statement containing set operators must have an equal number of expressions in their target lists.", Line());
            sql += (all ? " UNION ALL " : " UNION ") + next;
        }
        Out->Cols = sp.Cols;
        Out->Types = sp.Types;
        if (Kw("ORDER")) {
            ++I;
            ExpectKw("BY");
            sql += " ORDER BY ";
            bool first = true;
            do {
                if (!first) sql += ", ";
                first = false;
                if (!AtEnd() && T[I].Kind == Tk::Number) {
                    int n = std::stoi(T[I].Text);
                    if (n < 1 || n > static_cast<int>(sp.Cols.size()))
                        Raise(108, 16, "The ORDER BY position number " + T[I].Text + " is out of range of the number of items in the select list.", Line());
                    ++I;
                    sql += std::to_string(n);
                    Out->OrderBy.push_back(n);
                } else {
                    size_t b = I;
                    Expr e;
                    if (unions) {
                        // after UNION only result column names or numbers
                        std::string name = T[I++].Text;
                        e.Sql = QuoteName(name);
                    } else {
                        e = Expression();
                    }
                    sql += e.Sql;
                    // which select-list column it is, for the client's order-by list
                    for (size_t k = 0; k < sp.Cols.size(); ++k)
                        if (EqualNoCase(sp.Cols[k].Name, T[b].Text) || sp.ItemSql[k] == e.Sql) {
                            Out->OrderBy.push_back(static_cast<int32_t>(k + 1));
                            break;
                        }
                }
                if (AcceptKw("DESC")) sql += " DESC";
                else if (AcceptKw("ASC")) sql += " ASC";
            } while (AcceptOp(","));
        }
        // COMPUTE clauses
        while (AcceptKw("COMPUTE")) {
            ComputeInfo ci;
            ci.Id = static_cast<int32_t>(Out->Computes.size()) + 1;
            do {
                if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
                std::string op = Lower(T[I++].Text);
                ComputeOp o;
                if (op == "sum") o = ComputeOp::Sum;
                else if (op == "avg") o = ComputeOp::Avg;
                else if (op == "count") o = ComputeOp::Count;
                else if (op == "min") o = ComputeOp::Min;
                else if (op == "max") o = ComputeOp::Max;
                else Syntax();
                ExpectOp("(");
                size_t b = I;
                Expr e = Expression();
                ExpectOp(")");
                int colId = ItemOf(sp, e, T[b].Text);
                ci.Ops.push_back(o);
                ci.ColumnIds.push_back(colId);
                SType t = sp.Types[colId - 1];
                if (o == ComputeOp::Count) t = TypeOf(DataType::Int);
                Column c = ColumnOf(op, t, true);
                ci.Columns.push_back(c);
            } while (AcceptOp(","));
            if (AcceptKw("BY")) {
                do {
                    size_t b = I;
                    Expr e = Expression();
                    ci.ByList.push_back(ItemOf(sp, e, T[b].Text));
                } while (AcceptOp(","));
            }
            Out->Computes.push_back(std::move(ci));
        }
        bool forUpdate = false;
        if (AcceptKw("FOR")) {
            if (AcceptKw("UPDATE")) {
                forUpdate = true;
                if (AcceptKw("OF")) {
                    do {
                        if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
                        ++I;
                    } while (AcceptOp(","));
                }
            } else if (AcceptKw("READ")) {
                ExpectKw("ONLY");
            } else {
                ExpectKw("BROWSE");
            }
        }
        if (AcceptKw("AT")) {
            ExpectKw("ISOLATION");
            while (!AtEnd()) ++I;
        }
        if (AcceptKw("PLAN")) {
            while (!AtEnd()) ++I;
        }
        if (!AtEnd()) Syntax();
        if (!sp.Top.empty()) sql += " LIMIT " + sp.Top;
        if (sp.SingleTable == 1 && sp.Base && !unions) {
            Out->BaseTable = SqlName(*sp.Base);
            Out->BaseName = sp.Base->Name;
            if (forUpdate || ForCursor) {
                // hidden rowid to position updates and deletes
                size_t from = sql.find(" FROM ");
                if (from != std::string::npos && sp.Top.empty() && sql.rfind("SELECT DISTINCT", 0) != 0) {
                    sql.insert(from, ", " + QuoteName(sp.BaseAlias) + ".rowid");
                    Out->RowidCol = static_cast<int>(sp.Cols.size());
                }
            }
        }
        Out->AssignVars = sp.Assign;
        if (!sp.Into.empty()) {
            Out->Into = sp.Into;
            Out->IsWrite = true;
            Out->IntoSchema = SchemaOf(IntoName);
        }
        Out->ReturnsRows = sp.Assign.empty() && sp.Into.empty();
        Out->Sql = sql;
        Scopes.pop_back();
    }
    bool ForCursor = false;
    std::string IntoSchema;

    int ItemOf(const SelectParts& sp, const Expr& e, const std::string& word) {
        for (size_t k = 0; k < sp.Cols.size(); ++k)
            if (sp.ItemSql[k] == e.Sql || EqualNoCase(sp.Cols[k].Name, word)) return static_cast<int>(k + 1);
        Raise(131, 16, "The COMPUTE clause refers to an expression that is not in the select list.", Line());
    }

    void Insert() {
        ExpectKw("INSERT");
        AcceptKw("INTO");
        ObjName n = ParseObjName();
        const TableInfo& t = TargetTable(n);
        std::vector<int> cols;
        if (Op("(") && !Peek(1).Is("SELECT")) {
            ++I;
            do {
                if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
                int c = t.Find(T[I].Text);
                if (c < 0) Raise(207, 16, "Invalid column name '" + T[I].Text + "'.", Line());
                cols.push_back(c);
                ++I;
            } while (AcceptOp(","));
            ExpectOp(")");
        } else {
            for (size_t c = 0; c < t.Cols.size(); ++c)
                if (!t.Cols[c].Identity) cols.push_back(static_cast<int>(c));
        }
        std::string sql = "INSERT INTO " + SqlName(t) + " (";
        for (size_t k = 0; k < cols.size(); ++k) sql += (k ? ", " : "") + QuoteName(t.Cols[cols[k]].Name);
        sql += ") ";
        Scopes.emplace_back();
        if (AcceptKw("VALUES")) {
            bool firstRow = true;
            do {
                ExpectOp("(");
                sql += firstRow ? "VALUES (" : ", (";
                firstRow = false;
                for (size_t k = 0; k < cols.size(); ++k) {
                    if (k) ExpectOp(",");
                    Expr e = Expression();
                    sql += (k ? ", " : "") + StoreAs(e, t, cols[k]);
                }
                ExpectOp(")");
                sql += ")";
            } while (AcceptOp(","));
        } else if (Kw("SELECT") || (Op("(") && Peek(1).Is("SELECT"))) {
            bool paren = AcceptOp("(");
            SelectParts sp;
            sp.Target = &t;
            sp.TargetCols = &cols;
            Scopes.emplace_back();
            std::string sel = SelectCore(sp, false);
            if (sp.Cols.size() != cols.size())
                Raise(213, 16, "Insert error: column name or number of supplied values does not match table definition.", Line());
            while (Kw("UNION")) {
                ++I;
                bool all = AcceptKw("ALL");
                SelectParts sp2;
                sp2.Target = &t;
                sp2.TargetCols = &cols;
                Scopes.back().Sources.clear();
                sel += (all ? " UNION ALL " : " UNION ") + SelectCore(sp2, false);
            }
            Scopes.pop_back();
            if (paren) ExpectOp(")");
            sql += sel;
        } else {
            Syntax();
        }
        Scopes.pop_back();
        if (!AtEnd()) Syntax();
        Out->Sql = sql;
        Out->IsWrite = true;
        if (t.IdentityCol >= 0) Out->IdentityTable = t.Name;
        Out->BaseTable = SqlName(t);
        Out->BaseName = t.Name;
    }

    // an expression as the value of column c of table t
    std::string StoreAs(const Expr& e, const TableInfo& t, int c) {
        const SType& to = t.Types[c];
        TypeMarker(e, to);
        if (e.Lit && !e.LitVal.IsNull) {
            Value out;
            SType target = to;
            ConvError err;
            if (IsCharType(to.T) && IsCharType(e.LitVal.Type)) {
                out = e.LitVal;
                std::string& b = out.Bytes;
                if (static_cast<int32_t>(b.size()) > to.Len && to.T != DataType::Text) b.resize(to.Len);
                if (to.T == DataType::VarChar || to.T == DataType::Char)
                    while (!b.empty() && b.back() == ' ') b.pop_back();
                err = ConvError::None;
            } else if (IsBinaryType(to.T) && IsCharType(e.LitVal.Type)) {
                out.SetBytes(to.T, e.LitVal.Bytes);
                err = ConvError::None;
            } else {
                err = ConvertValue(e.LitVal, TypeSpec{to.T, 0, to.Prec ? to.Prec : 38, to.Scale}, out, DateStyle::Default);
            }
            if (err != ConvError::None) ConvRaise(err, e.LitVal, to);
            if (e.T.S() == Store::Blob && to.S() == Store::Text) return "CAST(" + e.Sql + " AS TEXT)";
            return LiteralSql(out, target);
        }
        std::string sql = Coerce(e, to);
        // overflow is an error; a float goes in as it is, before a CAST could clamp it
        if (to.S() == Store::Int && e.T.S() != Store::Null &&
            (e.T.S() != Store::Int || FixedLength(e.T.T) > FixedLength(to.T)))
            sql = "tx_range(" + (e.T.S() == Store::Real ? e.Sql : sql) + ", " + std::to_string(static_cast<int>(to.T)) + ")";
        if (IsNumericType(to.T) && to.Prec < 19 && e.T.S() != Store::Null &&
            !(IsNumericType(e.T.T) && e.T.Prec - e.T.Scale <= to.Prec - to.Scale))
            sql = "tx_nrange(" + sql + ", " + std::to_string(to.Prec) + ", " + std::to_string(to.Scale) + ")";
        if ((to.T == DataType::VarChar || to.T == DataType::Char) && e.T.S() == Store::Text)
            sql = "rtrim(substr(" + sql + ", 1, " + std::to_string(to.Len) + "), ' ')";
        return sql;
    }

    void Update() {
        ExpectKw("UPDATE");
        ObjName n = ParseObjName();
        const TableInfo& t = TargetTable(n);
        Scopes.emplace_back();
        Source src;
        src.Alias = t.Name;
        src.Cols = t.Cols;
        src.Types = t.Types;
        src.Table = &t;
        Scopes.back().Sources.push_back(src);
        ExpectKw("SET");
        // SET list is read after FROM (which may add sources)
        size_t setB = I;
        int depth = 0;
        while (!AtEnd()) {
            if (Op("(")) ++depth;
            else if (Op(")")) --depth;
            else if (depth == 0 && (Kw("FROM") || Kw("WHERE"))) break;
            ++I;
        }
        size_t setE = I;
        std::string from;
        if (AcceptKw("FROM")) {
            SelectParts sp;
            std::string f;
            SkipTarget = &t;
            FromClause(f, sp);
            SkipTarget = nullptr;
            from = f.size() > 6 ? " FROM" + f.substr(5) : "";
        }
        std::string where;
        if (AcceptKw("WHERE")) {
            if (Kw("CURRENT")) {
                I += 2;   // CURRENT OF cursor
                if (!AtEnd()) ++I;
                where = " WHERE rowid = ?" + std::to_string(CurrentOfBind());
            } else {
                where = " WHERE " + Expression().Sql;
            }
        }
        if (!AtEnd()) Syntax();
        size_t afterWhere = I;
        I = setB;
        size_t savedEnd = End;
        End = setE;
        std::string sets;
        do {
            if (AtEnd()) Syntax();
            if (T[I].Kind == Tk::Variable) Raise(102, 15, "Incorrect syntax near '" + T[I].Text + "'.", Line());
            ObjName cn = ParseObjName();
            int c = t.Find(cn.Name);
            if (c < 0) Raise(207, 16, "Invalid column name '" + cn.Name + "'.", Line());
            ExpectOp("=");
            Expr e = Expression();
            sets += (sets.empty() ? "" : ", ") + QuoteName(t.Cols[c].Name) + " = " + StoreAs(e, t, c);
        } while (AcceptOp(","));
        End = savedEnd;
        I = afterWhere;
        Scopes.pop_back();
        // SQLite's UPDATE ... FROM names the target by its table name
        Out->Sql = "UPDATE " + SqlName(t) + " AS " + QuoteName(t.Name) + " SET " + sets + from + where;
        Out->IsWrite = true;
        Out->BaseTable = SqlName(t);
        Out->BaseName = t.Name;
    }
    int CurrentOfBind() {
        Bind b;
        b.Var = "@@cursor_rowid";
        b.Type = TypeOf(DataType::BigInt);
        Out->Binds.push_back(b);
        return static_cast<int>(Out->Binds.size());
    }

    void Delete() {
        ExpectKw("DELETE");
        AcceptKw("FROM");
        ObjName n = ParseObjName();
        const TableInfo& t = TargetTable(n);
        Scopes.emplace_back();
        Source src;
        src.Alias = t.Name;
        src.Cols = t.Cols;
        src.Types = t.Types;
        Scopes.back().Sources.push_back(src);
        std::string sql = "DELETE FROM " + SqlName(t) + " AS " + QuoteName(t.Name);
        if (AcceptKw("FROM")) {
            // DELETE t FROM t, u WHERE ...: as a rowid subquery
            SelectParts sp;
            std::string f;
            Scopes.back().Sources.clear();
            FromClause(f, sp);
            std::string where;
            if (AcceptKw("WHERE")) where = " WHERE " + Expression().Sql;
            std::string alias = t.Name;
            for (auto& s2 : Scopes.back().Sources)
                if (s2.Table == &t || (s2.Table && s2.Table->Name == t.Name)) alias = s2.Alias;
            sql = "DELETE FROM " + SqlName(t) + " WHERE rowid IN (SELECT " + QuoteName(alias) + ".rowid" +
                  " FROM" + f.substr(5) + where + ")";
        } else if (AcceptKw("WHERE")) {
            if (Kw("CURRENT")) {
                I += 2;
                if (!AtEnd()) ++I;
                sql += " WHERE rowid = ?" + std::to_string(CurrentOfBind());
            } else {
                sql += " WHERE " + Expression().Sql;
            }
        }
        if (!AtEnd()) Syntax();
        Scopes.pop_back();
        Out->Sql = sql;
        Out->IsWrite = true;
        Out->BaseTable = SqlName(t);
        Out->BaseName = t.Name;
    }

    void StandaloneExpr() {
        Scopes.emplace_back();
        Expr e = Expression();
        if (!AtEnd()) Syntax();
        Out->Sql = "SELECT " + e.Sql;
        Out->Types.push_back(e.T);
        Out->Cols.push_back(ColumnOf("", e.T, true));
        Out->ReturnsRows = true;
        Scopes.pop_back();
    }

    // one expression from I; leaves I after it
    void ExprAt() {
        Scopes.emplace_back();
        Expr e = Expression();
        Out->Sql = "SELECT " + e.Sql;
        Out->Types.push_back(e.T);
        Out->Cols.push_back(ColumnOf("", e.T, true));
        Out->ReturnsRows = true;
        LitOut = e.Lit;
        Scopes.pop_back();
    }
    bool LitOut = false;

    void CreateTable(TableDef& D) {
        ExpectKw("CREATE");
        ExpectKw("TABLE");
        ObjName n = ParseObjName();
        D.Schema = SchemaOf(n);
        D.T.Name = n.Name;
        D.T.Db = D.Schema;
        ExpectOp("(");
        do {
            if (Kw("CONSTRAINT") || Kw("PRIMARY") || Kw("UNIQUE") || Kw("FOREIGN") || Kw("CHECK")) {
                TableConstraint(D);
                continue;
            }
            if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
            Column c;
            c.Name = T[I++].Text;
            if (D.T.Find(c.Name) >= 0)
                Raise(2705, 16, "Column names in each table must be unique. Column name '" + c.Name + "' in table '" + n.Name + "' is specified more than once.", Line());
            SType t = ParseType();
            c.Type = t.T;
            c.MaxLength = t.Len;
            c.Precision = t.Prec;
            c.Scale = t.Scale;
            c.UserType = LastTypeDecl.UserType;
            c.TypeName = LastTypeDecl.Name;
            c.Nullable = LastTypeDecl.AllowNulls;
            c.TableName = n.Name;
            std::string def;
            while (!AtEnd() && !Op(",") && !Op(")")) {
                if (AcceptKw("NULL")) c.Nullable = true;
                else if (Kw("NOT") && Peek(1).Is("NULL")) {
                    I += 2;
                    c.Nullable = false;
                } else if (AcceptKw("IDENTITY")) {
                    c.Identity = true;
                    c.Nullable = false;
                    if (Op("(")) {
                        while (!AtEnd() && !Op(")")) ++I;
                        ExpectOp(")");
                    }
                } else if (AcceptKw("DEFAULT")) {
                    Scopes.emplace_back();
                    Expr e = Expression();
                    Scopes.pop_back();
                    TableInfo tmp;
                    tmp.Types.push_back(t);
                    tmp.Cols.push_back(c);
                    def = StoreAs(e, tmp, 0);
                } else if (AcceptKw("CONSTRAINT")) {
                    if (AtEnd()) Syntax();
                    ++I;
                } else if (Kw("PRIMARY")) {
                    I += 1;
                    ExpectKw("KEY");
                    bool clustered = !AcceptKw("NONCLUSTERED");
                    AcceptKw("CLUSTERED");
                    D.PK = {c.Name};
                    D.PKClustered = clustered;
                    c.Nullable = false;
                } else if (AcceptKw("UNIQUE")) {
                    AcceptKw("CLUSTERED");
                    AcceptKw("NONCLUSTERED");
                    D.Uniques.push_back({c.Name});
                } else if (AcceptKw("REFERENCES")) {
                    SkipReferences();
                } else if (AcceptKw("CHECK")) {
                    SkipCheck();
                } else {
                    Syntax();
                }
            }
            D.T.Cols.push_back(c);
            D.T.Types.push_back(t);
            D.Defaults.push_back(def);
            if (c.Identity) {
                if (D.T.IdentityCol >= 0)
                    Raise(11703, 16, "Only one identity column is allowed per table.", Line());
                D.T.IdentityCol = static_cast<int>(D.T.Cols.size()) - 1;
            }
        } while (AcceptOp(","));
        ExpectOp(")");
        // lock scheme, with options, on segment: accepted
        while (!AtEnd()) ++I;
        if (D.T.Cols.empty()) Syntax();
    }

    void TableConstraint(TableDef& D) {
        std::string name;
        if (AcceptKw("CONSTRAINT")) {
            if (AtEnd()) Syntax();
            name = T[I++].Text;
        }
        auto cols = [&]() {
            std::vector<std::string> v;
            ExpectOp("(");
            do {
                if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
                int c = D.T.Find(T[I].Text);
                if (c < 0) Raise(1911, 16, "Column name '" + T[I].Text + "' does not exist in target table.", Line());
                v.push_back(D.T.Cols[c].Name);
                ++I;
                AcceptKw("ASC");
                AcceptKw("DESC");
            } while (AcceptOp(","));
            ExpectOp(")");
            return v;
        };
        if (AcceptKw("PRIMARY")) {
            ExpectKw("KEY");
            bool clustered = !AcceptKw("NONCLUSTERED");
            AcceptKw("CLUSTERED");
            D.PK = cols();
            D.PKName = name;
            D.PKClustered = clustered;
            for (auto& c : D.PK) D.T.Cols[D.T.Find(c)].Nullable = false;
        } else if (AcceptKw("UNIQUE")) {
            AcceptKw("CLUSTERED");
            AcceptKw("NONCLUSTERED");
            D.Uniques.push_back(cols());
            D.UniqueNames.resize(D.Uniques.size());
            D.UniqueNames.back() = name;
        } else if (AcceptKw("FOREIGN")) {
            ExpectKw("KEY");
            cols();
            ExpectKw("REFERENCES");
            SkipReferences();
        } else if (AcceptKw("CHECK")) {
            SkipCheck();
        } else {
            Syntax();
        }
    }

    // types of "?" markers from their context (INSERT VALUES, comparisons)
    void FinishMarkers() {
        for (size_t k = 0; k < MarkerIndex.size(); ++k) Out->MarkerTypes[k] = Out->Binds[MarkerIndex[k]].Type;
    }
};

} // namespace

std::shared_ptr<TStmt> TranslateStatement(SessionImpl& S, const Program& P, size_t B, size_t E) {
    Tr t(S, P, B, E);
    const SqlToken& first = P.Tokens[B];
    if (first.Is("SELECT")) t.Select();
    else if (first.Is("INSERT")) t.Insert();
    else if (first.Is("UPDATE")) t.Update();
    else if (first.Is("DELETE")) t.Delete();
    else t.Syntax();
    t.FinishMarkers();
    return t.Out;
}

std::shared_ptr<TStmt> TranslateExpression(SessionImpl& S, const Program& P, size_t B, size_t E) {
    Tr t(S, P, B, E);
    t.StandaloneExpr();
    return t.Out;
}

std::shared_ptr<TStmt> TranslateExprAt(SessionImpl& S, const Program& P, size_t& I, size_t E, bool* Literal) {
    Tr t(S, P, I, E);
    t.ExprAt();
    I = t.I;
    if (Literal) *Literal = t.LitOut;
    return t.Out;
}

SType TranslateTypeAt(SessionImpl& S, const Program& P, size_t& I, size_t E, TypeDecl* Decl) {
    Tr t(S, P, I, E);
    SType r = t.ParseType();
    I = t.I;
    if (Decl) *Decl = t.LastTypeDecl;
    return r;
}

void ParseCreateTable(SessionImpl& S, const Program& P, size_t B, size_t E, TableDef& D) {
    Tr t(S, P, B, E);
    t.CreateTable(D);
}

std::string TranslateViewSelect(SessionImpl& S, const Program& P, size_t B, size_t E, std::vector<Column>& Cols) {
    Tr t(S, P, B, E);
    t.Select();
    if (!t.Out->Binds.empty()) Raise(7351, 16, "Local or global variables not allowed in view definition.", P.Tokens[B].Line);
    Cols = t.Out->Cols;
    for (size_t k = 0; k < Cols.size(); ++k) {
        SType st = t.Out->Types[k];
        if (st.S() == Store::Null) st = TypeOf(DataType::Int);
        Cols[k].Type = st.T;
        Cols[k].MaxLength = st.Len;
        Cols[k].Precision = st.Prec;
        Cols[k].Scale = st.Scale;
    }
    return t.Out->Sql;
}

// Translates a whole statement given as text, for cursors and prepared
// statements (Keep holds the tokens the result refers to).
std::shared_ptr<TStmt> TranslateText(SessionImpl& S, const std::string& Sql, std::shared_ptr<Program>& Keep) {
    Keep = std::make_shared<Program>();
    Keep->Text = Sql;
    int errLine = 1;
    if (!Tokenize(Keep->Text, S.Options[static_cast<int>(Option::QuotedIdentifier)] != 0, Keep->Tokens, errLine))
        Raise(105, 15, "Unclosed quote before the character string.", errLine);
    size_t e = Keep->Tokens.size() - 1;
    while (e > 0 && Keep->Tokens[e - 1].IsOp(";")) --e;
    Tr t(S, *Keep, 0, e);
    t.ForCursor = true;
    const SqlToken& first = Keep->Tokens[0];
    if (first.Is("SELECT")) t.Select();
    else if (first.Is("INSERT")) t.Insert();
    else if (first.Is("UPDATE")) t.Update();
    else if (first.Is("DELETE")) t.Delete();
    else t.Syntax();
    t.FinishMarkers();
    return t.Out;
}

} // namespace srv
