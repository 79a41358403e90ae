// db/varsupport.h — the few Variant operations the data-set layer needs, in one place.
#pragma once
#include <string>
#include <vector>

#include "db/dbtypes.h"
#include "rtl/types.h"
#include "rtl/variants.h"

namespace db {

rtl::Variant VNull();
bool VIsNull(const rtl::Variant& V);    // Null or Empty
bool VIsEmpty(const rtl::Variant& V);   // Empty (unassigned) only
bool VIsArray(const rtl::Variant& V);
int VArrayCount(const rtl::Variant& V);
rtl::Variant VArrayItem(const rtl::Variant& V, int Index);   // 0-based from the low bound
rtl::Variant VArrayOf(const std::vector<rtl::Variant>& Values);

rtl::Variant VStr(const std::string& Value);
rtl::Variant VInt(rtl::Integer Value);
rtl::Variant VInt64(rtl::Int64 Value);
rtl::Variant VFloat(double Value);
rtl::Variant VCurr(rtl::Currency Value);
rtl::Variant VBool(bool Value);
rtl::Variant VDate(rtl::TDateTime Value);

// Conversions raise the rtl's conversion errors for values that do not convert.
std::string VToStr(const rtl::Variant& V);   // "" for Null
rtl::Integer VToInt(const rtl::Variant& V);
rtl::Int64 VToInt64(const rtl::Variant& V);
double VToFloat(const rtl::Variant& V);
rtl::Currency VToCurr(const rtl::Variant& V);
bool VToBool(const rtl::Variant& V);
rtl::TDateTime VToDate(const rtl::Variant& V);

// Equal values (numbers by value, text exactly); Null equals only Null.
bool VSame(const rtl::Variant& A, const rtl::Variant& B);
// The field type a parameter takes from a value of unknown type.
TFieldType FieldTypeOfVariant(const rtl::Variant& V);

} // namespace db
