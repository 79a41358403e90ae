// Procedures (EXEC and RPC), COMPUTE rows, cursors and prepared statements.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// The procedure that most tests in this file call. Against the fixture's four items (ids 1 to 4),
// @limit 2 yields rows 3 and 4, sets @total to 2 and returns 0, while @limit 9 yields no rows,
// prints the label (default 'rows'), sets @total to 0 and returns 1.
const char* const kProc =
    "create procedure count_above @limit int, @total int output, @label varchar(10) = 'rows'\n"
    "as\n"
    "declare @n int\n"
    "select id from items where id > @limit order by id\n"
    "select @n = count(*) from items where id > @limit\n"
    "select @total = @n\n"
    "if @n = 0\n"
    "begin\n"
    "  print 'no %1!', @label\n"
    "  return 1\n"
    "end\n"
    "return 0\n";

// Builds a named int parameter whose format carries the same name, type Int and a length of 4
// bytes, so the server can match it to a procedure or cursor parameter by name.
Param In(const char* Name, int64_t V) {
    Param p;
    p.Name = Name;
    p.Val.SetInt(DataType::Int, V);
    p.Format.Name = Name;
    p.Format.Type = DataType::Int;
    p.Format.MaxLength = 4;
    return p;
}

// Starts from In, then makes the value NULL and sets Output, so the server sends the parameter's
// final value back after the status.
Param Out(const char* Name) {
    Param p = In(Name, 0);
    p.Val.SetNull(DataType::Int);
    p.Output = true;
    return p;
}

} // namespace

// Each test gets a new server, an sa session, items with ids 1 to 4 (groups a, a, b, b; prices
// 1.50, 2.25, 10, 0.25) and count_above. Only the procedure's creation is asserted.
class Procedures : public ::testing::Test {
protected:
    void SetUp() override {
        S = Ts.Login();
        Batch(*S, "create table items (id int, grp char(1), price money)\n"
                  "insert items values (1, 'a', 1.50)\ninsert items values (2, 'a', 2.25)\n"
                  "insert items values (3, 'b', 10)\ninsert items values (4, 'b', 0.25)");
        ASSERT_EQ(Batch(*S, kProc), "done\n");
    }
    TempServer Ts;
    std::unique_ptr<Session> S;
};

// With the third argument true, the trace also carries the done flags (more, inproc, proc). The
// second call omits it and shows none. Its named arguments may be given in any order, and @label
// replaces the default in the printed message.
TEST_F(Procedures, ExecGivesRowsStatusAndOutputParameters) {
    EXPECT_EQ(Batch(*S, "declare @t int\nexec count_above 2, @t output\nselect @t", true),
              "done more\nfmt id:int\nrow 3\nrow 4\ndone 2 more inproc\n"
              "status 0\npfmt @total:int\nparams 2\ndone more proc\n"
              "fmt :int\nrow 2\ndone 1\n");
    EXPECT_EQ(Batch(*S, "declare @t int, @s int\nexec @s = count_above @limit = 9, @total = @t output, @label = 'items'\n"
                        "select @s, @t"),
              "done\nfmt id:int\ndone 0\nmsg 0/10 no items\ndone\nstatus 1\npfmt @total:int\nparams 0\ndone\n"
              "fmt :int,:int\nrow 1|0\ndone 1\n");
}

// An RPC gets no leading done for the declare. With @limit 3, only row 4 comes back, then status
// 0, then @total 1.
TEST_F(Procedures, RpcGivesRowsThenStatusThenParameters) {
    S->ExecuteRpc("count_above", {In("@limit", 3), Out("@total")});
    EXPECT_EQ(Trace(*S, true),
              "fmt id:int\nrow 4\ndone 1 more inproc\nstatus 0\npfmt @total:int\nparams 1\ndone proc\n");
    // NULL parameters, defaults and a missing parameter
    Param nul = In("@limit", 0);
    // id > NULL matches no row, so the count is 0. The default label gives "no rows", and the
    // status is 1.
    nul.Val.SetNull(DataType::Int);
    S->ExecuteRpc("count_above", {nul, Out("@total")});
    EXPECT_EQ(Trace(*S), "fmt id:int\ndone 0\nmsg 0/10 no rows\ndone\nstatus 1\npfmt @total:int\nparams 0\ndone\n");
    // With no arguments, the call fails with 201 on @limit, the first parameter that has no
    // default. The body never runs, so no status is sent.
    S->ExecuteRpc("count_above", {});
    EXPECT_EQ(Trace(*S), "msg 201/16 Procedure count_above expects parameter @limit, which was not supplied.\ndone\n");
    // Only the start of the 2812 message is compared.
    S->ExecuteRpc("nosuch", {});
    EXPECT_EQ(Trace(*S).substr(0, 40), "msg 2812/16 Stored procedure 'nosuch' no");
}

