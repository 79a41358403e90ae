// rtl/sysutils.cpp — exceptions, string helpers, integer and Boolean conversion.
#include "rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "rtl/classes.h"
#include "rtl/typename.h"

namespace rtl {

// CurrToStr and TryStrToCurr read DecimalSeparator from this global at call time.
TFormatSettings FormatSettings;

// ---------------------------------------------------------------------------
// Exceptions

std::string Exception::ClassName() const { return ClassNameOfType(typeid(*this)); }

void Abort() { throw EAbort("Operation aborted"); }

void DatabaseError(const std::string& Msg, const TComponent* Component) {
    // With a named component the message becomes "Name: Msg"; a null or unnamed component gives
    // Msg alone.
    if (Component && !Component->Name().empty()) throw EDatabaseError(Format("%s: %s", {Component->Name(), Msg}));
    throw EDatabaseError(Msg);
}

// ---------------------------------------------------------------------------
// Strings

Integer Pos(const std::string& SubStr, const std::string& S) { return PosEx(SubStr, S, 1); }

Integer PosEx(const std::string& SubStr, const std::string& S, Integer Offset) {
    // Positions are 1-based. The result is 0 for an empty SubStr, an Offset outside 1..Length(S),
    // or no match. For example, PosEx("b","abcb",3) searches from byte 2 and returns 4.
    if (SubStr.empty() || Offset < 1 || Offset > Length(S)) return 0;
    auto At = S.find(SubStr, static_cast<std::size_t>(Offset - 1));
    return At == std::string::npos ? 0 : static_cast<Integer>(At) + 1;
}

Integer AnsiPos(const std::string& SubStr, const std::string& S) { return Pos(SubStr, S); }

std::string Copy(const std::string& S, Integer Index, Integer Count) {
    // An Index below 1 is clamped to 1, and substr trims a Count past the end, e.g.
    // Copy("hello",0,2) gives "he". An Index past the end gives an empty string.
    if (Index < 1) Index = 1;
    if (Count <= 0 || Index > Length(S)) return {};
    return S.substr(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(Count));
}

std::string Copy(const std::string& S, Integer Index) {
    // The maximum Integer count means "to the end of the string".
    return Copy(S, Index, std::numeric_limits<Integer>::max());
}

void Delete(std::string& S, Integer Index, Integer Count) {
    // An out-of-range Index or a non-positive Count leaves S unchanged. A Count past the end is
    // cut off by erase.
    if (Index < 1 || Index > Length(S) || Count <= 0) return;
    S.erase(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(Count));
}

void Insert(const std::string& Source, std::string& S, Integer Index) {
    // Index is clamped into 1..Length+1, so 0 prepends and any larger index appends.
    if (Index < 1) Index = 1;
    if (Index > Length(S)) Index = Length(S) + 1;
    S.insert(static_cast<std::size_t>(Index - 1), Source);
}

namespace {
// Every byte up to space, including control bytes and NUL, counts as blank.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// LowAnsi undoes every mapping made here, and bytes outside these ranges and pairs come back
// unchanged.
char UpAnsi(char C) {
    auto U = static_cast<unsigned char>(C);
    if (U >= 'a' && U <= 'z') return static_cast<char>(U - 32);
    if (U >= 0xE0 && U <= 0xFE && U != 0xF7) return static_cast<char>(U - 32);
    switch (U) {
        case 0x9A: return static_cast<char>(0x8A);
        case 0x9C: return static_cast<char>(0x8C);
        case 0x9E: return static_cast<char>(0x8E);
        case 0xFF: return static_cast<char>(0x9F);
        default: return C;
    }
}

char LowAnsi(char C) {
    auto U = static_cast<unsigned char>(C);
    if (U >= 'A' && U <= 'Z') return static_cast<char>(U + 32);
    if (U >= 0xC0 && U <= 0xDE && U != 0xD7) return static_cast<char>(U + 32);
    switch (U) {
        case 0x8A: return static_cast<char>(0x9A);
        case 0x8C: return static_cast<char>(0x9C);
        case 0x8E: return static_cast<char>(0x9E);
        case 0x9F: return static_cast<char>(0xFF);
        default: return C;
    }
}

char UpAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

template <typename Fold>
Integer CompareFolded(const std::string& S1, const std::string& S2, Fold F) {
    std::size_t N = std::min(S1.size(), S2.size());
    for (std::size_t I = 0; I < N; ++I) {
        int A = static_cast<unsigned char>(F(S1[I]));
        int B = static_cast<unsigned char>(F(S2[I]));
        if (A != B) return A - B;
    }
    return static_cast<Integer>(S1.size()) - static_cast<Integer>(S2.size());
}
} // namespace

// The result points into S's storage and is valid only while that storage lives; Trim copies it
// into a string.
std::string_view TrimmedView(std::string_view S) {
    std::size_t B = 0, E = S.size();
    while (B < E && IsBlank(S[B])) ++B;
    while (E > B && IsBlank(S[E - 1])) --E;
    return S.substr(B, E - B);
}

std::string Trim(const std::string& S) { return std::string(TrimmedView(S)); }

std::string TrimLeft(const std::string& S) {
    std::size_t B = 0;
    while (B < S.size() && IsBlank(S[B])) ++B;
    return S.substr(B);
}

std::string TrimRight(const std::string& S) {
    std::size_t E = S.size();
    while (E > 0 && IsBlank(S[E - 1])) --E;
    return S.substr(0, E);
}

// Only ASCII letters change here; bytes above 127 pass through, unlike AnsiUpperCase and
// AnsiLowerCase.
std::string UpperCase(const std::string& S) {
    std::string R = S;
    for (char& C : R) C = UpAscii(C);
    return R;
}

std::string LowerCase(const std::string& S) {
    std::string R = S;
    for (char& C : R) if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
    return R;
}

std::string AnsiUpperCase(const std::string& S) {
    std::string R = S;
    for (char& C : R) C = UpAnsi(C);
    return R;
}

std::string AnsiLowerCase(const std::string& S) {
    std::string R = S;
    for (char& C : R) C = LowAnsi(C);
    return R;
}

Integer CompareStr(const std::string& S1, const std::string& S2) {
    return CompareFolded(S1, S2, [](char C) { return C; });
}

Integer CompareText(const std::string& S1, const std::string& S2) { return CompareFolded(S1, S2, UpAscii); }

bool SameText(const std::string& S1, const std::string& S2) {
    // The length test is a shortcut; CompareText already returns non-zero for different lengths.
    return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

// Both Ansi comparisons reduce the raw difference to -1, 0 or 1. AnsiCompareStr is plain byte
// order.
Integer AnsiCompareStr(const std::string& S1, const std::string& S2) {
    Integer R = CompareStr(S1, S2);
    return R < 0 ? -1 : R > 0 ? 1 : 0;
}

Integer AnsiCompareText(const std::string& S1, const std::string& S2) {
    Integer R = CompareFolded(S1, S2, UpAnsi);
    return R < 0 ? -1 : R > 0 ? 1 : 0;
}

bool AnsiSameText(const std::string& S1, const std::string& S2) { return AnsiCompareText(S1, S2) == 0; }
bool AnsiSameStr(const std::string& S1, const std::string& S2) { return S1 == S2; }

std::string QuotedStr(const std::string& S) { return AnsiQuotedStr(S, '\''); }

// Wraps S in Quote and doubles each embedded Quote, e.g. a'b with ' gives 'a''b'.
std::string AnsiQuotedStr(const std::string& S, char Quote) {
    std::string R;
    R.reserve(S.size() + 2);
    R += Quote;
    for (char C : S) {
        if (C == Quote) R += Quote;
        R += C;
    }
    R += Quote;
    return R;
}

// P must point at the opening quote; otherwise the result is empty and P does not move. P ends
// just past the closing quote, and a doubled quote yields one. Text without a closing quote is
// read to the NUL, leaving P on the terminator.
std::string AnsiExtractQuotedStr(const char*& P, char Quote) {
    std::string R;
    if (!P || *P != Quote) return R;
    ++P;
    while (*P) {
        if (*P == Quote) {
            if (P[1] == Quote) {
                R += Quote;
                P += 2;
                continue;
            }
            ++P;
            break;
        }
        R += *P++;
    }
    return R;
}

std::string AnsiDequotedStr(const std::string& S, char Quote) {
    const char* P = S.c_str();
    // Text that does not start with Quote is returned unchanged.
    if (S.empty() || S[0] != Quote) return S;
    std::string R = AnsiExtractQuotedStr(P, Quote);
    // Only a text that is quoted as a whole loses its quotes: quoting the result again
    // gives it back exactly ("'ab''" ends inside the quotes, "'a'b" goes on after them).
    return AnsiQuotedStr(R, Quote) == S ? R : S;
}

// A zero or negative Count gives an empty string, and DupeString below behaves the same way.
std::string StringOfChar(char Ch, Integer Count) { return Count > 0 ? std::string(static_cast<std::size_t>(Count), Ch) : std::string(); }

std::string DupeString(const std::string& S, Integer Count) {
    std::string R;
    for (Integer I = 0; I < Count; ++I) R += S;
    return R;
}

// Returns the 1-based position of the last byte of S found in Delimiters, or 0. For example,
// ("./", "a/b.c") gives 4.
Integer LastDelimiter(const std::string& Delimiters, const std::string& S) {
    auto At = S.find_last_of(Delimiters);
    return At == std::string::npos ? 0 : static_cast<Integer>(At) + 1;
}

bool IsDelimiter(const std::string& Delimiters, const std::string& S, Integer Index) {
    // Index is 1-based; out of range gives false.
    if (Index < 1 || Index > Length(S)) return false;
    return Delimiters.find(S[static_cast<std::size_t>(Index - 1)]) != std::string::npos;
}

// Lone CR, lone LF and CRLF all become CRLF, e.g. "a\nb\rc" gives "a\r\nb\r\nc". The reserve
// leaves room for some growth.
std::string AdjustLineBreaks(const std::string& S) {
    std::string R;
    R.reserve(S.size() + S.size() / 16);
    for (std::size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (C == '\r') {
            if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
            R += "\r\n";
        } else if (C == '\n') {
            R += "\r\n";
        } else {
            R += C;
        }
    }
    return R;
}

// ASCII only: a letter or underscore first, then letters, digits or underscores. The loop
// harmlessly checks the first byte again.
bool IsValidIdent(const std::string& Ident) {
    if (Ident.empty()) return false;
    auto Alpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    if (!Alpha(Ident[0])) return false;
    for (char C : Ident)
        if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
    return true;
}

std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags) {
    // An empty pattern returns S unchanged.
    if (OldPattern.empty()) return S;
    const bool IgnoreCase = Flags.Contains(rfIgnoreCase);
    // AnsiUpperCase maps byte for byte, so match positions in the upper-cased copy line up with S.
    // Unmatched text is copied from S and keeps its case.
    const std::string SearchIn = IgnoreCase ? AnsiUpperCase(S) : S;
    const std::string Pattern = IgnoreCase ? AnsiUpperCase(OldPattern) : OldPattern;
    std::string R;
    std::size_t From = 0;
    while (true) {
        auto At = SearchIn.find(Pattern, From);
        if (At == std::string::npos) break;
        R.append(S, From, At - From);
        R += NewPattern;
        // The search resumes after the replaced match, so inserted text is never rescanned;
        // replacing "a" by "aa" in "aa" gives "aaaa". Without rfReplaceAll only the first match
        // changes.
        From = At + Pattern.size();
        if (!Flags.Contains(rfReplaceAll)) break;
    }
    R.append(S, From, std::string::npos);
    return R;
}

// ---------------------------------------------------------------------------
// Integers

std::string IntToStr(Int64 Value) { return std::to_string(Value); }

// Produces upper-case digits with at least one digit. It pads with zeros to Digits, capped at 16,
// but never truncates, e.g. (255,4) gives "00FF".
std::string IntToHex64(UInt64 Value, Integer Digits) {
    static const char Hex[] = "0123456789ABCDEF";
    UInt64 U = Value;
    std::string R;
    do {
        R.insert(R.begin(), Hex[U & 15]);
        U >>= 4;
    } while (U);
    if (Digits > 16) Digits = 16;
    if (Length(R) < Digits) R.insert(0, static_cast<std::size_t>(Digits - Length(R)), '0');
    return R;
}

namespace {

// The class library's Val for integers: blanks, sign, "$"/"0x"/"x" hex. Hex may use
// the full unsigned width (so $FFFFFFFF is -1 as an Integer); decimal must fit signed.
bool ParseInt(const std::string& S, int Bits, Int64& Out) {
    std::size_t I = 0, N = S.size();
    while (I < N && S[I] == ' ') ++I;
    bool Neg = false;
    if (I < N && (S[I] == '+' || S[I] == '-')) Neg = S[I++] == '-';
    bool IsHex = false;
    if (I < N && S[I] == '$') { IsHex = true; ++I; }
    else if (I < N && (S[I] == 'x' || S[I] == 'X')) { IsHex = true; ++I; }
    else if (I + 1 < N && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) { IsHex = true; I += 2; }
    if (I >= N) return false;
    const UInt64 UMax = Bits == 64 ? std::numeric_limits<UInt64>::max() : 0xFFFFFFFFull;
    const UInt64 SMax = Bits == 64 ? static_cast<UInt64>(std::numeric_limits<Int64>::max()) : 0x7FFFFFFFull;
    UInt64 V = 0;
    for (; I < N; ++I) {
        char C = S[I];
        unsigned D;
        if (C >= '0' && C <= '9') D = static_cast<unsigned>(C - '0');
        else if (IsHex && C >= 'a' && C <= 'f') D = static_cast<unsigned>(C - 'a' + 10);
        else if (IsHex && C >= 'A' && C <= 'F') D = static_cast<unsigned>(C - 'A' + 10);
        else return false;
        const unsigned Base = IsHex ? 16 : 10;
        // Rejects a digit whenever V*Base+D would exceed UMax. For 32 bits, "4294967295" still
        // passes this loop and fails the signed check below.
        if (V > (UMax - D) / Base) return false;
        V = V * Base + D;
    }
    if (IsHex) {
        // Two's complement of the given width.
        Int64 Signed = Bits == 64 ? static_cast<Int64>(V) : static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(V)));
        Out = Neg ? static_cast<Int64>(0 - static_cast<UInt64>(Signed)) : Signed;
        if (Bits == 32) Out = static_cast<Integer>(static_cast<Cardinal>(static_cast<UInt64>(Out)));
        return true;
    }
    if (Neg) {
        if (V > SMax + 1) return false;
        Out = V == SMax + 1 ? (Bits == 64 ? std::numeric_limits<Int64>::min() : Int64{-2147483648LL})
                            : -static_cast<Int64>(V);
    } else {
        if (V > SMax) return false;
        Out = static_cast<Int64>(V);
    }
    return true;
}

