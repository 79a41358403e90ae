// Connections: properties, connecting through the server directory file,
// login failures, options, closing and the message queues.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "openclient/ctpublic.h"
#include "openclient/handles.h"
#include "openclient/messages.h"
#include "server/server.h"
#include "temp_server.h"

using octest::Client;
using octest::TempServer;

namespace {

// One row of the connect table: the server name and login to try, the return code the connect must
// give, and which messages must follow it. A zero in ClientMsg or ServerMsg skips that check.
struct ConnectCase {
    const char* Server;      // name passed to ct_connect
    const char* User;
    const char* Password;
    CS_RETCODE Rc;
    // Compared through CS_NUMBER, so only the number part of the packed msgnumber counts.
    int ClientMsg;           // CS_NUMBER of the last client message, 0: none
    int ServerMsg;           // number of the server message, 0: none
    // Matched as a substring of the last client message, so an empty text matches any message.
    const char* Text;        // part of the client message text
};

// Each case uses a fresh Client against one TempServer named LOCALSRV, whose directory file also
// lists a TCP entry REMOTE. The name matches in either case, only the local entry connects, and an
// unknown name fails before any login. A wrong password or an unknown user reaches the server and
// fails with server message 4002 at severity 14.
TEST(CtConnect, ServersOfTheDirectoryFile)
{
    TempServer Server("LOCALSRV");
    Server.AddRemoteEntry("REMOTE", "TCP", "db.example.com,5000");
    const ConnectCase Cases[] = {
        {"LOCALSRV", "sa", "", CS_SUCCEED, 0, 0, ""},
        {"localsrv", "sa", "", CS_SUCCEED, 0, 0, ""},
        {"REMOTE", "sa", "", CS_FAIL, oc::MsgProtocol, 0,
         "The server 'REMOTE' is listed with protocol 'TCP'; only local servers can be reached."},
        {"NOSUCH", "sa", "", CS_FAIL, oc::MsgServerUnknown, 0, "'NOSUCH'"},
        {"LOCALSRV", "sa", "wrong", CS_FAIL, oc::MsgLoginFailed, 4002, ""},
        {"LOCALSRV", "nobody", "", CS_FAIL, oc::MsgLoginFailed, 4002, ""},
    };
    for (const ConnectCase& C : Cases) {
        SCOPED_TRACE(std::string(C.Server) + "/" + C.User);
        Client Cl;
        // The last argument names the server to look up in the directory, so a case can ask for a
        // name the file does not hold while Server still supplies the files.
        EXPECT_EQ(Cl.Connect(Server, C.User, C.Password, false, C.Server), C.Rc);
        // Both queues are read after every case. A success case checks neither, while a failure
        // checks the first server message and the last client message.
        const auto Srv = Cl.ServerMessages();
        const auto Cli = Cl.ClientMessages();
        if (C.ServerMsg) {
            // ASSERT ends the case before an empty vector is indexed.
            ASSERT_FALSE(Srv.empty());
            EXPECT_EQ(Srv[0].msgnumber, C.ServerMsg);
            EXPECT_EQ(Srv[0].severity, 14);
            EXPECT_STREQ(Srv[0].text, "Login failed.");
        }
        if (C.ClientMsg) {
            ASSERT_FALSE(Cli.empty());
            EXPECT_EQ(CS_NUMBER(Cli.back().msgnumber), C.ClientMsg) << Cli.back().msgstring;
            EXPECT_NE(std::string(Cli.back().msgstring).find(C.Text), std::string::npos) << Cli.back().msgstring;
            EXPECT_GT(Cli.back().severity, 2);
        }
        // The status starts at -1 so a get that writes nothing cannot pass. Login status must be
        // CS_TRUE exactly when the connect succeeded, including failures that never reached the
        // server.
        CS_INT Status = -1;
        ASSERT_EQ(ct_con_props(Cl.Con, CS_GET, CS_LOGIN_STATUS, &Status, CS_UNUSED, nullptr), CS_SUCCEED);
        EXPECT_EQ(Status, C.Rc == CS_SUCCEED ? CS_TRUE : CS_FALSE);
    }
}

// No CS_IFILE is set here, so the connect can find ENVSRV only through SYBASE. That variable is
// pointed at the TempServer root and restored at the end.
TEST(CtConnect, DefaultFileUnderSybase)
{
    TempServer Server("ENVSRV");
    // The getenv result is copied into Saved because a later setenv may invalidate the pointer;
    // afterwards Old is only tested for null.
    const char* Old = std::getenv("SYBASE");
    const std::string Saved = Old ? Old : "";
#ifdef _WIN32
    _putenv_s("SYBASE", Server.Root().c_str());
#else
    setenv("SYBASE", Server.Root().c_str(), 1);
#endif
    // The handles are allocated by hand instead of through Init, so no directory file is
    // configured and the default path under SYBASE is used.
    Client Cl;
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Cl.Ctx), CS_SUCCEED);
    ASSERT_EQ(ct_init(Cl.Ctx, CS_VERSION_110), CS_SUCCEED);
    ASSERT_EQ(ct_con_alloc(Cl.Ctx, &Cl.Con), CS_SUCCEED);
    ct_con_props(Cl.Con, CS_SET, CS_USERNAME, const_cast<char*>("sa"), CS_NULLTERM, nullptr);
    // This is an EXPECT, not an ASSERT, so a failed connect still runs the restore below and later
    // tests see the old SYBASE.
    EXPECT_EQ(ct_connect(Cl.Con, "ENVSRV", CS_NULLTERM), CS_SUCCEED);
