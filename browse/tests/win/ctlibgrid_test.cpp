// The result grid under Wine on a form, against the embedded server: a script
// run in the foreground (and its screenshot), and the Background mode filling
// the grid while the window goes on answering input, and being freed mid-run.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/tests/live_server.h"
#include "browse/win/ctlibgrid.h"
#include "core/database.h"
#include "core/msghandler.h"
#include "rtl/typinfo.h"
#include "ui/services.h"
#include "ui/tests/win/screenshot.h"
#include "ui/win/forms.h"

using namespace tarnix;

namespace {

class GridForm : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application->Initialize();
        Srv.Sql("create table staff (id int, name varchar(30) null, dept varchar(10), salary money null)\n"
                "insert staff values (1, 'Ada Byron', 'R&D', 5200)\n"
                "insert staff values (2, 'Charles Babbage', 'R&D', 6100)\n"
                "insert staff values (3, null, 'Sales', 3900)\n"
                "insert staff values (4, 'Grace Hopper', 'Sales', 4700)");
        Srv.Sql("create procedure raise_all @pct int as begin update staff set salary = salary return 0 end");
        ui::MessageBoxLog().clear();
        ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) { return ui::IDOK_; });
        Form = new ui::TForm(nullptr);
        Form->SetCaption("Result grid");
        Form->SetBounds(40, 40, 720, 560);
        Db = new TCTLibDatabase(Form);
        Db->SetName("dbStaff");
        Db->SetServerName(Srv.Name());
        Db->SetUserName("sa");
        Db->SetLoginPrompt(false);
        Grid = new TCTLibGrid(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(ui::alClient);
        Grid->SetDbName("dbStaff");
    }
    void TearDown() override {
        delete Form;
        ui::SetMessageBoxHook(nullptr);
    }
    // Handles messages as the program's loop does until Done or 30 s.
    template <class F> static void LoopUntil(F Done) {
        const DWORD End = GetTickCount() + 30000;
        while (!Done() && static_cast<int>(End - GetTickCount()) > 0) ui::Application->HandleMessage();
    }

    tarnix::testing::LiveServer Srv;
    ui::TForm* Form = nullptr;
    TCTLibDatabase* Db = nullptr;
    TCTLibGrid* Grid = nullptr;
};

TEST_F(GridForm, CreatedAsTheGridOfAnSqlWindow) {
    EXPECT_EQ(Grid->DefaultRowHeight(), 20);
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->ColCount(), 2);
    EXPECT_EQ(Grid->FixedRows(), 1);
    EXPECT_EQ(Grid->Font()->Name(), "Courier");
    EXPECT_EQ(Grid->Font()->Size(), 9);
    EXPECT_TRUE(Grid->Options().Contains(ui::goColSizing));
    EXPECT_FALSE(Grid->Options().Contains(ui::goEditing));
    EXPECT_EQ(Grid->CodeTerminator(), "go");
    EXPECT_EQ(Grid->CompleteMsg(), "Execution Completed");
    EXPECT_EQ(Grid->NULLString(), "(NULL)");
    // The grid's settings are published for the component-state saver.
    const rtl::TPropInfo* Prop = rtl::GetPropInfo(Grid, "MaxRows");
    ASSERT_NE(Prop, nullptr);
    Grid->SetMaxRows(7);
    EXPECT_EQ(Prop->GetOrd(Grid), 7);
}

