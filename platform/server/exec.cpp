// server/exec.cpp — the session: its connection, the statement interpreter
// and the token stream the client pulls.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <filesystem>

#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv {

namespace {

const char* const kVersion = "Tarnix Embedded Server/1.0/P/x86_64/SQLite/1/OPT";

int Opt(Option O) { return static_cast<int>(O); }

// Turns a failed SQLite step into a server message.
[[noreturn]] void RaiseSqlite(sqlite3* Db, int Rc, SessionImpl& S, int Line) {
    std::string e = sqlite3_errmsg(Db);
    if (!e.empty() && e[0] == '#') {
        // "#number#severity#text" from our own functions
        size_t a = e.find('#', 1), b = e.find('#', a + 1);
        if (a != std::string::npos && b != std::string::npos)
            Raise(std::atoi(e.substr(1, a - 1).c_str()), std::atoi(e.substr(a + 1, b - a - 1).c_str()), e.substr(b + 1), Line);
    }
    int ext = sqlite3_extended_errcode(Db);
    if (Rc == SQLITE_AUTH || ext == SQLITE_AUTH) {
        std::string t = S.DeniedTable.empty() ? std::string("system table") : S.DeniedTable;
        Raise(270, 16, "Table '" + t + "' can't be modified.", Line);
    }
    if (Rc == SQLITE_BUSY || Rc == SQLITE_LOCKED || ext == SQLITE_BUSY_SNAPSHOT)
        Raise(12205, 17,
              "Could not acquire a lock within the specified wait period. SERVER level wait period=" +
                  std::to_string(S.Srv.LockTimeout / 1000) + " seconds, spid=" + std::to_string(S.SpidValue) +
                  ". Aborting the statement.",
              Line);
    const std::string nn = "NOT NULL constraint failed: ";
    if (e.rfind(nn, 0) == 0) {
        std::string tc = e.substr(nn.size());
        size_t dot = tc.rfind('.');
        std::string t = tc.substr(0, dot), c = tc.substr(dot + 1);
        Raise(515, 16, "Attempt to insert NULL value into column '" + c + "', table '" + S.CurDb + ".dbo." + t +
                           "'; column does not allow nulls. Update fails.", Line);
    }
    const std::string uq = "UNIQUE constraint failed: ";
    if (e.rfind(uq, 0) == 0 || e.rfind("PRIMARY KEY must be unique", 0) == 0) {
        // "t.a, t.b": the table and the key columns name the unique index
        std::string tc = e.rfind(uq, 0) == 0 ? e.substr(uq.size()) : "";
        std::string t = tc.substr(0, tc.find('.'));
        std::string keys;
        for (size_t p = 0; p < tc.size();) {
            size_t comma = tc.find(", ", p);
            std::string item = tc.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
            keys += (keys.empty() ? "" : ",") + item.substr(item.find('.') + 1);
            if (comma == std::string::npos) break;
            p = comma + 2;
        }
        std::string idx = t;
        std::vector<std::string> schemas = {"temp"};
        for (auto& [n, a] : S.Attached) schemas.push_back(n);
        for (const std::string& schema : schemas) {
            // the duplicate key is the error; when the index's name cannot be
            // read, the message names the table
            try {
                SqlStmt st(Db, "SELECT i.name FROM " + QuoteName(schema) + ".sysindexes i JOIN " + QuoteName(schema) +
                                   ".sysobjects o ON o.id = i.id WHERE o.name = ? AND i.keys = ?");
                st.Text(1, t).Text(2, keys);
                if (st.Step()) idx = st.ColText(0);
            } catch (const SqlError&) {
            }
            if (idx != t) break;
        }
        Raise(2601, 14, "Attempt to insert duplicate key row in object '" + t + "' with unique index '" + idx + "'", Line);
    }
    if (ext == SQLITE_CONSTRAINT_CHECK) Raise(548, 16, "Check constraint violation occurred.", Line);
    if (e.find("no such table") != std::string::npos) Raise(208, 16, e.substr(e.find(':') + 2) + " not found.", Line);
    if (e.find("no such column") != std::string::npos)
        Raise(207, 16, "Invalid column name '" + e.substr(e.find(':') + 2) + "'.", Line);
    if (e.find("integer overflow") != std::string::npos) Raise(3606, 16, "Arithmetic overflow occurred.", Line);
    Message m;
    if (StorageMessage(Rc != SQLITE_ERROR ? Rc : ext, e, S.CurDb, m)) Raise(m.Number, m.Severity, m.Text, Line);
    Raise(7200, 16, "Internal error: " + e, Line);
}

int Authorize(void* P, int Action, const char* A1, const char* A2, const char*, const char*) {
    SessionImpl& s = *static_cast<SessionImpl*>(P);
    switch (Action) {
    case SQLITE_READ:
        // the password hashes are sa's alone: others read NULL
        if (!s.IsSa() && A1 && A2 && EqualNoCase(A1, "syslogins") && EqualNoCase(A2, "password")) return SQLITE_IGNORE;
        return SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (s.CatalogWrites > 0 || !A1 || !IsSystemTable(A1)) return SQLITE_OK;
        s.DeniedTable = A1;
        return SQLITE_DENY;
    default: break;
    }
    // nothing, not even the server's own code, drops, alters or indexes a system table
    const char* table = nullptr;
    switch (Action) {
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW: table = A1; break;
    case SQLITE_ALTER_TABLE:          // A1 is the database
    case SQLITE_CREATE_INDEX:         // A1 is the index or trigger
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER: table = A2; break;
    default: return SQLITE_OK;
    }
    if (!table || !IsSystemTable(table)) return SQLITE_OK;
    s.DeniedTable = table;
    return SQLITE_DENY;
}
} // namespace

