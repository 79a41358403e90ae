// Transactions over two databases: a transaction reaches every database its
// login may use, opened by the session before or not; two transactions that
// wait for each other's database are a deadlock, found when it forms: one
// gets 1205 and is rolled back, the other goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// The databases east and west, a table t (k, v) of one row (1, 1) in each, a
// table m in master, and the login clerk, a user of both.
struct TwoDatabases {
    explicit TwoDatabases(int32_t LockTimeout = 5000) {
        Ts.Srv->SetLockTimeout(LockTimeout);
        std::string err;
        EXPECT_TRUE(Ts.Srv->AddLogin("clerk", "secret1", "", err)) << err;
        Sa = Ts.Login();
        EXPECT_EQ(FirstError(Batch(*Sa, "create table m (a int null)\n"
                                        "create database east\ncreate database west\n"
                                        "use east\ncreate table t (k int not null, v int not null)\n"
                                        "insert t values (1, 1)\nexec sp_adduser clerk\n"
                                        "use west\ncreate table t (k int not null, v int not null)\n"
                                        "insert t values (1, 1)\nexec sp_adduser clerk\nuse master")),
                  0);
    }
    std::string Values() { return Batch(*Sa, "select (select v from east..t), (select v from west..t)"); }
    TempServer Ts;
    std::unique_ptr<Session> Sa;
};

} // namespace

// Before, the first statement that named east inside a transaction got 226
// "Database 'east' cannot be opened inside a multi-statement transaction",
// unless the session happened to have opened east before.
TEST(CrossDatabase, ATransactionReachesADatabaseItsSessionHadNotOpened) {
    struct Case {
        const char* Login;
        const char* Sql;
        const char* Values;   // east..t.v, west..t.v afterwards
    };
    const Case cases[] = {
        {"sa", "begin tran\nupdate east..t set v = 2\ncommit tran", "row 2|1\n"},
        {"clerk", "begin tran\nupdate east..t set v = 2\nupdate west..t set v = 3\ncommit tran", "row 2|3\n"},
        {"clerk", "begin tran\ninsert m values (1)\nupdate west..t set v = v + 5\ncommit tran", "row 1|6\n"},
        {"clerk", "begin tran\nselect v from east..t\nupdate west..t set v = 7\nrollback tran", "row 1|1\n"},
        {"clerk", "set chained on\nupdate east..t set v = 4\nupdate west..t set v = 4\ncommit", "row 4|4\n"},
        {"clerk", "use east\nbegin tran\nupdate t set v = 8\ndelete west..t\ncommit tran\nuse master", "row 8|NULL\n"},
        {"clerk", "begin tran\nexec west..sp_helpuser\nupdate west..t set v = 9\ncommit tran", "row 1|9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        TwoDatabases d;
        auto s = std::string(c.Login) == "sa" ? d.Ts.Login() : d.Ts.Login(c.Login, "secret1");
        ASSERT_TRUE(s);
        std::string out = Batch(*s, c.Sql);
        EXPECT_EQ(FirstError(out), 0) << out;
        EXPECT_EQ(s->TranCount(), 0);
        EXPECT_EQ(d.Values(), std::string("fmt :int,:int\n") + c.Values + "done 1\n");
    }
}

TEST(CrossDatabase, ATransactionStillReachesOnlyWhatItsLoginMayUse) {
    TwoDatabases d;
    std::string err;
    ASSERT_TRUE(d.Ts.Srv->AddLogin("stranger", "secret1", "", err)) << err;
    auto s = d.Ts.Login("stranger", "secret1");
    std::string out = Batch(*s, "begin tran\ninsert m values (1)\nupdate east..t set v = 2\ncommit tran");
    EXPECT_EQ(FirstError(out), 10351) << out;
    EXPECT_EQ(d.Values(), "fmt :int,:int\nrow 1|1\ndone 1\n");
    EXPECT_EQ(Batch(*d.Sa, "select count(*) from m"), "fmt :int\nrow 1\ndone 1\n");
}

// Two transactions, each holding its own database, that reach for the other's.
// Before, each waited the whole lock period and got 12205; neither learned of
// the deadlock. Now the one whose wait closes the circle is chosen: it gets
// 1205 with its transaction rolled back, and the other goes on and commits.
TEST(CrossDatabase, ADeadlockOverTwoDatabasesIsFoundWhenItForms) {
    struct Case {
        bool EastWaitsFirst;   // which session waits first; the other closes the circle
        bool Opened;           // each session had opened the other's database before
        bool Prepared;         // the second one's change is a prepared statement
    };
    const Case cases[] = {
        {true, true, false}, {false, true, false}, {true, false, false}, {false, false, false}, {true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.EastWaitsFirst ? "east" : "west") + " waits first" +
                     (c.Opened ? ", both opened" : ", neither opened") + (c.Prepared ? ", prepared" : ""));
        // a deadlock that went unnoticed would end in 12205 after the period
        TwoDatabases d(20000);
        auto east = d.Ts.Login("clerk", "secret1");
        auto west = d.Ts.Login("clerk", "secret1");
        ASSERT_EQ(FirstError(Batch(*east, "use east")), 0);
        ASSERT_EQ(FirstError(Batch(*west, "use west")), 0);
        if (c.Opened) {
            ASSERT_EQ(FirstError(Batch(*east, "select v from west..t")), 0);
            ASSERT_EQ(FirstError(Batch(*west, "select v from east..t")), 0);
        }
        ASSERT_EQ(Batch(*east, "begin tran\nupdate t set v = v + 1"), "done\ndone 1\n");
        ASSERT_EQ(Batch(*west, "begin tran\nupdate t set v = v + 100"), "done\ndone 1\n");

        Session& first = c.EastWaitsFirst ? *east : *west;
        Session& second = c.EastWaitsFirst ? *west : *east;
        const char* firstSql = c.EastWaitsFirst ? "update west..t set v = v + 10" : "update east..t set v = v + 1000";
        const char* secondSql = c.EastWaitsFirst ? "update east..t set v = v + 1000" : "update west..t set v = v + 10";
        if (c.Prepared) {
            second.DynamicPrepare("change", secondSql);
            ASSERT_EQ(Trace(second), "done\n");
        }
        auto waiting = std::async(std::launch::async, [&] { return Batch(first, firstSql); });
        // the second reaches out once the first waits (a bound against a hang)
        const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (d.Ts.Srv->LockWaiters() < 1 && std::chrono::steady_clock::now() < give)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(d.Ts.Srv->LockWaiters(), 1u);
        std::string victim;
        if (c.Prepared) {
            second.DynamicExecute("change", {});
            victim = Trace(second);
        } else {
            victim = Batch(second, std::string(secondSql) + "\nselect 'after'");
        }

        EXPECT_EQ(victim.substr(0, 10), "msg 1205/1") << victim;
        EXPECT_NE(victim.find("was deadlocked with another process and has been chosen as deadlock victim"),
                  std::string::npos)
            << victim;
        EXPECT_EQ(victim.find("after"), std::string::npos) << victim;   // the batch ended
        EXPECT_EQ(second.TranCount(), 0);
        EXPECT_EQ(waiting.get(), "done 1\n");
        EXPECT_EQ(Batch(first, "commit tran"), "done\n");
        EXPECT_EQ(d.Ts.Srv->LockWaiters(), 0u);
        // only the survivor's changes stayed
        EXPECT_EQ(d.Values(), c.EastWaitsFirst ? "fmt :int,:int\nrow 2|11\ndone 1\n"
                                               : "fmt :int,:int\nrow 1001|101\ndone 1\n");
        // and the victim's session goes on
        EXPECT_EQ(Batch(second, "update east..t set v = 0\nupdate west..t set v = 0"), "done 1\ndone 1\n");
    }
}

