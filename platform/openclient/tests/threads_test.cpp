// Connections of one context used from several threads at once, the usual
// way to use Client-Library: each thread connects, runs statements and
// disconnects, over and over. The context's connection list used to be
// changed and walked without a lock, which crashed most runs.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "openclient/bkpublic.h"
#include "openclient/ctpublic.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// One round: a connection of its own, an insert and a count, then closed
// and dropped. Returns what went wrong, or "".
std::string Round(CS_CONTEXT* Ctx, const std::string& Server, int Thread, int I)
{
    CS_CONNECTION* Con = nullptr;
    if (ct_con_alloc(Ctx, &Con) != CS_SUCCEED) return "ct_con_alloc";
    std::string Error;
    CS_COMMAND* Cmd = nullptr;
    ct_con_props(Con, CS_SET, CS_USERNAME, const_cast<char*>("sa"), CS_NULLTERM, nullptr);
    ct_diag(Con, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr);
    if (ct_connect(Con, Server.c_str(), CS_NULLTERM) != CS_SUCCEED) Error = "ct_connect";
    if (Error.empty() && ct_cmd_alloc(Con, &Cmd) != CS_SUCCEED) Error = "ct_cmd_alloc";
    const std::string Sql = "insert into hits values (" + std::to_string(Thread) + ", " + std::to_string(I) +
                            ") select count(*) from hits where thread = " + std::to_string(Thread);
    if (Error.empty() && (ct_command(Cmd, CS_LANG_CMD, Sql.c_str(), CS_NULLTERM, CS_UNUSED) != CS_SUCCEED ||
                          ct_send(Cmd) != CS_SUCCEED))
        Error = "ct_send";
    if (Error.empty()) {
        std::vector<std::vector<std::string>> Rows;
        const std::vector<CS_INT> Types = octest::ReadAll(Cmd, &Rows);
        if (Rows != std::vector<std::vector<std::string>>{{std::to_string(I + 1)}}) {
            Error = "rows:";
            for (const auto& R : Rows) Error += " " + (R.empty() ? std::string("?") : R[0]);
            // Every message, as the login's own come first.
            CS_SERVERMSG M;
            for (CS_INT K = 1; ct_diag(Con, CS_GET, CS_SERVERMSG_TYPE, K, &M) == CS_SUCCEED; ++K)
                Error += " [" + std::to_string(M.msgnumber) + "] " + M.text;
            CS_CLIENTMSG C;
            for (CS_INT K = 1; ct_diag(Con, CS_GET, CS_CLIENTMSG_TYPE, K, &C) == CS_SUCCEED; ++K)
                Error += std::string(" [client] ") + C.msgstring;
        }
    }
    if (Cmd && ct_cmd_drop(Cmd) != CS_SUCCEED && Error.empty()) Error = "ct_cmd_drop";
    if (ct_close(Con, CS_FORCE_CLOSE) != CS_SUCCEED && Error.empty()) Error = "ct_close";
    if (ct_con_drop(Con) != CS_SUCCEED && Error.empty()) Error = "ct_con_drop";
    return Error;
}

