// The demo script (demo/demo.sql) runs cleanly through isql on a new server.
#include <gtest/gtest.h>
#include <sstream>
#include "server/server.h"
#include "tools/isql.h"
#include "tools/sqlini.h"
#include "tools/tests/temp_dir.h"

using namespace tools;
using tools::testing::TempDir;

// Builds a fresh server named DSQUERY, runs the whole demo script through isql, then queries the
// result in a second run.
TEST(Demo, ScriptCreatesTheDatabase) {
    TempDir tmp;
    std::string dir = tmp / "server", ini = tmp / "SQL.INI", error;
    ASSERT_TRUE(srv::Server::Create(dir, "DSQUERY", error)) << error;
    // Registers DSQUERY in this test's own SQL.INI as a local entry for dir, so that isql finds it
    // through -I.
    ASSERT_TRUE(SetLocalServerEntry(ini, "DSQUERY", dir, error)) << error;
    std::istringstream none;
    std::ostringstream out, err;
    // With -i the script is read from TARNIX_DEMO_SQL and the empty none stream is not read; exit
    // code 0 is required.
    ASSERT_EQ(RunIsql({"-S", "DSQUERY", "-U", "sa", "-P", "-I", ini, "-i", TARNIX_DEMO_SQL}, none, out, err, false), 0)
        << err.str();
    // Every statement succeeded: no server or client message.
    EXPECT_EQ(out.str().find("Msg "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("Open Client Message"), std::string::npos) << out.str();

    std::istringstream check(
        "use demo\ngo\n"
        "select count(*), min(product_id), max(product_id), sum(unit_price), sum(discontinued) from products\ngo\n"
        "select count(*) from customers\nselect count(*) from orders\ngo\n"
        "insert customers values (1, 'A', 'B', 'CH', null, 1.5, '20261212 10:30', 1, null)\ngo\n"
        "insert customers values (1, 'A', 'B', 'CH', null, 1.5, '20261212 10:30', 1, null)\ngo\n");
    std::ostringstream rows;
    // This run has no -i, so its batches come from check; the exit code stays 0 even though the
    // repeated insert fails.
    ASSERT_EQ(RunIsql({"-S", "DSQUERY", "-U", "sa", "-P", "-I", ini}, check, rows, err, false), 0);
    // 26 products with ids 1 to 26, unit prices summing to 476.51 and 3 discontinued, in isql's
    // right-aligned columns.
    EXPECT_NE(rows.str().find("          26           1          26              476.5100           3\n"),
              std::string::npos)
        << rows.str();
    // The counts run before the inserts, so one of the two tables is still empty at that point.
    EXPECT_NE(rows.str().find("           0\n"), std::string::npos) << rows.str();
    // the primary key holds
    EXPECT_NE(rows.str().find("Msg 2601, Level 14"), std::string::npos) << rows.str();
}
