// server/functions.cpp — the SQL functions the translated statements call
// (conversions, date arithmetic, LIKE, catalog lookups).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "server/catalog.h"
#include "server/like.h"
#include "server/session_impl.h"
#include "server/workmeter.h"

namespace srv {

// "#number#severity#text": the error form the statement runner turns into a server message
void Fail(sqlite3_context* C, int Number, int Severity, const std::string& Text) {
    // The message goes to SQLite with its exact byte length, so Fail(C, 3606, 16, "Arithmetic
    // overflow occurred.") yields "#3606#16#Arithmetic overflow occurred." as the call's error.
    std::string m = "#" + std::to_string(Number) + "#" + std::to_string(Severity) + "#" + Text;
    sqlite3_result_error(C, m.c_str(), static_cast<int>(m.size()));
}

// Error 3606 at severity 16, raised by every checked integer, float, scaled and rounding function
// below when a result leaves its type.
void Overflow(sqlite3_context* C) { Fail(C, 3606, 16, "Arithmetic overflow occurred."); }

namespace {

// The user data is the SessionImpl pointer handed to sqlite3_create_function in RegisterFunctions,
// so each call reaches the session its connection was registered for.
SessionImpl& Sess(sqlite3_context* C) { return *static_cast<SessionImpl*>(sqlite3_user_data(C)); }

// Reads a SQLite argument into Out as type T, choosing the read by T's storage class; NULL keeps
// T's type through SetNull.
void FromSqlite(sqlite3_value* V, const SType& T, Value& Out) {
    int kind = sqlite3_value_type(V);
    if (kind == SQLITE_NULL) {
        Out.SetNull(T.T);
        return;
    }
    Out.IsNull = false;
    Out.Type = T.T;
    switch (T.S()) {
    case Store::Int: Out.Int = sqlite3_value_int64(V); return;
    case Store::Real: Out.Float = sqlite3_value_double(V); return;
    case Store::Scaled:
        // A scaled value that SQLite holds as a float is rounded to the nearest integer with
        // llround, e.g. 12.5 becomes 13, instead of being truncated by the int64 read.
        Out.Int = kind == SQLITE_FLOAT ? std::llround(sqlite3_value_double(V)) : sqlite3_value_int64(V);
        return;
    case Store::Dec:
        ReadNumeric(V, T, Out.Num);
        // The precision is widened after the read, so later conversion is not bounded by the
        // precision T declared.
        Out.Num.Precision = MaxNumericPrecision;
        return;
    case Store::Ticks: {
        DateTime d = TicksToDateTime(sqlite3_value_int64(V));
        // 18000 is 60 × 300, the ticks in a minute at the 300-per-second rate that the dateadd
        // units below use, so the time of day truncates to whole minutes for smalldatetime.
        if (T.T == DataType::DateTime4) Out.Sdt = SmallDateTime{d.Days, d.Ticks / 18000};
        else Out.Dt = d;
        return;
    }
    case Store::Blob:
        Out.Bytes.assign(static_cast<const char*>(sqlite3_value_blob(V)), static_cast<size_t>(sqlite3_value_bytes(V)));
        return;
    default: {
        // text, or a value whose type was not known: take SQLite's own
        if (kind == SQLITE_INTEGER && T.S() != Store::Text) {
            Out.Type = DataType::BigInt;
            Out.Int = sqlite3_value_int64(V);
        } else if (kind == SQLITE_FLOAT && T.S() != Store::Text) {
            Out.Type = DataType::Float;
            Out.Float = sqlite3_value_double(V);
        } else {
            if (T.S() != Store::Text) Out.Type = DataType::VarChar;
            Out.Bytes.assign(reinterpret_cast<const char*>(sqlite3_value_text(V)), static_cast<size_t>(sqlite3_value_bytes(V)));
        }
        return;
    }
    }
}

// The inverse of FromSqlite: the storage class comes from V's type and numeric precision and
// scale, and text and blobs are copied with SQLITE_TRANSIENT so V may be destroyed after the call.
void Result(sqlite3_context* C, const Value& V) {
    if (V.IsNull) {
        sqlite3_result_null(C);
        return;
    }
    SType t = TypeOf(V.Type, 0, V.Num.Precision, V.Num.Scale);
    switch (t.S()) {
    case Store::Int: sqlite3_result_int64(C, V.Int); return;
    case Store::Real: sqlite3_result_double(C, V.Float); return;
    case Store::Scaled: sqlite3_result_int64(C, V.Int); return;
    case Store::Dec: ResultNumeric(C, V.Num); return;
    case Store::Ticks:
        // A smalldatetime is widened back to a full DateTime first, so both date types are stored
        // on one tick scale.
        sqlite3_result_int64(C, DateTimeToTicks(V.Type == DataType::DateTime4 ? SmallToDateTime(V.Sdt) : V.Dt));
        return;
    case Store::Blob: sqlite3_result_blob(C, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT); return;
    default: sqlite3_result_text(C, V.Bytes.data(), static_cast<int>(V.Bytes.size()), SQLITE_TRANSIENT); return;
    }
}

// tx_conv(value, from type, from scale, to type, to precision, to scale, style)
void FnConv(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) {
        sqlite3_result_null(C);
        return;
    }
    DataType from = static_cast<DataType>(sqlite3_value_int(A[1]));
    int fromScale = sqlite3_value_int(A[2]);
    DataType to = static_cast<DataType>(sqlite3_value_int(A[3]));
    int prec = sqlite3_value_int(A[4]), scale = sqlite3_value_int(A[5]), style = sqlite3_value_int(A[6]);
    Value in, out;
    // The source is read at precision 38 with the caller's scale.
    FromSqlite(A[0], TypeOf(from, 0, 38, fromScale), in);
    // Styles 109 and 9 select the full date form, 23, 120, 121 and 140 the ISO form, and every
    // other style the default.
    DateStyle ds = style == 109 || style == 9 ? DateStyle::Full
                   : (style == 23 || style == 121 || style == 120 || style == 140) ? DateStyle::Iso
                                                                                    : DateStyle::Default;
    ConvError e;
    // Text to binary copies the bytes unchanged and never calls ConvertValue, so it cannot fail.
    if (IsCharType(in.Type) && IsBinaryType(to)) {
        out.SetBytes(to, in.Bytes);
        e = ConvError::None;
    } else {
        // A target precision of 0 is taken as 38.
        e = ConvertValue(in, TypeSpec{to, 0, prec ? prec : 38, scale}, out, ds);
    }
    // An overflow raises 247 and any other conversion error 249; both quote the input as text and
    // name the source and target types in upper case.
    if (e != ConvError::None) {
        std::string text = ValueToText(in);
        if (e == ConvError::Overflow)
            Fail(C, 247, 16, "Arithmetic overflow during implicit conversion of " + Upper(TypeName(in.Type)) + " value '" +
                                 text + "' to a " + Upper(TypeName(to)) + " field .");
        else
            Fail(C, 249, 16, "Syntax error during explicit conversion of " + Upper(TypeName(in.Type)) + " value '" + text +
                                 "' to a " + Upper(TypeName(to)) + " field.");
        return;
    }
    Result(C, out);
}

// An integer result that SQLite had to take to floating point overflowed 64 bits.
bool Overflowed(sqlite3_value* V) { return sqlite3_value_type(V) == SQLITE_FLOAT; }

// v / 10^digits rounded half away from zero; digits beyond 18 leave nothing
int64_t DivRound(int64_t v, int digits) {
    // Zero or negative digits leave v unchanged.
    if (digits <= 0) return v;
    if (digits > 18) return 0;
    int64_t d = static_cast<int64_t>(Pow10(digits));
    int64_t q = v / d, r = v % d;
    // |r| >= d - |r| is the half-way test |r| × 2 >= d without the doubling; e.g. v = -125, digits
    // = 1: d = 10, q = -12, r = -5, and 5 >= 5 moves q away from zero to -13.
    if ((r < 0 ? -r : r) >= d - (r < 0 ? -r : r)) q += v < 0 ? -1 : 1;
    return q;
}

// tx_rescale(scaled, digits): divides by 10^digits, rounding half away from zero
void FnRescale(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    // An argument SQLite already turned into a float means the integer arithmetic before it
    // spilled past 64 bits.
    if (Overflowed(A[0])) return Overflow(C);
    // E.g. tx_rescale(12345, 2): q = 123, r = 45, 45 < 55 so 123; tx_rescale(12350, 2) gives 124
    // because 50 >= 50.
    sqlite3_result_int64(C, DivRound(sqlite3_value_int64(A[0]), sqlite3_value_int(A[1])));
}

// V as a result that must fit 64, 32 or 16 bits, or 8 bits without a sign
// (tinyint) (3606)
void IntResult(sqlite3_context* C, int64_t V, int Bits) {
    // Only 32, 16 and 8 are checked; 64 or any other width passes every value. With 8, both 300
    // and -1 give 3606.
    if ((Bits == 32 && (V < INT32_MIN || V > INT32_MAX)) || (Bits == 16 && (V < INT16_MIN || V > INT16_MAX)) ||
        (Bits == 8 && (V < 0 || V > UINT8_MAX)))
        return Overflow(C);
    sqlite3_result_int64(C, V);
}

// tx_ichk(value, bits): an integer result that must fit its type (IntResult)
void FnIntCheck(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (Overflowed(A[0])) return Overflow(C);
    // An integer that SQLite already took to floating point fails before the width check, whatever
    // the width.
    IntResult(C, sqlite3_value_int64(A[0]), sqlite3_value_int(A[1]));
}

// tx_abs32(value), tx_abs16(value): the absolute value of an int or
// smallmoney, of a smallint, in its type (one argument, as abs has: a call
// nests in SQLite's parser as deep as abs)
template <int Bits>
void FnIntAbs(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    const int64_t v = sqlite3_value_int64(A[0]);
    // The absolute value can leave the type, e.g. tx_abs32(-2147483648) is 2147483648, above
    // INT32_MAX, so 3606.
    IntResult(C, v < 0 ? -v : v, Bits);
}

// tx_ichain(bits, a, op, b, op, c, ...): a chain of integer + - * from left to
// right, every step checked against 32 or 64 bits (3606); NULL when a part is
void FnIntChain(sqlite3_context* C, int N, sqlite3_value** A) {
    // Operands sit at odd positions 1, 3, 5 and so on; any NULL operand gives NULL before any
    // overflow check, so NULL wins over overflow. Operators are not tested here.
    for (int k = 1; k < N; k += 2)
        if (sqlite3_value_type(A[k]) == SQLITE_NULL) return sqlite3_result_null(C);
    // A width other than 32 checks only 64-bit overflow.
    const bool narrow = sqlite3_value_int(A[0]) == 32;
    auto fits = [&](int64_t v) { return !narrow || (v >= INT32_MIN && v <= INT32_MAX); };
    // With no first operand there is nothing to start from, and this answers 3606.
    if (N < 2 || Overflowed(A[1])) return Overflow(C);
    int64_t acc = sqlite3_value_int64(A[1]);
    if (!fits(acc)) return Overflow(C);
    // Steps read (operator, operand) pairs; a trailing operator with no operand after it is
    // ignored.
    for (int k = 2; k + 1 < N; k += 2) {
        if (Overflowed(A[k + 1])) return Overflow(C);
        const unsigned char* op = sqlite3_value_text(A[k]);
        int64_t v = sqlite3_value_int64(A[k + 1]), r = 0;
        // A NULL operator counts as overflow, and any operator that is neither '+' nor '-'
        // multiplies.
        bool over = !op ? true
                    : *op == '+' ? __builtin_add_overflow(acc, v, &r)
                    : *op == '-' ? __builtin_sub_overflow(acc, v, &r)
                                 : __builtin_mul_overflow(acc, v, &r);
        // Each step is checked, not only the end: tx_ichain(32, 2147483647, '+', 1, '-', 1) fails
        // at the first step although the final value would fit.
        if (over || !fits(r)) return Overflow(C);
        acc = r;
    }
    sqlite3_result_int64(C, acc);
}

// tx_fchk(value): a float result that must be finite (3606)
void FnFloatCheck(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    double v = sqlite3_value_double(A[0]);
    // Both infinity and NaN raise 3606.
    if (!std::isfinite(v)) return Overflow(C);
    sqlite3_result_double(C, v);
}

// datetime runs from 1 January 1753 to 31 December 9999
int64_t MinTicks() { return DateTimeToTicks(MakeDateTime(1753, 1, 1)); }
// The last tick of 31 December 9999: the start of that day plus one day's ticks less one.
int64_t MaxTicks() { return DateTimeToTicks(MakeDateTime(9999, 12, 31)) + TicksPerDay - 1; }

// Error 517, naming smalldatetime or datetime by Small.
void DateOverflow(sqlite3_context* C, bool Small = false) {
    Fail(C, 517, 16, std::string("Adding a value to a '") + (Small ? "smalldatetime" : "datetime") + "' field caused overflow.");
}

// smalldatetime runs from 1 January 1900 to 6 June 2079, 23:59
int64_t MaxSmallTicks() { return DateTimeToTicks(MakeDateTime(2079, 6, 6)) + TicksPerDay - 1; }

// tx_dtchk(ticks): a date computed by arithmetic that must stay a datetime (517)
void FnDateCheck(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    // A tick count that spilled into a float is out of range whatever its value.
    if (Overflowed(A[0])) return DateOverflow(C);
    int64_t t = sqlite3_value_int64(A[0]);
    // Only the full datetime range is enforced here, never the smalldatetime one.
    if (t < MinTicks() || t > MaxTicks()) return DateOverflow(C);
    sqlite3_result_int64(C, t);
}

// tx_xor(a, b): one function call, so that a chain of "^" grows linearly
void FnXor(sqlite3_context* C, int, sqlite3_value** A) {
    // NULL in either operand gives NULL; the xor works on the 64-bit values.
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    sqlite3_result_int64(C, sqlite3_value_int64(A[0]) ^ sqlite3_value_int64(A[1]));
}

} // namespace

