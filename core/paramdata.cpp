// core/paramdata.cpp — parameters in Open Client form.
#include "core/paramdata.h"

#include <cstring>

#include "core/rowdata.h"
#include "core/sqlutils.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

template <class T>
void Put(TCSParamData& P, const T& Value, CS_INT Length) {
    // The buffer is Length bytes or sizeof(T), whichever is larger, zero-filled, with the value's
    // bytes copied to its start; P.Length keeps the caller's Length, not the buffer size.
    P.Data.assign(static_cast<std::size_t>(Length) > sizeof(T) ? static_cast<std::size_t>(Length) : sizeof(T), 0);
    std::memcpy(P.Data.data(), &Value, sizeof(T));
    P.Length = Length;
}

bool IsDateTimeType(db::TFieldType Type) {
    return Type == db::ftDateTime || Type == db::ftDate || Type == db::ftTime;
}

} // namespace

TCSParamData EncodeParam(db::TParam& P, CS_CONTEXT* Context, const TCSParamRule& Rule) {
    TCSParamData D;
    D.Fmt.status = Rule.Status;
    if (!Rule.Name.empty()) {
        // Names longer than the format's name buffer are cut so one NUL byte always remains, and
        // namelen counts the bytes actually kept.
        std::strncpy(D.Fmt.name, Rule.Name.c_str(), sizeof(D.Fmt.name) - 1);
        D.Fmt.namelen = static_cast<CS_INT>(strnlen(D.Fmt.name, sizeof(D.Fmt.name)));
    }
    const bool Output = Rule.Output;
    // With Output and OutputAsNull, every type but date-time goes as null, and date-time goes as a
    // value (the current time); in all other cases the caller's Rule.Null decides.
    const bool Null = Output && Rule.OutputAsNull ? !IsDateTimeType(P.DataType()) : Rule.Null;
    // The numbers of a null or output parameter are zero.
    const bool Zero = Null || Output;
    // Sets type, length and null flag for the fixed-size types; callers already pass zero as Value
    // when Zero holds, so a null or output number still carries a defined buffer.
    auto Fixed = [&](CS_INT Type, CS_INT Length, auto Value) {
        D.Fmt.datatype = Type;
        D.Fmt.maxlength = Length;
        D.Null = Null;
        Put(D, Value, Length);
    };
    switch (P.DataType()) {
    case db::ftString:
    case db::ftFixedChar:
    case db::ftWideString:
        // An output text ignores Null and the value: the parameter is cleared and a null varchar
        // of 255 is sent, with 256 bytes so a NUL fits after the longest answer.
        if (Output) {
            P.Clear();
            D.Fmt.datatype = CS_VARCHAR_TYPE;
            D.Fmt.maxlength = 255;
            D.Data.assign(256, 0);
            D.Length = 255;
            D.Null = true;
        } else {
            std::string S = P.IsNull() ? std::string() : P.AsString();
            // An empty text goes as one blank: a NUL byte would be stored.
            if (S.empty() && Rule.BlankForEmpty) S.push_back(' ');
            D.Fmt.datatype = CS_CHAR_TYPE;
            D.Data.assign(S.begin(), S.end());
            D.Data.push_back(0);
            // The trailing NUL is in Data but not counted: "abc" gives 4 bytes and Length 3; an
            // empty text (BlankForEmpty off) gives Length 1, covering only the NUL.
            D.Length = S.empty() ? 1 : static_cast<CS_INT>(S.size());
            D.Fmt.maxlength = D.Length;
            // The null flag here follows the parameter itself, not Rule.Null.
            D.Null = P.IsNull();
        }
        break;
    case db::ftSmallint:
        Fixed(CS_SMALLINT_TYPE, 2, static_cast<CS_SMALLINT>(Zero ? 0 : P.AsInteger()));
        break;
    case db::ftInteger:
    case db::ftWord:
    case db::ftAutoInc:
        Fixed(CS_INT_TYPE, 4, static_cast<CS_INT>(Zero ? 0 : P.AsInteger()));
        break;
    case db::ftBoolean:
        Fixed(CS_BIT_TYPE, 2, static_cast<rtl::SmallInt>(!Zero && P.AsBoolean() ? 1 : 0));
        break;
    case db::ftFloat:
    case db::ftCurrency:
        Fixed(CS_FLOAT_TYPE, 8, static_cast<CS_FLOAT>(Zero ? 0 : P.AsFloat()));
        break;
    case db::ftBCD: {
        D.Fmt.datatype = CS_NUMERIC_TYPE;
        D.Fmt.maxlength = sizeof(CS_NUMERIC);
        CS_NUMERIC Num{};
        // A null or output BCD goes as numeric(38,10); only the non-null output one carries the
        // value 0.
        if (Null || Output) {
            D.Null = Null;
            D.Fmt.precision = 38;
            D.Fmt.scale = 10;
            if (!Null) StrToCSNumeric(Context, "0", 38, Num, 10);
        } else {
            // An input-output value is converted at 38,10 so the server's answer has room; a plain
            // input takes the precision and scale of its own text.
            if (P.ParamType() == db::ptInputOutput) StrToCSNumeric(Context, P.AsString(), 38, Num, 10);
            else StrToCSNumericSrc(Context, P.AsString(), Num);
            D.Fmt.precision = Num.precision;
            D.Fmt.scale = Num.scale;
        }
        Put(D, Num, sizeof(CS_NUMERIC));
        break;
    }
    case db::ftDateTime:
    case db::ftDate:
    case db::ftTime: {
        D.Fmt.datatype = CS_DATETIME_TYPE;
        D.Fmt.maxlength = sizeof(CS_DATETIME);
        CS_DATETIME Value{};
        D.Null = Null;
        // A non-null output date-time sends the current time in place of its value.
        if (!Null) Value = DateTimeToCSDateTime(Output ? rtl::Now() : P.AsDateTime());
        Put(D, Value, sizeof(CS_DATETIME));
        break;
    }
    case db::ftMemo:
    case db::ftFmtMemo:
    case db::ftBlob:
    case db::ftGraphic:
        if (!Rule.Blobs) rtl::DatabaseError("Datatype of parameter \"" + P.Name() + "\" not supported!");
        [[fallthrough]];
    case db::ftBytes: {
        const db::TFieldType T = P.DataType();
        D.Fmt.datatype = T == db::ftBytes                        ? CS_BINARY_TYPE
                         : T == db::ftMemo || T == db::ftFmtMemo ? CS_TEXT_TYPE
                                                                 : CS_IMAGE_TYPE;
        const std::string Bytes = Null || Output ? std::string() : P.AsBlob();
        D.Data.assign(Bytes.begin(), Bytes.end());
        // An empty value still leaves one byte so Data has storage, while Length and maxlength
        // stay 0.
        if (D.Data.empty()) D.Data.push_back(0);
        D.Length = static_cast<CS_INT>(Bytes.size());
        D.Fmt.maxlength = D.Length;
        D.Null = Null || Output;
        break;
    }
    case db::ftUnknown:
        rtl::DatabaseError("Parameter \"" + P.Name() + "\" has an Unknown data type");
    default:
        rtl::DatabaseError("Datatype of parameter \"" + P.Name() + "\" not supported!");
    }
    return D;
}

CS_RETCODE SendParam(CS_COMMAND* Command, TCSParamData& Value) {
    // A null value goes with no data pointer, CS_UNUSED as length and indicator -1; otherwise
    // Data, Length and indicator 0.
    return ct_param(Command, &Value.Fmt, Value.Null ? nullptr : Value.Data.data(),
                    Value.Null ? CS_UNUSED : Value.Length, static_cast<CS_SMALLINT>(Value.Null ? -1 : 0));
}

} // namespace tarnix
