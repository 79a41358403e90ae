// rtl/locale.h — format settings from the user's regional settings.
#pragma once
#include "rtl/sysutils.h"

namespace rtl {

// The user's regional settings in the class library's terms: the Windows build reads
// them from the system (number, currency, date and time formats, names of months and
// days); the native build has none and returns the defaults. The program calls it
// once at start (FormatSettings = GetLocaleFormatSettings()); tests keep the defaults.
TFormatSettings GetLocaleFormatSettings();

// A Windows date or time picture ("M/d/yyyy", "h:mm:ss tt") in the class library's
// letters ("m/d/yyyy", "h:nn:ss AMPM"): minutes become n, tt becomes AMPM, H becomes h.
std::string TranslateLocaleFormat(const std::string& WindowsFormat, bool IsTime);

} // namespace rtl