// fact multiplies 2 through @n into a numeric(30,0). For 20 this is 20!, which is
// 2432902008176640000.
TEST_F(Procedures, BodiesLoopAndNest) {
    EXPECT_EQ(Batch(*S, "create proc fact @n int, @r numeric(30,0) output as\n"
                        "declare @i int\nselect @r = 1, @i = 2\n"
                        "while @i <= @n begin select @r = @r * @i select @i = @i + 1 end\n"),
              "done\n");
    EXPECT_EQ(Batch(*S, "create proc outer_p as\ndeclare @x numeric(30,0)\nexec fact 20, @x output\nselect @x\n"), "done\n");
    // The nested call's status 0 comes before outer_p's own select, and outer_p's status 0 ends
    // the batch.
    EXPECT_EQ(Batch(*S, "exec outer_p"),
              "status 0\ndone\nfmt :numeric(30,0)\nrow 2432902008176640000\ndone 1\nstatus 0\ndone\n");
    // The drop succeeds ("done"), so the exec that follows in the same batch finds no procedure
    // and fails with 2812.
    EXPECT_EQ(Batch(*S, "drop procedure outer_p\nexec outer_p").substr(0, 19), "done\nmsg 2812/16 St");
    // %1! is replaced by the first argument, and the severity is 16.
    EXPECT_EQ(Batch(*S, "raiserror 20001 'bad value %1!', 42"), "msg 20001/16 bad value 42\ndone\n");
}

// Each group's rows are followed by its compute row, and the format is sent again for the next
// group. Group a gives 1.50 + 2.25 = 3.75 with count 2, and group b gives 10 + 0.25 = 10.25. "done
// 4" counts only the regular rows.
TEST_F(Procedures, ComputeRowsFollowTheirGroups) {
    EXPECT_EQ(Batch(*S, "select grp, price from items order by grp compute sum(price), count(price) by grp"),
              "fmt grp:char(1),price:money\nrow a|1.5000\nrow a|2.2500\ncompute 3.7500|2\n"
              "fmt grp:char(1),price:money\nrow b|10.0000\nrow b|0.2500\ncompute 10.2500|2\ndone 4\n");
    // avg(id) over ids 1 to 4 is 2.5, which is shown as 2 for the int column.
    EXPECT_EQ(Batch(*S, "select id, price from items order by id compute max(price), avg(id)"),
              "fmt id:int,price:money\nrow 1|1.5000\nrow 2|2.2500\nrow 3|10.0000\nrow 4|0.2500\n"
              "compute 10.0000|2\ndone 4\n");
    // The compute metadata can be read once the first RowFormat token has arrived. ByList {1} is
    // grp, and ColumnIds {2} is price. Cancel discards the rest of the results.
    S->ExecuteLanguage("select grp, price from items order by grp compute sum(price) by grp");
    ASSERT_EQ(S->Next(), Token::RowFormat);
    ASSERT_EQ(S->Computes().size(), 1u);
    EXPECT_EQ(S->Computes()[0].ByList, (std::vector<int32_t>{1}));
    EXPECT_EQ(S->Computes()[0].ColumnIds, (std::vector<int32_t>{2}));
    EXPECT_EQ(S->Computes()[0].Ops[0], ComputeOp::Sum);
    S->Cancel();
}

