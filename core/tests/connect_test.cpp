// The connection component against the embedded server: connecting, login
// failures, database switches, transactions, server options, idle timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/context.h"
#include "core/database.h"
#include "core/dirservice.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/loginprompt.h"
#include "core/msghandler.h"
#include "core/texts.h"
#include "component_test.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

// Fixture that creates database pubs with table t (five rows, ids 1 to 5) on the embedded server,
// makes dbMain, and logs the four connect and disconnect handlers into Events by name in the order
// they fire. Tests compare Events against exact sequences, so a handler firing twice or out of
// turn shows up as a mismatch.
class Connecting : public tarnix::testing::ComponentTest {
protected:
    void SetUp() override {
        // The base setup runs first because the statements below need the server Srv to be up.
        ComponentTestOn::SetUp();
        Srv.Sql("create database pubs");
        // The five rows are the counts later tests expect: 5 in full, 4 after one delete, 2 under
        // a row-count limit of 2.
        Srv.Sql("use pubs\ncreate table t (id int, name varchar(20))\n"
                "insert t values (1, 'a')\ninsert t values (2, 'b')\ninsert t values (3, 'c')\n"
                "insert t values (4, 'd')\ninsert t values (5, 'e')");
        Db = NewDatabase("dbMain");
        // Each call binds one event name and returns a handler that appends it; What points at a
        // string literal, so the pointer stays valid for the whole test.
        auto Log = [this](const char* What) { return [this, What](rtl::TObject*) { Events.push_back(What); }; };
        Db->BeforeConnect = Log("BeforeConnect");
        Db->AfterConnect = Log("AfterConnect");
        Db->BeforeDisConnect = Log("BeforeDisConnect");
        Db->AfterDisConnect = Log("AfterDisConnect");
    }
    void TearDown() override {
        ComponentTestOn::TearDown();
        // The prompt hook is global, so it is cleared here to keep one test's hook from answering
        // the next test's prompt.
        SetLoginPromptHook(nullptr);
    }
    // The first column of the last row of a statement run on the connection.
    std::string Value(const std::string& SQL) {
        // A fresh query per call, bound to Db, so each statement runs on the connection under test
        // and leaves no state in the fixture.
        TCTLibExecQuery Query(nullptr);
        Query.SetDatabase(Db);
        Query.SQL()->SetText(SQL);
        Query.ExecSQL();
        return Query.Records().Count() ? Query.Records().Items(0)->ValueText : std::string("<none>");
    }
    // Which of the two databases the session is in (table t lives in pubs only).
    std::string CurrentDb() { return Value("select count(*) from sysobjects where name = 't'") == "1" ? "pubs" : "master"; }
    // Reads a server option through ct_options with CS_GET on the live handle; if the call fails,
    // -1 is returned and the EXPECT records the failure without stopping the test.
    CS_INT Option(CS_INT Code) {
        CS_INT Value = -1;
        EXPECT_EQ(ct_options(Db->ConnectionHandle(), CS_GET, Code, &Value, CS_UNUSED, nullptr), CS_SUCCEED);
        return Value;
    }

    TCTLibDatabase* Db = nullptr;
    // Names appended by the four logging handlers; tests that loop clear it for each attempt.
    std::vector<std::string> Events;
};

TEST_F(Connecting, ConnectAndDisconnect) {
    // SetConnected(true) goes through the same path as Connect: both Before and After handlers
    // fire, and the database is found in the registry by its name.
    Db->SetConnected(true);
    ASSERT_TRUE(Db->Connected());
    EXPECT_EQ(Events, (std::vector<std::string>{"BeforeConnect", "AfterConnect"}));
    EXPECT_NE(Db->ConnectionHandle(), nullptr);
    EXPECT_EQ(FindDatabase("dbMain"), Db);
    EXPECT_TRUE(Db->IsAlive());
    // With no DbName set the session stays in master, so table t is not visible.
    EXPECT_EQ(CurrentDb(), "master");
    EXPECT_GT(Db->ConnectTime(), 0);
    EXPECT_TRUE(ui::MessageBoxLog().empty());   // the change of database (5701) is never shown
    // Disconnecting fires the Before and After handlers in that order after the connect pair, and
    // IsAlive then reports false.
    Db->SetConnected(false);
    EXPECT_FALSE(Db->Connected());
    EXPECT_EQ(Events, (std::vector<std::string>{"BeforeConnect", "AfterConnect", "BeforeDisConnect",
                                                "AfterDisConnect"}));
    EXPECT_FALSE(Db->IsAlive());
    // A later connect allocates a new handle and works again.
    Db->Connect();
    EXPECT_TRUE(Db->Connected());
    EXPECT_TRUE(Db->IsAlive());
}

