// Bulk-Library: copy In and Out with every column type, NULLs and limits;
// batches, a refused batch, cancel, and the bulk-login rule.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>
#include "openclient/bkpublic.h"
#include "openclient/messages.h"
#include "openclient/values.h"
#include "server/server.h"
#include "server/session.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;
using Rows = std::vector<std::vector<std::string>>;

namespace {

const char* const kTable =
    "create table b (i int not null, s smallint null, t tinyint null, bg bigint null, bt bit not null, "
    "r real null, f float null, m money null, sm smallmoney null, n numeric(12,2) null, "
    "d datetime null, sd smalldatetime null, c char(5) null, v varchar(30) null, vb varbinary(10) null, "
    "tx text null)";

// One row of b as text, NULL as an empty pointer.
using TextRow = std::vector<const char*>;

const std::vector<TextRow> kRows = {
    {"1", "-32768", "0", "-9223372036854775808", "0", "1.5", "-2.25", "922337203685477.5807", "-214748.3648",
     "9999999999.99", "Dec 31 9999 11:59:59:997PM", "Jan  1 1900 12:00AM", "abc", "", "0x0102", "some text"},
    {"2", "32767", "255", "9223372036854775807", "1", "0", "1e+100", "-922337203685477.5808", "214748.3647",
     "-9999999999.99", "Jan  1 1753 12:00:00:000AM", "Jun  6 2079 11:59PM", "abcde", "x", "0x", ""},
    {"3", nullptr, nullptr, nullptr, "1", nullptr, nullptr, nullptr, nullptr, nullptr, "Dec 12 2026 10:30:15:123PM",
     nullptr, nullptr, nullptr, nullptr, nullptr},
};

class Bulk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Cl.Connect(Server, "sa", "", true), CS_SUCCEED);
        Cl.Run(kTable);
        Cl.Run("create table k (id int not null, name varchar(10) not null)");
        Cl.Run("create unique index k_id on k (id)");
        Cl.ServerMessages();
    }

    // In: column I + 1 bound as character text in Buf[I], as long as it.
    static void BindAsText(CS_BLKDESC* Desc, std::vector<std::vector<char>>& Buf, std::vector<CS_INT>& Len,
                           std::vector<CS_SMALLINT>& Ind)
    {
        for (size_t I = 0; I < Buf.size(); ++I) {
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_CHAR_TYPE;
            F.maxlength = static_cast<CS_INT>(Buf[I].size());
            F.count = 1;
            EXPECT_EQ(blk_bind(Desc, static_cast<CS_INT>(I + 1), &F, Buf[I].data(), &Len[I], &Ind[I]), CS_SUCCEED);
        }
    }

    // In: every column bound as character text, converted by the library.
    CS_RETCODE CopyIn(const char* Table, const std::vector<TextRow>& Data, CS_INT BatchSize, std::vector<CS_RETCODE>* Each,
                      CS_INT* Committed)
    {
        CS_BLKDESC* Desc = nullptr;
        EXPECT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        CS_RETCODE R = blk_init(Desc, CS_BLK_IN, Table, CS_NULLTERM);
        if (R != CS_SUCCEED) {
            blk_drop(Desc);
            return R;
        }
        const size_t Cols = Data.empty() ? 0 : Data[0].size();
        std::vector<std::vector<char>> Buf(Cols, std::vector<char>(512));
        std::vector<CS_INT> Len(Cols);
        std::vector<CS_SMALLINT> Ind(Cols);
        BindAsText(Desc, Buf, Len, Ind);
        CS_INT Total = 0;
        for (size_t Row = 0; Row < Data.size(); ++Row) {
            for (size_t I = 0; I < Cols; ++I) {
                const char* V = Data[Row][I];
                Ind[I] = V ? 0 : -1;
                Len[I] = V ? static_cast<CS_INT>(std::strlen(V)) : 0;
                if (V) std::memcpy(Buf[I].data(), V, static_cast<size_t>(Len[I]));
            }
            const CS_RETCODE X = blk_rowxfer(Desc);
            if (Each) Each->push_back(X);
            if (BatchSize > 0 && (Row + 1) % static_cast<size_t>(BatchSize) == 0) {
                CS_INT N = 0;
                if (blk_done(Desc, CS_BLK_BATCH, &N) == CS_SUCCEED) Total += N;
            }
        }
        CS_INT N = 0;
        R = blk_done(Desc, CS_BLK_ALL, &N);
        Total += N;
        if (Committed) *Committed = Total;
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        return R;
    }

    // A copy In of k, its id bound as an int or as text (then every column
    // is text, which the server reads where it lies), its name "x". The
    // buffers are the copy's own: it stays where it was made.
    struct KCopy {
        CS_BLKDESC* Desc = nullptr;
        bool AsText = false;
        CS_INT Id = 0, Len = 4, NameLen = 1;
        char Name[2] = "x", IdText[12] = "";
        KCopy() = default;
        KCopy(const KCopy&) = delete;
        // Id into its buffer: the next row's id.
        void Set(CS_INT Value)
        {
            Id = Value;
            if (AsText) Len = std::snprintf(IdText, sizeof IdText, "%d", static_cast<int>(Value));
        }
    };
    void OpenK(KCopy& K, bool AsText)
    {
        K.AsText = AsText;
        ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &K.Desc), CS_SUCCEED);
        ASSERT_EQ(blk_init(K.Desc, CS_BLK_IN, "k", CS_NULLTERM), CS_SUCCEED);
        CS_DATAFMT F1, F2;
        blk_describe(K.Desc, 1, &F1);
        blk_describe(K.Desc, 2, &F2);
        if (AsText) {
            F1.datatype = CS_CHAR_TYPE;
            F1.maxlength = sizeof K.IdText;
            F1.format = CS_FMT_UNUSED;
            ASSERT_EQ(blk_bind(K.Desc, 1, &F1, K.IdText, &K.Len, nullptr), CS_SUCCEED);
        } else {
            ASSERT_EQ(blk_bind(K.Desc, 1, &F1, &K.Id, &K.Len, nullptr), CS_SUCCEED);
        }
        ASSERT_EQ(blk_bind(K.Desc, 2, &F2, K.Name, &K.NameLen, nullptr), CS_SUCCEED);
    }

    // Out: every column as text; NULL as "NULL".
    Rows CopyOut(const char* Table, CS_RETCODE& Rc)
    {
        Rows Out;
        CS_BLKDESC* Desc = nullptr;
        EXPECT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        Rc = blk_init(Desc, CS_BLK_OUT, Table, CS_NULLTERM);
        if (Rc != CS_SUCCEED) {
            blk_drop(Desc);
            return Out;
        }
        std::vector<std::vector<char>> Buf;
        std::vector<CS_INT> Len;
        std::vector<CS_SMALLINT> Ind;
        for (CS_INT I = 1;; ++I) {
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            if (blk_describe(Desc, I, &F) != CS_SUCCEED) break;
            Buf.emplace_back(1024);
            Len.push_back(0);
            Ind.push_back(0);
        }
        Cl.ClientMessages();   // the describe past the last column
        for (size_t I = 0; I < Buf.size(); ++I) {
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_CHAR_TYPE;
            F.format = CS_FMT_NULLTERM;
            F.maxlength = 1024;
            F.count = 1;
            EXPECT_EQ(blk_bind(Desc, static_cast<CS_INT>(I + 1), &F, Buf[I].data(), &Len[I], &Ind[I]), CS_SUCCEED);
        }
        CS_RETCODE R;
        while ((R = blk_rowxfer(Desc)) == CS_SUCCEED) {
            std::vector<std::string> Row;
            for (size_t I = 0; I < Buf.size(); ++I) Row.push_back(Ind[I] == -1 ? "NULL" : std::string(Buf[I].data()));
            Out.push_back(Row);
        }
        EXPECT_EQ(R, CS_END_DATA);
        EXPECT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
        // Again: the copy has ended; the caller is told so.
        EXPECT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_FAIL);
        const auto Msgs = Cl.ClientMessages();
        EXPECT_EQ(Msgs.size(), 1u);
        for (const CS_CLIENTMSG& M : Msgs) EXPECT_NE(std::string(M.msgstring).find("has ended already"), std::string::npos);
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        return Out;
    }

    TempServer Server;
    Client Cl;
};

