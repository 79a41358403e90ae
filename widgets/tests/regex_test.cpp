// widgets/tests/regex_test.cpp — the regular-expression engine: matching, parse errors, the
// trace file, and its integer deque and list.
#include "widgets/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rtl/sysutils.h"

using namespace widgets;

namespace {

// Where the first match starts (MatchString), 0 for none; IgnoreCase is on unless said.
struct MatchCase {
    const char* expr;
    const char* input;
    rtl::Integer expect;
    bool ignoreCase = true;
};

const MatchCase kMatches[] = {
    // plain characters and concatenation
    {"abc", "abc", 1},
    {"abc", "xxabc", 3},
    {"abc", "ab", 0},
    {"abc", "", 0},                      // an empty text never matches
    // anchors are flags of the whole expression
    {"^abc", "xabc", 0},
    {"^abc", "abcx", 1},
    {"abc$", "abcx", 0},
    {"abc$", "xabc", 2},
    {"^a|b$", "a", 1},
    {"^a|b$", "b", 1},
    {"^a|b$", "ab", 0},
    {"^a|b$", "ba", 0},
    // any character and classes
    {"a.c", "abc", 1},
    {"a.c", "ac", 0},
    {"^[0-9]+$", "123", 1},
    {"^[0-9]+$", "12a", 0},
    {"[^0-9]", "5a", 2},
    {"^[^0-9]+$", "ab5", 0},
    {"[9-0]", "5", 1},                   // a range given in reverse
    {"[a\\-z]", "-", 1},                 // an escaped '-' in a class is itself
    {"[a\\-z]", "b", 0},
    {"[$]", "x$", 2},
    {"[$]$", "$", 1},
    {"[$]$", "$x", 0},
    {"[$]$", "x$", 2},
    // alternation and grouping
    {"^(cat|dog)s?$", "dogs", 1},
    {"^(cat|dog)s?$", "cow", 0},
    {"^(y(es)?)|(no?)$", "yes", 1},
    {"^(y(es)?)|(no?)$", "n", 1},
    {"^(y(es)?)|(no?)$", "ye", 0},
    // repetition
    {"^a*b$", "aaab", 1},
    {"^a*b$", "b", 1},
    {"^a+b$", "b", 0},
    {"^colou?r$", "color", 1},
    {"^colou?r$", "colour", 1},
    {"^colou?r$", "colouur", 0},
    {"^(ab)+$", "ababab", 1},
    {"^(ab)+$", "ababa", 0},
    {"^a*$", "b", 0},
    {"a*", "b", 1},                      // the empty match at the first position
    // starred groups that can match the empty text (cycles of no-cost states)
    {"^(a*)*b$", "aab", 1},
    {"^(a?)*$", "aaa", 1},
    {"^(a*|b)*c$", "abbac", 1},
    // escapes
    {"\\.", "a.b", 2},
    {"^\\(a\\)$", "(a)", 1},
    {"^a\\$$", "a$", 1},
    {"a\\$", "a$xyz", 1},                // unanchored: a literal dollar, not an anchor
    {"^a\\$$", "a$xyz", 0},
    {"\\\\", "a\\b", 2},
    // case folding (ASCII letters only)
    {"^[A-C]+$", "abc", 1},
    {"^[A-C]+$", "abc", 0, false},
    {"^abc$", "ABC", 1},
    {"^abc$", "ABC", 0, false},
    {"^[a-c]+$", "ABC", 1},
    // the sample expressions
    {"^(1[012]|[1-9]):[0-5][0-9] (am|pm)$", "9:17 am", 1},
    {"^(1[012]|[1-9]):[0-5][0-9] (am|pm)$", "13:17 am", 0},
    {"^(([01]?[0-9])|(2[0-3])):[0-5][0-9]$", "15:22", 1},
    {"^(([01]?[0-9])|(2[0-3])):[0-5][0-9]$", "24:00", 0},
    {"^(\\(?[1-9][0-9][0-9]\\)? )?[1-9][0-9][0-9]\\-[0-9][0-9][0-9][0-9]$", "(415) 555-1212", 1},
    {"^(0?[1-9]|1[012])(\\\\|/|\\-)([012]?[1-9]|[123]0|31)(\\\\|/|\\-)([123][0-9])?[0-9][0-9]$", "06/27/2001", 1},
    {"^(0?[1-9]|1[012])(\\\\|/|\\-)([012]?[1-9]|[123]0|31)(\\\\|/|\\-)([123][0-9])?[0-9][0-9]$", "13/27/01", 0},
    {"^([0-9]|[A-F])+$", "1f3e", 1},
    {"^[01]+$", "0120", 0},
};

TEST(RegexEngine, MatchTable) {
    for (const auto& c : kMatches) {
        SCOPED_TRACE(std::string(c.expr) + " on \"" + c.input + "\"");
        TO32RegexEngine Engine(c.expr);
        Engine.SetIgnoreCase(c.ignoreCase);
        EXPECT_EQ(Engine.MatchString(c.input), c.expect);
    }
}

// Parse errors: the 1-based position and the code.
struct ErrorCase {
    const char* expr;
    rtl::Integer pos;
    rtl::Byte code;
};

const ErrorCase kErrors[] = {
    {"", 1, recSuddenEnd},
    {"a)", 2, recExtraChars},
    {"a-b", 2, recExtraChars},       // a bare '-' ends the expression
    {"(a", 3, recNoCloseParen},
    {"*a", 1, recMetaChar},
    {"a||b", 3, recMetaChar},
    {"^$", 2, recMetaChar},
    {"[]", 2, recMetaChar},
    {"[a", 3, recSuddenEnd},
    {"[a-]", 4, recMetaChar},
    {"a\\", 3, recSuddenEnd},        // a '\' with nothing to escape
    {"[a\\", 4, recSuddenEnd},
    {"a**", 3, recExtraChars},       // one closure per factor
    {"a$b", 3, recExtraChars},      // the text after the end anchor
};

TEST(RegexEngine, ParseErrorTable) {
    for (const auto& c : kErrors) {
        SCOPED_TRACE(c.expr);
        TO32RegexEngine Engine(c.expr);
        rtl::Integer Pos = -1;
        rtl::Byte Code = 255;
        EXPECT_FALSE(Engine.Parse(Pos, Code));
        EXPECT_EQ(Pos, c.pos);
        EXPECT_EQ(Code, c.code);
        EXPECT_EQ(Engine.StateCount(), 0);
    }
}

TEST(RegexEngine, ValidParseReportsNoError) {
    TO32RegexEngine Engine("a|b");
    rtl::Integer Pos = -1;
    rtl::Byte Code = 255;
    EXPECT_TRUE(Engine.Parse(Pos, Code));
    EXPECT_EQ(Pos, 0);
    EXPECT_EQ(Code, recNone);
}

TEST(RegexEngine, MatchStringOnAnInvalidExpressionRaises) {
    TO32RegexEngine Engine("a)");
    try {
        Engine.MatchString("a");
        FAIL() << "no exception";
    } catch (const rtl::Exception& E) {
        EXPECT_EQ(E.Message(), "The regex was invalid at position 2");
    }
}

TEST(RegexEngine, ChangingExpressionOrCaseRecompiles) {
    TO32RegexEngine Engine("abc");
    EXPECT_EQ(Engine.MatchString("ABC"), 1);
    Engine.SetIgnoreCase(false);
    EXPECT_EQ(Engine.StateCount(), 0);
    EXPECT_EQ(Engine.MatchString("ABC"), 0);
    Engine.SetRegexString("x");
    EXPECT_EQ(Engine.MatchString("ax"), 2);
}

TEST(RegexEngine, ForcedAnchorsHoldWithoutEditingTheExpression) {
    TO32RegexEngine Engine("a\\$");
    Engine.SetAnchorStart(true);
    Engine.SetAnchorEnd(true);
    EXPECT_EQ(Engine.MatchString("a$"), 1);
    EXPECT_EQ(Engine.MatchString("a$xyz"), 0);
    EXPECT_EQ(Engine.MatchString("xa$"), 0);
}

// Two ways into one state used to put it in the queue twice, doubling the work at every
// character: this took exponential time and memory.
TEST(RegexEngine, AmbiguousRepetitionStaysLinear) {
    TO32RegexEngine Engine("^(a|a)*$");
    std::string Long(5000, 'a');
    EXPECT_EQ(Engine.MatchString(Long), 1);
    EXPECT_EQ(Engine.MatchString(Long + "b"), 0);
}

// Hostile expressions: each compiles, or is refused with the engine's own error, well
// within the guard (a generous bound against a hang, not a measure of speed). The parser
// used to recurse once per character and per group, running the stack out, and kept the
// closure of every state, which made a*a*a*... cubic in time and square in memory.
struct HostileCase {
    const char* what;
    std::string expr;
    std::string match;      // a text that matches the whole expression ("" when refused)
    rtl::Integer pos;       // the parse error position, 0 when it compiles
    rtl::Byte code;
};

std::string Repeat(const std::string& S, int N) {
    std::string R;
    for (int I = 0; I < N; ++I) R += S;
    return R;
}

const HostileCase kHostile[] = {
    {"100 KB of plain characters", std::string(100000, 'a'), std::string(100000, 'a'), 0, recNone},
    {"a* 6,000 times", Repeat("a*", 6000), std::string(50, 'a'), 0, recNone},
    {"10,000 alternatives", Repeat("a|", 9999) + "b", "b", 0, recNone},
    {"groups nested to the limit", Repeat("(", TO32RegexEngine::MaxNesting) + "a" +
                                       Repeat(")", TO32RegexEngine::MaxNesting), "a", 0, recNone},
    {"groups nested one past the limit", Repeat("(", TO32RegexEngine::MaxNesting + 1) + "a" +
                                             Repeat(")", TO32RegexEngine::MaxNesting + 1),
     "", TO32RegexEngine::MaxNesting + 1, recTooDeep},
    {"10,000 nested groups", Repeat("(", 10000) + "a" + Repeat(")", 10000), "",
     TO32RegexEngine::MaxNesting + 1, recTooDeep},
    {"10,000 starred nested groups", Repeat("(", 10000) + "a" + Repeat(")*", 10000), "",
     TO32RegexEngine::MaxNesting + 1, recTooDeep},
    {"(a*)* 3,000 times", Repeat("(a*)*", 3000), std::string(20, 'a'), 0, recNone},
};

TEST(RegexEngine, HostileExpressionsCompileOrAreRefused) {
    for (const auto& c : kHostile) {
        SCOPED_TRACE(c.what);
        const auto Start = std::chrono::steady_clock::now();
        TO32RegexEngine Engine(c.expr);
        Engine.SetAnchorStart(true);
        Engine.SetAnchorEnd(true);
        rtl::Integer Pos = -1;
        rtl::Byte Code = 255;
        EXPECT_EQ(Engine.Parse(Pos, Code), c.code == recNone);
        EXPECT_EQ(Pos, c.pos);
        EXPECT_EQ(Code, c.code);
        if (c.code == recNone) {
            EXPECT_EQ(Engine.MatchString(c.match), 1);
            EXPECT_EQ(Engine.MatchString(c.match + "#"), 0);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
    }
}

// A NUL inside the expression used to end it there: "a<NUL>b" was compiled as "a".
TEST(RegexEngine, ExpressionIsTakenByItsLength) {
    TO32RegexEngine Engine(std::string("^a\0b$", 5));
    EXPECT_EQ(Engine.MatchString("a"), 0);
    EXPECT_EQ(Engine.MatchString(std::string("a\0b", 3)), 1);
    Engine.SetRegexString(std::string("a\0", 2) + ")");
    rtl::Integer Pos;
    rtl::Byte Code;
    EXPECT_FALSE(Engine.Parse(Pos, Code));
    EXPECT_EQ(Pos, 3);
    EXPECT_EQ(Code, recExtraChars);
}

std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

TEST(RegexEngine, TraceFileOfAParseAndItsTable) {
    auto Path = std::filesystem::temp_directory_path() / "tarnix_regex_trace.log";
    std::filesystem::remove(Path);
    TO32RegexEngine Engine("^ab?$");
    Engine.SetLogging(true);
    Engine.SetLogFile(Path.string());
    rtl::Integer Pos;
    rtl::Byte Code;
    ASSERT_TRUE(Engine.Parse(Pos, Code));
    EXPECT_EQ(ReadFile(Path),
              "Parsing regex: \"^ab?$\"\r\n"
              "parsed start anchor\r\n"
              "parsed char: \"a\"\r\n"
              "concatenation\r\n"
              "parsed char: \"b\"\r\n"
              "zero or one closure\r\n"
              "parsed end anchor\r\n"
              "\r\n"
              "Transition table dump for \"^ab?$\"\r\n"
              "anchored at start of string\r\n"
              "anchored at end of string\r\n"
              "start state:   0\r\n"
              "  0    char:A next: 2 5\r\n"
              "  1        --\r\n"
              "  2    char:B next: 5\r\n"
              "  3        --\r\n"
              "  4        --\r\n"
              "  5*******END\r\n");

    // A failed parse rewrites the file with the error and a caret under the character.
    Engine.SetRegexString("(a");
    EXPECT_FALSE(Engine.Parse(Pos, Code));
    EXPECT_EQ(ReadFile(Path),
              "Parsing regex: \"(a\"\r\n"
              "parsed open paren\r\n"
              "parsed char: \"a\"\r\n"
              "***parse error found at 3\r\n"
              "-->missing close paren\r\n"
              "\"(a\"\r\n"
              "   ^\r\n");
    std::filesystem::remove(Path);
}

TEST(RegexEngine, NoTraceFileWithoutLogging) {
    auto Path = std::filesystem::temp_directory_path() / "tarnix_regex_nolog.log";
    std::filesystem::remove(Path);
    TO32RegexEngine Engine("a");
    Engine.SetLogFile(Path.string());
    EXPECT_EQ(Engine.MatchString("a"), 1);
    EXPECT_FALSE(std::filesystem::exists(Path));
}

TEST(IntDeque, GrowsWhenTheEndsMeetAndKeepsOrder) {
    TO32IntDeque Deque(4);
    // Head and tail start in the middle; pushes and enqueues wrap around and grow.
    for (int I = 1; I <= 10; ++I) Deque.Enqueue(I);
    for (int I = 0; I >= -9; --I) Deque.Push(I);
    EXPECT_GT(Deque.Capacity(), 4);
    for (int I = -9; I <= 10; ++I) EXPECT_EQ(Deque.Pop(), I);
    EXPECT_TRUE(Deque.IsEmpty());
    try {
        Deque.Pop();
        FAIL() << "no exception";
    } catch (const rtl::Exception& E) {
        EXPECT_EQ(E.Message(), "Integer deque is empty: cannot pop");
    }
}

TEST(IntList, SortedWithoutDuplicates) {
    TO32IntList List;
    EXPECT_EQ(List.Add(5), 0);
    EXPECT_EQ(List.Add(2), 0);
    EXPECT_EQ(List.Add(9), 2);
    EXPECT_EQ(List.Add(5), -1);
    ASSERT_EQ(List.Count(), 3);
    EXPECT_EQ(List.Items(1), 5);
    List.SetDuplicates(true);
    EXPECT_EQ(List.Add(5), 1);
    EXPECT_EQ(List.Count(), 4);
    EXPECT_THROW(List.Items(4), rtl::Exception);
    TO32IntList Unsorted;
    Unsorted.SetSorted(false);
    Unsorted.Add(3);
    Unsorted.Add(1);
    EXPECT_EQ(Unsorted.Items(0), 3);
}

} // namespace
