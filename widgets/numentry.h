// widgets/numentry.h — the numeric field's calculator-style entry without a window:
// digits come in at the right, the sign toggles, and the number is held as a digit
// string that is merged into the numeric picture after every key.
#pragma once
#include <string>

#include "widgets/picmask.h"

namespace widgets {

class TNumericEntry {
public:
    // Counts the digits the mask takes; Decimals is the field's setting for masks without '.'.
    void Setup(const TPictureMask& Mask, int Decimals);

    int MaxDigits() const { return FMaxDigits; }
    int MaxIntDigits() const { return FMaxIntDigits; }
    int DecimalPlaces() const { return FDecimalPlaces; }
    bool Negative() const { return FNegative; }
    const std::string& Digits() const { return FDigits; }
    // Sign and digits fill the field.
    bool Full() const;

    // One typed character ('-' toggles the sign, '.', a digit); false when the rules refuse it.
    bool Enter(char Ch);
    void Backspace();
    void Clear();
    // The number as text: "0" when empty, a '0' before a leading '.', the sign.
    std::string ValueText() const;
    // Takes a number's text ("-12.5") as the entry state.
    void Load(const std::string& Text);

private:
    int IntegerLength() const;
    int FMaxDigits = 0, FMaxIntDigits = 0, FDecimalPlaces = 0;
    bool FNegative = false;
    std::string FDigits;
};

} // namespace widgets
