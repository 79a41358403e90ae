// Exact numbers where they meet other types: subqueries that compare a
// numeric or money value with a column of another type, nullif, a
// conversion to smallmoney, money's remainder, sums past their type, numbers
// stored into character columns, and number texts whose exponent moves the
// point. The expected values were worked out apart from the server, by
// decimal arithmetic at 80 digits.
#include <gtest/gtest.h>

#include <string>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

struct SqlCase {
    const char* sql;
    const char* expect;
};

void RunInOrder(const char* Setup, const SqlCase* Cases, size_t N) {
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, Setup);
    for (size_t k = 0; k < N; ++k) {
        SCOPED_TRACE(Cases[k].sql);
        EXPECT_EQ(Batch(*s, Cases[k].sql), Cases[k].expect);
    }
}

const char* const kMixed =
    "create table s (k int, n numeric(10,2) null, m money null, i int null, f float null, c varchar(10) null)\n"
    "insert s values (1, 1.50, 1.5, 1, 1.5, '1.5')\n"
    "insert s values (2, 2.00, 2, 2, 2, '2')\n"
    "insert s values (3, -0.25, 7, null, null, null)\n"
    "insert s values (4, null, 0.25, 5, 0.25, ' 7 ')\n"
    "create table u (k int, n numeric(10,2) null, m money null, i int null)\n"
    "insert u select k, n, m, i from s\n"
    "create index un on u (n)\ncreate index um on u (m)\ncreate index ui on u (i)";

} // namespace

// IN, = ANY, > ANY and ALL over a subquery whose column has another type
// than the value it is compared with compare the two as "=" and "<" do,
// each value in its own type, with and without an index on the subquery's
// column; ALL is not true for a NULL value.
TEST(ExactOutside, SubqueriesCompareValuesOfOtherTypes) {
    static const SqlCase kCases[] = {
        // was: nothing found, money's ten-thousandths and numeric keys compared as they are stored
        {"select k from s where n in (select m from s) order by k", "fmt k:int\nrow 1\nrow 2\ndone 2\n"},
        {"select k from s where m in (select i from u) order by k", "fmt k:int\nrow 2\ndone 1\n"},
        {"select k from s where i in (select n from u) order by k", "fmt k:int\nrow 2\ndone 1\n"},
        {"select k from s where n = any (select f from s) order by k", "fmt k:int\nrow 1\nrow 2\ndone 2\n"},
        {"select k from s where m = any (select n from u where u.k = s.k) order by k", "fmt k:int\nrow 1\nrow 2\ndone 2\n"},
        {"select k from s where m in (select n from u union select i from u) order by k",
         "fmt k:int\nrow 1\nrow 2\ndone 2\n"},
        // was: every row, a NOT IN of another type never matching
        {"select k from s where n not in (select i from u where i is not null) order by k",
         "fmt k:int\nrow 1\nrow 3\ndone 2\n"},
        {"select k from s where n not in (select i from u) order by k", "fmt k:int\ndone 0\n"},
        // was: taken as IN, whatever the operator
        {"select k from s where n > any (select i from u) order by k", "fmt k:int\nrow 1\nrow 2\ndone 2\n"},
        {"select k from s where i <> any (select i from u where i = 2) order by k", "fmt k:int\nrow 1\nrow 4\ndone 2\n"},
        {"select k from s where m < some (select n from u) order by k", "fmt k:int\nrow 1\nrow 4\ndone 2\n"},
        // was: keys against integers and money, and true for a NULL value
        {"select k from s where n < all (select m from u) order by k", "fmt k:int\nrow 3\ndone 1\n"},
        {"select k from s where i >= all (select n from u where n is not null) order by k", "fmt k:int\nrow 2\nrow 4\ndone 2\n"},
        {"select k from s where m !< all (select n from u where n is not null) order by k", "fmt k:int\nrow 2\nrow 3\ndone 2\n"},
        {"select k from s where m > all (select n from u where u.k < s.k) order by k",
         "fmt k:int\nrow 1\nrow 2\nrow 3\ndone 3\n"},
        {"select k from s where i > all (select i from u where i > 100) order by k",
         "fmt k:int\nrow 1\nrow 2\nrow 3\nrow 4\ndone 4\n"},
        // character values: the exact value the text spells
        {"select k from s where m in (select c from s) order by k", "fmt k:int\nrow 1\nrow 2\nrow 3\ndone 3\n"},
        {"select k from s where c in (select m from u) order by k", "fmt k:int\nrow 1\nrow 2\nrow 4\ndone 3\n"},
    };
    RunInOrder(kMixed, kCases, std::size(kCases));

    // a marker before IN takes the type of the subquery's column, as it does before "="
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, kMixed);
    s->DynamicPrepare("p", "select count(*) from s where ? in (select n from u)");
    EXPECT_EQ(Trace(*s), "done\n");
    for (const char* money : {"2", "7", "-0.25"}) {
        SCOPED_TRACE(money);
        Param p;
        ASSERT_EQ(TextToValue(money, TypeSpec{DataType::Money}, p.Val), ConvError::None);
        p.Format.Type = DataType::Money;
        s->DynamicExecute("p", {p});
        // was: 0 for every value, money's ten-thousandths against the column's keys
        EXPECT_EQ(Trace(*s), std::string("fmt :int\nrow ") + (std::string(money) == "7" ? "0" : "4") + "\ndone 1\n");
    }
}

