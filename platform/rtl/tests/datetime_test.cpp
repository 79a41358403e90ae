// Tests of date arithmetic, time stamps and date-time text.
#include <gtest/gtest.h>

#include <cmath>

#include "rtl/sysutils.h"

using namespace rtl;

// Format settings restored after each test, so a test may change them.
class DateTimeTest : public ::testing::Test {
protected:
    // FormatSettings is shared by every call that takes no settings, so it is copied here and put
    // back in TearDown; a test such as TextFollowsSettings may then change separators and formats
    // without touching the tests after it.
    void SetUp() override { Saved = FormatSettings; }
    void TearDown() override { FormatSettings = Saved; }
    TFormatSettings Saved;
};

// Day 0 is 1899-12-30, and each whole number is one day after it, so 1900-01-01 is 2 and dates
// before day 0 are negative.
TEST_F(DateTimeTest, EncodeKnownDays) {
    struct Case { Word y, m, d; double expect; };
    static const Case kCases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.expect);
        Word Y, M, D;
        // Decoding the expected serial checks that DecodeDate is the exact inverse of EncodeDate
        // for the same case.
        DecodeDate(c.expect, Y, M, D);
        EXPECT_EQ(Y, c.y);
        EXPECT_EQ(M, c.m);
        EXPECT_EQ(D, c.d);
    }
}

TEST_F(DateTimeTest, EncodeRejectsBadParts) {
    struct Case { Word y, m, d; };
    // 1900 is a century year not divisible by 400, so it has no 29 February. Years 0 and 10000
    // fall outside the 1..9999 range that the known-day cases span.
    static const Case kCases[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31}, {0, 1, 1}, {10000, 1, 1}};
    for (const auto& c : kCases) {
        try {
            EncodeDate(c.y, c.m, c.d);
            // Reached only when EncodeDate returned instead of throwing.
            ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "Invalid argument to date encode");
        }
    }
    // Each call is one past its field's range: hour 24, minute 60, millisecond 1000.
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST_F(DateTimeTest, EveryDayRoundTrips) {
    // Across leap years and century rules, day by day.
    for (int Day = -1000; Day < 100000; Day += 1) {
        Word Y, M, D;
        DecodeDate(Day, Y, M, D);
        // ASSERT_EQ ends the test at the first bad day, rather than reporting up to 101000
        // failures from the same fault.
        ASSERT_EQ(EncodeDate(Y, M, D), Day) << Y << "-" << M << "-" << D;
    }
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
}

TEST_F(DateTimeTest, TimeOfDay) {
    // A time is a fraction of a day, so noon is exactly 0.5.
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    Word H, N, S, MS;
    DecodeTime(EncodeTime(23, 59, 59, 999), H, N, S, MS);
    EXPECT_EQ(H, 23);
    EXPECT_EQ(N, 59);
    EXPECT_EQ(S, 59);
    EXPECT_EQ(MS, 999);
    DecodeTime(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45), H, N, S, MS);
    // The four fields are packed into one number so that one check covers them all: 14, 7, 9 and
    // 45 give 140709045.
    EXPECT_EQ(H * 10000000 + N * 100000 + S * 1000 + MS, 140709045);
    // Negative dates keep their time as a positive fraction: -1.25 is 1899-12-29 06:00.
    DecodeTime(-1.25, H, N, S, MS);
    EXPECT_EQ(H, 6);
    Word Y, M, D;
    // The day is the integer part cut toward zero, so -1.25 gives day -1 (1899-12-29), not -2.
    DecodeDate(-1.25, Y, M, D);
    EXPECT_EQ(D, 29);
}

TEST_F(DateTimeTest, Arithmetic) {
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);   // a Monday; 1 is Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
    struct Case { TDateTime from; Integer months; TDateTime expect; };
    // The time part is carried through unchanged, and -13 months from January 2024 crosses back
    // into December 2022.
    const Case kCases[] = {
        {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},    // day cut to the month's end
        {EncodeDate(2024, 3, 31), -1, EncodeDate(2024, 2, 29)},
        {EncodeDate(2023, 11, 15), 3, EncodeDate(2024, 2, 15)},
        {EncodeDate(2024, 1, 10), -13, EncodeDate(2022, 12, 10)},
        {EncodeDate(2024, 1, 10) + 0.25, 12, EncodeDate(2025, 1, 10) + 0.25},
    };
    for (const auto& c : kCases) EXPECT_EQ(IncMonth(c.from, c.months), c.expect);
    // Subtracting two serials gives the number of days between them, here the 29 days of February
    // 2024.
    EXPECT_EQ(EncodeDate(2024, 3, 1) - EncodeDate(2024, 2, 1), 29);
}

