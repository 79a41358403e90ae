// Regional settings, calendar arithmetic and the date and time texts under pictures.
#include <gtest/gtest.h>

#include <map>

#include "widgets/intl.h"

using namespace widgets;

namespace {

// Settings read from a fixed [intl] section instead of the platform's.
TOvcIntlSup IntlFrom(std::map<std::string, std::string> Values) {
    // The profile callback answers from Values and falls back to the caller's default. The
    // registry short date always reports none, so only the map decides the settings.
    TIntlSource S;
    S.Profile = [Values](const std::string& Key, const std::string& Default) {
        auto It = Values.find(Key);
        return It == Values.end() ? Default : It->second;
    };
    S.RegistryShortDate = [](std::string&) { return false; };
    TOvcIntlSup I(S);
    // Fixed current year and month let texts without a month or a year resolve the same on every
    // run. For example, picture "dd" with text "17" gives 17 December 2026.
    I.CurrentYear = 2026;
    I.CurrentMonth = 12;
    return I;
}

// An empty map, so every setting takes its default.
TOvcIntlSup English() { return IntlFrom({}); }

} // namespace

// Day numbers count from 1 January 1600 as day 0. 1600 is a leap year, so 29 February is 31 + 28 =
// 59. Four hundred years later, 1 January 2000, is day 146097. With epoch 1950, a two-digit year
// below 50 falls in the next century (49 is 2049) and 50 stays 1950.
TEST(IntlCalendar, DayNumbers) {
    struct Case { Integer D, M, Y, Epoch, Number; };
    static const Case kCases[] = {
        {1, 1, 1600, 0, 0},
        {29, 2, 1600, 0, 59},
        {1, 3, 1600, 0, 60},
        {31, 12, 1899, 0, 109572},
        {1, 1, 2000, 0, 146097},
        {31, 12, 3999, 0, 876581},      // the last valid day: the Date range's upper end
        {31, 4, 2024, 0, BadDate},      // April has 30 days
        {29, 2, 1900, 0, BadDate},      // 1900 is no leap year
        {29, 2, 2000, 0, 146156},       // 2000 is
        {1, 1, 1599, 0, BadDate},
        {1, 1, 4000, 0, BadDate},
        {1, 13, 2000, 0, BadDate},
        {0, 1, 2000, 0, BadDate},
        {5, 3, 49, 1950, DMYtoDayNumber(5, 3, 2049, 0)},
        {5, 3, 50, 1950, DMYtoDayNumber(5, 3, 1950, 0)},
    };
    // Each valid number converts back to the same day and month. The year comes back resolved
    // through the epoch.
    for (const auto& C : kCases) {
        SCOPED_TRACE(testing::Message() << C.D << "." << C.M << "." << C.Y << " epoch " << C.Epoch);
        EXPECT_EQ(DMYtoDayNumber(C.D, C.M, C.Y, C.Epoch), C.Number);
        if (C.Number == BadDate) continue;
        Integer D, M, Y;
        DayNumberToDMY(C.Number, D, M, Y);
        EXPECT_EQ(D, C.D);
        EXPECT_EQ(M, C.M);
        EXPECT_EQ(Y, ResolveEpoch(C.Y, C.Epoch));
    }
}

// Stepping seven days from day 0 to the last day, every number must convert both ways and fall on
// weekday 6, Saturday, the weekday of day 0. An invalid day gives weekday 7.
TEST(IntlCalendar, EveryDayRoundTripsAndWeekdaysAdvance) {
    Integer Last = DMYtoDayNumber(31, 12, 3999, 0);
    for (Integer N = 0; N <= Last; N += 7) {
        Integer D, M, Y;
        DayNumberToDMY(N, D, M, Y);
        ASSERT_EQ(DMYtoDayNumber(D, M, Y, 0), N) << D << "." << M << "." << Y;
        ASSERT_EQ(DayOfWeek(N), 6);   // 1 January 1600 was a Saturday
    }
    EXPECT_EQ(DayOfWeekDMY(12, 12, 2026, 0), 6);
    EXPECT_EQ(DayOfWeek(BadDate), 7);
}

