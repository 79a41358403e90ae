// Entry-field values: texts by data type and radix, ranges and starting values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rtl/sysutils.h"
#include "widgets/efvalue.h"
#include "widgets/messages.h"

using namespace widgets;

namespace {

// The English defaults, whatever the machine's regional settings.
const TOvcIntlSup& English() {
    static TOvcIntlSup I{TIntlSource{}};
    return I;
}

TEfFormat Fmt(Byte DataType, const std::string& Mask = "X", rtl::Word MaxLength = 15) {
    TEfFormat F;
    F.DataType = DataType;
    F.Mask = Mask;
    F.MaxLength = MaxLength;
    F.Hex = Mask.find('K') != std::string::npos;
    F.Octal = Mask.find('O') != std::string::npos;
    F.Binary = Mask.find('b') != std::string::npos;
    F.Intl = &English();
    return F;
}

// Converts Text and shows the value again; "!" when the text does not convert.
std::string RoundTrip(const TEfFormat& F, const std::string& Text) {
    TEfValue V;
    if (!TextToValue(F, Text, V)) return "!";
    return ValueToText(F, V);
}

} // namespace

TEST(EfValue, IntegersByTypeAndRadix) {
    struct Case { Byte Type; const char* Mask; const char* Text; const char* Shown; };
    static const Case kCases[] = {
        {dtLongInt, "iiiiiiiiiii", "2147483647", "2147483647"},
        {dtLongInt, "iiiiiiiiiii", "-2147483648", "-2147483648"},
        {dtLongInt, "iiiiiiiiiii", "99999999999", "!"},
        {dtWord, "99999", "65535", "65535"},
        {dtWord, "99999", "65536", "!"},
        {dtWord, "99999", "-1", "!"},
        {dtSmallInt, "iiiiii", "-32768", "-32768"},
        {dtSmallInt, "iiiiii", "32768", "!"},
        {dtByte, "999", "256", "!"},
        {dtShortInt, "iiii", "-128", "-128"},
        {dtShortInt, "iiii", "128", "!"},
        {dtLongInt, "iiii", "", "0"},
        {dtLongInt, "KKKKKKKK", "FF", "000000FF"},
        {dtByte, "bbbbbbbb", "255", "!"},          // binary text only
        {dtByte, "bbbbbbbb", "11111111", "11111111"},
        {dtByte, "OOOO", "377", "0377"},
        {dtByte, "OOOO", "400", "!"},
        // A signed value shown in a radix reads back as itself.
        {dtSmallInt, "KKKK", "FFFF", "FFFF"},
        {dtShortInt, "bbbbbbbb", "10000000", "10000000"},
        {dtSmallInt, "OOOOOOOO", "00177777", "00177777"},
        {dtSmallInt, "KKKKK", "1FFFF", "!"},
        {dtWord, "KKKK", "FFFF", "FFFF"},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Text);
        EXPECT_EQ(RoundTrip(Fmt(C.Type, C.Mask), C.Text), C.Shown);
    }
    TEfValue V;
    ASSERT_TRUE(TextToValue(Fmt(dtSmallInt, "KKKK"), "FFFF", V));
    EXPECT_EQ(ValueAsInteger(dtSmallInt, V), -1);
    SetValueInteger(dtLongInt, V, 255);
    EXPECT_EQ(ValueToText(Fmt(dtLongInt, "KKKKKKKK"), V), "000000FF");
}

TEST(EfValue, CharsFloatsDatesTimes) {
    struct Case { Byte Type; const char* Mask; const char* Text; const char* Shown; };
    static const Case kCases[] = {
        {dtChar, "X", "#65", "A"},
        {dtChar, "X", "#ab", "#32"},       // not a number: a blank, still a success
        {dtChar, "X", "", "#32"},
        {dtChar, "X", "q", "q"},
        {dtDouble, "##########", "2E308", "!"},
        {dtExtended, "##########", "2E308", "2E+308"},
        {dtSingle, "##########", "3.4E38", "3.4E+38"},
        {dtSingle, "##########", "3.5E38", "!"},
        {dtComp, "##########", "-9.2E18", "-9.2E+18"},
        {dtReal, "######.##", "12.5", "12.5"},
        {dtReal, "######.##", "12.345", "12.35"},
        {dtReal, "######.##", "", "0"},
        {dtReal, "######.##", "1x", "!"},
        {dtExtended, "EEEEEEEEEE", "1234", "1.234E+3"},
        {dtDate, "X", "03/05/2024", "03/05/2024"},
        {dtDate, "X", "3/5/2024", "!"},
        {dtDate, "X", "02/30/2024", "!"},
        {dtTime, "X", " 9:05 PM", " 9:05 PM"},   // the regional picture "Hh:mm tt"
        {dtTime, "X", "13:00 PM", "!"},
        {dtTime, "X", "9:05 PM", "!"},
        {dtString, "X", "anything", ""},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(std::string(C.Mask) + " " + C.Text);
        EXPECT_EQ(RoundTrip(Fmt(C.Type, C.Mask), C.Text), C.Shown);
    }
}

