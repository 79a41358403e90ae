// Binary-coded decimals of BCD fields.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "db/bcd.h"
#include "rtl/sysutils.h"

using namespace db;

// Each raw Currency value, including both int64 extremes, must survive the trip into a BCD and
// back unchanged, keeping scale 4 and its sign.
TEST(Bcd, CurrencyRoundTrip) {
    const rtl::Int64 Raws[] = {0, 1, -1, 12345, -1234500, 10000, 99999999, INT64_MAX, INT64_MIN};
    for (rtl::Int64 Raw : Raws) {
        SCOPED_TRACE(Raw);
        TBcd B = CurrToBcd(rtl::Currency::FromRaw(Raw));
        EXPECT_EQ(BcdScale(B), 4);
        EXPECT_EQ(IsBcdNegative(B), Raw < 0);
        EXPECT_EQ(BcdToCurr(B).Value, Raw);
    }
}

// Each input must print in its shortest form, with leading zeros, trailing fraction zeros, the
// sign of zero and surrounding blanks dropped. Precision and scale describe the digits as stored,
// so "1.2300" keeps precision 5 and scale 4 although it prints "1.23".
TEST(Bcd, TextForms) {
    struct Case { const char* in; const char* out; int precision; int scale; };
    const Case Cases[] = {
        {"123.45", "123.45", 5, 2},
        {"-0.5", "-0.5", 2, 1},
        {"007", "7", 1, 0},
        {"1.2300", "1.23", 5, 4},
        {"-0", "0", 1, 0},
        {" 42 ", "42", 2, 0},
        {"12345678901234567890.123456789", "12345678901234567890.123456789", 29, 9},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.in);
        TBcd B = StrToBcd(C.in);
        EXPECT_EQ(BcdToStr(B), C.out);
        EXPECT_EQ(B.Precision, C.precision);
        EXPECT_EQ(BcdScale(B), C.scale);
    }
    // Empty text, letters, a second point, a lone sign and exponent notation are all rejected with
    // EConvertError.
    for (const char* Bad : {"", "abc", "1.2.3", "-", "1e5"}) {
        SCOPED_TRACE(Bad);
        EXPECT_THROW(StrToBcd(Bad), rtl::EConvertError);
    }
}

TEST(Bcd, MorePlacesRoundAndTooLargeOverflows) {
    // Extra places are rounded to the four of Currency: 1.23456 gives raw 12346, and -1.23454
    // gives -12345.
    EXPECT_EQ(BcdToCurr(StrToBcd("1.23456")).Value, 12346);
    EXPECT_EQ(BcdToCurr(StrToBcd("-1.23454")).Value, -12345);
    rtl::Currency C;
    // Twenty integer digits are beyond the int64 range of a Currency, so the Try form returns
    // false and the plain form throws.
    EXPECT_FALSE(TryBcdToCurr(StrToBcd("12345678901234567890"), C));
    EXPECT_THROW(BcdToCurr(StrToBcd("12345678901234567890")), rtl::EConvertError);
}

// Values compare by their numeric value rather than by their stored digits, so trailing zeros and
// negative zero compare equal. Swapping the operands must negate every result.
TEST(Bcd, CompareByValue) {
    struct Case { const char* a; const char* b; int expect; };
    const Case Cases[] = {
        {"1.5", "1.50", 0},   {"-0", "0.000", 0},  {"1.49", "1.5", -1},       {"10", "9.99", 1},
        {"-10", "-9.99", -1}, {"-0.01", "0", -1},  {"0.00000000000000000000000000000000000001", "0", 1},
        {"922337203685477.5808", "922337203685477.5807", 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.a) + " vs " + C.b);
        EXPECT_EQ(BcdCompare(StrToBcd(C.a), StrToBcd(C.b)), C.expect);
        EXPECT_EQ(BcdCompare(StrToBcd(C.b), StrToBcd(C.a)), -C.expect);
    }
}

TEST(Bcd, ADoubleBecomesTheShortestDecimalThatReadsBackAsIt) {
    struct Case { double value; int places; const char* expect; };
    // 2.675 as a double lies just below 2.675, yet it gives 2.68, because rounding starts from its
    // shortest decimal form. 5e-324 is too small for 38 places and becomes 0, and -0.0 prints as
    // 0.
    const Case Cases[] = {
        {0.654321, 6, "0.654321"}, {0.1, 38, "0.1"},   {2.675, 2, "2.68"},   {-2.675, 2, "-2.68"},
        {1e35, 0, "100000000000000000000000000000000000"}, {123456789012345678.0, 0, "123456789012345680"},
        {5e-324, 38, "0"},         {9.5, 0, "10"},     {-0.0, 2, "0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.expect);
        TBcd B;
        ASSERT_TRUE(TryDoubleToBcd(C.value, C.places, B));
        EXPECT_EQ(BcdToStr(B), C.expect);
    }
    // And back: the nearest double.
    EXPECT_EQ(BcdToDouble(StrToBcd("0.654321")), 0.654321);
    EXPECT_EQ(BcdToDouble(StrToBcd("-12345678901234567.25")), -12345678901234567.25);
    EXPECT_EQ(BcdToDouble(StrToBcd("0.00000000000000000000000000000000000001")), 1e-38);
    TBcd B;
    // A value too large for a BCD, infinity and NaN each make TryDoubleToBcd return false and not
    // throw.
    EXPECT_FALSE(TryDoubleToBcd(1e70, 0, B));
    EXPECT_FALSE(TryDoubleToBcd(std::numeric_limits<double>::infinity(), 0, B));
    EXPECT_FALSE(TryDoubleToBcd(std::numeric_limits<double>::quiet_NaN(), 0, B));
}
