// Commands stopped while they run: an attention from another thread or from
// the client's Watch ends WAITFOR, loops, long statements and lock waits
// within moments; the transaction rule after it; the session works on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;
using namespace std::chrono_literals;

namespace {

// Far below the length of any statement stopped here (a minute or more),
// and generous for a loaded machine.
constexpr auto Promptly = 2s;

// A table of 1024 rows: three of it joined make a statement of minutes; and
// a procedure that loops for ever and returns nothing.
void MakeLongWork(Session& S) {
    Batch(S, "create table big (n int not null)");
    Batch(S, "insert big values (1)\n"
             "declare @i int select @i = 0\n"
             "while @i < 10 begin insert big select n + 1 from big select @i = @i + 1 end");
    Batch(S, "create proc spin as\ndeclare @i int\nselect @i = 0\nwhile 1 = 1 select @i = @i + 1\n");
}

struct Stopped {
    std::string Trace;
    std::chrono::steady_clock::duration AfterAttention;   // from the attention to the end of the stream
};

// Runs Sql and interrupts it from another thread once it has run for a moment.
Stopped RunAndInterrupt(Session& S, const std::string& Sql) {
    S.ExecuteLanguage(Sql);
    std::chrono::steady_clock::time_point sent;
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        sent = std::chrono::steady_clock::now();
        S.Interrupt();
    });
    Stopped r;
    r.Trace = Trace(S, true);
    stopper.join();
    r.AfterAttention = std::chrono::steady_clock::now() - sent;
    return r;
}

struct LongCommand {
    const char* sql;
    const char* trace;   // what comes before the attention ends it
};
const LongCommand kLongCommands[] = {
    {"waitfor delay '00:01:00'\nselect 1", "done attn\n"},
    {"exec spin", "done attn\n"},
    {"select count(*) from big a, big b, big c", "fmt :int\ndone attn\n"},
};

TEST(Interrupt, AnAttentionFromAnotherThreadEndsEachKindOfLongCommand) {
    TempServer ts;
    auto s = ts.Login();
    MakeLongWork(*s);
    for (const LongCommand& c : kLongCommands) {
        SCOPED_TRACE(c.sql);
        const Stopped r = RunAndInterrupt(*s, c.sql);
        EXPECT_EQ(r.Trace, c.trace);
        EXPECT_LT(r.AfterAttention, Promptly);
        EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
    }
}

TEST(Interrupt, TheWatchRunsWhileACommandRunsAndMayStopIt) {
    TempServer ts;
    auto s = ts.Login();
    MakeLongWork(*s);
    for (const LongCommand& c : kLongCommands) {
        SCOPED_TRACE(c.sql);
        // On the session's own thread, as a client's time-out does.
        const auto start = std::chrono::steady_clock::now();
        int looks = 0;
        s->SetWatch([&] {
            ++looks;
            if (std::chrono::steady_clock::now() - start > 200ms) s->Interrupt();
        });
        s->ExecuteLanguage(c.sql);
        EXPECT_EQ(Trace(*s, true), c.trace);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms + Promptly);
        EXPECT_GT(looks, 1);
        s->SetWatch(nullptr);
        EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
    }
}

// Before, the attention also set the storage's own interrupt, which stays
// set while a statement is active: with a cursor open, every later
// statement of the session failed.
TEST(Interrupt, AnAttentionStopsOnlyTheCommandItMeets) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (n int not null)\ninsert t values (1)\ninsert t values (2)");
    s->CursorDeclare("c", "select n from t order by n", false);
    Trace(*s);
    s->CursorOpen("c");
    Trace(*s);
    s->CursorFetch("c");
    EXPECT_EQ(Trace(*s), "row 1\ndone 1\n");
    EXPECT_EQ(RunAndInterrupt(*s, "waitfor delay '00:01:00'").Trace, "done attn\n");
    EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 2\ndone 1\n");
    s->CursorFetch("c");
    EXPECT_EQ(Trace(*s), "row 2\ndone 1\n");
}

// Before, a statement waiting for another session's lock waited the whole
// lock period, whatever the attention.
TEST(Interrupt, AnAttentionEndsALockWait) {
    TempServer ts;
    ts.Srv->SetLockTimeout(60000);
    auto holder = ts.Login();
    auto waiter = ts.Login();
    Batch(*holder, "create table t (n int not null)");
    Batch(*holder, "begin tran\ninsert t values (1)");
    const Stopped r = RunAndInterrupt(*waiter, "insert t values (2)");
    EXPECT_EQ(r.Trace, "done attn\n");
    EXPECT_LT(r.AfterAttention, Promptly);
    Batch(*holder, "commit tran");
    EXPECT_EQ(Batch(*waiter, "select n from t"), "fmt n:int\nrow 1\ndone 1\n");
}

