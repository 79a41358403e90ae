// The result grid's machinery against the embedded server, over a plain
// table of cells: what a script's batches write (header, numbered rows,
// compute rows, return status, rows-affected and completion lines), limits,
// wide results, failures, and the Background mode's worker.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/live_server.h"
#include "browse/texts.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/msghandler.h"
#include "grid_sheet.h"
#include "rtl/sysutils.h"
#include "rtl/threads.h"
#include "ui/services.h"

using namespace tarnix;
using tarnix::testing::TSheetGrid;
using Lines = std::vector<std::string>;

namespace {

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        Srv.Sql("create table t (id int, grp int, name varchar(20) null, amt money null)\n"
                "insert t values (1, 1, 'a', 10)\ninsert t values (2, 1, 'b', 20)\n"
                "insert t values (3, 2, null, 30)\ninsert t values (4, 2, '', 40)");
        Srv.Sql("create procedure p1 as begin print 'hello' select 42 as answer return -3 end");
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        Form = std::make_unique<rtl::TComponent>(nullptr);
        Db = new TCTLibDatabase(Form.get());
        Db->SetName("dbGrid");
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        G = new TSheetGrid(Form.get());
        G->SetDbName("dbGrid");
    }
    void TearDown() override {
        Form.reset();
        ui::SetMessageBoxHook(nullptr);
    }
    // Serves the worker's hand-overs until Done or 20 s.
    template <class F> static void PumpUntil(F Done) {
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Done() && std::chrono::steady_clock::now() < End) rtl::CheckSynchronize(5);
    }

    tarnix::testing::LiveServer Srv;
    std::unique_ptr<rtl::TComponent> Form;
    TCTLibDatabase* Db = nullptr;
    TSheetGrid* G = nullptr;
};

TEST_F(Grid, ScriptFillsHeaderRowsComputesStatusAndCounts) {
    G->SetShowReturnStatus(true);
    G->SetSQL("select id, name from t where grp = 1\nselect 'x' as one, 'y' as two\ngo\n"
              "select grp, amt from t order by grp compute sum(amt) by grp\ngo\n"
              "exec p1\ngo\n"
              "insert t values (5, 3, 'e', 50)\n");
    G->SetActive(true);
    EXPECT_FALSE(G->Active());
    EXPECT_EQ(G->Batches().size(), 4u);
    EXPECT_EQ(G->Lines(), (Lines{
        "||",                                     // the fixed row stays empty without KeepHeader
        " |id|name",
        "1|1|a",
        "2|2|b",
        "|(2 rows affected)|",
        "||",
        " |one|two",
        "1|x|y",
        "|(1 rows affected)|",
        "||",
        " |grp|amt",
        "1|1|10.0000",
        "2|1|20.0000",
        "||sum",
        "||30.0000",
        " |grp|amt",
        "1|2|30.0000",
        "2|2|40.0000",
        "||sum",
        "||70.0000",
        "|(4 rows affected)|",
        "||",
        " |answer|",
        "1|42|",
        "|(1 rows affected)|",
        "|(return status = -3)|",
        "||",
        "|(1 rows affected)|",
        "||",
        "|Execution Completed|",
    }));
    // The print statement's message reached the grid and was shown.
    EXPECT_NE(G->LastMessageText().find("hello"), std::string::npos);
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(G->ReturnStatus(), -3);
    // After a run SQL holds the last batch.
    EXPECT_EQ(G->SQL(), "insert t values (5, 3, 'e', 50)\n");
    // Columns are widened to their longest text.
    EXPECT_EQ(G->Width(1), static_cast<int>(std::string("(return status = -3)").size()) * TCTLibGridEngine::CharWidth);
    EXPECT_EQ(G->RememberedWidth(1), G->Width(1));
}

// A procedure shows the count of each of its selects after its rows, and,
// after its status, the count of its last statement that changed rows after
// its last select (none when there is none), as Client-Library gives them and
// isql shows them.
// Before, each change inside showed a count of its own, a nested procedure's
// too.
TEST_F(Grid, ProcedureShowsItsSelectsAndItsChangesAfterThem) {
    Srv.Sql("create procedure p_changes as "
            "select id from t where grp = 1 order by id "
            "insert t select id + 10, grp, name, amt from t where grp = 2 "
            "delete t where id = 13");
    Srv.Sql("create procedure p_outer as exec p_changes select id from t where id > 10");
    G->SetShowReturnStatus(true);
    G->SetSQL("exec p_outer\ngo\nexec p_changes\ngo\ninsert t values (5, 3, 'e', 50)");
    G->Execute();
    EXPECT_EQ(G->Lines(), (Lines{
        "|",
        " |id",
        "1|1",
        "2|2",
        "|(2 rows affected)",
        "|(return status = 0)",   // the nested procedure's: its changes count in the outer one's end
        "|",
        " |id",
        "1|14",
        "|(1 rows affected)",
        "|(return status = 0)",   // nothing changed after the last select: no count
        "|",
        " |id",
        "1|1",
        "2|2",
        "|(2 rows affected)",
        "|(return status = 0)",
        "|",
        "|(1 rows affected)",     // the delete: the last change after the select
        "|",
        "|(1 rows affected)",
        "|",
        "|Execution Completed",
    }));
    EXPECT_EQ(G->RowsAffected(), 1);
}

