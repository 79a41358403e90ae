// The short ways of exact numerics against the general ones: keys read in
// 64 bits, sums added in one step, ORDER BY by whole numbers. Each gives what
// the general reading, arithmetic and comparison give, on values at and past
// the limits where the short ways stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "server/convert.h"
#include "server/numeric.h"
#include "server/numeric_sum.h"
#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

Int128 Parse(const char* Text, int Scale) {
    Numeric n;
    EXPECT_EQ(ParseNumeric(Text, MaxNumericPrecision, Scale, n), ConvError::None) << Text;
    return n.Unscaled;
}

std::string Text(const Numeric& N) { return NumericToText(N); }

// Values at the edges of the short ways: every count of digits up to 20 and
// past 64 bits, trailing zeros (odd and even counts of digits), both signs.
std::vector<Numeric> EdgeValues() {
    const char* const Texts[] = {
        "0", "1", "9", "10", "11", "99", "100", "101", "1.5", "0.5", "0.05", "0.1234", "0.123", "1234.5678",
        "12345678901234.5678", "99999999999999.9999", "999999999999999999", "1000000000000000000",
        "9223372036854775807", "9223372036854775808", "18446744073709551615", "18446744073709551616",
        "123456789012345678901234567890", "99999999999999999999999999999999999999",
        "0.000000000000000001", "0.00000000000000000000000000000000000001", "5E-30", "120000000000000000000",
        "1000000000", "0.10", "7.0000000001"};
    std::vector<Numeric> out;
    for (const char* t : Texts) {
        std::string s = t;
        Numeric n;
        if (s.find('E') != std::string::npos) {
            n = Num(5, 30);
        } else {
            const size_t dot = s.find('.');
            const int scale = dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
            n = Num(Parse(t, scale), scale);
        }
        out.push_back(n);
        out.push_back(Num(-n.Unscaled, n.Scale));
    }
    return out;
}

} // namespace

// A key read at a scale in 64 bits is the value the general reading gives,
// and the short way takes every key of at most 18 digits that needs no
// rounding, which is every value a numeric(18, s) column holds.
TEST(NumericPaths, KeysReadAtAScaleAsTheGeneralReadingReadsThem) {
    for (const Numeric& v : EdgeValues())
        for (int scale = 0; scale <= 38; ++scale) {
            SCOPED_TRACE(Text(v) + " at scale " + std::to_string(scale));
            unsigned char key[MaxNumericKey];
            const int len = NumericKey(v.Unscaled, v.Scale, key);
            Int128 u = 0;
            int s = 0;
            ASSERT_TRUE(ReadNumericKey(key, len, u, s));
            Numeric general;
            const bool exact = s <= scale && RescaleNumeric(Num(u, s), MaxNumericPrecision, scale, general) == ConvError::None;
            Int128 fast = 0;
            const bool taken = NumericKeyAtScale(key, len, scale, fast);
            if (taken) {
                ASSERT_TRUE(exact);
                EXPECT_EQ(Text(Num(fast, scale)), Text(general));
            }
            const Int128 mag = general.Unscaled < 0 ? -general.Unscaled : general.Unscaled;
            if (exact && mag < static_cast<Int128>(Pow10u64(18))) {
                EXPECT_TRUE(taken);
            }
        }
    // bytes that are no key are no value either way
    const unsigned char bad[][4] = {{0xC1, 0x64}, {0xC1, 0xFF}, {0x3E, 0x05, 0x00}, {0x80, 0x01}};
    const int badLen[] = {2, 2, 3, 2};
    for (size_t k = 0; k < std::size(badLen); ++k) {
        Int128 u;
        int s;
        EXPECT_FALSE(ReadNumericKey(bad[k], badLen[k], u, s));
        EXPECT_FALSE(NumericKeyAtScale(bad[k], badLen[k], 4, u));
    }
}