TEST(IntlCalendar, LeapYearsMonthsAndTimes) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    // 4000 lies outside the calendar's range and is reported as no leap year.
    EXPECT_FALSE(IsLeapYear(4000));
    EXPECT_EQ(DaysInMonth(13, 2000, 0), 0);
    // The third argument is an epoch: with epoch 2000 the year 24 resolves to 2024, a leap year.
    EXPECT_EQ(DaysInMonth(2, 24, 2000), 29);
    EXPECT_EQ(ResolveEpoch(49, 1950), 2049);
    EXPECT_EQ(ResolveEpoch(50, 1950), 1950);
    // A year outside 0..99 is not resolved: 100 stays 100.
    EXPECT_EQ(ResolveEpoch(100, 1950), 100);
    EXPECT_EQ(HMStoTime(23, 59, 59), 86399u);
    // Hours wrap at 24, so 24:00:01 is second 1.
    EXPECT_EQ(HMStoTime(24, 0, 1), 1u);
    Integer H, M, S;
    TimeToHMS(BadTime, H, M, S);
    EXPECT_EQ(H + M + S, 0);
    // 45296 = 12 × 3600 + 34 × 60 + 56.
    TimeToHMS(45296, H, M, S);
    EXPECT_EQ(H, 12);
    EXPECT_EQ(M, 34);
    EXPECT_EQ(S, 56);
    EXPECT_FALSE(ValidTime(24, 0, 0));
    EXPECT_FALSE(ValidTime(0, 60, 0));
}

// Inputs at and past the calendar's ends, for every routine. Past day 3,999,999 the
// arithmetic used to give years such as 4337, and from day 536,870,927 it overflowed.
TEST(IntlCalendar, InputsAtAndPastTheEnds) {
    // LastDayNumber is day 876581, 31 December 3999. Every day number outside 0..LastDayNumber
    // must give zeros for day, month and year, weekday 7, invalid, and a blank date text.
    const Integer Last = LastDayNumber;
    struct DayCase { Integer Number; Integer D, M, Y, DoW; };
    static const DayCase kDays[] = {
        {0, 1, 1, 1600, 6},
        {Last, 31, 12, 3999, 5},
        {Last + 1, 0, 0, 0, 7},
        {3999999, 0, 0, 0, 7},
        {536870927, 0, 0, 0, 7},
        {INT32_MAX, 0, 0, 0, 7},
        {-1, 0, 0, 0, 7},
        {-2, 0, 0, 0, 7},
        {INT32_MIN, 0, 0, 0, 7},
    };
    const TOvcIntlSup I = English();
    for (const auto& C : kDays) {
        SCOPED_TRACE(testing::Message() << "day " << C.Number);
        // The outputs start at -9, so the checks see that the zeros are written even for a bad day
        // number.
        Integer D = -9, M = -9, Y = -9;
        DayNumberToDMY(C.Number, D, M, Y);
        EXPECT_EQ(D, C.D);
        EXPECT_EQ(M, C.M);
        EXPECT_EQ(Y, C.Y);
        EXPECT_EQ(DayOfWeek(C.Number), C.DoW);
        EXPECT_EQ(ValidDayNumber(C.Number), C.Y != 0);
        EXPECT_EQ(I.DayNumberToDateText("mm/dd/yyyy", C.Number, false),
                  C.Y != 0 ? I.DMYtoDateText("mm/dd/yyyy", C.D, C.M, C.Y, false, 0) : std::string("  /  /    "));
    }

    // ValidDate, DMYtoDayNumber and DayOfWeekDMY must agree on each date, including extreme fields
    // and epochs whose resolution could overflow.
    struct DateCase { Integer D, M, Y, Epoch; bool Valid; };
    static const DateCase kDates[] = {
        {31, 12, 3999, 0, true},
        {1, 1, 4000, 0, false},
        {1, 1, 1600, 0, true},
        {31, 12, 1599, 0, false},
        {INT32_MAX, 1, 2000, 0, false},
        {1, INT32_MAX, 2000, 0, false},
        {1, 1, INT32_MAX, 0, false},
        {1, 1, INT32_MIN, 0, false},
        {1, 1, 99, INT32_MAX, false},      // the epoch's century plus the year overflowed
        {1, 1, 99, INT32_MIN, false},
        {1, 1, -5, INT32_MIN, false},
    };
    for (const auto& C : kDates) {
        SCOPED_TRACE(testing::Message() << C.D << "." << C.M << "." << C.Y << " epoch " << C.Epoch);
        EXPECT_EQ(ValidDate(C.D, C.M, C.Y, C.Epoch), C.Valid);
        EXPECT_EQ(DMYtoDayNumber(C.D, C.M, C.Y, C.Epoch) != BadDate, C.Valid);
        EXPECT_EQ(DayOfWeekDMY(C.D, C.M, C.Y, C.Epoch) != 7, C.Valid);
        // The result is not checked; the call only has to complete on the extreme inputs.
        I.DMYtoDateText("mm/dd/yyyy", C.D, C.M, C.Y, false, C.Epoch);   // must not overflow
    }

    // A negative field gives BadTime. Otherwise hours are taken modulo 24 and the total modulo
    // 86400. For example, 2147483647 seconds alone leave 2147483647 − 24855 × 86400 = 11647. The
    // expected value for the all-maximum case is computed in 64 bits so the test itself does not
    // overflow.
    struct TimeCase { Integer H, M, S; Cardinal Seconds; };
    static const TimeCase kTimes[] = {
        {0, 0, 0, 0},
        {23, 59, 59, 86399},
        {24, 0, 0, 0},                       // hours wrap at 24
        {0, 0, INT32_MAX, static_cast<Cardinal>(INT32_MAX % 86400)},
        {INT32_MAX, INT32_MAX, INT32_MAX, static_cast<Cardinal>((rtl::Int64(INT32_MAX % 24) * 3600 + rtl::Int64(INT32_MAX) * 60 + INT32_MAX) % 86400)},
        {-1, 0, 0, BadTime},
        {0, -1, 0, BadTime},
        {0, 0, INT32_MIN, BadTime},
    };
    for (const auto& C : kTimes) {
        SCOPED_TRACE(testing::Message() << C.H << ":" << C.M << ":" << C.S);
        EXPECT_EQ(HMStoTime(C.H, C.M, C.S), C.Seconds);
    }
    // Any count of seconds past the day, including BadTime, splits into zeros.
    for (Cardinal Seconds : {86400u, 90000u, 0x7FFFFFFFu, BadTime - 1, BadTime}) {
        SCOPED_TRACE(Seconds);
        Integer H = -9, M = -9, S = -9;
        TimeToHMS(Seconds, H, M, S);
        EXPECT_EQ(H, 0);
        EXPECT_EQ(M, 0);
        EXPECT_EQ(S, 0);
    }
}

