// server/bulk.cpp — bulk copy: In through one prepared insert and one
// transaction per batch, Out through one statement read row by row.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "server/catalog.h"
#include "server/convert.h"
#include "server/session_impl.h"

namespace srv {

namespace {

class BulkCopyImpl : public BulkCopy {
public:
    // How each column's text is written Out (ColumnText, RowTexts).
    enum class OutText : uint8_t {
        Chars,     // character data stored as text, as it is
        Padded,    // char stored as text: blank-padded to its length
        Integer,   // the integer types but bit: their digits
        Numeric,   // numeric, decimal: from the key's digits
        DateTime,  // datetime: from its ticks
        Other,     // through a value of the column's type
    };
    struct OutColumn {
        OutText How = OutText::Other;
        Store S = Store::Null;
    };
    struct TextColumn {
        TypeSpec Spec;
        enum { Stored, AsIs, AsValue } Read = AsValue;   // into Parsed, bound as it is, or into Value
        Store S = Store::Null;   // the column's storage
        bool Fits = false;       // AsIs: text of the column's length fits the storage as it is
        // Read and Fits as one: Stored by the reading of the storage's family
        // (any other storage by the general one), AsIs bound as it is when it
        // fits, or only checked for its length, AsValue
        enum class By : uint8_t { Integer, Money, Exact, Date, OtherStored, TextThatFits, TextChecked, AsValue };
        By Way = By::AsValue;
        StoredValue Parsed;
        srv::Value Value;
    };
    BulkCopyImpl(SessionImpl& S, TableInfo T, bool In) : S(S), Alive(S.Alive), T(std::move(T)), In(In) {}

    ~BulkCopyImpl() override {
        if (Alive.expired()) return;   // the session closed its connection, statement and all
        if (InTx) RollbackAfterFailure(S.Db);
        if (St) sqlite3_finalize(St);
        S.BulkOpen = false;
        S.BulkSt = nullptr;
    }

    bool Gone(Messages& Msgs) { return Alive.expired() && Closed(Msgs); }

    // 10351 when the login may no longer use the table's database.
    void CheckReach() {
        if (!S.StillReaches(T.Db)) S.RaiseNoAccess(T.Db);
    }
    static constexpr int kOutCheckRows = 256;
    int OutChecked = 0;   // rows of a copy Out until the next access check

    // Says that the copy's connection is gone; true.
    [[gnu::noinline]] static bool Closed(Messages& Msgs) {
        Message m;
        m.Number = 4803;
        m.Severity = 16;
        m.Text = "The bulk copy's connection is closed.";
        Msgs.push_back(m);
        return true;
    }