TEST(Threads, SixteenThreadsConnectAndDisconnectOnOneContext)
{
    constexpr int ThreadCount = 16, Rounds = 50;
    TempServer Server;
    Client Setup;
    ASSERT_EQ(Setup.Connect(Server), CS_SUCCEED);
    Setup.Run("create table hits (thread int not null, round int not null)");
    CS_INT Max = ThreadCount + 1;
    ASSERT_EQ(ct_config(Setup.Ctx, CS_SET, CS_MAX_CONNECT, &Max, CS_UNUSED, nullptr), CS_SUCCEED);
    std::vector<std::string> Errors(ThreadCount);
    std::vector<std::thread> Threads;
    for (int T = 0; T < ThreadCount; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < Rounds && Errors[T].empty(); ++I) {
                const std::string E = Round(Setup.Ctx, Server.Name(), T, I);
                if (!E.empty()) Errors[T] = "round " + std::to_string(I) + ": " + E;
            }
        });
    for (std::thread& T : Threads) T.join();
    for (int T = 0; T < ThreadCount; ++T) EXPECT_EQ(Errors[T], "") << "thread " << T;
    EXPECT_EQ(Setup.Rows("select count(*), count(distinct thread) from hits"),
              (std::vector<std::vector<std::string>>{{std::to_string(ThreadCount * Rounds), std::to_string(ThreadCount)}}));
    // The context's count of open connections came back to the one left.
    CS_CONNECTION* Extra = nullptr;
    Max = 2;
    ASSERT_EQ(ct_config(Setup.Ctx, CS_SET, CS_MAX_CONNECT, &Max, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(ct_con_alloc(Setup.Ctx, &Extra), CS_SUCCEED);
    ct_con_props(Extra, CS_SET, CS_USERNAME, const_cast<char*>("sa"), CS_NULLTERM, nullptr);
    EXPECT_EQ(ct_connect(Extra, Server.Name().c_str(), CS_NULLTERM), CS_SUCCEED);
    ct_close(Extra, CS_UNUSED);
    ct_con_drop(Extra);
}

// Several threads on one connection at once: half of them with a command of
// their own, the others all on one shared command, allocating, sending,
// reading, cancelling and dropping. The routines used to change the
// connection's command list and the session's state from several threads at
// once (a heap use-after-free); now they take turns, so a thread meets the
// same answers an interleaving on one thread gets: its rows in full, or
// "another command holds the connection".
TEST(Threads, SeveralThreadsShareOneConnection)
{
    constexpr int ThreadCount = 8, Rounds = 40;
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    Cl.Run("create table t (n int not null)");
    Cl.Run("insert t values (1) insert t values (2) insert t values (3)");
    const std::vector<std::vector<std::string>> Expected = {{"1"}, {"2"}, {"3"}};
    std::vector<std::string> Errors(ThreadCount);
    std::atomic<int> Complete{0};
    std::atomic<int> Running{ThreadCount};   // threads still in their rounds
    // The shared command's rows go to buffers that every thread on it binds
    // and none reads: a thread's fetch fills whichever thread's binds are in
    // place, so they are the same for all and outlive the threads.
    struct {
        char Value[64];
        CS_INT Length;
        CS_SMALLINT Indicator;
    } SharedOut{};
    auto DrainShared = [&] {
        CS_INT Type = 0;
        while (ct_results(Cl.Cmd, &Type) == CS_SUCCEED) {
            if (Type != CS_ROW_RESULT) continue;
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_CHAR_TYPE;
            F.format = CS_FMT_NULLTERM;
            F.maxlength = sizeof(SharedOut.Value);
            F.count = 1;
            (void)ct_bind(Cl.Cmd, 1, &F, SharedOut.Value, &SharedOut.Length, &SharedOut.Indicator);
            CS_RETCODE R;
            do R = ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr);
            while (R == CS_SUCCEED || R == CS_ROW_FAIL);
        }
    };
    std::vector<std::thread> Threads;
    for (int T = 0; T < ThreadCount; ++T)
        Threads.emplace_back([&, T] {
            struct Leave {
                std::atomic<int>& N;
                ~Leave() { --N; }
            } Left{Running};
            const bool Shared = T % 2 == 1;
            for (int I = 0; I < Rounds && Errors[T].empty(); ++I) {
                CS_COMMAND* Cmd = Cl.Cmd;
                if (!Shared && ct_cmd_alloc(Cl.Con, &Cmd) != CS_SUCCEED) {
                    Errors[T] = "ct_cmd_alloc";
                    break;
                }
                auto Send = [&] {
                    return ct_command(Cmd, CS_LANG_CMD, "select n from t order by n", CS_NULLTERM, CS_UNUSED) ==
                               CS_SUCCEED &&
                           ct_send(Cmd) == CS_SUCCEED;
                };
                std::vector<std::vector<std::string>> Rows;
                if (Shared) {
                    // The shared command: another thread may read its rows or
                    // cancel them; nothing about them is certain.
                    if (Send()) DrainShared();
                    ct_cancel(nullptr, Cmd, CS_CANCEL_ALL);
                    continue;
                }
                // A command of its own is refused only while another one's
                // results hold the connection. Every thread cancels what it
                // sent before it ends, so once this thread is the only one
                // left the send goes through; until then it waits its turn,
                // however long a loaded machine keeps the holder from running.
                bool Sent = false;
                for (;;) {
                    const bool Alone = Running.load() == 1;
                    Sent = Send();
                    if (Sent) break;
                    ct_cancel(nullptr, Cmd, CS_CANCEL_ALL);
                    if (Alone) break;
                    std::this_thread::yield();
                }
                if (Sent) octest::ReadAll(Cmd, &Rows);
                if (Rows == Expected) ++Complete;
                else if (!Sent) Errors[T] = "round " + std::to_string(I) + ": refused with no other thread left";
                else Errors[T] = "round " + std::to_string(I) + ": " + std::to_string(Rows.size()) + " rows";
                ct_cancel(nullptr, Cmd, CS_CANCEL_ALL);
                if (ct_cmd_drop(Cmd) != CS_SUCCEED) Errors[T] = "ct_cmd_drop";
            }
        });
    for (std::thread& T : Threads) T.join();
    for (int T = 0; T < ThreadCount; ++T) EXPECT_EQ(Errors[T], "") << "thread " << T;
    EXPECT_EQ(Complete.load(), ThreadCount / 2 * Rounds);
    // The connection works on.
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
    EXPECT_EQ(Cl.Rows("select count(*) from t"), (std::vector<std::vector<std::string>>{{"3"}}));
}