void InstallAuthorizer(SessionImpl& S) { sqlite3_set_authorizer(S.Db, Authorize, &S); }

void SessionImpl::CheckNotSystemTable(const std::string& Name, int Line) const {
    if (IsSystemTable(Name)) Raise(270, 16, "Table '" + Name + "' can't be modified.", Line);
}

// ---- construction --------------------------------------------------------------

SessionImpl::SessionImpl(Server& O, const LoginInfo& Info, int32_t S)
    : Keep(O.shared_from_this()), Owner(O), Srv(O.Impl()), LoginName(Info.UserName), Suid(S), Bulk(Info.BulkLogin) {
    Options[Opt(Option::TextSize)] = 32768;
    Options[Opt(Option::Isolation)] = 1;
    Options[Opt(Option::DateFirst)] = 7;
    User = Info.UserName == "sa" ? "dbo" : Info.UserName;
    std::lock_guard<std::mutex> lock(Srv.Mutex);
    SpidValue = Srv.NextSpid++;
}

SessionImpl::~SessionImpl() {
    Alive.reset();
    if (BulkSt) sqlite3_finalize(BulkSt);
    Cancel();
    Cursors.clear();
    if (Db) {
        if (TranCount > 0 || AutoTran) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(Db);
    }
}

bool SessionImpl::Start(const std::string& DbName, Messages& Msgs) {
    try {
        Db = OpenDb(":memory:", Srv.LockTimeout, true);
        RegisterFunctions(*this);
        ExecSql(Db, "ATTACH DATABASE " + QuoteString(Srv.DbPath("master")) + " AS master");
        Attached["master"] = true;
        ExecSql(Db, "PRAGMA master.journal_mode=WAL");
        CreateCatalog(Db, "temp", false);
        InstallAuthorizer(*this);
        CurDb = "master";
        Frames.clear();
        Queue.clear();
        try {
            Use(DbName, false);
        } catch (const SqlError& e) {
            Message m = e.Msg;
            m.ServerName = Srv.Name;
            Msgs.push_back(m);
        }
        Message m;
        m.Number = 5701;
        m.Severity = 10;
        m.State = 1;
        m.ServerName = Srv.Name;
        m.Text = "Changed database context to '" + CurDb + "'.";
        Msgs.push_back(m);
        return true;
    } catch (const SqlError& e) {
        Message m = e.Msg;
        m.ServerName = Srv.Name;
        Msgs.push_back(m);
        return false;
    }
}

std::string SessionImpl::SchemaFor(const std::string& DbName) {
    if (DbName == "temp") return DbName;
    std::string db = DbName;
    if (Attached.count(db)) return db;
    // case-insensitive match of an attached one
    for (auto& [n, a] : Attached)
        if (EqualNoCase(n, db)) return n;
    SqlStmt st(Db, "SELECT name FROM master.sysdatabases WHERE name = ?");
    bool found = st.Text(1, db).Step();
    if (found) db = st.ColText(0);
    if (!found)
        Raise(911, 11, "Attempt to locate entry in sysdatabases for database '" + DbName +
                           "' by name failed - no entry found under that name. Make sure that the name is entered properly.");
    if (!sqlite3_get_autocommit(Db))
        Raise(226, 16, "Database '" + db + "' cannot be opened inside a multi-statement transaction.");
    std::string path = Srv.DbPath(db);
    std::error_code ec;
    // ATTACH would create an empty file in place of a lost one
    if (!std::filesystem::is_regular_file(path, ec))
        Raise(926, 14, "Database '" + db + "' cannot be opened: its file " + path + " is missing.");
    ExecSql(Db, "ATTACH DATABASE " + QuoteString(path) + " AS " + QuoteName(db), db);
    try {
        ExecSql(Db, "PRAGMA " + QuoteName(db) + ".journal_mode=WAL", db);
    } catch (const SqlError&) {
        sqlite3_exec(Db, ("DETACH DATABASE " + QuoteName(db)).c_str(), nullptr, nullptr, nullptr);
        throw;
    }
    Attached[db] = true;
    return db;
}

const TableInfo* SessionImpl::FindTable(const std::string& Schema, const std::string& Name) {
    std::string key = Schema + '\x01' + Name;
    auto it = Tables.find(key);
    if (it != Tables.end()) return &it->second;
    TableInfo t;
    if (!LoadTable(Db, Schema, Name, t)) return nullptr;
    return &Tables.emplace(key, std::move(t)).first->second;
}

Var* SessionImpl::FindVar(const std::string& Name) {
    if (Frames.empty()) return nullptr;
    auto& vars = Frames.back().Vars;
    auto it = vars.find(Name);
    return it == vars.end() ? nullptr : &it->second;
}

