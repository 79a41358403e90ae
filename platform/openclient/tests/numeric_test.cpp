// Exact numerics through the Open Client layer: one table of values sent as
// SQL literals, as ct_param numerics and by bulk copy In, read back with
// ct_fetch as CS_NUMERIC and as text; cs_convert at the limits; a bind of
// too small a precision.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "openclient/bkpublic.h"
#include "openclient/messages.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// Msg: 0 when the value is stored (as Stored reads), else the server's
// message number for a literal or a parameter; bulk copy In refuses the row
// with the layer's MsgBulkRow.
struct StoreCase {
    const char* Text;
    const char* Type;
    // Stored is "" for refused values, which also matches what ReadBack gives for an empty table.
    const char* Stored;
    int Msg;
};

// Rounding is half away from zero at the column's scale: "1.005" becomes 1.01 and "-1.005" becomes
// -1.01. "999.995" would round to 1000.00, six digits against precision 5, so it is refused. "-0"
// is stored without its sign.
const StoreCase kStoreCases[] = {
    {"12345678901234567890.1234567890", "numeric(38,10)", "12345678901234567890.1234567890", 0},
    {"9999999999999999999999999999.9999999999", "numeric(38,10)", "9999999999999999999999999999.9999999999", 0},
    {"-9999999999999999999999999999.9999999999", "numeric(38,10)", "-9999999999999999999999999999.9999999999", 0},
    {"10000000000000000000000000000", "numeric(38,10)", "", 247},
    {"-10000000000000000000000000000", "numeric(38,10)", "", 247},
    {"0.0000000001", "numeric(38,10)", "0.0000000001", 0},
    {"-0.0000000001", "numeric(38,10)", "-0.0000000001", 0},
    {"0.00000000005", "numeric(38,10)", "0.0000000001", 0},
    {"000123.4500", "numeric(38,10)", "123.4500000000", 0},
    {"-0", "numeric(38,10)", "0.0000000000", 0},
    {"9223372036854775808", "numeric(38,10)", "9223372036854775808.0000000000", 0},
    {"99999999999999999999", "decimal(20,0)", "99999999999999999999", 0},
    {"123456789012345678901", "decimal(20,0)", "", 247},
    {"99999999999999999999999999999999999999", "numeric(38,0)", "99999999999999999999999999999999999999", 0},
    {"-99999999999999999999999999999999999999", "numeric(38,0)", "-99999999999999999999999999999999999999", 0},
    {"0.99999999999999999999999999999999999999", "numeric(38,38)", "0.99999999999999999999999999999999999999", 0},
    {"1", "numeric(38,38)", "", 247},
    {"1234567890123456789012345678.99", "numeric(30,2)", "1234567890123456789012345678.99", 0},
    {"1.005", "numeric(5,2)", "1.01", 0},
    {"-1.005", "numeric(5,2)", "-1.01", 0},
    {"999.995", "numeric(5,2)", "", 247},
};

