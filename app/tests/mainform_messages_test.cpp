// What the main window tells the user when something fails, in the real
// message window and the real message boxes: what failed in the user's
// terms, why, the details behind the window's button, the program's name as
// caption, and every box within the screen. Screenshots of each go to the
// test results' screenshot folder.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/win/msgwindow.h"
#include "mainform_fixture.h"

using namespace tarnix;
using namespace apptest;

namespace {

// A real message box as it stood on the screen.
struct ShownBox {
    std::string Text;   // as given to the box
    RECT Rect{};        // its frame on the screen
};

// Boxes are shown for real; each is measured, shot as Shot-<n> and closed with OK.
std::vector<ShownBox>* Boxes = nullptr;
std::string Shot;

VOID CALLBACK MeasureAndCloseTheBox(HWND, UINT, UINT_PTR Id, DWORD) {
    const HWND Box = GetForegroundWindow();
    char Class[32] = {};
    GetClassNameA(Box, Class, sizeof Class);
    if (std::string(Class) != "#32770" || !Boxes || Boxes->empty()) return;
    KillTimer(nullptr, Id);
    GetWindowRect(Box, &Boxes->back().Rect);
    Screenshot(Box, Shot + "-" + std::to_string(Boxes->size()));
    PostMessageA(Box, WM_COMMAND, IDOK, 0);
}

void ShowBoxesForReal(std::vector<ShownBox>& Shown, const std::string& Name) {
    Boxes = &Shown;
    Shot = Name;
    ui::SetMessageBoxHook([](const ui::TMessageBoxRecord& R) {
        Boxes->push_back({R.Text, {}});
        SetTimer(nullptr, 0, 300, MeasureAndCloseTheBox);
        return ::MessageBoxA(GetActiveWindow(), R.Text.c_str(), R.Caption.c_str(), R.Flags);
    });
}

// Sets Timer to act on the real message window once it is the active form
// (inside its modal loop) and has painted: once, then the timer stops.
void WhenTheMessageWindowShows(ui::TTimer& Timer, std::function<void(Tf_ctlib_message&)> Action) {
    Timer.SetInterval(100);
    Timer.OnTimer = [&Timer, Action](rtl::TObject*) {
        auto* W = dynamic_cast<Tf_ctlib_message*>(ui::Screen->ActiveForm());
        if (!W) return;
        Timer.SetEnabled(false);
        Pump(200);
        Action(*W);
    };
}

std::string WithoutLineBreaks(std::string Text) {
    for (std::size_t At; (At = Text.find("\r\n")) != std::string::npos;) Text.erase(At, 2);
    return Text;
}

class MessagesTest : public MainFormTest {
protected:
    void TearDown() override {
        ui::SetMessageBoxHook(nullptr);
        Boxes = nullptr;
        MainFormTest::TearDown();
    }
};

} // namespace

TEST_F(MessagesTest, AFailedLoginsWindowSaysWhatFailedAndOpensItsDetails) {
    // Before: "CT-Library error", and "Message  : 50463755", "ct_connect():
    // directory service layer: internal error: ..." as the message itself.
    TMainForm& F = Open();
    tarnix::SetMessageWindowHook(nullptr);
    const std::string Whole = "Cannot connect to server NOSUCH, database master as sa.\r\n\r\nThe server 'NOSUCH' is "
                              "not in the server directory file '" +
                              Server.Root() + "\\INI\\SQL.INI'.";
    std::string Caption, Before, After, DetailsCaption;
    bool DetailsVisible = false;
    ui::TTimer Timer(nullptr);
    WhenTheMessageWindowShows(Timer, [&](Tf_ctlib_message& W) {
        Caption = W.Caption();
        Before = W.RichEdit1->Text();
        DetailsVisible = W.btn_details->Visible();
        Screenshot(W.Handle(), "message_window_unknown_server");
        Click(W.btn_details);
        Pump(300);
        After = W.RichEdit1->Text();
        DetailsCaption = W.btn_details->Caption();
        Screenshot(W.Handle(), "message_window_unknown_server_details");
        Click(W.btn_ok);
    });
    LoginTo(F.Page<TFilePage>().btn_connect, "NOSUCH", "sa", "");
    PumpUntil([&] { return !Timer.Enabled() && !dynamic_cast<Tf_ctlib_message*>(ui::Screen->ActiveForm()); });
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_EQ(Caption, "Tarnix");
    EXPECT_EQ(Before, Whole);
    EXPECT_TRUE(DetailsVisible);
    EXPECT_EQ(DetailsCaption, "<< Details");
    EXPECT_EQ(After.rfind(Whole + "\r\n\r\nMessage  : 50463755\r\n", 0), 0u) << After;
    EXPECT_NE(After.find("ct_connect(): directory service layer: internal error: The server 'NOSUCH'"),
              std::string::npos)
        << After;
    EXPECT_FALSE(F.Page<TFilePage>().db->Connected());
}

