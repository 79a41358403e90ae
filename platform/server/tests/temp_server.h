// platform/server/tests/temp_server.h — the server layer's test fixture
// (library server_testing): a temporary server directory, removed at the end,
// and helpers that run a batch and write its token stream as text.
#pragma once
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "server/convert.h"
#include "server/server.h"
#include "server/session.h"

namespace srvtest {

class TempServer {
public:
    TempServer();
    ~TempServer();
    TempServer(const TempServer&) = delete;
    TempServer& operator=(const TempServer&) = delete;
    std::unique_ptr<srv::Session> Login(const std::string& User = "sa", const std::string& Password = "",
                                        bool Bulk = false);
    std::string Dir;
    std::shared_ptr<srv::Server> Srv;
};

// The token stream of the command as one line per token:
//   fmt a:int,b:varchar(10)   row 1|x   done 1 count   msg 5701/10 text   status 0   params ...
std::string Trace(srv::Session& S, bool WithDoneFlags = false);

std::string Batch(srv::Session& S, const std::string& Sql, bool WithDoneFlags = false);

// The number of the first error (severity above 10) in a trace, or 0.
int FirstError(const std::string& Trace);

} // namespace srvtest