TEST_F(Connecting, DatabaseSwitches) {
    Db->SetDbName("pubs");
    Db->Connect();
    EXPECT_EQ(CurrentDb(), "pubs");
    int Changes = 0;
    // The handler is set after the first connect, so switching into pubs at connect is not
    // counted; only the switch below is.
    Db->OnChangeDbName = [&](rtl::TObject*) { ++Changes; };
    Db->SetDbName("master");
    EXPECT_EQ(CurrentDb(), "master");
    EXPECT_EQ(Changes, 1);
}

// Each row sets user, password and the ConnectError flag, then connects. With ConnectError true a
// failure raises; with it false the same failed login raises nothing and shows its messages as
// boxes instead. A blank or whitespace user and a 31-character user are rejected with their own
// texts, and the password built from five bytes keeps its leading NUL in the string.
TEST_F(Connecting, LoginFailures) {
    struct Case {
        const char* User;
        std::string Password;
        bool ConnectError;
        const char* Raised;   // text the exception carries (prefix), null: none
        int Boxes;            // message boxes shown
    };
    const Case Cases[] = {
        {"", "", true, "Please enter a Login ID for this login", 0},
        {" \t", "", true, "Please enter a Login ID for this login", 0},
        {"sa", "wrong", true, "dbMain: Server   : TESTSRV\r\nMessage  : 4002\r\nSeverity : 14\r\n\r\nLogin failed.", 0},
        {"sa", "wrong", false, nullptr, 2},   // the server's error and the client's, each once
        {"uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu", "", true, "UserName may hold at most 30 characters", 0},
        // before, cut at the NUL: sa's empty password logged in
        {"sa", std::string("\0junk", 5), true, "Password may not hold a NUL character", 0},
    };
    for (const auto& C : Cases) {
        // Password.c_str() stops at an embedded NUL, so the trace for the NUL row shows only
        // "sa/".
        SCOPED_TRACE(std::string(C.User) + "/" + C.Password.c_str());
        // Boxes and events are cleared so each row counts only its own attempt.
        ui::MessageBoxLog().clear();
        Events.clear();
        Db->SetUserName(C.User);
        Db->SetPassword(C.Password);
        Db->SetConnectError(C.ConnectError);
        try {
            Db->Connect();
            // Reaching here means no raise, which only the row with a null Raised allows.
            EXPECT_EQ(C.Raised, nullptr);
        } catch (const rtl::Exception& E) {
            // ASSERT inside the catch ends the test on an unexpected raise and prints the message
            // it carried.
            ASSERT_NE(C.Raised, nullptr) << E.Message();
            // Compares only the first strlen(Raised) characters, so texts that go on with more
            // detail still match.
            EXPECT_EQ(E.Message().substr(0, std::string(C.Raised).size()), C.Raised);
        }
        // After every failed attempt the connection is closed, no handle is kept and AfterConnect
        // never fired.
        EXPECT_FALSE(Db->Connected());
        EXPECT_EQ(Db->ConnectionHandle(), nullptr);
        EXPECT_EQ(static_cast<int>(ui::MessageBoxLog().size()), C.Boxes);
        EXPECT_EQ(std::count(Events.begin(), Events.end(), "AfterConnect"), 0);
    }
    // Nothing of the failed attempts comes back on a clean login.
    ui::MessageBoxLog().clear();
    // A clean login after the failures: user sa, empty password, raising errors.
    Db->SetUserName("sa");
    Db->SetPassword("");
    Db->SetConnectError(true);
    Db->Connect();
    EXPECT_TRUE(Db->Connected());
    EXPECT_TRUE(ui::MessageBoxLog().empty());
    // The last server message number is back to 0, so nothing from the failed logins is carried
    // into the open connection.
    EXPECT_EQ(Db->Messages().LastServerMsg.msgnumber, 0);
}

