// A temporary embedded server that the core's components reach the way the
// program does: SYBASE points at a folder whose INI/SQL.INI names the server.
#pragma once
#include <string>
#include <vector>

#include "openclient/tests/temp_server.h"
#include "server_directory.h"

namespace tarnix::testing {

class LiveServer {
public:
    explicit LiveServer(const std::string& Name = "TESTSRV") : Server(Name), Sybase("SYBASE", Server.Root()) {}
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Runs SQL as "sa" on a connection of its own (set-up and checks).
    std::vector<std::vector<std::string>> Sql(const std::string& Text) {
        octest::Client C;
        if (C.Connect(Server) != CS_SUCCEED) return {};
        return C.Rows(Text);
    }
    const std::string& Name() const { return Server.Name(); }

    octest::TempServer Server;
    ScopedEnv Sybase;
};

} // namespace tarnix::testing
