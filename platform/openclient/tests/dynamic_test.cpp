// Prepared statements, remote procedure calls with status and output
// parameters, compute rows and ORDER BY columns.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/messages.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// Builds a zeroed CS_DATAFMT for one value (count 1) of the given type and maximum length. Zeroing
// first leaves precision, scale, format and locale at zero unless a caller sets them. Status
// defaults to an input value; a name, when given, is copied in and marked null-terminated so the
// library measures it.
CS_DATAFMT Fmt(CS_INT Type, CS_INT MaxLength, CS_INT Status = CS_INPUTVALUE, const char* Name = nullptr)
{
    CS_DATAFMT F;
    std::memset(&F, 0, sizeof(F));
    F.datatype = Type;
    F.maxlength = MaxLength;
    F.status = Status;
    F.count = 1;
    if (Name) {
        std::strcpy(F.name, Name);
        F.namelen = CS_NULLTERM;
    }
    return F;
}

class Dynamic : public ::testing::Test {
protected:
    // Each test gets its own temporary server and an empty table p. The messages returned by
    // ServerMessages are discarded here, so later checks on server messages only see what the test
    // itself caused.
    void SetUp() override
    {
        ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
        Cl.Run("create table p (id int not null, name varchar(20) null, amount money null)");
        Cl.ServerMessages();
    }
    // Runs one ct_dynamic command of kind Type on statement Id, sends it and returns the result
    // types ReadAll collects. Sql is passed null-terminated when given and as CS_UNUSED otherwise.
    // Failures use EXPECT rather than ASSERT, so the caller still gets the types back and can
    // check the outcome itself.
    std::vector<CS_INT> Dyn(CS_INT Type, const char* Id, const char* Sql = nullptr)
    {
        EXPECT_EQ(ct_dynamic(Cl.Cmd, Type, Id, CS_NULLTERM, Sql, Sql ? CS_NULLTERM : CS_UNUSED), CS_SUCCEED);
        EXPECT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        return octest::ReadAll(Cl.Cmd);
    }
    TempServer Server;
    Client Cl;
};

TEST_F(Dynamic, PreparedInsertRunsAThousandTimes)
{
    // Preparing yields exactly one succeed followed by one done, and no rows.
    EXPECT_EQ(Dyn(CS_PREPARE, "ins", "insert into p (id, name, amount) values (?, ?, ?)"),
              (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE}));
    // Each pass is a fresh CS_EXECUTE of "ins" whose three ct_param calls follow the order of the
    // placeholders: id, name, amount. The pointers to I, Name and Amount are only needed until the
    // ct_send below.
    for (CS_INT I = 1; I <= 1000; ++I) {
        ASSERT_EQ(ct_dynamic(Cl.Cmd, CS_EXECUTE, "ins", CS_NULLTERM, nullptr, CS_UNUSED), CS_SUCCEED);
        CS_DATAFMT F1 = Fmt(CS_INT_TYPE, 4), F2 = Fmt(CS_CHAR_TYPE, 20), F3 = Fmt(CS_FLOAT_TYPE, 8);
        const std::string Name = "row" + std::to_string(I);
        // Quarters stay exact as money, e.g. I = 3 gives 0.75. Summed over 1..1000 this is 500500
        // / 4 = 125125, the sum checked after the loop.
        const double Amount = I / 4.0;
        ASSERT_EQ(ct_param(Cl.Cmd, &F1, &I, 4, 0), CS_SUCCEED);
        // every tenth name NULL by indicator
        ASSERT_EQ(ct_param(Cl.Cmd, &F2, Name.c_str(), static_cast<CS_INT>(Name.size()), I % 10 == 0 ? -1 : 0), CS_SUCCEED);
        // Every tenth name is sent with indicator -1, so 100 of the 1000 rows get a NULL name and
        // count(name) is 900.
        ASSERT_EQ(ct_param(Cl.Cmd, &F3, &Amount, 8, 0), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        const auto Types = octest::ReadAll(Cl.Cmd);
        ASSERT_EQ(Types, (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE})) << I;
    }
    // Worked totals: 1000 rows, 900 non-NULL names, and a sum of 125125 shown with the four
    // decimals of money.
    EXPECT_EQ(Cl.Rows("select count(*), count(name), sum(amount) from p"), (Rows{{"1000", "900", "125125.0000"}}));
    EXPECT_EQ(Cl.Rows("select name from p where id = 7"), (Rows{{"row7"}}));
    // Releases the prepared id "ins" once the table has been checked.
    Dyn(CS_DEALLOC, "ins");
}