// DbName names a database the server lacks. Connect raises with server message 911 in its text,
// and the component closes the connection again, so the last event is AfterDisConnect and 911
// stays readable in LastServerMsg.
TEST_F(Connecting, UnknownDatabaseLeavesTheConnectionClosed) {
    Db->SetDbName("nodb");
    try {
        Db->Connect();
        FAIL() << "no raise";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Message  : 911"), std::string::npos) << E.Message();
    }
    EXPECT_FALSE(Db->Connected());
    EXPECT_EQ(Events.back(), "AfterDisConnect");
    EXPECT_EQ(Db->Messages().LastServerMsg.msgnumber, 911);
    // The application's rule: back to master on a closed connection, then log in.
    Db->SetDbName("master");
    Db->Connect();
    EXPECT_TRUE(Db->Connected());
}

// A prompt hook that returns false cancels the login: Connect raises nothing, no connection is
// made, and only BeforeConnect has fired, so the prompt runs after BeforeConnect and before the
// login itself.
TEST_F(Connecting, CancelledLoginPrompt) {
    Db->SetLoginPrompt(true);
    SetLoginPromptHook([](TCTLibDatabase&) { return false; });
    EXPECT_NO_THROW(Db->Connect());
    EXPECT_FALSE(Db->Connected());
    EXPECT_EQ(Events, std::vector<std::string>{"BeforeConnect"});
    // OK with other texts: the database takes them.
    SetLoginPromptHook([this](TCTLibDatabase& D) {
        // The hook edits the database it is handed, and Connect goes on with those values even
        // though UserName was blank before.
        D.SetUserName("sa");
        D.SetServerName(Srv.Name());
        return true;
    });
    Db->SetUserName("");
    Db->Connect();
    EXPECT_TRUE(Db->Connected());
}

// Each row reconnects with exactly one connection property set and, where Property is non-zero,
// reads it back with ct_con_props CS_GET.
TEST_F(Connecting, ConnectionProperties) {
    struct Case {
        TConProp Prop;
        CS_INT Property;   // 0: nothing to read back
    };
    const Case Cases[] = {
        {cpAnsiBinds, CS_ANSI_BINDS},       {cpAsync_Notifs, CS_ASYNC_NOTIFS}, {cpBulk_Login, CS_BULK_LOGIN},
        {cpDiag_Timeout, CS_DIAG_TIMEOUT},  {cpExtra_Inf, CS_EXTRA_INF},       {cpHidden_Keys, CS_HIDDEN_KEYS},
        {cpSec_Encryption, CS_SEC_ENCRYPTION}, {cpSec_Negotiate, CS_SEC_NEGOTIATE},
        {cpLogin_Status, 0},                // read at connect, not kept
        {cpAsync, 0},                       // connects synchronously
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Prop));
        // Properties are applied at connect, so each row needs a fresh connection before changing
        // them.
        Db->Disconnect();
        Db->SetConProps(TConProps{C.Prop});
        Db->Connect();
        ASSERT_TRUE(Db->Connected());
        if (C.Property) {
            // Starting at CS_FALSE makes a property that was not applied fail the CS_TRUE check.
            CS_INT Value = CS_FALSE;
            EXPECT_EQ(ct_con_props(Db->ConnectionHandle(), CS_GET, C.Property, &Value, CS_UNUSED, nullptr), CS_SUCCEED);
            EXPECT_EQ(Value, CS_TRUE);
        }
    }
    // 512 is the default packet size, read from the open connection rather than from the stored
    // setting.
    EXPECT_EQ(Db->PacketSize(), 512);   // read back from the connection
}

