// Exact numbers at their edges: values of 38 digits rescaled to every
// smaller scale, literals of more than 38 digits, floats converted to exact
// numbers at halves and at both ends of their range, and exact numbers
// compared with character values.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

// The digits of a whole number rounded by dropping its last Drop digits,
// half away from zero (the first digit dropped decides), worked on the
// digits themselves.
std::string DropDigits(std::string Digits, size_t Drop) {
    const bool up = Drop > 0 && Digits[Digits.size() - Drop] >= '5';
    Digits.erase(Digits.size() - Drop);
    if (Digits.empty()) Digits = "0";
    if (up) {
        size_t i = Digits.size();
        while (i > 0 && Digits[i - 1] == '9') Digits[--i] = '0';
        if (i == 0) Digits.insert(0, "1");
        else ++Digits[i - 1];
    }
    return Digits;
}

// The server's text of the whole number Digits / 10^Scale, negative when Neg.
std::string ScaledText(bool Neg, std::string Digits, size_t Scale) {
    const size_t lead = Digits.find_first_not_of('0');
    if (lead == std::string::npos) Digits = "0";
    else Digits.erase(0, lead);
    const bool zero = lead == std::string::npos;
    if (Digits.size() < Scale + 1) Digits.insert(0, Scale + 1 - Digits.size(), '0');
    std::string text = Digits.substr(0, Digits.size() - Scale);
    if (Scale > 0) text += "." + Digits.substr(Digits.size() - Scale);
    return (Neg && !zero ? "-" : "") + text;
}

} // namespace