[[noreturn]] void InvalidInteger(const std::string& S) {
    throw EConvertError(Format("'%s' is not a valid integer value", {S}));
}

} // namespace

// Value is written only on success, which also holds for TryStrToInt64 because ParseInt sets Out
// only before returning true.
bool TryStrToInt(const std::string& S, Integer& Value) {
    Int64 V;
    if (!ParseInt(S, 32, V)) return false;
    Value = static_cast<Integer>(V);
    return true;
}

bool TryStrToInt64(const std::string& S, Int64& Value) { return ParseInt(S, 64, Value); }

// Failure throws EConvertError quoting the input text.
Integer StrToInt(const std::string& S) {
    Integer V;
    if (!TryStrToInt(S, V)) InvalidInteger(S);
    return V;
}

Int64 StrToInt64(const std::string& S) {
    Int64 V;
    if (!TryStrToInt64(S, V)) InvalidInteger(S);
    return V;
}

Integer StrToIntDef(const std::string& S, Integer Default) {
    Integer V;
    return TryStrToInt(S, V) ? V : Default;
}

Int64 StrToInt64Def(const std::string& S, Int64 Default) {
    Int64 V;
    return TryStrToInt64(S, V) ? V : Default;
}

// ---------------------------------------------------------------------------
// Booleans, rounding, currency