// With Debug on, the file named by DebugFile is created at connect, and no message box is shown
// along the way.
TEST_F(Connecting, DebugFileAndFlagsReachTheConnection) {
    const std::string File = Srv.Server.Root() + "/ctdebug.log";
    Db->SetDebug(true);
    Db->SetDebugFile(File);
    Db->SetDebugOptions(TDebugOptions{doError, doApi_States});
    Db->Connect();
    EXPECT_TRUE(std::filesystem::exists(File));
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

TEST_F(Connecting, ConnectOnlySkipsUseAndInitString) {
    Db->SetDbName("pubs");
    Db->SetInitString("use pubs");
    // cpConnect_Only makes Connect skip both the use of DbName and InitString, so the session
    // stays in master.
    Db->SetConProps(TConProps{cpConnect_Only});
    Db->Connect();
    EXPECT_EQ(CurrentDb(), "master");
}

// A second Connect on an open connection sends nothing new: NOCOUNT stays on and the applied
// options still contain poNoCount.
TEST_F(Connecting, ConnectOnAnOpenConnectionChangesNothing) {
    Db->SetProcOptions(TProcOptions{poNoCount});
    Db->Connect();
    EXPECT_EQ(Option(CS_OPT_NOCOUNT), CS_TRUE);
    Db->Connect();
    EXPECT_TRUE(Db->AppliedProcOptions().Contains(poNoCount));
    // Used to send nothing here, leaving the option on at the server.
    Db->ApplyProcOptions(TProcOptions{});
    EXPECT_EQ(Option(CS_OPT_NOCOUNT), CS_FALSE);
    EXPECT_TRUE(Db->ProcOptions().Empty());
}

// Both rows ask for the same options, row count 7 and text size 1000; only Rdbms differs. Under
// the second server kind NOCOUNT and the row count are not set, while QUOTED_IDENT is set under
// both.
TEST_F(Connecting, ServerKindDecidesOptions) {
    struct Case {
        const char* Rdbms;
        CS_INT NoCount, QuotedIdent, RowCount, TextSize;
    };
    const Case Cases[] = {
        {"Sybase SQL Server", CS_TRUE, CS_TRUE, 7, 1000},
        {"SQLAnywhere", CS_FALSE, CS_TRUE, 0, -2},   // -2: the server's default, untouched
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Rdbms);
        Db->Disconnect();
        Db->SetRdbms(C.Rdbms);
        // Options are set after Disconnect so each row applies them at its own fresh connect.
        Db->SetProcOptions(TProcOptions{poNoCount, poQuotedIdent});
        Db->SetRowCount(7);
        Db->SetTextSize(1000);
        Db->Connect();
        EXPECT_EQ(Option(CS_OPT_NOCOUNT), C.NoCount);
        EXPECT_EQ(Option(CS_OPT_QUOTED_IDENT), C.QuotedIdent);
        EXPECT_EQ(Option(CS_OPT_ROWCOUNT), C.RowCount);
        // For a non-positive expectation only checks that 1000 was not applied, since the server's
        // own default is not pinned here.
        if (C.TextSize > 0) EXPECT_EQ(Option(CS_OPT_TEXTSIZE), C.TextSize);
        else EXPECT_NE(Option(CS_OPT_TEXTSIZE), 1000);
    }
}

// SetRowCount on an open connection takes effect at once: with a limit of 2 the select returns 2
// of the 5 rows and @@rowcount reports 2; a limit of 0 lifts it and gives 5.
TEST_F(Connecting, RowCountLimitIsVisibleInALaterSelect) {
    Db->SetDbName("pubs");
    Db->Connect();
    Db->SetRowCount(2);
    EXPECT_EQ(Value("select id from t order by id\nselect @@rowcount"), "2");
    Db->SetRowCount(0);
    EXPECT_EQ(Value("select id from t order by id\nselect @@rowcount"), "5");
}

// A second context placed on the form gets the generated name context2. An empty ContextName falls
// back to default, whose handle the database then uses.
TEST_F(Connecting, Contexts) {
    auto* Second = new TCTLibContext(Form.get());
    Second->SetName("ctxSecond");
    ASSERT_EQ(Second->ContextName(), "context2");
    Db->SetContextName("");
    Db->Connect();
    EXPECT_EQ(Db->ContextName(), "default");
    EXPECT_EQ(Db->ContextHandle(), FindContextHandle("default"));
    Db->Disconnect();
    // A Params context takes effect at this very connect.
    Db->Params()->Add("CONTEXTNAME=context2");
    Db->SetUseParams(true);
    Db->Connect();
    EXPECT_TRUE(Db->Connected());
    EXPECT_EQ(Db->ContextHandle(), Second->Handle());
    EXPECT_TRUE(ContextInUse(Second));
}

