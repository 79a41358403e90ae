// Rows fetched into bound buffers: a row of a query is read from the
// storage straight into the buffers of the columns bound in a way of their
// own (srv::RowField, oc::PackField), the others through the row's values.
// Whatever the way, every buffer, length, indicator, return code and message
// is what packing the session's row of values (the general way) gives.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/values.h"
#include "server/convert.h"
#include "server/server.h"
#include "server/session.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// Every bound buffer is filled with '#' before a fetch, and the expected buffer starts with '#'
// too. Bytes Pack leaves alone must stay '#' after the fetch. 320 is above the largest maxlength
// in the cases (300) and is the cap for described lengths.
constexpr size_t kRoom = 320;   // each bound buffer; what Pack does not write stays '#'

// One way of binding: datatype, format flags, maxlength, precision and scale.
struct BindCase {
    CS_INT Type, Format, MaxLength, Precision, Scale;
};

// Zeroes the format and fills it from the case, for one value (count 1).
CS_DATAFMT Fmt(const BindCase& C)
{
    CS_DATAFMT F;
    std::memset(&F, 0, sizeof(F));
    F.datatype = C.Type;
    F.format = C.Format;
    F.maxlength = C.MaxLength;
    F.precision = C.Precision;
    F.scale = C.Scale;
    F.count = 1;
    return F;
}

// The rows of Sql read by a session of the server's own, as the general way
// reads them (CurrentRow).
std::vector<srv::Row> GeneralRows(const TempServer& Server, const std::string& Sql, int32_t TextSize)
{
    // Opens a second server object on the same directory and logs in as "sa". A positive TextSize
    // is set on the session before Sql runs. Every Row token's CurrentRow is kept and other tokens
    // are skipped until Token::None. If the open or the login fails, an EXPECT records it and the
    // empty result makes the callers' row-count asserts stop the test.
    std::vector<srv::Row> Rows;
    std::string Error;
    auto Srv = srv::Server::Open(Server.ServerDir(), Error);
    EXPECT_TRUE(Srv) << Error;
    if (!Srv) return Rows;
    srv::LoginInfo Login;
    Login.UserName = "sa";
    srv::Messages Msgs;
    auto Session = Srv->Login(Login, Msgs);
    EXPECT_TRUE(Session);
    if (!Session) return Rows;
    if (TextSize > 0) Session->SetOption(srv::Option::TextSize, TextSize);
    Session->ExecuteLanguage(Sql);
    for (srv::Token T; (T = Session->Next()) != srv::Token::None;)
        if (T == srv::Token::Row) Rows.push_back(Session->CurrentRow());
    return Rows;
}

class Fetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Table f has a column of each type. k 1 is NULL everywhere except b and k, k 2 holds
        // maximums, k 3 minimums and empty values, and k 4 to 6 mixed values. Any server message
        // above severity 10 fails setup, and client messages are discarded.
        ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
        Cl.Run("create table f (k int not null, ti tinyint null, si smallint null, i int null, bi bigint null, "
               "b bit not null, r real null, fl float null, m money null, sm smallmoney null, n1 numeric(12,2) null, "
               "n2 numeric(38,10) null, n3 numeric(5,0) null, d decimal(18,4) null, n4 numeric(38,38) null, "
               "dt datetime null, sdt smalldatetime null, c char(6) null, vc varchar(80) null, tx text null, "
               "bn binary(4) null, vb varbinary(10) null, im image null)");
        // Long is 100 'x' and Longer is 72 characters, so substr(0, 80) keeps all of it for vc.
        // The text column of k 2 gets 200 'x' and its image 150 bytes from 300 hex digits.
        const std::string Long(100, 'x'), Longer = "a" + std::string(70, 'b') + "c";
        Cl.Run("insert f values (1, null, null, null, null, 0, null, null, null, null, null, null, null, null, null, "
               "null, null, null, null, null, null, null, null)");
        Cl.Run("insert f values (2, 255, 32767, 2147483647, 9223372036854775807, 1, 3.4e38, 1.7976931348623157e308, "
               "922337203685477.5807, 214748.3647, 9999999999.99, 9999999999999999999999999999.9999999999, 99999, "
               "99999999999999.9999, 0.99999999999999999999999999999999999999, 'Dec 31 9999 23:59:59.996', "
               "'Jun 6 2079 23:59', 'abcdef', '" + Longer.substr(0, 80) + "', '" + Long + Long + "', 0x01020304, "
               "0x0102030405060708090a, 0x" + std::string(300, 'a') + ")");
        Cl.Run("insert f values (3, 0, -32768, -2147483648, -9223372036854775808, 0, -3.4e38, -1.7976931348623157e308, "
               "-922337203685477.5808, -214748.3648, -9999999999.99, -9999999999999999999999999999.9999999999, -99999, "
               "-99999999999999.9999, -0.00000000000000000000000000000000000001, 'Jan 1 1753', 'Jan 1 1900', "
               "'', '', '', 0x00, 0x, 0x00)");
        Cl.Run("insert f values (4, 7, -1, 12345, 65536, 1, 0.1, 1.5, 12.5, -0.0001, 12.50, -0.0000000001, 0, "
               "-1.0001, 0.5, 'Feb 29 2000 12:00:00.003', 'Feb 29 2000 11:59:29', 'ab', 'x  ', 't', 0x01, 0x00ff, "
               "0x0102)");
        Cl.Run("insert f values (5, 128, 256, -65536, -4294967296, 0, -1.25, 100, 0.01, 1, 0.10, "
               "123456789012345678.1234567890, 10, 0.0100, 0.1, 'Jan 1 1900 00:00', 'Jan 1 1900 00:00', ' x', "
               "'" + Long.substr(0, 17) + "', '" + Long.substr(0, 33) + "', 0x0000, 0x" + std::string(20, 'f') +
               ", 0x" + std::string(64, '0') + ")");
        Cl.Run("insert f values (6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.00000000000000000000000000000000000001, "
               "'Mar 3 2026 7:05:03.120PM', 'Mar 3 2026 7:05PM', 'abcde', '" + Long.substr(0, 64) + "', '" +
               Long.substr(0, 65) + "', 0xffffffff, 0x01, 0x" + std::string(130, '7') + ")");
        for (const CS_SERVERMSG& M : Cl.ServerMessages())
            if (M.severity > 10) ADD_FAILURE() << M.text;
        Cl.ClientMessages();
    }
    TempServer Server;
    Client Cl;
};

