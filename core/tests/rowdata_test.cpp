// Column descriptions, value holders, their lists and the date conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/rowdata.h"
#include "rtl/sysutils.h"

using namespace tarnix;

namespace {

// Shows milliseconds so the rounding of 1/300-second ticks can be seen.
std::string Show(rtl::TDateTime Value) { return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Value); }

// Days count from 1900-01-01, and a tick is 1/300 s. Tick 1 is 3.33 ms and shows .003, while tick
// 2 is 6.67 ms and rounds to .007. Tick 25919999 (300*86400-1) is the last tick of a day,
// 23:59:59.997. Negative day counts reach dates before 1900.
TEST(CSDateTime, ToDateTime) {
    struct Case {
        CS_INT Days, Ticks;
        const char* Expect;
    };
    const Case Cases[] = {
        {0, 0, "1900-01-01 00:00:00.000"},
        {0, 300, "1900-01-01 00:00:01.000"},
        {0, 1, "1900-01-01 00:00:00.003"},
        {0, 2, "1900-01-01 00:00:00.007"},
        {0, 25919999, "1900-01-01 23:59:59.997"},
        {45000, 300 * 3600 * 13, "2023-03-17 13:00:00.000"},
        {-1, 0, "1899-12-31 00:00:00.000"},
        {-53690, 300 * 3600 * 6, "1753-01-01 06:00:00.000"},   // dates before 1900 too
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expect);
        CS_DATETIME Value{C.Days, C.Ticks};
        EXPECT_EQ(Show(CSDateTimeToDateTime(Value)), C.Expect);
        TCSRecordData Holder;
        // The same bytes placed raw in a holder must read back as the same time through
        // AsDateTime.
        std::memcpy(Holder.AllocRawValue(sizeof(CS_DATETIME)), &Value, sizeof(Value));
        EXPECT_EQ(Show(Holder.AsDateTime()), C.Expect);
    }
}

TEST(CSDateTime, SmallDateTime) {
    // The small form holds days and minutes; 1439 minutes is 23:59.
    CS_DATETIME4 Value{0, 1439};
    EXPECT_EQ(Show(CSDateTime4ToDateTime(Value)), "1900-01-01 23:59:00.000");
    TCSRecordData Holder;
    std::memcpy(Holder.AllocRawValue(sizeof(Value)), &Value, sizeof(Value));
    EXPECT_EQ(Show(Holder.AsSmallDateTime()), "1900-01-01 23:59:00.000");
}

// The reverse conversion rounds to ticks. 10 ms gives 3 ticks. At .997, 23:59:59 gives 25919700
// ticks plus 299.1, which rounds to 25919999. At .999 the extra is 299.7, which rounds to
// 25920000, a full day, so the result must be day 1, tick 0.
TEST(CSDateTime, FromDateTimeCarriesIntoNextDay) {
    struct Case {
        rtl::TDateTime Value;
        CS_INT Days, Ticks;
    };
    const Case Cases[] = {
        {rtl::EncodeDate(1900, 1, 1), 0, 0},
        {rtl::EncodeDate(1900, 1, 1) + rtl::EncodeTime(0, 0, 1, 0), 0, 300},
        {rtl::EncodeDate(1900, 1, 1) + rtl::EncodeTime(0, 0, 0, 10), 0, 3},
        // 23:59:59.999 used to give tick 25,920,000, past the last tick of a day.
        {rtl::EncodeDate(1900, 1, 1) + rtl::EncodeTime(23, 59, 59, 999), 1, 0},
        {rtl::EncodeDate(1900, 1, 1) + rtl::EncodeTime(23, 59, 59, 997), 0, 25919999},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(Show(C.Value));
        const CS_DATETIME Result = DateTimeToCSDateTime(C.Value);
        EXPECT_EQ(Result.dtdays, C.Days);
        EXPECT_EQ(Result.dttime, C.Ticks);
    }
}

