// browse/texts.h — the texts the result grid writes into its cells.
#pragma once

namespace tarnix {

inline constexpr const char SGridCodeTerminator[] = "go";
inline constexpr const char SGridNullString[] = "(NULL)";
inline constexpr const char SGridCompleteMsg[] = "Execution Completed";
// "(" + n + " rows affected)" and "(return status = " + n + ")".
inline constexpr const char SGridRowsAffected[] = "(%d rows affected)";
inline constexpr const char SGridReturnStatus[] = "(return status = %d)";

} // namespace tarnix
