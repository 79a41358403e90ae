// The older query component against the embedded server: a language command
// and a cursor stepped through with Execute and Fetch, ORDER BY columns,
// failures, and its cancel rule per server family.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/tests/live_server.h"
#include "browse/ctlibquery.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/msghandler.h"
#include "core/query.h"
#include "rtl/sysutils.h"
#include "server/server.h"
#include "ui/services.h"

using namespace tarnix;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Each test gets its own server with table t and procedure p1. Every component hangs off Form, so
// Form.reset frees them all.
class OlderQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows (id, grp, amt) are (1,2,30), (2,1,10) and (3,1,20). The expected rows in the
        // tests below come from them.
        Srv.Sql("create table t (id int, grp int, amt money null)\n"
                "insert t values (1, 2, 30)\ninsert t values (2, 1, 10)\ninsert t values (3, 1, 20)");
        Srv.Sql("create procedure p1 as begin select 7 as seven return -1 end");
        ui::MessageBoxLog().clear();
        // Every message box is answered OK at once, so nothing waits on a dialog. The log is
        // cleared so each test counts only its own boxes.
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Form.get());
        Db->SetName("dbOld");
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        Q = new TCTLibQuery(Form.get());
        // The query finds its connection by the name "dbOld", not by pointer.
        Q->SetDbName("dbOld");
    }
    void TearDown() override {
        Form.reset();
        ui::SetMessageBoxHook(nullptr);
    }
    // Every row Fetch yields, as its column texts.
    Rows All() {
        // Fetches until Fetch returns false. Columns are numbered from 1 through ColumnCount
        // inclusive.
        Rows Out;
        while (Q->Fetch()) {
            std::vector<std::string> Row;
            for (int I = 1; I <= Q->ColumnCount(); ++I) Row.push_back(Q->FieldAsString(I));
            Out.push_back(Row);
        }
        return Out;
    }

    tarnix::testing::LiveServer Srv;
    std::unique_ptr<rtl::TComponent> Form;
    TCTLibDatabase* Db = nullptr;
    TCTLibQuery* Q = nullptr;
};

struct OrderCase {
    const char* SQL;
    std::vector<CS_INT> OrderBy;
    Rows Expected;
};

// OrderBy holds positions in the select list. In "select id, amt ... order by amt", amt is column
// 2, so the list is {2}. Three keys check a list longer than two.
const OrderCase kOrderCases[] = {
    {"select id from t where id < 3", {}, {{"1"}, {"2"}}},
    {"select id, amt from t order by amt", {2}, {{"2", "10.0000"}, {"3", "20.0000"}, {"1", "30.0000"}}},
    // Before, the column numbers were read into 8 bytes whatever their count.
    {"select grp, amt, id from t order by grp, amt, id", {1, 2, 3},
     {{"1", "10.0000", "2"}, {"1", "20.0000", "3"}, {"2", "30.0000", "1"}}},
};

TEST_F(OlderQuery, LanguageCommandReadsItsOrderByColumns) {
    for (const auto& C : kOrderCases) {
        SCOPED_TRACE(C.SQL);
        Q->SetSQL(C.SQL);
        // Execute returns 1 when the command was sent.
        EXPECT_EQ(Q->Execute(), 1);
        EXPECT_TRUE(Q->Active());
        EXPECT_EQ(Q->OrderByCount(), static_cast<int>(C.OrderBy.size()));
        EXPECT_EQ(Q->OrderByColumns(), C.OrderBy);
        EXPECT_EQ(All(), C.Expected);
    }
}

TEST_F(OlderQuery, CursorStepsThroughItsRows) {
    Q->SetIsCursor(true);
    Q->SetReadOnly(true);
    // With 2 rows per cursor fetch and 3 rows, the cursor refills mid-way, yet All still sees
    // every row once.
    Q->SetCurFetchRows(2);
    Q->SetSQL("select id, amt from t order by id");
    EXPECT_EQ(Q->Execute(), 1);
    EXPECT_EQ(Q->ColumnName(2), "amt");
    EXPECT_EQ(Q->ColumnTypeName(2), "money");
    EXPECT_EQ(All(), (Rows{{"1", "30.0000"}, {"2", "10.0000"}, {"3", "20.0000"}}));
    EXPECT_EQ(Q->RowCount(), 3);
    // The cursor is gone: the next statement runs on the same command.
    Q->SetIsCursor(false);
    Q->SetSQL("select count(*) from t");
    Q->Execute();
    EXPECT_EQ(All(), (Rows{{"3"}}));
}

TEST_F(OlderQuery, FetchMovesOnToTheNextRowResult) {
    // The update in the middle returns no rows. Fetch must step past its result into the next
    // select without dropping that select's first row.
    Q->SetSQL("select id from t where id = 1\nupdate t set grp = grp\nselect 'two', 'three'");
    Q->Execute();
    // Before, the first row of a following row result was fetched and lost.
    EXPECT_EQ(All(), (Rows{{"1"}, {"two", "three"}}));
    EXPECT_FALSE(Q->Fetch());
}

TEST_F(OlderQuery, ReturnStatusEndsTheCommand) {
    int Status = 0;
    // The handler reads the status when it arrives, so Status holds p1's -1.
    Q->OnReturnStatus = [&](rtl::TObject*) { Status = Q->ReturnStatus(); };
    Q->SetSQL("exec p1");
    Q->Execute();
    EXPECT_EQ(All(), (Rows{{"7"}}));
    EXPECT_EQ(Status, -1);
}

