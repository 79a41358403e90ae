// platform/server/tests/server_peer.cpp — a second process on a server
// directory for the tests: logs in and runs the batches its standard input
// gives, one a line ("\n" in a line for a line break), each one's token
// stream written to a file followed by "#end".
//   server_peer <directory> <output file> <login> <password>
// "!exit" ends it as a program ends; "!die" ends it at once, nothing closed,
// as a process that is killed.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "temp_server.h"

namespace {

void Reply(FILE* Out, const std::string& Text) {
    std::fputs(Text.c_str(), Out);
    std::fputs("#end\n", Out);
    std::fflush(Out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    FILE* out = std::fopen(argv[2], "ab");
    if (!out) return 2;
    std::string err;
    auto server = srv::Server::Open(argv[1], err);
    if (!server) {
        Reply(out, "open failed: " + err + "\n");
        return 1;
    }
    srv::LoginInfo li;
    li.UserName = argv[3];
    li.Password = argv[4];
    srv::Messages msgs;
    auto session = server->Login(li, msgs);
    if (!session) {
        Reply(out, "login failed\n");
        return 1;
    }
    Reply(out, "login\n");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "!exit") break;
        if (line == "!die") std::_Exit(0);
        for (size_t at; (at = line.find("\\n")) != std::string::npos;) line.replace(at, 2, "\n");
        Reply(out, srvtest::Batch(*session, line));
    }
    session.reset();
    server.reset();
    std::fclose(out);
    return 0;
}