TEST(IntlSettings, DefaultsAndProfileValues) {
    TOvcIntlSup I = English();
    EXPECT_EQ(I.DecimalChar, '.');
    EXPECT_EQ(I.CommaChar, ',');
    EXPECT_EQ(I.ColonChar, ':');
    EXPECT_EQ(I.ShortDate, "MM/dd/yy");
    EXPECT_EQ(I.LongDate, "wwww, nnnn dd, yyyy");

    // The time separator is Windows' "sTime".
    TOvcIntlSup G = IntlFrom({{"sTime", "."}, {"sDate", "."}, {"sShortDate", "dd.MM.yyyy"},
                              {"sDecimal", ","}, {"sThousand", "."}, {"sCurrency", "EUR"}, {"iCurrency", "3"},
                              {"sLongDate", "dddd, d. MMMM yyyy 'um' 'x'"}});
    EXPECT_EQ(G.ColonChar, '.');
    EXPECT_EQ(G.SlashChar, '.');
    // The date separator of sShortDate is stored in SlashChar, and the picture uses '/' in its
    // place.
    EXPECT_EQ(G.ShortDate, "dd/MM/yyyy");
    EXPECT_EQ(G.DecimalChar, ',');
    EXPECT_EQ(G.CommaChar, '.');
    EXPECT_EQ(G.CurrencyLtStr, "EUR");
    // With iCurrency 3 the right-hand currency string gets a leading blank.
    EXPECT_EQ(G.CurrencyRtStr, " EUR");
    // Windows' long-date tokens are translated: dddd becomes wwww and MMMM becomes nnnn. Each
    // quoted literal becomes a run of one placeholder letter as long as the literal: 'um' becomes
    // "ff" and 'x' becomes "g". Their texts are kept in LongDateLiterals in the same order.
    EXPECT_EQ(G.LongDate, "wwww, d. nnnn yyyy ff g");
    EXPECT_EQ(G.LongDateLiterals[0], "um");
    EXPECT_EQ(G.LongDateLiterals[1], "x");

    // A decimal character equal to the thousands character falls back to both defaults.
    TOvcIntlSup Same = IntlFrom({{"sDecimal", ","}, {"sThousand", ","}});
    EXPECT_EQ(Same.DecimalChar, '.');
    EXPECT_EQ(Same.CommaChar, ',');
}