#ifdef _WIN32
    _putenv_s("SYBASE", Saved.c_str());
#else
    if (Old) setenv("SYBASE", Saved.c_str(), 1);
    else unsetenv("SYBASE");
#endif
}

// One property trial: the integer to set and whether the set must succeed.
struct PropCase {
    CS_INT Property;
    CS_INT Value;
    CS_RETCODE Rc;
};

// Each integer property is read, set and read again. A refused set must leave the earlier value,
// so the out-of-range rows (packet size 100, retry count -1, CS_NETIO 42, CS_ANSI_BINDS 7) and
// property 4711 also check that a failure changes nothing.
TEST(CtConProps, PropertiesThePartsSet)
{
    const PropCase Cases[] = {
        {CS_ANSI_BINDS, CS_TRUE, CS_SUCCEED},    {CS_ASYNC_NOTIFS, CS_TRUE, CS_SUCCEED},
        {CS_BULK_LOGIN, CS_TRUE, CS_SUCCEED},    {CS_DIAG_TIMEOUT, CS_TRUE, CS_SUCCEED},
        {CS_EXTRA_INF, CS_TRUE, CS_SUCCEED},     {CS_HIDDEN_KEYS, CS_TRUE, CS_SUCCEED},
        {CS_SEC_ENCRYPTION, CS_TRUE, CS_SUCCEED}, {CS_SEC_NEGOTIATE, CS_TRUE, CS_SUCCEED},
        {CS_PACKETSIZE, 2048, CS_SUCCEED},       {CS_PACKETSIZE, 100, CS_FAIL},
        {CS_NETIO, CS_ASYNC_IO, CS_SUCCEED},     {CS_NETIO, 42, CS_FAIL},
        {CS_RETRY_COUNT, 3, CS_SUCCEED},         {CS_RETRY_COUNT, -1, CS_FAIL},
        {CS_LOOP_DELAY, 5, CS_SUCCEED},          {CS_EXTERNAL_CONFIG, CS_TRUE, CS_SUCCEED},
        {CS_CONFIG_BY_SERVERNAME, CS_TRUE, CS_SUCCEED}, {CS_ANSI_BINDS, 7, CS_FAIL},
        {4711, 1, CS_FAIL},
    };
    TempServer Server;
    Client Cl;
    ASSERT_TRUE(Cl.Init(Server));
    for (const PropCase& P : Cases) {
        SCOPED_TRACE(std::to_string(P.Property) + "=" + std::to_string(P.Value));
        // -7 is a sentinel. For property 4711 both gets may fail and leave -7 in Before and Got,
        // which still meets the final equality.
        CS_INT Before = -7;
        ct_con_props(Cl.Con, CS_GET, P.Property, &Before, CS_UNUSED, nullptr);
        CS_INT V = P.Value;
        EXPECT_EQ(ct_con_props(Cl.Con, CS_SET, P.Property, &V, CS_UNUSED, nullptr), P.Rc);
        CS_INT Got = -7;
        ct_con_props(Cl.Con, CS_GET, P.Property, &Got, CS_UNUSED, nullptr);
        // Example: CS_PACKETSIZE 2048 succeeds, so the next row reads 2048 into Before. Setting
        // 100 then fails, so Got must still be 2048.
        EXPECT_EQ(Got, P.Rc == CS_SUCCEED ? P.Value : Before);
    }
    // Text properties.
    const char* Texts[] = {"user1", "secret", "Tarnix", "HOST1"};
    const CS_INT Props[] = {CS_USERNAME, CS_PASSWORD, CS_APPNAME, CS_HOSTNAME};
    // Each text is set with CS_NULLTERM and read back. The reported length leaves out the
    // terminator, for example 5 for "user1".
    for (int I = 0; I < 4; ++I) {
        ASSERT_EQ(ct_con_props(Cl.Con, CS_SET, Props[I], const_cast<char*>(Texts[I]), CS_NULLTERM, nullptr), CS_SUCCEED);
        char Buf[128] = {};
        CS_INT Len = 0;
        ASSERT_EQ(ct_con_props(Cl.Con, CS_GET, Props[I], Buf, sizeof(Buf), &Len), CS_SUCCEED);
        EXPECT_STREQ(Buf, Texts[I]);
        EXPECT_EQ(Len, static_cast<CS_INT>(std::strlen(Texts[I])));
    }
    // The result of setting the config file is not checked; the test goes on to the status check.
    ct_con_props(Cl.Con, CS_SET, CS_CONFIG_FILE, const_cast<char*>("/tmp/ocs.cfg"), CS_NULLTERM, nullptr);
    CS_INT Status = -1;
    // A handle that was never connected reports status 0. CS_CON_STATUS can be read but not set,
    // so the set below fails.
    ASSERT_EQ(ct_con_props(Cl.Con, CS_GET, CS_CON_STATUS, &Status, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Status, 0);
    EXPECT_EQ(ct_con_props(Cl.Con, CS_SET, CS_CON_STATUS, &Status, CS_UNUSED, nullptr), CS_FAIL);
}

// A user name or password is taken whole. Before, one given with a length
// was cut at a NUL inside it, so "secret\0junk" logged in as "secret".
TEST(CtConProps, UserNameAndPasswordHoldingANulAreRefused)
{
    // Property, raw bytes, explicit length, expected return code, and the message text a refusal
    // must carry.
    struct NulCase {
        CS_INT Property;
        const char* Bytes;
        CS_INT Len;
        CS_RETCODE Rc;
        const char* Text;   // part of the client message, "" for none
    };
    // With a length, an inner NUL is counted, so a user name or password holding one is refused.
    // With CS_NULLTERM the text stops at the first NUL, so "secret" is taken. CS_APPNAME with a
    // length keeps the part before the NUL.
    const NulCase Cases[] = {
        {CS_PASSWORD, "secret\0junk", 11, CS_FAIL, "The password holds a NUL character."},
        {CS_PASSWORD, "secret\0", 7, CS_FAIL, "The password holds a NUL character."},
        {CS_USERNAME, "joe\0sa", 6, CS_FAIL, "The user name holds a NUL character."},
        {CS_PASSWORD, "secret", 6, CS_SUCCEED, ""},
        {CS_PASSWORD, "secret\0junk", CS_NULLTERM, CS_SUCCEED, ""},   // the text ends at its terminator
        {CS_APPNAME, "isql\0x", 6, CS_SUCCEED, ""},                   // not a login secret: ends at the NUL
    };
    TempServer Server;
    for (const NulCase& C : Cases) {
        // Building a std::string from the pointer stops at the first NUL, so the trace shows the
        // part before it plus the length.
        SCOPED_TRACE(std::string(C.Bytes) + "/" + std::to_string(C.Len));
        Client Cl;
        ASSERT_TRUE(Cl.Init(Server));
        EXPECT_EQ(ct_con_props(Cl.Con, CS_SET, C.Property, const_cast<char*>(C.Bytes), C.Len, nullptr), C.Rc);
        const std::vector<CS_CLIENTMSG> Msgs = Cl.ClientMessages();
        // A refusal must queue exactly one client message with the given text; an accepted value
        // leaves the queue empty.
        if (*C.Text) {
            ASSERT_EQ(Msgs.size(), 1u);
            EXPECT_NE(std::string(Msgs[0].msgstring).find(C.Text), std::string::npos) << Msgs[0].msgstring;
        } else {
            EXPECT_TRUE(Msgs.empty());
        }
    }
    // The login that the cut password used to open.
    Client Sa;
    // The sa connection creates login joe with password secret.
    ASSERT_EQ(Sa.Connect(Server), CS_SUCCEED);
    Sa.Run("exec sp_addlogin 'joe', 'secret'");
    Client Joe;
    ASSERT_TRUE(Joe.Init(Server));
    ct_con_props(Joe.Con, CS_SET, CS_USERNAME, const_cast<char*>("joe"), CS_NULLTERM, nullptr);
    // The password with the inner NUL is refused, so joe's login never carries "secret" and the
    // connect fails.
    EXPECT_EQ(ct_con_props(Joe.Con, CS_SET, CS_PASSWORD, const_cast<char*>("secret\0junk"), 11, nullptr), CS_FAIL);
    EXPECT_EQ(ct_connect(Joe.Con, Server.Name().c_str(), CS_NULLTERM), CS_FAIL);
}

// Follows one connection handle through its life: connected status, login properties frozen while
// open, a second connect and a drop both refused, close with results pending, then reconnecting.
TEST(CtConnect, StatusCloseAndDrop)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    CS_INT Status = 0;
    ASSERT_EQ(ct_con_props(Cl.Con, CS_GET, CS_CON_STATUS, &Status, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Status, CS_CONSTAT_CONNECTED);
    // The 5.0 protocol level is CS_TDS_50, 7364 (it was 7365).
    CS_INT Tds = 0;
    ASSERT_EQ(ct_con_props(Cl.Con, CS_GET, CS_TDS_VERSION, &Tds, CS_UNUSED, nullptr), CS_SUCCEED);
    // The reported level is compared with CS_TDS_50, and the constant itself is checked against
    // 7364.
    EXPECT_EQ(Tds, CS_TDS_50);
    EXPECT_EQ(CS_TDS_50, 7364);
    // Login properties cannot change on an open connection.
    EXPECT_EQ(ct_con_props(Cl.Con, CS_SET, CS_USERNAME, const_cast<char*>("x"), CS_NULLTERM, nullptr), CS_FAIL);
    // A second connect on an open handle fails, as does dropping a handle that is still open.
    EXPECT_EQ(ct_connect(Cl.Con, Server.Name().c_str(), CS_NULLTERM), CS_FAIL);   // already open
    EXPECT_EQ(ct_con_drop(Cl.Con), CS_FAIL);                                      // close first
    // Pending results: a normal close is refused, a forced one closes.
    ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "select 1", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    EXPECT_EQ(ct_close(Cl.Con, CS_UNUSED), CS_FAIL);
    // CS_FORCE_CLOSE closes despite the pending results. The normal close after it fails because
    // nothing is open any more.
    EXPECT_EQ(ct_close(Cl.Con, CS_FORCE_CLOSE), CS_SUCCEED);
    EXPECT_EQ(ct_close(Cl.Con, CS_UNUSED), CS_FAIL);                              // not open
    ASSERT_EQ(ct_con_props(Cl.Con, CS_GET, CS_CON_STATUS, &Status, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Status, 0);
    // Reconnecting the same handle works.
    EXPECT_EQ(ct_connect(Cl.Con, Server.Name().c_str(), CS_NULLTERM), CS_SUCCEED);
    EXPECT_EQ(Cl.Rows("select 5"), (std::vector<std::vector<std::string>>{{"5"}}));
}

// CS_MAX_CONNECT is set to 1 on the context before anything connects. The first connection opens.
// A second handle on the same context is allocated but refused when it connects.
TEST(CtConnect, MaxConnectLimitsOpenConnections)
{
    TempServer Server;
    Client Cl;
    ASSERT_TRUE(Cl.Init(Server));
    CS_INT Max = 1;
    ASSERT_EQ(ct_config(Cl.Ctx, CS_SET, CS_MAX_CONNECT, &Max, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    CS_CONNECTION* Second = nullptr;
    ASSERT_EQ(ct_con_alloc(Cl.Ctx, &Second), CS_SUCCEED);
    ct_con_props(Second, CS_SET, CS_USERNAME, const_cast<char*>("sa"), CS_NULLTERM, nullptr);
    EXPECT_EQ(ct_connect(Second, Server.Name().c_str(), CS_NULLTERM), CS_FAIL);
    // Second never opened, so it can be dropped without a close.
    ct_con_drop(Second);
}

// The option, the value to set, the query run afterwards and the rows it must return.
struct OptionCase {
    CS_INT Option;
    CS_INT Value;
    const char* Sql;
    std::vector<std::vector<std::string>> Rows;
};

// The options are set in order on one connection, and each case builds on the one before it. A row
// count of 2 limits the result to ids 1 and 2, and 0 lifts the limit. A text size of 4 cuts
// 'abcdefghij' to 'abcd'. Format-only returns no rows, and turning it off again gives the count 3.
TEST(CtOptions, TakeEffectInTheSession)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    Cl.Run("create table t (id int, txt text)");
    // The three inserts go in one batch and give the table the three rows the row-count cases rely
    // on.
    Cl.Run("insert into t values (1, 'abcdefghij') insert into t values (2, 'x') insert into t values (3, 'y')");
    const OptionCase Cases[] = {
        {CS_OPT_ROWCOUNT, 2, "select id from t order by id", {{"1"}, {"2"}}},
        {CS_OPT_ROWCOUNT, 0, "select id from t order by id", {{"1"}, {"2"}, {"3"}}},
        {CS_OPT_TEXTSIZE, 4, "select txt from t where id = 1", {{"abcd"}}},
        {CS_OPT_FORMATONLY, CS_TRUE, "select id from t", {}},
        {CS_OPT_FORMATONLY, CS_FALSE, "select count(*) from t", {{"3"}}},
    };
    for (const OptionCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Option) + "=" + std::to_string(C.Value));
        CS_INT V = C.Value;
        ASSERT_EQ(ct_options(Cl.Con, CS_SET, C.Option, &V, CS_UNUSED, nullptr), CS_SUCCEED);
        CS_INT Got = -1;
        // Reading the option back must give exactly the value just set.
        ASSERT_EQ(ct_options(Cl.Con, CS_GET, C.Option, &Got, CS_UNUSED, nullptr), CS_SUCCEED);
        EXPECT_EQ(Got, C.Value);
        EXPECT_EQ(Cl.Rows(C.Sql), C.Rows);
    }
    // NOCOUNT: no row count after an update.
    CS_INT On = CS_TRUE;
    ASSERT_EQ(ct_options(Cl.Con, CS_SET, CS_OPT_NOCOUNT, &On, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(ct_command(Cl.Cmd, CS_LANG_CMD, "update t set id = id", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cl.Cmd), CS_SUCCEED);
    CS_INT Type = 0, Count = 0;
    ASSERT_EQ(ct_results(Cl.Cmd, &Type), CS_SUCCEED);
    EXPECT_EQ(Type, CS_CMD_SUCCEED);
    ASSERT_EQ(ct_res_info(Cl.Cmd, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Count, -1);
    octest::ReadAll(Cl.Cmd);
    // Options that make no sense are refused.
    CS_INT Bad = 9;
    // 9 is refused as an isolation level, and option 4711 is refused outright.
    EXPECT_EQ(ct_options(Cl.Con, CS_SET, CS_OPT_ISOLATION, &Bad, CS_UNUSED, nullptr), CS_FAIL);
    EXPECT_EQ(ct_options(Cl.Con, CS_SET, 4711, &Bad, CS_UNUSED, nullptr), CS_FAIL);
}

// Server and client messages are queued per connection and read by index from 1. Reading past the
// last one gives CS_NOMSG, and CS_CLEAR with CS_ALLMSG_TYPE empties both queues.
TEST(CtDiag, ClientAndServerMessagesInOrder)
{
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    // The result is discarded. The call is made so the login's server messages do not count toward
    // the 2 checked below.
    Cl.ServerMessages();
    Cl.Run("print 'one' print 'two'");
    CS_INT N = 0;
    ASSERT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_SERVERMSG_TYPE, CS_UNUSED, &N), CS_SUCCEED);
    ASSERT_EQ(N, 2);
    CS_SERVERMSG M;
    ASSERT_EQ(ct_diag(Cl.Con, CS_GET, CS_SERVERMSG_TYPE, 1, &M), CS_SUCCEED);
    EXPECT_STREQ(M.text, "one");
    // Print output arrives as informational messages of severity 10 or less.
    EXPECT_LE(M.severity, 10);
    ASSERT_EQ(ct_diag(Cl.Con, CS_GET, CS_SERVERMSG_TYPE, 2, &M), CS_SUCCEED);
    EXPECT_STREQ(M.text, "two");
    EXPECT_EQ(ct_diag(Cl.Con, CS_GET, CS_SERVERMSG_TYPE, 3, &M), CS_NOMSG);
    // A misuse adds a client message of severity CS_SV_API_FAIL.
    CS_INT Rows = 0;
    // Fetching when no command was sent is a misuse. It fails and queues exactly one client
    // message, which names ct_fetch.
    EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_FAIL);
    ASSERT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &N), CS_SUCCEED);
    ASSERT_EQ(N, 1);
    CS_CLIENTMSG C;
    ASSERT_EQ(ct_diag(Cl.Con, CS_GET, CS_CLIENTMSG_TYPE, 1, &C), CS_SUCCEED);
    EXPECT_EQ(C.severity, CS_SV_API_FAIL);
    EXPECT_NE(std::string(C.msgstring).find("ct_fetch"), std::string::npos);
    ASSERT_EQ(ct_diag(Cl.Con, CS_CLEAR, CS_ALLMSG_TYPE, CS_UNUSED, nullptr), CS_SUCCEED);
    ASSERT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &N), CS_SUCCEED);
    EXPECT_EQ(N, 0);
}

