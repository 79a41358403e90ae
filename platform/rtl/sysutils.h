// rtl/sysutils.h — exceptions, 1-based string helpers, Format, number and date-time conversion.
//
// Text is std::string of ANSI (Windows-1252) bytes. Positions count from 1 as in the
// class library: Copy(S, 1, 3) is the first three characters, Pos returns 0 when absent.
#pragma once
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/types.h"

namespace rtl {

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

// Base of the family. Message() is the text shown to the user; what() returns the same.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    ~Exception() override = default;

    const std::string& Message() const { return FMessage; }
    void SetMessage(const std::string& Value) { FMessage = Value; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    // The class's name without namespace ("EConvertError"), as the class library's ClassName.
    std::string ClassName() const;

private:
    std::string FMessage;
};

#define RTL_DECLARE_EXCEPTION(Name, Base)      \
    class Name : public Base {                 \
    public:                                    \
        using Base::Base;                      \
    }

RTL_DECLARE_EXCEPTION(EAbort, Exception);            // the silent abort: shown to nobody
RTL_DECLARE_EXCEPTION(EConvertError, Exception);
RTL_DECLARE_EXCEPTION(EDatabaseError, Exception);
RTL_DECLARE_EXCEPTION(EComponentError, Exception);
RTL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
RTL_DECLARE_EXCEPTION(EListError, Exception);
RTL_DECLARE_EXCEPTION(EStringListError, Exception);
RTL_DECLARE_EXCEPTION(EStreamError, Exception);
RTL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
RTL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
RTL_DECLARE_EXCEPTION(EFilerError, EStreamError);
RTL_DECLARE_EXCEPTION(EReadError, EFilerError);
RTL_DECLARE_EXCEPTION(EWriteError, EFilerError);
RTL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
RTL_DECLARE_EXCEPTION(EOutOfMemory, Exception);
RTL_DECLARE_EXCEPTION(EInvalidPointer, Exception);
RTL_DECLARE_EXCEPTION(EInvalidCast, Exception);
RTL_DECLARE_EXCEPTION(EIntError, Exception);
RTL_DECLARE_EXCEPTION(EDivByZero, EIntError);
RTL_DECLARE_EXCEPTION(ERangeError, EIntError);
RTL_DECLARE_EXCEPTION(EIntOverflow, EIntError);
RTL_DECLARE_EXCEPTION(EMathError, Exception);
RTL_DECLARE_EXCEPTION(EZeroDivide, EMathError);
RTL_DECLARE_EXCEPTION(EOverflow, EMathError);
RTL_DECLARE_EXCEPTION(EInvalidOp, EMathError);
RTL_DECLARE_EXCEPTION(EVariantError, Exception);
RTL_DECLARE_EXCEPTION(EPropertyError, Exception);
RTL_DECLARE_EXCEPTION(EIniFileException, Exception);
RTL_DECLARE_EXCEPTION(EThread, Exception);
RTL_DECLARE_EXCEPTION(ENotImplemented, Exception);

// File-system failures, with the operating system's error code (0 when unknown).
class EInOutError : public Exception {
public:
    explicit EInOutError(std::string Msg, Integer Code = 0) : Exception(std::move(Msg)), ErrorCode(Code) {}
    Integer ErrorCode;
};
class EOSError : public Exception {
public:
    explicit EOSError(std::string Msg, Cardinal Code = 0) : Exception(std::move(Msg)), ErrorCode(Code) {}
    Cardinal ErrorCode;
};

// Raises the silent EAbort ("Operation aborted"); an application shows nothing for it.
[[noreturn]] void Abort();

class TComponent;
// Raises EDatabaseError; the text is "Name: Msg" when Component is given and has a name.
[[noreturn]] void DatabaseError(const std::string& Msg, const TComponent* Component = nullptr);

// ---------------------------------------------------------------------------
// Format settings (the class library's global locale variables, kept in one record
// so that tests can set them). Defaults are the US-English ones on both builds.
// ---------------------------------------------------------------------------

struct TFormatSettings {
    Byte CurrencyFormat = 0;        // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    Byte NegCurrFormat = 0;         // 0 "($1)", 1 "-$1", ... 15, as the class library
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    Byte CurrencyDecimals = 2;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string CurrencyString = "$";
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortTimeFormat = "h:nn AMPM";
    std::string LongTimeFormat = "h:nn:ss AMPM";
    std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string LongMonthNames[12] = {"January", "February", "March", "April", "May", "June", "July",
                                      "August", "September", "October", "November", "December"};
    std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    Word TwoDigitYearCenturyWindow = 50;   // 0: two-digit years fall in the current century
};

// The settings every routine below uses unless given its own.
extern TFormatSettings FormatSettings;

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------

// One argument of Format (the class library's "array of const" element).
struct TVarRec {
    enum TKind : Byte { vtInteger, vtInt64, vtUInt64, vtBoolean, vtChar, vtExtended, vtCurrency, vtString, vtPointer };
    TKind Kind;
    Int64 VInt = 0;           // vtInteger, vtInt64, vtUInt64 (bits), vtBoolean, vtChar
    Extended VExtended = 0;
    Currency VCurrency;
    std::string_view VString;
    const void* VPointer = nullptr;

