// server/functions_numeric.cpp — the SQL functions of exact numerics: the
// translated statements keep numeric and decimal values as keys
// (server/numeric.h) and compute with them only through these.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "server/numeric_sum.h"
#include "server/session_impl.h"

namespace srv {

void ResultNumeric(sqlite3_context* C, const Numeric& N) {
    unsigned char key[MaxNumericKey];
    int n = NumericKey(N.Unscaled, N.Scale, key);
    sqlite3_result_blob(C, key, n, SQLITE_TRANSIENT);
}

namespace {

// The value of a numeric argument at its own scale; false for NULL. Keys
// come as blobs; an identity's rowid as an integer.
bool Arg(sqlite3_value* V, Numeric& Out) {
    Out.Precision = MaxNumericPrecision;
    int scale = 0;
    switch (sqlite3_value_type(V)) {
    case SQLITE_NULL: return false;
    case SQLITE_BLOB:
        if (!ReadNumericKey(static_cast<const unsigned char*>(sqlite3_value_blob(V)), sqlite3_value_bytes(V), Out.Unscaled,
                            scale))
            Out.Unscaled = 0, scale = 0;
        break;
    case SQLITE_INTEGER: Out.Unscaled = sqlite3_value_int64(V); break;
    default: {
        // text or a float: its shortest decimal text, at as many decimals as it shows
        std::string text;
        if (sqlite3_value_type(V) == SQLITE_FLOAT) {
            char buf[400];
            auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(V), std::chars_format::fixed);
            text.assign(buf, r.ptr);
        } else {
            text = reinterpret_cast<const char*>(sqlite3_value_text(V));
        }
        size_t dot = text.find('.');
        scale = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
        if (scale > MaxNumericPrecision) scale = MaxNumericPrecision;
        Numeric n;
        if (ParseNumeric(text, MaxNumericPrecision, scale, n) != ConvError::None) n.Unscaled = 0, scale = 0;
        Out.Unscaled = n.Unscaled;
        break;
    }
    }
    Out.Scale = static_cast<uint8_t>(scale);
    return true;
}

// Ends an arithmetic function: its result, 3606 or the division by zero.
void Outcome(sqlite3_context* C, ArithError E, const Numeric& R) {
    switch (E) {
    case ArithError::None: ResultNumeric(C, R); return;
    case ArithError::Overflow: Overflow(C); return;
    case ArithError::DivideByZero: ZeroDivisor(C); return;
    }
}

// tx_nkey(integer, scale): an integer, or money scaled by 10^4, as a key;
// also the text of a scaled integer past 64 bits, as numerics were once stored
void FnKey(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (sqlite3_value_type(A[0]) == SQLITE_FLOAT) return Overflow(C);   // integer arithmetic past 64 bits
    Numeric n;
    n.Unscaled = sqlite3_value_int64(A[0]);
    if (sqlite3_value_type(A[0]) == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(A[0]));
        if (ParseNumeric(text ? text : "", MaxNumericPrecision, 0, n) != ConvError::None) return Overflow(C);
    }
    n.Scale = static_cast<uint8_t>(sqlite3_value_int(A[1]));
    ResultNumeric(C, n);
}

// tx_tkey(text, text's type, number's type): the key of the exact value a
// text spells, every digit of it, for comparing it with a numeric or money
// value; NULL for a blank text, 249 for one that is no number
void FnTextKey(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(A[0]));
    const std::string_view text(p ? p : "", static_cast<size_t>(sqlite3_value_bytes(A[0])));
    std::string key;
    if (NumberTextKey(text, key) != ConvError::None)
        return Fail(C, 249, 16, "Syntax error during explicit conversion of " +
                                    Upper(TypeName(static_cast<DataType>(sqlite3_value_int(A[1])))) + " value '" +
                                    std::string(text) + "' to a " +
                                    Upper(TypeName(static_cast<DataType>(sqlite3_value_int(A[2])))) + " field.");
    if (key.empty()) return sqlite3_result_null(C);
    sqlite3_result_blob(C, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// tx_norder(key): a whole number in the order of the keys' first 8 bytes
// (missing bytes read as zeros, and no key ends in a zero byte), so that
// ORDER BY tx_norder(n), n sorts as ORDER BY n with most comparisons made
// between integers; the key itself decides between equal ones. NULL for
// what is no blob, which sorts with NULL and the numbers, ahead of every key,
// as the value itself does.
void FnOrder(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) != SQLITE_BLOB) return sqlite3_result_null(C);
    const auto* p = static_cast<const unsigned char*>(sqlite3_value_blob(A[0]));
    const int n = sqlite3_value_bytes(A[0]);
    uint64_t x = 0;   // the bytes, big-endian
    if (n >= 8) {
        std::memcpy(&x, p, 8);
        x = __builtin_bswap64(x);
    } else {
        for (int i = 0; i < n; ++i) x |= static_cast<uint64_t>(p[i]) << (56 - 8 * i);
    }
    sqlite3_result_int64(C, static_cast<int64_t>(x ^ 0x8000000000000000ULL));
}

