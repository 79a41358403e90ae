// Language commands and their results: the result sequence, counts,
// messages, binds with formats and conversion, cancelling, text and image
// in pieces, and misuse.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/messages.h"
#include "server/server.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// Each test gets its own server and connection; SetUp fills table t with three rows whose NULLs
// differ, which the describe, bind and text tests read.
class Results : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
        Cl.Run("create table t (id int not null, name varchar(30) null, amount numeric(12,2) null, "
               "stamp datetime null, note text null, pic image null)");
        // Row 1 has a value in every column; row 2 leaves stamp, note and pic NULL; row 3 leaves
        // name and amount NULL.
        Cl.Run("insert into t values (1, 'one', 1.50, '2026-12-12 22:30:15.123', 'first note', 0x0102)");
        Cl.Run("insert into t values (2, 'two', -2.25, null, null, null)");
        Cl.Run("insert into t values (3, null, null, 'Jan 1 1900', 'third', 0xFF)");
        // Drains what the setup left in both queues, so each test counts only the messages its own
        // calls produce.
        Cl.ServerMessages();
        Cl.ClientMessages();
    }
    void Send(const std::string& Sql)
    {
        // A failed ASSERT here ends only Send, not the calling test, which then goes on with the
        // command in whatever state it is.
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, Sql.c_str(), CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    }
    // Builds a bind format with count 1, so each ct_fetch fills one row; every field not set here
    // stays zero.
    static CS_DATAFMT Fmt(CS_INT Type, CS_INT MaxLength, CS_INT Format = CS_FMT_UNUSED)
    {
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = Type;
        F.maxlength = MaxLength;
        F.format = Format;
        F.count = 1;
        return F;
    }
    TempServer Server;
    Client Cl;
};

struct Step {
    CS_INT Type;     // expected result type
    CS_INT Count;    // expected CS_ROW_COUNT at that result (-2: not checked)
    int Rows;        // rows fetched when a row result (-1: none)
};

TEST_F(Results, BatchGivesTheResultSequenceCountsAndMessages)
{
    // Four statements, so four results, each followed by its CS_CMD_DONE.
    Send("select id from t where id < 3 order by id "
         "update t set name = 'x' where id > 1 "
         "select name from t where id = 1 "
         "print 'done'");
    // Worked counts: the first select gives ids 1 and 2, so 2 rows; the update touches ids 2 and
    // 3, so count 2; the second select finds one row; the print's count is not checked.
    const Step Expect[] = {
        {CS_ROW_RESULT, -2, 2}, {CS_CMD_DONE, 2, -1},
        {CS_CMD_SUCCEED, 2, -1}, {CS_CMD_DONE, 2, -1},
        {CS_ROW_RESULT, -2, 1}, {CS_CMD_DONE, 1, -1},
        {CS_CMD_SUCCEED, -2, -1}, {CS_CMD_DONE, -2, -1},
    };
    CS_INT Type = 0;
    for (const Step& S : Expect) {
        SCOPED_TRACE(S.Type);
        ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
        EXPECT_EQ(Type, S.Type);
        if (S.Rows >= 0) {
            int N = 0;
            CS_INT Got = 0;
            while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Got) == CS_SUCCEED) ++N;
            EXPECT_EQ(N, S.Rows);
        }
        if (S.Count != -2) {
            // Starts at -5, a value no step expects, so a call that leaves Count untouched cannot
            // pass.
            CS_INT Count = -5;
            ASSERT_EQ(ct_res_info(Cl.Cmd, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr), CS_SUCCEED);
            EXPECT_EQ(Count, S.Count);
        }
    }
    EXPECT_EQ(ct_results(Cl.Cmd, &Type), CS_END_RESULTS);
    const auto Msgs = Cl.ServerMessages();
    // The print is the only statement that gives a message, at severity 10.
    ASSERT_EQ(Msgs.size(), 1u);
    EXPECT_STREQ(Msgs[0].text, "done");
    EXPECT_EQ(Msgs[0].severity, 10);
}


