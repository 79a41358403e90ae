// Names in the statements the data sets generate: columns whose names, with
// a clause's prefix, would make one parameter of two (id and wid, age and
// wage), reserved words and names with blanks as table and column names, and
// filters over statements with a derived table or a subquery. Every result is
// read back by a connection of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dataset/cttable.h"
#include "dataset/sqlparser.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class NamesTest : public LiveDatabaseTest {
protected:
    NamesTest() : LiveDatabaseTest("dbNames") {}
    void SetUp() override {
        // w0_id and s1_wid look like the names a clause gives its parameters.
        Srv.Sql("create table pairs (id int not null, wid int null, age int null, wage int null, w0_id int null, "
                "s1_wid int null)\n"
                "create unique index ix_pairs on pairs (id)\n"
                "create table [order] (id int not null, [from] varchar(10) null, [two words] int null, "
                "[select] varchar(10) null)\n"
                "create unique index a_from on [order] ([from], id)");
        LiveDatabaseTest::SetUp();
        Db->SetConnected(true);
    }

    // A data set over one table, opened, and how its changes reach the server.
    struct Way {
        std::string What;
        std::function<TCTCustomDataSet*()> Open;
        bool Cached;
    };
    std::vector<Way> Ways(const std::string& Select, const std::string& Table, const std::string& Keys,
                          TCTLibUpdateSQL* U, TUpdateMode Mode) {
        return {
            {"live query", [=, this] {
                 TCTQuery* Q = NewLiveQuery(Select);
                 Q->PrimeFields()->SetText(Keys);
                 Q->SetUpdateMode(Mode);
                 Q->SetCheckDups(true);
                 return Opened(Q);
             }, false},
            {"table", [=, this] {
                 TCTTable* T = NewTable(Table);
                 T->SetUpdateMode(Mode);
                 return Opened(T);
             }, false},
            {"cached updates", [=, this] {
                 TCTQuery* Q = NewLiveQuery(Select);
                 CacheUpdates(Q, U);
                 return Opened(Q);
             }, true},
        };
    }
    static TCTCustomDataSet* Opened(TCTCustomDataSet* DS) {
        DS->Open();
        return DS;
    }
};

const char* ModeName(TUpdateMode M) {
    return M == upWhereAll ? "upWhereAll" : M == upWhereChanged ? "upWhereChanged" : "upWhereKeyOnly";
}

// Editing wid and wage wrote the old id into wid and the old age into wage:
// the SET list's :wid and the WHERE clause's :w + id were one parameter.
TEST_F(NamesTest, ColumnsWhoseNamesRunTogetherWithAPrefixKeepTheirOwnValues) {
    auto* U = new TCTLibUpdateSQL(Form.get());
    U->InsertSQL()->SetText("insert pairs values (:id, :wid, :age, :wage, :w0_id, :s1_wid)");
    U->ModifySQL()->SetText("update pairs set wid = :wid, age = :age, wage = :wage, w0_id = :w0_id, s1_wid = :s1_wid "
                            "where id = :OLD_id and wid = :OLD_wid");
    U->DeleteSQL()->SetText("delete pairs where id = :OLD_id and wid = :OLD_wid");
    int Id = 0;
    for (TUpdateMode Mode : {upWhereAll, upWhereChanged, upWhereKeyOnly}) {
        for (const Way& W : Ways("select id, wid, age, wage, w0_id, s1_wid from pairs", "pairs", "id", U, Mode)) {
            SCOPED_TRACE(W.What + " " + ModeName(Mode));
            ++Id;
            const std::string Key = std::to_string(Id);
            Srv.Sql("insert pairs values (" + Key + ", 10, 20, 30, 40, 50)");
            TCTCustomDataSet* DS = W.Open();
            auto Send = [&] {
                if (W.Cached) DS->ApplyUpdates();
            };
            try {
                ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
                DS->Edit();
                DS->FieldByName("wid")->SetAsInteger(11);
                DS->FieldByName("wage")->SetAsInteger(31);
                DS->FieldByName("s1_wid")->SetAsInteger(51);
                DS->Post();
                Send();
                EXPECT_EQ(Srv.Sql("select id, wid, age, wage, w0_id, s1_wid from pairs where id = " + Key),
                          (Rows{{Key, "11", "20", "31", "40", "51"}}));

                // The same names in an insert and a delete.
                DS->Append();
                DS->FieldByName("id")->SetAsInteger(Id + 1000);
                DS->FieldByName("wid")->SetAsInteger(12);
                DS->FieldByName("age")->SetAsInteger(22);
                DS->FieldByName("wage")->SetAsInteger(32);
                DS->FieldByName("w0_id")->SetAsInteger(42);
                DS->FieldByName("s1_wid")->SetAsInteger(52);
                DS->Post();
                Send();
                EXPECT_EQ(Srv.Sql("select id, wid, age, wage, w0_id, s1_wid from pairs where id = " +
                                  std::to_string(Id + 1000)),
                          (Rows{{std::to_string(Id + 1000), "12", "22", "32", "42", "52"}}));
                ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
                DS->Delete();
                Send();
                EXPECT_EQ(Srv.Sql("select count(*) from pairs where id = " + Key), (Rows{{"0"}}));
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
            }
            DS->Close();
        }
    }
}

