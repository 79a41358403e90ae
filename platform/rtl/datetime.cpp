// rtl/datetime.cpp — TDateTime arithmetic, the clock, and date-time text.
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "rtl/sysutils.h"

namespace rtl {

namespace {
// Indexed as [leap year][month - 1].
constexpr Word MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(Word Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

Word DaysInAMonth(Word Year, Word Month) {
    if (Month < 1 || Month > 12) return 0;
    return MonthDays[IsLeapYear(Year)][Month - 1];
}

// Counts days from 0001-01-01 as day 1. Y*365 plus the leap days of the Y whole years before, plus
// the day of the current year. For 0001-01-01, Y is 0 and Days is 1, giving 1; subtracting
// DateDelta moves that count onto the TDateTime scale.
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    Integer Days = Day;
    for (Word M = 1; M < Month; ++M) Days += DaysInAMonth(Year, M);
    Integer Y = Year - 1;
    Date = static_cast<TDateTime>(Y * 365 + Y / 4 - Y / 100 + Y / 400 + Days - DateDelta);
    return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
    TDateTime D;
    if (!TryEncodeDate(Year, Month, Day, D)) throw EConvertError("Invalid argument to date encode");
    return D;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
    // Milliseconds since midnight divided by MSecsPerDay, giving a fraction of a day.
    Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
    TDateTime T;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, T)) throw EConvertError("Invalid argument to time encode");
    return T;
}

// The whole part becomes the day and the fraction's magnitude becomes the time, whatever the sign.
// So -1.25 gives day DateDelta - 1 and a quarter-day of milliseconds. The milliseconds are rounded
// to the nearest one.
TTimeStamp DateTimeToTimeStamp(TDateTime DateTime) {
    TTimeStamp R;
    // NaN, infinities and days beyond the stamp's range have no day: Date 0 decodes as
    // no date at all (converting them to an integer would be undefined).
    if (!(std::fabs(DateTime) < static_cast<double>(MaxInt) - DateDelta)) return R;
    double Whole = std::trunc(DateTime);
    auto MS = static_cast<Int64>(std::llround(std::fabs(DateTime - Whole) * MSecsPerDay));
    R.Date = static_cast<Integer>(DateDelta + static_cast<Int64>(Whole));
    // A time that rounds up to midnight belongs to the next day.
    if (MS >= MSecsPerDay) { MS -= MSecsPerDay; R.Date++; }
    R.Time = static_cast<Integer>(MS);
    return R;
}

// Rebuilds the value with the sign rule of DateTimeToTimeStamp: for days before the epoch the
// fraction is subtracted, so a stamp one day early plus a quarter-day gives -1.25.
TDateTime TimeStampToDateTime(const TTimeStamp& TimeStamp) {
    if (TimeStamp.Time < 0 || TimeStamp.Time >= MSecsPerDay || TimeStamp.Date <= 0)
        throw EConvertError(Format("'%d.%d' is not a valid timestamp", {TimeStamp.Date, TimeStamp.Time}));
    Int64 Days = static_cast<Int64>(TimeStamp.Date) - DateDelta;
    double Fraction = static_cast<double>(TimeStamp.Time) / MSecsPerDay;
    return Days >= 0 ? static_cast<double>(Days) + Fraction : static_cast<double>(Days) - Fraction;
}

// No range check: a negative MSecs gives a negative Date and a negative Time.
TTimeStamp MSecsToTimeStamp(Int64 MSecs) {
    TTimeStamp R;
    R.Date = static_cast<Integer>(MSecs / MSecsPerDay);
    R.Time = static_cast<Integer>(MSecs % MSecsPerDay);
    return R;
}

Int64 TimeStampToMSecs(const TTimeStamp& TimeStamp) {
    return static_cast<Int64>(TimeStamp.Date) * MSecsPerDay + TimeStamp.Time;
}

