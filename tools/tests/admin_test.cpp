// srvadmin against a temporary server directory: each case is a command line
// and what the command prints, run in order on the same server.
#include "tools/admin.h"
#include <gtest/gtest.h>
#include <sstream>
#include "server/server.h"
#include "server/session.h"
#include "tools/sqlini.h"
#include "tools/tests/temp_dir.h"

using namespace tools;
using tools::testing::Substitute;
using tools::testing::TempDir;

namespace {

struct AdminCase {
    const char* args;     // split at blanks; $DIR is the server directory, $INI the server directory file
    int code;
    const char* out;      // standard output, exactly
    const char* err;      // start of the error output
};

const AdminCase kSteps[] = {
    {"create $DIR -S TESTSRV -I $INI", 0,
     "Server 'TESTSRV' created in $DIR\nEntry 'TESTSRV' written to $INI\n", ""},
    // a second create on the same directory fails and changes nothing
    {"create $DIR -S OTHER -I $INI", 1, "", "srvadmin: "},
    {"servers -I $INI", 0, "TESTSRV\tlocal\t$DIR\n", ""},
    {"createdb sales -S TESTSRV -I $INI", 0, "Database 'sales' created.\n", ""},
    {"createdb sales -d $DIR", 1, "", "srvadmin: "},
    {"listdb -d $DIR", 0, "master\nsales\ntempdb\n", ""},
    {"addlogin clerk secret sales -S TESTSRV -I $INI", 0, "Login 'clerk' added.\n", ""},
    {"addlogin clerk again -d $DIR", 1, "", "srvadmin: "},
    // a login reaches a database once it is a user there
    {"adduser sales clerk -d $DIR", 0, "User 'clerk' added to database 'sales'.\n", ""},
    {"adduser sales clerk seller -d $DIR", 1, "", "srvadmin: The login 'clerk' is user 'clerk' of database 'sales' already."},
    {"adduser nosuch clerk -d $DIR", 1, "", "srvadmin: Attempt to locate entry in sysdatabases for database 'nosuch'"},
    {"adduser sales nobody -d $DIR", 1, "", "srvadmin: No login with the specified name exists."},
    {"droplogin clerk -d $DIR", 1, "", "srvadmin: The login 'clerk' is a user of database 'sales'"},
    {"dropuser sales clerk -d $DIR", 0, "User 'clerk' dropped from database 'sales'.\n", ""},
    {"dropuser sales clerk -d $DIR", 1, "", "srvadmin: No user with the specified name exists in database 'sales'."},
    {"adduser sales guest -d $DIR", 0, "User 'guest' added to database 'sales'.\n", ""},
    {"droplogin clerk -d $DIR", 0, "Login 'clerk' dropped.\n", ""},
    {"dropdb sales -d $DIR", 0, "Database 'sales' dropped.\n", ""},
    {"dropdb sales -d $DIR", 1, "", "srvadmin: "},
    {"listdb -d $DIR", 0, "master\ntempdb\n", ""},
    // wrong uses
    {"listdb -S NOSUCH -I $INI", 1, "", "srvadmin: Server 'NOSUCH' is not in the server directory file"},
    {"listdb -d $DIR/none", 1, "", "srvadmin: '$DIR/none' is not a server directory"},
    {"createdb", 2, "", "srvadmin: wrong number of operands for 'createdb'"},
    {"frobnicate", 2, "", "srvadmin: unknown command 'frobnicate'"},
    {"listdb -x", 2, "", "srvadmin: Unknown option -x"},
    {"unregister -S TESTSRV -I $INI", 0, "Entry 'TESTSRV' removed from $INI\n", ""},
    {"servers -I $INI", 0, "", ""},
};

std::vector<std::string> Split(const std::string& Line) {
    std::istringstream in(Line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

} // namespace

TEST(Admin, CommandsInOrder) {
    TempDir tmp;
    const std::string dir = (tmp.Path() / "server").string();
    const std::string ini = (tmp.Path() / "INI" / "SQL.INI").string();
    auto expand = [&](const std::string& Text) { return Substitute(Substitute(Text, "$DIR", dir), "$INI", ini); };
    for (const auto& c : kSteps) {
        SCOPED_TRACE(c.args);
        std::ostringstream out, err;
        int code = RunAdmin(Split(expand(c.args)), out, err);
        EXPECT_EQ(code, c.code) << err.str();
        EXPECT_EQ(out.str(), expand(c.out));
        EXPECT_EQ(err.str().rfind(expand(c.err), 0), 0u) << err.str();
    }
}

TEST(Admin, CreatedServerAcceptsTheLoginSa) {
    TempDir tmp;
    const std::string dir = (tmp.Path() / "srv").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunAdmin({"create", dir}, out, err), 0) << err.str();
    // without -S the server takes the directory's name in upper case
    EXPECT_EQ(out.str().rfind("Server 'SRV' created in ", 0), 0u) << out.str();
    std::string error;
    auto server = srv::Server::Open(dir, error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(server->Name(), "SRV");
    srv::LoginInfo login;
    login.UserName = "sa";
    srv::Messages msgs;
    EXPECT_TRUE(server->Login(login, msgs));
}