TEST_F(Bulk, InAndOutRoundTripOfEveryType)
{
    std::vector<CS_RETCODE> Each;
    CS_INT Committed = 0;
    ASSERT_EQ(CopyIn("b", kRows, 0, &Each, &Committed), CS_SUCCEED);
    EXPECT_EQ(Each, (std::vector<CS_RETCODE>{CS_SUCCEED, CS_SUCCEED, CS_SUCCEED}));
    EXPECT_EQ(Committed, 3);
    CS_RETCODE Rc = CS_FAIL;
    const Rows Out = CopyOut("b", Rc);
    ASSERT_EQ(Rc, CS_SUCCEED);
    ASSERT_EQ(Out.size(), 3u);
    const Rows Expect = {
        {"1", "-32768", "0", "-9223372036854775808", "0", "1.5", "-2.25", "922337203685477.5807", "-214748.3648",
         "9999999999.99", "Dec 31 9999 11:59:59:997PM", "Jan  1 1900 12:00AM", "abc  ", "", "0102", "some text"},
        {"2", "32767", "255", "9223372036854775807", "1", "0", "1e+100", "-922337203685477.5808", "214748.3647",
         "-9999999999.99", "Jan  1 1753 12:00:00:000AM", "Jun  6 2079 11:59PM", "abcde", "x", "", ""},
        {"3", "NULL", "NULL", "NULL", "1", "NULL", "NULL", "NULL", "NULL", "NULL", "Dec 12 2026 10:30:15:123PM", "NULL",
         "NULL", "NULL", "NULL", "NULL"},
    };
    for (size_t R = 0; R < Expect.size(); ++R)
        for (size_t C = 0; C < Expect[R].size(); ++C) EXPECT_EQ(Out[R][C], Expect[R][C]) << "row " << R << " col " << C;
    // The same values through a query.
    EXPECT_EQ(Cl.Rows("select count(*) from b where d is not null"), (Rows{{"3"}}));
}

