// Tests of the regional settings and their date and time pictures.
#include <gtest/gtest.h>

#include "rtl/locale.h"

using namespace rtl;

// Each case turns a Windows picture into the class library's letters. "MM" becomes the month "mm",
// and "mm" becomes the minutes "nn" only when time is true. "tt" becomes "AMPM", the era "gg " is
// dropped, and quoted text passes through as it is.
TEST(Locale, WindowsPicturesInTheClassLibrarysLetters) {
    struct Case { const char* windows; bool time; const char* expect; };
    static const Case kCases[] = {
        {"M/d/yyyy", false, "m/d/yyyy"},
        {"dd.MM.yyyy", false, "dd.mm.yyyy"},
        {"dddd, MMMM dd, yyyy", false, "dddd, mmmm dd, yyyy"},
        {"yyyy'年'M'月'd'日'", false, "yyyy'年'm'月'd'日'"},
        {"gg yyyy/MM/dd", false, "yyyy/mm/dd"},
        {"h:mm:ss tt", true, "h:nn:ss AMPM"},
        {"HH:mm:ss", true, "hh:nn:ss"},
    };
    for (const auto& c : kCases) EXPECT_EQ(TranslateLocaleFormat(c.windows, c.time), c.expect) << c.windows;
}

TEST(Locale, SettingsAreUsable) {
    TFormatSettings FS = GetLocaleFormatSettings();
    EXPECT_FALSE(FS.ShortDateFormat.empty());
    EXPECT_FALSE(FS.LongTimeFormat.empty());
    EXPECT_NE(FS.DecimalSeparator, '\0');
    EXPECT_FALSE(FS.LongMonthNames[0].empty());
    // Whatever the locale, its own text reads back.
    const TDateTime DT = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    std::string Text = FormatDateTime(FS.ShortDateFormat + " " + FS.LongTimeFormat, DT, FS);
    TDateTime Back;
    ASSERT_TRUE(TryStrToDateTime(Text, Back, FS)) << Text;
    EXPECT_EQ(Back, DT);
}
