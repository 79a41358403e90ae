// The field family: values through the record, the byte form, text and errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "db/bcd.h"
#include "db/dbconsts.h"
#include "vector_dataset.h"

using namespace db;
using dbtest::TVectorDataSet;

namespace {

// A data set with one column of the given type, open and in insert mode.
std::unique_ptr<TVectorDataSet> OneField(TFieldType Type, int Size = 0) {
    // Append leaves the one record in insert mode, so setters work without Edit and the field
    // starts null; nothing is stored until Post.
    auto DS = std::make_unique<TVectorDataSet>();
    DS->SetName("T");
    DS->FieldDefs()->Add("F", Type, Size);
    DS->Open();
    DS->Append();
    return DS;
}

} // namespace

TEST(Fields, ClassesAndSizesByType) {
    // DataSize is the field's buffer size: a string of Size 10 takes 11, VarBytes of 6 takes 8, a
    // BCD takes 34 whatever its scale, and blob and data set fields take 0.
    struct Case { TFieldType type; int size; int dataSize; const char* className; };
    const Case Cases[] = {
        {ftString, 10, 11, "TStringField"},
        {ftSmallint, 0, 2, "TSmallintField"},
        {ftInteger, 0, 4, "TIntegerField"},
        {ftWord, 0, 2, "TWordField"},
        {ftBoolean, 0, 2, "TBooleanField"},
        {ftFloat, 0, 8, "TFloatField"},
        {ftCurrency, 0, 8, "TCurrencyField"},
        {ftBCD, 4, 34, "TBCDField"},
        {ftDate, 0, 8, "TDateField"},
        {ftTime, 0, 8, "TTimeField"},
        {ftDateTime, 0, 8, "TDateTimeField"},
        {ftBytes, 6, 6, "TBytesField"},
        {ftVarBytes, 6, 8, "TVarBytesField"},
        {ftAutoInc, 0, 4, "TAutoIncField"},
        {ftLargeint, 0, 8, "TLargeintField"},
        {ftBlob, 0, 0, "TBlobField"},
        {ftMemo, 0, 0, "TMemoField"},
        {ftGraphic, 0, 0, "TGraphicField"},
        {ftDataSet, 0, 0, "TDataSetField"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.className);
        // No owner is passed, so the returned pointer alone owns the field.
        std::unique_ptr<TField> F = CreateFieldOfType(C.type, nullptr);
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->ClassName(), C.className);
        EXPECT_EQ(F->DataType(), C.type);
        // Only sized types get SetSize; a zero size in the table means the type's default.
        if (C.size) F->SetSize(C.size);
        EXPECT_EQ(F->DataSize(), C.dataSize);
    }
    // ftUnknown has no field class, so the factory returns null rather than raising.
    EXPECT_EQ(CreateFieldOfType(ftUnknown, nullptr), nullptr);
}

