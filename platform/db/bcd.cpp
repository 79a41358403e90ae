// db/bcd.cpp — binary-coded decimal conversions.
#include "db/bcd.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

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
    D.remove_prefix(Lead);
    if (D.size() > 64) throw rtl::EConvertError(SBcdOverflow);
    TBcd B;
    B.Precision = static_cast<std::uint8_t>(D.size());
    B.SignSpecialPlaces = static_cast<std::uint8_t>(Places & 0x3F);
    bool AllZero = true;
    for (std::size_t I = 0; I < D.size(); ++I) {
        SetDigit(B, static_cast<int>(I), D[I] - '0');
        if (D[I] != '0') AllZero = false;
    }
    if (Negative && !AllZero) B.SignSpecialPlaces |= 0x80;
    return B;
}

} // namespace

bool IsBcdNegative(const TBcd& Value) { return (Value.SignSpecialPlaces & 0x80) != 0; }
int BcdScale(const TBcd& Value) { return Value.SignSpecialPlaces & 0x3F; }

TBcd BcdRound(const TBcd& Value, int Places) {
    const int Precision = Value.Precision > 64 ? 64 : Value.Precision;
    const int Scale = std::min(BcdScale(Value), Precision);
    if (Places < 0) Places = 0;
    if (Scale <= Places) return Value;
    const int Kept = Precision - Scale + Places;
    std::string Digits;
    for (int I = 0; I < Kept; ++I) Digits += static_cast<char>('0' + Digit(Value, I));
    if (Digit(Value, Kept) >= 5) {
        int I = static_cast<int>(Digits.size()) - 1;
        while (I >= 0 && Digits[static_cast<std::size_t>(I)] == '9') Digits[static_cast<std::size_t>(I--)] = '0';
        if (I < 0) Digits.insert(Digits.begin(), '1');
        else ++Digits[static_cast<std::size_t>(I)];
    }
    if (Digits.size() < static_cast<std::size_t>(Places) + 1)
        Digits.insert(0, static_cast<std::size_t>(Places) + 1 - Digits.size(), '0');
    return FromDigits(Digits, Places, IsBcdNegative(Value));
}

int BcdIntegerDigits(const TBcd& Value) {
    const int Precision = Value.Precision > 64 ? 64 : Value.Precision;
    const int IntDigits = Precision - std::min(BcdScale(Value), Precision);
    for (int I = 0; I < IntDigits; ++I)
        if (Digit(Value, I) != 0) return IntDigits - I;
    return 0;
}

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
    if (Precision > 64 || Places > Precision) return false;
    // Integer part digits and up to four decimals, then rounding by the fifth.
    __int128 Acc = 0;
    int IntDigits = Precision - Places;
    for (int I = 0; I < IntDigits; ++I) {
        Acc = Acc * 10 + Digit(Value, I);
        if (Acc > static_cast<__int128>(INT64_MAX)) return false;
    }
    for (int K = 0; K < 4; ++K) {
        int D = (K < Places) ? Digit(Value, IntDigits + K) : 0;
        Acc = Acc * 10 + D;
    }
    if (Places > 4 && Digit(Value, IntDigits + 4) >= 5) Acc += 1;
    if (IsBcdNegative(Value)) Acc = -Acc;
    if (Acc > static_cast<__int128>(INT64_MAX) || Acc < static_cast<__int128>(INT64_MIN)) return false;
    Result = rtl::Currency::FromRaw(static_cast<std::int64_t>(Acc));
    return true;
}

rtl::Currency BcdToCurr(const TBcd& Value) {
    rtl::Currency C;
    if (!TryBcdToCurr(Value, C)) throw rtl::EConvertError(SBcdOverflow);
    return C;
}

std::string BcdToStr(const TBcd& Value) {
    int Precision = Value.Precision > 64 ? 64 : Value.Precision;
    int Places = BcdScale(Value);
    if (Places > Precision) Places = Precision;
    std::string Int, Frac;
    for (int I = 0; I < Precision - Places; ++I) Int += static_cast<char>('0' + Digit(Value, I));
    for (int I = Precision - Places; I < Precision; ++I) Frac += static_cast<char>('0' + Digit(Value, I));
    std::size_t NZ = Int.find_first_not_of('0');
    Int = (NZ == std::string::npos) ? "0" : Int.substr(NZ);
    while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
    std::string S;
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
    if (!Any || Digits.size() > 64 || Places > 63) throw rtl::EConvertError(rtl::Format(SInvalidBcdValue, {Text}));
    return FromDigits(Digits, Places, Negative);
}

} // namespace db
