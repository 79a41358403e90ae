// Conversions between values and text, and between types.
#include "server/convert.h"
#include "server/internal.h"
#include "server/numeric.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

using namespace srv;

namespace {

struct TextCase {
    const char* text;
    TypeSpec type;
    const char* expect;   // ValueToText of the result (Full style); "NULL" for null
    ConvError error;
};

const TextCase kTextCases[] = {
    {"2147483647", {DataType::Int}, "2147483647", ConvError::None},
    {"2147483648", {DataType::Int}, "", ConvError::Overflow},
    {"-2147483648", {DataType::Int}, "-2147483648", ConvError::None},
    {" 42 ", {DataType::SmallInt}, "42", ConvError::None},
    {"32768", {DataType::SmallInt}, "", ConvError::Overflow},
    {"255", {DataType::TinyInt}, "255", ConvError::None},
    {"-1", {DataType::TinyInt}, "", ConvError::Overflow},
    {"9223372036854775807", {DataType::BigInt}, "9223372036854775807", ConvError::None},
    {"12x", {DataType::Int}, "", ConvError::Syntax},
    {"", {DataType::Int}, "NULL", ConvError::None},
    {"1", {DataType::Bit}, "1", ConvError::None},
    {"12.345", {DataType::Money}, "12.3450", ConvError::None},
    {"-0.00005", {DataType::Money}, "-0.0001", ConvError::None},
    {"922337203685477.5807", {DataType::Money}, "922337203685477.5807", ConvError::None},
    {"922337203685477.5808", {DataType::Money}, "", ConvError::Overflow},
    {"214748.3647", {DataType::Money4}, "214748.3647", ConvError::None},
    {"214748.3648", {DataType::Money4}, "", ConvError::Overflow},
    {"1234567890.12", {DataType::Numeric, 0, 12, 2}, "1234567890.12", ConvError::None},
    {"12345678901.12", {DataType::Numeric, 0, 12, 2}, "", ConvError::Overflow},
    {"0.125", {DataType::Numeric, 0, 5, 2}, "0.13", ConvError::None},
    {"-99999999999999999999999999999999999999", {DataType::Numeric, 0, 38, 0},
     "-99999999999999999999999999999999999999", ConvError::None},
    {"1.5e3", {DataType::Decimal, 0, 10, 1}, "1500.0", ConvError::None},
    {"abc", {DataType::Numeric, 0, 10, 2}, "", ConvError::Syntax},
    {"1.5", {DataType::Float}, "1.5", ConvError::None},
    {"1e400", {DataType::Float}, "", ConvError::Overflow},
    {"0.1", {DataType::Real}, "0.1", ConvError::None},
    {"Dec 12 2026 10:30:15:123PM", {DataType::DateTime}, "Dec 12 2026 10:30:15:123PM", ConvError::None},
    {"Dec 12 2026 10:30PM", {DataType::DateTime}, "Dec 12 2026 10:30:00:000PM", ConvError::None},
    {"2026-12-12 22:30:15.123", {DataType::DateTime}, "Dec 12 2026 10:30:15:123PM", ConvError::None},
    {"20261212 22:30", {DataType::DateTime}, "Dec 12 2026 10:30:00:000PM", ConvError::None},
    {"Jan  2 2026 12:00:00:997AM", {DataType::DateTime}, "Jan  2 2026 12:00:00:997AM", ConvError::None},
    {"2026-12-31 23:59:59.999", {DataType::DateTime}, "Jan  1 2027 12:00:00:000AM", ConvError::None},
    {"Feb 30 2026", {DataType::DateTime}, "", ConvError::Syntax},
    {"1752-12-31", {DataType::DateTime}, "", ConvError::Overflow},
    {"Dec 12 2026 10:30:29PM", {DataType::DateTime4}, "Dec 12 2026 10:30PM", ConvError::None},
    {"Dec 12 2026 10:30:30PM", {DataType::DateTime4}, "Dec 12 2026 10:31PM", ConvError::None},
    {"2079-06-07", {DataType::DateTime4}, "", ConvError::Overflow},
    {"hello", {DataType::VarChar, 5}, "hello", ConvError::None},
    {"hello!", {DataType::VarChar, 5}, "", ConvError::Truncated},
    {"0x0102ff", {DataType::VarBinary}, "0102FF", ConvError::None},
    {"abc", {DataType::Binary, 2}, "0ABC", ConvError::None},
    {"zz", {DataType::Binary}, "", ConvError::Syntax},
};

} // namespace

TEST(Convert, TextToTypesAndBack) {
    for (const auto& c : kTextCases) {
        SCOPED_TRACE(c.text);
        Value v;
        ConvError e = TextToValue(c.text, c.type, v);
        EXPECT_EQ(e, c.error) << ConvErrorText(e);
        if (e != ConvError::None) continue;
        EXPECT_EQ(v.IsNull ? std::string("NULL") : ValueToText(v), c.expect);
        if (v.IsNull || IsBinaryType(v.Type)) continue;
        // what was written reads back as the same value
        Value back;
        ASSERT_EQ(TextToValue(ValueToText(v), c.type, back), ConvError::None);
        EXPECT_EQ(CompareValues(v, back), 0);
    }
}