// A column bound as character data receives, in every format, what the
// library packs of the column's value: the same bytes, length, indicator and
// truncation, for every type, NULLs, empty and blank-padded values; also
// when the binds change between rows (every other row another format, and
// the last column unbound).
TEST_F(Bulk, CharacterBindsReceiveTheirValuesPackedAsText)
{
    ASSERT_EQ(CopyIn("b", kRows, 0, nullptr, nullptr), CS_SUCCEED);
    Cl.Run("insert b (i, bt, c, v, tx) values (4, 0, '', ' x', 'x  ')");
    // The values, read by a copy Out of the server's own.
    std::vector<srv::Row> Values;
    {
        std::string Error;
        auto Srv = srv::Server::Open(Server.ServerDir(), Error);
        ASSERT_TRUE(Srv) << Error;
        srv::LoginInfo Login;
        Login.UserName = "sa";
        Login.BulkLogin = true;
        srv::Messages Msgs;
        auto Session = Srv->Login(Login, Msgs);
        ASSERT_TRUE(Session);
        auto Copy = Session->BulkInit("b", false, Msgs);
        ASSERT_TRUE(Copy);
        srv::Row R;
        while (Copy->FetchRow(R, Msgs)) Values.push_back(R);
        int64_t Count = 0;
        EXPECT_TRUE(Copy->Done(Count, Msgs));
    }
    ASSERT_EQ(Values.size(), 4u);
    const size_t Cols = Values[0].size();
    struct Case {
        CS_INT Type, Format, MaxLength;
    };
    const Case Cases[] = {
        {CS_CHAR_TYPE, CS_FMT_UNUSED, 512},     {CS_CHAR_TYPE, CS_FMT_UNUSED, 3},
        {CS_CHAR_TYPE, CS_FMT_UNUSED, 5},       {CS_CHAR_TYPE, CS_FMT_NULLTERM, 6},
        {CS_CHAR_TYPE, CS_FMT_NULLTERM, 512},   {CS_CHAR_TYPE, CS_FMT_NULLTERM, 4},
        {CS_CHAR_TYPE, CS_FMT_PADBLANK, 40},    {CS_CHAR_TYPE, CS_FMT_PADNULL, 40},
        {CS_CHAR_TYPE, CS_FMT_PADBLANK, 2},     {CS_VARCHAR_TYPE, CS_FMT_UNUSED, 256},
        {CS_VARCHAR_TYPE, CS_FMT_UNUSED, 5},    {CS_LONGCHAR_TYPE, CS_FMT_UNUSED, 512},
        {CS_TEXT_TYPE, CS_FMT_NULLTERM, 10},    {CS_CHAR_TYPE, CS_FMT_UNUSED, 26},
        {CS_CHAR_TYPE, CS_FMT_NULLTERM, 27},    {CS_CHAR_TYPE, CS_FMT_UNUSED, 20},
        {CS_CHAR_TYPE, CS_FMT_NULLTERM, 20},    {CS_CHAR_TYPE, CS_FMT_NULLTERM, 1},
        {CS_LONGCHAR_TYPE, CS_FMT_NULLTERM, 64}, {CS_TEXT_TYPE, CS_FMT_UNUSED, 9},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE("datatype " + std::to_string(C.Type) + ", format " + std::to_string(C.Format) + ", maxlength " +
                     std::to_string(C.MaxLength));
        CS_BLKDESC* Desc = nullptr;
        ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        ASSERT_EQ(blk_init(Desc, CS_BLK_OUT, "b", CS_NULLTERM), CS_SUCCEED);
        const size_t Size = static_cast<size_t>(std::max(C.MaxLength, 7)) + 8;
        std::vector<std::vector<char>> Buf(Cols, std::vector<char>(Size));
        std::vector<CS_INT> Len(Cols);
        std::vector<CS_SMALLINT> Ind(Cols);
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = C.Type;
        F.format = C.Format;
        F.maxlength = C.MaxLength;
        F.count = 1;
        CS_DATAFMT Other = F;
        Other.datatype = CS_CHAR_TYPE;
        Other.format = CS_FMT_NULLTERM;
        Other.maxlength = 7;
        for (size_t Index = 0; Index < Values.size(); ++Index) {
            const srv::Row& Row = Values[Index];
            const CS_DATAFMT& Now = Index % 2 ? Other : F;
            const size_t Bound = Index % 2 ? Cols - 1 : Cols;
            for (size_t I = 0; I < Cols; ++I) {
                ASSERT_EQ(blk_bind(Desc, static_cast<CS_INT>(I + 1), I < Bound ? const_cast<CS_DATAFMT*>(&Now) : nullptr,
                                   I < Bound ? Buf[I].data() : nullptr, &Len[I], &Ind[I]),
                          CS_SUCCEED);
                std::fill(Buf[I].begin(), Buf[I].end(), '#');
                Len[I] = -7;
                Ind[I] = -7;
            }
            const CS_RETCODE R = blk_rowxfer(Desc);
            bool Failed = false;
            for (size_t I = 0; I < Cols; ++I) {
                std::vector<char> Want(Size, '#');
                CS_INT WantLen = -7;
                CS_SMALLINT WantInd = -7;
                if (I < Bound)
                    Failed = oc::Pack(Row[I], Now, Want.data(), &WantLen, &WantInd) != srv::ConvError::None || Failed;
                const std::string Where = "row " + std::to_string(Row[0].Int) + ", column " + std::to_string(I + 1);
                EXPECT_EQ(std::string(Buf[I].begin(), Buf[I].end()), std::string(Want.begin(), Want.end())) << Where;
                EXPECT_EQ(Len[I], WantLen) << Where;
                EXPECT_EQ(Ind[I], WantInd) << Where;
            }
            EXPECT_EQ(R, Failed ? CS_ROW_FAIL : CS_SUCCEED);
        }
        EXPECT_EQ(blk_rowxfer(Desc), CS_END_DATA);
        EXPECT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        Cl.ClientMessages();
    }
}

TEST_F(Bulk, TypedBindsAndOutOfAnEmptyTable)
{
    CS_RETCODE Rc = CS_FAIL;
    EXPECT_TRUE(CopyOut("k", Rc).empty());
    EXPECT_EQ(Rc, CS_SUCCEED);
    // In with typed binds: int and varchar straight from their buffers.
    CS_BLKDESC* Desc = nullptr;
    ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    ASSERT_EQ(blk_init(Desc, CS_BLK_IN, "master..k", CS_NULLTERM), CS_SUCCEED);
    CS_DATAFMT F1, F2;
    ASSERT_EQ(blk_describe(Desc, 1, &F1), CS_SUCCEED);
    ASSERT_EQ(blk_describe(Desc, 2, &F2), CS_SUCCEED);
    EXPECT_EQ(F1.datatype, CS_INT_TYPE);
    EXPECT_EQ(F2.datatype, CS_CHAR_TYPE);
    EXPECT_EQ(F2.maxlength, 10);
    EXPECT_STREQ(F2.name, "name");
    EXPECT_EQ(F1.status & CS_CANBENULL, 0);
    CS_INT Id = 0, IdLen = 4, NameLen = 0;
    char Name[11];
    F2.format = CS_FMT_NULLTERM;
    F2.maxlength = 11;
    ASSERT_EQ(blk_bind(Desc, 1, &F1, &Id, &IdLen, nullptr), CS_SUCCEED);
    ASSERT_EQ(blk_bind(Desc, 2, &F2, Name, &NameLen, nullptr), CS_SUCCEED);
    for (Id = 1; Id <= 100; ++Id) {
        std::snprintf(Name, sizeof(Name), "n%d", Id);
        NameLen = CS_NULLTERM;
        ASSERT_EQ(blk_rowxfer(Desc), CS_SUCCEED);
    }
    CS_INT N = 0;
    ASSERT_EQ(blk_done(Desc, CS_BLK_ALL, &N), CS_SUCCEED);
    EXPECT_EQ(N, 100);
    blk_drop(Desc);
    EXPECT_EQ(Cl.Rows("select count(*), max(name) from k"), (Rows{{"100", "n99"}}));
}

TEST_F(Bulk, RefusedBatchKeepsEarlierBatchesAndLosesNothingSilently)
{
    // Batches of 3; row 5 repeats id 1 (duplicate key) in the second batch.
    std::vector<TextRow> Data;
    static const char* Ids[] = {"1", "2", "3", "4", "1", "6", "7", "8"};
    for (const char* Id : Ids) Data.push_back({Id, "x"});
    std::vector<CS_RETCODE> Each;
    CS_INT Committed = 0;
    CopyIn("k", Data, 3, &Each, &Committed);
    // Row 5 is refused, and with it the rest of its batch (row 6): each says so.
    EXPECT_EQ(Each, (std::vector<CS_RETCODE>{CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_FAIL, CS_FAIL,
                                             CS_SUCCEED, CS_SUCCEED}));
    const auto Msgs = Cl.ServerMessages();
    ASSERT_FALSE(Msgs.empty());
    EXPECT_EQ(Msgs[0].msgnumber, 2601);
    const auto Cli = Cl.ClientMessages();
    ASSERT_FALSE(Cli.empty());
    EXPECT_NE(std::string(Cli[0].msgstring).find("Row 5"), std::string::npos) << Cli[0].msgstring;
    // The first batch stays; the refused batch (rows 4 to 6) is gone whole; the next batch is copied.
    const Rows Got = Cl.Rows("select id from k order by id");
    EXPECT_EQ(Got, (Rows{{"1"}, {"2"}, {"3"}, {"7"}, {"8"}}));
    EXPECT_EQ(Committed, static_cast<CS_INT>(Got.size()));
}

