// openclient/values.cpp — packing and unpacking Open Client value buffers.
#include "openclient/values.h"
#include <array>
#include <cstring>
#include <string>
#include "openclient/ctpublic.h"
#include "openclient/thread_scratch.h"
#include "server/numeric.h"

namespace oc {

using srv::ConvError;
using srv::DataType;

namespace {

// Returns this thread's reusable string, which Pack's text rendering and PackFieldSlowly's padding
// both use. The next use on the same thread overwrites it, so each caller copies it out through
// PackBytes before returning.
std::string& Scratch()
{
    // This is a function-local static, so one key serves the whole process, created on first call;
    // each thread gets its own string from it.
    static ThreadScratch<std::string> S;
    return S.Get();
}

// Writes character or binary bytes with the format's rules.
ConvError PackBytes(const char* Data, size_t Len, const CS_DATAFMT& F, bool Binary, CS_VOID* Buffer,
                    CS_INT* OutLen, CS_SMALLINT* Indicator)
{
    // For the length-prefixed forms the buffer starts with a CS_SMALLINT byte count and the data
    // follows it. maxlength can only narrow the 256-byte room, so a maxlength of 0 or less leaves
    // it at 256.
    if (F.datatype == CS_VARCHAR_TYPE || F.datatype == CS_VARBINARY_TYPE) {
        // The length-prefixed forms hold at most 256 bytes.
        CS_SMALLINT* LenField = static_cast<CS_SMALLINT*>(Buffer);
        char* Dest = static_cast<char*>(Buffer) + sizeof(CS_SMALLINT);
        size_t Room = 256;
        if (F.maxlength > 0 && static_cast<size_t>(F.maxlength) < Room) Room = static_cast<size_t>(F.maxlength);
        size_t N = Len < Room ? Len : Room;
        std::memcpy(Dest, Data, N);
        *LenField = static_cast<CS_SMALLINT>(N);
        // OutLen reports only the data bytes, not the prefix.
        if (OutLen) *OutLen = static_cast<CS_INT>(N);
        if (N < Len) {
            // On truncation the indicator carries the full source length, capped at 32767 to fit a
            // CS_SMALLINT. For example, 300 bytes into a 256-byte room copies 256 bytes and sets
            // the indicator to 300.
            if (Indicator) *Indicator = static_cast<CS_SMALLINT>(Len > 32767 ? 32767 : Len);
            return ConvError::Truncated;
        }
        return ConvError::None;
    }
    char* Dest = static_cast<char*>(Buffer);
    // Room is 0 when maxlength isn't positive, so nothing is copied and the result is Truncated
    // unless Len is also 0.
    const size_t Room = F.maxlength > 0 ? static_cast<size_t>(F.maxlength) : 0;
    const bool NullTerm = !Binary && (F.format & CS_FMT_NULLTERM);
    // One byte of the room is kept for the terminator. Example: maxlength 10 with the 11 bytes
    // "hello world" copies 9 bytes, writes '\0' at index 9, reports 10 and returns Truncated.
    const size_t Space = NullTerm ? (Room > 0 ? Room - 1 : 0) : Room;
    size_t N = Len < Space ? Len : Space;
    if (N > 0) std::memcpy(Dest, Data, N);
    size_t Written = N;
    // Null-termination takes precedence over padding when both flags are set; binary targets never
    // get a terminator.
    if (NullTerm) {
        if (Room > 0) {
            Dest[N] = '\0';
            Written = N + 1;
        }
    } else if (F.format & CS_FMT_PADBLANK) {
        // PADBLANK pads binary with zero bytes rather than spaces. Either padding fills the whole
        // room, so OutLen equals maxlength.
        std::memset(Dest + N, Binary ? 0 : ' ', Room - N);
        Written = Room;
    } else if (F.format & CS_FMT_PADNULL) {
        std::memset(Dest + N, 0, Room - N);
        Written = Room;
    }
    if (OutLen) *OutLen = static_cast<CS_INT>(Written);
    if (N < Len) {
        if (Indicator) *Indicator = static_cast<CS_SMALLINT>(Len > 32767 ? 32767 : Len);
        return ConvError::Truncated;
    }
    return ConvError::None;
}

// Copies through memcpy so Buffer needs no alignment for T; OutLen gets the size of T.
template <typename T>
void Store(CS_VOID* Buffer, T V, CS_INT* OutLen)
{
    std::memcpy(Buffer, &V, sizeof(T));
    if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(T));
}

// money travels as two 32-bit halves, the high one signed.
void StoreMoney(CS_VOID* Buffer, int64_t TenThousandths, CS_INT* OutLen)
{
    // Splits the 64-bit count of ten-thousandths: the high half is reinterpreted as signed and the
    // low half as unsigned. For -1 both halves are all ones, giving mnyhigh -1 and mnylow
    // 0xFFFFFFFF; Unpack's CS_MONEY case joins them back the same way.
    const uint64_t U = static_cast<uint64_t>(TenThousandths);
    Store(Buffer, CS_MONEY{static_cast<CS_INT>(static_cast<uint32_t>(U >> 32)), static_cast<CS_UINT>(U)}, OutLen);
}

void StoreDateTime4(CS_VOID* Buffer, srv::SmallDateTime V, CS_INT* OutLen)
{
    // Days and minutes are narrowed to unsigned shorts, the widths of CS_DATETIME4's fields.
    Store(Buffer, CS_DATETIME4{static_cast<CS_USHORT>(V.Days), static_cast<CS_USHORT>(V.Minutes)}, OutLen);
}

// Writes an integer in the width the target type asks for. It returns Overflow when the value
// doesn't fit and Unsupported for any non-integer target, which Pack treats as a cue to try
// another route rather than as a failure.
ConvError PackInteger(int64_t V, CS_INT DataType, CS_VOID* Buffer, CS_INT* OutLen)
{
    switch (DataType) {
    case CS_TINYINT_TYPE:
        if (V < 0 || V > 255) return ConvError::Overflow;
        Store<CS_TINYINT>(Buffer, static_cast<CS_TINYINT>(V), OutLen);
        return ConvError::None;
    // Bit maps any nonzero value to 1, so it never overflows.
    case CS_BIT_TYPE:
        Store<CS_BIT>(Buffer, V != 0 ? 1 : 0, OutLen);
        return ConvError::None;
    case CS_SMALLINT_TYPE:
        if (V < -32768 || V > 32767) return ConvError::Overflow;
        Store<CS_SMALLINT>(Buffer, static_cast<CS_SMALLINT>(V), OutLen);
        return ConvError::None;
    case CS_USHORT_TYPE:
        if (V < 0 || V > 65535) return ConvError::Overflow;
        Store<CS_USHORT>(Buffer, static_cast<CS_USHORT>(V), OutLen);
        return ConvError::None;
    case CS_INT_TYPE:
    case CS_LONG_TYPE:
        if (V < INT32_MIN || V > INT32_MAX) return ConvError::Overflow;
        Store<CS_INT>(Buffer, static_cast<CS_INT>(V), OutLen);
        return ConvError::None;
    // BigInt takes every int64_t value, so no range check is needed.
    case CS_BIGINT_TYPE:
        Store<CS_BIGINT>(Buffer, V, OutLen);
        return ConvError::None;
    default:
        return ConvError::Unsupported;
    }
}

} // namespace

