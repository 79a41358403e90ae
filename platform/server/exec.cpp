// server/exec.cpp — the statement interpreter: variables, binding, running
// statements (IF, WHILE, DECLARE, SET, EXEC, PRINT, transactions, SQL) and
// ending a procedure's frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "server/exec_internal.h"

namespace srv {

namespace {

const char* const kVersion = "Tarnix Embedded Server/1.0/P/x86_64/SQLite/1/OPT";

} // namespace

// Looks only in the innermost frame, so a caller's variables are not visible from inside a
// procedure it runs. Returns null when no frame exists or the name was never declared there.
// DECLARE stores names lowercased, so a lookup must use the lowercased form to match.
Var* SessionImpl::FindVar(const std::string& Name) {
    if (Frames.empty()) return nullptr;
    auto& vars = Frames.back().Vars;
    auto it = vars.find(Name);
    return it == vars.end() ? nullptr : &it->second;
}

// Gives the declared type of a @@ name. The text names are varchar(30), except @@version, which is
// varchar(255) to hold kVersion. Any name not listed, including unknown ones, is typed Int, which
// matches the NULL Int that SpecialVar returns for unknown names.
SType SessionImpl::SpecialVarType(const std::string& Name) {
    if (Name == "@@version" || Name == "@@servername" || Name == "@@db_name" || Name == "@@user_name" ||
        Name == "@@suser_name" || Name == "@@host_name" || Name == "@@app_name" || Name == "@@language" ||
        Name == "@@charsetname")
        return TypeOf(DataType::VarChar, Name == "@@version" ? 255 : 30);
    if (Name == "@@identity") return TypeOf(DataType::Numeric, 35, 38, 0);
    if (Name == "@@cursor_rowid") return TypeOf(DataType::BigInt);
    return TypeOf(DataType::Int);
}

// Reads session state at the moment of the call, so the value reflects the statements run so far.
// An unknown name yields NULL rather than an error. @@nestlevel is the frame count minus one: a
// batch reads 0 and a procedure it runs reads 1. @@transtate is 0 inside a transaction and 1
// outside one. @@host_name and @@app_name are always empty.
Value SessionImpl::SpecialVar(const std::string& Name) {
    Value v;
    auto text = [&](const std::string& s) { v.SetBytes(DataType::VarChar, s); };
    if (Name == "@@rowcount") v.SetInt(DataType::Int, LastRowCount);
    else if (Name == "@@trancount") v.SetInt(DataType::Int, TranCount);
    else if (Name == "@@error") v.SetInt(DataType::Int, PrevError);
    else if (Name == "@@identity") {
        // LastIdentity is set by RunSql after a write that changed rows of a table with an
        // identity column, and it is reported as a precision-38 numeric.
        Numeric n;
        n.Unscaled = LastIdentity;
        n.Precision = 38;
        v.SetNumeric(DataType::Numeric, n);
    } else if (Name == "@@version") text(kVersion);
    else if (Name == "@@servername") text(Srv.Name);
    else if (Name == "@@db_name") text(CurDb);
    else if (Name == "@@user_name") text(User);
    else if (Name == "@@suser_name") text(LoginName);
    else if (Name == "@@spid") v.SetInt(DataType::Int, SpidValue);
    else if (Name == "@@nestlevel") v.SetInt(DataType::Int, static_cast<int64_t>(Frames.size()) - 1);
    else if (Name == "@@textsize") v.SetInt(DataType::Int, Options[Opt(Option::TextSize)]);
    else if (Name == "@@isolation") v.SetInt(DataType::Int, Options[Opt(Option::Isolation)]);
    else if (Name == "@@transtate") v.SetInt(DataType::Int, TranCount > 0 ? 0 : 1);
    else if (Name == "@@sqlstatus") v.SetInt(DataType::Int, 0);
    else if (Name == "@@maxcharlen" || Name == "@@ncharsize") v.SetInt(DataType::Int, 1);
    else if (Name == "@@language") text("us_english");
    else if (Name == "@@charsetname") text("iso_1");
    else if (Name == "@@max_connections") v.SetInt(DataType::Int, 1024);
    else if (Name == "@@datefirst") v.SetInt(DataType::Int, Options[Opt(Option::DateFirst)]);
    else if (Name == "@@host_name" || Name == "@@app_name") text("");
    else v.SetNull(DataType::Int);
    return v;
}

// ---- binding -------------------------------------------------------------------

void SessionImpl::BindAll(sqlite3_stmt* St, const TStmt& T, const Params* Markers) {
    // SQL parameters are numbered from 1 in the order of T.Binds. Each bind comes from one of
    // three sources: a client marker (empty Var), a @@ special, or a variable of the innermost
    // frame.
    for (size_t k = 0; k < T.Binds.size(); ++k) {
        const Bind& b = T.Binds[k];
        int idx = static_cast<int>(k) + 1;
        if (b.Var.empty()) {
            // Markers is null when the statement runs inside a procedure or through Eval, so any
            // marker there raises, as does a marker whose position is beyond the supplied list.
            if (!Markers || b.Position >= static_cast<int>(Markers->size()))
                RaiseMarkerCount();
            BindValue(St, idx, (*Markers)[b.Position].Val, b.Type);
        } else if (b.Var.size() > 1 && b.Var[1] == '@') {
            // @@cursor_rowid is bound directly from CursorRowid as an int64; SpecialVar has no
            // case for it and would give NULL.
            if (b.Var == "@@cursor_rowid") {
                CheckBind(St, sqlite3_bind_int64(St, idx, CursorRowid));
                continue;
            }
            Value v = SpecialVar(b.Var);
            BindValue(St, idx, v, b.Type, true);
        } else {
            Var* v = FindVar(b.Var);
            // Raises 137 when the name is not declared in the innermost frame.
            if (!v) Raise(137, 15, "Must declare variable '" + b.Var + "'.");
            BindValue(St, idx, v->Val, v->Type, BindTransient);
        }
    }
}

// Pops the innermost frame; a frame that is not a procedure leaves nothing behind. For a
// procedure, it queues in order: the return status; the output parameters (copied into the
// caller's variables, or sent as ParamFormat and Params tokens); then the procedure's Done.
void SessionImpl::EndFrame() {
    Frame f = std::move(Frames.back());
    Frames.pop_back();
    if (!f.IsProc) return;
    // return status, then output parameters, then the procedure's Done
    Pending st;
    st.Kind = Token::ReturnStatus;
    st.Status = f.Status;
    // After the pop, Frames.back() is the caller. Values are written back only when this procedure
    // was started by EXEC from another frame, not by RPC.
    if (!f.Rpc && !Frames.empty()) {
        Frame& caller = Frames.back();
        if (!f.StatusVar.empty()) {
            auto it = caller.Vars.find(f.StatusVar);
            // EXEC @s = proc stores the status in the caller's @s as an int. If that variable no
            // longer exists, the status is dropped silently.
            if (it != caller.Vars.end()) it->second.Val.SetInt(DataType::Int, f.Status);
        }
        // OutMap pairs each procedure parameter name with the caller variable that receives it.
        // Pairs where either side is missing are skipped.
        for (auto& [param, var] : f.OutMap) {
            auto src = f.Vars.find(param);
            auto dst = caller.Vars.find(var);
            if (src != f.Vars.end() && dst != caller.Vars.end()) {
                // converted as an assignment: a value that does not fit the caller's variable is reported
                try {
                    Assign(dst->second, src->second.Val);
                } catch (const SqlError& e) {
                    // The error is emitted rather than rethrown, so the remaining outputs and the
                    // procedure's Done are still queued.
                    EmitError(e);
                }
            }
        }
    }
    Queue.push_back(std::move(st));
    // Sent to the client when there is no caller frame, when the caller is a batch rather than a
    // procedure, or for an RPC.
    if (f.Rpc || Frames.empty() || !Frames.back().IsProc) {
        // output parameters go to the client for an RPC and for EXEC from a batch
        std::vector<Column> cols;
        Row vals;
        for (auto& [param, var] : f.OutMap) {
            auto src = f.Vars.find(param);
            // Skipping a missing parameter here keeps cols and vals the same length and in the
            // same order.
            if (src == f.Vars.end()) continue;
            Column c = ColumnOf(param, src->second.Type, true);
            cols.push_back(c);
            vals.push_back(src->second.Val);
        }
        if (!cols.empty()) {
            Pending pf;
            pf.Kind = Token::ParamFormat;
            pf.Cols = cols;
            Queue.push_back(std::move(pf));
            Pending pv;
            pv.Kind = Token::Params;
            pv.Values = std::move(vals);
            Queue.push_back(std::move(pv));
        }
    }
    // The procedure's count is that of its last statement that changed rows,
    // a nested procedure's included; none when nothing changed.
    Pending d;
    d.Kind = Token::Done;
    // DoneInXact is set when a transaction is still open as the procedure ends.
    d.Done.Status = DoneProc | (TranCount > 0 ? static_cast<uint32_t>(DoneInXact) : 0u);
    if (!Frames.empty() && Frames.back().IsProc) {
        d.Done.Status |= DoneInProc;
        // The nested count passes up to the caller. For example, if an inner procedure updates 3
        // rows and the outer one then only selects, the outer procedure's Done also reports 3.
        if (f.LastChange >= 0) Frames.back().LastChange = f.LastChange;
    }
    // A negative LastChange means no statement changed rows. NOCOUNT suppresses the count, but the
    // Done token is still queued.
    if (f.LastChange >= 0 && !Options[Opt(Option::NoCount)]) {
        d.Done.Status |= DoneCount;
        d.Done.Count = f.LastChange;
    }
    d.Done.StatementNumber = StatementNo;
    Queue.push_back(std::move(d));
}

// ---- statements ------------------------------------------------------------------

sqlite3_stmt* SessionImpl::Prepared(Stmt& S, const std::string& Sql) {
    // Reuses the handle until SchemaGen changes. Replacing S.Prepared releases the old handle, and
    // the deleter finalizes it once no other holder remains.
    if (S.Prepared && S.PreparedGen == SchemaGen) return S.Prepared.get();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(Db, Sql.c_str(), static_cast<int>(Sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) RaiseSqlite(Db, rc, *this, S.Line);
    S.Prepared = std::shared_ptr<sqlite3_stmt>(st, [](sqlite3_stmt* p) { sqlite3_finalize(p); });
    S.PreparedGen = SchemaGen;
    return st;
}

std::shared_ptr<TStmt> SessionImpl::Translated(const Program& P, Stmt& S) {
    // The translation is cached per statement and redone only when the schema generation has
    // moved.
    if (S.Cache && S.CacheVersion == SchemaGen) return S.Cache;
    S.Cache = TranslateStatement(*this, P, S.B, S.E);
    S.CacheVersion = SchemaGen;
    // Drops the handle prepared from the previous translation's SQL, so the next Prepared call
    // compiles the new text.
    S.Prepared.reset();
    return S.Cache;
}

// Translates the tokens from B to E into a one-column query, caches it per (B, E) inside the
// statement, prepares it once per schema generation, and returns the first row's value. Markers
// are never bound here, so an expression cannot use client parameters.
Value SessionImpl::Eval(const Program& P, Stmt& S, size_t B, size_t E, SType* Type) {
    auto key = std::make_pair(B, E);
    auto& cache = S.Exprs[key];
    if (!cache.T || cache.Gen != SchemaGen) {
        size_t i = B;
        cache.T = TranslateExprAt(*this, P, i, E);
        // The translator must consume exactly up to E. Any leftover token is reported as error 102
        // naming that token.
        if (i != E) {
            const SqlToken& t = P.Tokens[i];
            Raise(102, 15, "Incorrect syntax near '" + t.Text + "'.", t.Line);
        }
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v3(Db, cache.T->Sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) RaiseSqlite(Db, rc, *this, S.Line);
        cache.St = std::shared_ptr<sqlite3_stmt>(st, [](sqlite3_stmt* p) { sqlite3_finalize(p); });
        cache.Gen = SchemaGen;
    }
    sqlite3_stmt* st = cache.St.get();
    // Resetting before binding clears anything left by an earlier evaluation of the same
    // expression.
    sqlite3_reset(st);
    BindAll(st, *cache.T, nullptr);
    int rc = sqlite3_step(st);
    Value v;
    if (rc == SQLITE_ROW) {
        ReadValue(st, 0, cache.T->Types[0], v);
    } else {
        // Taken on any result other than a row, including a finished step with no row. The reset
        // comes first so the handle is not left mid-run when the error is raised.
        sqlite3_reset(st);
        RaiseSqlite(Db, rc, *this, S.Line);
    }
    sqlite3_reset(st);
    if (Type) *Type = cache.T->Types[0];
    return v;
}

bool SessionImpl::EvalBool(const Program& P, Stmt& S, size_t B, size_t E) {
    Value v = Eval(P, S, B, E);
    // NULL counts as false; otherwise any non-zero integer is true. So NULL and 0 are both false,
    // and -1 is true.
    return !v.IsNull && v.Int != 0;
}

// Converts X to the variable's declared type. NULL keeps the variable's type and becomes NULL.
// Character and binary targets convert without a length limit and are cut afterwards. A precision
// of 0 converts as precision 38.
void SessionImpl::Assign(Var& V, const Value& X) {
    if (X.IsNull) {
        V.Val.SetNull(V.Type.T);
        return;
    }
    Value c;
    ConvError e = ConvertValue(X, TypeSpec{V.Type.T, IsCharType(V.Type.T) || IsBinaryType(V.Type.T) ? 0 : V.Type.Len,
                                            V.Type.Prec ? V.Type.Prec : 38, V.Type.Scale},
                               c, DateStyle::Default);
    if (e != ConvError::None) {
        // Overflow is reported as 247; any other conversion failure is reported as 257.
        if (e == ConvError::Overflow)
            Raise(247, 16, "Arithmetic overflow during implicit conversion of " + Upper(TypeName(X.Type)) + " value '" +
                               ValueToText(X) + "' to a " + Upper(TypeName(V.Type.T)) + " field .");
        Raise(257, 16, "Implicit conversion from datatype '" + Upper(TypeName(X.Type)) + "' to '" +
                           Upper(TypeName(V.Type.T)) + "' is not allowed.  Use the CONVERT function to run this query.");
    }
    // Fixed-length text and binary are truncated to the declared length, while Text and Image are
    // never cut. For example, varchar(5) receiving 'abcdefgh' stores 'abcde'.
    if ((IsCharType(V.Type.T) || IsBinaryType(V.Type.T)) && V.Type.T != DataType::Text && V.Type.T != DataType::Image &&
        static_cast<int32_t>(c.Bytes.size()) > V.Type.Len)
        c.Bytes.resize(static_cast<size_t>(V.Type.Len));
    V.Val = std::move(c);
}

namespace {

// While a write statement runs, a wait for a lock is a wait for the database
// it writes.
class Writing {
public:
    // Sets WriteTarget for the lifetime of the object and clears it in the destructor, so the
    // target is cleared even when the write throws. Copying is deleted so the clear happens
    // exactly once.
    Writing(SessionImpl& S, const std::string& Schema) : S(S) { S.WriteTarget = Schema; }
    ~Writing() { S.WriteTarget.clear(); }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

private:
    SessionImpl& S;
};

} // namespace

// Takes one of three paths. A row-returning statement is streamed through StartQuery. A SELECT
// that assigns variables is run to completion here. Any other statement is executed as a write
// inside an auto-commit bracket.
void SessionImpl::RunSql(Frame& F, Stmt& S) {
    std::shared_ptr<TStmt> t = Translated(*F.Prog, S);
    if (t->ReturnsRows) {
        sqlite3_stmt* st = Prepared(S, t->Sql);
        // Client markers are available only to a batch frame; statements inside a procedure get
        // none.
        StartQuery(t, F.IsProc ? nullptr : &CommandParams, false, S.Line, st);
        return;
    }
    if (!t->AssignVars.empty()) {
        sqlite3_stmt* st = Prepared(S, t->Sql);
        StartQuery(t, F.IsProc ? nullptr : &CommandParams, true, S.Line, st);
        // assignments run to the end at once: no rows, and no Done, reach the client
        while (Q) {
            Query& q = *Q;
            int rc = sqlite3_step(q.St);
            if (rc == SQLITE_ROW) {
                // Every row reassigns the variables, so the last row wins. For example, SELECT @a
                // = x over 3 rows leaves @a at the third row's x. With no rows, the variables keep
                // their values.
                ++q.Rows;
                Frame& fr = Frames.back();
                try {
                    for (size_t k = 0; k < t->Cols.size() && k < t->AssignVars.size(); ++k) {
                        auto it = fr.Vars.find(t->AssignVars[k]);
                        if (it == fr.Vars.end()) continue;
                        Value v;
                        ReadValue(q.St, static_cast<int>(k), t->Types[k], v);
                        Assign(it->second, v);
                    }
                } catch (...) {
                    // a value that does not fit its variable ends the statement: no later row is assigned
                    EndQuery(true, true);
                    throw;
                }
                continue;
            }
            LastRowCount = q.Rows;
            // An owned handle is finalized; a shared handle is only reset so it can be reused.
            if (q.Owned) sqlite3_finalize(q.St);
            else sqlite3_reset(q.St);
            Q.reset();
            // Q is already cleared at this point, so the error leaves the loop without a query in
            // progress.
            if (rc != SQLITE_DONE) RaiseSqlite(Db, rc, *this, S.Line);
        }
        // Only a batch sees a Done for the assignment; inside a procedure nothing is sent.
        if (!F.IsProc) EmitDone(0, LastRowCount, true);
        return;
    }
    // Under FMTONLY or NOEXEC the write is skipped, and a Done without a count is sent.
    if (Options[Opt(Option::FormatOnly)] || Options[Opt(Option::NoExec)]) {
        EmitDone(0, 0, false);
        return;
    }
    Message fault;
    // A configured fault point turns the statement into an error before anything is written.
    if (Srv.Fire(FaultPoint::Statement, fault)) throw SqlError{fault};
    AutoCommitBegin();
    try {
        Writing writing(*this, t->WriteSchema);
        PrepareWrite(*t, S.Line);
        if (!t->Into.empty()) {
            SelectInto(*t, S);
        } else {
            sqlite3_stmt* st = Prepared(S, t->Sql);
            sqlite3_reset(st);
            BindAll(st, *t, F.IsProc ? nullptr : &CommandParams);
            int rc = sqlite3_step(st);
            while (rc == SQLITE_ROW) rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) RaiseSqlite(Db, rc, *this, S.Line);
            LastRowCount = Changes();
            // @@identity is updated only when the table has an identity column and rows were
            // actually inserted.
            if (!t->IdentityTable.empty() && LastRowCount > 0) LastIdentity = sqlite3_last_insert_rowid(Db);
        }
        AutoCommitEnd(true);
    } catch (...) {
        // Any failure ends the auto-commit bracket as unsuccessful and then propagates.
        AutoCommitEnd(false);
        throw;
    }
    // Recorded so EndFrame can report the procedure's last row-changing count.
    F.LastChange = LastRowCount;
    EmitDone(0, LastRowCount, true);
}

// Requires CREATE TABLE rights in the target schema and refuses an existing name (2714). It builds
// the new table's columns from the query's result types, registers the table, then fills it by
// prefixing INSERT INTO to the translated SELECT.
void SessionImpl::SelectInto(const TStmt& T, Stmt& S) {
    std::string schema = T.IntoSchema;
    CheckOwnerRights(schema, "CREATE TABLE", "", S.Line);
    if (FindTable(schema, T.Into))
        Raise(2714, 16, "There is already an object named '" + T.Into + "' in the database.", S.Line);
    TableInfo ti;
    ti.Db = schema;
    ti.Name = T.Into;
    for (size_t k = 0; k < T.Cols.size(); ++k) {
        Column c = T.Cols[k];
        // Every result column needs a name; the error counts columns from 1.
        if (c.Name.empty()) Raise(4813, 16, "Column name is missing for column " + std::to_string(k + 1) + " of the SELECT INTO.", S.Line);
        SType st = T.Types[k];
        // A column whose type is only NULL, as in SELECT NULL AS c, becomes an int column.
        if (st.S() == Store::Null) st = TypeOf(DataType::Int);
        c.Type = st.T;
        c.MaxLength = st.Len;
        c.Precision = st.Prec;
        c.Scale = st.Scale;
        c.Identity = false;
        ti.Cols.push_back(c);
        ti.Types.push_back(st);
    }
    {
        CatalogScope scope(*this);
        RegisterTable(Db, schema, ti);
    }
    // Cached table information is invalidated so the INSERT sees the new table.
    InvalidateTables();
    std::string sql = "INSERT INTO " + QuoteName(schema) + "." + QuoteName(T.Into) + " " + T.Sql;
    SqlStmt st(*this, sql, S.Line);
    BindAll(st.P, T, nullptr);
    st.Run();
    LastRowCount = Changes();
}

// Resolves the schema and the login's user there. If there is no user, it raises before changing
// anything, so a failed USE leaves the previous database context in place.
void SessionImpl::Use(const std::string& DbName, bool Msg) {
    std::string schema = SchemaFor(DbName);
    int32_t uid;
    std::string user = DbUser(schema, uid);
    if (user.empty()) RaiseNoAccess(schema);
    User = user;
    Uid = uid;
    CurDb = schema;
    InvalidateTables();
    CheckAccess();   // the drops of users see where the session is
    if (Msg) {
        Message m;
        m.Number = 5701;
        m.Severity = 10;
        m.Text = "Changed database context to '" + CurDb + "'.";
        EmitMessage(m);
    }
}

// Runs one statement of frame FI. Control statements do not recurse. They push a context
// (statement list, start index, end index, loop flag) onto the frame's stack, and set Advance to
// false when the caller must not move past the current statement.
void SessionImpl::ExecStmt(size_t FI, Stmt& S, bool& Advance) {
    Frame* f = &Frames[FI];
    const Program& P = *f->Prog;
    const std::vector<SqlToken>& T = P.Tokens;
    ++StatementNo;
    DeadlockVictim = false;
    // Who the login is in each database is read again when it changed: in the
    // current database now, for the statement's own rights and user_name().
    CheckAccess();
    // A failed access check does not fail the statement; it leaves the session with no user in the
    // current database.
    if (!IsSa() && !Access.count(CurDb)) {
        try {
            AccessIn(CurDb);
        } catch (const SqlError&) {
            // what names the database reports why it cannot be read; until then no rights there
            User.clear();
            Uid = 0;
        }
    }
    // @@error is the previous statement's error number; this statement starts clean
    PrevError = LastError;
    // IF, WHILE and blocks keep LastError, so a statement in the body still reads the earlier
    // error. After a failing statement, in IF @@error <> 0 PRINT @@error, both the condition and
    // the PRINT see that error number.
    if (S.Kind != SK::Block && S.Kind != SK::If && S.Kind != SK::While) LastError = 0;
    switch (S.Kind) {
    case SK::Sql: RunSql(*f, S); return;
    case SK::Block:
        f->Stack.push_back(Ctx{&S.Body, 0, S.Body.size(), false});
        return;
    case SK::If: {
        bool c = EvalBool(P, S, S.CondB, S.CondE);
        // Body[0] is the THEN branch, and Body[1], when present, is the ELSE branch.
        if (c) f->Stack.push_back(Ctx{&S.Body, 0, 1, false});
        else if (S.Body.size() > 1) f->Stack.push_back(Ctx{&S.Body, 1, 2, false});
        return;
    }
    case SK::While: {
        bool c = EvalBool(P, S, S.CondB, S.CondE);
        if (c) {
            ++Iterations;
            // Advance stays false, so once the body finishes, the same WHILE is evaluated again.
            f->Stack.push_back(Ctx{&S.Body, 0, 1, true});
            Advance = false;
        }
        return;
    }
    case SK::Break:
    case SK::Continue: {
        while (!f->Stack.empty() && !f->Stack.back().Loop) f->Stack.pop_back();
        if (f->Stack.empty()) Raise(102, 15, "Incorrect syntax near '" + At(T, S.B).Text + "'.", S.Line);
        f->Stack.pop_back();
        if (S.Kind == SK::Break && !f->Stack.empty()) ++f->Stack.back().Idx;
        Advance = false;
        return;
    }
    case SK::Return: {
        // A RETURN without an expression keeps the current status. A NULL status becomes 0.
        if (S.CondE > S.CondB) {
            // the status is an int: another type converts to it, refused (247) when it does not fit
            Var status;
            status.Type = TypeOf(DataType::Int);
            Assign(status, Eval(P, S, S.CondB, S.CondE));
            f->Status = status.Val.IsNull ? 0 : static_cast<int32_t>(status.Val.Int);
        }
        // Clearing the stack ends the frame: no further statement in it runs.
        f->Stack.clear();
        Advance = false;
        return;
    }
    case SK::Declare: {
        // Handles DECLARE @a int, @b varchar(10). Each name is lowercased and may be followed by
        // an optional AS. Redeclaring an existing name replaces it with a NULL of the new type.
        size_t i = S.B + 1;
        while (i < S.E) {
            if (At(T, i).Kind != Tk::Variable) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", At(T, i).Line);
            std::string name = Lower(At(T, i).Text);
            ++i;
            AcceptAs(T, i);
            SType type = TranslateTypeAt(*this, P, i, S.E);
            Var v;
            v.Type = type;
            v.Val.SetNull(type.T);
            f->Vars[name] = v;
            if (i < S.E && At(T, i).IsOp(",")) ++i;
            else if (i < S.E) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", At(T, i).Line);
        }
        // Only a batch emits a Done for DECLARE.
        if (!f->IsProc) EmitDone(0, 0, false);
        return;
    }
    case SK::SetVar: {
        // SET @v = expr
        size_t i = S.B + 1;
        // The name is lowercased to match how DECLARE stored it.
        std::string name = Lower(At(T, i).Text);
        Var* v = FindVar(name);
        if (!v) Raise(137, 15, "Must declare variable '" + At(T, i).Text + "'.", S.Line);
        ++i;
        if (i >= S.E || !At(T, i).IsOp("=")) Raise(102, 15, "Incorrect syntax near '" + At(T, i - 1).Text + "'.", S.Line);
        ++i;
        Value x = Eval(P, S, i, S.E);
        Assign(*FindVar(name), x);
        if (!Frames[FI].IsProc) EmitDone(0, 0, false);
        return;
    }
    case SK::SetOption: DoSet(*f, S); return;
    case SK::Print: {
        // The first argument runs up to the first top-level comma. A NULL prints as empty text,
        // and the remaining arguments fill %n! placeholders.
        Value v = Eval(P, S, S.B + 1, PrintEnd(P, S));
        std::string text = v.IsNull ? "" : ValueToText(v, DateStyle::Default);
        text = FormatArgs(P, S, text, PrintEnd(P, S));
        Message m;
        m.Number = 0;
        m.Severity = 10;
        m.State = 1;
        m.Line = S.Line;
        m.Text = text;
        EmitMessage(m);
        EmitDone(0, 0, false);
        return;
    }
    case SK::RaisError: {
        // The number expression ends at a top-level comma, a string literal, or a variable that is
        // not its first token, so RAISERROR 50001 'text' works without a comma. A NULL number
        // becomes 50000. Severity is always 16 and state 1.
        size_t i = S.B + 1;
        bool paren = i < S.E && At(T, i).IsOp("(");
        if (paren) ++i;
        int64_t number = 0;
        {
            size_t e = i;
            int depth = 0;
            while (e < S.E && !(depth == 0 && (At(T, e).IsOp(",") || At(T, e).Kind == Tk::String || (At(T, e).Kind == Tk::Variable && e > i)))) {
                if (At(T, e).IsOp("(")) ++depth;
                if (At(T, e).IsOp(")")) --depth;
                ++e;
            }
            Value n = Eval(P, S, i, e);
            number = n.IsNull ? 50000 : n.Int;
            i = e;
        }
        if (i < S.E && At(T, i).IsOp(",")) ++i;
        std::string text;
        size_t e = i;
        if (i < S.E && !At(T, i).IsOp(")")) {
            int depth = 0;
            // When the arguments are in parentheses, the message expression also stops at the
            // closing parenthesis.
            while (e < S.E && !(depth == 0 && (At(T, e).IsOp(",") || (paren && At(T, e).IsOp(")"))))) {
                if (At(T, e).IsOp("(")) ++depth;
                if (At(T, e).IsOp(")")) --depth;
                ++e;
            }
            Value t = Eval(P, S, i, e);
            text = t.IsNull ? "" : ValueToText(t);
        }
        text = FormatArgs(P, S, text, e);
        Message m;
        m.Number = static_cast<int32_t>(number);
        m.Severity = 16;
        m.State = 1;
        m.Line = S.Line;
        m.Text = text;
        EmitMessage(m);
        EmitDone(DoneError, 0, false);
        return;
    }
    case SK::Exec: DoExec(FI, S); return;
    case SK::Use: {
        // USE takes exactly one identifier; any further token is a syntax error.
        if (S.B + 1 >= S.E || At(T, S.B + 1).Kind != Tk::Ident) Raise(102, 15, "Incorrect syntax near 'use'.", S.Line);
        // what follows the name is no statement of its own (a procedure without EXEC): never passed over
        if (S.B + 2 < S.E) Raise(102, 15, "Incorrect syntax near '" + At(T, S.B + 2).Text + "'.", S.Line);
        Use(At(T, S.B + 1).Text, true);
        EmitDone(0, 0, false);
        return;
    }
    case SK::BeginTran: {
        // Only the outermost BEGIN starts an SQLite transaction. For example, the first BEGIN TRAN
        // moves TranCount from 0 to 1 and issues BEGIN; a second BEGIN TRAN only raises the count
        // to 2.
        const bool starts = TranCount == 0 && !AutoTran;
        if (starts) ExecSql(Db, "BEGIN");
        ++TranCount;
        // the write lock of the current database from the start: a writer
        // that began later waits for this transaction instead of failing
        if (starts) LockForWrite(CurDb, S.Line);
        EmitDone(0, 0, false);
        return;
    }
    case SK::CommitTran: {
        // With no transaction open, COMMIT is an error unless CHAINED is on. At count 1 it really
        // commits; deeper nesting only decrements the count.
        if (TranCount == 0) {
            if (!Options[Opt(Option::Chained)])
                Raise(3902, 16, "The commit transaction request has no corresponding BEGIN TRANSACTION.", S.Line);
        } else if (TranCount == 1) {
            TranCount = 0;
            Commit();
        } else {
            --TranCount;
        }
        EmitDone(0, 0, false);
        return;
    }
    case SK::RollbackTran: {
        // The last token is taken as a savepoint name when it is an identifier and not one of the
        // statement's own keywords.
        std::string name = S.E > S.B + 1 && At(T, S.E - 1).Kind == Tk::Ident && !At(T, S.E - 1).Is("TRAN") &&
                                   !At(T, S.E - 1).Is("TRANSACTION") && !At(T, S.E - 1).Is("WORK") && !At(T, S.E - 1).Is("ROLLBACK")
                               ? At(T, S.E - 1).Text
                               : "";
        // Rolling back to a known savepoint keeps the transaction and TranCount. Otherwise the
        // whole transaction rolls back at any nesting depth, and all savepoints are forgotten.
        if (!name.empty() && Savepoints.count(Lower(name))) {
            ExecSql(Db, "ROLLBACK TO " + QuoteName(Lower(name)));
        } else {
            if (TranCount == 0)
                Raise(3903, 16, "The rollback transaction request has no corresponding BEGIN TRANSACTION.", S.Line);
            const int rc = sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            // A rollback that ends the transaction even as it fails is done;
            // one that leaves it open is the statement's error.
            if (rc != SQLITE_OK && !sqlite3_get_autocommit(Db)) RaiseStorage(Db, rc, {}, S.Line);
            TranCount = 0;
            Savepoints.clear();
        }
        EmitDone(0, 0, false);
        return;
    }
    case SK::SaveTran: {
        if (TranCount == 0)
            Raise(628, 16, "Can't issue SAVE TRANSACTION when there is no active transaction.", S.Line);
        // The savepoint name is the statement's last token, lowercased to match the lookup done by
        // ROLLBACK.
        std::string name = Lower(At(T, S.E - 1).Text);
        ExecSql(Db, "SAVEPOINT " + QuoteName(name));
        Savepoints.insert(name);
        EmitDone(0, 0, false);
        return;
    }
    case SK::WaitFor: DoWaitFor(*f, S); return;
    case SK::Ignored: EmitDone(0, 0, false); return;
    // Every statement kind not handled above is run as DDL.
    default: DoDdl(*f, S); return;
    }
}

// Returns the index of the first comma at parenthesis depth 0 after the keyword, or S.E when there
// is no such comma.
size_t SessionImpl::PrintEnd(const Program& P, Stmt& S) {
    int depth = 0;
    for (size_t i = S.B + 1; i < S.E; ++i) {
        if (P.Tokens[i].IsOp("(")) ++depth;
        if (P.Tokens[i].IsOp(")")) --depth;
        if (depth == 0 && P.Tokens[i].IsOp(",")) return i;
    }
    return S.E;
}

// "%1!" placeholders of PRINT and RAISERROR filled from the arguments after From
std::string SessionImpl::FormatArgs(const Program& P, Stmt& S, const std::string& Fmt, size_t From) {
    std::vector<std::string> args;
    size_t i = From;
    while (i < S.E && P.Tokens[i].IsOp(",")) {
        ++i;
        size_t e = i;
        int depth = 0;
        while (e < S.E && !(depth == 0 && P.Tokens[e].IsOp(","))) {
            if (P.Tokens[e].IsOp("(")) ++depth;
            if (P.Tokens[e].IsOp(")")) {
                if (depth == 0) break;
                --depth;
            }
            ++e;
        }
        Value v = Eval(P, S, i, e);
        args.push_back(v.IsNull ? "NULL" : ValueToText(v, DateStyle::Default));
        i = e;
    }
    if (args.empty()) return Fmt;
    std::string out;
    for (size_t k = 0; k < Fmt.size(); ++k) {
        // A % is a placeholder only when a digit follows and at least one more character remains.
        // Otherwise the % is copied as is.
        if (Fmt[k] == '%' && k + 2 < Fmt.size() && std::isdigit(static_cast<unsigned char>(Fmt[k + 1]))) {
            size_t j = k + 1;
            int n = 0;
            while (j < Fmt.size() && std::isdigit(static_cast<unsigned char>(Fmt[j]))) n = n * 10 + (Fmt[j++] - '0');
            if (j < Fmt.size() && Fmt[j] == '!') {
                if (n >= 1 && n <= static_cast<int>(args.size())) out += args[n - 1];
                k = j;
                continue;
            }
        }
        out += Fmt[k];
    }
    return out;
}

// Steps past an optional AS.
void SessionImpl::AcceptAs(const std::vector<SqlToken>& T, size_t& I) {
    if (At(T, I).Is("AS")) ++I;
}

// WAITFOR DELAY 'hh:mm:ss[.mmm]' | TIME 'hh:mm:ss[.mmm]': the session sleeps
// in short steps, so an attention from another thread ends the wait at once.
void SessionImpl::DoWaitFor(Frame& F, Stmt& S) {
    const std::vector<SqlToken>& T = F.Prog->Tokens;
    size_t i = S.B + 1;
    bool delay = At(T, i).Is("DELAY");
    if (!delay && !At(T, i).Is("TIME")) Raise(102, 15, "Incorrect syntax near '" + At(T, i).Text + "'.", S.Line);
    Value v = Eval(*F.Prog, S, i + 1, S.E);
    std::string text = v.IsNull ? "" : ValueToText(v);
    int h = 0, m = 0, sec = 0, ms = 0, used = 0;
    char frac[8] = {};
    int got = std::sscanf(text.c_str(), "%d:%d:%d%n", &h, &m, &sec, &used);
    // The fraction is read only when the character right after the seconds is '.'.
    if (got == 3 && text[static_cast<size_t>(used)] == '.' &&
        std::sscanf(text.c_str() + used + 1, "%3[0-9]", frac) == 1) {
        ms = std::atoi(frac);
        for (size_t k = std::strlen(frac); k < 3; ++k) ms *= 10;
    }
    if (got != 3 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        Raise(148, 15, "Incorrect time syntax in time string '" + text + "' used with WAITFOR.", S.Line);
    int64_t wait = ((h * 60LL + m) * 60 + sec) * 1000 + ms;
    if (!delay) {
        int y, mo, d, nh, nm, ns, nms;
        SplitDateTime(Now(), y, mo, d, nh, nm, ns, nms);
        int64_t now = ((nh * 60LL + nm) * 60 + ns) * 1000 + nms;
        // For example, at 23:00:00.000, TIME '01:00:00' gives 3600000 + 86400000 − 82800000 =
        // 7200000 ms, which is two hours.
        wait = wait >= now ? wait - now : wait + 86400000 - now;   // that time tomorrow
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    while (std::chrono::steady_clock::now() < until) {
        // The watch runs on every step; the wait then ends early once Interrupted is set.
        RunWatch();
        if (Interrupted) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), until - std::chrono::steady_clock::now()));
    }
    EmitDone(0, 0, false);
}

