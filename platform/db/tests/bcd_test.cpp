// Binary-coded decimals of BCD fields.
#include <gtest/gtest.h>

#include "db/bcd.h"
#include "rtl/sysutils.h"

using namespace db;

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
    for (const char* Bad : {"", "abc", "1.2.3", "-", "1e5"}) {
        SCOPED_TRACE(Bad);
        EXPECT_THROW(StrToBcd(Bad), rtl::EConvertError);
    }
}

TEST(Bcd, MorePlacesRoundAndTooLargeOverflows) {
    EXPECT_EQ(BcdToCurr(StrToBcd("1.23456")).Value, 12346);
    EXPECT_EQ(BcdToCurr(StrToBcd("-1.23454")).Value, -12345);
    rtl::Currency C;
    EXPECT_FALSE(TryBcdToCurr(StrToBcd("12345678901234567890"), C));
    EXPECT_THROW(BcdToCurr(StrToBcd("12345678901234567890")), rtl::EConvertError);
}