// A running sum of keys adds as the general arithmetic adds the same values:
// the same total at the same scale, the same count, and 3606 at the same
// value, also where a partial sum passes 38 digits and comes back.
TEST(NumericPaths, SumsOfKeysAsTheGeneralArithmeticAddsThem) {
    const Int128 Top = Pow10(38) - 1;
    const std::vector<std::vector<Numeric>> Sequences = {
        {Num(15, 1), Num(125, 2), Num(-7, 0), Num(0, 0), Num(3, 4)},
        {Num(0, 0), Num(0, 0)},
        {Num(120000, 4), Num(5, 0), Num(-5, 0)},
        {Num(Top, 0), Num(1, 0)},                       // past 38 digits: 3606
        {Num(Top, 0), Num(-1, 0), Num(1, 0), Num(1, 0)},
        {Num(-Top, 0), Num(-1, 0)},
        {Num(Top - 5, 0), Num(3, 0), Num(2, 0)},        // reaches 10^38 - 1 exactly
        {Num(Top / 10, 1), Num(1, 2)},                  // the scale grows past 38 digits
        {Num(1, 0), Num(Pow10(19), 0), Num(-Pow10(19), 0)},
        {Num(999999999999999999, 0), Num(999999999999999999, 0), Num(1, 18)},
        {Num(5, 30), Num(1, 0)},
        {Num(123456789012345678, 4), Num(-123456789012345678, 4), Num(1, 4)},
    };
    std::vector<std::vector<Numeric>> all = Sequences;
    const std::vector<Numeric> edges = EdgeValues();
    all.push_back(edges);
    std::vector<Numeric> reversed(edges.rbegin(), edges.rend());
    all.push_back(reversed);
    for (size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE("sequence " + std::to_string(k));
        NumericSum fast{}, general{};
        for (const Numeric& v : all[k]) {
            unsigned char key[MaxNumericKey];
            const int len = NumericKey(v.Unscaled, v.Scale, key);
            fast.AddKey(key, len);
            Int128 u;
            int s;
            ASSERT_TRUE(ReadNumericKey(key, len, u, s));
            general.AddGeneral(Num(u, s));
            ASSERT_EQ(fast.Overflowed, general.Overflowed) << Text(v);
            ASSERT_EQ(fast.Count, general.Count);
            if (!general.Overflowed) {
                ASSERT_EQ(Text(fast.Value()), Text(general.Value())) << "after " << Text(v);
                ASSERT_EQ(fast.Scale, general.Scale);
            }
        }
    }
    // bytes that are no key count as 0, as the general reading takes them
    NumericSum fast{};
    const unsigned char bad[] = {0xC1, 0x64};
    fast.AddKey(bad, 2);
    EXPECT_EQ(fast.Count, 1);
    EXPECT_EQ(Text(fast.Value()), "0");
}