namespace {
// Decodes the day number of a time stamp; false for dates before 0001-01-01.
bool DecodeDays(Integer T, Word& Year, Word& Month, Word& Day) {
    if (T <= 0) { Year = Month = Day = 0; return false; }
    // D4, D100 and D400 are the day counts of a 4-year, 100-year and 400-year Gregorian cycle;
    // D100 has one leap day fewer than 25 * D4.
    constexpr Integer D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    // Day 1 becomes offset 0, so 0001-01-01 decodes with every count zero.
    --T;
    Integer Y = 1;
    while (T >= D400) { T -= D400; Y += 400; }
    Integer I = T / D100, D = T % D100;
    // Only the last day of a 400-year cycle gives I == 4. It belongs to the fourth century, so it
    // is folded back in, and the same is done below for the leap day at the end of a 4-year cycle.
    if (I == 4) { --I; D += D100; }
    Y += I * 100;
    I = D / D4; D = D % D4;
    Y += I * 4;
    I = D / D1; D = D % D1;
    if (I == 4) { --I; D += D1; }
    Y += I;
    Word M = 1;
    // D is a 0-based day of the year; each full month is subtracted until D falls inside month M.
    while (D >= DaysInAMonth(static_cast<Word>(Y), M)) { D -= DaysInAMonth(static_cast<Word>(Y), M); ++M; }
    Year = static_cast<Word>(Y);
    Month = M;
    Day = static_cast<Word>(D + 1);
    return true;
}
} // namespace

// NaN, infinite or out-of-range input gives stamp day 0, and DecodeDays then sets all three parts
// to 0.
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
    DecodeDays(DateTimeToTimeStamp(Date).Date, Year, Month, Day);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
    // For negative values the stamp's Time is the fraction's magnitude, so -1.25 decodes as 06:00.
    Integer MS = DateTimeToTimeStamp(Time).Time;
    Hour = static_cast<Word>(MS / 3600000);
    Min = static_cast<Word>(MS / 60000 % 60);
    Sec = static_cast<Word>(MS / 1000 % 60);
    MSec = static_cast<Word>(MS % 1000);
}

void DecodeDateTime(TDateTime Value, Word& Year, Word& Month, Word& Day, Word& Hour, Word& Min, Word& Sec,
                    Word& MSec) {
    DecodeDate(Value, Year, Month, Day);
    DecodeTime(Value, Hour, Min, Sec, MSec);
}

// Gives 1 to 7 for valid stamp days; out-of-range input gives stamp day 0 and so 1.
Integer DayOfWeek(TDateTime Date) { return DateTimeToTimeStamp(Date).Date % 7 + 1; }

TDateTime IncMonth(TDateTime Date, Integer NumberOfMonths) {
    Word Y, M, D;
    DecodeDate(Date, Y, M, D);
    // Months are counted from year 0 so that carries and borrows fall out of the division. 2024-01
    // minus one month gives (2024*12 - 1), which is 2023-12. A day past the new month's end is
    // clamped: Jan 31 plus one month in 2024 gives Feb 29.
    Integer Total = Y * 12 + (M - 1) + NumberOfMonths;
    auto NY = static_cast<Word>(Total / 12);
    auto NM = static_cast<Word>(Total % 12 + 1);
    if (D > DaysInAMonth(NY, NM)) D = DaysInAMonth(NY, NM);
    TDateTime R = EncodeDate(NY, NM, D);
    double Fraction = std::fabs(Date - std::trunc(Date));
    // The original time of day is kept, applied with the same sign rule as TimeStampToDateTime.
    return R >= 0 ? R + Fraction : R - Fraction;
}