class Numerics : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Cl.Connect(Server, "sa", "", true), CS_SUCCEED);
        ASSERT_EQ(cs_diag(Cl.Ctx, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr), CS_SUCCEED);   // cs_convert's messages inline
    }

    // Zeroing first leaves name, namelen, status and the other unset fields at 0. A count of 1
    // binds one row at a time.
    static CS_DATAFMT Fmt(CS_INT Type, CS_INT MaxLength, CS_INT Precision = 0, CS_INT Scale = 0)
    {
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = Type;
        F.maxlength = MaxLength;
        F.precision = Precision;
        F.scale = Scale;
        F.count = 1;
        return F;
    }

    // A CS_NUMERIC of Text at its own precision and scale.
    bool ToNumeric(const std::string& Text, CS_NUMERIC& Out)
    {
        // maxlength is the text size without a terminator, so exactly Text.size() bytes are
        // converted.
        CS_DATAFMT Src = Fmt(CS_CHAR_TYPE, static_cast<CS_INT>(Text.size()));
        CS_DATAFMT Dst = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), CS_SRC_VALUE, CS_SRC_VALUE);
        CS_INT Len = 0;
        return cs_convert(Cl.Ctx, &Src, const_cast<char*>(Text.data()), &Dst, &Out, &Len) == CS_SUCCEED;
    }

    std::string NumericText(const CS_NUMERIC& N)
    {
        // The numeric's own precision and scale are used, so nothing is rounded on the way to
        // text.
        CS_DATAFMT Src = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), N.precision, N.scale);
        CS_DATAFMT Dst = Fmt(CS_CHAR_TYPE, 100);
        char Buf[100] = {};
        CS_INT Len = 0;
        // "(failed)" can never equal an expected value, so a failed conversion shows up as a
        // mismatch.
        if (cs_convert(Cl.Ctx, &Src, const_cast<CS_NUMERIC*>(&N), &Dst, Buf, &Len) != CS_SUCCEED) return "(failed)";
        // Len is the number of characters written; the string is built from it rather than from a
        // terminator.
        return std::string(Buf, static_cast<size_t>(Len));
    }

    // The server messages of the last command: their numbers.
    std::vector<CS_INT> ServerNumbers()
    {
        std::vector<CS_INT> N;
        for (const CS_SERVERMSG& M : Cl.ServerMessages()) N.push_back(M.msgnumber);
        return N;
    }

    // "insert n values (@p)" with @p a CS_NUMERIC.
    void InsertParam(const CS_NUMERIC& V)
    {
        // ASSERTs in this void helper return only from the helper, and the calling test goes on.
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "insert n values (@p)", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        CS_DATAFMT F = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), V.precision, V.scale);
        std::strcpy(F.name, "@p");
        F.namelen = CS_NULLTERM;
        F.status = CS_INPUTVALUE;
        // The format takes precision and scale from V itself, so ct_param sends the value at its
        // own precision.
        ASSERT_EQ(ct_param(Cl.Cmd, &F, const_cast<CS_NUMERIC*>(&V), sizeof(CS_NUMERIC), 0), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        // All results are drained so the next command can be issued.
        octest::ReadAll(Cl.Cmd);
    }

    // Bulk copy In of one character value; the layer's message numbers.
    std::vector<CS_INT> BulkIn(const std::string& Text)
    {
        // EXPECT is used because this helper returns a value and gtest's ASSERT needs a void
        // function.
        std::vector<CS_INT> Numbers;
        CS_BLKDESC* Desc = nullptr;
        EXPECT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        EXPECT_EQ(blk_init(Desc, CS_BLK_IN, "n", CS_NULLTERM), CS_SUCCEED);
        CS_DATAFMT F = Fmt(CS_CHAR_TYPE, static_cast<CS_INT>(Text.size()));
        CS_INT Len = static_cast<CS_INT>(Text.size());
        EXPECT_EQ(blk_bind(Desc, 1, &F, const_cast<char*>(Text.data()), &Len, nullptr), CS_SUCCEED);
        // The return codes of rowxfer, done and drop are ignored; the client messages collected
        // afterwards show the outcome.
        blk_rowxfer(Desc);
        blk_done(Desc, CS_BLK_ALL, nullptr);
        blk_drop(Desc);
        for (const CS_CLIENTMSG& M : Cl.ClientMessages()) Numbers.push_back(CS_NUMBER(M.msgnumber));
        return Numbers;
    }

    // The one value of n read back as CS_NUMERIC (at the described precision
    // and scale, shown as text) and as character text; "" when n is empty.
    void ReadBack(std::string& AsNumeric, std::string& AsText)
    {
        AsNumeric.clear();
        AsText.clear();
        // Selecting v twice lets column 1 be bound as a numeric and column 2 as text in the same
        // fetch.
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select v, v from n", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        CS_INT Type = 0;
        while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
            // Results other than rows, such as status results, are skipped.
            if (Type != CS_ROW_RESULT) continue;
            CS_DATAFMT D;
            ASSERT_EQ(ct_describe(Cl.Cmd, 1, &D), CS_SUCCEED);
            EXPECT_EQ(D.datatype == CS_NUMERIC_TYPE || D.datatype == CS_DECIMAL_TYPE, true);
            // FN uses the described precision and scale, so the fetch neither rounds nor
            // overflows.
            CS_DATAFMT FN = Fmt(D.datatype, sizeof(CS_NUMERIC), D.precision, D.scale);
            CS_DATAFMT FC = Fmt(CS_CHAR_TYPE, 100);
            CS_NUMERIC N;
            char Text[100] = {};
            CS_INT LN = 0, LC = 0;
            ASSERT_EQ(ct_bind(Cl.Cmd, 1, &FN, &N, &LN, nullptr), CS_SUCCEED);
            ASSERT_EQ(ct_bind(Cl.Cmd, 2, &FC, Text, &LC, nullptr), CS_SUCCEED);
            // For an empty table no fetch succeeds, so both strings stay "".
            while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr) == CS_SUCCEED) {
                EXPECT_EQ(N.precision, D.precision);
                EXPECT_EQ(N.scale, D.scale);
                AsNumeric = NumericText(N);
                AsText.assign(Text, static_cast<size_t>(LC));
            }
        }
    }

    TempServer Server;
    Client Cl;
};

} // namespace

