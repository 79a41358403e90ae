// server/translate.cpp — translates Transact-SQL statements and expressions
// into SQLite SQL, keeping track of each expression's type so that money,
// numeric and datetime values (kept as scaled integers and ticks) compare,
// add up and convert with their meaning.
#include "server/translate_internal.h"

namespace srv::tsql {

const SqlToken& Tr::Peek(size_t k) const {
    size_t j = I + k;
    return j < End ? T[j] : EndTok();
}

// One default-constructed token shared by all Tr objects, returned whenever a look-ahead runs past
// End.
const SqlToken& Tr::EndTok() {
    static SqlToken t;
    return t;
}

bool Tr::AcceptKw(const char* k) {
    if (!Kw(k)) return false;
    ++I;
    return true;
}

bool Tr::AcceptOp(const char* o) {
    if (!Op(o)) return false;
    ++I;
    return true;
}

// Chooses the syntax message. Past End it is 102 at the line of the range's last token. An
// unquoted listed keyword gives 156 with the keyword lowercased, as in near the keyword 'from'.
// Anything else gives 102 with the token's text, as in near 'sp_adduser'.
void Tr::Syntax() {
    if (AtEnd()) Raise(102, 15, "Incorrect syntax near the end of the statement.", T[End > 0 ? End - 1 : 0].Line);
    const SqlToken& t = T[I];
    if (t.Kind == Tk::Ident && !t.Quoted && IsKeyword(t.Text))
        Raise(156, 15, "Incorrect syntax near the keyword '" + Lower(t.Text) + "'.", t.Line);
    Raise(102, 15, "Incorrect syntax near '" + t.Text + "'.", t.Line);
}

void Tr::ExpectKw(const char* k) {
    if (!AcceptKw(k)) Syntax();
}

void Tr::ExpectOp(const char* o) {
    if (!AcceptOp(o)) Syntax();
}

// A case-insensitive linear search of a fixed list. Only these words make Syntax report 156, and a
// quoted identifier spelled like one does not.
bool Tr::IsKeyword(const std::string& w) {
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

// Splits a dotted name and keeps only its last three parts. For example, shop..t gives parts shop,
// "" and t, so Db is shop, Owner is empty and Name is t, while a.b gives Owner a. A leading '#' on
// the name marks a temporary table.
Tr::ObjName Tr::ParseObjName() {
    std::vector<std::string> parts;
    if (AtEnd() || T[I].Kind != Tk::Ident) Syntax();
    parts.push_back(T[I++].Text);
    while (Op(".")) {
        ++I;
        // A second dot right away stands for an empty part. continue lets the loop's Op(".") take
        // that dot as the next separator.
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

// Temporary names always resolve to the temp schema, whatever Db says. An unqualified sysdatabases
// or syslogins is looked for in master. Every other name resolves in its named database, or else
// in the session's current one.
std::string Tr::SchemaOf(const ObjName& n) {
    if (n.Temp) return "temp";
    std::string db = n.Db.empty() ? S.CurDb : n.Db;
    std::string lower = Lower(n.Name);
    if (n.Db.empty() && (lower == "sysdatabases" || lower == "syslogins")) db = "master";
    return S.SchemaFor(db);
}

const TableInfo& Tr::Table(const ObjName& n) { return TableIn(SchemaOf(n), n); }

// The not-found message shows the name as written when it has no database, else db.owner.name,
// e.g. shop..nosuch, with an empty owner kept between the dots.
const TableInfo& Tr::TableIn(const std::string& Schema, const ObjName& n) {
    const TableInfo* t = S.FindTable(Schema, n.Name);
    if (!t) {
        std::string shown = n.Db.empty() ? n.Name : n.Db + "." + n.Owner + "." + n.Name;
        RaiseObjectNotFound(shown, Line());
    }
    return *t;
}

// the target of INSERT, UPDATE or DELETE
const TableInfo& Tr::TargetTable(const ObjName& n) {
    // The schema's lock is taken before the table is looked up. A table of type S goes through
    // CheckNotSystemTable before it is returned.
    const std::string schema = SchemaOf(n);
    S.LockBeforeReading(schema, Line());
    const TableInfo& t = TableIn(schema, n);
    if (t.Type == "S") S.CheckNotSystemTable(t.Name, Line());
    return t;
}

// Records a variable reference and returns its 1-based placeholder, so the third bind of a
// statement becomes ?3. Names are lowercased, so @N and @n bind as the same variable.
std::string Tr::BindVar(const std::string& name, const SType& type) {
    Bind b;
    b.Var = Lower(name);
    b.Type = type;
    Out->Binds.push_back(b);
    return "?" + std::to_string(Out->Binds.size());
}

// Returns -1 unless Text is all digits, otherwise its value. The value is capped at 1000000000
// when Text has more than nine significant digits, so stol never overflows int32_t.
int32_t SmallNumber(const std::string& Text) {
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos) return -1;
    // Leading zeros do not count, so 00000000007 has 1 digit and gives 7. For 000, min() turns
    // npos into the size, giving 0 digits and the value 0.
    const size_t digits = Text.size() - std::min(Text.find_first_not_of('0'), Text.size());
    return digits > 9 ? 1000000000 : static_cast<int32_t>(std::stol(Text));
}

// Reads a type name with an optional (length) or (precision, scale), joining double precision and
// char varying into one name. It resolves the name through the current database's schema, so types
// defined there are found too.
SType Tr::ParseType() {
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
    auto size = [&]() -> int32_t {
        if (AtEnd() || T[I].Kind != Tk::Number) Syntax();
        int32_t n = SmallNumber(T[I].Text);
        if (n < 0) Syntax();
        ++I;
        return n;
    };
    int32_t a1 = 0, a2 = 0;
    int args = 0;
    std::string a1Text;
    if (AcceptOp("(")) {
        // The argument's text is kept before size() caps it, so varchar(99999999999) is reported
        // with 99999999999, not 1000000000.
        if (!AtEnd()) a1Text = T[I].Text;
        a1 = size();
        args = 1;
        if (AcceptOp(",")) {
            a2 = size();
            args = 2;
        }
        ExpectOp(")");
    }
    TypeDecl d;
    if (!ResolveType(S.Db, S.SchemaFor(S.CurDb), name, a1, a2, args, d))
        Raise(2715, 16, "Can't find type '" + name + "'.", Line());
    // Error 131 applies only to a type with UserType below 100 that is a char or binary type other
    // than text and image, with a length above kMaxCharLength. The tests expect 16384 there, so
    // varbinary(16385) fails while text passes.
    if (args >= 1 && d.UserType < 100 && d.Type.T != DataType::Text && d.Type.T != DataType::Image &&
        (IsCharType(d.Type.T) || IsBinaryType(d.Type.T)) && d.Type.Len > kMaxCharLength)
        Raise(131, 15,
              "The size (" + a1Text + ") given to the type '" + name + "' exceeds the maximum allowed for any data type (" +
                  std::to_string(kMaxCharLength) + ").",
              Line());
    // Kept so TranslateTypeAt can hand back the whole declaration as well as the type.
    LastTypeDecl = d;
    return d.Type;
}

// The whole range must be one expression. It becomes a SELECT of a single unnamed column of the
// expression's type, parsed inside a scope of its own.
void Tr::StandaloneExpr() {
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
void Tr::ExprAt() {
    // Like StandaloneExpr, but it stops after the expression without requiring the range's end,
    // and records in LitOut whether the expression was a literal.
    Scopes.emplace_back();
    Expr e = Expression();
    Out->Sql = "SELECT " + e.Sql;
    Out->Types.push_back(e.T);
    Out->Cols.push_back(ColumnOf("", e.T, true));
    Out->ReturnsRows = true;
    LitOut = e.Lit;
    Scopes.pop_back();
}

// types of "?" markers from their context (INSERT VALUES, comparisons)
void Tr::FinishMarkers() {
    // Each marker takes the type of the bind that MarkerIndex points at, which is settled only
    // once the whole statement has been read.
    for (size_t k = 0; k < MarkerIndex.size(); ++k) Out->MarkerTypes[k] = Out->Binds[MarkerIndex[k]].Type;
}

// A SELECT, INSERT, UPDATE or DELETE from its first token, with the types of
// its "?" markers settled at the end.
void Tr::Statement() {
    // Dispatches on the first token only; any other first token is a syntax error near it.
    const SqlToken& first = T[I];
    if (first.Is("SELECT")) Select();
    else if (first.Is("INSERT")) Insert();
    else if (first.Is("UPDATE")) Update();
    else if (first.Is("DELETE")) Delete();
    else Syntax();
    FinishMarkers();
}

} // namespace srv::tsql

namespace srv {

using tsql::Tr;

// Each entry point builds a Tr over tokens [B, E) of the program and returns what it built in Out.
std::shared_ptr<TStmt> TranslateStatement(SessionImpl& S, const Program& P, size_t B, size_t E) {
    Tr t(S, P, B, E);
    t.Statement();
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

// A view's SELECT may not use variables, so any bind gives 7351 at the line of its first token.
// Column types come from the SELECT, and a column whose store is Null gets int, so every view
// column has a definite type.
std::string TranslateViewSelect(SessionImpl& S, const Program& P, size_t B, size_t E, std::vector<Column>& Cols) {
    Tr t(S, P, B, E);
    t.ForView = true;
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
    // Keep owns the new program, since the result refers to its tokens. Tokenize follows the
    // session's QuotedIdentifier option, and a failure gives 105 at the line it reports.
    Keep = std::make_shared<Program>();
    Keep->Text = Sql;
    int errLine = 1;
    if (!Tokenize(Keep->Text, S.Options[static_cast<int>(Option::QuotedIdentifier)] != 0, Keep->Tokens, errLine))
        Raise(105, 15, "Unclosed quote before the character string.", errLine);
    // The range ends before the last token and before any run of ';' tokens just before it, so
    // select 1;; translates as select 1.
    size_t e = Keep->Tokens.size() - 1;
    while (e > 0 && Keep->Tokens[e - 1].IsOp(";")) --e;
    Tr t(S, *Keep, 0, e);
    t.ForCursor = true;
    t.Statement();
    return t.Out;
}

} // namespace srv
