// Parameter markers, quoting and name helpers, stream helpers, field-type
// predicates and the text to CS_NUMERIC conversion.
#include <gtest/gtest.h>

#include <cstring>

#include "core/sqlutils.h"
#include "core/texts.h"
#include "db/params.h"
#include "openclient/ctpublic.h"
#include "rtl/streams.h"

using namespace tarnix;

namespace {

// Pairs an input text with the output expected from the helper under test; the StripQuotes test
// reuses it.
struct ParseCase {
    const char* Text;
    const char* Expect;
};
// A colon that opens a marker outside a literal or a bracketed name becomes @, and the rest of the
// text comes back byte for byte. A doubled colon outside quotes comes out as one colon with no
// marker ("10::int" gives "10:int"), while inside quotes it is kept as is. Empty text stays empty,
// and a lone colon still turns into @.
const ParseCase kParse[] = {
    {"select * from t where id = :id", "select * from t where id = @id"},
    {"select * from t where a = :a and b = :b", "select * from t where a = @a and b = @b"},
    {"select ':id' from t where x = :x", "select ':id' from t where x = @x"},
    {"select 10::int", "select 10:int"},
    {"select '10::30'", "select '10::30'"},
    {"exec p :a,:b", "exec p @a,@b"},
    {"insert t values (:a)", "insert t values (@a)"},
    {"where a=:a;\r\nwhere b=:b\n", "where a=@a;\r\nwhere b=@b\n"},
    {"where a = :\"my name\" and b = :b", "where a = @\"my name\" and b = @b"},
    // A literal closes only at the quote that opened it.
    {"select \"it's 10:30\" where a = :a", "select \"it's 10:30\" where a = @a"},
    {"select \"O'Brien\" where a = :a", "select \"O'Brien\" where a = @a"},
    {"select 'a `b` 10:30' where a = :a", "select 'a `b` 10:30' where a = @a"},
    {"select 'it''s 10:30', :a", "select 'it''s 10:30', @a"},
    // A bracketed name is a name whatever it holds: before, its quote swallowed every marker after it.
    {"update db..[x'y] set v=:v where id=:id", "update db..[x'y] set v=@v where id=@id"},
    {"update [x\"y] set v=:v", "update [x\"y] set v=@v"},
    {"update [a]]:b] set v=:v", "update [a]]:b] set v=@v"},
    {"", ""},
    {":", "@"},
};

TEST(ParseSQLParams, Markers) {
    for (const auto& C : kParse) {
        // SCOPED_TRACE puts the input text on any failure report, so a failing row of the table
        // can be told apart.
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(ParseSQLParams(C.Text), C.Expect);
    }
}

TEST(TextHelpers, StripQuotes) {
    // One quote of any of the three kinds is dropped at each end, independently. Mismatched ends
    // ("name') and a lone opening quote both give name, a single quote character gives an empty
    // string, and ''x'' loses only its outer pair, leaving 'x'.
    const ParseCase Cases[] = {
        {"\"name\"", "name"}, {"'name'", "name"}, {"`name`", "name"}, {"\"name'", "name"},
        {"name", "name"}, {"\"name", "name"}, {"\"", ""}, {"", ""}, {"''x''", "'x'"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(StripQuotes(C.Text), C.Expect);
    }
}

TEST(TextHelpers, ExtractAfterDot) {
    // The text is cut at the first dot, so pubs.dbo.orders keeps dbo.orders; with no dot the whole
    // text comes back, and a dot at the end leaves nothing.
    EXPECT_EQ(ExtractAfterDot("dbo.orders"), "orders");
    EXPECT_EQ(ExtractAfterDot("pubs.dbo.orders"), "dbo.orders");
    EXPECT_EQ(ExtractAfterDot("orders"), "orders");
    EXPECT_EQ(ExtractAfterDot("orders."), "");
}

TEST(TextHelpers, IsBlankAndCount) {
    EXPECT_TRUE(IsBlankStr(""));
    EXPECT_TRUE(IsBlankStr(" \t \t"));
    // Control bytes such as \x01 count as blank, along with spaces, tabs and line breaks.
    EXPECT_TRUE(IsBlankStr("\r\n\x01"));
    EXPECT_FALSE(IsBlankStr("  x "));
    EXPECT_FALSE(IsBlankStr("\xA0"));   // no-break space is a character of its own
    EXPECT_EQ(CountChar("a\"b\"c\"", '"'), 3);
    EXPECT_EQ(CountChar("", '"'), 0);
}

TEST(TextHelpers, StreamRoundTrip) {
    rtl::TMemoryStream Stream;
    Stream.WriteBuffer("xy", 2);
    // StringToStream appends after the two bytes already written and leaves the position at 0, so
    // StreamToString reads all five bytes with xy first.
    StringToStream("abc", Stream);
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(StreamToString(Stream), "xyabc");
    rtl::TMemoryStream Empty;
    StringToStream("", Empty);
    EXPECT_EQ(StreamToString(Empty), "");
}

TEST(FieldTypes, Predicates) {
    using namespace db;
    struct Case {
        TFieldType Type;
        bool Blob, Binary, Buffered;
    };
    // Only ftBlob and ftGraphic are binary blobs, and ftMemo is a blob that is not binary.
    // ftFmtMemo and the other byte and object types are buffered without being blobs, and
    // ftString, ftInteger, ftDateTime and ftOraBlob are none of the three.
    const Case Cases[] = {
        {ftBlob, true, true, true},        {ftMemo, true, false, true},     {ftGraphic, true, true, true},
        {ftFmtMemo, false, false, true},   {ftBytes, false, false, true},   {ftVarBytes, false, false, true},
        {ftParadoxOle, false, false, true}, {ftDBaseOle, false, false, true}, {ftTypedBinary, false, false, true},
        {ftCursor, false, false, true},    {ftADT, false, false, true},     {ftArray, false, false, true},
        {ftReference, false, false, true}, {ftDataSet, false, false, true}, {ftString, false, false, false},
        {ftInteger, false, false, false},  {ftDateTime, false, false, false}, {ftOraBlob, false, false, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(FieldTypeName(C.Type));
        EXPECT_EQ(IsBlobField(C.Type), C.Blob);
        EXPECT_EQ(IsBinaryBlobField(C.Type), C.Binary);
        EXPECT_EQ(IsBufferedField(C.Type), C.Buffered);
    }
}

// Only buffered parameters are checked against the size. The 100-character string passes a limit
// of 20, and so does the 10-character memo, while a 30-character memo raises with exactly
// SInvalidTextSize, unformatted.
TEST(CheckParamTextSize, RaisesOnlyForBufferedOverSize) {
    db::TParams Params;
    Params.CreateParam(db::ftString, "s", db::ptInput)->SetAsString(std::string(100, 'x'));
    db::TParam* Memo = Params.CreateParam(db::ftMemo, "m", db::ptInput);
    Memo->SetAsMemo(std::string(10, 'm'));
    EXPECT_NO_THROW(CheckParamTextSize(Params, 20));   // the long string is not buffered
    Memo->SetAsMemo(std::string(30, 'm'));
    try {
        CheckParamTextSize(Params, 20);
        FAIL() << "no raise";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), SInvalidTextSize);
    }
}

// The limit is the value's length for every buffered type: a memo of exactly the
// text size was refused (its closing NUL counted) while an image of that size went.
TEST(CheckParamTextSize, TheLimitIsTheValuesLengthForEveryType) {
    struct Case {
        db::TFieldType Type;
        int Length;
        bool Refused;
    };
    // Each type is tried at the limit of 20 and one past it: 20 goes and 21 is refused. ftGraphic
    // is tried only at 20, and an empty memo goes.
    const Case Cases[] = {
        {db::ftMemo, 20, false},   {db::ftMemo, 21, true},       {db::ftFmtMemo, 20, false},
        {db::ftFmtMemo, 21, true}, {db::ftBlob, 20, false},      {db::ftBlob, 21, true},
        {db::ftGraphic, 20, false}, {db::ftVarBytes, 20, false}, {db::ftVarBytes, 21, true},
        {db::ftBytes, 20, false},  {db::ftBytes, 21, true},      {db::ftMemo, 0, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(FieldTypeName(C.Type)) + " of " + std::to_string(C.Length));
        db::TParams Params;
        db::TParam* P = Params.CreateParam(C.Type, "v", db::ptInput);
        if (C.Type == db::ftMemo || C.Type == db::ftFmtMemo) P->SetAsMemo(std::string(C.Length, 'm'));
        else P->SetAsBlob(std::string(C.Length, '\x22'));
        // Setting the type after the value makes the check see the case's own type, whatever type
        // the value setter left on the parameter.
        P->SetDataType(C.Type);
        if (C.Refused) EXPECT_THROW(CheckParamTextSize(Params, 20), rtl::EDatabaseError);
        else EXPECT_NO_THROW(CheckParamTextSize(Params, 20));
    }
}

class Numeric : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Context), CS_SUCCEED); }
    // The decimal separator is global, so it is put back to '.' here, before the context is
    // dropped, to keep a changed separator from reaching later tests.
    void TearDown() override {
        rtl::FormatSettings.DecimalSeparator = '.';
        cs_ctx_drop(Context);
    }
    CS_CONTEXT* Context = nullptr;
};