// tx_nsortkey(key, scale): the value in units of 10^-scale, a whole number,
// for ORDER BY a numeric of at most 18 digits at that scale, which such a
// number holds exactly and in the values' order; so rows are compared as
// integers, and the number is the value itself where the server reads it back
// (SType::AsInteger). A value that does not fit (none that such a numeric
// holds) gives its key, which reads back as the value and sorts after the
// numbers; a whole number (a rowid) the same as its key would; anything else
// (NULL, a number stored before keys), itself.
void FnSortKey(sqlite3_context* C, int, sqlite3_value** A) {
    const int scale = sqlite3_value_int(A[1]);
    Int128 v;
    switch (sqlite3_value_type(A[0])) {
    case SQLITE_BLOB:
        if (NumericKeyAtScale(static_cast<const unsigned char*>(sqlite3_value_blob(A[0])), sqlite3_value_bytes(A[0]), scale,
                              v) &&
            v <= INT64_MAX && v >= INT64_MIN)
            return sqlite3_result_int64(C, static_cast<int64_t>(v));
        break;
    case SQLITE_INTEGER: {
        Numeric n;
        n.Unscaled = sqlite3_value_int64(A[0]);
        n.Scale = 0;
        v = scale <= 18 ? n.Unscaled * static_cast<Int128>(Pow10u64(scale)) : kNumericLimit;
        if (v <= INT64_MAX && v >= INT64_MIN) return sqlite3_result_int64(C, static_cast<int64_t>(v));
        return ResultNumeric(C, n);
    }
    default: break;
    }
    sqlite3_result_value(C, A[0]);
}

// tx_nreal(key): the nearest double
void FnReal(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric n;
    if (!Arg(A[0], n)) return sqlite3_result_null(C);
    sqlite3_result_double(C, NumericToDouble(n.Unscaled, n.Scale));
}

// tx_nop(op, a, b, precision, scale): a op b for + - * / %
void FnOp(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric a, b, r;
    if (!Arg(A[1], a) || !Arg(A[2], b)) return sqlite3_result_null(C);
    const unsigned char* op = sqlite3_value_text(A[0]);
    Outcome(C, NumericArith(op ? static_cast<char>(*op) : '?', a, b, sqlite3_value_int(A[3]), sqlite3_value_int(A[4]), r), r);
}

// tx_nneg(key)
void FnNeg(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric n;
    if (!Arg(A[0], n)) return sqlite3_result_null(C);
    n.Unscaled = -n.Unscaled;
    ResultNumeric(C, n);
}

// tx_nabs(key)
void FnAbs(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric n;
    if (!Arg(A[0], n)) return sqlite3_result_null(C);
    if (n.Unscaled < 0) n.Unscaled = -n.Unscaled;
    ResultNumeric(C, n);
}

// tx_nsign(key): -1, 0 or 1
void FnSign(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric n;
    if (!Arg(A[0], n)) return sqlite3_result_null(C);
    sqlite3_result_int(C, n.Unscaled < 0 ? -1 : n.Unscaled > 0 ? 1 : 0);
}

// tx_nlength(key): datalength, the bytes of the value's packed form
void FnLength(sqlite3_context* C, int, sqlite3_value** A) {
    Value v;
    if (!Arg(A[0], v.Num)) return sqlite3_result_null(C);
    v.SetNumeric(DataType::Numeric, v.Num);
    sqlite3_result_int(C, v.Length());
}

