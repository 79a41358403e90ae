// server/translate_internal.h — the translator's one private header: the
// expression and source types, and the class Tr that reads a statement's
// tokens and writes SQLite SQL. Its work is split by what it reads:
// translate.cpp (tokens, names, entry points), translate_expr.cpp,
// translate_functions.cpp, translate_select.cpp, translate_dml.cpp and
// translate_ddl.cpp.
#pragma once

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv::tsql {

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
    // A numeric literal of more than 38 digits: its digits as written, which
    // its comparisons and conversions take (LitVal is them rounded to 38)
    std::string LongText;
};

// "a *= b" in a WHERE: b's table joins a's as LEFT JOIN on the condition.
struct OuterJoin {
    std::string Inner;
    std::string Cond;
};

inline Int128 P10(int n) {
    Int128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

inline std::string I128(Int128 v) {
    Numeric n;
    n.Unscaled = v;
    n.Scale = 0;
    return NumericToText(n);
}

inline SType Null() { return TypeOf(DataType::Void, 1); }

struct Source {
    std::string Alias;                 // name used to qualify columns
    std::vector<Column> Cols;
    std::vector<SType> Types;
    const TableInfo* Table = nullptr;
};

struct Scope {
    std::vector<Source> Sources;
};

// The value of a number token that a statement uses as a count, position,
// size or style: -1 when it is not all digits, 1000000000 (past every such
// limit) when it has more than nine.
int32_t SmallNumber(const std::string& Text);

class Tr {
public:
    Tr(SessionImpl& S, const Program& P, size_t B, size_t E) : S(S), P(P), T(P.Tokens), I(B), End(E) {}

    // ---- nested types ----
    struct ObjName {
        std::string Db, Owner, Name;
        bool Temp = false;
    };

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
        bool Aggregated = false;   // an item of the select list is or holds an aggregate
        // For a UNION, which converts each item to its result column's type:
        // the items' expressions, their " AS alias" (or empty), and where the
        // select list stands in the SQL that SelectCore returns.
        std::vector<Expr> Items;
        std::vector<std::string> ItemAs;
        size_t ListAt = 0, ListLen = 0;
    };

    // ---- state ----
    SessionImpl& S;
    const Program& P;
    const std::vector<SqlToken>& T;
    size_t I, End;
    std::shared_ptr<TStmt> Out = std::make_shared<TStmt>();
    std::vector<Scope> Scopes;
    std::vector<std::string> SelectAliases;
    // Every construct that nests (parentheses, function arguments, CASE,
    // subqueries, unary operators) goes one level down here; past the limit
    // the statement gets 191, before the stack or SQLite's parser runs out.
    int Depth = 0;
    TypeDecl LastTypeDecl;
    bool Explicit1 = false;
    std::vector<size_t> MarkerIndex;
    const TableInfo* SkipTarget = nullptr;   // UPDATE ... FROM: the target named again in FROM
    std::vector<OuterJoin>* Outer = nullptr; // the WHERE being read collects "*=" joins here
    bool OuterInvalid = false;               // ... unless they stand under OR or NOT
    ObjName IntoName;
    bool ForCursor = false;
    bool ForView = false;   // the SELECT of a view: its columns stay as stored
    bool LitOut = false;
    // The aggregate calls of the SELECT being read, and the last min or max of
    // a numeric among them (see SelectCore).
    int AggCalls = 0;
    std::string NumericMinMax;

    // ---- token helpers ----
    bool AtEnd() const { return I >= End; }
    bool Kw(const char* k) const { return !AtEnd() && T[I].Is(k); }
    bool Op(const char* o) const { return !AtEnd() && T[I].IsOp(o); }
    int Line() const { return AtEnd() ? T[End > 0 ? End - 1 : 0].Line : T[I].Line; }
    static std::string SqlName(const TableInfo& t) { return QuoteName(t.Db) + "." + QuoteName(t.Name); }
    static bool IsExactNum(const SType& t) { return t.S() == Store::Int || t.S() == Store::Scaled; }
    static bool IsExact(const SType& t) { return IsExactNum(t) || t.S() == Store::Dec; }
    // An integer or money type of 64 bits (bigint, money), not 32 (int, smallmoney and smaller).
    static bool Wide(const SType& t) { return t.T == DataType::BigInt || t.T == DataType::Money; }
    // The range of an integer or money type as tx_ichk's bits: 64, 32, 16, or 8 for tinyint.
    static const char* RangeBits(const SType& t) {
        return Wide(t) ? "64" : t.T == DataType::SmallInt ? "16" : t.T == DataType::TinyInt ? "8" : "32";
    }

    // ---- tokens, names, binds, types (translate.cpp) ----
    const SqlToken& Peek(size_t k = 0) const;
    static const SqlToken& EndTok();
    bool AcceptKw(const char* k);
    bool AcceptOp(const char* o);
    [[noreturn]] void Syntax();
    void ExpectKw(const char* k);
    void ExpectOp(const char* o);
    static bool IsKeyword(const std::string& w);
    ObjName ParseObjName();
    std::string SchemaOf(const ObjName& n);
    const TableInfo& Table(const ObjName& n);
    const TableInfo& TableIn(const std::string& Schema, const ObjName& n);
    const TableInfo& TargetTable(const ObjName& n);
    std::string BindVar(const std::string& name, const SType& type);
    SType ParseType();
    void StandaloneExpr();
    void ExprAt();
    void FinishMarkers();
    void Statement();

    // ---- expressions and coercion between storages (translate_expr.cpp) ----
    std::string ToReal(const Expr& e);
    std::string ToScale(const Expr& e, int s);
    std::string ToKey(const Expr& e);
    std::string ExactKey(const Expr& e);
    ConvError ConvertLiteral(const Expr& e, const TypeSpec& to, Value& out, DateStyle style = DateStyle::Default);
    static std::string KeyLiteral(const Numeric& n);
    static std::string RealSql(double v);
    static std::string RealText(double v);
    static void ExactType(const SType& t, int& p, int& s);
    std::string Conv(const Expr& e, const SType& to, int style = -1);
    static DateStyle StyleOf(int style);
    [[noreturn]] void ConvRaise(ConvError err, const Value& v, const SType& to);
    static std::string LiteralSql(const Value& v, const SType& to);
    void TypeMarker(const Expr& e, const SType& t);
    std::string Coerce(const Expr& e, const SType& to);
    Expr Lit(const Value& v, const SType& t);
    Expr Expression();
    Expr OrExpr();
    Expr AndExpr();
    Expr NotExpr();
    static Expr Boolean(std::string sql, bool agg);
    std::pair<std::string, std::string> Common(const Expr& a, const Expr& b);
    std::pair<std::string, std::string> ExactAgainstText(const Expr& N, const Expr& T);
    static Expr SubColumn(const SType& T);
    Expr InSubquery(const Expr& l, const std::string& Sub, const SType& T);
    Expr Predicate();
    Expr Additive();
    Expr Multiplicative();
    static void Close(Expr& e);
    Expr Chain(Expr l, const std::string& op, const Expr& r, char Check);
    Expr Arith(Expr l, const std::string& op, const Expr& r);
    Expr Unary();
    Expr UnaryOp();
    Expr Primary();
    Expr NumericLiteral(const std::string& Text, size_t Dot, int Line);
    Expr Case();
    Expr ColumnRef();
    std::vector<Expr> Args();
    Expr Fn(std::string sql, SType t, bool agg = false);
    static bool AnyAgg(const std::vector<Expr>& a);

    // ---- aggregates and built-in functions (translate_functions.cpp) ----
    Expr Aggregate(const std::string& fn);
    static SType SumType(const SType& a);
    std::string DatePartName();
    Expr Function();

    // A search condition (WHERE) read whole: an aggregate in it gets 147.
    std::string Condition();

    // ---- SELECT (translate_select.cpp) ----
    // A subquery; OneColumn: it stands for a value or a list (116 when it
    // selects more than one column).
    std::string SubSelect(SType* FirstType = nullptr, bool OneColumn = false);
    void FromClause(std::string& sql, SelectParts& sp);
    void TableSource(std::string& sql, SelectParts& sp);
    std::string SelectCore(SelectParts& sp, bool TopLevel);
    std::string SelectCoreParts(SelectParts& sp, bool TopLevel);
    std::string SelectList(SelectParts& sp, bool TopLevel);
    // An ORDER BY term: an expression or a select-list position, its
    // direction, and the select-list item it is (-1: none).
    struct OrderTerm {
        Expr E;
        int Position = 0;
        std::string Dir;
        int Item = -1;
    };
    bool LeadsAnIndex(const Expr& e);
    std::string NumericSortKey(const Expr& e, const std::string& Dir);
    std::string OrderBySql(std::string& Sql, SelectParts& sp, const std::vector<OrderTerm>& Order, bool Rewrite);
    void Select();
    static SType UnionType(const SType& a, const SType& b);
    std::string AsResultType(const Expr& e, const SType& to);
    std::string Unions(SelectParts& sp, std::string sql);
    int ItemOf(const SelectParts& sp, const Expr& e, const std::string& word);

    // ---- INSERT, UPDATE, DELETE (translate_dml.cpp) ----
    void Insert();
    std::string StoreAs(const Expr& e, const TableInfo& t, int c);
    static bool FitsMoney(const SType& t, const SType& to);
    std::string FitNumeric(const Expr& e, std::string sql, const SType& to);
    void Update();
    int CurrentOfBind();
    void Delete();

    // ---- CREATE TABLE (translate_ddl.cpp) ----
    void SkipReferences();
    void SkipCheck();
    void CreateTable(TableDef& D);
    void TableConstraint(TableDef& D);
};

} // namespace srv::tsql
