// Services on both builds: timers on the manual clock, ProcessMessages and its
// hook, worker threads' calls served by the message loops, the screen cursor,
// message boxes through the log and the hook, and the application's exception handler.
#include "ui/services.h"

#include <gtest/gtest.h>

#include <thread>

#include "rtl/sysutils.h"
#include "sync_thread.h"

using namespace ui;

namespace {

// Puts the timers on the manual clock and answers boxes, for one test.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock is used on Win32 as well, so timers fire only when a test moves the
        // clock.
        SetManualClock(true);
        // Cleared so that each test counts only its own boxes.
        MessageBoxLog().clear();
        // Boxes answer OK at once instead of waiting.
        SetMessageBoxHook([](const TMessageBoxRecord&) { return IDOK_; });
    }
    // Application and the service state live for the whole process, so every setting changed here
    // is put back.
    void TearDown() override {
        SetProcessMessagesHook(nullptr);
        SetMessageBoxHook(nullptr);
        SetManualClock(false);
        Application->OnException = nullptr;
    }
};

TEST_F(ServicesTest, TimerFiresWhenDueAndOnlyThen) {
    TTimer T(nullptr);
    int Fired = 0;
    // The clock carries over from earlier tests, so due times are relative: now plus 100.
    T.SetInterval(100);
    T.OnTimer = [&](rtl::TObject*) { ++Fired; };
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 0);
    AdvanceClock(99);
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 0);
    // The 100th millisecond is the due time, so the timer fires.
    AdvanceClock(1);
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 1);
    // Several periods passed: one event, as one WM_TIMER would be.
    AdvanceClock(350);
    Application->ProcessMessages();
    // The timer was rescheduled to the current time plus 100.
    EXPECT_EQ(Fired, 2);
}

TEST_F(ServicesTest, ReenablingRestartsThePeriod) {
    TTimer T(nullptr);
    int Fired = 0;
    T.SetInterval(100);
    T.OnTimer = [&](rtl::TObject*) { ++Fired; };
    AdvanceClock(90);
    // Re-enabling at +90 moves the due time to +190.
    T.SetEnabled(false);
    T.SetEnabled(true);
    AdvanceClock(90);
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 0);   // a full period after re-enabling, not 100 from the start
    AdvanceClock(10);
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 1);
}

TEST_F(ServicesTest, DisabledOrFreedTimerNeverFires) {
    int Fired = 0;
    auto* T = new TTimer(nullptr);
    T->SetInterval(10);
    T->OnTimer = [&](rtl::TObject*) { ++Fired; };
    T->SetEnabled(false);
    AdvanceClock(50);
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 0);
    T->SetEnabled(true);
    // Deleting the timer removes its entry, so it cannot fire.
    delete T;
    AdvanceClock(50);
    Application->ProcessMessages();
    EXPECT_EQ(Fired, 0);
}

TEST_F(ServicesTest, TimerHandlerThatFreesAnotherDueTimer) {
    int SecondFired = 0;
    auto* First = new TTimer(nullptr);
    auto* Second = new TTimer(nullptr);
    // Both timers become due in the same call, with First gathered before Second because each
    // SetInterval appends its entry at the end.
    First->SetInterval(10);
    Second->SetInterval(10);
    Second->OnTimer = [&](rtl::TObject*) { ++SecondFired; };
    First->OnTimer = [&](rtl::TObject*) {
        delete Second;
        Second = nullptr;
    };
    AdvanceClock(10);
    Application->ProcessMessages();
    EXPECT_EQ(SecondFired, 0);
    EXPECT_EQ(Second, nullptr);
    delete First;
}

TEST_F(ServicesTest, ProcessMessagesRunsTheHookAndMayBeReentered) {
    int Depth = 0, MaxDepth = 0, Calls = 0;
    SetProcessMessagesHook([&] {
        ++Calls;
        ++Depth;
        MaxDepth = std::max(MaxDepth, Depth);
        // Each nested call runs the hook once more, until depth 3, so there are three calls in
        // all.
        if (Depth < 3) Application->ProcessMessages();
        --Depth;
    });
    Application->ProcessMessages();
    EXPECT_EQ(Calls, 3);
    EXPECT_EQ(MaxDepth, 3);
}