    template <typename T>
        requires std::is_integral_v<T>
    TVarRec(T V) {
        if constexpr (std::is_same_v<T, bool>) { Kind = vtBoolean; VInt = V; }
        else if constexpr (std::is_same_v<T, char>) { Kind = vtChar; VInt = static_cast<unsigned char>(V); }
        else if constexpr (std::is_signed_v<T>) { Kind = sizeof(T) <= 4 ? vtInteger : vtInt64; VInt = V; }
        else if constexpr (sizeof(T) < 4) { Kind = vtInteger; VInt = V; }
        else if constexpr (sizeof(T) == 4) { Kind = vtInt64; VInt = V; }
        else { Kind = vtUInt64; VInt = static_cast<Int64>(V); }
    }
    template <typename T>
        requires std::is_enum_v<T>
    TVarRec(T V) : TVarRec(static_cast<std::underlying_type_t<T>>(V)) {}
    template <typename T>
        requires std::is_floating_point_v<T>
    TVarRec(T V) : Kind(vtExtended), VExtended(V) {}
    TVarRec(Currency V) : Kind(vtCurrency), VCurrency(V) {}
    TVarRec(const char* V) : Kind(vtString), VString(V ? V : "") {}
    TVarRec(const std::string& V) : Kind(vtString), VString(V) {}
    TVarRec(std::string_view V) : Kind(vtString), VString(V) {}
    TVarRec(const void* V) : Kind(vtPointer), VPointer(V) {}
    TVarRec(std::nullptr_t) : Kind(vtPointer), VPointer(nullptr) {}
};

// The class library's Format: %[index:][-][width][.precision]type with the types
// d u x e f g n m p s; width and precision may be "*" (taken from the arguments).
// A bad specifier or a wrong argument raises EConvertError.
std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args);
std::string Format(const std::string& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings);

// ---------------------------------------------------------------------------
// Strings (1-based)
// ---------------------------------------------------------------------------

