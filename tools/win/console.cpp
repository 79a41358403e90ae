// tools/win/console.cpp — terminal helpers on Windows.
#include "tools/console.h"
#include "ui/win/winapi.h"
#include <io.h>
#include <cstdio>
#include <iostream>

namespace tools {

bool StdinIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

std::string ReadPassword(const std::string& Prompt) {
    std::cout << Prompt << std::flush;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails when input is not a console, such as a pipe; the line is then read with
    // echo as it was, and no mode is restored.
    bool restore = GetConsoleMode(in, &mode) != 0;
    if (restore) SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::string line;
    std::getline(std::cin, line);
    if (restore) SetConsoleMode(in, mode);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Echo was off, so the user's Enter left no line break on screen.
    std::cout << "\n";
    return line;
}

} // namespace tools