// The context is not owned by a component, so the test deletes it itself while dbMain still uses
// it.
TEST_F(Connecting, ContextFreedUnderAnOpenConnection) {
    auto* Second = new TCTLibContext(nullptr);
    Second->SetName("ctxSecond");
    Db->SetContextName("context2");
    Db->Connect();
    delete Second;   // left allocated under the connection, not dropped
    // Deleting the component unlists context2, yet the open connection keeps working on its
    // handle.
    EXPECT_EQ(FindContext("context2"), nullptr);
    EXPECT_TRUE(Db->IsAlive());
    EXPECT_EQ(CurrentDb(), "master");
    // The handle goes back when the last connection on it goes (the leak check sees it).
}

// The service is built and destroyed inside the inner block, so the checks after it show that its
// destruction leaves dbMain connected in the same session.
TEST_F(Connecting, DirectoryServiceUsesAndKeepsTheOpenConnection) {
    Db->Connect();
    {
        // The service reads the server list through the database it is bound to; the directory
        // holds one server, the embedded one.
        TCTLibDirService Service(nullptr);
        Service.SetDatabase(Db);
        rtl::TStringList* List = Service.GetServerList();
        ASSERT_EQ(List->Count(), 1);
        EXPECT_EQ(List->Strings(0), Srv.Name());
    }
    EXPECT_TRUE(Db->IsAlive());   // the service did not drop the database's connection
    EXPECT_EQ(CurrentDb(), "master");
}

TEST_F(Connecting, DirectoryServiceLooksUpAgainAfterAReconnect) {
    Db->Connect();
    TCTLibDirService Service(nullptr);
    Service.SetDatabase(Db);
    // The first lookup runs on the first connection handle.
    ASSERT_EQ(Service.GetServerList()->Count(), 1);
    Db->Disconnect();
    Db->Connect();   // drops the old connection handle and its directory objects
    // The list was read from the dropped objects and came back empty.
    rtl::TStringList* List = Service.GetServerList();
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Strings(0), Srv.Name());
}

// Commit on a closed database raises with the database name as prefix and leaves the transaction
// state at zero. Then a rollback undoes a delete (count back to 5), and a named transaction
// commits one (count 4).
TEST_F(Connecting, Transactions) {
    try {
        Db->Commit();
        FAIL() << "no raise";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "dbMain: Cannot perform this operation on a closed database");
    }
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(Db->TranCount(), 0);
    Db->SetDbName("pubs");
    Db->Connect();
    // StartTransaction raises TranCount from 0 to 1 and sets InTransaction; Rollback brings both
    // back.
    Db->StartTransaction();
    EXPECT_TRUE(Db->InTransaction());
    EXPECT_EQ(Db->TranCount(), 1);
    Value("delete t where id = 1");
    Db->Rollback();
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(Db->TranCount(), 0);
    EXPECT_EQ(Value("select count(*) from t"), "5");
    Db->StartTransaction("named");
    Value("delete t where id = 1");
    Db->Commit("named");
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(Value("select count(*) from t"), "4");
}

// InitString runs after the login, so its use statement puts the session in pubs although DbName
// is still master.
TEST_F(Connecting, InitStringRunsAfterConnect) {
    Db->SetInitString("use pubs");
    Db->Connect();
    EXPECT_EQ(CurrentDb(), "pubs");
}

// OnPwdExpired must be decided from this login's own messages: a number planted in LastServerMsg
// before Connect does not fire it.
TEST_F(Connecting, PasswordExpiryNotSeenFromAStaleMessage) {
    int Fired = 0;
    Db->OnPwdExpired = [&](rtl::TObject*) { ++Fired; };
    Db->Messages().LastServerMsg.msgnumber = 4022;   // left from an earlier attempt
    Db->Connect();
    EXPECT_EQ(Fired, 0);
}

// Moves the test clock on and runs the timers that fell due.
void Advance(std::uint64_t Milliseconds) {
    // Moves only the test clock, which the IdleTimer fixture switches to manual.
    ui::AdvanceClock(Milliseconds);
    // Timers fire from the message loop, so it runs here to let those whose time has passed do
    // their work.
    ui::Application->ProcessMessages();
}

