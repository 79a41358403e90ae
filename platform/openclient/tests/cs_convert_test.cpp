// cs_convert between character text and every Open Client type, both ways,
// with the CS-Library message a failure leaves.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/cspublic.h"
#include "openclient/messages.h"

namespace {

class CsConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context version must match the one the library's headers expect; every test below
        // shares this one context and drops it in TearDown.
        ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
        // Turns on inline message handling, so a failed cs_convert stores a client message on Ctx
        // that MessageCount and cs_diag CS_GET can read back, rather than passing it to a
        // callback.
        ASSERT_EQ(cs_diag(Ctx, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr), CS_SUCCEED);
    }
    void TearDown() override { cs_ctx_drop(Ctx); }

    // Builds a data format for cs_convert. It is zero-filled first, so every field not set here
    // (name, count, locale, status) is zero rather than stack garbage, which cs_convert would
    // otherwise read.
    static CS_DATAFMT Fmt(CS_INT Type, CS_INT MaxLength, CS_INT Format = CS_FMT_UNUSED, CS_INT Precision = 0,
                          CS_INT Scale = 0)
    {
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = Type;
        F.maxlength = MaxLength;
        F.format = Format;
        F.precision = Precision;
        F.scale = Scale;
        return F;
    }

    // Text -> Type -> text; rc of the first step, text of the second.
    CS_RETCODE RoundTrip(const std::string& Text, CS_INT Type, CS_INT Precision, CS_INT Scale, std::string& Out)
    {
        CS_DATAFMT Src = Fmt(CS_CHAR_TYPE, static_cast<CS_INT>(Text.size()));
        // 64 bytes holds the largest fixed type used here (a 38-digit numeric) with room to spare;
        // Precision and Scale only matter for numeric and decimal.
        CS_DATAFMT Mid = Fmt(Type, 64, CS_FMT_UNUSED, Precision, Scale);
        unsigned char Value[64] = {};
        CS_INT Len = 0;
        const CS_RETCODE R = cs_convert(Ctx, &Src, Text.data(), &Mid, Value, &Len);
        // A failed first step returns at once, so Out stays as the caller left it and only the
        // first step's message is on the context.
        if (R != CS_SUCCEED) return R;
        // The second step must read exactly the bytes the first wrote. For a varbinary from
        // "0102ff" that is 3, not the 64-byte buffer size.
        Mid.maxlength = Len;
        CS_DATAFMT Dest = Fmt(CS_CHAR_TYPE, 100, CS_FMT_NULLTERM);
        char Buf[100] = {};
        CS_INT OutLen = 0;
        // Turning a stored value back into text is expected never to fail for these cases; the
        // source text is printed if it does.
        EXPECT_EQ(cs_convert(Ctx, &Mid, Value, &Dest, Buf, &OutLen), CS_SUCCEED) << Text;
        // Out is read as a C string, which relies on CS_FMT_NULLTERM having terminated Buf.
        Out = Buf;
        return R;
    }

    CS_INT MessageCount()
    {
        CS_INT N = 0;
        // CS_STATUS with CS_CLIENTMSG_TYPE gives the number of client messages now stored on the
        // context. The return code is ignored, so N stays 0 if the call fails.
        cs_diag(Ctx, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &N);
        return N;
    }

    CS_CONTEXT* Ctx = nullptr;
};

struct ConvertCase {
    const char* Text;
    CS_INT Type;
    CS_INT Precision, Scale;
    const char* Expect;
    CS_RETCODE Rc;
    // Compared against CS_NUMBER of msgnumber, the number without its layer and origin bits; 0 for
    // cases that succeed.
    int MsgNumber;   // CS_NUMBER of the client message on failure
};

