// Rows as the server holds them, through every kind of data set that writes
// back (a live query under each update mode, a table data set, cached updates
// through an update object), each checked against what a connection of its
// own reads: columns of a user type, an empty string beside a text or image
// column, a row posted while rows are still pending, and datetimes past the
// ends of the type's range.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dataset/ctstoredproc.h"
#include "dataset/cttable.h"
#include "dataset/tests/livedatabase.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using Rows = std::vector<std::vector<std::string>>;

enum class Way { LiveAll, LiveChanged, LiveKey, Table, Cached };
const Way AllWays[] = {Way::LiveAll, Way::LiveChanged, Way::LiveKey, Way::Table, Way::Cached};

const char* WayName(Way W) {
    switch (W) {
    case Way::LiveAll: return "live query, where all";
    case Way::LiveChanged: return "live query, where changed";
    case Way::LiveKey: return "live query, where key";
    case Way::Table: return "table";
    default: return "cached updates";
    }
}

class RowsTest : public LiveDatabaseTest {
protected:
    RowsTest() : LiveDatabaseTest("dbRows") {}
    void SetUp() override {
        LiveDatabaseTest::SetUp();
        Db->SetConnected(true);
    }

    // A data set over T (columns id, v, other; id the key), opened. The update
    // object writes every column and finds the row by all its old values.
    TCTCustomDataSet* Open(Way W, const std::string& T, bool Open = true) {
        TCTCustomDataSet* DS;
        if (W == Way::Table) {
            auto* Tb = NewTable(T);
            Tb->SetIndexFieldNames("id");
            DS = Tb;
        } else {
            auto* Q = NewLiveQuery("select id, v, other from " + T + " order by id");
            Q->PrimeFields()->SetText("id");
            DS = Q;
        }
        DS->SetUpdateMode(W == Way::LiveChanged ? upWhereChanged : W == Way::LiveKey ? upWhereKeyOnly : upWhereAll);
        if (W == Way::Cached)
            CacheUpdates(DS, NewUpdateObject("insert " + T + " (id, v, other) values (:id, :v, :other)",
                                             "update " + T + " set id = :id, v = :v, other = :other "
                                             "where id = :OLD_id",
                                             "delete " + T + " where id = :OLD_id"));
        if (Open) DS->Open();
        return DS;
    }
    static void Send(TCTCustomDataSet* DS) {
        if (DS->CachedUpdates()) DS->ApplyUpdates();
    }
    // The rows of T as a connection of its own reads them.
    Rows Server(const std::string& T, const std::string& Columns = "id, v") {
        return Srv.Sql("select " + Columns + " from " + T + " order by id");
    }
    // The rows of DS, walked from the first, as the same texts.
    static Rows Walk(TCTCustomDataSet* DS, const std::vector<std::string>& Fields = {"id", "v"}) {
        Rows R;
        for (DS->First(); !DS->Eof(); DS->Next()) {
            std::vector<std::string> Row;
            for (const auto& F : Fields) {
                TField* Fd = DS->FieldByName(F);
                Row.push_back(Fd->IsNull() ? "NULL" : Fd->AsString());
            }
            R.push_back(Row);
        }
        return R;
    }
};

