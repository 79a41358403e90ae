// widgets/strutils.cpp — text routines of the entry fields.
#include "widgets/strutils.h"

#include "widgets/sysdeps.h"

using namespace rtl;

namespace widgets {

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

// Fixed width with leading zeros, filled from the low digit using Bits bits per digit. For
// example, Value 0x1F with Count 4 and Bits 4 gives "001F". The loop stops once the value reaches
// zero.
std::string Digits(Cardinal Value, int Count, int Bits) {
    std::string S(static_cast<std::size_t>(Count), '0');
    const Cardinal Mask = (1u << Bits) - 1;
    for (int I = Count - 1; I >= 0 && Value != 0; --I) {
        S[static_cast<std::size_t>(I)] = kHexDigits[Value & Mask];
        Value >>= Bits;
    }
    return S;
}

// Limits Pos to 0..size, so inserts past either end land at the start or the end.
std::size_t Clamp(const std::string& S, int Pos) {
    return Pos < 0 ? 0 : static_cast<std::size_t>(Pos) > S.size() ? S.size() : static_cast<std::size_t>(Pos);
}

// Returns -1 for any character that is not a hex digit of either case.
int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    return -1;
}
} // namespace

std::string BinaryText(Cardinal Value) { return Digits(Value, 32, 1); }
std::string HexWordText(Word Value) { return Digits(Value, 4, 4); }
std::string HexLongText(Cardinal Value) { return Digits(Value, 8, 4); }
std::string OctalText(Cardinal Value) { return Digits(Value, 12, 3); }
// A negative Count gives an empty string.
std::string FillText(char Ch, int Count) { return std::string(static_cast<std::size_t>(Count < 0 ? 0 : Count), Ch); }

char LowerChar(char Ch) { return sys::LowerCaseChar(Ch); }
char UpperChar(char Ch) { return sys::UpperCaseChar(Ch); }

// Positions are 0-based; out-of-range ones delete nothing.
void DeleteCharAt(std::string& S, int Pos) {
    if (Pos >= 0 && static_cast<std::size_t>(Pos) < S.size()) S.erase(static_cast<std::size_t>(Pos), 1);
}

void InsertCharAt(std::string& S, char Ch, int Pos) { S.insert(Clamp(S, Pos), 1, Ch); }

// On a miss Pos is 0, the same as a hit at the start, so only the return value tells them apart.
// FindText below works the same way.
bool FindChar(const std::string& S, char Ch, int& Pos) {
    const auto P = S.find(Ch);
    Pos = P == std::string::npos ? 0 : static_cast<int>(P);
    return P != std::string::npos;
}

void InsertTextAt(std::string& S, const std::string& Text, int Pos) { S.insert(Clamp(S, Pos), Text); }

void InsertChars(std::string& S, char Ch, int Count, int Pos) {
    if (Count > 0) S.insert(Clamp(S, Pos), static_cast<std::size_t>(Count), Ch);
}

// Out-of-range Pos or Count 0 or less gives ""; a Count past the end is cut by substr.
std::string CopyText(const std::string& S, int Pos, int Count) {
    if (Pos < 0 || static_cast<std::size_t>(Pos) >= S.size() || Count <= 0) return std::string();
    return S.substr(static_cast<std::size_t>(Pos), static_cast<std::size_t>(Count));
}

void DeleteChars(std::string& S, int Pos, int Count) {
    if (Pos < 0 || static_cast<std::size_t>(Pos) >= S.size() || Count <= 0) return;
    S.erase(static_cast<std::size_t>(Pos), static_cast<std::size_t>(Count));
}

// An empty Sub is reported as not found.
bool FindText(const std::string& S, const std::string& Sub, int& Pos) {
    const auto P = Sub.empty() ? std::string::npos : S.find(Sub);
    Pos = P == std::string::npos ? 0 : static_cast<int>(P);
    return P != std::string::npos;
}

void TrimTrailingBlanks(std::string& S) {
    while (!S.empty() && S.back() == ' ') S.pop_back();
}

// Only the space character counts as a blank, not tabs.
void TrimBlanks(std::string& S) {
    TrimTrailingBlanks(S);
    std::size_t I = 0;
    while (I < S.size() && S[I] == ' ') ++I;
    S.erase(0, I);
}

// Mantissa and exponent are trimmed, the exponent's leading zeros are dropped, and the 'E' keeps
// its case. For example, "1.5E+003" becomes "1.5E+3", "3E5" becomes "3E+5", and "2e-00" becomes
// "2".
void TrimExponent(std::string& S) {
    const auto E = S.find_first_of("Ee");
    if (E == std::string::npos) return;
    std::string Mant = S.substr(0, E);
    std::string Exp = S.substr(E + 1);
    TrimBlanks(Mant);
    TrimBlanks(Exp);
    char Sign = 0;
    if (!Exp.empty() && (Exp[0] == '+' || Exp[0] == '-')) {
        Sign = Exp[0];
        Exp.erase(0, 1);
    }
    std::size_t Z = 0;
    while (Z < Exp.size() && Exp[Z] == '0') ++Z;
    Exp.erase(0, Z);
    if (Exp.empty()) {   // an exponent of zero says nothing
        S = Mant;
        return;
    }
    S = Mant + S[E] + (Sign == '-' ? "-" : "+") + Exp;
}

// ErrorPos is 1-based, and a failure always leaves Value at 0. Text over 255 characters gives 256.
// Blanks are trimmed at both ends before the sign. Text with nothing after the sign or hex marker
// fails just past it: "  -" gives 4 and "0x" gives 3.
bool TextToLong(const std::string& S, Integer& Value, int& ErrorPos) {
    Value = 0;
    ErrorPos = 0;
    if (S.size() > 255) {
        ErrorPos = 256;
        return false;
    }
    std::size_t I = 0;
    const std::size_t N = S.size();
    while (I < N && S[I] == ' ') ++I;
    std::size_t End = N;
    while (End > I && S[End - 1] == ' ') --End;
    bool Negative = false;
    if (I < End && (S[I] == '-' || S[I] == '+')) Negative = S[I++] == '-';
    auto Fail = [&](std::size_t At) {
        ErrorPos = static_cast<int>(At) + 1;
        Value = 0;
        return false;
    };

    bool Hex = false;
    if (I < End && S[I] == '$') {
        Hex = true;
        ++I;
    } else if (I + 1 < End && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    if (I >= End) return Fail(I);

    if (Hex) {
        Cardinal Pattern = 0;
        int Count = 0;
        for (; I < End; ++I) {
            const int D = HexValue(S[I]);
            // Hex takes at most 8 digits, read as a 32-bit pattern. A ninth digit fails at its own
            // position.
            if (D < 0 || ++Count > 8) return Fail(I);
            Pattern = Pattern << 4 | static_cast<Cardinal>(D);
        }
        // The pattern is negated with unsigned wraparound: "$FFFFFFFF" gives -1, and "-$1" also
        // gives -1.
        Value = static_cast<Integer>(Negative ? 0u - Pattern : Pattern);
        return true;
    }

    Int64 Acc = 0;
    // A negative number may reach 2147483648. The check after each digit stops the accumulator
    // before it can grow large, and "-2147483648" converts to the lowest Integer.
    const Int64 Limit = Negative ? 2147483648LL : 2147483647LL;
    for (; I < End; ++I) {
        if (S[I] < '0' || S[I] > '9') return Fail(I);
        Acc = Acc * 10 + (S[I] - '0');
        if (Acc > Limit) return Fail(I);   // out of the 32-bit range
    }
    Value = static_cast<Integer>(Negative ? -Acc : Acc);
    return true;
}

} // namespace widgets
