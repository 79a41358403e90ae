// Number and string routines of the entry fields.
#include <gtest/gtest.h>

#include "rtl/classes.h"
#include "widgets/misc.h"
#include "widgets/strutils.h"

using namespace widgets;

// One TextToLong input with its expected result, value and error position. On success the position
// is 0; on failure the value is 0 and the position counts from 1.
struct LongCase {
    const char* Text;
    bool Ok;
    rtl::Integer Value;
    int ErrorPos;
};
// A failure position marks where reading stops. "12a4" stops at 'a', the 3rd character, and
// "2147483648" overflows on its 10th digit. "", "-" and "$" report one past their end.
static const LongCase kLongs[] = {
    {"2147483647", true, 2147483647, 0},
    {"-2147483648", true, -2147483647 - 1, 0},
    {"  42  ", true, 42, 0},                  // the blanks of a padded field
    {"+7", true, 7, 0},
    {"99999999999", false, 0, 10},            // the 11-digit fields wrapped into range before
    {"2147483648", false, 0, 10},
    {"-2147483649", false, 0, 11},
    {"$FF", true, 255, 0},                    // the fields' own hexadecimal texts
    {"0x1f", true, 31, 0},
    {"$FFFFFFFF", true, -1, 0},               // 8 digits: a 32-bit pattern
    {"$100000000", false, 0, 10},
    {"12a4", false, 0, 3},
    {"", false, 0, 1},
    {"-", false, 0, 2},
    {"$", false, 0, 2},
};

TEST(StrUtils, TextToLong) {
    for (const auto& C : kLongs) {
        SCOPED_TRACE(C.Text);
        // Both outputs start at -5, so each case proves that TextToLong writes the value and the
        // position whether it succeeds or fails.
        rtl::Integer V = -5;
        int Pos = -5;
        EXPECT_EQ(TextToLong(C.Text, V, Pos), C.Ok);
        EXPECT_EQ(V, C.Value);
        EXPECT_EQ(Pos, C.ErrorPos);
    }
    rtl::Integer V;
    int Pos;
    EXPECT_FALSE(TextToLong(std::string(256, '1'), V, Pos));
}

TEST(StrUtils, NumberTexts) {
    EXPECT_EQ(BinaryText(5), "00000000000000000000000000000101");
    EXPECT_EQ(HexWordText(0x1F3E), "1F3E");
    EXPECT_EQ(HexLongText(0xE4401F3E), "E4401F3E");
    // OctalText pads to 12 digits, so the full 32-bit pattern 0xFFFFFFFF comes out as
    // 037777777777.
    EXPECT_EQ(OctalText(8), "000000000010");
    EXPECT_EQ(OctalText(0xFFFFFFFF), "037777777777");
    EXPECT_EQ(FillText('*', 3), "***");
}

// Positions are zero-based. Deleting at 5 in "abc" changes nothing and inserting at 9 appends.
// InsertChars puts two '0's before index 0, and CopyText from index 4 of a 4-character text gives
// "".
TEST(StrUtils, EditsAtPositions) {
    std::string S = "abc";
    DeleteCharAt(S, 5);
    EXPECT_EQ(S, "abc");
    InsertCharAt(S, 'x', 9);
    EXPECT_EQ(S, "abcx");
    InsertCharAt(S, '-', 1);
    EXPECT_EQ(S, "a-bcx");
    InsertChars(S, '0', 2, 0);
    EXPECT_EQ(S, "00a-bcx");
    DeleteChars(S, 0, 3);
    EXPECT_EQ(S, "-bcx");
    EXPECT_EQ(CopyText(S, 1, 2), "bc");
    EXPECT_EQ(CopyText(S, 4, 2), "");
    int Pos = -1;
    EXPECT_TRUE(FindText(S, "cx", Pos));
    EXPECT_EQ(Pos, 2);
    EXPECT_FALSE(FindChar(S, 'q', Pos));
    std::string T = "  a b  ";
    TrimTrailingBlanks(T);
    EXPECT_EQ(T, "  a b");
    TrimBlanks(T);
    EXPECT_EQ(T, "a b");
    std::string E = "1.5E+0005";
    TrimExponent(E);
    EXPECT_EQ(E, "1.5E+5");
}

TEST(Misc, WordsUniqueNamesAndRealText) {
    // Any character of the set separates words and word indexes start at 1, so "[a, b]" holds 2
    // words and the 3rd is "".
    const TCharSet Delims = CharSetOf(" ,[]");
    EXPECT_EQ(WordCount("[a, b]", Delims), 2);
    EXPECT_EQ(ExtractWord(2, "[a, b]", Delims), "b");
    EXPECT_EQ(ExtractWord(3, "[a, b]", Delims), "");

    auto* Form = new rtl::TComponent(nullptr);
    auto* Edit1 = new rtl::TComponent(Form);
    Edit1->SetName("Edit1");
    EXPECT_EQ(GetUniqueName(Form, "Edit"), "Edit2");
    try {
        GetUniqueName(Form, "1x");
        FAIL();
    } catch (const rtl::EComponentError& E) {
        EXPECT_STREQ(E.what(), "''1x'' is not a valid component name");
    }
    Form->Free();

    // FixRealText trims blanks, writes the decimal character as '.' and puts a 0 before a leading
    // point. A trailing separator differs by case: "3." gives "3.0", while "7," gives "7".
    EXPECT_EQ(FixRealText(" 12,5 ", ','), "12.5");
    EXPECT_EQ(FixRealText(",5", ','), "0.5");
    EXPECT_EQ(FixRealText("-.5", '.'), "-0.5");
    EXPECT_EQ(FixRealText("3.", ','), "3.0");
    EXPECT_EQ(FixRealText("7,", ','), "7");
    EXPECT_EQ(CurrentCentury() % 100, 0);
}

TEST(Misc, UserData) {
    TOvcUserData D;
    ASSERT_NE(D.UserCharSet('1'), nullptr);
    EXPECT_EQ(D.UserCharSet('9'), nullptr);
    EXPECT_EQ(D.UserCharSet('8')->count(), 255u);   // #1..#255
    EXPECT_EQ(D.ForceCase('3'), 0);
    EXPECT_EQ(D.SubstChar(char(241)), char(241));
    EXPECT_EQ(D.SubstChar('A'), '\0');
}