// There are 21 cases times 3 paths. Each round creates the table anew, so every path starts empty.
TEST_F(Numerics, EveryDigitBySqlByParameterAndByBulkCopy)
{
    for (const StoreCase& C : kStoreCases) {
        for (const char* Path : {"literal", "ct_param", "bulk copy In"}) {
            SCOPED_TRACE(std::string(C.Text) + " into " + C.Type + " as " + Path);
            Cl.Run(std::string("create table n (v ") + C.Type + " null)");
            // Messages left by the create are drained before the insert is counted.
            Cl.ServerMessages();
            Cl.ClientMessages();
            std::vector<CS_INT> Expected;
            if (std::strcmp(Path, "literal") == 0) {
                Cl.Run(std::string("insert n values (") + C.Text + ")");
                // Example: "10000000000000000000000000000" has 29 integer digits, but
                // numeric(38,10) leaves 28, so the server reports 247 and stores nothing.
                if (C.Msg) Expected.push_back(C.Msg);
                EXPECT_EQ(ServerNumbers(), Expected);
            } else if (std::strcmp(Path, "ct_param") == 0) {
                CS_NUMERIC V;
                // The parameter is built at the text's own precision, so rounding or refusal
                // against the column type is left to the server.
                ASSERT_TRUE(ToNumeric(C.Text, V));
                InsertParam(V);
                if (C.Msg) Expected.push_back(C.Msg);
                EXPECT_EQ(ServerNumbers(), Expected);
            } else {
                // Bulk copy refuses at the client, so the expected number is the layer's
                // MsgBulkRow rather than the server's.
                if (C.Msg) Expected.push_back(oc::MsgBulkRow);
                EXPECT_EQ(BulkIn(C.Text), Expected);
                // Server messages from the bulk copy are discarded; only client messages are
                // compared.
                Cl.ServerMessages();
            }
            std::string AsNumeric, AsText;
            ReadBack(AsNumeric, AsText);
            EXPECT_EQ(AsNumeric, C.Stored);
            EXPECT_EQ(AsText, C.Stored);
            Cl.Run("drop table n");
        }
    }
}

// A numeric fetched into a CS_NUMERIC of too small a precision is reported,
// never stored wrong; a wide enough one takes every digit.
TEST_F(Numerics, TooSmallAPrecisionIsReported)
{
    // The stored value has 20 integer digits and 10 fraction digits.
    Cl.Run("create table n (v numeric(38,10) null)");
    Cl.Run("insert n values (12345678901234567890.1234567890)");
    struct BindCase {
        CS_INT Precision, Scale;
        const char* Text;
        CS_RETCODE Rc;
    };
    // Bindings at 38,10 and 30,10 hold all 30 digits. At 25,4 there are 21 integer digits, and the
    // fraction 1234567890 rounds to 1235. At 29,10 and at 19,0 only 19 integer digits remain for
    // 20, so the row fails.
    const BindCase Cases[] = {
        {38, 10, "12345678901234567890.1234567890", CS_SUCCEED},
        {30, 10, "12345678901234567890.1234567890", CS_SUCCEED},
        {25, 4, "12345678901234567890.1235", CS_SUCCEED},
        {29, 10, "", CS_ROW_FAIL},
        {19, 0, "", CS_ROW_FAIL},
    };
    for (const BindCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Precision) + "," + std::to_string(C.Scale));
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select v from n", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        CS_INT Type = 0;
        std::string Got;
        CS_RETCODE Rc = CS_FAIL;
        while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
            if (Type != CS_ROW_RESULT) continue;
            CS_DATAFMT F = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), C.Precision, C.Scale);
            CS_NUMERIC N;
            CS_SMALLINT Ind = 0;
            // The length pointer is null and only the indicator is bound.
            ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &N, nullptr, &Ind), CS_SUCCEED);
            CS_RETCODE R;
            // CS_ROW_FAIL reports a row that could not be stored without ending the fetch loop, so
            // the loop runs past it. Rc keeps the last code.
            while ((R = ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr)) == CS_SUCCEED || R == CS_ROW_FAIL) {
                Rc = R;
                // Got is set only on success, so a failed row leaves it "".
                if (R == CS_SUCCEED) Got = NumericText(N);
            }
        }
        EXPECT_EQ(Rc, C.Rc);
        EXPECT_EQ(Got, C.Text);
        const auto Msgs = Cl.ClientMessages();
        if (C.Rc == CS_ROW_FAIL) {
            ASSERT_EQ(Msgs.size(), 1u);
            EXPECT_EQ(CS_NUMBER(Msgs[0].msgnumber), oc::MsgConversion);
            EXPECT_NE(std::string(Msgs[0].msgstring).find("overflow"), std::string::npos) << Msgs[0].msgstring;
        } else {
            EXPECT_TRUE(Msgs.empty());
        }
    }
}