// Gives the number of bytes a CS_NUMERIC of a given precision uses: one sign byte plus enough
// bytes for the largest magnitude with that many digits. Example: precision 3 has largest
// magnitude 999, which needs two bytes (999 >> 8 is 3, then 0), so the result is 3; precision 2
// gives 99, one byte, so the result is 2.
int NumericBytes(int Precision)
{
    // Smallest n with 256^n > 10^p - 1, plus the sign byte; worked out once.
    static const auto Table = [] {
        std::array<int, srv::MaxNumericPrecision + 1> T{};
        srv::Int128 Max = 1;
        for (int P = 1; P <= srv::MaxNumericPrecision; ++P) {
            Max *= 10;
            srv::Int128 V = Max - 1;
            int N = 0;
            while (V > 0) {
                V >>= 8;
                ++N;
            }
            T[static_cast<size_t>(P)] = N + 1;
        }
        // Precision 0 is given precision 1's size, though the clamps below already map anything
        // under 1 to 1.
        T[0] = T[1];
        return T;
    }();
    // Out-of-range precisions are clamped rather than refused, so the result always comes from a
    // filled table entry.
    if (Precision < 1) Precision = 1;
    if (Precision > srv::MaxNumericPrecision) Precision = srv::MaxNumericPrecision;
    return Table[static_cast<size_t>(Precision)];
}

// Byte 0 holds the sign (1 for negative). The magnitude goes big-endian into bytes 1 through
// NumericBytes(precision)-1, with the last byte least significant, and everything after stays
// zero. Example: -300 at precision 3 gives sign 1, byte 1 = 0x01 and byte 2 = 0x2C.
void PackNumeric(const srv::Numeric& N, CS_NUMERIC& Out)
{
    std::memset(&Out, 0, sizeof(Out));
    Out.precision = N.Precision;
    Out.scale = N.Scale;
    srv::Int128 V = N.Unscaled;
    if (V < 0) {
        Out.array[0] = 1;
        V = -V;
    }
    const int Bytes = NumericBytes(N.Precision);
    // Magnitudes that fit in 64 bits take a cheaper loop that stops once the remaining value is
    // zero; wider ones shift the 128-bit value once per byte.
    if (V <= static_cast<srv::Int128>(UINT64_MAX)) {
        // the bytes past the value's are the zeros written above
        uint64_t U = static_cast<uint64_t>(V);
        for (int I = Bytes - 1; I >= 1 && U != 0; --I) {
            Out.array[I] = static_cast<CS_BYTE>(U & 0xff);
            U >>= 8;
        }
        return;
    }
    for (int I = Bytes - 1; I >= 1; --I) {
        Out.array[I] = static_cast<CS_BYTE>(V & 0xff);
        V >>= 8;
    }
}

