// The main window under Wine, used as a person uses it: real clicks and keys
// on its controls, the login dialog answered the same way, against an
// embedded server named DSQUERY.
#include "ui/win/winapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/login.h"
#include "browse/win/objselectform.h"
#include "app/mainform.h"
#include "app/texts.h"
#include "mainform_fixture.h"
#include "rtl/sysutils.h"

using namespace tarnix;
using apptest::Click;
using apptest::Pump;
using apptest::PumpUntil;

using apptest::DataLines;
using apptest::LogMessages;
using apptest::MainFormTest;

TEST_F(MainFormTest, FirstStartShowsTheDefaults) {
    // Only with no settings file present are the values below the form's own defaults; the assert
    // fails at once if a stored file would be read back.
    ASSERT_FALSE(std::filesystem::exists(IniPath()));
    TMainForm& F = Open();
    EXPECT_EQ(F.Caption(), "Tarnix");
    EXPECT_EQ(F.Width(), 600);
    EXPECT_EQ(F.Height(), 550);
    EXPECT_EQ(F.Page<TFilePage>().cmb_direction->Text(), "Out");
    // The direction list holds In at item 0 and Out at item 1, so a first start copies Out.
    EXPECT_EQ(F.Page<TFilePage>().cmb_direction->ItemIndex(), 1);
    EXPECT_EQ(F.Page<TFilePage>().cmb_format->Text(), "Character");
    EXPECT_EQ(F.e_batchsize->AsInteger(), 0);
    EXPECT_EQ(F.e_firstrow->AsInteger(), 0);
    EXPECT_EQ(F.e_lastrow->AsInteger(), 0);
    EXPECT_EQ(F.Page<TFilePage>().db->DbName(), "master");
    EXPECT_EQ(F.Page<TServerPage>().db_server1->DbName(), "master");
    EXPECT_EQ(F.Page<TServerPage>().db_server2->DbName(), "master");
    // Neither Start can run while nothing is connected.
    EXPECT_FALSE(F.Page<TFilePage>().a_files_start->Enabled());
    EXPECT_FALSE(F.Page<TServerPage>().a_server_start->Enabled());
    // The table name and the field terminator stay disabled here, because Character is the chosen
    // format and the terminators belong to None.
    EXPECT_FALSE(F.Page<TFilePage>().e_tablename->Enabled());
    EXPECT_FALSE(F.Page<TFilePage>().e_fieldterminator->Enabled());
    // The count label stays empty until a copy shows a count.
    EXPECT_EQ(F.lab_file_count->Caption(), "");
    apptest::Screenshot(F.Handle(), "main_window_first_start");
}

TEST_F(MainFormTest, ChoosingFromTheDroppedListsGivesTheEntrysPosition) {
    TMainForm& F = Open();
    // The picks 0, 1, 0 move both lists on every pass, and the last pass checks the way back to
    // item 0 after a change.
    for (int Pick : {0, 1, 0}) {
        apptest::ChooseItem(F.Page<TFilePage>().cmb_direction, Pick);
        EXPECT_EQ(F.Page<TFilePage>().cmb_direction->ItemIndex(), Pick);
        // The format goes opposite to the direction. With Pick 0 it is item 1, the one that
        // enables the terminators. With Pick 1 it is item 0, Character, and they are disabled.
        apptest::ChooseItem(F.Page<TFilePage>().cmb_format, 1 - Pick);
        EXPECT_EQ(F.Page<TFilePage>().cmb_format->ItemIndex(), 1 - Pick);
        // The terminators are for "None" only.
        EXPECT_EQ(F.Page<TFilePage>().e_fieldterminator->Enabled(), Pick == 0);
        EXPECT_EQ(F.Page<TFilePage>().lab_rowterminator->Enabled(), Pick == 0);
    }
}

TEST_F(MainFormTest, StoredFormatAndDirectionOutsideTheItemsFallBack) {
    // Each stored value is out of range in its own way: a direction past the two items, a negative
    // format and batch size, and a first row too large for an int. LastRow and Database are valid,
    // so they are kept.
    apptest::WriteFile(IniPath(),
                       "[Options]\r\nDirection=7\r\nFormat=-1\r\nBatchSize=-5\r\nFirstRow=99999999999\r\n"
                       "LastRow=12\r\nDatabase=demo\r\n");
    TMainForm& F = Open();
    // Direction 7 falls back to 1 (Out) and Format -1 to 0 (Character). The first-start defaults
    // are used, not a clamped value.
    EXPECT_EQ(F.Page<TFilePage>().cmb_direction->ItemIndex(), 1);
    EXPECT_EQ(F.Page<TFilePage>().cmb_format->ItemIndex(), 0);
    // BatchSize -5 and FirstRow 99999999999 both come back as 0, while LastRow 12 is read as
    // stored.
    EXPECT_EQ(F.e_batchsize->AsInteger(), 0);
    EXPECT_EQ(F.e_firstrow->AsInteger(), 0);
    EXPECT_EQ(F.e_lastrow->AsInteger(), 12);
    EXPECT_EQ(F.Page<TFilePage>().db->DbName(), "demo");
}

