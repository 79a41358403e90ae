// Broken and odd batches give server messages, never a crash or a hang.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

TEST(Robustness, BrokenBatchesGiveMessages) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (a int null, b varchar(10) null)\ninsert t values (1, 'x')");
    const char* const batches[] = {
        "select 'unterminated", "select /* open comment", "select (", "select )", "select a from", "select a,, b from t",
        "insert", "insert t", "insert t values", "insert t values (1", "insert t (a, b) values (1)",
        "insert t values (1, 2, 3)", "update", "update t", "update t set", "update t set a =", "update t set nosuch = 1",
        "delete", "delete from", "create", "create table", "create table x (", "create table x (a)",
        "create table x (a nosuchtype)", "create table x (a varchar(0))", "create index", "create index i on",
        "drop", "drop table", "exec", "exec @s =", "declare", "declare @", "declare @a", "set", "set @a = 1",
        "set rowcount", "if", "if 1 = 1", "while", "begin", "begin select 1", "end", "else", "return 1 2",
        "select * from t where", "select * from t order by", "select * from t group by", "select * from t where a in ()",
        "select case when end from t", "select convert(int) from t", "select nosuchfunction(1)", "select @undeclared",
        "select a from t compute sum(nosuch)", "select a from t compute", "use", "use 1", "print", "raiserror",
        "select 1 union", "select 1 union select 1, 2", "select * from t t1 join t t2", "select t.* from t x",
        "create proc p as", "create proc p @a as select 1", "exec nosuch 1, 2", "save tran", "rollback tran nosuch",
        "select 999999999999999999999999999999999999999", "select convert(numeric(50,2), 1)", "select 1e999",
        "select '' + null", "select 0x", "select [unclosed", "truncate table nosuch", "select top x a from t",
        "select a from t for update of", "select ?", ";;;", "", "   ", "go",
        "create table big (v varchar(99999999999))", "select top 99999999999 a from t", "select a from t order by 99999999999",
        "select convert(numeric(99999999999, 2), 1)", "exec sp_addtype x, 'varchar(99999999999)'",
    };
    for (const char* b : batches) {
        SCOPED_TRACE(b);
        std::string out = Batch(*s, b);
        EXPECT_NE(out.find("done"), std::string::npos);
        // the session still works afterwards
        EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 1\ndone 1\n");
    }
}
