// openclient/tests/temp_server.cpp — the temporary server fixture.
#include "temp_server.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include "openclient/directory.h"
#include "openclient/handles.h"
#include "server/server.h"

namespace fs = std::filesystem;

namespace octest {

// Builds a fresh folder under the system temp directory. It creates the server in its "server"
// subfolder and writes INI/SQL.INI naming it. Failures become gtest failures rather than
// exceptions, so the object still exists and its destructor still removes the folder.
TempServer::TempServer(const std::string& Name) : FName(Name)
{
    // The counter is shared by every TempServer in the process, so two fixtures stay apart even
    // when the random part repeats. For example, random 4821 with counter 3 gives
    // "tarnix-oc-4821-3".
    static std::atomic<int> Counter{0};
    std::random_device Rd;
    const fs::path Root = fs::temp_directory_path() /
                          ("tarnix-oc-" + std::to_string(Rd() % 1000000) + "-" + std::to_string(Counter++));
    // create_directories also makes Root itself, so the INI folder exists before WriteLocalServer
    // writes into it.
    fs::create_directories(Root / "INI");
    FRoot = Root.string();
    FServerDir = (Root / "server").string();
    FIniFile = (Root / "INI" / "SQL.INI").string();
    std::string Error;
    if (!srv::Server::Create(FServerDir, Name, Error)) ADD_FAILURE() << "server not created: " << Error;
    if (!oc::WriteLocalServer(FIniFile, Name, FServerDir, Error)) ADD_FAILURE() << Error;
}

TempServer::~TempServer()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor; whatever
    // is left behind is ignored.
    std::error_code Ec;
    fs::remove_all(FRoot, Ec);
}

// Appends in binary mode with CRLF line ends, leaving the constructor's entry in place. For
// example, ("REMOTE", "TCP", "host,5000") adds [REMOTE] with master and query both set to
// "TCP,host,5000".
void TempServer::AddRemoteEntry(const std::string& Name, const std::string& Protocol, const std::string& Address)
{
    std::ofstream Out(FIniFile, std::ios::binary | std::ios::app);
    Out << "\r\n[" << Name << "]\r\nmaster=" << Protocol << "," << Address << "\r\nquery=" << Protocol << ","
        << Address << "\r\n";
}

// Tears down in the reverse order of allocation: the command before its connection, and the
// connection before the context. Each step runs only if its handle was allocated, so a Client
// whose Init failed halfway still cleans up.
Client::~Client()
{
    if (Cmd) {
        ct_cancel(nullptr, Cmd, CS_CANCEL_ALL);
        ct_cmd_drop(Cmd);
    }
    if (Con) {
        ct_close(Con, CS_FORCE_CLOSE);
        ct_con_drop(Con);
    }
    if (Ctx) {
        ct_exit(Ctx, CS_FORCE_EXIT);
        cs_ctx_drop(Ctx);
    }
}

bool Client::Init(const TempServer& Server)
{
    // Once a context exists, the call does nothing, so Connect can call Init every time.
    if (Ctx) return true;
    if (cs_ctx_alloc(CS_VERSION_110, &Ctx) != CS_SUCCEED || ct_init(Ctx, CS_VERSION_110) != CS_SUCCEED) {
        ADD_FAILURE() << "context";
        return false;
    }
    // CS_IFILE makes the context look up server names in this fixture's own file.
    if (ct_config(Ctx, CS_SET, CS_IFILE, const_cast<char*>(Server.IniFile().c_str()), CS_NULLTERM, nullptr) !=
        CS_SUCCEED) {
        ADD_FAILURE() << "CS_IFILE";
        return false;
    }
    // CS_INIT turns on inline message handling, which ServerMessages and ClientMessages later read
    // back.
    if (ct_con_alloc(Ctx, &Con) != CS_SUCCEED || ct_diag(Con, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr) != CS_SUCCEED) {
        ADD_FAILURE() << "connection";
        return false;
    }
    return true;
}

