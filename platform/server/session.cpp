// server/session.cpp — the session's public face: commands, cursors,
// prepared statements and the token accessors.
#include "server/session.h"

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

#include "server/catalog.h"
#include "server/session_impl.h"

namespace srv {

// ---- SessionImpl: commands ------------------------------------------------------------

namespace {

// What of the batch's variable tokens are no variables it takes from outside:
// the names it declares itself, and the parameter names of its EXEC
// statements ("exec p @a = 1").
void NotFromOutside(const Program& P, const std::vector<std::unique_ptr<Stmt>>& Stmts, std::set<std::string>& Names,
                    std::set<size_t>& Tokens) {
    for (const auto& S : Stmts) {
        for (size_t I = S->B; S->Kind == SK::Declare && I < S->E; ++I)
            if (P.Tokens[I].Kind == Tk::Variable) Names.insert(Lower(P.Tokens[I].Text));
        for (size_t I = S->B + 1; S->Kind == SK::Exec && I + 1 < S->E; ++I)
            if (P.Tokens[I].Kind == Tk::Variable && P.Tokens[I + 1].IsOp("=") && !P.Tokens[I - 1].Is("EXEC") &&
                !P.Tokens[I - 1].Is("EXECUTE"))
                Tokens.insert(I);
        NotFromOutside(P, S->Body, Names, Tokens);
    }
}

// The variables a text uses without declaring them, in the order they first
// appear, leaving out those in Given; Batch is the parsed text when it is a
// batch (a cursor's text declares nothing).
std::vector<std::string> FreeVariables(const std::vector<SqlToken>& Tokens, const Program* Batch,
                                       const std::set<std::string>& Given) {
    std::set<std::string> seen = Given;
    std::set<size_t> skip;
    if (Batch) NotFromOutside(*Batch, Batch->Stmts, seen, skip);
    std::vector<std::string> out;
    for (size_t I = 0; I < Tokens.size(); ++I) {
        const SqlToken& t = Tokens[I];
        if (t.Kind != Tk::Variable || t.Text.compare(0, 2, "@@") == 0 || skip.count(I)) continue;
        std::string n = Lower(t.Text);
        if (seen.insert(n).second) out.push_back(n);
    }
    return out;
}

bool HasMarkers(const std::vector<SqlToken>& Tokens) {
    return std::any_of(Tokens.begin(), Tokens.end(), [](const SqlToken& t) { return t.IsOp("?"); });
}

std::string VariableName(const std::string& Name) {
    std::string n = Lower(Name);
    return n[0] == '@' ? n : "@" + n;
}

// A parameter as a variable: of the type the client declared, or, for text
// declared without a length, of its value's own.
Var ParamVariable(const Param& p) {
    Var v;
    v.Type = p.Format.MaxLength > 0 || p.Format.Type != DataType::Char
                 ? STypeOf(p.Format)
                 : TypeOf(p.Val.Type, p.Val.Length(), p.Val.Num.Precision, p.Val.Num.Scale);
    if (v.Type.Len <= 0) v.Type.Len = 255;
    v.Val = p.Val;
    return v;
}

// Where a text's parameters go: named ones to their variables (Declare is
// called for each parameter that takes one); unnamed ones to its "?" markers
// in order when it has any (then true comes back), otherwise to the
// variables it uses without declaring them, in the order they first appear.
template <class F>
bool PlaceParameters(const std::vector<SqlToken>& Tokens, const Program* Batch, const Params& Parameters, F Declare) {
    std::set<std::string> named;
    std::vector<const Param*> unnamed;
    for (const Param& p : Parameters) {
        if (p.Name.empty()) {
            unnamed.push_back(&p);
            continue;
        }
        named.insert(VariableName(p.Name));
        Declare(VariableName(p.Name), p);
    }
    if (HasMarkers(Tokens)) return true;
    if (unnamed.empty()) return false;
    std::vector<std::string> vars = FreeVariables(Tokens, Batch, named);
    for (size_t k = 0; k < unnamed.size() && k < vars.size(); ++k) Declare(vars[k], *unnamed[k]);
    return false;
}

} // namespace

void SessionImpl::RunProgram(std::shared_ptr<Program> P, const Params& Parameters) {
    Frame f;
    f.Prog = P;
    const bool markers = PlaceParameters(P->Tokens, P.get(), Parameters,
                                         [&](const std::string& Name, const Param& p) { f.Vars[Name] = ParamVariable(p); });
    // unnamed parameters that answer "?" markers
    CommandParams.clear();
    if (markers)
        for (const Param& p : Parameters)
            if (p.Name.empty()) CommandParams.push_back(p);
    f.Stack.push_back(Ctx{&P->Stmts, 0, P->Stmts.size(), false});
    Frames.push_back(std::move(f));
}

bool SessionImpl::StepCursor() {
    Cursor* c = FetchCursor;
    if (FetchCount >= c->Rows || c->AtEnd) {
        FetchCursor = nullptr;
        LastRowCount = FetchCount;
        EmitDone(0, FetchCount, true);
        return false;
    }
    bool row = false;
    std::optional<Message> failure;
    try {
        row = c->St.Step();
    } catch (const SqlError& e) {
        failure = e.Msg;
    }
    if (row) {
        const TStmt& t = *c->T;
        size_t n = t.Cols.size();
        if (CurRow.size() != n) CurRow.resize(n);
        for (size_t k = 0; k < n; ++k) ReadRowValue(c->St.P, static_cast<int>(k), t.Types[k], CurRow[k]);
        if (t.RowidCol >= 0) c->CurrentRowid = c->St.ColInt(t.RowidCol);
        c->HaveRow = true;
        ++FetchCount;
        Cur = Token::Row;
        return true;
    }
    c->AtEnd = true;
    c->HaveRow = false;
    FetchCursor = nullptr;
    LastRowCount = FetchCount;
    if (failure && Interrupted) {
        EndByAttention();
        return false;
    }
    if (failure) {
        EmitMessage(std::move(*failure));
        EmitDone(DoneError, 0, false);
        return false;
    }
    EmitDone(0, FetchCount, true);
    return false;
}

// ---- Session ----------------------------------------------------------------------------

Session::Session(std::unique_ptr<SessionImpl> Impl) : FImpl(std::move(Impl)) {}
Session::~Session() = default;

// A datetime the client sent that the type cannot hold is refused as its
// literal is (247): no column or variable may take it as it stands.
void CheckParamValues(const Params& Parameters) {
    for (const Param& P : Parameters) {
        const Value& V = P.Val;
        if (V.IsNull || V.Type != DataType::DateTime || DateTimeInRange(V.Dt)) continue;
        Raise(247, 16, "Arithmetic overflow during implicit conversion of DATETIME value to a DATETIME field .");
    }
}

void Session::ExecuteLanguage(std::string_view Sql, const Params& Parameters) {
    SessionImpl& s = *FImpl;
    s.Begin();
    try {
        Guarded([&] {
            s.CheckNoBulk();
            CheckParamValues(Parameters);
            auto prog = ParseBatch(std::string(Sql), s.Options[static_cast<int>(Option::QuotedIdentifier)] != 0);
            s.RunProgram(prog, Parameters);
        });
    } catch (const SqlError& e) {
        s.EmitError(e);
        s.EmitDone(DoneError, 0, false);
    }
}

void Session::ExecuteRpc(const std::string& ProcName, const Params& Parameters) { FImpl->RunRpc(ProcName, Parameters); }

void Session::DynamicPrepare(const std::string& Id, std::string_view Sql) {
    SessionImpl& s = *FImpl;
    s.Begin();
    try {
        s.CheckNoBulk();
        if (s.Dynamics.count(Id))
            Raise(16823, 16, "A dynamic SQL statement with the id '" + Id + "' already exists.");
        auto d = std::make_unique<Dynamic>();
        d->Id = Id;
        d->Sql = std::string(Sql);
        // prepared, not run: what it writes is locked as it runs
        s.PreparingOnly = true;
        try {
            d->T = Guarded([&] { return TranslateText(s, d->Sql, d->Prog); });
        } catch (...) {
            s.PreparingOnly = false;
            throw;
        }
        s.PreparingOnly = false;
        s.Dynamics[Id] = std::move(d);
        s.EmitDone(0, 0, false);
    } catch (const SqlError& e) {
        s.EmitError(e);
        s.EmitDone(DoneError, 0, false);
    }
}

namespace {

Dynamic& FindDynamic(SessionImpl& S, const std::string& Id) {
    auto it = S.Dynamics.find(Id);
    if (it == S.Dynamics.end()) Raise(16824, 16, "The dynamic SQL statement '" + Id + "' does not exist.");
    return *it->second;
}

Cursor& FindCursor(SessionImpl& S, const std::string& Name) {
    auto it = S.Cursors.find(Name);
    if (it == S.Cursors.end())
        Raise(557, 16, "The cursor '" + Name + "' could not be found because it was not declared in the current scope.");
    return *it->second;
}

// A cursor an UPDATE or DELETE ... WHERE CURRENT OF may change: open, on a row, for update.
Cursor& PositionedCursor(SessionImpl& S, const std::string& Name) {
    Cursor& c = FindCursor(S, Name);
    if (!c.Open || !c.HaveRow) Raise(16836, 16, "The cursor '" + Name + "' is not positioned on a row.");
    if (!c.ForUpdate) Raise(16837, 16, "The cursor '" + Name + "' is read only.");
    return c;
}

// While a cursor's or prepared statement's text is translated and bound,
// its "@name" parameters are variables: typed by the parameters given (placed
// as a batch's are), untyped (NULL) when none is given for them yet.
class TextVariables {
public:
    TextVariables(SessionImpl& S, const std::string& Sql, const Params* Ps) : S(S) {
        Frame f;
        std::vector<SqlToken> toks;
        int line = 0;
        if (Tokenize(Sql, false, toks, line)) {
            if (Ps)
                PlaceParameters(toks, nullptr, *Ps,
                                [&](const std::string& Name, const Param& p) { f.Vars[Name] = ParamVariable(p); });
            for (const SqlToken& t : toks) {
                if (t.Kind != Tk::Variable || (t.Text.size() > 1 && t.Text[1] == '@')) continue;
                std::string n = Lower(t.Text);
                if (f.Vars.count(n)) continue;
                Var v;
                v.Type = TypeOf(DataType::Void, 1);
                v.Val.SetNull(DataType::Void);
                f.Vars[n] = v;
            }
        }
        S.Frames.push_back(std::move(f));
        S.BindTransient = true;
    }
    ~TextVariables() {
        S.BindTransient = false;
        S.Frames.clear();
    }

private:
    SessionImpl& S;
};

// Runs an UPDATE or DELETE ... WHERE CURRENT OF on the cursor's row, in the
// statement's own transaction when none is open. Parameters: the values of
// the text's "@name" variables (an update's); none for a delete.
void RunPositioned(SessionImpl& S, Cursor& C, const std::string& Text, const Params* Parameters) {
    std::optional<TextVariables> vars;
    if (Parameters) vars.emplace(S, Text, Parameters);
    std::shared_ptr<Program> keep;
    auto t = TranslateText(S, Text, keep);
    SqlStmt st(S, t->Sql);
    S.CursorRowid = C.CurrentRowid;
    S.AutoCommitBegin();
    try {
        S.PrepareWrite(*t, 1);
        S.BindAll(st.P, *t, Parameters);
        st.Run();
        st.Finalize();
        S.LastRowCount = S.Changes();
        S.AutoCommitEnd(true);
    } catch (...) {
        st.Finalize();
        S.AutoCommitEnd(false);
        throw;
    }
    S.EmitDone(0, S.LastRowCount, true);
}

// Closing and deallocating may go on during a bulk copy; other commands wait for it.
template <class F>
void Command(SessionImpl& S, F Body, bool DuringBulk = false) {
    S.Begin();
    try {
        if (!DuringBulk) S.CheckNoBulk();
        Guarded(Body);
    } catch (const SqlError& e) {
        if (S.Interrupted) {
            S.EndByAttention();
            return;
        }
        S.EmitError(e);
        S.EmitDone(DoneError, 0, false);
        S.AbortTransaction(e.Msg);   // a lock time-out, a deadlock: as in a batch
    }
}

// A command that answers with a format alone (Status 1: a cursor's rows), then its done.
void EmitFormat(SessionImpl& S, Token Kind, std::vector<Column> Cols, int32_t Status = 0) {
    srv::Pending p;
    p.Kind = Kind;
    p.Status = Status;
    p.Cols = std::move(Cols);
    S.Queue.push_back(std::move(p));
    S.EmitDone(0, 0, false);
}

} // namespace

void Session::DynamicDescribeInput(const std::string& Id) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Dynamic& d = FindDynamic(s, Id);
        std::vector<Column> cols;
        for (size_t k = 0; k < d.T->MarkerTypes.size(); ++k) {
            SType t = d.T->MarkerTypes[k];
            if (t.S() == Store::Null) t = TypeOf(DataType::VarChar, 255);
            cols.push_back(ColumnOf("", t, true));
        }
        EmitFormat(s, Token::DescribeFormat, std::move(cols));
    });
}

