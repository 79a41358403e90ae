// The plain texts a copy In hands the Bulk-Library as they are: which texts
// are plain for each column type, and that the library's conversion takes
// every one of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The Out form read field by field, each place by itself: what a plain date
// is, for the table below.
bool DateReadByFields(const std::string& T, int FirstYear, int LastYear) {
    static const std::string Months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (T.size() != 19 && T.size() != 26) return false;
    const std::size_t Name = Months.find(T.substr(0, 3));
    if (Name == std::string::npos || Name % 3 != 0) return false;
    const int Month = static_cast<int>(Name / 3) + 1;
    auto Digit = [&](std::size_t At) { return T[At] >= '0' && T[At] <= '9'; };
    // Two places from At; a blank may fill the first when Padded.
    auto Places = [&](std::size_t At, bool Padded, int& Value) {
        if (!Digit(At + 1) || !(Digit(At) || (Padded && T[At] == ' '))) return false;
        Value = (T[At] == ' ' ? 0 : (T[At] - '0') * 10) + (T[At + 1] - '0');
        return true;
    };
    int Day = 0, Hour = 0, Minute = 0, Second = 0;
    if (T[3] != ' ' || !Places(4, true, Day) || T[6] != ' ' || T[11] != ' ') return false;
    for (std::size_t At = 7; At < 11; ++At)
        if (!Digit(At)) return false;
    const int Year = std::stoi(T.substr(7, 4));
    if (!Places(12, true, Hour) || T[14] != ':' || !Places(15, false, Minute)) return false;
    std::size_t Half = 17;
    if (T.size() == 26) {
        if (T[17] != ':' || !Places(18, false, Second) || T[20] != ':' || !Digit(21) || !Digit(22) || !Digit(23))
            return false;
        Half = 24;
    }
    if ((T[Half] != 'A' && T[Half] != 'P') || T[Half + 1] != 'M') return false;
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool Leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    const int Last = Month == 2 && Leap ? 29 : Days[Month - 1];
    return Year >= FirstYear && Year <= LastYear && Day >= 1 && Day <= Last && Hour >= 1 && Hour <= 12 &&
           Minute <= 59 && Second <= 59;
}

// Every month, day and hour in both forms, at and past the ends of each
// range, and every place of them with each kind of byte in it, is plain
// exactly when the reading of each field by itself says so.
TEST(PlainText, DatesArePlainAsTheirFieldsReadOneByOne) {
    std::vector<std::string> Texts;
    const char* const Names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
                                 "jan", "JAN", "Jam", "Deb", "Fan", "Ja ", "a\x80z"};
    const char* const Days[] = {" 1", "01", " 9", "10", "28", "29", "30", "31", "32", " 0", "00", "0 ", "1 ", "3a"};
    const char* const Years[] = {"1752", "1753", "1899", "1900", "2000", "2015", "2016", "2078", "2079", "2100", "9998", "9999"};
    const char* const Hours[] = {" 1", "01", " 9", "10", "12", "13", " 0", "00", "0 "};
    for (const char* Name : Names)
        for (const char* Day : Days)
            for (const char* Year : Years)
                for (const char* Hour : Hours) {
                    const std::string Short = std::string(Name) + " " + Day + " " + Year + " " + Hour + ":59PM";
                    Texts.push_back(Short);
                    Texts.push_back(Short.substr(0, 17) + ":59:999AM");
                }
    // Each place of two dates with each kind of byte.
    const char Bytes[] = {' ', '0', '5', '9', ':', '/', '.', 'A', 'P', 'M', 'a', '\0', '\x7f', '\x80', '\xb0', '\xf9', 'p'};
    for (const std::string Base : {"Feb 29 2016 12:00AM", "Dec 31 9998 11:59:59:997PM", "Jun  6 2078  9:05:07:004AM"})
        for (std::size_t At = 0; At < Base.size(); ++At)
            for (const char B : Bytes) {
                std::string T = Base;
                T[At] = B;
                Texts.push_back(T);
                if (At + 1 < T.size()) {
                    T[At + 1] = B;
                    Texts.push_back(T);
                }
            }
    for (const std::string Minute : {"00", "59", "60", "99", "5 ", " 5"})
        Texts.push_back("Jan  5 2015  7:" + Minute + ":" + Minute + ":000PM");
    Texts.push_back("Jan  5 2015  7:05PM ");
    Texts.push_back("Jan  5 2015  7:05:03:12PM");
    int Plain = 0;
    for (const std::string& T : Texts) {
        SCOPED_TRACE("\"" + T + "\"");
        EXPECT_EQ(PlainText(CS_DATETIME_TYPE, 0, 0, T), DateReadByFields(T, 1753, 9998));
        EXPECT_EQ(PlainText(CS_DATETIME4_TYPE, 0, 0, T), DateReadByFields(T, 1900, 2078));
        Plain += DateReadByFields(T, 1753, 9998);
    }
    // The table holds plain dates and others in plenty.
    EXPECT_GT(Plain, 1000);
    EXPECT_LT(Plain, static_cast<int>(Texts.size()) / 2);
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
