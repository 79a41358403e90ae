// Stopping a command that runs: ct_cancel(CS_CANCEL_ATTN) from another
// thread, and CS_TIMEOUT with each answer the client may give. Before, the
// attention only marked the command and the statement ran to its end, and
// the time-out was stored but never looked at.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/messages.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;
using namespace std::chrono_literals;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Far below the length of the statements stopped here (a minute or more),
// and generous for a loaded machine.
constexpr auto Promptly = 2s;

// A table of 1024 rows (three of it joined take minutes), and a procedure
// that loops for ever and returns nothing.
void MakeLongWork(Client& Cl)
{
    Cl.Run("create table big (n int not null)");
    Cl.Run("insert big values (1)\n"
           "declare @i int select @i = 0\n"
           "while @i < 10 begin insert big select n + 1 from big select @i = @i + 1 end");
    Cl.Run("create proc spin as\ndeclare @i int\nselect @i = 0\nwhile 1 = 1 select @i = @i + 1\n");
}

// Reads Cmd's results as an application does; the code that ended the
// reading (CS_END_RESULTS when all went through).
CS_RETCODE ReadUntilStopped(CS_COMMAND* Cmd)
{
    CS_INT Type = 0;
    CS_RETCODE R;
    while ((R = ct_results(Cmd, &Type)) == CS_SUCCEED) {
        if (Type != CS_ROW_RESULT) continue;
        CS_INT Value = 0;
        CS_DATAFMT F;
        std::memset(&F, 0, sizeof(F));
        F.datatype = CS_INT_TYPE;
        F.maxlength = sizeof(CS_INT);
        ct_bind(Cmd, 1, &F, &Value, nullptr, nullptr);
        CS_RETCODE Fetched;
        while ((Fetched = ct_fetch(Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, nullptr)) == CS_SUCCEED) {
        }
        if (Fetched != CS_END_DATA) return Fetched;
    }
    return R;
}

TEST(Attention, FromAnotherThreadStopsTheStatementInProgress)
{
    struct Case {
        const char* Sql;
        bool OnConnection;   // else on the command
    };
    const Case Cases[] = {
        {"waitfor delay '00:01:00'\nselect 1", false},
        {"exec spin", true},
        {"select count(*) from big a, big b, big c", false},   // stopped in ct_fetch
        {"select count(*) from big a, big b, big c", true},
    };
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    MakeLongWork(Cl);
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Sql) + (C.OnConnection ? " (connection)" : " (command)"));
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, C.Sql, CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        std::chrono::steady_clock::time_point Sent;
        CS_RETCODE Cancel = CS_FAIL;
        std::thread Canceller([&] {
            std::this_thread::sleep_for(200ms);
            Sent = std::chrono::steady_clock::now();
            Cancel = C.OnConnection ? ct_cancel(Cl.Con, nullptr, CS_CANCEL_ATTN)
                                    : ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ATTN);
        });
        const CS_RETCODE Ended = ReadUntilStopped(Cl.Cmd);
        const auto Stopped = std::chrono::steady_clock::now();
        Canceller.join();
        EXPECT_EQ(Cancel, CS_SUCCEED);
        EXPECT_EQ(Ended, CS_CANCELED);
        EXPECT_LT(Stopped - Sent, Promptly);
        // Nothing of the command is left, and the connection works on.
        CS_INT Type = 0;
        EXPECT_EQ(ct_results(Cl.Cmd, &Type), CS_END_RESULTS);
        EXPECT_EQ(Cl.Rows("select count(*) from big"), (Rows{{"1024"}}));
    }
}

// ---- CS_TIMEOUT -----------------------------------------------------------------------

// How the client answers a time-out.
enum class Answer {
    Wait,          // the callback returns CS_SUCCEED
    Attention,     // the callback calls ct_cancel(CS_CANCEL_ATTN) and returns CS_SUCCEED
    GiveUp,        // the callback returns CS_FAIL
    InlineFail,    // no callback: inline handling with CS_DIAG_TIMEOUT CS_TRUE
    InlineRetry,   // inline handling with CS_DIAG_TIMEOUT CS_FALSE
    Nobody,        // neither a callback nor inline handling
};