TEST(Fields, RecordSizesOfTheStore) {
    struct Case { TFieldType type; int size; int bytes; };
    // RecordDataSize is the store's bytes per column and differs from the field's DataSize: blobs,
    // memos and data sets take 4 here, VarBytes of 8 takes 9 but of 2 takes 4, and -1 marks types
    // the store gives no size.
    const Case Cases[] = {
        {ftString, 30, 31}, {ftBytes, 8, 9}, {ftVarBytes, 8, 9}, {ftVarBytes, 2, 4}, {ftSmallint, 0, 2}, {ftWord, 0, 2},
        {ftBoolean, 0, 2}, {ftInteger, 0, 4}, {ftAutoInc, 0, 4}, {ftBlob, 0, 4}, {ftMemo, 0, 4},
        {ftDataSet, 0, 4}, {ftFloat, 0, 8}, {ftCurrency, 0, 8}, {ftDate, 0, 8}, {ftDateTime, 0, 8},
        {ftLargeint, 0, 8}, {ftBCD, 4, 34}, {ftGuid, 0, 38}, {ftTimeStamp, 0, -1}, {ftFMTBcd, 0, -1},
        {ftFixedChar, 5, -1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(FieldTypeName(C.type));
        EXPECT_EQ(RecordDataSize(C.type, C.size), C.bytes);
    }
}

TEST(Fields, ValuesRoundTripThroughTheRecord) {
    struct Case { TFieldType type; int size; const char* set; const char* get; };
    // Text is cut to Size, an empty string stays a non-null value in a string field, and Boolean
    // text is matched without regard to case.
    const Case Cases[] = {
        {ftString, 5, "hello world", "hello"},   // cut to Size
        {ftString, 10, "", ""},
        {ftSmallint, 0, "-32768", "-32768"},
        {ftInteger, 0, "2147483647", "2147483647"},
        {ftWord, 0, "65535", "65535"},
        {ftLargeint, 0, "-9000000000", "-9000000000"},
        {ftFloat, 0, "2.5", "2.5"},
        {ftCurrency, 0, "12.25", "12.25"},
        {ftBCD, 4, "-123.4567", "-123.4567"},
        {ftBoolean, 0, "t", "True"},
        {ftBoolean, 0, "FALSE", "False"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(FieldTypeName(C.type)) + " " + C.set);
        auto DS = OneField(C.type, C.size);
        TField* F = DS->FieldByName("F");
        EXPECT_TRUE(F->IsNull());
        F->SetAsString(C.set);
        // Read once from the insert buffer and again after Post from the stored record, so both
        // paths are checked.
        EXPECT_EQ(F->AsString(), C.get);
        DS->Post();
        EXPECT_EQ(F->AsString(), C.get);
        // The only empty input is on the string field, so every case here expects a non-null
        // value.
        EXPECT_EQ(F->IsNull(), std::string(C.set).empty() && C.type != ftString);
    }
}

// Before, a BCD field went through a Currency: digits past the fourth decimal
// and values beyond 922337203685477.5807 were rounded or refused.
TEST(Fields, ABcdFieldKeepsEveryDigit) {
    // Size is the number of decimal places and Precision the total digits, so Size 2 of Precision
    // 4 leaves two integer digits.
    struct Case {
        int Size, Precision;
        const char* Set;
        const char* Get;        // nullptr: refused with a range error
        bool AsCurrency;        // the variant is a Currency (else the exact text)
    };
    // The first case has 20 integer digits and 10 decimals, 30 of 38, and reads back with its
    // trailing zero dropped; the table expects a Currency variant for cases of at most four places
    // and 19 digits, and text for the others.
    const Case Cases[] = {
        {10, 38, "12345678901234567890.1234567890", "12345678901234567890.123456789", false},
        {10, 38, "-9999999999999999999999999999.9999999999", "-9999999999999999999999999999.9999999999", false},
        {4, 18, "12345678901234.5678", "12345678901234.5678", true},
        {4, 19, "922337203685477.5807", "922337203685477.5807", true},
        {4, 19, "-922337203685477.5808", "-922337203685477.5808", true},
        {0, 38, "99999999999999999999999999999999999999", "99999999999999999999999999999999999999", false},
        {2, 10, "1.005", "1.01", true},            // rounded half away from zero to Size decimals
        {2, 10, "-0.005", "-0.01", true},
        {2, 4, "123.4", nullptr, false},           // three integer digits where two fit
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Set);
        auto DS = OneField(ftBCD, C.Size);
        auto* F = static_cast<TBCDField*>(DS->FieldByName("F"));
        F->SetPrecision(C.Precision);
        // A refused value leaves the field null, not half written.
        if (!C.Get) {
            EXPECT_THROW(F->SetAsString(C.Set), rtl::EDatabaseError);
            EXPECT_TRUE(F->IsNull());
            continue;
        }
        F->SetAsString(C.Set);
        DS->Post();
        EXPECT_EQ(F->AsString(), C.Get);
        const rtl::Variant V = F->AsVariant();
        EXPECT_EQ(V.VType(), C.AsCurrency ? rtl::varCurrency : rtl::varString);
        // The variant carries the value whole into another field.
        auto Copy = OneField(ftBCD, C.Size);
        // The copy gets the same Size but no SetPrecision call, and SetValue must still rebuild
        // the exact value from the variant.
        Copy->FieldByName("F")->SetValue(V);
        EXPECT_EQ(Copy->FieldByName("F")->AsString(), C.Get);
    }
}