std::string BoolToStr(bool B, bool UseBoolStrs) {
    // Without UseBoolStrs, true is written as "-1".
    if (UseBoolStrs) return B ? "True" : "False";
    return B ? "-1" : "0";
}

// "True" and "False" match in any case, e.g. "TRUE". Otherwise any number is accepted, and a
// non-zero number such as "2" or "0.5" is true. Value is unchanged on failure.
bool TryStrToBool(const std::string& S, bool& Value) {
    if (SameText(S, "True")) { Value = true; return true; }
    if (SameText(S, "False")) { Value = false; return true; }
    Extended F;
    if (TryStrToFloat(S, F)) { Value = F != 0; return true; }
    return false;
}

bool StrToBool(const std::string& S) {
    bool B;
    if (!TryStrToBool(S, B)) throw EConvertError(Format("'%s' is not a valid boolean value", {S}));
    return B;
}

namespace {
// A whole number as Int64; converting NaN or one outside -2^63 .. 2^63-1 would be undefined.
Int64 WholeToInt64(Extended Whole) {
    // The range test is negated so NaN, for which every comparison is false, also throws. Both
    // bounds are exactly ±2^63.
    if (!(Whole >= -9223372036854775808.0L && Whole < 9223372036854775808.0L))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<Int64>(Whole);
}
} // namespace