// Limits are probed one step past each edge. Money keeps four decimals in 64 bits, so its range is
// 922337203685477.5807 down to -922337203685477.5808 and "12.345" comes back as "12.3450". Money4
// does the same in 32 bits, which ends at 214748.3647. A numeric of precision 12 and scale 2
// leaves 10 digits before the point, so the 11-digit "12345678901" overflows, while "-0.5" gains a
// second decimal as "-0.50".
const ConvertCase kCases[] = {
    {"2147483647", CS_INT_TYPE, 0, 0, "2147483647", CS_SUCCEED, 0},
    {"-2147483648", CS_INT_TYPE, 0, 0, "-2147483648", CS_SUCCEED, 0},
    {"2147483648", CS_INT_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvOverflow},
    {"12x", CS_INT_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvSyntax},
    {" 42 ", CS_INT_TYPE, 0, 0, "42", CS_SUCCEED, 0},
    {"32767", CS_SMALLINT_TYPE, 0, 0, "32767", CS_SUCCEED, 0},
    {"32768", CS_SMALLINT_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvOverflow},
    {"255", CS_TINYINT_TYPE, 0, 0, "255", CS_SUCCEED, 0},
    {"-1", CS_TINYINT_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvOverflow},
    {"1", CS_BIT_TYPE, 0, 0, "1", CS_SUCCEED, 0},
    {"9223372036854775807", CS_BIGINT_TYPE, 0, 0, "9223372036854775807", CS_SUCCEED, 0},
    {"12.345", CS_MONEY_TYPE, 0, 0, "12.3450", CS_SUCCEED, 0},
    {"922337203685477.5807", CS_MONEY_TYPE, 0, 0, "922337203685477.5807", CS_SUCCEED, 0},
    {"-922337203685477.5808", CS_MONEY_TYPE, 0, 0, "-922337203685477.5808", CS_SUCCEED, 0},
    {"922337203685478", CS_MONEY_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvOverflow},
    {"214748.3647", CS_MONEY4_TYPE, 0, 0, "214748.3647", CS_SUCCEED, 0},
    {"214748.3648", CS_MONEY4_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvOverflow},
    {"1234567890.12", CS_NUMERIC_TYPE, 12, 2, "1234567890.12", CS_SUCCEED, 0},
    {"-0.5", CS_NUMERIC_TYPE, 12, 2, "-0.50", CS_SUCCEED, 0},
    {"99999999999999999999999999999999999999", CS_NUMERIC_TYPE, 38, 0, "99999999999999999999999999999999999999",
     CS_SUCCEED, 0},
    {"12345678901", CS_NUMERIC_TYPE, 12, 2, "", CS_FAIL, oc::MsgConvOverflow},
    {"1.5", CS_DECIMAL_TYPE, 5, 1, "1.5", CS_SUCCEED, 0},
    {"1.5", CS_FLOAT_TYPE, 0, 0, "1.5", CS_SUCCEED, 0},
    {"abc", CS_FLOAT_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvSyntax},
    {"0.25", CS_REAL_TYPE, 0, 0, "0.25", CS_SUCCEED, 0},
    // datetime: the full-precision form comes back as it went in.
    {"Dec 12 2026 10:30:15:123PM", CS_DATETIME_TYPE, 0, 0, "Dec 12 2026 10:30:15:123PM", CS_SUCCEED, 0},
    {"Dec 12 2026 10:30PM", CS_DATETIME_TYPE, 0, 0, "Dec 12 2026 10:30:00:000PM", CS_SUCCEED, 0},
    {"2026-12-12 22:30:15.123", CS_DATETIME_TYPE, 0, 0, "Dec 12 2026 10:30:15:123PM", CS_SUCCEED, 0},
    {"20261212 22:30", CS_DATETIME_TYPE, 0, 0, "Dec 12 2026 10:30:00:000PM", CS_SUCCEED, 0},
    {"Jan  1 1753 12:00:00:000AM", CS_DATETIME_TYPE, 0, 0, "Jan  1 1753 12:00:00:000AM", CS_SUCCEED, 0},
    {"Dec 31 9999 11:59:59:997PM", CS_DATETIME_TYPE, 0, 0, "Dec 31 9999 11:59:59:997PM", CS_SUCCEED, 0},
    {"Feb 30 2026", CS_DATETIME_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvSyntax},
    {"not a date", CS_DATETIME_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvSyntax},
    // smalldatetime has no seconds.
    {"Dec 12 2026 10:30PM", CS_DATETIME4_TYPE, 0, 0, "Dec 12 2026 10:30PM", CS_SUCCEED, 0},
    {"Jun  6 2079 11:59PM", CS_DATETIME4_TYPE, 0, 0, "Jun  6 2079 11:59PM", CS_SUCCEED, 0},
    {"Jun  7 2079", CS_DATETIME4_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvOverflow},
    // binary <-> char as hex
    {"0x0102FF", CS_BINARY_TYPE, 0, 0, "0102FF", CS_SUCCEED, 0},
    {"0102ff", CS_VARBINARY_TYPE, 0, 0, "0102FF", CS_SUCCEED, 0},
    {"0xZZ", CS_BINARY_TYPE, 0, 0, "", CS_FAIL, oc::MsgConvSyntax},
    {"plain text", CS_CHAR_TYPE, 0, 0, "plain text", CS_SUCCEED, 0},
};