// Before, a BCD field's float, integer and variant accessors went through a
// Currency: numeric(20,6) 0.123456 read 0.1235, 0.654321 was stored 0.6543,
// and a value past a Currency's range was refused by every accessor but text.
TEST(Fields, ABcdFieldReadsWhatEachTypeHolds) {
    struct Case {
        int Size, Precision;
        const char* Stored;
        const char* AsInteger;    // nullptr: a range error
        const char* AsLargeInt;   // nullptr: a range error
        const char* AsCurrency;   // nullptr: a range error
    };
    const Case Cases[] = {
        {6, 20, "0.123456", "0", "0", "0.1235"},
        {2, 38, "12345678901234567.25", nullptr, "12345678901234567", nullptr},
        {6, 20, "2147483647.999999", "2147483647", "2147483647", "2147483648"},
        {0, 38, "2147483648", nullptr, "2147483648", "2147483648"},
        {2, 38, "-2147483648.99", "-2147483648", "-2147483648", "-2147483648.99"},
        {0, 38, "-2147483649", nullptr, "-2147483649", "-2147483649"},
        {0, 38, "9223372036854775807", nullptr, "9223372036854775807", nullptr},
        {0, 38, "9223372036854775808", nullptr, nullptr, nullptr},
        {0, 38, "-9223372036854775808", nullptr, "-9223372036854775808", nullptr},
        {0, 38, "-9223372036854775809", nullptr, nullptr, nullptr},
        {4, 19, "922337203685477.5807", nullptr, "922337203685477", "922337203685477.5807"},
        {5, 20, "922337203685477.58074", nullptr, "922337203685477", "922337203685477.5807"},
        {5, 20, "922337203685477.58075", nullptr, "922337203685477", nullptr},   // rounds past the top
        {4, 20, "-922337203685477.5808", nullptr, "-922337203685477", "-922337203685477.5808"},
        {4, 20, "-922337203685477.5809", nullptr, "-922337203685477", nullptr},
        {33, 38, "12345.123456789012345678901234567890123", "12345", "12345", "12345.1235"},
        {38, 38, "-0.12345678901234567890123456789012345678", "0", "0", "-0.1235"},
        {38, 38, "0.00000000000000000000000000000000000001", "0", "0", "0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Stored);
        auto DS = OneField(ftBCD, C.Size);
        auto* F = static_cast<TBCDField*>(DS->FieldByName("F"));
        F->SetPrecision(C.Precision);
        F->SetAsString(C.Stored);
        DS->Post();
        EXPECT_EQ(F->AsString(), C.Stored);
        // AsFloat must give exactly the double that strtod gives for the stored text, so the
        // conversion goes by the decimal digits.
        EXPECT_EQ(F->AsFloat(), std::strtod(C.Stored, nullptr));
        // The variant's text equals the stored text even for values that no Currency can hold.
        EXPECT_EQ(rtl::VarToStr(F->AsVariant()), C.Stored);
        // A null Want means the read must raise a range error whose message begins with the stored
        // value and the field's name; rfind at position 0 is a prefix test.
        auto Expect = [&](const char* Want, const std::function<std::string()>& Read) {
            if (Want) {
                EXPECT_EQ(Read(), Want);
                return;
            }
            try {
                Read();
                ADD_FAILURE() << "no range error";
            } catch (const rtl::EDatabaseError& E) {
                EXPECT_EQ(E.Message().rfind(std::string(C.Stored) + " is not a valid value for field 'F'", 0), 0u)
                    << E.Message();
            }
        };
        Expect(C.AsInteger, [&] { return rtl::IntToStr(F->AsInteger()); });
        Expect(C.AsLargeInt, [&] { return rtl::IntToStr(F->AsLargeInt()); });
        Expect(C.AsCurrency, [&] { return rtl::CurrToStr(F->AsCurrency()); });
    }
}

TEST(Fields, ABcdFieldStoresWhatEachTypeGivesItToItsDigits) {
    // NaN and the infinities have no digits, and the table expects them refused like any
    // out-of-range value.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    const rtl::Int64 Int64Min = std::numeric_limits<rtl::Int64>::min();
    const rtl::Int64 Int64Max = std::numeric_limits<rtl::Int64>::max();
    // Integer-digit limits follow Precision minus Size: 123456789 has nine integer digits where
    // Size 2 of Precision 10 leaves eight, and Int64Max has 19 where Precision 18 allows 18.
    struct Case {
        const char* What;
        int Size, Precision;
        // INT64_MAX as a Currency is 922337203685477.5807; it rounds to .58 at Size 2 and fits
        // Precision 19, but at Size 4 of Precision 18 its 15 integer digits exceed the 14 allowed.
        std::function<void(TField*)> Set;
        const char* Stored;   // nullptr: a range error, the field left as it was
    };
    // At Size 2 and Precision 38, -1e35 has 36 integer digits and fits while 1e36 has 37 and is
    // refused; 2.675 as a double lies just below 2.675, so reaching 2.68 shows the value is taken
    // from its shortest decimal text.
    const Case Cases[] = {
        {"float of six decimals", 6, 20, [](TField* F) { F->SetAsFloat(0.654321); }, "0.654321"},
        {"float as it was written, not its binary value", 2, 10, [](TField* F) { F->SetAsFloat(2.675); }, "2.68"},
        {"float rounded to the scale", 6, 20, [](TField* F) { F->SetAsFloat(0.0000005); }, "0.000001"},
        {"float below the scale", 6, 20, [](TField* F) { F->SetAsFloat(-1e-7); }, "0"},
        {"float in a scale of 33", 33, 38, [](TField* F) { F->SetAsFloat(0.1); }, "0.1"},
        {"float of 36 integer digits", 2, 38, [](TField* F) { F->SetAsFloat(-1e35); },
         "-100000000000000000000000000000000000"},
        {"float of 37 integer digits", 2, 38, [](TField* F) { F->SetAsFloat(1e36); }, nullptr},
        {"float past every digit", 0, 0, [](TField* F) { F->SetAsFloat(1e300); }, nullptr},
        {"float NaN", 2, 38, [NaN](TField* F) { F->SetAsFloat(NaN); }, nullptr},
        {"float infinity", 2, 38, [Inf](TField* F) { F->SetAsFloat(-Inf); }, nullptr},
        {"smallest integer", 6, 20, [](TField* F) { F->SetAsInteger(-2147483647 - 1); }, "-2147483648"},
        {"integer past the precision", 2, 10, [](TField* F) { F->SetAsInteger(123456789); }, nullptr},
        {"smallest int64", 0, 38, [Int64Min](TField* F) { F->SetAsLargeInt(Int64Min); }, "-9223372036854775808"},
        {"int64 past the precision", 0, 18, [Int64Max](TField* F) { F->SetAsLargeInt(Int64Max); }, nullptr},
        {"smallest currency", 4, 19, [](TField* F) { F->SetAsCurrency(rtl::Currency::FromRaw(INT64_MIN)); },
         "-922337203685477.5808"},
        {"currency rounded to the scale", 2, 19,
         [](TField* F) { F->SetAsCurrency(rtl::Currency::FromRaw(INT64_MAX)); }, "922337203685477.58"},
        {"currency past the precision", 4, 18,
         [](TField* F) { F->SetAsCurrency(rtl::Currency::FromRaw(INT64_MAX)); }, nullptr},
        {"float variant", 6, 20, [](TField* F) { F->SetValue(rtl::Variant(0.654321)); }, "0.654321"},
        {"int64 variant", 0, 38, [Int64Max](TField* F) { F->SetValue(rtl::Variant(Int64Max)); },
         "9223372036854775807"},
        {"integer variant", 0, 38, [](TField* F) { F->SetValue(rtl::Variant(rtl::Integer(-7))); }, "-7"},
        {"currency variant", 4, 19, [](TField* F) { F->SetValue(rtl::Variant(rtl::Currency::FromRaw(-1))); },
         "-0.0001"},
        {"text variant of 38 digits", 38, 38,
         [](TField* F) { F->SetValue(rtl::Variant(std::string("-0.99999999999999999999999999999999999999"))); },
         "-0.99999999999999999999999999999999999999"},
        {"text rounded past 38 digits", 38, 38,
         [](TField* F) { F->SetAsString("0.999999999999999999999999999999999999995"); }, nullptr},
    };
    // The 39-decimal text rounds up to 1, which needs an integer digit that a scale of 38 in 38
    // digits does not have, so it is refused.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto DS = OneField(ftBCD, C.Size);
        auto* F = static_cast<TBCDField*>(DS->FieldByName("F"));
        F->SetPrecision(C.Precision);
        if (!C.Stored) {
            // The throw must leave the field null, so a refused value is not partly written.
            EXPECT_THROW(C.Set(F), rtl::EDatabaseError);
            EXPECT_TRUE(F->IsNull());
            continue;
        }
        C.Set(F);
        // Post comes before the read, so the stored digits are compared and not the edit buffer.
        DS->Post();
        EXPECT_EQ(F->AsString(), C.Stored);
    }
}