// A value of 38 digits at every scale, given to numerics of smaller scales
// by convert, INSERT ... SELECT and UPDATE: rounded half away from zero, and
// every digit right, when all the digits after the point go (0.99...9 to
// scale 0 is 1) and when some of them do.
TEST(Exact, RescalingThirtyEightDigitsToSmallerScales) {
    // all nines; 2^126 and the digits around the half of 10^38; a mixed value
    static const char* const kDigits[] = {
        "99999999999999999999999999999999999999", "85070591730234615865843651857942052864",
        "50000000000000000000000000000000000000", "49999999999999999999999999999999999999",
        "12345678901234567890123456789012345678",
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    for (size_t scale = 1; scale <= 38; ++scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        std::vector<size_t> targets = {0};
        for (size_t t : {scale - 1, scale / 2})
            if (t != targets.back() && t != 0) targets.push_back(t);
        std::string setup = "create table src (k int, v numeric(38," + std::to_string(scale) + "))\n"
                            "create table dst (k int";
        std::string fmt, convert = "select k", store = "insert dst select k", update = "update dst set ",
                         clear = "update dst set ", read = "select k";
        for (size_t i = 0; i < targets.size(); ++i) {
            const std::string col = "c" + std::to_string(i), type = "numeric(38," + std::to_string(targets[i]) + ")";
            setup += ", " + col + " " + type + " null";
            fmt += "," + col + ":" + type;
            convert += ", convert(" + type + ", v) as " + col;
            store += ", v";
            update += (i ? ", " : "") + col + " = v";
            clear += (i ? ", " : "") + col + " = null";
            read += ", " + col;
        }
        setup += ")\n";
        std::string rows;
        int k = 0;
        for (const char* digits : kDigits) {
            for (bool neg : {false, true}) {
                ++k;
                setup += "insert src values (" + std::to_string(k) + ", " + ScaledText(neg, digits, scale) + ")\n";
                rows += "row " + std::to_string(k);
                for (size_t t : targets) rows += "|" + ScaledText(neg, DropDigits(digits, scale - t), t);
                rows += "\n";
            }
        }
        const std::string n = std::to_string(k);
        Batch(*s, setup);
        EXPECT_EQ(Batch(*s, convert + " from src order by k"), "fmt k:int" + fmt + "\n" + rows + "done " + n + "\n");
        EXPECT_EQ(Batch(*s, store + " from src"), "done " + n + "\n");
        EXPECT_EQ(Batch(*s, read + " from dst order by k"), "fmt k:int" + fmt + "\n" + rows + "done " + n + "\n");
        EXPECT_EQ(Batch(*s, clear), "done " + n + "\n");
        EXPECT_EQ(Batch(*s, update + " from src where src.k = dst.k"), "done " + n + "\n");
        EXPECT_EQ(Batch(*s, read + " from dst order by k"), "fmt k:int" + fmt + "\n" + rows + "done " + n + "\n");
        Batch(*s, "drop table src\ndrop table dst");
    }
}

// A literal of more than 38 digits is rounded to the 38 a numeric holds,
// digits after the point given up first, and is stored and selected as that
// value; one whose whole part needs more than 38 digits gets 232.
TEST(Exact, LiteralsOfMoreThanThirtyEightDigits) {
    static const SqlCase kCases[] = {
        // was: NULL, without a message
        {"select 12345678901234567890.1234567890123456789, -12345678901234567890.1234567890123456785",
         "fmt :numeric(38,18),:numeric(38,18)\n"
         "row 12345678901234567890.123456789012345679|-12345678901234567890.123456789012345679\ndone 1\n"},
        {"select 99999999999999999999.9999999999999999999, 9999999999999999999999999999999999999.99",
         "fmt :numeric(38,17),:numeric(38,0)\n"
         "row 100000000000000000000.00000000000000000|10000000000000000000000000000000000000\ndone 1\n"},
        {"select 0.000000000000000000000000000000000000004, -0.0000000000000000000000000000000000000051234",
         "fmt :numeric(38,38),:numeric(38,38)\n"
         "row 0.00000000000000000000000000000000000000|-0.00000000000000000000000000000000000001\ndone 1\n"},
        // leading zeros are no digits of the value
        {"select 099999999999999999999999999999999999999, 00000000000000000000000000000000000000012.5",
         "fmt :numeric(38,0),:numeric(38,1)\nrow 99999999999999999999999999999999999999|12.5\ndone 1\n"},
        {"select 1234567890123456789012345678901234567890.5", "msg 232/16 Arithmetic overflow error for type numeric.\ndone\n"},
        {"select 99999999999999999999999999999999999999.5", "msg 232/16 Arithmetic overflow error for type numeric.\ndone\n"},
        {"select 1000000000000000000000000000000000000000", "msg 232/16 Arithmetic overflow error for type numeric.\ndone\n"},
        // was: the insert stored NULL and the where found nothing; a
        // comparison weighs the literal's every digit, so the value stored
        // (rounded to the column) is not the literal
        {"insert n values (1, 12345678901234567890.1234567890123456789)\n"
         "insert n values (2, 1234567890123456789012345678901234567890.1)\n"
         "select k, v from n where v = 12345678901234567890.123456789012345679\n"
         "select k from n where v > 12345678901234567890.12345678901234567849 and v < 12345678901234567890.12345678901234567951\n"
         "select k from n where v = 12345678901234567890.1234567890123456789",
         "done 1\nmsg 232/16 Arithmetic overflow error for type numeric.\ndone\n"
         "fmt k:int,v:numeric(38,18)\nrow 1|12345678901234567890.123456789012345679\ndone 1\n"
         "fmt k:int\nrow 1\ndone 1\nfmt k:int\ndone 0\n"},
    };
    RunInOrder("create table n (k int, v numeric(38,18) null)", kCases, std::size(kCases));
}

// A literal of more than 38 digits is rounded once, to what takes it: a
// numeric, money or float from its digits as written, an integer its whole
// part, and a comparison weighs every digit. Before, it was rounded to 38
// digits first and then again: 0.49999...9 (40 digits) was 0.5, so it
// compared >= 0.5 and stored 1 in a numeric(10,0), where the same text as a
// string stored 0.
TEST(Exact, ALiteralPastThirtyEightDigitsIsRoundedOnceToItsTarget) {
    static const SqlCase kCases[] = {
        {"select case when 0.4999999999999999999999999999999999999999 >= 0.5 then 1 else 0 end,\n"
         "  case when -0.4999999999999999999999999999999999999999 <= -0.5 then 1 else 0 end,\n"
         "  case when 0.4999999999999999999999999999999999999999 < 0.5 then 1 else 0 end,\n"
         "  case when 0.5 > 0.4999999999999999999999999999999999999999 then 1 else 0 end",
         "fmt :int,:int,:int,:int\nrow 0|0|1|1\ndone 1\n"},
        {"select convert(numeric(10,0), 0.4999999999999999999999999999999999999999),\n"
         "  convert(numeric(10,0), '0.4999999999999999999999999999999999999999'),\n"
         "  convert(numeric(10,0), -0.4999999999999999999999999999999999999999),\n"
         "  convert(money, 0.00004999999999999999999999999999999999999),\n"
         "  convert(int, 0.99999999999999999999999999999999999999999), convert(int, -7.99999999999999999999999999999999999999)",
         "fmt :numeric(10,0),:numeric(10,0),:numeric(10,0),:money,:int,:int\nrow 0|0|0|0.0000|0|-7\ndone 1\n"},
        {"insert n values (1, 0.4999999999999999999999999999999999999999, 1.2345678901234567890149999999999999999999)\n"
         "insert n values (2, '0.4999999999999999999999999999999999999999', '1.2345678901234567890149999999999999999999')\n"
         "select k, v, w from n order by k",
         "done 1\ndone 1\nfmt k:int,v:numeric(10,0),w:numeric(20,19)\n"
         "row 1|0|1.2345678901234567890\nrow 2|0|1.2345678901234567890\ndone 2\n"},
        // found by what it is, with and without the column's index
        {"select k from n where v >= 0.4999999999999999999999999999999999999999\n"
         "select k from n where w > 1.2345678901234567890049999999999999999999 and w < 1.2345678901234567890050000000000000000001\n"
         "select k from n where w = 1.2345678901234567890000000000000000000001",
         "fmt k:int\ndone 0\nfmt k:int\ndone 0\nfmt k:int\ndone 0\n"},
        {"select k from n where w < 1.2345678901234567890000000000000000000001 order by k",
         "fmt k:int\nrow 1\nrow 2\ndone 2\n"},
    };
    RunInOrder("create table n (k int, v numeric(10,0) null, w numeric(20,19) null)\ncreate index nw on n (w)", kCases,
               std::size(kCases));
}

// A float becomes an exact number as the decimal it shows as (its shortest
// text, a real's of single precision), rounded half away from zero: 2.675e0
// is 2.67499999... in binary and 2.68 at scale 2. Any value converts, however
// small; one past the target's digits gets 247. The same by convert, by
// INSERT ... SELECT from a float column and by UPDATE.
TEST(Exact, FloatsBecomeTheDecimalTheyShowAs) {
    struct FloatCase {
        const char* value;    // a float literal
        const char* type;     // the target
        const char* expect;   // the converted value, or the message
        const char* real;     // the same from a real (nullptr: not asked)
    };
    static const FloatCase kCases[] = {
        // halves of the text whose binary value lies below the half, above it, or on it
        {"2.675e0", "numeric(5,2)", "2.68", "2.68"},
        {"-2.675e0", "numeric(5,2)", "-2.68", "-2.68"},
        {"1.005e0", "numeric(5,2)", "1.01", "1.01"},
        {"1.015e0", "numeric(5,2)", "1.02", nullptr},
        {"0.285e0", "numeric(5,2)", "0.29", nullptr},
        {"0.125e0", "numeric(5,2)", "0.13", "0.13"},
        {"-0.125e0", "numeric(5,2)", "-0.13", nullptr},
        {"1.0049999999999997e0", "numeric(5,2)", "1.00", nullptr},
        {"1.45e0", "numeric(5,1)", "1.5", "1.5"},
        {"2.5e0", "numeric(5,0)", "3", "3"},
        {"-0.5e0", "numeric(5,0)", "-1", nullptr},
        {"0.00015e0", "numeric(10,4)", "0.0002", nullptr},
        {"0.00015e0", "money", "0.0002", nullptr},
        {"2.675e0", "money", "2.6750", nullptr},
        {"12345678.125e0", "numeric(10,2)", "12345678.13", nullptr},
        {"0.1e0", "numeric(38,30)", "0.100000000000000000000000000000", "0.100000000000000000000000000000"},
        // tiny values: zero, or the last place where their digits reach it
        {"1.2345678901234567e-50", "numeric(10,2)", "0.00", "0.00"},
        {"-1e-300", "numeric(10,2)", "0.00", nullptr},
        {"4.9e-324", "numeric(10,2)", "0.00", nullptr},
        {"5e-39", "numeric(38,38)", "0.00000000000000000000000000000000000001", nullptr},
        {"-1.5e-38", "numeric(38,38)", "-0.00000000000000000000000000000000000002", nullptr},
        {"4e-39", "numeric(38,38)", "0.00000000000000000000000000000000000000", nullptr},
        {"1e-5", "money", "0.0000", nullptr},
        // huge values: their shortest text too, not every digit of their binary value
        {"9.99999999999999e37", "numeric(38,0)", "99999999999999900000000000000000000000", nullptr},
        {"1152921504606846976e0", "numeric(20,0)", "1152921504606847000", nullptr},
        {"1e23", "numeric(30,0)", "100000000000000000000000", "100000000000000000000000"},
        {"-1.2345678901234567e30", "numeric(38,2)", "-1234567890123456700000000000000.00", nullptr},
        {"3.4028234663852886e38", "numeric(38,0)",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '3.4028234663852886e+38' to a NUMERIC "
         "field .",
         nullptr},
        {"1e38", "numeric(38,0)",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+38' to a NUMERIC field .", nullptr},
        {"99999999.995e0", "numeric(10,2)",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '99999999.995' to a NUMERIC field .",
         nullptr},
        {"-1.7976931348623157e308", "numeric(38,2)",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '-1.7976931348623157e+308' to a NUMERIC "
         "field .",
         nullptr},
        {"1e19", "money",
         "msg 247/16 Arithmetic overflow during implicit conversion of FLOAT value '1e+19' to a MONEY field .", nullptr},
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    for (const FloatCase& c : kCases) {
        SCOPED_TRACE(std::string(c.value) + " as " + c.type);
        const std::string type = c.type, fmt = "fmt :" + type + "\n", colFmt = "fmt n:" + type + "\n";
        const bool fails = std::string(c.expect).rfind("msg ", 0) == 0;
        const std::string converted = fails ? std::string(c.expect) + "\ndone\n" : fmt + "row " + c.expect + "\ndone 1\n";
        EXPECT_EQ(Batch(*s, "select convert(" + type + ", " + c.value + ")"), converted);
        Batch(*s, "create table f (x float, r real)\ninsert f values (" + std::string(c.value) + ", 0)\n"
                  "create table d (n " + type + " null)");
        EXPECT_EQ(Batch(*s, "insert d select x from f"), fails ? std::string(c.expect) + "\ndone\n" : "done 1\n");
        if (fails) Batch(*s, "insert d values (null)");
        EXPECT_EQ(Batch(*s, "update d set n = x from f"), fails ? std::string(c.expect) + "\ndone\n" : "done 1\n");
        EXPECT_EQ(Batch(*s, "select n from d"), fails ? colFmt + "row NULL\ndone 1\n" : colFmt + "row " + c.expect + "\ndone 1\n");
        if (c.real) {
            EXPECT_EQ(Batch(*s, "update f set r = x\nupdate d set n = r from f\nselect n from d"),
                      "done 1\ndone 1\n" + colFmt + "row " + c.real + "\ndone 1\n");
        }
        Batch(*s, "drop table f\ndrop table d");
    }
}

// An exact number compared with a character value is compared with the exact
// value the text spells, every digit of it: numeric(5,2) 1.23 is not '1.234',
// a text past the number's digits is no overflow, a blank text is NULL and a
// text that is no number gets 249. Literals, columns and variables alike; in
// =, <, IN, BETWEEN and CASE, with and without an index.
TEST(Exact, NumbersComparedWithCharacterValues) {
    static const char* const kSetup =
        "create table c (k int, a numeric(5,2) null, m money null, s smallmoney null, t varchar(60) null, ch char(8) null)\n"
        "insert c values (1, 1.23, 1.23, 1.23, '1.234', '1.234')\n"
        "insert c values (2, 1.23, 1.23, 1.23, '1.23', '1.23')\n"
        "insert c values (3, 999.99, 999.99, 999.99, '123456789.5', '999.990')\n"
        "insert c values (4, -1.5, -1.5, -1.5, ' -1.50 ', '-1.5')\n"
        "insert c values (5, 0, 0, 0, '1e50', '0')\n"
        "insert c values (6, 0, 0, 0, '-1e-50', '-0.0')\n"
        "insert c values (7, 0.01, 0.01, 0.01, '', '')\n"
        "insert c values (8, 1.23, 1.23, 1.23, '1.2300000000000000000000000000000000000000000000001', null)\n"
        "insert c values (9, null, null, null, '1', '1')\n";
    static const SqlCase kCases[] = {
        // was: true, the text rounded to numeric(5,2) first
        {"select case when convert(numeric(5,2), 1.23) = '1.234' then 1 else 0 end, "
         "case when convert(numeric(5,2), 1.23) = '1.2300' then 1 else 0 end, "
         "case when '1.234' > convert(numeric(5,2), 1.23) then 1 else 0 end, "
         "case when convert(money, 1.5) = '1.50001' then 1 else 0 end, case when convert(money, 1.5) = ' $1.5 ' then 1 else 0 end",
         "fmt :int,:int,:int,:int,:int\nrow 0|1|1|0|1\ndone 1\n"},
        {"select k from c where a = '1.234' or m = '1.23001' or s = '1.2300000000000000000000000000000000000000000001'",
         "fmt k:int\ndone 0\n"},
        {"select k from c where a = '1.230' and m = '1.23' and s = '+1.23e0' order by k", "fmt k:int\nrow 1\nrow 2\nrow 8\ndone 3\n"},
        // was: 247 at the row whose text does not fit numeric(5,2)
        {"select k from c where a < t order by k", "fmt k:int\nrow 1\nrow 3\nrow 5\nrow 8\ndone 4\n"},
        {"select k from c where t > a order by k", "fmt k:int\nrow 1\nrow 3\nrow 5\nrow 8\ndone 4\n"},
        {"select k from c where a = t or m = ch order by k", "fmt k:int\nrow 2\nrow 3\nrow 4\nrow 5\nrow 6\ndone 5\n"},
        {"select k from c where m > t or s >= t order by k", "fmt k:int\nrow 2\nrow 4\nrow 6\ndone 3\n"},
        {"select k from c where a < '1.2300000000000000000000000000000000000000000000001' and a > '-1e-50' order by k",
         "fmt k:int\nrow 1\nrow 2\nrow 5\nrow 6\nrow 7\nrow 8\ndone 6\n"},
        {"select k from c where a > '-1E+2' and m < '0.0000000000000000000000000000000000000000001' order by k",
         "fmt k:int\nrow 4\nrow 5\nrow 6\ndone 3\n"},
        {"declare @t varchar(20)\nselect @t = '1.2'\nselect k from c where a > @t and m < @t + '4' order by k",
         "done\ndone 1\nfmt k:int\nrow 1\nrow 2\nrow 8\ndone 3\n"},
        {"select k from c where a = '' or m = '   '", "fmt k:int\ndone 0\n"},
        {"select k from c where a = 'x'",
         "msg 249/16 Syntax error during explicit conversion of VARCHAR value 'x' to a NUMERIC field.\ndone\n"},
        {"select k from c where m = '1,5'",
         "msg 249/16 Syntax error during explicit conversion of VARCHAR value '1,5' to a MONEY field.\ndone\n"},
        {"select k from c where a in ('1.23', '-1.5000', 2) and m in ('1.23', '-1.50001', 0) order by k",
         "fmt k:int\nrow 1\nrow 2\nrow 8\ndone 3\n"},
        {"select k from c where a not in ('1.234', t) order by k", "fmt k:int\nrow 1\nrow 3\nrow 5\nrow 6\nrow 8\ndone 5\n"},
        {"select k from c where a between '0' and '1.2299' or m between '999.99' and t order by k",
         "fmt k:int\nrow 3\nrow 5\nrow 6\nrow 7\ndone 4\n"},
        {"select k, case a when '1.234' then 'x' when '1.23' then 'y' else 'z' end from c where k < 4 order by k",
         "fmt k:int,:varchar(1)\nrow 1|y\nrow 2|y\nrow 3|z\ndone 3\n"},
        // was: every money row from 1 up in a BETWEEN whose bounds took money two ways, none in an IN
        // of a numeric column
        {"select k from c where m between 1 and 1.23456 order by k", "fmt k:int\nrow 1\nrow 2\nrow 8\ndone 3\n"},
        {"select k from c where m in (a) and s in (a, 2.5) order by k",
         "fmt k:int\nrow 1\nrow 2\nrow 3\nrow 4\nrow 5\nrow 6\nrow 7\nrow 8\ndone 8\n"},
        {"create index ia on c (a)\ncreate index im on c (m)\n"
         "select k from c where a = '1.23' and m = '1.2300' order by k\nselect k from c where a >= '999.985' and m > '999.98999'",
         "done\ndone\nfmt k:int\nrow 1\nrow 2\nrow 8\ndone 3\nfmt k:int\nrow 3\ndone 1\n"},
        {"insert c (k, a, t) values (10, 1, '1.5x')\nselect k from c where a < t order by k",
         "done 1\nfmt k:int\nmsg 249/16 Syntax error during explicit conversion of VARCHAR value '1.5x' to a NUMERIC field.\ndone\n"},
    };
    // in order: the last cases add indexes and a row
    RunInOrder(kSetup, kCases, std::size(kCases));
}

// A float literal is stored as the very double it spells, at both ends of
// the range and between: found equal to the same text converted as the
// statement runs, and read back as its own shortest text. Before, it went
// into SQLite's SQL as 17 digits, which SQLite's reading put one unit in the
// last place off near the bottom of the range (-2.150444618498562e-307
// stored as ...615e-307).
TEST(Exact, AFloatLiteralIsStoredAsItsExactDouble) {
    static const char* const kValues[] = {
        "-2.150444618498562e-307", "2.2250738585072014e-308", "4.9406564584124654e-324", "1.7976931348623157e+308",
        "-1.2345678901234567e-300", "0.1",  "123.456", "9.007199254740993e+15", "3.0", "-0.5", "6.02214076e+23",
        "1.0000000000000002",
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, "create table f (k int, x float)\ncreate table d (x float default -2.150444618498562e-307, k int)");
    for (const char* v : kValues) {
        SCOPED_TRACE(v);
        const std::string text = v;
        Batch(*s, "truncate table f\ntruncate table d");
        EXPECT_EQ(Batch(*s, "insert f values (1, " + text + ")\ninsert f select 2, " + text + "\ninsert d (k) values (1)"),
                  "done 1\ndone 1\ndone 1\n");
        EXPECT_EQ(Batch(*s, "declare @t varchar(30)\nselect @t = '" + text + "'\n"
                            "select count(*) from f where x = convert(float, @t) and x = " + text),
                  "done\ndone 1\nfmt :int\nrow 2\ndone 1\n");
        EXPECT_EQ(Batch(*s, "select x from f where k = 1"),
                  Batch(*s, "declare @t varchar(30)\nselect @t = '" + text + "'\nselect x = convert(float, @t)")
                      .substr(std::string("done\ndone 1\n").size()));
        EXPECT_EQ(Batch(*s, "select count(*) from d where x = convert(float, '-2.150444618498562e-307')"),
                  "fmt :int\nrow 1\ndone 1\n");
        // a column added to a table with rows takes it as its default (as a
        // constant SQLite reads: such a default is no exact double)
        EXPECT_EQ(Batch(*s, "alter table f add y float default " + text + " null\nalter table f drop y"), "done\ndone\n");
    }
}