// A procedure, by RPC or EXEC, is one command: its row results end with
// CS_CMD_DONE and their rows; its statements that change rows give nothing
// of their own; after its status (and output parameters) come CS_CMD_SUCCEED
// and CS_CMD_DONE with the count of its last statement that changed rows after
// its last row result (a nested procedure's statements included), or -1 where
// there is none.
// CS_ROW_COUNT is refused while a row, status or parameter result is read.
// Before, each change gave a CS_CMD_SUCCEED of its own, the procedure's end
// only a CS_CMD_DONE with the count of its last change (one before its last
// select too), and CS_ROW_COUNT answered -1 during those results.
TEST_F(Results, ProceduresGiveTheirChangesAfterTheLastRowResult)
{
    Cl.Run("create table log (id int)");
    // Worked count: three inserts and a select of 3 rows, then one insert and a delete of ids 1
    // and 2; the delete is the last change after the last row result, so "succeed 2".
    Cl.Run("create procedure p_example as "
           "insert log values (1) insert log values (2) insert log values (3) "
           "select id from log order by id "
           "insert log values (4) "
           "delete log where id <= 2");
    // Selects the 3 rows of t, inserts 2 rows into log, then deletes 1 of them, so "succeed 1".
    Cl.Run("create procedure p_rows_changes as "
           "select id from t order by id "
           "insert log select id from t where id < 3 "
           "delete log where id = 1");
    // Its only change comes before its row result, so no change counts and the end shows -1.
    Cl.Run("create procedure p_changes_rows as "
           "update t set name = name where id > 1 "
           "select id from t where id = 1");
    Cl.Run("create procedure p_only_changes as "
           "insert log values (1) "
           "update log set id = 2");
    // Called by p_outer; its insert and select come before the outer's update, which touches all 3
    // rows of t, so p_outer ends with "succeed 3".
    Cl.Run("create procedure p_inner as "
           "insert log values (7) "
           "select id from log where id = 7 "
           "return 5");
    Cl.Run("create procedure p_outer as "
           "exec p_inner "
           "update t set name = name");
    // Its last row result is its own select; the changes after it happen in p_only_changes, whose
    // last one updates 1 row, so "succeed 1".
    Cl.Run("create procedure p_changes_in_nested as "
           "select id from t where id = 1 "
           "exec p_only_changes");
    // The update touches one row; the select only assigns the variable and gives no row result, so
    // p_out ends with "succeed 1".
    Cl.Run("create procedure p_out @n int output as "
           "update t set name = name where id = 2 "
           "select @n = count(*) from t "
           "return 7");
    // Every procedure must have been created without a server message.
    ASSERT_TRUE(Cl.ServerMessages().empty());
    struct ProcCase {
        const char* Note;
        const char* Sql;        // a language command; an RPC of Rpc when null
        const char* Rpc;
        const char* Expect;
    };
    const ProcCase Cases[] = {
        {"three inserts, a select, an insert and a delete", "exec p_example", nullptr,
         "row - [3], done 3, status - [1], succeed 2, done 2"},
        {"the same by RPC", nullptr, "p_example", "row - [3], done 3, status - [1], succeed 2, done 2"},
        {"rows then changes", "exec p_rows_changes", nullptr, "row - [3], done 3, status - [1], succeed 1, done 1"},
        {"rows then changes, by RPC", nullptr, "p_rows_changes",
         "row - [3], done 3, status - [1], succeed 1, done 1"},
        {"changes then rows", "exec p_changes_rows", nullptr, "row - [1], done 1, status - [1], succeed -1, done -1"},
        {"changes then rows, by RPC", nullptr, "p_changes_rows",
         "row - [1], done 1, status - [1], succeed -1, done -1"},
        {"only changes", "exec p_only_changes", nullptr, "status - [1], succeed 1, done 1"},
        {"only changes, by RPC", nullptr, "p_only_changes", "status - [1], succeed 1, done 1"},
        {"the batch goes on after the procedure", "exec p_changes_rows insert log values (9)", nullptr,
         "row - [1], done 1, status - [1], succeed -1, done -1, succeed 1, done 1"},
        {"nested: the inner procedure's status, then the outer's end", "exec p_outer", nullptr,
         "row - [1], done 1, status - [1], status - [1], succeed 3, done 3"},
        {"nested, by RPC", nullptr, "p_outer", "row - [1], done 1, status - [1], status - [1], succeed 3, done 3"},
        {"nested: the inner procedure's changes after the last rows", "exec p_changes_in_nested", nullptr,
         "row - [1], done 1, status - [1], status - [1], succeed 1, done 1"},
        {"return status and output parameter", nullptr, "p_out", "status - [1], param - [1], succeed 1, done 1"},
        {"output parameter by language", "declare @n int exec p_out @n output", nullptr,
         "succeed -1, done -1, status - [1], param - [1], succeed 1, done 1"},
        {"no counts under nocount", "set nocount on exec p_rows_changes set nocount off", nullptr,
         "succeed -1, done -1, row - [3], done -1, status - [1], succeed -1, done -1, succeed -1, done -1"},
    };
    for (const ProcCase& C : Cases) {
        SCOPED_TRACE(C.Note);
        // Each case runs in a transaction that is rolled back, so rows the procedures insert into
        // log are gone and every case starts with log empty.
        Cl.Run("begin tran");
        if (C.Sql) {
            Send(C.Sql);
        } else {
            ASSERT_EQ(ct_command(Cl.Cmd, CS_RPC_CMD, C.Rpc, CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
            // Only p_out declares an output parameter; it is given one with CS_RETURN, no data and
            // the NULL indicator -1.
            if (std::strcmp(C.Rpc, "p_out") == 0) {
                CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
                F.status = CS_RETURN;
                std::strcpy(F.name, "@n");
                F.namelen = CS_NULLTERM;
                ASSERT_EQ(ct_param(Cl.Cmd, &F, nullptr, 0, -1), CS_SUCCEED);
            }
            ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        }
        EXPECT_EQ(octest::ResultSequence(Cl.Cmd), C.Expect);
        Cl.Run("rollback tran");
        EXPECT_TRUE(Cl.ServerMessages().empty());
        // one refusal, with its message, for each row, status and parameter result
        const auto Refusals = Cl.ClientMessages();
        const std::string Expect = C.Expect;
        size_t Results = 0;
        // Counts the " - [" markers in the expected sequence, one per row, status or parameter
        // result: "row - [3], done 3, status - [1], succeed 2, done 2" gives 2.
        for (size_t At = Expect.find(" - ["); At != std::string::npos; At = Expect.find(" - [", At + 1)) ++Results;
        ASSERT_EQ(Refusals.size(), Results);
        // The text of each refusal must name the row count.
        for (const CS_CLIENTMSG& M : Refusals) EXPECT_NE(std::string(M.msgstring).find("row count"), std::string::npos);
    }
}

TEST_F(Results, DescribeKeepsTheDeclaredTypes)
{
    // All six columns of t, one for each type under test.
    Send("select id, name, amount, stamp, note, pic from t");
    CS_INT Type = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    ASSERT_EQ(Type, CS_ROW_RESULT);
    CS_INT N = 0;
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_NUMDATA, &N, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(N, 6);
    struct Col { const char* Name; CS_INT Type; CS_INT MaxLength; CS_INT Precision; CS_INT Scale; bool Null; };
    // The expected description of each column, in select order.
    const Col Cols[] = {
        {"id", CS_INT_TYPE, 4, 0, 0, false},
        {"name", CS_CHAR_TYPE, 30, 0, 0, true},           // varchar is described as char
        {"amount", CS_NUMERIC_TYPE, 35, 12, 2, true},
        {"stamp", CS_DATETIME_TYPE, 8, 0, 0, true},
        {"note", CS_TEXT_TYPE, 32768, 0, 0, true},           // the text size
        {"pic", CS_IMAGE_TYPE, 32768, 0, 0, true},
    };
    for (CS_INT I = 0; I < N; ++I) {
        const Col& C = Cols[I];
        SCOPED_TRACE(C.Name);
        CS_DATAFMT F;
        ASSERT_EQ(ct_describe(Cl.Cmd, I + 1, &F), CS_SUCCEED);
        EXPECT_STREQ(F.name, C.Name);
        EXPECT_EQ(F.namelen, static_cast<CS_INT>(std::strlen(C.Name)));
        EXPECT_EQ(F.datatype, C.Type);
        if (C.MaxLength > 0) EXPECT_EQ(F.maxlength, C.MaxLength);
        else EXPECT_GT(F.maxlength, 0);
        EXPECT_EQ(F.precision, C.Precision);
        EXPECT_EQ(F.scale, C.Scale);
        // CS_CANBENULL must be set exactly for the columns declared null, which is every column
        // but id.
        EXPECT_EQ((F.status & CS_CANBENULL) != 0, C.Null);
    }
    CS_DATAFMT F;
    // Columns are numbered from 1, so 7 is one past the six described.
    EXPECT_EQ(ct_describe(Cl.Cmd, 7, &F), CS_FAIL);
    // Drops the rows that were never fetched.
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
}

TEST_F(Results, TypedBindsAndNullIndicators)
{
    Send("select id, name, amount, stamp from t order by id");
    CS_INT Type = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    CS_INT Id = 0;
    // 31 bytes: the 30 of varchar(30) and the terminator that CS_FMT_NULLTERM adds.
    char Name[31];
    CS_NUMERIC Amount;
    CS_DATETIME Stamp;
    CS_INT Len[4];
    CS_SMALLINT Ind[4];
    CS_DATAFMT F1 = Fmt(CS_INT_TYPE, 4), F2 = Fmt(CS_CHAR_TYPE, 31, CS_FMT_NULLTERM), F3 = Fmt(CS_NUMERIC_TYPE, 35),
               F4 = Fmt(CS_DATETIME_TYPE, 8);
    // The numeric bind names its own precision and scale, which the fetched value must carry.
    F3.precision = 12;
    F3.scale = 2;
    ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F1, &Id, &Len[0], &Ind[0]), CS_SUCCEED);
    ASSERT_EQ(ct_bind(Cl.Cmd, 2, &F2, Name, &Len[1], &Ind[1]), CS_SUCCEED);
    ASSERT_EQ(ct_bind(Cl.Cmd, 3, &F3, &Amount, &Len[2], &Ind[2]), CS_SUCCEED);
    ASSERT_EQ(ct_bind(Cl.Cmd, 4, &F4, &Stamp, &Len[3], &Ind[3]), CS_SUCCEED);
    CS_INT Rows = 0;
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    EXPECT_EQ(Rows, 1);
    EXPECT_EQ(Id, 1);
    EXPECT_STREQ(Name, "one");
    EXPECT_EQ(Len[1], 4);                  // with the terminator
    EXPECT_EQ(Amount.precision, 12);
    EXPECT_EQ(Amount.scale, 2);
    EXPECT_EQ(Stamp.dtdays, 46366);        // 12 Dec 2026
    // The time of day in 1/300 s: 22:30:15 is 81015 s, times 300 is 24304500, and the .123 s is
    // 36.9 ticks, taken as 37.
    EXPECT_EQ(Stamp.dttime, (22 * 3600 + 30 * 60 + 15) * 300 + 37);
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    // An indicator of -1 marks a NULL column: row 2 has no stamp but does have a name.
    EXPECT_EQ(Ind[3], -1);                 // stamp NULL
    EXPECT_EQ(Ind[1], 0);
    // Row 3 has name and amount NULL.
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    EXPECT_EQ(Ind[1], -1);
    EXPECT_EQ(Ind[2], -1);
    // There are only three rows; the fetch past them gives CS_END_DATA and a row count of 0.
    EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_END_DATA);
    EXPECT_EQ(Rows, 0);
    // Reads the rest of the results so no results are left pending.
    octest::ReadAll(Cl.Cmd);
}