TEST_F(CsConvert, CharToEveryTypeAndBack)
{
    for (const ConvertCase& C : kCases) {
        SCOPED_TRACE(std::string(C.Text) + " as type " + std::to_string(C.Type));
        // Messages are cleared for each case, so the count checked below belongs to this
        // conversion alone.
        cs_diag(Ctx, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
        std::string Out;
        EXPECT_EQ(RoundTrip(C.Text, C.Type, C.Precision, C.Scale, Out), C.Rc);
        if (C.Rc == CS_SUCCEED) {
            EXPECT_EQ(Out, C.Expect);
            EXPECT_EQ(MessageCount(), 0);
        } else {
            // A failure must leave exactly one message. ASSERT stops the test here, because
            // reading message 1 would be meaningless if there were none.
            ASSERT_EQ(MessageCount(), 1);
            CS_CLIENTMSG M;
            ASSERT_EQ(cs_diag(Ctx, CS_GET, CS_CLIENTMSG_TYPE, 1, &M), CS_SUCCEED);
            // The message text is printed beside the number, so a wrong number shows what the
            // library actually said.
            EXPECT_EQ(CS_NUMBER(M.msgnumber), C.MsgNumber) << M.msgstring;
        }
    }
}

// A sign and the blanks after it read alike for every numeric type: a text
// converts as its plain form does, or is refused as one. Before, "- 12"
// became a numeric and a money but not an integer or a float.
TEST_F(CsConvert, SignAndBlanksAlikeForEveryNumericType)
{
    struct SignCase {
        const char* Text;
        const char* Plain;   // the same number without blanks; null: no number at all
    };
    // Each signed text is checked against its plain form. A Plain of nullptr means the text holds
    // no number at all, so it must be refused with a syntax error. The sign may be followed by
    // blanks or a tab, but it must stand first and only once.
    const SignCase Cases[] = {
        {"- 12", "-12"}, {"+ 12", "12"}, {"-\t12", "-12"}, {"  -   12  ", "-12"}, {"- 1.5", "-1.5"}, {"- 0", "-0"},
        {"- -12", nullptr}, {"+-12", nullptr}, {"-+12", nullptr}, {"-", nullptr}, {"- ", nullptr}, {"12 -", nullptr},
        {"- 1 2", nullptr},
    };
    struct TypeCase {
        CS_INT Type;
        CS_INT Precision, Scale;
    };
    const TypeCase Types[] = {
        {CS_TINYINT_TYPE, 0, 0}, {CS_SMALLINT_TYPE, 0, 0}, {CS_INT_TYPE, 0, 0},   {CS_BIGINT_TYPE, 0, 0},
        {CS_BIT_TYPE, 0, 0},     {CS_REAL_TYPE, 0, 0},     {CS_FLOAT_TYPE, 0, 0}, {CS_MONEY_TYPE, 0, 0},
        {CS_MONEY4_TYPE, 0, 0},  {CS_NUMERIC_TYPE, 10, 2}, {CS_DECIMAL_TYPE, 10, 2},
    };
    // Each call clears the messages first. Msg stays 0 when no message was stored, so two
    // successes compare equal on Msg as well.
    auto Convert = [&](const std::string& Text, const TypeCase& T, std::string& Out, CS_INT& Msg) {
        cs_diag(Ctx, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
        Out.clear();
        Msg = 0;
        const CS_RETCODE R = RoundTrip(Text, T.Type, T.Precision, T.Scale, Out);
        CS_CLIENTMSG M;
        if (MessageCount() > 0 && cs_diag(Ctx, CS_GET, CS_CLIENTMSG_TYPE, 1, &M) == CS_SUCCEED) Msg = CS_NUMBER(M.msgnumber);
        return R;
    };
    for (const TypeCase& T : Types) {
        for (const SignCase& C : Cases) {
            SCOPED_TRACE("'" + std::string(C.Text) + "' as type " + std::to_string(T.Type));
            std::string Out, PlainOut;
            CS_INT Msg = 0, PlainMsg = 0;
            const CS_RETCODE R = Convert(C.Text, T, Out, Msg);
            if (!C.Plain) {
                EXPECT_EQ(R, CS_FAIL);
                EXPECT_EQ(Msg, oc::MsgConvSyntax);
                continue;
            }
            // Return code, text and message number must all match the plain form. For example, "-
            // 12" as tinyint must fail with the same overflow message as "-12", and "- 0" must
            // give whatever "-0" gives.
            EXPECT_EQ(R, Convert(C.Plain, T, PlainOut, PlainMsg));
            EXPECT_EQ(Out, PlainOut);
            EXPECT_EQ(Msg, PlainMsg);
        }
    }
    // The rule at work, not only alike: an integer and a float take it too.
    std::string Out;
    CS_INT Msg = 0;
    // The loop only proves the two forms behave alike, which would also hold if both failed. These
    // two checks prove the signed form with blanks is actually accepted.
    EXPECT_EQ(Convert("- 12", {CS_INT_TYPE, 0, 0}, Out, Msg), CS_SUCCEED);
    EXPECT_EQ(Out, "-12");
    EXPECT_EQ(Convert("- 12", {CS_FLOAT_TYPE, 0, 0}, Out, Msg), CS_SUCCEED);
    EXPECT_EQ(Out, "-12");
}

TEST_F(CsConvert, DatetimeKeepsEveryTickOfASecond)
{
    // Written out as text and read back, all 300 ticks of a second survive.
    for (CS_INT Tick = 0; Tick < 300; ++Tick) {
        // With 300 ticks a second, 300 * 3600 is one hour, and Tick adds 0 to 299 ticks on top of
        // it. Each pass therefore tests a different fraction of the same second.
        CS_DATETIME In{46000, 300 * 3600 + Tick}, Back{0, 0};
        CS_DATAFMT DtFmt = Fmt(CS_DATETIME_TYPE, sizeof(CS_DATETIME));
        CS_DATAFMT TxtFmt = Fmt(CS_CHAR_TYPE, 40, CS_FMT_NULLTERM);
        char Text[40] = {};
        CS_INT Len = 0;
        ASSERT_EQ(cs_convert(Ctx, &DtFmt, &In, &TxtFmt, Text, &Len), CS_SUCCEED);
        // The text is read back with exactly its own length, so the terminator and the zeros after
        // it are not parsed as part of the date.
        TxtFmt.maxlength = static_cast<CS_INT>(std::strlen(Text));
        ASSERT_EQ(cs_convert(Ctx, &TxtFmt, Text, &DtFmt, &Back, &Len), CS_SUCCEED) << Text;
        EXPECT_EQ(Back.dtdays, In.dtdays) << Text;
        EXPECT_EQ(Back.dttime, In.dttime) << Text;
    }
}

TEST_F(CsConvert, NumericFromTextTakesItsOwnPrecision)
{
    // precision and scale CS_SRC_VALUE: as many digits as the text has
    CS_DATAFMT Src = Fmt(CS_CHAR_TYPE, 7);
    // With CS_SRC_VALUE for both precision and scale, the numeric takes them from the text:
    // "-123.45" has 5 digits, 2 after the point.
    CS_DATAFMT Dest = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), CS_FMT_UNUSED, CS_SRC_VALUE, CS_SRC_VALUE);
    CS_NUMERIC N;
    CS_INT Len = 0;
    ASSERT_EQ(cs_convert(Ctx, &Src, "-123.45", &Dest, &N, &Len), CS_SUCCEED);
    EXPECT_EQ(N.precision, 5);
    EXPECT_EQ(N.scale, 2);
    // In the CS_NUMERIC layout, the first byte of array holds the sign, and 1 marks a negative
    // value.
    EXPECT_EQ(N.array[0], 1);   // negative
}

