// Broken and odd batches give server messages, never a crash or a hang.
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

// Runs each broken batch through one session; a batch passes if its output holds "done" at all,
// whatever row or message comes before it, and the session must still count the one row inserted
// below.
TEST(Robustness, BrokenBatchesGiveMessages) {
    TempServer ts;
    auto s = ts.Login();
    // The table holds exactly one row, so the check after each batch expects "row 1"; a batch that
    // changed the row count would fail there even if it answered.
    Batch(*s, "create table t (a int null, b varchar(10) null)\ninsert t values (1, 'x')");
    // Covers empty and blank text, lone keywords, unclosed quotes, comments and brackets, wrong
    // value counts, and sizes too large for a 32-bit int, such as 99999999999.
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
    // Every batch runs in the same session, so anything a broken batch leaves behind, such as an
    // open begin or a declared variable, carries into the count check and the next batch.
    for (const char* b : batches) {
        SCOPED_TRACE(b);
        std::string out = Batch(*s, b);
        EXPECT_NE(out.find("done"), std::string::npos);
        // the session still works afterwards
        EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 1\ndone 1\n");
    }
}

// Every function, operator and conversion with the extreme values of each
// type: each answers (a row or a message); the sanitizers of the native build
// stop the test at any undefined behaviour (it found several), and a hang
// (replicate of an empty text 2^63 times) times the test out.
TEST(Robustness, ExtremeArgumentsToEveryFunctionOperatorAndConversion) {
    TempServer ts;
    auto s = ts.Login();
    const char* fns1[] = {"abs","ascii","ceiling","char","char_length","datalength","exp","floor","len","log","log10","lower","ltrim","reverse","rtrim","sign","sin","space","sqrt","upper","cos","tan","object_name","db_name","col_name","suser_name","user_name","trim","round"};
    // Holds integer, float, money, datetime and numeric extremes, plus null, empty text and
    // binary; the bigint minimum is written as a subtraction because 9223372036854775808 does not
    // fit bigint.
    const char* args[] = {"-9223372036854775807 - 1", "9223372036854775807", "-2147483648", "2147483647", "1e308", "-1e308", "0", "-1", "null", "''", "'x'", "0x00", "99999999999999999999999999999999999999", "convert(money, -922337203685477)", "getdate()", "convert(datetime, '17530101')", "convert(numeric(38,37), 9.9999)"};
    // Answers are not checked here; only a sanitizer stop, a timeout or the final select can fail
    // the test.
    for (auto f : fns1) for (auto a : args) { std::string q = std::string("select ") + f + "(" + a + ")"; Batch(*s, q); }
    const char* fns2[] = {"left","right","replicate","power","round","charindex","patindex","str","isnull","nullif","coalesce","datepart","datename","index_col","object_id","db_id","substring","str_replace","replace"};
    // Each two-argument function gets every ordered pair of the 17 values three ways: as its
    // arguments, after 'abc', and followed by 3, giving 19 × 17 × 17 × 3 = 16473 batches.
    for (auto f : fns2) for (auto a : args) for (auto b : args) {
        std::string q = std::string("select ") + f + "(" + a + ", " + b + ")"; Batch(*s, q);
        q = std::string("select ") + f + "('abc', " + a + ", " + b + ")"; Batch(*s, q);
        q = std::string("select ") + f + "(" + a + ", " + b + ", 3)"; Batch(*s, q);
    }
    const char* parts[] = {"yy","qq","mm","dd","dy","dw","wk","hh","mi","ss","ms","xx"};
    // Datepart and datename take only the first value, so each of those runs again for every
    // second value.
    for (auto p : parts) for (auto a : args) for (auto b : args) {
        Batch(*s, std::string("select dateadd(") + p + ", " + a + ", " + b + ")");
        Batch(*s, std::string("select datediff(") + p + ", " + a + ", " + b + ")");
        Batch(*s, std::string("select datepart(") + p + ", " + a + ")");
        Batch(*s, std::string("select datename(") + p + ", " + a + ")");
    }
    const char* ops[] = {"+","-","*","/","%","&","|","^","=","<"};
    // Every operator, comparisons included, is applied to every ordered pair, so each value
    // appears on both sides.
    for (auto o : ops) for (auto a : args) for (auto b : args) Batch(*s, std::string("select ") + a + " " + o + " " + b);
    const char* types[] = {"int","smallint","tinyint","bigint","bit","money","smallmoney","real","float","numeric(38,0)","numeric(38,38)","numeric(5,2)","datetime","smalldatetime","date","time","varchar(5)","char(3)","binary(2)","varbinary(3)","text","image"};
    for (auto t : types) for (auto a : args) { Batch(*s, std::string("select convert(") + t + ", " + a + ")");
        // Styles 101 and 109 are tried along with a negative style and one far past them.
        for (int st : {101, 109, -5, 99999}) Batch(*s, std::string("select convert(") + t + ", " + a + ", " + std::to_string(st) + ")"); }
    // A plain select still answering normally shows no batch before it left the session unusable.
    EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
}