// cs_convert between numerics, text, integers, money and float at the limits.
TEST_F(Numerics, ConvertAtTheLimits)
{
    struct ConvCase {
        const char* Text;      // the source, as text converted at its own precision
        CS_INT Type;           // target
        CS_INT Precision, Scale;
        const char* Expect;    // the target as text
        CS_INT Msg;            // 0, or the CS-Library message
    };
    // Numeric(20,2) has 18 integer digits for 20, so that conversion overflows. Bigint drops ".9"
    // and int drops ".5" toward zero rather than rounding. The float case prints the double
    // closest to the source in full.
    const ConvCase Cases[] = {
        {"12345678901234567890.1234567890", CS_NUMERIC_TYPE, 38, 10, "12345678901234567890.1234567890", 0},
        {"12345678901234567890.1234567890", CS_NUMERIC_TYPE, 30, 2, "12345678901234567890.12", 0},
        {"12345678901234567890.1234567890", CS_NUMERIC_TYPE, 20, 2, "", oc::MsgConvOverflow},
        {"-99999999999999999999999999999999999999", CS_DECIMAL_TYPE, 38, 0, "-99999999999999999999999999999999999999", 0},
        {"922337203685477.5807", CS_MONEY_TYPE, 0, 0, "922337203685477.5807", 0},
        {"-922337203685477.5807", CS_MONEY_TYPE, 0, 0, "-922337203685477.5807", 0},
        {"922337203685477.5808", CS_MONEY_TYPE, 0, 0, "", oc::MsgConvOverflow},
        {"9223372036854775807.9", CS_BIGINT_TYPE, 0, 0, "9223372036854775807", 0},
        {"9223372036854775808", CS_BIGINT_TYPE, 0, 0, "", oc::MsgConvOverflow},
        {"-2147483648.5", CS_INT_TYPE, 0, 0, "-2147483648", 0},
        {"12345678901234567890.123456789", CS_FLOAT_TYPE, 0, 0, "12345678901234567168", 0},
        {"0.1", CS_FLOAT_TYPE, 0, 0, "0.1", 0},
    };
    for (const ConvCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        CS_NUMERIC Src;
        ASSERT_TRUE(ToNumeric(C.Text, Src));
        CS_DATAFMT SF = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), Src.precision, Src.scale);
        // Dst is sized to a CS_NUMERIC, and DF's maxlength says the same for every target type.
        CS_DATAFMT DF = Fmt(C.Type, sizeof(CS_NUMERIC), C.Precision, C.Scale);
        unsigned char Dst[sizeof(CS_NUMERIC)] = {};
        CS_INT Len = 0;
        // SetUp's CS_INIT keeps cs_convert messages inline, so they are read through cs_diag below
        // rather than from ClientMessages.
        Cl.ClientMessages();
        const CS_RETCODE R = cs_convert(Cl.Ctx, &SF, &Src, &DF, Dst, &Len);
        if (C.Msg) {
            EXPECT_EQ(R, CS_FAIL);
            CS_INT Count = 0;
            // CS_STATUS returns how many client messages are stored; exactly one is expected.
            ASSERT_EQ(cs_diag(Cl.Ctx, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &Count), CS_SUCCEED);
            ASSERT_EQ(Count, 1);
            CS_CLIENTMSG M;
            ASSERT_EQ(cs_diag(Cl.Ctx, CS_GET, CS_CLIENTMSG_TYPE, 1, &M), CS_SUCCEED);
            EXPECT_EQ(CS_NUMBER(M.msgnumber), C.Msg);
            // CS_CLEAR empties the store, so the next case counts from zero.
            cs_diag(Cl.Ctx, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
            continue;
        }
        ASSERT_EQ(R, CS_SUCCEED);
        // back to text through the library
        CS_DATAFMT TF = Fmt(CS_CHAR_TYPE, 100);
        char Text[100] = {};
        CS_INT TL = 0;
        // DF serves as the source format, so the target's own precision and scale shape the text.
        ASSERT_EQ(cs_convert(Cl.Ctx, &DF, Dst, &TF, Text, &TL), CS_SUCCEED);
        EXPECT_EQ(std::string(Text, static_cast<size_t>(TL)), C.Expect);
    }
}

