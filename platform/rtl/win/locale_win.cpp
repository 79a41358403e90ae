// rtl/win/locale_win.cpp — format settings from the user's Windows locale.
#include <windows.h>

#include "rtl/locale.h"

namespace rtl {

namespace {

// GetLocaleInfoA's count includes the terminating null and is 0 on failure. So N > 1 means
// non-empty text, and anything else returns Default.
std::string LocaleText(LCTYPE Type, const std::string& Default) {
    char Buf[256];
    int N = GetLocaleInfoA(LOCALE_USER_DEFAULT, Type, Buf, sizeof Buf);
    return N > 1 ? std::string(Buf, static_cast<std::size_t>(N - 1)) : Default;
}

char LocaleChar(LCTYPE Type, char Default) {
    std::string S = LocaleText(Type, std::string(1, Default));
    return S.empty() ? Default : S[0];
}

// An empty or non-numeric locale answer falls back to Default.
Integer LocaleNumber(LCTYPE Type, Integer Default) { return StrToIntDef(LocaleText(Type, ""), Default); }

} // namespace

// Starts from TFormatSettings' own defaults and replaces each field the user locale answers.
// Fields the locale leaves empty keep their defaults.
TFormatSettings GetLocaleFormatSettings() {
    TFormatSettings FS;
    FS.DecimalSeparator = LocaleChar(LOCALE_SDECIMAL, FS.DecimalSeparator);
    FS.ThousandSeparator = LocaleChar(LOCALE_STHOUSAND, FS.ThousandSeparator);
    FS.ListSeparator = LocaleChar(LOCALE_SLIST, FS.ListSeparator);
    FS.CurrencyString = LocaleText(LOCALE_SCURRENCY, FS.CurrencyString);
    FS.CurrencyFormat = static_cast<Byte>(LocaleNumber(LOCALE_ICURRENCY, FS.CurrencyFormat));
    FS.NegCurrFormat = static_cast<Byte>(LocaleNumber(LOCALE_INEGCURR, FS.NegCurrFormat));
    FS.CurrencyDecimals = static_cast<Byte>(LocaleNumber(LOCALE_ICURRDIGITS, FS.CurrencyDecimals));
    FS.DateSeparator = LocaleChar(LOCALE_SDATE, FS.DateSeparator);
    FS.TimeSeparator = LocaleChar(LOCALE_STIME, FS.TimeSeparator);
    // The date patterns have their own fallbacks because they pass through TranslateLocaleFormat.
    FS.ShortDateFormat = TranslateLocaleFormat(LocaleText(LOCALE_SSHORTDATE, "M/d/yyyy"), false);
    FS.LongDateFormat = TranslateLocaleFormat(LocaleText(LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"), false);
    FS.TimeAMString = LocaleText(LOCALE_S1159, FS.TimeAMString);
    FS.TimePMString = LocaleText(LOCALE_S2359, FS.TimePMString);
    // Times as the class library builds them: hour form and AM/PM from the locale.
    std::string Hour = LocaleNumber(LOCALE_ITLZERO, 0) ? "hh" : "h";
    // ITIME is 0 for a 12-hour clock, which adds the AMPM marker, and 1 for 24-hour time.
    std::string Postfix = LocaleNumber(LOCALE_ITIME, 0) == 0 ? " AMPM" : "";
    FS.ShortTimeFormat = Hour + ":nn" + Postfix;
    FS.LongTimeFormat = Hour + ":nn:ss" + Postfix;
    // Relies on the twelve month-name constants being consecutive.
    for (int I = 0; I < 12; ++I) {
        FS.ShortMonthNames[I] = LocaleText(LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(I), FS.ShortMonthNames[I]);
        FS.LongMonthNames[I] = LocaleText(LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(I), FS.LongMonthNames[I]);
    }
    // Windows counts days from Monday (DAYNAME1), the class library from Sunday.
    for (int I = 0; I < 7; ++I) {
        // Index 0 is Sunday and maps to Win 6, which is SDAYNAME7. Index 1 is Monday and maps to
        // SDAYNAME1.
        int Win = (I + 6) % 7;
        FS.ShortDayNames[I] = LocaleText(LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(Win), FS.ShortDayNames[I]);
        FS.LongDayNames[I] = LocaleText(LOCALE_SDAYNAME1 + static_cast<LCTYPE>(Win), FS.LongDayNames[I]);
    }
    return FS;
}

} // namespace rtl
