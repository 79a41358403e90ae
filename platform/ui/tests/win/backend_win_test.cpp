// The application window under Wine: a worker thread's Synchronize posts to it,
// so that a loop that only waits for messages and dispatches them (a message
// box's, a menu's) runs the call.
#include <gtest/gtest.h>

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

} // namespace
