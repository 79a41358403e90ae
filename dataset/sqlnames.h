// dataset/sqlnames.h — names and literals in the SQL that the data sets
// generate: a name split into its dotted parts, each part delimited when the
// server would not read it as a plain identifier, and string literals.
#pragma once
#include <string>
#include <vector>

namespace tarnix {

// Text between single quotes in SQL: every embedded quote doubled.
std::string SQLStringLiteral(const std::string& Text);

// The parts of a dotted name, each without its delimiters ([name] or "name",
// a doubled closing delimiter standing for itself). A dot inside a delimited
// part belongs to the part; "db..t" has an empty middle part.
std::vector<std::string> NameParts(const std::string& Name);

// A name as the catalog holds it: the parts joined by "." without delimiters.
std::string CatalogName(const std::string& Name);

// True when the server reads Part as it stands: a letter, "_", "@" or "#"
// first, then letters, digits, "_", "@", "#" and "$".
bool IsPlainName(const std::string& Part);

// One part of a name as SQL text: as it stands when plain and not one of the
// server's reserved words, else between brackets with every "]" doubled.
std::string QuotedPart(const std::string& Part);

// The name as SQL text: each part that is not plain, or is a reserved word,
// between brackets (a "]" in it doubled): "Order Lines" as [Order Lines],
// dbo."a b" as dbo.[a b], order as [order].
std::string QuotedName(const std::string& Name);

// Table (quoted) after the database name Prefix (quoted, "" for none): "db..t",
// or "db.owner.t" when Table names its owner.
std::string QualifiedName(const std::string& Prefix, const std::string& Table);

// The last part of a dotted name, without delimiters: the object's own name.
std::string ObjectName(const std::string& Name);

// A parameter name for the field at Index in one clause of a generated
// statement: Clause (a letter per clause) + Index + "_" + the column's name,
// its characters other than letters, digits and "_" as "_" and cut to 28. The
// letter and the position alone tell every name apart, so no pair of column
// names can make two clauses' names, or two fields' names, one (as "wid" of a
// SET and "w" + "id" of a WHERE did), whatever the letter case; the marker
// stays one word.
std::string ColumnParamName(const std::string& Clause, const std::string& Column, int Index);

} // namespace tarnix
