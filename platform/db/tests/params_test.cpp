// Parameter lists and the marker scanner of ParseSQL.
#include <gtest/gtest.h>

#include "db/dbconsts.h"
#include "db/fields.h"
#include "db/params.h"
#include "db/sqlmarkers.h"
#include "rtl/sysutils.h"

using namespace db;

namespace {

// One row of the ParseSQL table: the SQL given to ParseSQL, the text it must return, and the
// parameter names it must create, in marker order.
struct ParseCase {
    const char* sql;
    const char* expect;
    std::vector<std::string> names;
};

// Each expected text is the input with every marker replaced by one "?" and every "::" reduced to
// one colon; nothing else changes. For example, in "a=:x+1" the marker ":x" covers two characters
// and becomes "?", giving "a=?+1".
const ParseCase kParseCases[] = {
    {"select * from t where a = :a and b = :b", "select * from t where a = ? and b = ?", {"a", "b"}},
    {"select * from t", "select * from t", {}},
    // markers inside literals are text
    {"select ':x', \":y\", `:z` from t where c = :c", "select ':x', \":y\", `:z` from t where c = ?", {"c"}},
    // a literal closes only at its own quote: the apostrophe does not end "..."
    {"select \"it's 10:30\" where a=:a", "select \"it's 10:30\" where a=?", {"a"}},
    {"select 'O''Brien :no' where a=:a", "select 'O''Brien :no' where a=?", {"a"}},
    // comments
    {"select 1 -- :skip\nwhere a=:a", "select 1 -- :skip\nwhere a=?", {"a"}},
    {"select /* :skip */ a from t where a=:a", "select /* :skip */ a from t where a=?", {"a"}},
    // "::" is one literal colon
    {"select a::int, :b", "select a:int, ?", {"b"}},
    // quoted names
    {"update t set x = :\"a b\" where id = :id", "update t set x = ? where id = ?", {"a b", "id"}},
    // repeated names make one parameter per marker, in order
    {"where a = :k or b = :k or c = :j", "where a = ? or b = ? or c = ?", {"k", "k", "j"}},
    // names end at any character that is not part of a name
    {"values(:p1_x,:p2)", "values(?,?)", {"p1_x", "p2"}},
    {"a=:x+1 and\tb=:y", "a=?+1 and\tb=?", {"x", "y"}},
    // a colon followed by nothing of a name stays
    {"select 'a' : 'b', x := 1, y:", "select 'a' : 'b', x := 1, y:", {}},
    // a bracketed name is a name whatever it holds: before, a quote in it
    // swallowed every marker after it, and a "--" in it hid the rest as a comment
    {"update db..[x'y] set v=:v where id=:id", "update db..[x'y] set v=? where id=?", {"v", "id"}},
    {"update [x\"y] set v=:v", "update [x\"y] set v=?", {"v"}},
    {"update [a--b] set v=:v\nwhere id=:id", "update [a--b] set v=?\nwhere id=?", {"v", "id"}},
    {"select [a]]:b], [/*] from t where a=:a", "select [a]]:b], [/*] from t where a=?", {"a"}},
    {"select [:x] from t", "select [:x] from t", {}},
    // an unterminated literal swallows the rest
    {"select 'abc :x", "select 'abc :x", {}},
};

} // namespace

// Runs every row of kParseCases through a fresh TParams with Create set to true. It then checks
// that the parsed parameters match the expected names and have unknown data and parameter types.
TEST(ParseSQL, TableOfTexts) {
    for (const auto& c : kParseCases) {
        // Failures inside the loop are tagged with the SQL of the row that failed.
        SCOPED_TRACE(c.sql);
        TParams P;
        EXPECT_EQ(P.ParseSQL(c.sql, true), c.expect);
        // ASSERT rather than EXPECT, so a wrong count ends the case before the loop indexes a name
        // that is not in the list.
        ASSERT_EQ(P.Count(), static_cast<int>(c.names.size()));
        for (int I = 0; I < P.Count(); ++I) {
            EXPECT_EQ(P[I]->Name(), c.names[static_cast<std::size_t>(I)]);
            EXPECT_EQ(P[I]->DataType(), ftUnknown);
            EXPECT_EQ(P[I]->ParamType(), ptUnknown);
        }
    }
}

// With Create false, ParseSQL still rewrites the text but leaves the list as it was. The existing
// "keep" stays, and no "a" or "b" is added.
TEST(ParseSQL, WithoutCreateKeepsTheList) {
    TParams P;
    P.CreateParam(ftInteger, "keep", ptInput);
    EXPECT_EQ(P.ParseSQL("select :a, :b", false), "select ?, ?");
    ASSERT_EQ(P.Count(), 1);
    EXPECT_EQ(P[0]->Name(), "keep");
}