// One bind of a single-column select and what the first fetch must return and leave in the buffer,
// length and indicator.
struct BindCase {
    const char* Sql;
    CS_INT Type;
    CS_INT MaxLength;
    CS_INT Format;
    CS_RETCODE Rc;
    const char* Text;     // for character binds
    CS_INT Len;           // *copied
    CS_SMALLINT Ind;
};

TEST_F(Results, CharacterBindsFormatsAndTruncation)
{
    // Worked cases: "abc" with CS_FMT_NULLTERM copies 4 bytes with the terminator; CS_FMT_PADBLANK
    // fills all 6 with blanks; no format copies the 3 bytes alone; "abcdef" into 4 bytes keeps
    // "abc" and the terminator, fails the row and puts the full 6 in the indicator.
    const BindCase Cases[] = {
        {"select 'abc'", CS_CHAR_TYPE, 10, CS_FMT_NULLTERM, CS_SUCCEED, "abc", 4, 0},
        {"select 'abc'", CS_CHAR_TYPE, 6, CS_FMT_PADBLANK, CS_SUCCEED, "abc   ", 6, 0},
        {"select 'abc'", CS_CHAR_TYPE, 10, CS_FMT_UNUSED, CS_SUCCEED, "abc", 3, 0},
        {"select 'abcdef'", CS_CHAR_TYPE, 4, CS_FMT_NULLTERM, CS_ROW_FAIL, "abc", 4, 6},   // indicator: full length
        {"select 12345", CS_CHAR_TYPE, 10, CS_FMT_NULLTERM, CS_SUCCEED, "12345", 6, 0},
        {"select convert(money, 12.345)", CS_CHAR_TYPE, 20, CS_FMT_NULLTERM, CS_SUCCEED, "12.3450", 8, 0},
        {"select 0x0A0B", CS_CHAR_TYPE, 20, CS_FMT_NULLTERM, CS_SUCCEED, "0A0B", 5, 0},
    };
    for (const BindCase& C : Cases) {
        SCOPED_TRACE(C.Sql);
        Send(C.Sql);
        CS_INT Type = 0;
        ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
        char Buf[32];
        // Zeroed so a bind that adds no terminator still reads as a string of exactly the bytes
        // copied.
        std::memset(Buf, 0, sizeof(Buf));
        // Start values no case expects, so a field the fetch never writes is caught.
        CS_INT Len = -1;
        CS_SMALLINT Ind = -5;
        CS_DATAFMT F = Fmt(C.Type, C.MaxLength, C.Format);
        ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, Buf, &Len, &Ind), CS_SUCCEED);
        CS_INT Rows = 0;
        EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), C.Rc);
        EXPECT_EQ(std::string(Buf), C.Text);
        EXPECT_EQ(Len, C.Len);
        EXPECT_EQ(Ind, C.Ind);
        // Drops the rest of the results, leaving the command free for the next case's Send.
        ASSERT_EQ(ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL), CS_SUCCEED);
    }
}

