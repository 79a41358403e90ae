// widgets/efvalue.cpp — entry-field values and their texts.
#include "widgets/efvalue.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "rtl/sysutils.h"
#include "widgets/messages.h"
#include "widgets/strutils.h"

using namespace rtl;

namespace widgets {

// The editable positions of a picture mask; EfDataSize counts these, plus '$' and ',', when
// literals are stripped.
bool IsPictureMaskChar(char C) {
    static const std::string Chars = "!#123456789ABDEHKLMNOSXYabdhilmnstxy";
    return C != 0 && Chars.find(C) != std::string::npos;
}

// ---------------------------------------------------------------------------
// Value layouts
// ---------------------------------------------------------------------------

namespace {

// Put zeroes the whole buffer before copying, so no bytes of an earlier, wider value survive past
// the new type's width.
template <typename T> T Get(const TEfValue& V) {
    T R;
    std::memcpy(&R, V.Bytes, sizeof(T));
    return R;
}
template <typename T> void Put(TEfValue& V, T X) {
    std::memset(V.Bytes, 0, sizeof V.Bytes);
    std::memcpy(V.Bytes, &X, sizeof(T));
}
// Only the first ten bytes of the buffer are read, into a zero-initialised Extended.
Extended GetExtended(const TEfValue& V) {
    Extended R = 0;
    std::memcpy(&R, V.Bytes, 10);
    return R;
}
void PutExtended(TEfValue& V, Extended X) { std::memcpy(V.Bytes, &X, 10); }

struct TIntRange { Int64 Lo, Hi; };
// LongInt and every code not listed get the signed 32-bit range.
TIntRange IntegerRange(Byte Code) {
    switch (Code) {
    case dtWord: return {0, 65535};
    case dtSmallInt: return {-32768, 32767};
    case dtByte: return {0, 255};
    case dtShortInt: return {-128, 127};
    default: return {-2147483648LL, 2147483647LL};
    }
}

// What the types that hold a whole number without being numeric can take: a character
// code, False or True, a day number (-1 none), seconds ($FFFFFFFF none).
bool StoredAsWhole(Byte Code) { return (Code >= dtChar && Code <= dtYesNo) || Code == dtDate || Code == dtTime; }
// Date falls to the signed 32-bit default, so the day number -1 fits; Time spans the full unsigned
// 32 bits, so $FFFFFFFF fits.
TIntRange StoredRange(Byte Code) {
    switch (Code) {
    case dtChar: return {0, 255};
    case dtBoolean: case dtYesNo: return {0, 1};
    case dtTime: return {0, 4294967295LL};
    default: return {-2147483648LL, 2147483647LL};
    }
}

// The largest magnitude of each floating type; the default range is the same span.
Extended FloatLimit(Byte Code) {
    switch (Code) {
    case dtReal: return 1.7E38L;
    case dtExtended: return 1.1E4932L;
    case dtDouble: return 1.7E308L;
    case dtSingle: return 3.4E38L;
    case dtComp: return 9.2E18L;
    default: return 0;
    }
}

} // namespace

// Whole-number types are checked after truncation toward zero: 255.9 fits dtByte as 255, while 256
// does not. Floating types compare magnitude, so an infinity or NaN fails. Any other type, such as
// a string, always fits.
bool FitsDataType(Byte DataType, Extended X) {
    const Byte Code = DataTypeCode(DataType);
    if (IsIntegerCode(Code) || StoredAsWhole(Code)) {
        const TIntRange R = IsIntegerCode(Code) ? IntegerRange(Code) : StoredRange(Code);
        const Extended Whole = std::trunc(X);   // NaN fails both comparisons
        return Whole >= static_cast<Extended>(R.Lo) && Whole <= static_cast<Extended>(R.Hi);
    }
    if (IsFloatCode(Code)) return std::fabs(X) <= FloatLimit(Code);
    return true;
}

// Width and sign follow the type: the byte $FF reads as 255 for dtByte but -1 for dtShortInt. Date
// reads signed and Time unsigned. Other codes give 0.
Int64 ValueAsInteger(Byte DataType, const TEfValue& V) {
    switch (DataTypeCode(DataType)) {
    case dtChar: case dtBoolean: case dtYesNo: case dtByte: return Get<std::uint8_t>(V);
    case dtShortInt: return Get<std::int8_t>(V);
    case dtWord: return Get<std::uint16_t>(V);
    case dtSmallInt: return Get<std::int16_t>(V);
    case dtLongInt: case dtDate: return Get<std::int32_t>(V);
    case dtTime: return Get<std::uint32_t>(V);
    default: return 0;
    }
}

// Only the low bytes are stored after the range check; ShortInt -1 is kept as $FF and
// ValueAsInteger sign-extends it back. A non-integer code that passes the check has its buffer
// zeroed.
void SetValueInteger(Byte DataType, TEfValue& V, Int64 I) {
    if (!FitsDataType(DataType, static_cast<Extended>(I))) throw EInvalidRangeValue(DataType);
    switch (DataTypeCode(DataType)) {
    case dtChar: case dtBoolean: case dtYesNo: case dtByte: case dtShortInt: Put<std::uint8_t>(V, static_cast<std::uint8_t>(I)); break;
    case dtWord: case dtSmallInt: Put<std::uint16_t>(V, static_cast<std::uint16_t>(I)); break;
    case dtLongInt: case dtDate: case dtTime: Put<std::uint32_t>(V, static_cast<std::uint32_t>(I)); break;
    default: Put<Int64>(V, 0);
    }
}

// Ranges and converted texts hold Real as a double and Extended..Comp as extended.
Extended ValueAsFloat(Byte DataType, const TEfValue& V) {
    // Real is kept as an 8-byte double and the other floating types as a 10-byte extended. Whole
    // types are converted from their integer reading.
    Byte Code = DataTypeCode(DataType);
    if (Code == dtReal) return Get<double>(V);
    if (IsFloatCode(Code)) return GetExtended(V);
    return static_cast<Extended>(ValueAsInteger(DataType, V));
}

// Floating types are stored without a range check. Whole types are checked and then truncated, so
// 3.7 stored into a Word becomes 3.
void SetValueFloat(Byte DataType, TEfValue& V, Extended F) {
    Byte Code = DataTypeCode(DataType);
    if (Code == dtReal) Put<double>(V, static_cast<double>(F));
    else if (IsFloatCode(Code)) { std::memset(V.Bytes, 0, 10); PutExtended(V, F); }
    else if (!FitsDataType(DataType, F)) throw EInvalidRangeValue(DataType);   // NaN too: no cast of it
    else SetValueInteger(DataType, V, static_cast<Int64>(F));
}

// Double, Single and Comp data are widened into the extended layout the buffer uses. Real data is
// already the double the buffer holds, so it takes the raw copy with every other type, capped at
// ten bytes.
TEfValue ValueFromData(Byte DataType, const void* Data) {
    TEfValue V;
    switch (DataTypeCode(DataType)) {
    case dtDouble: { double D; std::memcpy(&D, Data, 8); SetValueFloat(DataType, V, D); break; }
    case dtSingle: { float F; std::memcpy(&F, Data, 4); SetValueFloat(DataType, V, F); break; }
    case dtComp: { Int64 I; std::memcpy(&I, Data, 8); SetValueFloat(DataType, V, static_cast<Extended>(I)); break; }
    default: std::memcpy(V.Bytes, Data, std::min<std::size_t>(EfDataSize(TEfFormat{DataType}, false), 10)); break;
    }
    return V;
}

// The reverse of ValueFromData. Comp is rounded to a 64-bit integer and written as 0 when it does
// not fit.
void ValueToData(Byte DataType, const TEfValue& V, void* Data) {
    switch (DataTypeCode(DataType)) {
    case dtDouble: { double D = static_cast<double>(ValueAsFloat(DataType, V)); std::memcpy(Data, &D, 8); break; }
    case dtSingle: { float F = static_cast<float>(ValueAsFloat(DataType, V)); std::memcpy(Data, &F, 4); break; }
    case dtComp: {
        // The range check keeps a Comp inside ±9.2E18; anything else is no value.
        Extended X = ValueAsFloat(DataType, V);
        Int64 I = FitsDataType(DataType, X) ? Round(X) : 0;
        std::memcpy(Data, &I, 8);
        break;
    }
    default: std::memcpy(Data, V.Bytes, std::min<std::size_t>(EfDataSize(TEfFormat{DataType}, false), 10)); break;
    }
}

// One extra byte for strings holds the terminator. Example: MaxLength 10 with mask "99-99" has 5
// mask characters, 4 of them editable, giving 10-5+4+1 = 10.
Word EfDataSize(const TEfFormat& F, bool StripLiterals) {
    switch (DataTypeCode(F.DataType)) {
    case dtString: {
        if (F.DataType == PictureStringType && StripLiterals) {
            int Editable = 0;
            for (char C : F.Mask)
                if (IsPictureMaskChar(C) || C == '$' || C == ',') ++Editable;
            return static_cast<Word>(F.MaxLength - static_cast<int>(F.Mask.size()) + Editable + 1);
        }
        return static_cast<Word>(F.MaxLength + 1);
    }
    case dtChar: case dtBoolean: case dtYesNo: case dtByte: case dtShortInt: return 1;
    case dtWord: case dtSmallInt: return 2;
    case dtLongInt: case dtSingle: case dtDate: case dtTime: return 4;
    case dtReal: case dtDouble: case dtComp: return 8;
    case dtExtended: return 10;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Integers
// ---------------------------------------------------------------------------

namespace {

bool IsSignedCode(Byte Code) { return Code == dtLongInt || Code == dtSmallInt || Code == dtShortInt; }

} // namespace

// Radix texts show the type's bit pattern; decimal text uses the signed value.
std::string IntegerToText(const TEfFormat& F, Int64 Value) {
    Word Size = EfDataSize(F, false);
    // A radix shows the value's own bits: the type's width and no more.
    Cardinal Bits = static_cast<Cardinal>(Value);
    // The mask is skipped at width 4 because shifting a 32-bit 1 by 32 is undefined; there all 32
    // bits are kept. SmallInt -1 becomes $FFFF.
    if (Size < 4) Bits &= (1u << (8 * Size)) - 1;
    if (F.Hex) {
        // The 8-digit text is cut to two digits per byte: SmallInt -1 gives "0000FFFF", then
        // "FFFF".
        std::string S = IntToHex64(Bits, 8);
        return S.substr(S.size() - std::min<std::size_t>(S.size(), 2u * Size));
    }
    if (F.Octal) {
        // Twelve octal digits cover 32 bits, with the top digit holding only two; a Byte keeps the
        // last 4 digits, so 255 shows as "0377".
        std::string S(12, '0');
        Cardinal B = Bits;
        for (int I = 11; I >= 0; --I, B >>= 3) S[static_cast<std::size_t>(I)] = static_cast<char>('0' + (B & 7));
        std::size_t Keep = Size == 1 ? 4 : Size == 2 ? 8 : 12;
        return S.substr(12 - Keep);
    }
    if (F.Binary) {
        // A Byte keeps the last 8 digits, a Word or SmallInt 16, and the wider types all 32.
        std::string S(32, '0');
        for (int I = 0; I < 32; ++I)
            if (Bits & (1u << I)) S[static_cast<std::size_t>(31 - I)] = '1';
        return S.substr(32 - std::min<std::size_t>(32, 8u * Size));
    }
    return IntToStr(Value);
}

namespace {

// A whole number in decimal, or in hexadecimal after "$" or "0x", with an optional sign:
// what TextToLong reads, of any size.
bool IsWholeNumberText(const std::string& S) {
    // Separates a well-formed number too large for TextToLong from text that is no number.
    // "99999999999" passes, while "12a" and a bare "$" fail.
    std::size_t I = 0;
    if (I < S.size() && (S[I] == '-' || S[I] == '+')) ++I;
    bool Hex = false;
    if (I < S.size() && S[I] == '$') {
        Hex = true;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    if (I >= S.size()) return false;
    for (; I < S.size(); ++I)
        if (!(Hex ? std::isxdigit(static_cast<unsigned char>(S[I])) : std::isdigit(static_cast<unsigned char>(S[I]))))
            return false;
    return true;
}

} // namespace

// Empty or blank text reads as 0. OutOfRange is set only when the text is a number but does not
// fit the type.
bool TextToInteger(const TEfFormat& F, const std::string& Text, Int64& Value, bool* OutOfRange) {
    if (OutOfRange) *OutOfRange = false;
    auto TooLarge = [OutOfRange] {
        if (OutOfRange) *OutOfRange = true;
        return false;
    };
    std::string T = Trim(Text);
    Byte Code = DataTypeCode(F.DataType);
    if (T.empty()) {
        Value = 0;
        return true;
    }
    Int64 V = 0;
    bool Radix = F.Binary || F.Octal || F.Hex;
    if (F.Binary) {
        Cardinal B = 0;
        std::size_t Place = 0;
        bool Wide = false;
        // Digits are read from the right, so leading zeros past 32 places are allowed; only a '1'
        // at place 32 or beyond makes the value too wide.
        for (std::size_t I = T.size(); I-- > 0; ++Place) {
            if (T[I] != '0' && T[I] != '1') return false;
            if (T[I] == '1') {
                if (Place >= 32) Wide = true;
                else B |= 1u << Place;
            }
        }
        if (Wide) return TooLarge();
        V = B;
    } else if (F.Octal) {
        Cardinal B = 0;
        bool Wide = false;
        for (char C : T) {
            if (C < '0' || C > '7') return false;
            // When any of the top three bits are set, the next shift would lose them, so the text
            // is too wide. Leading zeros never set these bits.
            if (B & 0xE0000000u) Wide = true;
            B = (B << 3) | static_cast<Cardinal>(C - '0');
        }
        if (Wide) return TooLarge();
        V = B;
    } else {
        std::string S = T;
        // A hex text without '$' gets one so TextToLong reads it as hexadecimal. T is non-empty
        // here, so S[0] exists.
        if (F.Hex && S[0] != '$') S = "$" + S;
        Integer I;
        int ErrorPos;
        // The lowest Integer is taken directly, without going through TextToLong.
        if (S == "-2147483648") I = static_cast<Integer>(0x80000000u);
        else if (!TextToLong(S, I, ErrorPos)) return IsWholeNumberText(S) ? TooLarge() : false;
        V = I;
        // Hex is taken as unsigned, so "$FFFFFFFF" becomes 4294967295. For LongInt, the sign
        // extension below turns this into -1.
        if (F.Hex) V = static_cast<Cardinal>(I);
    }
    Word Size = EfDataSize(F, false);
    if (Radix) {
        // A radix text is a bit pattern of the type's width; signed types read it
        // sign-extended, so the text a field shows always reads back.
        if (Size < 4 && (V >> (8 * Size)) != 0) return TooLarge();
        if (IsSignedCode(Code)) {
            int Width = 8 * Size;
            Int64 Sign = Int64{1} << (Width - 1);
            V = (V ^ Sign) - Sign;
        }
    }
    // This last check catches decimal text too large for a narrow type: "300" is refused for a
    // Byte.
    TIntRange R = IntegerRange(Code);
    if (V < R.Lo || V > R.Hi) return TooLarge();
    Value = V;
    return true;
}

// ---------------------------------------------------------------------------
// Floating-point texts
// ---------------------------------------------------------------------------

namespace {

// Returns an empty string when the buffer is too small, as with a fixed form of 1E4000.
// FloatToText then falls back to scientific notation.
std::string CharsOf(Extended V, std::chars_format Fmt, int Precision) {
    char Buf[128];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, V, Fmt, Precision);
    return Res.ec == std::errc() ? std::string(Buf, Res.ptr) : std::string();
}

// False when the text is no number; a number beyond what a long double holds reads as
// an infinity, which the caller's range check then refuses.
bool TextToFloat(const TEfFormat& F, const std::string& Text, Extended& Value) {
    // The regional decimal character reads as a point, as the field shows it.
    std::string T = Text;
    // The regional decimal character is turned into '.' and parsed with '.' as the separator; when
    // the regional character is already '.', nothing changes.
    char Dec = F.Settings().DecimalChar;
    for (char& C : T)
        if (C == Dec) C = '.';
    TFormatSettings FS;
    FS.DecimalSeparator = '.';
    if (TryStrToFloat(T, Value, FS)) return true;
    // Beyond a double's range the C library reads the extended value itself.
    T = Trim(T);
    // The fallback accepts only plain numeric characters, so "1,5" or "inf" fails. The End check
    // requires strtold to consume the whole text.
    if (T.empty() || T.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
    char* End = nullptr;
    errno = 0;
    Extended V = std::strtold(T.c_str(), &End);
    if (End != T.c_str() + T.size()) return false;
    // Past the range: an infinity. Below it: the nearest value, zero at worst.
    Value = V;
    return true;
}

// Counts the mask characters after the first '.' up to the first literal: "999.99" gives 2. A mask
// without a point uses DecimalPlaces.
int FloatDecimals(const TEfFormat& F) {
    std::size_t Dot = F.Mask.find('.');
    if (Dot == std::string::npos) return F.DecimalPlaces;
    int N = 0;
    for (std::size_t I = Dot + 1; I < F.Mask.size() && IsPictureMaskChar(F.Mask[I]); ++I) ++N;
    return N;
}

// Zeros are trimmed only after a point, so "100" stays; "2.500" becomes "2.5" and "3.000" becomes
// "3".
void TrimZerosAfterPoint(std::string& S) {
    if (S.find('.') == std::string::npos) return;
    while (!S.empty() && S.back() == '0') S.pop_back();
    if (!S.empty() && S.back() == '.') S.pop_back();
}

// Scientific notation in Width characters: sign or blank, one digit, the point,
// the rest of the width in digits, then E, the exponent's sign and four digits.
std::string Scientific(Extended V, int Width) {
    // Width 12 gives 4 digits: 12345.678 formats as "1.2346e+04", which becomes "1.2346E+4".
    int Digits = std::max(1, Width - 8);
    std::string S = CharsOf(V, std::chars_format::scientific, Digits);   // d.ddde+x
    std::size_t E = S.find('e');
    std::string Mantissa = S.substr(0, E);
    int Exp = std::stoi(S.substr(E + 1));
    TrimZerosAfterPoint(Mantissa);
    return Mantissa + "E" + (Exp < 0 ? "-" : "+") + IntToStr(std::abs(Exp));
}

// The fixed form is tried first unless the mask has an 'E'. It is kept only when non-empty and
// within MaxLength; otherwise scientific is used.
std::string FloatToText(const TEfFormat& F, Extended V) {
    int Dec = FloatDecimals(F);
    std::string S;
    bool Done = false;
    if (F.Mask.find('E') == std::string::npos) {
        S = CharsOf(V, std::chars_format::fixed, Dec);
        TrimZerosAfterPoint(S);
        Done = !S.empty() && static_cast<int>(S.size()) <= F.MaxLength;
    }
    if (!Done) {
        // With 2 decimals and MaxLength 20, the width is 11; when Dec+9 would not fit, the whole
        // MaxLength is used.
        int Width = Dec > 0 && Dec + 9 < F.MaxLength ? Dec + 9 : F.MaxLength;
        S = Trim(Scientific(V, Width));
    }
    // The point goes back to the regional character, matching what TextToFloat reads.
    for (char& C : S)
        if (C == '.') C = F.Settings().DecimalChar;
    return S;
}

} // namespace

std::string EfDatePicture(const TEfFormat& F) { return F.Settings().ShortDatePicture(true); }
std::string EfTimePicture(const TEfFormat& F) { return F.Settings().TimePicture(false); }

// Value and OutOfRange are reset first. Types not handled below, such as strings, succeed with a
// zeroed value.
bool TextToValue(const TEfFormat& F, const std::string& Text, TEfValue& Value, bool* OutOfRange) {
    Value = TEfValue{};
    if (OutOfRange) *OutOfRange = false;
    Byte Code = DataTypeCode(F.DataType);
    switch (Code) {
    case dtChar: {
        char C = ' ';
        // "#65" reads up to three characters after '#' and gives 'A'; an unreadable number leaves
        // a blank. Empty text gives a blank; otherwise only the first character counts.
        if (!Text.empty() && Text[0] == '#') {
            Integer N;
            if (TryStrToInt(Copy(Text, 2, 3), N)) C = static_cast<char>(N);
        } else if (!Text.empty()) {
            C = Text[0];
        }
        Value.Bytes[0] = static_cast<Byte>(C);
        return true;
    }
    case dtLongInt: case dtWord: case dtSmallInt: case dtByte: case dtShortInt: {
        Int64 V;
        if (!TextToInteger(F, Text, V, OutOfRange)) return false;
        SetValueInteger(F.DataType, Value, V);
        return true;
    }
    case dtReal: case dtExtended: case dtDouble: case dtSingle: case dtComp: {
        Extended V = 0;
        // Blank text reads as 0. The negated test below also treats a NaN as out of range.
        if (!Trim(Text).empty() && !TextToFloat(F, Text, V)) return false;
        // Every floating type, Real and Extended too: stored, a value past the type's
        // range would become an infinity.
        if (!(std::fabs(V) <= FloatLimit(Code))) {
            if (OutOfRange) *OutOfRange = true;
            return false;
        }
        SetValueFloat(F.DataType, Value, V);
        return true;
    }
    case dtDate: {
        std::string Pic = EfDatePicture(F);
        // Text whose length differs from the picture is refused without parsing.
        Integer D = Text.size() == Pic.size() ? F.Settings().DateTextToDayNumber(Pic, Text, F.Epoch) : BadDate;
        if (D == BadDate) return false;
        SetValueInteger(F.DataType, Value, D);
        return true;
    }
    case dtTime: {
        std::string Pic = EfTimePicture(F);
        // Same length rule as for dates.
        Cardinal T = Text.size() == Pic.size() ? F.Settings().TimeTextToSeconds(Pic, Text) : BadTime;
        if (T == BadTime) return false;
        SetValueInteger(F.DataType, Value, T);
        return true;
    }
    default:
        return true;
    }
}

std::string ValueToText(const TEfFormat& F, const TEfValue& Value) {
    Byte Code = DataTypeCode(F.DataType);
    switch (Code) {
    case dtChar: {
        Byte C = Value.Bytes[0];
        // Characters above a blank show as themselves and others as '#' and their code, so a tab
        // shows as "#9" and reads back.
        return C > ' ' ? std::string(1, static_cast<char>(C)) : "#" + IntToStr(C);
    }
    case dtLongInt: case dtWord: case dtSmallInt: case dtByte: case dtShortInt:
        return IntegerToText(F, ValueAsInteger(F.DataType, Value));
    case dtReal: case dtExtended: case dtDouble: case dtSingle: case dtComp:
        return FloatToText(F, ValueAsFloat(F.DataType, Value));
    case dtDate: {
        Integer D = static_cast<Integer>(ValueAsInteger(F.DataType, Value));
        // A day number that fails ValidDayNumber shows as empty text.
        return !ValidDayNumber(D) ? std::string() : F.Settings().DayNumberToDateText(EfDatePicture(F), D, false);
    }
    case dtTime: {
        Cardinal T = static_cast<Cardinal>(ValueAsInteger(F.DataType, Value));
        // Values of a full day or more show as empty text.
        return T >= SecondsInDay ? std::string() : F.Settings().SecondsToTimeText(EfTimePicture(F), T, false);
    }
    default:
        return std::string();
    }
}

// Characters get blank to blank, and times 0 to 86399, the seconds of one day. Types not listed
// get zeroed bounds.
void DefaultRange(Byte DataType, TEfValue& Lo, TEfValue& Hi) {
    Lo = Hi = TEfValue{};
    Byte Code = DataTypeCode(DataType);
    switch (Code) {
    case dtChar: Lo.Bytes[0] = Hi.Bytes[0] = ' '; break;
    case dtLongInt: case dtWord: case dtSmallInt: case dtByte: case dtShortInt: {
        TIntRange R = IntegerRange(Code);
        SetValueInteger(DataType, Lo, R.Lo);
        SetValueInteger(DataType, Hi, R.Hi);
        break;
    }
    case dtReal: case dtExtended: case dtDouble: case dtSingle: case dtComp:
        SetValueFloat(DataType, Lo, -FloatLimit(Code));
        SetValueFloat(DataType, Hi, FloatLimit(Code));
        break;
    case dtDate: SetValueInteger(DataType, Lo, FirstDayNumber); SetValueInteger(DataType, Hi, LastDayNumber); break;
    case dtTime: SetValueInteger(DataType, Lo, 0); SetValueInteger(DataType, Hi, 86399); break;
    default: break;
    }
}

// Zero when the range contains it, else Lo: a Word ranged 10..20 defaults to 10. A character is
// blank unless the range excludes blank. Dates and times start with no value.
TEfValue DefaultValue(Byte DataType, const TEfValue& Lo, const TEfValue& Hi) {
    TEfValue V;
    Byte Code = DataTypeCode(DataType);
    if (Code == dtChar) {
        V.Bytes[0] = Lo.Bytes[0] > ' ' || Hi.Bytes[0] < ' ' ? Lo.Bytes[0] : ' ';
    } else if (IsIntegerCode(Code)) {
        Int64 L = ValueAsInteger(DataType, Lo), H = ValueAsInteger(DataType, Hi);
        SetValueInteger(DataType, V, L <= 0 && 0 <= H ? 0 : L);
    } else if (IsFloatCode(Code)) {
        Extended L = ValueAsFloat(DataType, Lo), H = ValueAsFloat(DataType, Hi);
        SetValueFloat(DataType, V, L <= 0 && 0 <= H ? 0 : L);
    } else if (Code == dtDate) {
        SetValueInteger(DataType, V, BadDate);
    } else if (Code == dtTime) {
        SetValueInteger(DataType, V, BadTime);
    }
    return V;
}

} // namespace widgets