TDateTime Now() {
    using namespace std::chrono;
    auto Tp = system_clock::now();
    std::time_t Secs = system_clock::to_time_t(Tp);
    // The sub-second part of the system clock is added to the whole seconds that localtime breaks
    // down.
    auto MS = duration_cast<milliseconds>(Tp.time_since_epoch()).count() % 1000;
    std::tm Local{};
    {
        static std::mutex Lock;   // localtime shares one buffer
        std::lock_guard<std::mutex> Guard(Lock);
        // If localtime fails, Local stays zeroed and its day 0 makes EncodeDate throw
        // EConvertError.
        if (std::tm* P = std::localtime(&Secs)) Local = *P;
    }
    // A leap second of 60 is capped at 59, which EncodeTime accepts.
    return EncodeDate(static_cast<Word>(Local.tm_year + 1900), static_cast<Word>(Local.tm_mon + 1),
                      static_cast<Word>(Local.tm_mday)) +
           EncodeTime(static_cast<Word>(Local.tm_hour), static_cast<Word>(Local.tm_min),
                      static_cast<Word>(std::min(Local.tm_sec, 59)), static_cast<Word>(MS));
}

// trunc rounds toward zero, which matches the sign rule where the whole part is the day.
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() {
    TDateTime N = Now();
    return N - std::trunc(N);
}

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

// Only pads: a value already wider than Width is kept whole.
std::string Padded(Integer V, int Width) {
    std::string S = std::to_string(V);
    if (static_cast<int>(S.size()) < Width) S.insert(0, static_cast<std::size_t>(Width) - S.size(), '0');
    return S;
}

// A number written by a run of Count letters: one letter as it is, more padded to Width.
std::string Counted(Integer V, std::size_t Count, int Width) { return Count == 1 ? std::to_string(V) : Padded(V, Width); }

// Compares case-insensitively for ASCII letters only; the match fails if S ends before What does.
bool StartsWithNoCase(const std::string& S, std::size_t At, const char* What) {
    for (std::size_t I = 0; What[I]; ++I) {
        if (At + I >= S.size()) return false;
        char A = S[At + I], B = What[I];
        if (A >= 'a' && A <= 'z') A = static_cast<char>(A - 32);
        if (B >= 'a' && B <= 'z') B = static_cast<char>(B - 32);
        if (A != B) return false;
    }
    return true;
}

struct TDateParts {
    Word Year, Month, Day, Hour, Min, Sec, MSec;
    Integer DayOfWeek;
};

