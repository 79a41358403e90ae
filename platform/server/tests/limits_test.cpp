// Statements at and past the server's limits: nesting depth, transactions
// that an error aborts, and a full disk.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// Concatenates S N times, so Rep("(", 3) is "(((" and an N of zero or less gives the empty string.
std::string Rep(const std::string& S, int N) {
    std::string r;
    for (int i = 0; i < N; ++i) r += S;
    return r;
}

// The whole trace of a batch nested too deeply: message 191 at severity 15, then a done with no
// row count, so no part of the statement ran.
const char* const kTooDeep =
    "msg 191/15 Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller "
    "queries.\ndone\n";

} // namespace

// Each kind of nesting runs at its own limit and fails at one level more. Subqueries and CASE stop
// at 15 levels, the others at 31.
TEST(Limits, NestingAtTheLimitRunsAndOnePastGets191) {
    TempServer ts;
    auto s = ts.Login();
    struct Case {
        const char* What;
        int Limit;   // the deepest nesting that runs
        std::function<std::string(int)> Sql;
        const char* Result;
    };
    const Case cases[] = {
        {"parentheses", 31, [](int n) { return "select " + Rep("(", n) + "1" + Rep(")", n); }, "row 1\n"},
        {"function calls", 31, [](int n) { return "select " + Rep("abs(", n) + "1" + Rep(")", n); }, "row 1\n"},
        {"conversions", 31, [](int n) { return "select " + Rep("convert(int, ", n) + "1" + Rep(")", n); }, "row 1\n"},
        {"subqueries", 15, [](int n) { return "select " + Rep("(select ", n) + "1" + Rep(")", n); }, "row 1\n"},
        {"CASE", 15, [](int n) { return "select " + Rep("case when 1 = 1 then ", n) + "1" + Rep(" end", n); }, "row 1\n"},
        {"unary minus", 31, [](int n) { return "select " + Rep("- ", n) + "1"; }, "row -1\n"},
        {"NOT", 31, [](int n) { return "select 1 where " + Rep("not ", n) + "1 = 2"; }, "row 1\n"},
        {"IF", 31, [](int n) { return Rep("if 1 = 1 ", n) + "select 1"; }, "row 1\n"},
        {"BEGIN ... END", 31, [](int n) { return Rep("begin ", n) + "select 1" + Rep(" end", n); }, "row 1\n"},
    };
    // The Result values follow from odd counts. For example, 31 unary minus signs on 1 give -1,
    // and 31 NOTs on the false "1 = 2" make it true, so one row comes back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Only the row is looked for, because the fmt line differs from one construct to another.
        std::string out = Batch(*s, c.Sql(c.Limit));
        EXPECT_NE(out.find(c.Result), std::string::npos) << out;
        // One level past the limit must give exactly the 191 trace and nothing more.
        EXPECT_EQ(Batch(*s, c.Sql(c.Limit + 1)), kTooDeep);
    }
    // far past it: an answer, not a stack run out
    const std::string hostile[] = {
        "select " + Rep("(", 500) + "1" + Rep(")", 500),
        "select " + Rep("abs(", 10000) + "1" + Rep(")", 10000),
        "select " + Rep("(select ", 3000) + "1" + Rep(")", 3000),
        Rep("if 1 = 1 ", 10000) + "select 1",
        Rep("while 1 = 0 ", 10000) + "select 1",
        Rep("begin ", 10000) + "select 1" + Rep(" end", 10000),
        "select 1 where " + Rep("not ", 10000) + "1 = 2",
        "select " + Rep("- ", 10000) + "1",
    };
    // Thousands of levels must still get the 191 answer rather than run the server's stack out.
    // WHILE appears only in this list and is checked only here.
    for (const auto& sql : hostile) {
        SCOPED_TRACE(sql.substr(0, 30));
        EXPECT_EQ(Batch(*s, sql), kTooDeep);
    }
    // The session must still run statements after all these refusals.
    EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
}