TEST_F(Bulk, RowsTheServerOrLibraryRefuse)
{
    struct RefuseCase { TextRow Row; int ServerMsg; const char* ClientText; };
    const RefuseCase Cases[] = {
        {{"1", nullptr}, 515, ""},                               // NULL into NOT NULL
        {{"x", "a"}, 0, "Row 1, column 'id'"},                   // bad conversion
        {{"1", "far too long for ten"}, 0, "too long"},          // string too long
    };
    for (const RefuseCase& C : Cases) {
        SCOPED_TRACE(C.ClientText);
        std::vector<CS_RETCODE> Each;
        CopyIn("k", {C.Row}, 0, &Each, nullptr);
        ASSERT_EQ(Each.size(), 1u);
        EXPECT_EQ(Each[0], CS_FAIL);
        const auto Srv = Cl.ServerMessages();
        const auto Cli = Cl.ClientMessages();
        if (C.ServerMsg) {
            ASSERT_FALSE(Srv.empty());
            EXPECT_EQ(Srv[0].msgnumber, C.ServerMsg);
        }
        ASSERT_FALSE(Cli.empty());
        EXPECT_NE(std::string(Cli[0].msgstring).find(C.ClientText), std::string::npos) << Cli[0].msgstring;
    }
    EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{"0"}}));
}

// A number into a char or varchar column goes in as its text when that
// fits, and its row is refused as too long when it does not, bound as an int
// or as its text, beside a key bound either way (the texts of a row bound
// all as text are read by the server where they lie): the library refuses
// it before the server sees it, in the same words each way.
TEST_F(Bulk, ANumberIntoACharacterColumnMustFitIt)
{
    Cl.Run("create table nc (k int not null, c varchar(4) null, ch char(4) null)");
    Cl.ServerMessages();
    for (const int Way : {0, 1, 2, 3}) {
        const bool KeyAsText = Way & 1, NumberAsText = Way & 2;
        SCOPED_TRACE(std::string(KeyAsText ? "key as text, " : "key as int, ") +
                     (NumberAsText ? "number as text" : "number as int"));
        Cl.Run("truncate table nc");
        CS_BLKDESC* Desc = nullptr;
        ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        ASSERT_EQ(blk_init(Desc, CS_BLK_IN, "nc", CS_NULLTERM), CS_SUCCEED);
        CS_DATAFMT Int, Text;
        ASSERT_EQ(blk_describe(Desc, 1, &Int), CS_SUCCEED);
        Text = Int;
        Text.datatype = CS_CHAR_TYPE;
        Text.maxlength = 12;
        Text.format = CS_FMT_UNUSED;
        CS_INT K = 0, KLen = 4, N = 0, NLen = 4;
        char KText[12] = "", NText[12] = "";
        ASSERT_EQ(KeyAsText ? blk_bind(Desc, 1, &Text, KText, &KLen, nullptr) : blk_bind(Desc, 1, &Int, &K, &KLen, nullptr),
                  CS_SUCCEED);
        for (CS_INT Col = 2; Col <= 3; ++Col)
            ASSERT_EQ(NumberAsText ? blk_bind(Desc, Col, &Text, NText, &NLen, nullptr)
                                   : blk_bind(Desc, Col, &Int, &N, &NLen, nullptr),
                      CS_SUCCEED);
        const CS_INT Values[] = {1234, 12345, -123, -1234};
        int Taken = 0;   // a refused row is not counted: the next has its number
        for (const CS_INT V : Values) {
            SCOPED_TRACE(V);
            ++K;
            if (KeyAsText) KLen = std::snprintf(KText, sizeof KText, "%d", static_cast<int>(K));
            N = V;
            if (NumberAsText) NLen = std::snprintf(NText, sizeof NText, "%d", static_cast<int>(V));
            const bool Fits = std::to_string(V).size() <= 4;
            EXPECT_EQ(blk_rowxfer(Desc), Fits ? CS_SUCCEED : CS_FAIL);
            const auto Cli = Cl.ClientMessages();
            EXPECT_TRUE(Cl.ServerMessages().empty());
            if (Fits) {
                EXPECT_TRUE(Cli.empty());
                ++Taken;
                continue;
            }
            ASSERT_EQ(Cli.size(), 1u);
            EXPECT_STREQ(Cli[0].msgstring, ("blk_rowxfer(): blk layer: external error: Row " + std::to_string(Taken + 1) +
                                            ", column 'c': the value is too long for the column.")
                                               .c_str());
        }
        ASSERT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        EXPECT_EQ(Cl.Rows("select k, c, '[' + ch + ']' from nc order by k"),
                  (Rows{{"1", "1234", "[1234]"}, {"3", "-123", "[-123]"}}));
    }
}