void Session::DynamicDescribeOutput(const std::string& Id) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Dynamic& d = FindDynamic(s, Id);
        EmitFormat(s, Token::DescribeFormat, d.T->Cols);
    });
}

void Session::DynamicExecute(const std::string& Id, const Params& Parameters) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Dynamic& d = FindDynamic(s, Id);
        if (static_cast<int>(Parameters.size()) < d.T->Markers)
            RaiseMarkerCount();
        CheckParamValues(Parameters);
        // the schema may have changed since the statement was prepared
        if (s.SchemaGen != d.Gen) {
            d.T = TranslateText(s, d.Sql, d.Prog);
            d.Gen = s.SchemaGen;
            d.St.Finalize();
        }
        s.CommandParams = Parameters;
        if (!d.St) d.St = SqlStmt(s, d.T->Sql, 1, SQLITE_PREPARE_PERSISTENT);
        if (d.T->ReturnsRows) {
            s.StartQuery(d.T, &s.CommandParams, false, 1, d.St.P);
            return;
        }
        s.AutoCommitBegin();
        try {
            s.PrepareWrite(*d.T, 1);
            d.St.Reset();
            s.BindAll(d.St.P, *d.T, &s.CommandParams);
            try {
                d.St.Run();
            } catch (...) {
                d.St.Reset();
                throw;
            }
            d.St.Reset();
            s.LastRowCount = s.Changes();
            if (!d.T->IdentityTable.empty() && s.LastRowCount > 0) s.LastIdentity = sqlite3_last_insert_rowid(s.Db);
            s.AutoCommitEnd(true);
        } catch (...) {
            s.AutoCommitEnd(false);
            throw;
        }
        s.EmitDone(0, s.LastRowCount, true);
    });
}