// sum, avg, min, max and ORDER BY through the server give what the general
// arithmetic and comparison give for the same values: columns of at most 18
// digits (summed in 64-bit steps, sorted by whole numbers) and longer ones
// (sorted by the keys' first bytes and then the keys), with and without an
// index, both ways.
TEST(NumericPaths, AggregatesAndOrderAsTheGeneralWay) {
    struct ColumnCase {
        const char* type;
        int scale;
        std::vector<const char*> values;
    };
    const ColumnCase Cases[] = {
        {"numeric(18,4)", 4,
         {"0", "1.5", "-1.5", "1.50", "12345678901234.5678", "-12345678901234.5678", "99999999999999.9999",
          "-99999999999999.9999", "0.0001", "-0.0001", "7", "7", "123.4", "0.123", "NULL"}},
        {"numeric(10,0)", 0, {"9999999999", "-9999999999", "1", "10", "100", "0", "-10", "5000000000"}},
        {"decimal(5,2)", 2, {"999.99", "-999.99", "0.01", "1.10", "1.1", "-0.5", "NULL", "NULL"}},
        {"numeric(18,18)", 18, {"0.999999999999999999", "-0.999999999999999999", "0.000000000000000001", "0.5", "0"}},
        {"numeric(38,10)", 10,
         {"1234567890123.4567890001", "1234567890123.4567890002", "1234567890123.4567890001", "-1234567890123.4567890002",
          "-1234567890123.4567890001", "999999999999999999999999.9999999999", "0.0000000001", "922337203.6854775807",
          "922337203.6854775808", "-922337203.6854775809", "1", "NULL"}},
        {"numeric(20,0)", 0, {"99999999999999999999", "9223372036854775808", "-9223372036854775809", "18446744073709551616", "2"}},
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    for (const ColumnCase& c : Cases) {
        SCOPED_TRACE(c.type);
        Batch(*s, "create table v (k int, n " + std::string(c.type) + " null)");
        std::vector<Numeric> values;
        int k = 0;
        for (const char* t : c.values) {
            Batch(*s, "insert v values (" + std::to_string(++k) + ", " + t + ")");
            if (std::strcmp(t, "NULL") != 0) values.push_back(Num(Parse(t, c.scale), c.scale));
        }
        // the general way: NumericArith's sum and mean, CompareValues' order
        Numeric sum = values[0], mean;
        for (size_t i = 1; i < values.size(); ++i) ASSERT_EQ(NumericArith('+', sum, values[i], 38, c.scale, sum), ArithError::None);
        ASSERT_EQ(NumericArith('/', sum, Num(static_cast<Int128>(values.size()), 0), 38, c.scale, mean), ArithError::None);
        std::vector<Value> sorted;
        for (const Numeric& n : values) {
            Value v;
            v.SetNumeric(DataType::Numeric, n);
            sorted.push_back(v);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](const Value& a, const Value& b) { return CompareValues(a, b) < 0; });
        // the rows' k in the order of their values (NULL first), then of k
        std::vector<std::pair<int, Value>> rowsOf;
        for (size_t i = 0; i < c.values.size(); ++i) {
            Value v;
            if (std::strcmp(c.values[i], "NULL") == 0) v.SetNull(DataType::Numeric);
            else v.SetNumeric(DataType::Numeric, Num(Parse(c.values[i], c.scale), c.scale));
            rowsOf.emplace_back(static_cast<int>(i) + 1, v);
        }
        std::stable_sort(rowsOf.begin(), rowsOf.end(), [](const auto& a, const auto& b) {
            if (a.second.IsNull || b.second.IsNull) return a.second.IsNull && !b.second.IsNull;
            return CompareValues(a.second, b.second) < 0;
        });
        std::string byValue;
        for (const auto& r : rowsOf) byValue += "row " + std::to_string(r.first) + "\n";
        const size_t nulls = c.values.size() - values.size();
        std::string asc, desc;
        for (size_t i = 0; i < nulls; ++i) asc += "row NULL\n";
        for (const Value& v : sorted) asc += "row " + ValueToText(v) + "\n";
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) desc += "row " + ValueToText(*it) + "\n";
        for (size_t i = 0; i < nulls; ++i) desc += "row NULL\n";
        const std::string rows = "done " + std::to_string(c.values.size()) + "\n";
        const std::string agg = Batch(*s, "select sum(n), avg(n), min(n), max(n) from v");
        EXPECT_NE(agg.find("row " + Text(sum) + "|" + Text(mean) + "|" + ValueToText(sorted.front()) + "|" +
                           ValueToText(sorted.back()) + "\n"),
                  std::string::npos)
            << agg;
        for (int indexed = 0; indexed < 2; ++indexed) {
            SCOPED_TRACE(indexed ? "with an index" : "without an index");
            const std::string fmt = Batch(*s, "select n from v where 1 = 0");
            const std::string head = fmt.substr(0, fmt.find('\n') + 1);
            EXPECT_EQ(Batch(*s, "select n from v order by n"), head + asc + rows);
            EXPECT_EQ(Batch(*s, "select n from v order by n desc"), head + desc + rows);
            EXPECT_EQ(Batch(*s, "select n from v order by 1"), head + asc + rows);
            // sorted by a value that does not go out
            EXPECT_EQ(Batch(*s, "select k from v order by n, k"), "fmt k:int\n" + byValue + rows);
            // min and max alone (SQLite's own, from the index's ends), together
            // and beside other aggregates (the server's own), and of no rows
            const std::string lo = ValueToText(sorted.front()), hi = ValueToText(sorted.back());
            const std::pair<const char*, std::string> MinMax[] = {
                {"select min(n) from v", lo},
                {"select max(n) from v", hi},
                {"select min(n), max(n) from v", lo + "|" + hi},
                {"select max(n), count(*) from v where k > 0", hi + "|" + std::to_string(c.values.size())},
                {"select max(n) from v where n is not null having max(n) = max(n)", hi},
                {"select (select max(n) from v), (select min(n) from v)", hi + "|" + lo},
                {"select min(distinct n), max(distinct n) from v", lo + "|" + hi},
                {"select min(n) from v where 1 = 0", "NULL"},
                {"select min(n), max(n) from v where 1 = 0", "NULL|NULL"},
            };
            for (const auto& [sql, want] : MinMax) {
                const std::string got = Batch(*s, sql);
                EXPECT_NE(got.find("row " + want + "\n"), std::string::npos) << sql << "\n" << got;
            }
            if (!indexed) Batch(*s, "create index vn on v (n)");
        }
        Batch(*s, "drop table v");
    }
}

