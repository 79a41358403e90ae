// bulk/plaintext.cpp — the plain texts a copy In passes to the Bulk-Library.
#include "bulk/plaintext.h"

namespace tarnix {

namespace {

bool IsDigit(char C) { return static_cast<unsigned char>(C - '0') < 10; }

// [-]digits[.digits] with 1..Whole digits before the point and 1..Fraction
// after it (no point when Fraction is 0); Signed: a minus may lead.
bool PlainNumber(std::string_view Text, int Whole, int Fraction, bool Signed) {
    const char* P = Text.data();
    const char* const End = P + Text.size();
    if (Signed && P < End && *P == '-') ++P;
    const char* From = P;
    while (P < End && IsDigit(*P)) ++P;
    if (P == From || P - From > Whole) return false;
    if (P < End && *P == '.') {
        From = ++P;
        while (P < End && IsDigit(*P)) ++P;
        if (P == From || P - From > Fraction) return false;
    }
    return P == End;
}

int DaysIn(int Year, int Month) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && Leap ? 29 : Days[Month - 1];
}

// Two places at At: a digit, or a blank then a digit when Padded.
bool TwoPlaces(const char* At, bool Padded, int& Value) {
    if (!IsDigit(At[1])) return false;
    if (IsDigit(At[0])) Value = (At[0] - '0') * 10 + (At[1] - '0');
    else if (Padded && At[0] == ' ') Value = At[1] - '0';
    else return false;
    return true;
}

// "Mon dd yyyy hh:mm[:ss:mmm]AM|PM", day and hour blank-padded to two places,
// with the year in FirstYear..LastYear: every field has its place, so the
// text is 19 characters long, or 26 with the seconds.
bool PlainDateTime(std::string_view Text, int FirstYear, int LastYear) {
    static const char Months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (Text.size() != 19 && Text.size() != 26) return false;
    const char* T = Text.data();
    int Month = 0;
    for (int M = 0; M < 12 && Month == 0; ++M)
        if (T[0] == Months[3 * M] && T[1] == Months[3 * M + 1] && T[2] == Months[3 * M + 2]) Month = M + 1;
    if (Month == 0) return false;
    int Day = 0, Hour = 0, Minute = 0, Second = 0;
    if (T[3] != ' ' || !TwoPlaces(T + 4, true, Day) || T[6] != ' ') return false;
    if (!IsDigit(T[7]) || !IsDigit(T[8]) || !IsDigit(T[9]) || !IsDigit(T[10]) || T[11] != ' ') return false;
    const int Year = (T[7] - '0') * 1000 + (T[8] - '0') * 100 + (T[9] - '0') * 10 + (T[10] - '0');
    if (!TwoPlaces(T + 12, true, Hour) || T[14] != ':' || !TwoPlaces(T + 15, false, Minute)) return false;
    const char* Rest = T + 17;
    if (Text.size() == 26) {
        if (Rest[0] != ':' || !TwoPlaces(Rest + 1, false, Second) || Rest[3] != ':' || !IsDigit(Rest[4]) ||
            !IsDigit(Rest[5]) || !IsDigit(Rest[6]))
            return false;
        Rest += 7;
    }
    if ((Rest[0] != 'A' && Rest[0] != 'P') || Rest[1] != 'M') return false;
    return Year >= FirstYear && Year <= LastYear && Day >= 1 && (Day <= 28 || Day <= DaysIn(Year, Month)) && Hour >= 1 &&
           Hour <= 12 && Minute <= 59 && Second <= 59;
}

} // namespace

TPlainRule PlainRule(CS_INT DataType, CS_INT Precision, CS_INT Scale) {
    auto Number = [](int Whole, int Fraction, bool Signed, int MaxLength = 0) {
        TPlainRule R;
        R.Kind = TPlainRule::Number;
        R.Whole = static_cast<unsigned char>(Whole);
        R.Fraction = static_cast<unsigned char>(Fraction);
        R.Signed = Signed;
        R.MaxLength = static_cast<unsigned char>(MaxLength);
        return R;
    };
    auto Date = [](int FirstYear, int LastYear) {
        TPlainRule R;
        R.Kind = TPlainRule::DateTime;
        R.FirstYear = static_cast<short>(FirstYear);
        R.LastYear = static_cast<short>(LastYear);
        return R;
    };
    switch (DataType) {
    case CS_TINYINT_TYPE: return Number(2, 0, false);
    case CS_SMALLINT_TYPE: return Number(4, 0, true);
    case CS_INT_TYPE: return Number(9, 0, true);
    case CS_BIGINT_TYPE: return Number(18, 0, true);
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE:
        if (Precision < 1 || Precision > 38 || Scale < 0 || Scale > Precision || Precision == Scale) return {};
        return Number(Precision - Scale, Scale, true);
    case CS_MONEY_TYPE: return Number(14, 4, true);
    case CS_MONEY4_TYPE: return Number(5, 4, true);
    case CS_FLOAT_TYPE: return Number(15, 15, true, 17);
    // Clear of the ends of each range: a time rounded up never leaves it.
    case CS_DATETIME_TYPE: return Date(1753, 9998);
    case CS_DATETIME4_TYPE: return Date(1900, 2078);
    default: return {};
    }
}

bool PlainText(const TPlainRule& Rule, std::string_view Text) {
    switch (Rule.Kind) {
    case TPlainRule::Number:
        return PlainNumber(Text, Rule.Whole, Rule.Fraction, Rule.Signed) &&
               (Rule.MaxLength == 0 || Text.size() <= Rule.MaxLength);
    case TPlainRule::DateTime: return PlainDateTime(Text, Rule.FirstYear, Rule.LastYear);
    default: return false;
    }
}

bool PlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale, std::string_view Text) {
    return PlainText(PlainRule(DataType, Precision, Scale), Text);
}

bool HasPlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale) {
    return PlainText(DataType, Precision, Scale, "1") || PlainText(DataType, Precision, Scale, "Jan  1 1950 12:00AM");
}

} // namespace tarnix