// A varbinary(8) user type opened as binary(8): an Append of 0x0203 stored
// eight bytes, and every later edit of the row was refused as changed by
// another user. Each user type opens as its base type.
TEST_F(RowsTest, AColumnOfAUserTypeOpensAsItsBaseType) {
    struct Case {
        const char* Base;
        std::function<void(TField*, bool Edited)> Put;
        const char* Inserted;   // as a connection of its own reads it
        const char* Edited;
    };
    const auto Bytes = [](TField* F, bool E) {
        F->SetAsString(E ? std::string("\x05", 1) : std::string("\x02\x03", 2));
    };
    const Case Cases[] = {
        {"varbinary(8)", Bytes, "0203", "05"},
        {"binary(4)", Bytes, "02030000", "05000000"},
        {"varchar(10)", [](TField* F, bool E) { F->SetAsString(E ? "b" : "abc"); }, "abc", "b"},
        {"char(5)", [](TField* F, bool E) { F->SetAsString(E ? "b" : "abc"); }, "abc  ", "b    "},
        {"numeric(10,2)", [](TField* F, bool E) { F->SetAsString(E ? "-1.25" : "12345678.91"); }, "12345678.91",
         "-1.25"},
        {"int", [](TField* F, bool E) { F->SetAsInteger(E ? -7 : 42); }, "42", "-7"},
        {"datetime", [](TField* F, bool E) { F->SetAsDateTime(rtl::EncodeDate(2024, E ? 3 : 2, 1)); },
         "Feb  1 2024 12:00:00:000AM", "Mar  1 2024 12:00:00:000AM"},
    };
    int N = 0;
    for (const Case& C : Cases) {
        const std::string Type = "ut" + std::to_string(++N);
        Srv.Sql("sp_addtype " + Type + ", '" + C.Base + "'");
        const std::string T = "u" + std::to_string(N);
        Srv.Sql("create table " + T + " (id int not null, v " + Type + " null, other int null)");
        for (Way W : {Way::LiveAll, Way::Table, Way::Cached}) {
            SCOPED_TRACE(std::string(C.Base) + ", " + WayName(W));
            TCTCustomDataSet* DS = Open(W, T);
            const int Id = static_cast<int>(W) + 1;
            InsertEditDelete(
                DS, T, Id, [&](bool Edited) { C.Put(DS->FieldByName("v"), Edited); }, [&] { Send(DS); },
                [&](bool Edited) {
                    const Rows R = Srv.Sql("select v from " + T + " where id = " + std::to_string(Id));
                    ASSERT_EQ(R.size(), 1u);
                    EXPECT_EQ(R[0][0], Edited ? C.Edited : C.Inserted);
                });
            DS->Close();
        }
    }
}

// A column of another database's table was looked up in the current
// database's user types: where the current database had a binary(8) type of
// the same number, a varbinary(8) type of the other database opened as fixed
// binary, and an Append of 0x0203 stored eight bytes. A column's user type is
// that of the database its table is in.
TEST_F(RowsTest, AColumnOfAnotherDatabasesUserTypeOpensAsItsBaseType) {
    Srv.Sql("create database db2");
    struct Case {
        const char* Here;   // a type of the current database, or none
        const char* Table;
    };
    const Case Cases[] = {{nullptr, "db2..a"}, {"binary(8)", "db2..b"}, {"binary(8)", "db2.dbo.c"}};
    int N = 0;
    for (const Case& C : Cases) {
        ++N;
        // Types of the current database up to the number the other database's
        // type takes next, so that the two numbers meet.
        const int Next = 100 + std::stoi(Srv.Sql("select count(*) from db2..systypes where usertype >= 100")[0][0]);
        for (int K = 0; C.Here && Srv.Sql("select count(*) from systypes where usertype = " +
                                          std::to_string(Next))[0][0] == "0";
             ++K)
            Srv.Sql("sp_addtype here" + std::to_string(N) + "_" + std::to_string(K) + ", '" + C.Here + "'");
        Srv.Sql("use db2\nexec sp_addtype vbt" + std::to_string(N) + ", 'varbinary(8)'");
        Srv.Sql("use db2\ncreate table " + std::string(C.Table).substr(std::string(C.Table).rfind('.') + 1) +
                " (id int not null, v vbt" + std::to_string(N) + " null, other int null)");
        ASSERT_EQ(Srv.Sql("select count(*) from db2..systypes t, systypes h where t.name = 'vbt" + std::to_string(N) +
                          "' and h.usertype = t.usertype")[0][0],
                  C.Here ? "1" : "0");
        for (Way W : {Way::LiveAll, Way::Table}) {
            SCOPED_TRACE(std::string(C.Table) + (C.Here ? " over a binary type here, " : ", ") + WayName(W));
            TCTCustomDataSet* DS = Open(W, C.Table);
            EXPECT_EQ(DS->FieldByName("v")->DataType(), ftVarBytes);
            const int Id = static_cast<int>(W) + 1;
            InsertEditDelete(
                DS, C.Table, Id,
                [&](bool Edited) {
                    DS->FieldByName("v")->SetAsString(Edited ? std::string("\x05", 1) : std::string("\x02\x03", 2));
                },
                [&] { Send(DS); },
                [&](bool Edited) {
                    const Rows R = Srv.Sql("select v from " + std::string(C.Table) + " where id = " + std::to_string(Id));
                    ASSERT_EQ(R.size(), 1u);
                    EXPECT_EQ(R[0][0], Edited ? "05" : "0203");
                });
            DS->Close();
        }
    }
    // Columns of two databases' tables: which catalog a user type is in cannot
    // be told, and the varbinary value is read as it is, not padded.
    Srv.Sql("create table here_t (id int not null)\ninsert here_t values (1)\ninsert db2..b values (1, 0x0203, null)");
    TCTQuery* Q = NewLiveQuery("select b.id, b.v from db2..b b, here_t h where h.id = b.id");
    Q->Open();
    EXPECT_EQ(Q->FieldByName("v")->DataType(), ftVarBytes);
    EXPECT_EQ(Q->FieldByName("v")->AsString(), std::string("\x02\x03", 2));
}