// ORDER BY a numeric in the shapes a statement gives it. Where the rows go to
// the client, an item of the select list is sorted by and sent as its whole
// number; everywhere else (SELECT INTO, INSERT ... SELECT, a variable, a
// UNION, a view) the values stay keys. Every shape gives the values and the
// order it gave before.
TEST(NumericPaths, OrderByInEveryShapeOfStatement) {
    struct Case {
        const char* sql;
        const char* expect;
    };
    static const Case kCases[] = {
        {"select k, n from m order by n, k",
         "fmt k:int,n:numeric(10,2)\nrow 6|NULL\nrow 3|-2.50\nrow 1|1.50\nrow 5|1.50\nrow 4|2.00\nrow 2|12345678.99\ndone 6\n"},
        {"select k, n from m order by n desc, k desc",
         "fmt k:int,n:numeric(10,2)\nrow 2|12345678.99\nrow 4|2.00\nrow 5|1.50\nrow 1|1.50\nrow 3|-2.50\nrow 6|NULL\ndone 6\n"},
        {"select x = n, k from m order by n, 2", "fmt x:numeric(10,2),k:int\nrow NULL|6\nrow -2.50|3\nrow 1.50|1\nrow 1.50|5\nrow 2.00|4\n"
                                                 "row 12345678.99|2\ndone 6\n"},
        {"select n as x from m where k < 4 order by x desc", "fmt x:numeric(10,2)\nrow 12345678.99\nrow 1.50\nrow -2.50\ndone 3\n"},
        {"select * from m where k <> 6 order by 3, 1",
         "fmt i:numeric(5,0),k:int,n:numeric(10,2),w:numeric(38,10)\n"
         "row 3|3|-2.50|-1234567890123.4567890002\nrow 1|1|1.50|1234567890123.4567890001\nrow 5|5|1.50|-1234567890123.4567890001\n"
         "row 4|4|2.00|1.0000000000\nrow 2|2|12345678.99|1234567890123.4567890002\ndone 5\n"},
        {"select distinct n from m order by n", "fmt n:numeric(10,2)\nrow NULL\nrow -2.50\nrow 1.50\nrow 2.00\nrow 12345678.99\ndone 5\n"},
        {"select n, count(*) from m group by n order by n desc",
         "fmt n:numeric(10,2),:int\nrow 12345678.99|1\nrow 2.00|1\nrow 1.50|2\nrow -2.50|1\nrow NULL|1\ndone 5\n"},
        {"select k from m order by w, k", "fmt k:int\nrow 6\nrow 3\nrow 5\nrow 4\nrow 1\nrow 2\ndone 6\n"},
        {"select k, w from m order by w desc",
         "fmt k:int,w:numeric(38,10)\nrow 2|1234567890123.4567890002\nrow 1|1234567890123.4567890001\nrow 4|1.0000000000\n"
         "row 5|-1234567890123.4567890001\nrow 3|-1234567890123.4567890002\nrow 6|NULL\ndone 6\n"},
        {"select i, k from m order by i desc", "fmt i:numeric(5,0),k:int\nrow 6|6\nrow 5|5\nrow 4|4\nrow 3|3\nrow 2|2\nrow 1|1\ndone 6\n"},
        {"select n * 2, k from m where n is not null order by n * 2, k",
         "fmt :numeric(21,2),k:int\nrow -5.00|3\nrow 3.00|1\nrow 3.00|5\nrow 4.00|4\nrow 24691357.98|2\ndone 5\n"},
        {"select top 2 n from m order by n desc", "fmt n:numeric(10,2)\nrow 12345678.99\nrow 2.00\ndone 2\n"},
        {"select k, n from m order by n compute sum(n)",
         "fmt k:int,n:numeric(10,2)\nrow 6|NULL\nrow 3|-2.50\nrow 1|1.50\nrow 5|1.50\nrow 4|2.00\nrow 2|12345678.99\n"
         "compute 12345681.49\ndone 6\n"},
        {"select n from m where k < 3 union select n from m where k > 4 order by 1",
         "fmt n:numeric(10,2)\nrow NULL\nrow 1.50\nrow 12345678.99\ndone 3\n"},
        {"select n into #s from m order by n\nselect n from #s where n > 1.5",
         "done 6\nfmt n:numeric(10,2)\nrow 2.00\nrow 12345678.99\ndone 2\n"},
        {"declare @v numeric(10,2)\nselect @v = n from m order by n\nselect @v",
         "done\ndone 6\nfmt :numeric(10,2)\nrow 12345678.99\ndone 1\n"},
        {"create view mv as select k, n from m\n", "done\n"},
        {"select n from mv where k in (1, 3, 4) order by n", "fmt n:numeric(10,2)\nrow -2.50\nrow 1.50\nrow 2.00\ndone 3\n"},
        {"create index mn on m (n)\nselect n from m where n >= 1.5 order by n",
         "done\nfmt n:numeric(10,2)\nrow 1.50\nrow 1.50\nrow 2.00\nrow 12345678.99\ndone 4\n"},
    };
    TempServer ts;
    auto s = ts.Login();
    ASSERT_TRUE(s);
    Batch(*s, "create table m (i numeric(5,0) identity, k int, n numeric(10,2) null, w numeric(38,10) null)\n"
              "insert m (k, n, w) values (1, 1.5, 1234567890123.4567890001)\n"
              "insert m (k, n, w) values (2, 12345678.99, 1234567890123.4567890002)\n"
              "insert m (k, n, w) values (3, -2.5, -1234567890123.4567890002)\n"
              "insert m (k, n, w) values (4, 2, 1)\n"
              "insert m (k, n, w) values (5, 1.50, -1234567890123.4567890001)\n"
              "insert m (k, n, w) values (6, null, null)");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Batch(*s, c.sql), c.expect);
    }
}

// The key writer takes any 128-bit value, however many digits (a caller that
// let one past its precision through must not write past the key's room).
TEST(NumericKeyRoom, EveryInt128StaysInsideItsBuffer) {
    const Int128 Max = ~(static_cast<Int128>(1) << 127);
    const Int128 Given[] = {Max, -Max, -Max - 1, Max - 122, Pow10(38), -Pow10(38),
                            Pow10(38) - 1, -(Pow10(38) - 1)};
    for (const Int128 V : Given) {
        for (const int Scale : {0, 1, 38}) {
            unsigned char Key[MaxNumericKey];
            const int Len = NumericKey(V, Scale, Key);
            EXPECT_LE(Len, MaxNumericKey);
        }
    }
}