struct TimeoutCase {
    const char* Name;
    Answer How;
    const char* Sql;
    CS_RETCODE Ended;      // what ReadUntilStopped ends with
    int Messages;          // time-out messages the client got
};

// What a case's run saw.
struct Outcome {
    Answer How = Answer::Wait;
    std::vector<std::string> Texts;    // the time-out messages
    CS_RETCODE Refused = CS_SUCCEED;   // ct_cancel(CS_CANCEL_ALL) tried in the callback
    CS_RETCODE Got = 0;                // what ReadUntilStopped ended with
    std::string After;                 // "select 1" on the connection afterwards
};

CS_RETCODE OnTimeout(CS_CONTEXT*, CS_CONNECTION* Con, CS_CLIENTMSG* Msg)
{
    Outcome* C = nullptr;
    ct_con_props(Con, CS_GET, CS_USERDATA, &C, sizeof(C), nullptr);
    if (!C || CS_NUMBER(Msg->msgnumber) != oc::MsgTimeout) return CS_SUCCEED;
    C->Texts.push_back(Msg->msgstring);
    if (C->How == Answer::Attention) {
        // The session is busy with the waiting routine: only an attention reaches it.
        C->Refused = ct_cancel(Con, nullptr, CS_CANCEL_ALL);
        ct_cancel(Con, nullptr, CS_CANCEL_ATTN);
    }
    return C->How == Answer::GiveUp ? CS_FAIL : CS_SUCCEED;
}

void RunTimeoutCase(const TempServer& Server, const TimeoutCase& Case, Outcome& C)
{
    C.How = Case.How;
    Client Cl;
    if (!Cl.Init(Server)) return;
    CS_INT One = 1;
    ct_con_props(Cl.Con, CS_SET, CS_TIMEOUT, &One, CS_UNUSED, nullptr);
    Outcome* Self = &C;
    ct_con_props(Cl.Con, CS_SET, CS_USERDATA, &Self, sizeof(Self), nullptr);
    const bool Inline = C.How == Answer::InlineFail || C.How == Answer::InlineRetry;
    if (!Inline) {
        // Client::Init turned inline handling on; a fresh connection has it off.
        ct_con_drop(Cl.Con);
        ct_con_alloc(Cl.Ctx, &Cl.Con);
        ct_con_props(Cl.Con, CS_SET, CS_TIMEOUT, &One, CS_UNUSED, nullptr);
        ct_con_props(Cl.Con, CS_SET, CS_USERDATA, &Self, sizeof(Self), nullptr);
    }
    if (C.How != Answer::Nobody && !Inline)
        ct_callback(nullptr, Cl.Con, CS_SET, CS_CLIENTMSG_CB, reinterpret_cast<CS_VOID*>(&OnTimeout));
    CS_INT Fail = C.How == Answer::InlineFail ? CS_TRUE : CS_FALSE;
    ct_con_props(Cl.Con, CS_SET, CS_DIAG_TIMEOUT, &Fail, CS_UNUSED, nullptr);
    if (Cl.Connect(Server) != CS_SUCCEED) return;
    if (ct_command(Cl.Cmd, CS_LANG_CMD, Case.Sql, CS_NULLTERM, CS_UNUSED) != CS_SUCCEED || ct_send(Cl.Cmd) != CS_SUCCEED)
        return;
    C.Got = ReadUntilStopped(Cl.Cmd);
    if (Inline || C.How == Answer::Nobody)
        for (const CS_CLIENTMSG& M : Cl.ClientMessages())
            if (CS_NUMBER(M.msgnumber) == oc::MsgTimeout) C.Texts.push_back(M.msgstring);
    ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ALL);
    const Rows R = Cl.Rows("select 1");
    C.After = R.empty() || R[0].empty() ? "" : R[0][0];
}