// Single-letter day and month fields become upper-case two-letter fields, which pad with blanks.
// Two-letter ones become lower case, which pad with zeros. Century widens yy to yyyy and leaves
// yyyy as it is.
TEST(IntlPictures, ShortDateAndTime) {
    TOvcIntlSup I = English();
    struct Case { const char* Mask; bool Century; const char* Picture; };
    static const Case kCases[] = {
        {"M/d/yy", true, "MM/DD/yyyy"},
        {"M/d/yy", false, "MM/DD/yy"},
        {"dd/MM/yyyy", true, "dd/mm/yyyy"},
        {"MM/dd/yy", true, "mm/dd/yyyy"},
        {"yyyy/MM/dd", false, "yyyy/mm/dd"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Mask);
        I.ShortDate = C.Mask;
        EXPECT_EQ(I.ShortDatePicture(C.Century), C.Picture);
    }
    // Without a leading zero on a 12-hour clock, the hour field is "Hh" and a "tt" designator
    // follows. With a leading zero on a 24-hour clock, "hh" is used and seconds are added when
    // asked for.
    I.TLZero = false;
    I.TwelveHour = true;
    EXPECT_EQ(I.TimePicture(false), "Hh:mm tt");
    I.TLZero = true;
    I.TwelveHour = false;
    EXPECT_EQ(I.TimePicture(true), "hh:mm:ss");
}

// Upper-case fields pad with blanks, and Pack removes that padding. nnn gives the month's short
// name, and NNN gives it in upper case. With Pack, long name fields shrink to the name. An epoch
// changes only the resolved year; yy still shows its last two digits.
TEST(IntlConversions, DatesToText) {
    TOvcIntlSup I = English();
    struct Case { const char* Picture; Integer D, M, Y; bool Pack; Integer Epoch; const char* Text; };
    static const Case kCases[] = {
        {"MM/DD/yyyy", 5, 3, 2024, false, 0, " 3/ 5/2024"},
        {"MM/DD/yyyy", 5, 3, 2024, true, 0, "3/5/2024"},
        {"mm/dd/yy", 5, 3, 1999, false, 0, "03/05/99"},
        {"nnn dd yyyy", 5, 3, 2024, false, 0, "Mar 05 2024"},
        {"NNN dd yyyy", 5, 3, 2024, false, 0, "MAR 05 2024"},
        {"wwwwwwwww, nnnnnnnnn dd", 12, 12, 2026, true, 0, "Saturday, December 12"},
        {"mm/dd/yy", 5, 3, 24, false, 1950, "03/05/24"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Picture);
        EXPECT_EQ(I.DMYtoDateText(C.Picture, C.D, C.M, C.Y, C.Pack, C.Epoch), C.Text);
    }
    // An invalid day number gives a blank text even when Pack is set.
    EXPECT_EQ(I.DayNumberToDateText("MM/DD/yyyy", BadDate, true), "  /  /    ");
    EXPECT_EQ(I.DayNumberToDateText("mm/dd/yyyy", DMYtoDayNumber(31, 12, 3999, 0), false), "12/31/3999");
    EXPECT_EQ(I.DayNumberToDateText("mm/dd/yyyy", 0, false), "01/01/1600");
    // SlashChar replaces each '/' of the picture in the output.
    I.SlashChar = '-';
    EXPECT_EQ(I.DayNumberToDateText("mm/dd/yyyy", 0, false), "01-01-1600");
}

