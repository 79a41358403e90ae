// server/workmeter.h — how a long piece of work inside one call of an SQL
// function looks at the session's stop.
#pragma once
#include <cstdint>

namespace srv {

// The storage looks at an attention between the steps of a statement; a
// function whose work grows with its arguments (a match of a long pattern
// in a long value) is one step however long it runs. Such work counts its
// steps (a character compared, a byte copied) on a meter, which every
// Interval steps calls Check: Check throws to stop the work. A meter without
// a Check only counts.
class WorkMeter {
public:
    static constexpr int64_t Interval = int64_t(1) << 16;
    using CheckFn = void (*)(void* Arg);

    WorkMeter() = default;
    WorkMeter(CheckFn Check, void* Arg) : FCheck(Check), FArg(Arg) {}

    void Tick(int64_t Steps = 1) {
        FLeft -= Steps;
        if (FLeft <= 0) Look();
    }

private:
    void Look() {
        FLeft = Interval;
        if (FCheck) FCheck(FArg);
    }

    CheckFn FCheck = nullptr;
    void* FArg = nullptr;
    int64_t FLeft = Interval;
};

} // namespace srv