// The cursor state is a bit set. Setting a row count adds CursorRowCount, and opening replaces
// CursorDeclared with CursorOpen.
TEST_F(Procedures, ReadOnlyCursorFetchesInBlocks) {
    S->CursorDeclare("c1", "select id from items order by id", false);
    EXPECT_EQ(Trace(*S), "done\n");
    EXPECT_EQ(S->CursorState("c1"), CursorDeclared | CursorReadOnly);
    S->CursorSetRows("c1", 3);
    EXPECT_EQ(S->CursorState("c1"), CursorDeclared | CursorReadOnly | CursorRowCount);
    S->CursorOpen("c1");
    EXPECT_EQ(Trace(*S), "fmt id:int\ndone\n");
    // Open is no longer declared as well.
    EXPECT_EQ(S->CursorState("c1"), CursorOpen | CursorReadOnly | CursorRowCount);
    S->CursorFetch("c1");
    // A row count of 3 makes each fetch return up to three rows. The next fetch returns the
    // remaining row 4, and the one after that returns "done 0".
    EXPECT_EQ(Trace(*S), "row 1\nrow 2\nrow 3\ndone 3\n");
    // a second cursor on the same connection, while the first is open
    S->CursorDeclare("c2", "select count(*) from items", false);
    Trace(*S);
    S->CursorOpen("c2");
    Trace(*S);
    S->CursorFetch("c2");
    EXPECT_EQ(Trace(*S), "row 4\ndone 1\n");
    S->CursorFetch("c1");
    EXPECT_EQ(Trace(*S), "row 4\ndone 1\n");
    S->CursorFetch("c1");
    EXPECT_EQ(Trace(*S), "done 0\n");
    S->CursorOpen("c1");
    EXPECT_EQ(Trace(*S), "msg 16833/16 The cursor 'c1' is already open.\ndone\n");
    // Closing with true leaves the state CursorNone, so a later fetch fails with 557. In
    // CursorParametersByName, closing with false keeps the cursor so it can be reopened.
    S->CursorClose("c1", true);
    EXPECT_EQ(Trace(*S), "done\n");
    EXPECT_EQ(S->CursorState("c1"), CursorNone);
    S->CursorFetch("c1");
    EXPECT_EQ(Trace(*S).substr(0, 12), "msg 557/16 T");
}

// Without a row count, each fetch returns one row. The first fetch is row 3, which gets updated.
// The second fetch moves to row 4, which is deleted.
TEST_F(Procedures, PositionedUpdateChangesExactlyOneRow) {
    S->CursorDeclare("u", "select id, price from items where grp = 'b' for update", true);
    Trace(*S);
    S->CursorOpen("u");
    Trace(*S);
    S->CursorFetch("u");
    EXPECT_EQ(Trace(*S), "row 3|10.0000\ndone 1\n");
    Param p;
    // Money values are scaled by 10000, so 999900 stores 99.99.
    p.Val.SetMoney(DataType::Money, 999900);
    S->CursorUpdate("u", "items", "update items set price = ?", {p});
    EXPECT_EQ(Trace(*S), "done 1\n");
    S->CursorFetch("u");
    Trace(*S);
    S->CursorDelete("u", "items");
    EXPECT_EQ(Trace(*S), "done 1\n");
    S->CursorClose("u", true);
    Trace(*S);
    EXPECT_EQ(Batch(*S, "select id, price from items order by id"),
              "fmt id:int,price:money\nrow 1|1.5000\nrow 2|2.2500\nrow 3|99.9900\ndone 3\n");
}

TEST_F(Procedures, PreparedInsertRunsAThousandTimes) {
    Batch(*S, "create table p (k int not null, v varchar(10) null, m numeric(10,2) null)");
    S->DynamicPrepare("ins", "insert p values (?, ?, ?)");
    EXPECT_EQ(Trace(*S), "done\n");
    S->DynamicDescribeInput("ins");
    EXPECT_EQ(Trace(*S), "desc :int,:varchar(10),:numeric(10,2)\ndone\n");
    // Every tenth i (0, 10, ..., 990) sends NULL for v, which is 100 NULLs, so count(v) is 900.
    // sum(m) is (0 + ... + 999) + 1000 × 0.25 = 499500 + 250 = 499750.00.
    for (int i = 0; i < 1000; ++i) {
        Params ps(3);
        ps[0].Val.SetInt(DataType::Int, i);
        if (i % 10 == 0) ps[1].Val.SetNull(DataType::VarChar);
        else ps[1].Val.SetBytes(DataType::VarChar, "v" + std::to_string(i));
        ps[2].Val.SetBytes(DataType::VarChar, std::to_string(i) + ".25");   // converted to numeric by the server
        S->DynamicExecute("ins", ps);
        ASSERT_EQ(Trace(*S), "done 1\n");
    }
    EXPECT_EQ(Batch(*S, "select count(*), count(v), sum(m) from p"), "fmt :int,:int,:numeric(38,2)\nrow 1000|900|499750.00\ndone 1\n");
    S->DynamicPrepare("sel", "select v from p where k = ?");
    Trace(*S);
    S->DynamicDescribeOutput("sel");
    EXPECT_EQ(Trace(*S), "desc v:varchar(10)\ndone\n");
    Params one(1);
    one[0].Val.SetInt(DataType::Int, 7);
    S->DynamicExecute("sel", one);
    EXPECT_EQ(Trace(*S), "fmt v:varchar(10)\nrow v7\ndone 1\n");
    // Preparing again under an existing id fails with 16823. After a dealloc, executing that id
    // fails with 16824.
    S->DynamicPrepare("ins", "select 1");
    EXPECT_EQ(Trace(*S), "msg 16823/16 A dynamic SQL statement with the id 'ins' already exists.\ndone\n");
    S->DynamicDealloc("ins");
    EXPECT_EQ(Trace(*S), "done\n");
    S->DynamicExecute("ins", {});
    EXPECT_EQ(Trace(*S), "msg 16824/16 The dynamic SQL statement 'ins' does not exist.\ndone\n");
}

