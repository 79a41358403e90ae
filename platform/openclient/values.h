// openclient/values.h — moving values between Open Client buffers (CS_INT,
// CS_DATETIME, CS_NUMERIC, character text, ...) and the server's typed
// values. The conversions themselves are the server's (server/convert.h);
// this layer only packs and unpacks the Open Client forms.
#pragma once
#include <cstring>
#include "openclient/cspublic.h"
#include "server/convert.h"
#include "server/value.h"

namespace oc {

// Bytes of CS_NUMERIC.array used by a precision (sign byte included).
int NumericBytes(int Precision);
void PackNumeric(const srv::Numeric& N, CS_NUMERIC& Out);
bool UnpackNumeric(const CS_NUMERIC& In, srv::Numeric& Out);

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
// (Inline: a copy Out packs every value of its character binds here, and
// most are CS_CHAR text that fits, null-terminated or not.)
inline srv::ConvError PackText(std::string_view Text, const CS_DATAFMT& Format, CS_VOID* Buffer, CS_INT* OutLen,
                               CS_SMALLINT* Indicator)
{
    if (Format.datatype == CS_CHAR_TYPE && !(Format.format & (CS_FMT_PADBLANK | CS_FMT_PADNULL)) && Buffer &&
        Format.maxlength > 0) {
        const size_t Term = (Format.format & CS_FMT_NULLTERM) ? 1 : 0;
        if (Text.size() + Term <= static_cast<size_t>(Format.maxlength)) {
            std::memcpy(Buffer, Text.data(), Text.size());
            if (Term) static_cast<char*>(Buffer)[Text.size()] = '\0';
            if (OutLen) *OutLen = static_cast<CS_INT>(Text.size() + Term);
            if (Indicator) *Indicator = 0;
            return srv::ConvError::None;
        }
    }
    return PackAnyText(Text, Format, Buffer, OutLen, Indicator);
}

// The CS datatype a client sees for a server column (varchar as CS_CHAR,
// varbinary as CS_BINARY, as Client-Library describes them).
CS_INT DescribeType(srv::DataType T);
void DescribeColumn(const srv::Column& C, CS_DATAFMT& Out);

} // namespace oc
