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
// The most digits a TBcd holds, and the most of them after the decimal point.
inline constexpr int MaxBcdDigits = 64;
inline constexpr int MaxBcdPlaces = 63;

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
// -1, 0 or 1 as A is below, equal to or above B (by value: 1.50 equals 1.5).
int BcdCompare(const TBcd& A, const TBcd& B);

// The whole number, with no decimals.
TBcd Int64ToBcd(rtl::Int64 Value);
// The whole part, decimals cut off towards zero; false when an Int64 cannot hold it.
bool TryBcdToInt64(const TBcd& Value, rtl::Int64& Result);
// The double nearest to the value.
double BcdToDouble(const TBcd& Value);
// The shortest decimal that reads back as Value, rounded half away from zero to
// Places decimals; false for an infinity, a NaN and a value of more digits than
// a TBcd holds.
bool TryDoubleToBcd(double Value, int Places, TBcd& Result);

} // namespace db
