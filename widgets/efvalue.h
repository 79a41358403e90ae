// widgets/efvalue.h — the values of entry fields without their windows: data type
// codes, value sizes, default ranges, and the conversions of a typed value to text
// and back (integers in decimal or in the radix a mask asks for, floating-point
// numbers, characters, dates and times under the regional pictures).
#pragma once
#include <cstring>
#include <string>

#include "rtl/types.h"
#include "widgets/intl.h"

namespace widgets {

using rtl::Byte;
using rtl::Extended;
using rtl::Int64;
using rtl::Word;

// The data type code: the low 6 bits of a field's data type byte (the upper bits are
// flags: $40 the picture string type, $80 a numeric field).
enum TEfDataTypeCode : Byte {
    dtString, dtChar, dtBoolean, dtYesNo, dtLongInt, dtWord, dtSmallInt, dtByte, dtShortInt,
    dtReal, dtExtended, dtDouble, dtSingle, dtComp, dtDate, dtTime
};
inline constexpr Byte DataTypeCode(Byte DataType) { return DataType & 0x3F; }
inline constexpr bool IsIntegerCode(Byte Code) { return Code >= dtLongInt && Code <= dtShortInt; }
inline constexpr bool IsFloatCode(Byte Code) { return Code >= dtReal && Code <= dtComp; }
inline constexpr bool IsNumericCode(Byte Code) { return Code >= dtLongInt && Code <= dtComp; }
inline constexpr Byte PictureStringType = 64;

// The editable characters of a picture mask.
bool IsPictureMaskChar(char C);

// A field value or range value: ten bytes read by the data type (an integer of the
// type's width, an 8-byte double for Real, a 10-byte extended for Extended..Comp, a
// day number for Date, seconds for Time, one character for Char, Boolean and YesNo).
struct TEfValue {
    Byte Bytes[10] = {};
    friend bool operator==(const TEfValue& A, const TEfValue& B) { return std::memcmp(A.Bytes, B.Bytes, 10) == 0; }
};
Int64 ValueAsInteger(Byte DataType, const TEfValue& V);
// A type that holds a whole number (LongInt..ShortInt, and Char, Boolean, YesNo, Date,
// Time) refuses a value outside what it holds with EInvalidRangeValue rather than keep
// its low bits.
void SetValueInteger(Byte DataType, TEfValue& V, Int64 I);
Extended ValueAsFloat(Byte DataType, const TEfValue& V);
// A type that holds a whole number takes the whole part, and refuses a number outside
// what it holds (or no number at all) with EInvalidRangeValue.
void SetValueFloat(Byte DataType, TEfValue& V, Extended F);
// A field hands its value over in the type's own width (EfDataSize): Double as a double,
// Single as a float, Comp as a 64-bit integer, the others as TEfValue holds them. These
// turn such a value into a TEfValue and back (Comp rounded). Not for String.
TEfValue ValueFromData(Byte DataType, const void* Data);
void ValueToData(Byte DataType, const TEfValue& V, void* Data);
// Whether a number fits a type once its fraction is dropped: an integer type's range; a
// character code 0..255; Boolean and YesNo 0 or 1; a day number or no date (-1) in 32
// bits; seconds or no time ($FFFFFFFF) in 32 unsigned bits; for a floating type its
// largest magnitude. None of them holds NaN. String answers True.
bool FitsDataType(Byte DataType, Extended X);

// How one field shows its values.
struct TEfFormat {
    Byte DataType = dtString;
    Word MaxLength = 15;
    Byte DecimalPlaces = 0;
    std::string Mask = "X";
    bool Hex = false, Octal = false, Binary = false;   // the mask holds K, O or b
    Integer Epoch = 0;
    const TOvcIntlSup* Intl = nullptr;                 // the program's settings when nil
    const TOvcIntlSup& Settings() const { return Intl ? *Intl : OvcIntlSup(); }
};

// Byte size of a field value; StripLiterals counts only the value characters of a
// picture string.
Word EfDataSize(const TEfFormat& F, bool StripLiterals);

// Integer text by the field's radix, and back (then checked against the type's range).
// OutOfRange, when given, tells a whole number the type cannot hold from text that is
// no number.
std::string IntegerToText(const TEfFormat& F, Int64 Value);
bool TextToInteger(const TEfFormat& F, const std::string& Text, Int64& Value, bool* OutOfRange = nullptr);

// False when the text does not convert; OutOfRange, when given, tells a number outside
// the type's own range (an integer type's, a floating type's default range) from text
// that is no number.
bool TextToValue(const TEfFormat& F, const std::string& Text, TEfValue& Value, bool* OutOfRange = nullptr);
std::string ValueToText(const TEfFormat& F, const TEfValue& Value);
// The date and time pictures the fields use.
std::string EfDatePicture(const TEfFormat& F);
std::string EfTimePicture(const TEfFormat& F);

void DefaultRange(Byte DataType, TEfValue& Lo, TEfValue& Hi);
// The starting value of a field with this range.
TEfValue DefaultValue(Byte DataType, const TEfValue& Lo, const TEfValue& Hi);

} // namespace widgets