// How many messages wait on both queues together is answered without the
// rest of the routine when both are empty: whatever waits, the answer is
// the count of each queue added, and a bad argument is refused the same way.
TEST(CtDiag, StatusOfBothQueuesIsTheSumOfEach)
{
    // Each case clears both queues, adds Prints server messages and Misuses client messages, and
    // checks that the CS_ALLMSG_TYPE status equals the two counts added. The {0, 0} cases at both
    // ends check empty queues, both before and after messages have come and gone.
    TempServer Server;
    Client Cl;
    ASSERT_EQ(Cl.Connect(Server), CS_SUCCEED);
    struct Case {
        int Prints, Misuses;
    };
    for (const Case& C : {Case{0, 0}, Case{2, 0}, Case{0, 1}, Case{1, 2}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(C.Prints) + " server, " + std::to_string(C.Misuses) + " client messages");
        ASSERT_EQ(ct_diag(Cl.Con, CS_CLEAR, CS_ALLMSG_TYPE, CS_UNUSED, nullptr), CS_SUCCEED);
        // Each print queues one server message.
        for (int I = 0; I < C.Prints; ++I) Cl.Run("print 'p'");
        CS_INT Rows = 0;
        for (int I = 0; I < C.Misuses; ++I) EXPECT_EQ(ct_fetch(Cl.Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_FAIL);
        CS_INT ServerN = -1, ClientN = -1, AllN = -1;
        ASSERT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_SERVERMSG_TYPE, CS_UNUSED, &ServerN), CS_SUCCEED);
        ASSERT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &ClientN), CS_SUCCEED);
        ASSERT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &AllN), CS_SUCCEED);
        EXPECT_EQ(ServerN, C.Prints);
        EXPECT_EQ(ClientN, C.Misuses);
        EXPECT_EQ(AllN, ServerN + ClientN);
        // Refused with a client message of its own, whatever waits.
        ASSERT_EQ(ct_diag(Cl.Con, CS_CLEAR, CS_ALLMSG_TYPE, CS_UNUSED, nullptr), CS_SUCCEED);
        for (int I = 0; I < C.Prints; ++I) Cl.Run("print 'p'");
        // A status request with no output buffer, and one with an unknown type, both fail whether
        // or not server messages wait, and each queues one client message.
        EXPECT_EQ(ct_diag(Cl.Con, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, nullptr), CS_FAIL);
        EXPECT_EQ(ct_diag(Cl.Con, CS_STATUS, 4711, CS_UNUSED, &AllN), CS_FAIL);
        // The two refusals come back in call order: the missing buffer first, then the bad type.
        const std::vector<CS_CLIENTMSG> Refusals = Cl.ClientMessages();
        ASSERT_EQ(Refusals.size(), 2u);
        const std::string NoBuffer = Refusals[0].msgstring, BadType = Refusals[1].msgstring;
        // rfind at position 0 checks that the text starts with the routine name.
        EXPECT_EQ(NoBuffer.rfind("ct_diag(): ", 0), 0u) << NoBuffer;
        EXPECT_NE(NoBuffer.find("No buffer."), std::string::npos) << NoBuffer;
        EXPECT_NE(BadType.find("Unknown message type."), std::string::npos) << BadType;
        EXPECT_EQ(Refusals[0].severity, CS_SV_API_FAIL);
        // The server messages queued before the refusals are all still there, so a refusal adds to
        // the queues without clearing them.
        EXPECT_EQ(Cl.ServerMessages().size(), static_cast<size_t>(C.Prints));
    }
    // A connection that is gone answers nothing.
    CS_CONNECTION* Gone = nullptr;
    ASSERT_EQ(ct_con_alloc(Cl.Ctx, &Gone), CS_SUCCEED);
    ASSERT_EQ(ct_con_drop(Gone), CS_SUCCEED);
    CS_INT N = -1;
    EXPECT_EQ(ct_diag(Gone, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &N), CS_FAIL);
    EXPECT_EQ(N, -1);
}