// Appends Fmt expanded with the parts in P. Depth limits nesting through settings formats reached
// by c, t, ddddd or dddddd, so a settings format that refers to itself cannot recurse forever;
// past depth 2 nothing is written.
void AppendFormatted(std::string& R, const std::string& F, const TDateParts& P, const TFormatSettings& FS,
                     int Depth) {
    if (Depth > 2) return;
    char LastToken = ' ';
    std::size_t I = 0, N = F.size();
    // The length of the run of Starter letters at I (either case); I moves past it.
    auto Take = [&](char Starter) {
        std::size_t C = 1;
        while (I + C < N && (F[I + C] | 0x20) == (Starter | 0x20)) ++C;
        I += C;
        return C;
    };
    while (I < N) {
        char Starter = F[I];
        char Token = (Starter >= 'a' && Starter <= 'z') ? static_cast<char>(Starter - 32) : Starter;
        if (Token >= 'A' && Token <= 'Z') {
            // An m directly after an h, with only non-letters between, means minutes. LastToken
            // records only letters, so in "hh:mm" the colon does not break the link.
            if (Token == 'M' && LastToken == 'H') Token = 'N';
            LastToken = Token;
        }
        switch (Token) {
            case 'Y':
                // y or yy gives a two-digit year; three or more letters give four digits.
                R += Take(Starter) <= 2 ? Padded(P.Year % 100, 2) : Padded(P.Year, 4);
                break;
            case 'M': {
                std::size_t C = Take(Starter);
                // m is unpadded, mm is padded, mmm is the short name and mmmm or longer the long
                // name; an invalid month writes nothing.
                if (C <= 2) R += Counted(P.Month, C, 2);
                else if (P.Month >= 1 && P.Month <= 12) R += C == 3 ? FS.ShortMonthNames[P.Month - 1] : FS.LongMonthNames[P.Month - 1];
                break;
            }
            case 'D': {
                std::size_t C = Take(Starter);
                // d and dd give the day number, ddd and dddd give day names, ddddd gives the short
                // date format and six or more the long one.
                if (C <= 2) R += Counted(P.Day, C, 2);
                else if (C == 3) R += FS.ShortDayNames[P.DayOfWeek - 1];
                else if (C == 4) R += FS.LongDayNames[P.DayOfWeek - 1];
                else if (C == 5) AppendFormatted(R, FS.ShortDateFormat, P, FS, Depth + 1);
                else AppendFormatted(R, FS.LongDateFormat, P, FS, Depth + 1);
                break;
            }
            case 'H': {
                std::size_t C = Take(Starter);
                bool Twelve = false, InQuotes = false;
                // Searches ahead, up to the next h, for an unquoted AM/PM, A/P or AMPM marker.
                // Finding one switches to a 12-hour clock, where 0 becomes 12 and 13 becomes 1.
                for (std::size_t J = I; J < N; ++J) {
                    char X = F[J];
                    if ((X == 'A' || X == 'a') && !InQuotes) {
                        Twelve = StartsWithNoCase(F, J, "AM/PM") || StartsWithNoCase(F, J, "A/P") ||
                                 StartsWithNoCase(F, J, "AMPM");
                        break;
                    }
                    if (X == 'H' || X == 'h') break;
                    if (X == '\'' || X == '"') InQuotes = !InQuotes;
                }
                Integer H = P.Hour;
                if (Twelve) { if (H == 0) H = 12; else if (H > 12) H -= 12; }
                R += Counted(H, C, 2);
                break;
            }
            case 'N': R += Counted(P.Min, Take(Starter), 2); break;
            case 'S': R += Counted(P.Sec, Take(Starter), 2); break;
            // z gives the unpadded milliseconds; zz or longer pads to three digits.
            case 'Z': R += Counted(P.MSec, Take(Starter), 3); break;
            case 'T':
                AppendFormatted(R, Take(Starter) == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat, P, FS, Depth + 1);
                break;
            case 'C':
                Take(Starter);
                AppendFormatted(R, FS.ShortDateFormat, P, FS, Depth + 1);
                // The time is added only when hour, minute or second is non-zero; milliseconds
                // alone do not count.
                if (P.Hour || P.Min || P.Sec) {
                    R += ' ';
                    AppendFormatted(R, FS.LongTimeFormat, P, FS, Depth + 1);
                }
                break;
            case 'A': {
                bool PM = P.Hour >= 12;
                if (StartsWithNoCase(F, I, "AM/PM")) {
                    // "am/pm" writes "am" or "pm" and "AM/PM" writes "AM" or "PM"; A/P writes the
                    // one letter of the format at that spot.
                    R += F.substr(PM ? I + 3 : I, 2);   // keeps the letter case of the format
                    I += 5;
                } else if (StartsWithNoCase(F, I, "A/P")) {
                    R += F[PM ? I + 2 : I];
                    I += 3;
                } else if (StartsWithNoCase(F, I, "AMPM")) {
                    R += PM ? FS.TimePMString : FS.TimeAMString;
                    I += 4;
                } else {
                    R += Starter;
                    ++I;
                }
                break;
            }
            case '/':
                // A zero separator writes nothing.
                if (FS.DateSeparator) R += FS.DateSeparator;
                ++I;
                break;
            case ':':
                if (FS.TimeSeparator) R += FS.TimeSeparator;
                ++I;
                break;
            case '\'':
            case '"': {
                std::size_t End = F.find(Starter, I + 1);
                if (End == std::string::npos) End = N;
                R += F.substr(I + 1, End - I - 1);
                I = End + 1;
                break;
            }
            default:
                R += Starter;
                ++I;
        }
    }
}

} // namespace