// Three transactions in a line, none waiting for a circle: no one is chosen,
// each waits for the one before it. A waiter that has read the database it
// waits for (a transaction reads the catalogs of what it names) cannot write
// what the holder changed since: it gets 1205 and is rolled back, and the
// next in line goes on.
TEST(CrossDatabase, WaitersInALineAreNoDeadlock) {
    TwoDatabases d(20000);
    auto east = d.Ts.Login("clerk", "secret1");
    auto west = d.Ts.Login("clerk", "secret1");
    ASSERT_EQ(FirstError(Batch(*east, "use east\nbegin tran\nupdate t set v = 2")), 0);
    ASSERT_EQ(FirstError(Batch(*west, "use west\nbegin tran\nupdate t set v = 3")), 0);
    // west waits for east, which does not wait
    auto westWaits = std::async(std::launch::async, [&] { return Batch(*west, "update east..t set v = v + 10"); });
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (d.Ts.Srv->LockWaiters() < 1 && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(d.Ts.Srv->LockWaiters(), 1u);
    // a third waits for west's database, whose holder waits for east's: a line, not a circle
    auto third = d.Ts.Login("clerk", "secret1");
    auto thirdWaits = std::async(std::launch::async, [&] {
        return Batch(*third, "begin tran\nupdate west..t set v = v + 100\ncommit tran");
    });
    while (d.Ts.Srv->LockWaiters() < 2 && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(d.Ts.Srv->LockWaiters(), 2u);
    EXPECT_EQ(westWaits.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(thirdWaits.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    EXPECT_EQ(Batch(*east, "commit tran"), "done\n");
    const std::string out = westWaits.get();
    EXPECT_EQ(out.substr(0, 9), "msg 1205/") << out;
    EXPECT_NE(out.find("another connection changed after this transaction had read it"), std::string::npos) << out;
    EXPECT_EQ(west->TranCount(), 0);
    EXPECT_EQ(thirdWaits.get(), "done\ndone 1\ndone\n");
    EXPECT_EQ(d.Ts.Srv->LockWaiters(), 0u);
    EXPECT_EQ(d.Values(), "fmt :int,:int\nrow 2|101\ndone 1\n");
}