TEST_F(ServicesTest, MessageLoopsRunAWorkersSynchronizedCalls) {
    const struct {
        const char* Loop;
        void (*Turn)();
    } Cases[] = {
        {"ProcessMessages", [] { Application->ProcessMessages(); }},
        {"HandleMessage", [] { Application->HandleMessage(); }},
    };
    // Lets a worker's Synchronize wake the Win32 loop.
    Application->Initialize();
    const auto Main = std::this_thread::get_id();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Loop);
        int Value = 0;
        ui::testing::TSyncThread Worker([&Value] { Value = 42; });
        Worker.Start();
        // Nothing but the loop serves the worker here: it waits in Synchronize,
        // then for OnTerminate, until a turn of the loop runs them.
        for (int Turns = 0; !Worker.Done() && Turns < 10000; ++Turns) {
            C.Turn();
            if (!Worker.Done()) ui::Sleep(1);
        }
        EXPECT_EQ(Value, 42);
        // Both the call and OnTerminate must have run on the main thread.
        EXPECT_EQ(Worker.RanOn, Main);
        EXPECT_EQ(Worker.TerminatedOn, Main);
        Worker.WaitFor();
        EXPECT_TRUE(Worker.Returned);
    }
}

TEST_F(ServicesTest, TimerExceptionGoesToTheApplicationHandler) {
    std::vector<std::string> Seen;
    Application->OnException = [&](rtl::TObject*, const std::exception& E) { Seen.push_back(E.what()); };
    TTimer T(nullptr);
    T.SetInterval(5);
    T.OnTimer = [](rtl::TObject*) { throw rtl::Exception("timer failed"); };
    AdvanceClock(5);
    // Guard in TTimer::Timer hands the exception to OnException, so nothing escapes the loop.
    EXPECT_NO_THROW(Application->ProcessMessages());
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0], "timer failed");
}

TEST_F(ServicesTest, HandleExceptionShowsTheMessageAndKeepsAbortSilent) {
    Application->SetTitle("Tarnix");
    try {
        // The message has no final period, so ShowException adds one, and the caption is the title
        // set above.
        throw rtl::EConvertError("'x' is not a valid integer value");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    try {
        // The abort shows no box, which is why the log holds one record.
        rtl::Abort();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    ASSERT_EQ(MessageBoxLog().size(), 1u);
    EXPECT_EQ(MessageBoxLog()[0].Text, "'x' is not a valid integer value.");
    EXPECT_EQ(MessageBoxLog()[0].Caption, "Tarnix");
    // 0xF0 keeps only the icon bits of the flags.
    EXPECT_EQ(MessageBoxLog()[0].Flags & 0xF0, MB_ICONERROR_);
}

struct DlgCase {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    unsigned Flags;
    const char* Caption;
};

TEST_F(ServicesTest, MessageDlgButtonSetsAndIcons) {
    const DlgCase Cases[] = {
        {mtError, TMsgDlgButtons{mbOK}, MB_OK_ | MB_ICONERROR_, "Error"},
        {mtConfirmation, mbYesNo, MB_YESNO_ | MB_ICONQUESTION_, "Confirm"},
        {mtWarning, mbYesNoCancel, MB_YESNOCANCEL_ | MB_ICONWARNING_, "Warning"},
        {mtInformation, mbOKCancel, MB_OKCANCEL_ | MB_ICONINFORMATION_, "Information"},
        {mtError, mbAbortRetryIgnore, MB_ABORTRETRYIGNORE_ | MB_ICONERROR_, "Error"},
    };
    for (const auto& C : Cases) {
        MessageBoxLog().clear();
        SetMessageBoxHook([](const TMessageBoxRecord&) { return IDNO_; });
        // The hook returns IDNO_ and the test expects mrNo, which holds because button identifiers
        // equal modal results.
        EXPECT_EQ(MessageDlg("Go on?", C.Type, C.Buttons), mrNo);
        ASSERT_EQ(MessageBoxLog().size(), 1u);
        EXPECT_EQ(MessageBoxLog()[0].Flags, C.Flags);
        EXPECT_EQ(MessageBoxLog()[0].Caption, C.Caption);
    }
}

TEST_F(ServicesTest, ScreenCursorIsKept) {
    EXPECT_EQ(Screen->Cursor(), crDefault);
    Screen->SetCursor(crSQLWait);
    EXPECT_EQ(Screen->Cursor(), -17);
    Screen->SetCursor(crHandPoint);
    EXPECT_EQ(Screen->Cursor(), -21);
    // Screen is shared, so the default cursor is put back.
    Screen->SetCursor(crDefault);
}

TEST_F(ServicesTest, HintChangeFiresOnHint) {
    int Fired = 0;
    Application->OnHint = [&](rtl::TObject*) { ++Fired; };
    Application->SetHint("Start bulk copy");
    // The same value again does not fire OnHint.
    Application->SetHint("Start bulk copy");
    EXPECT_EQ(Fired, 1);
    EXPECT_EQ(Application->Hint(), "Start bulk copy");
    // Reset so that later tests start with no handler and an empty hint.
    Application->OnHint = nullptr;
    Application->SetHint("");
}

} // namespace
