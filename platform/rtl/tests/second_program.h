// A second program started by a test, run beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TSecondProgram {
public:
    // Starts Path with Args; Started says whether it did.
    TSecondProgram(const std::string& Path, const std::vector<std::string>& Args);
    ~TSecondProgram() { Wait(); }
    TSecondProgram(const TSecondProgram&) = delete;
    TSecondProgram& operator=(const TSecondProgram&) = delete;
    // Waits for its end: its exit code, -1 when it did not start or did not exit.
    int Wait();
    bool Started = false;

private:
    std::intptr_t FProcess = 0;
};
