// The application window under Wine: a worker thread's Synchronize posts to it,
// so that a loop that only waits for messages and dispatches them (a message
// box's, a menu's) runs the call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// A worker that hands its next call over as soon as the last has run (as a
// result grid's worker does, row after row). Each call waits until the worker
// has handed the next one over, so a wake-up always waits in the queue when
// the loop looks at it.
class TCallAfterCall {
public:
    explicit TCallAfterCall(int Limit, std::function<void()> Each) : FLimit(Limit), FEach(std::move(Each)) {
        FWorker = std::thread([this] {
            std::unique_lock<std::mutex> Guard(FLock);
            for (;;) {
                FChanged.wait(Guard, [this] { return FStop || FRequested > FQueued; });
                if (FStop) return;
                rtl::TThread::Queue([this] { Call(); });
                ++FQueued;
                FChanged.notify_all();
            }
        });
        Request();
    }
    ~TCallAfterCall() {
        Stop();
        FWorker.join();
        rtl::CheckSynchronize();
    }
    // Calls run so far (on the main thread).
    int Ran() const { return FRan; }
    bool Over() const { return FRan >= FLimit; }
    // No call after the one running now.
    void Stop() {
        std::lock_guard<std::mutex> Guard(FLock);
        FStop = true;
        FChanged.notify_all();
    }

private:
    void Request() {
        std::unique_lock<std::mutex> Guard(FLock);
        if (FStop) return;
        ++FRequested;
        FChanged.notify_all();
        FChanged.wait_for(Guard, std::chrono::seconds(10), [this] { return FQueued == FRequested; });
    }
    void Call() {
        ++FRan;
        FEach();
        if (FRan < FLimit) Request();
    }

    const int FLimit;
    std::function<void()> FEach;
    int FRan = 0;
    std::mutex FLock;
    std::condition_variable FChanged;
    int FRequested = 0, FQueued = 0;
    bool FStop = false;
    std::thread FWorker;
};

// What a window of the test was given: paints, timers, keys.
struct TSeen {
    int Paints = 0;
    int Timers = 0;
    int Keys = 0;
    std::function<void()> OnApp;   // what WM_APP does
};

LRESULT CALLBACK SeenProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
    auto* Seen = reinterpret_cast<TSeen*>(GetWindowLongPtrA(W, GWLP_USERDATA));
    if (Seen && Msg == WM_PAINT) {
        PAINTSTRUCT PS;
        BeginPaint(W, &PS);
        EndPaint(W, &PS);
        ++Seen->Paints;
        return 0;
    }
    if (Seen && Msg == WM_TIMER) ++Seen->Timers;
    if (Seen && Msg == WM_KEYDOWN) ++Seen->Keys;
    if (Seen && Msg == WM_APP && Seen->OnApp) Seen->OnApp();
    return DefWindowProcA(W, Msg, WParam, LParam);
}

// A window of SeenProc; its messages are counted in the TSeen it is told to
// watch, from then on.
class TSeenWindow {
public:
    explicit TSeenWindow(DWORD Style) {
        Class.lpfnWndProc = SeenProc;
        Class.hInstance = GetModuleHandleA(nullptr);
        Class.lpszClassName = "TarnixSeen";
        RegisterClassA(&Class);
        W = CreateWindowA("TarnixSeen", "Seen", Style, 10, 10, 200, 100, nullptr, nullptr, Class.hInstance, nullptr);
    }
    void Watch(TSeen& Seen) { SetWindowLongPtrA(W, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Seen)); }
    ~TSeenWindow() {
        if (W) {
            SetWindowLongPtrA(W, GWLP_USERDATA, 0);
            DestroyWindow(W);
        }
        UnregisterClassA("TarnixSeen", Class.hInstance);
    }
    TSeenWindow(const TSeenWindow&) = delete;
    TSeenWindow& operator=(const TSeenWindow&) = delete;
    HWND W = nullptr;

private:
    WNDCLASSA Class{};
};

TEST(ApplicationWindow, AWorkerHandingOverCallAfterCallLeavesTheLoopItsInputPaintAndTimers) {
    Application->Initialize();
    TSeen Seen;
    TSeenWindow Window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const HWND W = Window.W;
    ASSERT_NE(W, nullptr);
    SetForegroundWindow(W);
    SetFocus(W);
    Application->ProcessMessages();
    Window.Watch(Seen);
    const int Limit = 100000;
    {
        // The calls change what the window shows, as rows added to a grid
        // do, until it has been painted a few times.
        TCallAfterCall Calls(Limit, [W, &Seen] {
            if (Seen.Paints < 3) InvalidateRect(W, nullptr, FALSE);
        });
        SetTimer(W, 1, 10, nullptr);
        INPUT Key[2]{};
        Key[0].type = Key[1].type = INPUT_KEYBOARD;
        Key[0].ki.wVk = Key[1].ki.wVk = VK_DOWN;
        Key[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(2, Key, sizeof(INPUT)), 2u);
        // The program's loop takes the key, paints and sees the timer while
        // the calls go on.
        while (!Calls.Over() && (Seen.Paints < 3 || Seen.Timers < 1 || Seen.Keys < 1)) Application->HandleMessage();
        EXPECT_GE(Seen.Keys, 1);
        EXPECT_GE(Seen.Paints, 3);
        EXPECT_GE(Seen.Timers, 1);
        EXPECT_FALSE(Calls.Over()) << "input, paint and timer waited for the last call";
        KillTimer(W, 1);
    }
}

TEST(ApplicationWindow, ALoopThatOnlyDispatchesOpenedFromTheProgramsLoopServesAWorkerHandingCallsOver) {
    Application->Initialize();
    TSeen Seen;
    TSeenWindow Window(WS_OVERLAPPEDWINDOW);
    const HWND W = Window.W;
    ASSERT_NE(W, nullptr);
    Window.Watch(Seen);
    {
        TCallAfterCall Calls(100000, [] {});
        // The message opens a loop that never calls CheckSynchronize, as a
        // message box does, and keeps it open while 50 more calls run.
        int Served = -1;
        Seen.OnApp = [&] {
            const int Start = Calls.Ran();
            for (int Turns = 0; Calls.Ran() < Start + 50 && Turns < 200; ++Turns) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
                MSG Msg;
                while (Calls.Ran() < Start + 50 && PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&Msg);
            }
            Served = Calls.Ran() - Start;
        };
        PostMessageA(W, WM_APP, 0, 0);
        while (Served < 0 && !Calls.Over()) Application->HandleMessage();
        EXPECT_GE(Served, 50);
        EXPECT_FALSE(Calls.Over());
    }
}

} // namespace
