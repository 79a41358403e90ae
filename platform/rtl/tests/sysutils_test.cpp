// Tests of the 1-based string helpers, integer conversion, file names and exceptions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/classes.h"
#include "rtl/sysutils.h"

using namespace rtl;

TEST(Strings, PosCopyDeleteInsert) {
    // Positions are 1-based with 0 for not found, and an empty substring is never found.
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(Pos("h", "hello"), 1);
    EXPECT_EQ(Pos("z", "hello"), 0);
    EXPECT_EQ(Pos("", "hello"), 0);
    // PosEx starts the search at the given 1-based offset; offset 6 is past the end of "hello", so
    // the result is 0.
    EXPECT_EQ(PosEx("l", "hello", 4), 4);
    EXPECT_EQ(PosEx("l", "hello", 6), 0);

    struct CopyCase { const char* s; Integer index, count; const char* expect; };
    // Copy clamps its arguments: an index below 1 starts at 1 with the count unchanged, so (0, 2)
    // and (-5, 2) both give "he". A count running past the end stops at the end. An index past the
    // end, or a count of 0 or less, gives "".
    static const CopyCase kCopy[] = {
        {"hello", 2, 3, "ell"}, {"hello", 1, 5, "hello"}, {"hello", 0, 2, "he"},   // index below 1 counts from 1
        {"hello", -5, 2, "he"}, {"hello", 4, 10, "lo"},  {"hello", 6, 1, ""},
        {"hello", 2, 0, ""},    {"hello", 2, -1, ""},    {"", 1, 1, ""},
    };
    for (const auto& c : kCopy) {
        SCOPED_TRACE(std::string(c.s) + " " + std::to_string(c.index) + " " + std::to_string(c.count));
        EXPECT_EQ(Copy(c.s, c.index, c.count), c.expect);
    }
    // Without a count, Copy returns everything from the index to the end.
    EXPECT_EQ(Copy("hello", 3), "llo");

    struct DeleteCase { Integer index, count; const char* expect; };
    // Delete removes count characters from a 1-based index and clips at the end, so {5, 9} removes
    // only "o". Index 0, an index past the end or a count of 0 leave the string unchanged.
    static const DeleteCase kDelete[] = {
        {2, 2, "hlo"}, {1, 1, "ello"}, {5, 9, "hell"}, {0, 2, "hello"}, {6, 1, "hello"}, {2, 0, "hello"},
    };
    for (const auto& c : kDelete) {
        std::string S = "hello";
        Delete(S, c.index, c.count);
        EXPECT_EQ(S, c.expect) << c.index << "," << c.count;
    }

    struct InsertCase { Integer index; const char* expect; };
    // Insert puts the text before the character at the index; an index of 1 or below inserts in
    // front, and any index past the end appends.
    static const InsertCase kInsert[] = {{2, "aXYbc"}, {1, "XYabc"}, {0, "XYabc"}, {4, "abcXY"}, {10, "abcXY"}};
    for (const auto& c : kInsert) {
        std::string S = "abc";
        Insert("XY", S, c.index);
        EXPECT_EQ(S, c.expect) << c.index;
    }
}

TEST(Strings, TrimAndCase) {
    // Trim strips blanks and control characters at both ends only, so the inner blank stays.
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");   // control characters go too
    EXPECT_EQ(Trim("   "), "");

    EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");   // a..z only
    EXPECT_EQ(LowerCase("ABC\xC9Z"), "abc\xC9z");
    EXPECT_EQ(AnsiUpperCase("abc\xE9\x9A\xFF\xF7"), "ABC\xC9\x8A\x9F\xF7");   // e acute, s caron, y diaeresis; division sign stays
    EXPECT_EQ(AnsiLowerCase("ABC\xC9\x8A\x9F\xD7"), "abc\xE9\x9A\xFF\xD7");

    // CompareText ignores case and only its sign is checked; a string that is a prefix of another
    // sorts first.
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_LT(CompareText("ab", "abc"), 0);
    EXPECT_GT(CompareStr("a", "B"), 0);   // byte order
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_FALSE(SameText("Hello", "Hell"));
    // AnsiSameText also ignores case for the accented letters above 127, which SameText's plain
    // a..z handling would not.
    EXPECT_TRUE(AnsiSameText("\xE9t\xE9", "\xC9T\xC9"));
}

