// Every arithmetic operator, conversion and date function at and past the
// limits of its type: a value in range, or the server's message, never a
// wrong value stored or undefined behaviour (the native build's sanitizers
// stop the test on that).
#include <gtest/gtest.h>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// "row <values>" of the first row, or "msg <number>" of the first error.
std::string Answer(const std::string& Trace) {
    size_t m = Trace.find("msg ");
    while (m != std::string::npos) {
        int severity = std::atoi(Trace.c_str() + Trace.find('/', m) + 1);
        if (severity > 10) return "msg " + std::to_string(std::atoi(Trace.c_str() + m + 4));
        m = Trace.find("\nmsg ", m + 1);
        if (m != std::string::npos) ++m;
    }
    size_t r = Trace.find("row ");
    if (r == std::string::npos) return "none";
    return Trace.substr(r, Trace.find('\n', r) - r);
}

struct RangeCase {
    const char* Sql;
    const char* Expect;
};

const RangeCase kCases[] = {
    // int: + - * / % and unary minus, at and past 2^31
    {"select 2147483646 + 1", "row 2147483647"},
    {"select 2147483647 + 1", "msg 3606"},
    {"select -2147483647 - 1", "row -2147483648"},
    {"select -2147483647 - 2", "msg 3606"},
    {"select 46340 * 46340", "row 2147395600"},
    {"select 65536 * 65536", "msg 3606"},
    {"declare @i int select @i = -2147483648 select @i / -1", "msg 3606"},
    {"declare @i int select @i = -2147483648 select @i % -1", "row 0"},
    {"declare @i int select @i = -2147483648 select -@i", "msg 3606"},
    {"declare @i int select @i = 2147483647 select @i + 1 - 1", "msg 3606"},   // every step, not the end only
    {"declare @i int select @i = 2147483647 select @i - 1 + 1", "row 2147483647"},
    {"declare @i int, @n int select @i = 7 select @i * @n + 1", "row NULL"},
    {"declare @i int select @i = 7 select convert(varchar(5), @i + 1) + 'a'", "row 8a"},
    {"declare @i int select @i = 7 select @i + 1 + 'a'", "row 8a"},   // the integer chain ends before the string "+"
    {"select 7 / 0", "msg 3607"},
    // bigint: at and past 2^63
    {"select 9223372036854775806 + 1", "row 9223372036854775807"},
    {"select 9223372036854775807 + 1", "msg 3606"},
    {"select convert(bigint, 4294967296) * 4294967296", "msg 3606"},
    {"declare @b bigint select @b = -9223372036854775807 - 1 select @b", "row -9223372036854775808"},
    {"declare @b bigint select @b = -9223372036854775807 - 1 select @b / -1", "msg 3606"},
    {"declare @b bigint select @b = -9223372036854775807 - 1 select -@b", "msg 3606"},
    // money and numeric
    {"select convert(money, 922337203685477) + convert(money, 0.5807)", "row 922337203685477.5807"},
    {"select convert(money, 922337203685477) + convert(money, 1)", "msg 3606"},
    {"select convert(money, 922337203685477) * 100", "msg 3606"},
    {"select convert(money, 1e20)", "msg 247"},
    {"select convert(numeric(5,2), 999.99)", "row 999.99"},
    {"select convert(numeric(5,2), 1000)", "msg 247"},
    // conversions to narrower types
    {"select convert(smallint, 32767)", "row 32767"},
    {"select convert(smallint, 40000)", "msg 247"},
    {"select convert(tinyint, 256)", "msg 247"},
    {"select convert(tinyint, -1)", "msg 247"},
    {"select convert(int, 3000000000)", "msg 247"},
    {"select convert(bigint, 1e30)", "msg 247"},
    {"select convert(real, 1e300)", "msg 247"},
    {"select convert(smalldatetime, '20790606')", "row Jun  6 2079 12:00AM"},
    {"select convert(smalldatetime, '20800101')", "msg 247"},
    // float: literals and results past the double range
    {"select 1e308", "row 1e+308"},
    {"select 1e400", "msg 3606"},
    {"select 1e308 * 10", "msg 3606"},
    {"select -1e308 - 1e308", "msg 3606"},
    {"select 1e308 / 1e-10", "msg 3606"},
    {"select power(10e0, 400)", "msg 3606"},
    // round at any precision
    {"select round(123.456, -400)", "row 0.000"},
    {"select round(123.456e0, -400)", "row 0"},
    {"select round(123.456e0, -1)", "row 120"},
    {"select round(1234, -2)", "row 1200"},
    {"select round(2147483647, -1)", "msg 3606"},
    {"select round(1.5e0, 400)", "row 1.5"},
    // dateadd of every part, at and past the datetime range (1753-9999)
    {"select dateadd(yy, 7999, '20000101')", "row Jan  1 9999 12:00:00:000AM"},
    {"select dateadd(yy, 8000, '20000101')", "msg 517"},
    {"select dateadd(yy, -248, '20000101')", "msg 517"},
    {"select dateadd(qq, 9223372036854775807, '20000101')", "msg 517"},
    {"select dateadd(mm, -300000, '20000101')", "msg 517"},
    {"select dateadd(dd, 3000000, '20000101')", "msg 517"},
    {"select dateadd(dd, -1, '17530101')", "msg 517"},
    {"select dateadd(wk, -9223372036854775807, '20000101')", "msg 517"},
    {"select dateadd(hh, 9223372036854775807, '20000101')", "msg 517"},
    {"select dateadd(ms, 9223372036854775807, '20000101')", "msg 517"},
    {"select dateadd(ms, -9223372036854775807, '20000101')", "msg 517"},
    {"select dateadd(ms, 1000, '20000101')", "row Jan  1 2000 12:00:01:000AM"},
    {"select convert(datetime, '20000101') + 3000000", "msg 517"},
    {"select dateadd(yy, 100, convert(smalldatetime, '20000101'))", "msg 517"},
    // patterns with an unclosed "[" (read past the pattern before)
    {"select patindex('%[abc', 'xxab')", "row 0"},
    {"select patindex('[', 'x')", "row 0"},
    {"select patindex('%b%', 'abc')", "row 2"},
    // "^" and "+" of strings as one call, not text repeated per step
    {"select 5 ^ 3", "row 6"},
    {"select 1 ^ 2 ^ 3 ^ 4", "row 4"},
    {"select 'a' + 'b' + null + 'c'", "row abc"},
};

} // namespace