// Reverses PackNumeric: reads bytes 1 through NumericBytes(precision)-1 as a big-endian unsigned
// magnitude, then applies the sign byte.
srv::ConvError UnpackNumeric(const CS_NUMERIC& In, srv::Numeric& Out)
{
    // The caller builds these bytes: a value wider than its precision would
    // be stored as some other number (its top bits lost in 128 bits) or need
    // more key than the server keeps, so it is refused here.
    if (In.precision < 1 || In.precision > srv::MaxNumericPrecision || In.scale > In.precision || In.array[0] > 1)
        return ConvError::Precision;
    const int Bytes = NumericBytes(In.precision);
    __extension__ typedef unsigned __int128 U128;
    U128 M = 0;
    // Example: precision 2 has NumericBytes 2, so only byte 1 is read. 0x63 gives 99 and is
    // accepted, while 0x64 gives 100 and fails the check below.
    for (int I = 1; I < Bytes; ++I) M = (M << 8) | In.array[I];
    // The check runs on the unsigned 128-bit magnitude before it becomes signed, so a large
    // magnitude is refused as Overflow and is never read as a negative number.
    if (M >= static_cast<U128>(srv::Pow10(In.precision))) return ConvError::Overflow;
    const auto V = static_cast<srv::Int128>(M);
    Out.Precision = In.precision;
    Out.Scale = In.scale;
    Out.Unscaled = In.array[0] ? -V : V;
    return ConvError::None;
}

// Maps Open Client type codes to the server's DataType, one for one. Any code not listed gives
// DataType::Illegal, which Pack turns into Unsupported.
srv::DataType ServerType(CS_INT T)
{
    switch (T) {
    case CS_CHAR_TYPE: return DataType::Char;
    case CS_VARCHAR_TYPE: return DataType::VarChar;
    case CS_LONGCHAR_TYPE: return DataType::LongChar;
    case CS_TEXT_TYPE: return DataType::Text;
    case CS_BINARY_TYPE: return DataType::Binary;
    case CS_VARBINARY_TYPE: return DataType::VarBinary;
    case CS_LONGBINARY_TYPE: return DataType::LongBinary;
    case CS_IMAGE_TYPE: return DataType::Image;
    case CS_TINYINT_TYPE: return DataType::TinyInt;
    case CS_SMALLINT_TYPE: return DataType::SmallInt;
    case CS_INT_TYPE: return DataType::Int;
    case CS_BIGINT_TYPE: return DataType::BigInt;
    case CS_USHORT_TYPE: return DataType::UShort;
    case CS_LONG_TYPE: return DataType::Long;
    case CS_BIT_TYPE: return DataType::Bit;
    case CS_REAL_TYPE: return DataType::Real;
    case CS_FLOAT_TYPE: return DataType::Float;
    case CS_DATETIME_TYPE: return DataType::DateTime;
    case CS_DATETIME4_TYPE: return DataType::DateTime4;
    case CS_DATE_TYPE: return DataType::Date;
    case CS_TIME_TYPE: return DataType::Time;
    case CS_MONEY_TYPE: return DataType::Money;
    case CS_MONEY4_TYPE: return DataType::Money4;
    case CS_NUMERIC_TYPE: return DataType::Numeric;
    case CS_DECIMAL_TYPE: return DataType::Decimal;
    default: return DataType::Illegal;
    }
}

// Returns the byte size of the fixed-size forms, with the numeric forms counted as a whole
// CS_NUMERIC and the varying forms as their full prefixed structure. It returns 0 for character,
// binary, text and image forms without a prefix, and for any unknown code.
CS_INT FixedSize(CS_INT T)
{
    switch (T) {
    case CS_TINYINT_TYPE: case CS_BIT_TYPE: return 1;
    case CS_SMALLINT_TYPE: case CS_USHORT_TYPE: return 2;
    case CS_INT_TYPE: case CS_LONG_TYPE: case CS_REAL_TYPE: case CS_DATETIME4_TYPE: case CS_MONEY4_TYPE:
    case CS_DATE_TYPE: case CS_TIME_TYPE:
        return 4;
    case CS_BIGINT_TYPE: case CS_FLOAT_TYPE: case CS_DATETIME_TYPE: case CS_MONEY_TYPE: return 8;
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: return static_cast<CS_INT>(sizeof(CS_NUMERIC));
    case CS_VARCHAR_TYPE: return static_cast<CS_INT>(sizeof(CS_VARCHAR));
    case CS_VARBINARY_TYPE: return static_cast<CS_INT>(sizeof(CS_VARBINARY));
    default: return 0;
    }
}

