// The message handler against the embedded server: texts, excluded numbers,
// and the routing matrix of box, window, events, raise and silent abort.
#include <gtest/gtest.h>

#include <memory>

#include "core/database.h"
#include "core/msghandler.h"
#include "component_test.h"
#include "ui/services.h"

using namespace tarnix;

namespace {

// A message-aware component as the handler sees one.
class TTestSink : public rtl::TComponent, public ICTMessageSink {
public:
    // The owner goes to the base component; the fixture hands in the form and never deletes the
    // sink itself.
    explicit TTestSink(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
    // The handler stores texts and server and client records in the state this returns; the tests
    // read the same State field directly.
    TCTMessageState& MessageState() override { return State; }
    // Each callback only counts, so a test can check how often the handler called back, for
    // example one DbError per failing statement in RoutingMatrix.
    void DoDbError() override { ++DbErrors; }
    void DoAfterDbError() override { ++AfterDbErrors; }
    void DoDbMessage() override { ++DbMessages; }
    // Lines decides whether error texts carry a Line part; ErrorTextWithAndWithoutLinePart turns
    // it off between its two runs.
    bool ShowLineNumbers() const override { return Lines; }

    TCTMessageState State;
    int DbErrors = 0, AfterDbErrors = 0, DbMessages = 0;
    bool Lines = true;
};

class Messages : public tarnix::testing::ComponentTest {
protected:
    // dbMain is connected here because Send allocates its command on the connection handle at
    // once. The sink's name, qryTest, becomes the prefix of any raised text, as RoutingMatrix
    // checks.
    void SetUp() override {
        ComponentTestOn::SetUp();
        Db = NewDatabase("dbMain");
        Db->Connect();
        Sink = new TTestSink(Form.get());
        Sink->SetName("qryTest");
    }
    // Sends a batch on the database's connection and reads all of it, so
    // that its messages wait in the queue.
    void Send(const std::string& SQL) {
        // ASSERT_EQ inside a void helper returns from Send on failure. Dropping the command after
        // ReadAll leaves only the diagnostics queued on the connection for HandleCTLibMessages.
        CS_COMMAND* Cmd = nullptr;
        ASSERT_EQ(ct_cmd_alloc(Db->ConnectionHandle(), &Cmd), CS_SUCCEED);
        ct_command(Cmd, CS_LANG_CMD, SQL.c_str(), CS_NULLTERM, CS_UNUSED);
        ct_send(Cmd);
        octest::ReadAll(Cmd);
        ct_cmd_drop(Cmd);
    }
    // Raised means an EDatabaseError came out of the handler, Aborted a silent EAbort, and None a
    // plain return.
    enum Outcome { None, Raised, Aborted };
    Outcome Handle(rtl::TObject* Sender, bool Raise, bool EnhErr, bool EnhMsg, bool ShowMsg, bool ShowErr,
                   std::string* Text = nullptr) {
        try {
            // The switches go in the handler's order Raise, EnhErr, EnhMsg, ShowMsg, ShowErr,
            // after the sink's SrvMsg and CliMsg buffers.
            HandleCTLibMessages(Db->ConnectionHandle(), Sink->State.SrvMsg, Sink->State.CliMsg, Sender, Raise, EnhErr,
                                EnhMsg, ShowMsg, ShowErr);
        } catch (const rtl::EAbort&) {
            // The EAbort handler comes first, so a silent abort is reported as Aborted, never as
            // Raised.
            return Aborted;
        } catch (const rtl::EDatabaseError& E) {
            // Text is optional and is written only for Raised; the other outcomes leave it
            // untouched.
            if (Text) *Text = E.Message();
            return Raised;
        }
        return None;
    }

