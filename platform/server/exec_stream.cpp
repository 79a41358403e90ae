// server/exec_stream.cpp — the token stream the client pulls: the queue of
// pending tokens, stepping the program one statement or one row at a time,
// and the open query with its compute rows.
#include <cstring>

#include "server/exec_internal.h"

namespace srv {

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
    Queue.push_back(std::move(p));
}

// ---- stepping ------------------------------------------------------------------

void SessionImpl::Begin() {
    Interrupted = false;   // an attention meant for an earlier command
    LeaveLockQueue();
    Cancel();
    ApplyDiskLimit();
    Running = true;
    StatementNo = 0;
    Cur = Token::None;
    // another session may have changed a schema: drop cached descriptions when so
    int64_t gen = 0;
    const bool inTransaction = !sqlite3_get_autocommit(Db);
    if (!inTransaction && VersionDb) {
        // held no longer than needed: it keeps the files open
        VersionDb.reset();
        VersionAttached.clear();
    }
    for (auto& [n, st] : Attached) {
        // a database the open transaction has not touched is not read through
        // it: the snapshot would stay, and outdate when another connection
        // commits there (LockBeforeReading)
        if (inTransaction && sqlite3_txn_state(Db, n.c_str()) == SQLITE_TXN_NONE) {
            gen = gen * 31 + CommittedSchemaVersion(n);
            continue;
        }
        if (!st.P) {
            const std::string sql = "PRAGMA " + QuoteName(n) + ".schema_version";
            if (sqlite3_prepare_v3(Db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st.P, nullptr) != SQLITE_OK)
                st.Finalize();
        }
        if (st.P && sqlite3_step(st.P) == SQLITE_ROW) gen = gen * 31 + sqlite3_column_int64(st.P, 0);
        if (st.P) sqlite3_reset(st.P);
    }
    if (gen != SchemaSeen) {
        SchemaSeen = gen;
        InvalidateTables();
    }
    CheckAccess();
}

void SessionImpl::Cancel() {
    if (Q) EndQuery(false, true);
    Queue.clear();
    DropFrames();
    FetchCursor = nullptr;
    Running = false;
    Cur = Token::None;
}

void SessionImpl::EndByAttention() {
    Interrupted = false;
    if (Q) EndQuery(true, true);
    if (AutoTran) {
        RollbackAfterFailure(Db);
        AutoTran = false;
    }
    DropFrames();
    FetchCursor = nullptr;
    Queue.clear();
    if (TranCount > 0 && sqlite3_get_autocommit(Db)) {
        // the statement stopped was a change inside the transaction: the
        // storage rolled the whole transaction back
        TranCount = 0;
        Savepoints.clear();
        Message m;
        m.Number = 3618;
        m.Severity = 10;
        m.State = 1;
        m.Text = "Transaction has been aborted.";
        EmitMessage(m);
    }
    EmitDone(DoneAttn, 0, false);
}

bool SessionImpl::Finished() const { return !Q && !FetchCursor && Frames.empty(); }