TEST(Limits, ALockTimeOutInATransactionEndsTheBatchAndLeavesNoRowOfIt) {
    TempServer ts;
    // A short lock period keeps b's wait on a's uncommitted insert to a fraction of a second.
    ts.Srv->SetLockTimeout(200);
    auto a = ts.Login();
    auto b = ts.Login();
    Batch(*a, "create table t (v int)\ninsert t values (1)");
    // #u is b's own temporary table. Its row count afterwards shows whether the insert made before
    // the lock wait survived.
    Batch(*b, "create table #u (v int)");
    Batch(*a, "begin tran\ninsert t values (2)");
    // b's second statement waits in vain for a's lock: the transaction is
    // rolled back, and the statements after it never run (before, the third
    // ran on in autocommit and committed)
    std::string out = Batch(*b, "begin tran\ninsert #u values (1)\ninsert t values (3)\ninsert #u values (2)\n"
                                "commit tran\nselect 'after'");
    // Message 12205 at severity 17 is the timed-out lock wait. The absence of "after" shows the
    // batch ended there.
    EXPECT_NE(out.find("msg 12205/17"), std::string::npos) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
    // No open transaction and an empty #u mean the whole transaction was rolled back, including
    // the first insert.
    EXPECT_EQ(b->TranCount(), 0);
    EXPECT_EQ(Batch(*b, "select count(*) from #u"), "fmt :int\nrow 0\ndone 1\n");
    Batch(*a, "commit tran");
    // Only a's rows 1 and 2 exist. b's value 3 never reached t.
    EXPECT_EQ(Batch(*a, "select v from t order by v"), "fmt v:int\nrow 1\nrow 2\ndone 2\n");
}

TEST(Limits, AFullDiskReports1105AndKeepsCommittedData) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create database full\nuse full\ncreate table t (v varchar(255))\ninsert t values ('committed')");
    // From here on the storage fails for lack of space, so some insert of the loop below finds no
    // room.
    ts.Srv->InjectDiskFull(2);
    const std::string fill = "declare @i int select @i = 0\n"
                             "while @i < 2000 begin insert t values (replicate('x', 255)) select @i = @i + 1 end";
    // in autocommit: the statement that finds no room fails, the ones before it stay
    std::string out = Batch(*s, fill);
    EXPECT_NE(out.find("msg 1105/17 Can't allocate space in database 'full'"), std::string::npos) << out;
    // The failure must report only the lack of space, with no failed rollback after it.
    EXPECT_EQ(out.find("cannot rollback"), std::string::npos) << out;
    std::string count = Batch(*s, "select count(*) from t where v = 'committed'");
    EXPECT_EQ(count, "fmt :int\nrow 1\ndone 1\n");
    // in a transaction: nothing of it stays, and the batch ends there
    ts.Srv->InjectDiskFull(-1);
    // This count is taken with the fault lifted, so the counting itself cannot fail. After the
    // failed transaction, t must hold exactly this count.
    const std::string before = Batch(*s, "select count(*) from t");
    ts.Srv->InjectDiskFull(2);
    // The same loop inside a transaction: its failure must undo every insert the loop made before
    // it.
    out = Batch(*s, "begin tran\n" + fill + "\ncommit tran\nselect 'after'");
    EXPECT_NE(out.find("msg 1105/17"), std::string::npos) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
    EXPECT_EQ(s->TranCount(), 0);
    EXPECT_EQ(Batch(*s, "select count(*) from t"), before);
    // room again: the database works on
    ts.Srv->InjectDiskFull(-1);
    EXPECT_EQ(Batch(*s, "insert t values ('later')\nselect count(*) from t where v = 'later'"),
              "done 1\nfmt :int\nrow 1\ndone 1\n");
}