// Beside a text or image column every column was read with ct_get_data and an
// empty varchar, no byte coming, was read as NULL: an edit of the row under
// the default mode was refused (v IS NULL), and an update object that writes
// every column wrote NULL over the ''.
TEST_F(RowsTest, AnEmptyStringBesideATextOrImageColumnReadsEmpty) {
    for (const char* Blob : {"text", "image"}) {
        const std::string T = std::string("e_") + Blob;
        Srv.Sql("create table " + T + " (id int not null, v varchar(10) null, other " + Blob + " null)\n"
                "insert " + T + " values (1, '', null)\ninsert " + T + " values (2, null, null)\n"
                "insert " + T + " values (3, 'x', null)");
        int Next = 0;
        for (Way W : AllWays) {
            SCOPED_TRACE(std::string(Blob) + ", " + WayName(W));
            TCTCustomDataSet* DS = Open(W, T);
            EXPECT_EQ(Walk(DS), (Rows{{"1", ""}, {"2", "NULL"}, {"3", "x"}}));
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(1), TLocateOptions{}));
            DS->Edit();
            DS->FieldByName("other")->SetAsString("n" + std::to_string(++Next));
            try {
                DS->Post();
                Send(DS);
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
                if (DS->State() != dsBrowse) DS->Cancel();
            }
            EXPECT_EQ(Srv.Sql("select isnull(v, 'NULL'), datalength(other) from " + T + " where id = 1"),
                      (Rows{{"", "2"}}));
            DS->Close();
        }
    }
}

// The cursor of a data set with rows still pending returned the row its own
// connection had just inserted, and the fetch stored it a second time: 13
// rows shown over the server's 12, and a delete of "the duplicate" deleted
// the server's only row. The same for a row whose key a table data set
// changed.
TEST_F(RowsTest, ARowPostedWhileRowsArePendingIsStoredOnce) {
    std::string Fill = "create table p (id int not null, v varchar(10) null, other int null)\n";
    for (int I = 1; I <= 11; ++I) Fill += "insert p values (" + std::to_string(I) + ", 'r', null)\n";
    Srv.Sql(Fill);
    struct Case {
        Way W;
        bool Rekey, Cached;
    };
    for (const Case& C : {Case{Way::LiveAll, false, false}, Case{Way::Table, false, false},
                          Case{Way::Table, true, false}, Case{Way::Table, false, true}, Case{Way::Table, true, true}}) {
        {
            SCOPED_TRACE(std::string(WayName(C.W)) + (C.Rekey ? ", re-keyed" : ", inserted") +
                         (C.Cached ? ", cached" : ""));
            const bool Rekey = C.Rekey;
            TCTCustomDataSet* DS = Open(C.W, "p", false);
            if (C.Cached)
                CacheUpdates(DS, NewUpdateObject("insert p (id, v, other) values (:id, :v, :other)",
                                                 "update p set id = :id, v = :v, other = :other where id = :OLD_id",
                                                 "delete p where id = :OLD_id"));
            DS->Open();
            ASSERT_TRUE(DS->ResultsPending());
            DS->First();
            if (Rekey) {
                DS->Edit();
                DS->FieldByName("id")->SetAsInteger(1003);
            } else {
                DS->Insert();
                DS->FieldByName("id")->SetAsInteger(1003);
                DS->FieldByName("v")->SetAsString("new");
            }
            DS->Post();
            Send(DS);
            Rows Shown = Walk(DS);
            std::sort(Shown.begin(), Shown.end());
            Rows Held = Server("p");
            std::sort(Held.begin(), Held.end());
            EXPECT_EQ(Shown, Held);
            // The row, edited and deleted, is the server's row.
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(1003), TLocateOptions{}));
            DS->Edit();
            DS->FieldByName("v")->SetAsString("edited");
            DS->Post();
            Send(DS);
            EXPECT_EQ(Srv.Sql("select v from p where id = 1003"), (Rows{{"edited"}}));
            ASSERT_TRUE(DS->Locate("id", rtl::Variant(1003), TLocateOptions{}));
            DS->Delete();
            Send(DS);
            EXPECT_EQ(RowsWithId("p", 1003), 0);
            EXPECT_FALSE(DS->Locate("id", rtl::Variant(1003), TLocateOptions{}));
            EXPECT_EQ(DS->RecordCount(), static_cast<int>(Server("p").size()));
            DS->Close();
            // Put the table back as it was.
            if (Rekey) Srv.Sql("insert p values (1, 'r', null)");
        }
    }
}