// Same fixture with a manual clock, so tests decide when idle time passes; the clock is set after
// the base setup and restored after the base teardown.
class IdleTimer : public Connecting {
protected:
    void SetUp() override {
        Connecting::SetUp();
        ui::SetManualClock(true);
    }
    void TearDown() override {
        Connecting::TearDown();
        ui::SetManualClock(false);
    }
};

TEST_F(IdleTimer, DisconnectsAfterIdleTime) {
    int Fired = 0;
    Db->OnTimerDisConnect = [&](rtl::TObject*) { ++Fired; };
    Db->Connect();
    // Idle time is in minutes: 2 means 120000 ms, and 119000 falls 1000 ms short.
    Db->SetIdleTime(2);
    Advance(119000);
    EXPECT_TRUE(Db->Connected());
    Db->ResetIdleTimer();   // activity restarts the full two minutes
    Advance(119000);
    EXPECT_TRUE(Db->Connected());
    // 119000 + 2000 = 121000 ms since the reset, past the 120000 limit, so the timer disconnects,
    // fires its handler once and disables itself.
    Advance(2000);
    EXPECT_FALSE(Db->Connected());
    EXPECT_EQ(Fired, 1);
    EXPECT_FALSE(Db->IdleTimer()->Enabled());
}

TEST_F(IdleTimer, BusyConnectionIsLeftAlone) {
    Db->Connect();
    Db->SetIdleTime(1);
    Db->BeginBusy();   // a bulk copy or a fetch in progress
    // One minute is 60000 ms; 61000 passes it while busy, and the connection stays.
    Advance(61000);
    EXPECT_TRUE(Db->Connected());
    Db->EndBusy();
    // Another 61000 ms after EndBusy is enough for the idle disconnect.
    Advance(61000);
    EXPECT_FALSE(Db->Connected());
}

// The box hook advances the clock while the box is up, so the idle timer runs inside the box's own
// loop. The error statement goes straight through Client-Library, and HandleCTLibMessages shows
// its one box; the connection survives the open box and only drops after a further 61000 ms.
TEST_F(IdleTimer, OpenMessageBoxHoldsTheConnection) {
    Db->Connect();
    Db->SetIdleTime(1);
    // The user leaves the box open past the idle time; its message loop runs the timer.
    ui::SetMessageBoxHook([](const ui::TMessageBoxRecord&) {
        Advance(61000);
        return ui::IDOK_;
    });
    CS_COMMAND* Cmd = nullptr;
    ASSERT_EQ(ct_cmd_alloc(Db->ConnectionHandle(), &Cmd), CS_SUCCEED);
    ct_command(Cmd, CS_LANG_CMD, "select * from nosuch", CS_NULLTERM, CS_UNUSED);
    ct_send(Cmd);
    octest::ReadAll(Cmd);
    ct_cmd_drop(Cmd);
    // The false argument is passed through as is; the call collects the server's message for the
    // failed select and shows it, which triggers the hook above.
    HandleCTLibMessages(Db->ConnectionHandle(), *Db, Db, false);
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_TRUE(Db->Connected());
    Advance(61000);
    EXPECT_FALSE(Db->Connected());
}

TEST_F(IdleTimer, KeepAliveStatementKeepsTheConnection) {
    Db->SetDbName("pubs");
    Db->Connect();
    // With an IdleSQL set, each idle tick runs that statement on the runner instead of
    // disconnecting.
    Db->SetIdleSQL("select 42");
    Db->SetIdleTime(1);
    Advance(61000);
    EXPECT_TRUE(Db->Connected());
    // The runner keeps the result of the last keep-alive, here one row with 42.
    ASSERT_EQ(Db->Runner()->Records().Count(), 1);   // the runner keeps the keep-alive's row
    EXPECT_EQ(Db->Runner()->Records().Items(0)->ValueText, "42");
    // A keep-alive statement that fails neither raises nor closes the connection.
    Db->SetIdleSQL("select * from nosuch");   // failures are swallowed
    Advance(61000);
    EXPECT_TRUE(Db->Connected());
    // An idle time of 0 frees the timer, so IdleTimer returns null.
    Db->SetIdleTime(0);
    EXPECT_EQ(Db->IdleTimer(), nullptr);
}

} // namespace
