// db/varsupport.cpp — Variant operations of the data-set layer over rtl::Variant.
#include "db/varsupport.h"

namespace db {

using rtl::Variant;

Variant VNull() { return Variant::NullValue(); }
// An unassigned (Empty) Variant counts as null too.
bool VIsNull(const Variant& V) { return V.IsNull() || V.IsEmpty(); }
bool VIsEmpty(const Variant& V) { return V.IsEmpty(); }
bool VIsArray(const Variant& V) { return V.IsArray(); }

// The count comes from the bounds of dimension 1: bounds 1..3 give 3.
int VArrayCount(const Variant& V) {
    if (!V.IsArray()) return 0;
    return V.HighBound(1) - V.LowBound(1) + 1;
}

// A non-array acts as a one-element array, so index 0 returns the value itself. An index out of
// range gives Null rather than raising. Indexes are relative to the low bound: with a low bound of
// 1, index 0 reads V[1].
Variant VArrayItem(const Variant& V, int Index) {
    if (!V.IsArray()) return Index == 0 ? V : VNull();
    if (Index < 0 || Index >= VArrayCount(V)) return VNull();
    return V[V.LowBound(1) + Index];
}

Variant VArrayOf(const std::vector<Variant>& Values) { return rtl::VarArrayOf(Values); }

Variant VStr(const std::string& Value) { return Variant(Value); }
Variant VInt(rtl::Integer Value) { return Variant(Value); }
Variant VInt64(rtl::Int64 Value) { return Variant(Value); }
Variant VFloat(double Value) { return Variant(Value); }
Variant VCurr(rtl::Currency Value) { return Variant(Value); }
Variant VBool(bool Value) { return Variant(Value); }
Variant VDate(rtl::TDateTime Value) { return Variant::FromDateTime(Value); }

std::string VToStr(const Variant& V) { return VIsNull(V) ? std::string() : V.AsString(); }
rtl::Integer VToInt(const Variant& V) { return V.AsInteger(); }
rtl::Int64 VToInt64(const Variant& V) { return V.AsInt64(); }
double VToFloat(const Variant& V) { return V.AsDouble(); }
rtl::Currency VToCurr(const Variant& V) { return V.AsCurrency(); }
bool VToBool(const Variant& V) { return V.AsBoolean(); }
rtl::TDateTime VToDate(const Variant& V) { return V.AsDateTime(); }

// Null and Empty are equal to each other, and either one differs from any other value.
bool VSame(const Variant& A, const Variant& B) {
    if (VIsNull(A) || VIsNull(B)) return VIsNull(A) && VIsNull(B);
    return rtl::VarSameValue(A, B);
}

// Only the base type is used after masking. Currency maps to ftBCD, and any type not listed maps
// to ftUnknown.
TFieldType FieldTypeOfVariant(const Variant& V) {
    switch (rtl::VarType(V) & rtl::varTypeMask) {
    case rtl::varSmallint: case rtl::varShortInt: case rtl::varByte:
        return ftSmallint;
    case rtl::varInteger: case rtl::varWord: case rtl::varLongWord:
        return ftInteger;
    case rtl::varInt64:
        return ftLargeint;
    case rtl::varSingle: case rtl::varDouble:
        return ftFloat;
    case rtl::varCurrency:
        return ftBCD;
    case rtl::varDate:
        return ftDateTime;
    case rtl::varBoolean:
        return ftBoolean;
    case rtl::varString: case rtl::varOleStr:
        return ftString;
    default:
        return ftUnknown;
    }
}

} // namespace db