// MinValue and MaxValue bound the value whichever accessor writes it.
TEST(Fields, ABcdFieldsRangeBoundsEveryAccessor) {
    auto DS = OneField(ftBCD, 6);
    auto* F = static_cast<TBCDField*>(DS->FieldByName("F"));
    // Currency raw values count ten-thousandths, as raw 12345 reads 1.2345 further down, so the
    // bounds are -1.5 and 1.5.
    F->SetMinValue(rtl::Currency::FromRaw(-15000));
    F->SetMaxValue(rtl::Currency::FromRaw(15000));
    // Every setter is checked: 1.500001 and -1.500001 lie just past the bounds, integer 2 is above
    // 1.5, and so is the text variant 1.6.
    EXPECT_THROW(F->SetAsFloat(1.500001), rtl::EDatabaseError);
    EXPECT_THROW(F->SetAsString("-1.500001"), rtl::EDatabaseError);
    EXPECT_THROW(F->SetAsInteger(2), rtl::EDatabaseError);
    EXPECT_THROW(F->SetValue(rtl::Variant(std::string("1.6"))), rtl::EDatabaseError);
    // All four refusals leave the field null.
    EXPECT_TRUE(F->IsNull());
    F->SetAsFloat(-1.5);
    EXPECT_EQ(F->AsString(), "-1.5");
    // Rounding comes before the bound check, so a value that rounds onto the maximum is accepted.
    F->SetAsString("1.4999999");   // rounds to 1.5 at six decimals
    EXPECT_EQ(F->AsString(), "1.5");
}