// tx_nfit(key, scale, precision, to scale, to type, from type): a value
// stored into a numeric or decimal column of (precision, to scale), rounded to
// its scale; one that does not fit is refused (247), shown at the scale it had
// and named by its own type (numeric without it, as SQL written by an earlier
// server, a trigger's or a view's, calls it)
void FnFit(sqlite3_context* C, int N, sqlite3_value** A) {
    Numeric n, r;
    if (!Arg(A[0], n)) return sqlite3_result_null(C);
    const int prec = sqlite3_value_int(A[2]), scale = sqlite3_value_int(A[3]);
    if (RescaleNumeric(n, prec, scale, r) != ConvError::None) {
        Numeric shown;
        if (RescaleNumeric(n, MaxNumericPrecision, sqlite3_value_int(A[1]), shown) != ConvError::None) shown = n;
        const DataType to = static_cast<DataType>(sqlite3_value_int(A[4]));
        DataType from = N > 5 ? static_cast<DataType>(sqlite3_value_int(A[5])) : DataType::Numeric;
        if (from == DataType::Decimal) from = DataType::Numeric;
        return Fail(C, 247, 16, "Arithmetic overflow during implicit conversion of " + Upper(TypeName(from)) + " value '" +
                                    NumericToText(shown) + "' to a " + Upper(TypeName(to)) + " field .");
    }
    ResultNumeric(C, r);
}

// tx_nround(key, scale, digits, precision): round at digits decimals
void FnRound(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric n, at, r;
    if (!Arg(A[0], n) || sqlite3_value_type(A[2]) == SQLITE_NULL) return sqlite3_result_null(C);
    const int scale = sqlite3_value_int(A[1]);
    if (RescaleNumeric(n, MaxNumericPrecision, scale, at) != ConvError::None) at = n;
    int64_t digits = sqlite3_value_int64(A[2]);
    if (digits > MaxNumericPrecision) digits = MaxNumericPrecision;
    if (digits < -100) digits = -100;
    Outcome(C, NumericRound(at, static_cast<int>(digits), sqlite3_value_int(A[3]), r), r);
}

// tx_nfloor(key, ceiling, precision)
void FnFloor(sqlite3_context* C, int, sqlite3_value** A) {
    Numeric n, r;
    if (!Arg(A[0], n)) return sqlite3_result_null(C);
    Outcome(C, NumericFloorCeiling(n, sqlite3_value_int(A[1]) != 0, sqlite3_value_int(A[2]), r), r);
}

// sum and avg: an exact running sum (server/numeric_sum.h). Keys, the
// stored form, take the way of 64 bits when they can; a rowid or a value of
// another kind, the general one.
[[gnu::noinline]] void SumOther(sqlite3_context* C, sqlite3_value* V) {
    Numeric n;
    if (!Arg(V, n)) return;
    if (auto* s = static_cast<NumericSum*>(sqlite3_aggregate_context(C, sizeof(NumericSum)))) s->AddGeneral(n);
}

void SumStep(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) != SQLITE_BLOB) return SumOther(C, A[0]);
    const void* key = sqlite3_value_blob(A[0]);
    const int len = sqlite3_value_bytes(A[0]);
    if (auto* s = static_cast<NumericSum*>(sqlite3_aggregate_context(C, sizeof(NumericSum))))
        s->AddKey(static_cast<const unsigned char*>(key), len);
}

// The sum's result: NULL for no values.
void FinishSum(sqlite3_context* C, const NumericSum* S) {
    if (!S || S->Count == 0) return sqlite3_result_null(C);
    if (S->Overflowed) return Overflow(C);
    ResultNumeric(C, S->Value());
}

// The mean's, rounded at Scale.
void FinishAvg(sqlite3_context* C, const NumericSum* S, int Scale) {
    if (!S || S->Count == 0) return sqlite3_result_null(C);
    if (S->Overflowed) return Overflow(C);
    Numeric count, r;
    count.Unscaled = S->Count;
    count.Scale = 0;
    Outcome(C, NumericArith('/', S->Value(), count, MaxNumericPrecision, Scale, r), r);
}

// tx_nsum(key) and tx_navg<scale>(key), the mean rounded at the scale the
// function's name carries: what SELECTs were translated to before tx_nsums,
// kept for the views that stored them
void SumFinal(sqlite3_context* C) { FinishSum(C, static_cast<NumericSum*>(sqlite3_aggregate_context(C, 0))); }

void AvgFinal(sqlite3_context* C) {
    FinishAvg(C, static_cast<NumericSum*>(sqlite3_aggregate_context(C, 0)),
              *static_cast<const int*>(sqlite3_user_data(C)));
}

// tx_nsums(key): the running sum itself, as a blob (NULL for no values), for
// tx_nsumof and tx_navgof to finish: a sum and a mean of the same values in
// one SELECT name the same aggregate, which SQLite then runs once for both
void SumStateFinal(sqlite3_context* C) {
    auto* s = static_cast<NumericSum*>(sqlite3_aggregate_context(C, 0));
    if (!s || s->Count == 0) return sqlite3_result_null(C);
    sqlite3_result_blob(C, s, sizeof(NumericSum), SQLITE_TRANSIENT);
}