void Session::DynamicDealloc(const std::string& Id) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        FindDynamic(s, Id);
        s.Dynamics.erase(Id);
        s.EmitDone(0, 0, false);
    }, true);
}

void Session::CursorDeclare(const std::string& Name, std::string_view Sql, bool ForUpdate,
                            const std::vector<std::string>& UpdateColumns, const std::string& DynamicId) {
    (void)UpdateColumns;
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        if (s.Cursors.count(Name)) Raise(16821, 16, "A cursor with the name '" + Name + "' already exists.");
        auto c = std::make_unique<Cursor>();
        c->Name = Name;
        c->Sql = DynamicId.empty() ? std::string(Sql) : FindDynamic(s, DynamicId).Sql;
        c->ForUpdate = ForUpdate;
        TextVariables vars(s, c->Sql, nullptr);
        c->T = TranslateText(s, c->Sql, c->Prog);
        if (!c->T->ReturnsRows) Raise(16812, 16, "The cursor '" + Name + "' must be declared on a SELECT statement.");
        if (ForUpdate && c->T->RowidCol < 0)
            Raise(16815, 16, "The cursor '" + Name + "' cannot be updated: its SELECT does not read one table.");
        s.Cursors[Name] = std::move(c);
        s.EmitDone(0, 0, false);
    }, true);
}