TEST_F(MainFormTest, FileToServerInAndOutWithCountAndLog) {
    // This row is already in the table, so the Out copy later gives 6 rows: this one plus the 5
    // loaded In.
    Sql("use demo\ninsert t values (0, 'zero')");
    apptest::WriteFile(File("in.bcp"), DataLines(1, 5));
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    // If the login fails, the texts of any boxes shown are printed, so the cause is in the test
    // output.
    ASSERT_TRUE(F.Page<TFilePage>().db->Connected()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(F.Page<TFilePage>().btn_connect->Caption(), "Disconnect");
    EXPECT_TRUE(F.Page<TFilePage>().a_files_start->Enabled());
    FillInCopy(File("in.bcp"), File("run.err"));
    Click(F.chk_file_showcount);
    Pump(100);
    ASSERT_TRUE(F.chk_file_showcount->Checked());
    // What the count label shows right after each row's event.
    std::vector<std::string> Counts;
    // The handler is installed inside BeforeCopy, so it wraps whichever AfterRow the form has set
    // by the time the copy starts. Calling Display first means the caption read is the one just
    // shown for that row.
    const auto LogBeforeCopy = F.Page<TFilePage>().bulk_file->BeforeCopy;
    F.Page<TFilePage>().bulk_file->BeforeCopy = [&](rtl::TObject* Sender) {
        LogBeforeCopy(Sender);
        const auto Display = F.Page<TFilePage>().bulk_file->AfterRow;
        F.Page<TFilePage>().bulk_file->AfterRow = [&, Display](rtl::TObject* S) {
            Display(S);
            Counts.push_back(F.lab_file_count->Caption());
        };
    };
    StartAndWait(F.Page<TFilePage>().btn_copy);
    // 1 row inserted before plus the 5 rows of in.bcp gives 6.
    EXPECT_EQ(Sql("select count(*) from demo..t"), (apptest::Rows{{"6"}}));
    // One row shows 1, the last shows 5.
    // The first row shows 1 at once; later ones at most every 40 ms, never more than were sent.
    ASSERT_FALSE(Counts.empty());
    EXPECT_EQ(Counts.front(), "1");
    for (const auto& C : Counts) EXPECT_LE(std::stoi(C), 5);
    // After the copy the count label is cleared again, and Start gets its caption back.
    EXPECT_EQ(F.lab_file_count->Caption(), "");
    EXPECT_EQ(F.Page<TFilePage>().btn_copy->Caption(), "Start");

    // Out: the table into a file.
    Counts.clear();
    // The table, database and error file stay as FillInCopy left them; only the direction (1 =
    // Out) and the data file change.
    F.Page<TFilePage>().cmb_direction->SetItemIndex(1);
    Enter(F.Page<TFilePage>().e_datafile, File("out.bcp"));
    StartAndWait(F.Page<TFilePage>().btn_copy);
    // Row 0 comes first, then the same 1 to 5 that DataLines wrote to in.bcp.
    EXPECT_EQ(apptest::ReadFile(File("out.bcp")), "0\tzero\r\n" + DataLines(1, 5));
    ASSERT_FALSE(Counts.empty());
    EXPECT_EQ(Counts.front(), "1");
    for (const auto& C : Counts) EXPECT_LE(std::stoi(C), 6);

    // The first three lines come from the login and from FillInCopy's switch to demo, and then two
    // lines for each copy.
    const std::vector<std::string> Log = LogMessages(F);
    const std::vector<std::string> Expected = {
        "Connected to master", "Change database to master", "Change database to demo",
        "Copy started",        "Copy completed. 5 rows copied",
        "Copy started",        "Copy completed. 6 rows copied"};
    EXPECT_EQ(Log, Expected);
    // Each line: the date and time, four blanks, the message; the newest selected.
    const std::string Last = F.lb_log->Items()->Strings(F.lb_log->Items()->Count() - 1);
    // The message must end the line and be preceded by exactly four blanks, the separator that
    // LogMessages cuts at.
    EXPECT_EQ(Last.find("    Copy completed"), Last.size() - std::string("    Copy completed. 6 rows copied").size());
    // The log's selection follows the newest line.
    EXPECT_EQ(F.lb_log->ItemIndex(), F.lb_log->Items()->Count() - 1);
    apptest::Screenshot(F.Handle(), "main_window_after_copies");
}

TEST_F(MainFormTest, SettingsComeBackAtTheNextStartButNeverAPassword) {
    // bob is a login with a password and a user in demo, so the saved user name and database can
    // be checked, and the password can be checked for absence.
    Sql("sp_addlogin 'bob', 'Secret9'");
    Sql("use demo\nexec sp_adduser 'bob'");
    {
        TMainForm& F = Open();
        Login(F.Page<TFilePage>().btn_connect, "bob", "Secret9");
        ASSERT_TRUE(F.Page<TFilePage>().db->Connected()) << ::testing::PrintToString(MessageWindowTexts());
        F.Page<TFilePage>().db->SetDbName("demo");
        Enter(F.Page<TFilePage>().e_datafile, "C:\\data\\orders.bcp");
        Enter(F.e_errorfile, "C:\\data\\orders.err");
        Enter(F.Page<TFilePage>().e_tablename, "orders");
        apptest::ChooseItem(F.Page<TFilePage>().cmb_format, 1);
        Enter(F.Page<TFilePage>().e_fieldterminator, " | ");
        F.Page<TFilePage>().cmb_direction->SetItemIndex(0);
        Click(F.chk_file_showcount);
        // EnterNumber types the digits after clearing, so 500 lands as an integer and not as text
        // appended to the old 0.
        EnterNumber(F.e_batchsize, "500");
        EXPECT_EQ(F.e_batchsize->AsInteger(), 500);
        F.Page<TServerPage>().db_server1->SetDbName("demo");
        F.Page<TServerPage>().db_server2->SetDbName("tempdb");
        // The page shown at close is saved too, and the reopened window must start on it.
        F.nb_main->SetPageIndex(1);
        // The close box is what saves the settings; the window is freed before the file is read.
        CloseWindow();
    }
    const std::string Ini = apptest::ReadFile(IniPath());
    // Neither the password's value nor a key named Password may reach the file.
    EXPECT_EQ(Ini.find("Secret9"), std::string::npos) << Ini;
    EXPECT_EQ(Ini.find("Password"), std::string::npos) << Ini;
    EXPECT_NE(Ini.find("[Main]"), std::string::npos) << Ini;
    EXPECT_NE(Ini.find("[Options]"), std::string::npos) << Ini;

    // A new window reads everything back from the file written by the close.
    TMainForm& F = Open();
    EXPECT_EQ(F.nb_main->PageIndex(), 1);
    EXPECT_EQ(F.Page<TFilePage>().e_datafile->Text(), "C:\\data\\orders.bcp");
    EXPECT_EQ(F.e_errorfile->Text(), "C:\\data\\orders.err");
    EXPECT_EQ(F.Page<TFilePage>().e_tablename->Text(), "orders");
    EXPECT_EQ(F.Page<TFilePage>().db->UserName(), "bob");
    // The user name comes back but the password does not, so the next login has to ask for it.
    EXPECT_EQ(F.Page<TFilePage>().db->Password(), "");
    EXPECT_EQ(F.Page<TFilePage>().db->DbName(), "demo");
    EXPECT_EQ(F.Page<TServerPage>().db_server1->DbName(), "demo");
    EXPECT_EQ(F.Page<TServerPage>().db_server2->DbName(), "tempdb");
    EXPECT_EQ(F.Page<TFilePage>().cmb_format->ItemIndex(), 1);
    // A terminator whose blanks matter comes back as it was.
    EXPECT_EQ(F.Page<TFilePage>().e_fieldterminator->Text(), " | ");
    // And every control as the user left it: with "None" the terminators can
    // be edited (they stayed disabled until the format was changed and back);
    // with "Show count" its choices can be made.
    EXPECT_TRUE(F.Page<TFilePage>().e_fieldterminator->Enabled());
    EXPECT_TRUE(F.Page<TFilePage>().e_rowterminator->Enabled());
    EXPECT_TRUE(F.Page<TFilePage>().lab_fieldterminator->Enabled());
    EXPECT_TRUE(F.Page<TFilePage>().lab_rowterminator->Enabled());
    EXPECT_TRUE(F.chk_file_showcount->Checked());
    EXPECT_TRUE(F.rb_file_rowcount->Enabled());
    EXPECT_TRUE(F.rb_file_batchcount->Enabled());
    // The window goes back to the File page for the screenshot and for the direction, which is
    // shown there.
    F.nb_main->SetPageIndex(0);
    Pump(100);
    apptest::Screenshot(F.Handle(), "main_window_restored_format_none");
    // Item 0, In, as it was chosen before the close.
    EXPECT_EQ(F.Page<TFilePage>().cmb_direction->ItemIndex(), 0);
    EXPECT_EQ(F.e_batchsize->AsInteger(), 500) << Ini;
}

TEST_F(MainFormTest, AWrongPasswordShowsTheServersTextOnEachPage) {
    Sql("sp_addlogin 'bob', 'Secret9'");
    TMainForm& F = Open();
    // The File page's connection shows its messages in the message window.
    Login(F.Page<TFilePage>().btn_connect, "bob", "wrong");
    // A wrong password leaves the File page unconnected, and the server's own text reaches the
    // message window.
    EXPECT_FALSE(F.Page<TFilePage>().db->Connected());
    const auto Window = MessageWindowTexts();
    ASSERT_FALSE(Window.empty());
    EXPECT_NE(Window.back().find("Login failed."), std::string::npos) << Window.back();

    // The Server page's connections show none of their own: the window does.
    F.nb_main->SetPageIndex(1);
    Pump(100);
    // Each Connect button is tried on its own, and the box log is cleared first, so each login
    // must give exactly one box.
    for (ui::TBitBtn* Button : {F.Page<TServerPage>().btn_connect1, F.Page<TServerPage>().btn_connect2}) {
        ui::MessageBoxLog().clear();
        Login(Button, "bob", "wrong");
        const auto Boxes = ui::MessageBoxLog();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_NE(Boxes[0].Text.find("Login failed."), std::string::npos) << Boxes[0].Text;
        EXPECT_EQ(Boxes[0].Caption, "Tarnix");
        // 0xF0 masks the icon bits of the MessageBox flags, so the error icon is checked whatever
        // the button flags are.
        EXPECT_EQ(Boxes[0].Flags & 0xF0u, unsigned(ui::MB_ICONERROR_));
    }
    EXPECT_FALSE(F.Page<TServerPage>().db_server1->Connected());
    // Start needs both connections, and neither opened.
    EXPECT_FALSE(F.Page<TServerPage>().a_server_start->Enabled());
}

TEST_F(MainFormTest, AnUnknownDatabaseLeavesTheConnectionClosedOnMasterAndIsLoggedOnce) {
    // The stored database is nodb for both the File page and the Server page's source connection,
    // so the first login of each tries it.
    apptest::WriteFile(IniPath(), "[Options]\r\nDatabase=nodb\r\nSource Database=nodb\r\n");
    const std::string Reason =
        "Attempt to locate entry in sysdatabases for database 'nodb' by name failed - no entry found under that "
        "name. Make sure that the name is entered properly.";
    TMainForm& F = Open();
    // The stored name is used for the first attempt, before any login.
    ASSERT_EQ(F.Page<TFilePage>().db->DbName(), "nodb");
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    EXPECT_FALSE(F.Page<TFilePage>().db->Connected());
    // After the failure the connection is back on master and closed, so the next login can
    // succeed.
    EXPECT_EQ(F.Page<TFilePage>().db->DbName(), "master");
    EXPECT_EQ(F.Page<TFilePage>().btn_connect->Caption(), "Connect");
    EXPECT_EQ(F.Page<TFilePage>().lab_files_dbname->Caption(), "");
    // The failed attempt once, never "Connected to nodb" (logged before, with
    // "Change database to nodb" and "Disconnected from nodb" after it).
    EXPECT_EQ(LogMessages(F),
              std::vector<std::string>{"ERROR : Cannot connect to server DSQUERY, database nodb as sa: " + Reason});
    apptest::Screenshot(F.Handle(), "main_window_failed_login_logged");
    // The same login without changes now connects, because the database is master again.
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    EXPECT_TRUE(F.Page<TFilePage>().db->Connected());
    EXPECT_EQ(LogMessages(F),
              (std::vector<std::string>{"ERROR : Cannot connect to server DSQUERY, database nodb as sa: " + Reason,
                                        "Connected to master", "Change database to master"}));

    // The Server page's the same way.
    F.lb_log->Items()->Clear();
    F.nb_main->SetPageIndex(1);
    Pump(100);
    Login(F.Page<TServerPage>().btn_connect1, "sa", "");
    EXPECT_FALSE(F.Page<TServerPage>().db_server1->Connected());
    EXPECT_EQ(F.Page<TServerPage>().db_server1->DbName(), "master");
    EXPECT_EQ(LogMessages(F),
              std::vector<std::string>{"ERROR : Cannot connect to source server DSQUERY, database nodb as sa: " +
                                       Reason});
}

TEST_F(MainFormTest, InputChecksInTheirOrder) {
    TMainForm& F = Open();
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
    // Press returns the single box's text, or "<n boxes>" when the count is not 1. A wrong count
    // then shows in the comparison instead of indexing an empty log.
    const auto Press = [&](ui::TBitBtn* Button) {
        ui::MessageBoxLog().clear();
        Click(Button);
        Pump(300);
        EXPECT_FALSE(F.CopyRunning());
        const auto Boxes = ui::MessageBoxLog();
        if (Boxes.size() != 1u) return std::string("<") + std::to_string(Boxes.size()) + " boxes>";
        EXPECT_EQ(Boxes[0].Caption, "Tarnix");
        EXPECT_EQ(Boxes[0].Flags & 0xF0u, unsigned(ui::MB_ICONERROR_));
        return Boxes[0].Text;
    };
    // All three empty: only the first check speaks.
    EXPECT_EQ(Press(F.Page<TFilePage>().btn_copy), "Please enter a data file");
    Enter(F.Page<TFilePage>().e_datafile, File("in.bcp"));
    EXPECT_EQ(Press(F.Page<TFilePage>().btn_copy), "Please enter an error file");
    Enter(F.e_errorfile, File("run.err"));
    EXPECT_EQ(Press(F.Page<TFilePage>().btn_copy), "Please enter a table name");
    Enter(F.Page<TFilePage>().e_tablename, "demo..t");
    // Format 1 (None) needs a field terminator. Going back to 0 afterwards lets the later checks
    // be reached.
    F.Page<TFilePage>().cmb_format->SetItemIndex(1);
    EXPECT_EQ(Press(F.Page<TFilePage>().btn_copy), "Please enter a field terminator");
    F.Page<TFilePage>().cmb_format->SetItemIndex(0);
    // A count below 0 typed in: the field itself refuses to be left, saying what it takes.
    EnterNumber(F.e_lastrow, "-1");
    ui::MessageBoxLog().clear();
    Click(F.Page<TFilePage>().btn_copy);
    Pump(300);
    EXPECT_FALSE(F.CopyRunning());
    // Only the first box is compared, because the field itself reports when it is left.
    ASSERT_FALSE(ui::MessageBoxLog().empty());
    EXPECT_EQ(ui::MessageBoxLog()[0].Text, "Please enter a whole number from 0 to 2147483647 as Last row");
    // The field is mended and then left, so its validation passes before the next check.
    EnterNumber(F.e_lastrow, "0");
    Click(F.Page<TFilePage>().e_datafile);
    Pump(200);
    // One that got there otherwise: Start refuses it.
    F.e_firstrow->SetAsInteger(-1);
    EXPECT_EQ(Press(F.Page<TFilePage>().btn_copy), "Please enter a whole number from 0 to 2147483647 as First row");
    // A first row after the last copied nothing and said "Copy completed. 0 rows copied".
    const std::string FirstAfterLast =
        "The first row (10) is after the last row (5): no row would be copied. Make the last row 0 to copy to the end.";
    F.e_firstrow->SetAsInteger(10);
    F.e_lastrow->SetAsInteger(5);
    EXPECT_EQ(Press(F.Page<TFilePage>().btn_copy), FirstAfterLast);
    // Both are set to 0, so the server checks below start from no bounds.
    F.e_firstrow->SetAsInteger(0);
    F.e_lastrow->SetAsInteger(0);

    F.nb_main->SetPageIndex(1);
    Pump(100);
    Login(F.Page<TServerPage>().btn_connect1, "sa", "");
    Login(F.Page<TServerPage>().btn_connect2, "sa", "");
    ASSERT_TRUE(F.Page<TServerPage>().a_server_start->Enabled());
    // The error file is emptied so that the Server page's first check, for an error file, is
    // reached.
    Enter(F.e_errorfile, "");
    EXPECT_EQ(Press(F.Page<TServerPage>().btn_copy_server), "Please enter an error file");
    Enter(F.e_errorfile, File("run.err"));
    EXPECT_EQ(Press(F.Page<TServerPage>().btn_copy_server), "Please enter a source table name");
    Enter(F.Page<TServerPage>().e_server_tab1, "demo..t");
    EXPECT_EQ(Press(F.Page<TServerPage>().btn_copy_server), "Please enter a target table name");
    Enter(F.Page<TServerPage>().e_server_tab2, "demo..t");
    // The first-after-last check applies to the Server page's copy as well.
    F.e_firstrow->SetAsInteger(10);
    F.e_lastrow->SetAsInteger(5);
    EXPECT_EQ(Press(F.Page<TServerPage>().btn_copy_server), FirstAfterLast);
    const auto Log = LogMessages(F);
    // None of the refused starts logged a start.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "Copy started"), 0);
    // One row is a window: it passes, and the copy itself then refuses the table
    // onto itself, saying which copy (it said "bulk_server: ...").
    F.e_firstrow->SetAsInteger(2);
    F.e_lastrow->SetAsInteger(2);
    EXPECT_EQ(Press(F.Page<TServerPage>().btn_copy_server),
              "Copy of table demo..t into table demo..t failed.\r\n\r\nSource and Target TableName may not be the same.");
    EXPECT_EQ(LogMessages(F).back(),
              "ERROR : Copy of table demo..t into table demo..t failed: Source and Target TableName may not be the same");
}

TEST_F(MainFormTest, AFailedLoginSaysWhichServerAndWhyInTheUsersTerms) {
    // Before, an unknown server showed "Message  : 50463755", "ct_connect():
    // directory service layer: internal error: ..." in a window captioned
    // "CT-Library error" on the File page, and the same in the box of the
    // Server page. What the user reads now is the whole text below; the
    // library's own text stays in the window's details.
    Sql("sp_addlogin 'bob', 'Secret9'");
    const std::string NotInDirectory =
        "The server 'NOSUCH' is not in the server directory file '" + Server.Root() + "\\INI\\SQL.INI'.";
    // Page is the page index to show, and Button is the component name that FindComponent
    // resolves.
    struct Case {
        int Page;
        const char* Button;   // the Connect button, by name
        const char* ServerName;
        const char* User;
        const char* Password;
        std::string Heading;   // what failed, in the window's terms
        std::string Reason;    // why, as the log line ends
        bool InWindow;         // the message window (with details), else a message box
        const char* Details;   // what the details hold besides the reason
    };
    const Case Cases[] = {
        {1, "btn_connect1", "NOSUCH", "bob", "", "Cannot connect to source server NOSUCH, database master as bob",
         NotInDirectory, false, ""},
        {1, "btn_connect2", "DSQUERY", "bob", "wrong",
         "Cannot connect to target server DSQUERY, database master as bob", "Login failed.", false, ""},
        {1, "btn_connect2", "DSQUERY", "", "", "Cannot connect to target server DSQUERY, database master",
         "Please enter a Login ID for this login", false, ""},
        // The File page's connection shows its message in the message window.
        {0, "btn_connect", "NOSUCH", "bob", "", "Cannot connect to server NOSUCH, database master as bob",
         NotInDirectory, true, "Message  : 50463755\r\n"},
        {0, "btn_connect", "DSQUERY", "bob", "wrong", "Cannot connect to server DSQUERY, database master as bob",
         "Login failed.", true, "Message  : 4002\r\n"},
        {0, "btn_connect", "DSQUERY", "", "", "Cannot connect to server DSQUERY, database master",
         "Please enter a Login ID for this login", false, ""},
    };
    TMainForm& F = Open();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Heading + " / " + C.Reason);
        F.nb_main->SetPageIndex(C.Page);
        Pump(100);
        ui::MessageBoxLog().clear();
        tarnix::MessageWindowLog().clear();
        F.lb_log->Items()->Clear();
        const std::string ServerName = C.ServerName;
        // The button is found by its component name on the form.
        LoginTo(dynamic_cast<ui::TBitBtn*>(F.FindComponent(C.Button)), ServerName, C.User, C.Password);
        // The log line joins the heading and the reason as given, with ": " between them.
        EXPECT_EQ(LogMessages(F), std::vector<std::string>{"ERROR : " + C.Heading + ": " + C.Reason});
        // The shown text ends the reason with a period, adding one only when it is missing.
        // "Please enter a Login ID for this login" gains one, while "Login failed." keeps its
        // single period.
        std::string Reason = C.Reason;
        if (Reason.back() != '.') Reason += '.';
        const std::string Whole = C.Heading + ".\r\n\r\n" + Reason;
        if (C.InWindow) {
            EXPECT_TRUE(ui::MessageBoxLog().empty());
            ASSERT_EQ(tarnix::MessageWindowLog().size(), 1u);
            const auto& W = tarnix::MessageWindowLog()[0];
            EXPECT_EQ(W.Text, Whole);
            EXPECT_EQ(W.Caption, "Tarnix");
            // The message window for a failure uses the error panel colour.
            EXPECT_EQ(W.PanelColor, tarnix::ErrorPanelColor);
            // The details keep both the library's own message number line and the reason.
            EXPECT_NE(W.Details.find(C.Details), std::string::npos) << W.Details;
            EXPECT_NE(W.Details.find(C.Reason), std::string::npos) << W.Details;
        } else {
            EXPECT_TRUE(tarnix::MessageWindowLog().empty());
            ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
            EXPECT_EQ(ui::MessageBoxLog()[0].Text, Whole);
            EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "Tarnix");
        }
    }
}