// The running sum a tx_nsums blob holds; null for NULL.
const NumericSum* SumState(sqlite3_value* V, NumericSum& S) {
    if (sqlite3_value_type(V) != SQLITE_BLOB || sqlite3_value_bytes(V) != static_cast<int>(sizeof S)) return nullptr;
    std::memcpy(&S, sqlite3_value_blob(V), sizeof S);
    return &S;
}

// tx_nsumof(state)
void FnSumOf(sqlite3_context* C, int, sqlite3_value** A) {
    NumericSum s;
    FinishSum(C, SumState(A[0], s));
}

// tx_navgof(state, scale)
void FnAvgOf(sqlite3_context* C, int, sqlite3_value** A) {
    NumericSum s;
    FinishAvg(C, SumState(A[0], s), sqlite3_value_int(A[1]));
}

// tx_mavg(integer): the exact mean of money's ten-thousandths, rounded half
// away from zero (a double's 53 bits would lose the last digits of large money)
struct IntSum {
    unsigned char Total[sizeof(Int128)];
    int64_t Count;
};

void IntSumStep(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return;
    IntSum* s = static_cast<IntSum*>(sqlite3_aggregate_context(C, sizeof(IntSum)));
    if (!s) return;
    Int128 t;
    std::memcpy(&t, s->Total, sizeof t);
    t += sqlite3_value_int64(A[0]);   // 2^63 values of 2^63 each still fit 127 bits
    std::memcpy(s->Total, &t, sizeof t);
    ++s->Count;
}

void IntAvgFinal(sqlite3_context* C) {
    IntSum* s = static_cast<IntSum*>(sqlite3_aggregate_context(C, 0));
    if (!s || s->Count == 0) return sqlite3_result_null(C);
    Int128 t;
    std::memcpy(&t, s->Total, sizeof t);
    Int128 q = t / s->Count, r = t % s->Count;
    if ((r < 0 ? -r : r) * 2 >= s->Count) q += t < 0 ? -1 : 1;
    sqlite3_result_int64(C, static_cast<int64_t>(q));
}

// tx_nmin / tx_nmax(key): SQLite's own min and max, in its order of values
// (numbers, then text, then blobs; keys by their bytes), without its copy of
// a new best blob into a fresh allocation at every row (an index read in
// order gives max a new best at each one): a key is kept in the aggregate's
// own room. Anything else (a value of another kind, a longer blob) is kept
// as a copy of the value.
struct MinMax {
    int State;   // 0: no value yet, 1: Key, 2: Other
    int Len;
    unsigned char Key[MaxNumericKey];
    sqlite3_value* Other;
};

int ValueClass(int Type) { return Type == SQLITE_INTEGER || Type == SQLITE_FLOAT ? 1 : Type == SQLITE_TEXT ? 2 : 3; }

int CompareBytes(const void* A, int LA, const void* B, int LB) {
    const int c = std::memcmp(A, B, static_cast<size_t>(std::min(LA, LB)));
    return c != 0 ? c : LA - LB;
}

// A against the best so far, in SQLite's order (BINARY collation).
int CompareWithBest(sqlite3_value* A, const MinMax& M) {
    const int ta = sqlite3_value_type(A);
    const int tb = M.State == 1 ? SQLITE_BLOB : sqlite3_value_type(M.Other);
    if (ValueClass(ta) != ValueClass(tb)) return ValueClass(ta) - ValueClass(tb);
    if (M.State == 1) return CompareBytes(sqlite3_value_blob(A), sqlite3_value_bytes(A), M.Key, M.Len);
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(A), b = sqlite3_value_int64(M.Other);
        return a < b ? -1 : a > b;
    }
    if (ValueClass(ta) == 1) {
        const long double a = ta == SQLITE_INTEGER ? static_cast<long double>(sqlite3_value_int64(A)) : sqlite3_value_double(A);
        const long double b =
            tb == SQLITE_INTEGER ? static_cast<long double>(sqlite3_value_int64(M.Other)) : sqlite3_value_double(M.Other);
        return a < b ? -1 : a > b;
    }
    const void* a = ta == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(A)) : sqlite3_value_blob(A);
    const int la = sqlite3_value_bytes(A);
    const void* b = tb == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(M.Other)) : sqlite3_value_blob(M.Other);
    return CompareBytes(a, la, b, sqlite3_value_bytes(M.Other));
}