// The range of every floating type: a number past it is a range error, not a value.
// A Real field used to take "1e309" and hold it as an infinity.
TEST(EfValue, FloatingTypesRefuseNumbersOutsideTheirRange) {
    enum Outcome { Ok, OutOfRange, NotANumber };
    struct Case { Byte Type; const char* Text; Outcome Expect; };
    static const Case kCases[] = {
        {dtReal, "1.7E38", Ok},
        {dtReal, "-1.7E38", Ok},
        {dtReal, "1.8E38", OutOfRange},
        {dtReal, "1e309", OutOfRange},
        {dtReal, "-1e309", OutOfRange},
        {dtReal, "1e-400", Ok},                 // too small for a double: zero
        {dtSingle, "3.4E38", Ok},
        {dtSingle, "3.5E38", OutOfRange},
        {dtSingle, "-1e39", OutOfRange},
        {dtDouble, "1.7E308", Ok},
        {dtDouble, "1e309", OutOfRange},
        {dtDouble, "-1e309", OutOfRange},
        {dtComp, "9.2E18", Ok},
        {dtComp, "9.3E18", OutOfRange},
        {dtExtended, "1e309", Ok},
        {dtExtended, "1.1E4932", Ok},
        {dtExtended, "1.15E4932", OutOfRange},
        {dtExtended, "1e5000", OutOfRange},     // past what a long double holds
        {dtExtended, "-1e99999", OutOfRange},
        {dtReal, "inf", NotANumber},
        {dtDouble, "nan", NotANumber},
        {dtSingle, "1e", NotANumber},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(testing::Message() << int(C.Type) << " " << C.Text);
        TEfValue V;
        bool OutOfRangeSeen = true;
        bool Converted = TextToValue(Fmt(C.Type, "##########"), C.Text, V, &OutOfRangeSeen);
        EXPECT_EQ(Converted, C.Expect == Ok);
        EXPECT_EQ(OutOfRangeSeen, C.Expect == OutOfRange);
        if (Converted) {
            EXPECT_TRUE(std::isfinite(ValueAsFloat(C.Type, V)));
        }
    }
}

