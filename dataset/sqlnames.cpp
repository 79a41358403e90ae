// dataset/sqlnames.cpp — names and literals in generated SQL.
#include "dataset/sqlnames.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "rtl/sysutils.h"

namespace tarnix {

namespace {

// ASCII letters, "_", "@", "#" and every byte from 0x80 up count as name starts, so each byte of a
// multi-byte character passes as a letter.
bool IsNameStart(unsigned char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_' || C == '@' || C == '#' || C >= 0x80;
}

// Digits and "$" may follow the first character but cannot begin a name: "a$1" is plain, "1a" is
// not.
bool IsNameChar(unsigned char C) { return IsNameStart(C) || (C >= '0' && C <= '9') || C == '$'; }

// The server's reserved words, in lower case and in order: a name that is one
// of them is read as the word, so it goes between delimiters.
const char* const kReservedWords[] = {
    "add", "all", "alter", "and", "any", "arith_overflow", "as", "asc", "at", "authorization", "avg", "begin",
    "between", "break", "browse", "bulk", "by", "cascade", "case", "char_convert", "check", "checkpoint", "close",
    "clustered", "coalesce", "commit", "compute", "confirm", "connect", "constraint", "continue", "controlrow",
    "convert", "count", "create", "current", "cursor", "database", "dbcc", "deallocate", "declare", "default",
    "delete", "desc", "deterministic", "disk", "distinct", "double", "drop", "dummy", "dump", "else", "end",
    "endtran", "errlvl", "errordata", "errorexit", "escape", "except", "exclusive", "exec", "execute", "exists",
    "exit", "exp_row_size", "external", "fetch", "fillfactor", "for", "foreign", "from", "func", "function", "goto",
    "grant", "group", "having", "holdlock", "identity", "identity_gap", "identity_insert", "identity_start", "if",
    "in", "index", "inout", "insert", "install", "intersect", "into", "is", "isolation", "jar", "join", "key",
    "kill", "level", "like", "lineno", "load", "lock", "materialized", "max", "max_rows_per_page", "min", "mirror",
    "mirrorexit", "modify", "national", "new", "noholdlock", "nonclustered", "nonscrollable", "not", "null",
    "nullif", "numeric_truncation", "of", "off", "offsets", "on", "once", "online", "only", "open", "option", "or",
    "order", "out", "output", "over", "partition", "perm", "permanent", "plan", "prepare", "primary", "print",
    "privileges", "proc", "procedure", "processexit", "proxy_table", "public", "quiesce", "raiserror", "read",
    "readpast", "readtext", "reconfigure", "references", "remove", "reorg", "replace", "replication",
    "reservepagegap", "return", "returns", "revoke", "role", "rollback", "rowcount", "rows", "rule", "save",
    "schema", "scroll", "scrollable", "select", "semi_sensitive", "set", "setuser", "shared", "shutdown", "some",
    "statistics", "stringsize", "stripe", "sum", "syb_identity", "syb_restree", "syb_terminate", "table", "temp",
    "temporary", "textsize", "to", "tracefile", "tran", "transaction", "trigger", "truncate", "tsequal", "union",
    "unique", "unpartition", "update", "use", "user", "user_option", "using", "values", "varying", "view",
    "waitfor", "when", "where", "while", "with", "work", "writetext", "xmlextract", "xmlparse", "xmltest",
    "xmlvalidate",
};

// Only ASCII letters are folded to lower case. binary_search needs kReservedWords in ascending
// byte order; a word listed out of place would not be found. For example, "Order" becomes "order",
// is found, and counts as reserved.
bool IsReservedWord(const std::string& Part) {
    std::string Lower = Part;
    for (char& C : Lower)
        if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
    return std::binary_search(std::begin(kReservedWords), std::end(kReservedWords), std::string_view(Lower),
                              [](std::string_view A, std::string_view B) { return A < B; });
}

} // namespace

// Adds no surrounding quotes; the caller supplies them. O'Brien becomes O''Brien.
std::string SQLStringLiteral(const std::string& Text) {
    std::string Result;
    for (char C : Text) {
        Result += C;
        if (C == '\'') Result += '\'';
    }
    return Result;
}

// Example: "dbo.[a.b]" gives {"dbo", "a.b"} and "db..t" gives {"db", "", "t"}. An unclosed
// delimiter runs to the end of Name, and text right after a closing delimiter joins the same part.
std::vector<std::string> NameParts(const std::string& Name) {
    std::vector<std::string> Parts;
    std::string Part;
    std::size_t I = 0;
    while (I < Name.size()) {
        const char C = Name[I];
        if (C == '[' || C == '"') {
            // A delimited part: up to its closing delimiter, a doubled one standing for itself.
            const char Close = C == '[' ? ']' : '"';
            ++I;
            while (I < Name.size()) {
                if (Name[I] == Close) {
                    if (I + 1 < Name.size() && Name[I + 1] == Close) {
                        Part += Close;
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                Part += Name[I++];
            }
            continue;
        }
        if (C == '.') {
            Parts.push_back(Part);
            Part.clear();
        } else {
            Part += C;
        }
        ++I;
    }
    // The last part is always pushed, so the result is never empty, even for an empty Name;
    // ObjectName's back() depends on this.
    Parts.push_back(Part);
    return Parts;
}

// Example: "dbo.[Order Lines]" gives "dbo.Order Lines".
std::string CatalogName(const std::string& Name) {
    std::string Result;
    const std::vector<std::string> Parts = NameParts(Name);
    for (std::size_t I = 0; I < Parts.size(); ++I) Result += (I ? "." : "") + Parts[I];
    return Result;
}

bool IsPlainName(const std::string& Part) {
    if (Part.empty() || !IsNameStart(static_cast<unsigned char>(Part[0]))) return false;
    for (char C : Part)
        if (!IsNameChar(static_cast<unsigned char>(C))) return false;
    return true;
}

// Example: "a]b" is not plain, so it becomes "[a]]b]"; "name" stays as it is, and "select" becomes
// "[select]".
std::string QuotedPart(const std::string& Part) {
    // An empty part is the default owner of "db..t".
    if (Part.empty() || (IsPlainName(Part) && !IsReservedWord(Part))) return Part;
    std::string Result = "[";
    for (char C : Part) {
        Result += C;
        if (C == ']') Result += ']';
    }
    return Result + "]";
}

std::string QuotedName(const std::string& Name) {
    const std::vector<std::string> Parts = NameParts(Name);
    std::string Result;
    for (std::size_t I = 0; I < Parts.size(); ++I) Result += (I ? "." : "") + QuotedPart(Parts[I]);
    return Result;
}

// Prefix "db" with Table "t" gives "db..t", and with "dbo.t" gives "db.dbo.t". The double dot
// leaves the owner part empty so the server fills in the default.
std::string QualifiedName(const std::string& Prefix, const std::string& Table) {
    if (Prefix.empty()) return QuotedName(Table);
    return QuotedName(Prefix) + (NameParts(Table).size() > 1 ? "." : "..") + QuotedName(Table);
}

// back() cannot fail because NameParts returns at least one part.
std::string ObjectName(const std::string& Name) { return NameParts(Name).back(); }

// The column is cut to 28 bytes before the other characters are replaced, and letter case is kept.
// Clause "w", Index 3 and column "Order Id" give "w3_Order_Id".
std::string ColumnParamName(const std::string& Clause, const std::string& Column, int Index) {
    std::string Word;
    for (char C : Column.substr(0, 28)) {
        const bool Plain = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
        Word += Plain ? C : '_';
    }
    return Clause + rtl::IntToStr(Index) + "_" + Word;
}

} // namespace tarnix