// nullif gives its first argument, in its own type, or NULL.
TEST(ExactOutside, NullifGivesItsFirstArgument) {
    static const SqlCase kCases[] = {
        // was: 0, 30000 and 0 for 5, 3 and 3: the key or the ten-thousandths the comparison used
        {"select k, nullif(i, 2.5), nullif(i, m), nullif(i, n), nullif(m, n), nullif(n, f), nullif(n, '1.50') from s order by k",
         "fmt k:int,:int,:int,:int,:money,:numeric(10,2),:numeric(10,2)\n"
         "row 1|1|1|1|NULL|NULL|NULL\nrow 2|2|NULL|NULL|NULL|NULL|2.00\nrow 3|NULL|NULL|NULL|7.0000|-0.25|-0.25\n"
         "row 4|5|5|5|0.2500|NULL|NULL\ndone 4\n"},
        {"select nullif(5, 5.0), nullif(3, convert(money, 2.5)), nullif(convert(money, 1), 1)",
         "fmt :int,:int,:money\nrow NULL|3|NULL\ndone 1\n"},
    };
    RunInOrder(kMixed, kCases, std::size(kCases));
}

// A conversion of money to smallmoney refuses what smallmoney cannot hold,
// as storing it into a smallmoney column does.
TEST(ExactOutside, ConvertToSmallmoneyRefusesWhatItCannotHold) {
    static const SqlCase kCases[] = {
        // was: 1000000.0000 and 922337203685477.5807 as smallmoney
        {"select convert(smallmoney, convert(money, 1000000))",
         "fmt :smallmoney\nmsg 247/16 Arithmetic overflow during implicit conversion of MONEY value '1000000.0000' to a "
         "SMALLMONEY field .\ndone\n"},
        {"select convert(smallmoney, m) from t where k = 2",
         "fmt :smallmoney\nmsg 247/16 Arithmetic overflow during implicit conversion of MONEY value '922337203685477.5807' "
         "to a SMALLMONEY field .\ndone\n"},
        {"select convert(smallmoney, m) from t where k = 3",
         "fmt :smallmoney\nmsg 247/16 Arithmetic overflow during implicit conversion of MONEY value '-214748.3649' "
         "to a SMALLMONEY field .\ndone\n"},
        {"select k, convert(smallmoney, m) from t where k in (1, 4) order by k",
         "fmt k:int,:smallmoney\nrow 1|214748.3647\nrow 4|-214748.3648\ndone 2\n"},
        {"select convert(smallmoney, convert(smallmoney, 1.5))", "fmt :smallmoney\nrow 1.5000\ndone 1\n"},
    };
    RunInOrder("create table t (k int, m money)\ninsert t values (1, 214748.3647)\n"
               "insert t values (2, 922337203685477.5807)\ninsert t values (3, -214748.3649)\n"
               "insert t values (4, -214748.3648)",
               kCases, std::size(kCases));
}

// money % 0 is a division by zero (3607), NULL only under arithignore.
TEST(ExactOutside, MoneyRemainderByZero) {
    static const SqlCase kCases[] = {
        // was: NULL
        {"select m % z from t", "fmt :money\nmsg 3607/16 Divide by zero occurred.\ndone\n"},
        {"select m % 0 from t", "fmt :money\nmsg 3607/16 Divide by zero occurred.\ndone\n"},
        {"select i % z from t", "fmt :money\nmsg 3607/16 Divide by zero occurred.\ndone\n"},
        {"select m % convert(money, 0.7), -m % 2, i % convert(money, 2.5), m % -1 from t",
         "fmt :money,:money,:money,:money\nrow 0.5000|-1.5000|2.0000|0.5000\ndone 1\n"},
        {"set arithignore on\nselect m % z from t", "done\nfmt :money\nrow NULL\ndone 1\n"},
    };
    RunInOrder("create table t (m money, z money, i int)\ninsert t values (7.5, 0, 7)", kCases, std::size(kCases));
}