// Division by zero is an error unless arithignore is on (then NULL).
bool ZeroDivisor(sqlite3_context* C) {
    // The option is read per call from the session, so changing it affects statements already
    // prepared.
    if (Sess(C).Options[static_cast<int>(Option::ArithIgnore)]) {
        sqlite3_result_null(C);
        return true;
    }
    Fail(C, 3607, 16, "Divide by zero occurred.");
    // Both branches have set the call's result, so the return is true either way and callers
    // simply return.
    return true;
}

namespace {

// tx_idiv(a, b, modulo): integer division (truncating) or remainder
void FnIntDiv(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    int64_t a = sqlite3_value_int64(A[0]), b = sqlite3_value_int64(A[1]);
    if (b == 0) {
        ZeroDivisor(C);
        return;
    }
    // A divisor of -1 is handled apart because INT64_MIN / -1 and INT64_MIN % -1 overflow in C++;
    // any value modulo -1 is 0, and negation fails only for INT64_MIN.
    if (b == -1) {
        if (sqlite3_value_int(A[2])) return sqlite3_result_int64(C, 0);
        if (a == INT64_MIN) return Overflow(C);
        return sqlite3_result_int64(C, -a);
    }
    // C++ truncates toward zero and the remainder takes the dividend's sign: -7 / 2 is -3 and -7 %
    // 2 is -1.
    sqlite3_result_int64(C, sqlite3_value_int(A[2]) ? a % b : a / b);
}

void FnFloatDiv(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    double b = sqlite3_value_double(A[1]);
    // Negative zero compares equal to 0 and also goes to ZeroDivisor.
    if (b == 0) {
        ZeroDivisor(C);
        return;
    }
    double r = sqlite3_value_double(A[0]) / b;
    // A finite quotient too large for a double, e.g. 1e308 / 1e-10, becomes infinity and raises
    // 3606.
    if (!std::isfinite(r)) return Overflow(C);
    sqlite3_result_double(C, r);
}

// N / D rounded half away from zero, as a 64-bit result or 3606.
void ResultRounded(sqlite3_context* C, Int128 N, Int128 D) {
    // Moving the sign onto N keeps D positive, so the half-way test below compares against a
    // positive divisor.
    if (D < 0) N = -N, D = -D;
    Int128 q = N / D, r = N % D;
    // E.g. N = -7, D = 2: q = -3, r = -1, and 1 × 2 >= 2 gives -4. The 128-bit type keeps |r| × 2
    // and the quotient from overflowing.
    if ((r < 0 ? -r : r) * 2 >= D) q += N < 0 ? -1 : 1;
    // The quotient can exceed 64 bits, e.g. INT64_MIN / -1 is 2^63 in 128 bits, which answers
    // 3606.
    if (q < INT64_MIN || q > INT64_MAX) return Overflow(C);
    sqlite3_result_int64(C, static_cast<int64_t>(q));
}

void FnDiv(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (Overflowed(A[0]) || Overflowed(A[1])) return Overflow(C);
    int64_t a = sqlite3_value_int64(A[0]), b = sqlite3_value_int64(A[1]);
    if (b == 0) {
        ZeroDivisor(C);
        return;
    }
    // Unlike tx_idiv, this rounds half away from zero: 7 / 2 gives 4 and -7 / 2 gives -4.
    ResultRounded(C, a, b);
}

// tx_smul(a, b, digits): a * b / 10^digits, rounded, of two scaled integers
void FnScaledMul(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (Overflowed(A[0]) || Overflowed(A[1])) return Overflow(C);
    // The product is formed in 128 bits; e.g. 15000 × 20000 at digits 4 (1.5 × 2.0 in money) is
    // 300000000 / 10^4 = 30000, which is 3.0000.
    ResultRounded(C, static_cast<Int128>(sqlite3_value_int64(A[0])) * sqlite3_value_int64(A[1]),
                  Pow10(sqlite3_value_int(A[2])));
}

// tx_sdiv(a, scale a, b, scale b): a / b at scale 4 (money), rounded
void FnScaledDiv(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[2]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (Overflowed(A[0]) || Overflowed(A[2])) return Overflow(C);
    const int64_t b = sqlite3_value_int64(A[2]);
    if (b == 0) {
        ZeroDivisor(C);
        return;
    }
    // the scales are 0 or 4: the dividend is multiplied by at most 10^8, well inside 128 bits
    const int shift = 4 + sqlite3_value_int(A[3]) - sqlite3_value_int(A[1]);
    ResultRounded(C, static_cast<Int128>(sqlite3_value_int64(A[0])) * Pow10(shift), b);
}

// tx_round_scaled(scaled, scale, digits)
void FnRoundScaled(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (Overflowed(A[0])) return Overflow(C);
    int64_t v = sqlite3_value_int64(A[0]);
    int64_t scale = sqlite3_value_int(A[1]), digits = sqlite3_value_int64(A[2]);
    // Keeping as many decimals as the scale holds, or more, leaves nothing to round.
    if (digits >= scale) return sqlite3_result_int64(C, v);
    // a precision far to the left rounds everything away
    if (digits < scale - 18) return sqlite3_result_int64(C, 0);
    // E.g. v = 123456 at scale 4 (12.3456) and digits 2: d = 100, DivRound gives 1235 because 56
    // >= 44, and 1235 × 100 = 123500 is 12.3500.
    int64_t d = static_cast<int64_t>(Pow10(static_cast<int>(scale - digits)));
    int64_t q = DivRound(v, static_cast<int>(scale - digits)), out = 0;
    // Multiplying back can pass 64 bits when the rounding went away from zero near the ends of the
    // range, which answers 3606.
    if (__builtin_mul_overflow(q, d, &out)) return Overflow(C);
    sqlite3_result_int64(C, out);
}

// tx_round_real(x, digits): round half away from zero at a power of ten, which
// may lie left of the point (a negative count)
void FnRoundReal(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    double x = sqlite3_value_double(A[0]);
    // A NULL digit count rounds to a whole number.
    int64_t n = sqlite3_value_type(A[1]) == SQLITE_NULL ? 0 : sqlite3_value_int64(A[1]);
    // Above 308 digits no double has digits left to round, and infinity and NaN pass through
    // unchanged.
    if (n > 308 || !std::isfinite(x)) return sqlite3_result_double(C, x);
    // Below -308 the power of ten exceeds every finite double, so the value rounds to zero.
    if (n < -308) return sqlite3_result_double(C, 0.0);
    double p = std::pow(10.0, static_cast<double>(n > 0 ? n : -n));
    // std::round goes half away from zero; for x = 1.25 and n = 1 it gives round(12.5) / 10 = 1.3,
    // and for x = 1234.5 and n = -2 it gives round(12.345) × 100 = 1200.
    double r = n >= 0 ? std::round(x * p) / p : std::round(x / p) * p;
    if (!std::isfinite(r)) r = x;   // x * p overflowed: x has no digits there to round
    sqlite3_result_double(C, r);
}

// tx_range(value, type): an integer that must fit the column's type
void FnRange(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    int64_t v = sqlite3_value_int64(A[0]);
    DataType t = static_cast<DataType>(sqlite3_value_int(A[1]));
    // Any type not named below gets the int range.
    int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (t == DataType::BigInt) lo = INT64_MIN, hi = INT64_MAX;
    if (t == DataType::TinyInt) lo = 0, hi = 255;
    else if (t == DataType::SmallInt) lo = -32768, hi = 32767;
    else if (t == DataType::Bit) {
        // bit never overflows: any non-zero value stores as 1.
        sqlite3_result_int64(C, v != 0);
        return;
    }
    // When the value reached SQLite as a float its int64 read is not trusted, so the double itself
    // must lie strictly inside lo - 1 and hi + 1 and within the int64 range. A fraction such as
    // 255.7 for tinyint passes this check and goes on as its truncated int64.
    if (sqlite3_value_type(A[0]) == SQLITE_FLOAT) {
        // 2^63 as a double: the first value past a bigint
        double d = sqlite3_value_double(A[0]);
        if (!(d > static_cast<double>(lo) - 1 && d < static_cast<double>(hi) + 1 && d < 9223372036854775808.0 &&
              d >= -9223372036854775808.0))
            return Fail(C, 220, 16, std::string("Arithmetic overflow error for type ") + TypeName(t) + ", value = " +
                                        ValueToText([&] { Value x; x.Type = DataType::Float; x.IsNull = false; x.Float = d; return x; }()) + ".");
    }
    // E.g. 256 for tinyint raises 220 with "value = 256."; the float branch prints the double's
    // own text instead.
    if (v < lo || v > hi)
        return Fail(C, 220, 16, std::string("Arithmetic overflow error for type ") + TypeName(t) + ", value = " +
                                    std::to_string(v) + ".");
    sqlite3_result_int64(C, v);
}

// tx_concat(a, b, ...): NULL only when every part is NULL
void FnConcat(sqlite3_context* C, int N, sqlite3_value** A) {
    // A single blob argument makes the whole result a blob, and the text arguments are then
    // appended as raw bytes.
    bool allNull = true, blob = false;
    for (int i = 0; i < N; ++i) {
        allNull = allNull && sqlite3_value_type(A[i]) == SQLITE_NULL;
        blob = blob || sqlite3_value_type(A[i]) == SQLITE_BLOB;
    }
    // A NULL part is skipped as if empty: tx_concat(NULL, 'a', NULL) is 'a', and only all NULLs
    // give NULL.
    if (allNull) return sqlite3_result_null(C);
    std::string r;
    for (int i = 0; i < N; ++i) {
        if (sqlite3_value_type(A[i]) == SQLITE_NULL) continue;
        // The byte count is read after the blob or text call, so it measures the value in the form
        // just fetched.
        const void* p = blob ? sqlite3_value_blob(A[i]) : static_cast<const void*>(sqlite3_value_text(A[i]));
        r.append(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(A[i])));
    }
    if (blob) sqlite3_result_blob(C, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
    else sqlite3_result_text(C, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

// The current time as ticks; it is registered without the deterministic flag, so SQLite does not
// treat calls as constant.
void FnGetDate(sqlite3_context* C, int, sqlite3_value**) { sqlite3_result_int64(C, DateTimeToTicks(Now())); }

// tx_padbin(value, length): a binary(n) column's value, shorter ones padded with
// zeros, so that it is stored as it reads back and compares
void FnPadBinary(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    const int Len = sqlite3_value_int(A[1]);
    const void* P = sqlite3_value_blob(A[0]);
    const int N = sqlite3_value_bytes(A[0]);
    // A value at least Len bytes long, or any value when Len is 0 or negative, is returned as it
    // is, never cut.
    if (N >= Len) return sqlite3_result_blob(C, P, N, SQLITE_TRANSIENT);
    // E.g. x'ABCD' at length 4 becomes x'ABCD0000': Len zero bytes with the value copied over the
    // front.
    std::string B(static_cast<size_t>(Len), '\0');
    if (N > 0) std::memcpy(B.data(), P, static_cast<size_t>(N));
    sqlite3_result_blob(C, B.data(), Len, SQLITE_TRANSIENT);
}

void FnDataLength(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    if (sqlite3_value_type(A[0]) == SQLITE_BLOB) return sqlite3_result_int(C, sqlite3_value_bytes(A[0]));
    // Fetching the text first converts a number to its text, so the byte count below is that
    // text's length, e.g. 3 for the integer 123.
    sqlite3_value_text(A[0]);
    sqlite3_result_int(C, sqlite3_value_bytes(A[0]));
}

// The text of an argument, its bytes as they are (NUL included).
std::string_view TextArg(sqlite3_value* V) {
    // The view points into SQLite's buffer for V and is valid only until that argument is
    // converted again or the call returns; a NULL text gives an empty view.
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(V));
    return t ? std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(V))) : std::string_view();
}