// Start is the offset of the colon and Length covers the colon and the whole name as written.
// ":ab" starts at 2 with length 3. ':"c d"' has length 6 (colon, two quotes, three characters),
// while Name holds it without the quotes.
TEST(ParseSQL, MarkerPositions) {
    auto M = FindSQLMarkers("x=:ab and y=:\"c d\"");
    ASSERT_EQ(M.size(), 2u);
    EXPECT_EQ(M[0].Start, 2u);
    EXPECT_EQ(M[0].Length, 3u);
    EXPECT_EQ(M[1].Name, "c d");
    EXPECT_EQ(M[1].Length, 6u);
}

// Pins the numeric value of each listed TFieldType, so that a reordering or insertion in the
// enumeration fails here.
TEST(TParams, FieldTypeOrdinalsAreTheStoredOnes) {
    EXPECT_EQ(ftUnknown, 0);
    EXPECT_EQ(ftString, 1);
    EXPECT_EQ(ftBCD, 8);
    EXPECT_EQ(ftDateTime, 11);
    EXPECT_EQ(ftAutoInc, 14);
    EXPECT_EQ(ftMemo, 16);
    EXPECT_EQ(ftFixedChar, 23);
    EXPECT_EQ(ftLargeint, 25);
    EXPECT_EQ(ftDataSet, 29);
    EXPECT_EQ(ftGuid, 35);
    EXPECT_EQ(ftFMTBcd, 37);
    EXPECT_STREQ(FieldTypeName(ftFMTBcd), "FMTBcd");
}

// Lookups ignore case, so both calls return the same parameter. For a missing name, FindParam
// returns nullptr, while ParamByName raises EDatabaseError.
TEST(TParams, ParamByNameIgnoresCaseAndRaisesWhenMissing) {
    TParams P;
    P.CreateParam(ftString, "Name", ptInput);
    EXPECT_EQ(P.ParamByName("NAME"), P.FindParam("name"));
    EXPECT_EQ(P.FindParam("other"), nullptr);
    try {
        P.ParamByName("other");
        // Reached only if ParamByName returned instead of raising.
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Parameter 'other' not found");
    }
}

// When the list has a named owner, the error message is prefixed with that name and ": ".
TEST(TParams, MissingParamNamesTheOwner) {
    rtl::TComponent Owner(nullptr);
    Owner.SetName("Query1");
    TParams P(&Owner);
    try {
        P.ParamByName("x");
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Query1: Parameter 'x' not found");
    }
}

// Each typed setter sets DataType to the matching field type and marks the parameter Bound.
// GetDataSize follows the type: 4 for an integer, 6 for the five-character "hello", and the byte
// count for a blob.
TEST(TParam, SettersSetTypeAndBind) {
    TParams P;
    TParam* A = P.CreateParam(ftUnknown, "a", ptInput);
    EXPECT_TRUE(A->IsNull());
    EXPECT_FALSE(A->Bound());
    A->SetAsInteger(42);
    EXPECT_EQ(A->DataType(), ftInteger);
    EXPECT_TRUE(A->Bound());
    EXPECT_EQ(A->AsString(), "42");
    EXPECT_EQ(A->GetDataSize(), 4);

    A->SetAsString("hello");
    EXPECT_EQ(A->DataType(), ftString);
    EXPECT_EQ(A->GetDataSize(), 6);
    A->SetAsSmallInt(-3);
    EXPECT_EQ(A->DataType(), ftSmallint);
    EXPECT_EQ(A->AsSmallInt(), -3);
    A->SetAsFloat(2.5);
    EXPECT_DOUBLE_EQ(A->AsFloat(), 2.5);
    A->SetAsCurrency(rtl::Currency::FromRaw(12345));
    EXPECT_EQ(A->DataType(), ftCurrency);
    EXPECT_EQ(A->AsCurrency().Value, 12345);
    A->SetAsBoolean(true);
    EXPECT_EQ(A->DataType(), ftBoolean);
    EXPECT_TRUE(A->AsBoolean());
    A->SetAsDateTime(36526.5);
    EXPECT_EQ(A->DataType(), ftDateTime);
    EXPECT_DOUBLE_EQ(A->AsDateTime(), 36526.5);
    A->SetAsMemo("long text");
    EXPECT_EQ(A->DataType(), ftMemo);
    // The explicit length keeps all three bytes, including the leading zero byte, in the
    // std::string.
    A->SetAsBlob(std::string("\0\1\2", 3));
    EXPECT_EQ(A->DataType(), ftBlob);
    EXPECT_EQ(A->GetDataSize(), 3);
    EXPECT_EQ(A->AsBlob(), std::string("\0\1\2", 3));

    // Clear makes the value null but keeps the last data type, ftBlob. A null value reads as ""
    // and as 0.
    A->Clear();
    EXPECT_TRUE(A->IsNull());
    EXPECT_EQ(A->DataType(), ftBlob);
    EXPECT_EQ(A->AsString(), "");
    EXPECT_EQ(A->AsInteger(), 0);
}