TEST(IntlConversions, TextToDates) {
    TOvcIntlSup I = English();
    struct Case { const char* Picture; const char* Text; Integer Epoch; Integer D, M, Y; };
    static const Case kCases[] = {
        {"mm/dd/yy", "03/05/99", 1950, 5, 3, 1999},
        {"mm/dd/yy", "03/05/99", 2000, 5, 3, 2099},
        {"mm/dd/yyyy", "03-05-2024", 0, 5, 3, 2024},     // separators are not examined
        {"mm/yyyy", "03/2024", 0, 1, 3, 2024},            // no day field: day 1
        {"dd", "17", 0, 17, 12, 2026},                    // month and year: the current ones
        {"nnn dd yyyy", "mar 05 2024", 0, 5, 3, 2024},
        {"n dd yyyy", "J 05 2024", 0, 5, 1, 2024},        // January comes before June and July
        {"mm/dd/yyyy", "12/31/3999", 0, 31, 12, 3999},
        {"mm/dd/yyyy", "01/01/1600", 0, 1, 1, 1600},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(I.DateTextToDayNumber(C.Picture, C.Text, C.Epoch), DMYtoDayNumber(C.D, C.M, C.Y, 0));
    }
    static const char* kBad[][2] = {
        {"mm/dd/yyyy", "03/05/202"},     // one character short
        {"mm/dd/yyyy", "03/  /2024"},    // blank day
        {"mm/dd/yyyy", "02/30/2024"},
        {"mm/dd/yyyy", "ab/01/2024"},
        {"mm/dd/yyyy", "01/01/1599"},
        {"nnn dd yyyy", "xyz 05 2024"},
    };
    for (const auto& B : kBad) {
        SCOPED_TRACE(B[1]);
        EXPECT_EQ(I.DateTextToDayNumber(B[0], B[1], 0), BadDate);
    }
    Integer Y, M, D;
    // DateTextToDMY fails, yet still hands back what it read: month 3, and -1 for the blank day.
    EXPECT_FALSE(I.DateTextToDMY("mm/dd/yyyy", "03/  /2024", 0, Y, M, D));
    EXPECT_EQ(D, -1);
    EXPECT_EQ(M, 3);
}

TEST(IntlConversions, TimesBothWays) {
    TOvcIntlSup I = English();
    struct Out { const char* Picture; Cardinal Seconds; bool Pack; const char* Text; };
    // 13:05 shows as 01:05 PM, and 00:30 as 12:30 AM. BadTime keeps the separator and the AM
    // designator but blanks the numbers.
    static const Out kOut[] = {
        {"hh:mm tt", 13 * 3600 + 5 * 60, false, "01:05 PM"},
        {"hh:mm tt", 30 * 60, false, "12:30 AM"},
        {"Hh:mm tt", 9 * 3600 + 5 * 60, false, " 9:05 AM"},
        {"Hh:mm tt", 9 * 3600 + 5 * 60, true, "9:05 AM"},
        {"hh:mm:ss", 86399, false, "23:59:59"},
        {"hh:mm:ss", 0, false, "00:00:00"},
        {"hh:mm tt", BadTime, false, "  :   AM"},
    };
    for (const auto& C : kOut) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(I.SecondsToTimeText(C.Picture, C.Seconds, C.Pack), C.Text);
    }
    struct In { const char* Picture; const char* Text; Cardinal Seconds; };
    // Both 12 and 00 read as hour 12 after PM. After AM only 12 is accepted. An hour above 12, an
    // unknown designator or a missing one gives BadTime.
    static const In kIn[] = {
        {"hh:mm tt", "12:30 AM", 30 * 60},
        {"hh:mm tt", "12:30 PM", 12 * 3600 + 30 * 60},
        {"hh:mm tt", "00:30 PM", 12 * 3600 + 30 * 60},
        {"hh:mm tt", "01:05 pm", 13 * 3600 + 5 * 60},
        {"hh:mm tt", "00:30 AM", BadTime},
        {"hh:mm tt", "13:00 PM", BadTime},
        {"hh:mm tt", "10:00 XM", BadTime},
        {"hh:mm tt", "10:00   ", BadTime},
        {"hh:mm:ss", "23:59:59", 86399},
        {"hh:mm:ss", "24:00:00", BadTime},
        {"hh:mm:ss", "23:59:5", BadTime},
        {"hh:mm", "  :30", BadTime},
    };
    for (const auto& C : kIn) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(I.TimeTextToSeconds(C.Picture, C.Text), C.Seconds);
    }

    // Without designators the hours are those of a 24-hour clock.
    I.AMString.clear();
    I.PMString.clear();
    EXPECT_EQ(I.SecondsToTimeText("hh:mm tt", 10 * 3600 + 15 * 60, false), "10:15   ");
    EXPECT_EQ(I.SecondsToTimeText("hh:mm tt", 10 * 3600 + 15 * 60, true), "10:15");
    EXPECT_EQ(I.TimeTextToSeconds("hh:mm tt", "22:15   "), Cardinal(22 * 3600 + 15 * 60));

    // ColonChar replaces each ':' of the picture.
    I.ColonChar = '.';
    EXPECT_EQ(I.SecondsToTimeText("hh:mm:ss", 3661, false), "01.01.01");
}