namespace {

// A CS_NUMERIC built byte by byte, as a caller may: Magnitude in hexadecimal
// (at most 32 digits), right-aligned in the bytes its precision uses.
struct RawNumeric {
    const char* Name;
    int Precision, Scale, Sign;
    const char* Magnitude;
    const char* Stored;   // "" when refused
    CS_INT ConvMsg;       // cs_convert's message when refused
};

// Sign 0 is positive and 1 negative. Precisions 0 and 39, scale 6 over precision 5, and sign bytes
// 2 and 255 are all refused with MsgConvPrecision.
const RawNumeric kRawNumerics[] = {
    {"10^38-1", 38, 0, 0, "4B3B4CA85A86C47A098A223FFFFFFFFF", "99999999999999999999999999999999999999", 0},
    {"-(10^38-1)", 38, 0, 1, "4B3B4CA85A86C47A098A223FFFFFFFFF", "-99999999999999999999999999999999999999", 0},
    {"10^38", 38, 0, 0, "4B3B4CA85A86C47A098A224000000000", "", oc::MsgConvOverflow},
    {"2^128-1", 38, 0, 0, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "", oc::MsgConvOverflow},
    {"2^127+5", 38, 0, 0, "80000000000000000000000000000005", "", oc::MsgConvOverflow},
    {"-(2^127+5)", 38, 0, 1, "80000000000000000000000000000005", "", oc::MsgConvOverflow},
    {"10^5 at precision 5", 5, 0, 0, "0186A0", "", oc::MsgConvOverflow},
    {"10^5-1 at precision 5", 5, 0, 0, "01869F", "99999", 0},
    {"precision 0", 0, 0, 0, "01", "", oc::MsgConvPrecision},
    {"precision 39", 39, 0, 0, "01", "", oc::MsgConvPrecision},
    {"scale past precision", 5, 6, 0, "01", "", oc::MsgConvPrecision},
    {"sign byte 2", 38, 0, 2, "01", "", oc::MsgConvPrecision},
    {"sign byte 255", 38, 0, 255, "01", "", oc::MsgConvPrecision},
};

CS_NUMERIC Build(const RawNumeric& R)
{
    CS_NUMERIC N;
    std::memset(&N, 0, sizeof(N));
    N.precision = static_cast<CS_BYTE>(R.Precision);
    N.scale = static_cast<CS_BYTE>(R.Scale);
    N.array[0] = static_cast<CS_BYTE>(R.Sign);
    // the bytes the layout gives these precisions: sign byte and magnitude
    const int Bytes = R.Precision >= 38 ? 17 : R.Precision == 5 ? 4 : 2;
    const std::string Hex = R.Magnitude;
    int At = Bytes - 1;
    // The hex is read from its end two digits at a time and placed from array[Bytes-1] downward,
    // stopping before the sign byte. Example: "0186A0" at precision 5 puts A0 in array[3], 86 in
    // array[2] and 01 in array[1].
    for (size_t End = Hex.size(); End > 0 && At >= 1; End -= 2, --At)
        N.array[At] = static_cast<CS_BYTE>(std::stoi(Hex.substr(End - 2, 2), nullptr, 16));
    return N;
}

} // namespace

