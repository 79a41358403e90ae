// Edits as an application makes them, each checked against what a connection
// of its own reads from the server: values their column rounds on storing
// (numeric and decimal read as floats, smallmoney, real, datetime and
// smalldatetime) and exact decimals changed beyond the digits a double keeps,
// through a live query, a table data set and cached updates with an update
// object.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "dataset/cttable.h"
#include "dataset/tests/livequery.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using namespace tarnix::testing;
using namespace db;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// How a test's data set over table T reaches the server.
enum class Way { LiveQuery, Table, Cached };

const char* WayName(Way W) {
    return W == Way::LiveQuery ? "live query" : W == Way::Table ? "table" : "cached updates";
}

class OutsideTest : public LiveDatabaseTest {
protected:
    OutsideTest() : LiveDatabaseTest("dbOutside") {}
    void SetUp() override {
        LiveDatabaseTest::SetUp();
        Db->SetConnected(true);
    }

    // A data set over T (its Columns, id and v among them), opened. The live
    // ways compare by Mode; the update object compares v's old value as well.
    TCTCustomDataSet* Open(Way W, const std::string& T, TUpdateMode Mode = upWhereAll,
                           const std::string& Columns = "id, v, other") {
        TCTCustomDataSet* DS;
        if (W == Way::Table) {
            auto* Tb = new TCTTable(Form.get());
            Tb->SetTableName(T);
            DS = Tb;
        } else {
            auto* Q = new TCTQuery(Form.get());
            Q->SQL()->SetText("select " + Columns + " from " + T);
            Q->SetRequestLive(true);
            DS = Q;
        }
        DS->SetName("ds" + std::to_string(++Count));
        DS->SetDatabase(Db);
        DS->SetUpdateMode(Mode);
        if (W == Way::Cached) {
            auto* U = new TCTLibUpdateSQL(Form.get());
            U->InsertSQL()->SetText("insert " + T + " (" + Columns + ") values (:" + Markers(Columns) + ")");
            U->ModifySQL()->SetText("update " + T + " set " + Assignments(Columns) +
                                    " where id = :OLD_id and v = :OLD_v");
            U->DeleteSQL()->SetText("delete " + T + " where id = :OLD_id and v = :OLD_v");
            DS->SetCachedUpdates(true);
            DS->SetUpdateObject(U);
        }
        DS->Open();
        return DS;
    }
    static void Send(TCTCustomDataSet* DS) {
        if (DS->CachedUpdates()) DS->ApplyUpdates();
    }
    // "id, v" as "id, :v" and as "id = :id, v = :v".
    static std::string Markers(const std::string& Columns) {
        std::string S;
        for (char C : Columns) S += C == ' ' ? std::string(" :") : std::string(1, C);
        return S;
    }
    static std::string Assignments(const std::string& Columns) {
        std::string S, Name;
        for (char C : Columns + ",") {
            if (C == ' ') continue;
            if (C != ',') {
                Name += C;
                continue;
            }
            S += (S.empty() ? "" : ", ") + Name + " = :" + Name;
            Name.clear();
        }
        return S;
    }
};

// A float field over a numeric column kept 1234.5678905 while the server
// stored 1234.567891: the store showed what the server did not hold, and every
// later edit or delete of the row, its WHERE clause comparing the value kept,
// was refused as changed by another user. The same for each column that
// rounds what it is sent.
TEST_F(OutsideTest, AValueTheColumnRoundsIsKeptAsTheServerStoresIt) {
    struct Case {
        const char* Type;
        std::function<void(TField*)> Set;
        const char* Stored;   // as a connection of its own reads it
        double Kept;          // the field's value after the post
    };
    const double Day = rtl::EncodeDate(2024, 1, 2);
    const Case Cases[] = {
        {"numeric(10,6)", [](TField* F) { F->SetAsFloat(1234.5678905); }, "1234.567891", 1234.567891},
        {"numeric(10,6)", [](TField* F) { F->SetAsString("-9999.9999994"); }, "-9999.999999", -9999.999999},
        {"decimal(5,2)", [](TField* F) { F->SetAsString("1.005"); }, "1.01", 1.01},
        {"numeric(5,0)", [](TField* F) { F->SetAsFloat(-2.5); }, "-3", -3},
        {"smallmoney", [](TField* F) { F->SetAsFloat(1.23456); }, "1.2346", 1.2346},
        {"smallmoney", [](TField* F) { F->SetAsFloat(-214748.36475); }, "-214748.3648", -214748.3648},
        {"real", [](TField* F) { F->SetAsFloat(16777217); }, "16777216", 16777216},
        {"smalldatetime", [=](TField* F) { F->SetAsDateTime(Day + rtl::EncodeTime(10, 20, 30, 0)); },
         "Jan  2 2024 10:21AM", Day + rtl::EncodeTime(10, 21, 0, 0)},
        {"smalldatetime", [=](TField* F) { F->SetAsDateTime(Day + rtl::EncodeTime(23, 59, 45, 0)); },
         "Jan  3 2024 12:00AM", Day + 1},
        {"datetime", [=](TField* F) { F->SetAsDateTime(Day + rtl::EncodeTime(23, 59, 59, 999)); },
         "Jan  3 2024 12:00:00:000AM", Day + 1},
    };
    int N = 0;
    for (const Case& C : Cases) {
        for (Way W : {Way::LiveQuery, Way::Table, Way::Cached}) {
            const std::string T = "r" + std::to_string(++N);
            SCOPED_TRACE(std::string(C.Type) + " by " + WayName(W));
            Srv.Sql("create table " + T + " (id int not null, v " + C.Type + " null, other int null)\n"
                    "create unique index ix_" + T + " on " + T + " (id)");
            TCTCustomDataSet* DS = Open(W, T);
            std::string Step = "insert";
            try {
                DS->Append();
                DS->FieldByName("id")->SetAsInteger(1);
                DS->FieldByName("other")->SetAsInteger(0);
                C.Set(DS->FieldByName("v"));
                DS->Post();
                Send(DS);
                EXPECT_EQ(Srv.Sql("select v from " + T), (Rows{{C.Stored}}));
                const double Kept = DS->FieldByName("v")->AsFloat();
                EXPECT_NEAR(Kept, C.Kept, std::fabs(C.Kept) * 1e-14 + 1e-9) << "the store shows what the server holds";

                Step = "edit of another column";
                DS->Edit();
                DS->FieldByName("other")->SetAsInteger(5);
                DS->Post();
                Send(DS);
                EXPECT_EQ(Srv.Sql("select v, other from " + T), (Rows{{C.Stored, "5"}}));

                Step = "delete";
                DS->Delete();
                Send(DS);
                EXPECT_EQ(Srv.Sql("select count(*) from " + T), (Rows{{"0"}}));
            } catch (const std::exception& E) {
                ADD_FAILURE() << Step << ": " << E.what();
            }
            DS->Close();
        }
    }
}

