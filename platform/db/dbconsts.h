// db/dbconsts.h — the data-set layer's message texts, in one place so tests can name them.
#pragma once

namespace db {

// One %s, filled with the name the caller asked for; TFieldDefs::Find passes the name as given,
// not as any stored definition spells it.
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SInvalidFieldSize = "Invalid field size";
inline constexpr const char* SFieldIndexError = "Field index out of range";
// TFieldDefs::Add raises this when IndexOf already finds the name, and that lookup ignores letter
// case, so "ID" and "id" clash.
inline constexpr const char* SDuplicateFieldName = "Duplicate field name '%s'";
// TFieldDefs::Add raises this only for an empty string; a name made of spaces is not empty and
// passes this check.
inline constexpr const char* SFieldNameMissing = "Field name missing";
// Three %s arguments in the order field name, expected type, actual type.
inline constexpr const char* SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
// A field name followed by two integers; each %d needs an int argument.
inline constexpr const char* SFieldSizeMismatch = "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SFieldOutOfRange = "Value of field '%s' is out of range";
// Unlike the other field messages, the offending value comes first and the field name second, then
// the lower and the upper bound.
inline constexpr const char* SFieldRangeError = "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr const char* SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
inline constexpr const char* SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";
inline constexpr const char* SDataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SBookmarkNotFound = "Bookmark not found";
inline constexpr const char* SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr const char* SCapabilityNotSupported = "Capability not supported";
// TFieldDef::CreateField formats this with the definition's name when NewFieldOfType gives no
// field for its data type.
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* SIndexNotFound = "Index '%s' not found";
inline constexpr const char* SNoFieldIndexes = "No index currently active";
inline constexpr const char* SInvalidCalcType = "Field '%s' cannot be a calculated or lookup field";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";
// The placeholder is %d, so callers pass the int index itself; the Items and Delete methods of
// both definition lists raise it for an index below zero or at or past Count.
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SBcdOverflow = "BCD overflow";
inline constexpr const char* SInvalidBcdValue = "'%s' is not a valid BCD value";
inline constexpr const char* STextTrue = "True";
inline constexpr const char* STextFalse = "False";

} // namespace db
