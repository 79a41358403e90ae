// isql against a temporary server: each case is a command line and a script
// in, and the program's output out.
#include "tools/isql.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include "openclient/tests/temp_server.h"
#include "server/server.h"
#include "tools/sqlini.h"
#include "tools/tests/temp_dir.h"

using namespace tools;
using tools::testing::Substitute;

namespace {

// The openclient layer's temporary server TESTSRV with a login "clerk"
// (password "secret") that is a user of a database "shop", and a second
// entry NOWHERE in its server directory file that names no server directory.
class TempServer : public octest::TempServer {
public:
    // Adds to the base fixture's server a database shop, a login clerk whose default database is
    // shop, and clerk as a user of shop.
    TempServer() {
        std::string error;
        // Opens the server directory the base fixture created, so the additions are in place
        // before any case connects.
        auto server = srv::Server::Open(ServerDir(), error);
        // ADD_FAILURE is used because fatal gtest assertions only work in functions returning
        // void, not in a constructor; the test then goes on and fails later.
        if (!server || !server->CreateDatabase("shop", error) || !server->AddLogin("clerk", "secret", "shop", error) ||
            !server->AddUser("shop", "clerk", "", error))
            ADD_FAILURE() << error;
        // NOWHERE points at a folder under the root that is never created, giving an entry that
        // exists but cannot be reached.
        if (!SetLocalServerEntry(IniFile(), "NOWHERE", (std::filesystem::path(Root()) / "missing").string(), error))
            ADD_FAILURE() << error;
    }
    // Gives paths inside the fixture's root folder, as in server / "script.sql".
    std::string operator/(const std::string& Name) const { return (std::filesystem::path(Root()) / Name).string(); }
};

// Splits only at whitespace, with no quoting, so each argument must be free of spaces.
std::vector<std::string> Split(const std::string& Line) {
    std::istringstream in(Line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// One isql run: its command line, its script as standard input, the expected exit code and the
// exact standard output; standard error must stay empty.
struct IsqlCase {
    const char* name;
    const char* args;     // $INI is the server directory file
    const char* script;   // standard input
    // 1 for a failed login or an unknown -D database; usage errors give 2 in
    // UnreachableServersAndBadUsage.
    int code;
    // Compared whole, so every blank line, count line and column padding must match.
    const char* out;
};

// All cases run in order against one server, so tables and procedures they create (t, pt, p1, p,
// p2) remain for later cases and their names must not repeat; #t is a temporary table of that
// run's own session.
const IsqlCase kCases[] = {
    {"rows as columns, NULL, counts",
     "-S TESTSRV -U sa -P -I $INI",
     "create table t (id int not null, name varchar(10) null)\n"
     "insert t values (1, 'one')\n"
     "insert t values (2, null)\n"
     "go\n"
     "select id, name from t order by id\n"
     "go\n",
     0,
     "(1 row affected)\n"
     "(1 row affected)\n"
     " id          name\n"
     " ----------- ----------\n"
     "           1 one\n"
     "           2 NULL\n"
     "\n"
     "(2 rows affected)\n"},
    {"types in their server forms",
     "-S TESTSRV -U sa -P -I $INI",
     "select convert(money, 12.5) as m, convert(numeric(6,2), 3.14159) as n,\n"
     "       convert(datetime, '2026-12-12 22:30:15.123') as d, convert(bit, 1) as b,\n"
     "       convert(char(5), 'ab') as c\n"
     "go\n",
     0,
     // an expression may be NULL: its column is wide enough for "NULL"
     " m                     n        d                          b    c\n"
     " --------------------- -------- -------------------------- ---- -----\n"
     "               12.5000     3.14 Dec 12 2026 10:30:15:123PM    1 ab\n"
     "\n"
     "(1 row affected)\n"},
    {"compute rows per group, return status and output parameters",
     "-S TESTSRV -U sa -P -I $INI",
     "create table #t (g int, v money)\n"
     "insert #t values (1, 2.5) insert #t values (1, 3) insert #t values (2, 4)\n"
     "go\n"
     "select g, v from #t order by g compute sum(v), count(v) by g\n"
     "go\n"
     "create procedure p1 @x int, @y int output as select @y = @x * 2 return 7\n"
     "go\n"
     "declare @r int\n"
     "exec p1 21, @r output\n"
     "go\n",
     0,
     "(1 row affected)\n(1 row affected)\n(1 row affected)\n"
     " g           v\n"
     " ----------- ---------------------\n"
     "           1                2.5000\n"
     "           1                3.0000\n"
     "\n"
     " sum                   count\n"
     " --------------------- -----------\n"
     "                5.5000           2\n"
     "\n"
     " g           v\n"
     " ----------- ---------------------\n"
     "           2                4.0000\n"
     "\n"
     " sum                   count\n"
     " --------------------- -----------\n"
     "                4.0000           1\n"
     "\n"
     "(3 rows affected)\n"
     "(return status = 7)\n"
     " @y\n"
     " -----------\n"
     "          42\n"
     "\n"},
    // a procedure's selects show their counts and, after its status, the
    // count of its last statement that changed rows after its last select, as
    // Client-Library gives them; before, each change inside showed its own
    {"a procedure shows its selects and its changes after them",
     "-S TESTSRV -U sa -P -I $INI",
     "create table pt (id int)\n"
     "insert pt values (1) insert pt values (2)\n"
     "go\n"
     "create procedure p as select id from pt order by id\n"
     "insert pt select id + 10 from pt delete pt where id = 11\n"
     "go\n"
     "create procedure p2 as update pt set id = id where id > 10 select id from pt where id = 1\n"
     "go\n"
     "exec p\n"
     "go\n"
     "exec p2\n"
     "go\n",
     0,
     "(1 row affected)\n(1 row affected)\n"
     " id\n"
     " -----------\n"
     "           1\n"
     "           2\n"
     "\n"
     "(2 rows affected)\n"
     "(return status = 0)\n"
     "(1 row affected)\n"
     " id\n"
     " -----------\n"
     "           1\n"
     "\n"
     "(1 row affected)\n"
     "(return status = 0)\n"},
    {"messages with their numbers; PRINT as text",
     "-S TESTSRV -U sa -P -I $INI",
     "print 'hello'\n"
     "go\n"
     "select * from nosuch\n"
     "go\n",
     0,
     "hello\n"
     "Msg 208, Level 16, State 1:\n"
     "Server 'TESTSRV', Line 1:\n"
     "nosuch not found. Specify owner.objectname or use sp_help to check whether the object exists (sp_help may "
     "produce lots of output).\n"},
    {"go n repeats, reset forgets, a batch without go still runs, quit ends",
     "-S TESTSRV -U sa -P -I $INI",
     "print 'twice'\n"
     "go 2\n"
     "print 'forgotten'\n"
     "reset\n"
     "print 'last'\n",
     0,
     "twice\ntwice\nlast\n"},
    {"quit drops the pending batch",
     "-S TESTSRV -U sa -P -I $INI",
     "print 'kept'\nGO\nprint 'dropped'\nquit\nprint 'never'\ngo\n",
     0,
     "kept\n"},
    {"-e echoes the batch",
     "-S TESTSRV -U sa -P -I $INI -e",
     "print 'x'\ngo\n",
     0,
     "print 'x'\nx\n"},
    {"-D switches database quietly; the login's default database",
     "-S TESTSRV -U clerk -P secret -I $INI -D master",
     "select db_name()\ngo\nuse shop\ngo\nselect db_name()\ngo\n",
     0,
     "\n"
     " ------------------------------\n"
     " master\n"
     "\n"
     "(1 row affected)\n"
     "\n"
     " ------------------------------\n"
     " shop\n"
     "\n"
     "(1 row affected)\n"},
    {"wrong password: the login fails",
     "-S TESTSRV -U clerk -P wrong -I $INI",
     "print 'never'\ngo\n",
     1,
     "Msg 4002, Level 14, State 1:\n"
     "Server 'TESTSRV', Line 1:\n"
     "Login failed.\n"
     "Open Client Message:\n"
     "Message number: LAYER = (1) ORIGIN = (1) SEVERITY = (5) NUMBER = (13)\n"
     "Message String: ct_connect(): user api layer: external error: The attempt to connect to the server failed.\n"},
    {"unknown database for -D",
     "-S TESTSRV -U sa -P -I $INI -D nosuch",
     "print 'never'\ngo\n",
     1,
     "Msg 911, Level 11, State 1:\n"
     "Server 'TESTSRV', Line 1:\n"
     "Attempt to locate entry in sysdatabases for database 'nosuch' by name failed - no entry found under that "
     "name. Make sure that the name is entered properly.\n"},
};

} // namespace

// Each case opens its own connection through RunIsql; SCOPED_TRACE names the case in any failure.
TEST(Isql, ScriptsInOutputOut) {
    TempServer server;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.script);
        std::ostringstream out, err;
        // $INI is replaced before splitting, so the fixture's file path becomes one argument; with
        // the last argument false no prompts appear in the output.
        int code = RunIsql(Split(Substitute(c.args, "$INI", server.IniFile())), in, out, err, false);
        EXPECT_EQ(code, c.code) << err.str();
        EXPECT_EQ(out.str(), c.out);
        // Even failed logins and unknown databases write their messages to standard output, never
        // to err.
        EXPECT_EQ(err.str(), "");
    }
}