// Datetimes the type cannot hold were stored when they came as parameters
// (1752-12-31, 1700, year 1, past 9999) though their literals were refused,
// and the last millisecond of 9999-12-31 was rounded into the year 10000.
TEST_F(RowsTest, ADatetimePastTheRangeIsRefusedHoweverItComes) {
    Srv.Sql("create table d (id int not null, v datetime null, other int null)");
    struct Case {
        rtl::TDateTime Value;
        const char* Stored;   // "" when refused
    };
    const Case Cases[] = {
        {rtl::EncodeDate(1752, 12, 31), ""},
        {rtl::EncodeDate(1700, 1, 1), ""},
        {rtl::EncodeDate(1, 1, 1), ""},
        {rtl::EncodeDate(9999, 12, 31) + 1, ""},
        {rtl::EncodeDate(9999, 12, 31) + 1.5, ""},
        {rtl::EncodeDate(1753, 1, 1), "Jan  1 1753 12:00:00:000AM"},
        {rtl::EncodeDate(9999, 12, 31) + rtl::EncodeTime(23, 59, 59, 999), "Dec 31 9999 11:59:59:997PM"},
        {rtl::EncodeDate(9999, 12, 31) + rtl::EncodeTime(23, 59, 59, 998), "Dec 31 9999 11:59:59:997PM"},
    };
    int Id = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::FloatToStr(C.Value));
        // As a parameter of a statement.
        {
            auto* Q = NewLiveQuery("insert d (id, v) values (:id, :v)");
            Q->SetRequestLive(false);
            Q->ParamByName("id")->SetAsInteger(++Id);
            Q->ParamByName("v")->SetAsDateTime(C.Value);
            bool Refused = false;
            try {
                Q->ExecSQL();
            } catch (const std::exception&) {
                Refused = true;
            }
            const Rows R = Srv.Sql("select convert(varchar(40), v, 109) from d where id = " + std::to_string(Id));
            EXPECT_EQ(Refused, *C.Stored == 0);
            if (*C.Stored) EXPECT_EQ(R, (Rows{{C.Stored}}));
            else EXPECT_TRUE(R.empty());
        }
        // By edit, through each data set kind.
        for (Way W : {Way::LiveAll, Way::Table, Way::Cached}) {
            SCOPED_TRACE(WayName(W));
            TCTCustomDataSet* DS = Open(W, "d");
            const int Row = ++Id;
            bool Refused = false;
            try {
                DS->Append();
                DS->FieldByName("id")->SetAsInteger(Row);
                DS->FieldByName("v")->SetAsDateTime(C.Value);
                DS->Post();
                Send(DS);
            } catch (const std::exception&) {
                Refused = true;
                if (DS->State() != dsBrowse) DS->Cancel();
            }
            const Rows R = Srv.Sql("select convert(varchar(40), v, 109) from d where id = " + std::to_string(Row));
            EXPECT_EQ(Refused, *C.Stored == 0);
            if (*C.Stored) EXPECT_EQ(R, (Rows{{C.Stored}}));
            else EXPECT_TRUE(R.empty());
            DS->Close();
        }
    }
}

// ---------------------------------------------------------------------------
// What a procedure sends between its results
// ---------------------------------------------------------------------------

class ProcResultsTest : public RowsTest {
protected:
    void SetUp() override {
        Srv.Sql("create table g (id int not null, grp int not null)\n"
                "insert g values (1, 1)\ninsert g values (2, 1)\ninsert g values (3, 2)");
        Srv.Sql("create procedure p_raise as\nbegin select id from g where id = 1\n"
                "raiserror 20001 'between results'\nselect id from g where id = 2 end");
        Srv.Sql("create procedure p_div as\nbegin declare @x int select id from g where id = 1\n"
                "select @x = 1 / 0\nselect id from g where id = 2 end");
        Srv.Sql("create procedure p_cmp as\nselect id, grp from g order by grp, id compute sum(id) by grp");
        RowsTest::SetUp();
    }
    enum class Kind { StoredProc, QueryExec };
    TCTCustomDataSet* Proc(Kind K, const std::string& Name) {
        if (K == Kind::StoredProc) {
            auto* P = new TCTStoredProc(Form.get());
            P->SetName("sp" + std::to_string(++Count));
            P->SetDatabase(Db);
            P->SetStoredProcName(Name);
            return P;
        }
        auto* Q = NewLiveQuery("exec " + Name);
        Q->SetRequestLive(false);
        return Q;
    }
    static const char* KindName(Kind K) { return K == Kind::StoredProc ? "stored procedure" : "query of exec"; }
    // Another data set on the same connection opens and reads the table.
    void NextDataSetOpens() {
        auto* Q = NewLiveQuery("select id from g order by id");
        Q->SetRequestLive(false);
        try {
            Q->Open();
            EXPECT_EQ(Column(*Q, "id"), (std::vector<std::string>{"1", "2", "3"}));
        } catch (const std::exception& E) {
            ADD_FAILURE() << "the next data set: " << E.what();
        }
    }
};