// Character text for numbers, dates and strings goes to the server as it
// lies; a row whose value does not convert still names its first such column
// in column order, whichever of them the library or the server read, and
// leaves the open batch as it was.
TEST_F(Bulk, TheFirstValueThatDoesNotConvertIsNamed)
{
    Cl.Run("create table e (i int null, vb varbinary(4) null, v varchar(3) null, d datetime null)");
    Cl.ServerMessages();
    struct Case { TextRow Row; const char* Message; };
    const Case Cases[] = {
        {{"1", "01", "ab", "Jan  1 2015"}, nullptr},
        {{"x", "zz", "long", "bad"}, "Row 2, column 'i': syntax error in the source data."},
        {{"2", "zz", "long", "bad"}, "Row 2, column 'vb': syntax error in the source data."},
        {{"2", "01", "long", "bad"}, "Row 2, column 'v': the value is too long for the column."},
        {{"2", "01", "ab", "Feb 30 2015"}, "Row 2, column 'd': syntax error in the source data."},
        {{"99999999999", "01", "ab", ""}, "Row 2, column 'i': arithmetic overflow."},
        {{" 2 ", "", "ab ", ""}, nullptr},
    };
    std::vector<TextRow> Data;
    for (const Case& C : Cases) Data.push_back(C.Row);
    std::vector<CS_RETCODE> Each;
    CS_INT Committed = 0;
    EXPECT_EQ(CopyIn("e", Data, 0, &Each, &Committed), CS_SUCCEED);
    EXPECT_EQ(Committed, 2);
    const auto Msgs = Cl.ClientMessages();
    size_t M = 0;
    for (size_t I = 0; I < Data.size(); ++I) {
        SCOPED_TRACE("row " + std::to_string(I + 1));
        ASSERT_LT(I, Each.size());
        EXPECT_EQ(Each[I], Cases[I].Message ? CS_FAIL : CS_SUCCEED);
        if (!Cases[I].Message) continue;
        ASSERT_LT(M, Msgs.size());
        EXPECT_NE(std::string(Msgs[M++].msgstring).find(Cases[I].Message), std::string::npos) << Msgs[M - 1].msgstring;
    }
    EXPECT_EQ(M, Msgs.size()) << Msgs.back().msgstring;
    EXPECT_TRUE(Cl.ServerMessages().empty());
    EXPECT_EQ(Cl.Rows("select i, datalength(vb), v, datalength(v), d from e order by i"),
              (Rows{{"1", "1", "ab", "2", "Jan  1 2015 12:00:00:000AM"}, {"2", "0", "ab", "2", "NULL"}}));
}

// When every column is bound as character text the copy reads each text
// where it lies, one step a column; otherwise each row's texts are gathered
// first. Both take the same rows: a table of texts of every type the server
// reads (valid, at and past the limits, bad, empty, blank), given with their
// length, with CS_NULLTERM, with -1 and with a length past the buffer, in
// null-terminated and plain formats, and NULL by the indicator, goes into a
// table with every column bound so and into one whose extra varbinary column
// (bound as text, so not read where it lies) sends every row the other way:
// each row gets the same answer and message, and both tables hold the same.
TEST_F(Bulk, TextsReadWhereTheyLieGoInAsTextsGatheredFirst)
{
    const std::string Cols = "i int null, s smallint null, t tinyint null, bg bigint null, bt bit null, r real null, "
                             "f float null, m money null, sm smallmoney null, n numeric(12,2) null, d datetime null, "
                             "sd smalldatetime null, c char(5) null, v varchar(8) null";
    Cl.Run("create table p (" + Cols + ")");
    Cl.Run("create table q (" + Cols + ", x varbinary(4) null)");
    Cl.ServerMessages();
    const std::vector<std::vector<std::string>> Texts = {
        {"0", "-2147483648", "2147483647", "2147483648", " 42 ", "x", ""},
        {"32767", "-32768", "32768", "1.5"},
        {"255", "256", "-1", " 7"},
        {"9223372036854775807", "-9223372036854775808", "9223372036854775808"},
        {"0", "1", "2", "-1", "x"},
        {"3.4e38", "-1.5", "1e39", "abc"},
        {"1.7976931348623157e308", "1e309", "-0", "1e-320"},
        {"922337203685477.5807", "922337203685477.5808", "1.23456", "-0.0001"},
        {"214748.3647", "214748.3648", "-214748.3648"},
        {"9999999999.99", "10000000000", "0.125", "-0.005", "1e2"},
        {"Dec 31 9999 11:59:59:997PM", "Jan  1 1753 12:00:00:000AM", "Feb 29 2001", "2026-12-12 22:30", "jan 5 2015"},
        {"Jun  6 2079 11:59PM", "Jun  7 2079 12:00AM", "Jan  1 1900 12:00AM", "Dec 31 1899"},
        {"abc", "abcde", "abcdef", "  ", ""},
        {"x  ", "abcdefgh", "abcdefghi", ""},
    };
    constexpr CS_INT Max = 16;
    struct Given {
        size_t Col;
        std::string Text;
        CS_INT Len;   // the length bound: the text's own, CS_NULLTERM, -1, or past the buffer
    };
    std::vector<std::vector<Given>> Data;
    for (size_t C = 0; C < Texts.size(); ++C)
        for (const std::string& T : Texts[C]) {
            Data.push_back({{C, T, static_cast<CS_INT>(T.size())}});
            Data.push_back({{C, T, CS_NULLTERM}});
            Data.push_back({{C, T, -1}});
            Data.push_back({{C, T, Max + 5}});
        }
    std::vector<Given> Full;
    for (size_t C = 0; C < Texts.size(); ++C) Full.push_back({C, Texts[C][0], static_cast<CS_INT>(Texts[C][0].size())});
    Data.push_back(Full);
    struct Outcome {
        std::vector<CS_RETCODE> Each;
        std::vector<std::string> Said;
    };
    const auto Copy = [&](const char* Table, size_t Count) {
        Outcome O;
        CS_BLKDESC* Desc = nullptr;
        EXPECT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        EXPECT_EQ(blk_init(Desc, CS_BLK_IN, Table, CS_NULLTERM), CS_SUCCEED);
        std::vector<std::vector<char>> Buf(Count, std::vector<char>(Max));
        std::vector<CS_INT> Len(Count);
        std::vector<CS_SMALLINT> Ind(Count, -1);
        for (size_t C = 0; C < Count; ++C) {
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_CHAR_TYPE;
            F.format = C % 2 ? CS_FMT_NULLTERM : CS_FMT_UNUSED;
            F.maxlength = Max;
            F.count = 1;
            EXPECT_EQ(blk_bind(Desc, static_cast<CS_INT>(C + 1), &F, Buf[C].data(), &Len[C], &Ind[C]), CS_SUCCEED);
        }
        for (const std::vector<Given>& Row : Data) {
            std::fill(Ind.begin(), Ind.end(), -1);
            for (const Given& G : Row) {
                std::fill(Buf[G.Col].begin(), Buf[G.Col].end(), '\0');
                std::memcpy(Buf[G.Col].data(), G.Text.data(), std::min<size_t>(G.Text.size(), Max));
                Len[G.Col] = G.Len;
                Ind[G.Col] = 0;
            }
            O.Each.push_back(blk_rowxfer(Desc));
            for (const CS_CLIENTMSG& M : Cl.ClientMessages()) O.Said.push_back(M.msgstring);
        }
        CS_INT N = 0;
        EXPECT_EQ(blk_done(Desc, CS_BLK_ALL, &N), CS_SUCCEED);
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        return O;
    };
    const Outcome Sourced = Copy("p", Texts.size()), Gathered = Copy("q", Texts.size() + 1);
    EXPECT_EQ(Sourced.Each, Gathered.Each);
    EXPECT_EQ(Sourced.Said, Gathered.Said);
    EXPECT_GT(std::count(Sourced.Each.begin(), Sourced.Each.end(), CS_FAIL), 30);
    EXPECT_GT(std::count(Sourced.Each.begin(), Sourced.Each.end(), CS_SUCCEED), 60);
    const std::string Select = "select convert(varchar(60), i), s, t, convert(varchar(30), bg), bt, str(r, 40, 10), "
                               "str(f, 40, 17), convert(varchar(30), m), convert(varchar(30), sm), "
                               "convert(varchar(30), n), convert(varchar(30), d, 109), convert(varchar(30), sd, 109), "
                               "'[' + c + ']', '[' + v + ']' from ";
    const Rows Taken = Cl.Rows(Select + "p");
    EXPECT_EQ(Taken, Cl.Rows(Select + "q"));
    EXPECT_EQ(Taken.size(), static_cast<size_t>(std::count(Sourced.Each.begin(), Sourced.Each.end(), CS_SUCCEED)));
}

