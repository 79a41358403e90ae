// Client-Library cursors: declare, rows, open, fetch in blocks, positioned
// update and delete, close and deallocate, status, and misuse.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/messages.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

class Cursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own TempServer and connection, so the table and cursor names below
        // never collide across tests.
        ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
        // Every test starts from ids 1 to 25 with names "n1" to "n25", and the expected counts
        // below rely on it.
        Cl.Run("create table c (id int not null, name varchar(20) null)");
        for (int I = 1; I <= 25; ++I)
            Cl.Run("insert into c values (" + std::to_string(I) + ", 'n" + std::to_string(I) + "')");
        Cl.ServerMessages();
    }
    // Declare + rows + open in one batch, as the query components send it.
    void Open(CS_COMMAND* Cmd, const char* Name, const char* Sql, CS_INT Option, CS_INT Rows)
    {
        ASSERT_EQ(ct_cursor(Cmd, CS_CURSOR_DECLARE, Name, CS_NULLTERM, Sql, CS_NULLTERM, Option), CS_SUCCEED);
        ASSERT_EQ(ct_cursor(Cmd, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, Rows), CS_SUCCEED);
        ASSERT_EQ(ct_cursor(Cmd, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cmd), CS_SUCCEED);
    }
    CS_INT Status(CS_COMMAND* Cmd)
    {
        CS_INT S = -1;
        // CS_CUR_STATUS is a bit set: one of declared, open or closed, plus flags for read-only or
        // updatable and for a row count.
        EXPECT_EQ(ct_cmd_props(Cmd, CS_GET, CS_CUR_STATUS, &S, CS_UNUSED, nullptr), CS_SUCCEED);
        return S;
    }
    void CloseDealloc(CS_COMMAND* Cmd)
    {
        // CS_DEALLOC closes the cursor and frees it in one command, so Status reads
        // CS_CURSTAT_NONE afterwards; both of its results are read here, leaving the command free.
        ASSERT_EQ(ct_cursor(Cmd, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_DEALLOC), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cmd), CS_SUCCEED);
        EXPECT_EQ(octest::ReadAll(Cmd), (std::vector<CS_INT>{CS_CMD_SUCCEED, CS_CMD_DONE}));
    }
    TempServer Server;
    Client Cl;
};

TEST_F(Cursors, ReadOnlyCursorFetchesEveryRow)
{
    struct BlockCase { CS_INT Rows; };
    // Block sizes of 1, 7, 10, 25 and 50 cover a block of one row, one that does not divide 25,
    // one equal to the row count, and one larger than it. Each must yield all 25 rows in order.
    for (const BlockCase& B : {BlockCase{1}, BlockCase{7}, BlockCase{10}, BlockCase{25}, BlockCase{50}}) {
        SCOPED_TRACE(B.Rows);
        Open(Cl.Cmd, "cur1", "select id, name from c order by id", CS_READ_ONLY, B.Rows);
        // Open, not declared as well; the row count was given with the declare.
        EXPECT_EQ(Status(Cl.Cmd), CS_CURSTAT_OPEN | CS_CURSTAT_RDONLY | CS_CURSTAT_ROWCOUNT);
        // declare and rows come first, then the cursor's rows.
        CS_INT Type = 0;
        // These are the two result pairs for declare and rows. They must be read before ReadAll,
        // which checks that the cursor result comes next.
        for (CS_INT Expect : {CS_CMD_SUCCEED, CS_CMD_DONE, CS_CMD_SUCCEED, CS_CMD_DONE}) {
            ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
            EXPECT_EQ(Type, Expect);
        }
        std::vector<std::vector<std::string>> Rows;
        const auto Rest = octest::ReadAll(Cl.Cmd, &Rows);
        EXPECT_EQ(Rest, (std::vector<CS_INT>{CS_CURSOR_RESULT, CS_CMD_DONE}));
        ASSERT_EQ(Rows.size(), 25u);
        EXPECT_EQ(Rows[0], (std::vector<std::string>{"1", "n1"}));
        EXPECT_EQ(Rows[24], (std::vector<std::string>{"25", "n25"}));
        CloseDealloc(Cl.Cmd);
        EXPECT_EQ(Status(Cl.Cmd), CS_CURSTAT_NONE);
    }
}

