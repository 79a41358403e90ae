// server/objects.cpp — statements that create and drop objects, procedures
// (their definition, EXEC and RPC) and the system procedures.
#include <algorithm>
#include <filesystem>

#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv {

namespace {

// A procedure's header as ParseProcHeader reads it. CallProc keeps only Params and uses BodyPos
// and BodyLine to parse the body out of the same text the header came from.
struct ProcDef {
    std::string Name;
    std::vector<ProcParam> Params;
    // BodyPos is an offset into the text of the Program whose tokens were read, so callers take
    // text.substr(BodyPos) of that same text.
    size_t BodyPos = 0;      // offset of the body's text
    // Line of the body's first token. CallProc passes it to ParseBatch so the body's statements
    // keep the line numbers they have in the whole procedure text.
    int BodyLine = 1;
};

// CREATE PROC[EDURE] name [;n] [(] @p [AS] type [= default] [OUTPUT], ... [)] [WITH RECOMPILE] AS body
ProcDef ParseProcHeader(SessionImpl& S, const Program& P) {
    // Reads tokens from the start of P, so P's text must begin at CREATE. Each check below calls
    // syntax() on the first token that does not fit.
    const std::vector<SqlToken>& T = P.Tokens;
    size_t i = 0;
    // Error 102 names the token at i at the moment of the call. That is the token a check stopped
    // on, not the statement's start.
    auto syntax = [&]() -> void {
        Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", At(T, i).Line);
    };
    if (!At(T, i).Is("CREATE")) syntax();
    ++i;
    if (!(At(T, i).Is("PROC") || At(T, i).Is("PROCEDURE"))) syntax();
    ++i;
    ProcDef d;
    if (At(T, i).Kind != Tk::Ident) syntax();
    d.Name = At(T, i++).Text;
    // Each ".ident" replaces the name, so only the last part is kept. For example, x.dbo.p gives
    // Name p.
    while (At(T, i).IsOp(".") && At(T, i + 1).Kind == Tk::Ident) {
        d.Name = At(T, i + 1).Text;   // owner.name: the owner is dbo
        i += 2;
    }
    // A group number ";n" is read past and not kept, so p;1 and p;2 both give the name p.
    if (At(T, i).IsOp(";") && At(T, i + 1).Kind == Tk::Number) i += 2;
    // The parameter list may be bare or in parentheses. An opening parenthesis must be matched by
    // ")" after the last parameter.
    bool paren = At(T, i).IsOp("(");
    if (paren) ++i;
    // Parameters are read while the next token is a variable. The loop also ends after a parameter
    // that is not followed by a comma.
    while (At(T, i).Kind == Tk::Variable) {
        ProcParam p;
        // Parameter names are lowercased. DoExec and RunRpc lowercase argument names too, so
        // CallProc matches named arguments regardless of case.
        p.Name = Lower(At(T, i++).Text);
        if (At(T, i).Is("AS")) ++i;
        // TranslateTypeAt reads the type and leaves i on the token after it. The default, OUTPUT
        // and the comma are looked for there.
        p.Type = TranslateTypeAt(S, P, i, T.size() - 1);
        if (At(T, i).IsOp("=")) {
            ++i;
            bool neg = false;
            // A leading minus is kept only as a "-" prefix on the literal's text. For example, "=
            // -5" gives the text "-5".
            if (At(T, i).IsOp("-")) {
                neg = true;
                ++i;
            }
            p.HasDefault = true;
            // A NULL default is a null of the parameter's own type. Callers that omit the argument
            // then get a typed null.
            if (At(T, i).Is("NULL")) {
                p.Default.SetNull(p.Type.T);
            } else if (At(T, i).Kind == Tk::String || At(T, i).Kind == Tk::Number || At(T, i).Kind == Tk::Ident) {
                std::string text = (neg ? "-" : "") + At(T, i).Text;
                Value v;
                // Character and binary types store the text's bytes unconverted. Every other type
                // goes through TextToValue, with precision 38 when the type has none. A text that
                // does not convert, such as 'abc' for an int, is reported as a syntax error.
                if (IsCharType(p.Type.T) || IsBinaryType(p.Type.T)) v.SetBytes(p.Type.T, text);
                else if (TextToValue(text, TypeSpec{p.Type.T, 0, p.Type.Prec ? p.Type.Prec : 38, p.Type.Scale}, v) !=
                         ConvError::None)
                    syntax();
                p.Default = v;
            } else {
                syntax();
            }
            // Steps over the default's single token. Only one-token defaults, after an optional
            // minus, are accepted.
            ++i;
        }
        if (At(T, i).Is("OUTPUT") || At(T, i).Is("OUT")) {
            p.Output = true;
            ++i;
        }
        d.Params.push_back(p);
        // Without a comma the list ends here. The closing parenthesis or WITH/AS is checked next.
        if (At(T, i).IsOp(",")) ++i;
        else break;
    }
    if (paren) {
        if (!At(T, i).IsOp(")")) syntax();
        ++i;
    }
    // WITH RECOMPILE is read past and has no effect. WITH followed by anything else is left in
    // place, so the AS check below fails on it.
    if (At(T, i).Is("WITH")) {
        ++i;
        if (At(T, i).Is("RECOMPILE")) ++i;
    }
    if (!At(T, i).Is("AS")) syntax();
    ++i;
    // The body starts at the token after AS. Pos and Line are taken from that token, not from AS.
    d.BodyPos = At(T, i).Pos;
    d.BodyLine = At(T, i).Line;
    return d;
}

// Joins quoted column names with ", ". For example, {a, b c} gives the two quoted names separated
// by a comma. Unlike CREATE INDEX's list, it has no ASC/DESC.
std::string QuotedList(const std::vector<std::string>& Cols) {
    std::string list;
    for (size_t k = 0; k < Cols.size(); ++k) list += (k ? ", " : "") + QuoteName(Cols[k]);
    return list;
}

// Creates an index of a table (the SQLite index "table$index") and its
// catalog rows. List: the indexed columns as SQL, with DESC where asked;
// Status bit 2 makes it unique, and one over duplicate rows is refused.
void MakeIndex(SessionImpl& S, const std::string& Schema, int64_t TableId, const std::string& Table,
               const std::string& Index, const std::string& List, const std::vector<std::string>& Cols,
               int32_t Status, int Line) {
    // The SQLite index is named Table$Index in the table's schema. For example, table t with index
    // ix gives "t$ix". DROP INDEX rebuilds the same name to find it.
    std::string sql = std::string("CREATE ") + ((Status & 2) ? "UNIQUE " : "") + "INDEX " + QuoteName(Schema) + "." +
                      QuoteName(Table + "$" + Index) + " ON " + QuoteName(Table) + " (" + List + ")";
    // Creating a unique index over rows that already hold duplicates fails here in SQLite. That
    // failure is told apart from other failures by its extended code.
    if (int rc = sqlite3_exec(S.Db, sql.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        // read before RaiseStep, whose own look-ups replace the error code
        if (sqlite3_extended_errcode(S.Db) == SQLITE_CONSTRAINT_UNIQUE)
            Raise(1505, 14, "Create unique index aborted on duplicate key.", Line);
        // Every other failure is reported through RaiseStep with SQLite's code.
        S.RaiseStep(rc, Line);
    }
    // Catalog rows are written after the SQLite index exists, under the user's index name without
    // the Table$ prefix.
    RegisterIndex(S.Db, Schema, TableId, Index, Status, Cols);
}

} // namespace

// ---- procedures --------------------------------------------------------------------

void SessionImpl::DoExec(size_t FI, Stmt& S) {
    // f is used only to reach the running program's tokens. The statement spans tokens S.B up to
    // S.E.
    Frame& f = Frames[FI];
    const Program& P = *f.Prog;
    const std::vector<SqlToken>& T = P.Tokens;
    size_t i = S.B;
    // CREATE TYPE is handled here as a call to sp_addtype. The three varchar arguments are the
    // name, the base type's text and "null"/"not null".
    if (At(T, i).Is("CREATE")) {
        // CREATE TYPE name FROM base [NULL | NOT NULL]
        i += 2;
        std::string name = At(T, i++).Text;
        if (At(T, i).Is("FROM") || At(T, i).Is("AS")) ++i;
        TypeDecl d;
        SType t = TranslateTypeAt(*this, P, i, S.E, &d);
        bool nulls = true;
        // Only NOT right after the type gives "not null". Anything else, including nothing, gives
        // "null".
        if (i < S.E && At(T, i).Is("NOT")) nulls = false;
        std::vector<Value> args(3);
        args[0].SetBytes(DataType::VarChar, name);
        std::string base = d.Name;
        // The base type text carries the length or precision and scale. For example, a type with
        // Len 20 gives name(20), and one with Prec 10 and Scale 2 gives name(10,2).
        if (t.S() == Store::Text || t.S() == Store::Blob) base += "(" + std::to_string(t.Len) + ")";
        if (IsNumericType(t.T)) base += "(" + std::to_string(t.Prec) + "," + std::to_string(t.Scale) + ")";
        args[1].SetBytes(DataType::VarChar, base);
        args[2].SetBytes(DataType::VarChar, nulls ? "null" : "not null");
        SystemProc("sp_addtype", args, S.Line);
        EmitDone(0, 0, false);
        return;
    }
    // The EXEC keyword is optional, so a statement may begin with the procedure's name.
    if (At(T, i).Is("EXEC") || At(T, i).Is("EXECUTE")) ++i;
    std::string statusVar;
    // In "@v = proc ...", the status variable must already be declared. Its lowercased name is
    // passed on, and the procedure's return status is written to it.
    if (At(T, i).Kind == Tk::Variable && At(T, i + 1).IsOp("=")) {
        statusVar = Lower(At(T, i).Text);
        if (!FindVar(statusVar)) Raise(137, 15, "Must declare variable '" + At(T, i).Text + "'.", S.Line);
        i += 2;
    }
    if (i >= S.E || At(T, i).Kind != Tk::Ident) Raise(102, 15, "Incorrect syntax near 'exec'.", S.Line);
    std::string name = At(T, i++).Text;
    std::string db;
    // A dotted name keeps its last identifier as the procedure. The first part becomes db, and an
    // empty part between two dots is skipped. For example, other..p gives db other and name p.
    while (i < S.E && At(T, i).IsOp(".")) {
        ++i;
        if (i < S.E && At(T, i).IsOp(".")) continue;
        if (i < S.E && At(T, i).Kind == Tk::Ident) {
            if (db.empty()) db = name;
            name = At(T, i++).Text;
        }
    }
    std::vector<std::pair<std::string, Value>> positional, named;
    std::vector<std::pair<std::string, std::string>> outMap;
    std::vector<Value> plain;
    // Each argument is an optional "@name =" followed by tokens up to a comma or OUTPUT/OUT at
    // depth 0. Depth counts parentheses, so commas inside a function call do not split an
    // argument.
    while (i < S.E) {
        std::string pname;
        if (At(T, i).Kind == Tk::Variable && i + 1 < S.E && At(T, i + 1).IsOp("=")) {
            pname = Lower(At(T, i).Text);
            i += 2;
        }
        size_t e = i;
        int depth = 0;
        while (e < S.E && !(depth == 0 && (At(T, e).IsOp(",") || At(T, e).Is("OUTPUT") || At(T, e).Is("OUT")))) {
            if (At(T, e).IsOp("(")) ++depth;
            if (At(T, e).IsOp(")")) --depth;
            ++e;
        }
        bool output = false;
        std::string var;
        // A lone variable argument is remembered so an OUTPUT marker can write the result back to
        // it. OUTPUT after any other expression maps nothing.
        if (e == i + 1 && At(T, i).Kind == Tk::Variable) var = Lower(At(T, i).Text);
        Value v;
        // A lone bare identifier other than NULL is passed as varchar text, so "exec p abc" passes
        // 'abc'. Every other argument is evaluated.
        if (e == i + 1 && At(T, i).Kind == Tk::Ident && !At(T, i).Is("NULL")) v.SetBytes(DataType::VarChar, At(T, i).Text);
        else v = Eval(P, S, i, e);
        i = e;
        if (i < S.E && (At(T, i).Is("OUTPUT") || At(T, i).Is("OUT"))) {
            output = true;
            ++i;
        }
        if (i < S.E && At(T, i).IsOp(",")) ++i;
        // plain keeps every value in order with names dropped, for system procedures. positional
        // and named keep them apart for CallProc's binding.
        plain.push_back(v);
        if (pname.empty()) positional.push_back({"", v});
        else named.push_back({pname, v});
        // A named argument maps by parameter name. A positional one maps as "#k", where k counts
        // positional arguments from 1. CallProc turns "#k" into the k-th parameter's name.
        if (output && !var.empty()) outMap.push_back({pname.empty() ? "#" + std::to_string(positional.size()) : pname, var});
    }
    // a procedure named with another database runs there, a system procedure too
    Frame caller;
    if (!db.empty()) {
        const std::string schema = SchemaFor(db);   // only for a login that may use db
        // its text and catalogs are read before it writes: the lock first
        if (ProcMayWrite(schema, name)) LockBeforeReading(schema, S.Line);
    }
    // The session moves to the named database only when it differs from the current one. The
    // caller's database, user and uid are saved first so they can be restored.
    if (!db.empty() && !EqualNoCase(db, CurDb)) {
        caller.CallerDb = CurDb;
        caller.CallerUser = User;
        caller.CallerUid = Uid;
        Use(db, false);
    }
    // A procedure written in Transact-SQL pushes a frame and runs later. A system procedure
    // implemented in C++ finishes inside the call. Comparing Frames.size() with this count tells
    // the two apart.
    const size_t frames = Frames.size();
    try {
        CallNamedProc(name, plain, std::move(positional), std::move(named), std::move(outMap), statusVar, S.Line);
    } catch (...) {
        ReturnToCaller(caller);
        throw;
    }
    if (caller.CallerDb.empty()) return;
    // its frame gives the caller's database back when it ends
    if (Frames.size() > frames) {
        Frames.back().CallerDb = caller.CallerDb;
        Frames.back().CallerUser = caller.CallerUser;
        Frames.back().CallerUid = caller.CallerUid;
    } else {
        ReturnToCaller(caller);
    }
}

// System procedures are tried first, by lowercased name. Only a name SystemProc does not take is
// looked up as a user procedure by CallProc.
void SessionImpl::CallNamedProc(const std::string& Name, const std::vector<Value>& Plain,
                                std::vector<std::pair<std::string, Value>> Positional,
                                std::vector<std::pair<std::string, Value>> Named,
                                std::vector<std::pair<std::string, std::string>> OutMap, const std::string& StatusVar,
                                int Line) {
    const size_t frames = Frames.size();
    if (SystemProc(Lower(Name), Plain, Line)) {
        // SystemProc pushed a frame, so the procedure is in Transact-SQL. Its frame sets StatusVar
        // and sends the status when it ends.
        if (Frames.size() > frames) {
            // one written in Transact-SQL: its frame gives the status when it ends
            Frames.back().StatusVar = StatusVar;
            return;
        }
        // A system procedure that finished at once reports status 0. The status variable is set,
        // then a ReturnStatus token and a DONE with DoneProc are queued. DoneInXact is added while
        // a transaction is open.
        if (!StatusVar.empty()) {
            Var* sv = FindVar(StatusVar);
            if (sv) sv->Val.SetInt(DataType::Int, 0);
        }
        Pending st;
        st.Kind = Token::ReturnStatus;
        st.Status = 0;
        Queue.push_back(std::move(st));
        Pending d;
        d.Kind = Token::Done;
        d.Done.Status = DoneProc | (TranCount > 0 ? static_cast<uint32_t>(DoneInXact) : 0u);
        Queue.push_back(std::move(d));
        return;
    }
    CallProc(Name, std::move(Positional), std::move(Named), std::move(OutMap), StatusVar, false, Line);
}

void SessionImpl::CallProc(const std::string& Name, std::vector<std::pair<std::string, Value>> Positional,
                           std::vector<std::pair<std::string, Value>> Named,
                           std::vector<std::pair<std::string, std::string>> OutMap, const std::string& StatusVar,
                           bool Rpc, int Line) {
    // At most 16 frames may exist before the push. With 17 already on the stack, the call fails
    // with 217.
    if (Frames.size() > 16) Raise(217, 16, "Maximum stored procedure nesting level exceeded (limit 16).", Line);
    // The procedure is looked up in the current database's schema. DoExec has already switched
    // databases for a qualified name.
    std::string schema = SchemaFor(CurDb);
    int64_t id = 0;
    std::string text;
    {
        // A procedure's text can span several syscomments rows. They are joined in colid order,
        // and every row carries the same object id.
        SqlStmt st(*this,
                   "SELECT o.id, c.text FROM " + QuoteName(schema) + ".sysobjects o JOIN " + QuoteName(schema) +
                       ".syscomments c ON c.id = o.id WHERE o.name = ? AND o.type = 'P' ORDER BY c.colid",
                   Line);
        st.Text(1, Name);
        while (st.Step()) {
            id = st.ColInt(0);
            text += st.ColText(1);
        }
    }
    // id stays 0 when no sysobjects row of type 'P' has this name.
    if (id == 0)
        Raise(2812, 16, "Stored procedure '" + Name + "' not found. Specify owner.objectname or use sp_help to check whether the object exists (sp_help may produce lots of output).", Line);
    // The cache key is the schema and the name joined by \x01. DropProc erases the same key.
    std::string key = schema + '\x01' + Name;
    auto it = Procs.find(key);
    // A cached parse is reused only if the schema generation and the full text both match. Either
    // change makes the procedure parse again.
    if (it == Procs.end() || it->second.Gen != SchemaGen || it->second.Text != text) {
        ProcCache pc;
        pc.Text = text;
        pc.Gen = SchemaGen;
        // The stored text begins at CREATE, because CREATE PROC registers it from the statement's
        // first token. ParseProcHeader therefore reads it from the top.
        auto header = std::make_shared<Program>();
        header->Text = text;
        int errLine = 1;
        Tokenize(header->Text, false, header->Tokens, errLine);
        // parameters are declared in the context of the procedure's database
        ProcDef d = ParseProcHeader(*this, *header);
        pc.Params = d.Params;
        // Only the text after AS becomes the body. BodyLine keeps its line numbers counted from
        // the procedure text's first line.
        pc.Body = ParseBatch(text.substr(d.BodyPos), false, d.BodyLine);
        pc.Body->ProcName = Name;
        it = Procs.insert_or_assign(key, std::move(pc)).first;
    }
    ProcCache& pc = it->second;
    Frame f;
    f.Prog = pc.Body;
    f.IsProc = true;
    f.Rpc = Rpc;
    f.ProcName = Name;
    f.StatusVar = StatusVar;
    // The k-th positional value fills the k-th parameter. A named value for the same parameter
    // overrides it, and if a name is repeated the last one wins.
    for (size_t k = 0; k < pc.Params.size(); ++k) {
        const ProcParam& p = pc.Params[k];
        Var v;
        v.Type = p.Type;
        v.Val.SetNull(p.Type.T);
        bool given = false;
        Value val;
        if (k < Positional.size()) {
            val = Positional[k].second;
            given = true;
        }
        for (auto& [n, x] : Named)
            if (n == p.Name) {
                val = x;
                given = true;
            }
        if (given) {
            // A supplied value goes through Assign into the parameter's typed variable. A default
            // was typed when the header was parsed, so it is copied as is.
            Assign(v, val);
        } else if (p.HasDefault) {
            v.Val = p.Default;
        } else {
            // A parameter with no value and no default raises 201. This is checked before any
            // frame exists.
            Raise(201, 16, "Procedure " + Name + " expects parameter " + p.Name + ", which was not supplied.", Line);
        }
        f.Vars[p.Name] = v;
    }
    // Named arguments are checked against the parameter list only after binding. An unknown name
    // raises 12.
    for (auto& [n, x] : Named) {
        bool known = false;
        for (auto& p : pc.Params) known = known || p.Name == n;
        if (!known) Raise(12, 16, "Procedure " + Name + " has no parameter named " + n + ".", Line);
    }
    // the caller's OUTPUT variables, mapped to the procedure's parameter names
    for (auto& [param, var] : OutMap) {
        std::string pname = param;
        if (!pname.empty() && pname[0] == '#') {
            size_t k = std::stoul(pname.substr(1)) - 1;
            if (k >= pc.Params.size()) continue;
            pname = pc.Params[k].Name;
        }
        f.OutMap.push_back({pname, var});
    }
    // The context covers all of the body's statements from the first. It points into the shared
    // Program, not into f, so moving f into Frames keeps it valid. Nothing runs here: callers see
    // the new frame by Frames.size().
    f.Stack.push_back(Ctx{&f.Prog->Stmts, 0, f.Prog->Stmts.size(), false});
    Frames.push_back(std::move(f));
}

// An RPC binds parameters like EXEC. A name without "@" gets one, an unnamed parameter is
// positional, and an OUTPUT parameter maps to no caller variable (an empty name).
void SessionImpl::RunRpc(const std::string& Name, const Params& Parameters) {
    Begin();
    std::vector<std::pair<std::string, Value>> positional, named;
    std::vector<std::pair<std::string, std::string>> outMap;
    for (size_t k = 0; k < Parameters.size(); ++k) {
        const Param& p = Parameters[k];
        std::string n = Lower(p.Name);
        if (!n.empty() && n[0] != '@') n = "@" + n;
        if (n.empty()) positional.push_back({"", p.Val});
        else named.push_back({n, p.Val});
        if (p.Output) outMap.push_back({n.empty() ? "#" + std::to_string(positional.size()) : n, ""});
    }
    // Errors from the checks or the call are caught here. They are sent as an error token followed
    // by a DONE with DoneError instead of propagating.
    try {
        CheckNoBulk();
        CheckParamValues(Parameters);
        std::vector<Value> plain;
        for (auto& p : Parameters) plain.push_back(p.Val);
        const size_t frames = Frames.size();
        // System procedures are tried first, as in CallNamedProc. One that finished at once queues
        // ReturnStatus with Pending's default status and a DONE with DoneProc only.
        if (Guarded([&] { return SystemProc(Lower(Name), plain, 1); })) {
            if (Frames.size() > frames) return;   // its frame gives the status when it ends
            Pending st;
            st.Kind = Token::ReturnStatus;
            Queue.push_back(std::move(st));
            Pending d;
            d.Kind = Token::Done;
            d.Done.Status = DoneProc;
            Queue.push_back(std::move(d));
            return;
        }
        // A user procedure is called with Rpc set and no status variable. Its frame is pushed and
        // runs afterwards.
        Guarded([&] { CallProc(Name, positional, named, outMap, "", true, 1); });
    } catch (const SqlError& e) {
        EmitError(e);
        EmitDone(DoneError, 0, false);
    }
}

// ---- DDL --------------------------------------------------------------------------

void SessionImpl::DoDdl(Frame& F, Stmt& S) {
    const Program& P = *F.Prog;
    const std::vector<SqlToken>& T = P.Tokens;
    // objName reads one possibly dotted name and leaves i after it. Empty parts are kept so the
    // database is the third part from the end. For example, db1..t gives parts db1, "", t and
    // database db1, while dbo.t uses CurDb. A name starting with # is in schema temp.
    auto objName = [&](size_t& i, std::string& schema, std::string& name) {
        std::vector<std::string> parts;
        parts.push_back(At(T, i++).Text);
        while (i < S.E && At(T, i).IsOp(".")) {
            ++i;
            if (i < S.E && At(T, i).IsOp(".")) {
                parts.push_back("");
                continue;
            }
            if (i < S.E && At(T, i).Kind == Tk::Ident) parts.push_back(At(T, i++).Text);
        }
        name = parts.back();
        std::string db = parts.size() >= 3 && !parts[parts.size() - 3].empty() ? parts[parts.size() - 3] : CurDb;
        schema = !name.empty() && name[0] == '#' ? "temp" : SchemaFor(db);
    };
    Message fault;
    // A fault registered for FaultPoint::Statement makes the statement fail with that message
    // before it does anything.
    if (Srv.Fire(FaultPoint::Statement, fault)) throw SqlError{fault};
    CatalogScope scope(*this);
    // Only sa may create or drop a database. Every other login gets 262 before the database name
    // is read.
    if ((S.Kind == SK::CreateDatabase || S.Kind == SK::DropDatabase) && !IsSa())
        Raise(262, 14, std::string(S.Kind == SK::CreateDatabase ? "CREATE" : "DROP") +
                           " DATABASE permission denied, database master, owner dbo", S.Line);
    switch (S.Kind) {
    case SK::CreateDatabase: {
        std::string err;
        // The database name is the token after CREATE DATABASE. A name ValidDbName refuses is
        // reported as a syntax error, cut to 30 characters.
        std::string name = At(T, S.B + 2).Text;
        if (!ValidDbName(name)) Raise(102, 15, "Incorrect syntax near '" + name.substr(0, 30) + "'.", S.Line);
        // The error text decides the number: text containing "already exists" gives 1801, and any
        // other failure gives 1802.
        if (!Owner.CreateDatabase(name, err)) {
            if (err.find("already exists") != std::string::npos) Raise(1801, 16, err, S.Line);
            Raise(1802, 16, err, S.Line);
        }
        Message m;
        m.Severity = 10;
        m.Text = "CREATE DATABASE: allocating 1024 logical pages (2.0 megabytes) on disk 'master'.";
        EmitMessage(m);
        EmitDone(0, 0, false);
        return;
    }
    // The session's current database can never be dropped. A database this session has attached
    // can be dropped only when no transaction, open SQLite transaction, bulk copy or open cursor
    // may still read it.
    case SK::DropDatabase: {
        std::string name = At(T, S.B + 2).Text;
        auto it = Attached.find(name);
        // this session lets go of a database it only reached before; not of
        // one a transaction, cursor or copy of its own still reads
        if (EqualNoCase(name, CurDb) ||
            (it != Attached.end() && (TranCount > 0 || !sqlite3_get_autocommit(Db) || BulkOpen ||
                                        std::any_of(Cursors.begin(), Cursors.end(),
                                                    [](const auto& C) { return C.second->Open; }))))
            Raise(3702, 16, "Cannot drop the database '" + name + "' because it is currently in use.", S.Line);
        if (it != Attached.end()) {
            // Statements kept for the attached database are finalized first, since SQLite will not
            // detach a database that live statements still use. Its access entry and registry
            // claim go with it.
            it->second.Finalize();
            ExecSql(Db, "DETACH DATABASE " + QuoteName(name));
            Attached.erase(it);
            Access.erase(name);
            Srv.Registry.Release(SpidValue, name);
        }
        Srv.DropDatabase(name, S.Line);
        // Cached table information is dropped so nothing keeps describing the dropped database's
        // tables.
        InvalidateTables();
        EmitDone(0, 0, false);
        return;
    }
    default: break;
    }
    // the current database's write lock, unless the statement is about a #table
    AutoCommitBegin(At(T, S.B + 2).Text.rfind('#', 0) != 0);
    // On success the statement commits through AutoCommitEnd(true). On any error it ends with
    // false, and the table cache is dropped so it does not keep changes that were undone.
    try {
        switch (S.Kind) {
        case SK::CreateTable: {
            TableDef d;
            ParseCreateTable(*this, P, S.B, S.E, d);
            CheckOwnerRights(d.Schema, "CREATE TABLE", "", S.Line);
            // Both the table cache and the catalog are checked, so a view or procedure with the
            // same name also blocks the table.
            if (FindTable(d.Schema, d.T.Name) || ObjectId(Db, d.Schema, d.T.Name) != 0)
                Raise(2714, 16, "There is already an object named '" + d.T.Name + "' in the database.", S.Line);
            d.T.Defaults = d.Defaults;
            RegisterTable(Db, d.Schema, d.T);
            auto makeIndex = [&](const std::string& idxName, const std::vector<std::string>& cols, int status) {
                MakeIndex(*this, d.Schema, d.T.Id, d.T.Name, idxName, QuotedList(cols), cols, status, S.Line);
            };
            // An unnamed primary key's index is named after the table and its id, and each unnamed
            // unique constraint takes the next ids. For example, table t with id 5 gives t_5 for
            // the key and t_6, t_7 for two uniques.
            if (!d.PK.empty()) {
                std::string name = d.PKName.empty() ? d.T.Name + "_" + std::to_string(d.T.Id) : d.PKName;
                makeIndex(name, d.PK, 2 | 2048 | (d.PKClustered ? 16 : 0));
            }
            for (size_t k = 0; k < d.Uniques.size(); ++k) {
                std::string name = k < d.UniqueNames.size() && !d.UniqueNames[k].empty()
                                       ? d.UniqueNames[k]
                                       : d.T.Name + "_" + std::to_string(d.T.Id + static_cast<int64_t>(k) + 1);
                makeIndex(name, d.Uniques[k], 2 | 4096);
            }
            break;
        }
        case SK::DropTable:
        case SK::DropView: {
            size_t i = S.B + 2;
            // Names are separated by commas. Each name is checked, dropped and removed from the
            // catalog before the next one is read.
            while (i < S.E) {
                std::string schema, name;
                objName(i, schema, name);
                const TableInfo* t = FindTable(schema, name);
                // A name that is not a user table is first passed to CheckNotSystemTable. Then the
                // type must match the statement, V for DROP VIEW and U for DROP TABLE, or 3701 is
                // raised.
                if (t && t->Type != "U") CheckNotSystemTable(t->Name, S.Line);
                bool view = S.Kind == SK::DropView;
                if (!t || (view ? t->Type != "V" : t->Type != "U"))
                    Raise(3701, 11, std::string("Cannot drop the ") + (view ? "view" : "table") + " '" + name +
                                        "', because it doesn't exist in the system catalogs.", S.Line);
                CheckOwnerRights(schema, view ? "DROP VIEW" : "DROP TABLE", t->Name, S.Line);
                ExecSql(Db, std::string(view ? "DROP VIEW " : "DROP TABLE ") + QuoteName(schema) + "." + QuoteName(t->Name));
                UnregisterObject(Db, schema, t->Id);
                // The cache is dropped after each table, so a later name in the same list is
                // looked up afresh.
                InvalidateTables();
                if (i < S.E && At(T, i).IsOp(",")) ++i;
            }
            break;
        }
        case SK::CreateIndex: {
            // The tokens read are CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX name ON table.
            // The INDEX keyword itself is stepped over without being checked.
            size_t i = S.B + 1;
            bool unique = false, clustered = false;
            if (At(T, i).Is("UNIQUE")) {
                unique = true;
                ++i;
            }
            if (At(T, i).Is("CLUSTERED")) {
                clustered = true;
                ++i;
            } else if (At(T, i).Is("NONCLUSTERED")) {
                ++i;
            }
            ++i;   // INDEX
            std::string idx = At(T, i++).Text;
            if (!At(T, i).Is("ON")) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
            ++i;
            std::string schema, name;
            objName(i, schema, name);
            const TableInfo* t = FindTable(schema, name);
            if (!t) RaiseObjectNotFound(name, S.Line);
            if (t->Type == "S") CheckNotSystemTable(t->Name, S.Line);
            CheckOwnerRights(schema, "CREATE INDEX", t->Name, S.Line);
            std::vector<std::string> cols;
            std::string list;
            if (!At(T, i).IsOp("(")) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
            ++i;
            // Each column must exist in the table and is stored in the table's own spelling. ASC
            // is read past, and DESC is kept in the SQL list only, not in cols.
            while (i < S.E && !At(T, i).IsOp(")")) {
                int c = t->Find(At(T, i).Text);
                if (c < 0) Raise(1911, 16, "Column name '" + At(T, i).Text + "' does not exist in target table.", S.Line);
                cols.push_back(t->Cols[c].Name);
                list += (list.empty() ? "" : ", ") + QuoteName(t->Cols[c].Name);
                ++i;
                if (At(T, i).Is("ASC")) ++i;
                else if (At(T, i).Is("DESC")) {
                    list += " DESC";
                    ++i;
                }
                if (At(T, i).IsOp(",")) ++i;
            }
            if (cols.empty()) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
            {
                // The index name must be new for this table in sysindexes. The same name on
                // another table is allowed, because the SQLite name includes the table.
                SqlStmt st(*this, "SELECT 1 FROM " + QuoteName(schema) + ".sysindexes WHERE id = ? AND name = ?", S.Line);
                st.Int(1, t->Id).Text(2, idx);
                if (st.Step())
                    Raise(1913, 16, "There is already an index on table '" + name + "' named '" + idx + "'.", S.Line);
            }
            MakeIndex(*this, schema, t->Id, t->Name, idx, list, cols, (unique ? 2 : 0) | (clustered ? 16 : 0), S.Line);
            break;
        }
        case SK::DropIndex: {
            size_t i = S.B + 2;
            // Each item is exactly table.index, three tokens, with items separated by commas. The
            // table is looked up in temp for a # name and in the current database otherwise.
            while (i < S.E) {
                std::string table = At(T, i).Text;
                if (!(i + 2 < S.E && At(T, i + 1).IsOp(".")))
                    Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
                std::string idx = At(T, i + 2).Text;
                i += 3;
                std::string schema = !table.empty() && table[0] == '#' ? "temp" : SchemaFor(CurDb);
                const TableInfo* t = FindTable(schema, table);
                if (!t) Raise(3701, 11, "Cannot drop the index '" + table + "." + idx + "', because it doesn't exist in the system catalogs.", S.Line);
                CheckOwnerRights(schema, "DROP INDEX", t->Name, S.Line);
                int rc = sqlite3_exec(Db, ("DROP INDEX " + QuoteName(schema) + "." + QuoteName(t->Name + "$" + idx)).c_str(),
                                      nullptr, nullptr, nullptr);
                // A missing SQLite index is reported as a missing index, using the same 3701 as a
                // missing table.
                if (rc != SQLITE_OK)
                    Raise(3701, 11, "Cannot drop the index '" + table + "." + idx + "', because it doesn't exist in the system catalogs.", S.Line);
                // The sysindexkeys rows are deleted first because their subquery finds indid
                // through the sysindexes row. Deleting that row first would leave the key rows
                // behind.
                ExecSql(Db, "DELETE FROM " + QuoteName(schema) + ".sysindexkeys WHERE id = " + std::to_string(t->Id) +
                                " AND indid = (SELECT indid FROM " + QuoteName(schema) + ".sysindexes WHERE id = " +
                                std::to_string(t->Id) + " AND name = " + QuoteString(idx) + ")");
                ExecSql(Db, "DELETE FROM " + QuoteName(schema) + ".sysindexes WHERE id = " + std::to_string(t->Id) +
                                " AND name = " + QuoteString(idx));
                if (i < S.E && At(T, i).IsOp(",")) ++i;
            }
            break;
        }
        case SK::CreateView: {
            size_t i = S.B + 2;
            std::string schema, name;
            objName(i, schema, name);
            CheckOwnerRights(schema, "CREATE VIEW", "", S.Line);
            if (ObjectId(Db, schema, name) != 0)
                Raise(2714, 16, "There is already an object named '" + name + "' in the database.", S.Line);
            std::vector<std::string> names;
            // Column names in parentheses are taken token by token, with commas skipped. They
            // rename the select's columns by position, and any extra names beyond its columns are
            // ignored.
            if (At(T, i).IsOp("(")) {
                ++i;
                while (i < S.E && !At(T, i).IsOp(")")) {
                    if (!At(T, i).IsOp(",")) names.push_back(At(T, i).Text);
                    ++i;
                }
                ++i;
            }
            if (!At(T, i).Is("AS")) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
            ++i;
            std::vector<Column> cols;
            std::string sql = TranslateViewSelect(*this, P, i, S.E, cols);
            for (size_t k = 0; k < cols.size() && k < names.size(); ++k) cols[k].Name = names[k];
            // A column left without a name, such as an unnamed expression, is refused with 4506.
            for (size_t k = 0; k < cols.size(); ++k)
                if (cols[k].Name.empty()) Raise(4506, 16, "Column names in each view must be unique.", S.Line);
            std::string colList;
            for (size_t k = 0; k < cols.size(); ++k) colList += (k ? ", " : "") + QuoteName(cols[k].Name);
            ExecSql(Db, "CREATE VIEW " + QuoteName(schema) + "." + QuoteName(name) + " (" + colList + ") AS " + sql);
            int64_t id;
            RegisterObject(Db, schema, name, "V", id);
            SysColumnWriter viewCols(Db, schema, id);
            // a view's columns are listed as taking NULL, and with their system type
            for (size_t k = 0; k < cols.size(); ++k) {
                const Column& c = cols[k];
                viewCols.Add(static_cast<int64_t>(k) + 1, c.Name, c.Type, c.MaxLength, 8, 0, c.Precision, c.Scale);
            }
            // The text stored runs from CREATE to the end of the program's text.
            RegisterText(Db, schema, id, P.Text.substr(At(T, S.B).Pos));
            break;
        }
        case SK::CreateProc: {
            auto header = std::make_shared<Program>();
            // The procedure's text is everything from CREATE to the end of the batch. It is
            // tokenized on its own so ParseProcHeader reads it from the top, exactly as CallProc
            // will read it back.
            header->Text = P.Text.substr(At(T, S.B).Pos);
            int errLine = 1;
            Tokenize(header->Text, false, header->Tokens, errLine);
            ProcDef d = ParseProcHeader(*this, *header);
            // the body must parse now, so a syntax error is reported at creation
            ParseBatch(header->Text.substr(d.BodyPos), false);
            std::string schema = SchemaFor(CurDb);
            // Syntax errors in the header or body are reported before rights or name clashes are
            // checked.
            CheckOwnerRights(schema, "CREATE PROCEDURE", "", S.Line);
            if (ObjectId(Db, schema, d.Name) != 0)
                Raise(2714, 16, "There is already an object named '" + d.Name + "' in the database.", S.Line);
            int64_t id;
            RegisterObject(Db, schema, d.Name, "P", id);
            // Parameters go into syscolumns under the procedure's id, with 0x40 for OUTPUT. The
            // writer's extra argument 1 is passed where a view's and table's columns use the
            // default.
            SysColumnWriter params(Db, schema, id, 1);
            for (size_t k = 0; k < d.Params.size(); ++k) {
                const ProcParam& p = d.Params[k];
                params.Add(static_cast<int64_t>(k) + 1, p.Name, p.Type.T, p.Type.Len, p.Output ? 0x40 : 0, 0,
                           p.Type.Prec, p.Type.Scale);
            }
            RegisterText(Db, schema, id, header->Text);
            break;
        }
        case SK::DropProc: {
            size_t i = S.B + 2;
            while (i < S.E) {
                std::string schema, name;
                objName(i, schema, name);
                // Only an object of type P is found. After it is removed from the catalog, its
                // cached parse under the key CallProc uses is erased.
                int64_t id = ObjectId(Db, schema, name, "P");
                if (id == 0)
                    Raise(3701, 11, "Cannot drop the procedure '" + name + "', because it doesn't exist in the system catalogs.", S.Line);
                CheckOwnerRights(schema, "DROP PROCEDURE", name, S.Line);
                UnregisterObject(Db, schema, id);
                Procs.erase(schema + '\x01' + name);
                if (i < S.E && At(T, i).IsOp(",")) ++i;
            }
            break;
        }
        case SK::AlterTable: {
            // ALTER TABLE t ADD column definitions or constraints | DROP column, ...
            size_t i = S.B + 2;
            std::string schema, name;
            objName(i, schema, name);
            const TableInfo* found = FindTable(schema, name);
            if (found && found->Type == "S") CheckNotSystemTable(found->Name, S.Line);
            if (!found || found->Type != "U")
                RaiseObjectNotFound(name, S.Line);
            CheckOwnerRights(schema, "ALTER TABLE", found->Name, S.Line);
            TableInfo t = *found;
            std::string q = QuoteName(schema) + ".";
            std::string target = q + QuoteName(t.Name);
            // ADD's definitions run from the token after ADD to the statement's end. They are
            // wrapped as a CREATE TABLE for tx_alter, with a # prefix in the temp schema, and
            // parsed by ParseCreateTable.
            if (At(T, i).Is("ADD")) {
                ++i;
                size_t from = At(T, i).Pos, to = At(T, S.E).Pos;
                auto def = std::make_shared<Program>();
                def->Text = "create table " + (schema == "temp" ? std::string("#") : std::string()) + "tx_alter (" +
                            P.Text.substr(from, to - from) + ")";
                int errLine = 1;
                Tokenize(def->Text, false, def->Tokens, errLine);
                // the definitions are read as a new table's, whose messages name the user's table
                if (def->Tokens.size() > 2) def->Tokens[2].Text = t.Name;
                TableDef d;
                // d starts with the table's columns, so parsed columns are appended after them.
                // Entries from index old on are the new ones, and d.Defaults holds one entry per
                // new column, hence k - old.
                d.T.Cols = t.Cols;   // the new columns must not repeat the old ones
                d.T.Types = t.Types;
                d.T.IdentityCol = t.IdentityCol;
                size_t old = t.Cols.size();
                ParseCreateTable(*this, *def, 0, def->Tokens.size() - 1, d);
                // New colids continue from the old count. For example, a table of 3 columns adding
                // 2 gives colids 4 and 5.
                int64_t colid = static_cast<int64_t>(old);
                SysColumnWriter added(Db, schema, t.Id);
                for (size_t k = old; k < d.T.Cols.size(); ++k) {
                    const Column& c = d.T.Cols[k];
                    if (c.Identity) Raise(4997, 16, "ALTER TABLE cannot add an identity column.", S.Line);
                    // A NOT NULL column needs a default, since rows already in the table would
                    // otherwise have no value for it.
                    if (!c.Nullable && d.Defaults[k - old].empty())
                        Raise(4997, 16, "ALTER TABLE '" + t.Name + "' failed. Default clause or null must be specified for column '" + c.Name + "'.", S.Line);
                    // The SQLite column type follows the value's storage: Real gives REAL, Text
                    // gives TEXT, Int or Ticks gives INTEGER, and anything else gives BLOB.
                    std::string decl = QuoteName(c.Name) + (d.T.Types[k].S() == Store::Real ? " REAL" :
                                       d.T.Types[k].S() == Store::Text ? " TEXT" :
                                       d.T.Types[k].S() == Store::Int || d.T.Types[k].S() == Store::Ticks ? " INTEGER" : " BLOB");
                    if (!d.Defaults[k - old].empty()) decl += " DEFAULT (" + d.Defaults[k - old] + ")";
                    if (!c.Nullable) decl += " NOT NULL";
                    ExecSql(Db, "ALTER TABLE " + target + " ADD COLUMN " + decl);
                    added.Add(++colid, c);   // never the identity: refused above
                }
                InvalidateTables();
                auto makeIndex = [&](const std::string& idxName, const std::vector<std::string>& cols, int status) {
                    MakeIndex(*this, schema, t.Id, t.Name, idxName, QuotedList(cols), cols, status, S.Line);
                };
                // An unnamed key or unique constraint added here is named table_pk or table_uq1,
                // table_uq2 and so on. This differs from CREATE TABLE's numbering.
                if (!d.PK.empty())
                    makeIndex(d.PKName.empty() ? t.Name + "_pk" : d.PKName, d.PK, 2 | 2048 | (d.PKClustered ? 16 : 0));
                for (size_t k = 0; k < d.Uniques.size(); ++k)
                    makeIndex(k < d.UniqueNames.size() && !d.UniqueNames[k].empty() ? d.UniqueNames[k]
                                                                                     : t.Name + "_uq" + std::to_string(k + 1),
                              d.Uniques[k], 2 | 4096);
            } else if (At(T, i).Is("DROP")) {
                ++i;
                // Each column is removed from SQLite and from syscolumns. Later colids move down
                // by one, and the local copy loses the column. For example, dropping a then b from
                // a, b, c finds b at position 0 after a is gone, so colids stay 1..n.
                while (i < S.E) {
                    int c = t.Find(At(T, i).Text);
                    if (c < 0) Raise(4924, 16, "ALTER TABLE failed because column '" + At(T, i).Text + "' does not exist in table '" + t.Name + "'.", S.Line);
                    ExecSql(Db, "ALTER TABLE " + target + " DROP COLUMN " + QuoteName(t.Cols[c].Name));
                    std::string id = std::to_string(t.Id);
                    ExecSql(Db, "DELETE FROM " + q + "syscolumns WHERE id = " + id + " AND number = 0 AND colid = " + std::to_string(c + 1));
                    ExecSql(Db, "UPDATE " + q + "syscolumns SET colid = colid - 1 WHERE id = " + id + " AND number = 0 AND colid > " + std::to_string(c + 1));
                    t.Cols.erase(t.Cols.begin() + c);
                    t.Types.erase(t.Types.begin() + c);
                    ++i;
                    if (i < S.E && At(T, i).IsOp(",")) ++i;
                }
            } else {
                Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
            }
            break;
        }
        case SK::CreateOther: {
            // CREATE RULE | DEFAULT name AS ..., CREATE TRIGGER name ON table ...
            std::string what = Lower(At(T, S.B + 1).Text);
            // Any word other than rule or default, such as trigger, gives TR. These objects are
            // only stored as text.
            std::string code = what == "rule" ? "R" : what == "default" ? "D" : "TR";
            size_t i = S.B + 2;
            std::string schema, name;
            objName(i, schema, name);
            CheckOwnerRights(schema, "CREATE " + Upper(what), "", S.Line);
            if (ObjectId(Db, schema, name) != 0)
                Raise(2714, 16, "There is already an object named '" + name + "' in the database.", S.Line);
            // A trigger needs ON followed by an existing table. A rule or default must continue
            // with AS. Nothing after that is read.
            if (code == "TR") {
                if (!At(T, i).Is("ON")) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
                ++i;
                std::string ts, tn;
                objName(i, ts, tn);
                if (!FindTable(ts, tn))
                    RaiseObjectNotFound(tn, S.Line);
            } else if (!At(T, i).Is("AS")) {
                Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
            }
            int64_t id;
            RegisterObject(Db, schema, name, code, id);
            RegisterText(Db, schema, id, P.Text.substr(At(T, S.B).Pos));
            Message m;
            m.Severity = 10;
            m.Text = "The " + what + " '" + name + "' is kept in the catalogs; this server does not enforce it.";
            EmitMessage(m);
            break;
        }
        case SK::DropOther: {
            std::string what = Lower(At(T, S.B + 1).Text);
            // The word selects the object type, so DROP RULE finds only a rule of that name.
            std::string code = what == "rule" ? "R" : what == "default" ? "D" : "TR";
            size_t i = S.B + 2;
            while (i < S.E) {
                std::string schema, name;
                objName(i, schema, name);
                int64_t id = ObjectId(Db, schema, name, code);
                if (id == 0)
                    Raise(3701, 11, "Cannot drop the " + what + " '" + name + "', because it doesn't exist in the system catalogs.", S.Line);
                CheckOwnerRights(schema, "DROP " + Upper(what), name, S.Line);
                UnregisterObject(Db, schema, id);
                if (i < S.E && At(T, i).IsOp(",")) ++i;
            }
            break;
        }
        case SK::Truncate: {
            size_t i = S.B + 2;
            std::string schema, name;
            objName(i, schema, name);
            const TableInfo* t = FindTable(schema, name);
            if (t && t->Type == "S") CheckNotSystemTable(t->Name, S.Line);
            if (!t || t->Type != "U") RaiseObjectNotFound(name, S.Line);
            CheckOwnerRights(schema, "TRUNCATE TABLE", t->Name, S.Line);
            // Truncation deletes every row with a plain DELETE, inside the statement's
            // transaction.
            ExecSql(Db, "DELETE FROM " + QuoteName(schema) + "." + QuoteName(t->Name));
            break;
        }
        default: break;
        }
        AutoCommitEnd(true);
    } catch (...) {
        AutoCommitEnd(false);
        InvalidateTables();
        throw;
    }
    // The cache is dropped again after success, so the next statement reads the changed catalogs.
    InvalidateTables();
    EmitDone(0, 0, false);
}

} // namespace srv