TEST_F(DateTimeTest, TimeStamps) {
    // For 2000-01-01 (serial 36526) at noon, the stamp holds Date 730120 and Time 43200000 ms (12
    // × 3600000).
    TTimeStamp TS = DateTimeToTimeStamp(EncodeDate(2000, 1, 1) + 0.5);
    EXPECT_EQ(TS.Date, 730120);
    EXPECT_EQ(TS.Time, 43200000);
    EXPECT_EQ(TimeStampToDateTime(TS), EncodeDate(2000, 1, 1) + 0.5);

    TS = DateTimeToTimeStamp(-1.25);
    // Day -1 becomes DateDelta - 1, and the 0.25 day fraction becomes 6 hours in milliseconds.
    EXPECT_EQ(TS.Date, DateDelta - 1);
    EXPECT_EQ(TS.Time, 6 * 3600000);
    EXPECT_EQ(TimeStampToDateTime(TS), -1.25);

    // A time a hair before midnight rounds into the next day instead of hour 24.
    TS = DateTimeToTimeStamp(EncodeDate(2024, 1, 1) + 0.9999999999);
    // 0.9999999999 of a day is about 0.00864 ms short of midnight. Rounded to whole milliseconds
    // it is 86400000, which moves to Time 0 of the next day.
    EXPECT_EQ(TS.Time, 0);
    EXPECT_EQ(TS.Date, DateDelta + static_cast<Integer>(EncodeDate(2024, 1, 2)));

    // The millisecond count is beyond 32 bits, so the conversion must keep 64-bit values.
    EXPECT_EQ(TimeStampToMSecs(MSecsToTimeStamp(123456789012LL)), 123456789012LL);
    EXPECT_THROW(TimeStampToDateTime(TTimeStamp{MSecsPerDay, 1}), EConvertError);
    // A Date of 0 is what a value with no day converts to, so it cannot be turned back into a
    // TDateTime.
    EXPECT_THROW(TimeStampToDateTime(TTimeStamp{0, 0}), EConvertError);

    // Values with no day: NaN was converted to an integer (undefined) and decoded as a day in 1899.
    for (TDateTime Bad : {std::nan(""), HUGE_VAL, -1e300}) {
        SCOPED_TRACE(Bad);
        TS = DateTimeToTimeStamp(Bad);
        EXPECT_EQ(TS.Date, 0);
        EXPECT_EQ(TS.Time, 0);
        // Y starts at 1, so Y of 0 afterwards shows that DecodeDate wrote a result rather than
        // leaving the variable as it was.
        Word Y = 1, M = 1, D = 1;
        DecodeDate(Bad, Y, M, D);
        EXPECT_EQ(Y, 0);
    }
}

TEST_F(DateTimeTest, FormatDateTimeSpecifiers) {
    // The value is Tuesday 2024-03-05 14:07:09.045, which every specifier case reads.
    const TDateTime DT = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    struct Case { const char* fmt; const char* expect; };
    static const Case kCases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 14:07:09.045"},
        {"d/m/yy", "5/3/24"},
        {"dddd, mmmm d", "Tuesday, March 5"},
        {"ddd mmm", "Tue Mar"},
        {"hh:mm", "14:07"},                 // m right after h is minutes
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h a/p", "2 p"},
        {"h:nn ampm", "2:07 PM"},
        {"'Date:' yyyy \"at\" h", "Date: 2024 at 14"},
        {"c", "3/5/2024 2:07:09 PM"},
        {"ddddd", "3/5/2024"},
        {"dddddd", "Tuesday, March 5, 2024"},
        {"t", "2:07 PM"},
        {"tt", "2:07:09 PM"},
        {"s z", "9 45"},
        {"", "3/5/2024 2:07:09 PM"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.fmt);
        EXPECT_EQ(FormatDateTime(c.fmt, DT), c.expect);
    }
    // A 12-hour clock has no hour 0: five past midnight shows as 12 am, and five past noon as 12
    // pm.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0)), "12:05 pm");
}

TEST_F(DateTimeTest, TextFollowsSettings) {
    const TDateTime DT = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    // Under the default settings a date shows as month/day/year and a time on the 12-hour clock.
    EXPECT_EQ(DateTimeToStr(DT), "3/5/2024 2:07:09 PM");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "3/5/2024");   // midnight shows no time
    EXPECT_EQ(DateToStr(DT), "3/5/2024");
    EXPECT_EQ(TimeToStr(DT), "2:07:09 PM");

    // DateSeparator replaces each "/" in ShortDateFormat, so "dd/mm/yyyy" prints as 05.03.2024.
    // Reading follows the same separator, which is why the "/" form is then refused.
    FormatSettings.DateSeparator = '.';
    FormatSettings.ShortDateFormat = "dd/mm/yyyy";
    FormatSettings.LongTimeFormat = "hh:nn:ss";
    EXPECT_EQ(DateTimeToStr(DT), "05.03.2024 14:07:09");
    EXPECT_EQ(StrToDateTime("05.03.2024 14:07:09"), DT);
    EXPECT_EQ(StrToDate("5.3.2024"), EncodeDate(2024, 3, 5));
    EXPECT_THROW(StrToDate("3/5/2024"), EConvertError);
}