TEST_F(Cursors, PositionedUpdateChangesExactlyOneRow)
{
    Open(Cl.Cmd, "upd", "select id, name from c where id <= 5 order by id for update", CS_FOR_UPDATE, 1);
    CS_INT Type = 0;
    // The four results of declare and rows are skipped. The fifth must be the cursor's rows,
    // fetched one at a time because the block size is 1.
    for (int I = 0; I < 4; ++I) ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    ASSERT_EQ(Type, CS_CURSOR_RESULT);
    CS_INT Id = 0;
    CS_DATAFMT F;
    std::memset(&F, 0, sizeof(F));
    F.datatype = CS_INT_TYPE;
    F.maxlength = 4;
    ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &Id, nullptr, nullptr), CS_SUCCEED);
    CS_INT Rows = 0;
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    // The second fetch puts the cursor on id 2, and the update below applies to that row.
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    ASSERT_EQ(Id, 2);
    // The positioned update is sent on the cursor's command while its rows are read.
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_UPDATE, "c", CS_NULLTERM, "update c set name = 'changed'", CS_NULLTERM,
                        CS_UNUSED),
              CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    EXPECT_EQ(Type, CS_CMD_SUCCEED);
    CS_INT Count = 0;
    // Only the call's success is checked; the count itself is not compared.
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    EXPECT_EQ(Type, CS_CMD_DONE);
    // CS_END_RESULTS ends the update's results. The command then returns to the cursor rows that
    // were still pending.
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_END_RESULTS);
    // The fetching goes on where it was.
    ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
    EXPECT_EQ(Id, 3);
    // A positioned delete of row 3 through the same way.
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_DELETE, "c", CS_NULLTERM, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    // The delete's results are drained without checking them; the row counts below show its
    // effect.
    while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {}
    int Left = 0;
    while (ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) ++Left;
    // After ids 1, 2 and 3, with id 3 now deleted, the rows left in the id <= 5 set are 4 and 5.
    EXPECT_EQ(Left, 2);
    octest::ReadAll(Cl.Cmd);
    CloseDealloc(Cl.Cmd);
    EXPECT_EQ(Cl.Rows("select id from c where name = 'changed'"), (std::vector<std::vector<std::string>>{{"2"}}));
    // One row deleted from 25 leaves 24, and only id 2 carries the new name.
    EXPECT_EQ(Cl.Rows("select count(*) from c"), (std::vector<std::vector<std::string>>{{"24"}}));
}

// CS_CUR_STATUS through a cursor's life: one of declared, open and closed
// at a time; before, an open cursor was reported declared as well.
TEST_F(Cursors, StatusFollowsTheCursorsLife)
{
    struct Step { CS_INT Op; CS_INT Option; CS_INT Expect; };
    // The options are passed through ct_cursor as given: CS_FOR_UPDATE for declare, 1 as the row
    // count, CS_DEALLOC on the last close. The status is only one of declared, open or closed at a
    // time, while the updatable and row-count flags stay until deallocation.
    const Step Steps[] = {
        {CS_CURSOR_DECLARE, CS_FOR_UPDATE, CS_CURSTAT_DECLARED | CS_CURSTAT_UPDATABLE},
        {CS_CURSOR_ROWS, 1, CS_CURSTAT_DECLARED | CS_CURSTAT_UPDATABLE | CS_CURSTAT_ROWCOUNT},
        {CS_CURSOR_OPEN, CS_UNUSED, CS_CURSTAT_OPEN | CS_CURSTAT_UPDATABLE | CS_CURSTAT_ROWCOUNT},
        {CS_CURSOR_CLOSE, CS_UNUSED, CS_CURSTAT_CLOSED | CS_CURSTAT_UPDATABLE | CS_CURSTAT_ROWCOUNT},
        {CS_CURSOR_OPEN, CS_UNUSED, CS_CURSTAT_OPEN | CS_CURSTAT_UPDATABLE | CS_CURSTAT_ROWCOUNT},
        {CS_CURSOR_CLOSE, CS_DEALLOC, CS_CURSTAT_NONE},
    };
    EXPECT_EQ(Status(Cl.Cmd), CS_CURSTAT_NONE);
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Op);
        // Only declare takes a name and a text; every other step passes null with CS_UNUSED
        // lengths.
        const bool Declare = S.Op == CS_CURSOR_DECLARE;
        ASSERT_EQ(ct_cursor(Cl.Cmd, S.Op, Declare ? "st" : nullptr, Declare ? CS_NULLTERM : CS_UNUSED,
                            Declare ? "select id from c for update" : nullptr, Declare ? CS_NULLTERM : CS_UNUSED,
                            S.Option),
                  CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        // The status is the cursor's while its rows are pending too.
        if (S.Op == CS_CURSOR_OPEN) {
            // Checked before the results are read as well as after, so an open cursor must report
            // open while its rows are still pending.
            EXPECT_EQ(Status(Cl.Cmd), S.Expect);
        }
        octest::ReadAll(Cl.Cmd);
        EXPECT_EQ(Status(Cl.Cmd), S.Expect);
    }
}