TEST(Strings, QuotesReplaceAndMore) {
    // QuotedStr doubles each single quote inside and wraps the whole text in single quotes, so
    // empty text becomes two quotes.
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    // AnsiDequotedStr removes the quotes only from fully quoted text; text with no opening quote,
    // no closing quote, or characters after the closing quote comes back unchanged.
    EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
    EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
    EXPECT_EQ(AnsiDequotedStr("'open", '\''), "'open");
    EXPECT_EQ(AnsiDequotedStr("'open''", '\''), "'open''");   // unclosed after a doubled quote: was "open'"
    EXPECT_EQ(AnsiDequotedStr("'a'b", '\''), "'a'b");
    // Two quotes alone are a quoted empty string.
    EXPECT_EQ(AnsiDequotedStr("''", '\''), "");

    // Without rfReplaceAll only the first match changes; without rfIgnoreCase only exact case
    // matches.
    EXPECT_EQ(StringReplace("aXbXc", "X", "-", {}), "a-bXc");
    EXPECT_EQ(StringReplace("aXbXc", "X", "-", {rfReplaceAll}), "a-b-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "-", {rfReplaceAll}), "aXb-c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "--", {rfReplaceAll, rfIgnoreCase}), "a--b--c");
    EXPECT_EQ(StringReplace("aaa", "a", "aa", {rfReplaceAll}), "aaaaaa");   // no rescanning of the new text
    // An empty pattern changes nothing, even with rfReplaceAll.
    EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");

    // AdjustLineBreaks turns each lone LF and lone CR into CR LF and leaves existing CR LF pairs
    // as they are.
    EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(DupeString("ab", 3), "ababab");
    // LastDelimiter gives the 1-based position of the last character from the set: the final
    // backslash in "c:\a/b\c.txt" is the 7th character.
    EXPECT_EQ(LastDelimiter("\\/", "c:\\a/b\\c.txt"), 7);
    // A leading underscore is allowed; a leading digit, an inner blank or empty text make an
    // identifier invalid.
    EXPECT_TRUE(IsValidIdent("_db1"));
    EXPECT_FALSE(IsValidIdent("1db"));
    EXPECT_FALSE(IsValidIdent("db 1"));
    EXPECT_FALSE(IsValidIdent(""));
}

TEST(Strings, IntToStrAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    // The lowest Integer is written out in full.
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(IntToStr(Int64{9223372036854775807}), "9223372036854775807");
    // The digit count is a minimum width, never a limit: 255 with one digit still gives "FF".
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(255, 1), "FF");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");                 // an Integer shows 32 bits
    EXPECT_EQ(IntToHex(Int64{-1}, 2), "FFFFFFFFFFFFFFFF");  // an Int64 shows 64
}

// Each case holds the text, whether it parses, and the value it must give when it does.
struct IntCase { const char* text; bool ok; Integer value; };
// Hex may start with "$", "0x" or "x", in either case and after a sign. Hex reads take the whole
// unsigned 32-bit range into Integer, so "$FFFFFFFF" is -1, while decimal text must fit the signed
// range.
static const IntCase kIntCases[] = {
    {"0", true, 0},
    {"123", true, 123},
    {"-123", true, -123},
    {"+7", true, 7},
    {"  42", true, 42},          // leading blanks are allowed
    {"42 ", false, 0},           // trailing ones are not
    {"$FF", true, 255},
    {"$ff", true, 255},
    {"0x1A", true, 26},
    {"x1A", true, 26},
    {"-$10", true, -16},
    {"$7FFFFFFF", true, 2147483647},
    {"$FFFFFFFF", true, -1},     // hex covers the unsigned range
    {"$100000000", false, 0},
    {"2147483647", true, 2147483647},
    {"2147483648", false, 0},    // overflow
    {"-2147483648", true, -2147483647 - 1},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"", false, 0},
    {"-", false, 0},
    {"$", false, 0},
    {"12a", false, 0},
    {"1.5", false, 0},
    {"1 2", false, 0},
};