// A table named order, columns named from and select, and one with a blank:
// every name the generated statements use is delimited (the table data set got
// 208 on its first statement).
TEST_F(NamesTest, ReservedWordsAndBlanksAsNamesAreDelimited) {
    Srv.Sql("insert [order] values (1, 'a', 1, 'x')\ninsert [order] values (2, 'b', 2, 'y')");
    int Id = 10;
    for (const std::string& Table : {std::string("order"), std::string("dbo.order")}) {
        for (const Way& W : Ways("select id, [from], [two words], [select] from [order]", Table, "id", nullptr,
                                 upWhereAll)) {
            if (W.Cached) continue;   // the update object's statements are written by hand
            SCOPED_TRACE(W.What + " on " + Table);
            ++Id;
            const std::string Key = std::to_string(Id);
            TCTCustomDataSet* DS = nullptr;
            try {
                DS = W.Open();
                DS->Append();
                DS->FieldByName("id")->SetAsInteger(Id);
                DS->FieldByName("from")->SetAsString("f" + Key);
                DS->FieldByName("two words")->SetAsInteger(Id);
                DS->FieldByName("select")->SetAsString("s");
                DS->Post();
                EXPECT_EQ(Srv.Sql("select [from], [two words], [select] from [order] where id = " + Key),
                          (Rows{{"f" + Key, Key, "s"}}));
                ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
                DS->Edit();
                DS->FieldByName("from")->SetAsString("g" + Key);
                DS->FieldByName("select")->Clear();
                DS->Post();
                EXPECT_EQ(Srv.Sql("select [from], [two words], [select] from [order] where id = " + Key),
                          (Rows{{"g" + Key, Key, "NULL"}}));
                ASSERT_TRUE(DS->Locate("id", rtl::Variant(Id), TLocateOptions{}));
                DS->Delete();
                EXPECT_EQ(Srv.Sql("select count(*) from [order] where id = " + Key), (Rows{{"0"}}));
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
            }
            if (DS) DS->Close();
        }
    }
    // The table data set finds its index and reads in its order, [from] first.
    Srv.Sql("insert [order] values (9, '0', 9, 'z')");
    TCTTable* Ordered = NewTable("order");
    Ordered->Open();
    EXPECT_EQ(Ordered->IndexColumnsText(","), "from,id");
    EXPECT_EQ(Column(*Ordered, "id"), (std::vector<std::string>{"9", "1", "2"}));
    Ordered->Close();
    // And writes through a filter.
    TCTTable* T = NewTable("order");
    T->SetFilter("[from] <> 'a'");
    T->SetFiltered(true);
    T->Open();
    EXPECT_EQ(Column(*T, "from"), (std::vector<std::string>{"0", "b"}));
    ASSERT_TRUE(T->Locate("id", rtl::Variant(2), TLocateOptions{}));
    T->Edit();
    T->FieldByName("two words")->SetAsInteger(22);
    T->Post();
    EXPECT_EQ(Srv.Sql("select id, [from], [two words] from [order] order by id"),
              (Rows{{"1", "a", "1"}, {"2", "b", "22"}, {"9", "0", "9"}}));
}