// sum of numeric(p, s) is numeric(38, s): a sum that 38 digits at its
// column's scale cannot hold is 3606, also when every value has fewer
// decimals than the column (their keys add at the scale they carry), by
// sum and sum(distinct), alone, by group and stored.
TEST(ExactOutside, SumsOfNumericsPastTheirType) {
    struct SumCase {
        const char* type;
        const char* values;   // distinct, inserted as they stand, one row each
        const char* sum;      // sum(v), or 3606
        const char* avg;      // avg(v), where the sum fits
    };
    static const SumCase kCases[] = {
        // was: 0.000000000000000000000000000000, or the value of an earlier row
        {"numeric(38,30)", "60000000.5 60000001.5", "3606", nullptr},
        {"numeric(38,30)", "-60000000 -40000000", "3606", nullptr},
        {"numeric(38,36)", "60.5 39.5", "3606", nullptr},
        {"numeric(38,10)", "6000000000000000000000000000 4000000000000000000000000000", "3606", nullptr},
        {"numeric(38,38)", "0.5 0.6", "3606", nullptr},
        // at the edge: fits
        {"numeric(38,30)", "50000000.5 49999999.499999999999999999999999999999", "99999999.999999999999999999999999999999",
         "50000000.000000000000000000000000000000"},
        {"numeric(38,38)", "0.5 0.49999999999999999999999999999999999999", "0.99999999999999999999999999999999999999",
         "0.50000000000000000000000000000000000000"},
        {"numeric(38,0)", "50000000000000000000000000000000000000 49999999999999999999999999999999999999",
         "99999999999999999999999999999999999999", "50000000000000000000000000000000000000"},
        {"numeric(20,10)", "9999999999.9999999999 9999999999.9999999998 -0.0000000001", "19999999999.9999999996",
         "6666666666.6666666665"},
        {"numeric(5,2)", "999.99 999.98 999.97 0.01", "2999.95", "749.99"},
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    for (const SumCase& c : kCases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.values);
        const std::string type = c.type;
        const std::string scale = type.substr(type.find(',') + 1, type.size() - type.find(',') - 2);
        const std::string sumType = "numeric(38," + scale + ")";
        std::string setup = "create table g (k int, v " + type + " null)\ncreate table h (v " + sumType + " null)\n";
        const std::string values = c.values;
        int k = 0;
        for (size_t at = 0; at < values.size();) {
            size_t end = values.find(' ', at);
            if (end == std::string::npos) end = values.size();
            setup += "insert g values (" + std::to_string(++k) + ", " + values.substr(at, end - at) + ")\n";
            at = end + 1;
        }
        Batch(*s, setup + "insert g values (0, null)");
        const bool over = std::string(c.sum) == "3606";
        const std::string overflow = "msg 3606/16 Arithmetic overflow occurred.\ndone\n";
        const std::string sum = c.sum;
        EXPECT_EQ(Batch(*s, "select sum(v) from g"), "fmt :" + sumType + "\n" + (over ? overflow : "row " + sum + "\ndone 1\n"));
        EXPECT_EQ(Batch(*s, "select sum(distinct v) from g"),
                  "fmt :" + sumType + "\n" + (over ? overflow : "row " + sum + "\ndone 1\n"));
        EXPECT_EQ(Batch(*s, "select k / 100, sum(v) from g group by k / 100"),
                  "fmt :int,:" + sumType + "\n" + (over ? overflow : "row 0|" + sum + "\ndone 1\n"));
        EXPECT_EQ(Batch(*s, "insert h select sum(v) from g\nselect v from h"),
                  over ? overflow + "fmt v:" + sumType + "\ndone 0\n"
                       : "done 1\nfmt v:" + sumType + "\nrow " + sum + "\ndone 1\n");
        if (c.avg) {
            EXPECT_EQ(Batch(*s, "select avg(v) from g"), "fmt :" + type + "\nrow " + c.avg + "\ndone 1\n");
        }
        Batch(*s, "drop table g\ndrop table h");
    }
}

