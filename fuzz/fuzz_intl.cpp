// fuzz/fuzz_intl.cpp — the date and time conversions under any picture and text.
//
// Input: one byte of picture length, the picture, then the text; the numbers the text
// does not give are taken from the input's first bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "widgets/intl.h"

using namespace widgets;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1) return 0;
    static const TOvcIntlSup Intl{TIntlSource{}};
    std::size_t Len = Data[0];
    ++Data;
    --Size;
    if (Len > Size) Len = Size;
    const std::string Picture(reinterpret_cast<const char*>(Data), Len);
    const std::string Text(reinterpret_cast<const char*>(Data) + Len, Size - Len);
    int32_t Numbers[4] = {};
    std::memcpy(Numbers, Data, std::min<std::size_t>(Size, sizeof Numbers));

    Integer Y, M, D, H, Mi, S;
    Intl.DateTextToDMY(Picture, Text, Numbers[0], Y, M, D);
    const Integer Day = Intl.DateTextToDayNumber(Picture, Text, Numbers[0]);
    if (Day != BadDate && !ValidDayNumber(Day)) __builtin_trap();
    // A day, month and year that make no date, and seconds past the day, write the blank
    // date and time.
    const std::string DateText =
        Intl.DMYtoDateText(Picture, Numbers[0], Numbers[1], Numbers[2], Numbers[3] & 1, Numbers[3]);
    if (!ValidDate(Numbers[0], Numbers[1], Numbers[2], Numbers[3]) &&
        DateText != Intl.DayNumberToDateText(Picture, BadDate, false))
        __builtin_trap();
    Intl.DayNumberToDateText(Picture, Numbers[1], Numbers[2] & 1);
    Intl.DayNumberToDateText(Picture, Day, true);
    Intl.TimeTextToHMS(Picture, Text, H, Mi, S);
    const Cardinal Secs = Intl.TimeTextToSeconds(Picture, Text);
    if (Secs != BadTime && Secs >= SecondsInDay) __builtin_trap();
    const std::string TimeText = Intl.SecondsToTimeText(Picture, static_cast<Cardinal>(Numbers[2]), Numbers[3] & 2);
    if (static_cast<Cardinal>(Numbers[2]) >= SecondsInDay && TimeText != Intl.SecondsToTimeText(Picture, BadTime, false))
        __builtin_trap();
    Intl.MonthNameToMonth(Text, Numbers[1] & 0xFF);
    return 0;
}