void Session::CursorSetRows(const std::string& Name, int32_t Rows) {
    auto it = FImpl->Cursors.find(Name);
    if (it == FImpl->Cursors.end()) return;
    it->second->Rows = Rows > 0 ? Rows : 1;
    it->second->RowsSet = true;
}

void Session::CursorOpen(const std::string& Name, const Params& Parameters) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Cursor& c = FindCursor(s, Name);
        if (c.Open) Raise(16833, 16, "The cursor '" + Name + "' is already open.");
        if (static_cast<int>(Parameters.size()) < c.T->Markers)
            RaiseMarkerCount();
        CheckParamValues(Parameters);
        c.OpenParams = Parameters;
        TextVariables vars(s, c.Sql, &c.OpenParams);
        c.Reaches.clear();
        s.Reached = &c.Reaches;
        try {
            c.T = TranslateText(s, c.Sql, c.Prog);
        } catch (...) {
            s.Reached = nullptr;
            throw;
        }
        s.Reached = nullptr;
        SqlStmt st(s, c.T->Sql);
        s.BindAll(st.P, *c.T, &c.OpenParams);
        c.St = std::move(st);
        c.Open = true;
        c.AtEnd = false;
        c.HaveRow = false;
        std::vector<Column> cols = c.T->Cols;
        for (auto& col : cols) col.Updatable = c.ForUpdate;
        EmitFormat(s, Token::RowFormat, std::move(cols), 1);
    });
}