// TCTQuery of "exec p" showed the rows before the error and dropped it; the
// stored procedure data set raised it but stayed open with rows pending, so
// the next data set on the connection was refused.
TEST_F(ProcResultsTest, AnErrorBetweenResultsReachesTheUserAndEndsTheResults) {
    for (const char* Name : {"p_raise", "p_div"}) {
        for (Kind K : {Kind::StoredProc, Kind::QueryExec}) {
            SCOPED_TRACE(std::string(Name) + ", " + KindName(K));
            TCTCustomDataSet* DS = Proc(K, Name);
            bool Raised = false;
            try {
                DS->Open();
                DS->FetchAll();
            } catch (const std::exception&) {
                Raised = true;
            }
            EXPECT_TRUE(Raised);
            EXPECT_FALSE(DS->Active() && DS->ResultsPending());
            NextDataSetOpens();
            DS->Close();
        }
    }
}

// The row after the first compute row was dropped when a procedure's select
// with compute by was opened through a procedure call.
TEST_F(ProcResultsTest, EveryRowOfAResultWithComputeRowsReachesTheDataSet) {
    const auto Held = Srv.Sql("select id from g order by grp, id");
    ASSERT_EQ(Held.size(), 3u);
    std::vector<std::string> Ids;
    for (const auto& R : Held) Ids.push_back(R[0]);
    for (Kind K : {Kind::StoredProc, Kind::QueryExec}) {
        SCOPED_TRACE(KindName(K));
        TCTCustomDataSet* DS = Proc(K, "p_cmp");
        DS->Open();
        EXPECT_EQ(Column(*DS, "id"), Ids);
        DS->Close();
        NextDataSetOpens();
    }
    auto* Q = NewLiveQuery("select id, grp from g order by grp, id compute sum(id) by grp");
    Q->SetRequestLive(false);
    Q->Open();
    EXPECT_EQ(Column(*Q, "id"), Ids);
}

// An attention while 10,000 rows were pending left the data set at the rows it
// had, with nothing to tell it was cut: Last gave a count of 4.
TEST_F(ProcResultsTest, ADataSetWhoseRowsWereCutSaysSo) {
    Srv.Sql("create table big (id int not null, v varchar(10) null, other int null)\n"
            "declare @i int select @i = 0\nwhile @i < 10000 begin insert big values (@i, 'v', null) "
            "select @i = @i + 1 end");
    Srv.Sql("create procedure p_big as select id, v, other from big order by id");
    for (int Case = 0; Case < 3; ++Case) {
        SCOPED_TRACE(Case == 0 ? "query" : Case == 1 ? "table" : "stored procedure");
        TCTCustomDataSet* DS = Case == 0 ? Open(Way::LiveAll, "big") : Case == 1 ? Open(Way::Table, "big")
                                                                                : Proc(Kind::StoredProc, "p_big");
        if (!DS->Active()) DS->Open();
        for (int I = 0; I < 3; ++I) DS->Next();
        ASSERT_TRUE(DS->ResultsPending());
        Db->CancelAll();
        bool Raised = false;
        try {
            DS->Last();
        } catch (const std::exception&) {
            Raised = true;
        }
        EXPECT_TRUE(Raised) << "a cut result read as " << DS->RecordCount() << " rows";
        EXPECT_TRUE(DS->RowsCut());
        EXPECT_FALSE(DS->ResultsPending());
        // The rows it has stay, and the connection serves the next data set.
        EXPECT_GE(DS->RecordCount(), 4);
        NextDataSetOpens();
        DS->Close();
        DS->Open();
        EXPECT_FALSE(DS->RowsCut());
        DS->Last();
        EXPECT_EQ(DS->RecordCount(), 10000);
        DS->Close();
    }
}

} // namespace