TEST_F(MainFormTest, AnErrorThatReachesTheWindowNamesWhatTheUserKnows) {
    // The component set leads its texts with the component's name ("bulk_server: ...");
    // what reaches the window is said in the window's terms instead.
    TMainForm& F = Open();
    // These names are what the expected texts quote: demo for the source connection, the data
    // file, and the tables of both copies.
    F.Page<TServerPage>().db_server1->SetDbName("demo");
    F.Page<TFilePage>().bulk_file->SetDataFile("C:\\data\\in.bcp");
    F.Page<TFilePage>().bulk_file->SetTableName("t");
    F.Page<TServerPage>().bulk_server->SetTableName("demo..t");
    F.Page<TServerPage>().bulk_server->SetTargetTableName("archive..t");
    struct Case {
        std::function<void()> Prepare;
        rtl::TComponent* Component;
        std::string Shown;
    };
    const Case Cases[] = {
        {nullptr, F.Page<TFilePage>().db, "Server DSQUERY, database master: Command failed."},
        {nullptr, F.Page<TServerPage>().db_server1, "Source server DSQUERY, database demo: Command failed."},
        {nullptr, F.Page<TServerPage>().db_server2, "Target server DSQUERY, database master: Command failed."},
        {[&] { F.Page<TFilePage>().bulk_file->SetDirection(bdIn); }, F.Page<TFilePage>().bulk_file, "Copy of C:\\data\\in.bcp into table t: Command failed."},
        {[&] { F.Page<TFilePage>().bulk_file->SetDirection(bdOut); }, F.Page<TFilePage>().bulk_file, "Copy of table t into C:\\data\\in.bcp: Command failed."},
        {nullptr, F.Page<TServerPage>().bulk_server, "Copy of table demo..t into table archive..t: Command failed."},
        {nullptr, F.SelectDialog, "Open Object: Command failed."},
        {nullptr, nullptr, "Command failed."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Shown);
        // The direction decides the wording of the file copy, In as "Copy of file into table" and
        // Out as "Copy of table into file".
        if (C.Prepare) C.Prepare();
        ui::MessageBoxLog().clear();
        // The error raised inside Guard must end as exactly one box, worded by the component
        // passed with it. With no component, "Command failed" is shown alone with a period added.
        ui::Application->Guard(&F, [&] { rtl::DatabaseError("Command failed", C.Component); });
        ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
        EXPECT_EQ(ui::MessageBoxLog()[0].Text, C.Shown);
        EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "Tarnix");
    }
}