TEST(Convert, BetweenTypes) {
    struct Case {
        Value in;
        TypeSpec to;
        const char* expect;
        ConvError error;
    };
    Value money;
    money.SetMoney(DataType::Money, 123456);   // 12.3456
    Value bigint;
    bigint.SetInt(DataType::BigInt, 3000000000LL);
    Value flt;
    flt.SetFloat(DataType::Float, 2.675);
    Value dt;
    dt.SetDateTime(MakeDateTime(2026, 12, 12, 22, 30, 15, 123));
    Value num;
    Numeric n;
    n.Unscaled = -1999;
    n.Precision = 6;
    n.Scale = 3;
    num.SetNumeric(DataType::Numeric, n);
    // scale 38 rounded to scale 0: the remainder is near 10^38, twice it past 128 bits
    Value nines, minusNines;
    nines.SetNumeric(DataType::Numeric, Numeric{Pow10(38) - 1, 38, 38});
    minusNines.SetNumeric(DataType::Numeric, Numeric{1 - Pow10(38), 38, 38});
    const Case cases[] = {
        {nines, {DataType::Numeric, 0, 1, 0}, "1", ConvError::None},
        {minusNines, {DataType::Numeric, 0, 1, 0}, "-1", ConvError::None},
        {nines, {DataType::Numeric, 0, 38, 37}, "1.0000000000000000000000000000000000000", ConvError::None},
        {money, {DataType::Int}, "12", ConvError::None},
        {money, {DataType::Numeric, 0, 10, 2}, "12.35", ConvError::None},
        {money, {DataType::VarChar}, "12.3456", ConvError::None},
        {bigint, {DataType::Int}, "", ConvError::Overflow},
        {bigint, {DataType::Money4}, "", ConvError::Overflow},
        {flt, {DataType::Money}, "2.6750", ConvError::None},
        {flt, {DataType::Numeric, 0, 5, 2}, "2.68", ConvError::None},
        {num, {DataType::Int}, "-1", ConvError::None},
        {num, {DataType::Float}, "-1.999", ConvError::None},
        {num, {DataType::Numeric, 0, 3, 2}, "-2.00", ConvError::None},
        {num, {DataType::Numeric, 0, 2, 2}, "", ConvError::Overflow},
        {dt, {DataType::DateTime4}, "Dec 12 2026 10:30PM", ConvError::None},
        {dt, {DataType::VarChar}, "Dec 12 2026 10:30:15:123PM", ConvError::None},
        {dt, {DataType::Int}, "", ConvError::Unsupported},
        {Value{}, {DataType::VarChar}, "NULL", ConvError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expect);
        Value out;
        ConvError e = ConvertValue(c.in, c.to, out);
        EXPECT_EQ(e, c.error);
        if (e == ConvError::None) {
            EXPECT_EQ(out.IsNull ? std::string("NULL") : ValueToText(out), c.expect);
        }
    }
}

TEST(Convert, TicksRoundTripEveryMillisecondStep) {
    for (int32_t t = 0; t < 300; ++t) EXPECT_EQ(MillisecondsToTicks(TicksToMilliseconds(t)), t);
}

TEST(Convert, NumbersAndDatesToTextInEveryStyle) {
    // Whole parts of none, fractions shorter than the scale, values past 64 bits.
    const Int128 Big = static_cast<Int128>(1) << 70;   // 1180591620717411303424
    const struct {
        Int128 Unscaled;
        uint8_t Scale;
        const char* Text;
    } Numbers[] = {
        {0, 0, "0"},           {0, 2, "0.00"},        {5, 2, "0.05"},
        {-5, 2, "-0.05"},      {123456, 2, "1234.56"}, {-123456, 0, "-123456"},
        {Big, 0, "1180591620717411303424"},           {-Big, 4, "-118059162071741130.3424"},
        {Big, 30, "0.000000001180591620717411303424"},
    };
    for (const auto& N : Numbers) {
        Numeric V;
        V.Unscaled = N.Unscaled;
        V.Precision = 38;
        V.Scale = N.Scale;
        EXPECT_EQ(NumericToText(V), N.Text);
    }
    const DateTime Evening = MakeDateTime(2026, 12, 12, 22, 30, 5, 7);
    const DateTime Morning = MakeDateTime(987, 1, 2, 0, 4, 0, 0);
    EXPECT_EQ(DateTimeToText(Evening, DateStyle::Full), "Dec 12 2026 10:30:05:007PM");
    EXPECT_EQ(DateTimeToText(Evening, DateStyle::Iso), "2026-12-12 22:30:05.007");
    EXPECT_EQ(DateTimeToText(Morning, DateStyle::Iso), "0987-01-02 00:04:00.000");
    EXPECT_EQ(DateTimeToText(Morning, DateStyle::Full), "Jan  2 0987 12:04:00:000AM");
    SmallDateTime Small;
    ASSERT_EQ(DateTimeToSmall(Evening, Small), ConvError::None);
    EXPECT_EQ(SmallDateTimeToText(Small, DateStyle::Iso), "2026-12-12 22:30:00.000");
    EXPECT_EQ(SmallDateTimeToText(Small, DateStyle::Full), "Dec 12 2026 10:30PM");
    EXPECT_EQ(DateTimeToText(Evening, DateStyle::Default), "Dec 12 2026 10:30PM");
    EXPECT_EQ(DateTimeToText(MakeDateTime(9999, 12, 31, 12, 59, 59, 997), DateStyle::Full),
              "Dec 31 9999 12:59:59:997PM");
    // A value's text, written in place after what the string holds.
    Value V;
    std::string Out = "|";
    V.SetMoney(DataType::Money, -1234567);
    ValueToText(V, Out, DateStyle::Full);
    V.SetSmallDateTime(Small);
    ValueToText(V, Out += '|', DateStyle::Iso);
    V.SetDateTime(Morning);
    ValueToText(V, Out += '|', DateStyle::Default);
    EXPECT_EQ(Out, "|-123.4567|2026-12-12 22:30:00.000|Jan  2 0987 12:04AM");
}