TEST_F(Procedures, PreparedUpdateTakesItsMarkersInTextOrder) {
    // Before, the WHERE clause's markers were numbered first, so the values went to the wrong places.
    Batch(*S, "create table u (k int not null, v varchar(10) null)\ninsert u values (1, 'a')\ninsert u values (2, 'b')");
    // The markers are numbered in text order, SET first and then WHERE, as the describe shows.
    // "changed" therefore goes to v, 2 to k and "b" to the second v, so only row 2 changes.
    S->DynamicPrepare("upd", "update u set v = ? where k = ? and v = ?");
    Trace(*S);
    S->DynamicDescribeInput("upd");
    EXPECT_EQ(Trace(*S), "desc :varchar(10),:int,:varchar(10)\ndone\n");
    Params ps(3);
    ps[0].Val.SetBytes(DataType::VarChar, "changed");
    ps[1].Val.SetInt(DataType::Int, 2);
    ps[2].Val.SetBytes(DataType::VarChar, "b");
    S->DynamicExecute("upd", ps);
    EXPECT_EQ(Trace(*S), "done 1\n");
    EXPECT_EQ(Batch(*S, "select k, v from u order by k"), "fmt k:int,v:varchar(10)\nrow 1|a\nrow 2|changed\ndone 2\n");
}

TEST_F(Procedures, CursorParametersByName) {
    // Parameters are bound by name when the cursor is opened. @g 'a' with @min 1 matches only row
    // 2. After closing with false, reopening with @min 0 returns rows 1 and 2 in one fetch,
    // because the row count is 5.
    S->CursorDeclare("pc", "select id from items where grp = @g and id > @min order by id", false);
    EXPECT_EQ(Trace(*S), "done\n");
    Param g;
    g.Name = "@g";
    g.Val.SetBytes(DataType::VarChar, "a");
    g.Format.Type = DataType::VarChar;
    g.Format.MaxLength = 1;
    Param m = In("@min", 1);
    S->CursorSetRows("pc", 5);
    S->CursorOpen("pc", {g, m});
    EXPECT_EQ(Trace(*S), "fmt id:int\ndone\n");
    S->CursorFetch("pc");
    EXPECT_EQ(Trace(*S), "row 2\ndone 1\n");
    S->CursorClose("pc", false);
    Trace(*S);
    m.Val.SetInt(DataType::Int, 0);
    S->CursorOpen("pc", {g, m});
    Trace(*S);
    S->CursorFetch("pc");
    EXPECT_EQ(Trace(*S), "row 1\nrow 2\ndone 2\n");
}

TEST_F(Procedures, CursorOnAPreparedStatement) {
    S->DynamicPrepare("q", "select id, price from items where price > ? order by id");
    Trace(*S);
    // Empty text plus the prepared id "q" declares the cursor on that statement. The open supplies
    // its marker.
    S->CursorDeclare("dc", "", false, {}, "q");
    EXPECT_EQ(Trace(*S), "done\n");
    Params ps(1);
    // A threshold of 2.0000 keeps ids 2 (2.25) and 3 (10.00). It drops ids 1 (1.50) and 4 (0.25).
    ps[0].Val.SetMoney(DataType::Money, 20000);   // 2.0000
    S->CursorSetRows("dc", 10);
    S->CursorOpen("dc", ps);
    EXPECT_EQ(Trace(*S), "fmt id:int,price:money\ndone\n");
    S->CursorFetch("dc");
    EXPECT_EQ(Trace(*S), "row 2|2.2500\nrow 3|10.0000\ndone 2\n");
}