namespace {
// Closes the message box on top once it is shown (a timer of the thread).
VOID CALLBACK CloseTheBox(HWND, UINT, UINT_PTR Id, DWORD) {
    // The timer fires every 300 ms, and this callback waits until a dialog is in the foreground.
    const HWND Box = GetForegroundWindow();
    char Class[32] = {};
    GetClassNameA(Box, Class, sizeof Class);
    // #32770 is the standard dialog window class of message boxes. Any other foreground window
    // means the box is not up yet, and the timer keeps running.
    if (std::string(Class) != "#32770") return;
    // The timer is killed before OK is posted, so each box closes only once.
    KillTimer(nullptr, Id);
    PostMessageA(Box, WM_COMMAND, IDOK, 0);
}
} // namespace

TEST_F(MainFormTest, ANumberOutsideTheRangeIsToldOnceWithTheRange) {
    // Real message boxes: taking the focus, the first one made the field
    // validate and report again ("Value is not valid for this field type", twice).
    ui::SetMessageBoxHook([](const ui::TMessageBoxRecord& R) {
        // Each box arms its own timer, so a second box would also be closed and logged.
        SetTimer(nullptr, 0, 300, CloseTheBox);
        return ::MessageBoxA(GetActiveWindow(), R.Text.c_str(), R.Caption.c_str(), R.Flags);
    });
    TMainForm& F = Open();
    // The field is left once toward another edit and once toward a button. Each way must report
    // only once.
    for (ui::TControl* Next : std::initializer_list<ui::TControl*>{F.e_firstrow, F.Page<TFilePage>().btn_connect}) {
        ui::MessageBoxLog().clear();
        // 99999999999 is larger than the largest int, 2147483647.
        EnterNumber(F.e_batchsize, "99999999999");
        Click(Next);
        Pump(1500);
        // Exactly one box, with the range and the field's name.
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please enter a whole number from 0 to 2147483647 as Batch size"});
        // The field keeps the focus for the user to mend.
        EXPECT_EQ(GetFocus(), F.e_batchsize->Handle());
    }
    // The largest int itself is accepted: no box, and the value is kept.
    EnterNumber(F.e_batchsize, "2147483647");
    ui::MessageBoxLog().clear();
    Click(F.e_firstrow);
    Pump(500);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(F.e_batchsize->AsInteger(), 2147483647);
}