// A number or a date stored into a char or varchar column is cut to the
// column's length, as character data is and as convert cuts it: the column
// never holds more than it is declared to.
TEST(ExactOutside, NumbersIntoCharacterColumnsKeepTheirLength) {
    static const SqlCase kCases[] = {
        // was: 123.45, 99999.0000 and 3001.5 in columns of three characters
        {"insert cc values (1, 123.45, 123.45)\ninsert cc values (2, convert(money, 99999), 'Jan 2 2026')\n"
         "insert cc select 3, convert(numeric(5,2), 123.45), n from src\n"
         "update cc set ch = k * 1000.5 where k = 3\n"
         "insert cc select 4, d, convert(datetime, 'Jan 2 2026') from src\n"
         "select k, c, ch, datalength(c), datalength(ch) from cc order by k",
         "done 1\ndone 1\ndone 1\ndone 1\ndone 1\nfmt k:int,c:varchar(3),ch:char(3),:int,:int\n"
         "row 1|123|123|3|3\nrow 2|999|Jan|3|3\nrow 3|123|300|3|3\nrow 4|1.5|Jan|3|3\ndone 4\n"},
        {"select convert(varchar(3), 123.45), convert(varchar(3), n) from src", "fmt :varchar(3),:varchar(3)\nrow 123|1.2\ndone 1\n"},
        {"create table w (c varchar(10) null)\ninsert w values (-123.45)\ninsert w select d * 2 from src\nselect c from w",
         "done\ndone 1\ndone 1\nfmt c:varchar(10)\nrow -123.45\nrow 3.00\ndone 2\n"},
    };
    RunInOrder("create table cc (k int, c varchar(3) null, ch char(3) null)\n"
               "create table src (n numeric(10,4), d numeric(3,2))\ninsert src values (1.2345, 1.50)",
               kCases, std::size(kCases));
}

// A number's text with an exponent is read by the value it spells: more
// than 38 digits before the exponent or an exponent past 400 are no
// overflow when the value fits, and a value below half the last place kept
// is zero.
TEST(ExactOutside, NumberTextsWhoseExponentMovesThePoint) {
    struct TextCase {
        const char* text;
        const char* type;
        const char* expect;   // the value, or the message number
    };
    static const TextCase kCases[] = {
        // was: 247
        {"12345678901234567890123456789012345678901234e-10", "numeric(38,4)", "1234567890123456789012345678901234.5679"},
        {"-12345678901234567890123456789012345678901234e-10", "numeric(38,0)", "-1234567890123456789012345678901235"},
        {"1234567890123456789012345678901234567890e-30", "money", "1234567890.1235"},
        {"1e-401", "numeric(10,2)", "0.00"},
        {"-1.5e-1000000", "numeric(38,38)", "0.00000000000000000000000000000000000000"},
        {"0.000000000000000000000000000000000000000000005e40", "numeric(10,5)", "0.00005"},
        {"00000000000000000000000000000000000000000000001e37", "numeric(38,0)", "10000000000000000000000000000000000000"},
        {"0e999", "numeric(5,2)", "0.00"},
        // still past the type
        {"1e38", "numeric(38,0)", "247"},
        {"99999999999999999999999999999999999999.5e0", "numeric(38,0)", "247"},
        {"123456789012345678901234567890123456789e0", "numeric(38,0)", "247"},
        {"1e1000", "numeric(38,0)", "247"},
        {"5e-3", "numeric(5,2)", "0.01"},
        {"4.9e-3", "numeric(5,2)", "0.00"},
        {"1e", "numeric(5,2)", "249"},
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, "create table tx (t varchar(80))");
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " as " + c.type);
        const std::string type = c.type, expect = c.expect;
        std::string want;
        if (expect == "247")
            want = "msg 247/16 Arithmetic overflow during implicit conversion of VARCHAR value '" + std::string(c.text) +
                   "' to a " + (type == "money" ? "MONEY" : "NUMERIC") + " field .\ndone\n";
        else if (expect == "249")
            want = "msg 249/16 Syntax error during explicit conversion of VARCHAR value '" + std::string(c.text) + "' to a " +
                   (type == "money" ? "MONEY" : "NUMERIC") + " field.\ndone\n";
        else want = "fmt :" + type + "\nrow " + expect + "\ndone 1\n";
        EXPECT_EQ(Batch(*s, "select convert(" + type + ", '" + c.text + "')"), want) << "literal";
        Batch(*s, "truncate table tx\ninsert tx values ('" + std::string(c.text) + "')");
        const std::string fromColumn = want.rfind("msg", 0) == 0 ? "fmt :" + type + "\n" + want : want;
        EXPECT_EQ(Batch(*s, "select convert(" + type + ", t) from tx"), fromColumn) << "column";
    }
}