SType SessionImpl::SpecialVarType(const std::string& Name) {
    if (Name == "@@version" || Name == "@@servername" || Name == "@@db_name" || Name == "@@user_name" ||
        Name == "@@suser_name" || Name == "@@host_name" || Name == "@@app_name" || Name == "@@language" ||
        Name == "@@charsetname")
        return TypeOf(DataType::VarChar, Name == "@@version" ? 255 : 30);
    if (Name == "@@identity") return TypeOf(DataType::Numeric, 35, 38, 0);
    if (Name == "@@cursor_rowid") return TypeOf(DataType::BigInt);
    return TypeOf(DataType::Int);
}

Value SessionImpl::SpecialVar(const std::string& Name) {
    Value v;
    auto text = [&](const std::string& s) { v.SetBytes(DataType::VarChar, s); };
    if (Name == "@@rowcount") v.SetInt(DataType::Int, LastRowCount);
    else if (Name == "@@trancount") v.SetInt(DataType::Int, TranCount);
    else if (Name == "@@error") v.SetInt(DataType::Int, PrevError);
    else if (Name == "@@identity") {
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
    for (size_t k = 0; k < T.Binds.size(); ++k) {
        const Bind& b = T.Binds[k];
        int idx = static_cast<int>(k) + 1;
        if (b.Var.empty()) {
            if (!Markers || b.Position >= static_cast<int>(Markers->size()))
                RaiseMarkerCount();
            BindValue(St, idx, (*Markers)[b.Position].Val, b.Type);
        } else if (b.Var.size() > 1 && b.Var[1] == '@') {
            if (b.Var == "@@cursor_rowid") {
                sqlite3_bind_int64(St, idx, CursorRowid);
                continue;
            }
            Value v = SpecialVar(b.Var);
            BindValue(St, idx, v, b.Type, true);
        } else {
            Var* v = FindVar(b.Var);
            if (!v) Raise(137, 15, "Must declare variable '" + b.Var + "'.");
            BindValue(St, idx, v->Val, v->Type, BindTransient);
        }
    }
}

// ---- tokens --------------------------------------------------------------------

void SessionImpl::EmitMessage(Message M) {
    M.ServerName = Srv.Name;
    if (!Frames.empty() && Frames.back().IsProc && M.ProcName.empty()) M.ProcName = Frames.back().ProcName;
    if (M.Severity > 10) LastError = M.Number;
    Pending p;
    p.Kind = Token::Message;
    p.Msg = std::move(M);
    Queue.push_back(std::move(p));
}

void SessionImpl::EmitError(const SqlError& E) { EmitMessage(E.Msg); }

void SessionImpl::EmitDone(uint32_t St, int64_t Count, bool CountValid) {
    Pending p;
    p.Kind = Token::Done;
    bool inProc = !Frames.empty() && Frames.back().IsProc;
    p.Done.Status = St | (inProc ? static_cast<uint32_t>(DoneInProc) : 0u) | (TranCount > 0 ? static_cast<uint32_t>(DoneInXact) : 0u);
    if (CountValid && !Options[Opt(Option::NoCount)]) p.Done.Status |= DoneCount;
    p.Done.Count = Count;
    p.Done.StatementNumber = StatementNo;
    if (!(St & DoneError)) LastError = LastError;   // keeps @@error of a failing statement
    Queue.push_back(std::move(p));
}

void SessionImpl::ApplyDiskLimit() {
    int32_t free, gen;
    {
        std::lock_guard<std::mutex> lock(Srv.Mutex);
        free = Srv.DiskFreePages;
        gen = Srv.DiskFullGeneration;
    }
    if (gen == DiskFullSeen) return;
    DiskFullSeen = gen;
    for (auto& [n, a] : Attached) {
        int64_t limit = 1073741823;   // SQLite's own maximum
        if (free >= 0) {
            sqlite3_stmt* st = nullptr;
            std::string sql = "PRAGMA " + QuoteName(n) + ".page_count";
            if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                limit = sqlite3_column_int64(st, 0) + free;
            sqlite3_finalize(st);
        }
        sqlite3_exec(Db, ("PRAGMA " + QuoteName(n) + ".max_page_count = " + std::to_string(limit)).c_str(), nullptr,
                     nullptr, nullptr);
    }
}

void SessionImpl::Begin() {
    Cancel();
    ApplyDiskLimit();
    Interrupted = false;   // an attention meant for an earlier command
    Running = true;
    StatementNo = 0;
    Cur = Token::None;
    // another session may have changed a schema: drop cached descriptions when so
    int64_t gen = 0;
    for (auto& [n, a] : Attached) {
        sqlite3_stmt* st = nullptr;
        std::string sql = "PRAGMA " + QuoteName(n) + ".schema_version";
        if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            gen = gen * 31 + sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    if (gen != SchemaSeen) {
        SchemaSeen = gen;
        InvalidateTables();
    }
}

void SessionImpl::Cancel() {
    if (Q) EndQuery(false, true);
    Queue.clear();
    Frames.clear();
    FetchCursor = nullptr;
    Running = false;
    Cur = Token::None;
}

bool SessionImpl::Finished() const { return !Q && !FetchCursor && Frames.empty(); }

Token SessionImpl::Next() {
    while (true) {
        if (!Queue.empty()) {
            bool more = Queue.size() >= 2 || !Finished();
            if (Queue.front().Kind == Token::Done && Queue.size() == 1 && !Finished()) {
                // whether more results follow decides the Done's status: look one step ahead
                StepProgram();
                continue;
            }
            Pending p = std::move(Queue.front());
            Queue.pop_front();
            Cur = p.Kind;
            switch (p.Kind) {
            case Token::Message: Msg = std::move(p.Msg); break;
            case Token::Done:
                Done = p.Done;
                if (more) Done.Status |= DoneMore;
                else Done.Status &= ~static_cast<uint32_t>(DoneMore);
                if (!more) Running = false;
                break;
            case Token::ReturnStatus: Status = p.Status; break;
            case Token::RowFormat:
            case Token::ParamFormat:
            case Token::DescribeFormat:
                Cols = std::move(p.Cols);
                CursorResult = p.Status == 1;
                if (p.Kind == Token::RowFormat) {
                    Comps = std::move(p.Comps);
                    OrderBy = std::move(p.OrderBy);
                }
                break;
            case Token::ComputeFormat: CurComp = std::move(p.Comp); break;
            case Token::ComputeRow:
            case Token::Params:
            case Token::Row:
                CurRow = std::move(p.Values);
                if (p.Kind == Token::ComputeRow) CurComp = std::move(p.Comp);
                break;
            default: break;
            }
            return Cur;
        }
        if (Finished()) {
            if (Running && Cur != Token::Done) {
                // a command always ends with a Done
                EmitDone(0, 0, false);
                continue;
            }
            Running = false;
            Cur = Token::None;
            return Cur;
        }
        if (StepProgram()) return Cur;   // a row went straight out
    }
}

// Runs the program one step: a row of the open query (true: it is in CurRow),
// or one statement (its tokens go to the queue).
bool SessionImpl::StepProgram() {
    if (Interrupted.exchange(false)) {
        // an attention: the command ends here
        if (Q) EndQuery(true, true);
        if (AutoTran) {
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            AutoTran = false;
        }
        Frames.clear();
        FetchCursor = nullptr;
        Queue.clear();
        EmitDone(DoneAttn, 0, false);
        return false;
    }
    if (Q) return StepQuery();
    if (FetchCursor) return StepCursor();
    Frame& f = Frames.back();
    if (f.Stack.empty()) {
        EndFrame();
        return false;
    }
    size_t fi = Frames.size() - 1, di = f.Stack.size() - 1;
    Ctx& c = f.Stack.back();
    if (c.Idx >= c.Stop) {
        f.Stack.pop_back();
        return false;
    }
    Stmt& s = *(*c.List)[c.Idx];
    bool advance = true;
    try {
        Guarded([&] { ExecStmt(fi, s, advance); });
    } catch (const SqlError& e) {
        if (Interrupted) return false;   // stopped by an attention: the next step ends the command
        SqlError err = e;
        if (err.Msg.Line <= 1) err.Msg.Line = s.Line;
        if (AutoTran) {
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            AutoTran = false;
        }
        EmitError(err);
        EmitDone(DoneError, 0, false);
        if (AbortTransaction(err.Msg)) return false;
        if (err.Msg.Number == 208 || err.Msg.Number == 207 || err.Msg.Number == 137 || err.Msg.Number == 102 ||
            err.Msg.Number == 156) {
            // a statement that cannot be compiled ends the batch, as the server does
            if (fi < Frames.size()) Frames[fi].Stack.clear();
            return false;
        }
    }
    if (advance && fi < Frames.size() && di < Frames[fi].Stack.size()) ++Frames[fi].Stack[di].Idx;
    return false;
}

void SessionImpl::EndFrame() {
    Frame f = std::move(Frames.back());
    Frames.pop_back();
    if (!f.IsProc) return;
    // return status, then output parameters, then the procedure's Done
    Pending st;
    st.Kind = Token::ReturnStatus;
    st.Status = f.Status;
    if (!f.Rpc && !Frames.empty()) {
        Frame& caller = Frames.back();
        if (!f.StatusVar.empty()) {
            auto it = caller.Vars.find(f.StatusVar);
            if (it != caller.Vars.end()) it->second.Val.SetInt(DataType::Int, f.Status);
        }
        for (auto& [param, var] : f.OutMap) {
            auto src = f.Vars.find(param);
            auto dst = caller.Vars.find(var);
            if (src != f.Vars.end() && dst != caller.Vars.end()) {
                Value v;
                if (ConvertValue(src->second.Val, TypeSpec{dst->second.Type.T, 0, dst->second.Type.Prec ? dst->second.Type.Prec : 38, dst->second.Type.Scale}, v) == ConvError::None)
                    dst->second.Val = v;
            }
        }
    }
    Queue.push_back(std::move(st));
    if (f.Rpc || Frames.empty() || !Frames.back().IsProc) {
        // output parameters go to the client for an RPC and for EXEC from a batch
        std::vector<Column> cols;
        Row vals;
        for (auto& [param, var] : f.OutMap) {
            auto src = f.Vars.find(param);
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
    Pending d;
    d.Kind = Token::Done;
    d.Done.Status = DoneProc | (TranCount > 0 ? static_cast<uint32_t>(DoneInXact) : 0u);
    if (!Frames.empty() && Frames.back().IsProc) d.Done.Status |= DoneInProc;
    d.Done.StatementNumber = StatementNo;
    Queue.push_back(std::move(d));
}

// ---- transactions --------------------------------------------------------------

void SessionImpl::Commit() {
    Message m;
    if (Srv.Fire(FaultPoint::Commit, m)) {
        sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw SqlError{m};
    }
    int rc = sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // the failure's own message first: the rollback would replace it
        try {
            RaiseSqlite(Db, rc, *this, 1);
        } catch (const SqlError&) {
            if (!sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

void SessionImpl::AutoCommitBegin() {
    if (TranCount > 0 || AutoTran) return;
    if (Options[Opt(Option::Chained)]) {
        ExecSql(Db, "BEGIN");
        TranCount = 1;
        return;
    }
    ExecSql(Db, "BEGIN");
    AutoTran = true;
}

void SessionImpl::AutoCommitEnd(bool Ok) {
    if (!AutoTran) return;
    AutoTran = false;
    if (!Ok) {
        sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    Commit();
}

// ---- queries ---------------------------------------------------------------------

void SessionImpl::StartQuery(std::shared_ptr<TStmt> T, const Params* Markers, bool Assign, int Line, sqlite3_stmt* Cached) {
    auto q = std::make_unique<Query>();
    q->T = T;
    q->Assign = Assign;
    q->Line = Line;
    q->InProc = !Frames.empty() && Frames.back().IsProc;
    if (Cached) {
        q->St = Cached;
        q->Owned = false;
        sqlite3_reset(Cached);
        sqlite3_clear_bindings(Cached);
    } else {
        int rc = sqlite3_prepare_v2(Db, T->Sql.c_str(), static_cast<int>(T->Sql.size()), &q->St, nullptr);
        if (rc != SQLITE_OK) RaiseSqlite(Db, rc, *this, Line);
    }
    try {
        BindAll(q->St, *T, Markers);
    } catch (...) {
        if (q->Owned) sqlite3_finalize(q->St);
        throw;
    }
    q->Limit = Options[Opt(Option::RowCount)];
    size_t nc = T->Computes.size();
    q->Acc.assign(nc, {});
    q->Cnt.assign(nc, {});
    q->Groups.assign(nc, {});
    for (size_t k = 0; k < nc; ++k) {
        q->Acc[k].resize(T->Computes[k].Ops.size());
        q->Cnt[k].assign(T->Computes[k].Ops.size(), 0);
    }
    if (!Assign) {
        Pending p;
        p.Kind = Token::RowFormat;
        p.Cols = T->Cols;
        p.Comps = T->Computes;
        p.OrderBy = T->OrderBy;
        Queue.push_back(std::move(p));
        if (Options[Opt(Option::FormatOnly)]) {
            if (q->Owned) sqlite3_finalize(q->St);
            EmitDone(0, 0, false);
            return;
        }
        Row& r = RowBuf;
        r.resize(T->Cols.size());
    }
    Q = std::move(q);
}

namespace {

void Accumulate(ComputeOp Op, Value& Acc, int64_t& Count, const Value& V) {
    if (V.IsNull) return;
    ++Count;
    if (Op == ComputeOp::Count) return;
    if (Acc.IsNull) {
        Acc = V;
        if (Op == ComputeOp::Sum || Op == ComputeOp::Avg) {
            if (V.Type == DataType::TinyInt || V.Type == DataType::SmallInt || V.Type == DataType::Bit) Acc.Type = DataType::Int;
        }
        return;
    }
    switch (Op) {
    case ComputeOp::Sum:
    case ComputeOp::Avg:
        if (IsNumericType(Acc.Type)) {
            Value c;
            ConvertValue(V, TypeSpec{Acc.Type, 0, 38, Acc.Num.Scale}, c);
            Acc.Num.Unscaled += c.Num.Unscaled;
            Acc.Num.Precision = 38;
        } else if (Acc.Type == DataType::Float || Acc.Type == DataType::Real) {
            Acc.Float += V.Float;
        } else {
            Acc.Int += V.Int;
        }
        break;
    case ComputeOp::Min:
        if (CompareValues(V, Acc) < 0) Acc = V;
        break;
    case ComputeOp::Max:
        if (CompareValues(V, Acc) > 0) Acc = V;
        break;
    case ComputeOp::Count: break;
    }
}

Value Finish(ComputeOp Op, const Value& Acc, int64_t Count) {
    Value v = Acc;
    if (Op == ComputeOp::Count) {
        v.SetInt(DataType::Int, Count);
        return v;
    }
    if (Op == ComputeOp::Avg && !Acc.IsNull && Count > 0) {
        if (IsNumericType(v.Type)) {
            Int128 q = v.Num.Unscaled / Count, r = v.Num.Unscaled % Count;
            if ((r < 0 ? -r : r) * 2 >= Count) q += v.Num.Unscaled < 0 ? -1 : 1;
            v.Num.Unscaled = q;
        } else if (v.Type == DataType::Float || v.Type == DataType::Real) {
            v.Float /= static_cast<double>(Count);
        } else if (v.Type == DataType::Money || v.Type == DataType::Money4) {
            v.Int = v.Int / Count;
        } else {
            v.Int /= Count;
        }
    }
    return v;
}

} // namespace

// Emits the compute rows of the clauses whose by-list changed (or all at the end).
void SessionImpl::ComputeBreak(const Row* NewRow) {
    const auto& comps = Q->T->Computes;
    for (size_t k = 0; k < comps.size(); ++k) {
        const ComputeInfo& ci = comps[k];
        bool brk = NewRow == nullptr;
        if (!brk && Q->HaveGroup)
            for (int32_t col : ci.ByList)
                if (CompareValues((*NewRow)[col - 1], Q->Groups[k][col - 1]) != 0 ||
                    (*NewRow)[col - 1].IsNull != Q->Groups[k][col - 1].IsNull)
                    brk = true;
        if (!brk || !Q->HaveGroup) continue;
        Pending f;
        f.Kind = Token::ComputeFormat;
        f.Comp = ci;
        Queue.push_back(f);
        Pending r;
        r.Kind = Token::ComputeRow;
        r.Comp = ci;
        for (size_t o = 0; o < ci.Ops.size(); ++o) {
            Value v = Finish(ci.Ops[o], Q->Acc[k][o], Q->Cnt[k][o]);
            r.Values.push_back(v);
            Q->Acc[k][o] = Value{};
            Q->Cnt[k][o] = 0;
        }
        Queue.push_back(std::move(r));
    }
}

bool SessionImpl::StepQuery() {
    Query& q = *Q;
    if (q.HavePendingRow) {
        // the row read before its group's compute rows went out
        q.HavePendingRow = false;
        CurRow.swap(q.PendingRow);
        Cur = Token::Row;
        return true;
    }
    if (q.Limit > 0 && q.Rows >= q.Limit) {
        EndQuery(false, false);
        return false;
    }
    int rc = sqlite3_step(q.St);
    if (rc == SQLITE_ROW) {
        Message fault;
        if (!q.Assign && Srv.Fire(FaultPoint::Row, fault)) {
            EndQuery(true, true);
            EmitMessage(fault);
            EmitDone(DoneError, 0, false);
            return false;
        }
        ++q.Rows;
        const TStmt& t = *q.T;
        size_t n = t.Cols.size();
        if (q.Assign) {
            Frame& f = Frames.back();
            for (size_t k = 0; k < n && k < t.AssignVars.size(); ++k) {
                auto it = f.Vars.find(t.AssignVars[k]);
                if (it == f.Vars.end()) continue;
                Value v;
                ReadValue(q.St, static_cast<int>(k), t.Types[k], v);
                Value c;
                if (ConvertValue(v, TypeSpec{it->second.Type.T, 0, it->second.Type.Prec ? it->second.Type.Prec : 38, it->second.Type.Scale}, c) == ConvError::None)
                    it->second.Val = c;
            }
            return false;
        }
        Row& r = CurRow;
        if (r.size() != n) r.resize(n);
        int32_t textSize = Options[Opt(Option::TextSize)];
        for (size_t k = 0; k < n; ++k) {
            ReadValue(q.St, static_cast<int>(k), t.Types[k], r[k]);
            if (textSize > 0 && (t.Types[k].T == DataType::Text || t.Types[k].T == DataType::Image) &&
                r[k].Bytes.size() > static_cast<size_t>(textSize))
                r[k].Bytes.resize(static_cast<size_t>(textSize));
        }
        if (t.RowidCol >= 0) CursorRowid = sqlite3_column_int64(q.St, t.RowidCol);
        if (!t.Computes.empty()) {
            ComputeBreak(&r);
            const auto& comps = t.Computes;
            for (size_t k = 0; k < comps.size(); ++k) {
                q.Groups[k] = r;
                for (size_t o = 0; o < comps[k].Ops.size(); ++o)
                    Accumulate(comps[k].Ops[o], q.Acc[k][o], q.Cnt[k][o], r[comps[k].ColumnIds[o] - 1]);
            }
            q.HaveGroup = true;
            if (!Queue.empty()) {
                // compute rows of the previous group go first; the rows after
                // them start a new row result with the same format
                Pending f;
                f.Kind = Token::RowFormat;
                f.Cols = t.Cols;
                f.Comps = t.Computes;
                f.OrderBy = t.OrderBy;
                Queue.push_back(std::move(f));
                q.PendingRow = r;
                q.HavePendingRow = true;
                return false;
            }
        }
        Cur = Token::Row;
        return true;
    }
    if (rc == SQLITE_DONE) {
        EndQuery(false, false);
        return false;
    }
    int line = q.Line;
    EndQuery(true, true);
    if (Interrupted) return false;
    try {
        RaiseSqlite(Db, rc, *this, line);
    } catch (const SqlError& e) {
        EmitError(e);
        EmitDone(DoneError, 0, false);
        AbortTransaction(e.Msg);
    }
    return false;
}

bool SessionImpl::AbortTransaction(const Message& M) {
    if (TranCount == 0) return false;
    // a lock time-out or a resource error aborts the transaction; SQLite may
    // have rolled it back by itself (a full disk, an I/O error)
    if (M.Severity < 17 && !sqlite3_get_autocommit(Db)) return false;
    if (!sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    TranCount = 0;
    Savepoints.clear();
    // and with it the batch: nothing after it may run, and commit, outside the transaction
    if (Q) EndQuery(true, true);
    for (Frame& f : Frames) f.Stack.clear();
    return true;
}

void SessionImpl::EndQuery(bool Error, bool Silent) {
    if (!Q) return;
    if (!Error && !Silent && Q->HaveGroup) ComputeBreak(nullptr);
    std::unique_ptr<Query> q = std::move(Q);
    if (q->Owned) sqlite3_finalize(q->St);
    else sqlite3_reset(q->St);
    LastRowCount = q->Rows;
    if (!Silent && !Error) EmitDone(0, q->Rows, true);
}

int64_t SessionImpl::Changes() { return sqlite3_changes64(Db); }

void SessionImpl::RaiseStep(int Rc, int Line) { RaiseSqlite(Db, Rc, *this, Line); }

void SessionImpl::CheckNoBulk() const {
    if (BulkOpen) Raise(4804, 16, "A bulk copy is in progress on this connection; end it before other commands.");
}

// ---- statements ------------------------------------------------------------------

sqlite3_stmt* SessionImpl::Prepared(Stmt& S, const std::string& Sql) {
    if (S.Prepared && S.PreparedGen == SchemaGen) return S.Prepared.get();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(Db, Sql.c_str(), static_cast<int>(Sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) RaiseSqlite(Db, rc, *this, S.Line);
    S.Prepared = std::shared_ptr<sqlite3_stmt>(st, [](sqlite3_stmt* p) { sqlite3_finalize(p); });
    S.PreparedGen = SchemaGen;
    return st;
}

std::shared_ptr<TStmt> SessionImpl::Translated(const Program& P, Stmt& S) {
    if (S.Cache && S.CacheVersion == SchemaGen) return S.Cache;
    S.Cache = TranslateStatement(*this, P, S.B, S.E);
    S.CacheVersion = SchemaGen;
    S.Prepared.reset();
    return S.Cache;
}

Value SessionImpl::Eval(const Program& P, Stmt& S, size_t B, size_t E, SType* Type) {
    auto key = std::make_pair(B, E);
    auto& cache = S.Exprs[key];
    if (!cache.T || cache.Gen != SchemaGen) {
        size_t i = B;
        cache.T = TranslateExprAt(*this, P, i, E);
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
    sqlite3_reset(st);
    BindAll(st, *cache.T, nullptr);
    int rc = sqlite3_step(st);
    Value v;
    if (rc == SQLITE_ROW) {
        ReadValue(st, 0, cache.T->Types[0], v);
    } else {
        sqlite3_reset(st);
        RaiseSqlite(Db, rc, *this, S.Line);
    }
    sqlite3_reset(st);
    if (Type) *Type = cache.T->Types[0];
    return v;
}

bool SessionImpl::EvalBool(const Program& P, Stmt& S, size_t B, size_t E) {
    Value v = Eval(P, S, B, E);
    return !v.IsNull && v.Int != 0;
}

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
        if (e == ConvError::Overflow)
            Raise(247, 16, "Arithmetic overflow during implicit conversion of " + Upper(TypeName(X.Type)) + " value '" +
                               ValueToText(X) + "' to a " + Upper(TypeName(V.Type.T)) + " field .");
        Raise(257, 16, "Implicit conversion from datatype '" + Upper(TypeName(X.Type)) + "' to '" +
                           Upper(TypeName(V.Type.T)) + "' is not allowed.  Use the CONVERT function to run this query.");
    }
    if ((IsCharType(V.Type.T) || IsBinaryType(V.Type.T)) && V.Type.T != DataType::Text && V.Type.T != DataType::Image &&
        static_cast<int32_t>(c.Bytes.size()) > V.Type.Len)
        c.Bytes.resize(static_cast<size_t>(V.Type.Len));
    V.Val = std::move(c);
}

void SessionImpl::RunSql(Frame& F, Stmt& S) {
    (void)F;
    std::shared_ptr<TStmt> t = Translated(*F.Prog, S);
    if (t->ReturnsRows) {
        sqlite3_stmt* st = Prepared(S, t->Sql);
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
                ++q.Rows;
                Frame& fr = Frames.back();
                for (size_t k = 0; k < t->Cols.size() && k < t->AssignVars.size(); ++k) {
                    auto it = fr.Vars.find(t->AssignVars[k]);
                    if (it == fr.Vars.end()) continue;
                    Value v;
                    ReadValue(q.St, static_cast<int>(k), t->Types[k], v);
                    Assign(it->second, v);
                }
                continue;
            }
            LastRowCount = q.Rows;
            if (q.Owned) sqlite3_finalize(q.St);
            else sqlite3_reset(q.St);
            Q.reset();
            if (rc != SQLITE_DONE) RaiseSqlite(Db, rc, *this, S.Line);
        }
        if (!F.IsProc) EmitDone(0, LastRowCount, true);
        return;
    }
    if (Options[Opt(Option::FormatOnly)] || Options[Opt(Option::NoExec)]) {
        EmitDone(0, 0, false);
        return;
    }
    Message fault;
    if (Srv.Fire(FaultPoint::Statement, fault)) throw SqlError{fault};
    AutoCommitBegin();
    try {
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
            if (!t->IdentityTable.empty() && LastRowCount > 0) LastIdentity = sqlite3_last_insert_rowid(Db);
        }
        AutoCommitEnd(true);
    } catch (...) {
        AutoCommitEnd(false);
        throw;
    }
    EmitDone(0, LastRowCount, true);
}

void SessionImpl::SelectInto(const TStmt& T, Stmt& S) {
    std::string schema = T.IntoSchema;
    if (FindTable(schema, T.Into))
        Raise(2714, 16, "There is already an object named '" + T.Into + "' in the database.", S.Line);
    TableInfo ti;
    ti.Db = schema;
    ti.Name = T.Into;
    for (size_t k = 0; k < T.Cols.size(); ++k) {
        Column c = T.Cols[k];
        if (c.Name.empty()) Raise(4813, 16, "Column name is missing for column " + std::to_string(k + 1) + " of the SELECT INTO.", S.Line);
        SType st = T.Types[k];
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
    InvalidateTables();
    std::string sql = "INSERT INTO " + QuoteName(schema) + "." + QuoteName(T.Into) + " " + T.Sql;
    SqlStmt st(*this, sql, S.Line);
    BindAll(st.P, T, nullptr);
    st.Run();
    LastRowCount = Changes();
}

void SessionImpl::Use(const std::string& DbName, bool Msg) {
    std::string schema = SchemaFor(DbName);
    CurDb = schema;
    InvalidateTables();
    if (Msg) {
        Message m;
        m.Number = 5701;
        m.Severity = 10;
        m.Text = "Changed database context to '" + CurDb + "'.";
        EmitMessage(m);
    }
}

void SessionImpl::ExecStmt(size_t FI, Stmt& S, bool& Advance) {
    Frame* f = &Frames[FI];
    const Program& P = *f->Prog;
    const std::vector<SqlToken>& T = P.Tokens;
    ++StatementNo;
    // @@error is the previous statement's error number; this statement starts clean
    PrevError = LastError;
    if (S.Kind != SK::Block && S.Kind != SK::If && S.Kind != SK::While) LastError = 0;
    switch (S.Kind) {
    case SK::Sql: RunSql(*f, S); return;
    case SK::Block:
        f->Stack.push_back(Ctx{&S.Body, 0, S.Body.size(), false});
        return;
    case SK::If: {
        bool c = EvalBool(P, S, S.CondB, S.CondE);
        if (c) f->Stack.push_back(Ctx{&S.Body, 0, 1, false});
        else if (S.Body.size() > 1) f->Stack.push_back(Ctx{&S.Body, 1, 2, false});
        return;
    }
    case SK::While: {
        bool c = EvalBool(P, S, S.CondB, S.CondE);
        if (c) {
            ++Iterations;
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
        if (S.CondE > S.CondB) {
            Value v = Eval(P, S, S.CondB, S.CondE);
            f->Status = v.IsNull ? 0 : static_cast<int32_t>(v.Int);
        }
        f->Stack.clear();
        Advance = false;
        return;
    }
    case SK::Declare: {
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
        if (!f->IsProc) EmitDone(0, 0, false);
        return;
    }
    case SK::SetVar: {
        // SET @v = expr
        size_t i = S.B + 1;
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
        if (S.B + 1 >= S.E || At(T, S.B + 1).Kind != Tk::Ident) Raise(102, 15, "Incorrect syntax near 'use'.", S.Line);
        Use(At(T, S.B + 1).Text, true);
        EmitDone(0, 0, false);
        return;
    }
    case SK::BeginTran: {
        if (TranCount == 0 && !AutoTran) ExecSql(Db, "BEGIN");
        ++TranCount;
        EmitDone(0, 0, false);
        return;
    }
    case SK::CommitTran: {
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
        std::string name = S.E > S.B + 1 && At(T, S.E - 1).Kind == Tk::Ident && !At(T, S.E - 1).Is("TRAN") &&
                                   !At(T, S.E - 1).Is("TRANSACTION") && !At(T, S.E - 1).Is("WORK") && !At(T, S.E - 1).Is("ROLLBACK")
                               ? At(T, S.E - 1).Text
                               : "";
        if (!name.empty() && Savepoints.count(Lower(name))) {
            ExecSql(Db, "ROLLBACK TO " + QuoteName(Lower(name)));
        } else {
            if (TranCount == 0)
                Raise(3903, 16, "The rollback transaction request has no corresponding BEGIN TRANSACTION.", S.Line);
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            TranCount = 0;
            Savepoints.clear();
        }
        EmitDone(0, 0, false);
        return;
    }
    case SK::SaveTran: {
        if (TranCount == 0)
            Raise(628, 16, "Can't issue SAVE TRANSACTION when there is no active transaction.", S.Line);
        std::string name = Lower(At(T, S.E - 1).Text);
        ExecSql(Db, "SAVEPOINT " + QuoteName(name));
        Savepoints.insert(name);
        EmitDone(0, 0, false);
        return;
    }
    case SK::WaitFor: DoWaitFor(*f, S); return;
    case SK::Ignored: EmitDone(0, 0, false); return;
    default: DoDdl(*f, S); return;
    }
}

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
        wait = wait >= now ? wait - now : wait + 86400000 - now;   // that time tomorrow
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    while (!Interrupted && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(20), until - std::chrono::steady_clock::now()));
    EmitDone(0, 0, false);
}

void SessionImpl::DoSet(Frame& F, Stmt& S) {
    const std::vector<SqlToken>& T = F.Prog->Tokens;
    size_t i = S.B + 1;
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