// One thread allocates a connection, a command and a bulk descriptor, hands
// them out and drops them, round after round, while other threads call
// routines on whatever it handed out last, live or dropped by then. A
// routine on a live handle reaches that handle's own object; on a dropped
// one it is refused, unless a handle allocated since took the same address;
// a live handle passed as another kind is refused. None may read a freed
// handle (the sanitizers' build) or wait for ever.
TEST(Threads, RoutinesOnHandlesThatAnotherThreadDrops)
{
    constexpr int Rounds = 1500, Callers = 4;
    CS_CONTEXT* Ctx = nullptr;
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
    ASSERT_EQ(ct_init(Ctx, CS_VERSION_110), CS_SUCCEED);
    std::atomic<CS_CONNECTION*> SharedCon{nullptr};
    std::atomic<CS_COMMAND*> SharedCmd{nullptr};
    std::atomic<CS_BLKDESC*> SharedDesc{nullptr};
    std::atomic<bool> Done{false};
    // Even while the round's handles are live, odd once their drop begins.
    std::atomic<int> Phase{1};
    std::string DropError;
    std::thread Dropper([&] {
        for (int R = 0; R < Rounds && DropError.empty(); ++R) {
            CS_CONNECTION* Con = nullptr;
            CS_COMMAND* Cmd = nullptr;
            CS_BLKDESC* Desc = nullptr;
            CS_INT Mark = R;
            if (ct_con_alloc(Ctx, &Con) != CS_SUCCEED || ct_cmd_alloc(Con, &Cmd) != CS_SUCCEED ||
                blk_alloc(Con, BLK_VERSION_100, &Desc) != CS_SUCCEED ||
                ct_con_props(Con, CS_SET, CS_USERDATA, &Mark, sizeof(Mark), nullptr) != CS_SUCCEED ||
                ct_cmd_props(Cmd, CS_SET, CS_USERDATA, &Mark, sizeof(Mark), nullptr) != CS_SUCCEED) {
                DropError = "allocating in round " + std::to_string(R);
                break;
            }
            SharedCon = Con;
            SharedCmd = Cmd;
            SharedDesc = Desc;
            Phase = 2 * R;
            std::this_thread::yield();
            Phase = 2 * R + 1;
            if (blk_drop(Desc) != CS_SUCCEED || ct_cmd_drop(Cmd) != CS_SUCCEED || ct_con_drop(Con) != CS_SUCCEED)
                DropError = "dropping in round " + std::to_string(R);
        }
        Done = true;
    });
    std::vector<std::string> Errors(Callers);
    std::vector<std::thread> Threads;
    for (int T = 0; T < Callers; ++T)
        Threads.emplace_back([&, T] {
            // A routine's answer: refused, or the mark of a round; or no mark
            // at all, from a handle just allocated at the address of one
            // dropped before and not marked yet.
            auto Check = [&](const char* Routine, CS_RETCODE R, CS_INT Mark, CS_INT Len) {
                if (R == CS_FAIL || (R == CS_SUCCEED && Len == 0) ||
                    (R == CS_SUCCEED && Len == sizeof(Mark) && Mark >= 0 && Mark < Rounds))
                    return;
                Errors[T] = std::string(Routine) + " answered " + std::to_string(R) + " with " + std::to_string(Mark);
            };
            while (!Done && Errors[T].empty()) {
                CS_INT Mark = -1, Len = -1;
                if (CS_CONNECTION* Con = SharedCon) {
                    const CS_RETCODE R = ct_con_props(Con, CS_GET, CS_USERDATA, &Mark, sizeof(Mark), &Len);
                    Check("ct_con_props", R, Mark, Len);
                }
                Mark = Len = -1;
                if (CS_COMMAND* Cmd = SharedCmd) {
                    const CS_RETCODE R = ct_cmd_props(Cmd, CS_GET, CS_USERDATA, &Mark, sizeof(Mark), &Len);
                    Check("ct_cmd_props", R, Mark, Len);
                }
                CS_INT Identity = 0;
                const int Before = Phase;
                if (CS_BLKDESC* Desc = SharedDesc) {
                    const CS_RETCODE R = blk_props(Desc, CS_GET, BLK_IDENTITY, &Identity, CS_UNUSED, nullptr);
                    Check("blk_props", R, Identity == CS_FALSE ? 0 : -1, sizeof(Mark));
                    // A descriptor passed as a command is never taken for one while it
                    // lives; once dropped, a command allocated since may have its address.
                    const bool Taken = ct_cmd_props(reinterpret_cast<CS_COMMAND*>(Desc), CS_GET, CS_USERDATA, &Mark,
                                                    sizeof(Mark), nullptr) != CS_FAIL;
                    if (Taken && Before % 2 == 0 && Phase == Before)
                        Errors[T] = "a live descriptor was taken for a command";
                }
            }
        });
    Dropper.join();
    for (std::thread& T : Threads) T.join();
    EXPECT_EQ(DropError, "");
    for (int T = 0; T < Callers; ++T) EXPECT_EQ(Errors[T], "") << "thread " << T;
    EXPECT_EQ(ct_exit(Ctx, CS_UNUSED), CS_SUCCEED);
    EXPECT_EQ(cs_ctx_drop(Ctx), CS_SUCCEED);
}

