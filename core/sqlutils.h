// core/sqlutils.h — small shared routines of the component set: parameter
// markers, quoting and name helpers, string and stream helpers, field-type
// predicates, and the conversion of texts to Open Client numerics.
#pragma once
#include <string>

#include "db/dbtypes.h"
#include "openclient/cspublic.h"

namespace rtl {
class TPersistent;
class TStream;
class TStrings;
}
namespace db {
class TParams;
}

namespace tarnix {

// Rewrites the ":name" parameter markers of an SQL text to "@name" for the
// server; "::" outside literals becomes ":". A literal opens at a double quote,
// single quote or back quote and closes only at the same character, so a colon
// inside any literal is left alone; so is one inside a bracketed name ([x'y]).
std::string ParseSQLParams(const std::string& Text);

// Parses the ":name" markers of SQL into a fresh parameter list (one
// parameter a name) that carries Params' current values; with Replace that
// list becomes Params, with AllInput every parameter of Params is then an
// input parameter. Returns the text with the markers as question marks.
std::string ParseSQLIntoParams(const std::string& SQL, db::TParams& Params, rtl::TPersistent* Owner, bool Replace,
                               bool AllInput);

// A component's SQL setter: Value's lines are copied into SQL, as one change,
// only when their text differs (a null Value changes nothing).
void AssignSQL(rtl::TStrings& SQL, rtl::TStrings* Value);

// Removes one leading and one trailing quote (", ' or `), each end by itself.
std::string StripQuotes(const std::string& Name);
// The text after the first "."; the whole text when it has none.
std::string ExtractAfterDot(const std::string& Text);
// True when the text is empty or holds only characters of code 32 or less.
bool IsBlankStr(const std::string& Text);
int CountChar(const std::string& Text, char C);

// Writes the text at the stream's position, then rewinds the stream to 0.
void StringToStream(const std::string& Text, rtl::TStream& Stream);
// The whole stream from position 0.
std::string StreamToString(rtl::TStream& Stream);

bool IsBlobField(db::TFieldType Type);
bool IsBinaryBlobField(db::TFieldType Type);
bool IsBufferedField(db::TFieldType Type);

// Raises "Invalid Text Size" for a buffered parameter larger than MaxSize bytes.
void CheckParamTextSize(const db::TParams& Params, int MaxSize);

// Converts Text (with the locale's decimal separator) into a CS_NUMERIC of the
// given precision and scale; raises "Error converting '%s' to CS_NUMERIC".
void ConvertStrToCSNumeric(CS_CONTEXT* Context, const std::string& Text, int Precision, CS_NUMERIC& Dest,
                           int Scale);
void StrToCSNumeric(CS_CONTEXT* Context, const std::string& Text, int Precision, CS_NUMERIC& Dest, int Scale);
// Keeps the precision and scale that the text itself has.
void StrToCSNumericSrc(CS_CONTEXT* Context, const std::string& Text, CS_NUMERIC& Dest);

} // namespace tarnix