    void Prepare() {
        std::string name = QuoteName(T.Db) + "." + QuoteName(T.Name);
        std::string sql;
        if (In) {
            sql = "INSERT INTO " + name + " (";
            std::string marks;
            for (size_t k = 0; k < T.Cols.size(); ++k) {
                sql += (k ? ", " : "") + QuoteName(T.Cols[k].Name);
                marks += k ? ", ?" : "?";
            }
            sql += ") VALUES (" + marks + ")";
        } else {
            sql = "SELECT ";
            for (size_t k = 0; k < T.Cols.size(); ++k) sql += (k ? ", " : "") + QuoteName(T.Cols[k].Name);
            sql += " FROM " + name;
        }
        if (int rc = sqlite3_prepare_v3(S.Db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &St, nullptr); rc != SQLITE_OK)
            S.RaiseStep(rc, 1);
        S.BulkSt = St;
        Keys.resize(T.Cols.size());
        if (!In) {
            for (const SType& t : T.Types) {
                OutColumn c;
                c.S = t.S();
                switch (t.T) {
                case DataType::Char: c.How = c.S == Store::Text ? OutText::Padded : OutText::Other; break;
                case DataType::TinyInt: case DataType::SmallInt: case DataType::Int: case DataType::BigInt:
                case DataType::UShort: case DataType::Long:
                    c.How = OutText::Integer;
                    break;
                case DataType::Numeric: case DataType::Decimal: c.How = OutText::Numeric; break;
                case DataType::DateTime: c.How = OutText::DateTime; break;
                default: c.How = c.S == Store::Text ? OutText::Chars : OutText::Other; break;
                }
                Outs.push_back(c);
            }
            return;
        }
        Texts.resize(T.Cols.size());
        for (size_t k = 0; k < T.Cols.size(); ++k) {
            const SType& t = T.Types[k];
            const Column& col = T.Cols[k];
            TextColumn& c = Texts[k];
            // the column as a client reads a value for it
            c.Spec = TypeSpec{col.Type, col.MaxLength, col.Precision, col.Scale};
            // straight into the stored form where that is what the value would
            // be bound as; a numeric identity goes in as an integer, through a value
            const Store s = t.S();
            c.S = s;
            if (col.Type == t.T && col.Precision == t.Prec && col.Scale == t.Scale &&
                !(static_cast<int>(k) == T.IdentityCol && s == Store::Dec) &&
                (s == Store::Int || s == Store::Scaled || s == Store::Real || s == Store::Dec || s == Store::Ticks))
                c.Read = TextColumn::Stored;
            else if (col.Type == DataType::Char || col.Type == DataType::VarChar)
                c.Read = TextColumn::AsIs;   // the text is the value: only its length is checked
            else
                c.Read = TextColumn::AsValue;
            // text no longer than the column's length (checked as it is read) fits its storage too
            c.Fits = c.Read == TextColumn::AsIs && col.Type == t.T && col.MaxLength > 0 && t.Len >= col.MaxLength;
            if (c.Read == TextColumn::Stored) {
                switch (s) {
                case Store::Int: c.Way = TextColumn::By::Integer; break;
                case Store::Scaled: c.Way = TextColumn::By::Money; break;
                case Store::Dec: c.Way = TextColumn::By::Exact; break;
                case Store::Ticks: c.Way = TextColumn::By::Date; break;
                default: c.Way = TextColumn::By::OtherStored; break;
                }
            } else if (c.Read == TextColumn::AsIs) {
                c.Way = c.Fits ? TextColumn::By::TextThatFits : TextColumn::By::TextChecked;
            } else {
                c.Way = TextColumn::By::AsValue;
            }
        }
    }

    const std::vector<Column>& Columns() const override { return T.Cols; }

    Message Refuse(Message M) {
        M.ServerName = S.Srv.Name;
        M.Line = static_cast<int32_t>(RowNo);
        M.Text += " (row " + std::to_string(RowNo) + ")";
        return M;
    }

    void Rollback() {
        if (InTx) RollbackAfterFailure(S.Db);
        InTx = false;
        InBatch = 0;
    }

    bool SendRow(const Row& Values, Messages& Msgs) override { return Send(Values, nullptr, Msgs); }

    // Column K's text, read as its column's family reads it; when Now, bound
    // as soon as it is read if it is one Send would bind as it is (a text
    // read into its stored form, char or varchar text that fits): Bound
    // counts those, Rc gathers SQLite's answers.
    [[gnu::always_inline]] ConvError TakeText(size_t K, TextColumn& C, std::string_view Text, bool Now, int& Rc,
                                              size_t& Bound) {
        ConvError bad = ConvError::None;
        const auto bind = [&](Store S) {
            Rc |= TryBindStored(St, static_cast<int>(K) + 1, C.Parsed, S, Keys[K].data());
            ++Bound;
        };
        // each family's reading, then its own binding (the storage is the family's)
        switch (C.Way) {
        case TextColumn::By::Integer:
            bad = TextToStoredInteger(Text, C.Spec.Type, C.Parsed);
            if (Now && bad == ConvError::None) bind(Store::Int);
            break;
        case TextColumn::By::Money:
            bad = TextToStoredMoney(Text, C.Spec.Type, C.Parsed);
            if (Now && bad == ConvError::None) bind(Store::Scaled);
            break;
        case TextColumn::By::Exact:
            bad = TextToStoredExact(Text, C.Spec, C.Parsed);
            if (Now && bad == ConvError::None) bind(Store::Dec);
            break;
        case TextColumn::By::Date:
            bad = TextToStoredDate(Text, C.Spec.Type, C.Parsed);
            if (Now && bad == ConvError::None) bind(Store::Ticks);
            break;
        case TextColumn::By::OtherStored:
            bad = TextToStored(Text, C.Spec, C.Parsed);
            if (Now && bad == ConvError::None) bind(C.S);
            break;
        case TextColumn::By::TextThatFits:
        case TextColumn::By::TextChecked:
            if (C.Spec.MaxLength > 0 && Text.size() > static_cast<size_t>(C.Spec.MaxLength)) {
                bad = ConvError::Truncated;
            } else if (Now && C.Way == TextColumn::By::TextThatFits) {
                Rc |= BindText(K, Text);
                ++Bound;
            }
            break;
        case TextColumn::By::AsValue: bad = TextToValue(Text, C.Spec, C.Value); break;
        }
        return bad;
    }

