// ct_cancel with CS_CANCEL_ATTN from a POSIX signal handler while the rows
// of a long result are fetched. The handler may interrupt ct_fetch itself;
// before, the cancel tore the results down at once, under the running fetch.
// Now it only marks, and the next call reports CS_CANCELED.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

CS_CONNECTION* volatile TargetConnection = nullptr;
CS_COMMAND* volatile TargetCommand = nullptr;
volatile sig_atomic_t Cancels = 0;

void OnAlarm(int)
{
    CS_CONNECTION* Con = TargetConnection;
    CS_COMMAND* Cmd = TargetCommand;
    if (!Con && !Cmd) return;
    TargetConnection = nullptr;
    TargetCommand = nullptr;
    if (ct_cancel(Con, Cmd, CS_CANCEL_ATTN) == CS_SUCCEED) Cancels = Cancels + 1;
}

// Every 200 microseconds while it lives.
struct AlarmTimer {
    AlarmTimer()
    {
        struct sigaction A;
        std::memset(&A, 0, sizeof(A));
        A.sa_handler = OnAlarm;
        A.sa_flags = SA_RESTART;
        sigemptyset(&A.sa_mask);
        sigaction(SIGALRM, &A, &Old);
        itimerval T{{0, 200}, {0, 200}};
        setitimer(ITIMER_REAL, &T, nullptr);
    }
    ~AlarmTimer()
    {
        itimerval Off{{0, 0}, {0, 0}};
        setitimer(ITIMER_REAL, &Off, nullptr);
        sigaction(SIGALRM, &Old, nullptr);
    }
    struct sigaction Old;
};

TEST(AttentionSignal, CancelFromASignalHandlerDuringAFetch)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    Cl.Run("create table big (n int not null, name varchar(30) null)");
    Cl.Run("insert into big values (1, 'a row of the big table')");
    for (int I = 0; I < 14; ++I) Cl.Run("insert into big select n + 1, name from big");
    const int Total = 1 << 14;
    ASSERT_EQ(Cl.Rows("select count(*) from big"), (std::vector<std::vector<std::string>>{{std::to_string(Total)}}));
    for (const bool OnConnection : {false, true}) {
        SCOPED_TRACE(OnConnection ? "on the connection" : "on the command");
        int Fetched = 0;
        CS_RETCODE Last = CS_SUCCEED;
        Cancels = 0;
        {
            AlarmTimer Timer;
            // Until a signal comes while the rows are read.
            for (int Attempt = 0; Attempt < 20 && Cancels == 0; ++Attempt) {
                ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select n, name from big", CS_NULLTERM, CS_UNUSED),
                          CS_SUCCEED);
                ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
                CS_INT Type = 0;
                ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
                ASSERT_EQ(Type, CS_ROW_RESULT);
                CS_INT N = 0, Len = 0;
                char Name[31];
                CS_DATAFMT F;
                std::memset(&F, 0, sizeof(F));
                F.datatype = CS_INT_TYPE;
                F.maxlength = sizeof(CS_INT);
                ASSERT_EQ(ct_bind(Cl.Cmd, 1, &F, &N, nullptr, nullptr), CS_SUCCEED);
                F.datatype = CS_CHAR_TYPE;
                F.format = CS_FMT_NULLTERM;
                F.maxlength = sizeof(Name);
                ASSERT_EQ(ct_bind(Cl.Cmd, 2, &F, Name, &Len, nullptr), CS_SUCCEED);
                Fetched = 0;
                if (OnConnection) TargetConnection = Cl.Con;
                else TargetCommand = Cl.Cmd;
                CS_INT Rows = 0;
                while ((Last = ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows)) == CS_SUCCEED) ++Fetched;
                TargetConnection = nullptr;
                TargetCommand = nullptr;
                // Read to the end when no signal came in time.
                octest::ReadAll(Cl.Cmd);
            }
        }
        ASSERT_EQ(Cancels, 1);
        EXPECT_EQ(Last, CS_CANCELED);
        EXPECT_LT(Fetched, Total);
        // Nothing of the cancelled result is left and the connection works on.
        CS_INT Type = 0;
        EXPECT_EQ(ct_results(Cl.Cmd, &Type), CS_END_RESULTS);
        EXPECT_EQ(Cl.Rows("select count(*) from big"), (std::vector<std::vector<std::string>>{{std::to_string(Total)}}));
    }
}

} // namespace