TEST_F(MessagesTest, AnUnknownDatabaseFailsUnderTheLoginsHeading) {
    // Before: the server's text alone, without the heading of every other failed login.
    apptest::WriteFile(IniPath(), "[Options]\r\nDatabase=nodb\r\nSource Database=nodb\r\n");
    const std::string Reason =
        "Attempt to locate entry in sysdatabases for database 'nodb' by name failed - no entry found under that "
        "name. Make sure that the name is entered properly.";
    TMainForm& F = Open();
    tarnix::SetMessageWindowHook(nullptr);
    std::string Text;
    ui::TTimer Timer(nullptr);
    WhenTheMessageWindowShows(Timer, [&](Tf_ctlib_message& W) {
        Text = W.RichEdit1->Text();
        Screenshot(W.Handle(), "message_window_unknown_database");
        Click(W.btn_ok);
    });
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    PumpUntil([&] { return !Timer.Enabled() && !dynamic_cast<Tf_ctlib_message*>(ui::Screen->ActiveForm()); });
    EXPECT_FALSE(F.Page<TFilePage>().db->Connected());
    EXPECT_EQ(WithoutLineBreaks(Text), WithoutLineBreaks("Cannot connect to server DSQUERY, database nodb as sa." + Reason));

    // The Server page's, in a box.
    std::vector<ShownBox> Shown;
    ShowBoxesForReal(Shown, "message_box_unknown_database");
    F.nb_main->SetPageIndex(1);
    Pump(100);
    Login(F.Page<TServerPage>().btn_connect1, "sa", "");
    EXPECT_FALSE(F.Page<TServerPage>().db_server1->Connected());
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "Cannot connect to source server DSQUERY, database nodb as sa.\r\n\r\n" + Reason);
}

TEST_F(MessagesTest, AServerPageFailureIsABoxOfWhatFailedAndWhy) {
    // Before: the box held the handler's text ("Message  : 50463755", the
    // library's layers), and an empty login asked for a "UserName" that the
    // login dialog calls "Login ID".
    TMainForm& F = Open();
    std::vector<ShownBox> Shown;
    ShowBoxesForReal(Shown, "message_box_failed_login");
    F.nb_main->SetPageIndex(1);
    Pump(100);
    LoginTo(F.Page<TServerPage>().btn_connect1, "NOSUCH", "sa", "");
    LoginTo(F.Page<TServerPage>().btn_connect2, "DSQUERY", "", "");
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[0].Text, "Cannot connect to source server NOSUCH, database master as sa.\r\n\r\nThe server "
                             "'NOSUCH' is not in the server directory file '" +
                                 Server.Root() + "\\INI\\SQL.INI'.");
    EXPECT_EQ(Shown[1].Text,
              "Cannot connect to target server DSQUERY, database master.\r\n\r\nPlease enter a Login ID for this login.");
    for (const auto& Box : ui::MessageBoxLog()) EXPECT_EQ(Box.Caption, "Tarnix");
}

TEST_F(MessagesTest, ALongFailureIsABoxWithinTheScreen) {
    // Before: a failure naming a table of 218 characters opened a box
    // 1,489 pixels wide on a screen of 1,280, its ends off the screen.
    const std::string Table = "demo.." + std::string(212, 'x');
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
    Enter(F.Page<TFilePage>().e_datafile, File("out.bcp"));
    Enter(F.e_errorfile, File("run.err"));
    Enter(F.Page<TFilePage>().e_tablename, Table);
    F.Page<TFilePage>().cmb_direction->SetItemIndex(1);
    std::vector<ShownBox> Shown;
    ShowBoxesForReal(Shown, "message_box_long_table");
    StartAndWait(F.Page<TFilePage>().btn_copy);
    ASSERT_EQ(Shown.size(), 1u);
    const std::string Heading = "Copy of table " + Table + " into " + File("out.bcp") + " failed.\r\n\r\n";
    // The box's text is the message itself, broken over lines only within its long words.
    EXPECT_EQ(WithoutLineBreaks(Shown[0].Text).rfind(WithoutLineBreaks(Heading), 0), 0u) << Shown[0].Text;
    EXPECT_NE(Shown[0].Text.find(std::string(80, 'x') + "\r\n"), std::string::npos) << Shown[0].Text;
    const int Width = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_GE(Shown[0].Rect.left, 0);
    EXPECT_LE(Shown[0].Rect.right, Width);
    EXPECT_GT(Shown[0].Rect.right, Shown[0].Rect.left);
}