    bool SendRow(const Row& Values, const std::vector<BulkText>& Given, size_t& BadColumn, ConvError& Error,
                 Messages& Msgs) override {
        Error = ConvError::None;
        if (!In) return Send(Values, &Given, Msgs);
        const size_t n = std::min(Given.size(), Texts.size());
        const BulkText* given = Given.data();
        // When nothing but a text that does not read can stop the row, a
        // text read into its stored form, or char or varchar text that fits,
        // is bound as soon as it is read; Send binds the rest (and all of
        // them again should SQLite refuse one, to fail the row as it fails).
        const bool bindNow = !Failed && !Alive.expired();
        int rc = SQLITE_OK;
        size_t bound = 0;
        TextColumn* texts = Texts.data();
        for (size_t k = 0; k < n; ++k) {
            if (!given[k].Given) continue;
            // kept here, out of the caller's memory, until the end
            const ConvError bad = TakeText(k, texts[k], given[k].Text, bindNow, rc, bound);
            if (bad != ConvError::None) {
                BadColumn = k;
                Error = bad;
                return false;
            }
        }
        return Send(Values, &Given, Msgs, rc != SQLITE_OK ? None : bound == T.Cols.size() ? All : Plain);
    }

    void SetTextSources(const BulkTextSource* Sources, size_t Count) override {
        TextSources.assign(Sources, Sources + std::min(Count, T.Cols.size()));
        SourcedTexts.assign(T.Cols.size(), BulkText{});
        if (NoValues.size() != T.Cols.size()) NoValues.assign(T.Cols.size(), Value{});
    }

    // The text of source S (not NULL), as the client's rules give it.
    static std::string_view SourcedText(const BulkTextSource& S) {
        int32_t len = S.Length ? *S.Length : S.Max;
        if (static_cast<uint32_t>(len) > static_cast<uint32_t>(S.Max)) len = S.Max;
        if (S.EndsAtNul && len > 0)
            if (const void* nul = std::memchr(S.Buffer, 0, static_cast<size_t>(len)))
                len = static_cast<int32_t>(static_cast<const char*>(nul) - S.Buffer);
        return std::string_view(S.Buffer, static_cast<size_t>(len));
    }

