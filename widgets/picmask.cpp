// widgets/picmask.cpp — the picture-mask engine.
#include "widgets/picmask.h"

#include <algorithm>

#include "widgets/efvalue.h"

namespace widgets {

// An empty mask acts as all 'X'; a negative position reads the first character, and one past the
// end repeats the last.
char TPictureMask::MaskChar(int Pos) const {
    if (Mask.empty()) return 'X';
    if (Pos < 0) Pos = 0;
    return Pos < static_cast<int>(Mask.size()) ? Mask[static_cast<std::size_t>(Pos)] : Mask.back();
}

// Positions past the mask take its last character. In pure-text mode every position is editable;
// otherwise picture characters are editable, '$' and ',' floating, all else literal.
std::vector<rtl::Byte> TPictureMask::PositionMap() const {
    int N = std::max(Width, static_cast<int>(Mask.size()));
    std::vector<rtl::Byte> Map(static_cast<std::size_t>(N), pmLiteral);
    for (int I = 0; I < N; ++I) {
        char C = MaskChar(I);
        if (PureText || IsPictureMaskChar(C)) Map[static_cast<std::size_t>(I)] = pmEditable;
        else if (C == '$' || C == ',') Map[static_cast<std::size_t>(I)] = pmFloating;
    }
    return Map;
}

int TPictureMask::FloatingCount() const {
    auto Map = PositionMap();
    return static_cast<int>(std::count(Map.begin(), Map.end(), pmFloating));
}

int TPictureMask::FirstEditable() const {
    auto Map = PositionMap();
    for (std::size_t I = 0; I < Map.size(); ++I)
        if (Map[I] == pmEditable) return static_cast<int>(I);
    return -1;
}

int TPictureMask::LastEditable() const {
    auto Map = PositionMap();
    for (std::size_t I = Map.size(); I-- > 0;)
        if (Map[I] == pmEditable) return static_cast<int>(I);
    return -1;
}

// The first '.' of the mask; pure text never has a decimal point.
int TPictureMask::DecimalPos() const {
    if (PureText) return -1;
    std::size_t P = Mask.find('.');
    return P == std::string::npos ? -1 : static_cast<int>(P);
}

// A numeric field, or a mask holding '.', 'c' or 'C', goes through the numeric branch of Merge.
bool TPictureMask::NumericStyle() const {
    return !PureText && (NumericType || Mask.find_first_of(".cC") != std::string::npos);
}

// Only a text of exactly Width characters is stripped; any other is taken to be unformatted and
// returned as it is. The '.' position is kept although it is a literal, so the decimal character
// survives to be turned into '.'.
std::string TPictureMask::Strip(const std::string& Text) const {
    if (static_cast<int>(Text.size()) != Width) return Text;
    auto Map = PositionMap();
    int Dot = DecimalPos();
    std::string R;
    for (int I = 0; I < Width; ++I)
        if (Map[static_cast<std::size_t>(I)] != pmLiteral || I == Dot) R += Text[static_cast<std::size_t>(I)];
    const TOvcIntlSup& Intl = Settings();
    std::string Cur = FloatingCurrency();
    // Only the first occurrence of the floating currency string is taken out.
    if (std::size_t At = Cur.empty() ? std::string::npos : R.find(Cur); At != std::string::npos)
        R.erase(At, Cur.size());
    // Separators are removed only when the mask has a ','. A zero CommaChar means none are
    // removed.
    if (Mask.find(',') != std::string::npos && Intl.CommaChar != 0)
        R.erase(std::remove(R.begin(), R.end(), Intl.CommaChar), R.end());
    if (Dot >= 0)
        std::replace(R.begin(), R.end(), Intl.DecimalChar, '.');
    return R;
}

// The result starts as the mask characters, so literals come through unchanged and every unfilled
// position shows its mask character until it is overwritten.
std::string TPictureMask::Merge(const std::string& Value, const TCharRule& Rule, const TSubstitution& Subst) const {
    const TOvcIntlSup& Intl = Settings();
    auto Map = PositionMap();
    int N = static_cast<int>(Map.size());
    std::string R(static_cast<std::size_t>(N), ' ');
    for (int I = 0; I < N; ++I) R[static_cast<std::size_t>(I)] = MaskChar(I);

    // 1. Currency symbols of fixed place.
    for (int I = 0; I < N;) {
        char C = R[static_cast<std::size_t>(I)];
        if (C != 'c' && C != 'C') { ++I; continue; }
        int J = I;
        while (J < N && R[static_cast<std::size_t>(J)] == C) ++J;
        int Len = J - I;
        std::string Cur = (C == 'c' ? Intl.CurrencyLtStr : Intl.CurrencyRtStr).substr(0, static_cast<std::size_t>(Len));
        std::string Field(static_cast<std::size_t>(Len), ' ');
        if (C == 'c') Field.replace(static_cast<std::size_t>(Len) - Cur.size(), Cur.size(), Cur);
        else Field.replace(0, Cur.size(), Cur);
        R.replace(static_cast<std::size_t>(I), static_cast<std::size_t>(Len), Field);
        I = J;
    }

    // Rule sees the mask character and the character now left of the position; its #0 refusal
    // leaves a blank.
    auto Put = [&](int Pos, char Ch, char Prev) {
        char M = MaskChar(Pos);
        char Fixed = Rule ? Rule(M, Ch, Prev) : Ch;
        R[static_cast<std::size_t>(Pos)] = Fixed ? Fixed : ' ';
    };

    // Plain masks fill floating positions as well as editable ones, all blanked first.
    // Right-justified, the last K value characters go to the last K slots: 5 slots and "AB" fill
    // slots 3 and 4. Left-justified, the first K go to the first slots.
    if (!NumericStyle()) {
        // 2. Plain masks: value characters into the editable positions.
        std::vector<int> Slots;
        for (int I = 0; I < N; ++I)
            if (Map[static_cast<std::size_t>(I)] != pmLiteral) Slots.push_back(I);
        std::size_t K = std::min(Slots.size(), Value.size());
        for (int Slot : Slots) R[static_cast<std::size_t>(Slot)] = ' ';
        if (RightJustify) {
            for (std::size_t I = 0; I < K; ++I) {
                int Pos = Slots[Slots.size() - K + I];
                Put(Pos, Value[Value.size() - K + I], Pos > 0 ? R[static_cast<std::size_t>(Pos - 1)] : ' ');
            }
        } else {
            for (std::size_t I = 0; I < K; ++I) {
                int Pos = Slots[I];
                Put(Pos, Value[I], Pos > 0 ? R[static_cast<std::size_t>(Pos - 1)] : ' ');
            }
        }
        // Subst touches literal positions only, and only when it returns a character other than
        // #0.
        if (Subst)
            for (int I = 0; I < N; ++I)
                if (Map[static_cast<std::size_t>(I)] == pmLiteral) {
                    char S = Subst(R[static_cast<std::size_t>(I)]);
                    if (S) R[static_cast<std::size_t>(I)] = S;
                }
        return R;
    }

    // 3. Numeric masks: digits around the decimal point.
    std::string V = Value;
    while (!V.empty() && V.front() == ' ') V.erase(0, 1);
    while (!V.empty() && V.back() == ' ') V.pop_back();
    bool Negative = !V.empty() && V[0] == '-';
    if (Negative) V.erase(0, 1);
    std::size_t VDot = V.find('.');
    std::string IntDigits = V.substr(0, VDot);
    std::string DecDigits = VDot == std::string::npos ? std::string() : V.substr(VDot + 1);
    int Dot = DecimalPos();
    // Decimal positions fill left to right from the value's decimals, padded with '0'; decimals
    // beyond the positions are dropped.
    if (Dot >= 0) {
        std::size_t D = 0;
        for (int I = Dot + 1; I < N; ++I) {
            if (Map[static_cast<std::size_t>(I)] != pmEditable) continue;
            Put(I, D < DecDigits.size() ? DecDigits[D] : '0', ' ');
            ++D;
        }
        R[static_cast<std::size_t>(Dot)] = Intl.DecimalChar;
    }
    // Fill serves the positions left of the digits, right to left: the currency string from its
    // last character, then one '-', then '0' or a blank. So "-12" with "$" reads "-$12",
    // blank-padded on the left.
    std::string Currency = FloatingCurrency();
    int CurrencyLeft = static_cast<int>(Currency.size());
    bool SignDone = !Negative;
    auto Fill = [&]() -> char {
        if (CurrencyLeft > 0) return Currency[static_cast<std::size_t>(--CurrencyLeft)];
        if (!SignDone) { SignDone = true; return '-'; }
        return ZeroFill ? '0' : ' ';
    };
    int Digit = static_cast<int>(IntDigits.size());
    std::vector<int> Drop;
    // The walk runs leftwards from the decimal point (or the end). A ',' between digits shows
    // CommaChar, or is marked for removal when CommaChar is 0; past the digits it is filled like
    // '$'.
    for (int I = (Dot >= 0 ? Dot : N) - 1; I >= 0; --I) {
        rtl::Byte M = Map[static_cast<std::size_t>(I)];
        char MC = MaskChar(I);
        if (M == pmEditable) {
            if (Digit > 0) Put(I, IntDigits[static_cast<std::size_t>(--Digit)], ' ');
            else R[static_cast<std::size_t>(I)] = Fill();
        } else if (M == pmFloating && MC == ',') {
            if (Digit > 0) {
                if (Intl.CommaChar) R[static_cast<std::size_t>(I)] = Intl.CommaChar;
                else Drop.push_back(I);
            } else {
                R[static_cast<std::size_t>(I)] = Fill();
            }
        } else if (M == pmFloating) {
            R[static_cast<std::size_t>(I)] = Fill();
        }
    }
    // A blank just before the point becomes '0': ".5" in three integer positions gives "  0.5".
    if (Dot > 0 && R[static_cast<std::size_t>(Dot - 1)] == ' ') R[static_cast<std::size_t>(Dot - 1)] = '0';
    // Drop was filled right to left, so erasing from the highest position keeps the lower indices
    // valid; the result is shorter by one character per removed separator.
    for (int I : Drop) R.erase(static_cast<std::size_t>(I), 1);   // descending positions
    return R;
}

// The text must reach the decimal point, otherwise nothing is aligned. Non-blank characters of the
// integer positions are closed up to the right: "1 2 " becomes "  12". Then a blank before the
// point and every blank decimal become '0'.
std::string TPictureMask::AlignDecimal(const std::string& Text) const {
    int Dot = DecimalPos();
    if (Dot < 0 || static_cast<int>(Text.size()) <= Dot) return Text;
    auto Map = PositionMap();
    std::string R = Text;
    std::vector<int> Slots;
    std::string Digits;
    for (int I = 0; I < Dot; ++I)
        if (Map[static_cast<std::size_t>(I)] == pmEditable) {
            Slots.push_back(I);
            if (R[static_cast<std::size_t>(I)] != ' ') Digits += R[static_cast<std::size_t>(I)];
        }
    std::size_t Blanks = Slots.size() - Digits.size();
    for (std::size_t K = 0; K < Slots.size(); ++K)
        R[static_cast<std::size_t>(Slots[K])] = K < Blanks ? ' ' : Digits[K - Blanks];
    if (Dot > 0 && R[static_cast<std::size_t>(Dot - 1)] == ' ') R[static_cast<std::size_t>(Dot - 1)] = '0';
    for (int I = Dot + 1; I < static_cast<int>(R.size()); ++I)
        if (Map[static_cast<std::size_t>(I)] == pmEditable && R[static_cast<std::size_t>(I)] == ' ')
            R[static_cast<std::size_t>(I)] = '0';
    return R;
}

std::string TPictureMask::Display(const std::string& Text, char PadChar, bool Password, char PasswordChar,
                                  bool RightEntry) const {
    // Without password mode a blank pad changes nothing, so the text is returned as it is.
    if (!Password && PadChar == ' ') return Text;
    auto Map = PositionMap();
    std::string R = Text;
    int N = std::min(static_cast<int>(R.size()), static_cast<int>(Map.size()));
    // Runs of non-literal positions are handled from the right; in each run only the blanks on one
    // side are padded: leading blanks for right entry, otherwise trailing ones.
    for (int End = N; End > 0;) {
        if (Map[static_cast<std::size_t>(End - 1)] == pmLiteral) { --End; continue; }
        int Start = End;
        while (Start > 0 && Map[static_cast<std::size_t>(Start - 1)] != pmLiteral) --Start;
        if (RightEntry) {
            for (int I = Start; I < End && R[static_cast<std::size_t>(I)] == ' '; ++I) R[static_cast<std::size_t>(I)] = PadChar;
        } else {
            for (int I = End - 1; I >= Start && R[static_cast<std::size_t>(I)] == ' '; --I) R[static_cast<std::size_t>(I)] = PadChar;
        }
        // The test reads Text, not R, so positions just padded keep PadChar and are not masked.
        if (Password)
            for (int I = Start; I < End; ++I)
                if (Text[static_cast<std::size_t>(I)] != ' ') R[static_cast<std::size_t>(I)] = PasswordChar;
        End = Start;
    }
    return R;
}

// Only the first run of '$' counts; a currency string longer than the run is cut to its length.
std::string TPictureMask::FloatingCurrency() const {
    std::size_t At = Mask.find('$');
    if (At == std::string::npos) return "";
    std::size_t Dollars = 0;
    while (At + Dollars < Mask.size() && Mask[At + Dollars] == '$') ++Dollars;
    return Settings().CurrencyLtStr.substr(0, Dollars);
}

// Only the first run counts, so for a decimal mask End stops at the '.' literal.
bool TPictureMask::IntegerRun(const std::vector<rtl::Byte>& Map, int& Start, int& End) const {
    int N = static_cast<int>(Map.size());
    Start = 0;
    while (Start < N && Map[static_cast<std::size_t>(Start)] == pmLiteral) ++Start;
    End = Start;
    while (End < N && Map[static_cast<std::size_t>(End)] != pmLiteral) ++End;
    return Start < End;
}

// The text is returned unchanged for pure text, a length other than the map's, no run, or a run
// without floating positions. Removed characters come back as leading blanks so the length holds:
// "$1,234" becomes "  1234".
std::string TPictureMask::RemoveFloating(const std::string& Text) const {
    auto Map = PositionMap();
    int Start = 0, End = 0;
    if (PureText || static_cast<int>(Text.size()) != static_cast<int>(Map.size()) || !IntegerRun(Map, Start, End) ||
        std::count(Map.begin() + Start, Map.begin() + End, pmFloating) == 0)
        return Text;
    std::string Run = Text.substr(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start));
    std::size_t Removed = 0;
    std::string Cur = FloatingCurrency();
    if (std::size_t At = Cur.empty() ? std::string::npos : Run.find(Cur); At != std::string::npos) {
        Run.erase(At, Cur.size());
        Removed += Cur.size();
    }
    if (char Comma = Settings().CommaChar) {
        std::size_t Before = Run.size();
        Run.erase(std::remove(Run.begin(), Run.end(), Comma), Run.end());
        Removed += Before - Run.size();
    }
    std::string R = Text;
    R.replace(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start), std::string(Removed, ' ') + Run);
    return R;
}

