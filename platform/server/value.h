// server/value.h — the embedded server's value model: type codes, column
// descriptions and typed values as they travel between server and client.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace srv {

// 128-bit integer for exact numeric values up to precision 38.
__extension__ typedef __int128 Int128;

// Type codes. The numbers are the Open Client datatype numbers, so the client
// layer can hand them through unchanged.
enum class DataType : int32_t {
    Char = 0,
    Binary = 1,
    LongChar = 2,
    LongBinary = 3,
    Text = 4,
    Image = 5,
    TinyInt = 6,
    SmallInt = 7,
    Int = 8,
    Real = 9,
    Float = 10,
    Bit = 11,
    DateTime = 12,
    DateTime4 = 13,
    Money = 14,
    Money4 = 15,
    Numeric = 16,
    Decimal = 17,
    VarChar = 18,
    VarBinary = 19,
    Long = 20,
    Sensitivity = 21,
    Boundary = 22,
    Void = 23,
    UShort = 24,
    UniChar = 25,
    Date = 27,
    Time = 28,
    BigInt = 30,
    Illegal = -1,
};

// Name of a type code as the server spells it ("int", "varchar", ...).
const char* TypeName(DataType Type);

// True for types whose value is held in Value::Bytes.
// (Inline: a copy In asks them of every value.)
inline bool IsCharType(DataType T) {   // char, varchar, longchar, text, unichar
    return T == DataType::Char || T == DataType::VarChar || T == DataType::LongChar || T == DataType::Text ||
           T == DataType::UniChar || T == DataType::Sensitivity || T == DataType::Boundary;
}
inline bool IsBinaryType(DataType T) {   // binary, varbinary, longbinary, image
    return T == DataType::Binary || T == DataType::VarBinary || T == DataType::LongBinary || T == DataType::Image;
}
inline bool IsByteType(DataType T) { return IsCharType(T) || IsBinaryType(T); }   // both of them
bool IsNumericType(DataType Type);   // numeric, decimal
bool IsDateType(DataType Type);      // datetime, datetime4, date, time
bool IsIntegerType(DataType Type);   // tinyint, smallint, int, bigint, bit, ushort, long

// Fixed storage length of a type in bytes (the Open Client sizes: int 4,
// datetime 8, numeric 35, ...); 0 for variable-length types.
int32_t FixedLength(DataType Type);

constexpr int32_t TicksPerSecond = 300;
constexpr int32_t TicksPerDay = 86400 * TicksPerSecond;   // 25,920,000
constexpr int MaxNumericPrecision = 38;
constexpr int64_t MoneyScale = 10000;                      // money: ten-thousandths

// datetime: days since 1 January 1900 (may be negative back to 1753) and
// ticks of 1/300 s since midnight (0 .. TicksPerDay - 1).
struct DateTime {
    int32_t Days = 0;
    int32_t Ticks = 0;
    bool operator==(const DateTime&) const = default;
};

// smalldatetime: days since 1 January 1900 (0 .. 65535) and minutes since
// midnight.
struct SmallDateTime {
    int32_t Days = 0;
    int32_t Minutes = 0;
    bool operator==(const SmallDateTime&) const = default;
};

// Exact numeric: Unscaled / 10^Scale.
struct Numeric {
    Int128 Unscaled = 0;
    uint8_t Precision = 18;
    uint8_t Scale = 0;
};

// A result, parameter or table column as the server describes it.
struct Column {
    std::string Name;              // empty for an unnamed expression
    DataType Type = DataType::Char;
    int32_t MaxLength = 0;         // bytes: declared length or FixedLength(Type)
    int32_t Precision = 0;         // numeric/decimal
    int32_t Scale = 0;             // numeric/decimal
    bool Nullable = true;
    bool Identity = false;
    bool Key = false;              // part of the table's key (hidden keys of cursors/browse)
    bool Updatable = false;        // a cursor FOR UPDATE may change it
    int32_t UserType = 0;          // systypes.usertype of the declared type
    std::string TypeName;          // declared type name ("varchar", or a user type)
    std::string TableName;         // base table when the column is a plain column reference
};

// A value: NULL or one typed value. Reused row buffers keep the capacity of
// Bytes between rows, so fetching does not allocate per row.
struct Value {
    DataType Type = DataType::Int;
    bool IsNull = true;
    int64_t Int = 0;           // tinyint, smallint, int, bigint, bit, ushort, long;
                               // money and smallmoney in ten-thousandths
    double Float = 0;          // real, float
    DateTime Dt;               // datetime, date (Ticks 0), time (Days 0)
    SmallDateTime Sdt;         // smalldatetime
    Numeric Num;               // numeric, decimal
    std::string Bytes;         // char, varchar, text (ANSI bytes), binary, varbinary, image

    void SetNull(DataType T) { Type = T; IsNull = true; }
    void SetInt(DataType T, int64_t V) { Type = T; IsNull = false; Int = V; }
    void SetFloat(DataType T, double V) { Type = T; IsNull = false; Float = V; }
    void SetMoney(DataType T, int64_t TenThousandths) { Type = T; IsNull = false; Int = TenThousandths; }
    void SetDateTime(DateTime V) { Type = DataType::DateTime; IsNull = false; Dt = V; }
    void SetSmallDateTime(SmallDateTime V) { Type = DataType::DateTime4; IsNull = false; Sdt = V; }
    void SetNumeric(DataType T, Numeric V) { Type = T; IsNull = false; Num = V; }
    void SetBytes(DataType T, std::string_view V) { Type = T; IsNull = false; Bytes.assign(V.data(), V.size()); }

    // Length of the value in bytes as the client sees it (datalength).
    int32_t Length() const;
};

using Row = std::vector<Value>;

} // namespace srv