// Dates and times at and past the ends of the calendar and of the day, both ways. Past
// them a text used to show something else: year 65,600 as 1964, 99,999 as 9999, month 13
// as 13, 86,400 seconds as midnight; and "01/01/-001" read as 1 January 1999.
TEST(IntlConversions, TextsAtAndPastTheEnds) {
    // A date outside 1 January 1600 to 31 December 3999, or one that does not exist, shows blank.
    // For example, with epoch 1950, year -1 is not resolved and stays before 1600.
    const TOvcIntlSup I = English();
    const char* const Blank = "  /  /    ";
    struct DateOut { Integer D, M, Y, Epoch; const char* Text; };
    static const DateOut kOut[] = {
        {31, 12, 3999, 0, "12/31/3999"},
        {1, 1, 1600, 0, "01/01/1600"},
        {1, 1, 99, 1950, "01/01/1999"},
        {1, 1, 0, 1950, "01/01/2000"},
        {1, 1, 4000, 0, Blank},
        {31, 12, 1599, 0, Blank},
        {1, 1, 65600, 0, Blank},
        {1, 1, 65536 + 24, 1950, Blank},   // its low 16 bits are a two-digit year
        {1, 1, 99999, 0, Blank},
        {1, 1, -1, 1950, Blank},
        {1, 1, 24, 0, Blank},              // no epoch: the year 24 itself
        {1, 13, 2024, 0, Blank},
        {1, 0, 2024, 0, Blank},
        {0, 1, 2024, 0, Blank},
        {32, 1, 2024, 0, Blank},
        {29, 2, 2023, 0, Blank},
        {29, 2, 2024, 0, "02/29/2024"},
    };
    for (const auto& C : kOut) {
        SCOPED_TRACE(testing::Message() << C.D << "." << C.M << "." << C.Y << " epoch " << C.Epoch);
        EXPECT_EQ(I.DMYtoDateText("mm/dd/yyyy", C.D, C.M, C.Y, false, C.Epoch), C.Text);
        // The blank date is never packed.
        if (C.Text == Blank) {
            // Pack leaves a blank date at its full width. In a long picture the name fields are
            // blanked too, and only the literal comma remains.
            EXPECT_EQ(I.DMYtoDateText("MM/DD/yyyy", C.D, C.M, C.Y, true, C.Epoch), Blank);
            EXPECT_EQ(I.DMYtoDateText("wwww, nnnn dd yyyy", C.D, C.M, C.Y, true, C.Epoch), "    ,             ");
        }
    }

    // A date's number fields are digits: a sign or a hexadecimal number is no date.
    struct DateIn { const char* Picture; const char* Text; Integer Number; };
    // With epoch 1950 the number fields still accept only digits and blanks. Signs and a '$'
    // prefix make the date bad.
    static const DateIn kIn[] = {
        {"mm/dd/yyyy", "12/31/3999", DMYtoDayNumber(31, 12, 3999, 0)},
        {"mm/dd/yyyy", "01/01/1600", 0},
        {"mm/dd/yyyy", "01/01/4000", BadDate},
        {"mm/dd/yyyy", "12/31/1599", BadDate},
        {"mm/dd/yyyy", "13/01/2024", BadDate},
        {"mm/dd/yyyy", "00/01/2024", BadDate},
        {"mm/dd/yyyy", "01/01/-001", BadDate},
        {"mm/dd/yyyy", "01/01/+999", BadDate},
        {"mm/dd/yyyy", "01/01/$7D0", BadDate},
        {"mm/dd/yy", "01/01/-1", BadDate},
        {"mm/dd/yyyy", "-1/01/2024", BadDate},
        {"mm/dd/yyyy", "01/+1/2024", BadDate},
        {"mm/dd/yyyy", " 1/ 1/2024", DMYtoDayNumber(1, 1, 2024, 0)},   // blanks are no digits, and skipped
    };
    for (const auto& C : kIn) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(I.DateTextToDayNumber(C.Picture, C.Text, 1950), C.Number);
    }
    EXPECT_FALSE(ValidDate(1, 1, -1, 1950));
    EXPECT_EQ(DMYtoDayNumber(1, 1, -1, 1950), BadDate);
    // Resolving a negative year leaves it as it is, so the date stays invalid.
    EXPECT_EQ(ResolveEpoch(-1, 1950), -1);

    struct TimeOut { const char* Picture; Cardinal Seconds; bool Pack; const char* Text; };
    // Any count of seconds from 86400 up shows as blank, and a 12-hour picture still shows AM.
    static const TimeOut kTimes[] = {
        {"hh:mm:ss", 86399, false, "23:59:59"},
        {"hh:mm:ss", 86400, false, "  :  :  "},
        {"hh:mm:ss", 90000, false, "  :  :  "},
        {"hh:mm:ss", BadTime - 1, false, "  :  :  "},
        {"hh:mm:ss", BadTime, false, "  :  :  "},
        {"Hh:mm tt", 86399, true, "11:59 PM"},
        {"Hh:mm tt", 86400, true, "  :   AM"},     // blank, and never packed
    };
    for (const auto& C : kTimes) {
        SCOPED_TRACE(C.Seconds);
        EXPECT_EQ(I.SecondsToTimeText(C.Picture, C.Seconds, C.Pack), C.Text);
    }
}