// The status of both queues is answered without the call lock while the
// connection's tally is zero. Connections share a tally by their address:
// whatever waits on one of them, and whatever was cleared or dropped with
// messages waiting, each connection's answer is what its queues hold,
// counted the whole way (each queue's own status).
TEST(CtDiag, StatusOfBothQueuesIsWhatTheQueuesHoldWhoeverSharesTheTally)
{
    CS_CONTEXT* Ctx = nullptr;
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
    ASSERT_EQ(ct_init(Ctx, CS_VERSION_110), CS_SUCCEED);
    // Two connections on one tally, found among a few hundred.
    std::vector<CS_CONNECTION*> All;
    CS_CONNECTION *A = nullptr, *B = nullptr;
    // Connections are allocated until two share a tally, each new handle being compared with every
    // earlier one. The cap of 4096 ends the search if no pair is found.
    while (!B && All.size() < 4096) {
        CS_CONNECTION* Con = nullptr;
        ASSERT_EQ(ct_con_alloc(Ctx, &Con), CS_SUCCEED);
        for (CS_CONNECTION* Other : All)
            if (&oc::QueuedTally(Other) == &oc::QueuedTally(Con)) {
                A = Other;
                B = Con;
            }
        All.push_back(Con);
    }
    ASSERT_TRUE(B) << "no two connections share a tally";
    // Before records what the shared tally already holds, so the later checks compare only the
    // change.
    const CS_INT Before = oc::QueuedTally(A).load();
    // A misuse queues one client message on the connection.
    auto Misuse = [](CS_CONNECTION* Con, int Times) {
        CS_INT V = 0;
        for (int I = 0; I < Times; ++I) {
            EXPECT_EQ(ct_con_props(Con, CS_SET, 4711, &V, CS_UNUSED, nullptr), CS_FAIL);
        }
    };
    // Reads one queue count. If the call fails, N stays -1 and the EXPECT reports it.
    auto Status = [](CS_CONNECTION* Con, CS_INT Type) {
        CS_INT N = -1;
        EXPECT_EQ(ct_diag(Con, CS_STATUS, Type, CS_UNUSED, &N), CS_SUCCEED);
        return N;
    };
    struct Case {
        int OnA, OnB;       // messages added
        CS_INT ClearA;      // then cleared on A (0: nothing)
    };
    // The cases run in order and messages build up. A gets 2, which the client clear removes. B
    // gets 1, which stays to the end. A gets 3, which survive a server-only clear and then go with
    // the clear of all types. No clear on A touches B's message.
    const Case Cases[] = {
        {0, 0, 0}, {2, 0, 0}, {0, 0, CS_CLIENTMSG_TYPE}, {0, 1, 0}, {3, 0, CS_SERVERMSG_TYPE},
        {0, 0, CS_ALLMSG_TYPE}, {0, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.OnA) + " on A, " + std::to_string(C.OnB) + " on B, clear " +
                     std::to_string(C.ClearA));
        Misuse(A, C.OnA);
        Misuse(B, C.OnB);
        if (C.ClearA) {
            ASSERT_EQ(ct_diag(A, CS_CLEAR, C.ClearA, CS_UNUSED, nullptr), CS_SUCCEED);
        }
        for (CS_CONNECTION* Con : {A, B}) {
            const CS_INT Client = Status(Con, CS_CLIENTMSG_TYPE), Server = Status(Con, CS_SERVERMSG_TYPE);
            // Only misuses add messages here and nothing is connected, so the server queues stay
            // empty.
            EXPECT_EQ(Server, 0);
            EXPECT_EQ(Status(Con, CS_ALLMSG_TYPE), Client + Server);
        }
        // The tally grows by the messages on both connections together. For example, after the {3,
        // 0, CS_SERVERMSG_TYPE} case it is Before + 4: three on A and one on B.
        EXPECT_EQ(oc::QueuedTally(A).load() - Before, Status(A, CS_ALLMSG_TYPE) + Status(B, CS_ALLMSG_TYPE));
    }
    // B's messages go with B; A is answered as before.
    EXPECT_EQ(Status(B, CS_ALLMSG_TYPE), 1);
    Misuse(A, 2);
    // Dropping B while its message waits takes that message off the shared tally, leaving only A's
    // 2.
    ASSERT_EQ(ct_con_drop(B), CS_SUCCEED);
    // B is removed from All so the final loop does not drop it a second time.
    std::erase(All, B);
    EXPECT_EQ(oc::QueuedTally(A).load() - Before, 2);
    EXPECT_EQ(Status(A, CS_ALLMSG_TYPE), 2);
    ASSERT_EQ(ct_diag(A, CS_CLEAR, CS_ALLMSG_TYPE, CS_UNUSED, nullptr), CS_SUCCEED);
    EXPECT_EQ(Status(A, CS_ALLMSG_TYPE), 0);
    EXPECT_EQ(oc::QueuedTally(A).load(), Before);
    // A dropped connection is refused, its tally zero or not.
    CS_INT N = -1;
    // A status request on the dropped B fails and leaves N untouched.
    EXPECT_EQ(ct_diag(B, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &N), CS_FAIL);
    EXPECT_EQ(N, -1);
    // Every remaining connection is dropped before ct_exit and cs_ctx_drop.
    for (CS_CONNECTION* Con : All) ASSERT_EQ(ct_con_drop(Con), CS_SUCCEED);
    ct_exit(Ctx, CS_UNUSED);
    cs_ctx_drop(Ctx);
}

