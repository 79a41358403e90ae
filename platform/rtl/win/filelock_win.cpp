// rtl/win/filelock_win.cpp — the lock is the companion file opened by one
// handle at a time, removed when that handle closes (with the program too).
#include <windows.h>

#include "rtl/filelock.h"

namespace rtl {

TFileLock::TTry TFileLock::TryAcquire() {
    const HANDLE H = CreateFileA(FPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (H == INVALID_HANDLE_VALUE) {
        // Open elsewhere, or going away as its holder closed it.
        const DWORD Error = GetLastError();
        return Error == ERROR_SHARING_VIOLATION || Error == ERROR_ACCESS_DENIED || Error == ERROR_LOCK_VIOLATION
                   ? TTry::Busy
                   : TTry::Failed;
    }
    FHandle = reinterpret_cast<std::intptr_t>(H);
    return TTry::Held;
}

void TFileLock::Unlock() {
    CloseHandle(reinterpret_cast<HANDLE>(FHandle));
    FHandle = -1;
}

} // namespace rtl
