// widgets/tests/regex_test.cpp — the regular-expression engine: matching, parse errors, the
// trace file, and its integer deque and list.
#include "widgets/regex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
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
    {"[^A-Z]", "aB1", 3},                // a negated class refuses both cases of its letters
    {"[^A-Z]", "aB1", 1, false},
    {"^[Z-a]+$", "A_b", 0},              // a range across the cases: 'a' in it takes 'A', 'b' is out
    {"^[Z-a]+$", "A_a", 1},
    {"\xe9", "\xc9", 0},                 // only ASCII letters fold
    {"[\\]\\-\\\\]+$", "x]-\\", 2},      // escaped ']', '-' and '\\' in a class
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

// The matcher as it was before the search became one pass over the text: every start
// position in turn, each tried by a breadth-first walk of its own over the same table.
// It is the reference the one-pass search must agree with.
class PerPositionMatcher {
public:
    explicit PerPositionMatcher(const TO32RegexEngine& E) : E(E), T(E.Table()) {}

    rtl::Integer MatchString(const std::string& S) {
        if (S.empty()) return 0;
        if (E.AnchoredAtStart() || E.AnchorStart()) return MatchSubString(S, 1) ? 1 : 0;
        for (rtl::Integer Pos = 1; Pos <= rtl::Integer(S.size()); ++Pos)
            if (MatchSubString(S, Pos)) return Pos;
        return 0;
    }

private:
    bool NoCost(rtl::Integer S) const { return T[size_t(S)].Kind == mtNone || T[size_t(S)].Kind == mtUnused; }
    char Fold(char C) const { return E.IgnoreCase() && C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

    void WalkClosure(rtl::Integer State, std::vector<rtl::Integer>& Seen, rtl::Integer Stamp,
                     std::vector<rtl::Integer>& Out) {
        std::vector<rtl::Integer> Stack;
        if (NoCost(State)) Stack.push_back(T[size_t(State)].Next2);
        Stack.push_back(T[size_t(State)].Next1);
        while (!Stack.empty()) {
            rtl::Integer Next = Stack.back();
            Stack.pop_back();
            if (Next < 0 || Next >= rtl::Integer(T.size())) continue;
            if (!NoCost(Next)) {
                Out.push_back(Next);
                continue;
            }
            if (Seen[size_t(Next)] == Stamp) continue;
            Seen[size_t(Next)] = Stamp;
            Stack.push_back(T[size_t(Next)].Next2);
            Stack.push_back(T[size_t(Next)].Next1);
        }
    }

    bool MatchSubString(const std::string& S, rtl::Integer StartPos) {
        const rtl::Integer MustScan = -5;
        const bool AnchorEnd = E.AnchoredAtEnd() || E.AnchorEnd();
        const rtl::Integer Len = rtl::Integer(S.size());
        TO32IntDeque Deque(64);
        Deque.Enqueue(MustScan);
        Deque.Enqueue(E.StartState());
        std::vector<rtl::Integer> QueuedFor(T.size(), -1), WalkedFor(T.size(), -1), Reached;
        auto Enqueue = [&](rtl::Integer StateNo, rtl::Integer Position) {
            Reached.clear();
            WalkClosure(StateNo, WalkedFor, Position, Reached);
            for (rtl::Integer Next : Reached) {
                if (QueuedFor[size_t(Next)] == Position) continue;
                QueuedFor[size_t(Next)] = Position;
                Deque.Enqueue(Next);
            }
        };
        char Ch = '\0';
        rtl::Integer I = StartPos - 1;
        while (I <= Len && !Deque.IsEmpty()) {
            rtl::Integer StateNo = Deque.Pop();
            if (StateNo == MustScan) {
                if (Deque.IsEmpty()) break;
                ++I;
                if (I > Len) break;
                Ch = Fold(S[size_t(I - 1)]);
                Deque.Enqueue(MustScan);
                continue;
            }
            const auto& State = T[size_t(StateNo)];
            switch (State.Kind) {
            case mtNone: {
                std::vector<rtl::Integer> Seen(T.size(), -1);
                Reached.clear();
                WalkClosure(StateNo, Seen, 0, Reached);
                for (rtl::Integer Next : Reached) Deque.Push(Next);
                break;
            }
            case mtAnyChar: Enqueue(StateNo, I + 1); break;
            case mtChar: if (Ch == State.Ch) Enqueue(StateNo, I + 1); break;
            case mtClass: if (State.ClassSet->test((unsigned char)Ch)) Enqueue(StateNo, I + 1); break;
            case mtNegClass: if (!State.ClassSet->test((unsigned char)Ch)) Enqueue(StateNo, I + 1); break;
            case mtTerminal: if (!(AnchorEnd && I <= Len)) return true; break;
            default: ADD_FAILURE() << "state " << StateNo << " of kind " << int(State.Kind); return false;
            }
        }
        while (!Deque.IsEmpty()) {
            rtl::Integer StateNo = Deque.Pop();
            if (StateNo >= 0 && T[size_t(StateNo)].Kind == mtTerminal && (!AnchorEnd || I > Len)) return true;
        }
        return false;
    }

    const TO32RegexEngine& E;
    const std::vector<TO32RegexEngine::TNFAState>& T;
};

// Where a match starts when several could: the first start position wins, even over a
// later one whose match is complete sooner.
struct LeftmostCase {
    const char* expr;
    const char* input;
    rtl::Integer expect;
    bool forceStart = false;
    bool forceEnd = false;
};

const LeftmostCase kLeftmost[] = {
    {"abcd|c", "xabcd", 2},             // "c" at 4 is done first, "abcd" at 2 starts first
    {"a.*z|q", "aqqqz", 1},
    {"(ab|b)c", "abc", 1},
    {"b+$", "abbab", 5},
    {"[^a]+$", "abab", 4},
    {"x*$", "abc", 0},                   // the empty match at the very end is never tried
    {"x*", "abc", 1},                    // the empty match at the first position
    {"a|ab", "cab", 2},
    {"(a|b)*c", "ababd", 0},
    {"(a|b)*c", "ababc", 1},
    {"aab", "aaab", 2},
    {"a", "ba", 0, true},                // forced to the start
    {"a", "ab", 0, false, true},         // forced to the end
    {"a", "ba", 2, false, true},
    {"a*", "b", 0, false, true},
};

TEST(RegexEngine, FirstStartingMatchWinsAsWithThePerPositionMatcher) {
    for (const auto& c : kLeftmost) {
        SCOPED_TRACE(std::string(c.expr) + " on \"" + c.input + "\"");
        TO32RegexEngine Engine(c.expr);
        Engine.SetAnchorStart(c.forceStart);
        Engine.SetAnchorEnd(c.forceEnd);
        for (TO32RegexSearch Search : {rsBoth, rsOnePass, rsEachStart}) {
            Engine.SetSearch(Search);
            EXPECT_EQ(Engine.MatchString(c.input), c.expect) << "search " << int(Search);
        }
        EXPECT_EQ(PerPositionMatcher(Engine).MatchString(c.input), c.expect);
    }
}

// An expression of the grammar, at random: groups, alternatives, closures, classes,
// escapes and both anchors, over a few letters so that texts often match.
class ExpressionMaker {
public:
    explicit ExpressionMaker(unsigned Seed) : Rng(Seed) {}

