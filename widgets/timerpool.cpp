// widgets/timerpool.cpp — TOvcTimerPool.
#include "widgets/timerpool.h"

#include <algorithm>
#include <new>

#include "rtl/typinfo.h"
#include "widgets/messages.h"

using namespace rtl;

namespace widgets {

namespace {
// CreateTrigger raises every interval to at least this value, and CalcNewInterval never returns
// less.
constexpr Cardinal kMinInterval = 55;   // the platform timer's resolution, about 18.2 ticks a second
// DoTimer fires a trigger once at least Interval - 27 ms have passed; because every Interval is at
// least 55, this subtraction never wraps.
constexpr Cardinal kTolerance = 27;     // a 55 ms period serves intervals of 55..82
constexpr Int64 kMaxElapsed = 0x7FFFFFFF;
} // namespace

TOvcTimerPool::TOvcTimerPool(TComponent* AOwner)
    : TComponent(AOwner), TickCount([] { return sys::TickCount(); }), FTimer(sys::NewPlatformTimer()) {
    FTimer->OnTimer = [this] { DoTimer(); };
}

// The period is zeroed and the platform timer stopped before the triggers go, so no timer call
// reaches a half-destroyed pool.
TOvcTimerPool::~TOvcTimerPool() {
    FTimerInterval = 0;
    FTimer->Stop();
    FTriggers.clear();
}

Integer TOvcTimerPool::CreateTrigger(Cardinal Interval, TTriggerEvent OnTrigger, bool Periodic) {
    try {
        auto T = std::make_unique<TTrigger>();
        // FNextHandle starts at 0, so the first handle is 0 and -1 is free to mean failure.
        T->Handle = FNextHandle++;
        T->Created = TickCount();
        T->LastTick = T->Created;
        T->Interval = std::max(Interval, kMinInterval);
        T->OnTrigger = std::move(OnTrigger);
        T->Periodic = Periodic;
        // The handle is read before the move, because T is empty afterwards.
        const Integer Handle = T->Handle;
        FTriggers.push_back(std::move(T));
        // stable_sort keeps triggers with equal intervals in the order they were added, so DoTimer
        // fires the shorter intervals first and equal ones in order of adding.
        std::stable_sort(FTriggers.begin(), FTriggers.end(),
                         [](const auto& A, const auto& B) { return A->Interval < B->Interval; });
        Changed();
        return Handle;
    } catch (const std::bad_alloc&) {
        // Running out of memory yields -1 instead of an exception.
        return -1;
    }
}

Integer TOvcTimerPool::Add(Cardinal Interval, TTriggerEvent OnTrigger) {
    return CreateTrigger(Interval, std::move(OnTrigger), true);
}

Integer TOvcTimerPool::AddOneShot(Cardinal Interval, TTriggerEvent OnTrigger) {
    return CreateTrigger(Interval, std::move(OnTrigger), false);
}

// Unknown handles are ignored; removal recomputes the period and restarts the timer.
void TOvcTimerPool::Remove(Integer Handle) {
    auto It = std::find_if(FTriggers.begin(), FTriggers.end(), [Handle](const auto& T) { return T->Handle == Handle; });
    if (It == FTriggers.end()) return;
    FTriggers.erase(It);
    Changed();
}

TOvcTimerPool::TTrigger* TOvcTimerPool::Find(Integer Handle) const {
    for (const auto& T : FTriggers)
        if (T->Handle == Handle) return T.get();
    return nullptr;
}

Cardinal TOvcTimerPool::TriggerInterval(Integer Handle) const {
    const TTrigger* T = Find(Handle);
    return T ? T->Interval : 0;
}

Integer TOvcTimerPool::TriggerElapsedTime(Integer Handle) const {
    const TTrigger* T = Find(Handle);
    return T ? T->ElapsedTime : 0;
}

Cardinal TOvcTimerPool::CalcNewInterval() const {
    const Cardinal Now = TickCount();
    Int64 Candidate = -1;
    bool Any = false;
    for (const auto& T : FTriggers) {
        if (!T->Enabled) continue;
        // Unsigned subtraction is right across the tick count's wrap.
        const Cardinal Elapsed = Now - T->LastTick;
        // Remaining is negative for an overdue trigger, which pulls Candidate below 55 and returns
        // the minimum.
        const Int64 Remaining = Int64(T->Interval) - Int64(Elapsed);
        if (!Any) Candidate = T->Interval;
        Any = true;
        Candidate = std::min<Int64>(Candidate, T->Interval);
        Candidate = std::min<Int64>(Candidate, Remaining);
    }
    if (!Any) return 0;
    if (Candidate < Int64(kMinInterval)) return kMinInterval;

    Cardinal V = static_cast<Cardinal>(Candidate);
    bool Again = true;
    // V is cut by the remainder until it divides every interval, disabled ones included, or drops
    // to 55 or lower; for 60 and 100, V = 60 gives 100 % 60 = 40, so V becomes 20 and is raised to
    // 55.
    while (Again && V > kMinInterval) {
        Again = false;
        for (const auto& T : FTriggers) {
            const Cardinal Rest = T->Interval % V;
            if (Rest != 0) {
                V -= Rest;
                Again = true;
                break;
            }
        }
    }
    return std::max(V, kMinInterval);
}

void TOvcTimerPool::Changed() {
    // Only enabled triggers count, and UpdateTimer starts no timer while the count is 0.
    FActiveCount = static_cast<int>(std::count_if(FTriggers.begin(), FTriggers.end(), [](const auto& T) { return T->Enabled; }));
    FTimerInterval = CalcNewInterval();
    UpdateTimer();
}

void TOvcTimerPool::UpdateTimer() {
    FTimer->Stop();
    // If the platform timer cannot start, ENoTimersAvailable is thrown and the timer stays
    // stopped.
    if (FTimerInterval != 0 && FActiveCount > 0 && !FTimer->Start(FTimerInterval)) throw ENoTimersAvailable();
}

void TOvcTimerPool::DoTimer() {
    const Cardinal Now = TickCount();
    // Handlers may add or remove triggers (their own too): walk a copy of the handles
    // and look each one up before it fires and again before a one-shot is removed.
    std::vector<Integer> Handles;
    Handles.reserve(FTriggers.size());
    for (const auto& T : FTriggers) Handles.push_back(T->Handle);

    for (Integer Handle : Handles) {
        TTrigger* T = Find(Handle);
        if (!T || !T->Enabled) continue;
        const Cardinal Elapsed = Now - T->LastTick;
        if (Elapsed < T->Interval - kTolerance) continue;
        T->LastTick = Now;
        // ElapsedTime adds up the time between fires and stays at kMaxElapsed instead of
        // overflowing Integer.
        T->ElapsedTime = static_cast<Integer>(std::min<Int64>(Int64(T->ElapsedTime) + Elapsed, kMaxElapsed));
        const TTriggerEvent Event = T->OnTrigger;   // a copy: the handler may free the trigger
        const Cardinal Interval = T->Interval;
        const Integer ElapsedTime = T->ElapsedTime;
        const bool OneShot = !T->Periodic;
        if (Event) Event(this, Handle, Interval, ElapsedTime);
        if (OnAllTriggers) {
            // OnAllTriggers is copied for the same reason as Event: the handler may replace it.
            const TTriggerEvent All = OnAllTriggers;
            All(this, Handle, Interval, ElapsedTime);
        }
        // A one-shot is removed only if a handler has not already removed it.
        if (OneShot && Find(Handle)) Remove(Handle);
    }
}

namespace {
// A namespace-scope constant, so the description of About and OnAllTriggers is built at static
// initialization.
const auto TimerPoolPublished = TPublished<TOvcTimerPool, TComponent>("TOvcTimerPool")
    .Str("About", &TOvcTimerPool::About, &TOvcTimerPool::SetAbout)
    .Event("OnAllTriggers", "TTriggerEvent");
} // namespace

} // namespace widgets
