// Exact numerics: every digit up to precision 38 kept, computed with the
// family's precision and scale, refused when it does not fit, and ordered
// and compared correctly against every other number type.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

// Stored and read back exactly, refused when a value does not fit its column.
TEST(Numeric, StoresEveryDigit) {
    // Each case pairs a batch with the server's whole reply as one string: "done" ends a statement
    // without a count, "done N" gives its row count, "fmt" lists result columns with their types,
    // "row" joins values with '|', and "msg N/S" carries an error number and severity. Every case
    // creates table n anew and expects a plain "done", so no case may rely on a table another case
    // left. numeric(5,2) rounds 1.235 to 1.24 and -1.235 to -1.24, away from zero. 999.995 rounds
    // to 1000.00, which needs six digits, so it is refused.
    static const SqlCase kCases[] = {
        // was: 12345678901234567787.7719597056, 100000000000000000000 (21 digits in a decimal(20,0)),
        // 1234567890123456778777195970.56 and a text that wrapped at 2^63
        {"create table n (a numeric(38,10), b decimal(20,0), c numeric(30,2))\n"
         "insert n values (12345678901234567890.1234567890, 99999999999999999999, 1234567890123456789012345678.99)\n"
         "select a, b, c, convert(varchar(60), a) from n",
         "done\ndone 1\nfmt a:numeric(38,10),b:decimal(20,0),c:numeric(30,2),:varchar(60)\n"
         "row 12345678901234567890.1234567890|99999999999999999999|1234567890123456789012345678.99|12345678901234567890.1234567890\n"
         "done 1\n"},
        {"create table n (a numeric(38,10) null)\n"
         "insert n values (9999999999999999999999999999.9999999999)\n"
         "insert n values (-9999999999999999999999999999.9999999999)\n"
         "insert n values (0.0000000001)\ninsert n values (-0.0000000001)\ninsert n values (000123.4500)\n"
         "select a, convert(varchar(60), a) from n",
         "done\ndone 1\ndone 1\ndone 1\ndone 1\ndone 1\nfmt a:numeric(38,10),:varchar(60)\n"
         "row 9999999999999999999999999999.9999999999|9999999999999999999999999999.9999999999\n"
         "row -9999999999999999999999999999.9999999999|-9999999999999999999999999999.9999999999\n"
         "row 0.0000000001|0.0000000001\nrow -0.0000000001|-0.0000000001\n"
         "row 123.4500000000|123.4500000000\ndone 5\n"},
        {"create table n (b decimal(20,0) null)\ninsert n values (123456789012345678901)\n"
         "insert n values (99999999999999999999)\nupdate n set b = b + 1\nselect b from n",
         "done\n"
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '123456789012345678901' to a DECIMAL field .\n"
         "done\ndone 1\n"
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '100000000000000000000' to a DECIMAL field .\n"
         "done\nfmt b:decimal(20,0)\nrow 99999999999999999999\ndone 1\n"},
        {"create table n (c numeric(5,2) null)\ninsert n values (1.235)\ninsert n values (-1.235)\n"
         "insert n values (999.995)\nselect c from n",
         "done\ndone 1\ndone 1\n"
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '999.995' to a NUMERIC field .\n"
         "done\nfmt c:numeric(5,2)\nrow 1.24\nrow -1.24\ndone 2\n"},
        {"declare @x numeric(38,0)\nselect @x = 99999999999999999999999999999999999999\nselect @x, -@x",
         "done\ndone 1\nfmt :numeric(38,0),:numeric(38,0)\n"
         "row 99999999999999999999999999999999999999|-99999999999999999999999999999999999999\ndone 1\n"},
        {"create table n (id numeric(12,0) identity, v int)\ninsert n (v) values (5)\ninsert n (v) values (6)\n"
         "select id, v from n where id = 2\nselect @@identity",
         "done\ndone 1\ndone 1\nfmt id:numeric(12,0),v:int\nrow 2|6\ndone 1\nfmt :numeric(38,0)\nrow 2\n"
         "done 1\n"},
    };
    // RunEach gets no setup batch here (nullptr), then the array and its length from std::size. In
    // the last case ids count from 1, so id = 2 finds the second row. @@identity is typed
    // numeric(38,0) although the column is numeric(12,0).
    RunEach(nullptr, kCases, std::size(kCases));
}

// + - * / %, unary minus and the functions at and past 38 digits.
TEST(Numeric, ArithmeticAtThePrecisionLimits) {
    // Result types follow from the operands. For *, 9999999999999999999.9999999999 is
    // numeric(29,10) and 9.99 is numeric(3,2), which gives precision 29+3+1 = 33 and scale 10+2 =
    // 12. The integer 1000 counts as numeric(10,0), so 1234567890123456789.123, a numeric(22,3),
    // times 1000 gives numeric(33,3). When the precision would pass 38, as (29,10)*(29,10) does,
    // the type is capped at numeric(38,20) and a product that does not fit is refused with 3606.
    // Adding 1 to the largest 38-digit value, or taking 1 from the smallest, is refused the same
    // way.
    static const SqlCase kCases[] = {
        {"select 99999999999999999999999999999999999999 + 0, -9999999999999999999999999999999999999.9 + 0.9", "fmt :numeric(38,0),:numeric(38,1)\n"
         "row 99999999999999999999999999999999999999|-9999999999999999999999999999999999999.0\ndone 1\n"},
        {"select 99999999999999999999999999999999999999 + 1", "fmt :numeric(38,0)\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select -99999999999999999999999999999999999999 - 1", "fmt :numeric(38,0)\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select 1234567890123456789.123 * 1000, 9999999999999999999.9999999999 * 9.99", "fmt :numeric(33,3),:numeric(33,12)\n"
         "row 1234567890123456789123.000|99899999999999999999.999999999001\ndone 1\n"},
        {"select 9999999999999999999.9999999999 * 9999999999999999999.9999999999", "fmt :numeric(38,20)\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select 99999999999999999999.9 * 999999999999999.9", "fmt :numeric(38,2)\nrow 99999999999999989999900000000000000.01\ndone 1\n"},
        {"select 1.0 / 3, 2.0 / 3.0, 10 % 3.5, -7.5 % 2, 12345678901234567890.12 / 0.01", "fmt :numeric(23,12),:numeric(9,6),:numeric(12,1),:numeric(12,1),:numeric(29,6)\n"
         "row 0.333333333333|0.666667|3.0|-1.5|1234567890123456789012.000000\ndone 1\n"},
        {"select convert(numeric(38,10), 1) / 0", "fmt :numeric(38,6)\nmsg 3607/16 Divide by zero occurred.\ndone\n"},
        {"set arithignore on\nselect convert(numeric(38,10), 1) / 0, 1.5 % 0", "done\nfmt :numeric(38,6),:numeric(12,1)\nrow NULL|NULL\ndone 1\n"},
        {"select -convert(numeric(38,0), 99999999999999999999999999999999999999)", "fmt :numeric(38,0)\nrow -99999999999999999999999999999999999999\ndone 1\n"},
        {"select abs(-12345678901234567890.5), round(12345678901234567890.45, 1), round(-2.5, 0), round(1234.5, -2)", "fmt :numeric(21,1),:numeric(23,2),:numeric(3,1),:numeric(6,1)\n"
         "row 12345678901234567890.5|12345678901234567890.50|-3.0|1200.0\ndone 1\n"},
        {"select floor(-1.5), ceiling(1.2), floor(12345678901234567890123456789.9), sign(-0.5), sign(0.0)", "fmt :numeric(2,0),:numeric(2,0),:numeric(30,0),:int,:int\n"
         "row -2|2|12345678901234567890123456789|-1|0\ndone 1\n"},
        {"select round(convert(numeric(38,0), 99999999999999999999999999999999999999), -1)", "fmt :numeric(38,0)\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select convert(money, 1.5) * 2.25, convert(money, 10) / 4.0, 3 * 1.5, convert(bigint, 9223372036854775807) + 0.5", "fmt :numeric(23,6),:numeric(24,6),:numeric(13,1),:numeric(21,1)\n"
         "row 3.375000|2.500000|4.5|9223372036854775807.5\ndone 1\n"},
        {"select 1.5 * 2e0, 1.5 + 0.25e0", "fmt :float,:float\nrow 3|1.75\ndone 1\n"},
    };
    // The rows pin the remaining rules. 1.0 / 3 keeps twelve places, 10 % 3.5 is 3.0 and -7.5 % 2
    // is -1.5. round(-2.5, 0) is -3.0 and round(1234.5, -2) is 1200.0. Negating the largest
    // 38-digit value fits, while rounding it to tens does not. A float operand turns the whole
    // result into float. Under arithignore, a division or modulo by zero yields NULL instead of
    // message 3607.
    RunEach(nullptr, kCases, std::size(kCases));
}