// Every column bound alike, for each of many formats: the conversions a way
// of its own takes (int into CS_INT, text into CS_CHAR, a numeric into its
// own CS_NUMERIC, ...) and those it leaves to the values, NULLs, limits,
// padding, truncation and conversions that fail; with indicators and
// without, under CS_ANSI_BINDS, and with a text size that cuts text and
// image. Then each column bound as it describes itself, as the data sets
// bind them; and the same through a cursor, whose rows the session reads
// into values, packed by their bind's way where it takes them.
TEST_F(Fetch, RowsReadStraightIntoBuffersAreWhatTheirValuesPack)
{
    // Each case is applied to every column at once. Small lengths force truncation. The numeric
    // precision and scale pairs match n1, n2, n3, d and n4, plus CS_SRC_VALUE, 0/0 and a
    // mismatched 10/3.
    const BindCase Cases[] = {
        {CS_CHAR_TYPE, CS_FMT_NULLTERM, 1, 0, 0},     {CS_CHAR_TYPE, CS_FMT_NULLTERM, 7, 0, 0},
        {CS_CHAR_TYPE, CS_FMT_NULLTERM, 66, 0, 0},    {CS_CHAR_TYPE, CS_FMT_NULLTERM, 300, 0, 0},
        {CS_CHAR_TYPE, CS_FMT_UNUSED, 5, 0, 0},       {CS_CHAR_TYPE, CS_FMT_UNUSED, 300, 0, 0},
        {CS_CHAR_TYPE, CS_FMT_PADBLANK, 50, 0, 0},    {CS_CHAR_TYPE, CS_FMT_PADNULL, 50, 0, 0},
        {CS_VARCHAR_TYPE, CS_FMT_UNUSED, 256, 0, 0},  {CS_VARCHAR_TYPE, CS_FMT_UNUSED, 3, 0, 0},
        {CS_LONGCHAR_TYPE, CS_FMT_UNUSED, 300, 0, 0}, {CS_TEXT_TYPE, CS_FMT_NULLTERM, 20, 0, 0},
        {CS_BINARY_TYPE, CS_FMT_UNUSED, 300, 0, 0},   {CS_BINARY_TYPE, CS_FMT_UNUSED, 2, 0, 0},
        {CS_BINARY_TYPE, CS_FMT_PADNULL, 12, 0, 0},   {CS_VARBINARY_TYPE, CS_FMT_UNUSED, 256, 0, 0},
        {CS_IMAGE_TYPE, CS_FMT_UNUSED, 300, 0, 0},    {CS_TINYINT_TYPE, CS_FMT_UNUSED, 1, 0, 0},
        {CS_SMALLINT_TYPE, CS_FMT_UNUSED, 2, 0, 0},   {CS_INT_TYPE, CS_FMT_UNUSED, 4, 0, 0},
        {CS_BIGINT_TYPE, CS_FMT_UNUSED, 8, 0, 0},     {CS_BIT_TYPE, CS_FMT_UNUSED, 1, 0, 0},
        {CS_USHORT_TYPE, CS_FMT_UNUSED, 2, 0, 0},     {CS_LONG_TYPE, CS_FMT_UNUSED, 4, 0, 0},
        {CS_FLOAT_TYPE, CS_FMT_UNUSED, 8, 0, 0},      {CS_REAL_TYPE, CS_FMT_UNUSED, 4, 0, 0},
        {CS_MONEY_TYPE, CS_FMT_UNUSED, 8, 0, 0},      {CS_MONEY4_TYPE, CS_FMT_UNUSED, 4, 0, 0},
        {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, CS_SRC_VALUE, CS_SRC_VALUE},
        {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, 0, 0},   {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, 12, 2},
        {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, 38, 10}, {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, 5, 0},
        {CS_DECIMAL_TYPE, CS_FMT_UNUSED, 35, 18, 4},  {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, 38, 38},
        {CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, 10, 3},  {CS_DATETIME_TYPE, CS_FMT_UNUSED, 8, 0, 0},
        {CS_DATETIME4_TYPE, CS_FMT_UNUSED, 4, 0, 0},
    };
    // 25 columns: the 23 of f, a literal NULL and k * 2. Ordering by k keeps the fetched rows in
    // the order GeneralRows read them.
    const std::string Select = "select k, ti, si, i, bi, b, r, fl, m, sm, n1, n2, n3, d, n4, dt, sdt, c, vc, tx, bn, vb, "
                               "im, null, k * 2 from f order by k";
    struct Variant {
        const char* Note;
        bool Indicators;    // lengths and indicators bound
        bool Ansi;          // CS_ANSI_BINDS
        int32_t TextSize;   // 0: the default
        bool Described;     // each column as ct_describe gives it, not the cases
        bool Cursor;        // through a cursor of 4 rows a fetch: rows the session has read
    };
    const Variant Variants[] = {
        {"with indicators", true, false, 0, false, false},
        {"without lengths and indicators, under CS_ANSI_BINDS", false, true, 0, false, false},
        {"with a text size of 10", true, false, 10, false, false},
        {"as each column describes itself", true, false, 0, true, false},
        {"through a cursor", true, false, 0, false, true},
        {"through a cursor, as each column describes itself", true, false, 0, true, true},
    };
    for (const Variant& V : Variants) {
        SCOPED_TRACE(V.Note);
        // The rows are read again for each variant because its text size can cut text and image in
        // the values.
        const std::vector<srv::Row> Rows = GeneralRows(Server, Select, V.TextSize);
        ASSERT_EQ(Rows.size(), 6u);
        CS_BOOL Ansi = V.Ansi ? CS_TRUE : CS_FALSE;
        // CS_ANSI_BINDS is set explicitly in every variant, so one variant's setting cannot carry
        // into the next.
        ASSERT_EQ(ct_con_props(Cl.Con, CS_SET, CS_ANSI_BINDS, &Ansi, CS_UNUSED, nullptr), CS_SUCCEED);
        // The client's text size follows the variant, with 32768 when the variant leaves it at 0.
        Cl.Run("set textsize " + std::to_string(V.TextSize > 0 ? V.TextSize : 32768));
        // A described pass binds every column from ct_describe, so it runs once; Cases[CaseIndex]
        // is then only read, not used for binding.
        const size_t CaseCount = V.Described ? 1 : std::size(Cases);
        for (size_t CaseIndex = 0; CaseIndex < CaseCount; ++CaseIndex) {
            const BindCase& C = Cases[CaseIndex];
            SCOPED_TRACE(V.Described ? std::string("described")
                                     : "datatype " + std::to_string(C.Type) + ", format " + std::to_string(C.Format) +
                                           ", maxlength " + std::to_string(C.MaxLength) + ", precision " +
                                           std::to_string(C.Precision) + ", scale " + std::to_string(C.Scale));
            CS_INT Type = 0;
            // Cursor path: declare read-only with 4 rows per fetch, open, send, then skip results
            // until the cursor result arrives.
            if (V.Cursor) {
                ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_DECLARE, "cf", CS_NULLTERM, Select.c_str(), CS_NULLTERM,
                                    CS_READ_ONLY),
                          CS_SUCCEED);
                ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, 4), CS_SUCCEED);
                ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED),
                          CS_SUCCEED);
                ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
                CS_RETCODE R;
                // The loop stops at the cursor result or at the first ct_results that does not
                // succeed. The assert then stops the case if no cursor result came.
                while ((R = ct_results(Cl.Cmd, &Type)) == CS_SUCCEED && Type != CS_CURSOR_RESULT) {
                }
                ASSERT_EQ(R, CS_SUCCEED);
            } else {
                ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, Select.c_str(), CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
                ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
                ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
                ASSERT_EQ(Type, CS_ROW_RESULT);
            }
            // The width of the general rows, 25, sets how many columns are bound.
            const size_t Cols = Rows[0].size();
            std::vector<CS_DATAFMT> Formats(Cols);
            std::vector<std::vector<char>> Buf(Cols, std::vector<char>(kRoom));
            std::vector<CS_INT> Len(Cols);
            std::vector<CS_SMALLINT> Ind(Cols);
            for (size_t I = 0; I < Cols; ++I) {
                if (V.Described) {
                    ASSERT_EQ(ct_describe(Cl.Cmd, static_cast<CS_INT>(I + 1), &Formats[I]), CS_SUCCEED);
                    // One extra byte leaves room for a terminator, capped at kRoom. Character
                    // datatypes are bound null-terminated, all others with CS_FMT_UNUSED.
                    Formats[I].maxlength = std::min<CS_INT>(Formats[I].maxlength + 1, kRoom);
                    Formats[I].format = oc::IsCharFormat(Formats[I].datatype) ? CS_FMT_NULLTERM : CS_FMT_UNUSED;
                } else {
                    Formats[I] = Fmt(C);
                }
                // Lengths and indicators are bound only in variants that use them; otherwise null
                // pointers are passed.
                ASSERT_EQ(ct_bind(Cl.Cmd, static_cast<CS_INT>(I + 1), &Formats[I], Buf[I].data(),
                                  V.Indicators ? &Len[I] : nullptr, V.Indicators ? &Ind[I] : nullptr),
                          CS_SUCCEED);
            }
            for (size_t R = 0; R < Rows.size(); ++R) {
                const std::string Where = "row " + std::to_string(R + 1);
                for (size_t I = 0; I < Cols; ++I) {
                    // Before every fetch, buffers are reset to '#' and lengths and indicators to
                    // -7, so anything the fetch leaves untouched matches the expected values
                    // prepared the same way.
                    std::fill(Buf[I].begin(), Buf[I].end(), '#');
                    Len[I] = -7;
                    Ind[I] = -7;
                }
                CS_INT Read = 0;
                // Read receives the number of rows fetched, which must be 1 even when the cursor
                // reads 4 rows at a time.
                const CS_RETCODE Got = ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Read);
                size_t Failures = 0;
                for (size_t I = 0; I < Cols; ++I) {
                    const srv::Value& Value = Rows[R][I];
                    std::vector<char> Want(kRoom, '#');
                    CS_INT WantLen = -7;
                    CS_SMALLINT WantInd = -7;
                    CS_INT PackLen = 0;
                    CS_SMALLINT PackInd = 0;
                    // Failures expected for this row: one for a NULL that has no indicator under
                    // ANSI binds, and one for each Pack error.
                    if (Value.IsNull && !V.Indicators && V.Ansi) ++Failures;
                    const srv::ConvError E = oc::Pack(Value, Formats[I], Want.data(), &PackLen, &PackInd);
                    if (E != srv::ConvError::None) ++Failures;
                    // Truncation keeps the indicator Pack gave; any other conversion error is
                    // expected as indicator -1.
                    if (E != srv::ConvError::None && E != srv::ConvError::Truncated) PackInd = -1;
                    // Without indicators nothing is bound for lengths and indicators, so both must
                    // stay at -7.
                    if (V.Indicators) {
                        WantLen = PackLen;
                        WantInd = PackInd;
                    }
                    const std::string Column = Where + ", column " + std::to_string(I + 1);
                    EXPECT_EQ(Buf[I], Want) << Column;
                    EXPECT_EQ(Len[I], WantLen) << Column;
                    EXPECT_EQ(Ind[I], WantInd) << Column;
                }
                // A row with any counted failure returns CS_ROW_FAIL and raises exactly one client
                // message per counted failure.
                EXPECT_EQ(Got, Failures ? CS_ROW_FAIL : CS_SUCCEED) << Where;
                EXPECT_EQ(Read, 1) << Where;
                EXPECT_EQ(Cl.ClientMessages().size(), Failures) << Where;
            }
            CS_INT Read = 0;
            // After six rows the next fetch ends the data, and the remaining results are read.
            EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Read), CS_END_DATA);
            while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
            }
            if (V.Cursor) {
                // Closing with CS_DEALLOC releases "cf", so the next case can declare it again.
                ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_DEALLOC),
                          CS_SUCCEED);
                ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
                while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
                }
            }
            // Any server message in a case is a failure.
            for (const CS_SERVERMSG& M : Cl.ServerMessages()) ADD_FAILURE() << M.text;
        }
    }
}