TEST_F(Results, ConversionThatDoesNotFitIsRowFail)
{
    // 300 is past the tinyint range of 0 to 255, while 7 fits.
    Send("select 300 union all select 7");
    CS_INT Type = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    CS_TINYINT V = 0;
    CS_SMALLINT Ind = 0;
    CS_DATAFMT F = Fmt(CS_TINYINT_TYPE, 1);
    ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &V, nullptr, &Ind), CS_SUCCEED);
    CS_INT Rows = 0;
    // The failed conversion fails only this row, with one client message.
    EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_ROW_FAIL);
    const auto Msgs = Cl.ClientMessages();
    ASSERT_EQ(Msgs.size(), 1u);
    EXPECT_EQ(CS_NUMBER(Msgs[0].msgnumber), oc::MsgConversion);
    // The next row is fetched as usual.
    EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    EXPECT_EQ(V, 7);
    EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_END_DATA);
    // All that is left of the select is its CS_CMD_DONE.
    EXPECT_EQ(octest::ReadAll(Cl.Cmd), (std::vector<CS_INT>{CS_CMD_DONE}));
}

TEST_F(Results, ServerErrorsAndUnknownDatabase)
{
    // The statement, and the number and severity its first server message must have.
    struct ErrCase { const char* Sql; int Number; int Severity; };
    const ErrCase Cases[] = {
        {"select * from nosuchtable", 208, 16},
        {"select nosuchcol from t", 207, 16},
        {"insert into t (id) values (null)", 515, 16},
        {"use nosuchdb", 911, 11},
    };
    for (const ErrCase& C : Cases) {
        SCOPED_TRACE(C.Sql);
        // Run returns the result types; the error must make the first one CS_CMD_FAIL.
        const auto Types = Cl.Run(C.Sql);
        ASSERT_FALSE(Types.empty());
        EXPECT_EQ(Types[0], CS_CMD_FAIL);
        const auto Msgs = Cl.ServerMessages();
        ASSERT_FALSE(Msgs.empty());
        EXPECT_EQ(Msgs[0].msgnumber, C.Number) << Msgs[0].text;
        EXPECT_EQ(Msgs[0].severity, C.Severity);
        // The message must carry a server name.
        EXPECT_GT(Msgs[0].svrnlen, 0);
    }
}