// nearbyintl uses the current rounding mode; in the default mode halves go to even, so 2.5 gives 2
// and 3.5 gives 4.
Int64 Round(Extended Value) { return WholeToInt64(std::nearbyintl(Value)); }
Int64 Trunc(Extended Value) { return WholeToInt64(std::truncl(Value)); }
// Frac keeps the sign, e.g. -1.25 gives -0.25.
Extended Frac(Extended Value) { return Value - std::truncl(Value); }
Extended Int(Extended Value) { return std::truncl(Value); }

Currency Currency::FromDouble(Extended V) {
    Extended Scaled = std::nearbyintl(V * Scale);
    // The rounded, scaled value must be below 2^63 in magnitude, and NaN also fails this test.
    if (!(std::fabs(Scaled) < 9.2233720368547758e18L)) throw EOverflow("Floating point overflow");
    return FromRaw(static_cast<Int64>(Scaled));
}

Currency FloatToCurr(Extended Value) { return Currency::FromDouble(Value); }

std::string CurrToStr(Currency Value) {
    // From the scaled integer itself: every digit up to the limits of the type.
    const bool Negative = Value.Value < 0;
    // The magnitude is taken as an unsigned two's complement, so the minimum Int64 does not
    // overflow.
    const std::uint64_t Mag = Negative ? ~static_cast<std::uint64_t>(Value.Value) + 1
                                       : static_cast<std::uint64_t>(Value.Value);
    std::string Text = (Negative ? "-" : "") + std::to_string(Mag / Currency::Scale);
    // Adding Scale gives the remainder a leading 1, so its leading zeros survive, and substr(1)
    // then drops that 1.
    std::string Frac = std::to_string(Mag % Currency::Scale + Currency::Scale).substr(1);
    while (!Frac.empty() && Frac.back() == '0') Frac.pop_back();
    if (!Frac.empty()) Text += FormatSettings.DecimalSeparator + Frac;
    return Text;
}

