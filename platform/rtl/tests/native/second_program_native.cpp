// The second program of a test, by posix_spawn.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../second_program.h"

TSecondProgram::TSecondProgram(const std::string& Path, const std::vector<std::string>& Args) {
    std::vector<std::string> All{Path};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    // Argv points into the strings held by All, so All must outlive the posix_spawn call; the
    // closing null pointer ends the argument list.
    for (std::string& A : All) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    Started = posix_spawn(&Pid, Path.c_str(), nullptr, nullptr, Argv.data(), environ) == 0;
    FProcess = Pid;
}

int TSecondProgram::Wait() {
    if (!Started) return -1;
    // Started is cleared before waiting, so a second Wait, such as the destructor's, returns -1
    // and does not wait on the process again.
    Started = false;
    int Status = 0;
    if (waitpid(static_cast<pid_t>(FProcess), &Status, 0) != static_cast<pid_t>(FProcess)) return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}