inline Integer Length(const std::string& S) { return static_cast<Integer>(S.size()); }
Integer Pos(const std::string& SubStr, const std::string& S);
Integer PosEx(const std::string& SubStr, const std::string& S, Integer Offset = 1);
std::string Copy(const std::string& S, Integer Index, Integer Count);
std::string Copy(const std::string& S, Integer Index);   // to the end
void Delete(std::string& S, Integer Index, Integer Count);
void Insert(const std::string& Source, std::string& S, Integer Index);
std::string Trim(const std::string& S);         // removes control characters and blanks (<= ' ')
std::string_view TrimmedView(std::string_view S);   // the part of S that Trim keeps
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
std::string UpperCase(const std::string& S);    // a..z only
std::string LowerCase(const std::string& S);
std::string AnsiUpperCase(const std::string& S);   // Windows-1252 letters too
std::string AnsiLowerCase(const std::string& S);
Integer CompareStr(const std::string& S1, const std::string& S2);
Integer CompareText(const std::string& S1, const std::string& S2);   // a..z folded
bool SameText(const std::string& S1, const std::string& S2);
Integer AnsiCompareStr(const std::string& S1, const std::string& S2);
Integer AnsiCompareText(const std::string& S1, const std::string& S2);
bool AnsiSameText(const std::string& S1, const std::string& S2);
bool AnsiSameStr(const std::string& S1, const std::string& S2);
Integer AnsiPos(const std::string& SubStr, const std::string& S);
std::string QuotedStr(const std::string& S);
std::string AnsiQuotedStr(const std::string& S, char Quote);
// Removes the quotes of a text quoted by AnsiQuotedStr; a text that does not start with Quote comes back as it is.
std::string AnsiDequotedStr(const std::string& S, char Quote);
// Reads a quoted text at P (P[0] == Quote), advances P past it, and returns it without quotes.
std::string AnsiExtractQuotedStr(const char*& P, char Quote);
std::string StringOfChar(char Ch, Integer Count);
std::string DupeString(const std::string& S, Integer Count);
Integer LastDelimiter(const std::string& Delimiters, const std::string& S);
bool IsDelimiter(const std::string& Delimiters, const std::string& S, Integer Index);
// Every line end (CR LF, LF, lone CR) becomes CR LF.
std::string AdjustLineBreaks(const std::string& S);
bool IsValidIdent(const std::string& Ident);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag, 2>;
std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags);

// The class library's line break for Text and files: CR LF on both builds.
inline constexpr const char* sLineBreak = "\r\n";

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

std::string IntToStr(Int64 Value);
// Upper case, at least Digits digits; a negative value shows the two's complement of its own width.
std::string IntToHex64(UInt64 Value, Integer Digits);
template <typename T>
    requires std::is_integral_v<T>
std::string IntToHex(T Value, Integer Digits) {
    if constexpr (sizeof(T) <= 4) return IntToHex64(static_cast<std::make_unsigned_t<T>>(Value), Digits);
    else return IntToHex64(static_cast<UInt64>(Value), Digits);
}
// Accepts blanks before the number, a sign, "$" or "0x" hex; raises EConvertError
// "'%s' is not a valid integer value" for anything else, overflow included.
Integer StrToInt(const std::string& S);
Int64 StrToInt64(const std::string& S);
Integer StrToIntDef(const std::string& S, Integer Default);
Int64 StrToInt64Def(const std::string& S, Int64 Default);
bool TryStrToInt(const std::string& S, Integer& Value);
bool TryStrToInt64(const std::string& S, Int64& Value);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
enum TFloatValue { fvExtended, fvCurrency };

std::string FloatToStr(Extended Value);
std::string FloatToStr(Extended Value, const TFormatSettings& Settings);
// Precision: significant digits (ffGeneral, ffExponent) or the digits a double
// carries (ffFixed, ffNumber, ffCurrency; scientific when the integer part needs more).
// Digits: minimum exponent digits (ffGeneral, ffExponent) or decimals (the others).
std::string FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits);
std::string FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                        const TFormatSettings& Settings);
// Picture formats with 0 # . , E+ E- 'text' and ; sections.
std::string FormatFloat(const std::string& Fmt, Extended Value);
std::string FormatFloat(const std::string& Fmt, Extended Value, const TFormatSettings& Settings);
// Blanks around the number are allowed; the decimal separator is the settings' one.
Extended StrToFloat(const std::string& S);
Extended StrToFloat(const std::string& S, const TFormatSettings& Settings);
Extended StrToFloatDef(const std::string& S, Extended Default);
bool TryStrToFloat(const std::string& S, Extended& Value);
bool TryStrToFloat(const std::string& S, Extended& Value, const TFormatSettings& Settings);
bool TryStrToFloat(const std::string& S, double& Value);

