// tools/srvadmin_main.cpp — the srvadmin program.
#include <iostream>
#include "tools/admin.h"

int main(int argc, char** argv) {
    // Drops the program name; RunAdmin's result becomes the exit status.
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunAdmin(args, std::cout, std::cerr);
}
