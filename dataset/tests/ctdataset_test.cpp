// The Open Client data set against the embedded server: opening as a language
// command and as a cursor, lazy and full fetching of every column type (long
// text and image included), parameters of each type, prepared statements,
// statements without rows, the one-non-cursor rule, releasing commands and
// cursors on close, column discovery and a master/detail link.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/texts.h"
#include "dataset/clientdataset.h"
#include "dataset/ctdataset.h"
#include "dataset/memdataset.h"
#include "dataset/tests/livedatabase.h"
#include "db/bcd.h"
#include "db/datasource.h"
#include "db/fields.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace db;
using namespace tarnix::testing;

namespace {

// A data set that calls a stored procedure, the way the stored-procedure data set does.
class TProcDataSet : public TCTCustomDataSet {
public:
    // Marks the data set as a stored-procedure call and gives the procedure name and the statement
    // list the same name. The SQL text comes from Text, so whether Text is blank decides which way
    // an open goes.
    TProcDataSet(rtl::TComponent* AOwner, const std::string& Proc) : TCTCustomDataSet(AOwner) {
        SetStatementKind(skStoredProc);
        SetStoredProcName(Proc);
        StatementList()->SetText(Proc);
    }
    // Public so a test can fill it before Open; left empty, the data set calls the procedure by
    // name.
    rtl::TStringList Text;

protected:
    // Hands the base class this object's own list. The cast is needed because the override is
    // const while its return type is a modifiable list pointer.
    rtl::TStrings* SQLText() const override { return const_cast<rtl::TStringList*>(&Text); }
};

// Every test here runs against the live server connection named dbMain. Srv runs setup SQL
// directly, Db is the connection object the data sets resolve to, and Form is the owner given to
// each data set the tests create.
class CTDataSets : public LiveDatabaseTest {
protected:
    CTDataSets() : LiveDatabaseTest("dbMain") {}
    void SetUp() override {
        // Seeds table t with ids 1 to 5 named a to e before the base setup runs; most tests count
        // on exactly these five rows in this order.
        Srv.Sql("create table t (id int, name varchar(20))\n"
                "insert t values (1, 'a')\ninsert t values (2, 'b')\ninsert t values (3, 'c')\n"
                "insert t values (4, 'd')\ninsert t values (5, 'e')");
        LiveDatabaseTest::SetUp();
    }
    // Builds a query data set bound by name to dbMain; Cursor picks a CT-Library cursor instead of
    // a language command. Nothing is opened here, so a test can still set fetch size, max rows,
    // options or parameters before Open.
    TCTQueryDataSet* NewQuery(const std::string& Name, const std::string& SQL, bool Cursor = false) {
        auto* Q = new TCTQueryDataSet(Form.get());
        Q->SetName(Name);
        Q->SetDbName("dbMain");
        Q->SetUseCTLibCursor(Cursor);
        Q->SQL()->SetText(SQL);
        return Q;
    }
};

// ---- Opening ------------------------------------------------------------------

TEST_F(CTDataSets, LanguageCommandFetchesRowsAsNavigationNeedsThem) {
    // A language command keeps its result open and reads rows only as the record pointer moves.
    // Open needs one row, two Next calls bring the store to three, and Last drains the rest, which
    // is when ResultsPending turns false.
    TCTQueryDataSet* Q = NewQuery("qLang", "select id, name from t order by id");
    Q->Open();
    EXPECT_TRUE(Q->Active());
    EXPECT_TRUE(Q->ResultsPending());
    EXPECT_EQ(Q->StoredRows(), 1);   // only what the first record needed
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "a");
    Q->Next();
    Q->Next();
    EXPECT_EQ(Q->FieldByName("id")->AsInteger(), 3);
    EXPECT_EQ(Q->StoredRows(), 3);
    EXPECT_EQ(Q->RecordCount(), 3);   // what has been fetched so far
    Q->Last();
    EXPECT_FALSE(Q->ResultsPending());
    EXPECT_EQ(Q->RecordCount(), 5);
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "e");
    EXPECT_EQ(Column(*Q, "name"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(CTDataSets, CursorFetchesEveryRowInBlocks) {
    // With FetchRows at 2 the five rows come in blocks of 2, 2 and 1, and reading the whole column
    // must still give all five in order.
    TCTQueryDataSet* Q = NewQuery("qCur", "select id, name from t order by id", true);
    Q->SetFetchRows(2);
    Q->Open();
    // A cursor open keeps its main command for the later fetches.
    EXPECT_NE(Q->MainCommand(), nullptr);
    EXPECT_EQ(Column(*Q, "id"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(Q->ResultsPending());
    Q->Close();
    // The cursor was released: a second open under the same data set works again.
    Q->Open();
    EXPECT_EQ(Column(*Q, "id").size(), 5u);
}

TEST_F(CTDataSets, NoFetchOpensWithoutRowsAndFreesTheConnection) {
    TCTQueryDataSet* Q = NewQuery("qNone", "select id from t");
    // omNoFetch runs the statement but stores no rows and leaves nothing pending, so the data set
    // is active yet empty and at Eof.
    Q->SetOpenMethod(omNoFetch);
    Q->Open();
    EXPECT_TRUE(Q->Active());
    EXPECT_EQ(Q->RecordCount(), 0);
    EXPECT_TRUE(Q->Eof());
    EXPECT_FALSE(Q->ResultsPending());
    // A second language command on the same connection would be refused if the first result were
    // still pending; reading all five rows shows it was not.
    TCTQueryDataSet* Other = NewQuery("qOther", "select id from t");
    Other->Open();
    EXPECT_EQ(Column(*Other, "id").size(), 5u);
}

TEST_F(CTDataSets, MaxRowsStopsTheFetchAndCancelsTheRest) {
    TCTQueryDataSet* Q = NewQuery("qMax", "select id from t order by id");
    // MaxRows of 3 caps the store at rows 1 to 3 although the server has five, and the remaining
    // two are dropped rather than left pending.
    Q->SetMaxRows(3);
    Q->Open();
    EXPECT_EQ(Column(*Q, "id"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(Q->ResultsPending());
    // The result was cancelled: the connection takes the next statement.
    TCTQueryDataSet* Other = NewQuery("qAfter", "select count(*) n from t");
    Other->Open();
    // A count of 5 shows that the cap limited only the fetch, not the table.
    EXPECT_EQ(Other->FieldByName("n")->AsInteger(), 5);
}

TEST_F(CTDataSets, AutoFetchAllReadsEveryRowAtOpen) {
    // soAutoFetchAll reads the whole result during Open, so StoredRows is already 5 and the
    // connection is free at once, unlike the lazy open where it is 1.
    TCTQueryDataSet* Q = NewQuery("qAll", "select id from t");
    Q->SetSQLOptions(TSQLOptions{soAutoFetchAll});
    Q->Open();
    EXPECT_EQ(Q->StoredRows(), 5);
    EXPECT_FALSE(Q->ResultsPending());
}

TEST_F(CTDataSets, LocateAndLookupFindRowsNotFetchedYet) {
    // Lookup and Locate search past the rows stored so far, fetching more as they go. A failed
    // Locate for id 9 leaves the record where the earlier Locate put it, on id 5.
    TCTQueryDataSet* Q = NewQuery("qFind", "select id, name from t order by id");
    Q->Open();
    ASSERT_TRUE(Q->ResultsPending());
    ASSERT_LT(Q->StoredRows(), 5);
    EXPECT_EQ(Q->Lookup("id", rtl::Variant(4), "name").AsString(), "d");
    EXPECT_TRUE(Q->Locate("id", rtl::Variant(5), TLocateOptions{}));
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "e");
    EXPECT_FALSE(Q->Locate("id", rtl::Variant(9), TLocateOptions{}));
    EXPECT_EQ(Q->FieldByName("id")->AsInteger(), 5);
    EXPECT_EQ(Column(*Q, "id").size(), 5u);
}

TEST_F(CTDataSets, ConnectionIsFoundByPropertyOrNameOrRefused) {
    TCTQueryDataSet* Q = NewQuery("qDb", "select id from t");
    // An unknown DbName is refused with that name in the message. A blank name with no Database
    // set gives the generic message with the data set's name in front. Once Database is set
    // directly, Open uses it and connects it.
    Q->SetDbName("nosuch");
    try {
        Q->Open();
        FAIL() << "opened without a connection";
    } catch (const ECTMissingException& E) {
        EXPECT_NE(std::string(E.Message()).find("Could not find CTLibDatabase component named 'nosuch'"),
                  std::string::npos);
    }
    Q->SetDbName("");
    try {
        Q->Open();
        FAIL() << "opened without a connection";
    } catch (const ECTMissingException& E) {
        EXPECT_EQ(E.Message(), "qDb: " + std::string(SDatabaseOrDbName));
    }
    Q->SetDatabase(Db);
    Q->Open();
    EXPECT_EQ(Q->EffectiveDatabase(), Db);
    EXPECT_TRUE(Db->Connected());
}

TEST_F(CTDataSets, EmptyStatementIsRefused) {
    // A statement of blanks only is refused with ECTBadSQLException, and the data set stays
    // closed.
    TCTQueryDataSet* Q = NewQuery("qEmpty", "   ");
    EXPECT_THROW(Q->Open(), ECTBadSQLException);
    EXPECT_FALSE(Q->Active());
}

TEST_F(CTDataSets, ServerErrorEndsTheOpenAndLeavesTheConnectionUsable) {
    // A server error during Open must leave the data set closed and clear the connection's pending
    // result, which the second query's full read confirms.
    TCTQueryDataSet* Q = NewQuery("qBad", "select nosuchcolumn from t");
    EXPECT_ANY_THROW(Q->Open());
    EXPECT_FALSE(Q->Active());
    TCTQueryDataSet* Good = NewQuery("qGood", "select id from t");
    Good->Open();
    EXPECT_EQ(Column(*Good, "id").size(), 5u);
}

// ---- The one-non-cursor rule -------------------------------------------------------

TEST_F(CTDataSets, SecondNonCursorDataSetWithRowsPendingIsRefused) {
    // While a non-cursor data set still has rows pending on a connection, no other data set,
    // cursor or not, may open there. Each refusal names the data set that holds the connection,
    // passed to the format as q1 with a trailing space.
    TCTQueryDataSet* First = NewQuery("q1", "select id from t");
    First->Open();
    ASSERT_TRUE(First->ResultsPending());
    // Bound by the connection itself, not by its name: the rule still sees them on one connection.
    TCTQueryDataSet* Second = NewQuery("q2", "select name from t");
    Second->SetDbName("");
    Second->SetDatabase(Db);
    try {
        Second->Open();
        FAIL() << "second non-cursor data set opened";
    } catch (const ECTCursorException& E) {
        EXPECT_EQ(E.Message(), "q2: " + rtl::Format(SNonCursorOpenTwice, {"q1 "}));
    }
    TCTQueryDataSet* Cursor = NewQuery("q3", "select name from t", true);
    try {
        Cursor->Open();
        FAIL() << "cursor data set opened beside a non-cursor one";
    } catch (const ECTCursorException& E) {
        EXPECT_EQ(E.Message(), "q3: " + rtl::Format(SNonCursorOpenWithCursor, {"q1 "}));
    }
    // Once every row is fetched the connection is free.
    First->Last();
    // Last fetched every row of q1, so the same Second that was refused now opens.
    Second->Open();
    EXPECT_EQ(Column(*Second, "name").size(), 5u);
}

TEST_F(CTDataSets, CursorDataSetsShareAConnection) {
    // Two cursors take turns fetching one row at a time on one connection, and each keeps its own
    // position; the one-non-cursor rule does not apply between cursors.
    TCTQueryDataSet* A = NewQuery("cA", "select id from t order by id", true);
    TCTQueryDataSet* B = NewQuery("cB", "select name from t order by id", true);
    A->SetFetchRows(1);
    B->SetFetchRows(1);
    A->Open();
    B->Open();
    EXPECT_TRUE(A->ResultsPending());
    EXPECT_TRUE(B->ResultsPending());
    A->Next();
    B->Next();
    EXPECT_EQ(A->FieldByName("id")->AsInteger(), 2);
    EXPECT_EQ(B->FieldByName("name")->AsString(), "b");
    EXPECT_EQ(Column(*A, "id").size(), 5u);
    EXPECT_EQ(Column(*B, "name").size(), 5u);
}

// ---- Closing releases what the open took ------------------------------------------------

TEST_F(CTDataSets, CloseWithRowsPendingReleasesCommandAndCursor) {
    // Runs the same check for a language command and for a cursor. With a parameter, Open prepares
    // the statement itself, and FetchRows of 1 keeps rows pending, so Close must release the main,
    // column and prepare commands that the open took.
    for (bool Cursor : {false, true}) {
        SCOPED_TRACE(Cursor ? "cursor" : "language command");
        TCTQueryDataSet* Q = NewQuery(Cursor ? "rc1" : "rl1", "select id from t where id > :lo order by id", Cursor);
        Q->Params()->ParamByName("lo")->SetAsInteger(1);
        Q->SetFetchRows(1);
        Q->Open();
        ASSERT_TRUE(Q->ResultsPending());
        EXPECT_TRUE(Q->Prepared());
        Q->Close();
        EXPECT_EQ(Q->MainCommand(), nullptr);
        EXPECT_EQ(Q->ColumnCommand(), nullptr);
        EXPECT_FALSE(Q->Prepared());   // prepared by the open, released by the close
        EXPECT_EQ(Q->PrepareCommand(), nullptr);
        EXPECT_FALSE(Q->ResultsPending());
        // Nothing is left on the connection: another non-cursor data set opens and reads.
        TCTQueryDataSet* Next = NewQuery(Cursor ? "rc2" : "rl2", "select id from t");
        Next->Open();
        EXPECT_EQ(Column(*Next, "id").size(), 5u);
        Next->Close();
    }
}

TEST_F(CTDataSets, DestroyingAnOpenDataSetLeavesTheConnectionFree) {
    // A cursor data set freed while open must give up its cursor as it is destroyed; the next
    // language command reading all rows shows that nothing remained.
    TCTQueryDataSet* Q = NewQuery("qGone", "select id from t", true);
    Q->Open();
    Q->Free();
    TCTQueryDataSet* Next = NewQuery("qNext", "select id from t");
    Next->Open();
    EXPECT_EQ(Column(*Next, "id").size(), 5u);
}

// ---- Every column type ------------------------------------------------------------------------

struct TypeCase {
    // Column name as select * returns it.
    const char* Column;
    TFieldType Type;
    const char* Expect;   // AsString of the field, "" with Null
    // Whether the field must read as null; only the nul column expects it.
    bool Null;
};

TEST_F(CTDataSets, FetchesEveryColumnTypeBoundAndThroughLongData) {
    // One row holds one value of each type. The tinyint 200 fits because tinyint is unsigned, and
    // the last column carries a null.
    Srv.Sql("create table types (c char(6), vc varchar(10), i int, si smallint, ti tinyint, b bit, r real, "
            "f float, n numeric(10,2), m money, sm smallmoney, dt datetime, sdt smalldatetime, "
            "nul int null)\n"
            "insert types values ('ab', 'xyz', -7, 300, 200, 1, 1.5, 2.25, 1234.56, 12.3456, 7.5, "
            "'20240131 13:45:10.500', '20240131 13:45', null)");
    // Expected field type per column: char and varchar become strings, tinyint widens to smallint,
    // bit becomes boolean, real, float and numeric(10,2) become floats, money becomes BCD and
    // smallmoney currency. Entries with empty text are checked instead by the float and date
    // checks after the loop.
    const TypeCase Cases[] = {
        {"c", ftString, "ab", false},        {"vc", ftString, "xyz", false},   {"i", ftInteger, "-7", false},
        {"si", ftSmallint, "300", false},    {"ti", ftSmallint, "200", false}, {"b", ftBoolean, "True", false},
        {"r", ftFloat, "1.5", false},        {"f", ftFloat, "2.25", false},    {"n", ftFloat, "1234.56", false},
        {"m", ftBCD, "12.3456", false},      {"sm", ftCurrency, "", false},    {"dt", ftDateTime, "", false},
        {"sdt", ftDateTime, "", false},      {"nul", ftInteger, "", true},
    };
    // The second select adds a text column, which makes every column go through ct_get_data.
    for (const char* Extra : {"", ", convert(text, 'long') tx"}) {
        SCOPED_TRACE(*Extra ? "long data" : "bound");
        TCTQueryDataSet* Q = NewQuery(*Extra ? "qLong" : "qBound", std::string("select *") + Extra + " from types");
        // Trimming lets the char(6) value compare as ab, without the blanks the server pads it
        // with.
        Q->SetTrimResults(true);
        Q->Open();
        for (const TypeCase& C : Cases) {
            SCOPED_TRACE(C.Column);
            TField* F = Q->FieldByName(C.Column);
            EXPECT_EQ(F->DataType(), C.Type);
            EXPECT_EQ(F->IsNull(), C.Null);
            if (*C.Expect) {
                EXPECT_EQ(F->AsString(), C.Expect);
            }
        }
        // Money and smallmoney are also read as floats; 12.3456 and 7.5 must come out equal to
        // these doubles.
        EXPECT_DOUBLE_EQ(Q->FieldByName("m")->AsFloat(), 12.3456);
        EXPECT_DOUBLE_EQ(Q->FieldByName("sm")->AsFloat(), 7.5);
        // datetime keeps its milliseconds, here .500, while smalldatetime is checked only to the
        // minute, which is its resolution.
        EXPECT_EQ(rtl::FormatDateTime("yyyymmdd hh:nn:ss.zzz", Q->FieldByName("dt")->AsDateTime()),
                  "20240131 13:45:10.500");
        EXPECT_EQ(rtl::FormatDateTime("yyyymmdd hh:nn", Q->FieldByName("sdt")->AsDateTime()), "20240131 13:45");
        if (*Extra) {
            EXPECT_EQ(Q->FieldByName("tx")->AsString(), "long");
        }
        Q->Close();
    }
}

TEST_F(CTDataSets, LongTextImageAndBinaryArriveWhole) {
    std::string Text(5000, 'x');
    // Makes 5000 bytes of x with a letter at every 97th byte, so a lost or shifted chunk of long
    // data shows as a mismatch. For example, byte 97 gets 'a' + 97 % 26, which is t.
    for (std::size_t I = 0; I < Text.size(); I += 97) Text[I] = static_cast<char>('a' + I % 26);
    // The image literal is 3000 hex digits, that is 1500 bytes of 0xAA, and the checks below
    // expect exactly that. Row 2 is null in every column, for the null checks after Next.
    Srv.Sql("create table docs (id int, body text null, pic image null, raw binary(4) null)\n"
            "insert docs values (1, '" + Text + "', 0x" + std::string(3000, 'A') + ", 0x01020304)\n"
            "insert docs values (2, null, null, null)");
    TCTQueryDataSet* Q = NewQuery("qDocs", "select id, body, pic, raw from docs order by id");
    Q->Open();
    EXPECT_EQ(Q->FieldByName("body")->DataType(), ftMemo);
    EXPECT_EQ(Q->FieldByName("pic")->DataType(), ftBlob);
    EXPECT_EQ(Q->FieldByName("raw")->DataType(), ftBytes);
    EXPECT_EQ(Q->FieldByName("body")->AsString(), Text);
    EXPECT_EQ(Q->FieldByName("pic")->AsString(), std::string(1500, '\xAA'));
    EXPECT_EQ(Q->FieldByName("raw")->AsString().substr(0, 4), std::string("\x01\x02\x03\x04", 4));
    Q->Next();
    EXPECT_TRUE(Q->FieldByName("body")->IsNull());
    EXPECT_TRUE(Q->FieldByName("pic")->IsNull());
    EXPECT_TRUE(Q->FieldByName("raw")->IsNull());
}

// Before, numeric and decimal columns became doubles and money a double too:
// money at its maximum read 922337203685478, numeric(38,10) lost its last 22 digits.
TEST_F(CTDataSets, ExactNumbersArriveWithEveryDigit) {
    // Values at the edges of each type: money's largest value, smallmoney's smallest, and numerics
    // of 18 and 38 digits. The text read back must match every digit, so any pass through a double
    // would show.
    Srv.Sql("create table exact (m money, sm smallmoney, n18 numeric(18,4), n38 numeric(38,10), d decimal(15,2))\n"
            "insert exact values (922337203685477.5807, -214748.3648, 12345678901234.5678, "
            "-1234567890123456789012345678.0123456789, 1234567890123.45)");
    TCTQueryDataSet* Q = NewQuery("qExact", "select * from exact");
    Q->Open();
    const struct {
        const char* Column;
        TFieldType Type;
        const char* Text;
    } Cases[] = {
        {"m", ftBCD, "922337203685477.5807"},
        {"sm", ftCurrency, "-214748.3648"},   // a double holds every smallmoney
        {"n18", ftBCD, "12345678901234.5678"},
        {"n38", ftBCD, "-1234567890123456789012345678.0123456789"},
        {"d", ftFloat, "1234567890123.45"},   // 15 digits: a double holds them
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Column);
        EXPECT_EQ(Q->FieldByName(C.Column)->DataType(), C.Type);
        EXPECT_EQ(Q->FieldByName(C.Column)->AsString(), C.Text);
    }
}

// Money is held as a BCD of its digits with four places, as its text gives it.
TEST_F(CTDataSets, MoneyKeepsFourPlacesAndItsSign) {
    // Covers zero, the smallest step of 0.0001 with both signs, trailing zeros, and money's two
    // extreme values; a final null row checks the null indicator.
    const char* const Values[] = {"0.0000", "0.0001", "-0.0001", "-12.3400", "1.0000", "99999.9999",
                                  "922337203685477.5807", "-922337203685477.5808"};
    std::string Sql = "create table cash (k int, m money null)";
    for (std::size_t I = 0; I < std::size(Values); ++I)
        Sql += "\ninsert cash values (" + std::to_string(I) + ", " + Values[I] + ")";
    Srv.Sql(Sql + "\ninsert cash values (99, null)");
    TCTQueryDataSet* Q = NewQuery("qCash", "select m from cash order by k");
    Q->Open();
    for (const char* Value : Values) {
        SCOPED_TRACE(Value);
        TField* F = Q->FieldByName("m");
        ASSERT_EQ(F->DataType(), ftBCD);
        db::TBcd Stored;
        // GetFieldData fills a TBcd with the stored value. Comparing its bytes against StrToBcd of
        // the same text checks digits, scale and sign together, not only the printed value.
        ASSERT_TRUE(Q->GetFieldData(F, &Stored));
        const db::TBcd Expect = db::StrToBcd(Value);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Stored), db::BcdSize),
                  std::string(reinterpret_cast<const char*>(&Expect), db::BcdSize));
        Q->Next();
    }
    EXPECT_TRUE(Q->FieldByName("m")->IsNull());
}

TEST_F(CTDataSets, UnnamedColumnsAndNumericAsBCD) {
    // An expression column with no name is given a generated name, COLUMN1 for the first column.
    // soUseBCD turns numeric(12,3) into a BCD field that keeps 98765.432 exactly.
    TCTQueryDataSet* Q = NewQuery("qNames", "select 1 + 1, convert(numeric(12,3), 98765.432) amount");
    Q->SetSQLOptions(TSQLOptions{soUseBCD});
    Q->Open();
    EXPECT_EQ(Q->FieldDefs()->Items(0)->Name(), "COLUMN1");
    EXPECT_EQ(Q->Fields()->Fields(0)->AsInteger(), 2);
    EXPECT_EQ(Q->FieldByName("amount")->DataType(), ftBCD);
    EXPECT_EQ(Q->FieldByName("amount")->AsString(), "98765.432");
}

TEST_F(CTDataSets, UnsupportedColumnStopsUnlessToldToSkipIt) {
    // bigint is expected to raise ECTNotSupportedException naming the column. With TypeErrCont on
    // and TypeErrShow off, the same Open then drops that column and leaves only id. If the server
    // accepts bigint, the test is skipped.
    TCTQueryDataSet* Q = NewQuery("qType", "select id, convert(bigint, 5) big from t");
    try {
        Q->Open();
    } catch (const ECTNotSupportedException& E) {
        EXPECT_EQ(E.Message(), "qType: " + rtl::Format(SUnsupportedFieldType, {"big"}));
        Q->SetTypeErrCont(true);
        Q->SetTypeErrShow(false);
        Q->Open();
        EXPECT_EQ(Q->FieldCount(), 1);
        EXPECT_EQ(Column(*Q, "id").size(), 5u);
        return;
    }
    GTEST_SKIP() << "the server describes bigint as a supported type";
}

// ---- Parameters -------------------------------------------------------------------------------

TEST_F(CTDataSets, ParametersOfEachTypeSelectTheirRow) {
    // The two rows differ in every column, and each case filters on one column with row two's
    // value, so a parameter sent with the wrong type or value returns nothing or the wrong row.
    Srv.Sql("create table p (s varchar(10), i int, si smallint, f float, m money, b bit, d datetime, "
            "n numeric(10,2))\n"
            "insert p values ('one', 1, 10, 1.5, 2.25, 1, '20240101 10:00', 3.25)\n"
            "insert p values ('two', 2, 20, 2.5, 4.5, 0, '20240102 11:30', 6.5)");
    struct ParamCase {
        const char* Where;
        std::function<void(TParam*)> Set;
    };
    const ParamCase Cases[] = {
        {"s = :v", [](TParam* P) { P->SetAsString("two"); }},
        {"i = :v", [](TParam* P) { P->SetAsInteger(2); }},
        {"si = :v", [](TParam* P) { P->SetAsSmallInt(20); }},
        {"f = :v", [](TParam* P) { P->SetAsFloat(2.5); }},
        {"m = :v", [](TParam* P) { P->SetAsCurrency(rtl::Currency::FromRaw(45000)); }},
        {"b = :v", [](TParam* P) { P->SetAsBoolean(false); }},
        {"d = :v", [](TParam* P) { P->SetAsDateTime(rtl::EncodeDate(2024, 1, 2) + rtl::EncodeTime(11, 30, 0, 0)); }},
        {"n = :v", [](TParam* P) { P->SetAsBCD(rtl::Currency::FromRaw(65000)); }},
    };
    // K counts across both loops, so the 8 cases times 2 modes give 16 distinct names, qp1 to
    // qp16.
    int K = 0;
    for (const ParamCase& C : Cases) {
        SCOPED_TRACE(C.Where);
        for (bool Cursor : {false, true}) {
            SCOPED_TRACE(Cursor ? "cursor" : "dynamic");
            TCTQueryDataSet* Q = NewQuery("qp" + rtl::IntToStr(++K), std::string("select s from p where ") + C.Where,
                                          Cursor);
            // The single :v marker must be parsed into exactly one parameter before Open.
            ASSERT_EQ(Q->Params()->Count(), 1);
            C.Set(Q->Params()->Items(0));
            Q->Open();
            EXPECT_EQ(Column(*Q, "s"), std::vector<std::string>{"two"});
            Q->Close();
        }
    }
}

TEST_F(CTDataSets, EmptyStringParameterGoesAsOneBlankAndNullAsNull) {
    // Row 1 holds a single blank and row 2 a null.
    Srv.Sql("create table e (id int, s varchar(5) null)\ninsert e values (1, ' ')\ninsert e values (2, null)");
    TCTQueryDataSet* Ins = NewQuery("qBlank", "insert e (id, s) values (3, :s)");
    // An empty string parameter is inserted as row 3, and the check below expects it to equal the
    // one-blank row.
    Ins->Params()->ParamByName("s")->SetAsString("");
    Ins->ExecSQL();
    // Stored as the blank literal is, not as a NUL character.
    EXPECT_EQ(Srv.Sql("select id from e where s = ' ' order by id"),
              (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));
    // A null parameter is sent as null (indicator -1): under the server's null rules it matches the null row.
    TCTQueryDataSet* Q = NewQuery("qNull", "select id from e where s = :s");
    // Setting a value and then clearing it leaves the parameter null, and the query expects only
    // the null row, id 2, to match.
    Q->Params()->ParamByName("s")->SetAsString("x");
    Q->Params()->ParamByName("s")->Clear();
    Q->Open();
    EXPECT_EQ(Column(*Q, "id"), std::vector<std::string>{"2"});
}

TEST_F(CTDataSets, DateTimeTicksSurviveAReadAndAResend) {
    // The offsets (Tick*10+1)/3 milliseconds run 0, 3, 7, 10 and up to 997, one for each of the
    // 300 ticks in the last second before midnight, so every fraction the server's datetime stores
    // is used.
    Srv.Sql("create table ticks (n int, d datetime)");
    std::string Batch;
    for (int Tick = 0; Tick < 300; ++Tick)
        Batch += "insert ticks values (" + std::to_string(Tick) + ", dateadd(ms, " +
                 std::to_string((Tick * 10 + 1) / 3) + ", '20240229 23:59:59'))\n";
    Srv.Sql(Batch);
    TCTQueryDataSet* All = NewQuery("qTicks", "select n, d from ticks order by n");
    All->SetSQLOptions(TSQLOptions{soAutoFetchAll});
    All->Open();
    std::vector<rtl::TDateTime> Read;
    for (All->First(); !All->Eof(); All->Next()) Read.push_back(All->FieldByName("d")->AsDateTime());
    All->Close();
    ASSERT_EQ(Read.size(), 300u);
    TCTQueryDataSet* Q = NewQuery("qTick", "select n from ticks where d = :d");
    int Missed = 0;
    // Each value read back is sent again as a parameter, and the query must find exactly its own
    // row, so rounding by even one tick either way counts as a miss.
    for (std::size_t I = 0; I < Read.size(); ++I) {
        Q->Params()->ParamByName("d")->SetAsDateTime(Read[I]);
        Q->Open();
        if (Q->IsEmpty() || Q->FieldByName("n")->AsInteger() != static_cast<int>(I)) ++Missed;
        Q->Close();
    }
    EXPECT_EQ(Missed, 0);
}

// ---- Statements without rows --------------------------------------------------------------------

TEST_F(CTDataSets, ExecSQLRunsStatementsWithParametersAndCountsRows) {
    // Inserts row 6 through named parameters, and RowsAffected must report 1.
    TCTQueryDataSet* Ins = NewQuery("qIns", "insert t (id, name) values (:id, :name)");
    Ins->Params()->ParamByName("id")->SetAsInteger(6);
    Ins->Params()->ParamByName("name")->SetAsString("f");
    Ins->ExecSQL();
    EXPECT_EQ(Ins->RowsAffected(), 1);
    EXPECT_EQ(Srv.Sql("select name from t where id = 6"), (std::vector<std::vector<std::string>>{{"f"}}));

    TCTQueryDataSet* Upd = NewQuery("qUpd", "update t set name = 'z' where id <= :top");
    // Ids 1, 2 and 3 satisfy id <= 3, hence 3 rows affected.
    Upd->Params()->ParamByName("top")->SetAsInteger(3);
    Upd->ExecSQL();
    EXPECT_EQ(Upd->RowsAffected(), 3);
}

TEST_F(CTDataSets, NullParameterOfExecSQLBecomesTheWordNull) {
    Srv.Sql("create table n (id int, idx int null, v varchar(10) null)");
    // The parameter names are crossed against the columns, and :id also appears inside a quoted
    // literal. The null id parameter, typed integer, must become the word NULL only at its own
    // marker.
    TCTQueryDataSet* Q = NewQuery("qNullExec", "insert n (id, idx, v) values (:idx, :id, ':id')");
    Q->Params()->ParamByName("idx")->SetAsInteger(7);
    Q->Params()->ParamByName("id")->Clear();
    Q->Params()->ParamByName("id")->SetDataType(ftInteger);
    Q->ExecSQL();
    // Only the whole marker outside the literal was replaced; the parameters are as they were.
    EXPECT_EQ(Srv.Sql("select id, idx, v from n"), (std::vector<std::vector<std::string>>{{"7", "NULL", ":id"}}));
    EXPECT_EQ(Q->Params()->Count(), 2);
    EXPECT_EQ(Q->SQL()->Text(), "insert n (id, idx, v) values (:idx, :id, ':id')\r\n");
}

TEST_F(CTDataSets, MemoAndBlobParametersGoWhole) {
    Srv.Sql("create table m (id int, note text null, pic image null)");
    // The memo holds an apostrophe and text that looks like a marker, :id, and both must reach the
    // column unchanged. The blob is the two bytes 01 and FF, so its datalength is 2.
    TCTQueryDataSet* Q = NewQuery("qMemo", "insert m (id, note, pic) values (:id, :note, :pic)");
    Q->Params()->ParamByName("id")->SetAsInteger(1);
    Q->Params()->ParamByName("note")->SetAsMemo("it's :id here");
    Q->Params()->ParamByName("pic")->SetAsBlob(std::string("\x01\xFF", 2));
    Q->ExecSQL();
    EXPECT_EQ(Srv.Sql("select id, note from m"), (std::vector<std::vector<std::string>>{{"1", "it's :id here"}}));
    EXPECT_EQ(Srv.Sql("select datalength(pic) from m"), (std::vector<std::vector<std::string>>{{"2"}}));

    // Before, an odd number of double quotes in a memo, or of 0x22 bytes in an image, was refused.
    Q->Params()->ParamByName("id")->SetAsInteger(2);
    // A lone double quote in the memo and a single 0x22 byte in the image; the image reads back as
    // its hex text, 22.
    Q->Params()->ParamByName("note")->SetAsMemo("a 5\" disk");
    Q->Params()->ParamByName("pic")->SetAsBlob("\"");
    Q->ExecSQL();
    EXPECT_EQ(Srv.Sql("select note, pic from m where id = 2"), (std::vector<std::vector<std::string>>{{"a 5\" disk", "22"}}));
}

TEST_F(CTDataSets, RowCountAndIdentityColumnsOfAStatement) {
    // The select's ROWCNT and IDENT columns are what ExecSQL takes for RowsAffected and
    // IdentityValue: 4 and 1234 here.
    TCTQueryDataSet* Q = NewQuery("qIdent", "select 4 ROWCNT, 1234 IDENT");
    Q->ExecSQL();
    EXPECT_EQ(Q->RowsAffected(), 4);
    EXPECT_EQ(Q->IdentityValue(), 1234);
}

TEST_F(CTDataSets, ProcedureOutputParametersComeBack) {
    // The procedure doubles @a into @b and adds one to @c. With a = 21 and c = 9, b comes back as
    // 42 and c as 10. Its return status is not checked here.
    Srv.Sql("create procedure twice @a int, @b int output, @c int output as\n"
            "begin select @b = @a * 2 select @c = @c + 1 return 3 end");
    TCTQueryDataSet* Q = NewQuery("qProc", "exec twice :a, :b output, :c output");
    Q->Params()->ParamByName("a")->SetAsInteger(21);
    Q->Params()->ParamByName("b")->SetAsInteger(0);
    // b is output only while c goes both ways, so c's 9 is the input that the procedure
    // increments.
    Q->Params()->ParamByName("b")->SetParamType(ptOutput);
    Q->Params()->ParamByName("c")->SetAsInteger(9);
    Q->Params()->ParamByName("c")->SetParamType(ptInputOutput);
    Q->ExecSQL();
    EXPECT_EQ(Q->Params()->ParamByName("b")->AsInteger(), 42);
    EXPECT_EQ(Q->Params()->ParamByName("c")->AsInteger(), 10);
}

TEST_F(CTDataSets, PrepareAndUnprepareByHand) {
    // A Prepare made by the caller survives Close, unlike one made by Open, so a second Open with
    // a new parameter value finds it still prepared. Only UnPrepare releases the prepare command.
    TCTQueryDataSet* Q = NewQuery("qPrep", "select name from t where id = :id");
    Q->Params()->ParamByName("id")->SetAsInteger(4);
    Q->Prepare();
    EXPECT_TRUE(Q->Prepared());
    EXPECT_NE(Q->PrepareCommand(), nullptr);
    Q->Open();
    EXPECT_EQ(Column(*Q, "name"), std::vector<std::string>{"d"});
    Q->Close();
    EXPECT_TRUE(Q->Prepared());   // prepared by the caller: kept
    Q->Params()->ParamByName("id")->SetAsInteger(5);
    Q->Open();
    EXPECT_EQ(Column(*Q, "name"), std::vector<std::string>{"e"});
    Q->Close();
    Q->UnPrepare();
    EXPECT_FALSE(Q->Prepared());
    EXPECT_EQ(Q->PrepareCommand(), nullptr);
}

// Before, a statement's id was the time of day: data sets prepared within one
// millisecond on one connection shared it, so the second prepare failed or one
// release freed the other's statement.
TEST_F(CTDataSets, StatementsPreparedOnOneConnectionKeepTheirOwnIds) {
    // Five data sets on one connection prepare the same text, and each must get its own statement
    // id. Unpreparing the first and third must not disturb the others, which then open and return
    // the name for id I + 1: Qs[3], with id 4, gives d.
    std::vector<TCTQueryDataSet*> Qs;
    std::set<std::string> Ids;
    for (int I = 1; I <= 5; ++I) {
        TCTQueryDataSet* Q = NewQuery("qSame" + std::to_string(I), "select name from t where id = :id");
        Q->Params()->ParamByName("id")->SetAsInteger(I);
        Q->Prepare();
        EXPECT_TRUE(Q->Prepared());
        Ids.insert(Q->StatementId());
        Qs.push_back(Q);
    }
    EXPECT_EQ(Ids.size(), Qs.size());
    Qs[0]->UnPrepare();
    Qs[2]->UnPrepare();
    const char* const Names[] = {"a", "b", "c", "d", "e"};
    for (int I : {1, 3, 4}) {
        SCOPED_TRACE(I);
        Qs[I]->Open();
        EXPECT_EQ(Column(*Qs[I], "name"), std::vector<std::string>{Names[I]});
        Qs[I]->Close();
    }
}

// ---- Column discovery ---------------------------------------------------------------------------

TEST_F(CTDataSets, ColumnNamesWithoutRowsAndFormatOnlyAlwaysRestored) {
    TCTQueryDataSet* Q = NewQuery("qCols", "select id, name from t");
    // GetColumnNames describes the result without fetching rows. It returns 1 here and fills a
    // comma-separated name list and a count.
    EXPECT_EQ(Q->GetColumnNames(), 1);
    EXPECT_EQ(Q->ColumnNames(), "id, name");
    EXPECT_EQ(Q->ColumnCount(), 2);

    TCTQueryDataSet* Bad = NewQuery("qColsBad", "select id from nosuchtable");
    // A failing description must still take the connection out of format-only mode, as Db's
    // process options show.
    EXPECT_ANY_THROW(Bad->GetColumnNames());
    EXPECT_FALSE(Db->ProcOptions().Contains(poFormatOnly));
    // The connection is not left in format-only mode: rows still come.
    TCTQueryDataSet* After = NewQuery("qColsAfter", "select id from t");
    After->Open();
    EXPECT_EQ(Column(*After, "id").size(), 5u);
}

// ---- Master and detail ----------------------------------------------------------------------------

TEST_F(CTDataSets, DetailFollowsItsMaster) {
    // Order 1 has two lines, order 2 has one and order 3 has none.
    Srv.Sql("create table orders (order_id int, who varchar(10))\n"
            "insert orders values (1, 'ann')\ninsert orders values (2, 'bob')\ninsert orders values (3, 'cy')\n"
            "create table lines (order_id int, item varchar(10))\n"
            "insert lines values (1, 'pen')\ninsert lines values (1, 'ink')\ninsert lines values (2, 'pad')");
    TCTQueryDataSet* Master = NewQuery("qOrders", "select order_id, who from orders order by order_id", true);
    auto* Source = new TDataSource(Form.get());
    Source->SetDataSet(Master);
    TCTQueryDataSet* Detail =
        NewQuery("qLines", "select item from lines where order_id = :order_id order by item", true);
    // The detail's :order_id is taken from the master through this data source, so the detail's
    // rows follow each move of the master.
    Detail->SetDataSource(Source);
    EXPECT_EQ(Detail->DataSource(), Source);
    Master->Open();
    Detail->Open();
    EXPECT_EQ(Column(*Detail, "item"), (std::vector<std::string>{"ink", "pen"}));
    Master->Next();
    EXPECT_EQ(Column(*Detail, "item"), std::vector<std::string>{"pad"});
    Master->Next();
    EXPECT_TRUE(Detail->IsEmpty());
    Master->Close();
    // Closing the master closes the detail too.
    EXPECT_FALSE(Detail->Active());

    // A source that leads back to the detail is refused.
    auto* Back = new TDataSource(Form.get());
    Back->SetDataSet(Detail);
    try {
        // Master would draw from Detail, which already draws from Master, so the link is refused
        // with the master's name in the message.
        Master->SetDataSource(Back);
        FAIL() << "circular link accepted";
    } catch (const ECTDataSetException& E) {
        EXPECT_EQ(E.Message(), "qOrders: " + std::string(SCircularDataLink));
    }
}

// ---- Client data set base ---------------------------------------------------------------------------

TEST_F(CTDataSets, NestedFieldItemNeedsAFieldName) {
    TCTQueryDataSet* Q = NewQuery("qNested", "select id from t");
    // An item cannot be activated until it has a field name, and this error message carries no
    // data set prefix.
    TCTNestedFieldItem* Item = Q->NestedFields()->Add();
    try {
        Item->SetActive(true);
        FAIL() << "activated without a field name";
    } catch (const ECTDataSetException& E) {
        EXPECT_EQ(E.Message(), SNoFieldName);
    }
    Item->SetFieldName("kids");
    Item->SetActive(true);
    EXPECT_TRUE(Item->Active());
    // A data set named by an item is cleared from it when it goes.
    TCTQueryDataSet* Kid = NewQuery("qKid", "select id from t");
    Item->SetDataSet(Kid);
    // Freeing the data set given to the item must clear the item's pointer, so the item never
    // refers to a freed object.
    Kid->Free();
    EXPECT_EQ(Item->DataSet(), nullptr);
}

// A nested field named like a column of the result was added beside it and
// hidden behind it: a lookup by the name found the column only.
TEST_F(CTDataSets, ANestedFieldNamedLikeAColumnIsRefused) {
    // An active nested field named id clashes with the result's own id column. Open must fail with
    // a duplicate-name error, leave the data set closed and leave the connection free for the next
    // query.
    TCTQueryDataSet* Q = NewQuery("qClash", "select id from t");
    TCTNestedFieldItem* Item = Q->NestedFields()->Add();
    Item->SetFieldName("id");
    Item->SetActive(true);
    try {
        Q->Open();
        FAIL() << "a nested field hidden behind a column";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Duplicate field name 'id'"), std::string::npos) << E.Message();
    }
    EXPECT_FALSE(Q->Active());
    TCTQueryDataSet* Next = NewQuery("qAfter", "select id from t");
    Next->Open();
    EXPECT_TRUE(Next->Active());
}

TEST_F(CTDataSets, EditedRowsStayInTheStoreAndCancelPutsValuesBack) {
    // Cancel restores the stored value, and Post keeps the edit in the local row store. Moving to
    // Last and back checks that the edit survives navigation, while the server's row still reads
    // a.
    TCTQueryDataSet* Q = NewQuery("qEdit", "select id, name from t order by id");
    Q->Open();
    Q->Edit();
    Q->FieldByName("name")->SetAsString("changed");
    Q->Cancel();
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "a");
    Q->Edit();
    Q->FieldByName("name")->SetAsString("kept");
    Q->Post();
    Q->Last();
    Q->First();
    EXPECT_EQ(Q->FieldByName("name")->AsString(), "kept");
    // The server's row is untouched: posting to a server is not this layer's.
    EXPECT_EQ(Srv.Sql("select name from t where id = 1"), (std::vector<std::vector<std::string>>{{"a"}}));
}