// Each AllocRawValue takes a new size, and each typed reader interprets the raw bytes. The tiny
// value 250 reads back as 250, and a non-zero value reads as true.
TEST(TCSRecordData, TypedReaders) {
    TCSRecordData Holder;
    CS_INT Int = -123456;
    std::memcpy(Holder.AllocRawValue(4), &Int, 4);
    EXPECT_EQ(Holder.AsInteger(), -123456);
    CS_SMALLINT Small = -12;
    std::memcpy(Holder.AllocRawValue(2), &Small, 2);
    EXPECT_EQ(Holder.AsSmallint(), -12);
    CS_TINYINT Tiny = 250;
    std::memcpy(Holder.AllocRawValue(1), &Tiny, 1);
    EXPECT_EQ(Holder.AsByte(), 250);
    EXPECT_TRUE(Holder.AsBoolean());
    CS_REAL Real = 1.5f;
    std::memcpy(Holder.AllocRawValue(4), &Real, 4);
    EXPECT_DOUBLE_EQ(Holder.AsReal(), 1.5);
    CS_FLOAT Float = -2.25;
    std::memcpy(Holder.AllocRawValue(8), &Float, 8);
    EXPECT_DOUBLE_EQ(Holder.AsFloat(), -2.25);
    // The copy is freed with std::free, so the caller owns it.
    void* Copy = Holder.CopyValue(8);
    EXPECT_EQ(std::memcmp(Copy, &Float, 8), 0);
    std::free(Copy);
    Holder.FreeRawValue();
    EXPECT_EQ(Holder.AsInteger(), 0);   // no value: zero, never a read through nothing
}

TEST(TCSRecordData, BuffersAndDescriptor) {
    TCSRecordData Holder;
    EXPECT_EQ(Holder.BindText(), "");   // an unbound holder reads as empty
    char* Buffer = Holder.AllocBindBuffer(8);
    // An 8-byte allocation reports a size of 7.
    EXPECT_EQ(Holder.BufferSize(), 7);
    std::strcpy(Buffer, "abc");
    EXPECT_EQ(Holder.BindText(), "abc");
    EXPECT_FALSE(Holder.HasIODesc());
    // The descriptor is created on first use with a zero total length, and later calls return the
    // same pointer.
    CS_IODESC* Desc = Holder.IODesc();
    EXPECT_EQ(Desc->total_txtlen, 0);
    EXPECT_EQ(Holder.IODesc(), Desc);
    Holder.SetOwnedObject(new rtl::TObject);
    // Releases the bind buffer, the raw value and the owned object together.
    Holder.FreeBuffers();
    EXPECT_EQ(Holder.BindBuffer(), nullptr);
    EXPECT_EQ(Holder.RawValue(), nullptr);
    EXPECT_EQ(Holder.OwnedObject(), nullptr);
}

TEST(Managers, GrowClearAndFreeBuffers) {
    // The constructor creates the given number of holders, and Grow adds more: 2 + 3 = 5.
    TCSRecordDataManager Records(2);
    EXPECT_EQ(Records.Count(), 2);
    Records.Grow(3);
    EXPECT_EQ(Records.Count(), 5);
    Records.Items(1)->AllocBindBuffer(10);
    Records.FreeBindBuffers();
    EXPECT_EQ(Records.Items(1)->BindBuffer(), nullptr);
    EXPECT_EQ(Records.Count(), 5);
    Records.FreeBuffers();   // holders without buffers free nothing and the list empties
    EXPECT_EQ(Records.Count(), 0);

    TCSComputeColumnDataManager Computes(1);
    Computes.Items(0)->Operator = 5370;
    Computes.Clear();
    EXPECT_EQ(Computes.Count(), 0);
    // This list throws std::out_of_range for an index past its end.
    EXPECT_THROW(Computes.Items(0), std::out_of_range);
}

// A 40-character name is cut to its first 30 characters while NameLen keeps 40. The other format
// fields are copied as given, and a numeric column is not marked as a character column.
TEST(Managers, FillColumnCutsName) {
    TCSColumnDataManager Columns(1);
    CS_DATAFMT Fmt{};
    std::strcpy(Fmt.name, "a_column_name_of_forty_characters_long_x");
    Fmt.namelen = 40;
    Fmt.datatype = CS_NUMERIC_TYPE;
    Fmt.maxlength = 35;
    Fmt.scale = 2;
    Fmt.precision = 10;
    Fmt.format = CS_FMT_NULLTERM;
    Fmt.usertype = 7;
    Fmt.status = CS_CANBENULL;
    Columns.FillColumn(0, Fmt);
    const TCSColumnData* C = Columns.Items(0);
    EXPECT_EQ(C->Name, "a_column_name_of_forty_charact");
    EXPECT_EQ(C->NameLen, 40);
    EXPECT_EQ(C->DataType, CS_NUMERIC_TYPE);
    EXPECT_EQ(C->MaxLength, 35);
    EXPECT_EQ(C->Scale, 2);
    EXPECT_EQ(C->Precision, 10);
    EXPECT_EQ(C->Format, CS_FMT_NULLTERM);
    EXPECT_EQ(C->UserType, 7);
    EXPECT_EQ(C->Status, CS_CANBENULL);
    EXPECT_FALSE(C->CharColumn);
}

} // namespace
