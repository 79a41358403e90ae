// A procedure's results as the client reads them where a statement in it
// fails, where a nested procedure gives the last row result or the output
// parameters, and where a later procedure of the batch changes nothing.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

// The count after a procedure's status is its last change after its last row
// result, wherever that row result came from, and nothing of one procedure's
// count reaches the next; a failed statement gives CS_CMD_FAIL where it fails
// and the procedure goes on.
TEST(ProcedureResults, CountsAfterErrorsNestingAndEmptyProcedures)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    Cl.Run("create table log (id int not null)");
    Cl.Run("create unique index ilog on log (id)");
    for (const char* Proc : {
             "create proc p_raise as raiserror 50001 'warned' insert log values (1)",
             "create proc p_dup as insert log values (1) insert log values (1) update log set id = id",
             "create proc p_nothing as return 4",
             "create proc p_rows as select id from log",
             "create proc p_change_then_nested_rows as insert log values (5) exec p_rows",
             "create proc p_in_out @a int, @b int output as select @b = @a * 2 insert log values (@a) return 1",
             "create proc p_out_nested @x int output as declare @y int exec p_in_out 3, @y output select @x = @y + 1",
             "create proc p_none_changed as select id from log update log set id = id where 1 = 0",
             "create proc p_loop as declare @i int select @i = 0 "
             "while @i < 3 begin insert log values (100 + @i) select @i = @i + 1 end",
             "create proc p_broken as update log set id = id select x from missing_table",
         })
        ASSERT_EQ(Cl.Run(Proc), (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE})) << Proc;
    struct Case {
        const char* Sql;      // a language command; an RPC of Rpc when null
        const char* Rpc;
        const char* Expect;
    };
    const Case Cases[] = {
        {"exec p_raise", nullptr, "fail -1, done -1, status - [1], succeed 1, done 1"},
        {"exec p_dup exec p_nothing", nullptr,
         "fail -1, done -1, status - [1], succeed 1, done 1, status - [1], succeed -1, done -1"},
        {"exec p_broken exec p_nothing", nullptr,
         "fail -1, done -1, status - [1], succeed 0, done 0, status - [1], succeed -1, done -1"},
        {"exec p_change_then_nested_rows", nullptr, "row - [1], done 1, status - [1], status - [1], succeed -1, done -1"},
        {"exec p_none_changed", nullptr, "row - [0], done 0, status - [1], succeed 0, done 0"},
        {"exec p_loop", nullptr, "status - [1], succeed 1, done 1"},
        {"declare @x int exec p_out_nested @x output select @x", nullptr,
         "succeed -1, done -1, status - [1], status - [1], param - [1], succeed 1, done 1, row - [1], done 1"},
        {nullptr, "p_out_nested", "status - [1], status - [1], param - [1], succeed 1, done 1"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Sql ? C.Sql : C.Rpc);
        Cl.Run("begin tran");
        if (C.Sql) {
            ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, C.Sql, CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        } else {
            ASSERT_EQ(ct_command(Cl.Cmd, CS_RPC_CMD, C.Rpc, CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_INT_TYPE;
            F.maxlength = 4;
            F.status = CS_RETURN;
            std::strcpy(F.name, "@x");
            F.namelen = CS_NULLTERM;
            ASSERT_EQ(ct_param(Cl.Cmd, &F, nullptr, 0, -1), CS_SUCCEED);
        }
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        EXPECT_EQ(octest::ResultSequence(Cl.Cmd), C.Expect);
        Cl.Run("rollback tran");
        Cl.ServerMessages();
        Cl.ClientMessages();
    }
    // the nested procedure's output reached the outer one's variable, and the caller's
    EXPECT_EQ(Cl.Rows("declare @x int exec p_out_nested @x output select @x"),
              (std::vector<std::vector<std::string>>{{"7"}}));
}