TEST_F(MainFormTest, ServerToServerBetweenTwoDatabases) {
    Sql("create database archive");
    Sql("use archive\ncreate table t2 (id int not null, name varchar(30) null)");
    Sql("use demo\ninsert t values (1, 'a')\ninsert t values (2, null)\ninsert t values (3, 'c')");
    TMainForm& F = Open();
    // The databases are set before the logins, so each connection opens directly on its own
    // database.
    F.Page<TServerPage>().db_server1->SetDbName("demo");
    F.Page<TServerPage>().db_server2->SetDbName("archive");
    F.nb_main->SetPageIndex(1);
    Pump(100);
    Login(F.Page<TServerPage>().btn_connect1, "sa", "");
    // Start is disabled until the second connection opens too.
    EXPECT_FALSE(F.Page<TServerPage>().a_server_start->Enabled());   // one connection is not enough
    Login(F.Page<TServerPage>().btn_connect2, "sa", "");
    ASSERT_TRUE(F.Page<TServerPage>().a_server_start->Enabled());
    // Each label shows server / database:user.
    EXPECT_EQ(F.Page<TServerPage>().lab_server1_dbname->Caption(), "DSQUERY / demo:sa");
    EXPECT_EQ(F.Page<TServerPage>().lab_server2_dbname->Caption(), "DSQUERY / archive:sa");
    Enter(F.e_errorfile, File("server.err"));
    Enter(F.Page<TServerPage>().e_server_tab1, "t");
    Enter(F.Page<TServerPage>().e_server_tab2, "t2");
    Click(F.chk_file_showcount);
    // What the count shows right after each row's event: the first row shows 1.
    std::vector<std::string> Counts;
    // The same wrapping as on the File page: the row handler is wrapped when the copy starts and
    // reads the count label after each row is shown.
    const auto LogBeforeCopy = F.Page<TServerPage>().bulk_server->BeforeCopy;
    F.Page<TServerPage>().bulk_server->BeforeCopy = [&](rtl::TObject* Sender) {
        LogBeforeCopy(Sender);
        const auto Display = F.Page<TServerPage>().bulk_server->AfterRow;
        F.Page<TServerPage>().bulk_server->AfterRow = [&, Display](rtl::TObject* S) {
            Display(S);
            Counts.push_back(F.lab_file_count->Caption());
        };
    };
    StartAndWait(F.Page<TServerPage>().btn_copy_server);
    ASSERT_FALSE(Counts.empty());
    EXPECT_EQ(Counts.front(), "1");
    // A null name comes back from Sql as "NULL".
    EXPECT_EQ(Sql("select id, name from archive..t2 order by id"),
              (apptest::Rows{{"1", "a"}, {"2", "NULL"}, {"3", "c"}}));
    const auto Log = LogMessages(F);
    ASSERT_GE(Log.size(), 2u);
    // The copy logs a start line and then its completion with the row count.
    EXPECT_EQ(Log[Log.size() - 2], "Copy started");
    EXPECT_EQ(Log.back(), "Copy completed. 3 rows copied");
    apptest::Screenshot(F.Handle(), "main_window_server_page");
    // Disconnecting either side disables Start again.
    Click(F.Page<TServerPage>().btn_connect2);
    Pump(200);
    EXPECT_FALSE(F.Page<TServerPage>().a_server_start->Enabled());
    EXPECT_EQ(LogMessages(F).back(), "Disconnected from archive");
}

