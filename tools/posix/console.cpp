// tools/posix/console.cpp — terminal helpers on POSIX systems.
#include "tools/console.h"
#include <termios.h>
#include <unistd.h>
#include <iostream>

namespace tools {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }

std::string ReadPassword(const std::string& Prompt) {
    std::cout << Prompt << std::flush;
    termios old{};
    // Echo is turned off only when the terminal settings can be read; otherwise the line is read
    // as typed and nothing is restored.
    bool restore = tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (restore) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The user's Enter was not echoed, so a newline ends the prompt line.
    std::cout << "\n";
    return line;
}

} // namespace tools