// A row the server refuses (a duplicate key, a NULL for a NOT NULL column)
// read where it lies is refused as a row whose texts were gathered first:
// the same answers, server and client messages, and the same batches kept.
TEST_F(Bulk, RowsTheServerRefusesAreRefusedAlikeEitherWay)
{
    Cl.Run("create table p (i int not null, v varchar(8) not null)");
    Cl.Run("create table q (i int not null, v varchar(8) not null, x varbinary(4) null)");
    Cl.Run("create unique index p_i on p (i)");
    Cl.Run("create unique index q_i on q (i)");
    Cl.ServerMessages();
    // batches of two: 1 2 | 3 1 (refused) | 4 5 | NULL 6 (refused) | 7
    const TextRow Data[] = {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"1", "d"}, {"4", "e"},
                            {"5", "f"}, {"6", nullptr}, {"7", "g"}, {"8", "h"}};
    struct Outcome {
        std::vector<CS_RETCODE> Each;
        std::vector<CS_INT> Committed;
        std::vector<std::string> Said;   // the table's and index's names as p's
    };
    const auto Copy = [&](const char* Table, size_t Count) {
        Outcome O;
        CS_BLKDESC* Desc = nullptr;
        EXPECT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        EXPECT_EQ(blk_init(Desc, CS_BLK_IN, Table, CS_NULLTERM), CS_SUCCEED);
        const auto AsP = [&](std::string T) {
            for (const char* Name : {"'q'", "'q_i'", ".q'"}) {
                const std::string From = Name;
                std::string To = From;
                To[To.find('q')] = 'p';
                for (size_t At; (At = T.find(From)) != std::string::npos;) T.replace(At, From.size(), To);
            }
            return T;
        };
        std::vector<std::vector<char>> Buf(Count, std::vector<char>(8));
        std::vector<CS_INT> Len(Count, 0);
        std::vector<CS_SMALLINT> Ind(Count, -1);
        BindAsText(Desc, Buf, Len, Ind);
        const auto Heard = [&] {
            for (const CS_SERVERMSG& M : Cl.ServerMessages())
                O.Said.push_back(AsP(std::to_string(M.msgnumber) + " " + M.text));
            for (const CS_CLIENTMSG& M : Cl.ClientMessages()) O.Said.push_back(AsP(M.msgstring));
        };
        for (size_t R = 0; R < std::size(Data); ++R) {
            for (size_t C = 0; C < 2; ++C) {
                const char* V = Data[R][C];
                Ind[C] = V ? 0 : -1;
                Len[C] = V ? static_cast<CS_INT>(std::strlen(V)) : 0;
                if (V) std::memcpy(Buf[C].data(), V, static_cast<size_t>(Len[C]));
            }
            O.Each.push_back(blk_rowxfer(Desc));
            Heard();
            if (R % 2 == 1) {
                CS_INT N = 0;
                O.Each.push_back(blk_done(Desc, CS_BLK_BATCH, &N));
                O.Committed.push_back(N);
                Heard();
            }
        }
        CS_INT N = 0;
        O.Each.push_back(blk_done(Desc, CS_BLK_ALL, &N));
        O.Committed.push_back(N);
        Heard();
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        return O;
    };
    const Outcome Sourced = Copy("p", 2), Gathered = Copy("q", 3);
    EXPECT_EQ(Sourced.Each, Gathered.Each);
    EXPECT_EQ(Sourced.Committed, Gathered.Committed);
    EXPECT_EQ(Sourced.Said, Gathered.Said);
    EXPECT_EQ(std::count(Sourced.Each.begin(), Sourced.Each.end(), CS_FAIL), 5);   // three rows, two batches
    EXPECT_EQ(Sourced.Committed, (std::vector<CS_INT>{2, 0, 2, 0, 1}));
    EXPECT_EQ(Sourced.Said.size(), 8u);
    const Rows Kept = {{"1", "a"}, {"2", "b"}, {"4", "e"}, {"5", "f"}, {"8", "h"}};
    EXPECT_EQ(Cl.Rows("select i, v from p order by i"), Kept);
    EXPECT_EQ(Cl.Rows("select i, v from q order by i"), Kept);
}

