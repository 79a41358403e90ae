// A copy In stopped by an attention while its row waits for another
// connection's lock.
#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/messages.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A copy In of rows into k (id, name) on Cl's connection, the id bound as an
// int or, with AsText, both columns bound as text, which the server reads
// where it lies.
struct CopyIn {
    CopyIn(Client& Cl, bool AsText) : Cl(Cl), AsText(AsText)
    {
        EXPECT_EQ(blk_alloc(Cl.Con, BLK_VERSION_100, &Desc), CS_SUCCEED);
        EXPECT_EQ(blk_init(Desc, CS_BLK_IN, "k", CS_NULLTERM), CS_SUCCEED);
        CS_DATAFMT F1, F2;
        blk_describe(Desc, 1, &F1);
        blk_describe(Desc, 2, &F2);
        if (AsText) {
            F1.datatype = CS_CHAR_TYPE;
            F1.maxlength = sizeof(IdText);
            blk_bind(Desc, 1, &F1, IdText, &IdTextLen, nullptr);
        } else {
            blk_bind(Desc, 1, &F1, &Id, &Len, nullptr);
        }
        blk_bind(Desc, 2, &F2, Name, &NameLen, nullptr);
    }
    ~CopyIn() { blk_drop(Desc); }
    CS_RETCODE Row(CS_INT Value)
    {
        Id = Value;
        const std::string T = std::to_string(Value);
        T.copy(IdText, sizeof(IdText));
        IdTextLen = static_cast<CS_INT>(T.size());
        return blk_rowxfer(Desc);
    }
    Client& Cl;
    bool AsText;
    CS_BLKDESC* Desc = nullptr;
    CS_INT Id = 0, Len = 4, NameLen = 1, IdTextLen = 0;
    char IdText[12] = {};
    char Name[2] = "x";
};

void StopARowThatWaitsForALock(bool AsText)
{
    using namespace std::chrono_literals;
    TempServer Server;
    Client Holder, Cl;
    ASSERT_EQ(Holder.Connect(Server), CS_SUCCEED);
    ASSERT_EQ(Cl.Connect(Server, "sa", "", true), CS_SUCCEED);
    Holder.Run("create table k (id int not null, name varchar(10) not null)");
    Cl.ServerMessages();
    {
        CopyIn Copy(Cl, AsText);
        ASSERT_EQ(Copy.Row(1), CS_SUCCEED);
        ASSERT_EQ(Copy.Row(2), CS_SUCCEED);
        CS_INT Committed = 0;
        ASSERT_EQ(blk_done(Copy.Desc, CS_BLK_BATCH, &Committed), CS_SUCCEED);
        ASSERT_EQ(Committed, 2);
        Holder.Run("begin tran insert k values (100, 'held')");
        std::chrono::steady_clock::time_point Sent;
        std::thread Canceller([&] {
            std::this_thread::sleep_for(300ms);
            Sent = std::chrono::steady_clock::now();
            ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN);
        });
        const CS_RETCODE R = Copy.Row(3);   // waits for the holder's lock
        const auto Ended = std::chrono::steady_clock::now();
        Canceller.join();
        EXPECT_EQ(R, CS_CANCELED);
        EXPECT_LT(Ended - Sent, 2s);   // far below the lock period of 5 s, generous for a loaded machine
        EXPECT_EQ(blk_done(Copy.Desc, CS_BLK_ALL, &Committed), CS_FAIL);   // ended already
        const auto Msgs = Cl.ClientMessages();
        ASSERT_FALSE(Msgs.empty());
        EXPECT_EQ(CS_NUMBER(Msgs[0].msgnumber), oc::MsgBulkCanceled);
        EXPECT_TRUE(Cl.ServerMessages().empty());   // nothing of the stopped row's refusal
    }
    Holder.Run("commit tran");
    EXPECT_EQ(Cl.Rows("select id from k order by id"), (Rows{{"1"}, {"2"}, {"100"}}));
    // the connection copies again, and runs commands
    {
        CopyIn Copy(Cl, AsText);
        EXPECT_EQ(Copy.Row(4), CS_SUCCEED);
        EXPECT_EQ(blk_done(Copy.Desc, CS_BLK_ALL, nullptr), CS_SUCCEED);
    }
    EXPECT_EQ(Cl.Rows("select count(*) from k"), (Rows{{"4"}}));
}

} // namespace

// A row of a copy In that waits for another connection's lock is stopped by
// an attention as a statement is. Before, the attention was only marked: the
// row waited the whole lock period, was refused with the lock's time-out,
// and only the next call saw the attention.
TEST(BulkAttention, EndsARowThatWaitsForALock)
{
    for (const bool AsText : {false, true}) {
        SCOPED_TRACE(AsText ? "bound as text" : "bound by type");
        StopARowThatWaitsForALock(AsText);
    }
}
