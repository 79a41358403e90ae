// The query data set against the embedded server: which results are live,
// the filter added to the WHERE clause, statements that are no SELECT,
// parameter values written into the text as literals, statements without rows
// with parameters, master key values for new records, and the provider answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/ctquery.h"
#include "dataset/tests/livedatabase.h"
#include "db/datasource.h"
#include "db/fields.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace db;
using namespace tarnix::testing;

namespace {

// A query that writes its parameter values into the text instead of preparing.
class TTextQuery : public TCTQuery {
public:
    // Only the constructor differs from TCTQuery, so everything else under test is the base
    // query's behaviour; prepare is switched off before any SQL text or parameter exists.
    explicit TTextQuery(rtl::TComponent* AOwner) : TCTQuery(AOwner) { SetUsePrepare(false); }
};

// Before the base SetUp runs, each test's database dbQuery gets table t and table u. Table t has
// five rows: row 3 has a NULL amount and row 4 has a name with an apostrophe. Table u has two
// rows, whose ids 1 and 4 match rows of t.
class CTQueries : public LiveDatabaseTest {
protected:
    CTQueries() : LiveDatabaseTest("dbQuery") {}
    void SetUp() override {
        Srv.Sql("create table t (id int, name varchar(20), amount float null)\n"
                "insert t values (1, 'a', 1.5)\ninsert t values (2, 'b', 2.5)\ninsert t values (3, 'c', null)\n"
                "insert t values (4, 'O''Brien', 4.25)\ninsert t values (5, 'e', 5)\n"
                "create table u (id int, v varchar(10))\ninsert u values (1, 'x')\ninsert u values (4, 'y')");
        LiveDatabaseTest::SetUp();
    }
    // Builds an unopened query of type Q with Form as its owner, bound to the fixture's Db. The
    // shared counter gives each query a distinct name (q1, q2, ...) before its SQL text is set.
    template <class Q = TCTQuery> Q* NewQuery(const std::string& SQL) {
        auto* Query = new Q(Form.get());
        Query->SetName("q" + std::to_string(++Count));
        Query->SetDatabase(Db);
        Query->SQL()->SetText(SQL);
        return Query;
    }
};

using Strs = std::vector<std::string>;

// ---- Live or read-only ---------------------------------------------------------

TEST_F(CTQueries, ResultIsLiveOnlyOverExactlyOneTable) {
    // Each statement is paired with whether a live request succeeds and the table name the query
    // then reports. A select over one table, with or without an alias or AS, is live. Two tables
    // by comma, JOIN or UNION give a read-only result and an empty table name.
    const struct {
        const char* SQL;
        bool Live;
        const char* Table;
    } Cases[] = {
        {"select id, name from t", true, "t"},
        {"select x.id, x.name from t x where x.id > 1", true, "t"},
        {"select x.id from t as x", true, "t"},
        {"select * from t order by id", true, "t"},
        {"select t.id, u.v from t, u where t.id = u.id", false, ""},
        {"select t.id, u.v from t join u on t.id = u.id", false, ""},
        {"select id from t union select id from u", false, ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.SQL);
        TCTQuery* Q = NewQuery(C.SQL);
        Q->SetRequestLive(true);
        Q->Open();
        EXPECT_EQ(Q->Live(), C.Live);
        EXPECT_EQ(Q->UpdateTableName(), C.Table);
        EXPECT_EQ(Q->CanModify(), C.Live);
        Q->Close();
    }
}

TEST_F(CTQueries, LiveResultPostsItsChangesToTheTable) {
    // The alias x must not keep the posts from reaching t. PrimeFields names id as the key, the
    // same list that PSGetKeyFields reports.
    TCTQuery* Q = NewQuery("select x.id, x.name from t x order by x.id");
    Q->SetRequestLive(true);
    Q->PrimeFields()->SetText("id");
    Q->Open();
    Q->FetchAll();
    ASSERT_TRUE(Q->Live());
    ASSERT_TRUE(Q->Locate("id", rtl::Variant(2), TLocateOptions{}));
    Q->Edit();
    Q->FieldByName("name")->SetAsString("bee");
    Q->Post();
    Q->Append();
    Q->FieldByName("id")->SetAsInteger(6);
    Q->FieldByName("name")->SetAsString("f");
    Q->Post();
    ASSERT_TRUE(Q->Locate("id", rtl::Variant(1), TLocateOptions{}));
    Q->Delete();
    // The expected rows trace the three posts: row 2 renamed bee, row 6 appended, and row 1
    // deleted. O'Brien in row 4 shows that the untouched row kept its quote.
    EXPECT_EQ(Srv.Sql("select id, name from t order by id"),
              (std::vector<Strs>{{"2", "bee"}, {"3", "c"}, {"4", "O'Brien"}, {"5", "e"}, {"6", "f"}}));
}

TEST_F(CTQueries, CheckDupsRefusesToChangeARowTheServerHoldsTwice) {
    // A second (4, 'y') leaves u with three rows, two of them identical in every column, so no
    // WHERE clause built from the row's values can pick out just one.
    Srv.Sql("insert u values (4, 'y')");
    TCTQuery* Q = NewQuery("select id, v from u order by id");
    Q->SetRequestLive(true);
    Q->SetCheckDups(true);
    Q->Open();
    Q->FetchAll();
    ASSERT_TRUE(Q->Locate("id", rtl::Variant(4), TLocateOptions{}));
    // With CheckDups on, both Edit and Delete of the duplicate throw, and the data set stays in
    // browse. The count of 3 afterwards shows nothing was deleted on the server.
    EXPECT_ANY_THROW(Q->Edit());
    EXPECT_EQ(Q->State(), dsBrowse);
    EXPECT_ANY_THROW(Q->Delete());
    EXPECT_EQ(Srv.Sql("select count(*) from u"), (std::vector<Strs>{{"3"}}));
    // A row that is there once can be changed.
    ASSERT_TRUE(Q->Locate("id", rtl::Variant(1), TLocateOptions{}));
    Q->Edit();
    Q->FieldByName("v")->SetAsString("z");
    Q->Post();
    EXPECT_EQ(Srv.Sql("select v from u where id = 1"), (std::vector<Strs>{{"z"}}));
}

TEST_F(CTQueries, WithoutRequestLiveTheResultIsReadOnly) {
    TCTQuery* Q = NewQuery("select id from t");
    Q->Open();
    EXPECT_FALSE(Q->Live());
    EXPECT_FALSE(Q->CanModify());
    EXPECT_THROW(Q->Edit(), rtl::EDatabaseError);
}

TEST_F(CTQueries, LiveRequestOverComputedColumnsStopsTheOpen) {
    // Each statement reads only t but yields a computed column or an aggregate, so the live
    // request cannot be met. Open must throw the read-only error naming t and leave the query
    // inactive.
    for (const char* SQL : {"select id + 1 from t", "select t.*, 1 from t", "select count(*) from t"}) {
        TCTQuery* Q = NewQuery(SQL);
        Q->SetRequestLive(true);
        try {
            Q->Open();
            ADD_FAILURE() << SQL << " opened";
        } catch (const rtl::EDatabaseError& E) {
            EXPECT_NE(std::string(E.Message()).find("Table 't' is read only"), std::string::npos) << E.Message();
        }
        EXPECT_FALSE(Q->Active());
    }
}

TEST_F(CTQueries, TableNameWithAQuoteOpensLive) {
    // The bracketed table name holds an apostrophe. The update table name and the provider's
    // answer must both keep it exactly as written in the FROM clause, brackets included.
    Srv.Sql("create table [o'neil] (id int, n varchar(5))\ninsert [o'neil] values (7, 'q')");
    TCTQuery* Q = NewQuery("select id, n from [o'neil]");
    Q->SetRequestLive(true);
    Q->Open();
    EXPECT_TRUE(Q->Live());
    EXPECT_EQ(Q->UpdateTableName(), "[o'neil]");
    EXPECT_EQ(Q->PSGetTableName(), "[o'neil]");
    EXPECT_EQ(Column(*Q, "n"), Strs{"q"});
}

// ---- Filter --------------------------------------------------------------------

TEST_F(CTQueries, FilterJoinsTheStatementsOwnCondition) {
    // With the filter id > 2, each statement must return only ids above 2. The filter has to be
    // joined to any existing WHERE as a group: with "id < 5 or id = 1 and id > 2", AND binds first
    // and ids 1 and 2 would return, while the expected result is 3 and 4. It must also go before
    // ORDER BY and never inside a comment or a literal holding the word where.
    const struct {
        const char* SQL;
        Strs Ids;
    } Cases[] = {
        {"select id from t order by id", {"3", "4", "5"}},
        {"select id from t where id < 5 or id = 1 order by id", {"3", "4"}},
        {"select id from t where id <> 4", {"3", "5"}},
        // Before, the filter went into the comment or the literal and every row came.
        {"select id from t /* every row, no where */ order by id", {"3", "4", "5"}},
        {"select id from t -- no where\norder by id", {"3", "4", "5"}},
        {"select id from t where name <> 'x where y' order by id", {"3", "4", "5"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.SQL);
        TCTQuery* Q = NewQuery(C.SQL);
        Q->SetFilter("id > 2");
        Q->SetFiltered(true);
        Q->Open();
        EXPECT_EQ(Column(*Q, "id"), C.Ids);
        Q->Close();
    }
    // With GROUP BY and HAVING, the filter amount is not null has to land in the WHERE before
    // GROUP BY. It drops c, whose amount is NULL, leaving four names.
    TCTQuery* G = NewQuery("select name, count(*) n from t group by name having count(*) > 0 order by name");
    G->SetFilter("amount is not null");
    G->SetFiltered(true);
    G->Open();
    EXPECT_EQ(Column(*G, "name"), (Strs{"O'Brien", "a", "b", "e"}));
    // A blank filter or an unfiltered query sends the statement as it stands.
    TCTQuery* B = NewQuery("select id from t where id = 1");
    B->SetFilter("  ");
    B->SetFiltered(true);
    B->Open();
    EXPECT_EQ(Column(*B, "id"), Strs{"1"});
}

// ---- Statements that are no SELECT ----------------------------------------------

TEST_F(CTQueries, ProcedureCallIsReadWithoutACursor) {
    // The text starts with a line break and spaces, yet the EXEC is still recognised. The open
    // goes without a cursor even though the default is to use one, and the live request gives way
    // to a read-only result.
    Srv.Sql("create procedure t_ids as select id from t where id < 3 order by id");
    TCTQuery* Q = NewQuery("\n  exec t_ids");
    ASSERT_TRUE(Q->UseCTLibCursor());
    Q->SetRequestLive(true);
    Q->Open();
    EXPECT_FALSE(Q->UseCTLibCursor());
    EXPECT_FALSE(Q->Live());
    EXPECT_EQ(Column(*Q, "id"), (Strs{"1", "2"}));
    Q->Close();
    // A failing open puts the cursor setting back.
    TCTQuery* Bad = NewQuery("exec no_such_proc");
    EXPECT_ANY_THROW(Bad->Open());
    EXPECT_TRUE(Bad->UseCTLibCursor());
}

TEST_F(CTQueries, SelectAfterABlankLineStillUsesTheCursor) {
    // Two leading blank lines must not make a SELECT look like another kind of statement. With
    // FetchRows at 2, all five rows still arrive.
    TCTQuery* Q = NewQuery("\n\nselect id from t order by id");
    Q->SetFetchRows(2);
    Q->Open();
    EXPECT_TRUE(Q->UseCTLibCursor());
    EXPECT_EQ(Column(*Q, "id").size(), 5u);
}

// ---- Parameters as literals ------------------------------------------------------

TEST_F(CTQueries, ParameterLiteralsDoNotFollowTheLocale) {
    // FormatSettings is global, so the test saves it and restores it at the end. A comma separator
    // and a day-first date format would show in any literal that followed the locale.
    const rtl::TFormatSettings Saved = rtl::FormatSettings;
    rtl::FormatSettings.DecimalSeparator = ',';
    rtl::FormatSettings.ShortDateFormat = "dd/mm/yyyy";
    TParams Ps(nullptr);
    Ps.CreateParam(ftString, "s", ptInput)->SetAsString("it's");
    Ps.CreateParam(ftFloat, "f", ptInput)->SetAsFloat(1.25);
    Ps.CreateParam(ftDateTime, "d", ptInput)->SetAsDateTime(rtl::EncodeDate(2024, 2, 29) +
                                                           rtl::EncodeTime(13, 5, 9, 120));
    Ps.CreateParam(ftDate, "dd", ptInput)->SetAsDateTime(rtl::EncodeDate(2001, 12, 3));
    Ps.CreateParam(ftBoolean, "b", ptInput)->SetAsBoolean(true);
    Ps.CreateParam(ftInteger, "i", ptInput)->SetAsInteger(-7);
    Ps.CreateParam(ftString, "n", ptInput)->Clear();
    // Exact numbers keep every digit.
    Ps.CreateParam(ftBCD, "bcd", ptInput)->SetValue(rtl::Variant("-12345678901234567890.1234567891"));
    Ps.CreateParam(ftCurrency, "cur", ptInput)->SetAsCurrency(rtl::Currency::FromRaw(9223372036854775807));
    // The expected literals are in creation order: the quote doubled; a dot separator; date-times
    // as yyyymmdd hh:nn:ss.zzz, with 120 ms as .120 and midnight for a plain date; true as 1; a
    // cleared value as NULL; and the raw currency 9223372036854775807 read with four decimals as
    // 922337203685477.5807.
    const Strs Expected = {"'it''s'", "1.25", "'20240229 13:05:09.120'", "'20011203 00:00:00.000'", "1", "-7",
                           "NULL", "-12345678901234567890.1234567891", "922337203685477.5807"};
    for (int I = 0; I < Ps.Count(); ++I) EXPECT_EQ(TCTQuery::ParamLiteral(*Ps.Items(I)), Expected[I]) << I;
    rtl::FormatSettings = Saved;
}

TEST_F(CTQueries, SubstitutionReplacesTheFirstWholeMarkerOutsideLiterals) {
    // The expected text traces the rule. ':id' inside quotes is skipped. :idx is a marker of its
    // own and takes 'v'. :ID matches id regardless of case and becomes NULL because id was
    // cleared. Only that first whole match is replaced, so the final :id stays as written.
    TParams Ps(nullptr);
    Ps.CreateParam(ftInteger, "id", ptInput)->Clear();
    Ps.CreateParam(ftString, "idx", ptInput)->SetAsString("v");
    EXPECT_EQ(TCTQuery::SubstituteInto("select ':id' a, :idx b, :ID c, :id d", Ps),
              "select ':id' a, 'v' b, NULL c, :id d");
}

TEST_F(CTQueries, SubstitutedTextReachesTheServer) {
    // Through a real open, O'Brien must arrive quoted and 2.5 written with a dot; the cleared id
    // becomes NULL, and no row has a NULL id. So rows 2 and 4 come from the amount and the name,
    // and no rebuild is left pending afterwards.
    auto* Q = NewQuery<TTextQuery>("select id from t where name = :name or amount = :amount or id = :id order by id");
    Q->Params()->ParamByName("name")->SetAsString("O'Brien");
    Q->Params()->ParamByName("amount")->SetAsFloat(2.5);
    Q->Params()->ParamByName("id")->Clear();
    Q->Open();
    EXPECT_EQ(Column(*Q, "id"), (Strs{"2", "4"}));
    EXPECT_FALSE(Q->RebuildPending());
}

// ---- Statements without rows ----------------------------------------------------

TEST_F(CTQueries, ExecSQLBindsOnlyTheParametersWhoseMarkersRemain) {
    // Only :amount and :id remain in the text. Neither note nor gone has a marker, so ExecSQL must
    // leave both out of the binding, update only row 2, and then hand back all four parameters in
    // the list.
    TCTQuery* Q = NewQuery("update t set name = 'z', amount = :amount where id = :id");
    Q->Params()->ParamByName("amount")->SetAsFloat(9.5);
    Q->Params()->ParamByName("id")->SetAsInteger(2);
    // A value already written into the text, as the generated statements do with long values.
    Q->Params()->CreateParam(ftMemo, "note", ptInput)->SetAsString("long");
    // One the binding could not even send.
    TParam* Gone = Q->Params()->CreateParam(ftString, "gone", ptInput);
    Gone->SetAsString("x");
    Gone->SetDataType(ftVarBytes);
    Q->ExecSQL();
    EXPECT_EQ(Q->RowsAffected(), 1);
    EXPECT_EQ(Q->Params()->Count(), 4);   // the caller's list is whole again
    EXPECT_EQ(Srv.Sql("select name, amount from t where id = 2"), (std::vector<Strs>{{"z", "9.5"}}));
}

// ---- New records and the provider -----------------------------------------------

TEST_F(CTQueries, NewRecordTakesTheMastersKeyValues) {
    // The master holds only row 4, so the detail's :id takes 4 and u returns v = 'y'. With
    // FetchMasterKeyValues on, a freshly appended detail record already carries id 4; Cancel then
    // drops it unposted.
    TCTQuery* Master = NewQuery("select id, name from t where id = 4");
    Master->Open();
    db::TDataSource Source(Form.get());
    Source.SetDataSet(Master);
    TCTQuery* Detail = NewQuery("select id, v from u where id = :id");
    Detail->SetDataSource(&Source);
    Detail->SetReadOnly(false);
    Detail->SetCachedUpdates(true);
    Detail->SetFetchMasterKeyValues(true);
    Detail->Open();
    EXPECT_EQ(Column(*Detail, "v"), Strs{"y"});
    Detail->Append();
    EXPECT_EQ(Detail->FieldByName("id")->AsInteger(), 4);
    Detail->Cancel();
}

TEST_F(CTQueries, ProviderAnswers) {
    // The table name comes from the FROM clause with the alias x dropped. The key fields are the
    // PrimeFields lines joined with semicolons. Setting an empty command text leaves the SQL as it
    // was.
    TCTQuery* Q = NewQuery("select id, name from t x where id = :id");
    Q->PrimeFields()->SetText("id\nname");
    EXPECT_EQ(Q->PSGetTableName(), "t");
    EXPECT_EQ(Q->PSGetParams(), Q->Params());
    EXPECT_EQ(Q->PSGetKeyFields(), "id;name");
    Q->PSSetCommandText("");
    EXPECT_EQ(rtl::Trim(Q->SQL()->Text()), "select id, name from t x where id = :id");
    // New text moves the table to u and brings a parameter k. Set to 1, k selects x.
    Q->PSSetCommandText("select v from u where id = :k");
    EXPECT_EQ(Q->PSGetTableName(), "u");
    TParams Ps(nullptr);
    Ps.CreateParam(ftInteger, "k", ptOutput)->SetAsInteger(4);
    Q->Params()->ParamByName("k")->SetAsInteger(1);
    Q->Open();
    EXPECT_EQ(Column(*Q, "v"), Strs{"x"});
    // PSSetParams closes the open query and takes k's value 4 from the output-typed list, but k
    // stays an input parameter. Reopening therefore selects row 4's y.
    Q->PSSetParams(&Ps);
    EXPECT_FALSE(Q->Active());
    EXPECT_EQ(Q->Params()->ParamByName("k")->ParamType(), ptInput);
    Q->Open();
    EXPECT_EQ(Column(*Q, "v"), Strs{"y"});
}

} // namespace
