// The main window's behaviours at its edges, used as a person uses them: the status bar's
// hint for the control under the mouse, Clear Log from the Log menu and from the log's
// pop-up menu, the log line of a run that failed, and the count shown on each batch.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "mainform_fixture.h"

using namespace tarnix;
using namespace apptest;

namespace {

// The status bar's hint panel.
std::string HintPanel(TMainForm& F) { return F.sb_main->Panels()->GetItem(0)->Text(); }

// The screen point of a control's centre.
ui::TPoint Centre(ui::TControl* C) { return C->ClientToScreen(ui::TPoint{C->Width() / 2, C->Height() / 2}); }

// The mouse moved to a screen point, as a hand moves it: in steps, the last one there.
void MoveTo(ui::TPoint P) {
    const int W = GetSystemMetrics(SM_CXSCREEN) - 1, H = GetSystemMetrics(SM_CYSCREEN) - 1;
    for (int Step : {6, 0}) {
        INPUT I{};
        I.type = INPUT_MOUSE;
        I.mi.dx = (P.X - Step) * 65535 / W;
        I.mi.dy = (P.Y - Step) * 65535 / H;
        I.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &I, sizeof I);
        Pump(60);
    }
}

// Keys pressed together and released in the opposite order.
void Chord(std::initializer_list<WORD> Keys) {
    std::vector<INPUT> In;
    for (WORD K : Keys) {
        INPUT I{};
        I.type = INPUT_KEYBOARD;
        I.ki.wVk = K;
        In.push_back(I);
    }
    for (auto It = Keys.end(); It != Keys.begin();) {
        INPUT I{};
        I.type = INPUT_KEYBOARD;
        I.ki.wVk = *--It;
        I.ki.dwFlags = KEYEVENTF_KEYUP;
        In.push_back(I);
    }
    SendInput(static_cast<UINT>(In.size()), In.data(), sizeof(INPUT));
}

} // namespace

