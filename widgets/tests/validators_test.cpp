// widgets/tests/validators_test.cpp — each validator on valid and invalid input, the
// regular-expression validator's expression checks, and the registry of validator names.
#include "widgets/validators.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "widgets/regex.h"
#include "widgets/sysdeps.h"

using namespace widgets;

namespace {

// Runs one check and keeps what the events said.
template <typename V>
struct Check {
    // Each Check owns a fresh validator with no owner, so the counters and message describe only
    // the calls made through this object.
    std::unique_ptr<V> Validator = std::make_unique<V>(nullptr);
    std::string ErrorMsg;
    int Before = 0, After = 0, Errors = 0;
    // The three events only count and keep the last message, which lets a case tell a silent
    // failure from a reported one.
    Check() {
        Validator->BeforeValidation = [this](rtl::TObject*) { ++Before; };
        Validator->AfterValidation = [this](rtl::TObject*) { ++After; };
        Validator->OnValidationError = [this](rtl::TObject*, const std::string& Msg) {
            ++Errors;
            ErrorMsg = Msg;
        };
    }
    // The mask must be set before the input, since Valid checks the input against the mask it
    // holds at that moment.
    bool Run(const std::string& Mask, const std::string& Input) {
        Validator->SetMask(Mask);
        Validator->SetInput(Input);
        return Validator->Valid();
    }
};

// One mask check with its expected error code, 1-based failing position and message. A valid case
// has code 0, position 0 and no message.
struct OrMaskCase {
    const char* mask;
    const char* input;
    rtl::Word code;       // 0 and no message: valid
    rtl::Integer pos;
    const char* message;
};

// Length rules show in the cases. Input longer than the mask fails at the first extra character
// with code 0, as "99" against "123" fails at 3. A mask longer than the input is fine, as "XX!"
// against "ab" shows.
const OrMaskCase kOrMask[] = {
    {"999", "1a", 6, 2, "Digits and spaces only allowed in position 2."},
    {"99", "123", 0, 3, "Invalid match at character position 3"},     // input longer than the mask
    {"XX!", "ab", 0, 0, nullptr},                                      // only the input's length counts
    {"B", "t", 0, 0, nullptr},                                         // lower case too, whatever the sample says
    {"", "", 0, 0, nullptr},
    {"!!", "Ab", 1, 2, "Lowercase characters not allowed in position 2."},
    {"LL", "aB", 2, 2, "Uppercase characters not allowed in position 2."},
    {"aa", "x1", 3, 2, "Non-Alpha characters not allowed in position 2."},
    {"AA", "Xy", 4, 2, "Non-Uppercase Alpha characters not allowed in position 2."},
    {"ll", "xY", 5, 2, "Non-Lowercase Alpha characters not allowed in position 2."},
    {"9999", "1 2x", 6, 4, "Digits and spaces only allowed in position 4."},
    {"iii", "-1.", 9, 3, "Digits, spaces and '-' only allowed in position 3."},
    {"###", "-1.", 0, 0, nullptr},
    {"###", "1,5", 10, 2, "Digits, spaces '-', and '.' only allowed in position 2."},
    {"EEEE", "1e-5", 0, 0, nullptr},
    {"EEEE", "1x", 11, 2, "Digits, spaces '-', '.', and 'e/E' only allowed in position 2."},
    {"KKKK", "1F3E", 0, 0, nullptr},
    {"KK", "fF", 12, 1, "Hexadecimal characters only (0-F) allowed in position 1."},
    {"bbb", "1 2", 13, 3, "Binary characters only (0, 1, and space) allowed in position 3."},
    {"OO", "78", 14, 2, "Octal characters only (0-7) allowed in position 2."},
    {"BB", "Fx", 15, 2, "Only True/false characters (T, t, F, f) allowed in position 2."},
    {"YY", "nq", 16, 2, "Only Yes/No characters (Y, y, N, n) allowed in position 2."},
    {"xX?", "#$%", 0, 0, nullptr},
};

// Whatever the outcome, BeforeValidation and AfterValidation each fire exactly once per Valid
// call. The message stays empty when the input passes.
TEST(OrMaskValidator, Table) {
    for (const auto& c : kOrMask) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.input);
        Check<TO32OrMaskValidator> C;
        bool Valid = C.Run(c.mask, c.input);
        EXPECT_EQ(Valid, c.message == nullptr);
        EXPECT_EQ(C.Validator->ErrorCode(), c.code);
        EXPECT_EQ(C.Validator->ErrorPosition(), c.pos);
        EXPECT_EQ(C.ErrorMsg, c.message ? c.message : "");
        EXPECT_EQ(C.Before, 1);
        EXPECT_EQ(C.After, 1);
    }
}