// Before, a scale above 32 was an invalid size: a numeric(38,33) could not be opened.
TEST(Fields, ABcdFieldTakesEveryScaleItsDigitsCarry) {
    // Every scale from 0 to MaxBcdPlaces is accepted, and the buffer size does not depend on the
    // scale.
    for (int Size : {0, 32, 33, 38, MaxBcdPlaces}) {
        SCOPED_TRACE(Size);
        std::unique_ptr<TField> F = CreateFieldOfType(ftBCD, nullptr);
        EXPECT_NO_THROW(F->SetSize(Size));
        EXPECT_EQ(F->DataSize(), BcdSize);
    }
    for (int Size : {-1, MaxBcdPlaces + 1}) {
        SCOPED_TRACE(Size);
        std::unique_ptr<TField> F = CreateFieldOfType(ftBCD, nullptr);
        // A negative scale, or one past MaxBcdPlaces, is an invalid size.
        EXPECT_THROW(F->SetSize(Size), rtl::EDatabaseError);
    }
}

TEST(Fields, BadTextIsRefusedWithTheFieldsName) {
    struct Case { TFieldType type; const char* text; const char* message; };
    // Text that does not parse is quoted in the message, while a parsed number outside the type's
    // range is shown bare with the allowed range.
    const Case Cases[] = {
        {ftInteger, "12x", "'12x' is not a valid integer value for field 'F'"},
        {ftFloat, "1,2,3", "'1,2,3' is not a valid floating point value for field 'F'"},
        {ftBoolean, "maybe", "'maybe' is not a valid boolean value for field 'F'"},
        {ftSmallint, "40000", "40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
        {ftWord, "-1", "-1 is not a valid value for field 'F'. The allowed range is 0 to 65535"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.text);
        auto DS = OneField(C.type);
        try {
            DS->FieldByName("F")->SetAsString(C.text);
            FAIL() << "no exception";
        } catch (const rtl::EDatabaseError& E) {
            EXPECT_EQ(E.Message(), C.message);
        }
        // After each refusal the field is still null.
        EXPECT_TRUE(DS->FieldByName("F")->IsNull());
    }
}

TEST(Fields, ByteFormInTheRecord) {
    {
        auto DS = OneField(ftBoolean);
        DS->FieldByName("F")->SetAsBoolean(true);
        // True is stored as a 16-bit -1, all bits set.
        std::int16_t Raw = 0;
        ASSERT_TRUE(DS->FieldByName("F")->GetData(&Raw));
        EXPECT_EQ(Raw, -1);
    }
    {
        auto DS = OneField(ftDateTime);
        DS->FieldByName("F")->SetAsDateTime(36526.75);
        // The date-time is stored as the same double it was given.
        double Raw = 0;
        ASSERT_TRUE(DS->FieldByName("F")->GetData(&Raw));
        EXPECT_DOUBLE_EQ(Raw, 36526.75);
    }
    {
        auto DS = OneField(ftCurrency);
        DS->FieldByName("F")->SetAsCurrency(rtl::Currency::FromRaw(12345));
        // A Currency field's record holds a double, so raw 12345 comes back as 1.2345 and not as
        // the raw integer.
        double Raw = 0;
        ASSERT_TRUE(DS->FieldByName("F")->GetData(&Raw));
        EXPECT_DOUBLE_EQ(Raw, 1.2345);
    }
    {
        auto DS = OneField(ftBCD, 2);
        DS->FieldByName("F")->SetAsCurrency(rtl::Currency::FromRaw(-1234500));   // -123.45
        TBcd Raw;
        // By default GetData fills a TBcd; with false as the second argument it gives the
        // Currency's raw Int64, -123.45 × 10000 = -1234500.
        ASSERT_TRUE(DS->FieldByName("F")->GetData(&Raw));
        EXPECT_TRUE(IsBcdNegative(Raw));
        EXPECT_EQ(BcdToStr(Raw), "-123.45");
        rtl::Int64 Value = 0;
        ASSERT_TRUE(DS->FieldByName("F")->GetData(&Value, false));
        EXPECT_EQ(Value, -1234500);
    }
    {
        auto DS = OneField(ftString, 4);
        DS->FieldByName("F")->SetAsString("abcdef");
        // Prefilled with 'x', so the string match proves a terminator was written after the four
        // kept characters.
        char Raw[5] = {'x', 'x', 'x', 'x', 'x'};
        ASSERT_TRUE(DS->FieldByName("F")->GetData(Raw));
        EXPECT_STREQ(Raw, "abcd");
    }
}

TEST(Fields, DatesAndTimesKeepTheirPart) {
    auto DS = std::make_unique<TVectorDataSet>();
    DS->FieldDefs()->Add("D", ftDate);
    DS->FieldDefs()->Add("T", ftTime);
    DS->FieldDefs()->Add("DT", ftDateTime);
    DS->Open();
    DS->Append();
    // A leap day with a time of day; the date field keeps only the whole-day part, the time field
    // only the fraction, compared within 1e-9, and the date-time keeps both.
    const rtl::TDateTime Moment = rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 250);
    for (const char* Name : {"D", "T", "DT"}) DS->FieldByName(Name)->SetAsDateTime(Moment);
    DS->Post();
    EXPECT_DOUBLE_EQ(DS->FieldByName("D")->AsDateTime(), rtl::EncodeDate(2024, 2, 29));
    EXPECT_NEAR(DS->FieldByName("T")->AsDateTime(), rtl::EncodeTime(13, 45, 30, 250), 1e-9);
    EXPECT_DOUBLE_EQ(DS->FieldByName("DT")->AsDateTime(), Moment);
    // The expected text follows the date and time formats in effect: month/day/year and a 12-hour
    // clock.
    EXPECT_EQ(DS->FieldByName("D")->AsString(), "2/29/2024");
    EXPECT_EQ(DS->FieldByName("T")->AsString(), "1:45:30 PM");
    EXPECT_EQ(DS->FieldByName("DT")->AsVariant().AsDateTime(), Moment);
    // The date-time variant carries the date type, not a plain double.
    EXPECT_EQ(rtl::VarType(DS->FieldByName("DT")->AsVariant()), rtl::varDate);
}

