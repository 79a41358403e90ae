// rtl/filelock.cpp — waiting for a file lock; the attempt itself is the platform's.
#include "rtl/filelock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace rtl {

TFileLock::TFileLock(const std::string& FileName) : FPath(FileName + ".lock") {}

TFileLock::~TFileLock() { Release(); }

bool TFileLock::Acquire(int TimeoutMs) {
    if (FHeld) return true;
    using Clock = std::chrono::steady_clock;
    const auto Until = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    // A writer holds the lock for a read and a rewrite of the file: short
    // waits, a little longer each time while it stays busy.
    auto Pause = std::chrono::microseconds(200);
    for (;;) {
        switch (TryAcquire()) {
        case TTry::Held:
            FHeld = true;
            return true;
        case TTry::Failed:
            return false;
        case TTry::Busy:
            break;
        }
        if (Clock::now() >= Until) return false;
        std::this_thread::sleep_for(Pause);
        Pause = std::min(Pause * 2, std::chrono::microseconds(5000));
    }
}

void TFileLock::Release() {
    if (!FHeld) return;
    FHeld = false;
    Unlock();
}

} // namespace rtl