TEST_F(Cursors, SeveralOpenCursorsOnOneConnection)
{
    CS_COMMAND* Second = nullptr;
    // The second command on the same connection carries its own cursor, so two cursors are open at
    // once.
    ASSERT_EQ(ct_cmd_alloc(Cl.Con, &Second), CS_SUCCEED);
    Open(Cl.Cmd, "a", "select id from c order by id", CS_READ_ONLY, 3);
    Open(Second, "b", "select id from c order by id desc", CS_READ_ONLY, 3);
    CS_INT Type = 0;
    for (CS_COMMAND* Cmd : {Cl.Cmd, Second}) {
        // As in the other tests, four results for declare and rows, and the fifth is the cursor's
        // rows.
        for (int I = 0; I < 5; ++I) ASSERT_EQ(ct_results(Cmd, &Type), CS_SUCCEED);
        ASSERT_EQ(Type, CS_CURSOR_RESULT);
    }
    CS_INT A = 0, B = 0, Rows = 0;
    CS_DATAFMT F;
    std::memset(&F, 0, sizeof(F));
    F.datatype = CS_INT_TYPE;
    F.maxlength = 4;
    ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &A, nullptr, nullptr), CS_SUCCEED);
    ASSERT_EQ(ct_bind(Second, 1, &F, &B, nullptr, nullptr), CS_SUCCEED);
    // Fetches alternate between the two cursors.
    for (int I = 1; I <= 10; ++I) {
        ASSERT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
        ASSERT_EQ(ct_fetch(Second, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_SUCCEED);
        EXPECT_EQ(A, I);
        // Cursor b runs in descending order, so its I-th row is 26 - I: 25, 24, and so on down to
        // 16.
        EXPECT_EQ(B, 26 - I);
    }
    // Only 10 of 25 rows were fetched. Cancelling the current result and draining each command
    // lets the close commands be sent next.
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_CURRENT);
    octest::ReadAll(Cl.Cmd);
    ct_cancel(nullptr, Second, CS_CANCEL_CURRENT);
    octest::ReadAll(Second);
    CloseDealloc(Second);
    CloseDealloc(Cl.Cmd);
    ct_cmd_drop(Second);
}