struct FormatCase {
    CS_INT Format;
    CS_INT MaxLength;
    const char* Expect;
    CS_INT Len;
    CS_RETCODE Rc;
};

TEST_F(CsConvert, CharacterDestinationFormats)
{
    // The source is "abc" in each case. CS_FMT_NULLTERM counts the terminator, giving 4.
    // CS_FMT_PADBLANK fills with blanks up to maxlength, giving 6. CS_FMT_UNUSED copies only the 3
    // characters. A destination of 3 with a terminator, or 2 without one, is too small and must
    // fail.
    const FormatCase Cases[] = {
        {CS_FMT_NULLTERM, 10, "abc", 4, CS_SUCCEED},     // the terminator is counted
        {CS_FMT_PADBLANK, 6, "abc   ", 6, CS_SUCCEED},
        {CS_FMT_UNUSED, 6, "abc", 3, CS_SUCCEED},
        {CS_FMT_NULLTERM, 3, "", 0, CS_FAIL},              // no room for the terminator
        {CS_FMT_UNUSED, 2, "", 0, CS_FAIL},
    };
    for (const FormatCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Format) + "/" + std::to_string(C.MaxLength));
        CS_DATAFMT Src = Fmt(CS_CHAR_TYPE, 3);
        CS_DATAFMT Dest = Fmt(CS_CHAR_TYPE, C.MaxLength, C.Format);
        char Buf[16];
        std::memset(Buf, 0, sizeof(Buf));
        CS_INT Len = -1;
        EXPECT_EQ(cs_convert(Ctx, &Src, "abc", &Dest, Buf, &Len), C.Rc);
        if (C.Rc != CS_SUCCEED) continue;
        // For the null-terminated case Len is 4, but only the 3 text bytes are compared; the
        // terminator is checked through Len.
        EXPECT_EQ(std::string(Buf, static_cast<size_t>(C.Len == 4 ? 3 : C.Len)), C.Expect);
        EXPECT_EQ(Len, C.Len);
    }
}