TEST(Isql, InputAndOutputFiles) {
    TempServer server;
    std::string script = server / "script.sql", output = server / "out.txt";
    // Written with CR LF line ends, so the script reader must accept them.
    tools::testing::WriteFile(script, "select 40 + 2 as answer\r\ngo\r\n");
    // Given -i, standard input is not read; if it were, 'stdin is not read' would appear in the
    // output file.
    std::istringstream in("print 'stdin is not read'\ngo\n");
    std::ostringstream out, err;
    // Options joined to their values (-Usa, -STESTSRV) are accepted as well as separate ones.
    EXPECT_EQ(RunIsql({"-Usa", "-P", "-STESTSRV", "-I", server.IniFile(), "-i", script, "-o", output}, in, out, err,
                      true),
              0)
        << err.str();
    // With -o nothing at all reaches the out stream.
    EXPECT_EQ(out.str(), "");
    // a text file: CR LF line ends on Windows
    EXPECT_EQ(Substitute(tools::testing::ReadFile(output), "\r\n", "\n"),
              " answer\n -----------\n          42\n\n(1 row affected)\n");
}

TEST(Isql, UnreachableServersAndBadUsage) {
    TempServer server;
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;           // start of the error output
        const char* outContains;   // part of the output
    };
    // UNKNOWN has no entry in the file and NOWHERE one whose folder is missing: both fail to
    // connect with code 1. A missing -U and an unknown option are usage errors with code 2, and an
    // unreadable -i file gives 1.
    const Case cases[] = {
        {{"-S", "UNKNOWN", "-U", "sa", "-P", "-I", server.IniFile()}, 1, "", "Open Client Message:"},
        {{"-S", "NOWHERE", "-U", "sa", "-P", "-I", server.IniFile()}, 1, "", "Open Client Message:"},
        {{"-S", "TESTSRV", "-P", "-I", server.IniFile()}, 2, "isql: give a login name with -U", ""},
        {{"-S", "TESTSRV", "-U", "sa", "-q"}, 2, "isql: Unknown option -q", ""},
        {{"-U", "sa", "-i", server / "missing.sql"}, 1, "isql: cannot open the input file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::istringstream in("");
        std::ostringstream out, err;
        EXPECT_EQ(RunIsql(c.args, in, out, err, false), c.code);
        // rfind(c.err, 0) == 0 checks that err starts with c.err; an empty c.err always passes.
        EXPECT_EQ(err.str().rfind(c.err, 0), 0u) << err.str();
        // An empty outContains is found at position 0, so those cases check nothing in out.
        EXPECT_NE(out.str().find(c.outContains), std::string::npos) << out.str();
    }
}

// The run differs from the scripted ones only in its final true, and its output carries prompts
// numbered per line of the batch: 1> and 2> for the prints, 3> for go, then the batch output, and
// 1> again for exit, which ends the run with no further prompt.
TEST(Isql, InteractivePrompts) {
    TempServer server;
    std::istringstream in("print 'a'\nprint 'b'\ngo\nexit\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunIsql({"-S", "TESTSRV", "-U", "sa", "-P", "-I", server.IniFile()}, in, out, err, true), 0);
    EXPECT_EQ(out.str(), "1> 2> 3> a\nb\n1> ");
}