// ---- Work that grows with its arguments ---------------------------------------------

// The session's stop, looked at by a long piece of work of one function call
// (the storage looks only between calls): an attention, or the client's
// time-out through its Watch.
struct StopRequested {};

// Called by WorkMeter with the session as P; RunWatch takes its turn before the flag is read, so
// whatever it sets is seen in this same check.
void CheckStop(void* P) {
    SessionImpl& s = *static_cast<SessionImpl*>(P);
    s.RunWatch();
    // The throw unwinds through the function's loop up to Metered, which turns it into the call's
    // interrupt result.
    if (s.Interrupted.load()) throw StopRequested{};
}

// How often CheckStop runs depends on WorkMeter and the ticks the body reports.
WorkMeter StopMeter(sqlite3_context* C) { return WorkMeter(CheckStop, &Sess(C)); }

// The statement ends as at any attention: the flag stays set for the runner,
// which ends the command with the attention's done.
void Stopped(sqlite3_context* C) { sqlite3_result_error_code(C, SQLITE_INTERRUPT); }

// Runs Body, whose work is counted on a meter of the session's stop.
template <class F>
void Metered(sqlite3_context* C, F Body) {
    // Both exceptions are caught here, so neither unwinds through SQLite's C frames; any other
    // exception is not caught.
    try {
        WorkMeter meter = StopMeter(C);
        Body(meter);
    } catch (const StopRequested&) {
        // This sets SQLITE_INTERRUPT while leaving Interrupted set.
        Stopped(C);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(C);
    }
}