bool IsBinaryFormat(CS_INT T)
{
    return T == CS_BINARY_TYPE || T == CS_LONGBINARY_TYPE || T == CS_IMAGE_TYPE || T == CS_VARBINARY_TYPE;
}

// Reads a client buffer of type T into a server Value. Character and binary forms keep their bytes
// as they are. Fixed forms are copied out with memcpy, so Data needs no alignment, and some are
// range-checked before being stored.
srv::ConvError Unpack(CS_INT T, const CS_VOID* Data, CS_INT Length, srv::Value& Out)
{
    const char* P = static_cast<const char*>(Data);
    if (IsCharFormat(T) || IsBinaryFormat(T)) {
        const DataType ST = ServerType(T);
        // The varying forms take their length from the prefix and ignore Length. A prefix outside
        // 0..256 is a Syntax error, matching the room PackBytes writes.
        if (T == CS_VARCHAR_TYPE || T == CS_VARBINARY_TYPE) {
            CS_SMALLINT Len = 0;
            std::memcpy(&Len, P, sizeof(Len));
            if (Len < 0 || Len > 256) return ConvError::Syntax;
            Out.SetBytes(ST, std::string_view(P + sizeof(CS_SMALLINT), static_cast<size_t>(Len)));
            return ConvError::None;
        }
        // CS_NULLTERM asks for the length to be measured with strlen, and a null Data then counts
        // as empty. A null Data with a positive length, or any other negative length, is a Syntax
        // error.
        if (Length == CS_NULLTERM) Length = P ? static_cast<CS_INT>(std::strlen(P)) : 0;
        if (Length < 0 || (Length > 0 && !P)) return ConvError::Syntax;
        Out.SetBytes(ST, std::string_view(P, static_cast<size_t>(Length)));
        return ConvError::None;
    }
    // Every fixed form below reads from Data, so null is refused before the switch.
    if (!P) return ConvError::Syntax;
    switch (T) {
    case CS_TINYINT_TYPE: { CS_TINYINT V; std::memcpy(&V, P, 1); Out.SetInt(DataType::TinyInt, V); break; }
    case CS_BIT_TYPE: { CS_BIT V; std::memcpy(&V, P, 1); Out.SetInt(DataType::Bit, V ? 1 : 0); break; }
    case CS_SMALLINT_TYPE: { CS_SMALLINT V; std::memcpy(&V, P, 2); Out.SetInt(DataType::SmallInt, V); break; }
    case CS_USHORT_TYPE: { CS_USHORT V; std::memcpy(&V, P, 2); Out.SetInt(DataType::UShort, V); break; }
    case CS_INT_TYPE: { CS_INT V; std::memcpy(&V, P, 4); Out.SetInt(DataType::Int, V); break; }
    case CS_LONG_TYPE: { CS_INT V; std::memcpy(&V, P, 4); Out.SetInt(DataType::Long, V); break; }
    case CS_BIGINT_TYPE: { CS_BIGINT V; std::memcpy(&V, P, 8); Out.SetInt(DataType::BigInt, V); break; }
    case CS_REAL_TYPE: { CS_REAL V; std::memcpy(&V, P, 4); Out.SetFloat(DataType::Real, V); break; }
    case CS_FLOAT_TYPE: { CS_FLOAT V; std::memcpy(&V, P, 8); Out.SetFloat(DataType::Float, V); break; }
    case CS_DATETIME_TYPE: {
        CS_DATETIME V;
        std::memcpy(&V, P, sizeof(V));
        // Ticks must lie within one day; the day count is not checked.
        if (V.dttime < 0 || V.dttime >= srv::TicksPerDay) return ConvError::Overflow;
        Out.SetDateTime(srv::DateTime{V.dtdays, V.dttime});
        break;
    }
    case CS_DATETIME4_TYPE: {
        CS_DATETIME4 V;
        std::memcpy(&V, P, sizeof(V));
        // A day has 1440 minutes; the field is unsigned, so no lower bound is needed.
        if (V.minutes >= 1440) return ConvError::Overflow;
        Out.SetSmallDateTime(srv::SmallDateTime{V.days, V.minutes});
        break;
    }
    case CS_DATE_TYPE: {
        CS_INT V;
        std::memcpy(&V, P, 4);
        // Dates and times reuse the DateTime setter and then retag the Value: a date gets 0 ticks
        // and a time gets 0 days.
        Out.SetDateTime(srv::DateTime{V, 0});
        Out.Type = DataType::Date;
        break;
    }
    case CS_TIME_TYPE: {
        CS_INT V;
        std::memcpy(&V, P, 4);
        if (V < 0 || V >= srv::TicksPerDay) return ConvError::Overflow;
        Out.SetDateTime(srv::DateTime{0, V});
        Out.Type = DataType::Time;
        break;
    }
    case CS_MONEY_TYPE: {
        CS_MONEY V;
        std::memcpy(&V, P, sizeof(V));
        // The high half is widened as unsigned before the shift so its sign bit isn't spread. The
        // whole 64 bits are then read back as signed ten-thousandths.
        const int64_t M = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(V.mnyhigh)) << 32) |
                                               V.mnylow);
        Out.SetMoney(DataType::Money, M);
        break;
    }
    case CS_MONEY4_TYPE: { CS_MONEY4 V; std::memcpy(&V, P, 4); Out.SetMoney(DataType::Money4, V.mny4); break; }
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE: {
        CS_NUMERIC V;
        std::memcpy(&V, P, sizeof(V));
        srv::Numeric N;
        // Numeric bytes go through UnpackNumeric's checks, and any error it finds is passed back
        // unchanged.
        const ConvError E = UnpackNumeric(V, N);
        if (E != ConvError::None) return E;
        Out.SetNumeric(T == CS_NUMERIC_TYPE ? DataType::Numeric : DataType::Decimal, N);
        break;
    }
    default:
        return ConvError::Unsupported;
    }
    return ConvError::None;
}

