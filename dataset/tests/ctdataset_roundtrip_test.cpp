// Values and names that must come back from the server as they went: exact
// decimals of every scale the server describes, read and set through each
// accessor of their field, and tables whose names hold a quote; each edited
// and posted through a live query and a table data set and read back by a
// connection of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dataset/cttable.h"
#include "dataset/tests/livequery.h"
#include "db/fields.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One column's row: the value the server holds to begin with, what the field
// reads from it, the accessor that writes a new value and the value the server
// holds after the post.
struct ExactCase {
    const char* What;
    const char* Column;
    const char* Stored;                         // as the server shows it
    const char* AsString;                       // the field's exact text
    const char* AsInteger;                      // nullptr: a range error
    const char* AsCurrency;                     // four decimals; nullptr: a range error
    std::function<void(TField*)> Set;
    const char* Posted;                         // as the server shows it after the post
};

const std::vector<ExactCase>& Cases() {
    static const std::vector<ExactCase> Table = {
        {"numeric(20,6) set as a float", "n20", "0.123456", "0.123456", "0", "0.1235",
         [](TField* F) { F->SetAsFloat(0.654321); }, "0.654321"},
        {"numeric(20,6) set as a float variant", "n20", "-12345678901234.000001", "-12345678901234.000001",
         nullptr, "-12345678901234", [](TField* F) { F->SetValue(rtl::Variant(98765432101234.5)); },
         "98765432101234.500000"},
        {"numeric(20,6) set as an integer", "n20", "2147483647.999999", "2147483647.999999", "2147483647",
         "2147483648", [](TField* F) { F->SetAsInteger(-2147483647 - 1); }, "-2147483648.000000"},
        {"numeric(20,6) set as a currency", "n20", "-0.000050", "-0.00005", "0", "-0.0001",
         [](TField* F) { F->SetAsCurrency(rtl::Currency::FromRaw(-123456789012345678LL)); },
         "-12345678901234.567800"},
        {"numeric(38,2) set as a float", "n38", "12345678901234567.25", "12345678901234567.25", nullptr, nullptr,
         [](TField* F) { F->SetAsFloat(1e35); }, "100000000000000000000000000000000000.00"},
        {"numeric(38,2) set as a text variant", "n38", "-99999999999999999999999999999999999.99",
         "-99999999999999999999999999999999999.99", nullptr, nullptr,
         [](TField* F) { F->SetValue(rtl::Variant(std::string("12345678901234567.25"))); },
         "12345678901234567.25"},
        {"numeric(38,2) set as an int64 variant", "n38", "-2147483648.49", "-2147483648.49", "-2147483648",
         "-2147483648.49", [](TField* F) { F->SetValue(rtl::Variant(rtl::Int64(-9223372036854775807LL - 1))); },
         "-9223372036854775808.00"},
        {"numeric(38,33) set as a text", "n3833", "12345.123456789012345678901234567890123",
         "12345.123456789012345678901234567890123", "12345", "12345.1235",
         [](TField* F) { F->SetAsString("-0.000000000000000000000000000000001"); },
         "-0.000000000000000000000000000000001"},
        {"numeric(38,33) set as a float", "n3833", "-0.000000000000000000000000000000001",
         "-0.000000000000000000000000000000001", "0", "0", [](TField* F) { F->SetAsFloat(0.1); },
         "0.100000000000000000000000000000000"},
        {"numeric(38,38) set as a text", "n3838", "0.12345678901234567890123456789012345678",
         "0.12345678901234567890123456789012345678", "0", "0.1235",
         [](TField* F) { F->SetAsString("-0.99999999999999999999999999999999999999"); },
         "-0.99999999999999999999999999999999999999"},
        {"numeric(38,38) set as a currency", "n3838", "-0.00000000000000000000000000000000000001",
         "-0.00000000000000000000000000000000000001", "0", "0",
         [](TField* F) { F->SetAsCurrency(rtl::Currency::FromRaw(-1)); },
         "-0.00010000000000000000000000000000000000"},
    };
    return Table;
}

class RoundTrip : public LiveDatabaseTest {
protected:
    RoundTrip() : LiveDatabaseTest("dbRound") {}
    void SetUp() override {
        std::string Sql = "create table exact (id int not null, n20 numeric(20,6) null, n38 numeric(38,2) null, "
                          "n3833 numeric(38,33) null, n3838 numeric(38,38) null)\n"
                          "create unique index ix_exact on exact (id)\n";
        Srv.Sql(Sql);
        LiveDatabaseTest::SetUp();
    }
    // Each case's first value in a row of its own, id 1, 2, ...
    void FillRows() {
        Srv.Sql("delete exact");
        int Id = 0;
        for (const ExactCase& C : Cases())
            Srv.Sql("insert exact (id, " + std::string(C.Column) + ") values (" + std::to_string(++Id) + ", " +
                    C.Stored + ")");
    }
    std::string OnServer(int Id, const std::string& Column) {
        Rows R = Srv.Sql("select " + Column + " from exact where id = " + std::to_string(Id));
        return R.empty() || R[0].empty() ? "(no row)" : R[0][0];
    }