TEST_F(DateTimeTest, TextToDateAndTime) {
    Word ThisYear, M, D;
    // Taking the year from the clock lets the no-year and two-digit-year cases hold in any year.
    DecodeDate(Date(), ThisYear, M, D);
    struct Case { const char* text; bool ok; TDateTime expect; };
    const Case kCases[] = {
        {"3/5/2024", true, EncodeDate(2024, 3, 5)},
        {" 3 / 5 / 2024 ", true, EncodeDate(2024, 3, 5)},
        {"12/31/1999", true, EncodeDate(1999, 12, 31)},
        {"3/5", true, EncodeDate(ThisYear, 3, 5)},          // no year: this year
        {"13/5/2024", false, 0},                            // month first in M/d/yyyy
        {"2/30/2024", false, 0},
        {"3-5-2024", false, 0},
        {"x", false, 0},
        {"", false, 0},
        {"3/5/2024 junk", false, 0},
        {"1/1/70000", false, 0},   // five digits past 65535 wrapped: read as 1/1/4464
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        TDateTime V = -1;
        EXPECT_EQ(TryStrToDate(c.text, V), c.ok);
        if (c.ok) {
            EXPECT_EQ(V, c.expect);
        }
    }
    // Two-digit years: within 50 years back of this year.
    Word Y;
    // The year is reduced to two digits: in 2025, (2025 + 10) % 100 gives "35", which must read as
    // 2035, and 2025 - 49 gives "76", which must read as 1976.
    DecodeDate(StrToDate("1/1/" + Format("%.2d", {(ThisYear + 10) % 100})), Y, M, D);
    EXPECT_EQ(Y, ThisYear + 10);
    DecodeDate(StrToDate("1/1/" + Format("%.2d", {(ThisYear - 49) % 100})), Y, M, D);
    EXPECT_EQ(Y, ThisYear - 49);
    try {
        StrToDate("x");
    } catch (const EConvertError& E) {
        // The message quotes the text that failed to parse.
        EXPECT_EQ(E.Message(), "'x' is not a valid date");
    }

    struct TimeCase { const char* text; bool ok; TDateTime expect; };
    // The digits after the dot count milliseconds, so ".5" is 5 ms, not half a second. An hour
    // over 12 is refused when AM or PM follows it.
    const TimeCase kTimes[] = {
        {"14:07", true, EncodeTime(14, 7, 0, 0)},
        {"14:07:09", true, EncodeTime(14, 7, 9, 0)},
        {"14:07:09.5", true, EncodeTime(14, 7, 9, 5)},
        {"2:07 PM", true, EncodeTime(14, 7, 0, 0)},
        {"12:00 AM", true, 0},
        {"12:30 pm", true, EncodeTime(12, 30, 0, 0)},
        {"25:00", false, 0},
        {"13:00 PM", false, 0},
        {"1:60", false, 0},
        {"65537:00", false, 0},   // wrapped to hour 1
    };
    for (const auto& c : kTimes) {
        SCOPED_TRACE(c.text);
        TDateTime V = -1;
        EXPECT_EQ(TryStrToTime(c.text, V), c.ok);
        if (c.ok) {
            // EXPECT_DOUBLE_EQ allows for sums of day fractions that differ in the last bits.
            EXPECT_DOUBLE_EQ(V, c.expect);
        }
    }
    const TDateTime DT = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    // DateTimeToStr prints whole seconds, and DT has no milliseconds, so the text parses back to
    // the same value.
    EXPECT_EQ(StrToDateTime(DateTimeToStr(DT)), DT);
    EXPECT_EQ(StrToDateTime("3/5/2024"), EncodeDate(2024, 3, 5));
    // A valid date followed by an invalid time fails as a whole.
    EXPECT_THROW(StrToDateTime("3/5/2024 25:00"), EConvertError);
}

TEST_F(DateTimeTest, ClockIsToday) {
    TDateTime N = Now();
    EXPECT_GT(N, EncodeDate(2020, 1, 1));
    // Date() is the whole-day part of the clock, so it never exceeds Now(), and Time() is the
    // fraction, which stays in [0, 1).
    EXPECT_LE(Date(), N);
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
}