TEST_F(Numeric, DecimalCommaConvertsAlike) {
    CS_NUMERIC Point{}, Comma{};
    StrToCSNumeric(Context, "123.45", 10, Point, 2);
    rtl::FormatSettings.DecimalSeparator = ',';
    StrToCSNumeric(Context, "123,45", 10, Comma, 2);
    EXPECT_EQ(Point.precision, 10);
    EXPECT_EQ(Point.scale, 2);
    // Each written with the separator in force, 123.45 and 123,45 must give byte-identical
    // structures, with precision 10 and scale 2 taken from the arguments.
    EXPECT_EQ(std::memcmp(&Point, &Comma, sizeof(CS_NUMERIC)), 0);
}

TEST_F(Numeric, SourcePrecisionAndFailure) {
    CS_NUMERIC Value{};
    // The Src form takes its scale from the text itself: -12.5 has one digit after the point, so
    // the scale is 1, and array[0] carries the sign.
    StrToCSNumericSrc(Context, "-12.5", Value);
    EXPECT_EQ(Value.scale, 1);
    EXPECT_EQ(Value.array[0], 1);   // negative
    try {
        StrToCSNumeric(Context, "12x", 10, Value, 2);
        FAIL() << "no raise";
    } catch (const rtl::EDatabaseError& E) {
        // The message is SCSNumericError with the rejected text filled in for its %s.
        EXPECT_EQ(E.Message(), "Error converting '12x' to CS_NUMERIC");
    }
}

} // namespace