// Where Needle first stands in Hay from byte From on (npos when nowhere),
// looked for a stretch of start positions at a time so that the meter sees
// the work (positions tried × needle length) as it goes.
size_t MeteredFind(std::string_view Hay, std::string_view Needle, size_t From, WorkMeter& Meter) {
    const size_t m = Needle.size();
    // An empty needle is found at From itself when From is within Hay, e.g. at 0 for any Hay.
    if (m == 0) return From <= Hay.size() ? From : std::string_view::npos;
    if (Hay.size() < m) return std::string_view::npos;
    const size_t lastStart = Hay.size() - m;
    // Each round tries about Interval / m start positions, so each tick reports roughly Interval
    // byte comparisons; a needle longer than Interval still advances one start per round.
    const size_t stretch = std::max<size_t>(1, static_cast<size_t>(WorkMeter::Interval) / m);
    for (size_t at = From; at <= lastStart; at += stretch) {
        const size_t starts = std::min(stretch, lastStart - at + 1);
        // Cutting Hay so that its last start is at + starts - 1 confines find to this round's
        // starts: Hay of 10 bytes, m = 3, at = 0, starts = 4 searches the first 6 bytes, starts 0
        // to 3.
        const size_t found = Hay.substr(0, at + starts + m - 1).find(Needle, at);
        // The round is charged even when it found the needle.
        Meter.Tick(static_cast<int64_t>(starts * m));
        if (found != std::string_view::npos) return found;
    }
    return std::string_view::npos;
}