// A row left in the session by ct_fetch is read from it by ct_get_data and
// ct_data_info, for the columns bound and those not; after the last row
// neither finds one.
TEST_F(Fetch, ARowLeftInTheSessionIsReadByGetData)
{
    // Rows k 2, 4 and 6. Only k is bound; vc, tx, im and n1 are read from the row the fetch leaves
    // in the session.
    const std::string Select = "select k, vc, tx, im, n1 from f where k in (2, 4, 6) order by k";
    const std::vector<srv::Row> Rows = GeneralRows(Server, Select, 0);
    ASSERT_EQ(Rows.size(), 3u);
    ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, Select.c_str(), CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    CS_INT Type = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    ASSERT_EQ(Type, CS_ROW_RESULT);
    CS_INT Key = 0;
    const CS_DATAFMT IntFormat = Fmt({CS_INT_TYPE, CS_FMT_UNUSED, 4, 0, 0});
    ASSERT_EQ(ct_bind(Cl.Cmd, 1, const_cast<CS_DATAFMT*>(&IntFormat), &Key, nullptr, nullptr), CS_SUCCEED);
    for (const srv::Row& Row : Rows) {
        ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr), CS_SUCCEED);
        EXPECT_EQ(Key, Row[0].Int);
        // vc and tx are read in 7-byte pieces. CS_SUCCEED means more remains, and CS_END_ITEM
        // hands over the last piece, whose Out bytes are appended after the loop. For the 72-byte
        // vc of k 2 the pieces add up to 72.
        for (CS_INT Item : {2, 3}) {
            // in pieces of 7 bytes
            std::string Got;
            char Piece[7];
            CS_INT Out = 0;
            CS_RETCODE R;
            while ((R = ct_get_data(Cl.Cmd, Item, Piece, sizeof Piece, &Out)) == CS_SUCCEED) Got.append(Piece, Out);
            ASSERT_EQ(R, CS_END_ITEM);
            Got.append(Piece, Out);
            EXPECT_EQ(Got, Row[static_cast<size_t>(Item - 1)].Bytes) << "column " << Item;
        }
        CS_IODESC Io;
        // For item 4, the image, ct_data_info reports its whole length in total_txtlen.
        ASSERT_EQ(ct_data_info(Cl.Cmd, CS_GET, 4, &Io), CS_SUCCEED);
        EXPECT_EQ(Io.total_txtlen, static_cast<CS_INT>(Row[3].Bytes.size()));
        CS_NUMERIC Amount;
        CS_INT Out = 0;
        // Item 5 is the last column, so reading it whole ends the row with CS_END_DATA. Its bytes
        // must equal PackNumeric of the general value over Out bytes.
        ASSERT_EQ(ct_get_data(Cl.Cmd, 5, &Amount, sizeof Amount, &Out), CS_END_DATA);
        CS_NUMERIC Want;
        oc::PackNumeric(Row[4].Num, Want);
        EXPECT_EQ(0, std::memcmp(&Amount, &Want, static_cast<size_t>(Out)));
    }
    // After the last row the fetch ends the data. A ct_get_data then fails with a client message,
    // which is discarded.
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr), CS_END_DATA);
    char Piece[8];
    CS_INT Out = 0;
    EXPECT_EQ(ct_get_data(Cl.Cmd, 2, Piece, sizeof Piece, &Out), CS_FAIL);
    Cl.ClientMessages();
    while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
    }
}

