// Tests of Format, FloatToStrF, FormatFloat and StrToFloat.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/sysutils.h"

using namespace rtl;

TEST(Format, Specifiers) {
    struct Case { std::string got; const char* expect; };
    // Each Format call runs while this array is built, so a call that throws ends the test before
    // any expectation is checked.
    const Case kCases[] = {
        {Format("%d", {42}), "42"},
        {Format("%5d|", {42}), "   42|"},
        {Format("%-5d|", {42}), "42   |"},
        {Format("%.5d", {-12}), "-00012"},
        {Format("%d", {Int64{-9000000000}}), "-9000000000"},
        {Format("%u", {-1}), "4294967295"},           // an Integer as unsigned 32 bits
        {Format("%u", {7u}), "7"},
        {Format("%x", {255}), "FF"},
        {Format("%.4x", {255}), "00FF"},
        {Format("%x", {-1}), "FFFFFFFF"},
        {Format("%s", {"abc"}), "abc"},
        {Format("%s", {std::string("std")}), "std"},
        {Format("%s", {'c'}), "c"},
        {Format("%.2s", {"abc"}), "ab"},
        {Format("%5s|%-5s|", {"ab", "cd"}), "   ab|cd   |"},
        {Format("%*d|", {5, 42}), "   42|"},
        {Format("%-*.*f|", {8, 2, 3.14159}), "3.14    |"},
        {Format("%1:s %0:s %s", {"a", "b"}), "b a b"},   // after an index the next argument follows it
        {Format("%e", {1.0}), "1.00000000000000E+000"},
        {Format("%.3e", {12345.678}), "1.23E+004"},
        {Format("%e", {-0.00012345}), "-1.23450000000000E-004"},
        {Format("%f", {3.14159}), "3.14"},
        {Format("%.0f", {2.5}), "3"},
        {Format("%.2f", {0.125}), "0.13"},             // half up on the decimal digits
        {Format("%.2f", {2.675}), "2.67"},             // 2.675 is 2.67499999... in binary
        {Format("%.3f", {-1.0625}), "-1.063"},           // exact in binary: half away from zero
        {Format("%8.1f|", {-2.25}), "    -2.3|"},
        {Format("%g", {1.5}), "1.5"},
        {Format("%g", {0.1}), "0.1"},
        {Format("%g", {100.0}), "100"},
        {Format("%.3g", {3.14159}), "3.14"},
        {Format("%n", {1234567.891}), "1,234,567.89"},
        {Format("%.0n", {-999.5}), "-1,000"},
        {Format("%m", {1234.5}), "$1,234.50"},
        {Format("%m", {-1234.5}), "($1,234.50)"},
        {Format("%m", {Currency::FromRaw(15)}), "$0.00"},
        {Format("%p", {nullptr}), "0000000000000000"},
        {Format("100%%", {}), "100%"},
        {Format("%s: %s", {"db", "Command failed"}), "db: Command failed"},
        {Format("Record %d - %s", {12, "x"}), "Record 12 - x"},
        {Format("%d", {ffFixed}), "2"},                // an enumeration as its ordinal
    };
    for (const auto& c : kCases) EXPECT_EQ(c.got, c.expect);
}