// A Paradox mask holds its blank character after the second ';'. Backslash-escaped characters are
// literals, and any input character is accepted where the mask has a literal.
struct ParadoxCase {
    const char* mask;
    const char* input;
    rtl::Integer pos;   // 0: valid
};

// Positions are 1-based. "905041" against five digits fails at 6, the first character beyond the
// mask, and "90504-00a0" fails at the 'a', the 9th.
const ParadoxCase kParadox[] = {
    {"!\\(999\\)000-0000;1;_", "(415)555-1212", 0},
    {"!\\(999\\)000-0000;1;_", "(41a)555-1212", 4},
    {"!\\(999\\)000-0000;1;_", "x415)555-1212", 0},          // any character at a literal
    {"00000;1;_", "90504", 0},
    {"00000;1;_", "905041", 6},                               // longer than the mask
    {"00000\\-9999;1;_", "90504-00a0", 9},
    {"000\\-00\\-0000;1;_", "555-55-5555", 0},
    {"!99/99/00;1;_", "06.27.01", 0},                         // '/' is the date separator: any character
    {"!90:00:00>LL;1;_", "09:05:15PM", 0},
    {"!90:00:00>LL;1;_", "09:05:15P1", 10},
    {"LL", "a1", 2},
    {"AA", "a1", 0},
    {"aa", "a-", 2},
    {"##", "+5", 0},
    {"##", " -", 0},
    {"##", "5x", 2},
    {"CC", "%$", 0},
    {"", "anything at all", 0},
};

TEST(ParadoxValidator, Table) {
    for (const auto& c : kParadox) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.input);
        Check<TO32ParadoxValidator> C;
        EXPECT_EQ(C.Run(c.mask, c.input), c.pos == 0);
        EXPECT_EQ(C.Validator->ErrorPosition(), c.pos);
        // The message is one fixed text ending in the failing position, as in "... string position
        // 4" for the "(41a)" case.
        EXPECT_EQ(C.ErrorMsg, c.pos ? "Validation Error Encountered at string position " + std::to_string(c.pos) : "");
        EXPECT_EQ(C.After, 1);
    }
}

// Letters are the system's: a Windows-1252 system takes accented letters and refuses signs;
// a Japanese one takes its single-byte katakana ($A1-$DF) and refuses the lead bytes of its
// double-byte characters. The windows build runs this test again under a Japanese system
// locale, with TARNIX_SYSTEM_LOCALE=ja telling it which locale it must find.
TEST(ParadoxValidator, LettersAreThoseOfTheSystemLocale) {
    // The locale check runs only when the variable is set. Without it the test takes whatever
    // locale the system reports and picks the matching column.
    const char* Expected = std::getenv("TARNIX_SYSTEM_LOCALE");
    const bool Japanese = sys::JapaneseSystemLocale();
    if (Expected) {
        ASSERT_EQ(Japanese, std::string(Expected) == "ja") << "the system locale was not applied";
    }
    struct Case { unsigned char Ch; bool Letter, JapaneseLetter; };
    static const Case kCases[] = {
        {'a', true, true},    {'Z', true, true},    {'5', false, false},
        {0xE9, true, false},  // e acute; a lead byte in Japanese
        {0x8A, true, false},  // S caron; a lead byte in Japanese
        {0xC0, true, true},   // A grave; katakana TA
        {0xDF, true, true},   // sharp s; the katakana voiced-sound mark
        {0xB1, false, true},  // plus-minus; katakana A
        {0xD7, false, true},  // multiplication sign; katakana NU
        {0xA1, false, true},  // inverted exclamation mark; the halfwidth full stop
    };
    for (const auto& c : kCases) {
        const std::string Input(1, static_cast<char>(c.Ch));
        SCOPED_TRACE(static_cast<int>(c.Ch));
        // The expected answer comes from the Japanese column only when the system locale is
        // Japanese, so one table covers both runs.
        const bool Letter = Japanese ? c.JapaneseLetter : c.Letter;
        Check<TO32ParadoxValidator> C;
        EXPECT_EQ(C.Run("L", Input), Letter);
        // The mask "a" accepts exactly the characters "L" accepts, plus the digits 0 to 9.
        EXPECT_EQ(C.Run("a", Input), Letter || (c.Ch >= '0' && c.Ch <= '9'));
    }
}