    // Reads each case's row through every accessor, writes the new value with
    // the case's accessor, and posts; the server is read after each post.
    void RunCases(TCTCustomDataSet* DS) {
        int Id = 0;
        for (const ExactCase& C : Cases()) {
            SCOPED_TRACE(C.What);
            ++Id;
            ASSERT_EQ(OnServer(Id, C.Column), C.Stored);
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
            TField* F = DS->FieldByName(C.Column);
            ASSERT_EQ(F->DataType(), ftBCD);
            EXPECT_EQ(F->AsString(), C.AsString);
            EXPECT_EQ(F->AsFloat(), std::strtod(C.Stored, nullptr));
            EXPECT_EQ(rtl::VarToStr(F->AsVariant()), C.AsString);
            if (C.AsInteger)
                EXPECT_EQ(rtl::IntToStr(F->AsInteger()), C.AsInteger);
            else
                EXPECT_THROW(F->AsInteger(), rtl::EDatabaseError);
            if (C.AsCurrency)
                EXPECT_EQ(rtl::CurrToStr(F->AsCurrency()), C.AsCurrency);
            else
                EXPECT_THROW(F->AsCurrency(), rtl::EDatabaseError);
            try {
                DS->Edit();
                C.Set(F);
                DS->Post();
            } catch (const std::exception& E) {
                ADD_FAILURE() << "edit: " << E.what();
                if (DS->State() != dsBrowse) DS->Cancel();
                continue;
            }
            EXPECT_EQ(OnServer(Id, C.Column), C.Posted);
            // The row is found again by its new value: what the store holds is what the server holds.
            try {
                DS->Edit();
                F->SetAsString(F->AsString());
                DS->FieldByName("id")->SetAsInteger(Id + 100);
                DS->Post();
            } catch (const std::exception& E) {
                ADD_FAILURE() << "second edit: " << E.what();
                if (DS->State() != dsBrowse) DS->Cancel();
                continue;
            }
            EXPECT_EQ(OnServer(Id + 100, C.Column), C.Posted);
        }
        // Inserted rows carry the same digits.
        Id = 200;
        for (const ExactCase& C : Cases()) {
            SCOPED_TRACE(std::string("insert: ") + C.What);
            ++Id;
            try {
                DS->Append();
                DS->FieldByName("id")->SetAsInteger(Id);
                C.Set(DS->FieldByName(C.Column));
                DS->Post();
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
                if (DS->State() != dsBrowse) DS->Cancel();
                continue;
            }
            EXPECT_EQ(OnServer(Id, C.Column), C.Posted);
        }
    }
};

TEST_F(RoundTrip, ExactDecimalsThroughALiveQuery) {
    FillRows();
    TCTQuery* Q = NewLiveQuery("select id, n20, n38, n3833, n3838 from exact order by id");
    Q->Open();
    RunCases(Q);
}

TEST_F(RoundTrip, ExactDecimalsThroughATableDataSet) {
    FillRows();
    TCTTable* T = NewTable("exact");
    T->Open();
    RunCases(T);
}

// Before, the marker scanner took the quote inside the brackets for the start of
// a literal: every marker after the table name stayed unbound and the first
// post failed with 102.
TEST_F(RoundTrip, ATableWhoseNameHoldsAQuoteIsEdited) {
    struct NameCase { const char* Table; const char* OnServer; bool Live; };
    const NameCase Names[] = {
        {"[x'y]", "[x'y]", false},
        {"\"x\"\"y\"", "[x\"y]", false},
        {"[x'y]", "[x'y]", true},
        {"[x\"y]", "[x\"y]", true},
        {"[a--b]", "[a--b]", false},
    };
    for (const NameCase& N : Names) {
        SCOPED_TRACE(std::string(N.Table) + (N.Live ? " in a live query" : " in a table data set"));
        const std::string Table = N.OnServer;
        Srv.Sql("create table " + Table + " (id int not null, v varchar(20) null, n numeric(38,38) null)\n"
                "create unique index ix_q on " + Table + " (id)\n"
                "insert " + Table + " values (1, 'one', 0.5)\ninsert " + Table + " values (2, 'two', null)");
        TCTCustomDataSet* DS = nullptr;
        if (N.Live) DS = NewLiveQuery(std::string("select id, v, n from ") + N.Table + " order by id");
        else DS = NewTable(N.Table);
        try {
            DS->Open();
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(2), TLocateOptions{}));
            DS->Edit();
            DS->FieldByName("v")->SetAsString("it's :v -- two");
            DS->FieldByName("n")->SetAsString("-0.00000000000000000000000000000000000001");
            DS->Post();
            DS->Append();
            DS->FieldByName("id")->SetAsInteger(3);
            DS->FieldByName("v")->SetAsString("three");
            DS->Post();
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(1), TLocateOptions{}));
            DS->Delete();
        } catch (const std::exception& E) {
            ADD_FAILURE() << E.what();
        }
        EXPECT_EQ(Srv.Sql("select id, v, n from " + Table + " order by id"),
                  (Rows{{"2", "it's :v -- two", "-0.00000000000000000000000000000000000001"},
                        {"3", "three", "NULL"}}));
        DS->Free();
        Srv.Sql("drop table " + Table);
    }
}

} // namespace
