// openclient/values.h — moving values between Open Client buffers (CS_INT,
// CS_DATETIME, CS_NUMERIC, character text, ...) and the server's typed
// values. The conversions themselves are the server's (server/convert.h);
// this layer only packs and unpacks the Open Client forms.
#pragma once
#include <cstdint>
#include <cstring>
#include "openclient/cspublic.h"
#include "server/convert.h"
#include "server/session.h"
#include "server/value.h"

namespace oc {

// Bytes of CS_NUMERIC.array used by a precision (sign byte included).
int NumericBytes(int Precision);
void PackNumeric(const srv::Numeric& N, CS_NUMERIC& Out);
// Fails with Precision for a precision, scale or sign byte out of range and
// with Overflow for a magnitude of more digits than the precision.
srv::ConvError UnpackNumeric(const CS_NUMERIC& In, srv::Numeric& Out);

// The server type that a CS datatype stands for (Illegal when none).
srv::DataType ServerType(CS_INT DataType);
// Fixed length of a CS datatype's buffer (0 for character and binary types).
CS_INT FixedSize(CS_INT DataType);
inline bool IsCharFormat(CS_INT DataType)   // char, longchar, text, varchar
{
    return DataType == CS_CHAR_TYPE || DataType == CS_LONGCHAR_TYPE || DataType == CS_TEXT_TYPE ||
           DataType == CS_VARCHAR_TYPE;
}
bool IsBinaryFormat(CS_INT DataType);   // binary, longbinary, image, varbinary

// Reads the value in Data (of Format's datatype; Length for character and
// binary data, CS_NULLTERM allowed for character data). Fails with a
// conversion error for a malformed buffer (a bad numeric, a bad length).
srv::ConvError Unpack(CS_INT DataType, const CS_VOID* Data, CS_INT Length, srv::Value& Out);

// Writes V into Buffer as Format says (datatype, maxlength, format bits,
// precision and scale for numerics). OutLen: bytes written (a
// null-terminated text counts its terminator). Indicator: 0, -1 for NULL,
// or the full length when the value was truncated (then Truncated is
// returned and the buffer holds what fits).
srv::ConvError Pack(const srv::Value& V, const CS_DATAFMT& Format, CS_VOID* Buffer, CS_INT* OutLen,
                    CS_SMALLINT* Indicator);

// What Pack writes for a NULL value, and for a character or binary value
// of Text's bytes into a character Format (Format's datatype one of the
// character formats): the two paths of a character bind, for text that is
// not held in a value.
srv::ConvError PackNull(const CS_DATAFMT& Format, CS_VOID* Buffer, CS_INT* OutLen, CS_SMALLINT* Indicator);
srv::ConvError PackAnyText(std::string_view Text, const CS_DATAFMT& Format, CS_VOID* Buffer, CS_INT* OutLen,
                           CS_SMALLINT* Indicator);
// N bytes from From to To (not overlapping). Up to 64 bytes are moved as
// words, or pairs of words, that may overlap one another: cheaper than the
// call for the short texts most values are.
inline void CopyBytes(void* To, const void* From, size_t N)
{
    char* D = static_cast<char*>(To);
    const char* S = static_cast<const char*>(From);
    auto Move = [](char* Dest, const char* Src, auto Word) {
        std::memcpy(&Word, Src, sizeof(Word));
        std::memcpy(Dest, &Word, sizeof(Word));
    };
    struct Words {
        uint64_t W[2];
    };
    if (N > 64) {
        std::memcpy(D, S, N);
    } else if (N > 32) {
        Move(D, S, Words{});
        Move(D + 16, S + 16, Words{});
        Move(D + N - 32, S + N - 32, Words{});
        Move(D + N - 16, S + N - 16, Words{});
    } else if (N > 16) {
        Move(D, S, Words{});
        Move(D + N - 16, S + N - 16, Words{});
    } else if (N >= 8) {
        Move(D, S, uint64_t{});
        Move(D + N - 8, S + N - 8, uint64_t{});
    } else if (N >= 4) {
        Move(D, S, uint32_t{});
        Move(D + N - 4, S + N - 4, uint32_t{});
    } else if (N >= 2) {
        Move(D, S, uint16_t{});
        Move(D + N - 2, S + N - 2, uint16_t{});
    } else if (N == 1) {
        *D = *S;
    }
}

// (Inline: a copy Out packs every value of its character binds here, and
// most are CS_CHAR text that fits, null-terminated or not.)
inline srv::ConvError PackText(std::string_view Text, const CS_DATAFMT& Format, CS_VOID* Buffer, CS_INT* OutLen,
                               CS_SMALLINT* Indicator)
{
    if (Format.datatype == CS_CHAR_TYPE && !(Format.format & (CS_FMT_PADBLANK | CS_FMT_PADNULL)) && Buffer &&
        Format.maxlength > 0) {
        const size_t Term = (Format.format & CS_FMT_NULLTERM) ? 1 : 0;
        if (Text.size() + Term <= static_cast<size_t>(Format.maxlength)) {
            CopyBytes(Buffer, Text.data(), Text.size());
            if (Term) static_cast<char*>(Buffer)[Text.size()] = '\0';
            if (OutLen) *OutLen = static_cast<CS_INT>(Text.size() + Term);
            if (Indicator) *Indicator = 0;
            return srv::ConvError::None;
        }
    }
    return PackAnyText(Text, Format, Buffer, OutLen, Indicator);
}

// How ct_fetch packs a bound column whose value it reads straight from the
// storage (srv::RowField), worked out at ct_bind from the column's type and
// the bind's format. FetchGeneral: through the Value and Pack, as any other.
enum FetchWay : unsigned char {
    FetchGeneral,
    FetchInteger,     // an integer column into an integer type
    FetchText,        // a character column into a character format
    FetchBinary,      // a binary column into a binary format
    FetchDateTime,    // datetime, date or time into CS_DATETIME
    FetchDateTime4,   // smalldatetime into CS_DATETIME4
    FetchMoney,       // money or smallmoney into CS_MONEY
    FetchFloat,       // float or real into CS_FLOAT
    FetchNumeric,     // numeric or decimal into CS_NUMERIC or CS_DECIMAL
};
FetchWay FetchWayOf(srv::DataType Column, const CS_DATAFMT& Format);
// Writes the value of Field (not NULL) into Buffer by Way as Pack writes
// the Value that holds it (E its answer); false, with nothing written, when
// Field is not one Way takes (Pack must take the Value then). Inline for the
// common cases (an int, text, a datetime, a numeric), else PackFieldSlowly.
bool PackFieldSlowly(const srv::RowField& Field, unsigned char Way, const CS_DATAFMT& Format, CS_VOID* Buffer,
                     CS_INT* OutLen, CS_SMALLINT* Indicator, srv::ConvError& E);
inline bool PackField(const srv::RowField& Field, unsigned char Way, const CS_DATAFMT& Format, CS_VOID* Buffer,
                      CS_INT* OutLen, CS_SMALLINT* Indicator, srv::ConvError& E)
{
    using K = srv::RowField;
    switch (Way) {
    case FetchInteger:
        if (Field.Kind != K::Integer || Format.datatype != CS_INT_TYPE || Field.Int < INT32_MIN || Field.Int > INT32_MAX)
            break;
        if (Indicator) *Indicator = 0;
        {
            const CS_INT V = static_cast<CS_INT>(Field.Int);
            std::memcpy(Buffer, &V, sizeof V);
        }
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        E = srv::ConvError::None;
        return true;
    case FetchText:
        if (Field.Kind != K::ByteData || Field.Pad != 0) break;
        E = PackText(Field.Bytes, Format, Buffer, OutLen, Indicator);
        return true;
    case FetchDateTime:
        if (Field.Kind != K::DateTime) break;
        if (Indicator) *Indicator = 0;
        {
            const CS_DATETIME V{Field.Dt.Days, Field.Dt.Ticks};
            std::memcpy(Buffer, &V, sizeof V);
        }
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_DATETIME));
        E = srv::ConvError::None;
        return true;
    case FetchNumeric:
        // the value's own precision and scale, or those asked for when they are its own
        if (Field.Kind != K::Numeric ||
            !((Format.precision == Field.Num.Precision && Format.scale == Field.Num.Scale) ||
              Format.precision == CS_SRC_VALUE || Format.precision == 0))
            break;
        if (Indicator) *Indicator = 0;
        PackNumeric(Field.Num, *static_cast<CS_NUMERIC*>(Buffer));
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_NUMERIC));
        E = srv::ConvError::None;
        return true;
    default:
        break;
    }
    return PackFieldSlowly(Field, Way, Format, Buffer, OutLen, Indicator, E);
}