TEST_F(Cursors, MisuseAndOpenTwice)
{
    struct MisuseCase { CS_INT Type; const char* Name; const char* Text; CS_INT Option; };
    // Nothing declared yet: every cursor command but declare is refused.
    const MisuseCase Undeclared[] = {
        {CS_CURSOR_OPEN, nullptr, nullptr, CS_UNUSED},
        {CS_CURSOR_ROWS, nullptr, nullptr, 5},
        {CS_CURSOR_CLOSE, nullptr, nullptr, CS_UNUSED},
        {CS_CURSOR_DEALLOC, nullptr, nullptr, CS_UNUSED},
        {CS_CURSOR_UPDATE, "c", "update c set id = 1", CS_UNUSED},
        {CS_CURSOR_DECLARE, "", "select 1", CS_READ_ONLY},
        {CS_CURSOR_DECLARE, "x", "select 1", 77},
        {999, nullptr, nullptr, CS_UNUSED},
    };
    for (const MisuseCase& M : Undeclared) {
        SCOPED_TRACE(M.Type);
        EXPECT_EQ(ct_cursor(Cl.Cmd, M.Type, M.Name, CS_NULLTERM, M.Text, CS_NULLTERM, M.Option), CS_FAIL);
    }
    // Each refused call is expected to leave exactly one client message: 8 calls, 8 messages.
    EXPECT_EQ(Cl.ClientMessages().size(), std::size(Undeclared));
    Open(Cl.Cmd, "twice", "select id from c", CS_READ_ONLY, 5);
    octest::ReadAll(Cl.Cmd);
    // Opening an open cursor again is an error message, not a crash.
    EXPECT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_FAIL);
    const auto Msgs = Cl.ClientMessages();
    ASSERT_EQ(Msgs.size(), 1u);
    // The check looks only for "already open" in the message text, not for a message number.
    EXPECT_NE(std::string(Msgs[0].msgstring).find("already open"), std::string::npos);
    CloseDealloc(Cl.Cmd);
    // Closed (not deallocated) cursors open again.
    Open(Cl.Cmd, "again", "select id from c", CS_READ_ONLY, 5);
    octest::ReadAll(Cl.Cmd);
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    octest::ReadAll(Cl.Cmd);
    EXPECT_EQ(Status(Cl.Cmd), CS_CURSTAT_CLOSED | CS_CURSTAT_RDONLY | CS_CURSTAT_ROWCOUNT);
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    std::vector<std::vector<std::string>> Rows;
    octest::ReadAll(Cl.Cmd, &Rows);
    // Reopened after a close, the cursor starts again from the first row and yields all 25.
    EXPECT_EQ(Rows.size(), 25u);
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    octest::ReadAll(Cl.Cmd);
    // Close and dealloc are sent as two separate commands here, against CloseDealloc's single
    // close with CS_DEALLOC; both end at CS_CURSTAT_NONE.
    ASSERT_EQ(ct_cursor(Cl.Cmd, CS_CURSOR_DEALLOC, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    octest::ReadAll(Cl.Cmd);
    EXPECT_EQ(Status(Cl.Cmd), CS_CURSTAT_NONE);
}

// Rows read through a cursor came back whole, past the text size that cuts
// the same SELECT's texts: a longer text than a buffer the size of the
// default text size failed the fetch (CS_ROW_FAIL) through a cursor only.
TEST_F(Cursors, TextSizeCutsCursorRowsAsItCutsSelectRows)
{
    struct TextCase { CS_INT TextSize; CS_INT Length; CS_INT Buffer; CS_INT Copied; };
    // Each case sets a text size, stores a text of Length characters, and fetches it into a
    // Buffer-byte binding. With a text size of 10, a 5000-character text comes back as 10 bytes
    // even though the buffer holds 5001. With the 32768 default, a 40000-character text is cut to
    // 32768, exactly the buffer size, so the fetch succeeds.
    const TextCase Cases[] = {
        {10, 5000, 5001, 10},
        {32768, 40000, 32768, 32768},   // the default: the cut value fits the buffer
    };
    for (const TextCase& T : Cases) {
        SCOPED_TRACE("text size " + std::to_string(T.TextSize) + ", text of " + std::to_string(T.Length));
        // The table is dropped and made again for each case, so exactly one row is there when
        // datalength is checked.
        Cl.Run("if object_id('tx') is not null drop table tx");
        Cl.Run("create table tx (k int not null, t text null)");
        // the text goes in as a parameter: no literal is that long
        std::string Text(static_cast<size_t>(T.Length), 'a');
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "insert tx values (1, @t)", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        CS_DATAFMT P;
        std::memset(&P, 0, sizeof(P));
        std::strcpy(P.name, "@t");
        P.namelen = CS_NULLTERM;
        P.datatype = CS_TEXT_TYPE;
        P.status = CS_INPUTVALUE;
        P.maxlength = T.Length;
        ASSERT_EQ(ct_param(Cl.Cmd, &P, Text.data(), T.Length, 0), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        octest::ReadAll(Cl.Cmd);
        // This proves the full text was stored before the text size is lowered, so any cut seen
        // later comes from the text size.
        ASSERT_EQ(Cl.Rows("select datalength(t) from tx"), (std::vector<std::vector<std::string>>{{std::to_string(T.Length)}}));
        Cl.Run("set textsize " + std::to_string(T.TextSize));
        // The same row is read by a plain SELECT and then through a cursor, and both must report
        // the same copied length.
        for (const bool ThroughCursor : {false, true}) {
            SCOPED_TRACE(ThroughCursor ? "through a cursor" : "by a SELECT");
            CS_INT Type = 0;
            if (ThroughCursor) {
                Open(Cl.Cmd, "ct", "select t from tx", CS_READ_ONLY, 1);
                CS_RETCODE R;
                // Declare and rows results are skipped until the cursor's rows arrive. If results
                // end first, R is not CS_SUCCEED and the assert fails.
                while ((R = ct_results(Cl.Cmd, &Type)) == CS_SUCCEED && Type != CS_CURSOR_RESULT) {
                }
                ASSERT_EQ(R, CS_SUCCEED);
            } else {
                ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select t from tx", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
                ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
                ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
                ASSERT_EQ(Type, CS_ROW_RESULT);
            }
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_CHAR_TYPE;
            F.format = CS_FMT_UNUSED;
            F.maxlength = T.Buffer;
            F.count = 1;
            std::vector<char> Buf(static_cast<size_t>(T.Buffer));
            CS_INT Copied = -1;
            // Copied and Ind start at values no fetch would leave, so the checks prove the fetch
            // wrote them. An indicator of 0 means the value was neither NULL nor cut to fit the
            // buffer.
            CS_SMALLINT Ind = -7;
            ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, Buf.data(), &Copied, &Ind), CS_SUCCEED);
            CS_INT Read = 0;
            EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Read), CS_SUCCEED);
            EXPECT_EQ(Copied, T.Copied);
            EXPECT_EQ(Ind, 0);
            EXPECT_EQ(ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL), CS_SUCCEED);
            if (ThroughCursor) CloseDealloc(Cl.Cmd);
        }
        // Restores the server's default text size, so the next case starts from it.
        Cl.Run("set textsize 0");
    }
    // Neither way of reading may leave a client message, such as one for a cut row.
    EXPECT_TRUE(Cl.ClientMessages().empty());
}

} // namespace