TEST(Format, BadSpecifiersRaise) {
    struct Case { const char* fmt; std::initializer_list<TVarRec> args; };
    const Case kCases[] = {
        {"%d", {"x"}},      // string for an integer
        {"%s", {1}},        // integer for a string
        {"%f", {1}},        // integer for a float
        {"%d", {1.5}},
        {"%d %d", {1}},     // missing argument
        {"%q", {1}},        // unknown type
        {"abc%", {1}},      // dangling percent
        {"%*d", {"5", 1}},  // width must be an integer
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_THROW(Format(c.fmt, c.args), EConvertError);
    }
    try {
        Format("%d", {"x"});
    } catch (const EConvertError& E) {
        // The message names the specifier that failed.
        EXPECT_EQ(E.Message(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST(Format, UsesTheGivenSettings) {
    // Only the fields set here differ from a default TFormatSettings. Passing FS overrides the
    // global settings for that call. CurrencyFormat 3 puts the currency string after the amount
    // with a blank, and NegCurrFormat 8 gives a leading minus in the same layout.
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    FS.ThousandSeparator = '.';
    FS.CurrencyString = "EUR";
    FS.CurrencyFormat = 3;
    FS.NegCurrFormat = 8;
    EXPECT_EQ(Format("%.2f", {1.5}, FS), "1,50");
    EXPECT_EQ(Format("%n", {1234.5}, FS), "1.234,50");
    EXPECT_EQ(Format("%m", {1234.5}, FS), "1.234,50 EUR");
    EXPECT_EQ(Format("%m", {-2.0}, FS), "-2,00 EUR");
}

// The meaning of digits depends on the format: it is the number of decimals for fixed, number and
// currency, and the minimum number of exponent digits for exponent. Precision is the number of
// significant digits.
struct FloatCase { Extended value; TFloatFormat format; Integer precision, digits; const char* expect; };
static const FloatCase kFloatCases[] = {
    {1234.5678, ffGeneral, 15, 0, "1234.5678"},
    {0.1, ffGeneral, 15, 0, "0.1"},
    {0.1, ffGeneral, 18, 0, "0.100000000000000006"},   // what a double really holds
    {-0.5, ffGeneral, 15, 0, "-0.5"},
    {100, ffGeneral, 15, 0, "100"},
    {1e15, ffGeneral, 15, 0, "1E15"},                   // more integer digits than precision
    {999999999999999.0, ffGeneral, 15, 0, "999999999999999"},
    {1e20, ffGeneral, 15, 0, "1E20"},
    {1.5e-7, ffGeneral, 15, 0, "1.5E-7"},
    {0.00001, ffGeneral, 15, 0, "0.00001"},
    {0.000001, ffGeneral, 15, 0, "1E-6"},
    {123456789, ffGeneral, 5, 0, "1.2346E8"},
    {1.0 / 3, ffGeneral, 7, 0, "0.3333333"},
    {2.0 / 3, ffGeneral, 7, 2, "0.6666667"},
    {9.99999, ffGeneral, 3, 0, "10"},
    {0, ffGeneral, 15, 0, "0"},
    {2.5, ffFixed, 15, 0, "3"},
    {1234.5, ffFixed, 15, 2, "1234.50"},
    {1.23456, ffFixed, 3, 4, "1.2300"},                 // precision caps the digits
    {-0.001, ffFixed, 15, 2, "0.00"},                   // no sign on a value that shows as zero
    {0.5, ffFixed, 15, 0, "1"},
    {1234.5, ffNumber, 15, 2, "1,234.50"},
    {999.999, ffNumber, 15, 2, "1,000.00"},
    {-1234567, ffNumber, 15, 0, "-1,234,567"},
    {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
    {0.5, ffCurrency, 15, 2, "$0.50"},
    {1.5, ffExponent, 4, 2, "1.500E+00"},
    {-0.00012345, ffExponent, 3, 0, "-1.23E-4"},
    {0, ffExponent, 15, 3, "0.00000000000000E+000"},
    {123.456, ffExponent, 15, 0, "1.23456000000000E+2"},
};

TEST(FloatToStrF, Table) {
    for (const auto& c : kFloatCases) {
        SCOPED_TRACE(std::string(c.expect));
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expect);
    }
}

// At 15 significant digits, the largest double prints as 1.79769313486232E308.
TEST(FloatToStrF, SpecialValues) {
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(FloatToStr(1.7976931348623157e308), "1.79769313486232E308");
    EXPECT_EQ(FloatToStrF(1.0L / 3, ffGeneral, 18, 0), "0.333333333333333333");   // an Extended keeps 18 digits
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(1.5, FS), "1,5");
}

// A "0" forces a digit and a "#" shows one only when needed. A comma in the integer part turns on
// grouping. Sections split by ";" serve positive, negative and zero values, and the negative
// section gets the absolute value, so -2.25 rounds to 2.3 inside the parentheses. An empty picture
// falls back to general form.
TEST(FormatFloat, Pictures) {
    struct Case { const char* fmt; Extended value; const char* expect; };
    static const Case kCases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", -0.5, "-0.50"},
        {"#,##0", 1234567.4, "1,234,567"},
        {"#,##0.##", 1234.5, "1,234.5"},
        {"000", 7, "007"},
        {"#.#", 0.5, ".5"},
        {"0.0#", 1.006, "1.01"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0;(0.0);zero", -2.25, "(2.3)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"'Total: '0", 42, "Total: 42"},
        {"", 1.5, "1.5"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(FormatFloat(c.fmt, c.value), c.expect);
    }
}

TEST(StrToFloat, Table) {
    struct Case { const char* text; bool ok; Extended value; };
    // Blanks around the number and a bare leading or trailing dot are accepted. A lone dot, an
    // exponent with no digits, inf, nan, inner blanks and an overflowing exponent are refused, and
    // so is the comma, because the default decimal separator is ".".
    static const Case kCases[] = {
        {"1.5", true, 1.5},   {" 2 ", true, 2},      {"-3e2", true, -300}, {"1.", true, 1},
        {".5", true, 0.5},    {"+4", true, 4},       {"1E-2", true, 0.01}, {"1,5", false, 0},
        {"abc", false, 0},    {"", false, 0},        {"1e", false, 0},     {"1.5x", false, 0},
        {".", false, 0},      {"inf", false, 0},     {"nan", false, 0},    {"1 000", false, 0},
        {"1e99999", false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Extended V = -1;
        EXPECT_EQ(TryStrToFloat(c.text, V), c.ok);
        if (c.ok) {
            EXPECT_EQ(static_cast<double>(V), static_cast<double>(c.value));
        } else {
            // Every text that TryStrToFloat refuses must also make StrToFloat throw.
            EXPECT_THROW(StrToFloat(c.text), EConvertError);
        }
    }
    TFormatSettings FS;
    FS.DecimalSeparator = ',';
    // With "," as the decimal separator, "." no longer counts as one.
    EXPECT_EQ(static_cast<double>(StrToFloat("1,25", FS)), 1.25);
    EXPECT_THROW(StrToFloat("1.25", FS), EConvertError);
    try {
        StrToFloat("x1");
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'x1' is not a valid floating point value");
    }
}

TEST(StrToFloat, RoundTripsFloatToStr) {
    for (double V : {0.1, 1.0 / 3, 123456.789, -9.87654321e-12, 6.02214076e23}) {
        // FloatToStr keeps 15 significant digits, so a value such as 1/3 comes back close but not
        // bit for bit. The check therefore allows a relative difference of 1e-14.
        double Back = static_cast<double>(StrToFloat(FloatToStr(V)));
        EXPECT_NEAR(Back, V, std::fabs(V) * 1e-14) << V;
    }
}