    // One step a column: its text read where the client keeps it, then read
    // and bound as SendRow reads and binds a text given; a NULL bound at once.
    bool SendSourcedRow(size_t& BadColumn, ConvError& Error, Messages& Msgs) override {
        Error = ConvError::None;
        if (!In) return false;
        const bool bindNow = !Failed && !Alive.expired();
        int rc = SQLITE_OK;
        size_t bound = 0;
        const size_t n = TextSources.size();
        const BulkTextSource* sources = TextSources.data();
        TextColumn* texts = Texts.data();
        for (size_t k = 0; k < n; ++k) {
            const BulkTextSource& s = sources[k];
            if (*s.Indicator == -1) {
                // NULL: as the row's Value NULL is bound
                if (bindNow) {
                    rc |= sqlite3_bind_null(St, static_cast<int>(k) + 1);
                    ++bound;
                }
                continue;
            }
            const ConvError bad = TakeText(k, texts[k], SourcedText(s), bindNow, rc, bound);
            if (bad != ConvError::None) {
                BadColumn = k;
                Error = bad;
                return false;
            }
        }
        if (rc == SQLITE_OK && bound == T.Cols.size() && InTx && bindNow &&
            !S.Srv.AnyFaults.load(std::memory_order_acquire)) {
            // the common row: bound whole, in its open batch, with no fault
            // to ask for: stepped here, as Send steps it
            ++RowNo;
            const int step = sqlite3_step(St);
            sqlite3_reset(St);
            if (step != SQLITE_DONE) return StepRefused(step, Msgs);
            ++InBatch;
            return true;
        }
        // any other row as Send takes a row of texts given
        BulkText* given = SourcedTexts.data();
        for (size_t k = 0; k < n; ++k) {
            given[k].Given = *sources[k].Indicator != -1;
            if (given[k].Given) given[k].Text = SourcedText(sources[k]);
        }
        return Send(NoValues, &SourcedTexts, Msgs, rc != SQLITE_OK ? None : bound == T.Cols.size() ? All : Plain);
    }

    // A step of a row that failed (Rc): the row, and with it the open batch,
    // refused as Send refuses it.
    [[gnu::noinline]] bool StepRefused(int Rc, Messages& Msgs) {
        try {
            S.RaiseStep(Rc, 1);
        } catch (const std::exception& e) {
            Rollback();
            Failed = true;
            Failure = LibraryFailure(e);
            Msgs.push_back(Refuse(Failure));
        } catch (const SqlError& e) {
            Rollback();
            Failed = true;
            Failure = e.Msg;
            Msgs.push_back(Refuse(e.Msg));
        }
        return false;
    }

    // Char or varchar text K that fits its column, as BindBytes binds it
    // (trailing blanks dropped); SQLite's result.
    int BindText(size_t K, std::string_view Text) {
        size_t n = Text.size();
        while (n > 0 && Text[n - 1] == ' ') --n;
        return sqlite3_bind_text(St, static_cast<int>(K) + 1, Text.data() ? Text.data() : "", static_cast<int>(n),
                                 SQLITE_STATIC);
    }

    // A character or binary value of type Vt into column K: false (nothing
    // bound) when the column is of the other kind.
    void TooLong(size_t K) {
        Raise(7701, 16, "String or binary data would be truncated in column '" + T.Cols[K].Name + "'.");
    }

    bool BindBytes(size_t K, std::string_view Bytes, DataType Vt) {
        const SType& t = T.Types[K];
        if (IsByteType(t.T) && t.T != DataType::Text && t.T != DataType::Image &&
            static_cast<int32_t>(Bytes.size()) > t.Len)
            TooLong(K);
        const bool chars = IsCharType(t.T) && IsCharType(Vt);
        if (!chars && !(IsBinaryType(t.T) && IsBinaryType(Vt))) return false;
        // bytes as they are (trailing blanks of varchar dropped); never a null pointer, which would bind NULL
        size_t n = Bytes.size();
        if (t.T == DataType::VarChar || t.T == DataType::Char)
            while (n > 0 && Bytes[n - 1] == ' ') --n;
        const char* p = Bytes.data() ? Bytes.data() : "";
        const int at = static_cast<int>(K) + 1;
        const int len = static_cast<int>(n);
        if (t.T == DataType::Binary && len < t.Len) {
            // a binary(n) column holds n bytes, as it reads back
            std::string padded(p, n);
            padded.resize(static_cast<size_t>(t.Len), '\0');
            CheckBind(St, sqlite3_bind_blob(St, at, padded.data(), t.Len, SQLITE_TRANSIENT));
            return true;
        }
        CheckBind(St, chars ? sqlite3_bind_text(St, at, p, len, SQLITE_STATIC) : sqlite3_bind_blob(St, at, p, len, SQLITE_STATIC));
        return true;
    }

    // Values[k], or the text read for column k when Given says so.
    // Which of the given texts SendRow bound already: none, the plain ones
    // (read into their stored form, char and varchar text that fits), all
    // columns of the row.
    enum Bound { None, Plain, All };