Token SessionImpl::Next() {
    RowLive = false;   // the current row is over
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
    // A statement at a time; the rows of a query are watched by the storage.
    // A wait for a lock ended with the statement that waited.
    if (!Q && !FetchCursor) {
        LeaveLockQueue();
        RunWatch();
    }
    if (Interrupted.exchange(false)) {
        EndByAttention();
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
            RollbackAfterFailure(Db);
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

// An average of integers or money adds up in 128 bits (Num.Unscaled), where
// no count of 64-bit values overflows.
bool WideAverage(ComputeOp Op, const Value& V) {
    return Op == ComputeOp::Avg && !IsNumericType(V.Type) && V.Type != DataType::Float && V.Type != DataType::Real;
}

// Adds V into a compute column's running value. False when a sum passes the
// range of its column's type (To): 38 digits, money's, int's or bigint's.
bool Accumulate(ComputeOp Op, const Column& To, Value& Acc, int64_t& Count, const Value& V) {
    if (V.IsNull) return true;
    ++Count;
    if (Op == ComputeOp::Count) return true;
    if (Acc.IsNull) {
        Acc = V;
        if (Op == ComputeOp::Sum) Acc.Type = To.Type;   // smallmoney sums to money, tinyint to int
        else if (Op == ComputeOp::Avg && IsIntegerType(V.Type))
            Acc.Type = V.Type == DataType::BigInt ? DataType::BigInt : DataType::Int;
        if (WideAverage(Op, V)) Acc.Num.Unscaled = V.Int;
        return true;
    }
    if (WideAverage(Op, V)) {
        Acc.Num.Unscaled += V.Int;
        return true;
    }
    switch (Op) {
    case ComputeOp::Sum:
    case ComputeOp::Avg:
        if (IsNumericType(Acc.Type)) {
            Value c;
            Numeric r;
            if (ConvertValue(V, TypeSpec{Acc.Type, 0, MaxNumericPrecision, Acc.Num.Scale}, c) != ConvError::None ||
                NumericArith('+', Acc.Num, c.Num, MaxNumericPrecision, Acc.Num.Scale, r) != ArithError::None)
                return false;
            Acc.Num = r;
        } else if (Acc.Type == DataType::Float || Acc.Type == DataType::Real) {
            Acc.Float += V.Float;
        } else {
            // integers and money (ten-thousandths) in 64 bits; an int sum within int
            if (__builtin_add_overflow(Acc.Int, V.Int, &Acc.Int)) return false;
            if (Op == ComputeOp::Sum && Acc.Type == DataType::Int && (Acc.Int < INT32_MIN || Acc.Int > INT32_MAX))
                return false;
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
    return true;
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
        } else {
            // money to the nearest ten-thousandth, half away from zero, as avg in a query; integers cut off
            const Int128 t = v.Num.Unscaled;
            Int128 q = t / Count, r = t % Count;
            if ((v.Type == DataType::Money || v.Type == DataType::Money4) && (r < 0 ? -r : r) * 2 >= Count)
                q += t < 0 ? -1 : 1;
            v.Int = static_cast<int64_t>(q);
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
        if (!q.Assign && Srv.AnyFaults.load(std::memory_order_acquire)) {
            Message fault;
            if (Srv.Fire(FaultPoint::Row, fault)) {
                EndQuery(true, true);
                EmitMessage(fault);
                EmitDone(DoneError, 0, false);
                return false;
            }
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
        if (t.RowidCol >= 0) CursorRowid = sqlite3_column_int64(q.St, t.RowidCol);
        if (t.Computes.empty()) {
            // read when it is asked for (CurrentRow, ReadRowFields)
            RowLive = true;
            Cur = Token::Row;
            return true;
        }
        // a row of a query with computes is read at once: its group and sums need it
        ReadLiveRow();
        Row& r = CurRow;
        if (!t.Computes.empty()) {
            ComputeBreak(&r);
            const auto& comps = t.Computes;
            bool fits = true;
            for (size_t k = 0; k < comps.size(); ++k) {
                q.Groups[k] = r;
                for (size_t o = 0; o < comps[k].Ops.size() && fits; ++o)
                    fits = Accumulate(comps[k].Ops[o], comps[k].Columns[o], q.Acc[k][o], q.Cnt[k][o],
                                      r[comps[k].ColumnIds[o] - 1]);
            }
            if (!fits) {
                // a sum past its type's range: the query ends there, as an overflow in SQL would end it
                const int line = q.Line;
                EndQuery(true, true);
                try {
                    Raise(3606, 16, "Arithmetic overflow occurred.", line);
                } catch (const SqlError& e) {
                    EmitError(e);
                }
                EmitDone(DoneError, 0, false);
                return false;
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
    // a lock time-out, a write conflict (1205) or a resource error aborts the
    // transaction; SQLite may have rolled it back by itself (a full disk, an I/O error)
    if (M.Severity < 17 && M.Number != 1205 && !sqlite3_get_autocommit(Db)) return false;
    if (!sqlite3_get_autocommit(Db)) RollbackAfterFailure(Db);
    TranCount = 0;
    Savepoints.clear();
    // and with it the batch: nothing after it may run, and commit, outside the transaction
    if (Q) EndQuery(true, true);
    for (Frame& f : Frames) f.Stack.clear();
    return true;
}

void SessionImpl::ReadLiveRow() {
    RowLive = false;
    const TStmt& t = *Q->T;
    const size_t n = t.Cols.size();
    Row& r = CurRow;
    if (r.size() != n) r.resize(n);
    for (size_t k = 0; k < n; ++k) ReadRowValue(Q->St, static_cast<int>(k), t.Types[k], r[k]);
}

void SessionImpl::ReadRowValue(sqlite3_stmt* St, int Col, const SType& T, Value& Out) const {
    ReadValue(St, Col, T, Out);
    const int32_t textSize = Options[Opt(Option::TextSize)];
    if (textSize > 0 && (T.T == DataType::Text || T.T == DataType::Image) &&
        Out.Bytes.size() > static_cast<size_t>(textSize))
        Out.Bytes.resize(static_cast<size_t>(textSize));
}

namespace {

// How ReadRowFields reads a column, by its type: as ReadValue reads it.
enum FieldWay : uint8_t {
    FieldInteger, FieldBit, FieldFloat, FieldReal, FieldScaled, FieldNumeric, FieldTicks, FieldSmallTicks,
    FieldText, FieldChar, FieldLongText, FieldBlob, FieldBinary, FieldImage, FieldUntyped,
};

FieldWay FieldWayOf(const SType& T) {
    switch (T.S()) {
    case Store::Int: return T.T == DataType::Bit ? FieldBit : FieldInteger;
    case Store::Real: return T.T == DataType::Real ? FieldReal : FieldFloat;
    case Store::Scaled: return FieldScaled;
    case Store::Dec: return FieldNumeric;
    case Store::Ticks: return T.T == DataType::DateTime4 ? FieldSmallTicks : FieldTicks;
    case Store::Text: return T.T == DataType::Char ? FieldChar : T.T == DataType::Text ? FieldLongText : FieldText;
    case Store::Blob: return T.T == DataType::Binary ? FieldBinary : T.T == DataType::Image ? FieldImage : FieldBlob;
    case Store::Null: break;
    }
    return FieldUntyped;
}

} // namespace

int SessionImpl::ReadRowFields(RowField* Fields, size_t Count) {
    if (!RowLive) return -1;
    Query& q = *Q;
    const TStmt& t = *q.T;
    const size_t n = t.Cols.size();
    if (q.FieldWays.size() != n) {
        q.FieldWays.resize(n);
        for (size_t k = 0; k < n; ++k) q.FieldWays[k] = FieldWayOf(t.Types[k]);
    }
    const size_t m = Count < n ? Count : n;
    const int32_t textSize = Options[Opt(Option::TextSize)];
    sqlite3_stmt* st = q.St;
    for (size_t k = 0; k < m; ++k) {
        RowField& f = Fields[k];
        const uint8_t way = q.FieldWays[k];
        if (!f.Wanted || way == FieldUntyped) {
            f.Kind = RowField::Unread;
            continue;
        }
        sqlite3_value* v = sqlite3_column_value(st, static_cast<int>(k));
        const int kind = sqlite3_value_type(v);
        if (kind == SQLITE_NULL) {
            f.Kind = RowField::Null;
            continue;
        }
        switch (way) {
        case FieldInteger:
        case FieldBit:
        case FieldScaled:
            f.Int = kind == SQLITE_FLOAT ? static_cast<int64_t>(sqlite3_value_double(v)) : sqlite3_value_int64(v);
            if (way == FieldBit) f.Int = f.Int != 0;
            f.Kind = RowField::Integer;
            break;
        case FieldFloat:
        case FieldReal:
            f.Float = sqlite3_value_double(v);
            if (way == FieldReal) f.Float = static_cast<double>(static_cast<float>(f.Float));
            f.Kind = RowField::FloatingPoint;
            break;
        case FieldNumeric:
            ReadNumeric(v, t.Types[k], f.Num);
            f.Kind = RowField::Numeric;
            break;
        case FieldTicks:
            f.Dt = TicksToDateTime(sqlite3_value_int64(v));
            f.Kind = RowField::DateTime;
            break;
        case FieldSmallTicks: {
            const DateTime d = TicksToDateTime(sqlite3_value_int64(v));
            f.Sdt = SmallDateTime{d.Days, d.Ticks / (60 * 300)};
            f.Kind = RowField::SmallDateTime;
            break;
        }
        case FieldText:
        case FieldBlob: {
            const void* p = way == FieldText ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            const size_t len = static_cast<size_t>(sqlite3_value_bytes(v));
            if (!p && len > 0) {
                f.Kind = RowField::Unread;
                break;
            }
            f.Bytes = std::string_view(p ? static_cast<const char*>(p) : "", len);
            f.Pad = 0;
            f.Kind = RowField::ByteData;
            break;
        }
        default: {
            // char and binary padded to the column's length, text and image
            // cut at the text size
            const bool text = way == FieldChar || way == FieldLongText;
            const void* p = text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v);
            size_t len = static_cast<size_t>(sqlite3_value_bytes(v));
            if (!p && len > 0) {
                f.Kind = RowField::Unread;
                break;
            }
            uint32_t pad = 0;
            const int32_t full = t.Types[k].Len;
            if ((way == FieldChar || way == FieldBinary) && len < static_cast<size_t>(full > 0 ? full : 0))
                pad = static_cast<uint32_t>(static_cast<size_t>(full) - len);
            else if ((way == FieldLongText || way == FieldImage) && textSize > 0 && len > static_cast<size_t>(textSize))
                len = static_cast<size_t>(textSize);
            f.Bytes = std::string_view(p ? static_cast<const char*>(p) : "", len);
            f.Pad = pad;
            f.Kind = RowField::ByteData;
            break;
        }
        }
    }
    return static_cast<int>(n);
}

void SessionImpl::EndQuery(bool Error, bool Silent) {
    RowLive = false;
    if (!Q) return;
    if (!Error && !Silent && Q->HaveGroup) ComputeBreak(nullptr);
    std::unique_ptr<Query> q = std::move(Q);
    if (q->Owned) sqlite3_finalize(q->St);
    else sqlite3_reset(q->St);
    LastRowCount = q->Rows;
    if (!Silent && !Error) EmitDone(0, q->Rows, true);
}

} // namespace srv
