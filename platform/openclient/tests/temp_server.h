// openclient/tests/temp_server.h — a temporary embedded server for tests:
// a server directory and a server directory file naming it, both removed at
// the end; and a client connected to it through the Open Client API.
#pragma once
#include <string>
#include <vector>
#include "openclient/bkpublic.h"
#include "openclient/ctpublic.h"

namespace octest {

class TempServer {
public:
    explicit TempServer(const std::string& Name = "TESTSRV");
    ~TempServer();
    TempServer(const TempServer&) = delete;
    TempServer& operator=(const TempServer&) = delete;

    const std::string& Name() const { return FName; }
    const std::string& Root() const { return FRoot; }          // the temporary folder
    const std::string& ServerDir() const { return FServerDir; }
    const std::string& IniFile() const { return FIniFile; }    // the server directory file
    // Adds a section of another protocol ("TCP", "host,5000") to the file.
    void AddRemoteEntry(const std::string& Name, const std::string& Protocol, const std::string& Address);

private:
    std::string FName, FRoot, FServerDir, FIniFile;
};

// One context, one connection and one command on a TempServer.
struct Client {
    CS_CONTEXT* Ctx = nullptr;
    CS_CONNECTION* Con = nullptr;
    CS_COMMAND* Cmd = nullptr;

    Client() = default;
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Allocates and sets the file; false (with a gtest failure) on error.
    bool Init(const TempServer& Server);
    // Init when needed, then connects as User to ServerName (empty: the
    // TempServer's own); BulkLogin sets CS_BULK_LOGIN.
    CS_RETCODE Connect(const TempServer& Server, const std::string& User = "sa", const std::string& Password = "",
                       bool BulkLogin = false, const std::string& ServerName = "");
    // Sends a language batch and reads every result; returns the result
    // types in order (rows are fetched and dropped).
    std::vector<CS_INT> Run(const std::string& Sql);
    // Sends a language batch and returns the rows of its row results as
    // text (NULL as "NULL").
    std::vector<std::vector<std::string>> Rows(const std::string& Sql);
    // The messages queued on the connection, and clears them.
    std::vector<CS_SERVERMSG> ServerMessages();
    std::vector<CS_CLIENTMSG> ClientMessages();
};

// Directory-service objects alive on all connections (ct_ds_lookup makes
// them, ct_ds_dropobj and ct_con_drop drop them).
int LiveDsObjects();

// Reads every result of Cmd; rows fetched as text. Result types in order.
std::vector<CS_INT> ReadAll(CS_COMMAND* Cmd, std::vector<std::vector<std::string>>* Rows = nullptr);

// The results of Cmd as "type count" items: the result type and what
// ct_res_info(CS_ROW_COUNT) answers as it starts ("-" when it refuses), with
// "[n]" rows fetched for a result that has rows.
std::string ResultSequence(CS_COMMAND* Cmd);

} // namespace octest