TEST_F(Grid, TwoAggregatesOfOneColumnStayApart) {
    G->SetSQL("select grp, amt from t where grp = 1 order by grp compute sum(amt), max(amt) by grp");
    G->Execute();
    EXPECT_EQ(G->Lines(), (Lines{
        "||",
        " |grp|amt",
        "1|1|10.0000",
        "2|1|20.0000",
        "||sum",
        "||30.0000",
        "||max",
        "||20.0000",
        "|(2 rows affected)|",
        "||",
        "|Execution Completed|",
    }));
    EXPECT_EQ(G->ComputeColumnCount(), 2);
    EXPECT_EQ(G->ComputeColumnId(2), 2);
    EXPECT_EQ(G->ComputeOperatorName(2), "max");
}

TEST_F(Grid, NullStringShowsNullAndEmptyValuesAlike) {
    G->SetUseNULLString(true);
    G->SetSQL("select id, name from t where grp = 2 order by id");
    G->Execute();
    EXPECT_EQ(G->Line(2), "1|3|(NULL)");
    EXPECT_EQ(G->Line(3), "2|4|(NULL)");
    G->SetUseNULLString(false);
    G->Execute();
    EXPECT_EQ(G->Line(2), "1|3| ");
}

TEST_F(Grid, MaxRowsCountsAcrossResultSetsAndBatches) {
    int Hits = 0;
    G->OnMaxRows = [&](rtl::TObject*) { ++Hits; };
    G->SetMaxRows(3);
    G->SetSQL("select id from t order by id\nselect id from t order by id desc\ngo\nselect 'after'");
    G->Execute();
    EXPECT_EQ(G->Lines(), (Lines{
        "|",
        " |id",
        "1|1",
        "2|2",
        "3|3",
        "|(3 rows affected)",   // the rest of the result is cancelled, not left pending
        "|",
        " |id",
        "1|4",                  // past the limit each result set stops after its first row
        "|(1 rows affected)",
        "|",
        "1|after",              // a nameless column has no header line
        "|(1 rows affected)",
        "|",
        "|Execution Completed",
    }));
    EXPECT_EQ(Hits, 3);
    // The connection is free for what comes next.
    G->SetMaxRows(0);
    G->SetSQL("select count(*) from t");
    G->Execute();
    EXPECT_EQ(G->Line(1), "1|4");
}

TEST_F(Grid, SixHundredColumns) {
    std::string Select = "select ";
    for (int I = 1; I <= 600; ++I) Select += (I > 1 ? ", " : "") + std::to_string(I) + " as c" + std::to_string(I);
    G->SetSQL(Select);
    G->Execute();
    ASSERT_EQ(G->Cols(), 601);
    EXPECT_EQ(G->Cell(600, 1), "c600");
    EXPECT_EQ(G->Cell(600, 2), "600");
    EXPECT_EQ(G->Cell(1, 2), "1");
    // Before, widths past the 500th column were written beyond their table.
    EXPECT_EQ(G->RememberedWidth(600), G->Width(600));
}

TEST_F(Grid, FailingBatchLeavesInactiveAndRestoresTheCursor) {
    ui::Screen->SetCursor(ui::crDefault);
    bool SawWait = false;
    G->OnResultRow = [&](rtl::TObject*) { SawWait = ui::Screen->Cursor() == ui::crSQLWait; };
    G->SetSQL("select 1\ngo\nselect * from nosuch\ngo\nselect 2");
    EXPECT_THROW(G->Execute(), rtl::Exception);
    EXPECT_TRUE(SawWait);
    EXPECT_FALSE(G->Active());
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
    EXPECT_NE(G->LastErrorText().find("nosuch"), std::string::npos);

    // Blank SQL is refused before anything is sent, and leaves the grid idle too.
    G->SetSQL("  \n");
    EXPECT_THROW(G->Execute(), rtl::EDatabaseError);
    EXPECT_FALSE(G->Active());

    // Without RaiseOnError the error is shown and the next batch runs.
    ui::MessageBoxLog().clear();
    G->SetRaiseOnError(false);
    G->SetSQL("select * from nosuch\ngo\nselect 2 as two");
    G->Execute();
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(G->Cell(1, G->Rows() - 1), "Execution Completed");
    EXPECT_EQ(G->Cell(1, 2), "two");
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
}

