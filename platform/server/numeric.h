// server/numeric.h — exact numeric arithmetic (every digit up to precision 38)
// and the key that numeric and decimal values are kept as in SQLite.
//
// The key is a BLOB whose byte order (memcmp, SQLite's order for blobs) is
// the order of the values, and which is the same for equal values of any
// scale (1.5 and 1.50 give one key). So indexes, ORDER BY, GROUP BY,
// DISTINCT, MIN/MAX and joins between columns of different precision and
// scale work on the stored bytes as they are.
#pragma once
#include <cstdint>
#include <string>

#include "server/value.h"

namespace srv {

// A key is at most this long: exponent byte, 19 bytes of digit pairs (38
// digits), end byte (negative values).
constexpr int MaxNumericKey = 21;

// Writes the key of Unscaled / 10^Scale into Buf; returns its length.
int NumericKey(Int128 Unscaled, int Scale, unsigned char* Buf);
std::string NumericKey(Int128 Unscaled, int Scale);

// Reads a key: the value with the smallest scale that holds it exactly.
// False when the bytes are no key (or need more than 38 digits).
bool ReadNumericKey(const unsigned char* Key, int Len, Int128& Unscaled, int& Scale);

// A key other than zero (first byte 0x80) stands for 0.d1...dn x 10^Exp, d1
// and dn not zero: its first byte gives Exp and the sign, then come the
// digits in pairs (a negative value's as 0xFE - pair, ended by 0xFF).
struct NumericKeyHead {
    bool Neg;
    int Exp;
    int Pairs;
};

// The head of a key other than zero; false when the bytes cannot be one.
inline bool ReadNumericKeyHead(const unsigned char* Key, int Len, NumericKeyHead& H) {
    H.Neg = Key[0] < 0x80;
    H.Exp = H.Neg ? 0x3F - Key[0] : Key[0] - 0xC0;
    H.Pairs = Len - 1;
    if (H.Neg) {
        if (Len < 3 || Key[Len - 1] != 0xFF) return false;
        --H.Pairs;
    }
    return H.Pairs >= 1 && H.Pairs <= 19;
}

// Digit pair I (from 0) of a key read by ReadNumericKeyHead: 0 to 99, or -1
// when the byte is none.
inline int NumericKeyPair(const unsigned char* Key, const NumericKeyHead& H, int I) {
    const int Pair = H.Neg ? 0xFE - Key[1 + I] : Key[1 + I];
    return Pair >= 0 && Pair <= 99 ? Pair : -1;
}

// ReadNumericKey for the keys of at most 18 digits with no more whole
// digits than digits (Scale from 0 to 18): the common values, read in 64
// bits. False for any other key, which ReadNumericKey reads then.
inline bool ReadShortNumericKey(const unsigned char* Key, int Len, int64_t& Unscaled, int& Scale) {
    if (Len < 1 || Len > 11) return false;
    if (Key[0] == 0x80) {
        Unscaled = 0;
        Scale = 0;
        return Len == 1;
    }
    NumericKeyHead h;
    if (!ReadNumericKeyHead(Key, Len, h) || h.Pairs > 9) return false;
    uint64_t m = 0;
    int last = 0;
    for (int i = 0; i < h.Pairs; ++i) {
        last = NumericKeyPair(Key, h, i);
        if (last < 0) return false;
        m = m * 100 + static_cast<uint64_t>(last);
    }
    int n = 2 * h.Pairs;
    if (last % 10 == 0) {
        m /= 10;
        --n;
    }
    if (h.Exp > n) return false;
    Scale = n - h.Exp;
    Unscaled = h.Neg ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
    return true;
}

// 10^N for N in 0..38.
Int128 Pow10(int N);

// Number of decimal digits of |V| (1 for 0).
int DigitCount(Int128 V);

// How numeric arithmetic ends.
enum class ArithError { None, Overflow, DivideByZero };

// Precision and scale of the result of numeric(P1,S1) Op numeric(P2,S2), Op
// one of + - * / %: addition and subtraction max(S1,S2) + max(P1-S1,P2-S2) + 1
// digits at scale max(S1,S2); multiplication P1 + P2 + 1 at S1 + S2; division
// max(S1 + P2 + 1, 6) + P1 - S1 + P2 at max(S1 + P2 - S2 + 1, 6); the
// remainder as addition. Precision and scale stop at 38; a quotient whose
// precision passes 38 gives up scale (down to 6) before integer digits.
void NumericResultType(char Op, int P1, int S1, int P2, int S2, int& P, int& S);

// A Op B at precision P and scale S (rounded half away from zero where the
// exact result has more decimals than S). Overflow when it needs more than P
// digits; DivideByZero for / and % by zero.
ArithError NumericArith(char Op, const Numeric& A, const Numeric& B, int P, int S, Numeric& Out);

// Rounds V at Digits decimals (negative: left of the point), keeping V's
// scale; Overflow when the rounded value needs more than Precision digits.
ArithError NumericRound(const Numeric& V, int Digits, int Precision, Numeric& Out);

// floor or ceiling of V at scale 0; Overflow past Precision digits.
ArithError NumericFloorCeiling(const Numeric& V, bool Ceiling, int Precision, Numeric& Out);

// The nearest double to Unscaled / 10^Scale.
double NumericToDouble(Int128 Unscaled, int Scale);

// The type an exact number joins numeric arithmetic as: numeric(3,0) for
// tinyint, (5,0) smallint, (10,0) int, (19,0) bigint, (19,4) money, (10,4)
// smallmoney; a numeric keeps its own.
void ExactTypeOf(DataType T, int Prec, int Scale, int& P, int& S);

} // namespace srv