// Marks a null result with indicator -1 and length 0. When there is a buffer it also leaves an
// empty value there: a lone '\0' for null-terminated character formats with room, or a zero length
// prefix for the varying forms. It always returns None.
srv::ConvError PackNull(const CS_DATAFMT& F, CS_VOID* Buffer, CS_INT* OutLen, CS_SMALLINT* Indicator)
{
    const CS_INT T = F.datatype;
    if (Indicator) *Indicator = -1;
    if (OutLen) *OutLen = 0;
    if (Buffer && IsCharFormat(T) && T != CS_VARCHAR_TYPE && (F.format & CS_FMT_NULLTERM) && F.maxlength > 0)
        static_cast<char*>(Buffer)[0] = '\0';
    else if (Buffer && (T == CS_VARCHAR_TYPE || T == CS_VARBINARY_TYPE)) {
        const CS_SMALLINT Zero = 0;
        std::memcpy(Buffer, &Zero, sizeof(Zero));
    }
    return ConvError::None;
}

// Packs arbitrary text as character data under F. The indicator is reset first, so it reads 0
// unless PackBytes reports truncation.
srv::ConvError PackAnyText(std::string_view Text, const CS_DATAFMT& F, CS_VOID* Buffer, CS_INT* OutLen,
                           CS_SMALLINT* Indicator)
{
    if (Indicator) *Indicator = 0;
    if (!Buffer) return ConvError::Unsupported;
    return PackBytes(Text.data(), Text.size(), F, false, Buffer, OutLen, Indicator);
}