// Threads that convert and end, round after round. The conversions keep
// scratch values of each thread's own from call to call; ending a thread
// used to free them from memory already freed, which corrupted the heap of
// the Windows build (a crash in a later free, or a lock found broken).
TEST(Threads, ThreadsThatConvertAndEndLeaveTheHeapSound)
{
    constexpr int ThreadCount = 16, Rounds = 20;
    CS_CONTEXT* Ctx = nullptr;
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
    auto Fmt = [](CS_INT Type, CS_INT MaxLength, CS_INT Precision = 0, CS_INT Scale = 0) {
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = Type;
        F.maxlength = MaxLength;
        F.format = Type == CS_CHAR_TYPE ? CS_FMT_NULLTERM : CS_FMT_UNUSED;
        F.precision = Precision;
        F.scale = Scale;
        return F;
    };
    // Text -> numeric -> text, and a long hex text to binary.
    auto Convert = [&](int T, int I) -> std::string {
        const std::string Number = std::to_string(T * 1000 + I) + ".25";
        CS_DATAFMT Text = Fmt(CS_CHAR_TYPE, static_cast<CS_INT>(Number.size()));
        CS_DATAFMT Num = Fmt(CS_NUMERIC_TYPE, sizeof(CS_NUMERIC), 12, 2);
        CS_NUMERIC N{};
        CS_DATAFMT Out = Fmt(CS_CHAR_TYPE, 300);
        char Buf[300] = {};
        if (cs_convert(Ctx, &Text, const_cast<char*>(Number.data()), &Num, &N, nullptr) != CS_SUCCEED ||
            cs_convert(Ctx, &Num, &N, &Out, Buf, nullptr) != CS_SUCCEED)
            return "numeric";
        if (Buf != Number) return "numeric " + Number + " came back as " + Buf;
        const std::string Hex(200, "0123456789abcdef"[T % 16]);
        CS_DATAFMT HexText = Fmt(CS_CHAR_TYPE, static_cast<CS_INT>(Hex.size()));
        CS_DATAFMT Bin = Fmt(CS_BINARY_TYPE, 200);
        unsigned char Bytes[200] = {};
        CS_INT BinLen = 0;
        if (cs_convert(Ctx, &HexText, const_cast<char*>(Hex.data()), &Bin, Bytes, &BinLen) != CS_SUCCEED)
            return "binary";
        if (BinLen != 100 || std::count(Bytes, Bytes + 100, (T % 16) * 0x11) != 100)
            return "binary of " + std::to_string(BinLen) + " bytes";
        return "";
    };
    for (int R = 0; R < Rounds; ++R) {
        std::vector<std::string> Errors(ThreadCount);
        std::vector<std::thread> Threads;
        for (int T = 0; T < ThreadCount; ++T)
            Threads.emplace_back([&, T] {
                for (int I = 0; I < 20 && Errors[T].empty(); ++I) Errors[T] = Convert(T, I);
            });
        for (std::thread& T : Threads) T.join();
        for (int T = 0; T < ThreadCount; ++T) ASSERT_EQ(Errors[T], "") << "round " << R << ", thread " << T;
    }
    EXPECT_EQ(Convert(1, 2), "");
    EXPECT_EQ(cs_ctx_drop(Ctx), CS_SUCCEED);
}

} // namespace
