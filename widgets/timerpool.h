// widgets/timerpool.h — TOvcTimerPool: any number of timed triggers served by one
// platform timer whose period divides every trigger's interval (never below 55 ms).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "widgets/sysdeps.h"

namespace widgets {

using TTriggerEvent = std::function<void(rtl::TObject* Sender, rtl::Integer Handle, rtl::Cardinal Interval,
                                         rtl::Integer ElapsedTime)>;

class TOvcTimerPool : public rtl::TComponent {
public:
    explicit TOvcTimerPool(rtl::TComponent* AOwner);
    ~TOvcTimerPool() override;

    std::string About() const { return "v4.01"; }
    void SetAbout(const std::string&) {}

    // A periodic trigger; Interval below 55 becomes 55. Returns its handle, or -1.
    rtl::Integer Add(rtl::Cardinal Interval, TTriggerEvent OnTrigger);
    // A trigger that fires once and then leaves the pool.
    rtl::Integer AddOneShot(rtl::Cardinal Interval, TTriggerEvent OnTrigger);
    // Unknown handles are ignored.
    void Remove(rtl::Integer Handle);

    // Handles one timer message: fires the triggers whose time has come.
    virtual void DoTimer();

    // Fired after every trigger that fires.
    TTriggerEvent OnAllTriggers;

    // ---- Inspection (tests and the controls that hold handles)
    bool HasTrigger(rtl::Integer Handle) const { return Find(Handle) != nullptr; }
    int Count() const { return static_cast<int>(FTriggers.size()); }
    rtl::Cardinal TriggerInterval(rtl::Integer Handle) const;
    rtl::Integer TriggerElapsedTime(rtl::Integer Handle) const;
    // The platform timer's period in milliseconds; 0 while no timer runs.
    rtl::Cardinal PlatformInterval() const { return FTimerInterval; }
    // Tick source (the platform's tick count unless replaced, for tests of the wrap).
    std::function<rtl::Cardinal()> TickCount;

private:
    struct TTrigger {
        rtl::Integer Handle = 0;
        rtl::Cardinal Created = 0;
        rtl::Integer ElapsedTime = 0;
        rtl::Cardinal Interval = 0;
        rtl::Cardinal LastTick = 0;
        TTriggerEvent OnTrigger;
        bool Enabled = true;
        bool Periodic = true;
    };

    rtl::Integer CreateTrigger(rtl::Cardinal Interval, TTriggerEvent OnTrigger, bool Periodic);
    TTrigger* Find(rtl::Integer Handle) const;
    rtl::Cardinal CalcNewInterval() const;
    void Changed();   // recount, recompute the period and restart the platform timer
    void UpdateTimer();

    std::vector<std::unique_ptr<TTrigger>> FTriggers;   // sorted by ascending Interval
    std::unique_ptr<sys::TPlatformTimer> FTimer;
    rtl::Cardinal FTimerInterval = 0;
    int FActiveCount = 0;
    rtl::Integer FNextHandle = 0;   // handles never repeat within a pool
};

} // namespace widgets
