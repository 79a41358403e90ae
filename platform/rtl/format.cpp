// rtl/format.cpp — Format, float to text (FloatToStrF, FormatFloat) and text to float.
//
// Floats are first expanded to 18 significant decimal digits and then rounded half up
// on that decimal expansion, as the class library does (so 0.125 with two decimals is 0.13).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "rtl/sysutils.h"

namespace rtl {

namespace {

// value = 0.D1D2D3... x 10^E; D holds no trailing zeros; zero has D empty.
struct TDecimal {
    bool Negative = false;
    // Significant digits as characters, the first never '0' for a nonzero value; 12.5 is Digits
    // "125" with Exponent 2.
    std::string Digits;
    int Exponent = 0;
    bool Nan = false;
    bool Inf = false;
};

constexpr int MaxDigits = 18;

// to_chars with 17 digits after the point yields 18 significant digits in scientific form; the
// exponent is raised by one to fit the 0.D form, so 0.125 ("1.25…e-01") becomes Digits "125",
// Exponent 0.
TDecimal Expand(Extended Value) {
    TDecimal R;
    if (std::isnan(Value)) { R.Nan = true; return R; }
    if (std::isinf(Value)) { R.Inf = true; R.Negative = Value < 0; return R; }
    R.Negative = std::signbit(Value);
    // Negative zero is reported as plain zero, so no "-0" reaches the output.
    if (Value == 0) { R.Negative = false; return R; }
    char Buf[64];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, MaxDigits - 1);
    *Res.ptr = '\0';
    // Buf is "d.ddddde±xx".
    char* E = std::strchr(Buf, 'e');
    for (char* P = Buf; P < E; ++P)
        if (*P != '.') R.Digits += *P;
    R.Exponent = std::atoi(E + 1) + 1;
    while (!R.Digits.empty() && R.Digits.back() == '0') R.Digits.pop_back();
    return R;
}

// Keeps Count significant digits, rounding half up; Count may be zero or negative.
void RoundTo(TDecimal& D, int Count) {
    // Count 0 still rounds on the first digit: 0.5 (Digits "5", Exponent 0) becomes "1" with
    // Exponent 1, that is 1, while 0.25 becomes zero; a negative Count means every digit lies past
    // the kept range.
    if (D.Nan || D.Inf || static_cast<int>(D.Digits.size()) <= Count) return;
    if (Count < 0) { D.Digits.clear(); D.Exponent = 0; D.Negative = false; return; }
    bool Up = D.Digits[static_cast<std::size_t>(Count)] >= '5';
    D.Digits.resize(static_cast<std::size_t>(Count));
    if (Up) {
        // A carry through all nines adds a leading 1 and raises the exponent: 9.96 (Digits
        // starting "996", Exponent 1) rounded to 2 digits becomes "1", Exponent 2, that is 10.
        int I = Count - 1;
        while (I >= 0 && D.Digits[static_cast<std::size_t>(I)] == '9') D.Digits[static_cast<std::size_t>(I--)] = '0';
        if (I < 0) {
            D.Digits.insert(D.Digits.begin(), '1');
            D.Exponent++;
        } else {
            D.Digits[static_cast<std::size_t>(I)]++;
        }
    }
    while (!D.Digits.empty() && D.Digits.back() == '0') D.Digits.pop_back();
    // A value rounded away entirely becomes positive zero, so callers never print "-0".
    if (D.Digits.empty()) { D.Exponent = 0; D.Negative = false; }
}

char DigitAt(const TDecimal& D, int I) {   // I counts from 0 at the first significant digit
    // Positions outside the digits read as '0', which supplies the leading zeros of small
    // fractions and the trailing zeros of large integers.
    return (I >= 0 && I < static_cast<int>(D.Digits.size())) ? D.Digits[static_cast<std::size_t>(I)] : '0';
}

std::string IntegerPart(const TDecimal& D, char Thousands) {
    std::string R;
    // Zero and values below 1 show "0" as their integer part.
    if (D.Digits.empty() || D.Exponent <= 0) return "0";
    for (int I = 0; I < D.Exponent; ++I) {
        // A separator goes before each digit whose count of remaining integer digits is a multiple
        // of three: Exponent 7 with Digits "1234567" gives "1,234,567".
        if (Thousands && I > 0 && (D.Exponent - I) % 3 == 0) R += Thousands;
        R += DigitAt(D, I);
    }
    return R;
}

std::string FractionPart(const TDecimal& D, int Decimals) {
    std::string R;
    // Decimals start right after the integer digits, at position Exponent; for 0.05 (Digits
    // starting "5", Exponent -1) three decimals read positions -1, 0 and 1 and give "050".
    for (int I = 0; I < Decimals; ++I) R += D.Digits.empty() ? '0' : DigitAt(D, D.Exponent + I);
    return R;
}

std::string ExponentText(int Exp, int MinDigits, bool PlusSign) {
    std::string R = "E";
    if (Exp < 0) R += '-';
    else if (PlusSign) R += '+';
    std::string N = std::to_string(Exp < 0 ? -Exp : Exp);
    // Example: Exp -5 with MinDigits 3 gives "E-005".
    if (static_cast<int>(N.size()) < MinDigits) N.insert(0, static_cast<std::size_t>(MinDigits - static_cast<int>(N.size())), '0');
    return R + N;
}

std::string Special(const TDecimal& D) {
    if (D.Nan) return "NAN";
    return D.Negative ? "-INF" : "INF";
}

std::string FormatGeneral(TDecimal D, int Precision, int Digits, const TFormatSettings& FS) {
    RoundTo(D, Precision);
    if (D.Digits.empty()) return "0";
    std::string R = D.Negative ? "-" : "";
    int Len = static_cast<int>(D.Digits.size());
    // Scientific form when the integer digits would exceed Precision or the value is below 1e-5
    // (Exponent under -4): 1e-5 prints as "0.00001", 1e-6 as "1E-6" with FloatToStr's zero minimum
    // exponent digits.
    if (D.Exponent > Precision || D.Exponent < -4) {
        R += D.Digits[0];
        if (Len > 1) { R += FS.DecimalSeparator; R += D.Digits.substr(1); }
        return R + ExponentText(D.Exponent - 1, Digits, false);
    }
    R += IntegerPart(D, 0);
    // Only the digits kept after rounding are shown, so there are no trailing zeros: 123.45 rounds
    // to Len 5, Exponent 3 and shows two decimals.
    int Decimals = Len - D.Exponent;
    if (Decimals > 0) { R += FS.DecimalSeparator; R += FractionPart(D, Decimals); }
    return R;
}

std::string FormatExponent(TDecimal D, int Precision, int Digits, const TFormatSettings& FS) {
    RoundTo(D, Precision);
    std::string R = D.Negative ? "-" : "";
    // The mantissa always has exactly Precision digits, padded with zeros; 1234.5 with Precision 3
    // and Digits 2 gives "1.23E+03", and zero gets exponent 0.
    R += DigitAt(D, 0);
    if (Precision > 1) {
        R += FS.DecimalSeparator;
        for (int I = 1; I < Precision; ++I) R += DigitAt(D, I);
    }
    return R + ExponentText(D.Digits.empty() ? 0 : D.Exponent - 1, Digits, true);
}

std::string Currencied(const std::string& Number, bool Negative, const TFormatSettings& FS) {
    const std::string& C = FS.CurrencyString;
    if (!Negative) {
        // CurrencyFormat 1 to 3 choose the positive layouts; 0 and any other value put the symbol
        // directly before the number.
        switch (FS.CurrencyFormat) {
            case 1: return Number + C;
            case 2: return C + " " + Number;
            case 3: return Number + " " + C;
            default: return C + Number;
        }
    }
    // NegCurrFormat 1 to 15 choose the negative layouts below; 0 and any other value give the
    // symbol and number in parentheses.
    switch (FS.NegCurrFormat) {
        case 1: return "-" + C + Number;
        case 2: return C + "-" + Number;
        case 3: return C + Number + "-";
        case 4: return "(" + Number + C + ")";
        case 5: return "-" + Number + C;
        case 6: return Number + "-" + C;
        case 7: return Number + C + "-";
        case 8: return "-" + Number + " " + C;
        case 9: return "-" + C + " " + Number;
        case 10: return Number + " " + C + "-";
        case 11: return C + " " + Number + "-";
        case 12: return C + " -" + Number;
        case 13: return Number + "- " + C;
        case 14: return "(" + C + " " + Number + ")";
        case 15: return "(" + Number + " " + C + ")";
        default: return "(" + C + Number + ")";
    }
}

std::string FormatFixedKinds(TDecimal D, TFloatFormat Kind, int Precision, int Digits, const TFormatSettings& FS) {
    // A value with more integer digits than Precision cannot be shown in fixed form, so it uses
    // the general format with three exponent digits.
    if (D.Exponent > Precision && !D.Digits.empty()) return FormatGeneral(D, Precision, 3, FS);
    // Rounds to Precision significant digits or to Digits decimals, whichever keeps fewer: 1234.5
    // as ffNumber with no decimals keeps 4 digits, "1235", shown as "1,235".
    RoundTo(D, std::min(Precision, D.Exponent + Digits));
    // Only ffFixed is printed without thousand separators.
    std::string Number = IntegerPart(D, Kind == ffFixed ? 0 : FS.ThousandSeparator);
    if (Digits > 0) { Number += FS.DecimalSeparator; Number += FractionPart(D, Digits); }
    // Currency layouts place the minus themselves, so it is added here only for the other kinds.
    if (Kind == ffCurrency) return Currencied(Number, D.Negative, FS);
    return D.Negative ? "-" + Number : Number;
}

} // namespace

