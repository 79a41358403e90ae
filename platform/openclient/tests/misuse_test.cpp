// Every routine refuses null, dropped and foreign handles and bad
// arguments with CS_FAIL; none of them crashes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "openclient/bkpublic.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// Each routine of the three libraries gets a null first handle and must return CS_FAIL instead of
// dereferencing it. In most calls the other arguments are real buffers, so the refusal rests on
// the handle alone.
TEST(Misuse, NullHandlesAreRefused)
{
    CS_INT I = 0;
    CS_DATAFMT F;
    // F is zeroed so the calls that take a format read defined fields, whatever order they check
    // their arguments in.
    std::memset(&F, 0, sizeof(F));
    char Buf[64];
    EXPECT_EQ(cs_ctx_drop(nullptr), CS_FAIL);
    EXPECT_EQ(cs_loc_alloc(nullptr, nullptr), CS_FAIL);
    EXPECT_EQ(cs_locale(nullptr, CS_GET, nullptr, CS_SYB_LANG, Buf, 64, &I), CS_FAIL);
    EXPECT_EQ(cs_convert(nullptr, &F, Buf, &F, Buf, &I), CS_FAIL);
    EXPECT_EQ(cs_diag(nullptr, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_init(nullptr, CS_VERSION_110), CS_FAIL);
    EXPECT_EQ(ct_exit(nullptr, CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_config(nullptr, CS_GET, CS_TIMEOUT, &I, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_callback(nullptr, nullptr, CS_GET, CS_SERVERMSG_CB, &I), CS_FAIL);
    EXPECT_EQ(ct_debug(nullptr, nullptr, CS_SET_FLAG, CS_DBG_ALL, nullptr, CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_con_alloc(nullptr, nullptr), CS_FAIL);
    EXPECT_EQ(ct_con_drop(nullptr), CS_FAIL);
    EXPECT_EQ(ct_con_props(nullptr, CS_GET, CS_USERNAME, Buf, 64, &I), CS_FAIL);
    EXPECT_EQ(ct_connect(nullptr, "X", CS_NULLTERM), CS_FAIL);
    EXPECT_EQ(ct_close(nullptr, CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_options(nullptr, CS_GET, CS_OPT_ROWCOUNT, &I, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_diag(nullptr, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_cmd_alloc(nullptr, nullptr), CS_FAIL);
    EXPECT_EQ(ct_cmd_drop(nullptr), CS_FAIL);
    EXPECT_EQ(ct_cmd_props(nullptr, CS_GET, CS_CUR_STATUS, &I, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_command(nullptr, CS_LANG_CMD, "select 1", CS_NULLTERM, CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_cursor(nullptr, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_dynamic(nullptr, CS_PREPARE, "a", CS_NULLTERM, "select 1", CS_NULLTERM), CS_FAIL);
    EXPECT_EQ(ct_param(nullptr, &F, Buf, 1, 0), CS_FAIL);
    EXPECT_EQ(ct_send(nullptr), CS_FAIL);
    EXPECT_EQ(ct_results(nullptr, &I), CS_FAIL);
    EXPECT_EQ(ct_res_info(nullptr, CS_NUMDATA, &I, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_describe(nullptr, 1, &F), CS_FAIL);
    EXPECT_EQ(ct_bind(nullptr, 1, &F, Buf, nullptr, nullptr), CS_FAIL);
    EXPECT_EQ(ct_fetch(nullptr, CS_UNUSED, CS_UNUSED, CS_UNUSED, &I), CS_FAIL);
    EXPECT_EQ(ct_cancel(nullptr, nullptr, CS_CANCEL_ALL), CS_FAIL);
    EXPECT_EQ(ct_get_data(nullptr, 1, Buf, 64, &I), CS_FAIL);
    EXPECT_EQ(ct_data_info(nullptr, CS_GET, 1, nullptr), CS_FAIL);
    EXPECT_EQ(ct_compute_info(nullptr, CS_COMP_OP, 1, &I, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_ds_lookup(nullptr, CS_SET, &I, nullptr, nullptr), CS_FAIL);
    EXPECT_EQ(ct_ds_objinfo(nullptr, CS_GET, CS_DS_COMMONNAME, CS_UNUSED, Buf, 64, &I), CS_FAIL);
    EXPECT_EQ(ct_ds_dropobj(nullptr, nullptr), CS_FAIL);
    // Both the connection and the output pointer are null here, so blk_alloc has nowhere to store
    // a descriptor and must still return CS_FAIL.
    EXPECT_EQ(blk_alloc(nullptr, BLK_VERSION_100, nullptr), CS_FAIL);
    EXPECT_EQ(blk_init(nullptr, CS_BLK_IN, "t", CS_NULLTERM), CS_FAIL);
    EXPECT_EQ(blk_describe(nullptr, 1, &F), CS_FAIL);
    EXPECT_EQ(blk_bind(nullptr, 1, &F, Buf, &I, nullptr), CS_FAIL);
    EXPECT_EQ(blk_rowxfer(nullptr), CS_FAIL);
    EXPECT_EQ(blk_done(nullptr, CS_BLK_ALL, &I), CS_FAIL);
    EXPECT_EQ(blk_props(nullptr, CS_GET, BLK_IDENTITY, &I, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(blk_drop(nullptr), CS_FAIL);
}

// Live handles passed as the wrong kind, handles whose connection is gone, and bad arguments on
// live handles all give CS_FAIL. A final query on Cl's connection shows it still works after these
// refusals.
TEST(Misuse, HandlesOfTheWrongKindAndDroppedOnes)
{
    TempServer Server;
    Client Cl;
    // ASSERT stops the test here on failure, because every later check uses Cl.Con and Cl.Cmd.
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    CS_INT I = 0;
    // A connection passed where a command belongs, and the other way round.
    EXPECT_EQ(ct_send(reinterpret_cast<CS_COMMAND*>(Cl.Con)), CS_FAIL);
    // The reinterpret_casts change only the static type, so the library gets a pointer to a live
    // object of another kind and has to tell the kinds apart at run time.
    EXPECT_EQ(ct_close(reinterpret_cast<CS_CONNECTION*>(Cl.Cmd), CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_init(reinterpret_cast<CS_CONTEXT*>(Cl.Con), CS_VERSION_110), CS_FAIL);
    EXPECT_EQ(blk_rowxfer(reinterpret_cast<CS_BLKDESC*>(Cl.Cmd)), CS_FAIL);
    // A command and a descriptor outlive their dropped connection without harm.
    CS_CONNECTION* Con = nullptr;
    CS_COMMAND* Cmd = nullptr;
    CS_BLKDESC* Desc = nullptr;
    // This is a second connection on Cl's context that is never connected, so dropping it leaves
    // Cl's own connection alone.
    ASSERT_EQ(ct_con_alloc(Cl.Ctx, &Con), CS_SUCCEED);
    ASSERT_EQ(ct_cmd_alloc(Con, &Cmd), CS_SUCCEED);
    ASSERT_EQ(blk_alloc(Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    // After this drop, Con, Cmd and Desc still hold their old pointer values, and the checks below
    // pass those values on.
    ASSERT_EQ(ct_con_drop(Con), CS_SUCCEED);
    EXPECT_EQ(ct_command(Cmd, CS_LANG_CMD, "select 1", CS_NULLTERM, CS_UNUSED), CS_FAIL);
    // The test expects dropping the orphaned command to fail, while blk_drop on the orphaned
    // descriptor succeeds. Desc is released by that call and is not used again.
    EXPECT_EQ(ct_cmd_drop(Cmd), CS_FAIL);
    EXPECT_EQ(blk_init(Desc, CS_BLK_OUT, "t", CS_NULLTERM), CS_FAIL);
    EXPECT_EQ(blk_drop(Desc), CS_SUCCEED);
    // The dropped connection itself is refused as well.
    EXPECT_EQ(ct_con_props(Con, CS_GET, CS_LOGIN_STATUS, &I, CS_UNUSED, nullptr), CS_FAIL);
    // Bad arguments on live handles.
    EXPECT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, nullptr, CS_NULLTERM, CS_UNUSED), CS_FAIL);
    // A negative length on a non-null text must be refused.
    EXPECT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select 1", -5, CS_UNUSED), CS_FAIL);
    // 4711 is passed as the command type, 149 as the cancel type, 151 as the diag operation and
    // 152 as the property; each must fail.
    EXPECT_EQ(ct_command(Cl.Cmd, 4711, "select 1", CS_NULLTERM, CS_UNUSED), CS_FAIL);
    EXPECT_EQ(ct_results(Cl.Cmd, nullptr), CS_FAIL);
    // The test expects CS_FAIL when both a connection and a command are given to ct_cancel.
    EXPECT_EQ(ct_cancel(Cl.Con, Cl.Cmd, CS_CANCEL_ALL), CS_FAIL);
    EXPECT_EQ(ct_cancel(nullptr, Cl.Cmd, 4711), CS_FAIL);
    // CS_GET with a null buffer has nowhere to write the message.
    EXPECT_EQ(ct_diag(Cl.Con, CS_GET, CS_SERVERMSG_TYPE, 1, nullptr), CS_FAIL);
    EXPECT_EQ(ct_diag(Cl.Con, 4711, CS_SERVERMSG_TYPE, 1, &I), CS_FAIL);
    EXPECT_EQ(ct_cmd_props(Cl.Cmd, CS_GET, 4711, &I, CS_UNUSED, nullptr), CS_FAIL);
    // The connection still works afterwards.
    EXPECT_EQ(Cl.Rows("select 1"), (std::vector<std::vector<std::string>>{{"1"}}));
}

// Thousands of handles at once, more than the registry keeps at hand: each
// handle reaches its own object whether it is looked up quickly or the long
// way, and a dropped one, one of a dropped connection or one passed as
// another kind is refused.
TEST(Misuse, ThousandsOfHandlesEachReachTheirOwnAndDroppedOnesAreRefused)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    constexpr int Count = 3000, Cons = 3;
    CS_CONNECTION* Con[Cons] = {};
    for (CS_CONNECTION*& C : Con) ASSERT_EQ(ct_con_alloc(Cl.Ctx, &C), CS_SUCCEED);
    std::vector<CS_COMMAND*> Cmds(Count);
    std::vector<CS_BLKDESC*> Descs(Count);
    for (int I = 0; I < Count; ++I) {
        ASSERT_EQ(ct_cmd_alloc(Con[I % Cons], &Cmds[I]), CS_SUCCEED);
        CS_INT Mark = I;
        ASSERT_EQ(ct_cmd_props(Cmds[I], CS_SET, CS_USERDATA, &Mark, sizeof(Mark), nullptr), CS_SUCCEED);
        ASSERT_EQ(blk_alloc(Con[I % Cons], BLK_VERSION_100, &Descs[I]), CS_SUCCEED);
        // Identity is a second per-object value, for example TRUE for I=14 and FALSE for I=15.
        CS_INT Identity = I % 7 == 0 ? CS_TRUE : CS_FALSE;
        ASSERT_EQ(blk_props(Descs[I], CS_SET, BLK_IDENTITY, &Identity, CS_UNUSED, nullptr), CS_SUCCEED);
    }
    // Every fifth command and descriptor dropped, then every one of the
    // second connection with it.
    for (int I = 0; I < Count; I += 5) {
        // The multiples of 5 are dropped here: 600 commands and 600 descriptors.
        ASSERT_EQ(ct_cmd_drop(Cmds[I]), CS_SUCCEED);
        ASSERT_EQ(blk_drop(Descs[I]), CS_SUCCEED);
    }
    // This drops connection 1, the owner of every handle with I % 3 == 1, while its commands and
    // descriptors stay allocated.
    ASSERT_EQ(ct_con_drop(Con[1]), CS_SUCCEED);
    enum State { Live, Dropped, ConnectionDropped };
    // Dropped is checked first, because I=10 is both a multiple of 5 and has I % 3 == 1. Examples:
    // I=10 is Dropped, I=4 is ConnectionDropped and I=6 is Live.
    auto StateOf = [](int I) { return I % 5 == 0 ? Dropped : I % Cons == 1 ? ConnectionDropped : Live; };
    // Seen gathers the four return codes and two read-back values of one handle, so one memberwise
    // comparison covers them all.
    struct Seen {
        CS_RETCODE Cmd, Desc, AsConnection, AsDesc;
        CS_INT Mark, Identity;
        bool operator==(const Seen&) const = default;
    };
    std::vector<std::string> Wrong;
    for (int I = 0; I < Count; ++I) {
        Seen S{};
        // Both outputs start at -1. The expected -1 for handles that are not live then also checks
        // that a refused call writes nothing.
        S.Mark = -1;
        S.Identity = -1;
        S.Cmd = ct_cmd_props(Cmds[I], CS_GET, CS_USERDATA, &S.Mark, sizeof(S.Mark), nullptr);
        S.Desc = blk_props(Descs[I], CS_GET, BLK_IDENTITY, &S.Identity, CS_UNUSED, nullptr);
        CS_INT Status = 0;
        // The command handle passed as a connection and as a descriptor must be refused in every
        // state, live ones included. Status is only scratch space.
        S.AsConnection =
            ct_con_props(reinterpret_cast<CS_CONNECTION*>(Cmds[I]), CS_GET, CS_LOGIN_STATUS, &Status, CS_UNUSED, nullptr);
        S.AsDesc = blk_props(reinterpret_cast<CS_BLKDESC*>(Cmds[I]), CS_GET, BLK_IDENTITY, &Status, CS_UNUSED, nullptr);
        // The expectation starts as all refused; only live handles get success and their stored
        // values.
        Seen Expected{CS_FAIL, CS_FAIL, CS_FAIL, CS_FAIL, -1, -1};
        if (StateOf(I) == Live) {
            Expected.Cmd = Expected.Desc = CS_SUCCEED;
            Expected.Mark = I;
            Expected.Identity = I % 7 == 0 ? CS_TRUE : CS_FALSE;
        }
        // Failures are collected as text rather than checked one by one, so a broken lookup gives
        // one readable list instead of thousands of assertions.
        if (!(S == Expected)) Wrong.push_back("handle " + std::to_string(I) + " (state " + std::to_string(StateOf(I)) + ")");
    }
    EXPECT_EQ(Wrong, std::vector<std::string>{});
    // The descriptors left, those that outlived their connection too, are
    // dropped as before.
    for (int I = 0; I < Count; ++I) {
        // Descriptors of the dropped connection are still released with CS_SUCCEED. Those dropped
        // earlier are skipped because they are already gone.
        if (StateOf(I) != Dropped) {
            EXPECT_EQ(blk_drop(Descs[I]), CS_SUCCEED) << I;
        }
    }
    // Con[1] was dropped above, so only connections 0 and 2 are left to drop.
    EXPECT_EQ(ct_con_drop(Con[0]), CS_SUCCEED);
    EXPECT_EQ(ct_con_drop(Con[2]), CS_SUCCEED);
    EXPECT_EQ(Cl.Rows("select 1"), (std::vector<std::vector<std::string>>{{"1"}}));
}

// Lengths and counts out of range: CS_FAIL and a client message, where
// ct_param took a name over its limit as no name (or cut it), a negative
// maxlength went through, blk_bind took a negative length and
// blk_rowxfer_mult went on without a row count.
TEST(Misuse, LengthsAndCountsOutOfRangeAreRefusedWithAMessage)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server, "sa", "", true), CS_SUCCEED);
    Cl.Run("create table k (id int not null, name varchar(10) null)");
    // Long is exactly CS_MAX_NAME characters, so namelen CS_MAX_NAME is at the limit and
    // CS_MAX_NAME + 1 is one past it.
    const std::string Long(CS_MAX_NAME, 'p');
    // Count goes in as 0 and is expected back as 1 after the successful blk_rowxfer_mult. Negative
    // must come back unchanged from the refused call.
    CS_INT Id = 1, Len = 4, Count = 0, Negative = -1;
    struct ArgCase { const char* Note; std::function<CS_RETCODE()> Call; CS_RETCODE Rc; };
    CS_BLKDESC* Desc = nullptr;
    // Each ct_param attempt gets a fresh RPC command and is followed by a cancel, so no case
    // inherits a pending command. Only ct_param's return code is kept.
    auto Param = [&](const char* Name, CS_INT NameLen, CS_INT MaxLength) {
        ct_command(Cl.Cmd, CS_RPC_CMD, "sp_who", CS_NULLTERM, CS_UNUSED);
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        // The copy is capped at CS_MAX_NAME bytes however long Name is.
        std::memcpy(F.name, Name, std::min<size_t>(std::strlen(Name), CS_MAX_NAME));
        F.namelen = NameLen;
        F.datatype = CS_INT_TYPE;
        F.maxlength = MaxLength;
        const CS_RETCODE R = ct_param(Cl.Cmd, &F, &Id, CS_UNUSED, 0);
        ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
        return R;
    };
    // Desc is captured by reference, so the descriptor allocated after the case table is built is
    // the one every call sees.
    auto Bind = [&](CS_INT MaxLength) {
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = CS_INT_TYPE;
        F.maxlength = MaxLength;
        return blk_bind(Desc, 1, &F, &Id, &Len, nullptr);
    };
    // The cases run in order. The last successful bind (CS_UNUSED) is the one blk_rowxfer_mult
    // uses for the row checked at the end.
    const ArgCase Cases[] = {
        {"ct_param: a name of the limit", [&] { return Param(Long.c_str(), CS_MAX_NAME, 4); }, CS_SUCCEED},
        {"ct_param: a name over the limit", [&] { return Param(Long.c_str(), CS_MAX_NAME + 1, 4); }, CS_FAIL},
        {"ct_param: no terminator in the name", [&] { return Param(Long.c_str(), CS_NULLTERM, 4); }, CS_FAIL},
        {"ct_param: a negative name length", [&] { return Param("@p", -3, 4); }, CS_FAIL},
        {"ct_param: a negative maxlength", [&] { return Param("@p", CS_NULLTERM, -4); }, CS_FAIL},
        {"ct_param: maxlength CS_UNUSED", [&] { return Param("@p", CS_NULLTERM, CS_UNUSED); }, CS_SUCCEED},
        {"blk_bind: a negative length", [&] { return Bind(-4); }, CS_FAIL},
        {"blk_bind: length CS_UNUSED", [&] { return Bind(CS_UNUSED); }, CS_SUCCEED},
        {"blk_rowxfer_mult: no row count", [&] { return blk_rowxfer_mult(Desc, nullptr); }, CS_FAIL},
        {"blk_rowxfer_mult: a negative count", [&] { return blk_rowxfer_mult(Desc, &Negative); }, CS_FAIL},
        {"blk_rowxfer_mult: one row", [&] { return blk_rowxfer_mult(Desc, &Count); }, CS_SUCCEED},
    };
    ASSERT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
    ASSERT_EQ(blk_init(Desc, CS_BLK_IN, "k", CS_NULLTERM), CS_SUCCEED);
    for (const ArgCase& C : Cases) {
        SCOPED_TRACE(C.Note);
        // Pending messages from earlier calls are discarded, so the count below belongs to this
        // case alone.
        Cl.ClientMessages();
        EXPECT_EQ(C.Call(), C.Rc);
        // The rule is one client message for each refusal and none for each success.
        EXPECT_EQ(Cl.ClientMessages().size(), C.Rc == CS_FAIL ? 1u : 0u);
    }
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Negative, -1);
    // blk_done accepts a null row-count output.
    ASSERT_EQ(blk_done(Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
    blk_drop(Desc);
    // Only one row is stored despite the refused calls. Its name column was never bound, so it
    // reads back as NULL.
    EXPECT_EQ(Cl.Rows("select id, name from k"), (std::vector<std::vector<std::string>>{{"1", "NULL"}}));
}

} // namespace
