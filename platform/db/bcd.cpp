// db/bcd.cpp — binary-coded decimal conversions.
#include "db/bcd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "db/dbconsts.h"
#include "rtl/sysutils.h"

namespace db {

namespace {

int Digit(const TBcd& B, int I) {
    std::uint8_t Byte = B.Fraction[I / 2];
    return (I % 2 == 0) ? (Byte >> 4) : (Byte & 0x0F);
}

void SetDigit(TBcd& B, int I, int D) {
    std::uint8_t& Byte = B.Fraction[I / 2];
    if (I % 2 == 0) Byte = static_cast<std::uint8_t>((Byte & 0x0F) | (D << 4));
    else Byte = static_cast<std::uint8_t>((Byte & 0xF0) | D);
}

// Digits (most significant first) with Places decimals into a TBcd.
TBcd FromDigits(std::string_view D, int Places, bool Negative) {
    // Leading zeros of the integer part carry nothing; keep at least one digit.
    std::size_t Lead = 0;
    while (Lead + 1 < D.size() && static_cast<int>(D.size() - Lead) > Places + 1 && D[Lead] == '0') ++Lead;
    // Leading zeros are dropped only while more than Places+1 digits remain, so every decimal and
    // one integer digit survive. For example, "00012" with Places 2 becomes "012", which is 0.12.
    D.remove_prefix(Lead);
    // The check runs after trimming, so only significant digits count against the 64 nibbles of
    // the 32-byte Fraction.
    if (D.size() > static_cast<std::size_t>(MaxBcdDigits)) throw rtl::EConvertError(SBcdOverflow);
    TBcd B;
    B.Precision = static_cast<std::uint8_t>(D.size());
    // Only the low six bits take the places, and bit 7 stays clear until the sign is set below.
    B.SignSpecialPlaces = static_cast<std::uint8_t>(Places & 0x3F);
    bool AllZero = true;
    for (std::size_t I = 0; I < D.size(); ++I) {
        SetDigit(B, static_cast<int>(I), D[I] - '0');
        if (D[I] != '0') AllZero = false;
    }
    // The sign bit is never set on an all-zero value, so -0.00 and 0.00 are stored alike.
    if (Negative && !AllZero) B.SignSpecialPlaces |= 0x80;
    return B;
}

// Digits (most significant first) with Scale decimals, rounded half away from
// zero to at most Places decimals.
TBcd RoundedDigits(std::string Digits, int Scale, int Places, bool Negative) {
    // A negative Places is treated as zero decimals, which rounds to a whole number.
    if (Places < 0) Places = 0;
    // At least one digit before the point.
    if (Digits.size() < static_cast<std::size_t>(Scale) + 1)
        Digits.insert(0, static_cast<std::size_t>(Scale) + 1 - Digits.size(), '0');
    // Digits are dropped only when there are more decimals than asked for; otherwise they reach
    // FromDigits unchanged. For example, "12345" with Scale 3 (12.345) and Places 1 gives Kept 3.
    // The first dropped digit is '4', so the result is "123", which is 12.3.
    if (Scale > Places) {
        const std::size_t Kept = Digits.size() - static_cast<std::size_t>(Scale - Places);
        // Only the first dropped digit decides the rounding. The sign is kept apart from the
        // magnitude, so rounding is half away from zero: -12.35 to one place gives -12.4.
        const bool Up = Digits[Kept] >= '5';
        Digits.resize(Kept);
        if (Up) {
            // The carry turns trailing 9s into 0 and raises the first digit that is not a 9. When
            // every digit is a 9, a leading 1 is added ("999" becomes "1000"), so the digit count
            // can grow past what FromDigits accepts.
            std::size_t I = Digits.size();
            while (I > 0 && Digits[I - 1] == '9') Digits[--I] = '0';
            if (I == 0) Digits.insert(Digits.begin(), '1');
            else ++Digits[I - 1];
        }
        // After rounding, the result carries exactly Places decimals, trailing zeros included.
        Scale = Places;
    }
    return FromDigits(Digits, Scale, Negative);
}

// The digits of Value with its scale clamped to what they can carry.
std::string AllDigits(const TBcd& Value, int& Scale) {
    // Precision is clamped so that reading never passes the 64 nibbles of Fraction. Scale is
    // clamped to the digit count so the integer part never has a negative length.
    const int Precision = Value.Precision > MaxBcdDigits ? MaxBcdDigits : Value.Precision;
    Scale = std::min(BcdScale(Value), Precision);
    std::string Digits;
    for (int I = 0; I < Precision; ++I) Digits += static_cast<char>('0' + Digit(Value, I));
    return Digits;
}

} // namespace

// Bit 6 of SignSpecialPlaces is read by neither the sign nor the scale.
bool IsBcdNegative(const TBcd& Value) { return (Value.SignSpecialPlaces & 0x80) != 0; }
int BcdScale(const TBcd& Value) { return Value.SignSpecialPlaces & 0x3F; }

TBcd BcdRound(const TBcd& Value, int Places) {
    int Scale = 0;
    std::string Digits = AllDigits(Value, Scale);
    // When there are already no more decimals than asked, Value is returned as it is, with its own
    // bytes and trailing zeros. A negative Places counts as 0.
    if (Scale <= std::max(Places, 0)) return Value;
    return RoundedDigits(std::move(Digits), Scale, Places, IsBcdNegative(Value));
}

int BcdIntegerDigits(const TBcd& Value) {
    const int Precision = Value.Precision > MaxBcdDigits ? MaxBcdDigits : Value.Precision;
    // For example, Precision 5 and Scale 2 with the digits 00123 give IntDigits 3. The first
    // nonzero digit is at I=2, so the result is 1 (the value is 1.23).
    const int IntDigits = Precision - std::min(BcdScale(Value), Precision);
    for (int I = 0; I < IntDigits; ++I)
        if (Digit(Value, I) != 0) return IntDigits - I;
    // Every integer digit is zero here, as in 0.5 or 0.
    return 0;
}

int BcdCompare(const TBcd& A, const TBcd& B) {
    int ScaleA = 0, ScaleB = 0;
    std::string DA = AllDigits(A, ScaleA), DB = AllDigits(B, ScaleB);
    // Same number of decimals, then the same number of digits: then the texts compare as the magnitudes.
    const int Scale = std::max(ScaleA, ScaleB);
    // The decimals are padded to the larger scale and the integer parts are padded to equal width.
    // For example, 1.5 ("15", scale 1) against 01.50 ("0150", scale 2) gives "0150" against
    // "0150", which are equal.
    DA.append(static_cast<std::size_t>(Scale - ScaleA), '0');
    DB.append(static_cast<std::size_t>(Scale - ScaleB), '0');
    const std::size_t Width = std::max(DA.size(), DB.size());
    DA.insert(0, Width - DA.size(), '0');
    DB.insert(0, Width - DB.size(), '0');
    const bool ZeroA = DA.find_first_not_of('0') == std::string::npos;
    const bool ZeroB = DB.find_first_not_of('0') == std::string::npos;
    // A zero is treated as non-negative whatever its sign bit, so a negative zero compares equal
    // to zero.
    const bool NegA = IsBcdNegative(A) && !ZeroA, NegB = IsBcdNegative(B) && !ZeroB;
    if (NegA != NegB) return NegA ? -1 : 1;
    const int Magnitude = DA.compare(DB) < 0 ? -1 : (DA == DB ? 0 : 1);
    // Between two negatives, the larger magnitude is the smaller value.
    return NegA ? -Magnitude : Magnitude;
}

TBcd Int64ToBcd(rtl::Int64 Value) {
    const bool Negative = Value < 0;
    // The magnitude is taken as the unsigned two's complement because negating INT64_MIN in Int64
    // would overflow; it becomes 9223372036854775808.
    std::uint64_t Mag = Negative ? (~static_cast<std::uint64_t>(Value) + 1) : static_cast<std::uint64_t>(Value);
    // Twenty-four characters hold the 20 digits of the largest uint64. The do-while writes at
    // least one digit, so 0 becomes "0".
    char Digits[24];
    char* P = std::end(Digits);
    do {
        *--P = static_cast<char>('0' + Mag % 10);
        Mag /= 10;
    } while (Mag != 0);
    return FromDigits(std::string_view(P, static_cast<std::size_t>(std::end(Digits) - P)), 0, Negative);
}

bool TryBcdToInt64(const TBcd& Value, rtl::Int64& Result) {
    int Scale = 0;
    const std::string Digits = AllDigits(Value, Scale);
    __int128 Acc = 0;
    // Only the integer digits are read and the decimals are cut off, so 12.99 gives 12 and -12.99
    // gives -12.
    for (std::size_t I = 0; I + static_cast<std::size_t>(Scale) < Digits.size(); ++I) {
        Acc = Acc * 10 + (Digits[I] - '0');
        // The limit is INT64_MAX+1 so that the magnitude of INT64_MIN passes before the sign is
        // applied. The loop stops as soon as the limit is passed, so __int128 never overflows.
        if (Acc > static_cast<__int128>(INT64_MAX) + 1) return false;
    }
    if (IsBcdNegative(Value)) Acc = -Acc;
    // After the sign is applied, +2^63 is refused while -2^63 is kept.
    if (Acc > static_cast<__int128>(INT64_MAX) || Acc < static_cast<__int128>(INT64_MIN)) return false;
    Result = static_cast<rtl::Int64>(Acc);
    return true;
}

double BcdToDouble(const TBcd& Value) {
    const std::string Text = BcdToStr(Value);
    double Result = 0;
    // At most MaxBcdDigits digits and a point: always a number, never out of a double's range.
    std::from_chars(Text.data(), Text.data() + Text.size(), Result);
    return Result;
}

bool TryDoubleToBcd(double Value, int Places, TBcd& Result) {
    if (!std::isfinite(Value)) return false;
    // The shortest digits that read back as Value ("d.ddde+XX"); the fixed form
    // would spell out a large double's binary value (1e35 as 99999999999999996863...).
    char Text[64];
    // Scientific form gives the shortest digits that read back as Value. For example, 1234.5
    // becomes "1.2345e+03": the digits are "12345", the exponent is 3, and Shift = 3-4 = -1, so
    // Scale is 1.
    const std::to_chars_result R =
        std::to_chars(std::begin(Text), std::end(Text), Value, std::chars_format::scientific);
    if (R.ec != std::errc()) return false;
    std::string_view S(Text, static_cast<std::size_t>(R.ptr - Text));
    const bool Negative = !S.empty() && S.front() == '-';
    if (Negative) S.remove_prefix(1);
    const std::size_t E = S.find('e');
    if (E == std::string_view::npos) return false;
    std::string Digits;
    for (char C : S.substr(0, E))
        if (C != '.') Digits += C;
    int Exponent = 0;
    const std::string_view Exp = S.substr(E + 1);
    // from_chars does not accept a leading '+', so it is skipped before the exponent is read.
    std::from_chars(Exp.data() + (Exp.front() == '+' ? 1 : 0), Exp.data() + Exp.size(), Exponent);
    // Value = Digits x 10^Shift.
    const int Shift = Exponent - static_cast<int>(Digits.size() - 1);
    // A Shift above 64 would need more zeros than a TBcd holds, so it is refused before any zeros
    // are appended.
    if (Shift > MaxBcdDigits) return false;
    int Scale = 0;
    if (Shift >= 0) Digits.append(static_cast<std::size_t>(Shift), '0');
    else Scale = -Shift;
    try {
        Result = RoundedDigits(std::move(Digits), Scale, std::min(Places, MaxBcdPlaces), Negative);
    } catch (const rtl::EConvertError&) {
        // An overflow raised in FromDigits, such as 1e64 with its 65 digits, becomes false and
        // leaves Result unassigned.
        return false;
    }
    return true;
}

// Currency's Value is a raw Int64 with four implied decimals. For example, raw 12345 is 1.2345 and
// raw 5 is 0.0005.
TBcd CurrToBcd(rtl::Currency Value) {
    bool Negative = Value.Value < 0;
    // Magnitude as unsigned so that the smallest Int64 converts too.
    std::uint64_t Mag = Negative ? (~static_cast<std::uint64_t>(Value.Value) + 1) : static_cast<std::uint64_t>(Value.Value);
    // At least five digits: the four places and one before the point.
    char Digits[24];
    char* P = std::end(Digits);
    do {
        *--P = static_cast<char>('0' + Mag % 10);
        Mag /= 10;
    } while (Mag != 0 || std::end(Digits) - P < 5);
    return FromDigits(std::string_view(P, static_cast<std::size_t>(std::end(Digits) - P)), 4, Negative);
}

bool TryBcdToCurr(const TBcd& Value, rtl::Currency& Result) {
    int Precision = Value.Precision;
    int Places = BcdScale(Value);
    // Unlike the other readers, this function refuses a Precision above 64 or a scale larger than
    // the precision instead of clamping them.
    if (Precision > MaxBcdDigits || Places > Precision) return false;
    // Integer part digits and up to four decimals, then rounding by the fifth.
    __int128 Acc = 0;
    int IntDigits = Precision - Places;
    for (int I = 0; I < IntDigits; ++I) {
        Acc = Acc * 10 + Digit(Value, I);
        if (Acc > static_cast<__int128>(INT64_MAX)) return false;
    }
    // The decimals are scaled to exactly four. For example, 12.34 builds Acc 123400, which is the
    // raw value of 12.34.
    for (int K = 0; K < 4; ++K) {
        int D = (K < Places) ? Digit(Value, IntDigits + K) : 0;
        Acc = Acc * 10 + D;
    }
    // Only the fifth decimal rounds, and it acts on the magnitude before the sign, so rounding is
    // half away from zero. For example, 0.00005 gives raw 1 and 0.000049 gives raw 0.
    if (Places > 4 && Digit(Value, IntDigits + 4) >= 5) Acc += 1;
    if (IsBcdNegative(Value)) Acc = -Acc;
    // The range is checked after the sign is applied, so the smallest Currency remains reachable.
    if (Acc > static_cast<__int128>(INT64_MAX) || Acc < static_cast<__int128>(INT64_MIN)) return false;
    Result = rtl::Currency::FromRaw(static_cast<std::int64_t>(Acc));
    return true;
}

rtl::Currency BcdToCurr(const TBcd& Value) {
    rtl::Currency C;
    // The conversion raises in the cases where TryBcdToCurr returns false.
    if (!TryBcdToCurr(Value, C)) throw rtl::EConvertError(SBcdOverflow);
    return C;
}

std::string BcdToStr(const TBcd& Value) {
    int Precision = Value.Precision > MaxBcdDigits ? MaxBcdDigits : Value.Precision;
    int Places = BcdScale(Value);
    // A scale larger than the digits is clamped, so the integer part is empty rather than of
    // negative length.
    if (Places > Precision) Places = Precision;
    std::string Int, Frac;
    for (int I = 0; I < Precision - Places; ++I) Int += static_cast<char>('0' + Digit(Value, I));
    for (int I = Precision - Places; I < Precision; ++I) Frac += static_cast<char>('0' + Digit(Value, I));
    std::size_t NZ = Int.find_first_not_of('0');
    // For example, the digits "01250" with scale 3 give Int "01" and Frac "250", which print as
    // "1.25".
    Int = (NZ == std::string::npos) ? "0" : Int.substr(NZ);
    while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
    std::string S;
    // The minus sign is written only for a nonzero value.
    if (IsBcdNegative(Value) && (Int != "0" || !Frac.empty())) S.push_back('-');
    S.append(Int);
    if (!Frac.empty()) {
        S.push_back('.');
        S.append(Frac);
    }
    return S;
}

TBcd StrToBcd(const std::string& Text) {
    std::string S = rtl::Trim(Text);
    bool Negative = false;
    std::size_t I = 0;
    // At most one leading sign is accepted.
    if (I < S.size() && (S[I] == '-' || S[I] == '+')) { Negative = S[I] == '-'; ++I; }
    std::string Digits;
    int Places = 0;
    bool Point = false, Any = false;
    for (; I < S.size(); ++I) {
        char C = S[I];
        if (C >= '0' && C <= '9') {
            Digits += C;
            Any = true;
            if (Point) ++Places;
        } else if ((C == '.' || C == rtl::FormatSettings.DecimalSeparator) && !Point) {
            Point = true;
        } else {
            throw rtl::EConvertError(rtl::Format(SInvalidBcdValue, {Text}));
        }
    }
    // Text with no digits, such as "", "-" or ".", raises. The 64-digit limit is checked before
    // leading zeros are trimmed, so a long run of zeros is also refused.
    if (!Any || Digits.size() > static_cast<std::size_t>(MaxBcdDigits) || Places > MaxBcdPlaces) throw rtl::EConvertError(rtl::Format(SInvalidBcdValue, {Text}));
    return FromDigits(Digits, Places, Negative);
}

} // namespace db
