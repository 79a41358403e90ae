// The application window under Wine: a worker thread's Synchronize posts to it,
// so that a loop that only waits for messages and dispatches them (a message
// box's, a menu's) runs the call.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ui/tests/sync_thread.h"
#include "ui/services.h"
#include "ui/win/winapi.h"

using namespace ui;

namespace {

TEST(ApplicationWindow, WorkersSynchronizeWakesALoopThatOnlyDispatches) {
    Application->Initialize();
    ASSERT_NE(Application->Handle(), 0u);
    int Value = 0;
    ui::testing::TSyncThread Worker([&Value] { Value = 42; });
    Worker.Start();
    // Sleeps until a message comes, dispatches, and never calls CheckSynchronize.
    for (int Turns = 0; !Worker.Done() && Turns < 200; ++Turns) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG Msg;
        while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessageA(&Msg);
        }
    }
    EXPECT_EQ(Value, 42);
    EXPECT_EQ(Worker.RanOn, std::this_thread::get_id());
    EXPECT_TRUE(Worker.Done());
    Worker.WaitFor();
}

TEST(ApplicationWindow, CallsRunBetweenMessagesLeaveNoWakeUpsBehind) {
    Application->Initialize();
    const HWND Wake = reinterpret_cast<HWND>(Application->Handle());
    // A worker hands over many calls; the loop runs them all between two
    // messages, as its every turn does. What waits in the queue afterwards
    // stands before the window's paint, its timers and the user's input.
    // Before, each call left its wake-up there: a result grid filling from a
    // worker on a busy machine went unpainted until its last row.
    std::atomic<int> Ran{0};
    std::thread Worker([&Ran] {
        for (int I = 0; I < 500; ++I) rtl::TThread::Queue([&Ran] { ++Ran; });
    });
    Worker.join();
    rtl::CheckSynchronize();
    EXPECT_EQ(Ran, 500);
    int WakeUps = 0;
    MSG Msg;
    while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        if (Msg.hwnd == Wake && Msg.message == WM_NULL) ++WakeUps;
        DispatchMessageA(&Msg);
    }
    EXPECT_LE(WakeUps, 1);
    // A call handed over after them still wakes a loop that only dispatches.
    int Value = 0;
    ui::testing::TSyncThread Late([&Value] { Value = 7; });
    Late.Start();
    for (int Turns = 0; !Late.Done() && Turns < 200; ++Turns) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&Msg);
    }
    EXPECT_EQ(Value, 7);
    EXPECT_TRUE(Late.Done());
    Late.WaitFor();
}

} // namespace