// LongCopyTest copies enough rows that it can be interrupted midway. It keeps the rows copied and
// the log for the test to check.
class LongCopyTest : public MainFormTest {
protected:
    // Logs in, loads 200,000 rows in batches of 1,000 and starts them In;
    // Interrupt runs once half of them are sent.
    void RunHalfWay(const std::function<void()>& Interrupt) {
        std::string Data;
        Data.reserve(200000 * 16);
        // 200,000 lines of id, tab and name, as DataLines writes them.
        Data = DataLines(1, 200000);
        apptest::WriteFile(File("big.bcp"), Data);
        TMainForm& F = Open();
        Login(F.Page<TFilePage>().btn_connect, "sa", "");
        ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
        Enter(F.Page<TFilePage>().e_datafile, File("big.bcp"));
        Enter(F.e_errorfile, File("big.err"));
        Enter(F.Page<TFilePage>().e_tablename, "demo..t");
        // With batches of 1,000 rows, what is committed when the copy is interrupted is a whole
        // number of batches.
        EnterNumber(F.e_batchsize, "1000");
        F.Page<TFilePage>().cmb_direction->SetItemIndex(0);
        bool Interrupted = false;
        // The hook runs whenever messages are processed during the copy. The Interrupted flag
        // makes the interruption happen once, at the first point where half of the rows have been
        // sent.
        ui::SetProcessMessagesHook([&] {
            if (!Interrupted && F.Page<TFilePage>().bulk_file->Running() && F.Page<TFilePage>().bulk_file->RowsSent() >= 100000) {
                Interrupted = true;
                Interrupt();
            }
        });
        Click(F.Page<TFilePage>().btn_copy);
        // Up to 600,000 ms (ten minutes) for the interrupted copy to end.
        PumpUntil([&] { return Interrupted && !F.CopyRunning(); }, 600000);
        // The hook is removed before pumping further, so it no longer runs once the copy has
        // ended.
        ui::SetProcessMessagesHook(nullptr);
        Pump(300);
        ASSERT_TRUE(Interrupted);
        // What the component counts as copied, which the tests compare with the table's row count.
        Copied = F.Page<TFilePage>().bulk_file->RowsCopied();
        Log = LogMessages(F);
    }
    int Copied = 0;
    std::vector<std::string> Log;
};

