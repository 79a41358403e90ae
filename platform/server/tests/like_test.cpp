// LIKE and patindex: what a pattern matches, and in what time.
#include <gtest/gtest.h>

#include <chrono>

#include "temp_server.h"

using namespace srv;
using namespace srvtest;

namespace {

struct LikeCase {
    const char* Value;
    const char* Pattern;
    const char* Escape;   // nullptr: no ESCAPE clause
    bool Match;
};

const LikeCase kLike[] = {
    {"abc", "abc", nullptr, true},
    {"abc", "ab", nullptr, false},
    {"ABC", "abc", nullptr, false},               // binary comparison
    {"abc  ", "abc", nullptr, true},              // the value's trailing blanks do not matter
    {"abc", "abc ", nullptr, false},              // the pattern's do
    {"abc  x", "abc", nullptr, false},
    {"", "", nullptr, true},
    {"", "%", nullptr, true},
    {"", "_", nullptr, false},
    {"abc", "%", nullptr, true},
    {"abc", "a%", nullptr, true},
    {"abc", "%c", nullptr, true},
    {"abc", "%b%", nullptr, true},
    {"abc", "%%%c", nullptr, true},
    {"abc", "%d%", nullptr, false},
    {"abc", "a_c", nullptr, true},
    {"ac", "a_c", nullptr, false},
    {"aab", "%a_b", nullptr, true},
    {"abab", "%ab", nullptr, true},
    {"mississippi", "%iss%ppi", nullptr, true},
    {"mississippi", "%iss%pi%x", nullptr, false},
    {"mississippi", "m%s_s%i", nullptr, true},
    // sets and ranges
    {"abc", "[ab]bc", nullptr, true},
    {"cbc", "[ab]bc", nullptr, false},
    {"cbc", "[^ab]bc", nullptr, true},
    {"abc", "[^ab]bc", nullptr, false},
    {"Bob", "[A-C]%", nullptr, true},
    {"Dan", "[A-C]%", nullptr, false},
    {"Dan", "[^A-C]%", nullptr, true},
    {"x7", "x[0-9]", nullptr, true},
    {"]x", "[]]x", nullptr, true},                // "]" first in the set stands for itself
    {"^x", "[]^]x", nullptr, true},
    {"-x", "[-a]x", nullptr, true},
    {"a-", "a[a-]", nullptr, true},               // "-" before "]" is no range
    {"a[b", "a[b", nullptr, false},               // an unclosed "[" matches nothing
    {"a[b", "a[[]b", nullptr, true},
    {"a%b", "a[%]b", nullptr, true},
    {"axb", "a[%]b", nullptr, false},
    // escapes
    {"10%", "10!%", "!", true},
    {"100", "10!%", "!", false},
    {"a_b", "a!_b", "!", true},
    {"axb", "a!_b", "!", false},
    {"a[b", "a![b", "!", true},
    {"a!", "a!!", "!", true},
    {"a!", "a!", "!", true},                      // an escape at the end stands for itself
    {"50% off", "%!%%", "!", true},
    {"50 off", "%!%%", "!", false},
};

std::string Quote(const std::string& S) {
    std::string r = "'";
    for (char c : S) r += c == '\'' ? std::string("''") : std::string(1, c);
    return r + "'";
}

struct PatIndexCase {
    const char* Pattern;
    const char* Value;
    int Position;
};

const PatIndexCase kPatIndex[] = {
    {"%b%", "abc", 2},
    {"%z%", "abc", 0},
    {"b%", "abc", 2},
    {"%c", "abc", 3},
    {"%[0-9]%", "ab12", 3},
    {"%ss_p%", "mississippi", 6},
    {"%", "abc", 4},
    {"%", "", 1},
    {"%[^a]%", "aaa", 0},
};

} // namespace

TEST(Like, PatternsMatchAsTheServerFamilyDoes) {
    TempServer ts;
    auto s = ts.Login();
    for (const auto& c : kLike) {
        std::string sql = "select case when " + Quote(c.Value) + " like " + Quote(c.Pattern) +
                          (c.Escape ? std::string(" escape ") + Quote(c.Escape) : std::string()) +
                          " then 1 else 0 end";
        SCOPED_TRACE(sql);
        EXPECT_EQ(Batch(*s, sql), std::string("fmt :int\nrow ") + (c.Match ? "1" : "0") + "\ndone 1\n");
    }
    for (const auto& c : kPatIndex) {
        std::string sql = "select patindex(" + Quote(c.Pattern) + ", " + Quote(c.Value) + ")";
        SCOPED_TRACE(sql);
        EXPECT_EQ(Batch(*s, sql), "fmt :int\nrow " + std::to_string(c.Position) + "\ndone 1\n");
    }
    // a pattern from a column, row by row, and NULL on either side
    EXPECT_EQ(Batch(*s, "create table p (v varchar(10) null, pat varchar(10) null)\n"
                        "insert p values ('abc', 'a%')\ninsert p values ('abc', 'b%')\n"
                        "insert p values ('abc', null)\ninsert p values (null, '%')\n"
                        "select count(*) from p where v like pat"),
              "done\ndone 1\ndone 1\ndone 1\ndone 1\nfmt :int\nrow 1\ndone 1\n");
}

// Before, each "%" tried every remaining position in turn, so this pattern
// took minutes on a value of 40 characters.
TEST(Like, ManyPercentSignsDoNotMakeMatchingSlow) {
    TempServer ts;
    auto s = ts.Login();
    const std::string value(40, 'a');
    const std::string pattern = "%a%a%a%a%a%a%a%a%a%a%a%b";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Batch(*s, "select case when '" + value + "' like '" + pattern + "' then 1 else 0 end, patindex('" +
                            pattern + "', '" + value + "')"),
              "fmt :int,:int\nrow 0|0\ndone 1\n");
    // a bound against a hang, not a measurement
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
