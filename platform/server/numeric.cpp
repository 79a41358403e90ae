// server/numeric.cpp — exact numeric arithmetic and the numeric key.
#include "server/numeric.h"

#include <algorithm>
#include <charconv>

namespace srv {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kPow10u64[20] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL};

// An unsigned integer of 512 bits, lowest limb first: wide enough for a
// 38-digit value scaled by 10^76 ahead of a division.
struct Wide {
    uint64_t L[8] = {};

    static Wide Of(U128 V) {
        Wide w;
        w.L[0] = static_cast<uint64_t>(V);
        w.L[1] = static_cast<uint64_t>(V >> 64);
        return w;
    }
    bool IsZero() const {
        for (uint64_t x : L)
            if (x) return false;
        return true;
    }
    int Compare(const Wide& O) const {
        for (int i = 7; i >= 0; --i)
            if (L[i] != O.L[i]) return L[i] < O.L[i] ? -1 : 1;
        return 0;
    }
    void MulSmall(uint64_t M) {
        U128 carry = 0;
        for (uint64_t& x : L) {
            U128 t = static_cast<U128>(x) * M + carry;
            x = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
    }
    void MulPow10(int N) {
        for (; N >= 19; N -= 19) MulSmall(kPow10u64[19]);
        if (N > 0) MulSmall(kPow10u64[N]);
    }
    void Add(const Wide& O) {
        U128 carry = 0;
        for (int i = 0; i < 8; ++i) {
            U128 t = static_cast<U128>(L[i]) + O.L[i] + carry;
            L[i] = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
    }
    void Sub(const Wide& O) {   // *this >= O
        uint64_t borrow = 0;
        for (int i = 0; i < 8; ++i) {
            uint64_t o = O.L[i] + borrow;
            borrow = (o < borrow || L[i] < o) ? 1 : 0;
            L[i] -= o;
        }
    }
    void AddOne() {
        for (uint64_t& x : L)
            if (++x != 0) break;
    }
    int BitLength() const {
        for (int i = 7; i >= 0; --i)
            if (L[i]) return i * 64 + 64 - __builtin_clzll(L[i]);
        return 0;
    }
    bool Bit(int I) const { return (L[I / 64] >> (I % 64)) & 1; }
    void ShiftLeft1() {
        for (int i = 7; i > 0; --i) L[i] = L[i] << 1 | L[i - 1] >> 63;
        L[0] <<= 1;
    }
    bool Fits128() const {
        for (int i = 2; i < 8; ++i)
            if (L[i]) return false;
        return true;
    }
    U128 Low128() const { return static_cast<U128>(L[1]) << 64 | L[0]; }
};

Wide Mul(const Wide& A, const Wide& B) {
    Wide r;
    for (int i = 0; i < 8; ++i) {
        if (!A.L[i]) continue;
        U128 carry = 0;
        for (int j = 0; i + j < 8; ++j) {
            U128 t = static_cast<U128>(A.L[i]) * B.L[j] + r.L[i + j] + carry;
            r.L[i + j] = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
    }
    return r;
}

// N = Q * D + R by shifts and subtractions (D not zero).
void DivMod(const Wide& N, const Wide& D, Wide& Q, Wide& R) {
    Q = Wide();
    R = Wide();
    for (int i = N.BitLength() - 1; i >= 0; --i) {
        R.ShiftLeft1();
        if (N.Bit(i)) R.L[0] |= 1;
        if (R.Compare(D) >= 0) {
            R.Sub(D);
            Q.L[i / 64] |= 1ULL << (i % 64);
        }
    }
}

// N / 10^Digits, rounded half away from zero.
Wide DivRoundPow10(const Wide& N, int Digits) {
    if (Digits <= 0) return N;
    Wide d = Wide::Of(1);
    d.MulPow10(Digits);
    Wide q, r;
    DivMod(N, d, q, r);
    r.ShiftLeft1();
    if (r.Compare(d) >= 0) q.AddOne();
    return q;
}

U128 Magnitude(Int128 V) { return V < 0 ? static_cast<U128>(0) - static_cast<U128>(V) : static_cast<U128>(V); }

// Brings the magnitude M at scale From to scale S and checks it against P digits.
ArithError Finish(bool Neg, Wide M, int From, int P, int S, Numeric& Out) {
    if (S >= From) M.MulPow10(S - From);
    else M = DivRoundPow10(M, From - S);
    Wide lim = Wide::Of(1);
    lim.MulPow10(P);
    if (M.Compare(lim) >= 0) return ArithError::Overflow;
    Int128 v = static_cast<Int128>(M.Low128());
    Out.Unscaled = Neg ? -v : v;
    Out.Precision = static_cast<uint8_t>(P);
    Out.Scale = static_cast<uint8_t>(S);
    return ArithError::None;
}

// The decimal digits of M into Buf (40 bytes); their count.
int Digits(char* Buf, U128 M) {
    if (M <= UINT64_MAX) return static_cast<int>(std::to_chars(Buf, Buf + 40, static_cast<uint64_t>(M)).ptr - Buf);
    // the low 19 digits apart, so both halves divide in 64 bits
    U128 high = M / kPow10u64[19];
    uint64_t low = static_cast<uint64_t>(M % kPow10u64[19]);
    int n = Digits(Buf, high);
    for (int i = 18; i >= 0; --i) {
        Buf[n + i] = static_cast<char>('0' + low % 10);
        low /= 10;
    }
    return n + 19;
}

} // namespace

Int128 Pow10(int N) {
    Int128 r = 1;
    for (; N >= 19; N -= 19) r *= static_cast<Int128>(kPow10u64[19]);
    return N > 0 ? r * static_cast<Int128>(kPow10u64[N]) : r;
}

int DigitCount(Int128 V) {
    char buf[40];
    return Digits(buf, Magnitude(V));
}

// Key layout: zero is the single byte 0x80. Otherwise the value is
// 0.d1d2...dn x 10^E with d1 and dn not zero; the first byte is 0xC0 + E for
// a positive value and 0x3F - E for a negative one, then the digits in pairs,
// one byte each (0..99; a last single digit counts as d0). A negative value's
// pairs are stored as 0xFE - pair and end with 0xFF, so that a longer
// negative mantissa sorts first.
namespace {

// NumericKey of a magnitude M (not zero) that 64 bits hold: its pairs taken
// from its last digits up, by 64-bit divisions.
int NumericKey64(bool Neg, uint64_t M, int Scale, unsigned char* Buf) {
    // M's digits: about log10(2) of its bits, then one more when M reaches
    // the next power of ten
    int n = (64 - __builtin_clzll(M)) * 1233 >> 12;
    n += M >= kPow10u64[n];
    const int e = n - Scale;
    while (M % 10 == 0) {
        M /= 10;
        --n;
    }
    Buf[0] = static_cast<unsigned char>(Neg ? 0x3F - e : 0xC0 + e);
    // a negative value's pairs as 0xFE - pair, written in the same pass
    const int base = Neg ? 0xFE : 0;
    const int sign = Neg ? -1 : 1;
    const int pairs = (n + 1) / 2;
    int k = pairs;
    if (n % 2 != 0) {   // the last digit single: its pair ends in a zero
        Buf[k--] = static_cast<unsigned char>(base + sign * static_cast<int>(M % 10 * 10));
        M /= 10;
    }
    // four pairs at a time from one 64-bit division, each four in 32 bits,
    // where a division costs less
    auto put = [&](int At, uint32_t Pair) { Buf[At] = static_cast<unsigned char>(base + sign * static_cast<int>(Pair)); };
    while (k > 4) {
        const auto four = static_cast<uint32_t>(M % 100000000);
        M /= 100000000;
        const uint32_t hi = four / 10000, lo = four % 10000;
        put(k, lo % 100);
        put(k - 1, lo / 100);
        put(k - 2, hi % 100);
        put(k - 3, hi / 100);
        k -= 4;
    }
    for (auto m = static_cast<uint32_t>(M); k >= 1; --k) {
        put(k, m % 100);
        m /= 100;
    }
    if (!Neg) return 1 + pairs;
    Buf[pairs + 1] = 0xFF;
    return pairs + 2;
}

} // namespace

int NumericKey(Int128 Unscaled, int Scale, unsigned char* Buf) {
    if (Unscaled == 0) {
        Buf[0] = 0x80;
        return 1;
    }
    const bool neg = Unscaled < 0;
    const U128 mag = Magnitude(Unscaled);
    if (mag <= UINT64_MAX) return NumericKey64(neg, static_cast<uint64_t>(mag), Scale, Buf);
    char d[40];
    int n = Digits(d, mag);
    const int e = n - Scale;
    while (d[n - 1] == '0') --n;
    Buf[0] = static_cast<unsigned char>(neg ? 0x3F - e : 0xC0 + e);
    int k = 1;
    for (int i = 0; i < n; i += 2) {
        int pair = (d[i] - '0') * 10 + (i + 1 < n ? d[i + 1] - '0' : 0);
        Buf[k++] = static_cast<unsigned char>(neg ? 0xFE - pair : pair);
    }
    if (neg) Buf[k++] = 0xFF;
    return k;
}

std::string NumericKey(Int128 Unscaled, int Scale) {
    unsigned char buf[MaxNumericKey];
    int n = NumericKey(Unscaled, Scale, buf);
    return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool ReadNumericKey(const unsigned char* Key, int Len, Int128& Unscaled, int& Scale) {
    if (Len < 1) return false;
    if (Key[0] == 0x80) {
        Unscaled = 0;
        Scale = 0;
        return Len == 1;
    }
    NumericKeyHead h;
    if (!ReadNumericKeyHead(Key, Len, h)) return false;
    const bool neg = h.Neg;
    const int e = h.Exp;
    // the digits d1 .. dn, the last one dropped when it is a zero (the last
    // pair's second digit)
    const int last = NumericKeyPair(Key, h, h.Pairs - 1);
    if (last < 0) return false;
    const bool dropLast = last % 10 == 0;
    int n = 2 * h.Pairs - (dropLast ? 1 : 0);
    U128 m = 0;
    if (h.Pairs <= 9) {
        // at most 18 digits: in 64 bits
        uint64_t s = 0;
        for (int i = 0; i < h.Pairs; ++i) {
            const int pair = NumericKeyPair(Key, h, i);
            if (pair < 0) return false;
            s = s * 100 + static_cast<uint64_t>(pair);
        }
        m = dropLast ? s / 10 : s;
    } else {
        for (int i = 0; i < h.Pairs; ++i) {
            const int pair = NumericKeyPair(Key, h, i);
            if (pair < 0) return false;
            m = m * 100 + static_cast<U128>(pair);
        }
        if (dropLast) m /= 10;
    }
    if (e > n) {
        if (e > 38) return false;
        m *= static_cast<U128>(Pow10(e - n));
        Scale = 0;
    } else {
        Scale = n - e;
        if (Scale > 38) return false;
    }
    Unscaled = neg ? -static_cast<Int128>(m) : static_cast<Int128>(m);
    return true;
}

void NumericResultType(char Op, int P1, int S1, int P2, int S2, int& P, int& S) {
    switch (Op) {
    case '*':
        P = P1 + P2 + 1;
        S = S1 + S2;
        break;
    case '/': {
        P = std::max(S1 + P2 + 1, 6) + P1 - S1 + P2;
        S = std::max(S1 + P2 - S2 + 1, 6);
        int cut = std::min(P - 38, S - std::min(S, 6));
        if (cut > 0) {
            P -= cut;
            S -= cut;
        }
        break;
    }
    default:
        S = std::max(S1, S2);
        P = S + std::max(P1 - S1, P2 - S2) + 1;
        break;
    }
    P = std::min(P, MaxNumericPrecision);
    S = std::min(S, P);
}

ArithError NumericArith(char Op, const Numeric& A, const Numeric& B, int P, int S, Numeric& Out) {
    const bool na = A.Unscaled < 0, nb = B.Unscaled < 0;
    Wide ma = Wide::Of(Magnitude(A.Unscaled)), mb = Wide::Of(Magnitude(B.Unscaled));
    const int sa = A.Scale, sb = B.Scale;
    switch (Op) {
    case '+':
    case '-': {
        const int s = std::max(sa, sb);
        ma.MulPow10(s - sa);
        mb.MulPow10(s - sb);
        const bool bneg = Op == '-' ? !nb : nb;
        if (na == bneg) {
            ma.Add(mb);
            return Finish(na, ma, s, P, S, Out);
        }
        if (ma.Compare(mb) >= 0) {
            ma.Sub(mb);
            return Finish(na && !ma.IsZero(), ma, s, P, S, Out);
        }
        mb.Sub(ma);
        return Finish(bneg, mb, s, P, S, Out);
    }
    case '*': {
        Wide m = Mul(ma, mb);
        return Finish(na != nb && !m.IsZero(), m, sa + sb, P, S, Out);
    }
    case '/': {
        if (mb.IsZero()) return ArithError::DivideByZero;
        const int k = S + sb - sa;   // quotient at scale S: A * 10^k / B
        if (k >= 0) ma.MulPow10(k);
        else mb.MulPow10(-k);
        Wide q, r;
        DivMod(ma, mb, q, r);
        r.ShiftLeft1();
        if (r.Compare(mb) >= 0) q.AddOne();
        return Finish(na != nb && !q.IsZero(), q, S, P, S, Out);
    }
    case '%': {
        if (mb.IsZero()) return ArithError::DivideByZero;
        const int s = std::max(sa, sb);
        ma.MulPow10(s - sa);
        mb.MulPow10(s - sb);
        Wide q, r;
        DivMod(ma, mb, q, r);
        return Finish(na && !r.IsZero(), r, s, P, S, Out);
    }
    default: return ArithError::Overflow;
    }
}

ArithError NumericRound(const Numeric& V, int Digits, int Precision, Numeric& Out) {
    if (Digits >= V.Scale) {
        Out = V;
        Out.Precision = static_cast<uint8_t>(Precision);
        return Finish(V.Unscaled < 0, Wide::Of(Magnitude(V.Unscaled)), V.Scale, Precision, V.Scale, Out);
    }
    const int drop = V.Scale - Digits;
    Wide m = Wide::Of(Magnitude(V.Unscaled));
    if (drop > 40) m = Wide();   // rounds everything away
    else {
        m = DivRoundPow10(m, drop);
        m.MulPow10(drop);
    }
    return Finish(V.Unscaled < 0 && !m.IsZero(), m, V.Scale, Precision, V.Scale, Out);
}

ArithError NumericFloorCeiling(const Numeric& V, bool Ceiling, int Precision, Numeric& Out) {
    const bool neg = V.Unscaled < 0;
    Wide d = Wide::Of(1);
    d.MulPow10(V.Scale);
    Wide q, r;
    DivMod(Wide::Of(Magnitude(V.Unscaled)), d, q, r);
    // a fraction moves a negative value's floor and a positive value's ceiling away from zero
    if (!r.IsZero() && neg != Ceiling) q.AddOne();
    return Finish(neg && !q.IsZero(), q, 0, Precision, 0, Out);
}

namespace {

// Unscaled / 10^Scale as the nearest F, through the decimal text, which
// from_chars rounds correctly
template <typename F>
F NumericToBinary(Int128 Unscaled, int Scale) {
    char buf[48];
    int n = 0;
    if (Unscaled < 0) buf[n++] = '-';
    n += Digits(buf + n, Magnitude(Unscaled));
    buf[n++] = 'e';
    buf[n++] = '-';
    n += static_cast<int>(std::to_chars(buf + n, buf + sizeof buf, Scale).ptr - (buf + n));
    F d = 0;
    std::from_chars(buf, buf + n, d);
    return d;
}

} // namespace

double NumericToDouble(Int128 Unscaled, int Scale) { return NumericToBinary<double>(Unscaled, Scale); }

float NumericToFloat(Int128 Unscaled, int Scale) { return NumericToBinary<float>(Unscaled, Scale); }

std::string DigitsKey(bool Neg, std::string_view Digits, int Exp) {
    std::string key;
    key.reserve(Digits.size() / 2 + 3);
    key += static_cast<char>(Neg ? 0x3F - Exp : 0xC0 + Exp);
    for (size_t i = 0; i < Digits.size(); i += 2) {
        const int pair = (Digits[i] - '0') * 10 + (i + 1 < Digits.size() ? Digits[i + 1] - '0' : 0);
        key += static_cast<char>(Neg ? 0xFE - pair : pair);
    }
    if (Neg) key += static_cast<char>(0xFF);
    return key;
}

void ExactTypeOf(DataType T, int Prec, int Scale, int& P, int& S) {
    S = 0;
    switch (T) {
    case DataType::TinyInt: case DataType::Bit: P = 3; break;
    case DataType::SmallInt: case DataType::UShort: P = 5; break;
    case DataType::BigInt: P = 19; break;
    case DataType::Money: P = 19; S = 4; break;
    case DataType::Money4: P = 10; S = 4; break;
    case DataType::Numeric: case DataType::Decimal:
        P = Prec > 0 ? Prec : 18;
        S = Scale;
        break;
    default: P = 10; break;
    }
}

} // namespace srv
