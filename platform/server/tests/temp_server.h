// platform/server/tests/temp_server.h — the server layer's test fixture
// (library server_testing): a temporary server directory, removed at the end,
// helpers that run a batch and write its token stream as text, and the runs of
// a table of batches with the stream each gives.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "server/convert.h"
#include "server/server.h"
#include "server/session.h"
#include "server/value.h"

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

// A batch and the token stream it gives, as Trace writes it.
struct SqlCase {
    const char* sql;
    const char* expect;
};

// On one sa session of a new server: Setup, then the cases in order, each
// seeing what the ones before it did.
void RunInOrder(const std::string& Setup, const SqlCase* Cases, size_t N);
// On one sa session of a new server: each case in a database t1 of its own,
// made with Setup (none when null) before it and dropped after it.
void RunEach(const char* Setup, const SqlCase* Cases, size_t N);

// Adds each login with the password the tests log in with, "secret1".
void AddLogins(TempServer& Ts, const std::vector<const char*>& Logins);

// A server with the database shop and the logins a test names, clerk and
// owner among them: shop has a table t (id, name) of one row (1, 'one'), clerk
// is its user "shopclerk", owner its owner, and it has no guest user until a
// case adds it. Sa is sa's session, in master.
class ShopTest : public ::testing::Test {
protected:
    explicit ShopTest(std::vector<const char*> Logins) : FLogins(std::move(Logins)) {}
    void SetUp() override;

    TempServer Ts;
    std::unique_ptr<srv::Session> Sa;

private:
    std::vector<const char*> FLogins;
};

// A numeric of the greatest precision: Unscaled / 10^Scale.
srv::Numeric Num(srv::Int128 Unscaled, int Scale);

} // namespace srvtest
