// bulk/plaintext.h — the character values a copy In hands the Bulk-Library
// as they are: texts in the plain forms that the library's own parsing is
// sure to take, for the column types whose value it would parse the same.
#pragma once
#include <string_view>
#include "openclient/cspublic.h"

namespace tarnix {

// True when Text is a plain value of a column of DataType (with Precision and
// Scale for numeric and decimal) that the library parses without failing:
// digits with a sign and a point where the type has them and no more digits
// than the type holds, or a date and time in the form a copy Out writes
// ("Jan  5 2015  7:05:03:120PM") within the type's range. Anything else —
// blanks, exponents, other date forms, values near a limit — is false and
// goes through cs_convert, which reports what fails.
bool PlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale, std::string_view Text);
// PlainText's rule for one column, worked out once for the values of a copy.
struct TPlainRule {
    enum TKind : unsigned char { None, Number, DateTime };
    TKind Kind = None;
    bool Signed = false;
    unsigned char Whole = 0, Fraction = 0;   // digits before and after the point
    unsigned char MaxLength = 0;             // 0: no limit beyond the digits
    short FirstYear = 0, LastYear = 0;
};
TPlainRule PlainRule(CS_INT DataType, CS_INT Precision, CS_INT Scale);
// [-]digits[.digits] with 1..Whole digits before the point and 1..Fraction
// after it (no point when Fraction is 0); Signed: a minus may lead.
inline bool PlainNumber(std::string_view Text, int Whole, int Fraction, bool Signed) {
    auto IsDigit = [](char C) { return static_cast<unsigned char>(C - '0') < 10; };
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
// "Mon dd yyyy hh:mm[:ss:mmm]AM|PM", day and hour blank-padded to two places,
// with the year in FirstYear..LastYear: every field has its place, so the
// text is 19 characters long, or 26 with the seconds.
bool PlainDateTime(std::string_view Text, int FirstYear, int LastYear);
// PlainText(DataType, Precision, Scale, Text) with the rule of the type: a
// number is looked at here, where every value of a copy asks.
inline bool PlainText(const TPlainRule& Rule, std::string_view Text) {
    switch (Rule.Kind) {
    case TPlainRule::Number:
        return PlainNumber(Text, Rule.Whole, Rule.Fraction, Rule.Signed) &&
               (Rule.MaxLength == 0 || Text.size() <= Rule.MaxLength);
    case TPlainRule::DateTime: return PlainDateTime(Text, Rule.FirstYear, Rule.LastYear);
    default: return false;
    }
}
// True when some text is plain for a column of DataType.
bool HasPlainText(CS_INT DataType, CS_INT Precision, CS_INT Scale);

} // namespace tarnix