// The text every parser takes and refuses, pinned case by case: the parsers of
// a copy In are tuned for speed, and none of this may move with them. White
// space is the six ASCII spaces only; letters and digits are ASCII only.
TEST(Convert, ParsersAcceptAndRefuseExactly) {
    const TypeSpec Dt{DataType::DateTime};
    const TypeSpec Num{DataType::Numeric, 0, 12, 2};
    const TypeSpec Money{DataType::Money};
    const TypeSpec Int{DataType::Int};
    const TextCase Cases[] = {
        // dates with a month name
        {"dec 12 2026", Dt, "Dec 12 2026 12:00:00:000AM", ConvError::None},
        {"DECEMBER 12, 2026 1:02:03.5 pm", Dt, "Dec 12 2026  1:02:03:500PM", ConvError::None},
        {"Decem 12 2026", Dt, "Dec 12 2026 12:00:00:000AM", ConvError::None},
        {"De 12 2026", Dt, "", ConvError::Syntax},
        {"Decx 12 2026", Dt, "", ConvError::Syntax},
        {"Dec 12 26", Dt, "Dec 12 2026 12:00:00:000AM", ConvError::None},
        {"Dec 12 50", Dt, "Dec 12 1950 12:00:00:000AM", ConvError::None},
        {"Dec12 2026", Dt, "Dec 12 2026 12:00:00:000AM", ConvError::None},
        {"Dec 12 2026 x", Dt, "", ConvError::Syntax},
        {"\t\v Dec 12 2026 \f\r\n", Dt, "Dec 12 2026 12:00:00:000AM", ConvError::None},
        {"\xC4" "ec 12 2026", Dt, "", ConvError::Syntax},
        {"Dec 12 2026\xA0", Dt, "", ConvError::Syntax},
        // dates of digits
        {"12/31/2026", Dt, "Dec 31 2026 12:00:00:000AM", ConvError::None},
        {"12-31-26", Dt, "Dec 31 2026 12:00:00:000AM", ConvError::None},
        {"2026.12.31", Dt, "Dec 31 2026 12:00:00:000AM", ConvError::None},
        {"2026/12-31", Dt, "", ConvError::Syntax},
        {"261231", Dt, "Dec 31 2026 12:00:00:000AM", ConvError::None},
        {"20261231T10:00", Dt, "Dec 31 2026 10:00:00:000AM", ConvError::None},
        {"2026-12-31t10:00:00.5", Dt, "Dec 31 2026 10:00:00:500AM", ConvError::None},
        {"2028-02-29", Dt, "Feb 29 2028 12:00:00:000AM", ConvError::None},
        {"2026-02-29", Dt, "", ConvError::Syntax},
        {"9999-12-31 23:59:59.999", Dt, "", ConvError::Overflow},
        {"12345", Dt, "", ConvError::Syntax},
        // times
        {"10:30", Dt, "Jan  1 1900 10:30:00:000AM", ConvError::None},
        {"10:30 am", Dt, "Jan  1 1900 10:30:00:000AM", ConvError::None},
        {"12:00AM", Dt, "Jan  1 1900 12:00:00:000AM", ConvError::None},
        {"12:00pM", Dt, "Jan  1 1900 12:00:00:000PM", ConvError::None},
        {"13:00PM", Dt, "", ConvError::Syntax},
        {"24:00", Dt, "", ConvError::Syntax},
        {"10:60", Dt, "", ConvError::Syntax},
        {"10:30:15.1234567891", Dt, "Jan  1 1900 10:30:15:123AM", ConvError::None},
        {"10:30:15:12", Dt, "Jan  1 1900 10:30:15:013AM", ConvError::None},
        {"10:30:15:1234", Dt, "", ConvError::Syntax},
        {"10:30:15:", Dt, "", ConvError::Syntax},
        {"10:30:15.", Dt, "Jan  1 1900 10:30:15:000AM", ConvError::None},
        {"10:", Dt, "", ConvError::Syntax},
        {"10 PM", Dt, "Jan  1 1900 10:00:00:000PM", ConvError::None},
        // exact numbers
        {"12.345", Num, "12.35", ConvError::None},
        {"12.344999", Num, "12.34", ConvError::None},
        {"-12.345", Num, "-12.35", ConvError::None},
        {"+ 12.5", Num, "12.50", ConvError::None},
        {"- 12.5", Num, "-12.50", ConvError::None},
        {"$12.50", Num, "12.50", ConvError::None},
        {"-$1", Num, "-1.00", ConvError::None},
        {"$-1", Num, "", ConvError::Syntax},
        {"1,000", Num, "", ConvError::Syntax},
        {".5", Num, "0.50", ConvError::None},
        {"5.", Num, "5.00", ConvError::None},
        {".", Num, "", ConvError::Syntax},
        {"-", Num, "", ConvError::Syntax},
        {"1e2", Num, "100.00", ConvError::None},
        {"1E-2", Num, "0.01", ConvError::None},
        {"1e", Num, "", ConvError::Syntax},
        {"1e+", Num, "", ConvError::Syntax},
        {"1.5e400", Num, "", ConvError::Overflow},
        {"0000000000012.00", Num, "12.00", ConvError::None},
        {"9999999999.99", Num, "9999999999.99", ConvError::None},
        {"9999999999.995", Num, "", ConvError::Overflow},
        {"\t7\n", Num, "7.00", ConvError::None},
        {"1 2", Num, "", ConvError::Syntax},
        {"\xB2", Num, "", ConvError::Syntax},
        {"1\xA0", Num, "", ConvError::Syntax},
        {"$5", Money, "5.0000", ConvError::None},
        {"12.34565", Money, "12.3457", ConvError::None},
        // integers
        {"+5", Int, "5", ConvError::None},
        {"- 5", Int, "-5", ConvError::None},   // a blank after the sign, as every number takes it
        {"- -5", Int, "", ConvError::Syntax},
        {"0x10", Int, "", ConvError::Syntax},
        {" \v12\f", Int, "12", ConvError::None},
        {"1.0", Int, "", ConvError::Syntax},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.text);
        Value v;
        ConvError e = TextToValue(c.text, c.type, v);
        EXPECT_EQ(e, c.error) << ConvErrorText(e);
        if (e == ConvError::None) {
            EXPECT_EQ(v.IsNull ? std::string("NULL") : ValueToText(v), c.expect);
        }
    }
}