TEST_F(OlderQuery, MaxRowsStopsFetching) {
    int Hits = 0;
    Q->OnMaxRows = [&](rtl::TObject*) { ++Hits; };
    // With 3 rows and a limit of 2, fetching stops after 2 and the handler fires once. The limit
    // is then cleared, and a new statement runs normally.
    Q->SetMaxRows(2);
    Q->SetSQL("select id from t order by id");
    Q->Execute();
    EXPECT_EQ(All(), (Rows{{"1"}, {"2"}}));
    EXPECT_EQ(Hits, 1);
    Q->SetMaxRows(0);
    Q->SetSQL("select count(*) from t");
    Q->Execute();
    EXPECT_EQ(All(), (Rows{{"3"}}));
}

TEST_F(OlderQuery, FailuresAndTheirTexts) {
    Q->SetSQL("select * from nosuch");
    EXPECT_THROW(Q->Execute(), rtl::EDatabaseError);
    // The error text carries the server's message, which names the missing table.
    EXPECT_NE(Q->LastErrorText().find("nosuch"), std::string::npos);
    // A blank-only statement is refused with a fixed text.
    Q->SetSQL(" ");
    try {
        Q->Execute();
        FAIL() << "blank SQL ran";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_STREQ(E.what(), "No SQL statement available");
    }
    // The connection is usable after both.
    Q->SetSQL("select 1");
    Q->Execute();
    EXPECT_EQ(All(), (Rows{{"1"}}));
}

// An owner that asks its queries to show server errors instead of raising them.
class TQuietOwner : public rtl::TComponent, public ICTQueryOwner {
public:
    using rtl::TComponent::TComponent;
    TCTMessageState& QueryMessageState() override { return State; }
    // Returning true makes the queries show server errors instead of raising them, with the state
    // kept in State.
    bool QueryNoRaise() const override { return true; }
    TCTMessageState State;
};

// After server message 4022 or 7742 a failed command is left to the message
// handler's report: no "Command failed" on top of it. Any other number gets it.
TEST_F(OlderQuery, AFailureAfter4022Or7742IsNotReportedTwice) {
    const struct {
        int Number;
        bool CommandFailed;
    } Cases[] = {{4022, false}, {7742, false}, {2601, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Number);
        // Each case builds a fresh owner on the stack. Quiet is owned by it and freed at the end
        // of the pass.
        TQuietOwner Owner(nullptr);
        auto* Quiet = new TCTLibQuery(&Owner);
        Quiet->SetDbName("dbOld");
        Quiet->SetSQL("update t set grp = grp where id = 1");
        Db->Connect();
        std::string Error;
        // A second handle on the running server's directory arms a fault. With severity 16, it
        // fails the next statement.
        auto Server = srv::Server::Open(Srv.Server.ServerDir(), Error);
        ASSERT_TRUE(Server) << Error;
        srv::Fault F;
        F.Point = srv::FaultPoint::Statement;
        F.Msg.Number = C.Number;
        F.Msg.Severity = 16;
        F.Msg.Text = "Injected failure";
        Server->InjectFault(F);
        bool Failed = false;
        try {
            // When nothing is raised, Execute must still report failure with 0.
            EXPECT_EQ(Quiet->Execute(), 0);
        } catch (const rtl::EDatabaseError& E) {
            Failed = true;
            EXPECT_STREQ(E.what(), "Command failed");
        }
        // The fault is cleared before the checks, so a failed expectation cannot leave it armed
        // for the select below or for later cases.
        Server->ClearFaults();
        EXPECT_EQ(Failed, C.CommandFailed);
        // Every case keeps the injected number as the last server message.
        EXPECT_EQ(Quiet->LastServerMsg().msgnumber, C.Number);
        // The connection is free for the next statement.
        Q->SetSQL("select id from t where id = 1");
        Q->Execute();
        EXPECT_EQ(All(), (Rows{{"1"}}));
    }
}

TEST_F(OlderQuery, ActiveConnectsWithoutSending) {
    ASSERT_FALSE(Db->Connected());
    Q->SetSQL("insert t values (9, 9, 9)");
    // Activating connects the database but sends nothing: the count on the server stays 3.
    Q->SetActive(true);
    EXPECT_TRUE(Db->Connected());
    EXPECT_TRUE(Q->Active());
    EXPECT_EQ(Srv.Sql("select count(*) from t"), (Rows{{"3"}}));
    Q->SetActive(false);
    EXPECT_FALSE(Q->Active());
}

TEST_F(OlderQuery, CancelLeavesTheConnectionFreeForEachServerFamily) {
    for (const char* Kind : {RdbmsSybase, RdbmsAnywhere}) {
        SCOPED_TRACE(Kind);
        // Each pass starts disconnected, with that family's settings in place before it runs.
        Db->SetConnected(false);
        Db->SetRdbms(Kind);
        Db->SetEmulateASE(false);
        Q->SetSQL("select id from t order by id\nselect 'second'");
        Q->Execute();
        ASSERT_TRUE(Q->Fetch());
        // Cancels with rows of the first select and all of the second still pending. The next
        // Execute must find the connection free.
        Q->Cancel();
        Q->SetSQL("select count(*) from t");
        Q->Execute();
        EXPECT_EQ(All(), (Rows{{"3"}}));
    }
}

TEST_F(OlderQuery, TextImageReadsValuesPieceByPiece) {
    // With TextImage on, each value is read in pieces, and the texts must match a normal read.
    Q->SetTextImage(true);
    Q->SetSQL("select id, amt, 'abc' from t where id = 2");
    Q->Execute();
    EXPECT_EQ(All(), (Rows{{"2", "10.0000", "abc"}}));
}

} // namespace
