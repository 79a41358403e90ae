// The second program of a test, by CreateProcess.
#include <windows.h>

#include "../second_program.h"

// Builds the command line with the path and each argument in double quotes. CreateProcessA may
// write into the buffer, hence the non-const Line.data().
TSecondProgram::TSecondProgram(const std::string& Path, const std::vector<std::string>& Args) {
    std::string Line = "\"" + Path + "\"";
    for (const std::string& A : Args) Line += " \"" + A + "\"";
    STARTUPINFOA Si{};
    Si.cb = sizeof Si;
    PROCESS_INFORMATION Pi{};
    Started = CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi) != 0;
    if (!Started) return;
    // Only the process handle is waited on, so the thread handle is closed at once.
    CloseHandle(Pi.hThread);
    FProcess = reinterpret_cast<std::intptr_t>(Pi.hProcess);
}

int TSecondProgram::Wait() {
    if (!Started) return -1;
    // Clearing Started makes a second call return -1 instead of closing the handle again.
    Started = false;
    const HANDLE Process = reinterpret_cast<HANDLE>(FProcess);
    WaitForSingleObject(Process, INFINITE);
    DWORD Code = 0;
    const bool Got = GetExitCodeProcess(Process, &Code) != 0;
    CloseHandle(Process);
    // -1 also stands for an exit code that could not be read.
    return Got ? static_cast<int>(Code) : -1;
}