TEST_F(Grid, SelectOnlyReadsEachBatchThroughAReadOnlyCursor) {
    G->SetSelectOnly(true);
    G->SetSQL("select id from t where grp = 1 order by id\ngo\nselect name from t where id = 2");
    G->Execute();
    EXPECT_EQ(G->Lines(), (Lines{
        "|",
        " |id",
        "1|1",
        "2|2",
        "|(2 rows affected)",
        "|",
        " |name",
        "1|b",
        "|(1 rows affected)",
        "|",
        "|Execution Completed",
    }));
}

TEST_F(Grid, KeepHeaderWritesTheFirstHeaderIntoTheFixedRow) {
    G->SetKeepHeader(true);
    G->SetShowCompleteMsg(false);
    G->SetShowRowCount(false);
    G->SetSQL("select id, name from t where grp = 1 order by id");
    G->Execute();
    EXPECT_EQ(G->Fixed(), 1);
    EXPECT_EQ(G->Lines(), (Lines{" |id|name", "1|1|a", "2|2|b"}));
}

TEST_F(Grid, BackgroundRunFillsTheGridFromAWorker) {
    std::vector<std::thread::id> RowThreads;
    std::string EndError = "unset";
    rtl::TObject* EndSender = nullptr;
    bool AfterExecFired = false;
    G->OnResultRow = [&](rtl::TObject*) { RowThreads.push_back(std::this_thread::get_id()); };
    G->AfterExec = [&](rtl::TObject*) { AfterExecFired = true; };
    G->OnThreadTerminate = [&](rtl::TObject* Sender, const std::string& Error, const std::string&) {
        EndSender = Sender;
        EndError = Error;
    };
    G->SetBackground(true);
    G->SetDisConnectAtEnd(true);
    G->SetSQL("select id from t order by id\ngo\nselect * from nosuch\ngo\nselect 'last'");
    EXPECT_EQ(G->Execute(), 0);
    EXPECT_TRUE(G->Active());
    ASSERT_NE(G->Worker(), nullptr);
    PumpUntil([&] { return EndSender != nullptr; });
    EXPECT_FALSE(G->Active());
    EXPECT_TRUE(AfterExecFired);
    EXPECT_EQ(EndSender, G->Worker());
    // A failing batch does not stop a background run: it is shown and the next one runs.
    EXPECT_NE(EndError.find("nosuch"), std::string::npos);
    EXPECT_EQ(G->Cell(1, G->Rows() - 1), "Execution Completed");
    ASSERT_EQ(RowThreads.size(), 5u);
    for (const auto& Id : RowThreads) EXPECT_EQ(Id, std::this_thread::get_id());   // events on the main thread
    // The run's own switch: the grid still raises in the foreground.
    EXPECT_TRUE(G->RaiseOnError());
    EXPECT_FALSE(Db->Connected());
    // DisConnectAtEnd is the worker's alone.
    G->SetBackground(false);
    G->Execute();
    EXPECT_TRUE(Db->Connected());
}

TEST_F(Grid, FreeingTheGridDuringABackgroundRunStopsAndJoinsTheWorker) {
    std::string Many = "select a.id from t a, t b, t c, t d, t e";   // 1024 rows
    int Rows = 0;
    G->OnResultRow = [&](rtl::TObject*) { ++Rows; };
    G->SetBackground(true);
    G->SetSQL(Many);
    G->Execute();
    PumpUntil([&] { return Rows >= 10; });
    ASSERT_GE(Rows, 10);
    ASSERT_TRUE(G->Running());
    G->Free();
    G = nullptr;
    const int Seen = Rows;
    for (int I = 0; I < 20; ++I) rtl::CheckSynchronize(5);
    EXPECT_EQ(Rows, Seen);
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
    // The connection is free again.
    auto* Next = new TSheetGrid(Form.get());
    Next->SetDbName("dbGrid");
    Next->SetSQL("select count(*) from t");
    Next->Execute();
    EXPECT_EQ(Next->Cell(1, 1), "4");
}