void Session::CursorFetch(const std::string& Name) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Cursor& c = FindCursor(s, Name);
        if (!c.Open) Raise(16834, 16, "The cursor '" + Name + "' is not open.");
        // access taken away since the cursor opened ends its rows too
        for (const std::string& db : c.Reaches)
            if (!s.StillReaches(db)) s.RaiseNoAccess(db);
        s.FetchCursor = &c;
        s.FetchCount = 0;
    });
}

void Session::CursorUpdate(const std::string& Name, const std::string& Table, std::string_view Sql,
                           const Params& Parameters) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Cursor& c = PositionedCursor(s, Name);
        std::string text(Sql);
        std::string lower = Lower(text);
        if (lower.find("update") == std::string::npos) text = "update " + Table + " " + text;
        if (lower.find("current of") == std::string::npos) text += " where current of " + Name;
        RunPositioned(s, c, text, &Parameters);
    });
}

void Session::CursorDelete(const std::string& Name, const std::string& Table) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Cursor& c = PositionedCursor(s, Name);
        std::string table = Table.empty() ? c.T->BaseName : Table;
        RunPositioned(s, c, "delete from " + table + " where current of " + Name, nullptr);
        c.HaveRow = false;
    });
}

void Session::CursorClose(const std::string& Name, bool Dealloc) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        Cursor& c = FindCursor(s, Name);
        if (!c.Open && !Dealloc) Raise(16834, 16, "The cursor '" + Name + "' is not open.");
        c.St.Finalize();
        c.Closed = c.Closed || c.Open;
        c.Open = false;
        c.HaveRow = false;
        if (Dealloc) s.Cursors.erase(Name);
        s.EmitDone(0, 0, false);
    }, true);
}