// A validator made without a mask still reports '_' as its blank character.
TEST(ParadoxValidator, RecordsTheDefaultBlank) {
    TO32ParadoxValidator V(nullptr);
    EXPECT_EQ(V.MaskBlank(), '_');
}

// Code 0 means a match, 2 means empty input and 3 means no match. Code 1 belongs to expressions
// that fail to compile.
struct RegExCase {
    const char* expr;
    const char* input;
    rtl::Word code;    // 0 valid, 2 empty input, 3 no match
};

// The expression must cover the whole input: "a|b" fails on "ab". Empty input gives code 2 even
// for ".*". Ignoring case is on by default, so "[A-C]+" accepts "abc".
const RegExCase kRegEx[] = {
    {"[0-9]+", "123", 0},
    {"[0-9]+", "12a", 3},
    {"a|b", "a", 0},          // the anchors hold for the whole expression
    {"a|b", "b", 0},
    {"a|b", "ab", 3},
    {".*", "", 2},
    {"[0-9]+", "", 2},
    {"[A-C]+", "abc", 0},
    {"^abc", "abc", 0},
    {"abc$", "xabc", 3},
    {"a\\$", "a$", 0},        // a literal dollar at the end: still anchored at the end
    {"a\\$", "a$xyz", 3},
    {"[$]$", "$", 0},         // a class holding '$' followed by the end anchor
    {"[$]$", "$$", 3},
    {"(y(es)?)|(no?)", "yes", 0},
    {"(y(es)?)|(no?)", "nope", 3},
    {"", "x", 3},             // no expression: only the empty text would fit
};

TEST(RegExValidator, Table) {
    for (const auto& c : kRegEx) {
        SCOPED_TRACE(std::string(c.expr) + " / " + c.input);
        Check<TO32RegExValidator> C;
        C.Validator->SetExpression(c.expr);
        EXPECT_EQ(C.Validator->Expression(), c.expr);
        C.Validator->SetInput(c.input);
        EXPECT_EQ(C.Validator->Valid(), c.code == 0);
        EXPECT_EQ(C.Validator->ErrorCode(), c.code);
        // A regular-expression mismatch shows only in Valid and ErrorCode, never through
        // OnValidationError.
        EXPECT_EQ(C.Errors, 0);   // a failed match is not reported as an error event
        EXPECT_EQ(C.Before, 1);
        EXPECT_EQ(C.After, 1);
    }
}

struct ExprErrorCase {
    const char* expr;
    rtl::Integer pos;
    const char* message;
};

// Each entry is an expression that does not compile, with the 1-based position the parser reports
// and its message. For "(a" that position is 3, one past the end.
const ExprErrorCase kExprErrors[] = {
    {"a)", 2, "Unrecognizable text at the end of the expression"},
    {"a-b", 2, "Unrecognizable text at the end of the expression"},
    {"(a", 3, "Missing closing parenthesis"},
    {"*a", 1, "Read a metacharacter where there should have been a normal character"},
    {"[a", 3, "Incomplete Expression"},
};