// Each control with a hint puts it into the status bar while the mouse is over it; the
// folder bar's hint follows the item under the mouse; a control without one clears it.
TEST_F(MainFormTest, TheStatusBarShowsTheHintOfTheControlUnderTheMouse) {
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");   // Start is enabled once connected
    ASSERT_TRUE(F.Page<TFilePage>().a_files_start->Enabled());
    const auto ItemCentre = [&F](int I) {
        const ui::TRect R = F.lob_main->Folders(0)->Items(I)->IconRect();
        return F.lob_main->ClientToScreen(ui::TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    };
    struct Case { const char* Where; std::function<ui::TPoint()> At; const char* Hint; };
    const Case kCases[] = {
        {"the Exit button", [&] { return Centre(F.tb_exit); }, "Exit Tarnix"},
        {"the File page's Start button", [&] { return Centre(F.Page<TFilePage>().btn_copy); }, "Start bulk copy"},
        {"the run log", [&] { return Centre(F.lb_log); }, ""},
        {"File to Server", [&] { return ItemCentre(0); }, "Copies a data file to and from a server"},
        {"Server to Server", [&] { return ItemCentre(1); }, "Copies data between databases and servers"},
        {"the data file", [&] { return Centre(F.Page<TFilePage>().e_datafile); }, ""},
        {"the Exit button again", [&] { return Centre(F.tb_exit); }, "Exit Tarnix"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Where);
        MoveTo(C.At());
        PumpUntil([&] { return HintPanel(F) == C.Hint; }, 2000);
        EXPECT_EQ(HintPanel(F), C.Hint);
        if (std::string(C.Where) == "Server to Server") apptest::Screenshot(F.Handle(), "main_window_item_hint");
    }
}

// Log > Clear Log (here from the keyboard: Alt+L opens the menu on its first entry) and the
// log's own pop-up menu (a right click on it) both empty the run log.
TEST_F(MainFormTest, ClearLogEmptiesTheRunLogFromTheMenuAndFromThePopUpMenu) {
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    ASSERT_EQ(LogMessages(F), (std::vector<std::string>{"Connected to master", "Change database to master"}));
    SetForegroundWindow(F.Handle());
    Chord({VK_MENU, 'L'});
    apptest::PressKey(VK_RETURN);
    PumpUntil([&] { return F.lb_log->Items()->Count() == 0; }, 3000);
    EXPECT_TRUE(LogMessages(F).empty());

    F.Page<TFilePage>().db->SetDbName("demo");
    ASSERT_EQ(LogMessages(F), (std::vector<std::string>{"Change database to demo"}));
    // The pop-up menu opens where the right button came up; its entry lies just below.
    const ui::TPoint P = Centre(F.lb_log);
    const int W = GetSystemMetrics(SM_CXSCREEN) - 1, H = GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT In[5] = {};
    for (auto& I : In) I.type = INPUT_MOUSE;
    In[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    In[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    In[2].mi.dx = (P.X + 20) * 65535 / W;
    In[2].mi.dy = (P.Y + 9) * 65535 / H;
    In[2].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    In[3].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    In[4].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    MoveTo(P);
    SendInput(5, In, sizeof(INPUT));
    PumpUntil([&] { return F.lb_log->Items()->Count() == 0; }, 3000);
    EXPECT_TRUE(LogMessages(F).empty());
    apptest::Screenshot(F.Handle(), "main_window_log_cleared");
}

// A run that the server refuses is logged as failed, not as completed.
TEST_F(MainFormTest, ARunTheServerRefusesIsLoggedAsFailed) {
    ASSERT_NO_FATAL_FAILURE(OpenForARefusedRow());
    TMainForm& F = *Form;
    StartAndWait(F.Page<TFilePage>().btn_copy);
    const std::vector<std::string> Log = LogMessages(F);
    const std::vector<std::string> Expected = {
        "Copy started", "ERROR : Attempt to insert duplicate key row in object 't' with unique index 't_id' (row 2)",
        "Copy failed. 0 rows copied"};
    ASSERT_GE(Log.size(), Expected.size());
    EXPECT_EQ(std::vector<std::string>(Log.end() - 3, Log.end()), Expected);
    EXPECT_EQ(Sql("select count(*) from demo..t"), (Rows{{"1"}}));
    // The server's refusal was shown.
    bool Shown = false;
    for (const auto& T : MessageWindowTexts()) Shown = Shown || T.find("duplicate key") != std::string::npos;
    EXPECT_TRUE(Shown) << ::testing::PrintToString(MessageWindowTexts());
    EXPECT_EQ(F.Page<TFilePage>().btn_copy->Caption(), "Start");
}

// "On Batch" shows the rows sent at each batch; with batch size 0 there are no batches
// and the count stays empty.
TEST_F(MainFormTest, CountOnBatchShowsEachBatchAndNothingWithoutBatches) {
    apptest::WriteFile(File("in.bcp"), DataLines(1, 5));
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
    FillInCopy(File("in.bcp"), File("in.err"));
    Click(F.chk_file_showcount);
    Pump(100);
    Click(F.rb_file_batchcount);
    Pump(100);
    ASSERT_TRUE(F.rb_file_batchcount->Checked());
    struct Case { const char* BatchSize; std::set<std::string> Counts; };
    const Case kCases[] = {{"0", {""}}, {"2", {"", "2", "4"}}};
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.BatchSize);
        Sql("delete demo..t");
        EnterNumber(F.e_batchsize, C.BatchSize);
        // What the count and its label show after each row.
        std::set<std::string> Counts, Labels;
        const auto LogBeforeCopy = F.Page<TFilePage>().bulk_file->BeforeCopy;
        F.Page<TFilePage>().bulk_file->BeforeCopy = [&](rtl::TObject* Sender) {
            LogBeforeCopy(Sender);
            const auto Shown = F.Page<TFilePage>().bulk_file->AfterRow;   // none with On Batch
            F.Page<TFilePage>().bulk_file->AfterRow = [&, Shown](rtl::TObject* S) {
                if (Shown) Shown(S);
                Counts.insert(F.lab_file_count->Caption());
                Labels.insert(F.lab_file_copied->Caption());
            };
        };
        StartAndWait(F.Page<TFilePage>().btn_copy);
        F.Page<TFilePage>().bulk_file->BeforeCopy = LogBeforeCopy;
        F.Page<TFilePage>().bulk_file->AfterRow = nullptr;
        EXPECT_EQ(Sql("select count(*) from demo..t"), (Rows{{"5"}}));
        EXPECT_EQ(Counts, C.Counts);
        EXPECT_EQ(Labels, (std::set<std::string>{"Copied:"}));
        EXPECT_EQ(LogMessages(F).back(), "Copy completed. 5 rows copied");
    }
}