// A numeric becomes a real rounded once, from its digits: the nearest
// double first and then the nearest float to that is another value where
// the double falls on a half between two floats. A real column and a real
// result hold single precision whatever they are given (a float's or a
// numeric's value was kept as the double it was).
TEST(ExactOutside, RealsHoldSinglePrecision) {
    static const SqlCase kCases[] = {
        // was: 1 and -1, the double 1.000000059604644775390625 rounded half to even
        {"select convert(real, 1.000000059604644775390625000001), convert(real, -1.000000059604644775390625000001), "
         "convert(real, 1.000000059604644775390625)",
         "fmt :real,:real,:real\nrow 1.0000001|-1.0000001|1\ndone 1\n"},
        {"select k, convert(real, n) from nn order by k", "fmt k:int,:real\nrow 1|1.0000001\nrow 2|-1.0000001\ndone 2\n"},
        // was: 1, 1.0000000596046448 and 1.1, the doubles given
        {"insert rr select k, n from nn\ninsert rr select 3, convert(float, 1.1e0)\n"
         "insert rr select 4, convert(money, 16777217.0001)\nupdate rr set r = n * 1 from nn where rr.k = 2 and nn.k = 2\n"
         "select k, r, r * 1e0 from rr order by k",
         "done 2\ndone 1\ndone 1\ndone 1\nfmt k:int,r:real,:float\nrow 1|1.0000001|1.0000001192092896\n"
         "row 2|-1.0000001|-1.0000001192092896\nrow 3|1.1|1.100000023841858\nrow 4|16777218|16777218\ndone 4\n"},
        // was: 16777217, a value no real has
        {"select case when k = 1 then convert(real, 0.5e0) else 16777217 end * 1e0 from nn order by k",
         "fmt :float\nrow 0.5\nrow 16777216\ndone 2\n"},
    };
    RunInOrder("create table nn (k int, n numeric(38,30))\ninsert nn values (1, 1.000000059604644775390625000001)\n"
               "insert nn values (2, -1.000000059604644775390625000001)\ncreate table rr (k int, r real null)",
               kCases, std::size(kCases));
}

// A bulk copy In of a number into a char or varchar column: its text goes in
// when it fits, and is refused (7701) when it does not, as character data is.
TEST(ExactOutside, BulkNumbersIntoCharacterColumnsMustFit) {
    TempServer ts;
    auto s = ts.Login("sa", "", true);
    ASSERT_TRUE(s);
    Batch(*s, "create table b (k int, c varchar(4) null, ch char(4) null)");
    struct BulkCase {
        DataType type;
        const char* value;
        int prec, scale;
        const char* refused;   // the message, or nullptr when the row goes in
    };
    // was: each went in whole, 123.45 into a varchar(4)
    static const BulkCase kCases[] = {
        {DataType::Numeric, "1.5", 2, 1, nullptr},
        {DataType::Numeric, "123.45", 10, 2, "String or binary data would be truncated in column 'c'."},
        {DataType::Money, "1.5", 0, 0, "String or binary data would be truncated in column 'c'."},
        {DataType::Int, "1234", 0, 0, nullptr},
        {DataType::Int, "12345", 0, 0, "String or binary data would be truncated in column 'c'."},
        {DataType::Float, "0.25", 0, 0, nullptr},
    };
    Messages msgs;
    auto in = s->BulkInit("b", true, msgs);
    ASSERT_TRUE(in);
    int k = 0;
    std::string rows;
    for (const BulkCase& c : kCases) {
        SCOPED_TRACE(c.value);
        Row r(3);
        r[0].SetInt(DataType::Int, ++k);
        ASSERT_EQ(TextToValue(c.value, TypeSpec{c.type, 0, c.prec, c.scale}, r[1]), ConvError::None);
        r[2] = r[1];
        Messages m;
        EXPECT_EQ(in->SendRow(r, m), c.refused == nullptr);
        int64_t count = 0;
        Messages batch;
        in->Batch(count, batch);
        if (c.refused) {
            ASSERT_FALSE(m.empty());
            EXPECT_EQ(m[0].Number, 7701);
            EXPECT_EQ(m[0].Text, std::string(c.refused) + " (row " + std::to_string(k) + ")");
        } else {
            EXPECT_TRUE(m.empty());
            std::string text = ValueToText(r[1]);
            rows += "row " + std::to_string(k) + "|" + text + "|" + text + std::string(4 - text.size(), ' ') + "\n";
        }
    }
    int64_t count = 0;
    in->Done(count, msgs);
    in.reset();
    EXPECT_EQ(Batch(*s, "select k, c, ch from b order by k"), "fmt k:int,c:varchar(4),ch:char(4)\n" + rows + "done 3\n");
}