// SetValue on a parameter of unknown type takes the type from FieldTypeOfVariant. A Currency
// variant therefore gives ftBCD, whereas SetAsCurrency gives ftCurrency.
TEST(TParam, ValueOfUnknownTypeTakesTheVariantsType) {
    struct Case { rtl::Variant v; TFieldType t; };
    const Case cases[] = {
        {rtl::Variant(7), ftInteger},
        {rtl::Variant(2.5), ftFloat},
        {rtl::Variant(std::string("x")), ftString},
        {rtl::Variant(true), ftBoolean},
        {rtl::Variant(rtl::Currency::FromInt(3)), ftBCD},
        {rtl::Variant::FromDateTime(1.0), ftDateTime},
    };
    // A fresh list per case, so each parameter starts as ftUnknown.
    for (const auto& c : cases) {
        TParams P;
        TParam* A = P.CreateParam(ftUnknown, "a", ptInput);
        A->SetValue(c.v);
        EXPECT_EQ(A->DataType(), c.t);
        EXPECT_TRUE(A->Bound());
    }
}

// A parameter whose type is still ftUnknown has no size, and asking for one raises EDatabaseError.
TEST(TParam, UnknownTypeHasNoDataSize) {
    TParams P;
    TParam* A = P.CreateParam(ftUnknown, "a", ptInput);
    EXPECT_THROW(A->GetDataSize(), rtl::EDatabaseError);
}

// AssignValues matches names regardless of case, so both ":K" and ":k" receive 5. ":j" has no
// source and stays null, and "gone" matches no marker, so it is not used.
TEST(TParams, AssignValuesCopiesByNameToEveryMarker) {
    TParams Old, New;
    Old.CreateParam(ftInteger, "k", ptInput)->SetAsInteger(5);
    Old.CreateParam(ftString, "gone", ptInput)->SetAsString("x");
    New.ParseSQL("where a=:K or b=:k or c=:j", true);
    New.AssignValues(Old);
    ASSERT_EQ(New.Count(), 3);
    EXPECT_EQ(New[0]->AsInteger(), 5);
    EXPECT_EQ(New[1]->AsInteger(), 5);
    EXPECT_TRUE(New[2]->IsNull());
    EXPECT_EQ(New[0]->Name(), "k");   // the source's name comes along, as Assign does
}

// Assign replaces B's whole list: "z" is dropped and both parameters of A are copied with their
// types and values. IsEqual compares values, so changing one string makes the lists unequal.
TEST(TParams, AssignCopiesEveryParameter) {
    TParams A, B;
    A.CreateParam(ftInteger, "x", ptOutput)->SetAsInteger(1);
    A.CreateParam(ftString, "y", ptInput)->SetAsString("s");
    B.CreateParam(ftFloat, "z", ptInput);
    B.Assign(&A);
    ASSERT_EQ(B.Count(), 2);
    EXPECT_EQ(B[0]->ParamType(), ptOutput);
    EXPECT_EQ(B[1]->AsString(), "s");
    EXPECT_TRUE(A.IsEqual(B));
    B[1]->SetAsString("t");
    EXPECT_FALSE(A.IsEqual(B));
}

// Delete(1) removes "b" and moves "c" to index 1. RemoveParam detaches the parameter without
// freeing it, and its Collection becomes null.
TEST(TParams, DeleteAndRemove) {
    TParams P;
    P.ParseSQL(":a :b :c", true);
    P.Delete(1);
    ASSERT_EQ(P.Count(), 2);
    EXPECT_EQ(P[1]->Name(), "c");
    TParam* A = P[0];
    P.RemoveParam(A);
    EXPECT_EQ(P.Count(), 1);
    EXPECT_EQ(A->Collection(), nullptr);
    // Once removed, the parameter belongs to the caller, which must free it.
    delete A;
    // An index past the end raises EListError.
    EXPECT_THROW(P.Items(5), rtl::EListError);
}

// SetDataType converts the current value: "12" becomes 12. A value that cannot convert, such as
// "abc", leaves the parameter null instead of raising.
TEST(TParam, DataTypeChangeKeepsConvertibleValues) {
    TParams P;
    TParam* A = P.CreateParam(ftUnknown, "a", ptInput);
    A->SetAsString("12");
    A->SetDataType(ftInteger);
    EXPECT_EQ(A->AsInteger(), 12);
    A->SetAsString("abc");
    A->SetDataType(ftInteger);
    EXPECT_TRUE(A->IsNull());
}

// AssignFieldValue takes the data type from the field and the value from the Variant. A null
// Variant makes the parameter null while the type is still set.
TEST(TParam, TakesTypeAndValueFromAField) {
    TIntegerField Field(nullptr);
    Field.SetFieldName("QTY");
    TAutoIncField Auto(nullptr);
    TParams P;
    TParam* A = P.CreateParam(ftUnknown, "", ptInput);
    A->AssignFieldValue(&Field, rtl::Variant(12));
    EXPECT_EQ(A->DataType(), ftInteger);
    EXPECT_EQ(A->AsInteger(), 12);
    EXPECT_TRUE(A->Bound());
    A->AssignFieldValue(&Auto, rtl::Null());
    EXPECT_EQ(A->DataType(), ftInteger);   // an auto-increment value travels as an integer
    EXPECT_TRUE(A->IsNull());
}