void Session::CursorDealloc(const std::string& Name) {
    SessionImpl& s = *FImpl;
    Command(s, [&] {
        FindCursor(s, Name);
        s.Cursors.erase(Name);
        s.EmitDone(0, 0, false);
    }, true);
}

uint32_t Session::CursorState(const std::string& Name) const {
    auto it = FImpl->Cursors.find(Name);
    if (it == FImpl->Cursors.end()) return CursorNone;
    const Cursor& c = *it->second;
    // One of declared (never opened), open and closed; the row count bit
    // says a count was given, whenever that was.
    uint32_t st = c.Open ? srv::CursorOpen : (c.Closed ? srv::CursorClosed : srv::CursorDeclared);
    st |= c.ForUpdate ? CursorUpdatable : CursorReadOnly;
    if (c.RowsSet) st |= CursorRowCount;
    return st;
}

Token Session::Next() { return FImpl->Next(); }
Token Session::Current() const { return FImpl->Cur; }
bool Session::Pending() const { return FImpl->Running || !FImpl->Queue.empty() || !FImpl->Finished(); }
const std::vector<Column>& Session::Columns() const { return FImpl->Cols; }
const Row& Session::CurrentRow() const {
    if (FImpl->RowLive) FImpl->ReadLiveRow();
    return FImpl->CurRow;
}
int Session::ReadRowFields(RowField* Fields, size_t Count) { return FImpl->ReadRowFields(Fields, Count); }
void Session::TakeRow(Row& Into) {
    if (FImpl->RowLive) FImpl->ReadLiveRow();
    FImpl->CurRow.swap(Into);
}
const ComputeInfo& Session::CurrentCompute() const { return FImpl->CurComp; }
const std::vector<ComputeInfo>& Session::Computes() const { return FImpl->Comps; }
const std::vector<int32_t>& Session::OrderByColumns() const { return FImpl->OrderBy; }
bool Session::IsCursorResult() const { return FImpl->CursorResult; }
int32_t Session::ReturnStatus() const { return FImpl->Status; }
const srv::Message& Session::CurrentMessage() const { return FImpl->Msg; }
const DoneInfo& Session::CurrentDone() const { return FImpl->Done; }
void Session::Cancel() {
    FImpl->Interrupted = false;
    FImpl->Cancel();
}

// Only the flag: it may be called from a signal handler. The storage's own
// interrupt is not used, as it stays set while any statement (an open
// cursor) is active and would stop the commands that follow.
void Session::Interrupt() { FImpl->Interrupted = true; }

void Session::SetWatch(std::function<void()> Watch) { FImpl->Watch = std::move(Watch); }

// ---- Interrupt checks -------------------------------------------------------------------

namespace {

// Every ten thousand steps of a statement: non-zero stops it (SQLITE_INTERRUPT).
int OnProgress(void* P) {
    SessionImpl& s = *static_cast<SessionImpl*>(P);
    s.RunWatch();
    return s.Interrupted.load() ? 1 : 0;
}

// Waiting for another session's lock, up to the lock wait, in short sleeps
// that look at an attention and the client's time-out. The waiters for a
// database take turns: the one whose turn it is tries every millisecond, the
// others wait for theirs. A session that holds a write lock already waits for
// no one's turn (those ahead of it may be waiting for that lock).
int OnBusy(void* P, int Count) {
    using Clock = LockQueue::Clock;
    SessionImpl& s = *static_cast<SessionImpl*>(P);
    auto now = Clock::now();
    if (Count == 0) {
        s.LockWaitSince = now;
        s.LockWaitTimedOut = false;
        if (sqlite3_txn_state(s.Db, nullptr) == SQLITE_TXN_WRITE) {
            s.LeaveLockQueue();
            if (s.ClosesDeadlock()) return 0;   // no wait can end it: this one is rolled back
        } else if (!s.InLockQueue) {
            s.Srv.LockWaiters.Join(&s, s.WriteTarget.empty() ? s.CurDb : s.WriteTarget, now);
            s.InLockQueue = true;
        }
    }
    for (;;) {
        s.RunWatch();
        if (s.Interrupted.load()) {
            s.LeaveLockQueue();
            return 0;
        }
        const auto left = s.LockWaitSince + std::chrono::milliseconds(s.LockWait) - now;
        if (left <= Clock::duration::zero()) {
            s.LockWaitTimedOut = true;
            s.LeaveLockQueue();
            return 0;
        }
        const bool turn = !s.InLockQueue || s.Srv.LockWaiters.Turn(&s, now);
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(turn ? 1 : 5), left));
        if (turn) return 1;
        now = Clock::now();
    }
}