// ROWCOUNT, TEXTSIZE and DATEFIRST take an expression, where NULL means 0 and TEXTSIZE 0 means
// 32768. ISOLATION LEVEL defaults to 1. DATEFORMAT stores its index in the list and leaves an
// unknown format unchanged. Any other SET sets each listed option to ON or OFF.
void SessionImpl::DoSet(Frame& F, Stmt& S) {
    const std::vector<SqlToken>& T = F.Prog->Tokens;
    size_t i = S.B + 1;
    // A missing value, or any word other than ON or OFF, raises 102.
    auto onOff = [&](size_t at) -> int {
        if (at >= S.E) Raise(102, 15, "Incorrect syntax near 'set'.", S.Line);
        if (At(T, at).Is("ON")) return 1;
        if (At(T, at).Is("OFF")) return 0;
        Raise(102, 15, "Incorrect syntax near '" + At(T, at).Text + "'.", S.Line);
    };
    std::string name = Lower(At(T, i).Text);
    if (name == "rowcount" || name == "textsize" || name == "datefirst") {
        Value v = Eval(*F.Prog, S, i + 1, S.E);
        int32_t n = v.IsNull ? 0 : static_cast<int32_t>(v.Int);
        Option o = name == "rowcount" ? Option::RowCount : name == "textsize" ? Option::TextSize : Option::DateFirst;
        if (o == Option::TextSize && n == 0) n = 32768;
        Options[Opt(o)] = n;
    } else if (name == "transaction") {
        // SET TRANSACTION ISOLATION LEVEL n | READ UNCOMMITTED | READ COMMITTED | REPEATABLE READ | SERIALIZABLE
        size_t k = i + 1;
        if (k < S.E && At(T, k).Is("ISOLATION")) ++k;
        if (k < S.E && At(T, k).Is("LEVEL")) ++k;
        int level = 1;
        if (k < S.E && At(T, k).Kind == Tk::Number) level = std::atoi(At(T, k).Text.c_str());
        else if (k + 1 < S.E && At(T, k).Is("READ")) level = At(T, k + 1).Is("UNCOMMITTED") ? 0 : 1;
        else if (k < S.E && At(T, k).Is("REPEATABLE")) level = 2;
        else if (k < S.E && At(T, k).Is("SERIALIZABLE")) level = 3;
        Options[Opt(Option::Isolation)] = level;
    } else if (name == "dateformat") {
        static const char* const f[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
        std::string v = i + 1 < S.E ? Lower(At(T, i + 1).Text) : "";
        for (int k = 0; k < 6; ++k)
            if (v == f[k]) Options[Opt(Option::DateFormat)] = k;
    } else {
        // SET opt[, opt] ON|OFF
        std::vector<std::string> names;
        size_t k = i;
        // Collects names up to ON or OFF and skips commas. Options are applied in list order, so
        // in SET nocount, chained ON inside a transaction, NOCOUNT is already set when CHAINED
        // raises 226.
        while (k < S.E && !At(T, k).Is("ON") && !At(T, k).Is("OFF")) {
            if (!At(T, k).IsOp(",")) names.push_back(Lower(At(T, k).Text));
            ++k;
        }
        int v = onOff(k);
        for (const std::string& n : names) {
            if (n == "nocount") Options[Opt(Option::NoCount)] = v;
            else if (n == "ansinull") Options[Opt(Option::AnsiNull)] = v;
            else if (n == "quoted_identifier") Options[Opt(Option::QuotedIdentifier)] = v;
            else if (n == "chained") {
                if (TranCount > 0)
                    Raise(226, 16, "SET CHAINED command not allowed within multi-statement transaction.", S.Line);
                Options[Opt(Option::Chained)] = v;
            } else if (n == "fmtonly" || n == "formatonly") Options[Opt(Option::FormatOnly)] = v;
            else if (n == "arithabort") Options[Opt(Option::ArithAbort)] = v;
            else if (n == "arithignore") Options[Opt(Option::ArithIgnore)] = v;
            else if (n == "parseonly") Options[Opt(Option::ParseOnly)] = v;
            else if (n == "noexec") Options[Opt(Option::NoExec)] = v;
            else if (n == "showplan") Options[Opt(Option::ShowPlan)] = v;
            else if (n == "forceplan") Options[Opt(Option::ForcePlan)] = v;
            else if (n == "string_rtruncation") Options[Opt(Option::StrTrunc)] = v;
            else if (n == "ansi_permissions") Options[Opt(Option::AnsiPermissions)] = v;
            else if (n == "statistics") Options[Opt(Option::Statistics)] = v;
            // other options are accepted and ignored
        }
    }
    EmitDone(0, 0, false);
}

} // namespace srv