// Every integer width at and past its ends, through every way a value is set: a value
// the type cannot hold raises the type's range error. A Byte used to keep 300 as 44, a
// Word and a SmallInt 70,000 as 4,464, and a floating value was cut to 64 bits.
TEST(EfValue, IntegerWidthsRefuseValuesOutsideThem) {
    struct Case { Byte Type; rtl::Int64 Lo, Hi; const char* Mask; };
    static const Case kCases[] = {
        {dtLongInt, -2147483648LL, 2147483647LL, "iiiiiiiiiii"},
        {dtWord, 0, 65535, "99999"},
        {dtSmallInt, -32768, 32767, "iiiiii"},
        {dtByte, 0, 255, "999"},
        {dtShortInt, -128, 127, "iiii"},
    };
    const long double Inf = std::numeric_limits<long double>::infinity();
    const long double NaN = std::numeric_limits<long double>::quiet_NaN();
    for (const auto& C : kCases) {
        for (Byte Type : {C.Type, static_cast<Byte>(C.Type | 0x80)}) {   // a numeric field's type too
            SCOPED_TRACE(testing::Message() << "type $" << std::hex << int(Type) << std::dec);
            const std::string RangeError = EInvalidRangeValue(Type).Message();
            auto Refused = [&](auto Set, const std::string& What) {
                SCOPED_TRACE(What);
                try {
                    Set();
                    ADD_FAILURE() << "taken";
                } catch (const EInvalidRangeValue& E) {
                    EXPECT_EQ(E.Message(), RangeError);
                }
            };
            const TEfFormat F = Fmt(Type, C.Mask);
            TEfValue V;
            for (rtl::Int64 X : {C.Lo, C.Hi}) {
                SetValueInteger(Type, V, X);
                EXPECT_EQ(ValueAsInteger(Type, V), X);
                // The fraction is dropped before the check.
                SetValueFloat(Type, V, static_cast<long double>(X) + (X < 0 ? -0.75L : 0.75L));
                EXPECT_EQ(ValueAsInteger(Type, V), X);
                bool OutOfRange = true;
                EXPECT_TRUE(TextToValue(F, rtl::IntToStr(X), V, &OutOfRange));
                EXPECT_FALSE(OutOfRange);
                EXPECT_EQ(ValueAsInteger(Type, V), X);
            }
            for (rtl::Int64 X : {C.Lo - 1, C.Hi + 1, C.Hi + 65536, rtl::Int64(70000), rtl::Int64(300),
                                 rtl::Int64(-70000), INT64_MIN, INT64_MAX}) {
                if (X >= C.Lo && X <= C.Hi) continue;
                const std::string Text = rtl::IntToStr(X);
                Refused([&] { SetValueInteger(Type, V, X); }, "SetValueInteger " + Text);
                Refused([&] { SetValueFloat(Type, V, static_cast<long double>(X)); }, "SetValueFloat " + Text);
                bool OutOfRange = false;
                EXPECT_FALSE(TextToValue(F, Text, V, &OutOfRange)) << Text;
                EXPECT_TRUE(OutOfRange) << Text;
            }
            for (long double X : {Inf, -Inf, NaN, 1e30L, -1e30L, 9.3e18L})
                Refused([&] { SetValueFloat(Type, V, X); }, "SetValueFloat " + std::to_string(double(X)));
            // Text that is no number is not a range error.
            bool OutOfRange = true;
            EXPECT_FALSE(TextToValue(F, "12x", V, &OutOfRange));
            EXPECT_FALSE(OutOfRange);
        }
    }
    // A radix text wider than its type is out of its range too.
    bool OutOfRange = false;
    TEfValue V;
    EXPECT_FALSE(TextToValue(Fmt(dtSmallInt, "KKKKK"), "1FFFF", V, &OutOfRange));
    EXPECT_TRUE(OutOfRange);
    EXPECT_FALSE(TextToValue(Fmt(dtLongInt, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), "1" + std::string(32, '0'), V, &OutOfRange));
    EXPECT_TRUE(OutOfRange);
    EXPECT_FALSE(TextToValue(Fmt(dtLongInt, "KKKKKKKKK"), "123456789", V, &OutOfRange));
    EXPECT_TRUE(OutOfRange);
    EXPECT_FALSE(TextToValue(Fmt(dtLongInt, "KKKKKKKKK"), "12345678G", V, &OutOfRange));
    EXPECT_FALSE(OutOfRange);
}

// Char, Boolean, YesNo, Date and Time hold whole numbers too: a number they cannot hold
// is refused as the numeric types refuse one. NaN used to become 0 through a cast of it,
// and 4294967296 as a date wrapped to day 0, 1 January 1600.
TEST(EfValue, NonNumericTypesRefuseNumbersTheyCannotHold) {
    const long double NaN = std::numeric_limits<long double>::quiet_NaN();
    const long double Inf = std::numeric_limits<long double>::infinity();
    struct Case { Byte Type; long double X; bool Taken; rtl::Int64 Read; };
    static const Case kCases[] = {
        {dtChar, 65, true, 65},
        {dtChar, 255.5L, true, 255},
        {dtChar, 256, false, 0},
        {dtChar, -1, false, 0},
        {dtChar, NaN, false, 0},
        {dtBoolean, 1, true, 1},
        {dtBoolean, 2, false, 0},
        {dtBoolean, NaN, false, 0},
        {dtYesNo, 0, true, 0},
        {dtYesNo, -1, false, 0},
        {dtDate, 876581, true, 876581},
        {dtDate, -1, true, -1},                 // no date
        {dtDate, 4294967296.0L, false, 0},      // used to be 1 January 1600
        {dtDate, -2147483649.0L, false, 0},
        {dtDate, NaN, false, 0},
        {dtDate, Inf, false, 0},
        {dtTime, 86399, true, 86399},
        {dtTime, 4294967295.0L, true, 4294967295LL},   // no time
        {dtTime, 4294967296.0L, false, 0},
        {dtTime, -1, false, 0},
        {dtTime, -Inf, false, 0},
        {dtTime, NaN, false, 0},
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << int(C.Type) << " value " << double(C.X));
        TEfValue V;
        SetValueInteger(C.Type, V, 1);
        if (C.Taken) {
            SetValueFloat(C.Type, V, C.X);
            EXPECT_EQ(ValueAsInteger(C.Type, V), C.Read);
            continue;
        }
        try {
            SetValueFloat(C.Type, V, C.X);
            ADD_FAILURE() << "taken as " << ValueAsInteger(C.Type, V);
        } catch (const EInvalidRangeValue& E) {
            EXPECT_EQ(E.Message(), EInvalidRangeValue(C.Type).Message());
        }
        EXPECT_EQ(ValueAsInteger(C.Type, V), 1);   // the value is left as it was
        if (!std::isnan(C.X) && !std::isinf(C.X)) {
            EXPECT_THROW(SetValueInteger(C.Type, V, static_cast<rtl::Int64>(C.X)), EInvalidRangeValue);
        }
    }
}