TEST_F(Dynamic, DescribeAndDuplicateIdAndImmediate)
{
    // Prepares a statement with one placeholder and two output columns; the two describes below
    // check exactly those counts.
    Dyn(CS_PREPARE, "sel", "select id, name from p where id = ?");
    // describe output: the statement's columns
    ASSERT_EQ(ct_dynamic(Cl.Cmd, CS_DESCRIBE_OUTPUT, "sel", CS_NULLTERM, nullptr, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    CS_INT Type = 0, N = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    EXPECT_EQ(Type, CS_DESCRIBE_RESULT);
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_NUMDATA, &N, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(N, 2);
    CS_DATAFMT F;
    // Item 2 is the second select-list column, so its described name is "name".
    ASSERT_EQ(ct_describe(Cl.Cmd, 2, &F), CS_SUCCEED);
    EXPECT_STREQ(F.name, "name");
    // Reads the rest of the describe results so the command is idle before the next ct_dynamic is
    // issued on it.
    octest::ReadAll(Cl.Cmd);
    // describe input: one parameter
    ASSERT_EQ(ct_dynamic(Cl.Cmd, CS_DESCRIBE_INPUT, "sel", CS_NULLTERM, nullptr, CS_UNUSED), CS_SUCCEED);
    // An input describe reports the placeholders, so CS_NUMDATA is 1 here, against 2 for the
    // output describe.
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    EXPECT_EQ(Type, CS_DESCRIBE_RESULT);
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_NUMDATA, &N, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(N, 1);
    octest::ReadAll(Cl.Cmd);
    // a duplicate id is a server error
    const auto Types = Dyn(CS_PREPARE, "sel", "select 1");
    // "sel" is still prepared, so preparing it again is refused by the server. The first result
    // type is CS_CMD_FAIL and a server message arrives. The emptiness check guards the index 0
    // read.
    ASSERT_FALSE(Types.empty());
    EXPECT_EQ(Types[0], CS_CMD_FAIL);
    EXPECT_FALSE(Cl.ServerMessages().empty());
    // After deallocation "sel" is free. Immediate execution takes no id, so nullptr is passed.
    Dyn(CS_DEALLOC, "sel");
    // immediate execution
    EXPECT_EQ(Dyn(CS_EXEC_IMMEDIATE, nullptr, "insert into p values (1, 'imm', 2)"),
              (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE}));
    // Only the immediate insert put a row into p in this test, so exactly that one name comes
    // back.
    EXPECT_EQ(Cl.Rows("select name from p"), (Rows{{"imm"}}));
    // misuse
    EXPECT_EQ(ct_dynamic(Cl.Cmd, CS_PREPARE, "", CS_NULLTERM, "select 1", CS_NULLTERM), CS_FAIL);
    // Both calls are rejected by ct_dynamic itself with CS_FAIL before anything is sent: the first
    // for an empty id, the second for a type value of 4711.
    EXPECT_EQ(ct_dynamic(Cl.Cmd, 4711, "x", CS_NULLTERM, nullptr, CS_UNUSED), CS_FAIL);
}

TEST_F(Dynamic, CursorOnAPreparedStatement)
{
    // Three rows with ids 1, 2 and 3. With the parameter set to 2 below, the cursor must return
    // ids 2 and 3 in order.
    Cl.Run("insert into p values (1, 'a', 1) insert into p values (2, 'b', 2) insert into p values (3, 'c', 3)");
    Dyn(CS_PREPARE, "cs", "select id from p where id >= ? order by id");
    // The cursor "dyncur" is declared on the prepared statement "cs" through ct_dynamic. Option,
    // row count and open are then added with ct_cursor to the same command. The value for the
    // placeholder is given after the open, and one ct_send carries all of it.
    ASSERT_EQ(ct_dynamic(Cl.Cmd, CS_CURSOR_DECLARE, "cs", CS_NULLTERM, "dyncur", CS_NULLTERM), CS_SUCCEED);
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_OPTION, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_READ_ONLY), CS_SUCCEED);
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, 10), CS_SUCCEED);
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
    CS_INT From = 2;
    CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
    ASSERT_EQ(ct_param(Cl.Cmd, &F, &From, 4, 0), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    Rows Got;
    const auto Types = octest::ReadAll(Cl.Cmd, &Got);
    // Two succeed/done pairs come before the cursor result that carries the rows, and a final done
    // closes it.
    EXPECT_EQ(Types, (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE, CS_CMD_SUCCEED, CS_CMD_DONE, CS_CURSOR_RESULT,
                                          CS_CMD_DONE}));
    EXPECT_EQ(Got, (Rows{{"2"}, {"3"}}));
}