CS_RETCODE Client::Connect(const TempServer& Server, const std::string& User, const std::string& Password,
                           bool BulkLogin, const std::string& ServerName)
{
    if (!Init(Server)) return CS_FAIL;
    // The property calls are unchecked; a bad setting surfaces as a failed ct_connect.
    ct_con_props(Con, CS_SET, CS_USERNAME, const_cast<char*>(User.c_str()), CS_NULLTERM, nullptr);
    ct_con_props(Con, CS_SET, CS_PASSWORD, const_cast<char*>(Password.c_str()), CS_NULLTERM, nullptr);
    CS_INT Bulk = BulkLogin ? CS_TRUE : CS_FALSE;
    ct_con_props(Con, CS_SET, CS_BULK_LOGIN, &Bulk, CS_UNUSED, nullptr);
    const std::string Name = ServerName.empty() ? Server.Name() : ServerName;
    const CS_RETCODE R = ct_connect(Con, Name.c_str(), CS_NULLTERM);
    // The command is allocated only on the first successful connect; a later connect keeps the
    // same Cmd.
    if (R == CS_SUCCEED && !Cmd) ct_cmd_alloc(Con, &Cmd);
    return R;
}

int LiveDsObjects()
{
    return static_cast<int>(oc::LiveHandles(oc::HandleKind::DsObject));
}

// Each result type is recorded. Only results that carry data get their columns bound, as
// null-terminated text of up to 4096 bytes.
std::vector<CS_INT> ReadAll(CS_COMMAND* Cmd, std::vector<std::vector<std::string>>* Rows)
{
    std::vector<CS_INT> Types;
    CS_INT Type = 0;
    CS_RETCODE R;
    while ((R = ct_results(Cmd, &Type)) == CS_SUCCEED) {
        Types.push_back(Type);
        // Types such as done, succeed or fail have nothing to fetch.
        if (Type != CS_ROW_RESULT && Type != CS_CURSOR_RESULT && Type != CS_COMPUTE_RESULT &&
            Type != CS_STATUS_RESULT && Type != CS_PARAM_RESULT)
            continue;
        CS_INT N = 0;
        ct_res_info(Cmd, CS_NUMDATA, &N, CS_UNUSED, nullptr);
        // The buffers are rebuilt for each result because each result can have a different column
        // count.
        std::vector<std::vector<char>> Buf(static_cast<size_t>(N), std::vector<char>(4096));
        std::vector<CS_INT> Len(static_cast<size_t>(N));
        std::vector<CS_SMALLINT> Ind(static_cast<size_t>(N));
        for (CS_INT I = 0; I < N; ++I) {
            CS_DATAFMT F;
            std::memset(&F, 0, sizeof(F));
            F.datatype = CS_CHAR_TYPE;
            F.format = CS_FMT_NULLTERM;
            F.maxlength = 4096;
            F.count = 1;
            ct_bind(Cmd, I + 1, &F, Buf[static_cast<size_t>(I)].data(), &Len[static_cast<size_t>(I)],
                    &Ind[static_cast<size_t>(I)]);
        }
        CS_INT Got = 0;
        CS_RETCODE F;
        // CS_ROW_FAIL keeps the loop going past a bad row. Rows are fetched even when Rows is
        // null, so the next ct_results starts on the next result.
        while ((F = ct_fetch(Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Got)) == CS_SUCCEED || F == CS_ROW_FAIL) {
            // Only row and cursor rows are kept; compute, status and param rows are fetched and
            // discarded.
            if (!Rows || (Type != CS_ROW_RESULT && Type != CS_CURSOR_RESULT)) continue;
            std::vector<std::string> Row;
            // An indicator of -1 marks a NULL column.
            for (size_t I = 0; I < Buf.size(); ++I) Row.push_back(Ind[I] == -1 ? "NULL" : std::string(Buf[I].data()));
            Rows->push_back(Row);
        }
    }
    // Any end other than CS_END_RESULTS appends -1, so a broken sequence differs from a complete
    // one.
    if (R != CS_END_RESULTS) Types.push_back(-1);   // marks a failed ct_results
    return Types;
}