TEST(Fields, VariantsAndNull) {
    auto DS = OneField(ftInteger);
    TField* F = DS->FieldByName("F");
    // A null integer reads as 0 and as empty text without raising.
    EXPECT_TRUE(F->AsVariant().IsNull());
    EXPECT_EQ(F->AsInteger(), 0);
    EXPECT_EQ(F->AsString(), "");
    F->SetValue(rtl::Variant(17));
    EXPECT_EQ(F->Value().AsInteger(), 17);
    EXPECT_EQ(rtl::VarType(F->Value()), rtl::varInteger);
    F->SetValue(rtl::Null());
    EXPECT_TRUE(F->IsNull());
    // The integer field converts a text variant.
    F->SetValue(rtl::Variant("23"));
    EXPECT_EQ(F->AsInteger(), 23);
    F->SetAsFloat(2.6);
    // The float setter rounds to the nearest integer, so 2.6 becomes 3.
    EXPECT_EQ(F->AsInteger(), 3);
    EXPECT_THROW(F->SetAsBoolean(true), rtl::EDatabaseError);   // an integer cannot be a Boolean
}

TEST(Fields, DisplayTextAndEvents) {
    auto DS = std::make_unique<TVectorDataSet>();
    DS->FieldDefs()->Add("B", ftBoolean);
    DS->FieldDefs()->Add("F", ftFloat);
    DS->FieldDefs()->Add("C", ftCurrency);
    DS->Open();
    DS->Append();
    auto* B = static_cast<TBooleanField*>(DS->FieldByName("B"));
    // DisplayValues gives the true text and then the false text, separated by a semicolon; the
    // one-letter inputs n and Y are accepted as false and true here.
    B->SetDisplayValues("Yes;No");
    B->SetAsString("n");
    EXPECT_EQ(B->DisplayText(), "No");
    B->SetText("Y");
    EXPECT_TRUE(B->AsBoolean());
    auto* F = static_cast<TFloatField*>(DS->FieldByName("F"));
    F->SetAsFloat(1.0 / 3.0);
    // Without a format, a float shows 15 significant digits.
    EXPECT_EQ(F->DisplayText(), "0.333333333333333");
    F->SetDisplayFormat("0.00");
    EXPECT_EQ(F->DisplayText(), "0.33");
    DS->FieldByName("C")->SetAsFloat(1234.5);
    // The currency text follows the currency format in effect, with a symbol, a thousands
    // separator and two decimals.
    EXPECT_EQ(DS->FieldByName("C")->DisplayText(), "$1,234.50");
    // The Display flag tells DisplayText apart from Text, so one handler serves both.
    F->OnGetText = [](TField*, std::string& Text, bool Display) { Text = Display ? "shown" : "edited"; };
    EXPECT_EQ(F->DisplayText(), "shown");
    EXPECT_EQ(F->Text(), "edited");
    std::string Got;
    F->OnSetText = [&](TField*, const std::string& Text) { Got = Text; };
    // "typed" is not a number, so the absence of an exception shows the handler takes the text in
    // place of the field's own conversion.
    F->SetText("typed");
    EXPECT_EQ(Got, "typed");
}

TEST(Fields, BytesAndVarBytes) {
    auto DS = std::make_unique<TVectorDataSet>();
    DS->FieldDefs()->Add("B", ftBytes, 4);
    DS->Open();
    DS->Append();
    DS->FieldByName("B")->SetAsString(std::string("\x01\x02", 2));
    // Two bytes written to a four-byte field come back padded with zeros to Size.
    EXPECT_EQ(DS->FieldByName("B")->AsString(), std::string("\x01\x02\0\0", 4));
    EXPECT_EQ(DS->FieldByName("B")->DisplayText(), "(Bytes)");

    TVarBytesField V(nullptr);
    V.SetSize(5);
    // Standing alone with no data set, DataSize is Size plus two: 5 gives 7.
    EXPECT_EQ(V.DataSize(), 7);
}

