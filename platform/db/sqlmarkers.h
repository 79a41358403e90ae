// db/sqlmarkers.h — finds the ":name" parameter markers of an SQL text.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace db {

// One ":name" marker: where it stands in the text (0-based, the colon
// included) and the parameter name it carries (without quotes for ":"a b"").
struct TSQLMarker {
    std::size_t Start = 0;
    std::size_t Length = 0;
    std::string Name;
};

// Scans an SQL text the way TParams.ParseSQL reads it:
// - a marker is a colon followed by a name (letters, digits, "_", "$", "#", "@",
//   and the ANSI letters above 127) or by a double-quoted name (":"a b"");
// - "::" stands for one literal colon and starts no marker;
// - nothing inside a quoted literal ('...', "...", `...`) counts; a literal
//   closes only at its own quote character, a doubled quote stays inside;
// - nothing inside a bracketed name ([...]) counts; it closes at "]", a
//   doubled "]]" stays inside;
// - nothing inside a comment ("--" to the end of the line, "/* ... */") counts.
// A colon followed by anything else is plain text.
std::vector<TSQLMarker> FindSQLMarkers(const std::string& SQL);

// The text with each marker replaced by Replacement and each "::" outside
// literals and comments by ":"; Names (when given) receives the marker names
// in order, one per marker (a repeated name appears as often as it is used).
std::string ReplaceSQLMarkers(const std::string& SQL, const std::string& Replacement,
                              std::vector<std::string>* Names = nullptr);

} // namespace db