TEST_F(GridForm, ForegroundScriptAndItsScreenshot) {
    Form->Show();
    Grid->SetShowReturnStatus(true);
    Grid->SetUseNULLString(true);
    Grid->SetSQL("select id, name, dept, salary from staff order by id\r\n"
                 "go\r\n"
                 "select dept, salary from staff order by dept compute sum(salary), max(salary) by dept\r\n"
                 "go\r\n"
                 "exec raise_all 10\r\n"
                 "go\r\n");
    Grid->SetActive(true);
    EXPECT_FALSE(Grid->Active());
    EXPECT_EQ(Grid->Cells(1, 1), "id");
    EXPECT_EQ(Grid->Cells(2, 1), "name");
    EXPECT_EQ(Grid->Cells(0, 2), "1");
    EXPECT_EQ(Grid->Cells(2, 2), "Ada Byron");
    EXPECT_EQ(Grid->Cells(2, 4), "(NULL)");
    EXPECT_EQ(Grid->Cells(1, 6), "(4 rows affected)");
    EXPECT_EQ(Grid->Cells(1, Grid->RowCount() - 1), "Execution Completed");
    int StatusRow = -1;
    for (int R = 0; R < Grid->RowCount(); ++R)
        if (Grid->Cells(1, R) == "(return status = 0)") StatusRow = R;
    ASSERT_GT(StatusRow, 0);
    // The procedure's update shows its count after the status, at the procedure's end.
    EXPECT_EQ(Grid->Cells(1, StatusRow + 2), "(4 rows affected)");
    // The name column is as wide as its longest value in the grid's font.
    EXPECT_EQ(Grid->ColWidths(2), static_cast<int>(std::string("Charles Babbage").size()) * TCTLibGrid::CharWidth);

    SetForegroundWindow(Form->Handle());
    ui::testing::PumpFor(300);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(ui::testing::SaveWindowPng(Form->Handle(), "screenshots/result_grid_script.png"));
}

TEST_F(GridForm, BackgroundRunFillsWhileTheWindowAnswers) {
    // 16384 rows, each handed to the main thread.
    Srv.Sql("create table four (n int)\ninsert four values (1)\ninsert four values (2)\n"
            "insert four values (3)\ninsert four values (4)");
    Form->Show();
    bool Ended = false;
    std::string EndError = "unset";
    Grid->OnThreadTerminate = [&](rtl::TObject*, const std::string& Error, const std::string&) {
        Ended = true;
        EndError = Error;
    };
    // Cells drawn while the run goes on: the grid shows the rows as they come.
    int Drawn = 0;
    Grid->OnDrawCell = [&](rtl::TObject*, int, int, ui::TRect, ui::TGridDrawState) {
        if (!Ended) ++Drawn;
    };

    Grid->SetBackground(true);
    Grid->SetSQL("select a.n, b.n, c.n from four a, four b, four c, four d, four e, four f, four g");
    Grid->Execute();
    ASSERT_TRUE(Grid->Running());
    // While rows come in, the window takes input: a key moves the current row.
    LoopUntil([&] { return Grid->RowCount() > 50; });
    const int Partial = Grid->RowCount();
    const int Row = Grid->Row();
    PostMessageA(Grid->Handle(), WM_KEYDOWN, VK_DOWN, 1);
    PostMessageA(Grid->Handle(), WM_KEYUP, VK_DOWN, 0xC0000001);
    LoopUntil([&] { return Grid->Row() != Row || Ended; });
    EXPECT_EQ(Grid->Row(), Row + 1);
    EXPECT_FALSE(Ended) << "the run ended before the key was seen";
    const int DrawnBeforeKey = Drawn;
    LoopUntil([&] { return Ended; });
    ASSERT_TRUE(Ended);
    EXPECT_EQ(EndError, "");
    EXPECT_GT(Partial, 2);
    EXPECT_LT(Partial, 16384);
    EXPECT_GT(Drawn, DrawnBeforeKey);
    EXPECT_FALSE(Grid->Active());
    EXPECT_EQ(Grid->Cells(1, Grid->RowCount() - 3), "(16384 rows affected)");
    EXPECT_EQ(Grid->Cells(1, Grid->RowCount() - 1), "Execution Completed");
    EXPECT_EQ(Grid->Cells(0, 16385), "16384");
    EXPECT_EQ(Grid->Cells(3, 16385), "4");
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
}

TEST_F(GridForm, FreeingTheFormMidRunIsSafe) {
    Srv.Sql("create table four (n int)\ninsert four values (1)\ninsert four values (2)\n"
            "insert four values (3)\ninsert four values (4)");
    Form->Show();
    int Rows = 0;
    Grid->OnResultRow = [&](rtl::TObject*) { ++Rows; };
    Grid->SetBackground(true);
    Grid->SetSQL("select a.n from four a, four b, four c, four d, four e, four f");
    Grid->Execute();
    LoopUntil([&] { return Rows >= 20; });
    ASSERT_TRUE(Grid->Running());
    // The grid goes with its form (the database may go first or after it).
    delete Form;
    Form = nullptr;
    const int Seen = Rows;
    ui::testing::PumpFor(200);
    EXPECT_EQ(Rows, Seen);
    EXPECT_EQ(ui::Screen->Cursor(), ui::crDefault);
}

} // namespace
