// tools/isql_main.cpp — the isql program.
#include <iostream>
#include "tools/console.h"
#include "tools/isql.h"

// Passes only the options, without the program name, and tells RunIsql whether standard input is a
// terminal.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunIsql(args, std::cin, std::cout, std::cerr, tools::StdinIsTerminal());
}