// Numbers of a few plain digits are read by a shorter way: each text reads
// as the same text does with twenty more leading zeros (which only the
// general reading takes), value or error alike, for every number type.
TEST(Convert, PlainNumbersReadAsByTheGeneralReading) {
    const char* const Texts[] = {
        "0", "-0", "1", "7x", "12.5", "-12.5", "12.", "12.34", "12.345", "12.344", "-12.345", "999999999999999999",
        "-999999999999999999", "999999999999999999.99", "1000000000000000000", "123456789012345678.5",
        "0000000000000000012", "9999999999.99", "9999999999.995", "10000000000", "-9999999999.99", "$5.25", "-$5.25",
        "+ 3", " 42 ", "214748.3647", "214748.3648", "-214748.3648", "922337203685477.5807", "922337203685477.5808",
        "255", "256", "-1", "32768", "2147483647", "2147483648", "9223372036854775807", "12.5.1", "1,5", "5e", "1 2",
        "99.999", "0.000000000000000001", "1.000000000000000000", "1.0000000000000000001", "12.3456789012345678",
    };
    const TypeSpec Specs[] = {
        {DataType::Numeric, 0, 12, 2}, {DataType::Numeric, 0, 38, 10}, {DataType::Decimal, 0, 18, 0},
        {DataType::Numeric, 0, 5, 2},  {DataType::Numeric, 0, 20, 18}, {DataType::Numeric, 0, 38, 19},
        {DataType::Money},             {DataType::Money4},              {DataType::TinyInt},
        {DataType::SmallInt},          {DataType::Int},                 {DataType::BigInt},
    };
    for (const TypeSpec& Spec : Specs) {
        for (const char* Text : Texts) {
            std::string General = Text;
            General.insert(General.find_first_of("0123456789."), std::string(20, '0'));
            SCOPED_TRACE(std::string(TypeName(Spec.Type)) + "(" + std::to_string(Spec.Precision) + "," +
                         std::to_string(Spec.Scale) + ") '" + Text + "'");
            Value Short, Long;
            const ConvError E = TextToValue(Text, Spec, Short);
            EXPECT_EQ(E, TextToValue(General, Spec, Long));
            if (E == ConvError::None) {
                EXPECT_EQ(ValueToText(Short), ValueToText(Long));
            }
        }
    }
}