TEST(Convert, StrToIntEdges) {
    for (const auto& c : kIntCases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // V is preset to -99 and checked only when parsing succeeds.
        Integer V = -99;
        EXPECT_EQ(TryStrToInt(c.text, V), c.ok);
        if (c.ok) {
            EXPECT_EQ(V, c.value);
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            // On failure the Def form returns its default, and StrToInt raises EConvertError with
            // the text quoted in the message.
            EXPECT_EQ(StrToIntDef(c.text, -7), -7);
            try {
                StrToInt(c.text);
                ADD_FAILURE() << "no exception";
            } catch (const EConvertError& E) {
                EXPECT_EQ(E.Message(), std::string("'") + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(Convert, StrToInt64Edges) {
    // StrToInt64 reaches both Int64 limits exactly; sixteen hex F's wrap to -1, while "$FFFFFFFF"
    // stays positive because it fits in 64 bits.
    EXPECT_EQ(StrToInt64("9223372036854775807"), Int64{9223372036854775807});
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<Int64>::min());
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt64("$FFFFFFFF"), 4294967295LL);
    EXPECT_EQ(StrToInt64Def("x", 5), 5);
}

TEST(Convert, BooleansAndCurrency) {
    // BoolToStr gives "-1" for true by default and words when its second argument is true;
    // StrToBool accepts both words and numbers.
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false, true), "False");
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_TRUE(StrToBool("-1"));
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_THROW(StrToBool("maybe"), EConvertError);

    // Currency keeps the amount times 10000 in Value, so 12.3456 is stored as 123456.
    EXPECT_EQ(StrToCurr("12.3456").Value, 123456);
    EXPECT_EQ(StrToCurr("1.23456").Value, 12346);   // rounded to the fourth decimal
    EXPECT_EQ(StrToCurr("-1.23454").Value, -12345);
    // CurrToStr drops trailing zeros: raw 123450 is 12.3450 and shows as "12.345", and whole
    // amounts show no point.
    EXPECT_EQ(CurrToStr(Currency::FromRaw(123450)), "12.345");
    EXPECT_EQ(CurrToStr(Currency::FromInt(-3)), "-3");
    // Exact at the limits of the type (before, through a float: "922337203685477.581").
    EXPECT_EQ(CurrToStr(Currency::FromRaw(INT64_MAX)), "922337203685477.5807");
    EXPECT_EQ(CurrToStr(Currency::FromRaw(INT64_MIN)), "-922337203685477.5808");
    // Parsing also reaches both limits exactly, and blanks around the text are allowed.
    EXPECT_EQ(StrToCurr("922337203685477.5807").Value, INT64_MAX);
    EXPECT_EQ(StrToCurr(" -922337203685477.5808 ").Value, INT64_MIN);
    EXPECT_EQ(StrToCurr("0.00005").Value, 0);         // half to even
    // 0.00015 is exactly 1.5 ten-thousandths, so the tie goes to the even 2; any digit after the
    // half, as in 0.000050001, breaks the tie upward to 1.
    EXPECT_EQ(StrToCurr("0.00015").Value, 2);
    EXPECT_EQ(StrToCurr("0.000050001").Value, 1);
    // A value one step past the maximum, or far out of range, raises EConvertError instead of
    // wrapping.
    EXPECT_THROW(StrToCurr("922337203685477.5808"), EConvertError);
    EXPECT_THROW(StrToCurr("1e30"), EConvertError);
    // Round sends exact halves to the even neighbour, including for negatives, while Trunc cuts
    // toward zero.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Trunc(-2.7), -2);
    // Out of range the conversion was undefined and gave the smallest Int64 without a word.
    EXPECT_THROW(Round(1e300), EInvalidOp);
    EXPECT_THROW(Trunc(-1e19), EInvalidOp);
    EXPECT_THROW(Round(std::nan("")), EInvalidOp);
    // -2^63 is itself an Int64, so truncating it must succeed and give the minimum exactly.
    EXPECT_EQ(Trunc(-9223372036854775808.0L), std::numeric_limits<Int64>::min());
}

TEST(FileNames, Parts) {
    struct Case { const char* name; const char* path; const char* file; const char* ext; const char* changed; };
    // Backslash and slash both separate folders, and a drive colon also ends the path. The
    // extension is taken only after the last folder separator, so "dir.d\name" has none.
    // ChangeFileExt replaces an extension or appends one.
    static const Case kCases[] = {
        {"C:\\App\\Tool.exe", "C:\\App\\", "Tool.exe", ".exe", "C:\\App\\Tool.INI"},
        {"/tmp/data.file.txt", "/tmp/", "data.file.txt", ".txt", "/tmp/data.file.INI"},
        {"settings", "", "settings", "", "settings.INI"},
        {"dir.d\\name", "dir.d\\", "name", "", "dir.d\\name.INI"},
        {"C:name.ini", "C:", "name.ini", ".ini", "C:name.INI"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
        EXPECT_EQ(ChangeFileExt(c.name, ".INI"), c.changed);
    }
    // ExtractFileDir drops the trailing delimiter that ExtractFilePath keeps.
    EXPECT_EQ(ExtractFileDir("C:\\App\\Tool.exe"), "C:\\App");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
    // A path that already ends in "/" is kept as it is; otherwise PathDelim is appended.
    EXPECT_EQ(IncludeTrailingPathDelimiter("a"), std::string("a") + PathDelim);
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\"), "a");
}

// A concrete component type with the inherited constructors, so a test can create components with
// and without a name.
class TNamed : public TComponent {
public:
    using TComponent::TComponent;
};

TEST(Exceptions, MessageAndClassName) {
    try {
        // Message and what() return the same text, and ClassName reports the thrown class.
        throw EConvertError("bad");
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "bad");
        EXPECT_STREQ(E.what(), "bad");
        EXPECT_EQ(E.ClassName(), "EConvertError");
    }
    try {
        // Abort raises EAbort with a fixed message.
        Abort();
    } catch (const EAbort& E) {
        EXPECT_EQ(E.Message(), "Operation aborted");
    }
    // EFOpenError is caught as EStreamError and EInOutError as Exception, so handlers written for
    // the base classes also catch them.
    EXPECT_THROW(throw EFOpenError("x"), EStreamError);
    EXPECT_THROW(throw EInOutError("x", 2), Exception);
}

TEST(Exceptions, DatabaseErrorNamesTheComponent) {
    TNamed Named(nullptr);
    Named.SetName("db1");
    TNamed Unnamed(nullptr);
    struct Case { TComponent* component; const char* expect; };
    const Case kCases[] = {{&Named, "db1: No SQL statement available"},
                           {&Unnamed, "No SQL statement available"},   // no ": " without a name
                           {nullptr, "No SQL statement available"}};
    // DatabaseError always throws, and it prefixes "name: " only when the component exists and has
    // a name.
    for (const auto& c : kCases) {
        try {
            DatabaseError("No SQL statement available", c.component);
            ADD_FAILURE() << "DatabaseError returned";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), c.expect);
        }
    }
}
