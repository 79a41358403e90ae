// db/bcd.h — the 34-byte binary-coded decimal of ftBCD fields.
#pragma once
#include <cstdint>
#include <string>

#include "rtl/types.h"

namespace db {

// Precision digits, packed two per byte (high nibble first) from the most
// significant; SignSpecialPlaces: bit 7 the sign (1 negative), bits 0..5 the
// number of decimal places.
struct TBcd {
    std::uint8_t Precision = 0;
    std::uint8_t SignSpecialPlaces = 0;
    std::uint8_t Fraction[32] = {};
};
static_assert(sizeof(TBcd) == 34, "TBcd is 34 bytes");
inline constexpr int BcdSize = 34;

// Currency to BCD with four decimal places.
TBcd CurrToBcd(rtl::Currency Value);
// Raises rtl::EConvertError "BCD overflow" when the value does not fit a Currency;
// places beyond the fourth are rounded half away from zero.
rtl::Currency BcdToCurr(const TBcd& Value);
bool TryBcdToCurr(const TBcd& Value, rtl::Currency& Result);
// "-123.45" form with "." as decimal point, trailing zero decimals removed.
std::string BcdToStr(const TBcd& Value);
// Raises rtl::EConvertError "'%s' is not a valid BCD value"; at most 64 digits.
TBcd StrToBcd(const std::string& Text);
bool IsBcdNegative(const TBcd& Value);
int BcdScale(const TBcd& Value);
// Value with at most Places decimals, rounded half away from zero.
TBcd BcdRound(const TBcd& Value, int Places);
// The digits before the decimal point, leading zeros not counted (0 for 0.5).
int BcdIntegerDigits(const TBcd& Value);

} // namespace db