// An undecodable date leaves year, month and day at 0, and DayOfWeek is set to 1 so the day-name
// lookups stay in range. An empty format is treated as "C".
std::string FormatDateTime(const std::string& Fmt, TDateTime DateTime, const TFormatSettings& Settings) {
    TDateParts P{};
    TTimeStamp TS = DateTimeToTimeStamp(DateTime);
    DecodeDays(TS.Date, P.Year, P.Month, P.Day);
    P.DayOfWeek = TS.Date > 0 ? TS.Date % 7 + 1 : 1;
    DecodeTime(DateTime, P.Hour, P.Min, P.Sec, P.MSec);
    std::string R;
    AppendFormatted(R, Fmt.empty() ? std::string("C") : Fmt, P, Settings, 0);
    return R;
}

std::string FormatDateTime(const std::string& Fmt, TDateTime DateTime) {
    return FormatDateTime(Fmt, DateTime, FormatSettings);
}

std::string DateTimeToStr(TDateTime DateTime) { return FormatDateTime("C", DateTime); }
std::string DateToStr(TDateTime Date) { return FormatDateTime(FormatSettings.ShortDateFormat, Date); }
std::string TimeToStr(TDateTime Time) { return FormatDateTime(FormatSettings.LongTimeFormat, Time); }

// ---------------------------------------------------------------------------
// Text to date and time

namespace {

struct TScanner {
    // Holds a reference, so the scanner must not outlive the string it scans.
    const std::string& S;
    std::size_t Pos = 0;

