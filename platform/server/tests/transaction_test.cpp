// Transactions of two connections that want the same data: a transaction
// holds the write lock of its database from BEGIN TRAN, so a writer that came
// later waits for it; a wait that runs out says so, and a conflict that no
// wait could settle says what happened instead.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

struct TwoConnections {
    explicit TwoConnections(int32_t LockTimeout) {
        Ts.Srv->SetLockTimeout(LockTimeout);
        A = Ts.Login();
        B = Ts.Login();
        Batch(*A, "create database shop\nuse shop\ncreate table t (k int not null, v int not null)\ninsert t values (1, 1)");
        Batch(*B, "use shop");
    }
    TempServer Ts;
    std::unique_ptr<Session> A, B;
};

} // namespace

// Before, A's update failed at once with 12205 "...wait period=5 seconds",
// having waited for nothing: B had written between A's read and A's write.
TEST(Transaction, AWriterWaitsForATransactionThatReadFirst) {
    TwoConnections c(10000);
    EXPECT_EQ(Batch(*c.A, "begin tran\nselect v from t where k = 1"), "done\nfmt v:int\nrow 1\ndone 1\n");
    // B's update waits for A's transaction, on a thread of its own
    auto b = std::async(std::launch::async, [&] { return Batch(*c.B, "update t set v = v + 1 where k = 1"); });
    EXPECT_EQ(b.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(Batch(*c.A, "update t set v = v + 10 where k = 1\ncommit tran"), "done 1\ndone\n");
    EXPECT_EQ(b.get(), "done 1\n");
    EXPECT_EQ(Batch(*c.A, "select v from t"), "fmt v:int\nrow 12\ndone 1\n");
}

TEST(Transaction, TwoTransactionsThatReadThenWriteRunOneAfterTheOther) {
    TwoConnections c(10000);
    Batch(*c.A, "begin tran\nselect v from t");
    auto b = std::async(std::launch::async, [&] {
        return Batch(*c.B, "begin tran\nselect v from t\nupdate t set v = v * 2\ncommit tran");
    });
    EXPECT_EQ(Batch(*c.A, "update t set v = v + 10\ncommit tran"), "done 1\ndone\n");
    EXPECT_EQ(b.get(), "done\nfmt v:int\nrow 11\ndone 1\ndone 1\ndone\n");
    EXPECT_EQ(Batch(*c.A, "select v from t"), "fmt v:int\nrow 22\ndone 1\n");
}

TEST(Transaction, AWaitThatRunsOutEndsTheTransactionWith12205) {
    TwoConnections c(300);
    Batch(*c.A, "begin tran\nupdate t set v = 5");
    const auto start = std::chrono::steady_clock::now();
    std::string out = Batch(*c.B, "begin tran\nupdate t set v = 6\ncommit tran\nselect 'after'");
    // it waited the lock period, as the message says, and the batch ended
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(out.substr(0, 10), "msg 12205/") << out;
    EXPECT_NE(out.find("wait period"), std::string::npos) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
    EXPECT_EQ(c.B->TranCount(), 0);
    // It left the line of waiters: it holds up no one who comes later.
    EXPECT_EQ(c.Ts.Srv->LockWaiters(), 0u);
    Batch(*c.A, "commit tran");
    EXPECT_EQ(Batch(*c.B, "select v from t"), "fmt v:int\nrow 5\ndone 1\n");
}

// A transaction holds the lock of the database it began in; one that reads
// another database and then writes it after a change there cannot be saved by
// waiting: it is rolled back with a message that says why.
TEST(Transaction, AConflictInAnotherDatabaseRollsBackAndSaysWhy) {
    TwoConnections c(10000);
    Batch(*c.A, "use master\ncreate table mine (a int null)");
    EXPECT_EQ(Batch(*c.A, "begin tran\ninsert mine values (1)\nselect v from shop..t"),
              "done\ndone 1\nfmt v:int\nrow 1\ndone 1\n");
    EXPECT_EQ(Batch(*c.B, "update t set v = 2"), "done 1\n");
    std::string out = Batch(*c.A, "update shop..t set v = v + 10\nselect 'next'");
    EXPECT_EQ(out.substr(0, 9), "msg 1205/") << out;
    EXPECT_NE(out.find("another connection changed after this transaction had read it"), std::string::npos) << out;
    EXPECT_NE(out.find("rolled back"), std::string::npos) << out;
    EXPECT_EQ(out.find("wait period"), std::string::npos) << out;
    EXPECT_EQ(out.find("row next"), std::string::npos) << out;
    EXPECT_EQ(c.A->TranCount(), 0);
    // nothing of it stayed, and the connection goes on
    EXPECT_EQ(Batch(*c.A, "select count(*) from mine\nselect v from shop..t"),
              "fmt :int\nrow 0\ndone 1\nfmt v:int\nrow 2\ndone 1\n");
}

// Writers that find the lock taken get it in the order they came. Before, each
// retry of each waiter was a race for the lock as it came free, and under load
// one writer could lose that race for its whole lock wait while others came
// after it and went: its insert failed with 12205.
TEST(Transaction, WritersWaitingForTheLockGetItInTheOrderTheyCame) {
    TwoConnections c(60000);
    Batch(*c.A, "create table seen (n numeric(10,0) identity, who int not null)");
    Batch(*c.A, "begin tran\ninsert seen (who) values (0)");
    constexpr int Writers = 6;
    std::vector<std::unique_ptr<Session>> W;
    std::vector<std::future<std::string>> Done;
    for (int I = 1; I <= Writers; ++I) {
        W.push_back(c.Ts.Login());
        Batch(*W.back(), "use shop");
        Done.push_back(std::async(std::launch::async, [&S = *W.back(), I] {
            return Batch(S, "insert seen (who) values (" + std::to_string(I) + ")");
        }));
        // The next writer comes once this one waits (a bound against a hang).
        const auto Give = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (c.Ts.Srv->LockWaiters() < static_cast<size_t>(I) && std::chrono::steady_clock::now() < Give)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(c.Ts.Srv->LockWaiters(), static_cast<size_t>(I));
    }
    EXPECT_EQ(Batch(*c.A, "commit tran"), "done\n");
    for (auto& D : Done) EXPECT_EQ(D.get(), "done 1\n");
    EXPECT_EQ(c.Ts.Srv->LockWaiters(), 0u);
    EXPECT_EQ(Batch(*c.A, "select who from seen order by n"),
              "fmt who:int\nrow 0\nrow 1\nrow 2\nrow 3\nrow 4\nrow 5\nrow 6\ndone 7\n");
}