std::vector<CS_INT> Client::Run(const std::string& Sql)
{
    // Cmd exists only after a successful Connect.
    if (ct_command(Cmd, CS_LANG_CMD, Sql.c_str(), CS_NULLTERM, CS_UNUSED) != CS_SUCCEED || ct_send(Cmd) != CS_SUCCEED) {
        ADD_FAILURE() << "send: " << Sql;
        return {};
    }
    return ReadAll(Cmd);
}

std::vector<std::vector<std::string>> Client::Rows(const std::string& Sql)
{
    std::vector<std::vector<std::string>> Rows;
    if (ct_command(Cmd, CS_LANG_CMD, Sql.c_str(), CS_NULLTERM, CS_UNUSED) != CS_SUCCEED || ct_send(Cmd) != CS_SUCCEED) {
        ADD_FAILURE() << "send: " << Sql;
        return Rows;
    }
    ReadAll(Cmd, &Rows);
    return Rows;
}

// Messages are read by their 1-based index, then the queue is cleared, so the next call returns
// only newer ones.
std::vector<CS_SERVERMSG> Client::ServerMessages()
{
    std::vector<CS_SERVERMSG> Out;
    CS_INT N = 0;
    ct_diag(Con, CS_STATUS, CS_SERVERMSG_TYPE, CS_UNUSED, &N);
    for (CS_INT I = 1; I <= N; ++I) {
        CS_SERVERMSG M;
        if (ct_diag(Con, CS_GET, CS_SERVERMSG_TYPE, I, &M) == CS_SUCCEED) Out.push_back(M);
    }
    ct_diag(Con, CS_CLEAR, CS_SERVERMSG_TYPE, CS_UNUSED, nullptr);
    return Out;
}

std::vector<CS_CLIENTMSG> Client::ClientMessages()
{
    std::vector<CS_CLIENTMSG> Out;
    CS_INT N = 0;
    ct_diag(Con, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &N);
    for (CS_INT I = 1; I <= N; ++I) {
        CS_CLIENTMSG M;
        if (ct_diag(Con, CS_GET, CS_CLIENTMSG_TYPE, I, &M) == CS_SUCCEED) Out.push_back(M);
    }
    ct_diag(Con, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
    return Out;
}

std::string ResultSequence(CS_COMMAND* Cmd)
{
    std::string Out;
    CS_INT Type = 0;
    CS_RETCODE R;
    while ((R = ct_results(Cmd, &Type)) == CS_SUCCEED) {
        const char* Name = Type == CS_ROW_RESULT ? "row" : Type == CS_STATUS_RESULT ? "status"
                         : Type == CS_PARAM_RESULT ? "param" : Type == CS_CMD_SUCCEED ? "succeed"
                         : Type == CS_CMD_DONE ? "done" : Type == CS_CMD_FAIL ? "fail" : Type == CS_COMPUTE_RESULT ? "compute" : "other";
        // Count starts at -5, so a success that never writes Count shows as -5.
        CS_INT Count = -5;
        const bool Counted = ct_res_info(Cmd, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr) == CS_SUCCEED;
        Out += std::string(Out.empty() ? "" : ", ") + Name + " " + (Counted ? std::to_string(Count) : "-");
        if (Type == CS_ROW_RESULT || Type == CS_STATUS_RESULT || Type == CS_PARAM_RESULT || Type == CS_COMPUTE_RESULT) {
            int N = 0;
            CS_INT Got = 0;
            while (ct_fetch(Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Got) == CS_SUCCEED) ++N;
            Out += " [" + std::to_string(N) + "]";
        }
    }
    // A sequence that stops early ends with the raw return code of ct_results.
    if (R != CS_END_RESULTS) Out += ", ct_results " + std::to_string(R);
    return Out;
}

} // namespace octest