// Refusing an expression leaves the earlier "[0-9]+" in force. It sets code 1 and the parse
// position, and fires the error event once with the parser's message. "42" still validates against
// the kept expression.
TEST(RegExValidator, AnInvalidExpressionIsRefusedAndTheOldOneKept) {
    for (const auto& c : kExprErrors) {
        SCOPED_TRACE(c.expr);
        Check<TO32RegExValidator> C;
        C.Validator->SetExpression("[0-9]+");
        C.Validator->SetExpression(c.expr);
        EXPECT_EQ(C.Validator->Expression(), "[0-9]+");
        EXPECT_EQ(C.Validator->ParseErrorPosition(), c.pos);
        EXPECT_EQ(C.Validator->ErrorCode(), 1);
        EXPECT_EQ(C.Errors, 1);
        EXPECT_EQ(C.ErrorMsg, c.message);
        C.Validator->SetInput("42");
        EXPECT_TRUE(C.Validator->Valid());
    }
}

// Turning IgnoreCase off affects the next Valid call without setting the expression again, and the
// mismatch then gives code 3.
TEST(RegExValidator, IgnoreCaseReachesTheEngine) {
    TO32RegExValidator V(nullptr);
    V.SetExpression("[a-c]+");
    V.SetInput("ABC");
    EXPECT_TRUE(V.Valid());
    V.SetIgnoreCase(false);
    EXPECT_FALSE(V.Valid());
    EXPECT_EQ(V.ErrorCode(), 3);
}

// The old file is removed first, so its existence afterwards proves that SetExpression wrote it. A
// trailing '\r' is dropped so that CRLF line ends compare equal.
TEST(RegExValidator, LogFileDefaultsAndLogging) {
    TO32RegExValidator V(nullptr);
    EXPECT_EQ(V.LogFile(), "parse.log");
    EXPECT_FALSE(V.Logging());
    auto Path = std::filesystem::temp_directory_path() / "tarnix_regex_validator.log";
    std::filesystem::remove(Path);
    V.SetLogFile(Path.string());
    V.SetLogging(true);
    V.SetExpression("[0-9]+");   // compiles at once, writing the trace
    ASSERT_TRUE(std::filesystem::exists(Path));
    std::ifstream In(Path);
    std::string First;
    std::getline(In, First);
    if (!First.empty() && First.back() == '\r') First.pop_back();
    EXPECT_EQ(First, "Parsing regex: \"[0-9]+\"");
    In.close();
    std::filesystem::remove(Path);
}

// SampleMaskLength is the width of the mask column in each sample line. For the regular-expression
// samples that column is 80 characters, followed by one space, with the description starting at
// index 81.
TEST(Validators, SampleMasks) {
    TO32OrMaskValidator O(nullptr);
    auto* L = O.GetSampleMasks();
    EXPECT_EQ(O.SampleMaskLength(), 11);
    ASSERT_EQ(L->Count(), 17);
    EXPECT_EQ(L->Strings(0), "XXXXXXXXXX any character");
    EXPECT_EQ(L->Strings(16), "Y Y or N (upper)");

    TO32ParadoxValidator P(nullptr);
    L = P.GetSampleMasks();
    EXPECT_EQ(P.SampleMaskLength(), 25);
    ASSERT_EQ(L->Count(), 8);
    EXPECT_EQ(L->Strings(0), "!\\(999\\)000-0000;1;_     Phone             (415)555-1212");

    TO32RegExValidator R(nullptr);
    L = R.GetSampleMasks();
    EXPECT_EQ(R.SampleMaskLength(), 80);
    ASSERT_EQ(L->Count(), 13);
    for (int I = 0; I < L->Count(); ++I) {
        SCOPED_TRACE(L->Strings(I));
        EXPECT_NE(L->Strings(I)[81], ' ');   // every description starts at the 82nd character
        EXPECT_EQ(L->Strings(I)[80], ' ');
    }
    EXPECT_EQ(L->Strings(12).substr(81), "Binary:Allows any number of binary characters (0 and 1).");
    // Each sample expression compiles.
    for (int I = 0; I < L->Count(); ++I) {
        // Each sample's expression is the first 80 characters with padding trimmed. It is parsed
        // by the engine directly, outside any validator.
        TO32RegexEngine E(rtl::Trim(L->Strings(I).substr(0, 80)));
        rtl::Integer Pos;
        rtl::Byte Code;
        EXPECT_TRUE(E.Parse(Pos, Code)) << L->Strings(I);
    }
}