std::string FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                        const TFormatSettings& Settings) {
    TDecimal D = Expand(Value);
    // NaN and infinities print as fixed words regardless of format and settings.
    if (D.Nan || D.Inf) return Special(D);
    // Precision is clamped to 1..18 and Digits to 0..4 for exponent digits or 0..18 for decimals,
    // so out-of-range arguments never fail.
    Precision = std::clamp(Precision, 1, MaxDigits);
    switch (Format) {
        case ffGeneral: return FormatGeneral(D, Precision, std::clamp(Digits, 0, 4), Settings);
        case ffExponent: return FormatExponent(D, Precision, std::clamp(Digits, 0, 4), Settings);
        default: return FormatFixedKinds(D, Format, Precision, std::clamp(Digits, 0, 18), Settings);
    }
}

std::string FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits) {
    return FloatToStrF(Value, Format, Precision, Digits, FormatSettings);
}

// 15 significant digits in the general format, with no minimum count of exponent digits.
std::string FloatToStr(Extended Value) { return FloatToStrF(Value, ffGeneral, 15, 0, FormatSettings); }
std::string FloatToStr(Extended Value, const TFormatSettings& Settings) {
    return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

// ---------------------------------------------------------------------------
// Text to float

bool TryStrToFloat(const std::string& S, Extended& Value, const TFormatSettings& Settings) {
    // After trimming, the text must be one whole number with no thousands separators.
    std::string T = Trim(S);
    std::string Norm;
    std::size_t I = 0, N = T.size();
    // The text is rebuilt with '.' as separator for from_chars, which does not accept a leading
    // '+', so only a '-' is copied.
    if (I < N && (T[I] == '+' || T[I] == '-')) { if (T[I] == '-') Norm += '-'; ++I; }
    bool AnyDigit = false;
    while (I < N && T[I] >= '0' && T[I] <= '9') { Norm += T[I++]; AnyDigit = true; }
    if (I < N && T[I] == Settings.DecimalSeparator) {
        Norm += '.';
        ++I;
        while (I < N && T[I] >= '0' && T[I] <= '9') { Norm += T[I++]; AnyDigit = true; }
    }
    // At least one digit is needed on either side of the separator: "5." and ".5" pass, a lone
    // separator fails.
    if (!AnyDigit) return false;
    if (I < N && (T[I] == 'e' || T[I] == 'E')) {
        Norm += 'e';
        ++I;
        if (I < N && (T[I] == '+' || T[I] == '-')) Norm += T[I++];
        bool ExpDigit = false;
        while (I < N && T[I] >= '0' && T[I] <= '9') { Norm += T[I++]; ExpDigit = true; }
        // An exponent mark needs digits, so "1e" and "1e+" are rejected.
        if (!ExpDigit) return false;
    }
    if (I != N) return false;
    Extended V = 0;
    auto Res = std::from_chars(Norm.data(), Norm.data() + Norm.size(), V);
    // from_chars also fails on magnitudes out of range, such as "1e99999"; Value is written only
    // on success.
    if (Res.ec != std::errc() || Res.ptr != Norm.data() + Norm.size()) return false;
    Value = V;
    return true;
}

bool TryStrToFloat(const std::string& S, Extended& Value) { return TryStrToFloat(S, Value, FormatSettings); }

bool TryStrToFloat(const std::string& S, double& Value) {
    Extended V;
    if (!TryStrToFloat(S, V, FormatSettings)) return false;
    Value = static_cast<double>(V);
    return true;
}

Extended StrToFloat(const std::string& S, const TFormatSettings& Settings) {
    Extended V;
    if (!TryStrToFloat(S, V, Settings)) throw EConvertError(Format("'%s' is not a valid floating point value", {S}));
    return V;
}

Extended StrToFloat(const std::string& S) { return StrToFloat(S, FormatSettings); }

Extended StrToFloatDef(const std::string& S, Extended Default) {
    Extended V;
    // The default is returned for any text TryStrToFloat rejects, empty text included.
    return TryStrToFloat(S, V) ? V : Default;
}

// ---------------------------------------------------------------------------
// FormatFloat

namespace {

struct TPicture {
    std::string Prefix, Suffix;
    int MinInt = 0;          // zeros before the decimal point
    // MaxDec counts all placeholders after the point and MinDec is the position of the last '0'
    // among them, so "0.#0" requires two decimals and "0.0#" one.
    int MinDec = 0, MaxDec = 0;
    bool Thousands = false;
    bool Scientific = false;
    bool ExpPlus = false;
    int ExpDigits = 0;
    // False for a picture of literals alone, which then prints no number.
    bool AnyPlaceholder = false;
};

TPicture ParsePicture(const std::string& F) {
    TPicture P;
    bool InNumber = false, AfterNumber = false, InDecimals = false;
    std::size_t I = 0;
    auto Literal = [&](const std::string& Text) {
        // Text before the first placeholder is prefix; a literal after a placeholder ends the
        // number, and all later text, placeholders included, becomes suffix.
        if (InNumber || AfterNumber) { P.Suffix += Text; AfterNumber = true; InNumber = false; }
        else P.Prefix += Text;
    };
    while (I < F.size()) {
        char C = F[I];
        if (C == '\'' || C == '"') {
            // A quote without its closing mate takes the rest of the picture as literal text.
            std::size_t End = F.find(C, I + 1);
            if (End == std::string::npos) End = F.size();
            Literal(F.substr(I + 1, End - I - 1));
            I = End + 1;
        } else if ((C == '0' || C == '#') && !AfterNumber) {
            InNumber = true;
            P.AnyPlaceholder = true;
            if (InDecimals) {
                P.MaxDec++;
                if (C == '0') P.MinDec = P.MaxDec;
            } else if (C == '0' || P.MinInt > 0) {
                if (C == '0') P.MinInt++;
            }
            ++I;
        } else if (C == '.' && !AfterNumber && !InDecimals) {
            InNumber = true;
            InDecimals = true;
            ++I;
        } else if (C == ',' && !AfterNumber) {
            // A comma anywhere before the number ends turns grouping on; its position does not
            // matter.
            P.Thousands = true;
            ++I;
        } else if ((C == 'E' || C == 'e') && InNumber && I + 1 < F.size() && (F[I + 1] == '+' || F[I + 1] == '-')) {
            P.Scientific = true;
            P.ExpPlus = F[I + 1] == '+';
            I += 2;
            while (I < F.size() && F[I] == '0') { P.ExpDigits++; ++I; }
            InNumber = false;
            AfterNumber = true;
        } else {
            Literal(std::string(1, C));
            ++I;
        }
    }
    return P;
}

std::string ApplyPicture(const TPicture& P, Extended Value, const TFormatSettings& FS, bool WithSign) {
    TDecimal D = Expand(Value);
    if (D.Nan || D.Inf) return Special(D);
    std::string Number;
    if (P.Scientific) {
        // The mantissa gets as many integer digits as the picture has zeros, at least one, and the
        // exponent makes up the rest: 12345 with "0.00E+00" rounds to "123", Exponent 5, giving
        // exponent 4 and "1.23E+04".
        int IntDigits = std::max(1, P.MinInt);
        RoundTo(D, std::min(MaxDigits, IntDigits + P.MaxDec));
        int Exp = D.Digits.empty() ? 0 : D.Exponent - IntDigits;
        TDecimal M = D;
        M.Exponent = D.Digits.empty() ? 0 : IntDigits;
        Number = IntegerPart(M, 0);
        // IntegerPart gives "0" for zero, so zeros are added in front to reach the integer digit
        // count.
        if (static_cast<int>(Number.size()) < IntDigits) Number.insert(0, static_cast<std::size_t>(IntDigits) - Number.size(), '0');
        std::string Frac = FractionPart(M, P.MaxDec);
        while (static_cast<int>(Frac.size()) > P.MinDec && Frac.back() == '0') Frac.pop_back();
        if (!Frac.empty()) Number += FS.DecimalSeparator + Frac;
        std::string E = std::to_string(Exp < 0 ? -Exp : Exp);
        if (static_cast<int>(E.size()) < P.ExpDigits) E.insert(0, static_cast<std::size_t>(P.ExpDigits) - E.size(), '0');
        Number += std::string("E") + (Exp < 0 ? "-" : P.ExpPlus ? "+" : "") + E;
    } else {
        // Rounds to MaxDec decimals; a value lying wholly past them gets a count of zero or less:
        // 0.004 with "0.00" rounds to zero, 0.006 to 0.01.
        RoundTo(D, std::min(MaxDigits, D.Exponent + P.MaxDec));
        Number = IntegerPart(D, P.Thousands ? FS.ThousandSeparator : 0);
        // A lone "0" integer part is dropped when the picture has no integer zeros, so "#.##"
        // prints 0.5 as ".5".
        if (Number == "0" && P.MinInt == 0) Number.clear();
        int Len = 0;
        for (char C : Number) if (C >= '0' && C <= '9') ++Len;
        // Pads with zeros to MinInt digits, counting digits only and adding a separator every
        // three: "5" with the picture "0,000" becomes "0,005".
        for (; Len < P.MinInt; ++Len) {
            if (P.Thousands && Len > 0 && Len % 3 == 0) Number.insert(0, 1, FS.ThousandSeparator);
            Number.insert(0, 1, '0');
        }
        std::string Frac = FractionPart(D, P.MaxDec);
        while (static_cast<int>(Frac.size()) > P.MinDec && Frac.back() == '0') Frac.pop_back();
        if (!Frac.empty()) Number += FS.DecimalSeparator + Frac;
    }
    if (!P.AnyPlaceholder) Number.clear();
    // A value rounded to zero lost its sign in RoundTo, so no "-" appears; the negative section
    // passes WithSign false with a positive value.
    std::string Sign = (WithSign && D.Negative) ? "-" : "";
    return Sign + P.Prefix + Number + P.Suffix;
}

} // namespace

std::string FormatFloat(const std::string& Fmt, Extended Value, const TFormatSettings& Settings) {
    // An empty format falls back to FloatToStr.
    if (Fmt.empty()) return FloatToStr(Value, Settings);
    // Split into sections at ";" outside quotes.
    std::vector<std::string> Sections(1);
    char Quote = 0;
    // Quote characters stay in the section text so ParsePicture still sees the literals; only a
    // ';' outside quotes splits.
    for (char C : Fmt) {
        if (Quote) { if (C == Quote) Quote = 0; }
        else if (C == '\'' || C == '"') Quote = C;
        else if (C == ';') { Sections.emplace_back(); continue; }
        Sections.back() += C;
    }
    TPicture Pos = ParsePicture(Sections[0]);
    // Negative values use the second section, leaving any sign to its literals; if that section is
    // empty, the first section is used with a leading minus.
    if (Value < 0 && Sections.size() >= 2 && !Sections[1].empty())
        return ApplyPicture(ParsePicture(Sections[1]), -Value, Settings, false);
    std::string R = ApplyPicture(Pos, Value, Settings, true);
    if (Sections.size() >= 3 && !Sections[2].empty()) {
        // The zero section applies when the value shows as zero in the first section.
        bool Zero = true;
        // The result counts as zero when it holds no digit 1 to 9: 0.004 under a first section
        // "0.00" gives "0.00", so the third section is used.
        for (char C : R) if (C >= '1' && C <= '9') Zero = false;
        if (Zero) return ApplyPicture(ParsePicture(Sections[2]), 0, Settings, false);
    }
    return R;
}

std::string FormatFloat(const std::string& Fmt, Extended Value) { return FormatFloat(Fmt, Value, FormatSettings); }

// ---------------------------------------------------------------------------
// Format

namespace {

[[noreturn]] void BadFormat(const std::string& Fmt) {
    throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
}

std::string Unsigned(UInt64 V) { return std::to_string(V); }

} // namespace

// Arguments are taken in order through Next; an "index:" prefix moves Next, so later specifiers
// continue from that argument.
std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& FS) {
    const TVarRec* ArgV = Args.begin();
    const int ArgC = static_cast<int>(Args.size());
    int Next = 0;
    std::string R;
    R.reserve(Fmt.size() + 16 * Args.size());
    auto TakeArg = [&]() -> const TVarRec& {
        // Running out of arguments raises EConvertError rather than reading past the list.
        if (Next >= ArgC) throw EConvertError("No argument for format '" + Fmt + "'");
        return ArgV[Next++];
    };
    std::size_t I = 0, N = Fmt.size();
    while (I < N) {
        char C = Fmt[I++];
        if (C != '%') { R += C; continue; }
        if (I >= N) BadFormat(Fmt);
        if (Fmt[I] == '%') { R += '%'; ++I; continue; }
        // [index:] [-] [width] [.prec] type
        auto ReadNumber = [&](int& Out) -> bool {
            // A '*' takes the number from the next argument, which must be an integer.
            if (I < N && Fmt[I] == '*') {
                const TVarRec& A = TakeArg();
                if (A.Kind != TVarRec::vtInteger) BadFormat(Fmt);
                Out = static_cast<int>(A.VInt);
                ++I;
                return true;
            }
            if (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
                Out = 0;
                while (I < N && Fmt[I] >= '0' && Fmt[I] <= '9') {
                    Out = Out * 10 + (Fmt[I++] - '0');
                    // Values above one million are rejected, which keeps the int from overflowing.
                    if (Out > 1000000) BadFormat(Fmt);
                }
                return true;
            }
            return false;
        };
        bool Left = false;
        int Width = -1, Prec = -1, Num = -1;
        if (I < N && Fmt[I] == '-') { Left = true; ++I; }
        if (ReadNumber(Num)) {
            if (I < N && Fmt[I] == ':') {
                ++I;
                // Example: "%1:s %s" prints the second argument and then the third.
                Next = Num;
                if (!Left && I < N && Fmt[I] == '-') { Left = true; ++I; }
                ReadNumber(Width);
            } else {
                Width = Num;
            }
        }
        if (I < N && Fmt[I] == '.') {
            ++I;
            // A bare '.' means precision 0.
            if (!ReadNumber(Prec)) Prec = 0;
        }
        if (I >= N) BadFormat(Fmt);
        // Setting bit 0x20 lower-cases ASCII letters, so "%D" and "%d" behave the same.
        char Type = static_cast<char>(Fmt[I++] | 0x20);   // lower case
        const TVarRec& A = TakeArg();
        std::string Text;
        auto IsInt = A.Kind == TVarRec::vtInteger || A.Kind == TVarRec::vtInt64 || A.Kind == TVarRec::vtUInt64;
        auto IsFloat = A.Kind == TVarRec::vtExtended || A.Kind == TVarRec::vtCurrency;
        Extended F = A.Kind == TVarRec::vtCurrency ? A.VCurrency.ToExtended() : A.VExtended;
        switch (Type) {
            case 'd':
            case 'u': {
                if (!IsInt) BadFormat(Fmt);
                bool Neg = false;
                UInt64 U;
                // 'u' shows a negative value as its unsigned pattern, 32 bits wide for vtInteger
                // (-1 gives 4294967295) and 64 bits for vtInt64; 'd' negates in unsigned
                // arithmetic, so even the most negative value gets its magnitude.
                if (A.Kind == TVarRec::vtUInt64) U = static_cast<UInt64>(A.VInt);
                else if (Type == 'u' && A.VInt < 0)
                    U = A.Kind == TVarRec::vtInteger ? static_cast<UInt64>(static_cast<Cardinal>(A.VInt))
                                                     : static_cast<UInt64>(A.VInt);
                else if (A.VInt < 0) { Neg = true; U = 0 - static_cast<UInt64>(A.VInt); }
                else U = static_cast<UInt64>(A.VInt);
                Text = Unsigned(U);
                // Precision is a minimum digit count, filled with zeros before the sign is added:
                // "%.4d" of -5 gives "-0005".
                if (Prec > static_cast<int>(Text.size())) Text.insert(0, static_cast<std::size_t>(Prec) - Text.size(), '0');
                if (Neg) Text.insert(0, 1, '-');
                break;
            }
            case 'x': {
                if (!IsInt) BadFormat(Fmt);
                // vtInteger goes through Cardinal, so a negative 32-bit value prints as its 32-bit
                // pattern rather than a 64-bit one.
                UInt64 V = A.Kind == TVarRec::vtInteger ? static_cast<Cardinal>(A.VInt) : static_cast<UInt64>(A.VInt);
                Text = IntToHex64(V, Prec < 0 ? 0 : Prec);
                break;
            }
            case 'e':
                if (!IsFloat) BadFormat(Fmt);
                // Precision defaults to 15 significant digits, and exponents get at least three
                // digits.
                Text = FloatToStrF(F, ffExponent, Prec < 0 ? 15 : Prec, 3, FS);
                break;
            case 'f':
            case 'n':
            case 'm':
                if (!IsFloat) BadFormat(Fmt);
                // Fixed kinds get the maximum precision so the decimal count alone decides
                // rounding; decimals default to 2, or to CurrencyDecimals for 'm'.
                Text = FloatToStrF(F, Type == 'f' ? ffFixed : Type == 'n' ? ffNumber : ffCurrency, MaxDigits,
                                   Prec < 0 ? (Type == 'm' ? FS.CurrencyDecimals : 2) : Prec, FS);
                break;
            case 'g':
                if (!IsFloat) BadFormat(Fmt);
                Text = FloatToStrF(F, ffGeneral, Prec < 0 ? 15 : Prec, 3, FS);
                break;
            case 'p':
                if (A.Kind != TVarRec::vtPointer) BadFormat(Fmt);
                // Pointers print as 16 hex digits.
                Text = IntToHex64(reinterpret_cast<std::uintptr_t>(A.VPointer), 16);
                break;
            case 's':
                if (A.Kind == TVarRec::vtString) Text = std::string(A.VString);
                else if (A.Kind == TVarRec::vtChar) Text = std::string(1, static_cast<char>(A.VInt));
                else BadFormat(Fmt);
                // For strings, precision cuts the text to that many characters.
                if (Prec >= 0 && Prec < static_cast<int>(Text.size())) Text.resize(static_cast<std::size_t>(Prec));
                break;
            default:
                BadFormat(Fmt);
        }
        // Width pads with spaces, right-aligned unless '-' was given; text longer than Width is
        // never cut.
        if (Width > static_cast<int>(Text.size())) {
            std::string Pad(static_cast<std::size_t>(Width) - Text.size(), ' ');
            Text = Left ? Text + Pad : Pad + Text;
        }
        R += Text;
    }
    return R;
}

std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args) {
    return Format(Fmt, Args, FormatSettings);
}

} // namespace rtl
