// rtl/types.h — the class library's basic types: fixed-width numbers, Currency, TDateTime, TSet<E>.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace rtl {

using Integer  = std::int32_t;
using Cardinal = std::uint32_t;
using LongInt  = std::int32_t;
using LongWord = std::uint32_t;
using Word     = std::uint16_t;
using SmallInt = std::int16_t;
using ShortInt = std::int8_t;
using Byte     = std::uint8_t;
using Int64    = std::int64_t;
using UInt64   = std::uint64_t;
using NativeInt = std::intptr_t;
using Single   = float;
using Double   = double;
using Extended = long double;   // 80-bit on x86 with g++ and MinGW alike
using Pointer  = void*;

inline constexpr Integer MaxInt = 2147483647;
inline constexpr Int64 MaxInt64 = 9223372036854775807LL;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Fixed point with four decimals: Value holds the amount in ten-thousandths.
struct Currency {
    Int64 Value = 0;

    static constexpr Int64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(Int64 Raw) { Currency C; C.Value = Raw; return C; }
    static constexpr Currency FromInt(Int64 Units) { return FromRaw(Units * Scale); }
    // Rounds to the fourth decimal (half to even); raises EOverflow out of range.
    static Currency FromDouble(Extended V);

    Extended ToExtended() const { return static_cast<Extended>(Value) / Scale; }
    double ToDouble() const { return static_cast<double>(Value) / Scale; }

    friend constexpr Currency operator+(Currency A, Currency B) { return FromRaw(A.Value + B.Value); }
    friend constexpr Currency operator-(Currency A, Currency B) { return FromRaw(A.Value - B.Value); }
    friend constexpr Currency operator-(Currency A) { return FromRaw(-A.Value); }
    Currency& operator+=(Currency B) { Value += B.Value; return *this; }
    Currency& operator-=(Currency B) { Value -= B.Value; return *this; }
    friend constexpr bool operator==(Currency A, Currency B) = default;
    friend constexpr auto operator<=>(Currency A, Currency B) = default;
};

// A bit set over an enumeration whose values lie in 0..N-1 (the class library's
// "set of"). Elements outside the range are ignored by Include and never contained.
template <typename E, std::size_t N = 256>
class TSet {
    static constexpr std::size_t Words = (N + 63) / 64;
    std::uint64_t FBits[Words] = {};

    static constexpr bool InRange(E Elem) {
        auto V = static_cast<long long>(Elem);
        return V >= 0 && static_cast<std::size_t>(V) < N;
    }

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> Elems) { for (E Elem : Elems) Include(Elem); }

    constexpr TSet& Include(E Elem) {
        if (InRange(Elem)) {
            auto V = static_cast<std::size_t>(Elem);
            FBits[V / 64] |= std::uint64_t{1} << (V % 64);
        }
        return *this;
    }
    constexpr TSet& Exclude(E Elem) {
        if (InRange(Elem)) {
            auto V = static_cast<std::size_t>(Elem);
            FBits[V / 64] &= ~(std::uint64_t{1} << (V % 64));
        }
        return *this;
    }
    constexpr bool Contains(E Elem) const {
        if (!InRange(Elem)) return false;
        auto V = static_cast<std::size_t>(Elem);
        return (FBits[V / 64] >> (V % 64)) & 1u;
    }
    constexpr bool Empty() const {
        for (auto W : FBits) if (W) return false;
        return true;
    }
    constexpr TSet& Clear() { for (auto& W : FBits) W = 0; return *this; }

    // Elements 0..31 as bits of a 32-bit value, the way published set properties travel.
    constexpr Cardinal ToInt() const { return static_cast<Cardinal>(FBits[0] & 0xFFFFFFFFu); }
    static constexpr TSet FromInt(Cardinal Bits) {
        TSet S;
        S.FBits[0] = Bits;
        if constexpr (N < 32) S.FBits[0] &= (std::uint64_t{1} << N) - 1;
        return S;
    }

    constexpr TSet operator+(TSet B) const { TSet R = *this; for (std::size_t I = 0; I < Words; ++I) R.FBits[I] |= B.FBits[I]; return R; }
    constexpr TSet operator-(TSet B) const { TSet R = *this; for (std::size_t I = 0; I < Words; ++I) R.FBits[I] &= ~B.FBits[I]; return R; }
    constexpr TSet operator*(TSet B) const { TSet R = *this; for (std::size_t I = 0; I < Words; ++I) R.FBits[I] &= B.FBits[I]; return R; }
    constexpr TSet operator+(E Elem) const { TSet R = *this; return R.Include(Elem); }
    constexpr TSet operator-(E Elem) const { TSet R = *this; return R.Exclude(Elem); }
    constexpr TSet& operator+=(TSet B) { return *this = *this + B; }
    constexpr TSet& operator-=(TSet B) { return *this = *this - B; }
    constexpr TSet& operator*=(TSet B) { return *this = *this * B; }
    constexpr TSet& operator+=(E Elem) { return Include(Elem); }
    constexpr TSet& operator-=(E Elem) { return Exclude(Elem); }
    // Subset and superset, as <= and >= on sets in the class library.
    constexpr bool operator<=(TSet B) const { return (*this - B).Empty(); }
    constexpr bool operator>=(TSet B) const { return (B - *this).Empty(); }
    friend constexpr bool operator==(const TSet& A, const TSet& B) {
        for (std::size_t I = 0; I < Words; ++I) if (A.FBits[I] != B.FBits[I]) return false;
        return true;
    }
};

} // namespace rtl