TEST_F(Results, CancelInTheMiddleOfAResult)
{
    // 20 rows, far more than the one row fetched before the cancel.
    Cl.Run("create table big (n int)");
    for (int I = 0; I < 20; ++I) Cl.Run("insert into big values (" + std::to_string(I) + ")");
    struct CancelCase { CS_INT Type; std::vector<CS_INT> After; };
    const CancelCase Cases[] = {
        // CS_CANCEL_CURRENT drops the rest of the rows; the batch goes on.
        {CS_CANCEL_CURRENT, {CS_CMD_DONE, CS_ROW_RESULT, CS_CMD_DONE}},
        // CS_CANCEL_ALL drops everything.
        {CS_CANCEL_ALL, {}},
    };
    for (const CancelCase& C : Cases) {
        SCOPED_TRACE(C.Type);
        // Two selects, so that after CS_CANCEL_CURRENT a second result is left to show the batch
        // goes on.
        Send("select n from big select 42");
        CS_INT Type = 0;
        ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
        CS_INT Rows = 0;
        // Exactly one of the 20 rows is read before cancelling, so the cancel lands in the middle
        // of the result.
        ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
        ASSERT_EQ(ct_cancel(nullptr, Cl.Cmd, C.Type), CS_SUCCEED);
        std::vector<CS_INT> After = octest::ReadAll(Cl.Cmd);
        EXPECT_EQ(After, C.After);
        // The connection is usable at once.
        EXPECT_EQ(Cl.Rows("select count(*) from big"), (std::vector<std::vector<std::string>>{{"20"}}));
    }
}

