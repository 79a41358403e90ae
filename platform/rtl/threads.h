// rtl/threads.h — critical sections, TThread, and the hand-over of work to the main thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "rtl/classes.h"

namespace rtl {

// A re-entrant lock (the class library's TCriticalSection).
class TCriticalSection : public TObject {
public:
    void Acquire() { FLock.lock(); }
    void Release() { FLock.unlock(); }
    void Enter() { Acquire(); }
    void Leave() { Release(); }
    bool TryEnter() { return FLock.try_lock(); }

private:
    std::recursive_mutex FLock;
};

// A signal threads wait for; manual reset stays set until ResetEvent.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };
class TEvent : public TObject {
public:
    explicit TEvent(bool ManualReset = true, bool InitialState = false)
        : FManualReset(ManualReset), FSignaled(InitialState) {}
    void SetEvent();
    void ResetEvent();
    TWaitResult WaitFor(Cardinal Timeout);   // milliseconds; WaitForever waits forever

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FManualReset;
    bool FSignaled;
};

inline constexpr Cardinal WaitForever = 0xFFFFFFFF;

// A thread that runs Execute. The thread starts when Start is called, or, for one created
// not suspended, right after construction when it is made with NewThread<T>(...): a C++
// constructor cannot start a thread that calls a virtual of a class still being built.
class TThread : public TObject {
public:
    explicit TThread(bool CreateSuspended);
    // Terminates, waits and joins when the thread still runs. Free a running thread (or
    // WaitFor it before delete): Free waits while the object is still whole, whereas by the
    // time this destructor runs the derived class that Execute uses is already gone.
    ~TThread() override;
    // Free: terminates and waits for a running thread before any destructor runs.
    void BeforeDestruction() override;

    void Start();
    void Resume() { Start(); }
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Waits for Execute to end (running synchronized calls meanwhile when called on the
    // main thread) and returns ReturnValue. EThread for a thread that frees itself.
    Integer WaitFor();
    bool Finished() const { return FFinished; }
    bool Suspended() const { return !FStarted; }

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    Integer ReturnValue() const { return FReturnValue; }
    std::thread::id ThreadID() const { return FThreadID; }

    // Runs on the main thread after Execute ends (through Synchronize).
    TNotifyEvent OnTerminate;

    // Starts a thread made with CreateSuspended false; NewThread calls it.
    void AfterConstruction();

    // Runs Method on the main thread and waits for it; on the main thread it runs at once.
    static void Synchronize(const std::function<void()>& Method);
    // Queues Method for the main thread without waiting.
    static void Queue(const std::function<void()>& Method);

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    void SetReturnValue(Integer Value) { FReturnValue = Value; }

private:
    void Run();

    std::thread FThread;
    std::thread::id FThreadID;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FStarted{false};
    bool FCreateSuspended;
    bool FFreeOnTerminate = false;
    Integer FReturnValue = 0;
    std::mutex FDoneLock;
    std::condition_variable FDone;
};

// new T(Args...) followed by AfterConstruction, so that a thread created running starts.
template <typename T, typename... Args>
T* NewThread(Args&&... A) {
    T* Thread = new T(std::forward<Args>(A)...);
    Thread->AfterConstruction();
    return Thread;
}

// The thread that first used this unit (the program's main thread) unless set otherwise.
std::thread::id MainThreadID();
void SetMainThreadID(std::thread::id Id);
// Runs the calls queued by Synchronize and Queue; the main loop calls it when idle.
// Returns True when it ran any.
bool CheckSynchronize(Cardinal Timeout = 0);
// Called (from the worker) when a call has been queued, so that a message loop can wake up.
extern std::function<void()> WakeMainThread;

} // namespace rtl