TEST_F(CTDataSets, NestedFieldsHoldTheDetailRowsOfEachRow) {
    Srv.Sql("create table orders (order_id int, who varchar(10))\n"
            "insert orders values (1, 'ann')\ninsert orders values (2, 'bob')\n"
            "create table lines (order_id int, item varchar(10))\n"
            "insert lines values (1, 'pen')\ninsert lines values (1, 'ink')\ninsert lines values (2, 'pad')");
    // Lines takes its :order_id from each Orders row. It is attached behind the nested field
    // lines, so each Orders row carries its own detail rows as a ftDataSet field.
    TCTQueryDataSet* Lines = NewQuery("qItems", "select item from lines where order_id = :order_id order by item");
    TCTQueryDataSet* Orders = NewQuery("qOrd", "select order_id, who from orders order by order_id", true);
    TCTNestedFieldItem* Item = Orders->NestedFields()->Add();
    Item->SetFieldName("lines");
    Item->SetDataSet(Lines);
    Item->SetActive(true);
    Orders->Open();
    TField* F = Orders->FieldByName("lines");
    EXPECT_EQ(F->DataType(), ftDataSet);
    for (const std::vector<std::string>& Expect :
         {std::vector<std::string>{"ink", "pen"}, std::vector<std::string>{"pad"}}) {
        // The nested field's value comes as a stream that holds a saved data set. It is loaded
        // into a memory data set, opened if loading left it closed, and its items are read in
        // order.
        rtl::TMemoryStream* Value = Orders->GetBlobStream(F);
        ASSERT_NE(Value, nullptr);
        TCTCustomMemDataSet Copy(nullptr);
        Value->SetPosition(0);
        Copy.LoadFromStream(Value);
        if (!Copy.Active()) Copy.Open();
        std::vector<std::string> Items;
        for (Copy.First(); !Copy.Eof(); Copy.Next()) Items.push_back(Copy.FieldByName("item")->AsString());
        EXPECT_EQ(Items, Expect);
        Orders->Next();
    }
}