std::string CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits) {
    // Formatting goes through Extended with precision 19, not through the scaled integer.
    return FloatToStrF(Value.ToExtended(), Format, 19, Digits);
}

bool TryStrToCurr(const std::string& S, Currency& Value) {
    // A plain decimal is read digit by digit, exact to the limits of the type;
    // beyond the fourth decimal it rounds half to even, as FromDouble does.
    const std::string T = Trim(S);
    std::size_t I = 0;
    // One optional sign is accepted; Negative is read before the sign is skipped.
    const bool Negative = I < T.size() && T[I] == '-';
    if (I < T.size() && (T[I] == '-' || T[I] == '+')) ++I;
    __int128 Scaled = 0;
    int Places = -1;   // decimals read; -1 before the separator
    int Rest = 0;      // beyond the fourth decimal: 0 none, 1 below half, 2 half, 3 above half
    // An empty text is not Plain and falls through to the float parse.
    bool Digits = false, Plain = I < T.size();
    for (; I < T.size() && Plain; ++I) {
        const char C = T[I];
        if (C >= '0' && C <= '9') {
            Digits = true;
            if (Places < 4) {
                Scaled = Scaled * 10 + (C - '0');
                if (Places >= 0) ++Places;
                if (Scaled > static_cast<__int128>(INT64_MAX) * 10) return false;
            } else if (Places++ == 4) {
                // The fifth decimal classifies the rest, and later non-zero digits turn an exact
                // half into "above" and nothing into "below". For example, "0.00005" stays 0 while
                // "0.00015" rounds to 2 raw units.
                Rest = C > '5' ? 3 : C == '5' ? 2 : C > '0' ? 1 : 0;
            } else if (C != '0' && Rest == 2) {
                Rest = 3;
            } else if (C != '0' && Rest == 0) {
                Rest = 1;
            }
        } else if (C == FormatSettings.DecimalSeparator && Places < 0) {
            Places = 0;
        } else {
            Plain = false;
        }
    }
    if (Plain && Digits) {
        // Missing decimals are padded: "1.5" has Scaled 15 and Places 1, so it becomes 15000.
        for (int K = std::max(Places, 0); K < 4; ++K) Scaled *= 10;
        if (Rest == 3 || (Rest == 2 && (Scaled & 1))) ++Scaled;
        if (Negative) Scaled = -Scaled;
        // The range is checked after applying the sign, so the minimum Int64 is reachable.
        if (Scaled > INT64_MAX || Scaled < INT64_MIN) return false;
        Value = Currency::FromRaw(static_cast<Int64>(Scaled));
        return true;
    }
    Extended F;
    // Other forms, such as exponents, go through TryStrToFloat on the untrimmed text. The
    // magnitude is checked first, so FromDouble's overflow exception becomes a false return.
    if (!TryStrToFloat(S, F)) return false;
    if (!(std::fabs(F * Currency::Scale) < 9.2233720368547758e18L)) return false;
    Value = Currency::FromDouble(F);
    return true;
}

Currency StrToCurr(const std::string& S) {
    Currency C;
    // Failure throws EConvertError quoting the input text.
    if (!TryStrToCurr(S, C)) throw EConvertError(Format("'%s' is not a valid floating point value", {S}));
    return C;
}

} // namespace rtl