// Pack for a column bound in Way: the common values of its way packed here,
// as Pack packs them; any other (NULL, a value of another type than the
// way's, a bind it does not take) by Pack.
inline srv::ConvError PackValue(const srv::Value& V, unsigned char Way, const CS_DATAFMT& Format, CS_VOID* Buffer,
                                CS_INT* OutLen, CS_SMALLINT* Indicator)
{
    using srv::DataType;
    if (!V.IsNull && Buffer) {
        switch (Way) {
        case FetchInteger:
            if (Format.datatype != CS_INT_TYPE || !srv::IsIntegerType(V.Type) || V.Int < INT32_MIN || V.Int > INT32_MAX)
                break;
            if (Indicator) *Indicator = 0;
            {
                const CS_INT I = static_cast<CS_INT>(V.Int);
                std::memcpy(Buffer, &I, sizeof I);
            }
            if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
            return srv::ConvError::None;
        case FetchText:
            if (!srv::IsCharType(V.Type)) break;
            return PackText(V.Bytes, Format, Buffer, OutLen, Indicator);
        case FetchDateTime:
            if (V.Type != DataType::DateTime && V.Type != DataType::Date && V.Type != DataType::Time) break;
            if (Indicator) *Indicator = 0;
            {
                const CS_DATETIME D{V.Dt.Days, V.Dt.Ticks};
                std::memcpy(Buffer, &D, sizeof D);
            }
            if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_DATETIME));
            return srv::ConvError::None;
        case FetchMoney:
            if (V.Type != DataType::Money && V.Type != DataType::Money4) break;
            if (Indicator) *Indicator = 0;
            {
                // two 32-bit halves, the high one signed
                const uint64_t U = static_cast<uint64_t>(V.Int);
                const CS_MONEY M{static_cast<CS_INT>(static_cast<uint32_t>(U >> 32)), static_cast<CS_UINT>(U)};
                std::memcpy(Buffer, &M, sizeof M);
            }
            if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_MONEY));
            return srv::ConvError::None;
        case FetchFloat:
            if (V.Type != DataType::Float && V.Type != DataType::Real) break;
            if (Indicator) *Indicator = 0;
            std::memcpy(Buffer, &V.Float, sizeof(CS_FLOAT));
            if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_FLOAT));
            return srv::ConvError::None;
        default:
            break;
        }
    }
    return Pack(V, Format, Buffer, OutLen, Indicator);
}

// The CS datatype a client sees for a server column (varchar as CS_CHAR,
// varbinary as CS_BINARY, as Client-Library describes them).
CS_INT DescribeType(srv::DataType T);
void DescribeColumn(const srv::Column& C, CS_DATAFMT& Out);

} // namespace oc
