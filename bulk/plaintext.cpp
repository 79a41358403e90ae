// bulk/plaintext.cpp — the plain texts a copy In passes to the Bulk-Library.
#include "bulk/plaintext.h"
#include <cstring>

namespace tarnix {

namespace {

struct Cursor {
    std::string_view Text;
    std::size_t At = 0;
    bool End() const { return At == Text.size(); }
    bool Take(char C) {
        if (At < Text.size() && Text[At] == C) {
            ++At;
            return true;
        }
        return false;
    }
    // Up to Most decimal digits: how many there were, -1 for more (Value:
    // their number, kept for the short fields of a date).
    int Digits(int Most, int& Value) {
        int N = 0;
        Value = 0;
        while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') {
            if (++N > Most) return -1;
            if (N <= 4) Value = Value * 10 + (Text[At] - '0');
            ++At;
        }
        return N;
    }
    // A field of Width characters: blanks in front, then at least one digit.
    bool Padded(int Width, int& Value) {
        while (Width > 1 && Take(' ')) --Width;
        int V = 0;
        if (Digits(Width, V) != Width) return false;
        Value = V;
        return true;
    }
};

// [-]digits[.digits] with 1..Whole digits before the point and 1..Fraction
// after it (no point when Fraction is 0); Signed: a minus may lead.
bool PlainNumber(std::string_view Text, int Whole, int Fraction, bool Signed) {
    Cursor C{Text};
    if (Signed) C.Take('-');
    int Ignored = 0;
    const int W = C.Digits(Whole, Ignored);
    if (W < 1) return false;
    if (C.Take('.')) {
        const int F = C.Digits(Fraction, Ignored);
        if (F < 1) return false;
    }
    return C.End();
}

int DaysIn(int Year, int Month) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && Leap ? 29 : Days[Month - 1];
}

// "Mon dd yyyy hh:mm[:ss:mmm]AM|PM", day and hour blank-padded to two places,
// with the year in FirstYear..LastYear.
bool PlainDateTime(std::string_view Text, int FirstYear, int LastYear) {
    static const char Months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (Text.size() < 4) return false;
    int Month = 0;
    for (int M = 0; M < 12 && Month == 0; ++M)
        if (std::memcmp(Text.data(), Months + 3 * M, 3) == 0) Month = M + 1;
    if (Month == 0) return false;
    Cursor C{Text, 3};
    int Day = 0, Year = 0, Hour = 0, Minute = 0, Second = 0, Ms = 0;
    if (!C.Take(' ') || !C.Padded(2, Day) || !C.Take(' ') || C.Digits(4, Year) != 4 || !C.Take(' ') ||
        !C.Padded(2, Hour) || !C.Take(':') || C.Digits(2, Minute) != 2)
        return false;
    if (C.Take(':') && (C.Digits(2, Second) != 2 || !C.Take(':') || C.Digits(3, Ms) != 3)) return false;
    if (!(C.Take('A') || C.Take('P')) || !C.Take('M') || !C.End()) return false;
    return Year >= FirstYear && Year <= LastYear && Day >= 1 && Day <= DaysIn(Year, Month) && Hour >= 1 &&
           Hour <= 12 && Minute <= 59 && Second <= 59;
}

} // namespace

bool PlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale, std::string_view Text) {
    switch (DataType) {
    case CS_TINYINT_TYPE: return PlainNumber(Text, 2, 0, false);
    case CS_SMALLINT_TYPE: return PlainNumber(Text, 4, 0, true);
    case CS_INT_TYPE: return PlainNumber(Text, 9, 0, true);
    case CS_BIGINT_TYPE: return PlainNumber(Text, 18, 0, true);
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE:
        if (Precision < 1 || Precision > 38 || Scale < 0 || Scale > Precision || Precision == Scale) return false;
        return PlainNumber(Text, Precision - Scale, Scale, true);
    case CS_MONEY_TYPE: return PlainNumber(Text, 14, 4, true);
    case CS_MONEY4_TYPE: return PlainNumber(Text, 5, 4, true);
    case CS_FLOAT_TYPE: return PlainNumber(Text, 15, 15, true) && Text.size() <= 17;
    // Clear of the ends of each range: a time rounded up never leaves it.
    case CS_DATETIME_TYPE: return PlainDateTime(Text, 1753, 9998);
    case CS_DATETIME4_TYPE: return PlainDateTime(Text, 1900, 2078);
    default: return false;
    }
}

bool HasPlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale) {
    return PlainText(DataType, Precision, Scale, "1") || PlainText(DataType, Precision, Scale, "Jan  1 1950 12:00AM");
}

} // namespace tarnix
