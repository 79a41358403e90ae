// Transactions over two databases: a transaction reaches every database its
// login may use, opened by the session before or not; two transactions that
// wait for each other's database are a deadlock, found when it forms: one
// gets 1205 and is rolled back, the other goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// The databases east and west, a table t (k, v) of one row (1, 1) in each, a
// table m in master, and the login clerk, a user of both.
struct TwoDatabases {
    explicit TwoDatabases(int32_t LockTimeout = 5000) {
        Ts.Srv->SetLockTimeout(LockTimeout);
        AddLogins(Ts, {"clerk"});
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
    ASSERT_NO_FATAL_FAILURE(AddLogins(d.Ts, {"stranger"}));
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

// Waits until the server counts N sessions waiting for a lock (a bound against a hang).
void AwaitWaiters(TempServer& Ts, size_t N) {
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (Ts.Srv->LockWaiters() < N && std::chrono::steady_clock::now() < give)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Ts.Srv->LockWaiters(), N);
}

// Three transactions in a line, none waiting for a circle: no one is chosen,
// each waits for the one before it and goes on when it ends.
TEST(CrossDatabase, WaitersInALineAreNoDeadlock) {
    TwoDatabases d(20000);
    auto east = d.Ts.Login("clerk", "secret1");
    auto west = d.Ts.Login("clerk", "secret1");
    ASSERT_EQ(FirstError(Batch(*east, "use east\nbegin tran\nupdate t set v = 2")), 0);
    ASSERT_EQ(FirstError(Batch(*west, "use west\nbegin tran\nupdate t set v = 3")), 0);
    // west waits for east, which does not wait
    auto westWaits = std::async(std::launch::async, [&] { return Batch(*west, "update east..t set v = v + 10"); });
    ASSERT_NO_FATAL_FAILURE(AwaitWaiters(d.Ts, 1));
    // a third waits for west's database, whose holder waits for east's: a line, not a circle
    auto third = d.Ts.Login("clerk", "secret1");
    auto thirdWaits = std::async(std::launch::async, [&] {
        return Batch(*third, "begin tran\nupdate west..t set v = v + 100\ncommit tran");
    });
    ASSERT_NO_FATAL_FAILURE(AwaitWaiters(d.Ts, 2));
    EXPECT_EQ(westWaits.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(thirdWaits.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    EXPECT_EQ(Batch(*east, "commit tran"), "done\n");
    EXPECT_EQ(westWaits.get(), "done 1\n");
    EXPECT_EQ(west->TranCount(), 1);
    EXPECT_EQ(thirdWaits.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(Batch(*west, "commit tran"), "done\n");
    EXPECT_EQ(thirdWaits.get(), "done\ndone 1\ndone\n");
    EXPECT_EQ(d.Ts.Srv->LockWaiters(), 0u);
    EXPECT_EQ(d.Values(), "fmt :int,:int\nrow 12|103\ndone 1\n");
}

// A transaction that waits for another database's lock goes on when the
// holder commits. Before, the statement had read that database's catalog
// before it waited, the holder's commit outdated what it had read, and it got
// 1205 with its transaction rolled back, though there was no deadlock.
TEST(CrossDatabase, AWaitForAnotherDatabaseEndsWhenTheHolderCommits) {
    struct Case {
        const char* Sql;      // west's statement in east, inside its transaction
        bool Opened;          // west had opened east before its transaction
        bool Chained;         // west's transaction is chained mode's
        const char* Values;   // east..t, west..t at the end
        const char* Out = "done 1\n";
        bool Owner = false;   // west's session is that of a login that owns east (sa)
    };
    const Case cases[] = {
        {"update east..t set v = v + 10", false, false, "row 12|3\n"},
        {"update east..t set v = v + 10", true, false, "row 12|3\n"},
        {"insert east..t values (2, 5)", true, false, "row 5|3\n"},
        {"delete east..t", false, false, "row NULL|3\n"},
        {"update east..t set v = v + 10", true, true, "row 12|3\n"},
        // a procedure of east, whose text is read there before it writes
        {"exec east..bump", false, false, "row 12|3\n", "done 1\nstatus 0\ndone 1\n"},
        {"exec east..bump", true, true, "row 12|3\n", "done 1\nstatus 0\ndone 1\n"},
        // SELECT INTO a new table of east
        {"select v into east..u from t", false, false, "row 2|3\n", "done 1\n", true},
        {"select v into east..u from t", true, true, "row 2|3\n", "done 1\n", true},
        {"select v into east..u from east..t", false, false, "row 2|3\n", "done 1\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Sql) + (c.Opened ? ", east opened before" : "") + (c.Chained ? ", chained" : ""));
        TwoDatabases d(20000);
        ASSERT_EQ(FirstError(Batch(*d.Sa, "use east")), 0);
        ASSERT_EQ(FirstError(Batch(*d.Sa, "create proc bump as update t set v = v + 10")), 0);
        ASSERT_EQ(FirstError(Batch(*d.Sa, "use master")), 0);
        auto east = d.Ts.Login("clerk", "secret1");
        auto west = c.Owner ? d.Ts.Login() : d.Ts.Login("clerk", "secret1");
        ASSERT_EQ(FirstError(Batch(*west, "use west")), 0);
        if (c.Opened) ASSERT_EQ(FirstError(Batch(*west, "select v from east..t")), 0);
        ASSERT_EQ(FirstError(Batch(*east, "use east\nbegin tran\nupdate t set v = 2")), 0);
        ASSERT_EQ(FirstError(Batch(*west, c.Chained ? "set chained on\nupdate t set v = 3" : "begin tran\nupdate t set v = 3")), 0);
        auto westWaits = std::async(std::launch::async, [&] { return Batch(*west, c.Sql); });
        ASSERT_NO_FATAL_FAILURE(AwaitWaiters(d.Ts, 1));
        EXPECT_EQ(Batch(*east, "commit tran"), "done\n");
        EXPECT_EQ(westWaits.get(), c.Out);
        EXPECT_EQ(west->TranCount(), 1);
        EXPECT_EQ(Batch(*west, c.Chained ? "commit" : "commit tran"), "done\n");
        // nothing of either was lost: east's commit and west's whole transaction
        EXPECT_EQ(Batch(*d.Sa, "select (select max(v) from east..t), (select v from west..t)"),
                  std::string("fmt :int,:int\n") + c.Values + "done 1\n");
        EXPECT_EQ(d.Ts.Srv->LockWaiters(), 0u);
    }
}

// Transactions that each change their own database and then another, in
// every order, from three sessions at once: a transaction is refused only as
// the victim of a real deadlock, and every committed one is whole. Before,
// most ended in 1205 because a commit outdated what a waiter had read.
TEST(CrossDatabase, CrossingTransactionsFailOnlyAsDeadlockVictims) {
    TwoDatabases d(20000);
    ASSERT_EQ(FirstError(Batch(*d.Sa, "create database north\nuse north\n"
                                      "create table t (k int not null, v int not null)\n"
                                      "insert t values (1, 1)\nexec sp_adduser clerk\nuse master")),
              0);
    const char* Dbs[] = {"east", "west", "north"};
    constexpr int Rounds = 25;
    std::atomic<int> committed{0}, victims{0};
    std::vector<std::string> other[3];
    auto run = [&](int i) {
        auto s = d.Ts.Login("clerk", "secret1");
        Batch(*s, std::string("use ") + Dbs[i]);
        std::mt19937 rng(static_cast<unsigned>(i + 1));
        for (int r = 0; r < Rounds; ++r) {
            const char* next = Dbs[(i + 1 + rng() % 2) % 3];
            const std::string out =
                Batch(*s, std::string("begin tran\nupdate t set v = v + 1\nupdate ") + next + "..t set v = v + 1");
            if (FirstError(out) == 0) {
                const std::string end = Batch(*s, "commit tran");
                if (end == "done\n") ++committed;
                else other[i].push_back(end);
            } else if (out.find("chosen as deadlock victim") != std::string::npos && s->TranCount() == 0) {
                ++victims;
            } else {
                other[i].push_back(out);
                Batch(*s, "if @@trancount > 0 rollback tran");
            }
        }
    };
    std::thread a(run, 0), b(run, 1), c(run, 2);
    a.join();
    b.join();
    c.join();
    for (const auto& o : other) EXPECT_TRUE(o.empty()) << o.front();
    EXPECT_EQ(committed + victims, 3 * Rounds);
    EXPECT_GT(committed.load(), 0);
    // each committed transaction added 1 twice; nothing of a victim's stayed
    EXPECT_EQ(Batch(*d.Sa, "select (select v from east..t) + (select v from west..t) + (select v from north..t) - 3"),
              "fmt :int\nrow " + std::to_string(2 * committed) + "\ndone 1\n");
}
