// server/value.cpp — type names and sizes of the value model.
#include "server/value.h"

namespace srv {

// Maps each type code to the name the server spells; Illegal and any code not in the enum fall out
// of the switch to "illegal".
const char* TypeName(DataType Type) {
    switch (Type) {
    case DataType::Char: return "char";
    case DataType::Binary: return "binary";
    case DataType::LongChar: return "longchar";
    case DataType::LongBinary: return "longbinary";
    case DataType::Text: return "text";
    case DataType::Image: return "image";
    case DataType::TinyInt: return "tinyint";
    case DataType::SmallInt: return "smallint";
    case DataType::Int: return "int";
    case DataType::Real: return "real";
    case DataType::Float: return "float";
    case DataType::Bit: return "bit";
    case DataType::DateTime: return "datetime";
    case DataType::DateTime4: return "smalldatetime";
    case DataType::Money: return "money";
    case DataType::Money4: return "smallmoney";
    case DataType::Numeric: return "numeric";
    case DataType::Decimal: return "decimal";
    case DataType::VarChar: return "varchar";
    case DataType::VarBinary: return "varbinary";
    case DataType::Long: return "long";
    case DataType::Sensitivity: return "sensitivity";
    case DataType::Boundary: return "boundary";
    case DataType::Void: return "void";
    case DataType::UShort: return "ushort";
    case DataType::UniChar: return "unichar";
    case DataType::Date: return "date";
    case DataType::Time: return "time";
    case DataType::BigInt: return "bigint";
    // Illegal breaks rather than returning, so it shares the fallback below with out-of-range
    // codes cast to DataType.
    case DataType::Illegal: break;
    }
    return "illegal";
}

bool IsNumericType(DataType T) { return T == DataType::Numeric || T == DataType::Decimal; }

bool IsDateType(DataType T) {
    return T == DataType::DateTime || T == DataType::DateTime4 || T == DataType::Date || T == DataType::Time;
}

bool IsIntegerType(DataType T) {
    return T == DataType::TinyInt || T == DataType::SmallInt || T == DataType::Int || T == DataType::BigInt ||
           T == DataType::Bit || T == DataType::UShort || T == DataType::Long;
}

// Byte types, Void and Illegal hit the default and yield 0.
int32_t FixedLength(DataType T) {
    switch (T) {
    case DataType::TinyInt: case DataType::Bit: return 1;
    case DataType::SmallInt: case DataType::UShort: return 2;
    case DataType::Int: case DataType::Long: case DataType::Real: case DataType::DateTime4:
    case DataType::Money4: case DataType::Date: case DataType::Time: return 4;
    case DataType::BigInt: case DataType::Float: case DataType::DateTime: case DataType::Money: return 8;
    // Numeric and decimal report the full 35-byte storage size; Value::Length gives the shorter
    // size of an actual value.
    case DataType::Numeric: case DataType::Decimal: return 35;
    default: return 0;
    }
}

// NULL counts as 0 bytes whatever the type; byte types count their stored bytes.
int32_t Value::Length() const {
    if (IsNull) return 0;
    if (IsByteType(Type)) return static_cast<int32_t>(Bytes.size());
    if (IsNumericType(Type)) {
        // bytes of the packed form: sign byte plus the magnitude's bytes
        Int128 m = Num.Unscaled < 0 ? -Num.Unscaled : Num.Unscaled;
        // Starts at 1 for the sign byte and adds one per shifted-out byte of magnitude; e.g.
        // Unscaled -12345 has magnitude 0x3039, which shifts out in two steps, so n is 3.
        int32_t n = 1;
        while (m > 0) { m >>= 8; ++n; }
        // Zero has no magnitude bytes and would give 1, so the result never drops below 2.
        return n < 2 ? 2 : n;
    }
    // Integer, float, money and date values use their type's fixed size, e.g. smallint 2, datetime
    // 8.
    return FixedLength(Type);
}

} // namespace srv