// The pattern is usually a constant: compiled once per statement, kept as the
// argument's auxiliary data (with the escape it was compiled for).
struct CompiledLike {
    LikePattern Pattern;
    // The escape character as an int, -1 for none; a different escape on a later row forces
    // recompiling.
    int Escape;
};

void FnLike(sqlite3_context* C, int N, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    // No escape, a NULL one, or an empty one gives -1; otherwise only the first byte of the escape
    // text counts.
    int esc = -1;
    if (N > 2 && sqlite3_value_type(A[2]) != SQLITE_NULL) {
        const unsigned char* e = sqlite3_value_text(A[2]);
        if (e && *e) esc = *e;
    }
    Metered(C, [&](WorkMeter& Meter) {
        // Slot 1 is the pattern argument; SQLite keeps the data across rows while that argument
        // stays the same constant, and drops it otherwise.
        auto* like = static_cast<CompiledLike*>(sqlite3_get_auxdata(C, 1));
        if (!like || like->Escape != esc) {
            // Compiling runs inside Metered, so a bad_alloc from LikePattern becomes SQLite's
            // out-of-memory result.
            sqlite3_set_auxdata(C, 1, new CompiledLike{LikePattern(TextArg(A[1]), esc), esc},
                                [](void* X) { delete static_cast<CompiledLike*>(X); });
            // SQLite frees it at once when it cannot keep it
            like = static_cast<CompiledLike*>(sqlite3_get_auxdata(C, 1));
            if (!like) return sqlite3_result_error_nomem(C);
        }
        // The meter is passed into matching, so a slow pattern can be stopped partway.
        sqlite3_result_int(C, like->Pattern.Matches(TextArg(A[0]), &Meter) ? 1 : 0);
    });
}

void FnPatIndex(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    // Both texts and the meter go to PatIndex, which computes the position.
    Metered(C, [&](WorkMeter& Meter) { sqlite3_result_int(C, PatIndex(TextArg(A[0]), TextArg(A[1]), &Meter)); });
}

// tx_charindex(value, part): where part first stands in value, from 1; 0
// when nowhere, 1 for an empty part. Text counts characters and matches
// only where one begins (UTF-8 continuation bytes are no start), binary
// (both binary) counts bytes.
void FnCharIndex(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL || sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    // Text unless both arguments are blobs; one blob with one text compares as text.
    const bool text = sqlite3_value_type(A[0]) != SQLITE_BLOB || sqlite3_value_type(A[1]) != SQLITE_BLOB;
    auto bytes = [&](sqlite3_value* V) {
        if (text) return TextArg(V);
        const void* b = sqlite3_value_blob(V);
        // A zero-length blob can have a null pointer, read here as an empty view.
        return std::string_view(static_cast<const char*>(b), b ? static_cast<size_t>(sqlite3_value_bytes(V)) : 0);
    };
    const std::string_view hay = bytes(A[0]), needle = bytes(A[1]);
    Metered(C, [&](WorkMeter& Meter) {
        // A byte of the form 10xxxxxx continues a UTF-8 character and is no start; in binary mode
        // every byte is a start.
        auto starts = [&](size_t At) { return !text || (static_cast<unsigned char>(hay[At]) & 0xC0) != 0x80; };
        size_t at = 0;
        for (;;) {
            at = MeteredFind(hay, needle, at, Meter);
            if (at == std::string_view::npos) return sqlite3_result_int(C, 0);
            // A match at a continuation byte is rejected and the search resumes one byte later; an
            // empty needle stops at position 0 and answers 1.
            if (needle.empty() || at >= hay.size() || starts(at)) break;
            ++at;
        }
        int64_t n = 1;
        // The 1-based position is one plus the character starts before the match: in "héllo" (é
        // being two bytes), "l" is found at byte 3, bytes 0 to 2 hold two starts, so 3.
        for (size_t k = 0; k < at; ++k) n += starts(k) ? 1 : 0;
        Meter.Tick(static_cast<int64_t>(at));
        sqlite3_result_int64(C, n);
    });
}

// tx_replace(value, part, by): every part in value, from the left and not
// overlapping, replaced by by; an empty part replaces nothing; NULL when any
// argument is NULL.
void FnReplace(sqlite3_context* C, int, sqlite3_value** A) {
    for (int k = 0; k < 3; ++k)
        if (sqlite3_value_type(A[k]) == SQLITE_NULL) return sqlite3_result_null(C);
    const std::string_view value = TextArg(A[0]), part = TextArg(A[1]), by = TextArg(A[2]);
    // An empty part returns the value unchanged, without the meter.
    if (part.empty()) return sqlite3_result_text(C, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    Metered(C, [&](WorkMeter& Meter) {
        std::string r;
        size_t from = 0;
        for (;;) {
            const size_t at = MeteredFind(value, part, from, Meter);
            if (at == std::string_view::npos) break;
            r.append(value.substr(from, at - from)).append(by);
            Meter.Tick(static_cast<int64_t>(at - from + by.size()));
            // Searching resumes past the whole part, so matches never overlap: replacing 'aa' by
            // 'b' in 'aaa' gives 'ba'.
            from = at + part.size();
        }
        r.append(value.substr(from));
        // A limit of -1 only queries the connection's current maximum length; a longer result
        // fails with SQLite's too-big error.
        if (r.size() > static_cast<size_t>(sqlite3_limit(sqlite3_context_db_handle(C), SQLITE_LIMIT_LENGTH, -1)))
            return sqlite3_result_error_toobig(C);
        sqlite3_result_text(C, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
    });
}

// Copies the argument's text; a NULL text gives an empty string.
std::string Arg(sqlite3_value* V) {
    const unsigned char* t = sqlite3_value_text(V);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(V))) : std::string();
}