// A subclass of a real validator, used only to register and unregister a new name.
class TTestValidator : public TO32OrMaskValidator {
public:
    using TO32OrMaskValidator::TO32OrMaskValidator;
};

// A component that is no validator. The registry must refuse it even when the class registry knows
// it.
class TNotAValidator : public rtl::TComponent {
public:
    using rtl::TComponent::TComponent;
};

// The first four names are fixed: "None" and then the three built-in validators. "None", an empty
// name, unknown names and non-validator classes all give nullptr.
TEST(ValidatorRegistry, NamesAndLookups) {
    const rtl::TStrings* Names = ValidatorNames();
    ASSERT_GE(Names->Count(), 4);
    EXPECT_EQ(Names->Strings(0), "None");
    EXPECT_EQ(Names->Strings(1), "TO32OrMaskValidator");
    EXPECT_EQ(Names->Strings(2), "TO32ParadoxValidator");
    EXPECT_EQ(Names->Strings(3), "TO32RegExValidator");

    EXPECT_EQ(FindValidatorClass("None"), nullptr);
    EXPECT_EQ(FindValidatorClass(""), nullptr);
    EXPECT_EQ(FindValidatorClass("TNoSuchValidator"), nullptr);
    // A class the class registry knows is still no validator.
    rtl::RegisterClass<TNotAValidator, rtl::TComponent>("TNotAValidator");
    ASSERT_NE(rtl::GetClass("TNotAValidator"), nullptr);
    EXPECT_EQ(FindValidatorClass("TNotAValidator"), nullptr);
    EXPECT_EQ(FindValidatorClass("TStringList"), nullptr);

    const rtl::TClassInfo* Info = FindValidatorClass("TO32RegExValidator");
    ASSERT_NE(Info, nullptr);
    // CreateValidator makes an instance of the class named by Info and gives it the owner passed
    // in.
    rtl::TComponent Owner(nullptr);
    TO32BaseValidator* V = CreateValidator(Info, &Owner);
    ASSERT_NE(dynamic_cast<TO32RegExValidator*>(V), nullptr);
    EXPECT_EQ(V->Owner(), &Owner);
}

// The validator list is shared by every test in the program, so counts are compared with Before
// rather than with fixed numbers.
TEST(ValidatorRegistry, RegisteringTwiceListsOnceAndUnregisterRemoves) {
    int Before = ValidatorNames()->Count();
    RegisterValidator<TTestValidator, TO32OrMaskValidator>("TTestValidator");
    RegisterValidator<TTestValidator, TO32OrMaskValidator>("TTestValidator");
    EXPECT_EQ(ValidatorNames()->Count(), Before + 1);
    EXPECT_NE(FindValidatorClass("TTestValidator"), nullptr);
    // Only validators register.
    RegisterValidator<TNotAValidator, rtl::TComponent>("TNotAValidator");
    EXPECT_EQ(ValidatorNames()->Count(), Before + 1);
    UnregisterValidator("TTestValidator");
    EXPECT_EQ(ValidatorNames()->Count(), Before);
    EXPECT_EQ(FindValidatorClass("TTestValidator"), nullptr);
}

// SetAbout is ignored, and About always reads "v4.01".
TEST(Validators, AboutIsConstant) {
    TO32RegExValidator V(nullptr);
    V.SetAbout("x");
    EXPECT_EQ(V.About(), "v4.01");
}

} // namespace