// A copy In reads the plain texts of numbers and dates (digits with a minus
// and a point at most, a date in the form a copy Out writes) into their
// stored form by a shorter way: each reads as the same text between blanks
// does (which only the general reading takes), value or error alike, for
// every type a copy reads text into.
TEST(Convert, PlainTextsAreStoredAsTheGeneralReadingStoresThem) {
    const char* const Texts[] = {
        "", "-", "0", "-0", "1", "-1", "7x", "x7", "12.5", "-12.5", "12.", "-12.", ".5", "-.5", "12.34", "12.345",
        "-12.344", "1.5.", "12..5", "--5", "-+5", "+5", "$5", "5e2", "1,5", "1 2", "255", "256", "-128", "32767", "32768",
        "65535", "65536", "2147483647", "2147483648", "-2147483648", "-2147483649", "214748.3647", "214748.3648",
        "-214748.3648", "-214748.3649", "999999999999999999", "-999999999999999999", "1000000000000000000",
        "999999999999999999.99", "123456789012345678.123456789012345678", "0000000000000000012.5",
        "000000000000000000000000000001", "9999999999.99", "9999999999.995", "10000000000", "0.000000000000000001",
        "1.0000000000000000001", "922337203685477.5807", "922337203685477.5808", "9223372036854775807",
        "12\xB2", "\xB2", "5\xA0", "1.2\x80", "Jan  2 2015  2:11:59:010AM", "Dec 31 2018 12:13:20:000PM",
        "dec 31 9999 11:59:59:997pm", "Dec 31 9999 11:59:59:999PM", "Jan  1 1753 12:00:00:000AM",
        "Dec 31 1752 11:59:59:999PM", "Feb 29 2016  1:02:03:004AM", "Feb 29 2015  1:02:03:004AM",
        "Feb 29 1900  1:02:03:004AM", "Feb 29 2000  1:02:03:004AM", "Jun  6 2079 11:59:00:000PM",
        "Jun  6 2079 11:59:30:000PM", "Jan  1 1900 12:00:00:000AM", "Jan  1 1900 11:59:59:998PM", "Jan 01 2015 01:02:03:004AM",
        "Jan  0 2015 12:00:00:000AM", "Jan 32 2015 12:00:00:000AM", "Jan  1 2015  0:00:00:000AM",
        "Jan  1 2015 13:00:00:000PM", "Jan  1 2015 12:60:00:000AM", "Jan  1 2015 12:00:60:000AM", "Jux  1 2015 12:00:00:000AM",
        "Jan  1 2015 12:00:00:000XM", "Jan  1 2015 12:00:00:000AX", "Jan 1  2015 12:00:00:000AM", "Jan  1 2015 12:00:00.500AM",
        "Jan  1 2015 12:00:00:0a0AM", "J1n  1 2015 12:00:00:000AM", "Jan  x 2015 12:00:00:000AM", "Jan  1 2015 x2:00:00:000AM",
        "2015-01-02", "Jan  1 2015", "12:00",
    };
    const TypeSpec Specs[] = {
        {DataType::TinyInt},          {DataType::SmallInt},         {DataType::Int},
        {DataType::BigInt},           {DataType::Bit},              {DataType::UShort},
        {DataType::Long},             {DataType::Money},            {DataType::Money4},
        {DataType::Numeric, 0, 12, 2}, {DataType::Numeric, 0, 38, 10}, {DataType::Decimal, 0, 18, 0},
        {DataType::Numeric, 0, 5, 2}, {DataType::Numeric, 0, 20, 18}, {DataType::Numeric, 0, 38, 19},
        {DataType::Numeric, 0, 38, 38}, {DataType::Numeric, 0, 0, 0}, {DataType::Numeric, 0, 5, 7},
        {DataType::Float},            {DataType::Real},             {DataType::DateTime},
        {DataType::DateTime4},        {DataType::Date},             {DataType::Time},
    };
    for (const TypeSpec& Spec : Specs) {
        for (const char* Text : Texts) {
            const std::string General = std::string(" ") + Text + " ";
            SCOPED_TRACE(std::string(TypeName(Spec.Type)) + "(" + std::to_string(Spec.Precision) + "," +
                         std::to_string(Spec.Scale) + ") '" + Text + "'");
            StoredValue Short, Long;
            const ConvError E = TextToStored(Text, Spec, Short);
            ASSERT_EQ(E, TextToStored(General, Spec, Long));
            if (E != ConvError::None) continue;
            EXPECT_EQ(Short.IsNull, Long.IsNull);
            EXPECT_EQ(Short.Int, Long.Int);
            EXPECT_EQ(Short.Float, Long.Float);
            EXPECT_EQ(Short.Dt.Days, Long.Dt.Days);
            EXPECT_EQ(Short.Dt.Ticks, Long.Dt.Ticks);
            EXPECT_TRUE(Short.Num.Unscaled == Long.Num.Unscaled);
            EXPECT_EQ(Short.Num.Precision, Long.Num.Precision);
            EXPECT_EQ(Short.Num.Scale, Long.Num.Scale);
            // and as TextToValue reads the text, for the types it stores as they are
            if (IsNumericType(Spec.Type) && Short.IsNull == false) {
                Value V;
                ASSERT_EQ(TextToValue(Text, Spec, V), ConvError::None);
                EXPECT_TRUE(V.Num.Unscaled == Short.Num.Unscaled);
            }
        }
    }
}

// A date in the Out form (one blank between the date and the time) reads as
// the general reading reads the same date with the usual two blanks.
static ::testing::AssertionResult ReadsAsTheGeneralReading(const char* Text) {
    std::string General = Text;
    General.insert(12, " ");
    DateTime Short{-1, -1}, Long{-1, -1};
    const ConvError E = ParseDateTime(Text, Short), G = ParseDateTime(General, Long);
    if (E != G)
        return ::testing::AssertionFailure() << Text << ": error " << static_cast<int>(E) << ", the general reading's "
                                             << static_cast<int>(G);
    if (E == ConvError::None && (Short.Days != Long.Days || Short.Ticks != Long.Ticks))
        return ::testing::AssertionFailure() << Text << ": " << Short.Days << "/" << Short.Ticks
                                             << ", the general reading's " << Long.Days << "/" << Long.Ticks;
    return ::testing::AssertionSuccess();
}