// A time's number fields are digits, as a date's are: "+1", "$A" and "xB" used to read as
// hours 1, 10 and 11. A number field wider than twenty places is read whole: only its
// first twenty used to be read, so 22 places of day 101 read as day 1 and of year 1999 as
// 19, which the epoch made 2019, while the date a wide field writes did not read back.
TEST(IntlConversions, NumberFieldsAreDigitsReadWhole) {
    // The hour, minute and second fields take digits and blanks only. A 22-place hour field is
    // read whole: its value 23 is valid and 100 is not.
    const TOvcIntlSup I = English();
    struct TimeIn { const char* Picture; const char* Text; Cardinal Seconds; };
    static const TimeIn kTimes[] = {
        {"hh:mm:ss", "01:02:03", 3723},
        {"hh:mm:ss", " 1: 2: 3", 3723},       // blanks are skipped
        {"hh:mm:ss", "+1:00:00", BadTime},
        {"hh:mm:ss", "-0:00:00", BadTime},
        {"hh:mm:ss", "$A:00:00", BadTime},
        {"hh:mm:ss", "xB:00:00", BadTime},
        {"hh:mm:ss", "00:+5:00", BadTime},
        {"hh:mm:ss", "00:00:-1", BadTime},
        {"hh:mm tt", "+1:00 PM", BadTime},
        {"hhhhhhhhhhhhhhhhhhhhhh:mm", "0000000000000000000023:59", 86340},
        {"hhhhhhhhhhhhhhhhhhhhhh:mm", "0000000000000000000100:00", BadTime},
    };
    for (const auto& C : kTimes) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(I.TimeTextToSeconds(C.Picture, C.Text), C.Seconds);
    }

    // A 22-place day field holding 31 gives day 31, and one holding 101 gives a bad date. A year
    // field whose value passes 3999 makes the date bad.
    const std::string Wide(22, 'd');
    struct DateIn { std::string Picture, Text; Integer Number; };
    const DateIn kDates[] = {
        {Wide + "/mm/yyyy", std::string(20, '0') + "31/01/2024", DMYtoDayNumber(31, 1, 2024, 0)},
        {Wide + "/mm/yyyy", std::string(19, '0') + "101/01/2024", BadDate},
        {std::string(22, 'y'), std::string(18, '0') + "1999", DMYtoDayNumber(1, 12, 1999, 0)},   // no month or day: December 1
        {"mm/dd/" + std::string(22, 'y'), "12/01/" + std::string(18, '0') + "1999", DMYtoDayNumber(1, 12, 1999, 0)},
        {"mm/dd/" + std::string(22, 'y'), "12/01/" + std::string(12, '9') + "0000001999", BadDate},
    };
    for (const auto& C : kDates) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(I.DateTextToDayNumber(C.Picture, C.Text, 1950), C.Number);
    }
    // What a wide field writes reads back.
    const std::string Picture = Wide + "/mm/yyyy";
    // A 22-place day field writes the day zero-padded to its full width, and that text reads back
    // as the same day.
    const std::string Text = I.DMYtoDateText(Picture, 31, 1, 2024, false, 0);
    EXPECT_EQ(Text, std::string(20, '0') + "31/01/2024");
    EXPECT_EQ(I.DateTextToDayNumber(Picture, Text, 0), DMYtoDayNumber(31, 1, 2024, 0));
}