TEST_F(LongCopyTest, StopEndsTheRunWithWhatWasCommitted) {
    std::vector<bool> Usable;
    RunHalfWay([&] {
        // While it runs: Start is Stop; the connection, pickers and numbers are locked; Exit is not.
        TMainForm& F = *Form;
        EXPECT_EQ(F.Page<TFilePage>().btn_copy->Caption(), "Stop");
        // The order of these flags matches the expected list below, item for item.
        Usable = {F.Page<TFilePage>().btn_copy->Enabled(),     F.a_exit->Enabled(),      F.Page<TFilePage>().btn_connect->Enabled(),
                  F.Page<TServerPage>().btn_connect1->Enabled(), F.Page<TFilePage>().e_datafile->Enabled(),  F.Page<TFilePage>().e_tablename->Enabled(),
                  F.e_errorfile->Enabled(),  F.e_batchsize->Enabled(), F.e_lastrow->Enabled(),
                  F.lob_main->Enabled(),     F.Page<TServerPage>().a_server_start->Enabled()};
        // Pressing Stop here, inside the message processing of the running copy, ends it.
        Click(Form->Page<TFilePage>().btn_copy);
    });
    // Only Stop and Exit stay usable; the connections, the pickers, the numbers, the folder bar
    // and the other Start are locked.
    EXPECT_EQ(Usable, (std::vector<bool>{true, true, false, false, false, false, false, false, false, false, false}));
    // At least the 100,000 rows sent before Stop, and not all of them.
    EXPECT_GE(Copied, 100000);
    EXPECT_LT(Copied, 200000);
    // The table holds exactly the number of rows reported, so what was committed matches what the
    // log says.
    EXPECT_EQ(Sql("select count(*) from demo..t"), (apptest::Rows{{std::to_string(Copied)}}));
    ASSERT_GE(Log.size(), 2u);
    // First the stop itself is logged, then the stop line with the count.
    EXPECT_EQ(Log[Log.size() - 2], "Copy stopped");
    EXPECT_EQ(Log.back(), "Copy stopped. " + std::to_string(Copied) + " rows copied");
    EXPECT_EQ(Form->Page<TFilePage>().btn_copy->Caption(), "Start");
    EXPECT_TRUE(Form->Page<TFilePage>().btn_connect->Enabled());
}