// Packs a server Value into a client buffer under F, trying routes in this order: null, character
// targets, binary targets, direct fixed-size copies from a value of the matching kind, and finally
// a conversion through srv::ConvertValue whose result is stored in the target's layout.
srv::ConvError Pack(const srv::Value& V, const CS_DATAFMT& F, CS_VOID* Buffer, CS_INT* OutLen, CS_SMALLINT* Indicator)
{
    if (V.IsNull) return PackNull(F, Buffer, OutLen, Indicator);
    if (Indicator) *Indicator = 0;
    const CS_INT T = F.datatype;
    if (!Buffer) return ConvError::Unsupported;

    // Character targets: the bytes as they are, or the server's text form.
    if (IsCharFormat(T)) {
        // Char values go straight through. Other types are first rendered into the thread's
        // scratch string: binary as hex, everything else by ValueToText with full dates.
        if (srv::IsCharType(V.Type))
            return PackBytes(V.Bytes.data(), V.Bytes.size(), F, false, Buffer, OutLen, Indicator);
        std::string& S = Scratch();
        S.clear();
        if (srv::IsBinaryType(V.Type))
            S = srv::BinaryToHex(V.Bytes);
        else
            srv::ValueToText(V, S, srv::DateStyle::Full);
        return PackBytes(S.data(), S.size(), F, false, Buffer, OutLen, Indicator);
    }
    if (IsBinaryFormat(T)) {
        if (srv::IsByteType(V.Type) && srv::IsBinaryType(V.Type))
            return PackBytes(V.Bytes.data(), V.Bytes.size(), F, true, Buffer, OutLen, Indicator);
        // The converted value lives in this thread's own reusable Value, separate from the one
        // further down, so its buffers are kept between calls instead of reallocated.
        static ThreadScratch<srv::Value> TmpScratch;
        srv::Value& Tmp = TmpScratch.Get();
        const ConvError E = srv::ConvertValue(V, srv::TypeSpec{DataType::VarBinary, 0, 0, 0}, Tmp);
        if (E != ConvError::None) return E;
        return PackBytes(Tmp.Bytes.data(), Tmp.Bytes.size(), F, true, Buffer, OutLen, Indicator);
    }

    // Fixed-length targets: straight from a value of the same kind.
    if (srv::IsIntegerType(V.Type)) {
        // PackInteger's Unsupported means the target isn't an integer form, so the switch below
        // gets its turn; Overflow and None are final.
        const ConvError E = PackInteger(V.Int, T, Buffer, OutLen);
        if (E != ConvError::Unsupported) return E;
    }
    switch (T) {
    case CS_DATETIME_TYPE:
        if (V.Type == DataType::DateTime || V.Type == DataType::Date || V.Type == DataType::Time) {
            // Date and Time values carry full DateTime fields, so they go into a CS_DATETIME as
            // they are.
            Store(Buffer, CS_DATETIME{V.Dt.Days, V.Dt.Ticks}, OutLen);
            return ConvError::None;
        }
        break;
    case CS_DATETIME4_TYPE:
        if (V.Type == DataType::DateTime4) {
            StoreDateTime4(Buffer, V.Sdt, OutLen);
            return ConvError::None;
        }
        break;
    case CS_MONEY_TYPE:
        if (V.Type == DataType::Money || V.Type == DataType::Money4) {
            StoreMoney(Buffer, V.Int, OutLen);
            return ConvError::None;
        }
        break;
    case CS_FLOAT_TYPE:
        if (V.Type == DataType::Float || V.Type == DataType::Real) {
            Store<CS_FLOAT>(Buffer, V.Float, OutLen);
            return ConvError::None;
        }
        break;
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE:
        // The direct numeric copy is taken only when F asks for the value's own precision and
        // scale, either by matching them or by giving CS_SRC_VALUE or 0. Anything else goes
        // through the conversion below.
        if ((V.Type == DataType::Numeric || V.Type == DataType::Decimal) &&
            ((F.precision == V.Num.Precision && F.scale == V.Num.Scale) ||
             F.precision == CS_SRC_VALUE || F.precision == 0)) {
            CS_NUMERIC N;
            PackNumeric(V.Num, N);
            Store(Buffer, N, OutLen);
            return ConvError::None;
        }
        break;
    default:
        break;
    }

    // Anything else goes through the server's conversion first.
    const DataType Target = ServerType(T);
    if (Target == DataType::Illegal) return ConvError::Unsupported;
    srv::TypeSpec Spec{Target, 0, 18, 0};
    if (T == CS_NUMERIC_TYPE || T == CS_DECIMAL_TYPE) {
        // Precision CS_SRC_VALUE (or none given): the source's own.
        if (F.precision == CS_SRC_VALUE || F.precision == 0) {
            if (V.Type == DataType::Numeric || V.Type == DataType::Decimal) {
                Spec.Precision = V.Num.Precision;
                Spec.Scale = V.Num.Scale;
            } else if (srv::IsCharType(V.Type)) {
                // From text: as many digits as the text has.
                int Whole = 0, Frac = 0;
                // For text, the digits on each side of the point are counted. Example: "-12.345"
                // has 2 whole and 3 fractional digits, giving precision 5 and scale 3; text with
                // no digits gets precision 1 and scale 0.
                bool Point = false;
                for (char C : V.Bytes) {
                    if (C == '.') Point = true;
                    else if (C >= '0' && C <= '9') (Point ? Frac : Whole)++;
                }
                Spec.Scale = Frac;
                Spec.Precision = Whole + Frac < 1 ? 1 : Whole + Frac;
                if (Spec.Precision > srv::MaxNumericPrecision) Spec.Precision = srv::MaxNumericPrecision;
                if (Spec.Scale > Spec.Precision) Spec.Scale = Spec.Precision;
            } else {
                // Sources that are neither numeric nor text get the largest precision with scale
                // 0.
                Spec.Precision = srv::MaxNumericPrecision;
                Spec.Scale = 0;
            }
        } else {
            Spec.Precision = F.precision;
            // An explicit precision with scale CS_SRC_VALUE means scale 0.
            Spec.Scale = F.scale == CS_SRC_VALUE ? 0 : F.scale;
        }
        // Precision and scale, whether asked for or derived, are checked here, before any
        // conversion is attempted.
        if (Spec.Precision < 1 || Spec.Precision > srv::MaxNumericPrecision || Spec.Scale < 0 ||
            Spec.Scale > Spec.Precision)
            return ConvError::Precision;
    }
    static ThreadScratch<srv::Value> TmpScratch;
    srv::Value& Tmp = TmpScratch.Get();
    const ConvError E = srv::ConvertValue(V, Spec, Tmp);
    if (E != ConvError::None) return E;
    // A conversion can yield null. That is reported with PackNull's indicator and length, but
    // nothing is written to the buffer.
    if (Tmp.IsNull) {
        if (Indicator) *Indicator = -1;
        if (OutLen) *OutLen = 0;
        return ConvError::None;
    }
    // Integer results go through PackInteger, so a converted value can still overflow the target's
    // width.
    if (srv::IsIntegerType(Tmp.Type)) return PackInteger(Tmp.Int, T, Buffer, OutLen);
    switch (T) {
    // Real narrows the double to CS_REAL.
    case CS_REAL_TYPE: Store<CS_REAL>(Buffer, static_cast<CS_REAL>(Tmp.Float), OutLen); return ConvError::None;
    case CS_FLOAT_TYPE: Store<CS_FLOAT>(Buffer, Tmp.Float, OutLen); return ConvError::None;
    case CS_DATETIME_TYPE: Store(Buffer, CS_DATETIME{Tmp.Dt.Days, Tmp.Dt.Ticks}, OutLen); return ConvError::None;
    case CS_DATE_TYPE: Store<CS_INT>(Buffer, Tmp.Dt.Days, OutLen); return ConvError::None;
    case CS_TIME_TYPE: Store<CS_INT>(Buffer, Tmp.Dt.Ticks, OutLen); return ConvError::None;
    case CS_DATETIME4_TYPE:
        StoreDateTime4(Buffer, Tmp.Sdt, OutLen);
        return ConvError::None;
    case CS_MONEY_TYPE: StoreMoney(Buffer, Tmp.Int, OutLen); return ConvError::None;
    case CS_MONEY4_TYPE:
        // Money4 holds ten-thousandths in one 32-bit field, so values outside that range fail here
        // rather than wrapping.
        if (Tmp.Int < INT32_MIN || Tmp.Int > INT32_MAX) return ConvError::Overflow;
        Store(Buffer, CS_MONEY4{static_cast<CS_INT>(Tmp.Int)}, OutLen);
        return ConvError::None;
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE: {
        CS_NUMERIC N;
        PackNumeric(Tmp.Num, N);
        Store(Buffer, N, OutLen);
        return ConvError::None;
    }
    default:
        return ConvError::Unsupported;
    }
}