std::string CurrToStr(Currency Value);
std::string CurrToStrF(Currency Value, TFloatFormat Format, Integer Digits);
Currency StrToCurr(const std::string& S);
bool TryStrToCurr(const std::string& S, Currency& Value);
Currency FloatToCurr(Extended Value);

std::string BoolToStr(bool B, bool UseBoolStrs = false);   // "-1"/"0", or "True"/"False"
bool StrToBool(const std::string& S);
bool TryStrToBool(const std::string& S, bool& Value);

// Rounds half to even, as the class library's Round. Round and Trunc raise EInvalidOp
// "Invalid floating point operation" for NaN and for results outside Int64.
Int64 Round(Extended Value);
Int64 Trunc(Extended Value);
Extended Frac(Extended Value);
Extended Int(Extended Value);

// ---------------------------------------------------------------------------
// Date and time
// ---------------------------------------------------------------------------

inline constexpr Integer HoursPerDay = 24;
inline constexpr Integer MinsPerDay = 24 * 60;
inline constexpr Integer SecsPerDay = MinsPerDay * 60;
inline constexpr Integer MSecsPerDay = SecsPerDay * 1000;
inline constexpr Integer DateDelta = 693594;   // days from 0001-01-01 to 1899-12-31
inline constexpr Integer UnixDateDelta = 25569;

// Milliseconds since midnight, and days since 0001-01-01 plus one.
struct TTimeStamp {
    Integer Time = 0;
    Integer Date = 0;
};

bool IsLeapYear(Word Year);
Word DaysInAMonth(Word Year, Word Month);
// Raises EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(Word Year, Word Month, Word Day);
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);
void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec,
                    Word& MSec);
Integer DayOfWeek(TDateTime Date);   // 1 = Sunday
TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths = 1);
TDateTime Now();
TDateTime Date();
TDateTime Time();

TTimeStamp DateTimeToTimeStamp(TDateTime DateTime);
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp);
TTimeStamp MSecsToTimeStamp(Int64 MSecs);
Int64 TimeStampToMSecs(const TTimeStamp& TimeStamp);

// Specifiers: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// t tt am/pm a/p ampm / : 'text' "text"; an m right after h or hh is minutes.
std::string FormatDateTime(const std::string& Fmt, TDateTime DateTime);
std::string FormatDateTime(const std::string& Fmt, TDateTime DateTime, const TFormatSettings& Settings);
std::string DateTimeToStr(TDateTime DateTime);   // short date, then the long time unless midnight
std::string DateToStr(TDateTime Date);
std::string TimeToStr(TDateTime Time);
// Parse by the settings' short date order and separators; raise EConvertError on bad text.
TDateTime StrToDate(const std::string& S);
TDateTime StrToTime(const std::string& S);
TDateTime StrToDateTime(const std::string& S);
bool TryStrToDate(const std::string& S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings);
bool TryStrToTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings);
bool TryStrToDateTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings = FormatSettings);

// ---------------------------------------------------------------------------
// File names and files. Both "\" and "/" separate directories on both builds.
// ---------------------------------------------------------------------------

extern const char PathDelim;   // the build's own separator
std::string ExtractFilePath(const std::string& FileName);    // with the trailing separator
std::string ExtractFileDir(const std::string& FileName);     // without it
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);     // with the dot
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
std::string IncludeTrailingPathDelimiter(const std::string& S);
std::string ExcludeTrailingPathDelimiter(const std::string& S);
std::string ExpandFileName(const std::string& FileName);
bool FileExists(const std::string& FileName);
bool DirectoryExists(const std::string& Directory);
bool ForceDirectories(const std::string& Dir);
bool RemoveFile(const std::string& FileName);   // the class library's DeleteFile (a Win32 macro name)
std::string GetCurrentDir();

} // namespace rtl
