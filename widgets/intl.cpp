// widgets/intl.cpp — regional settings and calendar arithmetic.
#include "widgets/intl.h"

#include <algorithm>

#include "rtl/sysutils.h"

using namespace rtl;

namespace widgets {

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

bool ValidDayNumber(Integer DayNumber) { return DayNumber >= FirstDayNumber && DayNumber <= LastDayNumber; }

// A year divisible by 4 is leap unless it is a century year not divisible by 400, so 1900 and 2100
// are common years and 2000 is leap; a multiple of 4000 is never leap.
bool IsLeapYear(Integer Year) {
    return Year % 4 == 0 && Year % 4000 != 0 && (Year % 100 != 0 || Year % 400 == 0);
}

// Worked in 64 bits: an epoch far outside the calendar gives a year outside it (0 when
// even that does not fit), never an overflow. A negative year is no year of two digits:
// it stays as it is, outside the calendar.
Integer ResolveEpoch(Integer Year, Integer Epoch) {
    if (Year < 0 || Year >= 100) return Year;
    // Worked example with Epoch 1950: Century is 1900, so year 65 becomes 1965. Year 30 is below
    // the epoch's 50, so it moves on a century to 2030.
    Int64 Century = Epoch / 100 * 100;
    Int64 Result = Century + Year;
    if (Year < Epoch % 100) Result += 100;
    return Result < INT32_MIN || Result > INT32_MAX ? 0 : static_cast<Integer>(Result);
}

Integer DaysInMonth(Integer Month, Integer Year, Integer Epoch) {
    Year = ResolveEpoch(Year, Epoch);
    // The year is resolved before the range test, so a two-digit year is checked as the year it
    // stands for. A month below 1 also gives 0.
    if (Year < MinYear || Year > MaxYear || Month < 1 || Month > 12) return 0;
    switch (Month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return 28 + (IsLeapYear(Year) ? 1 : 0);
    default: return 31;
    }
}

bool ValidDate(Integer Day, Integer Month, Integer Year, Integer Epoch) {
    Year = ResolveEpoch(Year, Epoch);
    // After this test only years 1600..3999 reach DaysInMonth. ResolveEpoch leaves those
    // unchanged, so passing Epoch again cannot move the year twice.
    if (Day < 1 || Month < 1 || Month > 12 || Year < MinYear || Year > MaxYear) return false;
    return Day <= DaysInMonth(Month, Year, Epoch);
}

Integer DMYtoDayNumber(Integer Day, Integer Month, Integer Year, Integer Epoch) {
    Year = ResolveEpoch(Year, Epoch);
    if (!ValidDate(Day, Month, Year, Epoch)) return BadDate;
    // January and February 1600 are counted directly: 1 January is day 0 and 1 February is day 31.
    // The March-based formula below would need the year 1599, which is before the calendar starts.
    if (Year == 1600 && Month < 3) return Month == 1 ? Day - 1 : Day + 30;
    Integer M;
    // Years are counted from March so that a leap day falls at the end of the counted year.
    // January and February become months 10 and 11 of the previous year, and March becomes month
    // 0.
    if (Month < 3) {
        M = Month + 9;
        --Year;
    } else {
        M = Month - 3;
    }
    Integer Y = Year - 1600;
    // Century days (146097 per 400 years), year days (1461 per 4 years) and month days are summed,
    // and 59 adds January and February 1600. Example: 1 March 1600 gives 0 + 0 + 2/5 + 1 + 59 =
    // 60, the day after 29 February (day 59).
    return ((Y / 100) * 146097) / 4 + ((Y % 100) * 1461) / 4 + (153 * M + 2) / 5 + Day + 59;
}

void DayNumberToDMY(Integer DayNumber, Integer& Day, Integer& Month, Integer& Year) {
    if (!ValidDayNumber(DayNumber)) {
        Day = Month = Year = 0;
        return;
    }
    // Days 0..59 are January and February 1600, which the formula cannot reach. Day 31 gives 1
    // February and day 59 gives 29 February.
    if (DayNumber <= 59) {
        Year = 1600;
        if (DayNumber > 30) {
            Month = 2;
            Day = DayNumber - 30;
        } else {
            Month = 1;
            Day = DayNumber + 1;
        }
        return;
    }
    // This inverts DMYtoDayNumber's March-based count. Example: day 60 gives T 3, C 0, R 0, year
    // 0, E 1, Day 1 and Month 0, which becomes March 1600.
    Integer T = (DayNumber - 59) * 4 - 1;
    Integer C = T / 146097;
    Integer R = (T % 146097) / 4;
    Year = C * 100 + (R * 4 + 3) / 1461;
    Integer E = ((R * 4 + 3) % 1461 + 4) / 4;
    Day = ((E * 5 - 3) % 153 + 5) / 5;
    Month = (E * 5 - 3) / 153;
    // Months 10 and 11 of a March-based year are January and February of the next calendar year.
    if (Month >= 10) {
        Month -= 9;
        ++Year;
    } else {
        Month += 3;
    }
    Year += 1600;
}

Integer DayOfWeek(Integer DayNumber) {
    if (!ValidDayNumber(DayNumber)) return 7;
    // Day 0, 1 January 1600, maps to 6 (Saturday), and each later day steps one on, wrapping after
    // 6.
    return (DayNumber + 6) % 7;
}

Integer DayOfWeekDMY(Integer Day, Integer Month, Integer Year, Integer Epoch) {
    return DayOfWeek(DMYtoDayNumber(Day, Month, Year, Epoch));
}

void TimeToHMS(Cardinal Seconds, Integer& Hours, Integer& Minutes, Integer& Secs) {
    // This also catches BadTime, which is far past a day's last second.
    if (Seconds >= SecondsInDay) {
        Hours = Minutes = Secs = 0;
        return;
    }
    // Example: 3725 seconds gives 1 hour, 2 minutes and 5 seconds.
    Hours = static_cast<Integer>(Seconds / 3600);
    Seconds %= 3600;
    Minutes = static_cast<Integer>(Seconds / 60);
    Secs = static_cast<Integer>(Seconds % 60);
}

// Hours wrap at 24 (24:00:01 is one second past midnight); a negative part has no time.
Cardinal HMStoTime(Integer Hours, Integer Minutes, Integer Secs) {
    if (Hours < 0 || Minutes < 0 || Secs < 0) return BadTime;
    // The sum is taken in 64 bits so large minutes or seconds cannot overflow, then wrapped at a
    // day. For example, 0 hours and 90 minutes give 5400, and 23:59:60 gives 0.
    Int64 T = (static_cast<Int64>(Hours % 24) * 3600 + static_cast<Int64>(Minutes) * 60 + Secs) % SecondsInDay;
    return static_cast<Cardinal>(T);
}

bool ValidTime(Integer Hours, Integer Minutes, Integer Secs) {
    return Hours >= 0 && Hours <= 23 && Minutes >= 0 && Minutes <= 59 && Secs >= 0 && Secs <= 59;
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

TOvcIntlSup::TOvcIntlSup() : TOvcIntlSup(PlatformIntlSource()) {}

TOvcIntlSup::TOvcIntlSup(TIntlSource Source) : FSource(std::move(Source)) {
    Word Y, M, D;
    // The current year and month are taken only here, not in ReadIntlSettings. A later call to
    // that method leaves them as they were at construction.
    DecodeDate(Date(), Y, M, D);
    CurrentYear = Y;
    CurrentMonth = M;
    ReadIntlSettings();
}

namespace {

// A run of the same character starting at I (0-based).
std::size_t RunLength(const std::string& S, std::size_t I) {
    std::size_t J = I;
    while (J < S.size() && S[J] == S[I]) ++J;
    return J - I;
}

// Runs of Letter that begin with three of it become runs of Into.
void RenameRuns(std::string& Mask, char Letter, char Into) {
    for (std::size_t I = 0; I < Mask.size();) {
        // The index jumps a whole run at a time, so a run of two letters stays as it is. With M
        // into n, "MMM" and "MMMM" become "nnn" and "nnnn", but "MM" is kept.
        std::size_t N = Mask[I] == Letter ? RunLength(Mask, I) : 1;
        if (Mask[I] == Letter && N >= 3)
            for (std::size_t K = I; K < I + N; ++K) Mask[K] = Into;
        I += N;
    }
}

} // namespace

void TOvcIntlSup::ReadIntlSettings() {
    auto Profile = [this](const char* Key, const std::string& Default) {
        // With no Profile function every key answers its default. ProfileChar also takes the
        // default for an empty value, and ProfileInt takes it for a value that is not a number
        // after trimming.
        return FSource.Profile ? FSource.Profile(Key, Default) : Default;
    };
    auto ProfileChar = [&](const char* Key, char Default) {
        std::string S = Profile(Key, std::string(1, Default));
        return S.empty() ? Default : S[0];
    };
    auto ProfileInt = [&](const char* Key, Integer Default) {
        return StrToIntDef(Trim(Profile(Key, IntToStr(Default))), Default);
    };

    // 1. Numbers.
    DecimalChar = ProfileChar("sDecimal", '.');
    CommaChar = ProfileChar("sThousand", ',');
    CurrencyDigits = ProfileInt("iCurrDigits", 2);
    // Equal decimal and thousands separators could not be told apart, so both fall back to '.' and
    // ','.
    if (CommaChar == DecimalChar) {
        DecimalChar = '.';
        CommaChar = ',';
    }
    // 2.
    NegCurrencyFormat = ProfileInt("iNegCurr", 0);
    ListChar = ProfileChar("sList", ',');
    Country = Profile("sCountry", "");
    // 3. Currency.
    CurrencyLtStr = Copy(Profile("sCurrency", "$"), 1, 5);
    CurrencyRtStr = CurrencyLtStr;
    CurrencyPos = ProfileInt("iCurrency", 0);
    // Position 2 puts a blank after the left symbol and position 3 puts one before the right
    // symbol, each still cut to five characters. For example, "$" becomes "$ " or " $".
    if (CurrencyPos == 2) CurrencyLtStr = Copy(CurrencyLtStr + " ", 1, 5);
    else if (CurrencyPos == 3) CurrencyRtStr = Copy(" " + CurrencyRtStr, 1, 5);
    // 4. Times. The separator is Windows' "sTime".
    TLZero = ProfileInt("iTLZero", 0) != 0;
    std::string TimeFormat = UpperCase(FormatSettings.LongTimeFormat);
    // Twelve-hour time is judged from the runtime's long time format, not from the source:
    // upper-cased, that format must end in 'M'.
    TwelveHour = !TimeFormat.empty() && TimeFormat.back() == 'M';
    ColonChar = ProfileChar("sTime", ':');
    SlashChar = ProfileChar("sDate", '/');
    AMString = Copy(Profile("s1159", "AM"), 1, 5);
    PMString = Copy(Profile("s2359", "PM"), 1, 5);
    // 5. Short date mask, its separators as "/".
    std::string Mask;
    // The registry's short date is preferred. The profile's sShortDate is read only when that
    // source is absent or answers false.
    if (!FSource.RegistryShortDate || !FSource.RegistryShortDate(Mask)) Mask = Profile("sShortDate", "MM/dd/yy");
    Mask = Copy(Mask, 1, 29);
    // The date separator becomes '/' before the month runs are renamed, so the pictures carry '/'
    // and DMYtoDateText puts SlashChar back.
    for (char& C : Mask)
        if (C == SlashChar) C = '/';
    // A month run of three or more letters is a month name: with sDate '-', the mask "dd-MMM-yy"
    // becomes "dd/nnn/yy".
    RenameRuns(Mask, 'M', 'n');
    ShortDate = Mask;
    // 6. Long date mask: its quoted texts become the literals f, g and h.
    std::string Long = Copy(Profile("sLongDate", "dddd, MMMM dd, yyyy"), 1, 39);
    static const char Placeholders[3] = {'f', 'g', 'h'};
    for (auto& L : LongDateLiterals) L.clear();
    // Each quoted text is swapped for a run of f, g or h as long as its first six characters, or
    // one character for an empty quote. This happens before the d and M runs are renamed, so
    // letters inside quotes stay literal. Example: "dddd 'de' MMMM" ends as "wwww ff nnnn" with
    // "de" kept.
    for (int Slot = 0; Slot < 3; ++Slot) {
        std::size_t Open = Long.find('\'');
        if (Open == std::string::npos) break;
        std::size_t Close = Long.find('\'', Open + 1);
        // An unclosed quote takes the rest of the mask as its text.
        if (Close == std::string::npos) Close = Long.size();
        std::string Literal = Long.substr(Open + 1, Close - Open - 1).substr(0, 6);
        LongDateLiterals[Slot] = Literal;
        std::string Run(std::max<std::size_t>(Literal.size(), 1), Placeholders[Slot]);
        Long.replace(Open, std::min(Close + 1, Long.size()) - Open, Run);
    }
    // 7. Day and month names.
    RenameRuns(Long, 'd', 'w');
    // Runs of three or more d become w (day names) and M become n. The blanks added next work on
    // this swapped mask, so a comma inside a quoted text gets none.
    RenameRuns(Long, 'M', 'n');
    // 8. A blank after every "," and "." of the long date.
    for (std::size_t I = 0; I < Long.size(); ++I)
        if ((Long[I] == ',' || Long[I] == '.') && (I + 1 >= Long.size() || Long[I + 1] != ' '))
            Long.insert(I + 1, 1, ' ');
    LongDate = Long;
    // 9. Yes, no, true and false from the message table, when one character long.
    auto MessageChar = [this](int Number, char& Ch) {
        // A message that is missing or longer than one character leaves the character unchanged,
        // including any value set by an earlier call of this method.
        if (!FSource.Message) return;
        std::string S = FSource.Message(Number);
        if (S.size() == 1) Ch = S[0];
    };
    MessageChar(30370, TrueChar);
    MessageChar(30371, FalseChar);
    MessageChar(30368, YesChar);
    MessageChar(30369, NoChar);
    // The names come from the runtime's format settings, not from the source.
    for (int I = 0; I < 12; ++I) MonthNames[I] = FormatSettings.LongMonthNames[I];
    for (int I = 0; I < 7; ++I) DayNames[I] = FormatSettings.LongDayNames[I];
}

TOvcIntlSup& OvcIntlSup() {
    // The instance is made on the first call and kept for the rest of the program. A TEfFormat
    // with no Intl of its own uses it.
    static TOvcIntlSup Instance;
    return Instance;
}

} // namespace widgets