TEST_F(Dynamic, ProcedureGivesRowsStatusAndParametersInOrder)
{
    // The amounts 10 and 20 make @total 30 for @min = 1, @label becomes "from 1", and the
    // procedure returns status 7.
    Cl.Run("insert into p values (1, 'a', 10) insert into p values (2, 'b', 20)");
    Cl.Run("create procedure getp @min int, @total money output, @label varchar(20) output as "
           "select id, name from p where id >= @min order by id "
           "select @total = sum(amount) from p where id >= @min "
           "select @label = 'from ' + convert(varchar(10), @min) "
           "return 7");
    Cl.ServerMessages();
    struct Call { bool Rpc; };
    // Each pass calls getp once, as an RPC with named parameters or as a language command that
    // executes it. Both must give the same rows, status and output values in the same order.
    for (const Call& C : {Call{true}, Call{false}}) {
        SCOPED_TRACE(C.Rpc ? "rpc" : "language");
        if (C.Rpc) {
            ASSERT_EQ(ct_command(Cl.Cmd, CS_RPC_CMD, "getp", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
            CS_INT Min = 1;
            CS_DATAFMT F1 = Fmt(CS_INT_TYPE, 4, CS_INPUTVALUE, "@min");
            CS_DATAFMT F2 = Fmt(CS_MONEY_TYPE, 8, CS_RETURN, "@total");
            CS_DATAFMT F3 = Fmt(CS_VARCHAR_TYPE, 255, CS_RETURN, "@label");
            ASSERT_EQ(ct_param(Cl.Cmd, &F1, &Min, 4, 0), CS_SUCCEED);
            // The output parameters are marked CS_RETURN and sent with no data, length 0 and
            // indicator -1.
            ASSERT_EQ(ct_param(Cl.Cmd, &F2, nullptr, 0, -1), CS_SUCCEED);   // NULL by indicator
            ASSERT_EQ(ct_param(Cl.Cmd, &F3, nullptr, 0, -1), CS_SUCCEED);
        } else {
            // The language form declares local variables to receive the two output parameters.
            ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD,
                                 "declare @t money, @l varchar(20) exec getp 1, @t output, @l output", CS_NULLTERM,
                                 CS_UNUSED),
                      CS_SUCCEED);
        }
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        Rows Got;
        std::vector<CS_INT> Types;
        CS_INT Type = 0;
        // Status starts at -1, so a call without a status result cannot pass the check for 7.
        CS_INT Status = -1;
        std::vector<std::string> Params;
        while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
            Types.push_back(Type);
            if (Type == CS_STATUS_RESULT) {
                // The return status arrives as one int column, bound to Status and fetched until
                // the result is exhausted.
                CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
                ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &Status, nullptr, nullptr), CS_SUCCEED);
                while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr) == CS_SUCCEED) {}
            } else if (Type == CS_PARAM_RESULT) {
                CS_INT N = 0;
                // The return code is not checked. If the call fails, N stays 0, nothing is bound
                // and Params stays empty.
                ct_res_info(Cl.Cmd, CS_NUMDATA, &N, CS_UNUSED, nullptr);
                // Buf is sized before binding and never resized afterwards, so each bound data()
                // pointer stays valid through the fetches.
                std::vector<std::vector<char>> Buf(static_cast<size_t>(N), std::vector<char>(64));
                for (CS_INT I = 0; I < N; ++I) {
                    // Every returned parameter is bound as null-terminated text of up to 64 bytes,
                    // so money arrives as "30.0000".
                    CS_DATAFMT F = Fmt(CS_CHAR_TYPE, 64);
                    F.format = CS_FMT_NULLTERM;
                    ct_bind(Cl.Cmd, I + 1, &F, Buf[static_cast<size_t>(I)].data(), nullptr, nullptr);
                }
                // Each fetched parameter row appends all N buffers in column order.
                while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr) == CS_SUCCEED)
                    for (auto& B : Buf) Params.push_back(B.data());
            } else if (Type == CS_ROW_RESULT) {
                CS_INT Id = 0;
                CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
                // Only column 1, the id, is bound; the name column is left unbound.
                ct_bind(Cl.Cmd, 1, &F, &Id, nullptr, nullptr);
                while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr) == CS_SUCCEED)
                    Got.push_back({std::to_string(Id)});
            }
        }
        EXPECT_EQ(Got, (Rows{{"1"}, {"2"}}));
        EXPECT_EQ(Status, 7);
        // rows, then the status, then the parameters
        const auto Row = std::find(Types.begin(), Types.end(), CS_ROW_RESULT);
        // find returns the first result of each kind. So the first row result must come before the
        // first status, and that before the first parameter result.
        const auto Stat = std::find(Types.begin(), Types.end(), CS_STATUS_RESULT);
        const auto Par = std::find(Types.begin(), Types.end(), CS_PARAM_RESULT);
        ASSERT_NE(Row, Types.end());
        ASSERT_NE(Stat, Types.end());
        ASSERT_NE(Par, Types.end());
        EXPECT_LT(Row, Stat);
        EXPECT_LT(Stat, Par);
        EXPECT_EQ(Params, (std::vector<std::string>{"30.0000", "from 1"}));
        EXPECT_EQ(Types.back(), CS_CMD_DONE);
    }
}

