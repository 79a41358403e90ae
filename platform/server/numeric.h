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
#include <cstring>
#include <string>
#include <string_view>

#include "server/value.h"

namespace srv {

// A key is at most this long: exponent byte, 20 bytes of digit pairs (the 39
// digits of the widest 128-bit magnitude: a value of 38 digits needs 19, but
// the writer takes any Int128 and must stay inside its buffer), end byte
// (negative values).
constexpr int MaxNumericKey = 22;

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

// 10^N for N in 0..19, in 64 bits.
inline constexpr uint64_t kPowersOf10[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                             10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                             100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                             100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                             100000000000000000ULL, 1000000000000000000ULL,
                                             10000000000000000000ULL};
constexpr uint64_t Pow10u64(int N) { return kPowersOf10[N]; }

// 10^38: no numeric reaches it.
inline constexpr Int128 kNumericLimit = static_cast<Int128>(kPowersOf10[19]) * static_cast<Int128>(kPowersOf10[19]);

// The digit pairs of a key, N (1 to 8) bytes at P, as one number (the first
// pair the highest); false when a byte is no pair. Neg: a negative value's
// bytes (0xFE - pair). The bytes are taken by loads that stay inside them and
// worked on eight at a time: a pair to each byte, then two pairs to each 16
// bits, four to each 32, all eight.
inline bool NumericKeyPairs(const unsigned char* P, int N, bool Neg, uint64_t& Out) {
    const int pad = 8 * (8 - N);   // bits of the zero pairs in front
    uint64_t x;
    if (N >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, P, 4);
        std::memcpy(&hi, P + N - 4, 4);   // overlaps lo where N < 8
        x = static_cast<uint64_t>(lo) << pad | static_cast<uint64_t>(hi) << 32;
    } else {
        x = P[0];
        if (N > 1) x |= static_cast<uint64_t>(P[1]) << 8;
        if (N > 2) x |= static_cast<uint64_t>(P[2]) << 16;
        x <<= pad;
    }
    if (Neg) x = (0xFEFEFEFEFEFEFEFEULL << pad) - x;
    // a byte above 99 sets its top bit, or makes it set by adding 28
    if ((x | (x + 0x1C1C1C1C1C1C1C1CULL)) & 0x8080808080808080ULL) return false;
    x = (x & 0x00FF00FF00FF00FFULL) * 100 + (x >> 8 & 0x00FF00FF00FF00FFULL);
    x = (x & 0x0000FFFF0000FFFFULL) * 10000 + (x >> 16 & 0x0000FFFF0000FFFFULL);
    Out = (x & 0xFFFFFFFFULL) * 100000000 + (x >> 32);
    return true;
}

// The value of a key at scale Scale, worked out in 64 bits: for a key of at
// most 9 digit pairs (a value that 64 bits hold) with no more decimals than
// Scale and at most 18 decimal places to add. False for every other key,
// which the general reading (ReadNumericKey, then rescaling) takes; also when
// the bytes are no key. The value is below 10^36, so the caller may add it
// to anything below 10^38 without wrapping 128 bits.
inline bool NumericKeyAtScale(const unsigned char* Key, int Len, int Scale, Int128& Out) {
    if (Len < 1 || Len > 11) return false;
    if (Key[0] == 0x80) {
        Out = 0;
        return Len == 1;
    }
    NumericKeyHead h;
    uint64_t m;
    if (!ReadNumericKeyHead(Key, Len, h) || h.Pairs > 9 ||
        !NumericKeyPairs(Key + 1, h.Pairs < 8 ? h.Pairs : 8, h.Neg, m))
        return false;
    if (h.Pairs == 9) {
        const int pair = NumericKeyPair(Key, h, 8);
        if (pair < 0) return false;
        m = m * 100 + static_cast<uint64_t>(pair);
    }
    // the pairs' number times 10^k is the value at Scale
    int k = Scale + h.Exp - 2 * h.Pairs;
    if (k == -1 && m % 10 == 0) {   // an odd count of digits: the last pair's zero
        m /= 10;
        k = 0;
    }
    if (k < 0 || k > 18) return false;
    const Int128 v = static_cast<Int128>(m) * static_cast<Int128>(Pow10u64(k));
    Out = h.Neg ? -v : v;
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
// The nearest float to it, rounded once (not the nearest float to the
// nearest double, which may lie on the other side of a half between floats).
float NumericToFloat(Int128 Unscaled, int Scale);

// The key of the value (-1 when Neg) 0.Digits x 10^Exp, Digits one or more
// decimal digits neither beginning nor ending with 0, as many as they are:
// a value with more than 38 digits, or an exponent past a numeric's, has a
// key that no numeric has but takes its place among theirs in the keys'
// order (for comparing a number's text with them exactly). Exp between -60
// and 60.
std::string DigitsKey(bool Neg, std::string_view Digits, int Exp);

// The type an exact number joins numeric arithmetic as: numeric(3,0) for
// tinyint, (5,0) smallint, (10,0) int, (19,0) bigint, (19,4) money, (10,4)
// smallmoney; a numeric keeps its own.
void ExactTypeOf(DataType T, int Prec, int Scale, int& P, int& S);

} // namespace srv