void FnReverse(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    std::string s = Arg(A[0]);
    // The bytes are reversed one by one.
    std::string r(s.rbegin(), s.rend());
    sqlite3_result_text(C, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void FnRight(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    std::string s = Arg(A[0]);
    int64_t n = sqlite3_value_int64(A[1]);
    // A negative count gives NULL; a NULL count reads as 0 and gives empty text.
    if (n < 0) return sqlite3_result_null(C);
    // Counts bytes, and a count at least the length returns the whole value: tx_right('abcde', 2)
    // is 'de'.
    if (static_cast<size_t>(n) < s.size()) s = s.substr(s.size() - static_cast<size_t>(n));
    sqlite3_result_text(C, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnReplicate(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    const std::string_view s = TextArg(A[0]);
    const int64_t n = sqlite3_value_int64(A[1]);
    Metered(C, [&](WorkMeter& Meter) {
        std::string r;
        // an empty text repeated any number of times is empty: no loop of n steps
        for (int64_t i = 0; i < n && !s.empty() && r.size() < 16384; ++i) {
            r += s;
            Meter.Tick(static_cast<int64_t>(s.size()));
        }
        sqlite3_result_text(C, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
    });
}

void FnStr(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    double v = sqlite3_value_double(A[0]);
    int len = sqlite3_value_int(A[1]), dec = sqlite3_value_int(A[2]);
    // A length outside 1 to 255 becomes 10, and decimals outside 0 to 16 become 0.
    if (len < 1 || len > 255) len = 10;
    if (dec < 0 || dec > 16) dec = 0;
    char buf[512];
    std::snprintf(buf, sizeof buf, "%*.*f", len, dec, v);
    std::string s = buf;
    // A number that needs more than len characters comes back as len asterisks, e.g. 123456789012
    // in width 10 is "**********".
    if (static_cast<int>(s.size()) > len) s = std::string(static_cast<size_t>(len), '*');
    sqlite3_result_text(C, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnAscii(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    std::string s = Arg(A[0]);
    // Returns the first byte as 0 to 255, and NULL for empty text.
    if (s.empty()) return sqlite3_result_null(C);
    sqlite3_result_int(C, static_cast<unsigned char>(s[0]));
}

void FnChar(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    int v = sqlite3_value_int(A[0]);
    // Codes outside 0 to 255 give NULL; any other code gives one byte of text.
    if (v < 0 || v > 255) return sqlite3_result_null(C);
    char c = static_cast<char>(v);
    sqlite3_result_text(C, &c, 1, SQLITE_TRANSIENT);
}

void FnFloor(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    // The result is always a double, even for an integer argument.
    sqlite3_result_double(C, std::floor(sqlite3_value_double(A[0])));
}

void FnCeiling(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    sqlite3_result_double(C, std::ceil(sqlite3_value_double(A[0])));
}

void FnMath(sqlite3_context* C, int N, sqlite3_value** A) {
    // The first argument names the function and only the others are tested for NULL; a name not
    // listed leaves r at 0.
    std::string f = Arg(A[0]);
    for (int i = 1; i < N; ++i)
        if (sqlite3_value_type(A[i]) == SQLITE_NULL) return sqlite3_result_null(C);
    double x = N > 1 ? sqlite3_value_double(A[1]) : 0, y = N > 2 ? sqlite3_value_double(A[2]) : 0;
    double r = 0;
    if (f == "power") r = std::pow(x, y);
    else if (f == "sqrt") r = std::sqrt(x);
    else if (f == "exp") r = std::exp(x);
    else if (f == "log") r = std::log(x);
    else if (f == "log10") r = std::log10(x);
    else if (f == "sin") r = std::sin(x);
    else if (f == "cos") r = std::cos(x);
    else if (f == "tan") r = std::tan(x);
    else if (f == "pi") r = 3.14159265358979323846;
    else if (f == "rand") r = static_cast<double>(std::rand()) / RAND_MAX;
    // Infinity from finite inputs is overflow, e.g. exp(1000), and so is log(0), whose minus
    // infinity also lands here with 3606.
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) return Overflow(C);
    // NaN, such as sqrt(-1), or a non-finite input raises 3622 at severity 10.
    if (!std::isfinite(r)) return Fail(C, 3622, 10, "Domain error occurred.");
    sqlite3_result_double(C, r);
}

// names like "db.owner.name", "db..name" or "name": the database and the object
void SplitObjectName(const std::string& Full, const std::string& CurDb, std::string& Db, std::string& Name) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = Full.find('.', start);
        // Splits at every dot and keeps empty parts, so "db..name" gives "db", "" and "name".
        parts.push_back(Full.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    Name = parts.back();
    // The database is the third part from the end when there is one and it is not empty;
    // "owner.name", "name" and "..name" fall back to CurDb, and "srv.db.o.n" gives "db".
    Db = parts.size() >= 3 && !parts[parts.size() - 3].empty() ? parts[parts.size() - 3] : CurDb;
}

// A catalog function's look-up: a database that is not there answers NULL
// (SchemaOf raises); a failed read of the catalogs fails the statement.
template <class SchemaOf, class Look>
void CatalogLookup(sqlite3_context* C, SchemaOf Schema, Look Body) {
    // The two try blocks differ on purpose: a schema that cannot be resolved gives NULL, while a
    // failure inside Body fails the statement with the error's own number, severity and text.
    std::string schema;
    try {
        schema = Schema();
    } catch (const SqlError&) {
        return sqlite3_result_null(C);
    }
    try {
        Body(schema);
    } catch (const SqlError& e) {
        Fail(C, e.Msg.Number, e.Msg.Severity, e.Msg.Text);
    }
}

void ResultText(sqlite3_context* C, const std::string& Text) {
    sqlite3_result_text(C, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
}

void FnObjectId(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    SessionImpl& s = Sess(C);
    std::string db, name;
    SplitObjectName(Arg(A[0]), Arg(A[1]), db, name);
    // A name starting with '#' is looked up in the temp schema whatever database the name gave; a
    // missing object (id 0) gives NULL.
    CatalogLookup(
        C, [&] { return !name.empty() && name[0] == '#' ? std::string("temp") : s.SchemaFor(db); },
        [&](const std::string& schema) {
            int64_t id = ObjectId(s.Db, schema, name);
            if (id == 0) return sqlite3_result_null(C);
            sqlite3_result_int64(C, id);
        });
}

void FnObjectName(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[0]) == SQLITE_NULL) return sqlite3_result_null(C);
    SessionImpl& s = Sess(C);
    CatalogLookup(
        C, [&] { return s.SchemaFor(Arg(A[1])); },
        [&](const std::string& schema) {
            // The second argument names the database whose schema is searched; an empty name means
            // no such object and gives NULL.
            std::string n = ObjectName(s.Db, schema, sqlite3_value_int64(A[0]));
            if (n.empty()) return sqlite3_result_null(C);
            ResultText(C, n);
        });
}

void FnIndexCol(sqlite3_context* C, int, sqlite3_value** A) {
    SessionImpl& s = Sess(C);
    std::string db, name;
    SplitObjectName(Arg(A[0]), Arg(A[3]), db, name);
    CatalogLookup(
        C, [&] { return !name.empty() && name[0] == '#' ? std::string("temp") : s.SchemaFor(db); },
        [&](const std::string& schema) {
            // A[3] is the current database that SplitObjectName falls back to; A[1] and A[2] pass
            // straight to IndexCol.
            std::string col = IndexCol(s.Db, schema, name, sqlite3_value_int(A[1]), sqlite3_value_int(A[2]));
            if (col.empty()) return sqlite3_result_null(C);
            ResultText(C, col);
        });
}

void FnColName(sqlite3_context* C, int, sqlite3_value** A) {
    SessionImpl& s = Sess(C);
    CatalogLookup(
        C, [&] { return s.SchemaFor(Arg(A[2])); },
        [&](const std::string& schema) {
            // The schema name is quoted into the statement, and the id and column id are bound as
            // parameters; only rows with number 0 match, and the first row answers.
            SqlStmt st(s.Db, "SELECT name FROM " + QuoteName(schema) + ".syscolumns WHERE id = ? AND colid = ? AND number = 0");
            st.Int(1, sqlite3_value_int64(A[0])).Int(2, sqlite3_value_int64(A[1]));
            if (!st.Step()) return sqlite3_result_null(C);
            ResultText(C, st.ColText(0));
        });
}

// db_name and db_id: the one column of a master.sysdatabases row, or NULL.
template <class Binder>
void SysDatabasesLookup(sqlite3_context* C, const char* Sql, Binder Bind) {
    SessionImpl& s = Sess(C);
    CatalogLookup(
        C, [] { return std::string("master"); },
        [&](const std::string&) {
            SqlStmt st(s.Db, Sql);
            Bind(st);
            if (!st.Step()) return sqlite3_result_null(C);
            // The column value is copied into the result with its SQLite type (text for name,
            // integer for dbid) before the statement is destroyed.
            sqlite3_result_value(C, sqlite3_column_value(st.P, 0));
        });
}

void FnDbName(sqlite3_context* C, int, sqlite3_value** A) {
    SysDatabasesLookup(C, "SELECT name FROM master.sysdatabases WHERE dbid = ?",
                       [&](SqlStmt& St) { St.Int(1, sqlite3_value_int64(A[0])); });
}

void FnDbId(sqlite3_context* C, int, sqlite3_value** A) {
    SysDatabasesLookup(C, "SELECT dbid FROM master.sysdatabases WHERE name = ?",
                       [&](SqlStmt& St) { St.Text(1, Arg(A[0])); });
}

// Returns -1 for an unknown part, which each caller turns into error 155.
int DatePart(const std::string& part, DateTime d) {
    int y, m, dd, h, mi, s, ms;
    SplitDateTime(d, y, m, dd, h, mi, s, ms);
    if (part == "yy") return y;
    if (part == "qq") return (m - 1) / 3 + 1;
    if (part == "mm") return m;
    if (part == "dd") return dd;
    // Day of the year, 1 for 1 January.
    if (part == "dy") return d.Days - MakeDateTime(y, 1, 1).Days + 1;
    // The double modulo keeps negative day counts in 0 to 6; e.g. Days 0 gives 2, Monday.
    if (part == "dw") return ((d.Days + 1) % 7 + 7) % 7 + 1;   // 1 Jan 1900 was a Monday; Sunday is 1
    // Adds Jan 1's weekday offset (0 for Sunday) to the day index, so weeks break on Sundays: with
    // Jan 1 a Monday, Jan 6 is (5 + 1) / 7 + 1 = 1 and Jan 7 is 2.
    if (part == "wk") return (d.Days - MakeDateTime(y, 1, 1).Days + ((MakeDateTime(y, 1, 1).Days + 1) % 7 + 7) % 7) / 7 + 1;
    if (part == "hh") return h;
    if (part == "mi") return mi;
    if (part == "ss") return s;
    if (part == "ms") return ms;
    return -1;
}

void FnDatePart(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    int v = DatePart(Arg(A[0]), TicksToDateTime(sqlite3_value_int64(A[1])));
    // An unknown part, including a NULL part read as empty text, raises 155 at severity 15.
    if (v < 0) return Fail(C, 155, 15, "'" + Arg(A[0]) + "' is not a recognized datepart option.");
    sqlite3_result_int(C, v);
}

void FnDateName(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[1]) == SQLITE_NULL) return sqlite3_result_null(C);
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    static const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    std::string part = Arg(A[0]);
    DateTime d = TicksToDateTime(sqlite3_value_int64(A[1]));
    std::string r;
    // Month and weekday come as English names indexed from DatePart's 1-based values; every other
    // part is its number as decimal text.
    if (part == "mm") r = months[DatePart("mm", d) - 1];
    else if (part == "dw") r = days[DatePart("dw", d) - 1];
    else {
        int v = DatePart(part, d);
        if (v < 0) return Fail(C, 155, 15, "'" + part + "' is not a recognized datepart option.");
        r = std::to_string(v);
    }
    sqlite3_result_text(C, r.data(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
}

void FnDateAdd(sqlite3_context* C, int N, sqlite3_value** A) {
    if (sqlite3_value_type(A[1]) == SQLITE_NULL || sqlite3_value_type(A[2]) == SQLITE_NULL) return sqlite3_result_null(C);
    std::string part = Arg(A[0]);
    int64_t n = sqlite3_value_int64(A[1]);
    int64_t t = sqlite3_value_int64(A[2]);
    // A non-zero fourth argument selects the smalldatetime range, starting at tick 0.
    const bool small = N > 3 && sqlite3_value_int(A[3]) != 0;
    const int64_t lo = small ? 0 : MinTicks(), hi = small ? MaxSmallTicks() : MaxTicks();
    // A start outside its type's range raises 517 before any arithmetic.
    if (t < lo || t > hi) return DateOverflow(C, small);
    if (part == "yy" || part == "qq" || part == "mm") {
        DateTime d = TicksToDateTime(t);
        int y, m, dd, h, mi, s, ms;
        SplitDateTime(d, y, m, dd, h, mi, s, ms);
        int64_t months = 0, total = 0;
        // Years, quarters and months all become a count of months, y × 12 + (m - 1), kept between
        // January 1753 and December 9999.
        if (__builtin_mul_overflow(n, part == "yy" ? 12 : part == "qq" ? 3 : 1, &months) ||
            __builtin_add_overflow(y * 12LL + (m - 1), months, &total) || total < 1753 * 12LL || total > 9999 * 12LL + 11)
            return DateOverflow(C, small);
        y = static_cast<int>(total / 12);
        m = static_cast<int>(total % 12) + 1;
        static const int dim[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The day is clamped to the target month's length with the Gregorian leap rule: 31 January
        // 2024 plus one month gives 29 February 2024.
        int maxd = dim[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
        if (dd > maxd) dd = maxd;
        DateTime r = MakeDateTime(y, m, dd);
        // The time of day is carried over unchanged.
        r.Ticks = d.Ticks;
        int64_t out = DateTimeToTicks(r);
        // The smalldatetime bound is applied here, on the finished date.
        if (out < lo || out > hi) return DateOverflow(C, small);
        return sqlite3_result_int64(C, out);
    }
    // Units are in ticks at 300 per second; dy and dw add days like dd, and an unknown part gets
    // 0.
    int64_t unit = part == "dd" || part == "dy" || part == "dw" ? TicksPerDay
                   : part == "wk"                               ? 7LL * TicksPerDay
                   : part == "hh"                               ? 3600LL * 300
                   : part == "mi"                               ? 60LL * 300
                   : part == "ss"                               ? 300
                                                                : 0;
    int64_t delta = 0, out = 0;
    if (part == "ms") {
        // milliseconds to 1/300 s ticks, rounded; n * 3 cannot overflow past the range check
        if (n > 1000LL * 86400 * 366 * 10000 || n < -1000LL * 86400 * 366 * 10000) return DateOverflow(C, small);
        // Milliseconds become ticks as n × 3 / 10, rounded half away from zero: 1 ms gives 0, 2
        // gives 1, 5 gives 2.
        delta = (n * 3 + (n >= 0 ? 5 : -5)) / 10;
    } else {
        if (unit == 0) return Fail(C, 155, 15, "'" + part + "' is not a recognized dateadd option.");
        if (__builtin_mul_overflow(n, unit, &delta)) return DateOverflow(C, small);
    }
    // The sum must neither overflow nor leave the type's range.
    if (__builtin_add_overflow(t, delta, &out) || out < lo || out > hi) return DateOverflow(C, small);
    sqlite3_result_int64(C, out);
}

void FnDateDiff(sqlite3_context* C, int, sqlite3_value** A) {
    if (sqlite3_value_type(A[1]) == SQLITE_NULL || sqlite3_value_type(A[2]) == SQLITE_NULL) return sqlite3_result_null(C);
    std::string part = Arg(A[0]);
    DateTime a = TicksToDateTime(sqlite3_value_int64(A[1])), b = TicksToDateTime(sqlite3_value_int64(A[2]));
    int64_t r = 0;
    // Differences count boundaries crossed, not whole units elapsed: 31 December 2023 to 1 January
    // 2024 is 1 year.
    if (part == "yy") r = DatePart("yy", b) - DatePart("yy", a);
    else if (part == "qq") r = (DatePart("yy", b) * 4 + DatePart("qq", b)) - (DatePart("yy", a) * 4 + DatePart("qq", a));
    else if (part == "mm") r = (DatePart("yy", b) * 12 + DatePart("mm", b)) - (DatePart("yy", a) * 12 + DatePart("mm", a));
    else if (part == "dd" || part == "dy" || part == "dw") r = b.Days - a.Days;
    else if (part == "wk") r = (b.Days + 1) / 7 - (a.Days + 1) / 7;
    else {
        int64_t ta = DateTimeToTicks(a) , tb = DateTimeToTicks(b);
        // Ticks are divided down to whole hours, minutes or seconds before subtracting, so
        // boundaries count here too.
        if (part == "hh") r = tb / (3600 * 300) - ta / (3600 * 300);
        else if (part == "mi") r = tb / (60 * 300) - ta / (60 * 300);
        else if (part == "ss") r = tb / 300 - ta / 300;
        else if (part == "ms") r = (tb - ta) * 10 / 3;
        else return Fail(C, 155, 15, "'" + part + "' is not a recognized datediff option.");
    }
    sqlite3_result_int64(C, r);
}

} // namespace

void RegisterFunctions(SessionImpl& S) {
    struct F {
        const char* Name;
        // -1 accepts any number of arguments; tx_like and tx_dateadd are each listed twice, once
        // for each arity, and SQLite picks the entry by argument count.
        int Args;
        void (*Fn)(sqlite3_context*, int, sqlite3_value**);
        // False leaves SQLITE_DETERMINISTIC off, so SQLite evaluates each such call instead of
        // treating its result as fixed.
        bool Deterministic;
    };
    static const F fns[] = {
        {"tx_conv", 7, FnConv, true},         {"tx_rescale", 2, FnRescale, true},
        {"tx_div", 2, FnDiv, false},        {"tx_idiv", 3, FnIntDiv, false},
        {"tx_fdiv", 2, FnFloatDiv, false},   {"tx_smul", 3, FnScaledMul, true},
        {"tx_sdiv", 4, FnScaledDiv, false},   {"tx_range", 2, FnRange, true},
        {"tx_concat", -1, FnConcat, true},         {"tx_ichk", 2, FnIntCheck, true},
        {"tx_abs32", 1, FnIntAbs<32>, true},         {"tx_abs16", 1, FnIntAbs<16>, true},
        {"tx_fchk", 1, FnFloatCheck, true},         {"tx_ichain", -1, FnIntChain, true},         {"tx_dtchk", 1, FnDateCheck, true},
        {"tx_xor", 2, FnXor, true},                 {"tx_round_real", 2, FnRoundReal, true},
        {"tx_round_scaled", 3, FnRoundScaled, true}, {"tx_getdate", 0, FnGetDate, false},
        {"tx_datalength", 1, FnDataLength, true},    {"tx_like", 2, FnLike, true},
        {"tx_padbin", 2, FnPadBinary, true},
        {"tx_like", 3, FnLike, true},         {"tx_patindex", 2, FnPatIndex, true},
        {"tx_charindex", 2, FnCharIndex, true}, {"tx_replace", 3, FnReplace, true},
        {"tx_reverse", 1, FnReverse, true},   {"tx_right", 2, FnRight, true},
        {"tx_replicate", 2, FnReplicate, true}, {"tx_str", 3, FnStr, true},
        {"tx_ascii", 1, FnAscii, true},       {"tx_char", 1, FnChar, true},
        {"tx_floor", 1, FnFloor, true},       {"tx_ceiling", 1, FnCeiling, true},
        {"tx_math", -1, FnMath, false},       {"tx_object_id", 2, FnObjectId, false},
        {"tx_object_name", 2, FnObjectName, false}, {"tx_index_col", 4, FnIndexCol, false},
        {"tx_col_name", 3, FnColName, false}, {"tx_db_name", 1, FnDbName, false},
        {"tx_db_id", 1, FnDbId, false},       {"tx_datepart", 2, FnDatePart, true},
        {"tx_datename", 2, FnDateName, true}, {"tx_dateadd", 3, FnDateAdd, true},
        {"tx_dateadd", 4, FnDateAdd, true},
        {"tx_datediff", 3, FnDateDiff, true},
    };
    // Each function gets the session as user data, which Sess reads back; CheckSetup checks every
    // registration's return code.
    for (const F& f : fns)
        CheckSetup(S.Db, sqlite3_create_function(S.Db, f.Name, f.Args,
                                                 SQLITE_UTF8 | (f.Deterministic ? SQLITE_DETERMINISTIC : 0), &S, f.Fn,
                                                 nullptr, nullptr));
    // The numeric functions are registered after these, on the same session.
    RegisterNumericFunctions(S);
}

} // namespace srv