TEST_F(MessagesTest, ARowTheServerRefusesSaysWhichCopyFailedAndWhy) {
    ASSERT_NO_FATAL_FAILURE(OpenForARefusedRow());
    TMainForm& F = *Form;
    tarnix::MessageWindowLog().clear();
    // The real window: shot and closed with OK.
    tarnix::SetMessageWindowHook(nullptr);
    std::string Shown;
    ui::TTimer Timer(nullptr);
    WhenTheMessageWindowShows(Timer, [&](Tf_ctlib_message& W) {
        Shown = W.RichEdit1->Text();
        Screenshot(W.Handle(), "message_window_refused_row");
        Click(W.btn_ok);
    });
    StartAndWait(F.Page<TFilePage>().btn_copy);
    ASSERT_EQ(tarnix::MessageWindowLog().size(), 1u);
    EXPECT_EQ(Shown, tarnix::MessageWindowLog()[0].Text);
    const auto& W = tarnix::MessageWindowLog()[0];
    EXPECT_EQ(W.Caption, "Tarnix");
    EXPECT_EQ(W.Text, "Copy of " + File("dup.bcp") +
                          " into table t failed.\r\n\r\nAttempt to insert duplicate key row in object 't' with "
                          "unique index 't_id' (row 2).");
    EXPECT_EQ(W.Details.rfind("Server   : DSQUERY\r\nMessage  : ", 0), 0u) << W.Details;
}

TEST_F(MessagesTest, FormatNoneCopiesWithTheRowTerminatorTyped) {
    // Before: the box was kept and restored, but every copy wrote and read CR LF.
    Sql("use demo\ninsert t values (1, 'one')\ninsert t values (2, 'two')");
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
    FillInCopy(File("out.bcp"), File("run.err"));
    F.Page<TFilePage>().cmb_direction->SetItemIndex(1);
    apptest::ChooseItem(F.Page<TFilePage>().cmb_format, 1);
    Enter(F.Page<TFilePage>().e_fieldterminator, ",");
    Enter(F.Page<TFilePage>().e_rowterminator, "|");
    StartAndWait(F.Page<TFilePage>().btn_copy);
    EXPECT_EQ(apptest::ReadFile(File("out.bcp")), "1,one|2,two|");

    // And back in.
    Sql("use demo\ndelete t");
    F.Page<TFilePage>().cmb_direction->SetItemIndex(0);
    StartAndWait(F.Page<TFilePage>().btn_copy);
    EXPECT_EQ(Sql("select id, name from demo..t order by id"), (Rows{{"1", "one"}, {"2", "two"}}));
    EXPECT_EQ(LogMessages(F).back(), "Copy completed. 2 rows copied");

    // Terminators that would not read back as written are refused before the copy.
    // Terminators that overlap at their ends: after "ab", a field "c" reads as the row's end.
    const std::pair<const char*, const char*> Refused[] = {{",", ",,"}, {"ab", "bc"}, {"ab", "ca"}, {"aba", "a|"}};
    for (const auto& [Field, Row] : Refused) {
        SCOPED_TRACE(std::string(Field) + " " + Row);
        std::vector<ShownBox> Shown;
        ShowBoxesForReal(Shown, "message_box_terminators");
        Enter(F.Page<TFilePage>().e_fieldterminator, Field);
        Enter(F.Page<TFilePage>().e_rowterminator, Row);
        Click(F.Page<TFilePage>().btn_copy);
        Pump(1500);
        EXPECT_FALSE(F.CopyRunning());
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_EQ(Shown[0].Text,
                  "Please enter a row terminator that is not the field terminator, neither holds it nor lies within "
                  "it, and does not overlap it at either end");
    }
}

TEST_F(MessagesTest, OutAndServerCopiesToTheirLastRowAreLoggedAsCompleted) {
    // Before: both ended their window by stopping themselves: "Copy stopped. 2 rows copied".
    Sql("use demo\ninsert t values (1, 'one')\ninsert t values (2, 'two')\ninsert t values (3, 'three')");
    Sql("create database archive");
    Sql("use archive\ncreate table t (id int not null, name varchar(30) null)");
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    FillInCopy(File("out.bcp"), File("run.err"));
    F.Page<TFilePage>().cmb_direction->SetItemIndex(1);
    F.e_lastrow->SetAsInteger(2);
    StartAndWait(F.Page<TFilePage>().btn_copy);
    EXPECT_EQ(LogMessages(F).back(), "Copy completed. 2 rows copied");
    EXPECT_EQ(apptest::ReadFile(File("out.bcp")), "1\tone\r\n2\ttwo\r\n");

    F.nb_main->SetPageIndex(1);
    Pump(100);
    Login(F.Page<TServerPage>().btn_connect1, "sa", "");
    Login(F.Page<TServerPage>().btn_connect2, "sa", "");
    ASSERT_TRUE(F.Page<TServerPage>().a_server_start->Enabled());
    Enter(F.Page<TServerPage>().e_server_tab1, "demo..t");
    Enter(F.Page<TServerPage>().e_server_tab2, "archive..t");
    StartAndWait(F.Page<TServerPage>().btn_copy_server);
    EXPECT_EQ(LogMessages(F).back(), "Copy completed. 2 rows copied");
    EXPECT_EQ(Sql("select count(*) from archive..t"), (Rows{{"2"}}));
}
