// rtl/variants.h — Variant: a value of one of the class library's variant types, with
// the conversions and comparisons that data sets need.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "rtl/sysutils.h"
#include "rtl/types.h"

namespace rtl {

using TVarType = Word;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;

class EVariantTypeCastError : public EVariantError {
public:
    using EVariantError::EVariantError;
};

// Empty ("Unassigned"), Null, a number, currency, date, Boolean, string, or an array of variants.
// A Variant is a value: copying it copies an array's elements too.
class Variant {
public:
    Variant() = default;
    Variant(const Variant& Other);
    Variant(Variant&& Other) noexcept;
    Variant& operator=(const Variant& Other);
    Variant& operator=(Variant&& Other) noexcept;
    ~Variant();

    template <typename T>
        requires std::is_integral_v<T>
    Variant(T V) {
        if constexpr (std::is_same_v<T, bool>) { FType = varBoolean; FInt = V ? 1 : 0; }
        else if constexpr (std::is_same_v<T, char>) { FType = varString; FString.assign(1, V); }
        else if constexpr (std::is_same_v<T, signed char>) { FType = varShortInt; FInt = V; }
        else if constexpr (std::is_same_v<T, unsigned char>) { FType = varByte; FInt = V; }
        else if constexpr (sizeof(T) == 2) { FType = std::is_signed_v<T> ? varSmallint : varWord; FInt = V; }
        else if constexpr (sizeof(T) == 4) { FType = std::is_signed_v<T> ? varInteger : varLongWord; FInt = static_cast<Int64>(V); }
        else { FType = varInt64; FInt = static_cast<Int64>(V); }
    }
    Variant(float V) : FType(varSingle), FDouble(V) {}
    Variant(double V) : FType(varDouble), FDouble(V) {}
    Variant(long double V) : FType(varDouble), FDouble(static_cast<double>(V)) {}
    Variant(Currency V) : FType(varCurrency), FInt(V.Value) {}
    Variant(const char* V) : FType(varString), FString(V ? V : "") {}
    Variant(const std::string& V) : FType(varString), FString(V) {}
    Variant(std::string&& V) : FType(varString), FString(std::move(V)) {}

    static Variant FromDateTime(TDateTime V);
    static Variant NullValue();

    TVarType VType() const;   // with varArray added for arrays
    bool IsEmpty() const { return FType == varEmpty; }
    bool IsNull() const { return FType == varNull; }
    bool IsArray() const { return FArray != nullptr; }
    void Clear();

    // Conversions; EVariantTypeCastError when the value does not convert (Null never does).
    Integer AsInteger() const;
    Int64 AsInt64() const;
    double AsDouble() const;
    Extended AsExtended() const { return AsDouble(); }
    Currency AsCurrency() const;
    bool AsBoolean() const;
    std::string AsString() const;
    TDateTime AsDateTime() const;

    // Arrays (made by VarArrayCreate or VarArrayOf). Indices run from LowBound to HighBound.
    Integer DimCount() const;
    Integer LowBound(Integer Dim = 1) const;
    Integer HighBound(Integer Dim = 1) const;
    Variant& operator[](Integer Index);
    const Variant& operator[](Integer Index) const;
    Variant& Element(std::initializer_list<Integer> Indices);
    const Variant& Element(std::initializer_list<Integer> Indices) const;

private:
    friend Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType VarType);
    struct TArrayData;
    [[noreturn]] void CastError(TVarType To) const;
    std::size_t Offset(const Integer* Indices, std::size_t Count) const;

    TVarType FType = varEmpty;
    Int64 FInt = 0;         // integer kinds, Boolean (0/1), Currency (ten-thousandths)
    double FDouble = 0;     // Single, Double, Date
    std::string FString;
    std::shared_ptr<TArrayData> FArray;   // never shared: copies copy the elements
};

Variant Null();
Variant Unassigned();

TVarType VarType(const Variant& V);
bool VarIsNull(const Variant& V);
bool VarIsEmpty(const Variant& V);
bool VarIsClear(const Variant& V);
bool VarIsArray(const Variant& V);
bool VarIsStr(const Variant& V);
bool VarIsOrdinal(const Variant& V);   // integer kinds and Boolean
bool VarIsFloat(const Variant& V);     // Single, Double, Currency
bool VarIsNumeric(const Variant& V);
std::string VarToStr(const Variant& V);                 // Null gives ""
std::string VarToStrDef(const Variant& V, const std::string& Default);
Variant VarAsType(const Variant& V, TVarType VarType);
std::string VarTypeAsText(TVarType VarType);

// Bounds as low, high pairs: VarArrayCreate({0, 2}, varVariant) has three elements.
Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType VarType);
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(const std::vector<Variant>& Values);
Integer VarArrayDimCount(const Variant& V);
Integer VarArrayLowBound(const Variant& V, Integer Dim);
Integer VarArrayHighBound(const Variant& V, Integer Dim);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };
// Null equals Null and sorts before every other value; Empty likewise. Numbers compare
// as numbers, strings case-sensitively, a string with a number as a number when it reads as one.
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
bool VarSameValue(const Variant& A, const Variant& B);

inline bool operator==(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }
inline bool operator!=(const Variant& A, const Variant& B) { return !(A == B); }
inline bool operator<(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrLessThan; }
inline bool operator>(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrGreaterThan; }
inline bool operator<=(const Variant& A, const Variant& B) { auto R = VarCompareValue(A, B); return R == vrLessThan || R == vrEqual; }
inline bool operator>=(const Variant& A, const Variant& B) { auto R = VarCompareValue(A, B); return R == vrGreaterThan || R == vrEqual; }

} // namespace rtl