// The first Floating positions of the run become literal and the rest editable, matching the
// blanks RemoveFloating puts at the run's start.
std::vector<rtl::Byte> TPictureMask::EditingMap() const {
    auto Map = PositionMap();
    int Start = 0, End = 0;
    if (PureText || !IntegerRun(Map, Start, End)) return Map;
    int Floating = static_cast<int>(std::count(Map.begin() + Start, Map.begin() + End, pmFloating));
    for (int I = Start; I < End; ++I) Map[static_cast<std::size_t>(I)] = I < Start + Floating ? pmLiteral : pmEditable;
    return Map;
}

// The run's editable mask characters, in order, are copied to its right end; the positions before
// them keep their own mask characters.
std::string TPictureMask::EditingMask() const {
    auto Map = PositionMap();
    std::string R;
    for (int I = 0; I < static_cast<int>(Map.size()); ++I) R += MaskChar(I);
    int Start = 0, End = 0;
    if (PureText || !IntegerRun(Map, Start, End)) return R;
    std::string Digits;
    for (int I = Start; I < End; ++I)
        if (Map[static_cast<std::size_t>(I)] == pmEditable) Digits += R[static_cast<std::size_t>(I)];
    R.replace(static_cast<std::size_t>(End) - Digits.size(), Digits.size(), Digits);
    return R;
}

// Floating positions count like editable ones; positions past the text's end are not checked, so
// an empty text counts as empty.
bool TPictureMask::IsEmpty(const std::string& Text) const {
    auto Map = PositionMap();
    for (std::size_t I = 0; I < Map.size() && I < Text.size(); ++I)
        if (Map[I] != pmLiteral && Text[I] != ' ') return false;
    return true;
}

} // namespace widgets