// The condition of a filter joins the statement's own WHERE clause, never one
// inside a derived table or a subquery (which made "... where (id > 0) t) AND
// (...)", a syntax error).
TEST_F(NamesTest, AFilterJoinsTheOuterStatementOnly) {
    Srv.Sql("insert [order] values (1, 'a', 1, 'x')\ninsert [order] values (2, 'b', 2, 'y')\n"
            "insert [order] values (3, 'c', 3, 'z')\ninsert [order] values (4, 'd', 4, 'w')");
    struct Case {
        const char* SQL;
        const char* Filter;
        const char* Same;   // the query a connection of its own runs for the same rows
        bool Cursor = true;
    };
    const Case Cases[] = {
        {"select * from (select id, [from] from [order] where id > 1) t", "id < 4",
         "select id from [order] where id > 1 and id < 4"},
        {"select t.id from (select id from [order] where id > 1) t order by t.id desc", "t.id <> 3",
         "select id from [order] where id > 1 and id <> 3 order by id desc"},
        {"select id from [order] where id in (select id from [order] where [from] <> 'a')", "id < 3",
         "select id from [order] where id = 2"},
        // (the server's cursors take no subquery in the select list)
        {"select id, (select max(id) from [order] where id < 4) m from [order]", "id > 2",
         "select id from [order] where id > 2", false},
        {"select id from [order] where exists (select 1 from [order] o where o.id = [order].id + 1) order by id",
         "id > 1", "select id from [order] where id in (2, 3) order by id"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.SQL);
        TCTQuery* Q = NewLiveQuery(C.SQL);
        Q->SetRequestLive(false);
        Q->SetUseCTLibCursor(C.Cursor);
        Q->SetFilter(C.Filter);
        Q->SetFiltered(true);
        try {
            Q->Open();
            std::vector<std::string> Expected;
            for (const auto& R : Srv.Sql(C.Same)) Expected.push_back(R[0]);
            EXPECT_EQ(Column(*Q, "id"), Expected);
        } catch (const std::exception& E) {
            ADD_FAILURE() << E.what();
        }
        Q->Close();
    }
    // Where the parser puts the condition.
    TCTLibSQLParser Parser(nullptr);
    Parser.SQL()->SetText("select * from (select id from emp where id > 0) t");
    EXPECT_EQ(rtl::Trim(Parser.AddCondition("id < 5")), "select * from (select id from emp where id > 0) t WHERE (id < 5)");
    Parser.SQL()->SetText("select a, (select max(b) from u) m from t where a > 1 group by a");
    EXPECT_EQ(rtl::Trim(Parser.AddCondition("a < 5")),
              "select a, (select max(b) from u) m from t where (a > 1) AND (a < 5) group by a");
    EXPECT_EQ(Parser.Tables()->Count(), 1);
    EXPECT_EQ(Parser.Tables()->Strings(0), "t");
}

// Two columns of one name made one field, the second column lost without a
// word: a join's two ids, and headings alike in their first 30 characters
// (the field names' length). Each column now is a field, with the server's value.
TEST_F(NamesTest, ColumnsOfOneNameAreEachAField) {
    Srv.Sql("insert pairs values (7, 70, 17, 170, 0, 0)\ninsert [order] values (7, 'f', 27, 's')");
    struct Case {
        const char* SQL;
        std::vector<std::string> Names;
        std::vector<bool> Made;   // a name the data set made: no column bears it, so it is never written
    };
    const Case Cases[] = {
        {"select p.id, o.id, p.age from pairs p, [order] o where p.id = o.id", {"id", "id_1", "age"},
         {false, true, false}},
        {"select id, wid 'a heading of more than thirty: one', age 'a heading of more than thirty: two', "
         "1 'id_1' from pairs",
         {"id", "a heading of more than thirty:", "a heading of more than thirty:_1", "id_1"},
         {false, false, true, false}},
        {"select age, age, wage age, 1 age_1 from pairs", {"age", "age_2", "age_3", "age_1"},
         {false, true, true, false}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.SQL);
        TCTQuery* Q = NewLiveQuery(C.SQL);
        Q->SetRequestLive(false);
        Q->Open();
        const auto Server = Srv.Sql(C.SQL);
        ASSERT_EQ(Server.size(), 1u);
        ASSERT_EQ(Q->FieldCount(), static_cast<int>(Server[0].size()));
        for (std::size_t I = 0; I < Server[0].size(); ++I) {
            TField* F = Q->Fields()->Fields(static_cast<int>(I));
            EXPECT_EQ(F->FieldName(), C.Names[I]);
            EXPECT_EQ(F->AsString(), Server[0][I]);
            EXPECT_EQ(F->ReadOnly(), C.Made[I]) << F->FieldName();
        }
        Q->Close();
    }
}

} // namespace
