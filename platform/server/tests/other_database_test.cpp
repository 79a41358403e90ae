// Other databases seen from a session: a procedure of another database runs
// in that database, with the login's user there, and the caller's database
// comes back however the procedure ends; what a login loses reaches it inside
// such procedures too, and in every kind of statement of the database it is
// in; three transactions waiting for each other's databases are a deadlock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;
using namespace std::chrono_literals;

namespace {

// The databases shop (a table t of one row, the procedures here, chg and
// spin, the login clerk its user shopclerk) and depot (a table t of no rows,
// clerk its user, and the procedures that call shop's).
class OtherDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(Ts.Srv->AddLogin("clerk", "secret1", "", err)) << err;
        Sa = Ts.Login();
        ASSERT_EQ(FirstError(Batch(*Sa, "create database shop\ncreate database depot\nuse shop\n"
                                        "create table t (id int not null, name varchar(10) null)\n"
                                        "insert t values (1, 'one')\nexec sp_adduser clerk, shopclerk\n"
                                        "use depot\ncreate table t (id int not null, name varchar(10) null)\n"
                                        "exec sp_adduser clerk\nuse shop")),
                  0);
        for (const char* sql : {
                 "create proc here as select db_name(), user_name(), count(*) from t",
                 "create proc chg @n varchar(10), @old varchar(10) output as\n"
                 "select @old = name from t\nupdate t set name = @n\nreturn 3",
                 "create proc spin as\nwhile 1 = 1 select @@spid",
                 "create proc broken as\nselect nothing from missing",
             })
            ASSERT_EQ(FirstError(Batch(*Sa, sql)), 0) << sql;
        ASSERT_EQ(FirstError(Batch(*Sa, "use depot")), 0);
        ASSERT_EQ(FirstError(Batch(*Sa, "create proc viaShop as\nexec shop..here\nselect db_name(), count(*) from t")),
                  0);
        ASSERT_EQ(FirstError(Batch(*Sa, "use master")), 0);
    }
    std::unique_ptr<Session> Clerk() {
        auto s = Ts.Login("clerk", "secret1");
        EXPECT_TRUE(s);
        return s;
    }

    TempServer Ts;
    std::unique_ptr<Session> Sa;
};

const std::string kHereInShop = "fmt :varchar(30),:varchar(30),:int\nrow shop|shopclerk|1\ndone 1\n";

} // namespace

