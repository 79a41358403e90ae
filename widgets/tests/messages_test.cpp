// The message table, its lookup and the exception texts.
#include <gtest/gtest.h>

#include "widgets/messages.h"

using namespace widgets;

TEST(MessageTable, EveryListedNumberIsFound) {
    // 30219 is listed between 30223 and 30224; a table kept in listed order hid it from the search.
    ASSERT_EQ(MessageCount(), 375);
    // Each index is checked in turn, so a wrong count asserted above would stop the loop before it
    // walks past the table.
    for (int I = 0; I < MessageCount(); ++I) {
        SCOPED_TRACE(MessageNumberAt(I));
        if (I > 0) {
            // Neighbours must be strictly increasing, which also fails on a duplicate number; the
            // lookup is only expected to find every entry when this order holds.
            EXPECT_LT(MessageNumberAt(I - 1), MessageNumberAt(I));
        }
        // An empty result is how LookupMessageNumber reports a number it does not find.
        EXPECT_NE(LookupMessageNumber(MessageNumberAt(I)), "");
    }
}

struct TextCase {
    rtl::Cardinal Number;
    const char* Expect;
};
// Listed numbers, a number with bits set above the low 16 (30189 + 65536 = 95725, which reads as
// 30189), a gap, numbers just outside the listed ones, and a text whose leading blank must
// survive.
static const TextCase kTexts[] = {
    {30168, "Unknown Error condition"},
    {30219, "Index is out of bounds for sparse array"},
    {30224, "Requested field type is not supported"},
    {30189 + 65536, "No Window's timers are available"},   // only the low 16 bits count
    {30267, "Unknown"},                                    // a gap
    {30167, "Unknown"},
    {34542, "Unknown"},
    {30285, " - Desc"},                                    // blanks kept
    {33843, "ccWordRight"},
    {34541, "HH:MM:SS            Time mask ( 3:25: 7) Allows entry of 0 through 9 plus space Hours, minutes, and "
            "seconds are padded with spaces"},
};

// GetMessageText gives "Unknown" for a number that is not listed, while LookupMessageNumber gives
// an empty string for the same number, as the final check on gap 30267 shows.
TEST(MessageTable, GetMessageText) {
    for (const auto& C : kTexts) {
        SCOPED_TRACE(C.Number);
        EXPECT_EQ(GetMessageText(C.Number), C.Expect);
    }
    EXPECT_EQ(LookupMessageNumber(30267), "");
}

struct RangeCase {
    rtl::Byte DataType;
    const char* Expect;
};
// 0x84 (132) gives the same text as 4, so the 0x80 bit does not change the choice; 0 and 16 fall
// back to the generic text.
static const RangeCase kRanges[] = {
    {4, "Invalid range. Enter a value between (-2147483648) and (2147483647)"},
    {0x84, "Invalid range. Enter a value between (-2147483648) and (2147483647)"},   // flag bits ignored
    {5, "Invalid range. Enter a value between (0) and (65535)"},
    {6, "Invalid range. Enter a value between (-32768) and (32767)"},
    {7, "Invalid range. Enter a value between (0) and (255)"},
    {8, "Invalid range. Enter a value between (-128) and (127)"},
    {9, "Invalid range. Enter a value between (-1.7e+38) and (+1.7e+38)"},
    {10, "Invalid range. Enter a value between (-1.1e+4932) and (+1.1e+4932)"},
    {11, "Invalid range. Enter a value between (-1.7e+308) and (+1.7e+308)"},
    {12, "Invalid range. Enter a value between (-3.4e+38) and (+3.4e+38)"},
    {13, "Invalid range. Enter a value between (-9.2e+18) and (+9.2e+18)"},
    {14, "Invalid date range. Enter a value using 'MM/dd/yyyy' as the format"},
    {15, "Invalid time range. Enter a value using 'hh:mm:ss' as the format"},
    {0, "Invalid range value"},
    {16, "Invalid range value"},
};

// The date and time texts take their format from the RangeDateMask and RangeTimeMask hooks, which
// are shared globals, so they are fixed here and put back afterwards for later tests.
TEST(Exceptions, InvalidRangeValueTextByDataType) {
    auto SavedDate = RangeDateMask;
    auto SavedTime = RangeTimeMask;
    RangeDateMask = [] { return std::string("MM/dd/yyyy"); };
    RangeTimeMask = [] { return std::string("hh:mm:ss"); };
    for (const auto& C : kRanges) {
        SCOPED_TRACE(int(C.DataType));
        EInvalidRangeValue E(C.DataType);
        EXPECT_EQ(E.Message(), C.Expect);
    }
    RangeDateMask = SavedDate;
    RangeTimeMask = SavedTime;
}

TEST(Exceptions, FamilyAndTexts) {
    try {
        // The catch clause names a base class, so the test also proves EDuplicateCommand derives
        // from ECmdProcessorError; otherwise the throw escapes the test.
        throw EDuplicateCommand();
    } catch (const ECmdProcessorError& E) {
        EXPECT_EQ(E.Message(), "Duplicate command found while adding a new command to the table");
    }
    try {
        throw ETableNotFound();
    } catch (const EOvcException& E) {
        EXPECT_EQ(E.Message(), "Command table not found or command table index out of range");
    }
    // The mask given to the constructor is appended after ": ".
    EXPECT_EQ(EInvalidPictureMask("99x").Message(), "Invalid picture mask: 99x");
    EXPECT_EQ(ENoTimersAvailable().Message(), "No Window's timers are available");
    EXPECT_EQ(EInvalidDataType().Message(), "Invalid data type for this field");
    EXPECT_EQ(EInvalidPageIndex().Message(), "Invalid page index value");
    EXPECT_EQ(EInvalidTabFont().Message(), "Invalid font. Non toTop oriented tabs require a True-Type font");
    // Binding the temporary to a const reference keeps it alive for the dynamic_cast below, which
    // checks that EInvalidTabFont is an ENotebookError.
    const rtl::Exception& Base = EInvalidTabFont();
    EXPECT_NE(dynamic_cast<const ENotebookError*>(&Base), nullptr);
}

TEST(Exceptions, AlphaCharSet) {
    const TCharSet& S = AlphaCharSet();
    for (unsigned char C : std::string(" ,-.AZaz")) EXPECT_TRUE(S.test(C)) << C;
    for (unsigned char C : std::string("09_!@")) EXPECT_FALSE(S.test(C)) << C;
    EXPECT_TRUE(S.test(0xC4));    // A with diaeresis in Windows-1252
    EXPECT_TRUE(S.test(0xE9));    // e with acute
    EXPECT_FALSE(S.test(0xD7));   // multiplication sign
}