    bool Send(const Row& Values, const std::vector<BulkText>* Given, Messages& Msgs, Bound Already = None) {
        if (Gone(Msgs) || !In) return false;
        ++RowNo;
        if (Failed) {
            Msgs.push_back(Refuse(Failure));
            return false;
        }
        try {
            if (!InTx && S.TranCount == 0) {
                // every batch meets the access check: one taken away since the copy began ends it
                CheckReach();
                ExecSql(S.Db, "BEGIN");
                InTx = true;
            }
            // (no call for the row when no fault is set at all)
            if (S.Srv.AnyFaults.load(std::memory_order_acquire) && S.Srv.Fire(FaultPoint::BulkRow, FaultMsg))
                throw SqlError{FaultMsg};
            // the statement was reset after its last step
            const size_t ncols = Already == All ? 0 : T.Cols.size(), nvalues = Values.size(),
                         ngiven = Given ? Given->size() : 0;
            for (size_t k = 0; k < ncols; ++k) {
                const Value* v = k < nvalues ? &Values[k] : nullptr;
                const SType& t = T.Types[k];
                if (k < ngiven && (*Given)[k].Given) {
                    TextColumn& c = Texts[k];
                    if (c.Read == TextColumn::Stored) {
                        if (Already == None)
                            CheckBind(St, TryBindStored(St, static_cast<int>(k) + 1, c.Parsed, c.S, Keys[k].data()));
                        continue;
                    }
                    if (c.Read == TextColumn::AsIs) {
                        const std::string_view text = (*Given)[k].Text;
                        if (!c.Fits) BindBytes(k, text, t.T);
                        else if (Already == None) CheckBind(St, BindText(k, text));   // its length checked already
                        continue;
                    }
                    v = &c.Value;
                }
                if (!v || v->IsNull) {
                    CheckBind(St, sqlite3_bind_null(St, static_cast<int>(k) + 1));
                    continue;
                }
                if (IsByteType(v->Type) && BindBytes(k, v->Bytes, v->Type)) continue;
                // a number's or a date's text into a char or varchar column must fit it, as character data must
                if ((t.T == DataType::Char || t.T == DataType::VarChar) && !IsByteType(v->Type)) {
                    Value text;
                    if (ConvertValue(*v, TypeSpec{t.T}, text, DateStyle::Default) == ConvError::None && !text.IsNull &&
                        static_cast<int32_t>(text.Bytes.size()) > t.Len)
                        TooLong(k);
                }
                // a numeric identity is kept as the row's integer id (its precision held by the table's check)
                const bool id = static_cast<int>(k) == T.IdentityCol && t.S() == Store::Dec;
                BindValue(St, static_cast<int>(k) + 1, *v, id ? TypeOf(DataType::BigInt) : t, false, Keys[k].data());
            }
            int rc = sqlite3_step(St);
            sqlite3_reset(St);
            if (rc != SQLITE_DONE) S.RaiseStep(rc, 1);
            ++InBatch;
            return true;
        } catch (const std::exception& e) {
            Rollback();
            Failed = true;
            Failure = LibraryFailure(e);
            Msgs.push_back(Refuse(Failure));
            return false;
        } catch (const SqlError& e) {
            // the whole batch is refused: nothing of it stays
            Rollback();
            Failed = true;
            Failure = e.Msg;
            Msgs.push_back(Refuse(e.Msg));
            return false;
        }
    }

    bool Batch(int64_t& Count, Messages& Msgs) override {
        Count = 0;
        if (Gone(Msgs) || !In) return false;
        if (Failed) {
            Failed = false;
            Message m = Failure;
            m.ServerName = S.Srv.Name;
            m.Number = 3621;
            m.Severity = 10;
            m.Text = "Command has been aborted.";
            Msgs.push_back(m);
            InBatch = 0;
            return false;
        }
        if (InTx) {
            InTx = false;
            try {
                // nothing of a batch is kept once the login may no longer write there
                try {
                    CheckReach();
                } catch (const SqlError&) {
                    RollbackAfterFailure(S.Db);
                    throw;
                }
                S.Commit();
            } catch (const SqlError& e) {
                Message m = e.Msg;
                m.ServerName = S.Srv.Name;
                Msgs.push_back(m);
                InBatch = 0;
                return false;
            }
        }
        Count = InBatch;
        Sent += InBatch;
        InBatch = 0;
        return true;
    }