TEST_F(CsConvert, NullSourceAndEmptyText)
{
    // No source data: a NULL, which gives length 0.
    CS_DATAFMT Src = Fmt(CS_INT_TYPE, 4);
    CS_DATAFMT Dest = Fmt(CS_CHAR_TYPE, 10, CS_FMT_NULLTERM);
    // Buf starts as "x" and Len as -1, so the checks below prove that a NULL source actually
    // writes an empty result and a zero length.
    char Buf[10] = "x";
    CS_INT Len = -1;
    EXPECT_EQ(cs_convert(Ctx, &Src, nullptr, &Dest, Buf, &Len), CS_SUCCEED);
    EXPECT_EQ(Len, 0);
    EXPECT_STREQ(Buf, "");
    // An empty text is no value for a number: length 0.
    CS_DATAFMT Txt = Fmt(CS_CHAR_TYPE, 0);
    CS_DATAFMT IntFmt = Fmt(CS_INT_TYPE, 4);
    CS_INT V = 7;
    // V starts at 7; only the length is checked here, not what V holds afterwards.
    EXPECT_EQ(cs_convert(Ctx, &Txt, "", &IntFmt, &V, &Len), CS_SUCCEED);
    EXPECT_EQ(Len, 0);
}

// A conversion that fails leaves its destination as it was and writes
// nothing past maxlength. Before, the destination was zeroed first (8 bytes
// of a float or datetime into a buffer said to hold 2) and a truncated text
// was left behind.
struct FailCase {
    const char* Note;
    CS_INT SrcType;
    const void* Src;
    CS_INT SrcLen;
    CS_INT DestType;
    // MaxLength is also what the test sizes between its guard zones, so any byte written past it
    // shows up as a change in the trailing guard.
    CS_INT MaxLength;   // also the destination buffer's size
    CS_INT Format;
    int MsgNumber;
};