// Rows sorted on numerics of at most 18 digits in the select list: the
// storage hands each such value over as a whole number (its value in units
// of its scale), and a row read straight into a CS_NUMERIC buffer reads it
// as the value, as a row read through its values into text does.
TEST_F(Fetch, ANumericSortedOnIsFetchedAsItsValue)
{
    // Sorted on n1, then d, then n3: NULLs first (k 1), then k 3, 5, 6, 4 and 2, following n1 from
    // -9999999999.99 up to 9999999999.99.
    const std::string Select = "select n1, d, n3, k from f order by n1, d, n3";
    const struct {
        const char *N1, *D, *N3;
        CS_INT K;
    } Want[] = {
        {nullptr, nullptr, nullptr, 1},
        {"-9999999999.99", "-99999999999999.9999", "-99999", 3},
        {"0.10", "0.0100", "10", 5},
        {"1.00", "1.0000", "1", 6},
        {"12.50", "-1.0001", "0", 4},
        {"9999999999.99", "99999999999999.9999", "99999", 2},
    };
    // Precision and scale of n1, d and n3 from the table definition, used to parse the expected
    // strings.
    const int Precision[] = {12, 18, 5}, Scale[] = {2, 4, 0};
    // One pass binds CS_NUMERIC buffers with CS_SRC_VALUE precision and scale, the other
    // null-terminated text of 48 bytes.
    for (const bool AsText : {false, true}) {
        SCOPED_TRACE(AsText ? "bound as text" : "bound as numerics");
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, Select.c_str(), CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        CS_INT Type = 0;
        ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
        ASSERT_EQ(Type, CS_ROW_RESULT);
        CS_NUMERIC Num[3];
        char Text[3][48];
        CS_INT Len[3];
        CS_SMALLINT Ind[3];
        for (CS_INT I = 0; I < 3; ++I) {
            CS_DATAFMT F = AsText ? Fmt({CS_CHAR_TYPE, CS_FMT_NULLTERM, 48, 0, 0})
                                  : Fmt({CS_NUMERIC_TYPE, CS_FMT_UNUSED, 35, CS_SRC_VALUE, CS_SRC_VALUE});
            void* Buffer = AsText ? static_cast<void*>(Text[I]) : static_cast<void*>(&Num[I]);
            ASSERT_EQ(ct_bind(Cl.Cmd, I + 1, &F, Buffer, &Len[I], &Ind[I]), CS_SUCCEED);
        }
        CS_INT Key = 0;
        CS_DATAFMT IntFormat = Fmt({CS_INT_TYPE, CS_FMT_UNUSED, 4, 0, 0});
        ASSERT_EQ(ct_bind(Cl.Cmd, 4, &IntFormat, &Key, nullptr, nullptr), CS_SUCCEED);
        for (const auto& W : Want) {
            SCOPED_TRACE("k " + std::to_string(W.K));
            ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr), CS_SUCCEED);
            EXPECT_EQ(Key, W.K);
            const char* Values[] = {W.N1, W.D, W.N3};
            for (size_t I = 0; I < 3; ++I) {
                // An expected NULL must give indicator -1; its buffer is not checked.
                if (!Values[I]) {
                    EXPECT_EQ(Ind[I], -1) << "column " << I + 1;
                    continue;
                }
                EXPECT_EQ(Ind[I], 0) << "column " << I + 1;
                if (AsText) {
                    EXPECT_STREQ(Text[I], Values[I]) << "column " << I + 1;
                    continue;
                }
                srv::Numeric N;
                // The expected string is parsed at the column's own precision and scale, packed,
                // and compared with the fetched buffer byte for byte after the length check.
                ASSERT_EQ(srv::ParseNumeric(Values[I], Precision[I], Scale[I], N), srv::ConvError::None);
                CS_NUMERIC Expected;
                oc::PackNumeric(N, Expected);
                ASSERT_EQ(Len[I], static_cast<CS_INT>(sizeof(CS_NUMERIC)));
                EXPECT_EQ(0, std::memcmp(&Num[I], &Expected, sizeof Expected)) << "column " << I + 1;
            }
        }
        // Six rows, then the end of data. No client or server message may be left afterwards.
        EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr), CS_END_DATA);
        while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
        }
        EXPECT_TRUE(Cl.ClientMessages().empty());
        for (const CS_SERVERMSG& M : Cl.ServerMessages()) ADD_FAILURE() << M.text;
    }
}

} // namespace