// Whether a column's bind is text the server reads itself is decided when it
// is bound: a column bound again, in another form or as text again, or
// unbound, is read in its new form from the next row on.
TEST_F(Bulk, AColumnBoundAgainIsReadInItsNewForm)
{
    Cl.Run("create table r (i int null, s varchar(5) null)");
    Cl.ServerMessages();
    CS_BLKDESC* Desc = nullptr;
    ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    ASSERT_EQ(blk_init(Desc, CS_BLK_IN, "r", CS_NULLTERM), CS_SUCCEED);
    CS_DATAFMT Text, Int;
    std::memset(&Text, 0, sizeof(Text));
    Text.datatype = CS_CHAR_TYPE;
    Text.maxlength = 8;
    Text.count = 1;
    ASSERT_EQ(blk_describe(Desc, 1, &Int), CS_SUCCEED);
    char Digits[8] = "7";
    CS_INT DigitsLen = 1, Number = 8, NumberLen = 4;
    char Str[8] = "ab";
    CS_INT StrLen = 2;
    ASSERT_EQ(blk_bind(Desc, 1, &Text, Digits, &DigitsLen, nullptr), CS_SUCCEED);
    ASSERT_EQ(blk_bind(Desc, 2, &Text, Str, &StrLen, nullptr), CS_SUCCEED);
    EXPECT_EQ(blk_rowxfer(Desc), CS_SUCCEED);
    ASSERT_EQ(blk_bind(Desc, 1, &Int, &Number, &NumberLen, nullptr), CS_SUCCEED);
    EXPECT_EQ(blk_rowxfer(Desc), CS_SUCCEED);
    std::strcpy(Digits, "9");
    ASSERT_EQ(blk_bind(Desc, 1, &Text, Digits, &DigitsLen, nullptr), CS_SUCCEED);
    ASSERT_EQ(blk_bind(Desc, 2, nullptr, nullptr, nullptr, nullptr), CS_SUCCEED);
    EXPECT_EQ(blk_rowxfer(Desc), CS_SUCCEED);
    CS_INT N = 0;
    ASSERT_EQ(blk_done(Desc, CS_BLK_ALL, &N), CS_SUCCEED);
    EXPECT_EQ(N, 3);
    blk_drop(Desc);
    EXPECT_TRUE(Cl.ClientMessages().empty());
    EXPECT_EQ(Cl.Rows("select i, s from r order by i"), (Rows{{"7", "ab"}, {"8", "ab"}, {"9", "NULL"}}));
}

TEST_F(Bulk, CancelDiscardsTheOpenBatch)
{
    KCopy K;
    OpenK(K, false);
    CS_BLKDESC* Desc = K.Desc;
    for (K.Id = 1; K.Id <= 3; ++K.Id) ASSERT_EQ(blk_rowxfer(Desc), CS_SUCCEED);
    CS_INT N = 0;
    ASSERT_EQ(blk_done(Desc, CS_BLK_BATCH, &N), CS_SUCCEED);
    EXPECT_EQ(N, 3);
    for (K.Id = 4; K.Id <= 6; ++K.Id) ASSERT_EQ(blk_rowxfer(Desc), CS_SUCCEED);
    ASSERT_EQ(blk_done(Desc, CS_BLK_CANCEL, &N), CS_SUCCEED);
    // After the cancel the copy has ended: nothing ends it again.
    for (CS_INT Type : {CS_BLK_ALL, CS_BLK_CANCEL, CS_BLK_BATCH}) EXPECT_EQ(blk_done(Desc, Type, &N), CS_FAIL);
    EXPECT_EQ(Cl.ClientMessages().size(), 3u);
    EXPECT_EQ(blk_rowxfer(Desc), CS_END_DATA);
    blk_drop(Desc);
    EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{"3"}}));
}

// An attention on the connection (ct_cancel(CS_CANCEL_ATTN)) ends a copy as
// blk_done(CS_BLK_CANCEL) does: the open batch is rolled back, the committed
// batches stay, and the routine that meets it answers CS_CANCELED with a
// client message. Before, the attention changed nothing and the last
// blk_done(CS_BLK_ALL) committed every row.
TEST_F(Bulk, AnAttentionEndsTheCopyAsACancelDoes)
{
    enum Where { BeforeRow5, BeforeSecondBatch, BeforeTheEnd };
    struct AttnCase {
        const char* Note;
        Where When;
        std::vector<CS_RETCODE> Each;   // blk_rowxfer of each row and blk_done of each batch, in order
        const char* Kept;
    };
    const AttnCase Cases[] = {
        // the calls in order: rows 1 to 3, the first batch, rows 4 to 6, the second batch, rows 7 and 8, the end
        {"between two rows", BeforeRow5,
         {CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_CANCELED, CS_END_DATA, CS_FAIL, CS_END_DATA,
          CS_END_DATA, CS_FAIL},
         "3"},
        {"before a batch is committed", BeforeSecondBatch,
         {CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_CANCELED, CS_END_DATA,
          CS_END_DATA, CS_FAIL},
         "3"},
        {"before the copy's end", BeforeTheEnd,
         {CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED, CS_SUCCEED,
          CS_SUCCEED, CS_CANCELED},
         "6"},
    };
    // the columns bound as their own types, and both as text, which the
    // server reads where it lies
    const size_t CaseCount = sizeof Cases / sizeof Cases[0];
    for (size_t Round = 0; Round < 2 * CaseCount; ++Round) {
        const bool AsText = Round >= CaseCount;
        const AttnCase& C = Cases[Round % CaseCount];
        SCOPED_TRACE(C.Note);
        SCOPED_TRACE(AsText ? "bound as text" : "bound as their types");
        Cl.Run("truncate table k");
        KCopy K;
        OpenK(K, AsText);
        CS_BLKDESC* Desc = K.Desc;
        std::vector<CS_RETCODE> Each;
        CS_INT Committed = 0;
        auto Done = [&](CS_INT Type) {
            CS_INT N = 0;
            Each.push_back(blk_done(Desc, Type, &N));
            Committed += N;
        };
        for (CS_INT Id = 1; Id <= 8; ++Id) {
            K.Set(Id);
            if (Id == 5 && C.When == BeforeRow5) {
                EXPECT_EQ(ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
            }
            Each.push_back(blk_rowxfer(Desc));
            if (Id == 6 && C.When == BeforeSecondBatch) ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN);
            if (Id % 3 == 0) Done(CS_BLK_BATCH);
        }
        if (C.When == BeforeTheEnd) ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN);
        Done(CS_BLK_ALL);
        EXPECT_EQ(Each, C.Each);
        const auto Cli = Cl.ClientMessages();
        ASSERT_FALSE(Cli.empty());
        EXPECT_EQ(CS_NUMBER(Cli[0].msgnumber), oc::MsgBulkCanceled);
        EXPECT_STREQ(Cli[0].msgstring, (std::string(C.When == BeforeRow5 ? "blk_rowxfer" : "blk_done") +
                                        "(): blk layer: external error: " + oc::kTextBulkCanceled)
                                           .c_str());
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{C.Kept}}));
        EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{std::to_string(Committed)}}));
    }
    // The connection copies again.
    std::vector<TextRow> Data = {{"11", "y"}, {"12", "z"}};
    EXPECT_EQ(CopyIn("k", Data, 0, nullptr, nullptr), CS_SUCCEED);
    CS_RETCODE Rc = CS_FAIL;
    EXPECT_EQ(CopyOut("k", Rc).size(), 8u);
    EXPECT_EQ(Rc, CS_SUCCEED);
}

