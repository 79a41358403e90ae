// rtl/threads.cpp — TEvent, TThread and the synchronization queue.
#include "rtl/threads.h"

#include <chrono>
#include <deque>
#include <exception>
#include <memory>

namespace rtl {

// ---------------------------------------------------------------------------
// TEvent

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FSignaled = true;
    }
    FCond.notify_all();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> Guard(FLock);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(Cardinal Timeout) {
    std::unique_lock<std::mutex> Guard(FLock);
    auto Ready = [this] { return FSignaled; };
    if (Timeout == WaitForever) FCond.wait(Guard, Ready);
    else if (!FCond.wait_for(Guard, std::chrono::milliseconds(Timeout), Ready)) return wrTimeout;
    if (!FManualReset) FSignaled = false;
    return wrSignaled;
}

// ---------------------------------------------------------------------------
// Synchronization queue

namespace {

struct TSyncCall {
    std::function<void()> Method;
    bool Waited = false;
    bool Done = false;
    std::exception_ptr Error;
};

struct TSyncQueue {
    std::mutex Lock;
    std::condition_variable Changed;   // a call queued or a call done
    std::deque<std::shared_ptr<TSyncCall>> Calls;
    std::thread::id MainThread = std::this_thread::get_id();
};

TSyncQueue& SyncQueue() {
    static TSyncQueue Q;
    return Q;
}

// Taken at program start, so the main thread is the one that runs static initialisation.
[[maybe_unused]] const bool MainThreadNoted = (SyncQueue(), true);

void Enqueue(const std::shared_ptr<TSyncCall>& Call) {
    {
        std::lock_guard<std::mutex> Guard(SyncQueue().Lock);
        SyncQueue().Calls.push_back(Call);
    }
    SyncQueue().Changed.notify_all();
    if (WakeMainThread) WakeMainThread();
}

} // namespace

std::function<void()> WakeMainThread;

std::thread::id MainThreadID() {
    std::lock_guard<std::mutex> Guard(SyncQueue().Lock);
    return SyncQueue().MainThread;
}

void SetMainThreadID(std::thread::id Id) {
    std::lock_guard<std::mutex> Guard(SyncQueue().Lock);
    SyncQueue().MainThread = Id;
}

bool CheckSynchronize(Cardinal Timeout) {
    if (std::this_thread::get_id() != MainThreadID()) return false;
    std::deque<std::shared_ptr<TSyncCall>> Calls;
    {
        std::unique_lock<std::mutex> Guard(SyncQueue().Lock);
        if (Timeout > 0 && SyncQueue().Calls.empty())
            SyncQueue().Changed.wait_for(Guard, std::chrono::milliseconds(Timeout), [] { return !SyncQueue().Calls.empty(); });
        Calls.swap(SyncQueue().Calls);
    }
    for (auto& Call : Calls) {
        try {
            Call->Method();
        } catch (...) {
            // A waiting thread gets the exception back; a queued call has nobody to tell.
            Call->Error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> Guard(SyncQueue().Lock);
            Call->Done = true;
        }
        SyncQueue().Changed.notify_all();
    }
    return !Calls.empty();
}

void TThread::Synchronize(const std::function<void()>& Method) {
    if (std::this_thread::get_id() == MainThreadID()) {
        Method();
        return;
    }
    auto Call = std::make_shared<TSyncCall>();
    Call->Method = Method;
    Call->Waited = true;
    Enqueue(Call);
    std::unique_lock<std::mutex> Guard(SyncQueue().Lock);
    SyncQueue().Changed.wait(Guard, [&] { return Call->Done; });
    if (Call->Error) std::rethrow_exception(Call->Error);
}

void TThread::Queue(const std::function<void()>& Method) {
    if (std::this_thread::get_id() == MainThreadID()) {
        Method();
        return;
    }
    auto Call = std::make_shared<TSyncCall>();
    Call->Method = Method;
    Enqueue(Call);
}

// ---------------------------------------------------------------------------
// TThread

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    if (FThread.joinable()) {
        if (std::this_thread::get_id() == FThread.get_id()) {
            FThread.detach();   // FreeOnTerminate: the thread frees itself
        } else {
            Terminate();
            WaitFor();
            FThread.join();
        }
    }
}

void TThread::BeforeDestruction() {
    if (FStarted && !FFinished && std::this_thread::get_id() != FThreadID) {
        Terminate();
        WaitFor();
    }
}

void TThread::AfterConstruction() {
    if (!FCreateSuspended) Start();
}

void TThread::Start() {
    bool Expected = false;
    if (!FStarted.compare_exchange_strong(Expected, true)) return;
    // A thread that frees itself passes FDoneLock before it deletes this:
    // holding it keeps the object whole until FThread is stored.
    std::lock_guard<std::mutex> Guard(FDoneLock);
    FThread = std::thread([this] { Run(); });
    FThreadID = FThread.get_id();
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // The class library keeps a thread's exception in FatalException; nobody reads it here.
    }
    try {
        DoTerminate();
    } catch (...) {
    }
    bool FreeSelf = FFreeOnTerminate;
    {
        // Notify under the lock: once it is released a waiter may free this object.
        std::lock_guard<std::mutex> Guard(FDoneLock);
        FFinished = true;
        FDone.notify_all();
    }
    if (FreeSelf) delete this;
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

Integer TThread::WaitFor() {
    if (!FStarted) throw EThread("Cannot call WaitFor on a thread that was never started");
    // Such a thread deletes itself as it ends, the lock and return value this waits on with it.
    if (FFreeOnTerminate) throw EThread("Cannot call WaitFor on a thread that frees itself");
    if (std::this_thread::get_id() == FThreadID) throw EThread("Thread cannot wait for itself");
    const bool OnMain = std::this_thread::get_id() == MainThreadID();
    std::unique_lock<std::mutex> Guard(FDoneLock);
    while (!FFinished) {
        if (OnMain) {
            // The thread may be waiting in Synchronize for us.
            Guard.unlock();
            CheckSynchronize(10);
            Guard.lock();
        } else {
            FDone.wait_for(Guard, std::chrono::milliseconds(50));
        }
    }
    return FReturnValue;
}

} // namespace rtl