// A CS_NUMERIC whose value does not fit its precision, or whose precision,
// scale or sign byte is out of range, is refused by every way in (ct_param,
// a bulk copy bind, cs_convert) with a message, and nothing is stored; one
// that fits is taken whole.
TEST_F(Numerics, NumericsPastTheirPrecisionAreRefusedEveryWayIn)
{
    for (const RawNumeric& R : kRawNumerics) {
        const CS_NUMERIC N = Build(R);
        // A value counts as taken exactly when it has a non-empty Stored text.
        const bool Taken = *R.Stored != '\0';
        for (const char* Path : {"ct_param", "bulk copy In", "cs_convert"}) {
            SCOPED_TRACE(std::string(R.Name) + " by " + Path);
            Cl.Run("create table n (v numeric(38,0) null)");
            Cl.ServerMessages();
            Cl.ClientMessages();
            // F carries the raw value's own precision and scale, out-of-range ones included, so
            // the refusal has to come from the library.
            CS_DATAFMT F = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), R.Precision, R.Scale);
            if (std::strcmp(Path, "ct_param") == 0) {
                ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "insert n values (@p)", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
                std::strcpy(F.name, "@p");
                F.namelen = CS_NULLTERM;
                F.status = CS_INPUTVALUE;
                const CS_RETCODE Rc = ct_param(Cl.Cmd, &F, const_cast<CS_NUMERIC*>(&N), sizeof(CS_NUMERIC), 0);
                EXPECT_EQ(Rc, Taken ? CS_SUCCEED : CS_FAIL);
                if (Rc == CS_SUCCEED) {
                    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
                    octest::ReadAll(Cl.Cmd);
                } else {
                    // On refusal the pending command is cancelled before the next round.
                    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
                }
                const auto Msgs = Cl.ClientMessages();
                if (!Taken) {
                    ASSERT_EQ(Msgs.size(), 1u);
                    EXPECT_EQ(CS_NUMBER(Msgs[0].msgnumber), oc::MsgBadArgument);
                    EXPECT_NE(std::string(Msgs[0].msgstring).find("numeric parameter"), std::string::npos)
                        << Msgs[0].msgstring;
                }
                // No server messages are expected on either path: refused values never reach the
                // server, and taken values are integers of at most 38 digits.
                EXPECT_TRUE(ServerNumbers().empty());
            } else if (std::strcmp(Path, "bulk copy In") == 0) {
                CS_BLKDESC* Desc = nullptr;
                ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
                ASSERT_EQ(blk_init(Desc, CS_BLK_IN, "n", CS_NULLTERM), CS_SUCCEED);
                // Row is a non-const copy for blk_bind to use.
                CS_NUMERIC Row = N;
                CS_INT Len = sizeof(CS_NUMERIC);
                // The bind succeeds even for a value that will be refused; the refusal comes at
                // blk_rowxfer.
                ASSERT_EQ(blk_bind(Desc, 1, &F, &Row, &Len, nullptr), CS_SUCCEED);
                EXPECT_EQ(blk_rowxfer(Desc) == CS_SUCCEED, Taken);
                CS_INT Done = -1;
                // Done starts at -1, so a count that is never written cannot pass as 0.
                blk_done(Desc, CS_BLK_ALL, &Done);
                EXPECT_EQ(Done, Taken ? 1 : 0);
                blk_drop(Desc);
                const auto Msgs = Cl.ClientMessages();
                if (!Taken) {
                    ASSERT_FALSE(Msgs.empty());
                    EXPECT_EQ(CS_NUMBER(Msgs[0].msgnumber), oc::MsgBulkRow);
                    EXPECT_NE(std::string(Msgs[0].msgstring).find("column 'v'"), std::string::npos)
                        << Msgs[0].msgstring;
                } else {
                    EXPECT_TRUE(Msgs.empty());
                }
            } else {
                // to text, then (when taken) stored as that text
                CS_DATAFMT TF = Fmt(CS_CHAR_TYPE, 100);
                char Text[100] = {};
                CS_INT TL = 0;
                const CS_RETCODE Rc = cs_convert(Cl.Ctx, &F, const_cast<CS_NUMERIC*>(&N), &TF, Text, &TL);
                EXPECT_EQ(Rc, Taken ? CS_SUCCEED : CS_FAIL);
                CS_INT Count = 0;
                ASSERT_EQ(cs_diag(Cl.Ctx, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &Count), CS_SUCCEED);
                if (!Taken) {
                    ASSERT_EQ(Count, 1);
                    CS_CLIENTMSG M;
                    ASSERT_EQ(cs_diag(Cl.Ctx, CS_GET, CS_CLIENTMSG_TYPE, 1, &M), CS_SUCCEED);
                    EXPECT_EQ(CS_NUMBER(M.msgnumber), R.ConvMsg);
                    cs_diag(Cl.Ctx, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
                } else {
                    EXPECT_EQ(Count, 0);
                    // The converted text is inserted as a literal, so this path stores the same
                    // value as the others.
                    Cl.Run("insert n values (" + std::string(Text, static_cast<size_t>(TL)) + ")");
                }
            }
            std::string AsNumeric, AsText;
            ReadBack(AsNumeric, AsText);
            // Only the text read-back is checked; for refused values the table stays empty and
            // reads "".
            EXPECT_EQ(AsText, R.Stored);
            Cl.Run("drop table n");
        }
    }
}
