// The picture-mask engine and the numeric field's digit entry, without windows.
#include <gtest/gtest.h>

#include "widgets/numentry.h"
#include "widgets/picmask.h"

using namespace widgets;

namespace {

// Width is the mask's length; NumericType keeps its default, and the numeric tests set it
// themselves.
TPictureMask Pic(const std::string& Mask, const TOvcIntlSup* Intl = nullptr) {
    TPictureMask P;
    P.Mask = Mask;
    P.Width = static_cast<int>(Mask.size());
    P.Intl = Intl;
    return P;
}

// Characters a digit position takes; others are refused.
char DigitsOnly(char Mask, char Ch, char) {
    // A zero return refuses the character, and a refused character still uses up its position: in
    // "55a1" the 'a' becomes a blank and the '1' lands after it.
    if (Mask == '9') return (Ch >= '0' && Ch <= '9') || Ch == ' ' ? Ch : 0;
    return Ch;
}

} // namespace

TEST(PictureMask, PositionMapOfAPhoneNumber) {
    TPictureMask P = Pic("(999) 999-9999");
    // The map holds 1 for an input position and 0 for a literal; FirstEditable and LastEditable
    // are 0-based indexes into it (1 and 13 here).
    auto Map = P.PositionMap();
    std::string Shown;
    for (auto B : Map) Shown += static_cast<char>('0' + B);
    EXPECT_EQ(Shown, "01110011101111");
    EXPECT_EQ(P.FirstEditable(), 1);
    EXPECT_EQ(P.LastEditable(), 13);
    // Value characters fill input positions left to right, and a short value leaves the remaining
    // positions blank.
    EXPECT_EQ(P.Merge("5551234567"), "(555) 123-4567");
    EXPECT_EQ(P.Merge("55a1"), "(55a) 1  -    ");
    EXPECT_EQ(P.Merge("55a1", DigitsOnly), "(55 ) 1  -    ");
    // Strip keeps only the characters at input positions, dropping the literals.
    EXPECT_EQ(P.Strip("(555) 123-4567"), "5551234567");
    EXPECT_EQ(Pic("$#,###.##").FloatingCount(), 2);
}

// Numeric merges right-align the integer part, pad decimals with zeros, insert the comma character
// and place a sign or floating '$' just before the digits: "12.5" on "#,###.##" gives "   12.50".
TEST(PictureMask, NumericMerges) {
    TOvcIntlSup Intl(TIntlSource{});
    struct Case { const char* Mask; const char* Value; const char* Text; };
    static const Case kCases[] = {
        {"#,###.##", "1234.5", "1,234.50"},
        {"#,###.##", "12.5", "   12.50"},
        {"#,###.##", "-12", "  -12.00"},
        {"#,###.##", ".5", "    0.50"},
        {"$$$#,###", "1234", "  $1,234"},
        {"iiiiiiiiiii", "-2147483648", "-2147483648"},
        {"iiii", "-5", "  -5"},
        {"cc999", "42", " $ 42"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Mask);
        TPictureMask P = Pic(C.Mask, &Intl);
        P.NumericType = true;
        EXPECT_EQ(P.Merge(C.Value), C.Text);
    }
    TPictureMask P = Pic("#,###.##", &Intl);
    EXPECT_EQ(P.Strip("1,234.50"), "1234.50");
    // P holds a pointer to Intl, so changing the separators here changes P's merges; Strip still
    // gives '.' as the decimal point with no grouping.
    Intl.DecimalChar = ',';
    Intl.CommaChar = '.';
    P.NumericType = true;
    EXPECT_EQ(P.Merge("1234.5"), "1.234,50");
    EXPECT_EQ(P.Strip("1.234,50"), "1234.50");
}

