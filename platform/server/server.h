// server/server.h — the embedded server: a server directory, its logins and
// databases, sessions, and fault injection for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "server/value.h"

namespace srv {

class Session;
class ServerImpl;

// A server message (errors, warnings, PRINT output), as the client's
// CS_SERVERMSG reports it. Severity 10 or less is informational.
struct Message {
    int32_t Number = 0;
    int32_t Severity = 0;
    int32_t State = 1;
    int32_t Line = 1;
    std::string ServerName;
    std::string ProcName;
    std::string Text;
};
using Messages = std::vector<Message>;

// What a client sends at login.
struct LoginInfo {
    std::string UserName;
    std::string Password;
    std::string AppName;
    std::string HostName;
    std::string Database;         // empty: the login's default database
    std::string Language;         // empty: "us_english"
    std::string Charset;          // empty: "iso_1"
    bool BulkLogin = false;       // only bulk-login sessions may bulk copy
    int32_t PacketSize = 512;
};

// Operations a test can make fail (fault injection).
enum class FaultPoint {
    Login,        // the next login(s) fail with the message
    Commit,       // the Nth commit (COMMIT TRAN, autocommit of a statement, bulk batch) fails and rolls back
    Row,          // the Nth row sent in a result stream becomes the message (the statement ends with an error)
    BulkRow,      // the Nth row of a bulk copy In is refused with the message
    Statement,    // the Nth statement executed fails with the message
    // Calls of the Bulk-Library on a connection to this server: the Nth call
    // fails with a client message of the fault's text (the library asks, FireFault).
    BlkInit,
    BlkDescribe,
    BlkBind,
};

struct Fault {
    FaultPoint Point = FaultPoint::Commit;
    int32_t Nth = 1;             // 1: the next one
    Message Msg;                 // number, severity, text of the injected error
    int32_t Repeat = 1;          // how many times it fires (0: until cleared)
};

// Sessions keep their server alive; the server is always held by a shared_ptr (Open).
class Server : public std::enable_shared_from_this<Server> {
public:
    // Creates a server directory: master.db (logins, databases), the
    // databases master and tempdb, and the login "sa" with an empty password.
    // Name is the server's name (@@servername); empty: the directory's name
    // in upper case. Fails (false, Error set) when master.db already exists
    // or the directory cannot be written.
    static bool Create(const std::string& Directory, const std::string& Name, std::string& Error);
    static bool Exists(const std::string& Directory);

    // Opens a server directory. Every Open of the same directory in one
    // process returns the same server, so several connections share its
    // locks and fault injection.
    static std::shared_ptr<Server> Open(const std::string& Directory, std::string& Error);

    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const std::string& Name() const;
    const std::string& Directory() const;

    // Logs in. On failure returns null and fills Msgs (4002 "Login failed.",
    // severity 14; or an injected fault). Informational messages of a
    // successful login (5701 database change) are added to Msgs too.
    std::unique_ptr<Session> Login(const LoginInfo& Info, Messages& Msgs);

    // How long a session waits for another session's lock before its
    // statement fails with a message (milliseconds; default 5000).
    void SetLockTimeout(int32_t Milliseconds);
    int32_t LockTimeout() const;

    // Fault injection.
    void InjectFault(const Fault& F);
    void ClearFaults();
    // From each session's next command on, its databases may grow by at most
    // FreePages pages, as on a full disk (SQLite's own "full" error follows);
    // a negative count lifts the limit.
    void InjectDiskFull(int32_t FreePages);
    // True (Msg set) when a fault injected at Point fires now; for the fault
    // points that the client library checks itself.
    bool FireFault(FaultPoint Point, Message& Msg);

    // Administration without a session (tools and tests).
    // Login names and passwords have at most 30 characters and no NUL.
    bool AddLogin(const std::string& Name, const std::string& Password, const std::string& DefaultDb, std::string& Error);
    // Never "sa", nor a login that owns a database, is a user of one or has
    // a session open. A new login's suid is never one given before.
    bool DropLogin(const std::string& Name, std::string& Error);
    // Sets a login's password (at most 30 characters, no NUL).
    bool SetPassword(const std::string& Name, const std::string& Password, std::string& Error);
    // True when Password is the login's password.
    bool VerifyLogin(const std::string& Name, const std::string& Password);
    // Makes a login a user of a database (Name empty: under the login's own
    // name; Login "guest": the guest user), or drops a user from it (never
    // one whose login has a session in the database). Open sessions meet
    // the change at their next statement.
    bool AddUser(const std::string& Database, const std::string& Login, const std::string& Name, std::string& Error);
    bool DropUser(const std::string& Database, const std::string& Name, std::string& Error);
    bool CreateDatabase(const std::string& Name, std::string& Error);
    bool DropDatabase(const std::string& Name, std::string& Error);
    std::vector<std::string> Databases() const;

    // Sessions in line for a lock that another session held, and those that
    // wait for one while they hold a write lock themselves: each leaves when
    // its wait fails or the statement or transaction that waited ends.
    size_t LockWaiters();

    ServerImpl& Impl() { return *FImpl; }

private:
    explicit Server(std::unique_ptr<ServerImpl> Impl);
    std::unique_ptr<ServerImpl> FImpl;
};

} // namespace srv
