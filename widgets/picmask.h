// widgets/picmask.h — the picture-mask engine without a window: which positions of a
// mask take input, stripping a formatted text to its value characters, merging a value
// back into the template, aligning decimal masks, and showing blanks with the pad or
// password character. The picture fields (win/picture.h) edit through it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "rtl/types.h"
#include "widgets/intl.h"

namespace widgets {

// Position map values.
enum : rtl::Byte { pmLiteral = 0, pmEditable = 1, pmFloating = 2 };

// Checks and case-forces one character for a mask character; #0 refuses it.
using TCharRule = std::function<char(char MaskChar, char Ch, char PrevChar)>;
// The substitute of a literal character #241..#248, or #0.
using TSubstitution = std::function<char(char Ch)>;

struct TPictureMask {
    std::string Mask;            // the picture (at most 255 characters)
    int Width = 0;               // the field width (MaxLength)
    bool PureText = false;       // every position takes input
    bool RightJustify = false;   // a plain value fills from the right
    bool NumericType = false;    // the field holds a number or has decimals
    bool ZeroFill = false;       // positions left of the digits get "0", not blanks
    const TOvcIntlSup* Intl = nullptr;

    const TOvcIntlSup& Settings() const { return Intl ? *Intl : OvcIntlSup(); }
    // The mask character for a position (the last one beyond the mask).
    char MaskChar(int Pos) const;
    // One byte per position (Width of them, at least the mask's length).
    std::vector<rtl::Byte> PositionMap() const;
    int FloatingCount() const;           // positions of map value 2
    int FirstEditable() const;           // -1 when none
    int LastEditable() const;
    bool HasDecimalPoint() const { return !PureText && Mask.find('.') != std::string::npos; }
    int DecimalPos() const;              // the '.' of the mask, -1 without
    bool NumericStyle() const;

    // The value characters of a formatted text.
    std::string Strip(const std::string& Text) const;
    // A value merged into the template; Rule checks every character put in.
    std::string Merge(const std::string& Value, const TCharRule& Rule = {}, const TSubstitution& Subst = {}) const;
    // Closes up the integer digits of a right-entry decimal text and zero-fills the decimals.
    std::string AlignDecimal(const std::string& Text) const;
    // Blanks of editable positions shown as PadChar (left of the digits when RightEntry),
    // and in password mode every other character as PasswordChar.
    std::string Display(const std::string& Text, char PadChar, bool Password, char PasswordChar,
                        bool RightEntry) const;
    // Whether every editable position holds a blank.
    bool IsEmpty(const std::string& Text) const;

    // While the user edits a mask with floating positions ('$', ','), its text holds only
    // the sign, digits and decimal point: the floating currency string and every thousands
    // separator of the integer part are taken out and as many blanks put in at the start
    // of the value area. Merge(Strip(...)) gives the formatted text again.
    std::string RemoveFloating(const std::string& Text) const;
    // The position map and the mask characters of such an editing text: the value area
    // starts as many positions later as there are floating ones, and its positions take
    // the mask characters of the integer part's digits, right-aligned.
    std::vector<rtl::Byte> EditingMap() const;
    std::string EditingMask() const;

private:
    // The integer part of the value area: [Start, End) from the first position that is not
    // a literal up to the next literal (the '.', or the end); false when there is none.
    bool IntegerRun(const std::vector<rtl::Byte>& Map, int& Start, int& End) const;
    std::string FloatingCurrency() const;   // the currency string cut to the mask's '$' run
};

} // namespace widgets