template <bool Max>
void MinMaxStep(sqlite3_context* C, int, sqlite3_value** A) {
    const int t = sqlite3_value_type(A[0]);
    if (t == SQLITE_NULL) return;
    auto* m = static_cast<MinMax*>(sqlite3_aggregate_context(C, sizeof(MinMax)));
    if (!m) return;
    if (t == SQLITE_BLOB && m->State != 2) {
        const int len = sqlite3_value_bytes(A[0]);
        if (len <= MaxNumericKey) {
            const void* key = sqlite3_value_blob(A[0]);
            if (m->State == 1) {
                const int c = CompareBytes(key, len, m->Key, m->Len);
                if (Max ? c <= 0 : c >= 0) return;
            }
            if (len > 0) std::memcpy(m->Key, key, static_cast<size_t>(len));
            m->Len = len;
            m->State = 1;
            return;
        }
    }
    if (m->State != 0) {
        const int c = CompareWithBest(A[0], *m);
        if (Max ? c <= 0 : c >= 0) return;
    }
    sqlite3_value* copy = sqlite3_value_dup(A[0]);
    if (!copy) return sqlite3_result_error_nomem(C);
    if (m->State == 2) sqlite3_value_free(m->Other);
    m->Other = copy;
    m->State = 2;
}

void MinMaxFinal(sqlite3_context* C) {
    auto* m = static_cast<MinMax*>(sqlite3_aggregate_context(C, 0));
    if (!m || m->State == 0) return sqlite3_result_null(C);
    if (m->State == 1) return sqlite3_result_blob(C, m->Key, m->Len, SQLITE_TRANSIENT);
    sqlite3_result_value(C, m->Other);
    sqlite3_value_free(m->Other);
    m->State = 0;
}

} // namespace

void RegisterNumericFunctions(SessionImpl& S) {
    struct F {
        const char* Name;
        int Args;
        void (*Fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const F fns[] = {
        {"tx_nkey", 2, FnKey},     {"tx_nreal", 1, FnReal},   {"tx_nop", 5, FnOp},
        {"tx_nneg", 1, FnNeg},     {"tx_nabs", 1, FnAbs},     {"tx_nsign", 1, FnSign},
        {"tx_nfit", 5, FnFit},     {"tx_nfit", 6, FnFit},     {"tx_nround", 4, FnRound}, {"tx_nfloor", 3, FnFloor},
        {"tx_nlength", 1, FnLength}, {"tx_tkey", 3, FnTextKey},
        {"tx_nlegacy", 2, FnLegacyNumeric}, {"tx_norder", 1, FnOrder}, {"tx_nsortkey", 2, FnSortKey},
        {"tx_nsumof", 1, FnSumOf}, {"tx_navgof", 2, FnAvgOf},
    };
    for (const F& f : fns)
        CheckSetup(S.Db, sqlite3_create_function(S.Db, f.Name, f.Args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &S, f.Fn,
                                                 nullptr, nullptr));
    CheckSetup(S.Db, sqlite3_create_function(S.Db, "tx_nsum", 1, SQLITE_UTF8, &S, nullptr, SumStep, SumFinal));
    CheckSetup(S.Db, sqlite3_create_function(S.Db, "tx_nsums", 1, SQLITE_UTF8, &S, nullptr, SumStep, SumStateFinal));
    CheckSetup(S.Db, sqlite3_create_function(S.Db, "tx_nmin", 1, SQLITE_UTF8, &S, nullptr, MinMaxStep<false>,
                                             MinMaxFinal));
    CheckSetup(S.Db, sqlite3_create_function(S.Db, "tx_nmax", 1, SQLITE_UTF8, &S, nullptr, MinMaxStep<true>,
                                             MinMaxFinal));
    CheckSetup(S.Db, sqlite3_create_function(S.Db, "tx_mavg", 1, SQLITE_UTF8, &S, nullptr, IntSumStep, IntAvgFinal));
    // avg rounds at its argument's scale; one name a scale, since an aggregate
    // over DISTINCT values takes a single argument
    static const struct Scales {
        int S[MaxNumericPrecision + 1];
        constexpr Scales() : S() {
            for (int i = 0; i <= MaxNumericPrecision; ++i) S[i] = i;
        }
    } scales;
    for (int i = 0; i <= MaxNumericPrecision; ++i) {
        std::string name = "tx_navg" + std::to_string(i);
        CheckSetup(S.Db, sqlite3_create_function(S.Db, name.c_str(), 1, SQLITE_UTF8, const_cast<int*>(&scales.S[i]),
                                                 nullptr, SumStep, AvgFinal));
    }
}

} // namespace srv