TEST(PictureMask, EditingTextKeepsOnlySignDigitsAndPoint) {
    TOvcIntlSup Intl(TIntlSource{});
    // The map as digits: 0 literal, 1 takes input.
    struct Case { const char* Mask; char Comma, Decimal; const char* Value; const char* Text; const char* Editing;
                  const char* Map; const char* EditMask; };
    static const Case kCases[] = {
        {"$#,###.##", ',', '.', "1234.5", "$1,234.50", "  1234.50", "001111011", "$#####.##"},
        {"$#,###.##", ',', '.', "5", "    $5.00", "     5.00", "001111011", "$#####.##"},
        {"$#,###.##", ',', '.', "-12.3", "  -$12.30", "   -12.30", "001111011", "$#####.##"},
        {"$#,###.##", '.', ',', "1234.5", "$1.234,50", "  1234,50", "001111011", "$#####.##"},
        {"#,###.##", ',', '.', "1234.5", "1,234.50", " 1234.50", "01111011", "#####.##"},
        {"#,###.##", '.', ',', "1234.5", "1.234,50", " 1234,50", "01111011", "#####.##"},
        {"$$$#,###", ',', '.', "1234", "  $1,234", "    1234", "00001111", "$$$#####"},
        // Nothing floats: the text and the map stay as they are.
        {"(999) 999", ',', '.', "12345", "(123) 45 ", "(123) 45 ", "011100111", "(999) 999"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Value + " " + C.Comma);
        Intl.CommaChar = C.Comma;
        Intl.DecimalChar = C.Decimal;
        TPictureMask P = Pic(C.Mask, &Intl);
        // Masks with '9' are plain masks; all others are merged as numbers.
        P.NumericType = std::string(C.Mask).find('9') == std::string::npos;
        ASSERT_EQ(P.Merge(C.Value), C.Text);
        // RemoveFloating drops the comma and floating '$', keeps a sign, and right-aligns what is
        // left: "  -$12.30" becomes "   -12.30".
        EXPECT_EQ(P.RemoveFloating(C.Text), C.Editing);
        std::string Map;
        for (auto B : P.EditingMap()) Map += static_cast<char>('0' + B);
        EXPECT_EQ(Map, C.Map);
        EXPECT_EQ(P.EditingMask(), C.EditMask);
        // Leaving the edit merges the value back.
        EXPECT_EQ(P.Merge(P.Strip(C.Editing)), C.Text);
    }
}

TEST(PictureMask, DisplayAlignAndEmpty) {
    TPictureMask P = Pic("XXXX");
    // Blanks at input positions are replaced by the pad character; with the third argument true,
    // entered characters show as '*' and blanks stay as they are.
    EXPECT_EQ(P.Display("ab  ", '_', false, '*', false), "ab__");
    EXPECT_EQ(P.Display("  12", '_', false, '*', true), "__12");
    EXPECT_EQ(P.Display("ab  ", ' ', true, '*', false), "**  ");
    // Literal positions are shown unchanged; only blanks at input positions take the pad.
    EXPECT_EQ(Pic("(999) 999").Display("(12 ) 4  ", '_', false, '*', false), "(12_) 4__");
    EXPECT_TRUE(P.IsEmpty("    "));
    EXPECT_FALSE(P.IsEmpty("  x "));
    // AlignDecimal closes up interior blanks, right-aligns the integer part and zero-fills, so an
    // all-blank field becomes "   0.00".
    EXPECT_EQ(Pic("####.##").AlignDecimal("1 2 .5 "), "  12.50");
    EXPECT_EQ(Pic("####.##").AlignDecimal("    .  "), "   0.00");
}

TEST(NumericEntry, TypingRules) {
    struct Case { const char* Mask; const char* Keys; const char* Value; };
    static const Case kCases[] = {
        {"999", "1234", "123"},                 // the fourth digit is refused
        {"iiii", "-5", "-5"},
        {"iiii", "-5-", "5"},
        {"iiii", "0", "0"},
        {"iiii", "007", "7"},
        {"iiii", "123-", "-123"},
        {"iiii", "1234-", "1234"},              // no room for the sign
        {"###.##", "1.2.3", "1.23"},            // a second '.' is refused
        {"###.##", "1.234", "1.23"},
        {"###.##", ".5", "0.5"},
        {"iiii", "12<", "1"},                   // '<' is a backspace
        {"iiii", "-<", "0"},
        {"9", "58", "8"},                       // a one-digit field takes the new digit
        {"iiiiiiiiiii", "99999999999", "99999999999"},
        {"iiiiiiiiiii", "-2147483648", "-2147483648"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Keys);
        TPictureMask P = Pic(C.Mask);
        TNumericEntry E;
        E.Setup(P, 0);
        // Each key is fed in order, with '<' mapped to Backspace and anything else to Enter.
        for (const char* K = C.Keys; *K; ++K) {
            if (*K == '<') E.Backspace();
            else E.Enter(*K);
        }
        // ValueText is normalised: leading zeros are dropped, ".5" reads "0.5", and each '-'
        // toggles the sign wherever it is typed ("123-" gives "-123", "-5-" gives "5").
        EXPECT_EQ(E.ValueText(), C.Value);
    }
    TNumericEntry E;
    E.Setup(Pic("iiii"), 0);
    E.Enter('0');
    EXPECT_TRUE(E.Digits().empty());   // a typed '0' into an empty field is not stored
    // Load parses a text directly, dropping leading zeros and trailing decimal zeros.
    E.Load("-0012.500");
    EXPECT_EQ(E.ValueText(), "-12.5");
}