// CS_CANCEL_ATTN only marks (it may come from a signal handler in the middle
// of a call on the command); the next call on the command, or on its
// connection, discards the results. Before, the results were torn down at
// once, under a ct_fetch that was still running.
TEST_F(Results, AttentionDiscardsAtTheNextCall)
{
    Cl.Run("create table big (n int)");
    for (int I = 0; I < 20; ++I) Cl.Run("insert into big values (" + std::to_string(I) + ")");
    // The call made after the attention; each case pairs one with the return it must give.
    enum Next { Fetch, Results, ResInfo, Close };
    struct AttnCase { const char* Note; bool OnConnection; Next Call; CS_RETCODE Rc; };
    // Close has to stay the last case: it ends with continue, skipping the drain and the query
    // that need an open connection, and nothing can run after it.
    const AttnCase Cases[] = {
        {"command, then ct_fetch", false, Fetch, CS_CANCELED},
        {"command, then ct_results", false, Results, CS_CANCELED},
        {"connection, then ct_fetch", true, Fetch, CS_CANCELED},
        {"command, then ct_res_info", false, ResInfo, CS_FAIL},   // no current result any more
        {"connection, then ct_close", true, Close, CS_SUCCEED},   // last: the connection is closed
    };
    for (const AttnCase& C : Cases) {
        SCOPED_TRACE(C.Note);
        Send("select n from big select 42");
        CS_INT Type = 0, Rows = 0;
        ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
        ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
        // The attention goes to the connection alone or to the command alone; passing both or
        // neither is the misuse checked after the loop.
        ASSERT_EQ(ct_cancel(C.OnConnection ? Cl.Con : nullptr, C.OnConnection ? nullptr : Cl.Cmd, CS_CANCEL_ATTN),
                  CS_SUCCEED);
        // Nothing is discarded until the next call.
        CS_INT Count = 0;
        switch (C.Call) {
        case Fetch: EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), C.Rc); break;
        case Results: EXPECT_EQ(ct_results(Cl.Cmd, &Type), C.Rc); break;
        case ResInfo: EXPECT_EQ(ct_res_info(Cl.Cmd, CS_NUMDATA, &Count, CS_UNUSED, nullptr), C.Rc); break;
        case Close: EXPECT_EQ(ct_close(Cl.Con, CS_UNUSED), C.Rc); continue;
        }
        // Drops the client messages the canceled call left.
        Cl.ClientMessages();
        // The results are gone and the connection is usable at once.
        EXPECT_EQ(octest::ReadAll(Cl.Cmd), std::vector<CS_INT>{});
        EXPECT_EQ(Cl.Rows("select count(*) from big"), (std::vector<std::vector<std::string>>{{"20"}}));
    }
    // Misuse is refused without a message (none can be queued from a signal handler).
    EXPECT_EQ(ct_cancel(Cl.Con, Cl.Cmd, CS_CANCEL_ATTN), CS_FAIL);
    // Neither handle given.
    EXPECT_EQ(ct_cancel(nullptr, nullptr, CS_CANCEL_ATTN), CS_FAIL);
}

