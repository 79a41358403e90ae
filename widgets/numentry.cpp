// widgets/numentry.cpp — the numeric field's digit string.
#include "widgets/numentry.h"

#include <algorithm>

namespace widgets {

// The digit budget is the count of editable mask positions; with a '.' in the mask the decimal
// places are the editable positions after it, otherwise Decimals. The '.' typed into FDigits takes
// one of those positions, hence the extra 1 off the integer limit. Example: 5 editable positions,
// 2 after the dot gives FMaxDigits 5, FDecimalPlaces 2, FMaxIntDigits 5 - 2 - 1 = 2.
void TNumericEntry::Setup(const TPictureMask& Mask, int Decimals) {
    auto Map = Mask.PositionMap();
    FMaxDigits = static_cast<int>(std::count(Map.begin(), Map.end(), pmEditable));
    int Dot = Mask.DecimalPos();
    if (Dot >= 0) {
        FDecimalPlaces = 0;
        for (std::size_t I = static_cast<std::size_t>(Dot) + 1; I < Map.size(); ++I)
            if (Map[I] == pmEditable) ++FDecimalPlaces;
    } else {
        FDecimalPlaces = Decimals;
    }
    FMaxIntDigits = FMaxDigits - FDecimalPlaces - (FDecimalPlaces > 0 ? 1 : 0);
    // When decimals leave no integer room (2 positions, 2 places gives -1), at least one integer
    // digit is still allowed.
    if (FMaxIntDigits < 1) FMaxIntDigits = std::max(1, FMaxDigits - FDecimalPlaces);
    // Clearing here keeps an earlier value from breaking the new limits.
    Clear();
}

int TNumericEntry::IntegerLength() const {
    std::size_t Dot = FDigits.find('.');
    return static_cast<int>(Dot == std::string::npos ? FDigits.size() : Dot);
}

// Every held character counts against FMaxDigits, the '.' included, and the sign takes one more
// position.
bool TNumericEntry::Full() const {
    return static_cast<int>(FDigits.size()) + (FNegative ? 1 : 0) >= FMaxDigits;
}

bool TNumericEntry::Enter(char Ch) {
    // A second '-' removes the sign; adding it needs one free integer position, so with
    // FMaxIntDigits 2 and "12" it is refused.
    if (Ch == '-') {
        if (FNegative) {
            FNegative = false;
            return true;
        }
        if (IntegerLength() + 1 > FMaxIntDigits || static_cast<int>(FDigits.size()) >= FMaxDigits) return false;
        FNegative = true;
        return true;
    }
    if (Ch == '.') {
        if (FDecimalPlaces == 0 || FDigits.find('.') != std::string::npos) return false;
        FDigits += '.';
        return true;
    }
    if (Ch < '0' || Ch > '9') return false;
    // A one-position field overwrites its digit instead of refusing, and typing '0' there empties
    // it.
    if (Full()) {
        if (FMaxDigits != 1) return false;
        FDigits = Ch == '0' ? "" : std::string(1, Ch);
        return true;
    }
    // The key is accepted, but zero stays the empty string, which ValueText shows as "0".
    if (Ch == '0' && FDigits.empty()) return true;   // no leading zeros
    bool HasDot = FDigits.find('.') != std::string::npos;
    // The sign counts as an integer position: with FMaxIntDigits 3, "-12" refuses a third digit (2
    // + 1 + 1 = 4).
    if (!HasDot && IntegerLength() + 1 + (FNegative ? 1 : 0) > FMaxIntDigits) return false;
    // Size minus the dot's index is the decimals typed plus one: "1.25" with 2 places gives 4 - 1
    // = 3 > 2, refused.
    if (HasDot && static_cast<int>(FDigits.size() - FDigits.find('.')) > FDecimalPlaces) return false;
    FDigits += Ch;
    return true;
}

// With no digits left, Backspace removes the sign instead.
void TNumericEntry::Backspace() {
    if (!FDigits.empty()) FDigits.pop_back();
    else FNegative = false;
    // A lone "0" is cleared so that zero is held only as the empty string, as Enter and Load keep
    // it.
    if (FDigits == "0") FDigits.clear();
}

void TNumericEntry::Clear() {
    FDigits.clear();
    FNegative = false;
}

// Example: negative with ".5" gives "-0.5".
std::string TNumericEntry::ValueText() const {
    std::string S = FDigits.empty() ? "0" : FDigits;
    if (S[0] == '.') S = "0" + S;
    if (FNegative) S = "-" + S;
    return S;
}

// No limit is checked here; Load only normalises: " -012.50" becomes "12.5" with the sign, "0.00"
// becomes empty and unsigned. Trailing zeros go only when there is a '.', so "100" stays "100".
void TNumericEntry::Load(const std::string& Text) {
    Clear();
    std::string S = Text;
    S.erase(std::remove(S.begin(), S.end(), ' '), S.end());
    if (!S.empty() && S[0] == '-') {
        FNegative = true;
        S.erase(0, 1);
    }
    while (!S.empty() && S[0] == '0') S.erase(0, 1);
    std::size_t Dot = S.find('.');
    if (Dot != std::string::npos) {
        while (!S.empty() && S.back() == '0') S.pop_back();
        if (!S.empty() && S.back() == '.') S.pop_back();
    }
    FDigits = S;
    if (FDigits.empty()) FNegative = false;   // zero has no sign
}

} // namespace widgets