TEST(Fields, FloatOutsideInt64IsARangeError) {
    // The float was converted to Int64 unchecked (undefined; it came back as the smallest Int64).
    auto DS = OneField(ftFloat);
    TField* F = DS->FieldByName("F");
    // 1e300 is far past the Int64 range, -1e19 is below its minimum of about -9.22e18 and 9.3e18
    // is above its maximum, so each read must raise; -2.5e18 lies inside and converts exactly.
    for (double V : {1e300, -1e19, 9.3e18}) {
        SCOPED_TRACE(V);
        F->SetAsFloat(V);
        EXPECT_THROW(F->AsLargeInt(), rtl::EDatabaseError);
    }
    F->SetAsFloat(-2.5e18);
    EXPECT_EQ(F->AsLargeInt(), -2500000000000000000LL);
}

TEST(Fields, BlobSavedToAStreamThatTakesTooLittleRaises) {
    // A short write was ignored, so a blob saved to a full disk came out cut without a word.
    struct TShortStream : rtl::TMemoryStream {
        // Each write takes at most four bytes, so the 11-byte text cannot be written whole and
        // SaveToStream must raise rather than return.
        rtl::Int64 Write(const void* Buffer, rtl::Int64 Count) override { return TMemoryStream::Write(Buffer, Count > 4 ? 4 : Count); }
    };
    auto DS = OneField(ftMemo);
    auto* M = static_cast<TBlobField*>(DS->FieldByName("F"));
    M->SetAsString("a long text");
    TShortStream Out;
    EXPECT_THROW(M->SaveToStream(&Out), rtl::EWriteError);
}

TEST(Fields, MemoThroughTheBlobStream) {
    auto DS = OneField(ftMemo);
    TField* M = DS->FieldByName("F");
    EXPECT_TRUE(M->IsBlob());
    EXPECT_TRUE(M->IsNull());
    // Text set on a memo goes through the blob stream; BlobSize counts its 11 bytes.
    M->SetAsString("a long text");
    EXPECT_EQ(M->AsString(), "a long text");
    DS->Post();
    EXPECT_EQ(M->AsString(), "a long text");
    EXPECT_EQ(static_cast<TBlobField*>(M)->BlobSize(), 11);
    EXPECT_EQ(M->DisplayText(), "(MEMO)");
    // After Post the record is back in browse mode, so Edit is needed before the next change.
    DS->Edit();
    M->SetAsString("");
    EXPECT_TRUE(M->IsNull());   // a blob written empty is null
}

TEST(Fields, NamesMustBeUniqueAndFieldsNeedADataSet) {
    TVectorDataSet DS;
    DS.SetName("T");
    // Both fields are owned by DS; SetDataSet is what puts a field in the data set's list.
    auto* A = new TIntegerField(&DS);
    A->SetFieldName("X");
    A->SetDataSet(&DS);
    auto* B = new TIntegerField(&DS);
    B->SetFieldName("x");
    try {
        // Names are compared without regard to case, so x clashes with X and the refused field
        // stays outside the data set.
        B->SetDataSet(&DS);
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "T: Duplicate field name 'x'");
    }
    try {
        // Reading a field that has no data set raises rather than returning a default.
        B->AsInteger();
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Field 'x' has no dataset");
    }
    EXPECT_EQ(DS.FieldCount(), 1);
    // Only A ever entered the list, and deleting it removes it.
    delete A;   // a freed field leaves its data set's list
    EXPECT_EQ(DS.FieldCount(), 0);
}

TEST(Fields, TypeMismatchWithTheDefinitionIsRefusedAtOpen) {
    TVectorDataSet DS;
    DS.SetName("T");
    DS.FieldDefs()->Add("X", ftString, 10);
    // A persistent Integer field is bound to a definition of String type; Open compares the two
    // and refuses, and the data set stays closed.
    auto* F = new TIntegerField(&DS);
    F->SetFieldName("X");
    F->SetDataSet(&DS);
    try {
        DS.Open();
        FAIL() << "no exception";
    } catch (const rtl::EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "T: Type mismatch for field 'X', expecting: Integer actual: String");
    }
    EXPECT_FALSE(DS.Active());
}