// An attention marked while the connection copies nothing is not the next
// copy's: that copy moves every row. Before, the mark stayed and the next
// copy's first blk_rowxfer answered CS_CANCELED with no row moved. One
// marked after blk_init is the copy's own and still ends it.
TEST_F(Bulk, AnAttentionBeforeTheCopyDoesNotEndIt)
{
    enum Where { BeforeAnyCopy, AsACopyEnded, AfterInit };
    struct IdleCase { const char* Note; Where When; CS_RETCODE First; const char* Kept; };
    const IdleCase Cases[] = {
        {"before any copy", BeforeAnyCopy, CS_SUCCEED, "2"},
        {"as the last copy ended", AsACopyEnded, CS_SUCCEED, "3"},
        {"after blk_init: the copy's own", AfterInit, CS_CANCELED, "1"},
    };
    for (const IdleCase& C : Cases) {
        SCOPED_TRACE(C.Note);
        Cl.Run("truncate table k");
        if (C.When == BeforeAnyCopy) EXPECT_EQ(ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
        if (C.When != BeforeAnyCopy) {
            KCopy K;
            OpenK(K, false);
            K.Set(1);
            ASSERT_EQ(blk_rowxfer(K.Desc), CS_SUCCEED);
            ASSERT_EQ(blk_done(K.Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
            if (C.When == AsACopyEnded) EXPECT_EQ(ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
            EXPECT_EQ(blk_drop(K.Desc), CS_SUCCEED);
        }
        KCopy K;
        OpenK(K, false);
        if (C.When == AfterInit) EXPECT_EQ(ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
        K.Set(2);
        EXPECT_EQ(blk_rowxfer(K.Desc), C.First);
        if (C.First == CS_SUCCEED) {
            K.Set(3);
            EXPECT_EQ(blk_rowxfer(K.Desc), CS_SUCCEED);
            EXPECT_EQ(blk_done(K.Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
            EXPECT_TRUE(Cl.ClientMessages().empty());
        } else {
            const auto Cli = Cl.ClientMessages();
            ASSERT_EQ(Cli.size(), 1u);
            EXPECT_EQ(CS_NUMBER(Cli[0].msgnumber), oc::MsgBulkCanceled);
        }
        EXPECT_EQ(blk_drop(K.Desc), CS_SUCCEED);
        EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{C.Kept}}));
    }
    // a copy Out the same
    EXPECT_EQ(ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
    CS_RETCODE Rc = CS_FAIL;
    EXPECT_EQ(CopyOut("k", Rc).size(), 1u);
    EXPECT_EQ(Rc, CS_SUCCEED);
}

// From another thread in the middle of a copy In with batches of 10, its id
// bound as an int and as text (read by the server where it lies): the copy
// ends at the next row or batch as a cancel ends it, and what the table
// holds is what the committed batches hold.
TEST_F(Bulk, AnAttentionFromAnotherThreadEndsACopyIn)
{
    for (const bool AsText : {false, true}) {
        SCOPED_TRACE(AsText ? "bound as text" : "bound as its type");
        Cl.Run("truncate table k");
        KCopy K;
        OpenK(K, AsText);
        CS_BLKDESC* Desc = K.Desc;
        std::atomic<int> Sent{0};
        std::atomic<bool> Marked{false};
        std::thread Canceller([&] {
            while (Sent.load() < 51) std::this_thread::yield();
            EXPECT_EQ(ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN), CS_SUCCEED);
            Marked.store(true);
        });
        CS_RETCODE R = CS_SUCCEED;
        CS_INT Committed = 0;
        // a routine that starts after the mark meets it: the loop ends at
        // the latest one row after the canceller has run
        for (CS_INT Id = 1; R == CS_SUCCEED; ++Id) {
            const bool After = Marked.load();
            K.Set(Id);
            R = blk_rowxfer(Desc);
            if (R == CS_SUCCEED && Id % 10 == 0) {
                CS_INT N = 0;
                R = blk_done(Desc, CS_BLK_BATCH, &N);
                Committed += N;
            }
            if (After && R != CS_CANCELED) {
                ADD_FAILURE() << "row " << Id << " went on after the attention";
                break;
            }
            Sent.store(Id);
        }
        Canceller.join();
        EXPECT_EQ(R, CS_CANCELED);
        EXPECT_GE(Committed, 50);
        EXPECT_EQ(Committed % 10, 0);
        const auto Cli = Cl.ClientMessages();
        ASSERT_EQ(Cli.size(), 1u);
        EXPECT_EQ(CS_NUMBER(Cli[0].msgnumber), oc::MsgBulkCanceled);
        EXPECT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_FAIL);   // ended already
        EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
        EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{std::to_string(Committed)}}));
        Cl.ClientMessages();
        EXPECT_EQ(Cl.Rows("select 1"), (Rows{{"1"}}));
    }
}

TEST_F(Bulk, InitWithoutBulkLoginFailsCleanly)
{
    Client Plain;
    ASSERT_EQ(Plain.Connect(Server), CS_SUCCEED);
    CS_BLKDESC* Desc = nullptr;
    ASSERT_EQ(blk_alloc(Plain.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    EXPECT_EQ(blk_init(Desc, CS_BLK_IN, "k", CS_NULLTERM), CS_FAIL);
    const auto Msgs = Plain.ClientMessages();
    ASSERT_EQ(Msgs.size(), 1u);
    EXPECT_EQ(CS_NUMBER(Msgs[0].msgnumber), oc::MsgBulkLogin);
    EXPECT_GT(Msgs[0].severity, 2);
    // The descriptor stays usable for nothing but dropping; no crash.
    EXPECT_EQ(blk_rowxfer(Desc), CS_FAIL);
    CS_DATAFMT F;
    EXPECT_EQ(blk_describe(Desc, 1, &F), CS_FAIL);
    EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
    EXPECT_EQ(blk_drop(Desc), CS_FAIL);
    EXPECT_EQ(blk_alloc(Plain.Con, 4711, &Desc), CS_FAIL);
    // Unknown table and a busy connection.
    ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    EXPECT_EQ(blk_init(Desc, CS_BLK_OUT, "nosuch", CS_NULLTERM), CS_FAIL);
    EXPECT_FALSE(Cl.ServerMessages().empty());
    ASSERT_EQ(blk_init(Desc, CS_BLK_OUT, "k", CS_NULLTERM), CS_SUCCEED);
    ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select 1", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
    EXPECT_EQ(ct_send(Cl.Cmd), CS_FAIL);     // the copy holds the connection
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
    EXPECT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
    blk_drop(Desc);
}

} // namespace