// The transaction rule: the statement stopped is undone and an open
// transaction stays open with what it did before; but when the statement
// stopped was a change, the storage rolls the whole transaction back, and
// the session says so (before, it went on counting a transaction that was
// gone).
TEST(Interrupt, TransactionsAfterAnAttention) {
    struct Case {
        const char* statement;
        const char* trace;
        int32_t trancount;
        const char* rows;
    };
    const Case cases[] = {
        {"waitfor delay '00:01:00'", "done attn\n", 1, "row 1\n"},
        {"select count(*) from big a, big b, big c", "fmt :int\ndone attn\n", 1, "row 1\n"},
        {"insert t select count(*) from big a, big b, big c", "msg 3618/10 Transaction has been aborted.\ndone attn\n",
         0, "row 0\n"},
    };
    TempServer ts;
    auto s = ts.Login();
    MakeLongWork(*s);
    Batch(*s, "create table t (n int not null)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        Batch(*s, "begin tran\ninsert t values (1)");
        EXPECT_EQ(RunAndInterrupt(*s, c.statement).Trace, c.trace);
        EXPECT_EQ(s->TranCount(), c.trancount);
        EXPECT_EQ(Batch(*s, "select count(*) from t"), std::string("fmt :int\n") + c.rows + "done 1\n");
        Batch(*s, "if @@trancount > 0 rollback tran");
        EXPECT_EQ(s->TranCount(), 0);
        EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 0\ndone 1\n");
    }
}

} // namespace

namespace {

// A value of 1 MB, and beside it a text of 200,000 characters that it almost
// holds: matching or looking for the one in the other takes minutes.
void MakeLongValues(Session& S) {
    Batch(S, "create table w (v text null, near text null)");
    Params p(2);
    p[0].Name = "@v";
    p[0].Val.SetBytes(DataType::Text, std::string(1 << 20, 'a'));
    p[1].Name = "@near";
    p[1].Val.SetBytes(DataType::Text, std::string(200000, 'a') + "b");
    for (Param& x : p) {
        x.Format.Type = DataType::Text;
        x.Format.MaxLength = static_cast<int32_t>(x.Val.Bytes.size());
    }
    S.ExecuteLanguage("insert w values (@v, @near)", p);
    ASSERT_EQ(Trace(S), "done 1\n");
}

// Each runs inside one call of a function, between two of the storage's own looks.
const LongCommand kGrowingFunctions[] = {
    {"select count(*) from w where v like '%' + near", "fmt :int\ndone attn\n"},
    {"select count(*) from w where v like '%' + near escape '!'", "fmt :int\ndone attn\n"},
    {"select patindex('%' + near + '%', v) from w", "fmt :int\ndone attn\n"},
    {"select charindex(near, v) from w", "fmt :int\ndone attn\n"},
    {"select datalength(str_replace(v, near, 'x')) from w", "fmt :int\ndone attn\n"},
    {"select datalength(replace(v, near, 'x')) from w", "fmt :int\ndone attn\n"},
    {"declare @n int\nselect @n = charindex(near, v) from w", "done attn\n"},
    {"if exists (select 1 from w where v like '%' + near) print 'x'", "done attn\n"},
    {"update w set near = str_replace(v, near, 'x')", "done attn\n"},
};

} // namespace

// Before, these ran to their end (minutes) past an attention or a time-out:
// the stop was looked at only between the steps of a statement.
TEST(Interrupt, FunctionsWhoseWorkGrowsWithTheirArgumentsStop) {
    TempServer ts;
    auto s = ts.Login();
    MakeLongValues(*s);
    for (const LongCommand& c : kGrowingFunctions) {
        SCOPED_TRACE(c.sql);
        // an attention from another thread
        const Stopped r = RunAndInterrupt(*s, c.sql);
        EXPECT_EQ(r.Trace, c.trace);
        EXPECT_LT(r.AfterAttention, Promptly);
        // the client's time-out, on the session's own thread
        const auto start = std::chrono::steady_clock::now();
        s->SetWatch([&] {
            if (std::chrono::steady_clock::now() - start > 200ms) s->Interrupt();
        });
        s->ExecuteLanguage(c.sql);
        EXPECT_EQ(Trace(*s, true), c.trace);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms + Promptly);
        s->SetWatch(nullptr);
        EXPECT_EQ(Batch(*s, "select datalength(v), datalength(near) from w"), "fmt :int,:int\nrow 1048576|200001\ndone 1\n");
    }
}

// What the functions give when they run to their end, on short values and on the long ones.
TEST(Interrupt, GrowingFunctionsGiveTheirResults) {
    struct Case {
        const char* sql;
        const char* trace;
    };
    const Case cases[] = {
        {"select charindex('l', 'hello'), charindex('lo', 'hello'), charindex('x', 'hello'), charindex('', 'hello')",
         "fmt :int,:int,:int,:int\nrow 3|4|0|1\ndone 1\n"},
        {"select charindex(null, 'hello'), charindex('a', null)", "fmt :int,:int\nrow NULL|NULL\ndone 1\n"},
        {"select str_replace('abcabc', 'bc', 'x'), replace('aaaa', 'aa', 'b'), str_replace('abc', '', 'x')",
         "fmt :varchar(255),:varchar(255),:varchar(255)\nrow axax|bb|abc\ndone 1\n"},
        {"select str_replace('abc', 'b', null), str_replace(null, 'b', 'x')",
         "fmt :varchar(255),:varchar(255)\nrow NULL|NULL\ndone 1\n"},
        {"select replicate('ab', 3), datalength(replicate('abc', 10000))", "fmt :varchar(255),:int\nrow ababab|16386\ndone 1\n"},
        {"select charindex(right(near, 10), v), charindex('b', near), patindex('%b', near) from w",
         "fmt :int,:int,:int\nrow 0|200001|200001\ndone 1\n"},
        {"select count(*) from w where near like '%ab'", "fmt :int\nrow 1\ndone 1\n"},
        {"select datalength(str_replace(v, 'aa', 'b')) from w", "fmt :int\nrow 524288\ndone 1\n"},
    };
    TempServer ts;
    auto s = ts.Login();
    MakeLongValues(*s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Batch(*s, c.sql), c.trace);
    }
}