// A copy In reads dates in the form a copy Out writes them by a shorter way:
// each text reads as the same text does with one more space before its time
// (which the general reading alone takes), value or error alike.
TEST(Convert, DatesInTheOutFormReadAsByTheGeneralReading) {
    const char* const Texts[] = {
        "Jan  1 2015 12:00:00:000AM", "Jan  1 2015 12:00:00:000PM", "Dec 31 2015 11:59:59:999PM",
        "Feb 29 2016  1:02:03:004AM", "jun 06 2079 09:30:15:996pm", "JAN  1 1753 12:00:00:001AM",
        "Dec 31 9999 11:59:59:997PM", "Dec 31 9999 11:59:59:999PM", "Dec 31 1752 11:59:59:999PM",
        "Feb 29 2015  1:02:03:004AM", "Jan  0 2015 12:00:00:000AM", "Jan  1 2015  0:00:00:000AM",
        "Jan  1 2015 13:00:00:000PM", "Jan  1 2015 12:60:00:000AM", "Jan  1 2015 12:00:60:000AM",
        "Jan  1 0000 12:00:00:000AM", "Jux  1 2015 12:00:00:000AM", "Jan  1 2015 12:00:00:000XM",
        "Jan 1  2015 12:00:00:000AM", "Jan  1 2015 12:00:00.500AM", "Jan  1 2015 12:00:00:0a0AM",
        "Feb 29 2000 12:00:00:000PM",
        "Feb 29 1900 12:00:00:000PM", "Feb 30 2016 12:00:00:000PM", "Apr 31 2015 12:00:00:000PM",
        "Jan 01 2015 01:02:03:004AM", "Jan 32 2015 12:00:00:000AM", "mAy  5 2015  7:08:09:010Pm",
        "Jun  6 2079 11:59:59:999PM", "Sep 30 1753  1:00:00:998AM", "Oct 10 2010 10:10:10:010AM",
        "Nov 11 2011 11:11:11:011AM", "Mar  3 2003  3:03:03:003PM", "Aug  8 2008  8:08:08:008PM",
        "Jul  7 2007  7:07:07:007AM", "Apr  4 2004  4:04:04:004AM", "Jan  1 2015 12:00:00:000A ",
        "Jan  1 2015 12:00:00:000 M", "Jan  x 2015 12:00:00:000AM", "Jan  1 2015 x2:00:00:000AM",
        "Jan  1 2o15 12:00:00:000AM", "J@n  1 2015 12:00:00:000AM", "Jan  1 2015 12:00:00:000AMX",
        "jAN  1 2015 12:00:00:000aM", "Dec 31 2015 11:59:59:996Pm", "Jan  1 2015 12:00:00:000!M",
        "Jan  1 2015 12:00:00:000A-", "\xCA" "an  1 2015 12:00:00:000AM", "j\xC1n  1 2015 12:00:00:000AM",
    };
    for (const char* Text : Texts) EXPECT_TRUE(ReadsAsTheGeneralReading(Text));
    // every month's place taken by three bytes of letters, in either case,
    // and of the bytes next to them: a month or none, as the general reading says
    const std::string Bytes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{ 0";
    std::string Text = "Jan  1 2015 12:00:00:000AM";
    for (const char A : Bytes)
        for (const char B : Bytes)
            for (const char C : Bytes) {
                Text[0] = A;
                Text[1] = B;
                Text[2] = C;
                ASSERT_TRUE(ReadsAsTheGeneralReading(Text.c_str()));
            }
    DateTime V;
    ASSERT_EQ(ParseDateTime("Dec 31 2015 11:59:59:999PM", V), ConvError::None);
    EXPECT_EQ(DateTimeToText(V, DateStyle::Full), "Jan  1 2016 12:00:00:000AM");
}

// Every day of the Out form's months, the days just past them and day 0, in
// years of every kind of leap rule and at the ends of the range, at the ends
// of the day and of its halves: read as the general reading reads them.
TEST(Convert, EveryDayInTheOutFormReadsAsByTheGeneralReading) {
    const int Years[] = {0, 1, 4, 100, 399, 400, 1600, 1700, 1752, 1753, 1754, 1899, 1900,
                         1999, 2000, 2001, 2024, 2100, 2400, 9998, 9999};
    const char* const Months[] = {"Jan", "feb", "MAR", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* const Times[] = {"12:00:00:000AM", "11:59:59:999PM", "12:59:59:998PM", " 1:00:00:001AM", "11:59:59:997AM"};
    for (const int Year : Years)
        for (const char* Month : Months)
            for (int Day = 0; Day <= 32; ++Day)
                for (const char* Time : Times) {
                    char Text[40];
                    std::snprintf(Text, sizeof Text, "%s %2d %04d %s", Month, Day, Year, Time);
                    ASSERT_TRUE(ReadsAsTheGeneralReading(Text));
                }
}

// A value that 64 bits hold has its key worked out in 64 bits: the key is
// the one of the same value given with zeros after the point that take it
// past 64 bits, which takes the general way.
TEST(Convert, NumericKeysOf64BitValuesAreThoseOfTheGeneralWay) {
    const int64_t Values[] = {1, 2, 9, 10, 11, 99, 100, 101, 370, 3700, 12345, 120000, 1000001, 999999999,
                              1234567890123456789, 999999999999999999, 1000000000000000000, INT64_MAX};
    const uint64_t Large[] = {9999999999999999999u, 10000000000000000000u, 12345678901234567890u, UINT64_MAX};
    std::vector<Int128> All;
    for (const int64_t V : Values) {
        All.push_back(V);
        All.push_back(-static_cast<Int128>(V));
    }
    for (const uint64_t V : Large) {
        All.push_back(static_cast<Int128>(V));
        All.push_back(-static_cast<Int128>(V));
    }
    // every count of digits, with and without a last zero, both signs
    for (int64_t V = 1234567890123456789; V > 0; V /= 10) {
        for (const int64_t W : {V, V / 10 * 10, V * 7 / 3}) {
            if (W == 0) continue;
            All.push_back(W);
            All.push_back(-static_cast<Int128>(W));
        }
    }
    for (const Int128 V : All) {
        // as few zeros more as take the value past 64 bits
        Int128 Wide = V;
        int More = 0;
        for (; (Wide < 0 ? -Wide : Wide) <= static_cast<Int128>(UINT64_MAX); ++More) Wide *= 10;
        for (const int Scale : {0, 1, 2, 4, 10, 18, 19, 20}) {
            SCOPED_TRACE(std::to_string(static_cast<double>(V)) + " at scale " + std::to_string(Scale));
            unsigned char Key[MaxNumericKey], General[MaxNumericKey];
            const int Len = NumericKey(V, Scale, Key);
            ASSERT_EQ(Len, NumericKey(Wide, Scale + More, General));
            EXPECT_EQ(0, std::memcmp(Key, General, static_cast<size_t>(Len)));
        }
    }
}

// A stored numeric reads back as its value: its key gives the value at the
// smallest scale that holds it (in 64 bits when 18 digits do), and a column
// reads it at the column's own scale as rescaling that value gives it, for
// every scale from 0 to 38; values of 1 to 38 digits, trailing zeros, signs.
TEST(Convert, NumericKeysReadBackAsTheirValues) {
    std::vector<std::string> Texts = {"0", "1", "-1", "10", "100", "0.1", "0.10", "-0.5", "12.5", "12.50", "0.01",
                                      "999999999999999999", "1000000000000000000", "-999999999999999999",
                                      "99999999.9999999999", "0.000000000000000001", "123456789012345678",
                                      "1234567890123456789", "0.00000000000000000000000000000000000001"};
    for (int Digits = 1; Digits <= 38; ++Digits) {
        std::string Nines(static_cast<size_t>(Digits), '9'), Ones = "1" + std::string(static_cast<size_t>(Digits - 1), '0');
        for (int Point = 0; Point <= Digits; Point += Digits > 3 ? 3 : 1) {
            for (const std::string& D : {Nines, Ones}) {
                const std::string Text = Point == 0 ? D : D.substr(0, static_cast<size_t>(Digits - Point)) + "." +
                                                              D.substr(static_cast<size_t>(Digits - Point));
                Texts.push_back(Text[0] == '.' ? "0" + Text : Text);
                Texts.push_back("-" + Texts.back());
            }
        }
    }
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &Db), SQLITE_OK);
    sqlite3_stmt* St = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(Db, "select ?", -1, &St, nullptr), SQLITE_OK);
    for (const std::string& Text : Texts) {
        SCOPED_TRACE(Text);
        const char* Point = std::strchr(Text.c_str(), '.');
        const int TextScale = Point ? static_cast<int>(std::strlen(Point + 1)) : 0;
        Numeric Given;
        ASSERT_EQ(ParseNumeric(Text, MaxNumericPrecision, TextScale, Given), ConvError::None);
        unsigned char Key[MaxNumericKey];
        const int Len = NumericKey(Given.Unscaled, Given.Scale, Key);
        Int128 Unscaled = 0;
        int Scale = -1;
        ASSERT_TRUE(ReadNumericKey(Key, Len, Unscaled, Scale));
        // the same value, at the smallest scale
        ASSERT_LE(Scale, TextScale);
        EXPECT_TRUE(Unscaled * Pow10(TextScale - Scale) == Given.Unscaled);
        EXPECT_TRUE(Scale == 0 || Unscaled % 10 != 0);
        sqlite3_reset(St);
        ASSERT_EQ(sqlite3_bind_blob(St, 1, Key, Len, SQLITE_TRANSIENT), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(St), SQLITE_ROW);
        for (int ColumnScale = 0; ColumnScale <= MaxNumericPrecision; ++ColumnScale) {
            SCOPED_TRACE("column scale " + std::to_string(ColumnScale));
            Numeric General{-7, 0, 0};
            if (Scale == ColumnScale) {
                General.Unscaled = Unscaled;
            } else if (Numeric R; RescaleNumeric(Numeric{Unscaled, MaxNumericPrecision, static_cast<uint8_t>(Scale)},
                                                 MaxNumericPrecision, ColumnScale, R) == ConvError::None) {
                General.Unscaled = R.Unscaled;
            }
            Numeric Read{-7, 0, 0};
            ReadNumeric(sqlite3_column_value(St, 0), TypeOf(DataType::Numeric, 0, MaxNumericPrecision, ColumnScale),
                        Read);
            EXPECT_TRUE(Read.Unscaled == General.Unscaled) << NumericToText(Read) << " against " << NumericToText(General);
            EXPECT_EQ(Read.Scale, ColumnScale);
        }
    }
    sqlite3_finalize(St);
    sqlite3_close(Db);
}

