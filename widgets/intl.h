// widgets/intl.h — the user's regional settings for entry fields (TOvcIntlSup),
// calendar arithmetic on day numbers and seconds, and the conversions of dates
// and times to text and back under picture masks (intlconv.cpp).
//
// A day number counts days since 1 January 1600 (day 0; valid years 1600..3999);
// a time counts seconds since midnight (0..86399).
#pragma once
#include <functional>
#include <string>

#include "rtl/types.h"

namespace widgets {

using rtl::Cardinal;
using rtl::Integer;

inline constexpr Integer BadDate = -1;                // no valid date
inline constexpr Cardinal BadTime = 0xFFFFFFFFu;      // no valid time
inline constexpr Integer MinYear = 1600;
inline constexpr Integer MaxYear = 3999;
// The calendar's first and last day: 1 January 1600 and 31 December 3999.
inline constexpr Integer FirstDayNumber = 0;
inline constexpr Integer LastDayNumber = 876581;
inline constexpr Cardinal SecondsInDay = 86400;

// ---- Calendar routines. Each answers a day number outside FirstDayNumber..LastDayNumber
// as BadDate, and seconds outside a day as BadTime.
bool ValidDayNumber(Integer DayNumber);
bool IsLeapYear(Integer Year);
// A year of 0..99 moved into the 100-year window that starts at Epoch (0 when that
// would not fit an Integer); any other year as it is.
Integer ResolveEpoch(Integer Year, Integer Epoch);
// 0 for a year outside 1600..3999 or a month above 12.
Integer DaysInMonth(Integer Month, Integer Year, Integer Epoch);
bool ValidDate(Integer Day, Integer Month, Integer Year, Integer Epoch);
// BadDate for an invalid date.
Integer DMYtoDayNumber(Integer Day, Integer Month, Integer Year, Integer Epoch);
// BadDate gives 0, 0, 0.
void DayNumberToDMY(Integer DayNumber, Integer& Day, Integer& Month, Integer& Year);
// 0 = Sunday .. 6 = Saturday; 7 for BadDate.
Integer DayOfWeek(Integer DayNumber);
Integer DayOfWeekDMY(Integer Day, Integer Month, Integer Year, Integer Epoch);
// BadTime, and any value past the day's last second, gives 0, 0, 0.
void TimeToHMS(Cardinal Seconds, Integer& Hours, Integer& Minutes, Integer& Secs);
// BadTime when a part is negative.
Cardinal HMStoTime(Integer Hours, Integer Minutes, Integer Secs);
bool ValidTime(Integer Hours, Integer Minutes, Integer Secs);

// Where the regional settings are read from: a value of WIN.INI's [intl] section
// (through the platform's profile functions), the short date mask of the registry,
// and the library's message texts for the yes/no/true/false characters. Each
// answers the default (or false) when it has nothing.
struct TIntlSource {
    std::function<std::string(const std::string& Key, const std::string& Default)> Profile;
    std::function<bool(std::string& Value)> RegistryShortDate;
    std::function<std::string(int Number)> Message;
};
// The platform's source: Win32 on Windows; fixed English defaults on the native build.
TIntlSource PlatformIntlSource();

class TOvcIntlSup {
public:
    // Reads the settings from PlatformIntlSource().
    TOvcIntlSup();
    explicit TOvcIntlSup(TIntlSource Source);

    void ReadIntlSettings();

    // ---- Settings (public so that a field can be shown under any locale)
    std::string CurrencyLtStr = "$";   // up to 5 characters
    std::string CurrencyRtStr;         // up to 5 characters
    Integer CurrencyPos = 0;           // iCurrency: 0 and 2 before the amount, 1 and 3 after
    char DecimalChar = '.';
    char CommaChar = ',';              // thousands separator
    Integer CurrencyDigits = 2;
    char ListChar = ',';
    char SlashChar = '/';              // date separator
    char ColonChar = ':';              // time separator
    char TrueChar = 'T', FalseChar = 'F', YesChar = 'Y', NoChar = 'N';
    Integer NegCurrencyFormat = 0;
    std::string Country;
    bool TLZero = false;               // leading zero in hours
    bool TwelveHour = false;
    std::string AMString = "AM";       // up to 5 characters
    std::string PMString = "PM";
    std::string ShortDate = "MM/dd/yy";             // up to 29 characters; separators are "/"
    std::string LongDate = "dddd, MMMM dd, yyyy";   // up to 39 characters
    std::string LongDateLiterals[3];                // the quoted texts of the long date (f, g, h)
    // Read once at start-up: the defaults of a date text without a month or year field.
    Integer CurrentYear = 0;
    Integer CurrentMonth = 0;
    // Long month names (January first) and day names (Sunday first) of the locale.
    std::string MonthNames[12];
    std::string DayNames[7];

    // ---- Pictures (intlconv.cpp)
    std::string ShortDatePicture(bool ForceCentury) const;
    std::string TimePicture(bool ShowSeconds) const;

    // ---- Conversions (intlconv.cpp); texts and pictures of at most 255 characters
    bool DateTextToDMY(const std::string& Picture, const std::string& Text, Integer Epoch,
                       Integer& Year, Integer& Month, Integer& Day) const;
    Integer DateTextToDayNumber(const std::string& Picture, const std::string& Text, Integer Epoch) const;
    // A day, month and year that make no date of the calendar give the blank date's text.
    std::string DMYtoDateText(const std::string& Picture, Integer Day, Integer Month, Integer Year,
                              bool Pack, Integer Epoch) const;
    std::string DayNumberToDateText(const std::string& Picture, Integer DayNumber, bool Pack) const;
    bool TimeTextToHMS(const std::string& Picture, const std::string& Text,
                       Integer& Hours, Integer& Minutes, Integer& Seconds) const;
    // BadTime when the text does not convert.
    Cardinal TimeTextToSeconds(const std::string& Picture, const std::string& Text) const;
    // Seconds past the day's last (BadTime among them) give the blank time's text.
    std::string SecondsToTimeText(const std::string& Picture, Cardinal Seconds, bool Pack) const;
    // 1..12, or 0 when no month name matches.
    Integer MonthNameToMonth(const std::string& Text, Integer Width) const;

    std::string GetCurrencyLeft() const { return CurrencyLtStr; }
    std::string GetCurrencyRight() const { return CurrencyRtStr; }

private:
    // DigitsOnly: a field of anything but digits (and blanks) reads as blank.
    Integer ReadField(const std::string& Picture, const std::string& Text, char Letter,
                      Integer Default, bool DigitsOnly = false) const;
    std::string BlankDateText(const std::string& Picture) const;
    std::string PackResult(const std::string& Picture, const std::string& Text) const;
    TIntlSource FSource;
};

// The program-wide settings object, made on first use.
TOvcIntlSup& OvcIntlSup();

} // namespace widgets