    void CancelBatch() override {
        if (Alive.expired()) return;
        Rollback();
        Failed = false;
    }

    bool FetchRow(Row& Values, Messages& Msgs) override {
        if (!NextRow(Msgs)) return false;
        if (Values.size() != T.Cols.size()) Values.resize(T.Cols.size());
        for (size_t k = 0; k < T.Cols.size(); ++k) ReadValue(St, static_cast<int>(k), T.Types[k], Values[k]);
        return true;
    }

    bool NextRow(Messages& Msgs) override {
        OnRow = false;
        // (the session's check first here, without a call, for every row)
        if ((Alive.expired() && Gone(Msgs)) || In || AtEnd) return false;
        // The access check at the first row, at every row after a change in
        // this process, and every kOutCheckRows rows for the other processes':
        // a look at the registry for each row would cost as much as the row.
        if (OutChecked-- == 0 || S.Srv.AccessGeneration.load(std::memory_order_relaxed) != S.AccessSeen) {
            OutChecked = kOutCheckRows - 1;
            try {
                CheckReach();
            } catch (const SqlError& e) {
                AtEnd = true;
                Message m = e.Msg;
                m.ServerName = S.Srv.Name;
                Msgs.push_back(m);
                sqlite3_reset(St);
                return false;
            }
        }
        int rc = sqlite3_step(St);
        if (rc == SQLITE_ROW) {
            ++Sent;
            OnRow = true;
            return true;
        }
        AtEnd = true;
        if (rc != SQLITE_DONE) {
            try {
                S.RaiseStep(rc, 1);
            } catch (const SqlError& e) {
                Message m = e.Msg;
                m.ServerName = S.Srv.Name;
                Msgs.push_back(m);
            }
        }
        sqlite3_reset(St);
        return false;
    }

    void ColumnValue(size_t K, Value& V) override {
        if (!OnRow || K >= T.Cols.size()) {
            V.SetNull(K < T.Cols.size() ? T.Types[K].T : DataType::Int);
            return;
        }
        if (K < Outs.size() && Outs[K].How == OutText::Integer) {
            // an integer as ReadValue reads it, with one look at SQLite's value
            sqlite3_value* v = sqlite3_column_value(St, static_cast<int>(K));
            if (sqlite3_value_type(v) == SQLITE_INTEGER) {
                V.SetInt(T.Types[K].T, sqlite3_value_int64(v));
                return;
            }
        }
        ReadValue(St, static_cast<int>(K), T.Types[K], V);
    }

    // The text of column K's value v (of SQLite's kind Kind) by the short
    // way of an integer, numeric or datetime column, written at P, which has
    // room for kValueTextMax bytes; null when the value is not stored in its
    // column's form (the general way writes it then).
    char* PutShort(OutText How, size_t K, sqlite3_value* v, int Kind, char* P) {
        switch (How) {
        case OutText::Integer:
            if (Kind != SQLITE_INTEGER) return nullptr;
            return std::to_chars(P, P + kValueTextMax, sqlite3_value_int64(v)).ptr;
        case OutText::Numeric:
            if (Kind != SQLITE_BLOB) return nullptr;
            return PutNumericKeyText(P, static_cast<const unsigned char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v),
                                     T.Types[K].Scale);
        case OutText::DateTime:
            if (Kind != SQLITE_INTEGER) return nullptr;
            return PutDateTimeText(P, TicksToDateTime(sqlite3_value_int64(v)));
        default: return nullptr;
        }
    }

    // The text from P to End into its place when it fits there (P is the
    // place's buffer or the copy's room).
    static void Place(BulkTextPlace& At, const char* P, const char* End) {
        const size_t len = static_cast<size_t>(End - P);
        if (len > At.Room) return;
        if (P != At.Dest) std::memcpy(At.Dest, P, len);
        At.Len = static_cast<int32_t>(len);
    }

