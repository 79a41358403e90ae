// rtl/filelock.h — a file held against other programs' writers.
#pragma once

#include <cstdint>
#include <string>

namespace rtl {

// A lock on the companion file FileName + ".lock", held from Acquire to
// Release (or destruction), when the companion file goes again. The system
// drops it with the program that held it: one left by a program that was
// killed never holds another off. Programs and objects that lock the same
// FileName take turns, within one program as well as between programs.
class TFileLock {
public:
    explicit TFileLock(const std::string& FileName);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Waits for the lock at most TimeoutMs milliseconds; false when it could
    // not be had in that time, or the companion file cannot be made.
    bool Acquire(int TimeoutMs);
    void Release();
    bool Held() const { return FHeld; }

private:
    enum class TTry { Held, Busy, Failed };
    // One attempt, not waiting (platform code).
    TTry TryAcquire();
    // Lets the lock go and the companion file with it (platform code).
    void Unlock();

    std::string FPath;
    std::intptr_t FHandle = -1;
    bool FHeld = false;
};

} // namespace rtl