TEST(Limits, WaitForWaitsAndAnAttentionEndsTheWait) {
    TempServer ts;
    auto s = ts.Login();
    auto start = std::chrono::steady_clock::now();
    // The first done belongs to the waitfor, and the select runs only after it.
    EXPECT_EQ(Batch(*s, "waitfor delay '00:00:00.300'\nselect 1"), "done\nfmt :int\nrow 1\ndone 1\n");
    // At least 300 ms must pass, which shows the delay was really waited out.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));   // did nothing before
    // The delay can come from a variable. The three dones are the declare, the assignment and the
    // waitfor.
    EXPECT_EQ(Batch(*s, "declare @d varchar(12) select @d = '00:00:00.05' waitfor delay @d"), "done\ndone 1\ndone\n");
    for (const char* bad : {"waitfor delay 'soon'", "waitfor delay '25:00:00'", "waitfor time '12:61:00'"}) {
        SCOPED_TRACE(bad);
        // A malformed time or one out of range draws message 148. Only the prefix is compared.
        EXPECT_EQ(Batch(*s, bad).substr(0, 8), "msg 148/");
    }
    // an hour's wait, stopped from another thread
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s->Interrupt();
    });
    s->ExecuteLanguage("waitfor delay '01:00:00'\nselect 1");
    std::string t = Trace(*s, true);
    stopper.join();
    EXPECT_EQ(t, "done attn\n");
    EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
}

// The family's names hold 30 characters, and so do the client's field names:
// a longer column name reached the data sets cut, and two alike in their first
// 30 made one field.
TEST(Limits, IdentifiersOver30CharactersGet103) {
    TempServer ts;
    auto s = ts.Login();
    // 30 characters is the greatest length allowed, 31 is one past it, and 10000 is far past it.
    const std::string ok(30, 'a'), tooLong(31, 'b'), huge(10000, 'c');
    EXPECT_EQ(Batch(*s, "create table " + ok + " (" + ok + " int null)\nselect count(*) from " + ok),
              "done\nfmt :int\nrow 0\ndone 1\n");
    // The message quotes only the first 30 characters of the name that is too long.
    const std::string msg = "msg 103/15 The identifier that starts with '" + std::string(30, 'b') +
                            "' is too long. Maximum length is 30.\ndone\n";
    EXPECT_EQ(Batch(*s, "create table " + tooLong + " (a int)"), msg);
    EXPECT_EQ(Batch(*s, "create table t (" + tooLong + " int)"), msg);
    EXPECT_EQ(Batch(*s, "select [" + tooLong + "] from " + ok), msg);
    EXPECT_EQ(Batch(*s, "select 1 as " + tooLong), msg);
    // The "@" counts toward the 30. "@" plus 30 letters is 31 characters, so the message quotes
    // "@" and 29 letters.
    EXPECT_EQ(Batch(*s, "declare @" + tooLong.substr(1) + " int"), "msg 103/15 The identifier that starts with '@" +
                                                                    std::string(29, 'b') +
                                                                    "' is too long. Maximum length is 30.\ndone\n");
    // "@" plus 29 letters makes exactly 30 characters and is accepted. A variable never assigned
    // reads NULL.
    EXPECT_EQ(Batch(*s, "declare @" + ok.substr(1) + " int\nselect @" + ok.substr(1)), "done\nfmt :int\nrow NULL\ndone 1\n");
    EXPECT_EQ(Batch(*s, "select " + huge).substr(0, 8), "msg 103/");
}

TEST(Limits, ADamagedDatabaseIsNamedAsSuch) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create database broken");
    // The first session is dropped before its database file is overwritten.
    s.reset();
    const std::filesystem::path file = std::filesystem::path(ts.Dir) / "broken.db";
    // SQLite's write-ahead log and shared-memory files are removed, so only the damaged main file
    // is opened.
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // 8192 bytes of 'x' replace the file's whole content.
        out << std::string(8192, 'x');
    }
    auto t = ts.Login();
    // SQLite's own "file is not a database" never reaches the user
    EXPECT_EQ(Batch(*t, "use broken"),
              "msg 605/17 Database 'broken' is damaged: its file is corrupt or is not a database file.\ndone\n");
    // After the failed use, the session is still in master.
    EXPECT_EQ(Batch(*t, "select db_name()"), "fmt :varchar(30)\nrow master\ndone 1\n");
}