// An exact decimal is a Currency while four places hold it and its text
// otherwise; the two were compared as doubles, so a change the double cannot
// show (922337203685477.5807 to ...58071) was taken for none: no UPDATE was
// sent, the post succeeded, and the row was refused on its next edit.
TEST_F(OutsideTest, AnExactDecimalChangedBeyondADoublesDigitsIsWritten) {
    struct Case {
        const char* Type;
        const char* From;
        const char* To;
        const char* Stored;   // as a connection of its own reads it
    };
    const Case Cases[] = {
        {"numeric(38,6)", "922337203685477.5807", "922337203685477.58071", "922337203685477.580710"},
        {"numeric(38,6)", "922337203685477.58071", "922337203685477.5807", "922337203685477.580700"},
        {"numeric(38,6)", "12345678901234.56", "12345678901234.560001", "12345678901234.560001"},
        {"numeric(20,5)", "-99999999999999.9999", "-99999999999999.99991", "-99999999999999.99991"},
    };
    int N = 0;
    for (const Case& C : Cases) {
        for (TUpdateMode Mode : {upWhereAll, upWhereChanged}) {
            for (Way W : {Way::LiveQuery, Way::Table}) {
                const std::string T = "x" + std::to_string(++N);
                SCOPED_TRACE(std::string(C.Type) + " " + C.From + " to " + C.To + " by " + WayName(W) +
                             (Mode == upWhereAll ? ", upWhereAll" : ", upWhereChanged"));
                Srv.Sql("create table " + T + " (id int not null, v " + C.Type + " null, other int null)\n"
                        "create unique index ix_" + T + " on " + T + " (id)\n"
                        "insert " + T + " values (1, " + C.From + ", 0)");
                TCTCustomDataSet* DS = Open(W, T, Mode);
                std::string Step = "edit";
                try {
                    DS->Edit();
                    DS->FieldByName("v")->SetAsString(C.To);
                    DS->Post();
                    EXPECT_EQ(Srv.Sql("select v from " + T), (Rows{{C.Stored}}));

                    Step = "edit of another column";
                    DS->Edit();
                    DS->FieldByName("other")->SetAsInteger(5);
                    DS->Post();
                    EXPECT_EQ(Srv.Sql("select v, other from " + T), (Rows{{C.Stored, "5"}}));
                } catch (const std::exception& E) {
                    ADD_FAILURE() << Step << ": " << E.what();
                }
                DS->Close();
            }
        }
    }
}

// A row appended with no value at all was sent as "INSERT t() VALUES ()",
// which the server cannot read: a row of nulls could not be added.
TEST_F(OutsideTest, ARowOfNothingButNullsIsInserted) {
    int N = 0;
    // (an update object's statement names its columns itself)
    for (Way W : {Way::LiveQuery, Way::Table}) {
        const std::string T = "n" + std::to_string(++N);
        SCOPED_TRACE(WayName(W));
        Srv.Sql("create table " + T + " (id int null, v varchar(5) null, other int null)");
        TCTCustomDataSet* DS = Open(W, T);
        std::string Step = "insert";
        try {
            DS->Append();
            DS->Post();
            EXPECT_EQ(Srv.Sql("select id, v, other from " + T), (Rows{{"NULL", "NULL", "NULL"}}));
            Step = "edit";
            DS->Edit();
            DS->FieldByName("v")->SetAsString("x");
            DS->Post();
            EXPECT_EQ(Srv.Sql("select id, v, other from " + T), (Rows{{"NULL", "x", "NULL"}}));
            Step = "delete";
            DS->Delete();
            EXPECT_EQ(Srv.Sql("select count(*) from " + T), (Rows{{"0"}}));
        } catch (const std::exception& E) {
            ADD_FAILURE() << Step << ": " << E.what();
        }
        DS->Close();
    }
}

} // namespace