TEST_F(CTDataSets, RequeryReadsTheServerAgain) {
    // Requery must drop the rows already held and run the statement again, so the row inserted
    // after Open appears as id 6.
    TCTQueryDataSet* Q = NewQuery("qRe", "select id from t order by id");
    Q->Open();
    Q->Next();
    Srv.Sql("insert t values (6, 'f')");
    Q->Requery();
    EXPECT_EQ(Column(*Q, "id"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(CTDataSets, UniDirectionalRefusesToGoBack) {
    // A unidirectional data set moves only forward; Prior raises ECTUniDirException with the data
    // set name.
    TCTQueryDataSet* Q = NewQuery("qUni", "select id from t order by id");
    Q->SetUniDirectional(true);
    Q->Open();
    Q->Next();
    Q->Next();
    try {
        Q->Prior();
        FAIL() << "moved back";
    } catch (const ECTUniDirException& E) {
        EXPECT_EQ(E.Message(), "qUni: " + std::string(SUniDirectional));
    }
}

TEST_F(CTDataSets, BlockReadsFetchABlockAtATime) {
    // A block read size of 2 makes each fetch take two rows. The store holds 1 row after Open, 3
    // once row 2 is needed and 5 once row 4 is, giving 1, 3, 3, 5, 5. Setting the size back to 0
    // ends block reading.
    TCTQueryDataSet* Q = NewQuery("qBlock", "select id from t order by id");
    Q->Open();
    Q->SetBlockReadSize(2);
    std::vector<int> Seen, Stored;
    for (; !Q->Eof(); Q->Next()) {
        Seen.push_back(Q->FieldByName("id")->AsInteger());
        Stored.push_back(Q->StoredRows());
    }
    Q->SetBlockReadSize(0);
    EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Stored, (std::vector<int>{1, 3, 3, 5, 5}));
}

TEST_F(CTDataSets, StoredProcedureGoesAsCallOrAsItsText) {
    // The procedure returns the ids above @lo and has a return status of 7.
    Srv.Sql("create procedure above @lo int as\nbegin select id from t where id > @lo order by id return 7 end");
    // Blank text: a remote procedure call with the parameters, then its return status.
    auto* Call = new TProcDataSet(Form.get(), "above");
    Call->SetName("spCall");
    Call->SetDbName("dbMain");
    // The ptResult parameter receives the return status, 7, once the rows have been read.
    Call->Params()->CreateParam(ftInteger, "Result", ptResult);
    Call->Params()->CreateParam(ftInteger, "lo", ptInput)->SetAsInteger(3);
    Call->Open();
    EXPECT_EQ(Column(*Call, "id"), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(Call->Params()->ParamByName("Result")->AsInteger(), 7);
    Call->Close();
    // With text: the text goes as a language command.
    auto* Lang = new TProcDataSet(Form.get(), "above");
    Lang->SetName("spLang");
    Lang->SetDbName("dbMain");
    // Filled text is sent in place of a call, so exec above 4 yields only id 5, and no result
    // parameter is declared.
    Lang->Text.SetText("exec above 4");
    Lang->Open();
    EXPECT_EQ(Column(*Lang, "id"), std::vector<std::string>{"5"});
}

TEST_F(CTDataSets, AutoDbMakesAPrivateConnectionFromItsParameters) {
    // With AutoDb the data set builds its own connection from AutoDbParams and owns it instead of
    // using dbMain, so EffectiveDatabase must be that private connection, not Db.
    auto* Q = new TCTQueryDataSet(Form.get());
    Q->SetName("qAuto");
    Q->SQL()->SetText("select id from t");
    Q->SetAutoDb(true);
    EXPECT_TRUE(Q->UseDbParams());
    Q->AutoDbParams()->Add("SERVERNAME=" + Srv.Name());
    Q->AutoDbParams()->Add("USERNAME=sa");
    Q->AutoDbParams()->Add("LOGINPROMPT=0");
    Q->Open();
    ASSERT_NE(Q->EffectiveDatabase(), nullptr);
    EXPECT_NE(Q->EffectiveDatabase(), Db);
    EXPECT_EQ(Q->EffectiveDatabase()->Owner(), Q);
    EXPECT_EQ(Column(*Q, "id").size(), 5u);
}

TEST_F(CTDataSets, FileOpenTakesTheRowsFromTheSaveFile) {
    // The rows are saved after FetchAll, so the file holds all five. After the table is emptied,
    // omFile must open from the file alone and return the original names.
    const std::string File = Srv.Server.Root() + "/rows.dat";
    TCTQueryDataSet* Q = NewQuery("qFile", "select id, name from t order by id");
    Q->Open();
    Q->FetchAll();
    Q->SaveDataToFile(File);
    Q->Close();
    Srv.Sql("delete t");
    Q->SetOpenMethod(omFile);
    Q->SetFileName(File);
    Q->Open();
    EXPECT_EQ(Column(*Q, "name"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

} // namespace