TEST_F(Grid, ActiveFalseStopsABackgroundRun) {
    int Rows = 0;
    bool Ended = false;
    G->OnResultRow = [&](rtl::TObject*) { ++Rows; };
    G->OnThreadTerminate = [&](rtl::TObject*, const std::string&, const std::string&) { Ended = true; };
    G->SetBackground(true);
    G->SetSQL("select a.id from t a, t b, t c, t d, t e");
    G->Execute();
    PumpUntil([&] { return Rows >= 5; });
    G->SetActive(false);
    EXPECT_TRUE(Ended);
    EXPECT_FALSE(G->Active());
    EXPECT_LT(Rows, 1024);
    EXPECT_NE(G->Cell(1, G->Rows() - 1), "Execution Completed");
}

// Before, the worker heard of the stop only between two rows: a long
// statement (a wait, a loop returning nothing) ran to its end first.
TEST_F(Grid, ActiveFalseStopsABackgroundRunInsideALongStatement) {
    Srv.Sql("create procedure spin as declare @i int select @i = 0 while 1 = 1 select @i = @i + 1");
    for (const char* Long : {"waitfor delay '00:01:00'", "exec spin"}) {
        SCOPED_TRACE(Long);
        int Rows = 0;
        bool Ended = false;
        G->OnResultRow = [&](rtl::TObject*) { ++Rows; };
        G->OnThreadTerminate = [&](rtl::TObject*, const std::string&, const std::string&) { Ended = true; };
        G->SetBackground(true);
        G->SetSQL(std::string("select 'before'\ngo\n") + Long + "\ngo\nselect 'after'");
        G->Execute();
        PumpUntil([&] { return Rows >= 1; });
        // into the long statement
        const auto Into = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        PumpUntil([&] { return std::chrono::steady_clock::now() > Into; });
        ASSERT_TRUE(G->Running());
        const auto Stop = std::chrono::steady_clock::now();
        G->SetActive(false);
        EXPECT_LT(std::chrono::steady_clock::now() - Stop, std::chrono::seconds(2));
        EXPECT_TRUE(Ended);
        EXPECT_FALSE(G->Active());
        EXPECT_EQ(Rows, 1);   // the batch after it never ran
        // The connection works on.
        G->SetBackground(false);
        G->SetSQL("select count(*) from t");
        G->Execute();
        EXPECT_EQ(G->Cell(1, 1), "4");
    }
}

// Before, an attention that stopped the last batch's statement ended its
// results as if they were done: the stopped run wrote its completion line and
// finished as a completed one (AfterExec).
TEST_F(Grid, AStopInsideTheLastStatementIsNoCompletion) {
    int Rows = 0;
    bool Ended = false, AfterExecFired = false;
    G->OnResultRow = [&](rtl::TObject*) { ++Rows; };
    G->OnThreadTerminate = [&](rtl::TObject*, const std::string&, const std::string&) { Ended = true; };
    G->AfterExec = [&](rtl::TObject*) { AfterExecFired = true; };
    G->SetBackground(true);
    G->SetSQL("select 'before'\nwaitfor delay '00:01:00'");
    G->Execute();
    PumpUntil([&] { return Rows >= 1; });
    // into the long statement
    const auto Into = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    PumpUntil([&] { return std::chrono::steady_clock::now() > Into; });
    ASSERT_TRUE(G->Running());
    G->SetActive(false);
    EXPECT_TRUE(Ended);
    EXPECT_FALSE(G->Active());
    EXPECT_EQ(Rows, 1);
    EXPECT_NE(G->Cell(1, G->Rows() - 1), "Execution Completed");
    EXPECT_FALSE(AfterExecFired);
}

TEST_F(Grid, AStoredActiveNeverRunsItsScript) {
    auto Loading = std::make_unique<rtl::TComponent>(nullptr);
    Loading->BeginLoading();
    auto* Stored = new TSheetGrid(Loading.get());
    Stored->SetDbName("dbGrid");
    Stored->SetSQL("select 1");
    Stored->SetActive(true);
    EXPECT_TRUE(Stored->Active());   // only stored while loading
    Loading->EndLoading();
    EXPECT_FALSE(Stored->Active());
    EXPECT_FALSE(Db->Connected());
    EXPECT_EQ(Stored->Cell(1, 1), "");
}

TEST_F(Grid, DatabaseOrDbNameRequired) {
    auto* Lone = new TSheetGrid(Form.get());
    Lone->SetSQL("select 1");
    EXPECT_THROW(Lone->Execute(), ECTMissingException);
    Lone->SetDbName("nosuch");
    EXPECT_THROW(Lone->Execute(), ECTMissingException);
}

} // namespace