// Before, the caller's database was given back as soon as the call was made:
// the procedure's statements ran in the caller's database, on its tables; and
// a system procedure ran in the caller's database whatever it was named with.
TEST_F(OtherDatabase, AProcedureRunsInItsOwnDatabase) {
    struct Case {
        const char* Sql;
        std::string Trace;
    };
    const Case cases[] = {
        {"exec shop..here", kHereInShop + "status 0\ndone\n"},
        {"exec shop.dbo.here\nselect db_name(), user_name()",
         kHereInShop + "status 0\ndone\nfmt :varchar(30),:varchar(30)\nrow depot|clerk\ndone 1\n"},
        {"declare @old varchar(10), @s int\nexec @s = shop..chg 'two', @old output\nselect @s, @old, db_name()",
         "done\ndone 1\nstatus 3\npfmt @old:varchar(10)\nparams one\ndone 1\n"
         "fmt :int,:varchar(10),:varchar(30)\nrow 3|one|depot\ndone 1\n"},
        {"exec shop..sp_helpuser\nselect db_name()",
         "fmt Users_name:varchar(255),ID_in_db:int,Group_name:varchar(255),Login_name:varchar(30),"
         "Default_db:varchar(30)\nrow dbo|1|public|sa|master\nrow shopclerk|2|public|clerk|master\ndone 2\n"
         "status 0\ndone\nfmt :varchar(30)\nrow depot\ndone 1\n"},
        {"exec viaShop", kHereInShop + "status 0\ndone\nfmt :varchar(30),:int\nrow depot|0\ndone 1\nstatus 0\ndone\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        auto clerk = Clerk();
        ASSERT_EQ(FirstError(Batch(*clerk, "use depot")), 0);
        EXPECT_EQ(Batch(*clerk, c.Sql), c.Trace);
    }
}

TEST_F(OtherDatabase, TheCallersDatabaseComesBackHoweverTheProcedureEnds) {
    const char* const failing[] = {
        "exec shop..broken",   // a statement that cannot be compiled ends the batch
        "exec shop..chg",      // a parameter missing: the call itself fails
        "exec shop..nothere",
    };
    auto clerk = Clerk();
    ASSERT_EQ(FirstError(Batch(*clerk, "use depot")), 0);
    for (const char* sql : failing) {
        SCOPED_TRACE(sql);
        EXPECT_NE(FirstError(Batch(*clerk, sql)), 0);
        EXPECT_EQ(Batch(*clerk, "select db_name(), user_name(), count(*) from t"),
                  "fmt :varchar(30),:varchar(30),:int\nrow depot|clerk|0\ndone 1\n");
    }

    // stopped by an attention while it runs in shop, where it is seen to be
    clerk->ExecuteLanguage("exec shop..spin");
    ASSERT_EQ(clerk->Next(), Token::RowFormat);
    std::string out = Batch(*Sa, "use shop\nexec sp_dropuser shopclerk\nuse master");
    EXPECT_EQ(FirstError(out), 15435) << out;
    clerk->Interrupt();
    while (clerk->Next() != Token::None) {
    }
    EXPECT_EQ(Batch(*clerk, "select db_name(), user_name(), count(*) from t"),
              "fmt :varchar(30),:varchar(30),:int\nrow depot|clerk|0\ndone 1\n");
    // back in depot, the user can go (a system procedure runs in the database it is named with),
    // and shop's procedures are closed to the login
    ASSERT_EQ(Batch(*Sa, "exec shop..sp_dropuser shopclerk\nselect db_name()"),
              "msg 0/10 User has been dropped from current database.\nstatus 0\ndone\n"
              "fmt :varchar(30)\nrow master\ndone 1\n");
    for (const char* sql : {"exec shop..here", "exec viaShop", "exec shop..chg 'x', null"}) {
        SCOPED_TRACE(sql);
        out = Batch(*clerk, sql);
        EXPECT_EQ(FirstError(out), 10351) << out;
        EXPECT_EQ(Batch(*clerk, "select db_name()"), "fmt :varchar(30)\nrow depot\ndone 1\n");
    }
    EXPECT_EQ(Batch(*Sa, "select name from shop..t"), "fmt name:varchar(10)\nrow one\ndone 1\n");
}

// Three transactions, each holding one database and reaching for the next
// one's: the circle is found when the third wait closes it; that one gets
// 1205 and is rolled back, and the others go on in turn: exactly one victim.
// Before, the first had read the catalog of the database it waited for, the
// second's commit outdated that, and the first got 1205 as well.
TEST(ThreeDatabases, ADeadlockOfThreeIsFoundWhenItCloses) {
    TempServer ts;
    ts.Srv->SetLockTimeout(20000);   // an unnoticed deadlock would end in 12205 after it
    auto sa = ts.Login();
    const char* const dbs[] = {"east", "west", "north"};
    for (const char* db : dbs)
        ASSERT_EQ(FirstError(Batch(*sa, std::string("create database ") + db + "\nuse " + db +
                                            "\ncreate table t (v int not null)\ninsert t values (0)\nuse master")),
                  0);
    std::unique_ptr<Session> s[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = ts.Login();
        // a transaction takes its current database's lock as it begins
        ASSERT_EQ(FirstError(Batch(*s[k], std::string("use ") + dbs[k])), 0);
        ASSERT_EQ(Batch(*s[k], "begin tran\nupdate t set v = v + 1"), "done\ndone 1\n");
    }
    auto reach = [&](int k) { return std::string("update ") + dbs[(k + 1) % 3] + "..t set v = v + 10"; };
    auto waitFor = [&](size_t n) {
        const auto give = std::chrono::steady_clock::now() + 15s;
        while (ts.Srv->LockWaiters() < n && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(1ms);
        return ts.Srv->LockWaiters();
    };
    auto first = std::async(std::launch::async, [&] { return Batch(*s[0], reach(0)); });
    ASSERT_EQ(waitFor(1), 1u);
    auto second = std::async(std::launch::async, [&] { return Batch(*s[1], reach(1)); });
    ASSERT_EQ(waitFor(2), 2u);
    const std::string victim = Batch(*s[2], reach(2) + "\nselect 'after'");
    EXPECT_EQ(victim.substr(0, 10), "msg 1205/1") << victim;
    EXPECT_EQ(victim.find("after"), std::string::npos) << victim;
    EXPECT_EQ(s[2]->TranCount(), 0);
    // north is free: the second goes on and commits
    EXPECT_EQ(second.get(), "done 1\n");
    EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(Batch(*s[1], "commit tran"), "done\n");
    // west is free: the first goes on and commits
    EXPECT_EQ(first.get(), "done 1\n");
    EXPECT_EQ(s[0]->TranCount(), 1);
    EXPECT_EQ(Batch(*s[0], "commit tran"), "done\n");
    EXPECT_EQ(ts.Srv->LockWaiters(), 0u);
    // nothing of the victim's
    EXPECT_EQ(Batch(*sa, "select (select v from east..t), (select v from west..t), (select v from north..t)"),
              "fmt :int,:int,:int\nrow 1|11|10\ndone 1\n");
    // each session goes on
    for (auto& x : s) EXPECT_EQ(Batch(*x, "update t set v = v + 100"), "done 1\n");
}

// A session that relies on guest in the database it is in, guest taken away:
// each kind of statement that reaches the database is refused at once,
// whatever way it takes there (DDL, TRUNCATE, SELECT INTO, a procedure of the
// database, a system procedure, a cursor declared before).
TEST(GuestTakenAway, EachKindOfStatementInTheDatabaseIsRefused) {
    TempServer ts;
    std::string err;
    ASSERT_TRUE(ts.Srv->AddLogin("visitor", "secret1", "", err)) << err;
    auto sa = ts.Login();
    ASSERT_EQ(FirstError(Batch(*sa, "create database shop\nuse shop\ncreate table t (id int not null)\n"
                                    "insert t values (1)\nexec sp_adduser guest")),
              0);
    ASSERT_EQ(FirstError(Batch(*sa, "create proc here as select count(*) from t")), 0);
    auto visitor = ts.Login("visitor", "secret1");
    ASSERT_EQ(FirstError(Batch(*visitor, "use shop\nexec here")), 0);
    visitor->CursorDeclare("c", "select id from t", false);
    ASSERT_EQ(Trace(*visitor), "done\n");
    ASSERT_EQ(FirstError(Batch(*sa, "exec sp_dropuser guest\nuse master")), 0);
    for (const char* sql : {
             "select name from sysobjects where name = 't'",
             "select count(*) from dbo.t holdlock",
             "exec here",
             "exec sp_helpuser",
             "create table x (a int null)",
             "truncate table t",
             "select * into #x from t",
         }) {
        SCOPED_TRACE(sql);
        const std::string out = Batch(*visitor, sql);
        EXPECT_EQ(FirstError(out), 10351) << out;
    }
    visitor->CursorOpen("c");
    EXPECT_EQ(FirstError(Trace(*visitor)), 10351);
    EXPECT_EQ(Batch(*sa, "select count(*) from shop..t"), "fmt :int\nrow 1\ndone 1\n");
}
