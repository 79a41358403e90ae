// bench/bench_hostile.cpp — time and peak memory of the inputs that once took seconds or
// hundreds of megabytes: long and starred regular expressions, unanchored searches of
// long texts, and many reads of an INI file with a very long line. Each case runs in a child process of its own, so its peak
// memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "rtl/inifiles.h"
#include "widgets/regex.h"

namespace {

std::string Repeat(const std::string& S, int N) {
    std::string R;
    for (int I = 0; I < N; ++I) R += S;
    return R;
}

void Compile(const std::string& Expr, const std::string& Text) {
    widgets::TO32RegexEngine Engine(Expr);
    rtl::Integer Pos;
    rtl::Byte Code;
    if (Engine.Parse(Pos, Code)) Engine.MatchString(Text);
}

// Runs Work in a child; prints its wall time, processor time and peak memory.
void Measure(const char* Name, const std::function<void()>& Work) {
    const auto Start = std::chrono::steady_clock::now();
    pid_t Child = fork();
    if (Child == 0) {
        Work();
        _exit(0);
    }
    int Status = 0;
    rusage Usage{};
    wait4(Child, &Status, 0, &Usage);
    const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double Cpu = Usage.ru_utime.tv_sec + Usage.ru_utime.tv_usec / 1e6 + Usage.ru_stime.tv_sec +
                       Usage.ru_stime.tv_usec / 1e6;
    std::printf("%-44s %9.3f s wall %9.3f s cpu %9.1f MB peak%s\n", Name, Wall, Cpu, Usage.ru_maxrss / 1024.0,
                WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? "" : "  (failed)");
}

} // namespace

int main() {
    Measure("regex: a* 6,000 times (12 KB), compile+match", [] { Compile(Repeat("a*", 6000), std::string(100, 'a')); });
    Measure("regex: 100 KB of plain characters", [] { Compile(std::string(100000, 'a'), std::string(100000, 'a')); });
    Measure("regex: 10,000 nested groups (refused)", [] { Compile(Repeat("(", 10000) + "a" + Repeat(")", 10000), "a"); });
    Measure("regex: 10,000 alternatives", [] { Compile(Repeat("a|", 9999) + "b", "b"); });
    // Unanchored searches: a match may start anywhere in the text.
    Measure("regex: a*b on 40,000 a", [] { Compile("a*b", std::string(40000, 'a')); });
    Measure("regex: (a*)*b on 5,000 a", [] { Compile("(a*)*b", std::string(5000, 'a')); });
    Measure("regex: 50,001 characters on 50,000 a", [] {
        Compile("b" + std::string(50000, 'a'), std::string(50000, 'a'));
    });
    Measure("regex: 10,000 alternatives on 40,000 a", [] { Compile(Repeat("b|", 9999) + "c", std::string(40000, 'a')); });
    Measure("regex: a*b on 1 MB of a", [] { Compile("a*b", std::string(1 << 20, 'a')); });

    const auto Dir = std::filesystem::temp_directory_path() / ("bench_hostile_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    const std::string Ini = (Dir / "big.ini").string();
    {
        std::ofstream Out(Ini, std::ios::binary);
        Out << "[Big]\r\nLine=" << std::string(50 * 1024 * 1024, 'x') << "\r\n[Main]\r\n";
        for (int I = 0; I < 20; ++I) Out << "Key" << I << "=value " << I << "\r\n";
    }
    Measure("ini: 20 reads of a file with a 50 MB line", [&] {
        rtl::TIniFile F(Ini);
        for (int I = 0; I < 20; ++I) F.ReadString("Main", "Key" + std::to_string(I), "");
    });
    std::filesystem::remove_all(Dir);
    return 0;
}
