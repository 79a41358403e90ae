// server/convert.h — conversions between values and text and between types.
// The single implementation of value conversion: the server uses it for
// CONVERT and implicit conversion, the client layer for cs_convert and binds.
#pragma once
#include <string>
#include <string_view>
#include "server/value.h"

namespace srv {

// Why a conversion failed. The client layer turns the code into its client
// message; the server into its server message (ConvErrorMessage).
enum class ConvError {
    None = 0,
    Syntax,          // the text is not a value of the target type
    Overflow,        // the value does not fit the target type
    Truncated,       // character or binary value longer than the target length
    Unsupported,     // no conversion between these two types
    Precision,       // numeric precision or scale out of range
};

const char* ConvErrorText(ConvError E);   // e.g. "arithmetic overflow"

// Target of a conversion: the type with its length (0: no limit), precision
// and scale (numeric/decimal).
struct TypeSpec {
    DataType Type = DataType::VarChar;
    int32_t MaxLength = 0;
    int32_t Precision = 18;
    int32_t Scale = 0;
};

// Styles of date-time text.
enum class DateStyle {
    Default,    // "Dec 12 2026 10:30PM" (the server's default display)
    Full,       // "Dec 12 2026 10:30:15:123PM" (bulk copy character files; smalldatetime "Dec 12 2026 10:30PM")
    Iso,        // "2026-12-12 22:30:15.123"
};

// ---- Value to text -------------------------------------------------------
// Text of a value in the server's forms: integers in decimal, float with up
// to 17 significant digits, money with 4 decimals ("12.3450"), numeric with
// its scale, datetime in the Full style, binary as hex without "0x".
// Appends nothing and returns false for NULL.
bool ValueToText(const Value& V, std::string& Out, DateStyle Style = DateStyle::Full);
std::string ValueToText(const Value& V, DateStyle Style = DateStyle::Full);

// The text ValueToText writes of a number or a date (an integer type, real,
// float, money, numeric or one of the date types; not NULL), written into
// P, which has room for kValueTextMax bytes. Returns the text's end.
constexpr size_t kValueTextMax = 64;
char* PutValueText(char* P, const Value& V, DateStyle Style = DateStyle::Full);
// What PutValueText writes of a datetime V in the Full style.
char* PutDateTimeText(char* P, DateTime V);
// The text of the numeric stored as Key (Len bytes, the order-preserving
// key of server/numeric.h) in a column of scale Scale, as PutValueText
// writes the value a column read gives, written from the key's digit pairs
// without a number in between; nullptr, and nothing written, for a key it
// leaves to that reading: one not in the key's form, one with more digits
// after the point than Scale (which the reading rounds) or more than 38 in
// all. P has room for kValueTextMax bytes, and the bytes past the text may
// be written over.
char* PutNumericKeyText(char* P, const unsigned char* Key, int Len, int Scale);

std::string DateTimeToText(DateTime V, DateStyle Style = DateStyle::Full);
std::string SmallDateTimeToText(SmallDateTime V, DateStyle Style = DateStyle::Full);
std::string MoneyToText(int64_t TenThousandths);           // "12.3450"
std::string NumericToText(const Numeric& V);               // "-12.30" for scale 2
std::string BinaryToHex(std::string_view Bytes);           // upper-case, no "0x"

// ---- Text to value -------------------------------------------------------
// Reads Text as a value of Target. Leading and trailing blanks are ignored
// for non-character targets; an empty text gives NULL for non-character
// targets and "" for character targets. Date-time text accepted:
// "Dec 12 2026 10:30:15:123PM", "Dec 12 2026 10:30PM", "Dec 12 2026",
// "2026-12-12 22:30:15.123", "2026-12-12T22:30:15", "20261212 22:30",
// "20261212", "12/12/2026 22:30", "22:30:15" (a time alone is 1 Jan 1900).
// Binary text: hex digits, with or without "0x".
ConvError TextToValue(std::string_view Text, const TypeSpec& Target, Value& Out);

// A number or a date-time read from text exactly as TextToValue reads it for
// Target, in the form a table keeps it: integers and money (ten-thousandths)
// in Int, real and float in Float, numerics in Num at Target's scale, the
// date types in Dt (smalldatetime at its minute, date at midnight, time on
// 1 January 1900). Blank text is NULL. Character and binary targets are not
// taken (Unsupported): their text is their value.
struct StoredValue {
    bool IsNull = true;
    int64_t Int = 0;
    double Float = 0;
    DateTime Dt;
    Numeric Num;
};
ConvError TextToStored(std::string_view Text, const TypeSpec& Target, StoredValue& Out);
// The same for a target of one family, worked out once by the caller: an
// integer type (bit too), money or smallmoney, numeric or decimal, a date or
// time type.
ConvError TextToStoredInteger(std::string_view Text, DataType Type, StoredValue& Out);
ConvError TextToStoredMoney(std::string_view Text, DataType Type, StoredValue& Out);
ConvError TextToStoredExact(std::string_view Text, const TypeSpec& Target, StoredValue& Out);
ConvError TextToStoredDate(std::string_view Text, DataType Type, StoredValue& Out);

ConvError ParseDateTime(std::string_view Text, DateTime& Out);
ConvError ParseMoney(std::string_view Text, int64_t& TenThousandths);
ConvError ParseNumeric(std::string_view Text, int Precision, int Scale, Numeric& Out);

// The key (server/numeric.h) of the exact value a number's text spells, for
// comparing the text with an exact number: the text as a numeric target
// reads it (blanks around it, a sign, "$", digits with a point, an
// exponent), but with every digit it has, however many, and at any
// magnitude. A blank text leaves Key empty (NULL); one that is no number
// gets Syntax.
ConvError NumberTextKey(std::string_view Text, std::string& Key);

// ---- Between types -------------------------------------------------------
// Converts In to Target (any pair the server supports: numbers among
// themselves, everything to and from character text, binary to and from
// character as hex, datetime among the date types). NULL stays NULL.
// Character targets with MaxLength > 0 fail with Truncated when longer.
ConvError ConvertValue(const Value& In, const TypeSpec& Target, Value& Out,
                       DateStyle Style = DateStyle::Full);

// Rounds/rescales an exact numeric; Overflow when it does not fit Precision.
ConvError RescaleNumeric(const Numeric& In, int Precision, int Scale, Numeric& Out);

// Helpers for date arithmetic.
DateTime MakeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0, int Millisecond = 0);
void SplitDateTime(DateTime V, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second, int& Millisecond);
DateTime SmallToDateTime(SmallDateTime V);
ConvError DateTimeToSmall(DateTime V, SmallDateTime& Out);  // rounds to the minute; Overflow outside 1900..2079
DateTime Now();                                            // local time, 1/300 s
bool DateTimeInRange(DateTime V);                          // 1753-01-01 to 9999-12-31, a tick within the day

// 1/300 s ticks from milliseconds and back (the server's rounding: .xx0, .xx3, .xx7).
int32_t MillisecondsToTicks(int Milliseconds);
int TicksToMilliseconds(int32_t Ticks);

// Compares two values of comparable types (numbers with numbers, text with
// text, dates with dates); NULL sorts first. Returns <0, 0, >0.
int CompareValues(const Value& A, const Value& B);

} // namespace srv