    // ColumnText's texts of the row, each into its place: one call a row,
    // and the common columns written where the client wants them.
    void RowTexts(BulkTextPlace* Places, size_t Count) override {
        const size_t n = OnRow ? std::min(Count, Outs.size()) : 0;
        for (size_t k = n; k < Count; ++k) Places[k].Len = BulkTextNotWritten;
        for (size_t k = 0; k < n; ++k) {
            BulkTextPlace& at = Places[k];
            at.Len = BulkTextNotWritten;
            if (!at.Dest) continue;
            sqlite3_value* v = sqlite3_column_value(St, static_cast<int>(k));
            const int kind = sqlite3_value_type(v);
            if (kind == SQLITE_NULL) {
                at.Len = BulkTextNull;
                continue;
            }
            const OutColumn& c = Outs[k];
            switch (c.How) {
            case OutText::Chars: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(v));
                if (bytes > at.Room) continue;
                if (bytes) std::memcpy(at.Dest, p, bytes);
                at.Len = static_cast<int32_t>(bytes);
                continue;
            }
            case OutText::Padded: {
                // blank-padded to the column's length
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                const size_t bytes = static_cast<size_t>(sqlite3_value_bytes(v));
                const int32_t width = T.Types[k].Len;
                const size_t len = width > 0 ? std::max(bytes, static_cast<size_t>(width)) : bytes;
                if (len > at.Room) continue;
                if (bytes) std::memcpy(at.Dest, p, bytes);
                if (len > bytes) std::memset(at.Dest + bytes, ' ', len - bytes);
                at.Len = static_cast<int32_t>(len);
                continue;
            }
            // numbers and dates straight into the place when any text fits
            // there; a numeric's writer fills its room past the text, so it
            // has the copy's own
            case OutText::Integer: {
                if (kind != SQLITE_INTEGER) break;
                char* p = at.Room >= kValueTextMax ? at.Dest : Room;
                Place(at, p, std::to_chars(p, p + kValueTextMax, sqlite3_value_int64(v)).ptr);
                continue;
            }
            case OutText::Numeric: {
                if (kind != SQLITE_BLOB) break;
                const char* end = PutNumericKeyText(Room, static_cast<const unsigned char*>(sqlite3_value_blob(v)),
                                                    sqlite3_value_bytes(v), T.Types[k].Scale);
                if (!end) break;
                Place(at, Room, end);
                continue;
            }
            case OutText::DateTime: {
                if (kind != SQLITE_INTEGER) break;
                char* p = at.Room >= kValueTextMax ? at.Dest : Room;
                Place(at, p, PutDateTimeText(p, TicksToDateTime(sqlite3_value_int64(v))));
                continue;
            }
            default: break;
            }
            std::string_view text;
            if (!ColumnText(k, text)) {
                at.Len = BulkTextNull;
            } else if (text.size() <= at.Room) {
                std::memcpy(at.Dest, text.data(), text.size());
                at.Len = static_cast<int32_t>(text.size());
            }
        }
    }

    // What ReadValue reads, written as text straight from SQLite's value:
    // no row of values, no copy of character data. The common columns are
    // taken first by the way worked out for the copy; a value stored in
    // another form than its column's goes the general way.
    bool ColumnText(size_t K, std::string_view& Text) override {
        if (!OnRow || K >= Outs.size()) return false;
        sqlite3_value* v = sqlite3_column_value(St, static_cast<int>(K));
        const int kind = sqlite3_value_type(v);
        if (kind == SQLITE_NULL) return false;
        const OutColumn& c = Outs[K];
        switch (c.How) {
        case OutText::Chars: {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
            Text = std::string_view(p, n);
            return true;
        }
        case OutText::Integer:
        case OutText::Numeric:
        case OutText::DateTime:
            if (const char* end = PutShort(c.How, K, v, kind, Room)) {
                Text = std::string_view(Room, static_cast<size_t>(end - Room));
                return true;
            }
            break;
        default: break;
        }
        const SType& t = T.Types[K];
        if (c.S == Store::Text) {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
            if (t.T == DataType::Char && static_cast<int32_t>(n) < t.Len) {
                Scratch.assign(p, n);
                Scratch.resize(static_cast<size_t>(t.Len), ' ');
                Text = Scratch;
            } else {
                Text = std::string_view(p, n);
            }
            return true;
        }
        // the other types as ReadValue reads them: numbers and dates by the
        // one text writer, binary data and untyped columns through the value
        ReadValue(St, static_cast<int>(K), t, Tmp);
        switch (c.S) {
        case Store::Int:
        case Store::Scaled:
        case Store::Real:
        case Store::Dec:
        case Store::Ticks:
            Text = std::string_view(Room, static_cast<size_t>(PutValueText(Room, Tmp, DateStyle::Full) - Room));
            break;
        default:
            Scratch.clear();
            ValueToText(Tmp, Scratch, DateStyle::Full);
            Text = Scratch;
            break;
        }
        return true;
    }

    bool Done(int64_t& Count, Messages& Msgs) override {
        Count = 0;
        if (Gone(Msgs)) return false;
        bool ok = true;
        if (In) ok = Batch(Count, Msgs);
        else sqlite3_reset(St);
        return ok;
    }

    int64_t RowsSent() const override { return Sent; }