TEST_F(Dynamic, ComputeRowsWithAndWithoutBy)
{
    // The rows (1,10), (1,20), (2,5) give a sum of 35 without by. With by id, max gives 20 for id
    // 1 and 5 for id 2, each after its group's rows.
    Cl.Run("insert into p values (1, 'a', 10) insert into p values (1, 'b', 20) insert into p values (2, 'c', 5)");
    // One compute query, the result types it should yield in order, its expected operator and
    // by-list length, and the compute values as text.
    struct ComputeCase { const char* Sql; std::vector<CS_INT> Types; CS_INT Op; CS_INT ByLen; std::vector<std::string> Values; };
    const ComputeCase Cases[] = {
        {"select id, amount from p order by id compute sum(amount)",
         {CS_ROW_RESULT, CS_COMPUTE_RESULT, CS_CMD_DONE}, CS_OP_SUM, 0, {"35.0000"}},
        {"select id, amount from p order by id compute max(amount) by id",
         {CS_ROW_RESULT, CS_COMPUTE_RESULT, CS_ROW_RESULT, CS_COMPUTE_RESULT, CS_CMD_DONE}, CS_OP_MAX, 1,
         {"20.0000", "5.0000"}},
    };
    for (const ComputeCase& C : Cases) {
        SCOPED_TRACE(C.Sql);
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, C.Sql, CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        std::vector<CS_INT> Types;
        std::vector<std::string> Values;
        CS_INT Type = 0;
        while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
            Types.push_back(Type);
            if (Type == CS_ROW_RESULT) {
                CS_INT N = 0;
                // Each of these queries has one compute clause, which every row result reports
                // through CS_NUM_COMPUTES.
                ASSERT_EQ(ct_res_info(Cl.Cmd, CS_NUM_COMPUTES, &N, CS_UNUSED, nullptr), CS_SUCCEED);
                EXPECT_EQ(N, 1);
            }
            if (Type == CS_COMPUTE_RESULT) {
                // ByLen starts at -1 so an unset value is caught. ColId is 2 because amount is the
                // second select-list column, and ById is 1 because there is a single compute
                // clause.
                CS_INT Op = 0, ColId = 0, ById = 0, ByLen = -1;
                ASSERT_EQ(ct_compute_info(Cl.Cmd, CS_COMP_OP, 1, &Op, CS_UNUSED, nullptr), CS_SUCCEED);
                ASSERT_EQ(ct_compute_info(Cl.Cmd, CS_COMP_COLID, 1, &ColId, CS_UNUSED, nullptr), CS_SUCCEED);
                ASSERT_EQ(ct_compute_info(Cl.Cmd, CS_COMP_ID, CS_UNUSED, &ById, CS_UNUSED, nullptr), CS_SUCCEED);
                ASSERT_EQ(ct_compute_info(Cl.Cmd, CS_BYLIST_LEN, CS_UNUSED, &ByLen, CS_UNUSED, nullptr), CS_SUCCEED);
                EXPECT_EQ(Op, C.Op);
                EXPECT_EQ(ColId, 2);
                EXPECT_EQ(ById, 1);
                EXPECT_EQ(ByLen, C.ByLen);
                char Buf[32] = {};
                // The compute value is bound as null-terminated text in 32 bytes, giving e.g.
                // "35.0000".
                CS_DATAFMT F = Fmt(CS_CHAR_TYPE, 32);
                F.format = CS_FMT_NULLTERM;
                ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, Buf, nullptr, nullptr), CS_SUCCEED);
                while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr) == CS_SUCCEED) Values.push_back(Buf);
            } else if (Type == CS_ROW_RESULT) {
                // Regular rows are only drained, without binding.
                while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr) == CS_SUCCEED) {}
            }
        }
        EXPECT_EQ(Types, C.Types);
        EXPECT_EQ(Values, C.Values);
    }
    // compute info outside a compute result is refused
    CS_INT Op = 0;
    // The result loop has ended, so no compute result is current and ct_compute_info refuses with
    // CS_FAIL.
    EXPECT_EQ(ct_compute_info(Cl.Cmd, CS_COMP_OP, 1, &Op, CS_UNUSED, nullptr), CS_FAIL);
}

TEST_F(Dynamic, OrderByColumns)
{
    // No rows are inserted here. The order-by columns come from the first result right after
    // ct_results.
    ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select id, name, amount from p order by amount, id", CS_NULLTERM,
                         CS_UNUSED),
              CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    CS_INT Type = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    CS_INT N = 0;
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_NUMORDERCOLS, &N, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(N, 2);
    CS_INT Cols[2] = {};
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_ORDERBY_COLS, Cols, sizeof(Cols), nullptr), CS_SUCCEED);
    // Order by amount then id gives select-list positions 3 and 1, in that order.
    EXPECT_EQ(Cols[0], 3);
    EXPECT_EQ(Cols[1], 1);
    // A 4-byte buffer holds one CS_INT but there are two order-by columns, so the request fails.
    EXPECT_EQ(ct_res_info(Cl.Cmd, CS_ORDERBY_COLS, Cols, 4, nullptr), CS_FAIL);   // too small
    // Cancels everything still pending on the command; the connection argument is null.
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
}

} // namespace
