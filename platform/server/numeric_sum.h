// server/numeric_sum.h — the exact running sum that sum and avg of numerics
// keep: in 64-bit steps while the values allow, by the general arithmetic
// otherwise, with the same outcome either way.
#pragma once
#include <cstdint>

#include "server/numeric.h"

namespace srv {

// The sum so far at the largest scale seen so far (the general arithmetic's
// scale for a + b). Kept in an aggregate's memory, which SQLite zero-fills
// and aligns to 8 bytes only: the 128-bit total is two halves, and all
// zeros is the empty sum.
struct NumericSum {
    uint64_t Lo, Hi;   // the total, unscaled at Scale, two's complement
    int64_t Count;     // values added
    int32_t Scale;
    bool Overflowed;   // a partial sum needed more than 38 digits

    Int128 Total() const { return static_cast<Int128>(static_cast<unsigned __int128>(Hi) << 64 | Lo); }
    void SetTotal(Int128 V) {
        Lo = static_cast<uint64_t>(V);
        Hi = static_cast<uint64_t>(static_cast<unsigned __int128>(V) >> 64);
    }
    Numeric Value() const {
        Numeric n;
        n.Unscaled = Total();
        n.Scale = static_cast<uint8_t>(Scale);
        n.Precision = MaxNumericPrecision;
        return n;
    }

    // Adds N (at its own scale) by the general arithmetic.
    void AddGeneral(const Numeric& N) {
        if (Overflowed) return;
        if (Count++ == 0) {
            SetTotal(N.Unscaled);
            Scale = N.Scale;
            return;
        }
        Numeric r;
        if (NumericArith('+', Value(), N, MaxNumericPrecision, Scale > N.Scale ? Scale : N.Scale, r) != ArithError::None)
            Overflowed = true;
        else {
            SetTotal(r.Unscaled);
            Scale = r.Scale;
        }
    }

    // Adds a stored key (bytes that are no key count as 0). A key that
    // NumericKeyAtScale reads at the total's scale is added in one step (a
    // value below 10^36 added to a total below 10^38 cannot wrap 128 bits)
    // and the sum held to 38 digits as the general arithmetic holds it. The
    // empty sum, all zeros, is 0 at scale 0. Every other key takes the
    // general way.
    void AddKey(const unsigned char* Key, int Len) {
        Int128 v;
        if (!Overflowed && NumericKeyAtScale(Key, Len, Scale, v)) {
            const Int128 t = Total() + v;
            // a total whose high half lies within ±5 * 10^18 is below 10^38;
            // only a larger one is compared with it
            const uint64_t high = static_cast<uint64_t>(static_cast<unsigned __int128>(t) >> 64);
            if (high + 5000000000000000000ULL < 10000000000000000000ULL ||
                (t < kNumericLimit && t > -kNumericLimit)) {
                SetTotal(t);
                ++Count;
                return;
            }
        }
        AddKeyGeneral(Key, Len);
    }

    // The general way of AddKey.
    [[gnu::noinline]] void AddKeyGeneral(const unsigned char* Key, int Len) {
        Numeric n;
        int s = 0;
        if (!ReadNumericKey(Key, Len, n.Unscaled, s)) n.Unscaled = 0, s = 0;
        n.Scale = static_cast<uint8_t>(s);
        AddGeneral(n);
    }
};

} // namespace srv