private:
    SessionImpl& S;
    std::weak_ptr<bool> Alive;
    TableInfo T;
    bool In;
    sqlite3_stmt* St = nullptr;
    // In: each column's numeric key of the row being inserted, bound without a copy.
    std::vector<std::array<unsigned char, MaxNumericKey>> Keys;
    // In: how each column reads a text given for it, and what it read for the row.
    std::vector<TextColumn> Texts;
    // In: where the client keeps each column's text (SetTextSources), the
    // texts of the row read there, and the row's values, all NULL (every
    // column comes as text or as NULL).
    std::vector<BulkTextSource> TextSources;
    std::vector<BulkText> SourcedTexts;
    Row NoValues;
    // Out: each column's storage; the current row's value and text of a column.
    std::vector<OutColumn> Outs;
    Value Tmp;
    std::string Scratch;
    char Room[kValueTextMax];
    bool OnRow = false;
    bool InTx = false;
    bool Failed = false;
    bool AtEnd = false;
    Message Failure;
    Message FaultMsg;   // In: what a fault injected for a row says
    int64_t InBatch = 0;
    int64_t Sent = 0;
    int64_t RowNo = 0;
};

} // namespace

std::unique_ptr<BulkCopy> Session::BulkInit(const std::string& Table, bool In, Messages& Msgs) {
    SessionImpl& s = *FImpl;
    try {
        if (!s.Bulk) Raise(4801, 16, "Bulk copy is not allowed: the connection did not log in for bulk copy.");
        if (s.BulkOpen) Raise(4802, 16, "A bulk copy is already open on this connection.");
        s.Cancel();
        s.Begin();
        s.Running = false;
        // db.owner.table, db..table, owner.table, table
        std::vector<std::string> parts;
        size_t start = 0;
        while (true) {
            size_t dot = Table.find('.', start);
            parts.push_back(Table.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        std::string name = parts.back();
        std::string db = parts.size() >= 3 && !parts[parts.size() - 3].empty() ? parts[parts.size() - 3] : s.CurDb;
        std::string schema = !name.empty() && name[0] == '#' ? "temp" : s.SchemaFor(db);
        const TableInfo* t = s.FindTable(schema, name);
        if (!t || t->Type == "V")
            RaiseObjectNotFound(Table);
        if (In && t->Type == "S") s.CheckNotSystemTable(t->Name, 1);
        auto copy = Guarded([&] { return std::make_unique<BulkCopyImpl>(s, *t, In); });
        copy->Prepare();
        s.BulkOpen = true;
        return copy;
    } catch (const SqlError& e) {
        Message m = e.Msg;
        m.ServerName = s.Srv.Name;
        Msgs.push_back(m);
        return nullptr;
    }
}

} // namespace srv