    TCTLibDatabase* Db = nullptr;
    TTestSink* Sink = nullptr;
};

// Numbers from 1000 upward count and 999 does not. 2401, 2409 and 5701 lie in that range and are
// still passed over, while 50000 counts.
TEST_F(Messages, Numbers) {
    EXPECT_FALSE(IsServerError(999));
    EXPECT_TRUE(IsServerError(1000));
    EXPECT_TRUE(IsServerError(1205));
    EXPECT_TRUE(IsServerError(50000));
    EXPECT_FALSE(IsServerError(2401));
    EXPECT_FALSE(IsServerError(2409));
    EXPECT_FALSE(IsServerError(5701));
}

// sp_addlogin answers with an informational message (number 0, severity 10).
const char* const AddLogin1 = "exec sp_addlogin 'u1', 'secret1'";
const char* const AddLogin2 = "exec sp_addlogin 'u2', 'secret2'";
// The information text of each sp_addlogin. Stored and shown texts are the server heading followed
// by this text.
const char* const Info = "Password correctly set.";

// With EnhMsg off and ShowMsg on, one information message goes to a box, not a window. DbMessage
// fires once, and the box has OK with the information icon. The stored text has the heading and
// the message only, with no number or severity.
TEST_F(Messages, InformationInABox) {
    Send(AddLogin1);
    EXPECT_EQ(Handle(Sink, true, false, false, true, true), None);
    EXPECT_EQ(Sink->DbMessages, 1);
    EXPECT_EQ(Sink->State.LastMessageText, std::string("Server   : TESTSRV\r\n") + Info);
    ASSERT_EQ(ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "CT-Library message");
    EXPECT_EQ(ui::MessageBoxLog()[0].Text, std::string("Server   : TESTSRV\r\n") + Info);
    EXPECT_EQ(ui::MessageBoxLog()[0].Flags, ui::MB_OK_ | ui::MB_ICONINFORMATION_);
}

// With EnhMsg on, the two messages of one batch go to a single window and no box. There is one
// heading, then the texts joined with nothing between, Info + Info, on the clBtnFace panel used
// for messages.
TEST_F(Messages, TwoMessagesOneHeadingAndWindowWhenEnhanced) {
    Send(std::string(AddLogin1) + "\n" + AddLogin2);
    EXPECT_EQ(Handle(Sink, true, false, true, true, true), None);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
    ASSERT_EQ(MessageWindowLog().size(), 1u);
    EXPECT_EQ(MessageWindowLog()[0].Caption, "CT-Library message");
    EXPECT_EQ(MessageWindowLog()[0].Text, std::string("Server   : TESTSRV\r\n") + Info + Info);
    EXPECT_EQ(MessageWindowLog()[0].PanelColor, ui::clBtnFace);
}

// The message of a use statement is neither passed to the sink nor shown, yet ct_diag must report
// no message left, so the queue is emptied even when nothing is shown. Count starts at -1 so that
// a call which writes nothing fails the check.
TEST_F(Messages, ChangeOfDatabaseIsNeverShownAndQueueIsCleared) {
    Send("use master");
    EXPECT_EQ(Handle(Sink, true, false, false, true, true), None);
    EXPECT_EQ(Sink->DbMessages, 0);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
    CS_INT Count = -1;
    ct_diag(Db->ConnectionHandle(), CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &Count);
    EXPECT_EQ(Count, 0);
}

TEST_F(Messages, ErrorTextWithAndWithoutLinePart) {
    // Head plus 16 characters covers "Line     : 1\r\n" (14) and the blank line that ends the part
    // (2).
    const std::string Head = "Server   : TESTSRV\r\nMessage  : 208\r\nSeverity : 16\r\n";
    Send("select * from nosuch");
    // Raise is off, so the error is stored and shown rather than raised.
    EXPECT_EQ(Handle(Sink, false, false, false, true, true), None);
    EXPECT_EQ(Sink->State.LastErrorText.substr(0, Head.size() + 16), Head + "Line     : 1\r\n\r\n");
    EXPECT_EQ(Sink->State.LastServerMsg.msgnumber, 208);
    Sink->Lines = false;   // a database (or table) sender carries no line part
    Send("select * from nosuch");
    Handle(Sink, false, false, false, true, true);
    // Without the line part the blank line follows the severity directly: Head plus 2 characters.
    EXPECT_EQ(Sink->State.LastErrorText.substr(0, Head.size() + 2), Head + "\r\n");
    EXPECT_TRUE(Db->ShowLineNumbers() == false);
}

// Each case sends a failing statement and checks where the error went. With Raise off it goes to a
// box, or to a window when EnhErr is set, and AfterDbError fires once. With Raise on and no
// EnhErr, ShowErr gives an EDatabaseError with nothing shown, and without ShowErr there is a
// silent abort. With Raise and EnhErr on, the window shows if ShowErr is set, then a silent abort
// follows and AfterDbError fires once.
TEST_F(Messages, RoutingMatrix) {
    struct Case {
        bool Raise, EnhErr, ShowErr;
        int Boxes, Windows;
        Outcome Result;
        int AfterDbErrors;
    };
    const Case Cases[] = {
        {false, false, true, 1, 0, None, 1},   {false, true, true, 0, 1, None, 1},
        {false, false, false, 0, 0, None, 1},  {false, true, false, 0, 0, None, 1},
        {true, false, true, 0, 0, Raised, 0},  {true, false, false, 0, 0, Aborted, 0},
        {true, true, true, 0, 1, Aborted, 1},  {true, true, false, 0, 0, Aborted, 1},
    };
    for (const auto& C : Cases) {
        // The three flags are traced as digits, so a failing case shows as, for example, 110.
        SCOPED_TRACE(::testing::Message() << C.Raise << C.EnhErr << C.ShowErr);
        // The logs and counters live across iterations, so each case sets them back to zero.
        ui::MessageBoxLog().clear();
        MessageWindowLog().clear();
        Sink->DbErrors = Sink->AfterDbErrors = 0;
        // Each case sends a fresh statement, because the previous Handle read the queue empty.
        Send("select * from nosuch");
        std::string RaisedText;
        EXPECT_EQ(Handle(Sink, C.Raise, C.EnhErr, false, true, C.ShowErr, &RaisedText), C.Result);
        EXPECT_EQ(Sink->DbErrors, 1);
        EXPECT_EQ(Sink->AfterDbErrors, C.AfterDbErrors);
        EXPECT_EQ(static_cast<int>(ui::MessageBoxLog().size()), C.Boxes);
        EXPECT_EQ(static_cast<int>(MessageWindowLog().size()), C.Windows);
        if (C.Boxes) {
            EXPECT_EQ(ui::MessageBoxLog()[0].Caption, "CT-Library error");
            EXPECT_EQ(ui::MessageBoxLog()[0].Flags, ui::MB_OK_ | ui::MB_ICONERROR_);
        }
        if (C.Windows) {
            EXPECT_EQ(MessageWindowLog()[0].Caption, "CT-Library error");
            EXPECT_EQ(MessageWindowLog()[0].PanelColor, ErrorPanelColor);
        }
        if (C.Result == Raised) {
            // The 28 characters are "qryTest: " (9) from the sender's name and "Server   :
            // TESTSRV\r" (19).
            EXPECT_EQ(RaisedText.substr(0, 28), "qryTest: Server   : TESTSRV\r");
        }
    }
}

// The batch is message, error, message. With ShowErr off, one DbError is counted and
// LastMessageText keeps only the first Info, so the second message is not read after the error.
TEST_F(Messages, ErrorEndsTheReadingOfLaterServerMessages) {
    Send(std::string(AddLogin1) + "\nselect * from nosuch\n" + AddLogin2);
    EXPECT_EQ(Handle(Sink, false, false, false, true, false), None);
    EXPECT_EQ(Sink->DbErrors, 1);
    EXPECT_EQ(Sink->State.LastMessageText, std::string("Server   : TESTSRV\r\n") + Info);
}

// A server error and a failed ct_debug call leave one server and one client diagnostic. Each must
// get its own box, the server one first, and DbError fires twice. A second Handle on the emptied
// queue shows and counts nothing more.
TEST_F(Messages, ServerAndClientErrorOfOneRunEachShownOnce) {
    Send("select * from nosuch");   // server error, severity 16
    char File[] = "/no/such/folder/ct.log";   // client message, severity 4
    // This call is expected to fail, which queues the client message the handler must read.
    EXPECT_NE(ct_debug(Db->ContextHandle(), Db->ConnectionHandle(), CS_SET_DBG_FILE, CS_UNUSED, File, CS_NULLTERM),
              CS_SUCCEED);
    EXPECT_EQ(Handle(Sink, false, false, false, true, true), None);
    // Clearing the queues before the client message was read lost it, and an
    // earlier client record could come back as a new error.
    ASSERT_EQ(ui::MessageBoxLog().size(), 2u);
    EXPECT_NE(ui::MessageBoxLog()[0].Text.find("Message  : 208"), std::string::npos);
    EXPECT_NE(ui::MessageBoxLog()[1].Text.find("cannot be opened"), std::string::npos);
    EXPECT_EQ(Sink->DbErrors, 2);
    EXPECT_EQ(Sink->State.LastServerMsg.msgnumber, 0);   // a client error carries no server record
    EXPECT_EQ(Handle(Sink, false, false, false, true, true), None);
    EXPECT_EQ(ui::MessageBoxLog().size(), 2u);   // nothing stale in the next run
    EXPECT_EQ(Sink->DbErrors, 2);
}

// Raise is on, yet the outcome is None, with no DbError and no box: the refused option's message
// is dropped entirely.
TEST_F(Messages, LowSeverityClientMessageIsIgnored) {
    CS_INT Bad = 9;   // refused by Client-Library with an API message (severity 1)
    EXPECT_NE(ct_options(Db->ConnectionHandle(), CS_SET, CS_OPT_ISOLATION, &Bad, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Handle(Sink, true, false, false, true, true), None);
    EXPECT_EQ(Sink->DbErrors, 0);
    EXPECT_TRUE(ui::MessageBoxLog().empty());
}

TEST_F(Messages, SenderWithoutSinkGetsNothingStored) {
    // A plain component is no ICTMessageSink, so the handler has no sink state to fill. The error
    // is still shown, and the fixture's sink, which is not the sender here, counts nothing.
    rtl::TComponent Plain(nullptr);
    Send("select * from nosuch");
    EXPECT_EQ(Handle(&Plain, false, false, false, true, true), None);
    EXPECT_EQ(ui::MessageBoxLog().size(), 1u);   // still shown
    EXPECT_EQ(Sink->DbErrors, 0);
}

} // namespace