// Collects the callback texts in call order, to compare with one expected list.
std::vector<std::string> gCallbackTexts;

CS_RETCODE OnServerMessage(CS_CONTEXT*, CS_CONNECTION*, CS_SERVERMSG* M)
{
    // Server messages are recorded by their text, with a prefix that tells the two kinds apart.
    gCallbackTexts.push_back(std::string("server: ") + M->text);
    return CS_SUCCEED;
}

CS_RETCODE OnClientMessage(CS_CONTEXT*, CS_CONNECTION*, CS_CLIENTMSG* M)
{
    // Client messages are recorded by severity only.
    gCallbackTexts.push_back(std::string("client: ") + std::to_string(M->severity));
    return CS_SUCCEED;
}

// Both message callbacks are installed on the context before the connection is allocated. Messages
// then go to the routines, and none are left in the queue.
TEST(CtCallback, MessagesGoToTheRoutinesWithoutInlineHandling)
{
    TempServer Server;
    CS_CONTEXT* Ctx = nullptr;
    CS_CONNECTION* Con = nullptr;
    CS_COMMAND* Cmd = nullptr;
    ASSERT_EQ(cs_ctx_alloc(CS_VERSION_110, &Ctx), CS_SUCCEED);
    ASSERT_EQ(ct_init(Ctx, CS_VERSION_110), CS_SUCCEED);
    // This test does not use Client, so the directory file is set on the context by hand.
    ct_config(Ctx, CS_SET, CS_IFILE, const_cast<char*>(Server.IniFile().c_str()), CS_NULLTERM, nullptr);
    ASSERT_EQ(ct_callback(Ctx, nullptr, CS_SET, CS_SERVERMSG_CB, reinterpret_cast<CS_VOID*>(&OnServerMessage)), CS_SUCCEED);
    ASSERT_EQ(ct_callback(Ctx, nullptr, CS_SET, CS_CLIENTMSG_CB, reinterpret_cast<CS_VOID*>(&OnClientMessage)), CS_SUCCEED);
    ASSERT_EQ(ct_con_alloc(Ctx, &Con), CS_SUCCEED);
    ct_con_props(Con, CS_SET, CS_USERNAME, const_cast<char*>("sa"), CS_NULLTERM, nullptr);
    ASSERT_EQ(ct_connect(Con, Server.Name().c_str(), CS_NULLTERM), CS_SUCCEED);
    ASSERT_EQ(ct_cmd_alloc(Con, &Cmd), CS_SUCCEED);
    // The list is cleared after connecting, so only the messages that follow are counted.
    gCallbackTexts.clear();
    ASSERT_EQ(ct_command(Cmd, CS_LANG_CMD, "print 'hello'", CS_NULLTERM, CS_UNUSED), CS_SUCCEED);
    ASSERT_EQ(ct_send(Cmd), CS_SUCCEED);
    octest::ReadAll(Cmd);
    CS_INT Rows = 0;
    EXPECT_EQ(ct_fetch(Cmd, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows), CS_FAIL);
    // The print arrives first as a server message, then the ct_fetch misuse as one client message
    // of severity 1.
    EXPECT_EQ(gCallbackTexts, (std::vector<std::string>{"server: hello", "client: 1"}));
    // Nothing was queued meanwhile.
    CS_INT N = -1;
    ct_diag(Con, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &N);
    EXPECT_EQ(N, 0);
    ct_cmd_drop(Cmd);
    ct_close(Con, CS_UNUSED);
    ct_con_drop(Con);
    ct_exit(Ctx, CS_UNUSED);
    cs_ctx_drop(Ctx);
}

// Opens the server behind the TempServer directly and injects a fault at login. The next login
// then fails with the injected number, severity and text, and ClearFaults removes the fault at the
// end.
TEST(CtDiag, InjectedLoginFailureReachesTheQueue)
{
    TempServer Server;
    std::string Error;
    auto Srv = srv::Server::Open(Server.ServerDir(), Error);
    // If Open fails, it fills Error, which the ASSERT prints.
    ASSERT_TRUE(Srv) << Error;
    srv::Fault F;
    F.Point = srv::FaultPoint::Login;
    F.Msg.Number = 4711;
    F.Msg.Severity = 16;
    F.Msg.Text = "Injected login failure.";
    Srv->InjectFault(F);
    Client Cl;
    EXPECT_EQ(Cl.Connect(Server), CS_FAIL);
    const auto Msgs = Cl.ServerMessages();
    ASSERT_FALSE(Msgs.empty());
    EXPECT_EQ(Msgs[0].msgnumber, 4711);
    EXPECT_STREQ(Msgs[0].text, "Injected login failure.");
    Srv->ClearFaults();
}

} // namespace