// sum and avg: exact, at the family's types, refused past 38 digits.
TEST(Numeric, SumAndAverage) {
    // sum of numeric(38,10) stays numeric(38,10) and sum of numeric(10,2) widens to numeric(38,2),
    // while avg keeps the column's own type. In the first case
    // 9999999999999999999999999999.9999999998 + 0.0000000001 still fits 38 digits. The second
    // case's ...9999 + 0.0000000001 reaches 10^28, a 39-digit value, so it gets 3606. avg(d) over
    // 1, 2, 2 is 5/3, rounded to 1.67; the NULL is skipped, the distinct sum is 1 + 2 = 3.00 and
    // the distinct average is 1.50.
    static const SqlCase kCases[] = {
        {"create table n (k int, a numeric(38,10) null, d numeric(10,2) null)\n"
         "insert n values (1, 9999999999999999999999999999.9999999998, 1)\n"
         "insert n values (2, 0.0000000001, 2)\ninsert n values (3, null, 2)\n"
         "select sum(a), avg(d), sum(distinct d), avg(distinct d), min(a), max(a) from n",
         "done\ndone 1\ndone 1\ndone 1\n"
         "fmt :numeric(38,10),:numeric(10,2),:numeric(38,2),:numeric(10,2),:numeric(38,10),:numeric(38,10)\n"
         "row 9999999999999999999999999999.9999999999|1.67|3.00|1.50|0.0000000001|9999999999999999999999999999.9999999998\n"
         "done 1\n"},
        {"create table n (a numeric(38,10) null)\n"
         "insert n values (9999999999999999999999999999.9999999999)\n"
         "insert n values (0.0000000001)\nselect sum(a) from n",
         "done\ndone 1\ndone 1\nfmt :numeric(38,10)\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        // sum and avg of the same values share one running sum: each keeps its own
        // result, DISTINCT its own sum, a group of NULLs gives NULL to both
        {"create table n (k int, d numeric(10,2) null)\n"
         "insert n values (1, 1)\ninsert n values (1, 2)\ninsert n values (1, 2)\n"
         "insert n values (2, null)\ninsert n values (3, -1.5)\n"
         "select k, avg(d), sum(d), avg(distinct d), sum(distinct d), count(d) from n group by k order by k\n"
         "select k from n group by k having avg(d) > 1.6 and sum(d) < 6 order by sum(d)",
         "done\ndone 1\ndone 1\ndone 1\ndone 1\ndone 1\n"
         "fmt k:int,:numeric(10,2),:numeric(38,2),:numeric(10,2),:numeric(38,2),:int\n"
         "row 1|1.67|5.00|1.50|3.00|3\nrow 2|NULL|NULL|NULL|NULL|0\nrow 3|-1.50|-1.50|-1.50|-1.50|1\ndone 3\n"
         "fmt k:int\nrow 1\ndone 1\n"},
        {"create table n (a numeric(38,10) null)\n"
         "insert n values (9999999999999999999999999999.9999999999)\n"
         "insert n values (0.0000000001)\nselect avg(a), sum(a) from n",
         "done\ndone 1\ndone 1\nfmt :numeric(38,10),:numeric(38,10)\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
    };
    // In the grouped case, HAVING keeps only k 1, with average 1.67 > 1.6 and sum 5 < 6. Group k 2
    // holds only NULL, so every aggregate is NULL and count(d) is 0. The last case asks for avg
    // before sum over the same overflowing column, and the reply is one 3606 with no row.
    RunEach(nullptr, kCases, std::size(kCases));
}

// Conversions to and from text, integers, money and float.
TEST(Numeric, Conversions) {
    // Text converts with rounding at the target scale. '-12345678901234567890.12345678905' has
    // eleven places, and its last 5 rounds the tenth place up to ...1234567891. ' 1.5 ' is read
    // despite its spaces, and 'abc' is a 249 syntax error. To int, bigint and tinyint the fraction
    // is dropped, not rounded: 2147483647.9 gives 2147483647 and 255.9 gives 255, while
    // 2147483648.0 itself is past int and refused. Money keeps four places, so 1.23456 rounds to
    // 1.2346, and 922337203685477.5808 is one ten-thousandth past its largest value.
    static const SqlCase kCases[] = {
        {"select convert(varchar(60), convert(numeric(38,10), -0.0000000001)), convert(char(5), 1.5)", "fmt :varchar(60),:char(5)\nrow -0.0000000001|1.5  \ndone 1\n"},
        {"select convert(numeric(38,10), '-12345678901234567890.12345678905'), convert(numeric(5,2), ' 1.5 ')", "fmt :numeric(38,10),:numeric(5,2)\nrow -12345678901234567890.1234567891|1.50\ndone 1\n"},
        {"select convert(numeric(5,2), 'abc')", "msg 249/16 Syntax error during explicit conversion of VARCHAR value 'abc' to a NUMERIC field.\n"
         "done\n"},
        {"select convert(int, convert(numeric(38,10), 2147483647.9)), convert(int, convert(numeric(38,10), -2147483648.9))", "fmt :int,:int\nrow 2147483647|-2147483648\ndone 1\n"},
        {"select convert(int, 2147483648.0)", "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '2147483648.0' to a INT field .\n"
         "done\n"},
        {"select convert(bigint, 9223372036854775807.0), convert(tinyint, 255.9)", "fmt :bigint,:tinyint\nrow 9223372036854775807|255\ndone 1\n"},
        {"select convert(numeric(19,4), convert(money, 922337203685477.5807)), "
         "convert(money, -922337203685477.5807), convert(money, 1.23456)", "fmt :numeric(19,4),:money,:money\nrow 922337203685477.5807|-922337203685477.5807|1.2346\n"
         "done 1\n"},
        {"select convert(money, 922337203685477.5808)", "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '922337203685477.5808' to a MONEY field .\n"
         "done\n"},
        {"select convert(float, 0.1), convert(float, 12345678901234567890.123456789), convert(real, 0.1)", "fmt :float,:float,:real\nrow 0.1|12345678901234567168|0.1\ndone 1\n"},
        {"select convert(numeric(38,20), 0.1e0), convert(numeric(10,3), 2.5e0 / 3)", "fmt :numeric(38,20),:numeric(10,3)\nrow 0.10000000000000000000|0.833\ndone 1\n"},
        {"select convert(numeric(38,37), 1.5), convert(numeric(38,38), 0.5), convert(numeric(5,3), 12.34)", "fmt :numeric(38,37),:numeric(38,38),:numeric(5,3)\n"
         "row 1.5000000000000000000000000000000000000|0.50000000000000000000000000000000000000|12.340\n"
         "done 1\n"},
        // was: the 2 read as 0.02
        {"select convert(numeric(5,2), 1.5) union all select 2", "fmt :numeric(12,2)\nrow 1.50\nrow 2.00\ndone 2\n"},
        {"select datalength(1.5), datalength(-99999999999999999999999999999999999999), datalength(convert(numeric(9,2), 0))",
         "fmt :int,:int,:int\nrow 2|17|2\ndone 1\n"},
        {"select convert(numeric(4,1), 999.95)", "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '999.95' to a NUMERIC field .\n"
         "done\n"},
    };
    // float turns 12345678901234567890.123456789 into 12345678901234567168, the nearest double. In
    // a UNION the int 2 counts as numeric(10,0), so with numeric(5,2) the column is numeric(12,2)
    // and 2 reads 2.00. numeric(4,1) refuses 999.95 because it rounds to 1000.0, which has five
    // digits.
    RunEach(nullptr, kCases, std::size(kCases));
}

// Order and comparison of numerics of every scale against int, bigint,
// money and float: in indexes, ORDER BY, GROUP BY, DISTINCT, MIN/MAX and joins.
TEST(Numeric, OrderAndComparisonAcrossTypes) {
    // Column n holds values just past the bigint range (9223372036854775808 and
    // -9223372036854775809). It also holds pairs one ten-billionth apart (1.5 and 1.4999999999, 0
    // and -0.0000000001) and one all-NULL row. The comparisons below therefore cross scales and
    // the 64-bit boundary.
    static const char* const kSetup =
        "create table m (k int not null, n numeric(38,10) null, d decimal(5,2) null, i int null, b bigint null,\n"
        "  mo money null, f float null)\n"
        "insert m values (1, 9223372036854775808, 1.50, 2, 9223372036854775807, 1.5, 1.5)\n"
        "insert m values (2, -9223372036854775809, -1.50, -2, -9223372036854775807, -1.5, -0.5)\n"
        "insert m values (3, 1.5, 1.5, 1, 2, 1.5, 1.5)\n"
        "insert m values (4, 1.4999999999, 2.00, 2, 1, 1.4999, 1.25)\n"
        "insert m values (5, -0.0000000001, 0, 0, 0, 0, 0)\n"
        "insert m values (6, 0, 0, 0, 0, -0.0001, 0)\n"
        "insert m values (7, 2, 999.99, 2, 2, 2, 2)\n"
        "insert m values (8, null, null, null, null, null, null)\n"
        "insert m values (9, 12, 12, 12, 12, 12, 12)\n";
    // Ascending n puts NULL first, then -9223372036854775809, -0.0000000001, 0, 1.4999999999, 1.5,
    // 2, 12 and 9223372036854775808, which gives k 8,2,5,6,4,3,7,9,1; descending keeps NULL last.
    // n > b holds only for 9223372036854775808 > 9223372036854775807 (k 1) and 1.4999999999 > 1 (k
    // 4). n = mo misses k 4, because money keeps 1.4999, and k 6, because -0.0001 is not 0.
    static const SqlCase kCases[] = {
        {"select k from m order by n, k", "fmt k:int\nrow 8\nrow 2\nrow 5\nrow 6\nrow 4\nrow 3\nrow 7\nrow 9\nrow 1\ndone 9\n"},
        {"select k from m order by n desc, k", "fmt k:int\nrow 1\nrow 9\nrow 7\nrow 3\nrow 4\nrow 6\nrow 5\nrow 2\nrow 8\ndone 9\n"},
        {"create index ix on m (n)\nselect k from m where n > 1.4999999999 and n <= 12 order by n", "done\nfmt k:int\nrow 3\nrow 7\nrow 9\ndone 3\n"},
        {"select k from m where n = d order by k", "fmt k:int\nrow 3\nrow 6\nrow 9\ndone 3\n"},
        {"select k from m where n = i order by k", "fmt k:int\nrow 6\nrow 7\nrow 9\ndone 3\n"},
        {"select k from m where n > b order by k", "fmt k:int\nrow 1\nrow 4\ndone 2\n"},
        {"select k from m where n = mo order by k", "fmt k:int\nrow 3\nrow 7\nrow 9\ndone 3\n"},
        {"select k from m where n < f order by k", "fmt k:int\nrow 2\nrow 5\ndone 2\n"},
        {"select k from m where i = 2.0 or i = 1.5 order by k", "fmt k:int\nrow 1\nrow 4\nrow 7\ndone 3\n"},
        {"select k from m where mo = 1.50000 order by k", "fmt k:int\nrow 1\nrow 3\ndone 2\n"},
        {"select k from m where n in (1.50, 2, 12.000) order by k", "fmt k:int\nrow 3\nrow 7\nrow 9\ndone 3\n"},
        {"select count(distinct n), count(distinct d), min(n), max(n), min(d), max(d) from m", "fmt :int,:int,:numeric(38,10),:numeric(38,10),:decimal(5,2),:decimal(5,2)\n"
         "row 8|6|-9223372036854775809.0000000000|9223372036854775808.0000000000|-1.50|999.99\ndone 1\n"},
        {"select d, count(*) from m group by d order by d", "fmt d:decimal(5,2),:int\nrow NULL|1\nrow -1.50|1\nrow 0.00|2\nrow 1.50|2\nrow 2.00|1\n"
         "row 12.00|1\nrow 999.99|1\ndone 7\n"},
        {"select a.k, b.k from m a, m b where a.n = b.d and a.k <> b.k order by a.k, b.k", "fmt k:int,k:int\nrow 3|1\nrow 6|5\nrow 7|4\ndone 3\n"},
        {"select k from m where n between -1 and 1.5 order by k", "fmt k:int\nrow 3\nrow 4\nrow 5\nrow 6\ndone 4\n"},
        {"select max(n * 2), min(n - d) from m", "fmt :numeric(38,10),:numeric(38,10)\n"
         "row 18446744073709551616.0000000000|-9223372036854775807.5000000000\ndone 1\n"},
    };
    // The join matches n to another row's d: k 3's 1.5 to k 1's 1.50, k 6's 0 to k 5's 0, and k
    // 7's 2 to k 4's 2.00. max(n * 2) is 2 * 9223372036854775808 = 18446744073709551616. min(n -
    // d) comes from k 2: -9223372036854775809 - (-1.50) = -9223372036854775807.5. count(distinct
    // d) is 6 because 1.50 equals 1.5 and the two zeros are equal.
    RunEach(kSetup, kCases, std::size(kCases));
}

// A database file written before numerics were kept as keys (scaled
// integers, text past 64 bits) is brought over when a session opens it:
// its values read, compare and sort as they did.
TEST(Numeric, AFileOfTheEarlierStorageIsBroughtOver) {
    // The table is created through a session that goes out of scope at the end of the block,
    // before the database file is opened directly with sqlite3.
    TempServer ts;
    {
        auto s = ts.Login();
        ASSERT_TRUE(s);
        Batch(*s, "create database old");
        Batch(*s, "use old");
        Batch(*s, "create table n (k int, a numeric(38,10) null, b numeric(5,2) null)");
    }
    // the rows as the earlier storage wrote them
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((std::filesystem::path(ts.Dir) / "old.db").string().c_str(), &db), SQLITE_OK);
    // The rows are written as the earlier storage kept them. a is an integer scaled by its 10
    // places, or text past 64 bits, and b is scaled by its 2 places; user_version is set to 0
    // alongside them.
    EXPECT_EQ(sqlite3_exec(db,
                           "insert into n values (1, 123456, 12345);"
                           "insert into n values (2, '12345678901234567890123456789', -5);"
                           "insert into n values (3, -10000000000, null);"
                           "pragma user_version = 0;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // A new session opens the file after it was written, so the stored values read back converted.
    // 123456 becomes 0.0000123456, 12345 becomes 123.45, the text '12345678901234567890123456789'
    // becomes 1234567890123456789.0123456789, -5 becomes -0.05 and -10000000000 becomes
    // -1.0000000000.
    auto s = ts.Login();
    ASSERT_TRUE(s);
    // k 1 is left out because its b, 123.45, is not below 100 and its a is positive. k 3 passes on
    // a < 0 although its b is NULL, and ordering by a puts its -1 before k 2's value.
    EXPECT_EQ(Batch(*s, "use old\nselect k, a, b from n where b < 100 or a < 0 order by a"),
              "msg 5701/10 Changed database context to 'old'.\ndone\n"
              "fmt k:int,a:numeric(38,10),b:numeric(5,2)\nrow 3|-1.0000000000|NULL\n"
              "row 2|1234567890123456789.0123456789|-0.05\ndone 2\n");
    // sum(b) is 123.45 + (-0.05) = 123.40, with k 3's NULL skipped, so the converted values add as
    // well as compare.
    EXPECT_EQ(Batch(*s, "select sum(b), max(a) from n"),
              "fmt :numeric(38,2),:numeric(38,10)\nrow 123.40|1234567890123456789.0123456789\ndone 1\n");
}

// Money and smallmoney refuse what lies outside their range, whether it comes
// as a parameter, a literal, a variable or an expression, into INSERT or UPDATE.
TEST(Numeric, MoneyRefusesWhatDoesNotFit) {
    // One statement with one float parameter value, and the reply that statement must produce.
    struct ParamCase {
        const char* sql;
        double param;
        const char* expect;
    };
    // money reaches 922337203685477.5807 and smallmoney spans -214748.3648 to 214748.3647. So
    // 1e16, 2e15 (the product 1e15 * 2), 1e6 and -214748.3649 are refused, while -214748.3648 and
    // 922337203685477.0 are stored.
    static const ParamCase kParams[] = {
        // was: stored as 922337203685477.5807, and smallmoney kept 1000000.0000
        {"insert m (a) values (@f)", 1e16,
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+16' to a MONEY field .\ndone\n"},
        {"update m set a = @f", -1e16,
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '-1e+16' to a MONEY field .\ndone\n"},
        {"insert m (a) values (@f * 2)", 1e15,
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '2e+15' to a MONEY field .\ndone\n"},
        {"insert m (s) values (@f)", 1e6,
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+06' to a SMALLMONEY field .\ndone\n"},
        {"update m set s = @f", -214748.3649,
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '-214748.3649' to a SMALLMONEY field .\ndone\n"},
        {"insert m (a, s) values (@f, @f)", -214748.3648, "done 1\n"},
        {"insert m (a) values (@f)", 922337203685477.0, "done 1\n"},
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    // The seed row (1, 1) is the only row the refused UPDATEs could change; the select below shows
    // it still at 1.0000.
    Batch(*s, "create table m (a money null, s smallmoney null)\ninsert m values (1, 1)");
    for (const ParamCase& c : kParams) {
        SCOPED_TRACE(c.sql);
        // Each statement gets a fresh one-element Params named @f, typed Float with length 8, so
        // the value travels as a float parameter.
        Params ps(1);
        ps[0].Name = "@f";
        ps[0].Val.SetFloat(DataType::Float, c.param);
        ps[0].Format.Type = DataType::Float;
        ps[0].Format.MaxLength = 8;
        s->ExecuteLanguage(c.sql, ps);
        // SCOPED_TRACE labels any mismatch with the statement's text; Trace(*s) is compared with
        // that statement's whole expected reply.
        EXPECT_EQ(Trace(*s), c.expect);
    }
    // Three rows remain, because the refused statements added or changed nothing. The two accepted
    // inserts added -214748.3648 in both columns and 922337203685477 with s left NULL.
    EXPECT_EQ(Batch(*s, "select a, s from m order by a"),
              "fmt a:money,s:smallmoney\nrow -214748.3648|-214748.3648\nrow 1.0000|1.0000\n"
              "row 922337203685477.0000|NULL\ndone 3\n");
    // bulk copy In: a float or a money value past the column's range is the row's error
    auto b = ts.Login("sa", "", true);
    ASSERT_TRUE(b);
    Messages msgs;
    auto in = b->BulkInit("m", true, msgs);
    ASSERT_TRUE(in);
    // The row has one value per column of m, a then s. Each refused SendRow is followed by
    // CancelBatch before the next row is sent.
    Row r(2);
    r[0].SetFloat(DataType::Float, 1e16);
    EXPECT_FALSE(in->SendRow(r, msgs));
    EXPECT_EQ(msgs.back().Number, 247);
    in->CancelBatch();
    // The second row leaves a NULL and puts into s a money value past smallmoney's range, which is
    // refused with 247 as well.
    r[0].SetNull(DataType::Money);
    r[1].SetMoney(DataType::Money, 2147483648);
    EXPECT_FALSE(in->SendRow(r, msgs));
    EXPECT_EQ(msgs.back().Number, 247);
    in->CancelBatch();
    int64_t count = 0;
    // Done reports how many rows were copied; both rows were refused and their batches cancelled,
    // so the count is 0.
    ASSERT_TRUE(in->Done(count, msgs));
    EXPECT_EQ(count, 0);

    // Literals, variables, money columns, bigint columns and int columns are each checked against
    // the target's range. 1000000 fits money but not smallmoney, and bigint 9223372036854775807 is
    // past money's largest value. In the last case, bigint 922337203685477 and int -214748 fit,
    // and the UPDATE changes only the seed row, where a = 1.
    static const SqlCase kCases[] = {
        {"declare @f float\nselect @f = 1e16\ninsert m (a) values (@f)",
         "done\ndone 1\nmsg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+16' to a MONEY field .\ndone\n"},
        {"insert m (a) values (1e16)",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+16' to a MONEY field .\ndone\n"},
        // was: smallmoney columns kept 1000000.0000 and 922337203685477.5807
        {"insert m (a) values (1000000)\ninsert m (s) select a from m",
         "done 1\nmsg 247/16 Arithmetic overflow during implicit conversion of MONEY value '1000000.0000' to a SMALLMONEY field .\n"
         "done\n"},
        {"insert m (a) values (922337203685477.5807)\nupdate m set s = a",
         "done 1\nmsg 247/16 Arithmetic overflow during implicit conversion of MONEY value '922337203685477.5807' to a SMALLMONEY field .\n"
         "done\n"},
        {"create table i (b bigint, n int)\ninsert i values (9223372036854775807, 300000)\ninsert m (a) select b from i",
         "done\ndone 1\nmsg 247/16 Arithmetic overflow during implicit conversion of BIGINT value '9223372036854775807' to a MONEY field .\n"
         "done\n"},
        {"create table i (b bigint, n int)\ninsert i values (9223372036854775807, 300000)\nupdate m set s = n from i",
         "done\ndone 1\nmsg 247/16 Arithmetic overflow during implicit conversion of INT value '300000' to a SMALLMONEY field .\n"
         "done\n"},
        {"create table i (b bigint, n int)\ninsert i values (922337203685477, -214748)\n"
         "insert m (a, s) select b, n from i\nupdate m set a = n, s = convert(money, 214748.3647) from i where m.a = 1\n"
         "select a, s from m order by a",
         "done\ndone 1\ndone 1\ndone 1\nfmt a:money,s:smallmoney\nrow -214748.0000|214748.3647\n"
         "row 922337203685477.0000|-214748.0000\ndone 2\n"},
    };
    RunEach("create table m (a money null, s smallmoney null)\ninsert m values (1, 1)", kCases, std::size(kCases));
}

// A UNION's column has the type of the widest of its selects' values (a
// numeric with the most integer digits and the largest scale of them), and
// every select's values are converted to it.
TEST(Numeric, UnionConvertsToTheResultType) {
    // Each column of u holds a value at or near its type's limit, so a conversion that lost a
    // digit would show in the rows.
    static const char* const kSetup =
        "create table u (n numeric(10,3), m money, sm smallmoney, f float, i int, b bigint, t tinyint, d decimal(5,1))\n"
        "insert u values (1234567.125, 922337203685477.5807, -214748.3648, 0.5, 2147483647, 9223372036854775807, 255, 9999.9)";
    // The result column keeps the most integer digits and the largest scale. int (10,0) with 2.5
    // (2,1) gives numeric(11,1), and decimal(5,1) with numeric(10,3) gives 7 integer digits and 3
    // places, decimal(10,3). Money meets a numeric as numeric(19,4), smallmoney with int gives
    // money, and any float makes the column float. numeric(38,10) with a 38-digit integer becomes
    // numeric(38,0), so 1.5 rounds to 2. bigint with money is typed money, and the largest bigint
    // is then refused.
    static const SqlCase kCases[] = {
        // was: the 2.5 read as 0, the money as the integer 22500, the numeric as money 0.0001
        {"select 1 union all select 2.5", "fmt :numeric(11,1)\nrow 1.0\nrow 2.5\ndone 2\n"},
        {"select 1.5 union all select convert(money, 2.25)", "fmt :numeric(19,4)\nrow 1.5000\nrow 2.2500\ndone 2\n"},
        {"select n from u union all select m from u", "fmt n:numeric(19,4)\nrow 1234567.1250\nrow 922337203685477.5807\ndone 2\n"},
        {"select m from u union all select n from u", "fmt m:numeric(19,4)\nrow 922337203685477.5807\nrow 1234567.1250\ndone 2\n"},
        {"select i from u union all select d from u", "fmt i:decimal(11,1)\nrow 2147483647.0\nrow 9999.9\ndone 2\n"},
        {"select d from u union all select n from u", "fmt d:decimal(10,3)\nrow 9999.900\nrow 1234567.125\ndone 2\n"},
        {"select sm from u union all select i from u", "fmt sm:money\nrow -214748.3648\nrow 2147483647.0000\ndone 2\n"},
        {"select t from u union all select b from u union all select i from u",
         "fmt t:bigint\nrow 255\nrow 9223372036854775807\nrow 2147483647\ndone 3\n"},
        {"select f from u union all select n from u union all select m from u",
         "fmt f:float\nrow 0.5\nrow 1234567.125\nrow 922337203685477.6\ndone 3\n"},
        {"select m from u union select convert(money, 922337203685477.5807) union select n from u order by 1",
         "fmt m:numeric(19,4)\nrow 1234567.1250\nrow 922337203685477.5807\ndone 2\n"},
        {"select b from u union all select m from u",
         "fmt b:money\nmsg 247/16 Arithmetic overflow during implicit conversion of BIGINT value '9223372036854775807' to a MONEY field .\n"
         "done\n"},
        // past 38 digits the scale gives way to the integer digits
        {"select convert(numeric(38,10), 1.5) union all select 12345678901234567890123456789012345678",
         "fmt :numeric(38,0)\nrow 2\nrow 12345678901234567890123456789012345678\ndone 2\n"},
        {"select k = 1 from u where 1.5 in (select i from u union select 1.5)", "fmt k:int\nrow 1\ndone 1\n"},
        {"select 1 union all select 2, 3",
         "msg 205/16 All queries in a SQL statement containing set operators must have an equal number of expressions in their target lists.\n"
         "done\n"},
    };
    // UNION without ALL removes the money value that appears twice once both are converted,
    // leaving two rows.
    RunEach(kSetup, kCases, std::size(kCases));
}

// CASE, coalesce and isnull type their result as a UNION's column: the
// widest of the branches' types, every branch's value converted to it.
TEST(Numeric, CaseAndCoalesceTakeTheWidestType) {
    // f holds 3e9, which is past int, and n is NULL, so isnull and coalesce fall through to their
    // later arguments.
    static const char* const kSetup =
        "create table z (n numeric(5,2) null, m money null, i int null, f float null)\n"
        "insert z values (null, 922337203685477.5807, 7, 3e9)";
    // Branch types combine as in a UNION. numeric(5,1) with 12345678.125 (11,3) takes 8 integer
    // digits and 3 places, numeric(11,3). isnull(n, 1234.567) takes the literal's 4 integer digits
    // and 3 places, numeric(7,3). isnull(n, 0) takes int's 10 integer digits and n's 2 places,
    // numeric(12,2). coalesce(n, i, m) is typed numeric(19,4), so the int 7 it returns reads
    // 7.0000.
    static const SqlCase kCases[] = {
        // was: int 2, an int 3000000000, int 2 for money 2.5, and numeric(5,1) holding 12345678.1
        {"select case when 1 = 0 then 1 else 2.5 end, case when i = 0 then i else f end, "
         "case i when 2 then 1 else convert(money, 2.5) end, case when i = 0 then convert(numeric(5,1), 1) else 12345678.125 end "
         "from z",
         "fmt :numeric(11,1),:float,:money,:numeric(11,3)\nrow 2.5|3e+09|2.5000|12345678.125\ndone 1\n"},
        {"select case when i = 7 then m else 1.5 end, case when i = 0 then 1.5 else m end from z",
         "fmt :numeric(19,4),:numeric(19,4)\nrow 922337203685477.5807|922337203685477.5807\ndone 1\n"},
        {"select case when i = 0 then convert(smallmoney, 1) else m end from z",
         "fmt :money\nrow 922337203685477.5807\ndone 1\n"},
        {"select case when i = 7 then convert(numeric(38,10), 1.5) else 12345678901234567890123456789012345678 end from z",
         "fmt :numeric(38,0)\nrow 2\ndone 1\n"},
        // was: numeric(5,2) holding 922337203685477.58, the money cut to two places
        {"select isnull(n, m), coalesce(n, m), isnull(n, 1234.567), coalesce(n, i, m), isnull(i, 0), isnull(n, 0) from z",
         "fmt :numeric(19,4),:numeric(19,4),:numeric(7,3),:numeric(19,4),:int,:numeric(12,2)\n"
         "row 922337203685477.5807|922337203685477.5807|1234.567|7.0000|7|0.00\ndone 1\n"},
        {"select isnull(i, 9223372036854775807) from z", "fmt :bigint\nrow 7\ndone 1\n"},
    };
    RunEach(kSetup, kCases, std::size(kCases));
}

// Sums of numerics, money and integers, by COMPUTE and in SQL, stop with 3606
// past their type's range; smallmoney sums as money and a numeric at 38 digits.
TEST(Numeric, SumsRefuseOverflow) {
    // Group 1 puts each column at its type's largest value plus one more row, so its sums pass
    // their ranges. Group 2 holds small values whose sums fit.
    static const char* const kSetup =
        "create table c (g int, n numeric(38,10) null, m money null, s smallmoney null, i int null, d numeric(5,2) null)\n"
        "insert c values (1, 9999999999999999999999999999.9999999999, 922337203685477.5807, 214748.3647, 2147483647, 999.99)\n"
        "insert c values (1, 0.0000000001, 0.0001, 0.0001, 1, 999.99)\n"
        "insert c values (2, -1, 0.0001, 0.0001, -1, 0.01)\n"
        "insert c values (2, -2, 0.0002, 0.0002, -2, 0.02)";
    // sum(s) is typed money, so 214748.3647 + 0.0001 = 214748.3648 is kept although it is past
    // smallmoney. sum(d) widens numeric(5,2) to numeric(38,2), so 999.99 * 2 = 1999.98 fits. The
    // money average (0.0001 + 0.0002) / 2 = 0.00015 rounds to 0.0002, both by COMPUTE and in a
    // query. The three large money values have ten-thousandths averaging (5807 + 5805 + 5802) / 3
    // = 5804.67, which rounds to 5805, although their total is past money's range.
    static const SqlCase kCases[] = {
        // was: the sums wrapped to negative values (or stopped the server on a sanitizer build)
        {"select n from c where g = 1 compute sum(n)",
         "fmt n:numeric(38,10)\nrow 9999999999999999999999999999.9999999999\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select m from c where g = 1 compute sum(m)",
         "fmt m:money\nrow 922337203685477.5807\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select i from c where g = 1 compute sum(i)",
         "fmt i:int\nrow 2147483647\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select g, s, d from c order by g compute sum(s), sum(d) by g",
         "fmt g:int,s:smallmoney,d:numeric(5,2)\nrow 1|214748.3647|999.99\nrow 1|0.0001|999.99\ncompute 214748.3648|1999.98\n"
         "fmt g:int,s:smallmoney,d:numeric(5,2)\nrow 2|0.0001|0.01\nrow 2|0.0002|0.02\ncompute 0.0003|0.03\ndone 4\n"},
        // was: 0.0001, the mean cut off instead of rounded as avg in a query rounds it
        {"select m from c where g = 2 compute avg(m)\nselect avg(m) from c where g = 2",
         "fmt m:money\nrow 0.0001\nrow 0.0002\ncompute 0.0002\ndone 2\nfmt :money\nrow 0.0002\ndone 1\n"},
        // was: 2147483648 in an int column, 214748.3648 in a smallmoney one
        {"select sum(i) from c where g = 1", "fmt :int\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select sum(s), sum(d), sum(n) from c where g = 2", "fmt :money,:numeric(38,2),:numeric(38,10)\n"
         "row 0.0003|0.03|-3.0000000000\ndone 1\n"},
        {"select sum(s) from c where g = 1", "fmt :money\nrow 214748.3648\ndone 1\n"},
        // was: -922337203685477.5808 in a query (the mean taken as a double), 3606 by COMPUTE
        {"create table a (m money)\ninsert a values (922337203685477.5807)\ninsert a values (922337203685477.5805)\n"
         "insert a values (922337203685477.5802)\nselect avg(m), avg(distinct m) from a\nselect m from a compute avg(m)",
         "done\ndone 1\ndone 1\ndone 1\nfmt :money,:money\nrow 922337203685477.5805|922337203685477.5805\ndone 1\n"
         "fmt m:money\nrow 922337203685477.5807\nrow 922337203685477.5805\nrow 922337203685477.5802\n"
         "compute 922337203685477.5805\ndone 3\n"},
    };
    RunEach(kSetup, kCases, std::size(kCases));

    // the compute columns are described with the sums' types
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, kSetup);
    s->ExecuteLanguage("select s, d, i from c compute sum(s), sum(d), sum(i), avg(d)");
    // Tokens are read until None or Done, so the compute's description has arrived before
    // Computes() is inspected.
    for (Token t = s->Next(); t != Token::None && t != Token::Done; t = s->Next()) {}
    ASSERT_EQ(s->Computes().size(), 1u);
    const auto& cols = s->Computes()[0].Columns;
    ASSERT_EQ(cols.size(), 4u);
    // sum(s) is described as money, sum(d) as numeric(38,2) and sum(i) as int, and avg(d) keeps
    // the column's precision 5.
    EXPECT_EQ(cols[0].Type, DataType::Money);
    EXPECT_EQ(cols[1].Type, DataType::Numeric);
    EXPECT_EQ(cols[1].Precision, 38);
    EXPECT_EQ(cols[1].Scale, 2);
    EXPECT_EQ(cols[2].Type, DataType::Int);
    EXPECT_EQ(cols[3].Precision, 5);
}

// The lowest money, smallmoney, int, smallint and bigint have no opposite in
// their type, nor has any tinyint but 0; abs and round stay in the type too.
TEST(Numeric, UnaryMinusAtTheLowestValue) {
    // Negating the lowest money or smallmoney has no result in the type, so the reply is 3606.
    // Negating the largest fits, as the fifth case shows, and -214748.3647 becomes 214748.3647.
    static const SqlCase kCases[] = {
        // was: -922337203685477.5808 and 214748.3648 (outside smallmoney)
        {"declare @m money\nselect @m = -922337203685477.5808\nselect -@m",
         "done\ndone 1\nfmt :money\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"declare @s smallmoney\nselect @s = -214748.3648\nselect -@s",
         "done\ndone 1\nfmt :smallmoney\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select -convert(money, -922337203685477.5808)", "fmt :money\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select -convert(smallmoney, -214748.3648)", "fmt :smallmoney\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"declare @m money, @s smallmoney\nselect @m = 922337203685477.5807, @s = -214748.3647\nselect -@m, -@s, -convert(money, 1.5)",
         "done\ndone 1\nfmt :money,:smallmoney,:money\nrow -922337203685477.5807|214748.3647|-1.5000\ndone 1\n"},
        // was: 32768 in a smallint, 2147483648 in an int, 214748.3648 in a smallmoney, -255 and 260 in a tinyint
        {"select -s from q", "fmt s:smallint\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select -convert(smallint, -32768)", "fmt :smallint\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select abs(s) from q", "fmt :smallint\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select abs(i) from q", "fmt :int\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select abs(sm) from q", "fmt :smallmoney\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select -t from q", "fmt t:tinyint\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select round(t, -1) from q", "fmt :tinyint\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select round(convert(smallint, 32767), -1)", "fmt :smallint\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select round(-sm, -1) from q where sm > 0", "fmt :smallmoney\ndone 0\n"},
        {"select round(convert(smallmoney, 214748.3647), -1)", "fmt :smallmoney\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select abs(s + 1), -(s + 1), abs(convert(smallint, -32767)), round(convert(tinyint, 249), -1), -convert(tinyint, 0), "
         "abs(sm + convert(smallmoney, 0.0001)), round(convert(smallmoney, 214748.3), 0) from q",
         "fmt :int,:int,:smallint,:tinyint,:tinyint,:money,:smallmoney\n"
         "row 32767|32767|32767|250|0|214748.3647|214748.0000\ndone 1\n"},
    };
    // q holds the lowest smallint, int and smallmoney and the largest tinyint, so abs and unary
    // minus of them overflow. round(255, -1) gives 260, which is past tinyint. s + 1 is an int, so
    // abs(s + 1) and -(s + 1) are 32767; round(249, -1) is 250 and -0 stays 0. sm + 0.0001 is
    // money, so its abs is 214748.3647. round(-sm, -1) where sm > 0 matches no row, so it raises
    // nothing.
    RunEach("create table q (s smallint, t tinyint, sm smallmoney, i int)\n"
             "insert q values (-32768, 255, -214748.3648, -2147483648)",
             kCases, std::size(kCases));
}

// A procedure's return status and output parameters are converted to the
// caller's int and variables; a value that does not fit them is reported.
TEST(Numeric, ProcedureResultsThatDoNotFit) {
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    // big returns a value past int, cash returns a money value, and wide sets outputs too wide for
    // the caller's numeric(5,2) and smallmoney variables.
    Batch(*s, "create procedure big as return 3000000000");
    Batch(*s, "create procedure cash as declare @m money select @m = 12.5 return @m");
    Batch(*s, "create procedure wide @o numeric(38,2) output, @m money output as select @o = 12345.5, @m = 1000000");
    // was: the status wrapped to -1294967296; money 12.5 came back as 125000
    EXPECT_EQ(Batch(*s, "declare @r int\nexec @r = big\nselect @r"),
              "done\nmsg 247/16 Arithmetic overflow during implicit conversion of BIGINT value '3000000000' to a INT field .\n"
              "done\nstatus 0\ndone\nfmt :int\nrow 0\ndone 1\n");
    // big's 3000000000 is reported as a bigint with 247, then status 0 is sent and @r reads 0.
    // cash's 12.5 reaches the int status as 12, with the fraction dropped. In the next batch wide
    // still sends 12345.50 and 1000000.0000 as output parameters. Both 247s come before the
    // status, and @v and @s stay NULL.
    EXPECT_EQ(Batch(*s, "declare @r int\nexec @r = cash\nselect @r"), "done\nstatus 12\ndone\nfmt :int\nrow 12\ndone 1\n");
    // was: the caller's variables kept NULL without a word
    EXPECT_EQ(Batch(*s, "declare @v numeric(5,2), @s smallmoney\nexec wide @v output, @s output\nselect @v, @s"),
              "done\nmsg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '12345.50' to a NUMERIC field .\n"
              "msg 247/16 Arithmetic overflow during implicit conversion of MONEY value '1000000.0000' to a SMALLMONEY field .\n"
              "status 0\npfmt @o:numeric(38,2),@m:money\nparams 12345.50|1000000.0000\ndone\n"
              "fmt :numeric(5,2),:smallmoney\nrow NULL|NULL\ndone 1\n");
}

// money * money and a quotient by money stay money, exact to the
// ten-thousandth and refused only when the result does not fit.
TEST(Numeric, MoneyProductsAndQuotients) {
    // Money results keep four places, rounding half away from zero. 1.0001 * 1.0001 = 1.00020001
    // gives 1.0002, -1.5 * 0.0003 = -0.00045 gives -0.0005, 1 / 3 gives 0.3333 and 2 / 3 gives
    // 0.6667. The largest money times 1.0001, or divided by 0.5, is refused. 2 % 0.3 leaves
    // 0.2000, and a NULL divisor gives NULL.
    static const SqlCase kCases[] = {
        // was: 3606 for a product that fits, the ten-thousandths of the product passing 64 bits
        {"select convert(money, 100000000) * convert(money, 1000), convert(money, 1.0001) * convert(money, 1.0001), "
         "convert(smallmoney, -1.5) * convert(money, 0.0003)",
         "fmt :money,:money,:money\nrow 100000000000.0000|1.0002|-0.0005\ndone 1\n"},
        {"select convert(money, 922337203685477.5807) * convert(money, 1.0001)", "fmt :money\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        // was: a float, 922337203685477.6 and 0.3333333333333333
        {"select convert(money, 922337203685477.5807) / convert(money, 1), convert(money, 1) / convert(money, 3), "
         "2 / convert(money, 3), convert(money, -2) / convert(smallmoney, 3), convert(money, 2) / 3",
         "fmt :money,:money,:money,:money,:money\n"
         "row 922337203685477.5807|0.3333|0.6667|-0.6667|0.6667\ndone 1\n"},
        {"select convert(money, 922337203685477.5807) / convert(money, 0.5)", "fmt :money\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n"},
        {"select convert(money, 1) / convert(money, 0)", "fmt :money\nmsg 3607/16 Divide by zero occurred.\ndone\n"},
        {"select convert(money, 5) / convert(money, null), convert(money, 2) % convert(money, 0.3)",
         "fmt :money,:money\nrow NULL|0.2000\ndone 1\n"},
    };
    RunEach(nullptr, kCases, std::size(kCases));
}

// A value handed on from one column, variable or parameter to another of
// another numeric, money or integer type is rounded to the target's scale and
// refused when it does not fit, by INSERT ... SELECT, UPDATE and a variable
// assigned by SELECT.
TEST(Numeric, ValuesHandedOnBetweenTypes) {
    // a holds a numeric with 20 integer digits, the largest money, 1e20 as float, and 12.3456 in
    // numeric(5,3), which stores it as 12.346. Each column of b is too narrow for some of these.
    static const char* const kSetup =
        "create table a (n numeric(38,10), m money, f float, s numeric(5,3))\n"
        "insert a values (12345678901234567890.1234567890, 922337203685477.5807, 1e20, 12.3456)\n"
        "create table b (n2 numeric(10,2) null, n20 numeric(20,0) null, n1 numeric(5,1) null, m money null, "
        "t tinyint null)";
    // Into numeric(20,0) the numeric's fraction .1234567890 rounds down, and money
    // 922337203685477.5807 rounds up to 922337203685478. s becomes 12.3 in numeric(5,1) and
    // 12.3460 in money. Refused: 12 * 100000000000000000 into numeric(5,1), 12.346 * 1000 =
    // 12346.000 past its 9999.9, and 256.0 into tinyint; 255.9 drops its fraction to 255. A
    // refused variable keeps its value: @n2 stays NULL and @m keeps 12.3460. Ordered descending, 2
    // * 200 = 400 comes first and is refused, and @t stays NULL.
    static const SqlCase kCases[] = {
        {"insert b (n20) select n from a\ninsert b (n20) select m from a\ninsert b (n1) select s from a\n"
         "insert b (m) select s from a\nselect n20, n1, m from b",
         "done 1\ndone 1\ndone 1\ndone 1\nfmt n20:numeric(20,0),n1:numeric(5,1),m:money\n"
         "row 12345678901234567890|NULL|NULL\nrow 922337203685478|NULL|NULL\nrow NULL|12.3|NULL\n"
         "row NULL|NULL|12.3460\ndone 4\n"},
        {"insert b (n2) select n from a",
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '12345678901234567890.1234567890' to a NUMERIC field .\n"
         "done\n"},
        {"insert b (n2) select m from a",
         "msg 247/16 Arithmetic overflow during implicit conversion of MONEY value '922337203685477.5807' to a NUMERIC field .\n"
         "done\n"},
        {"insert b (n1) select convert(bigint, s) * 100000000000000000 from a",
         "msg 247/16 Arithmetic overflow during implicit conversion of BIGINT value '1200000000000000000' to a NUMERIC field .\n"
         "done\n"},
        {"insert b (m) select n from a",
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '12345678901234567890.1234567890' to a MONEY field .\n"
         "done\n"},
        {"insert b (n20) select f from a",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+20' to a NUMERIC field .\ndone\n"},
        {"insert b (n1) values (1)\nupdate b set n1 = s * 1000 from a",
         "done 1\nmsg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '12346.000' to a NUMERIC field .\n"
         "done\n"},
        {"insert b (t) select 255.9\ninsert b (t) select 256.0\nselect t from b",
         "done 1\nmsg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '256.0' to a TINYINT field .\n"
         "done\nfmt t:tinyint\nrow 255\ndone 1\n"},
        {"declare @n2 numeric(10,2), @n20 numeric(20,0), @n1 numeric(5,1), @m money\n"
         "select @n20 = n, @n1 = s, @m = s from a\nselect @n2 = m from a\nselect @m = n from a\n"
         "select @n2, @n20, @n1, @m",
         "done\ndone 1\n"
         "msg 247/16 Arithmetic overflow during implicit conversion of MONEY value '922337203685477.5807' to a NUMERIC field .\n"
         "done\n"
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '12345678901234567890.1234567890' to a MONEY field .\n"
         "done\nfmt :numeric(10,2),:numeric(20,0),:numeric(5,1),:money\n"
         "row NULL|12345678901234567890|12.3|12.3460\ndone 1\n"},
        // was: the rows after the one refused were still assigned, and the statement then counted its rows
        {"insert b (n2) values (1)\ninsert b (n2) values (2)\ndeclare @t tinyint\n"
         "select @t = n2 * 200 from b order by n2 desc\nselect @t",
         "done 1\ndone 1\ndone\n"
         "msg 247/16 Arithmetic overflow during implicit conversion of NUMERIC value '400.00' to a TINYINT field .\n"
         "done\nfmt :tinyint\nrow NULL\ndone 1\n"},
    };
    RunEach(kSetup, kCases, std::size(kCases));
}

// An identity column's next value past its precision is refused, by INSERT
// and by bulk copy, and the rows before it are kept; bulk copy takes a
// numeric identity the client gives.
TEST(Numeric, IdentityStopsAtItsPrecision) {
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    // numeric(1,0) holds no more than 9, so the identity has room for nine values.
    Batch(*s, "create table idn (id numeric(1,0) identity, v int)\ncreate table src (v int)");
    // Eight src rows make the first INSERT ... SELECT take ids 1 to 8. Value 2 then takes id 9,
    // and value 3 would need 10, which is refused.
    for (int k = 0; k < 8; ++k) Batch(*s, "insert src values (1)");
    // was: 10 stored in a numeric(1,0) column
    EXPECT_EQ(Batch(*s, "insert idn (v) select v from src\ninsert idn (v) values (2)\ninsert idn (v) values (3)"),
              "done 8\ndone 1\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n");
    // Deleting ids 6 to 9 removes four rows, yet eight more rows cannot fit in one digit. Count 5
    // with max 5 afterwards shows the refused statement kept none of them.
    EXPECT_EQ(Batch(*s, "delete idn where id > 5\ninsert idn (v) select v from src"),
              "done 4\nmsg 3606/16 Arithmetic overflow occurred.\ndone\n");
    EXPECT_EQ(Batch(*s, "select count(*), max(id) from idn"), "fmt :int,:numeric(1,0)\nrow 5|5\ndone 1\n");
    auto b = ts.Login("sa", "", true);
    ASSERT_TRUE(b);
    Messages msgs;
    auto in = b->BulkInit("idn", true, msgs);
    ASSERT_TRUE(in);
    Row r(2);
    // With the identity left NULL, the row is refused with 3606, since the column has no room for
    // another generated value.
    r[0].SetNull(DataType::Numeric);
    r[1].SetInt(DataType::Int, 4);
    EXPECT_FALSE(in->SendRow(r, msgs));
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back().Number, 3606);
    in->CancelBatch();
    // was: a numeric identity given by the client failed every row (7200)
    r[0].SetNumeric(DataType::Numeric, Numeric{10, 2, 0});
    EXPECT_FALSE(in->SendRow(r, msgs));
    EXPECT_EQ(msgs.back().Number, 3606);
    in->CancelBatch();
    r[0].SetNumeric(DataType::Numeric, Numeric{7, 1, 0});
    EXPECT_TRUE(in->SendRow(r, msgs));
    int64_t count = 0;
    ASSERT_TRUE(in->Done(count, msgs));
    EXPECT_EQ(Batch(*s, "select id, v from idn where id > 4"), "fmt id:numeric(1,0),v:int\nrow 5|1\nrow 7|4\ndone 2\n");
}