TEST_F(Results, TextAndImageInPieces)
{
    std::string Long;
    // 5000 bytes of the alphabet repeated, more than the 1024-byte piece buffer holds.
    for (int I = 0; I < 5000; ++I) Long += static_cast<char>('a' + I % 26);
    Cl.Run("update t set note = '" + Long + "' where id = 1");
    Send("select id, note, pic from t where id = 1");
    CS_INT Type = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    CS_INT Id = 0;
    CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
    // Only id is bound; note and pic are left for ct_get_data.
    ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &Id, nullptr, nullptr), CS_SUCCEED);
    CS_INT Rows = 0;
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    std::string Got;
    char Piece[1024];
    CS_INT Len = 0;
    CS_RETCODE R;
    int Calls = 0;
    // Worked pieces: 5000 bytes read 1024 at a time give four full pieces with CS_SUCCEED, 4096
    // bytes, and the last 904 with CS_END_ITEM.
    while ((R = ct_get_data(Cl.Cmd, 2, Piece, sizeof(Piece), &Len)) == CS_SUCCEED) {
        Got.append(Piece, static_cast<size_t>(Len));
        ++Calls;
    }
    ASSERT_EQ(R, CS_END_ITEM);
    // The piece that comes with CS_END_ITEM holds data too and must be kept.
    Got.append(Piece, static_cast<size_t>(Len));
    EXPECT_EQ(Got, Long);
    EXPECT_EQ(Calls, 4);
    CS_IODESC Io;
    ASSERT_EQ(ct_data_info(Cl.Cmd, CS_GET, 2, &Io), CS_SUCCEED);
    // total_txtlen is the length of the whole column, not of the last piece.
    EXPECT_EQ(Io.total_txtlen, 5000);
    EXPECT_EQ(Io.datatype, CS_TEXT_TYPE);
    unsigned char Pic[8];
    // pic is the row's last column, so finishing it ends the row's data as well; its 2 bytes fit
    // in the 8-byte buffer.
    EXPECT_EQ(ct_get_data(Cl.Cmd, 3, Pic, sizeof(Pic), &Len), CS_END_DATA);   // the last column
    EXPECT_EQ(Len, 2);
    EXPECT_EQ(Pic[0], 1);
    EXPECT_EQ(Pic[1], 2);
    // Column 1 is an int, so it has no I/O descriptor.
    EXPECT_EQ(ct_data_info(Cl.Cmd, CS_GET, 1, &Io), CS_FAIL);                   // not text
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
}

