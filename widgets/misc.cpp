// widgets/misc.cpp — small helpers and the user data of picture masks.
#include "widgets/misc.h"

#include "widgets/sysdeps.h"

using namespace rtl;

namespace widgets {

// Validates Base before any search. It then tries Base1, Base2 and so on, returning the first name
// FindComponent does not find: with Button1 and Button2 taken it gives Button3. A null Form always
// yields Base1.
std::string GetUniqueName(TComponent* Form, const std::string& Base) {
    if (!IsValidIdent(Base)) throw EComponentError(Format("''%s'' is not a valid component name", {Base}));
    for (Integer N = 1;; ++N) {
        const std::string Name = Base + IntToStr(N);
        if (!Form || !Form->FindComponent(Name)) return Name;
    }
}

TCharSet CharSetOf(const std::string& Chars) {
    TCharSet Set;
    for (unsigned char C : Chars) Set.set(C);
    return Set;
}

// Each pass skips a run of delimiters, counts a word if characters remain, then skips that word. "
// a,,b " with delimiters " ," counts 2, and an empty S counts 0.
int WordCount(const std::string& S, const TCharSet& Delims) {
    int Count = 0;
    std::size_t I = 0;
    while (I < S.size()) {
        while (I < S.size() && Delims.test(static_cast<unsigned char>(S[I]))) ++I;
        if (I < S.size()) ++Count;
        while (I < S.size() && !Delims.test(static_cast<unsigned char>(S[I]))) ++I;
    }
    return Count;
}

std::string ExtractWord(int N, const std::string& S, const TCharSet& Delims) {
    int Count = 0;
    std::size_t I = 0;
    while (I < S.size()) {
        while (I < S.size() && Delims.test(static_cast<unsigned char>(S[I]))) ++I;
        const std::size_t Start = I;
        while (I < S.size() && !Delims.test(static_cast<unsigned char>(S[I]))) ++I;
        // The I > Start test ignores the empty run at the end of S. An N below 1 never matches, so
        // it yields "".
        if (I > Start && ++Count == N) return S.substr(Start, I - Start);
    }
    return std::string();
}

// With DecimalChar ',', " -, 5 " trims to "-, 5" and becomes "-. 5". Dropping the blanks around
// the point gives "-.5", and inserting "0" gives "-0.5".
std::string FixRealText(const std::string& Text, char DecimalChar) {
    std::string S = Trim(Text);
    if (!S.empty() && S.back() == DecimalChar) S.pop_back();
    for (char& C : S)
        if (C == DecimalChar) C = '.';
    // blanks around the decimal point
    for (auto P = S.find('.'); P != std::string::npos;) {
        std::size_t L = P;
        while (L > 0 && S[L - 1] == ' ') --L;
        std::size_t R = P + 1;
        while (R < S.size() && S[R] == ' ') ++R;
        S = S.substr(0, L) + "." + S.substr(R);
        break;
    }
    if (!S.empty() && S[0] == '.') S.insert(0, "0");
    if (S.size() > 1 && S[0] == '-' && S[1] == '.') S.insert(1, "0");
    if (!S.empty() && S.back() == '.') S += '0';
    // an exponent mark without digits reads as exponent 0
    const auto E = S.find_first_of("Ee");
    if (E != std::string::npos) {
        std::size_t D = E + 1;
        if (D < S.size() && (S[D] == '+' || S[D] == '-')) ++D;
        // "1E" becomes "1E0" and "1e-" becomes "1e-0", while "1E5" is left alone. Only the first E
        // or e is examined.
        if (D >= S.size()) S += '0';
    }
    return S;
}

Byte GetShiftFlags() { return sys::KeyboardShiftByte(); }

Integer CurrentCentury() {
    Word Y = 0, M = 0, D = 0;
    DecodeDate(Date(), Y, M, D);
    // Integer division drops the last two digits of the year before multiplying back.
    return Y / 100 * 100;
}

// ---- TOvcUserData

TOvcUserData::TOvcUserData() {
    for (auto& Set : FSets) {
        // Every user set starts as all characters except #0.
        Set.set();
        Set.reset(0);
    }
    // Each of #241..#248 starts as its own substitute, so SubstChar returns its argument until
    // SetSubstChar changes it.
    for (int I = 0; I < 8; ++I) FSubst[I] = static_cast<char>(241 + I);
}

const TCharSet* TOvcUserData::UserCharSet(char MaskChar) const {
    // '1' maps to index 0 and '8' to index 7; the setters ignore other characters without error.
    return MaskChar >= '1' && MaskChar <= '8' ? &FSets[MaskChar - '1'] : nullptr;
}

void TOvcUserData::SetUserCharSet(char MaskChar, const TCharSet& Value) {
    if (MaskChar >= '1' && MaskChar <= '8') FSets[MaskChar - '1'] = Value;
}

Byte TOvcUserData::ForceCase(char MaskChar) const {
    return MaskChar >= '1' && MaskChar <= '8' ? FForce[MaskChar - '1'] : Byte(0);
}

void TOvcUserData::SetForceCase(char MaskChar, Byte Value) {
    if (MaskChar >= '1' && MaskChar <= '8') FForce[MaskChar - '1'] = Value;
}

char TOvcUserData::SubstChar(char Ch) const {
    const unsigned char U = static_cast<unsigned char>(Ch);
    // Converted to unsigned char so bytes from 128 up compare as 241..248 even where char is
    // signed.
    return U >= 241 && U <= 248 ? FSubst[U - 241] : '\0';
}

void TOvcUserData::SetSubstChar(char Ch, char Value) {
    const unsigned char U = static_cast<unsigned char>(Ch);
    if (U >= 241 && U <= 248) FSubst[U - 241] = Value;
}

// Made once on the first call; every caller shares and changes this single instance.
TOvcUserData& UserData() {
    static TOvcUserData Data;
    return Data;
}

} // namespace widgets
