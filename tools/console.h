// tools/console.h — the little the command-line tools need of the terminal
// (one implementation per system: posix/console.cpp, win/console.cpp).
#pragma once
#include <string>

namespace tools {

// True when standard input is a terminal (prompts are shown then).
bool StdinIsTerminal();

// Shows Prompt on the terminal and reads a line without echoing it.
std::string ReadPassword(const std::string& Prompt);

} // namespace tools