TEST_F(Results, MisuseFailsWithAClientMessage)
{
    struct MisuseCase { const char* What; int Number; };
    CS_INT Type = 0, Rows = 0, N = 0;
    CS_DATAFMT F = Fmt(CS_INT_TYPE, 4);
    CS_INT V = 0;
    // Nothing sent yet on a new command.
    CS_COMMAND* Fresh = nullptr;
    // A command that is allocated but never given a command or sent.
    ASSERT_EQ(ct_cmd_alloc(Cl.Con, &Fresh), CS_SUCCEED);
    EXPECT_EQ(ct_results(Fresh, &Type), CS_FAIL);
    EXPECT_EQ(ct_fetch(Fresh, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_FAIL);
    EXPECT_EQ(ct_bind(Fresh, 1, &F, &V, nullptr, nullptr), CS_FAIL);
    EXPECT_EQ(ct_send(Fresh), CS_FAIL);
    EXPECT_EQ(ct_res_info(Fresh, CS_NUMDATA, &N, CS_UNUSED, nullptr), CS_FAIL);
    ASSERT_EQ(ct_cmd_drop(Fresh), CS_SUCCEED);
    // Results pending: no new command, no ct_results before the rows are read.
    Send("select id from t");
    EXPECT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select 1", CS_NULLTERM, CS_UNUSED), CS_FAIL);
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    // The row result's rows are still unread, so a second ct_results is refused.
    EXPECT_EQ(ct_results(Cl.Cmd, &Type), CS_FAIL);
    // Column 9 does not exist in a one-column result.
    EXPECT_EQ(ct_bind(Cl.Cmd, 9, &F, &V, nullptr, nullptr), CS_FAIL);
    // A value other than CS_UNUSED in the first argument is refused.
    EXPECT_EQ(ct_fetch(Cl.Cmd, 1, CS_UNUSED, CS_UNUSED, &Rows), CS_FAIL);
    // Another command of the connection must wait.
    CS_COMMAND* Other = nullptr;
    ASSERT_EQ(ct_cmd_alloc(Cl.Con, &Other), CS_SUCCEED);
    ASSERT_EQ(ct_command(Other, CS_LANG_CMD, "select 1", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
    // The connection's results belong to Cl.Cmd until they are read or canceled.
    EXPECT_EQ(ct_send(Other), CS_FAIL);
    EXPECT_EQ(ct_cmd_drop(Cl.Cmd), CS_FAIL);                         // results pending
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
    // After the cancel the connection is free, so Other may now send.
    EXPECT_EQ(ct_send(Other), CS_SUCCEED);
    octest::ReadAll(Other);
    // A dropped command is refused, never touched.
    ASSERT_EQ(ct_cmd_drop(Other), CS_SUCCEED);
    EXPECT_EQ(ct_send(Other), CS_FAIL);
    EXPECT_EQ(ct_results(Other, &Type), CS_FAIL);
    EXPECT_EQ(ct_cmd_drop(Other), CS_FAIL);
    const auto Msgs = Cl.ClientMessages();
    // Fresh gives 5 failed calls, the pending results 4, Other 2 and the dropped command 3, 14 in
    // all; at least 10 messages must have come of them.
    EXPECT_GE(Msgs.size(), 10u);
    for (const CS_CLIENTMSG& M : Msgs) {
        // Every message, whatever call it came from, has API-failure severity and some text.
        EXPECT_EQ(M.severity, CS_SV_API_FAIL) << M.msgstring;
        EXPECT_GT(M.msgstringlen, 0);
    }
}

TEST_F(Results, InjectedFailureReachesTheDiagQueue)
{
    std::string Error;
    // A second handle on the temporary server's directory, used only to inject and clear the
    // fault.
    auto Srv = srv::Server::Open(Server.ServerDir(), Error);
    ASSERT_TRUE(Srv) << Error;
    srv::Fault F;
    F.Point = srv::FaultPoint::Row;
    // Fault at the second row: the first row arrives, then the failure.
    F.Nth = 2;
    F.Msg.Number = 4712;
    F.Msg.Severity = 16;
    F.Msg.Text = "Injected row failure.";
    Srv->InjectFault(F);
    std::vector<std::vector<std::string>> Rows;
    Send("select id from t order by id");
    const auto Types = octest::ReadAll(Cl.Cmd, &Rows);
    // Cleared right after the read, so later statements run without the fault.
    Srv->ClearFaults();
    EXPECT_EQ(Rows.size(), 1u);
    const auto Msgs = Cl.ServerMessages();
    ASSERT_FALSE(Msgs.empty());
    EXPECT_EQ(Msgs[0].msgnumber, 4712);
    // The failure also shows as a CS_CMD_FAIL among the result types.
    EXPECT_NE(std::find(Types.begin(), Types.end(), CS_CMD_FAIL), Types.end());
}

TEST_F(Results, TwoConnectionsAreSeparateSessions)
{
    Client Other;
    ASSERT_EQ(Other.Connect(Server), CS_SUCCEED);
    Other.ServerMessages();   // the login's change of database
    // A # table belongs to the session that creates it.
    Cl.Run("create table #mine (n int)");
    Cl.Run("insert into #mine values (1)");
    EXPECT_EQ(Cl.Rows("select count(*) from #mine"), (std::vector<std::vector<std::string>>{{"1"}}));
    Other.Run("select count(*) from #mine");
    const auto Msgs = Other.ServerMessages();
    ASSERT_FALSE(Msgs.empty());
    // Other's session does not see #mine, so it gets server message 208, the same number as the
    // unknown table in ServerErrorsAndUnknownDatabase.
    EXPECT_EQ(Msgs[0].msgnumber, 208);
}

} // namespace