// Chooses which direct route PackFieldSlowly takes for every row of a column, from the column's
// server type C and the target format; FetchGeneral marks the pairs it does not handle. The routes
// are: same-kind text or binary, any integer into an integer form, and datetime, money, float or
// numeric into their matching full-size forms.
FetchWay FetchWayOf(srv::DataType C, const CS_DATAFMT& F)
{
    const CS_INT T = F.datatype;
    if (IsCharFormat(T)) return srv::IsCharType(C) ? FetchText : FetchGeneral;
    if (IsBinaryFormat(T)) return srv::IsBinaryType(C) ? FetchBinary : FetchGeneral;
    if (srv::IsIntegerType(C)) {
        switch (T) {
        case CS_TINYINT_TYPE:
        case CS_BIT_TYPE:
        case CS_SMALLINT_TYPE:
        case CS_USHORT_TYPE:
        case CS_INT_TYPE:
        case CS_LONG_TYPE:
        case CS_BIGINT_TYPE: return FetchInteger;
        default: return FetchGeneral;
        }
    }
    switch (T) {
    case CS_DATETIME_TYPE:
        return C == DataType::DateTime || C == DataType::Date || C == DataType::Time ? FetchDateTime : FetchGeneral;
    case CS_DATETIME4_TYPE: return C == DataType::DateTime4 ? FetchDateTime4 : FetchGeneral;
    case CS_MONEY_TYPE: return C == DataType::Money || C == DataType::Money4 ? FetchMoney : FetchGeneral;
    case CS_FLOAT_TYPE: return C == DataType::Float || C == DataType::Real ? FetchFloat : FetchGeneral;
    case CS_NUMERIC_TYPE:
    case CS_DECIMAL_TYPE: return C == DataType::Numeric || C == DataType::Decimal ? FetchNumeric : FetchGeneral;
    default: return FetchGeneral;
    }
}