    void SkipBlanks() { while (Pos < S.size() && S[Pos] == ' ') ++Pos; }
    bool AtEnd() { SkipBlanks(); return Pos >= S.size(); }
    bool Char(char C) {
        SkipBlanks();
        // A zero separator never matches.
        if (C && Pos < S.size() && S[Pos] == C) { ++Pos; return true; }
        return false;
    }
    bool Number(Word& Out, int& Digits) {
        SkipBlanks();
        Integer V = 0;
        Digits = 0;
        // At most five digits are read; a sixth makes the number fail instead of starting another
        // one. A value above 0xFFFF, such as 70000, is rejected.
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Digits < 5) {
            V = V * 10 + (S[Pos++] - '0');
            ++Digits;
        }
        if (Digits == 0 || (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9')) return false;
        if (V > 0xFFFF) return false;   // would wrap into another, valid number
        Out = static_cast<Word>(V);
        return true;
    }
    bool Word_(const std::string& W) {
        SkipBlanks();
        // An empty word never matches, so empty AM/PM settings fall through to the literal
        // "AM"/"PM".
        if (W.empty() || !StartsWithNoCase(S, Pos, W.c_str())) return false;
        Pos += W.size();
        return true;
    }
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The first y, m or d (either case) in the short date format decides the field order; an e counts
// as a year.
TDateOrder DateOrder(const std::string& Fmt) {
    for (char C : Fmt) {
        switch (C | 0x20) {
            case 'e':
            case 'y': return doYMD;
            case 'm': return doMDY;
            case 'd': return doDMY;
            default: break;
        }
    }
    return doMDY;
}

bool ScanDate(TScanner& Sc, TDateTime& Out, const TFormatSettings& FS) {
    Word N1, N2, N3 = 0;
    int L1, L2, L3 = 0;
    // At least day and month must be present, joined by the date separator.
    if (!Sc.Number(N1, L1) || !Sc.Char(FS.DateSeparator) || !Sc.Number(N2, L2)) return false;
    Word Y, M, D;
    int YearDigits;
    TDateOrder Order = DateOrder(FS.ShortDateFormat);
    Word Today, Dummy1, Dummy2;
    DecodeDate(Date(), Today, Dummy1, Dummy2);
    if (Sc.Char(FS.DateSeparator)) {
        if (!Sc.Number(N3, L3)) return false;
        switch (Order) {
            case doMDY: Y = N3; YearDigits = L3; M = N1; D = N2; break;
            case doDMY: Y = N3; YearDigits = L3; M = N2; D = N1; break;
            default: Y = N1; YearDigits = L1; M = N2; D = N3; break;
        }
        // The digit count decides, not the value: "0024" is kept as year 24. With Today 2024 and a
        // window of 50, Base is 1974, so 05 becomes 2005 and 80 becomes 1980. Without a window the
        // current century is used, so 24 gives 2024.
        if (YearDigits <= 2) {
            Integer Window = FS.TwoDigitYearCenturyWindow;
            if (Window > 0) {
                Integer Base = Today - Window;
                Integer Full = Y + Base / 100 * 100;
                if (Full < Base) Full += 100;
                Y = static_cast<Word>(Full);
            } else {
                Y = static_cast<Word>(Y + Today / 100 * 100);
            }
        }
    } else {
        // With only two numbers, the year is the current one.
        Y = Today;
        if (Order == doDMY) { D = N1; M = N2; }
        else { M = N1; D = N2; }
    }
    return TryEncodeDate(Y, M, D, Out);
}

bool ScanTime(TScanner& Sc, TDateTime& Out, const TFormatSettings& FS) {
    int AmPm = 0;   // 1 AM, 2 PM
    // AM/PM is accepted before or after the numbers; the settings strings are tried before the
    // literal words.
    auto ScanAmPm = [&]() {
        if (Sc.Word_(FS.TimeAMString) || Sc.Word_("AM")) AmPm = 1;
        else if (Sc.Word_(FS.TimePMString) || Sc.Word_("PM")) AmPm = 2;
    };
    ScanAmPm();
    Word H, M = 0, S = 0, MS = 0;
    int L;
    if (!Sc.Number(H, L)) return false;
    if (Sc.Char(FS.TimeSeparator)) {
        if (!Sc.Number(M, L)) return false;
        if (Sc.Char(FS.TimeSeparator)) {
            if (!Sc.Number(S, L)) return false;
            if (Sc.Char(FS.DecimalSeparator)) {
                if (!Sc.Number(MS, L)) return false;
            }
        }
    }
    if (AmPm == 0) ScanAmPm();
    if (AmPm) {
        // In 12-hour form only hours 1 to 12 are valid. 12 AM becomes 0, 1 PM becomes 13, and 12
        // PM stays 12.
        if (H == 0 || H > 12) return false;
        if (AmPm == 1 && H == 12) H = 0;
        else if (AmPm == 2 && H < 12) H = static_cast<Word>(H + 12);
    }
    return TryEncodeTime(H, M, S, MS, Out);
}

} // namespace

bool TryStrToDate(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
    TScanner Sc{S};
    TDateTime D;
    // The whole string must be used apart from trailing blanks; on failure Value is left
    // unchanged.
    if (!ScanDate(Sc, D, Settings) || !Sc.AtEnd()) return false;
    Value = D;
    return true;
}

bool TryStrToTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
    TScanner Sc{S};
    TDateTime T;
    if (!ScanTime(Sc, T, Settings) || !Sc.AtEnd()) return false;
    Value = T;
    return true;
}

bool TryStrToDateTime(const std::string& S, TDateTime& Value, const TFormatSettings& Settings) {
    TScanner Sc{S};
    TDateTime D, T = 0;
    if (!ScanDate(Sc, D, Settings)) return false;
    // A date alone is accepted; any text after it must be a complete time.
    if (!Sc.AtEnd() && (!ScanTime(Sc, T, Settings) || !Sc.AtEnd())) return false;
    // The time is combined with the same sign rule as TimeStampToDateTime, so it is subtracted
    // from dates before the epoch.
    Value = D >= 0 ? D + T : D - T;
    return true;
}

TDateTime StrToDate(const std::string& S) {
    TDateTime V;
    // Calls the Try form without passing settings, and turns its false result into EConvertError.
    if (!TryStrToDate(S, V)) throw EConvertError(Format("'%s' is not a valid date", {S}));
    return V;
}

TDateTime StrToTime(const std::string& S) {
    TDateTime V;
    if (!TryStrToTime(S, V)) throw EConvertError(Format("'%s' is not a valid time", {S}));
    return V;
}

TDateTime StrToDateTime(const std::string& S) {
    TDateTime V;
    if (!TryStrToDateTime(S, V)) throw EConvertError(Format("'%s' is not a valid date and time", {S}));
    return V;
}

} // namespace rtl
