// The plain texts a copy In hands the Bulk-Library as they are: which texts
// are plain for each column type, and that the library's conversion takes
// every one of them.
#include <gtest/gtest.h>

#include <string>

#include "bulk/plaintext.h"
#include "openclient/cspublic.h"

using tarnix::PlainText;

namespace {

struct PlainCase {
    CS_INT Type;
    CS_INT Precision, Scale;
    const char* Text;
    bool Plain;
};

const PlainCase kCases[] = {
    {CS_INT_TYPE, 0, 0, "0", true},
    {CS_INT_TYPE, 0, 0, "-123456789", true},
    {CS_INT_TYPE, 0, 0, "1234567890", false},            // ten digits may not fit
    {CS_INT_TYPE, 0, 0, " 12", false},                   // blanks: the library's own rules
    {CS_INT_TYPE, 0, 0, "+12", false},
    {CS_INT_TYPE, 0, 0, "12.0", false},
    {CS_INT_TYPE, 0, 0, "", false},
    {CS_INT_TYPE, 0, 0, "-", false},
    {CS_SMALLINT_TYPE, 0, 0, "-9999", true},
    {CS_SMALLINT_TYPE, 0, 0, "32767", false},
    {CS_TINYINT_TYPE, 0, 0, "99", true},
    {CS_TINYINT_TYPE, 0, 0, "-1", false},
    {CS_TINYINT_TYPE, 0, 0, "255", false},
    {CS_BIGINT_TYPE, 0, 0, "-123456789012345678", true},
    {CS_BIGINT_TYPE, 0, 0, "1234567890123456789", false},
    {CS_BIT_TYPE, 0, 0, "1", false},                      // bit keeps cs_convert
    {CS_REAL_TYPE, 0, 0, "1.5", false},                   // real keeps cs_convert
    {CS_NUMERIC_TYPE, 12, 2, "1234567890.12", true},
    {CS_NUMERIC_TYPE, 12, 2, "-0.5", true},
    {CS_NUMERIC_TYPE, 12, 2, "12345678901.1", false},     // eleven digits before the point
    {CS_NUMERIC_TYPE, 12, 2, "1.125", false},             // would round
    {CS_NUMERIC_TYPE, 12, 2, "1.", false},
    {CS_NUMERIC_TYPE, 12, 2, ".5", false},
    {CS_NUMERIC_TYPE, 12, 2, "1e3", false},
    {CS_DECIMAL_TYPE, 5, 0, "12345", true},
    {CS_DECIMAL_TYPE, 5, 0, "1.0", false},
    {CS_NUMERIC_TYPE, 3, 3, "0.123", false},              // all fraction: left to cs_convert
    {CS_MONEY_TYPE, 0, 0, "-92233720368547.5808", true},
    {CS_MONEY_TYPE, 0, 0, "922337203685477.5807", false}, // fifteen digits: near the limit
    {CS_MONEY_TYPE, 0, 0, "1.23456", false},
    {CS_MONEY4_TYPE, 0, 0, "99999.9999", true},
    {CS_MONEY4_TYPE, 0, 0, "214748.3647", false},
    {CS_FLOAT_TYPE, 0, 0, "-123456789.012345", true},
    {CS_FLOAT_TYPE, 0, 0, "1234567890123456", false},     // sixteen digits
    {CS_FLOAT_TYPE, 0, 0, "1e+100", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:03:120PM", true},
    {CS_DATETIME_TYPE, 0, 0, "Dec 31 9998 11:59:59:999PM", true},
    {CS_DATETIME_TYPE, 0, 0, "Feb 29 2016 12:00AM", true},
    {CS_DATETIME_TYPE, 0, 0, "Feb 29 2015 12:00AM", false},   // no such day
    {CS_DATETIME_TYPE, 0, 0, "Feb 28 2015 12:00AM", true},
    {CS_DATETIME_TYPE, 0, 0, "Feb 30 2016 12:00AM", false},
    {CS_DATETIME_TYPE, 0, 0, "Feb 29 1900 12:00AM", false},
    {CS_DATETIME_TYPE, 0, 0, "Feb 29 2000 12:00AM", true},
    {CS_DATETIME_TYPE, 0, 0, "Apr 30 2015 12:00AM", true},
    {CS_DATETIME_TYPE, 0, 0, "Apr 31 2015 12:00AM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan 31 2015 12:00AM", true},
    {CS_DATETIME_TYPE, 0, 0, "Dec 32 2015 12:00AM", false},
    {CS_DATETIME_TYPE, 0, 0, "Dec 31 9999 11:59:59:996PM", false},  // the last year: rounding could leave it
    {CS_DATETIME_TYPE, 0, 0, "Jan  1 1752 12:00AM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015 13:05:03:120PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  0:05:03:120AM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:60:03:120PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:03:12PM", false},
    {CS_DATETIME_TYPE, 0, 0, "jan  5 2015  7:05PM", false},
    {CS_DATETIME_TYPE, 0, 0, "2015-01-05 19:05:03.120", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:03:120PM ", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan 05 2015 07:05AM", true},              // places filled with digits
    {CS_DATETIME_TYPE, 0, 0, "Jan 5 2015 7:05PM", false},               // each field keeps its place
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:5PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:03PM", false},          // seconds come with milliseconds
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:60:000PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:03:120XM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5 2015  7:05:03-120PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan 32 2015  7:05PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  0 2015  7:05PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jan  5  015  7:05PM", false},
    {CS_DATETIME_TYPE, 0, 0, "Jam  5 2015  7:05PM", false},
    {CS_DATETIME4_TYPE, 0, 0, "Jun  6 2078 11:59PM", true},
    {CS_DATETIME4_TYPE, 0, 0, "Jun  6 2079 11:59PM", false},
    {CS_DATETIME4_TYPE, 0, 0, "Dec 31 1899 11:59PM", false},
    {CS_CHAR_TYPE, 0, 0, "abc", false},                   // text columns take text anyway
};

TEST(PlainText, WhichTextsArePlain) {
    for (const PlainCase& C : kCases) {
        SCOPED_TRACE(std::to_string(C.Type) + " \"" + C.Text + "\"");
        EXPECT_EQ(PlainText(C.Type, C.Precision, C.Scale, C.Text), C.Plain);
    }
}

TEST(PlainText, TheLibraryConvertsEveryPlainText) {
    // A plain text skips the component's own conversion: the library must
    // never refuse one, or the error would come from it instead.
    CS_CONTEXT* Ctx = nullptr;
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_100, &Ctx), CS_SUCCEED);
    for (const PlainCase& C : kCases) {
        if (!C.Plain) continue;
        SCOPED_TRACE(std::to_string(C.Type) + " \"" + C.Text + "\"");
        CS_DATAFMT Src{};
        Src.datatype = CS_CHAR_TYPE;
        Src.maxlength = static_cast<CS_INT>(std::string(C.Text).size());
        CS_DATAFMT Dest{};
        Dest.datatype = C.Type;
        Dest.maxlength = 64;
        Dest.precision = C.Precision;
        Dest.scale = C.Scale;
        char Buffer[64] = {};
        CS_INT Length = 0;
        EXPECT_EQ(cs_convert(Ctx, &Src, const_cast<char*>(C.Text), &Dest, Buffer, &Length), CS_SUCCEED);
    }
    cs_ctx_drop(Ctx);
}

} // namespace