// A field hands Double, Single and Comp over in their own widths; ranges and texts hold
// them as extended.
TEST(EfValue, ValuesInTheTypesOwnWidth) {
    struct Case { Byte Type; long double X; long double Back; };
    static const Case kCases[] = {
        {dtDouble, 12.5L, 12.5L},
        {dtSingle, -0.25L, -0.25L},
        {dtComp, 12.5L, 12.0L},          // rounded half to even
        {dtComp, -9.2E18L, -9.2E18L},
        {dtReal, 1e38L, static_cast<double>(1e38L)},
        {dtExtended, 1e309L, 1e309L},
        {0x8B, 3.0L, 3.0L},              // a numeric field's Double
    };
    for (const auto& C : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << int(C.Type) << " value " << double(C.X));
        TEfValue V, Data;
        SetValueFloat(C.Type, V, C.X);
        ValueToData(C.Type, V, Data.Bytes);
        const Byte Code = DataTypeCode(C.Type);
        if (Code == dtDouble) {
            double D;
            std::memcpy(&D, Data.Bytes, 8);
            EXPECT_EQ(D, static_cast<double>(C.Back));
        } else if (Code == dtSingle) {
            float F;
            std::memcpy(&F, Data.Bytes, 4);
            EXPECT_EQ(F, static_cast<float>(C.Back));
        } else if (Code == dtComp) {
            rtl::Int64 I;
            std::memcpy(&I, Data.Bytes, 8);
            EXPECT_EQ(I, static_cast<rtl::Int64>(C.Back));
        }
        EXPECT_TRUE(ValueAsFloat(C.Type, ValueFromData(C.Type, Data.Bytes)) == C.Back);
    }
}

TEST(EfValue, DecimalCommaLocaleReadsWhatItShows) {
    TOvcIntlSup Intl(TIntlSource{});
    Intl.DecimalChar = ',';
    Intl.CommaChar = '.';
    TEfFormat F = Fmt(dtExtended, "######.##");
    F.Intl = &Intl;
    EXPECT_EQ(RoundTrip(F, "12,5"), "12,5");
    EXPECT_EQ(RoundTrip(F, "-0,25"), "-0,25");
}

TEST(EfValue, DataSizesRangesAndStartingValues) {
    EXPECT_EQ(EfDataSize(Fmt(dtString, "X", 15), false), 16);
    TEfFormat Pic = Fmt(PictureStringType, "(999) 999-9999", 14);
    EXPECT_EQ(EfDataSize(Pic, true), 11);
    EXPECT_EQ(EfDataSize(Fmt(0x84), false), 4);   // a numeric field's LongInt
    EXPECT_EQ(EfDataSize(Fmt(dtExtended), false), 10);

    TEfValue Lo, Hi;
    DefaultRange(0x86, Lo, Hi);
    EXPECT_EQ(ValueAsInteger(0x86, Lo), -32768);
    EXPECT_EQ(ValueAsInteger(0x86, Hi), 32767);
    DefaultRange(dtDate, Lo, Hi);
    EXPECT_EQ(ValueAsInteger(dtDate, Hi), 876581);
    DefaultRange(dtSingle, Lo, Hi);
    EXPECT_EQ(ValueAsFloat(dtSingle, Hi), 3.4E38L);

    TEfValue L, H;
    SetValueInteger(dtWord, L, 10);
    SetValueInteger(dtWord, H, 20);
    EXPECT_EQ(ValueAsInteger(dtWord, DefaultValue(dtWord, L, H)), 10);
    SetValueInteger(dtWord, L, 0);
    EXPECT_EQ(ValueAsInteger(dtWord, DefaultValue(dtWord, L, H)), 0);
    EXPECT_EQ(ValueAsInteger(dtDate, DefaultValue(dtDate, L, H)), -1);
}
