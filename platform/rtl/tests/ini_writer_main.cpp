// A second program for the INI file tests.
//   ini_writer write <file> <prefix> <count> <ready file> <go file>
//     makes the ready file, waits for the go file, then writes the keys
//     <prefix>0 .. <prefix><count - 1> of section [Keys], each with its number;
//     exit code 1 when a write raised.
//   ini_writer hold <file>
//     takes the file's write lock and ends without letting it go, as a
//     program killed in the middle of a write would.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "rtl/filelock.h"
#include "rtl/inifiles.h"

int main(int argc, char** argv) {
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (Mode == "hold" && argc == 3) {
        static rtl::TFileLock Lock(argv[2]);
        if (!Lock.Acquire(10000)) return 1;
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (Mode != "write" || argc != 7) {
        std::fprintf(stderr, "usage: ini_writer write <file> <prefix> <count> <ready> <go> | hold <file>\n");
        return 2;
    }
    const std::string Prefix = argv[3];
    const int Count = std::atoi(argv[4]);
    std::ofstream(argv[5]) << "ready";
    while (!std::filesystem::exists(argv[6])) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
        rtl::TIniFile Ini(argv[2]);
        for (int I = 0; I < Count; ++I) Ini.WriteInteger("Keys", Prefix + std::to_string(I), I);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