// A transaction ends: a wait that got its lock is over.
int OnCommit(void* P) {
    static_cast<SessionImpl*>(P)->LeaveLockQueue();
    return 0;
}

void OnRollback(void* P) { static_cast<SessionImpl*>(P)->LeaveLockQueue(); }

} // namespace

int WaitForLock(SessionImpl& S, int Count) { return OnBusy(&S, Count); }

void InstallInterruptChecks(SessionImpl& S) {
    S.LockWait = S.Srv.LockTimeout;
    sqlite3_progress_handler(S.Db, 10000, OnProgress, &S);   // some tens of microseconds apart
    sqlite3_busy_handler(S.Db, OnBusy, &S);
    sqlite3_commit_hook(S.Db, OnCommit, &S);
    sqlite3_rollback_hook(S.Db, OnRollback, &S);
}

void SessionImpl::LeaveLockQueue() {
    if (InWaitGraph) {
        InWaitGraph = false;
        Srv.Waits.Leave(this);
    }
    if (!InLockQueue) return;
    InLockQueue = false;
    Srv.LockWaiters.Leave(this);
}

void LockQueue::Join(const SessionImpl* Waiter, const std::string& Db, Clock::time_point Now) {
    std::lock_guard<std::mutex> L(FLock);
    FEntries.push_back(Entry{Waiter, Db, Now});
}

void LockQueue::Leave(const SessionImpl* Waiter) {
    std::lock_guard<std::mutex> L(FLock);
    std::erase_if(FEntries, [&](const Entry& E) { return E.Waiter == Waiter; });
}

bool LockQueue::Turn(const SessionImpl* Waiter, Clock::time_point Now) {
    std::lock_guard<std::mutex> L(FLock);
    auto Self = std::find_if(FEntries.begin(), FEntries.end(), [&](const Entry& E) { return E.Waiter == Waiter; });
    if (Self == FEntries.end()) return true;
    Self->Seen = Now;
    for (auto E = FEntries.begin(); E != Self; ++E)
        if (E->Db == Self->Db && Now - E->Seen < std::chrono::seconds(1)) return false;
    return true;
}

size_t LockQueue::Size() {
    std::lock_guard<std::mutex> L(FLock);
    return FEntries.size();
}

void SessionImpl::RunWatch() {
    if (!Watch) return;
    try {
        Watch();
    } catch (...) {
        // it may run inside the storage's callbacks, which are C: nothing leaves them
    }
}

void Session::SetOption(Option O, int32_t Value) {
    int i = static_cast<int>(O);
    if (O == Option::TextSize && Value <= 0) Value = 32768;
    FImpl->Options[i] = Value;
}

int32_t Session::GetOption(Option O) const { return FImpl->Options[static_cast<int>(O)]; }
const std::string& Session::Database() const { return FImpl->CurDb; }
const std::string& Session::UserName() const { return FImpl->LoginName; }
int32_t Session::TranCount() const { return FImpl->TranCount; }
int32_t Session::Spid() const { return FImpl->SpidValue; }
bool Session::BulkLogin() const { return FImpl->Bulk; }
Server& Session::Owner() { return FImpl->Owner; }

} // namespace srv