TEST(Fields, AggregateFieldsLiveApart) {
    TVectorDataSet DS;
    DS.FieldDefs()->Add("ID", ftInteger);
    // An aggregate field joins AggFields and not Fields, yet FindField finds it by name regardless
    // of case; its value is set directly, with no record.
    auto* Agg = new TAggregateField(&DS);
    Agg->SetFieldName("Total");
    Agg->SetDataSet(&DS);
    EXPECT_EQ(DS.AggFields()->Count(), 1);
    EXPECT_EQ(DS.Fields()->Count(), 0);
    EXPECT_EQ(DS.FindField("TOTAL"), Agg);
    EXPECT_TRUE(Agg->IsNull());
    Agg->SetAggregateValue(rtl::Variant(5));
    EXPECT_EQ(Agg->AsString(), "5");
    // Opening creates the ID field from its definition, and the count still leaves the aggregate
    // out.
    DS.Open();
    EXPECT_EQ(DS.FieldCount(), 1);
}

TEST(FieldDefs, AddFindAndCreateFields) {
    TVectorDataSet DS;
    DS.SetName("T");
    // The fourth argument marks the definition as required, as the copy below shows.
    DS.FieldDefs()->Add("A", ftString, 12, true);
    DS.FieldDefs()->Add("B", ftBCD, 2);
    DS.FieldDefs()->Items(1)->SetPrecision(10);
    EXPECT_EQ(DS.FieldDefs()->Count(), 2);
    // Find matches regardless of case and FieldNo counts from 1; IndexOf returns -1 where Find
    // raises.
    EXPECT_EQ(DS.FieldDefs()->Find("b")->FieldNo(), 2);
    EXPECT_EQ(DS.FieldDefs()->IndexOf("zz"), -1);
    EXPECT_THROW(DS.FieldDefs()->Find("zz"), rtl::EDatabaseError);
    // With no owner given, the field is owned by the definitions' data set and takes its Size and
    // Precision from the definition.
    TField* F = DS.FieldDefs()->Items(1)->CreateField(nullptr);
    EXPECT_EQ(F->Owner(), &DS);
    EXPECT_EQ(F->DataSet(), &DS);
    EXPECT_EQ(F->Size(), 2);
    EXPECT_EQ(static_cast<TBCDField*>(F)->Precision(), 10);

    TFieldDefs Copy(nullptr);
    // Assign copies every definition with its Size and Required flag; Delete renumbers the rest,
    // so the former second definition becomes FieldNo 1.
    Copy.Assign(DS.FieldDefs());
    EXPECT_EQ(Copy.Count(), 2);
    EXPECT_TRUE(Copy.Items(0)->Required());
    EXPECT_EQ(Copy.Items(0)->Size(), 12);
    Copy.Delete(0);
    EXPECT_EQ(Copy.Items(0)->FieldNo(), 1);
}

TEST(IndexDefs, FindByNameAndFields) {
    TIndexDefs Defs(nullptr);
    Defs.Add("PK", "ID", {ixPrimary, ixUnique});
    Defs.Add("ByName", "LAST;FIRST", {ixCaseInsensitive});
    EXPECT_EQ(Defs.Count(), 2);
    EXPECT_TRUE(Defs.Find("pk")->Options().Contains(ixUnique));
    // FindIndexForFields matches a leading part of an index's field list regardless of case: LAST
    // finds ByName, while FIRST alone finds nothing because it is not the leading field.
    EXPECT_EQ(Defs.FindIndexForFields("last"), Defs.Items(1));
    EXPECT_EQ(Defs.FindIndexForFields("LAST;FIRST"), Defs.Items(1));
    EXPECT_EQ(Defs.FindIndexForFields("FIRST"), nullptr);
    // PK covers ID, yet the call with true returns null, so that argument narrows the match beyond
    // the field list.
    EXPECT_EQ(Defs.GetIndexForFields("ID", true), nullptr);
    EXPECT_THROW(Defs.Find("nope"), rtl::EDatabaseError);
    TIndexDefs Copy(nullptr);
    Copy.Assign(&Defs);
    // Assign copies the field list text as it was given.
    EXPECT_EQ(Copy.Items(1)->Fields(), "LAST;FIRST");
}

TEST(Fields, AggregatesMayBeAddedAndRenamedWhileOpen) {
    TVectorDataSet DS;
    DS.FieldDefs()->Add("ID", ftInteger);
    DS.Open();
    // Aggregate fields may join an open data set and be renamed there; lookup follows the new
    // name.
    auto* Agg = new TAggregateField(&DS);
    Agg->SetFieldName("Aggregate0");
    Agg->SetDataSet(&DS);
    Agg->SetFieldName("Sum");
    EXPECT_EQ(DS.AggFields()->FindField("SUM"), Agg);
    // Deleting the aggregate removes it from AggFields.
    delete Agg;
    EXPECT_EQ(DS.AggFields()->Count(), 0);
    auto* Plain = new TIntegerField(&DS);
    Plain->SetFieldName("X");
    // A plain field still cannot join while the data set is open.
    EXPECT_THROW(Plain->SetDataSet(&DS), rtl::EDatabaseError);   // not while open
}