    std::string Whole() {
        std::string R = Pick(4) == 0 ? "^" : "";
        R += Expr(3);
        if (Pick(4) == 0) R += "$";
        return R;
    }
    std::string Text() {
        static const char Letters[] = "aabbAB.-c";
        std::string S(Pick(12), ' ');
        for (char& C : S) C = Letters[Pick(sizeof Letters - 1)];
        return S;
    }
    unsigned Pick(unsigned N) { return std::uniform_int_distribution<unsigned>(0, N - 1)(Rng); }

private:
    std::string Expr(int Depth) {
        std::string R = Term(Depth);
        if (Pick(4) == 0) R += "|" + Expr(Depth);
        return R;
    }
    std::string Term(int Depth) {
        std::string R;
        for (unsigned N = 1 + Pick(3); N > 0; --N) R += Factor(Depth);
        return R;
    }
    std::string Factor(int Depth) {
        static const char* const Closures[] = {"", "", "*", "+", "?"};
        return Atom(Depth) + Closures[Pick(5)];
    }
    std::string Atom(int Depth) {
        static const char* const Classes[] = {"[ab]", "[^a]", "[a-b]", "[B-A]", "[\\-a]", "[^.]"};
        static const char* const Chars[] = {"a", "b", "A", "c", "\\.", "\\-"};
        switch (Pick(Depth > 0 ? 5 : 4)) {
        case 0: return ".";
        case 1: return Classes[Pick(6)];
        case 4: return "(" + Expr(Depth - 1) + ")";
        default: return Chars[Pick(6)];
        }
    }
    std::mt19937 Rng;
};

// Each way of searching finds the same start as the matcher that tried every position in
// turn, for any expression, text, case rule and forced anchors.
TEST(RegexEngine, EverySearchAgreesWithThePerPositionMatcher) {
    ExpressionMaker Make(20240521);
    for (int E = 0; E < 3000; ++E) {
        const std::string Expr = Make.Whole();
        TO32RegexEngine Engine(Expr);
        Engine.SetIgnoreCase(Make.Pick(2) == 0);
        Engine.SetAnchorStart(Make.Pick(6) == 0);
        Engine.SetAnchorEnd(Make.Pick(6) == 0);
        rtl::Integer Pos;
        rtl::Byte Code;
        ASSERT_TRUE(Engine.Parse(Pos, Code)) << Expr;
        PerPositionMatcher Reference(Engine);
        for (int T = 0; T < 12; ++T) {
            const std::string Text = Make.Text();
            const rtl::Integer Expect = Reference.MatchString(Text);
            for (TO32RegexSearch Search : {rsOnePass, rsEachStart, rsBoth}) {
                Engine.SetSearch(Search);
                ASSERT_EQ(Engine.MatchString(Text), Expect)
                    << Expr << " on \"" << Text << "\" search " << int(Search) << " ignore case "
                    << Engine.IgnoreCase() << " forced anchors " << Engine.AnchorStart() << Engine.AnchorEnd();
            }
        }
    }
}

// Searches that used to try the match again from every position, making two tables of
// the expression's size each time: seconds to minutes each. One pass over the text now,
// beside the starts in turn, which answer at once where an early start matches: the one
// pass alone carries a match from every position to the end of a long one.
TEST(RegexEngine, UnanchoredSearchesOfLongTextsFinish) {
    struct Case { const char* what; std::string expr; std::string text; rtl::Integer expect; };
    const std::string Long(40000, 'a');
    const Case kCases[] = {
        {"a*b on 40,000 a", "a*b", Long, 0},
        {"a*b on 40,000 a and a b", "a*b", Long + "b", 1},
        {"a*b on a b after 40,000 c", "a*b", std::string(40000, 'c') + "b", 40001},
        {"(a*)*b on 5,000 a", "(a*)*b", std::string(5000, 'a'), 0},
        {"(a|a)*b on 40,000 a", "(a|a)*b", Long, 0},
        {"50,001 characters failing at the first, on 50,000 a", "b" + std::string(50000, 'a'),
         std::string(50000, 'a'), 0},
        {"50,001 characters matching at the end", "b" + std::string(50000, 'a'),
         std::string(50000, 'a') + "b" + std::string(50000, 'a'), 50001},
        {"10,000 alternatives on 40,000 a", Repeat("b|", 9999) + "c", Long, 0},
        {"anchored at the end on 40,000 a", "a$", Long, 40000},
        {"100,000 characters matching from the first", std::string(100000, 'a'), std::string(100000, 'a'), 1},
        {"100,000 characters matching from the second", std::string(100000, 'a'),
         "b" + std::string(100000, 'a'), 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TO32RegexEngine Engine(c.expr);
        EXPECT_EQ(Engine.MatchString(c.text), c.expect);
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
