// ui/tests/sync_thread.h — a worker thread that hands a call to the main thread
// through Synchronize, for the tests of the message loops that serve it.
#pragma once
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "rtl/threads.h"

namespace ui::testing {

// Runs Method through Synchronize and ends; its OnTerminate comes the same way.
// Both note the thread they ran on. Start it, drive a loop until Done (bounded),
// then WaitFor it before it goes.
class TSyncThread : public rtl::TThread {
public:
    explicit TSyncThread(std::function<void()> Method) : rtl::TThread(true), FMethod(std::move(Method)) {
        OnTerminate = [this](rtl::TObject*) { TerminatedOn = std::this_thread::get_id(); };
    }
    // Written by the synchronized calls, so on the main thread only.
    std::thread::id RanOn, TerminatedOn;
    // Set by the worker once Synchronize has returned.
    std::atomic<bool> Returned{false};
    bool Done() const { return TerminatedOn != std::thread::id(); }

protected:
    void Execute() override {
        Synchronize([this] {
            RanOn = std::this_thread::get_id();
            FMethod();
        });
        Returned = true;
    }

private:
    std::function<void()> FMethod;
};

} // namespace ui::testing