// Packs one row field by the route FetchWayOf chose. It returns false, having written nothing and
// left E at None, when the field's Kind doesn't fit the route or, for numerics, when F asks for
// another precision or scale. True means the outcome, including any truncation or overflow, is in
// E.
bool PackFieldSlowly(const srv::RowField& V, unsigned char Way, const CS_DATAFMT& F, CS_VOID* Buffer, CS_INT* OutLen,
                     CS_SMALLINT* Indicator, ConvError& E)
{
    using K = srv::RowField;
    E = ConvError::None;
    switch (Way) {
    case FetchInteger:
        // On the integer route, E may come back as Overflow when the value doesn't fit the target
        // width.
        if (V.Kind != K::Integer) return false;
        if (Indicator) *Indicator = 0;
        E = PackInteger(V.Int, F.datatype, Buffer, OutLen);
        return true;
    case FetchText:
    case FetchBinary: {
        if (V.Kind != K::ByteData) return false;
        if (Indicator) *Indicator = 0;
        const bool Binary = Way == FetchBinary;
        // A Pad of 0 packs the bytes as they are, without copying them.
        if (V.Pad == 0) {
            E = PackBytes(V.Bytes.data(), V.Bytes.size(), F, Binary, Buffer, OutLen, Indicator);
            return true;
        }
        // a char or binary value shorter than its column, padded as the Value is
        std::string& S = Scratch();
        S.assign(V.Bytes.data(), V.Bytes.size());
        // Example: "ab" with Pad 3 is packed as "ab" followed by three spaces; binary values get
        // zero bytes instead.
        S.append(V.Pad, Binary ? '\0' : ' ');
        E = PackBytes(S.data(), S.size(), F, Binary, Buffer, OutLen, Indicator);
        return true;
    }
    case FetchDateTime:
        if (V.Kind != K::DateTime) return false;
        if (Indicator) *Indicator = 0;
        Store(Buffer, CS_DATETIME{V.Dt.Days, V.Dt.Ticks}, OutLen);
        return true;
    case FetchDateTime4:
        if (V.Kind != K::SmallDateTime) return false;
        if (Indicator) *Indicator = 0;
        StoreDateTime4(Buffer, V.Sdt, OutLen);
        return true;
    case FetchMoney:
        // Money rows arrive as Integer fields holding the count of ten-thousandths that StoreMoney
        // splits into halves.
        if (V.Kind != K::Integer) return false;
        if (Indicator) *Indicator = 0;
        StoreMoney(Buffer, V.Int, OutLen);
        return true;
    case FetchFloat:
        if (V.Kind != K::FloatingPoint) return false;
        if (Indicator) *Indicator = 0;
        Store<CS_FLOAT>(Buffer, V.Float, OutLen);
        return true;
    case FetchNumeric: {
        if (V.Kind != K::Numeric) return false;
        // the value's own precision and scale, or those asked for when they are its own
        if (!((F.precision == V.Num.Precision && F.scale == V.Num.Scale) || F.precision == CS_SRC_VALUE ||
              F.precision == 0))
            return false;
        if (Indicator) *Indicator = 0;
        CS_NUMERIC N;
        PackNumeric(V.Num, N);
        Store(Buffer, N, OutLen);
        return true;
    }
    default:
        return false;
    }
}

// Describes column types to the client. VarChar and VarBinary are reported as CHAR and BINARY,
// Illegal as CS_ILLEGAL_TYPE, and every other DataType's numeric value is passed through as the
// type code.
CS_INT DescribeType(srv::DataType T)
{
    switch (T) {
    case DataType::VarChar: return CS_CHAR_TYPE;
    case DataType::VarBinary: return CS_BINARY_TYPE;
    case DataType::Illegal: return CS_ILLEGAL_TYPE;
    default: return static_cast<CS_INT>(T);
    }
}

void DescribeColumn(const srv::Column& C, CS_DATAFMT& Out)
{
    // The format is zeroed first, so fields not set here read as 0.
    std::memset(&Out, 0, sizeof(Out));
    // The name is cut to CS_MAX_NAME - 1 bytes so the terminator always fits; namelen excludes it.
    const size_t N = C.Name.size() < CS_MAX_NAME - 1 ? C.Name.size() : CS_MAX_NAME - 1;
    std::memcpy(Out.name, C.Name.data(), N);
    Out.name[N] = '\0';
    Out.namelen = static_cast<CS_INT>(N);
    Out.datatype = DescribeType(C.Type);
    Out.format = CS_FMT_UNUSED;
    // A column without a positive MaxLength takes srv::FixedLength of its type.
    Out.maxlength = C.MaxLength > 0 ? C.MaxLength : srv::FixedLength(C.Type);
    if (srv::IsNumericType(C.Type)) {
        Out.precision = C.Precision;
        Out.scale = C.Scale;
        // Numeric columns report the size of the CS_NUMERIC structure, whatever their MaxLength.
        Out.maxlength = static_cast<CS_INT>(sizeof(CS_NUMERIC));
    }
    Out.status = 0;
    if (C.Nullable) Out.status |= CS_CANBENULL;
    if (C.Identity) Out.status |= CS_IDENTITY;
    if (C.Key) Out.status |= CS_KEY;
    if (C.Updatable) Out.status |= CS_UPDATABLE;
    Out.count = 1;
    Out.usertype = C.UserType;
    Out.locale = nullptr;
}

} // namespace oc