// A copy Out writes a stored numeric's text from its key's digits: for every
// key and column scale the text is what reading the key into a numeric of
// that scale writes, and a key left to that reading (more digits after the
// point than the scale, more than 38 digits, or not a key at all) is left
// whole, nothing written.
TEST(Convert, NumericKeyTextIsWhatTheReadValueWrites) {
    const char* const Values[] = {
        "0", "1", "-1", "5", "10", "100", "1200", "-1200", "3.7", "3.70", "-3.7", "0.05", "-0.05", "0.5", "12.34",
        "12.345", "-12.345", "0.001", "0.00000000000000000000000000000000000001", "99999999999999999999999999999999999999",
        "-99999999999999999999999999999999999999", "0.99999999999999999999999999999999999999", "1234567890.12",
        "9223372036854775807", "-9223372036854775808", "18446744073709551616", "100000000000000000000000000000",
        "9999999999999999999999999999.9999999999", "101", "1.01", "0.101",
    };
    const int Scales[] = {0, 1, 2, 3, 4, 10, 19, 37, 38};
    for (const char* Text : Values) {
        const char* Point = std::strchr(Text, '.');
        const int TextScale = Point ? static_cast<int>(std::strlen(Point + 1)) : 0;
        Numeric Stored;
        ASSERT_EQ(ParseNumeric(Text, MaxNumericPrecision, TextScale, Stored), ConvError::None) << Text;
        unsigned char Key[MaxNumericKey];
        const int Len = NumericKey(Stored.Unscaled, Stored.Scale, Key);
        for (const int Scale : Scales) {
            SCOPED_TRACE(std::string(Text) + " at scale " + std::to_string(Scale));
            Int128 Unscaled = 0;
            int KeyScale = 0;
            ASSERT_TRUE(ReadNumericKey(Key, Len, Unscaled, KeyScale));
            Numeric Read{Unscaled, MaxNumericPrecision, static_cast<uint8_t>(KeyScale)}, AtScale;
            const bool Exact = KeyScale <= Scale &&
                               RescaleNumeric(Read, MaxNumericPrecision, Scale, AtScale) == ConvError::None;
            char Buf[kValueTextMax];
            std::memset(Buf, '#', sizeof Buf);
            const char* End = PutNumericKeyText(Buf, Key, Len, Scale);
            ASSERT_EQ(End != nullptr, Exact);
            if (End) {
                EXPECT_EQ(std::string(Buf, static_cast<size_t>(End - Buf)), NumericToText(AtScale));
            } else {
                EXPECT_EQ(Buf[0], '#');
            }
        }
    }
    // not keys: empty, zero with more, a sign byte alone, a pair above 99,
    // a negative without its end, a leading zero digit, twenty pairs
    const std::vector<std::vector<unsigned char>> NotKeys = {
        {}, {0x80, 0x01}, {0xC1}, {0xC1, 100}, {0x3E, 0xFE - 5}, {0xC2, 5}, std::vector<unsigned char>(21, 0xC1),
    };
    for (const auto& K : NotKeys) {
        char Buf[kValueTextMax];
        EXPECT_EQ(PutNumericKeyText(Buf, K.data(), static_cast<int>(K.size()), 2), nullptr) << K.size();
    }
}