TEST_F(LongCopyTest, TheCloseBoxStopsTheCopyAndClosesAfterIt) {
    RunHalfWay([&] {
        // What the close box sends.
        PostMessageA(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // The close box gives the same stop as the Stop button: part of the rows are copied, and the
    // log and the table agree.
    EXPECT_GE(Copied, 100000);
    EXPECT_LT(Copied, 200000);
    EXPECT_EQ(Sql("select count(*) from demo..t"), (apptest::Rows{{std::to_string(Copied)}}));
    EXPECT_EQ(Log.back(), "Copy stopped. " + std::to_string(Copied) + " rows copied");
    // The window closes only after the copy has ended.
    PumpUntil([&] { return !Form->Visible(); }, 3000);
    EXPECT_FALSE(Form->Visible());
    // The settings were saved by the close.
    EXPECT_NE(apptest::ReadFile(IniPath()).find("BatchSize=1000"), std::string::npos);
}

TEST_F(MainFormTest, ASaveThatFailsAtCloseIsShownOnceAndTheWindowCloses) {
    apptest::WriteFile(IniPath(), "[Options]\r\nBatchSize=7\r\n");
    // A read-only settings file makes the save at close fail.
    ASSERT_TRUE(SetFileAttributesA(IniPath().c_str(), FILE_ATTRIBUTE_READONLY));
    TMainForm& F = Open();
    EXPECT_EQ(F.e_batchsize->AsInteger(), 7);
    ui::MessageBoxLog().clear();
    PostMessageA(F.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // The window must close even though saving failed.
    PumpUntil([&] { return !F.Visible(); }, 3000);
    // The attribute is cleared as soon as the window has gone, before any assertion can stop the
    // test with the file left read-only.
    SetFileAttributesA(IniPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(F.Visible());
    const auto Boxes = BoxTexts();
    // The failed save is reported in exactly one box.
    ASSERT_EQ(Boxes.size(), 1u) << ::testing::PrintToString(Boxes);
    EXPECT_NE(Boxes[0].find("Unable to write to"), std::string::npos) << Boxes[0];
    // The file keeps its old content.
    EXPECT_EQ(apptest::ReadFile(IniPath()), "[Options]\r\nBatchSize=7\r\n");
}

TEST_F(LongCopyTest, ExitStopsTheCopyAndClosesAfterIt) {
    // Exit is run like a menu choice from inside the copy, and it stops the copy before it closes.
    RunHalfWay([&] { Form->a_exit->Execute(); });
    EXPECT_GE(Copied, 100000);
    EXPECT_EQ(Sql("select count(*) from demo..t"), (apptest::Rows{{std::to_string(Copied)}}));
    EXPECT_EQ(Log.back(), "Copy stopped. " + std::to_string(Copied) + " rows copied");
    PumpUntil([&] { return !Form->Visible(); }, 3000);
    EXPECT_FALSE(Form->Visible());
}

namespace {
// In the "Open Object" dialog: the database from "Look in:", a click on the
// object's row, then Ok — all with real input.
void PickInOpenObject(const std::string& Database, const std::string& Object) {
    auto* D = dynamic_cast<TCTLibF_Open*>(ui::Screen->ActiveForm());
    ASSERT_NE(D, nullptr);
    // IndexOf gives -1 when "Look in:" has no such database, and the assert then stops here.
    const int DbIndex = D->cb_databases->Items()->IndexOf(Database);
    ASSERT_GE(DbIndex, 0);
    apptest::ChooseItem(D->cb_databases, DbIndex);
    // Choosing a database fills the object list again, so the wait lasts until the object's row
    // appears.
    ASSERT_TRUE(PumpUntil([&] {
        for (int I = 0; I < D->lv_objects->Items()->Count(); ++I)
            if (D->lv_objects->Items()->Item(I)->Caption() == Object) return true;
        return false;
    }));
    int Row = 0;
    while (D->lv_objects->Items()->Item(Row)->Caption() != Object) ++Row;
    RECT R{};
    // LVM_GETITEMRECT reads which part of the item to measure from left. LVIR_LABEL asks for the
    // label's rectangle.
    R.left = LVIR_LABEL;
    SendMessageA(D->lv_objects->Handle(), LVM_GETITEMRECT, Row, reinterpret_cast<LPARAM>(&R));
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    // The rectangle is in the list's client coordinates, and the click needs screen coordinates.
    ClientToScreen(D->lv_objects->Handle(), &P);
    apptest::MouseClickAt(P.x, P.y);
    Pump(300);
    // Clicking the row puts its name into the object name edit, and Ok takes that name.
    EXPECT_EQ(D->e_object_name->Text(), Object);
    Click(D->btn_ok);
}
} // namespace

TEST_F(MainFormTest, TablesArePickedInOpenObject) {
    Sql("create database archive");
    Sql("use archive\ncreate table t2 (id int not null, name varchar(30) null)");
    TMainForm& F = Open();
    F.nb_main->SetPageIndex(1);
    Pump(100);
    Login(F.Page<TServerPage>().btn_connect1, "sa", "");
    ASSERT_TRUE(F.Page<TServerPage>().db_server1->Connected());
    // The action is registered before the click, since the dialog runs modally and has to be
    // answered from within its own loop.
    apptest::WhenActive([] { return dynamic_cast<TCTLibF_Open*>(ui::Screen->ActiveForm()) != nullptr; },
                        [] { PickInOpenObject("archive", "t2"); });
    Click(F.Page<TServerPage>().e_server_tab1->Button());
    PumpUntil([&] { return F.Page<TServerPage>().e_server_tab1->Text() == "t2"; });
    EXPECT_EQ(F.Page<TServerPage>().e_server_tab1->Text(), "t2");
    // Picking in another database switches the source connection to it, and its label follows.
    EXPECT_EQ(F.Page<TServerPage>().db_server1->DbName(), "archive");
    EXPECT_EQ(F.Page<TServerPage>().lab_server1_dbname->Caption(), "DSQUERY / archive:sa");

    // Then the File page's picker browses the File page's connection.
    F.nb_main->SetPageIndex(0);
    Pump(100);
    Login(F.Page<TFilePage>().btn_connect, "sa", "");
    ASSERT_TRUE(F.Page<TFilePage>().db->Connected());
    apptest::WhenActive([] { return dynamic_cast<TCTLibF_Open*>(ui::Screen->ActiveForm()) != nullptr; },
                        [] { PickInOpenObject("demo", "t"); });
    Click(F.Page<TFilePage>().e_tablename->Button());
    PumpUntil([&] { return F.Page<TFilePage>().e_tablename->Text() == "t"; });
    EXPECT_EQ(F.Page<TFilePage>().e_tablename->Text(), "t");
    // The dialog now browses the File page's connection.
    EXPECT_EQ(F.SelectDialog->Database(), F.Page<TFilePage>().db);
    EXPECT_EQ(F.Page<TFilePage>().db->DbName(), "demo");
    // The Server page's connection keeps the database picked on it before.
    EXPECT_EQ(F.Page<TServerPage>().db_server1->DbName(), "archive");
    // The File page's switch to demo is logged like any other change of database.
    EXPECT_EQ(LogMessages(F).back(), "Change database to demo");
}

TEST_F(MainFormTest, TheFolderBarChoosesThePageAndTellsWhatEachItemDoes) {
    TMainForm& F = Open();
    auto* Folder = F.lob_main->Folders(0);
    ASSERT_NE(Folder, nullptr);
    EXPECT_EQ(Folder->Caption(), "Copy Type");
    // The centre of an item's icon, converted to screen coordinates for the real mouse.
    const auto ItemCenter = [&](int I) {
        const ui::TRect R = Folder->Items(I)->IconRect();
        return F.lob_main->ClientToScreen(ui::TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    };
    // Hovering an item puts its description into the hint, and so into the status bar.
    const ui::TPoint P = ItemCenter(1);
    // SetCursorPos alone may send no mouse message, so a zero move is sent too and the bar sees
    // the pointer over the item.
    SetCursorPos(P.X, P.Y);
    INPUT Move{};
    Move.type = INPUT_MOUSE;
    Move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &Move, sizeof(INPUT));
    PumpUntil([&] { return F.lob_main->Hint() == "Copies data between databases and servers"; }, 2000);
    EXPECT_EQ(F.lob_main->Hint(), "Copies data between databases and servers");
    // A click on item 1 shows page 1, and a click on item 0 shows page 0.
    apptest::MouseClickAt(P.X, P.Y);
    PumpUntil([&] { return F.nb_main->PageIndex() == 1; }, 2000);
    EXPECT_EQ(F.nb_main->PageIndex(), 1);
    const ui::TPoint Q = ItemCenter(0);
    apptest::MouseClickAt(Q.X, Q.Y);
    PumpUntil([&] { return F.nb_main->PageIndex() == 0; }, 2000);
    EXPECT_EQ(F.nb_main->PageIndex(), 0);
    // After the click the hint holds item 0's description, because the pointer now rests on it.
    EXPECT_EQ(F.lob_main->Hint(), "Copies a data file to and from a server");
}