TEST(Range, OperatorsConversionsAndDatesAtAndPastTheirLimits) {
    TempServer ts;
    auto s = ts.Login();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Answer(Batch(*s, c.Sql)), c.Expect);
    }
}

TEST(Range, AValueOutOfItsColumnsRangeIsNeverStored) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table t (i int null, b bigint null, s smallint null, f float null, d datetime null)");
    const RangeCase cases[] = {
        {"insert t (i) values (2147483647 + 1)", "msg 3606"},   // stored as 2147483648 before
        {"insert t (i) select 2147483647 + 1", "msg 3606"},
        {"insert t (s) select 40000", "msg 247"},
        {"insert t (i) values (1e30)", "msg 247"},
        {"insert t (b) values (1e30)", "msg 247"},
        {"insert t (f) values (1e308 * 10)", "msg 3606"},       // stored as infinity before
        {"insert t (d) values (dateadd(yy, 8000, '20000101'))", "msg 517"},
        {"declare @i int select @i = 2147483647 insert t (i) select @i + 1", "msg 3606"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Answer(Batch(*s, c.Sql)), c.Expect);
    }
    EXPECT_EQ(Batch(*s, "select count(*) from t"), "fmt :int\nrow 0\ndone 1\n");
}

// A float that is no literal went into a real column as the double it was:
// 0.1 stayed 0.1 where the column reads 0.10000000149011612 (so a WHERE on the
// value read missed the row), and 3.5e38 was stored as infinity.
TEST(Range, AFloatIsStoredInARealColumnAsARealOrRefused) {
    TempServer ts;
    auto s = ts.Login();
    Batch(*s, "create table r (id int not null, x real null)\ninsert r values (0, 0)");
    const RangeCase cases[] = {
        {"declare @f float select @f = 0.1 insert r values (1, @f) select convert(float, x) from r where id = 1",
         "row 0.10000000149011612"},
        {"declare @f float select @f = 16777217 update r set x = @f where id = 0 select convert(float, x) from r where id = 0",
         "row 16777216"},
        {"insert r select 2, convert(float, '0.1') * 3 select convert(float, x) from r where id = 2",
         "row 0.30000001192092896"},
        {"declare @f float select @f = 0.1 insert r values (3, @f) select count(*) from r where id = 3 and x = convert(real, 0.1)",
         "row 1"},
        {"declare @f float select @f = 3.5e38 insert r values (4, @f)", "msg 247"},
        {"declare @f float select @f = -3.5e38 update r set x = @f where id = 0", "msg 247"},
        {"insert r select 5, convert(float, '1e300')", "msg 247"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(Answer(Batch(*s, c.Sql)), c.Expect);
    }
    EXPECT_EQ(Batch(*s, "select count(*) from r where id > 3"), "fmt :int\nrow 0\ndone 1\n");
}

TEST(Range, LongFlatChainsTranslateInLinearTimeOrGetAMessage) {
    TempServer ts;
    auto s = ts.Login();
    auto chain = [](const char* item, const char* op, int n) {
        std::string r = item;
        for (int i = 1; i < n; ++i) (r += op) += item;
        return r;
    };
    // long flat lists run: no bracket per step for SQLite's parser to nest
    EXPECT_EQ(Answer(Batch(*s, "select " + chain("1", " + ", 500))), "row 500");
    EXPECT_EQ(Answer(Batch(*s, "select count(*) where " + chain("1 = 1", " and ", 900))), "row 1");
    EXPECT_EQ(Answer(Batch(*s, "select datalength(" + chain("'ab'", " + ", 500) + ")")), "row 1000");
    // 25 "^" repeated both operands at every step: 5 GB before
    EXPECT_EQ(Answer(Batch(*s, "select " + chain("1", " ^ ", 26))), "row 0");
    // past SQLite's expression depth a flat sum gets 191, quickly
    EXPECT_EQ(Answer(Batch(*s, "select " + chain("1", "+", 30000))), "msg 191");
    // a batch past the size limit is refused as a whole
    EXPECT_EQ(Answer(Batch(*s, "select '" + std::string(2 << 20, 'x') + "'")), "msg 7211");
    EXPECT_EQ(Batch(*s, "select 1"), "fmt :int\nrow 1\ndone 1\n");
}
