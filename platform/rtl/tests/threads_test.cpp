// Tests of TThread, TEvent and the critical section.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "rtl/threads.h"

using namespace rtl;

namespace {

class TCountingThread : public TThread {
public:
    TCountingThread(bool Suspended, TCriticalSection& Lock, int& Counter, int Times)
        : TThread(Suspended), FLock(Lock), FCounter(Counter), FTimes(Times) {}

protected:
    void Execute() override {
        for (int I = 0; I < FTimes; ++I) {
            FLock.Enter();
            ++FCounter;
            FLock.Leave();
        }
        SetReturnValue(FTimes);
    }

private:
    TCriticalSection& FLock;
    int& FCounter;
    int FTimes;
};

class TLoopThread : public TThread {
public:
    explicit TLoopThread(TEvent& Started) : TThread(true), FStarted(Started) {}
    std::atomic<int> Rounds{0};

protected:
    void Execute() override {
        FStarted.SetEvent();
        while (!Terminated()) {
            ++Rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    TEvent& FStarted;
};

} // namespace

TEST(Thread, SuspendedAndRunningThreadsShareALock) {
    TCriticalSection Lock;
    int Counter = 0;
    std::vector<TCountingThread*> Threads;
    Threads.push_back(NewThread<TCountingThread>(false, Lock, Counter, 20000));   // starts at once
    Threads.push_back(new TCountingThread(true, Lock, Counter, 20000));
    Threads.push_back(new TCountingThread(true, Lock, Counter, 20000));
    EXPECT_TRUE(Threads[1]->Suspended());
    Threads[1]->Start();
    Threads[2]->Start();
    for (auto* T : Threads) EXPECT_EQ(T->WaitFor(), 20000);
    EXPECT_EQ(Counter, 60000);
    for (auto* T : Threads) {
        EXPECT_TRUE(T->Finished());
        delete T;
    }
}

TEST(Thread, TerminateEndsTheLoop) {
    TEvent Started;
    TLoopThread T(Started);
    EXPECT_THROW(T.WaitFor(), EThread);   // never started
    T.Start();
    EXPECT_EQ(Started.WaitFor(5000), wrSignaled);
    T.Terminate();
    EXPECT_TRUE(T.Terminated());
    T.WaitFor();
    EXPECT_TRUE(T.Finished());
}

TEST(Thread, FreeingARunningThreadWaitsForItWhileItIsWhole) {
    // The wait happened in ~TThread only, after the derived part was destroyed: a thread just
    // started could call Execute on it ("pure virtual method called") or use its dead members.
    for (int I = 0; I < 20; ++I) {
        TEvent Started;
        auto* T = new TLoopThread(Started);
        T->Start();
        T->Free();
    }
    TEvent Started;
    auto* T = new TLoopThread(Started);
    T->Start();
    EXPECT_EQ(Started.WaitFor(5000), wrSignaled);
    FreeAndNil(T);
    EXPECT_EQ(T, nullptr);
}

TEST(Thread, OnTerminateRunsOnTheMainThread) {
    TCriticalSection Lock;
    int Counter = 0;
    TCountingThread T(true, Lock, Counter, 10);
    std::thread::id Ran;
    T.OnTerminate = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &T);
        Ran = std::this_thread::get_id();
    };
    T.Start();
    T.WaitFor();   // runs the synchronized call while it waits
    EXPECT_EQ(Ran, std::this_thread::get_id());
    EXPECT_EQ(Ran, MainThreadID());
}

namespace {

// A thread that frees itself when Execute ends, counting in Freed; Execute first waits
// for Go (two seconds at most) when it has one. Go outlives the thread: it is static.
std::atomic<int> Freed{0};
class TSelfFreeing : public TThread {
public:
    explicit TSelfFreeing(TEvent* Go = nullptr) : TThread(true), FGo(Go) { SetFreeOnTerminate(true); }
    ~TSelfFreeing() override { ++Freed; }

protected:
    void Execute() override {
        if (FGo) FGo->WaitFor(2000);
    }

private:
    TEvent* FGo;
};

void WaitUntilFreed() {
    for (int I = 0; I < 500 && Freed == 0; ++I) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

TEST(Thread, FreeOnTerminateFreesItself) {
    Freed = 0;
    (new TSelfFreeing)->Start();
    WaitUntilFreed();
    EXPECT_EQ(Freed, 1);
}

TEST(Thread, WaitForOnAThreadThatFreesItselfRaises) {
    // The waiter went on using the thread's lock and return value after the thread had deleted itself.
    static TEvent Go;
    Go.ResetEvent();
    Freed = 0;
    auto* T = new TSelfFreeing(&Go);
    T->Start();
    EXPECT_THROW(T->WaitFor(), EThread);
    Go.SetEvent();
    WaitUntilFreed();
    EXPECT_EQ(Freed, 1);
}

TEST(Thread, SynchronizePassesExceptionsBack) {
    class TRaising : public TThread {
    public:
        TRaising() : TThread(true) {}
        bool Caught = false;

    protected:
        void Execute() override {
            try {
                Synchronize([] { throw EConvertError("on main"); });
            } catch (const EConvertError&) {
                Caught = true;
            }
        }
    };
    TRaising T;
    T.Start();
    T.WaitFor();
    EXPECT_TRUE(T.Caught);
}

TEST(Event, AutoResetAndTimeout) {
    TEvent E(false, false);
    EXPECT_EQ(E.WaitFor(10), wrTimeout);
    E.SetEvent();
    EXPECT_EQ(E.WaitFor(0), wrSignaled);
    EXPECT_EQ(E.WaitFor(0), wrTimeout);   // reset by the wait
    TEvent Manual(true, true);
    EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
    EXPECT_EQ(Manual.WaitFor(0), wrSignaled);
    Manual.ResetEvent();
    EXPECT_EQ(Manual.WaitFor(0), wrTimeout);
}