TEST_F(CsConvert, FailedConversionLeavesTheDestinationUntouched)
{
    // Only used as a datetime source that money cannot take; its field values play no part in the
    // outcome.
    static const CS_DATETIME When{46000, 0};
    // The first three cases give a destination too small for the type, and the library must refuse
    // them with a bad-argument message before converting anything. The same datetime-to-money pair
    // with 8 bytes reaches the conversion and fails as unsupported instead. The last cases fail
    // part way through: a syntax error, an overflow, cut text and cut binary.
    const FailCase Cases[] = {
        {"datetime into 2 bytes", CS_CHAR_TYPE, "Dec 12 2026", 11, CS_DATETIME_TYPE, 2, CS_FMT_UNUSED, oc::MsgBadArgument},
        {"float into 2 bytes", CS_CHAR_TYPE, "1.5", 3, CS_FLOAT_TYPE, 2, CS_FMT_UNUSED, oc::MsgBadArgument},
        {"unsupported into 2 bytes", CS_DATETIME_TYPE, &When, 8, CS_MONEY_TYPE, 2, CS_FMT_UNUSED, oc::MsgBadArgument},
        {"unsupported", CS_DATETIME_TYPE, &When, 8, CS_MONEY_TYPE, 8, CS_FMT_UNUSED, oc::MsgConvUnsupported},
        {"syntax", CS_CHAR_TYPE, "12x", 3, CS_INT_TYPE, 4, CS_FMT_UNUSED, oc::MsgConvSyntax},
        {"overflow", CS_CHAR_TYPE, "2147483648", 10, CS_INT_TYPE, 4, CS_FMT_UNUSED, oc::MsgConvOverflow},
        {"text cut", CS_CHAR_TYPE, "abcdef", 6, CS_CHAR_TYPE, 3, CS_FMT_NULLTERM, oc::MsgConvTruncated},
        {"padded text cut", CS_CHAR_TYPE, "abcdef", 6, CS_CHAR_TYPE, 4, CS_FMT_PADBLANK, oc::MsgConvTruncated},
        {"bad hex", CS_CHAR_TYPE, "0xZZ", 4, CS_BINARY_TYPE, 2, CS_FMT_UNUSED, oc::MsgConvSyntax},
        {"binary cut", CS_CHAR_TYPE, "0x010203", 8, CS_BINARY_TYPE, 2, CS_FMT_UNUSED, oc::MsgConvTruncated},
    };
    constexpr size_t Guard = 16;
    for (const FailCase& C : Cases) {
        SCOPED_TRACE(C.Note);
        cs_diag(Ctx, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
        // The destination sits between two 16-byte guard zones, and the whole vector is filled
        // with 0xA5. For "datetime into 2 bytes" that is 34 bytes, all of which must still be 0xA5
        // afterwards.
        std::vector<unsigned char> Buf(Guard + static_cast<size_t>(C.MaxLength) + Guard, 0xA5);
        CS_DATAFMT Src = Fmt(C.SrcType, C.SrcLen);
        CS_DATAFMT Dest = Fmt(C.DestType, C.MaxLength, C.Format);
        CS_INT Len = -1;
        EXPECT_EQ(cs_convert(Ctx, &Src, C.Src, &Dest, Buf.data() + Guard, &Len), CS_FAIL);
        // Len starts at -1, so a failure must still report a length of 0.
        EXPECT_EQ(Len, 0);
        EXPECT_EQ(Buf, std::vector<unsigned char>(Buf.size(), 0xA5));
        ASSERT_EQ(MessageCount(), 1);
        CS_CLIENTMSG M;
        ASSERT_EQ(cs_diag(Ctx, CS_GET, CS_CLIENTMSG_TYPE, 1, &M), CS_SUCCEED);
        EXPECT_EQ(CS_NUMBER(M.msgnumber), C.MsgNumber) << M.msgstring;
    }
}

TEST_F(CsConvert, MisuseFailsWithoutCrash)
{
    CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
    CS_INT V = 0;
    CS_INT Len = 0;
    // Each call misuses a different argument: a null source format, a null context, and a
    // destination type of 999, which is no Open Client type. Each must fail without crashing.
    EXPECT_EQ(cs_convert(Ctx, nullptr, "1", &F, &V, &Len), CS_FAIL);
    EXPECT_EQ(cs_convert(nullptr, &F, &V, &F, &V, &Len), CS_FAIL);
    CS_DATAFMT Bad = Fmt(999, 4);
    CS_DATAFMT Src = Fmt(CS_CHAR_TYPE, 1);
    EXPECT_EQ(cs_convert(Ctx, &Src, "1", &Bad, &V, &Len), CS_FAIL);
    // The null-context call has no context to store a message on, so only the other two can be
    // counted on Ctx; hence at least 2.
    EXPECT_GE(MessageCount(), 2);
}

} // namespace