// A datetime's text in the Full style is written field by field at its place:
// it is what the general writer writes, for every hour (noon and midnight
// among them), month, day and millisecond step, the limits of the type, and
// values outside them (a year before 1000 or past 9999, ticks past a day,
// negative ticks); every day of four centuries and of the range's ends.
TEST(Convert, DateTimeTextIsWhatTheGeneralWriterWrites) {
    std::vector<DateTime> Cases;
    for (int h = 0; h < 24; ++h) Cases.push_back(MakeDateTime(2026, 12, 12, h, h * 2, 59 - h, h * 41));
    for (int m = 1; m <= 12; ++m) Cases.push_back(MakeDateTime(2000, m, m * 2, 12, 0, 0, 0));
    for (int32_t t = 0; t < 300; t += 7) Cases.push_back(DateTime{45000, 300 * 3599 + t});
    for (const DateTime V : {MakeDateTime(1753, 1, 1, 0, 0, 0, 0), MakeDateTime(9999, 12, 31, 23, 59, 59, 997),
                             MakeDateTime(1900, 1, 1, 0, 0, 0, 0), MakeDateTime(987, 1, 2, 0, 4, 0, 0),
                             MakeDateTime(1, 1, 1, 1, 1, 1, 1), DateTime{3000000, 0}, DateTime{0, TicksPerDay + 5},
                             DateTime{0, -1}, DateTime{-700000, 0}})
        Cases.push_back(V);
    // every day of a 400-year cycle (the leap years and the centuries that
    // are none) and of the first and last years of the type's range, every
    // 101st day between, at times of the day that pass through the hours
    const int32_t First = MakeDateTime(1753, 1, 1).Days, Last = MakeDateTime(9999, 12, 31).Days;
    const int32_t Cycle = MakeDateTime(1896, 1, 1).Days, CycleEnd = MakeDateTime(2304, 1, 1).Days;
    int32_t Ticks = 0;
    for (int32_t Day = First; Day <= Last; ++Day) {
        if (Day >= First + 3000 && Day <= Last - 3000 && (Day < Cycle || Day > CycleEnd) && Day % 101 != 0) continue;
        Cases.push_back(DateTime{Day, Ticks});
        Ticks = (Ticks + 7919) % TicksPerDay;
    }
    for (const DateTime V : Cases) {
        char Buf[kValueTextMax];
        const char* End = PutDateTimeText(Buf, V);
        EXPECT_EQ(std::string(Buf, static_cast<size_t>(End - Buf)), DateTimeToText(V, DateStyle::Full))
            << V.Days << " " << V.Ticks;
        Value Of;
        Of.SetDateTime(V);
        EXPECT_EQ(ValueToText(Of), DateTimeToText(V, DateStyle::Full));
    }
}