// Each case on a connection of its own, all at once: one second of time-out
// each, and the whole table in about two.
TEST(Timeout, TheClientAnswersATimeOut)
{
    const char* const Minute = "waitfor delay '00:01:00'\nselect 1";
    const char* const Moment = "waitfor delay '00:00:01.5'\nselect 1";   // one time-out, then done
    const TimeoutCase Cases[] = {
        {"callback waits", Answer::Wait, Moment, CS_END_RESULTS, 1},
        {"callback sends an attention", Answer::Attention, Minute, CS_CANCELED, 1},
        {"callback gives up", Answer::GiveUp, Minute, CS_FAIL, 1},
        {"inline, CS_DIAG_TIMEOUT on", Answer::InlineFail, Minute, CS_FAIL, 1},
        {"inline, CS_DIAG_TIMEOUT off", Answer::InlineRetry, Moment, CS_END_RESULTS, 1},
        {"nobody to ask", Answer::Nobody, Minute, CS_FAIL, 1},
    };
    TempServer Server;
    {
        Client Setup;
        ASSERT_EQ(Setup.Connect(Server), CS_SUCCEED);
    }
    const auto Start = std::chrono::steady_clock::now();
    std::vector<Outcome> Outcomes(std::size(Cases));
    std::vector<std::thread> Threads;
    for (size_t I = 0; I < std::size(Cases); ++I)
        Threads.emplace_back([&, I] { RunTimeoutCase(Server, Cases[I], Outcomes[I]); });
    for (std::thread& T : Threads) T.join();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 1500ms + Promptly);
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TimeoutCase& C = Cases[I];
        const Outcome& O = Outcomes[I];
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(O.Got, C.Ended);
        ASSERT_EQ(static_cast<int>(O.Texts.size()), C.Messages);
        EXPECT_EQ(O.Texts[0], std::string("ct_results(): user api layer: internal error: ") + oc::kTextTimeout);
        EXPECT_EQ(O.After, "1");
    }
    EXPECT_EQ(Outcomes[1].Refused, CS_FAIL);
}

} // namespace

namespace {

// A value of 1 MB, and beside it a text of 128,001 characters that it
// almost holds: matching or looking for the one in the other takes minutes,
// all of it inside one call of a function.
void MakeLongValues(Client& Cl)
{
    Cl.Run("create table w (v text null, near text null)");
    Cl.Run("insert w values (replicate('a', 16000), replicate('a', 16000))");
    for (int I = 0; I < 6; ++I) Cl.Run("update w set v = v + v");
    for (int I = 0; I < 3; ++I) Cl.Run("update w set near = near + near");
    Cl.Run("update w set near = near + 'b'");
}

const char* const kGrowingFunctions[] = {
    "select count(*) from w where v like '%' + near",
    "select patindex('%' + near + '%', v) from w",
    "select charindex(near, v) from w",
    "select datalength(str_replace(v, near, 'x')) from w",
};

} // namespace

// Before, each ran to its end, minutes after the attention or the time-out.
TEST(Attention, StopsAFunctionWhoseWorkGrowsWithItsArguments)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    MakeLongValues(Cl);
    ASSERT_EQ(Cl.Rows("select datalength(v), datalength(near) from w"), (Rows{{"1024000", "128001"}}));
    for (const char* Sql : kGrowingFunctions) {
        SCOPED_TRACE(Sql);
        // an attention from another thread
        ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, Sql, CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
        ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
        std::chrono::steady_clock::time_point Sent;
        std::thread Canceller([&] {
            std::this_thread::sleep_for(200ms);
            Sent = std::chrono::steady_clock::now();
            ct_cancel(nullptr, Cl.Cmd, CS_CANCEL_ATTN);
        });
        EXPECT_EQ(ReadUntilStopped(Cl.Cmd), CS_CANCELED);
        const auto Stopped = std::chrono::steady_clock::now();
        Canceller.join();
        EXPECT_LT(Stopped - Sent, Promptly);
        // the time-out of one second, answered with CS_FAIL
        const TimeoutCase Case{"callback gives up", Answer::GiveUp, Sql, CS_FAIL, 1};
        Outcome O;
        const auto Start = std::chrono::steady_clock::now();
        RunTimeoutCase(Server, Case, O);
        EXPECT_LT(std::chrono::steady_clock::now() - Start, 1s + Promptly);
        EXPECT_EQ(O.Got, CS_FAIL);
        EXPECT_EQ(O.Texts.size(), 1u);
        EXPECT_EQ(O.After, "1");
    }
}
