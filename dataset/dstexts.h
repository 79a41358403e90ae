// dataset/dstexts.h — texts of the data-set components that the core's list does not hold.
#pragma once

namespace tarnix {

inline constexpr const char SBadConstraintOperator[] =
    "Invalid constraint operator '%s': use =, <, >, <=, >= or <>";
inline constexpr const char SControlColumnName[] =
    "Column '%s' has the name of a change-log column (Delta, Bookmark or SavePoint)";
inline constexpr const char SFieldNameTooLong[] =
    "Field name '%s' is longer than 30 characters and cannot be saved";
inline constexpr const char SCannotWriteFile[] = "Cannot write file \"%s\"";
// The rows of a result stopped before its end (an attention, a failed fetch).
inline constexpr const char SRowsCut[] =
    "The rows stopped coming before the end of the result: only the first %s rows are shown";

} // namespace tarnix
