// widgets/misc.h — small helpers of the widget library: unique component names, words
// of a text, real-number text, the shift state and century, and the program-wide user
// data of picture masks.
#pragma once
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "widgets/messages.h"

namespace widgets {

// Base followed by the first number from 1 upward that no component of Form uses.
// EComponentError when Base is no valid identifier.
std::string GetUniqueName(rtl::TComponent* Form, const std::string& Base);

// Words are runs of characters not in Delims; WordCount counts them, ExtractWord gives
// the N-th (from 1) or "".
int WordCount(const std::string& S, const TCharSet& Delims);
std::string ExtractWord(int N, const std::string& S, const TCharSet& Delims);
TCharSet CharSetOf(const std::string& Chars);

// Makes a real-number text that the entry fields produced readable by the converters:
// blanks trimmed, a trailing decimal character dropped, the international decimal
// character (DecimalChar) turned into ".", "0" put before a leading "." (also after "-")
// and after a trailing ".", a short exponent padded with zeros, and the blanks around the
// decimal point removed.
std::string FixRealText(const std::string& S, char DecimalChar);

// Shift 2, Ctrl 4, Alt 8 from the keyboard's current state.
rtl::Byte GetShiftFlags();
// The current year rounded down to a whole century.
rtl::Integer CurrentCentury();

inline rtl::Integer MinI(rtl::Integer A, rtl::Integer B) { return A < B ? A : B; }
inline rtl::Integer MaxI(rtl::Integer A, rtl::Integer B) { return A > B ? A : B; }

// The user's extras for picture masks: the character sets of the mask characters "1".."8",
// their forced case, and the substitutes of the characters #241..#248.
class TOvcUserData : public rtl::TObject {
public:
    enum TForceCase : rtl::Byte { mcNoChange = 0, mcUpperCase = 1, mcLowerCase = 2, mcMixedCase = 3 };

    TOvcUserData();
    // The set of mask character "1".."8" (all characters #1..#255 unless changed); nil otherwise.
    const TCharSet* UserCharSet(char MaskChar) const;
    void SetUserCharSet(char MaskChar, const TCharSet& Value);
    rtl::Byte ForceCase(char MaskChar) const;   // 0 for other characters
    void SetForceCase(char MaskChar, rtl::Byte Value);
    char SubstChar(char Ch) const;              // #0 for characters outside #241..#248
    void SetSubstChar(char Ch, char Value);

private:
    TCharSet FSets[8];
    rtl::Byte FForce[8] = {};
    char FSubst[8];
};

// The program-wide user data, made on first use.
TOvcUserData& UserData();

} // namespace widgets
