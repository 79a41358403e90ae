// openclient/ct_connection.cpp — connections: allocation, properties,
// connecting to an embedded server named in the server directory file,
// closing, server options and the inline message queues.
#include <cstdlib>
#include <cstring>
#include <thread>
#include "openclient/directory.h"
#include "openclient/handles.h"
#include "openclient/messages.h"

using namespace oc;

namespace {

CS_RETCODE PropFail(CS_CONNECTION* Con, const std::string& Text)
{
    return ApiError(Con, "ct_con_props", MsgBadArgument, Text);
}

// An integer property: CS_SET takes a value Valid accepts (else fails with
// Invalid), CS_GET gives the field, CS_CLEAR puts Default back.
template <typename ValidFn>
CS_RETCODE IntField(CS_CONNECTION* Con, CS_INT Action, CS_INT& Field, CS_INT Default, ValidFn Valid,
                    const char* Invalid, CS_VOID* Buffer, CS_INT* OutLen)
{
    // CS_SET and CS_GET need Buffer; CS_CLEAR never touches it, so a null buffer is fine there.
    // For example, CS_SET of 256 on CS_PACKETSIZE fails the range check and leaves the field
    // unchanged.
    switch (Action) {
    case CS_SET: {
        if (!Buffer) return PropFail(Con, "No buffer.");
        // The value is read as one CS_INT whatever length the caller gave; no buffer length
        // reaches this helper.
        const CS_INT V = *static_cast<CS_INT*>(Buffer);
        if (!Valid(V)) return PropFail(Con, Invalid);
        Field = V;
        return CS_SUCCEED;
    }
    case CS_GET:
        if (!Buffer) return PropFail(Con, "No buffer.");
        *static_cast<CS_INT*>(Buffer) = Field;
        // OutLen is optional; when given it always gets the size of one CS_INT.
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    case CS_CLEAR:
        // The default is put back without passing through Valid, so it may lie outside the
        // accepted range: CS_TEXTLIMIT and CS_TIMEOUT clear to CS_NO_LIMIT even though they call
        // with AllowNoLimit.
        Field = Default;
        return CS_SUCCEED;
    default:
        return PropFail(Con, "Unknown action.");
    }
}

CS_RETCODE BoolProp(CS_CONNECTION* Con, CS_INT Action, CS_BOOL& Field, CS_VOID* Buffer, CS_INT* OutLen)
{
    // Only the two boolean constants pass, so a caller storing 2 or -1 is refused rather than
    // taken as true. The cleared value is CS_FALSE.
    return IntField(
        Con, Action, Field, CS_FALSE, [](CS_INT V) { return V == CS_TRUE || V == CS_FALSE; },
        "The value must be CS_TRUE or CS_FALSE.", Buffer, OutLen);
}

CS_RETCODE IntProp(CS_CONNECTION* Con, CS_INT Action, CS_INT& Field, CS_INT Default, CS_INT Min, CS_INT Max,
                   CS_VOID* Buffer, CS_INT* OutLen, bool AllowNoLimit = false)
{
    // The lambda captures Min, Max and AllowNoLimit by reference; they live for the whole call.
    // For example, CS_TIMEOUT with 0 fails because 0 is below Min 1 and is not CS_NO_LIMIT.
    // CS_NO_LIMIT itself passes only when AllowNoLimit is set.
    return IntField(
        Con, Action, Field, Default,
        [&](CS_INT V) { return (V >= Min && V <= Max) || (AllowNoLimit && V == CS_NO_LIMIT); },
        "The value is out of range.", Buffer, OutLen);
}

CS_RETCODE TextProp(CS_CONNECTION* Con, CS_INT Action, std::string& Field, CS_VOID* Buffer, CS_INT BufLen,
                    CS_INT* OutLen, size_t MaxLen = 255)
{
    switch (Action) {
    case CS_SET: {
        std::string V;
        // TextArg turns the pointer and length into a string and reports an invalid buffer or
        // length. MaxLen defaults to 255, and callers lower it to 30 for login texts or raise it
        // to 1024 for the configuration file.
        if (!TextArg(static_cast<const CS_CHAR*>(Buffer), BufLen, V))
            return PropFail(Con, "The text or its length is not valid.");
        if (V.size() > MaxLen) return PropFail(Con, "The text is too long.");
        Field = V;
        return CS_SUCCEED;
    }
    case CS_GET:
        // CopyOut writes Field into the caller's buffer and its length to OutLen; a buffer too
        // small for the text is reported as a failure.
        if (!CopyOut(Field, Buffer, BufLen, OutLen)) return PropFail(Con, "The buffer is too small.");
        return CS_SUCCEED;
    case CS_CLEAR:
        Field.clear();
        return CS_SUCCEED;
    default:
        return PropFail(Con, "Unknown action.");
    }
}

// A user name or password is taken whole: one whose given length holds a NUL
// is refused, as cutting it there would log in with another text. (Only the
// bytes up to the first NUL are read.)
CS_RETCODE LoginTextProp(CS_CONNECTION* Con, CS_INT Action, std::string& Field, CS_VOID* Buffer, CS_INT BufLen,
                         CS_INT* OutLen, const char* What)
{
    // When strnlen stops short of BufLen, a NUL lies inside the given length. For example, BufLen
    // 5 over "ab\0cd" gives strnlen 2, which is less than 5, so the call is refused. Lengths of
    // zero or below skip this check and are left to TextArg.
    if (Action == CS_SET && Buffer && BufLen > 0 &&
        strnlen(static_cast<const char*>(Buffer), static_cast<size_t>(BufLen)) < static_cast<size_t>(BufLen))
        return PropFail(Con, std::string("The ") + What + " holds a NUL character.");
    return TextProp(Con, Action, Field, Buffer, BufLen, OutLen, 30);
}

// Properties that go into the login record cannot change on an open connection.
bool LoginProperty(CS_INT Property)
{
    // ct_con_props uses this to refuse CS_SET and CS_CLEAR of these properties while Connected()
    // holds; CS_GET is always allowed.
    switch (Property) {
    case CS_USERNAME: case CS_PASSWORD: case CS_APPNAME: case CS_HOSTNAME: case CS_PACKETSIZE:
    case CS_BULK_LOGIN: case CS_SEC_ENCRYPTION: case CS_SEC_CHALLENGE: case CS_SEC_NEGOTIATE: case CS_LOC_PROP:
        return true;
    default:
        return false;
    }
}

bool MapOption(CS_INT Option, srv::Option& Out)
{
    // Both statistics options map to the same server option. Setting either one changes what a
    // CS_GET of the other reports.
    switch (Option) {
    case CS_OPT_ROWCOUNT: Out = srv::Option::RowCount; return true;
    case CS_OPT_TEXTSIZE: Out = srv::Option::TextSize; return true;
    case CS_OPT_NOCOUNT: Out = srv::Option::NoCount; return true;
    case CS_OPT_FORMATONLY: Out = srv::Option::FormatOnly; return true;
    case CS_OPT_ISOLATION: Out = srv::Option::Isolation; return true;
    case CS_OPT_CHAINXACTS: Out = srv::Option::Chained; return true;
    case CS_OPT_ANSINULL: Out = srv::Option::AnsiNull; return true;
    case CS_OPT_QUOTED_IDENT: Out = srv::Option::QuotedIdentifier; return true;
    case CS_OPT_ARITHABORT: Out = srv::Option::ArithAbort; return true;
    case CS_OPT_ARITHIGNORE: Out = srv::Option::ArithIgnore; return true;
    case CS_OPT_PARSEONLY: Out = srv::Option::ParseOnly; return true;
    case CS_OPT_NOEXEC: Out = srv::Option::NoExec; return true;
    case CS_OPT_SHOWPLAN: Out = srv::Option::ShowPlan; return true;
    case CS_OPT_DATEFIRST: Out = srv::Option::DateFirst; return true;
    case CS_OPT_DATEFORMAT: Out = srv::Option::DateFormat; return true;
    case CS_OPT_ANSIPERM: Out = srv::Option::AnsiPermissions; return true;
    case CS_OPT_STR_RTRUNC: Out = srv::Option::StrTrunc; return true;
    case CS_OPT_FORCEPLAN: Out = srv::Option::ForcePlan; return true;
    case CS_OPT_STATS_IO: case CS_OPT_STATS_TIME: Out = srv::Option::Statistics; return true;
    default: return false;
    }
}

bool BooleanOption(CS_INT Option)
{
    // Only consulted for options that map to a server option. The five listed take numbers
    // (counts, sizes, levels, day or format codes); every other mapped option must be set to
    // CS_TRUE or CS_FALSE.
    switch (Option) {
    case CS_OPT_ROWCOUNT: case CS_OPT_TEXTSIZE: case CS_OPT_ISOLATION: case CS_OPT_DATEFIRST: case CS_OPT_DATEFORMAT:
        return false;
    default:
        return true;
    }
}

// Options the server has no use for are accepted and remembered here.
bool KnownLocalOption(CS_INT Option)
{
    // For these options ct_options stores nothing: CS_SET and CS_CLEAR succeed with no effect, and
    // CS_GET always reports CS_FALSE.
    switch (Option) {
    case CS_OPT_TRUNCIGNORE: case CS_OPT_FIPSFLAG: case CS_OPT_CURCLOSEONXACT: case CS_OPT_RESTREES:
    case CS_OPT_IDENTITYON: case CS_OPT_IDENTITYOFF: case CS_OPT_CURREAD: case CS_OPT_CURWRITE: case CS_OPT_AUTHON:
    case CS_OPT_AUTHOFF: case CS_OPT_NATLANG: case CS_OPT_CHARSET: case CS_OPT_GETDATA:
        return true;
    default:
        return false;
    }
}

// Takes one of the context's CS_MAX_CONNECT places for a connection being
// opened; false when all are taken.
bool ReserveSession(CS_CONTEXT* Ctx)
{
    std::lock_guard<std::mutex> L(Ctx->Lock);
    // The test and the increment happen under one hold of the context lock, so two threads cannot
    // both take the last place. For example, with MaxConnect 2 and Sessions 2 the call returns
    // false and Sessions stays at 2.
    if (Ctx->Sessions >= Ctx->MaxConnect) return false;
    ++Ctx->Sessions;
    return true;
}

void ReleaseSession(CS_CONTEXT* Ctx)
{
    std::lock_guard<std::mutex> L(Ctx->Lock);
    // Must follow exactly one successful ReserveSession. ct_connect calls it when Connect fails
    // and ct_close calls it after the session is dropped.
    --Ctx->Sessions;
}

void WatchTimeout(CS_CONNECTION* Con);

// Opens the session of the server Name for Con, whose place among the
// context's connections is taken.
CS_RETCODE Connect(CS_CONNECTION* Con, const std::string& Name)
{
    CS_CONTEXT* Ctx = Con->Context;
    DebugTrace(Ctx, Con, CS_DBG_API_STATES, "ct_connect to '" + Name + "' as '" + Con->UserName + "'");

    // An empty context IFile falls back to the default directory file location.
    const std::string File = Ctx->IFile.empty() ? DefaultDirectoryFile() : Ctx->IFile;
    std::vector<ServerEntry> Entries;
    std::string Error;
    if (!ReadDirectoryFile(File, Entries, Error)) {
        // The reader's own error text is passed on, and the failure is reported as a configuration
        // failure at the directory layer.
        ClientMessage(Ctx, Con, "ct_connect", LayerDirectory, OriginInternal, CS_SV_CONFIG_FAIL, MsgIFile, Error);
        return CS_FAIL;
    }
    const ServerEntry* Entry = nullptr;
    // With duplicate names, the first matching entry wins.
    for (const ServerEntry& E : Entries)
        if (SameText(E.Name, Name)) {
            Entry = &E;
            break;
        }
    if (!Entry) {
        ClientMessage(Ctx, Con, "ct_connect", LayerDirectory, OriginInternal, CS_SV_CONFIG_FAIL, MsgServerUnknown,
                      "The server '" + Name + "' is not in the server directory file '" + File + "'.");
        return CS_FAIL;
    }
    // Entries with any protocol other than "local" (compared with SameText) are refused, because
    // only an embedded server opened by address can be reached.
    if (!SameText(Entry->Protocol, "local")) {
        ClientMessage(Ctx, Con, "ct_connect", LayerNetwork, OriginInternal, CS_SV_COMM_FAIL, MsgProtocol,
                      "The server '" + Name + "' is listed with protocol '" + Entry->Protocol +
                          "'; only local servers can be reached.");
        return CS_FAIL;
    }
    std::shared_ptr<srv::Server> Server = srv::Server::Open(Entry->Address, Error);
    if (!Server) {
        ClientMessage(Ctx, Con, "ct_connect", LayerNetwork, OriginInternal, CS_SV_COMM_FAIL, MsgServerOpen,
                      "The server '" + Name + "' cannot be opened: " + Error);
        return CS_FAIL;
    }
    srv::LoginInfo Info;
    Info.UserName = Con->UserName;
    Info.Password = Con->Password;
    Info.AppName = Con->AppName;
    Info.HostName = Con->HostName;
    // A locale set through CS_LOC_PROP overrides the context's locale for the language and
    // character set sent at login.
    const CS_LOCALE& Loc = Con->Locale ? *Con->Locale : Ctx->Locale;
    Info.Language = Loc.Language;
    Info.Charset = Loc.Charset;
    Info.BulkLogin = Con->BulkLogin == CS_TRUE;
    Info.PacketSize = Con->PacketSize;
    srv::Messages Msgs;
    std::unique_ptr<srv::Session> Session = Server->Login(Info, Msgs);
    // The server's messages are delivered before the result is checked, so a refused login still
    // reaches the application with the server's own reasons, followed by the client's login-failed
    // message.
    ServerMessages(Con, Msgs);
    if (!Session) {
        ClientMessage(Ctx, Con, "ct_connect", LayerUserApi, OriginExternal, CS_SV_COMM_FAIL, MsgLoginFailed,
                      kTextLoginFailed);
        return CS_FAIL;
    }
    // The connection's state changes only after a successful login, so any failure above leaves it
    // closed.
    Con->Server = std::move(Server);
    Con->Session = std::move(Session);
    Con->Dead = false;
    Con->ServerName = Name;
    // Must come after Session is stored, because SessionOpened dereferences Con->Session to
    // install the watch and publish it.
    SessionOpened(Con);
    return CS_SUCCEED;
}

// The session's look at a running command. Once the routine waiting for it
// has waited CS_TIMEOUT seconds, the client is told that the read timed out
// and answers: its client-message callback with CS_SUCCEED waits another
// period, with CS_FAIL gives up (the statement stops, the routine fails and
// the command is cancelled; the connection stays usable), and it may call
// ct_cancel(CS_CANCEL_ATTN) to end the routine with CS_CANCELED. Under
// inline handling CS_DIAG_TIMEOUT answers (CS_TRUE: give up); with neither,
// nobody asks to wait, and the routine gives up.
void WatchTimeout(CS_CONNECTION* Con)
{
    // Returns early when no routine is waiting, when the client is already being asked (the
    // callback may re-enter the library), or when this wait has already given up.
    if (!Con->WaitingRoutine || Con->InTimeoutCallback || Con->TimedOut) return;
    if (std::chrono::steady_clock::now() < Con->WaitUntil) return;
    // The callback is looked up before asking, because whether one exists decides how the answer
    // is read below.
    const CS_CLIENTMSG_FUNC Callback = ClientCallback(Con->Context, Con);
    Con->InTimeoutCallback = true;
    const CS_RETCODE Answer = ClientMessage(Con->Context, Con, Con->WaitingRoutine, LayerUserApi, OriginInternal,
                                            CS_SV_RETRY_FAIL, MsgTimeout, kTextTimeout);
    Con->InTimeoutCallback = false;
    // With a callback, only CS_SUCCEED means wait. Without one, waiting needs inline handling and
    // CS_DIAG_TIMEOUT not CS_TRUE. For example, with no callback and inline handling off, WaitOn
    // is false and the routine gives up.
    const bool WaitOn = Callback ? Answer == CS_SUCCEED : Con->Diag.Inline && Con->DiagTimeout != CS_TRUE;
    // The callback may have changed CS_TIMEOUT, so the new period is read now.
    if (WaitOn && Con->Timeout > 0) {
        Con->WaitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(Con->Timeout);
        return;
    }
    // A timeout of zero or below means no limit, so the routine is no longer watched.
    if (WaitOn) {
        Con->WaitingRoutine = nullptr;   // the callback lifted the limit
        return;
    }
    // TimedOut makes later watches return at once, and Interrupt stops the running statement.
    Con->TimedOut = true;
    Con->Session->Interrupt();
}

// ct_diag on a live connection whose call lock is held.
[[gnu::noinline]] CS_RETCODE DiagOperation(CS_CONNECTION* Con, CS_INT Operation, CS_INT Type, CS_INT Index,
                                           CS_VOID* Buffer)
{
    DiagQueue& Q = Con->Diag;
    // CS_CLEAR accepts CS_UNUSED as meaning both queues. CS_STATUS accepts the all type, but
    // CS_GET needs exactly one queue.
    const bool Client = Type == CS_CLIENTMSG_TYPE, Server = Type == CS_SERVERMSG_TYPE, All = Type == CS_ALLMSG_TYPE;
    switch (Operation) {
    case CS_INIT:
        Q.Inline = true;
        return CS_SUCCEED;
    case CS_CLEAR:
        if (Client || All || Type == CS_UNUSED) Q.ClearClient();
        if (Server || All || Type == CS_UNUSED) Q.ClearServer();
        if (!Client && !Server && !All && Type != CS_UNUSED)
            return ApiError(Con, "ct_diag", MsgBadArgument, "Unknown message type.");
        return CS_SUCCEED;
    case CS_MSGLIMIT:
        if (!Buffer) return ApiError(Con, "ct_diag", MsgBadArgument, "No buffer.");
        // The limit is stored as given, without any range check.
        Q.Limit = *static_cast<CS_INT*>(Buffer);
        return CS_SUCCEED;
    case CS_STATUS: {
        if (!Buffer) return ApiError(Con, "ct_diag", MsgBadArgument, "No buffer.");
        CS_INT N = 0;
        if (Client || All) N += static_cast<CS_INT>(Q.Client.size());
        if (Server || All) N += static_cast<CS_INT>(Q.Server.size());
        // An unknown type has added nothing to N by this point and is refused before the buffer is
        // written.
        if (!Client && !Server && !All) return ApiError(Con, "ct_diag", MsgBadArgument, "Unknown message type.");
        *static_cast<CS_INT*>(Buffer) = N;
        return CS_SUCCEED;
    }
    case CS_GET:
        if (!Buffer) return ApiError(Con, "ct_diag", MsgBadArgument, "No buffer.");
        if (Client) {
            // Indexes are 1-based. For example, with 3 client messages Index 3 returns Client[2]
            // and Index 4 gives CS_NOMSG, with no error message raised.
            if (Index < 1 || static_cast<size_t>(Index) > Q.Client.size()) return CS_NOMSG;
            *static_cast<CS_CLIENTMSG*>(Buffer) = Q.Client[static_cast<size_t>(Index - 1)];
            return CS_SUCCEED;
        }
        if (Server) {
            if (Index < 1 || static_cast<size_t>(Index) > Q.Server.size()) return CS_NOMSG;
            *static_cast<CS_SERVERMSG*>(Buffer) = Q.Server[static_cast<size_t>(Index - 1)];
            return CS_SUCCEED;
        }
        return ApiError(Con, "ct_diag", MsgBadArgument, "Unknown message type.");
    default:
        return ApiError(Con, "ct_diag", MsgBadArgument, "Unknown operation.");
    }
}

} // namespace

namespace oc {

[[gnu::noinline]] CS_RETCODE DiagCall(CS_CONNECTION* Con, CS_INT Operation, CS_INT Type, CS_INT Index, CS_VOID* Buffer)
{
    // DiagOperation runs only while this call guard is held; when the guard does not go through,
    // the caller gets CS_FAIL.
    ConnectionCall Call(Con, "ct_diag", true);
    if (!Call) return CS_FAIL;
    return DiagOperation(Con, Operation, Type, Index, Buffer);
}

void SessionOpened(CS_CONNECTION* Con)
{
    // The watch captures the raw connection pointer, so it stays valid only while the session
    // lives; ct_close resets the session before the connection can be dropped.
    Con->Session->SetWatch([Con] { WatchTimeout(Con); });
    // Publishing the session atomically lets an attention on another thread find it without the
    // call lock.
    Con->AttentionSession.store(Con->Session.get());
}

void SessionClosing(CS_CONNECTION* Con)
{
    // The session is unpublished first so no new attention can start, then this spins until those
    // already under way finish. ct_close calls this before resetting the session so none of them
    // is left using it.
    Con->AttentionSession.store(nullptr);
    while (Con->AttentionsUnderWay.load() > 0) std::this_thread::yield();
}

} // namespace oc

extern "C" {

CS_RETCODE ct_con_alloc(CS_CONTEXT* Context, CS_CONNECTION** Connection)
{
    // A null output pointer fails without any message, since there is nowhere to report. The
    // output is cleared first so every later failure leaves it null.
    if (!Connection) return CS_FAIL;
    *Connection = nullptr;
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    if (!Context->CtInitialised)
        return ApiErrorCtx(Context, "ct_con_alloc", MsgBadSequence, "ct_init() must be called first.");
    // Defaults are copied from the context at this moment; later changes to the context do not
    // reach connections already allocated.
    CS_CONNECTION* Con = new CS_CONNECTION;
    Con->Context = Context;
    Con->NetIo = Context->NetIo;
    Con->TextLimit = Context->TextLimit;
    Con->HiddenKeys = Context->HiddenKeys;
    Con->LoginTimeout = Context->LoginTimeout;
    Con->Timeout = Context->Timeout;
    RegisterHandle(Con, HandleKind::Connection);
    {
        std::lock_guard<std::mutex> L(Context->Lock);
        // The context's list is shared across threads, so it changes only under the context lock.
        Context->Connections.push_back(Con);
    }
    *Connection = Con;
    return CS_SUCCEED;
}

CS_RETCODE ct_con_drop(CS_CONNECTION* Connection)
{
    ConnectionCall Call(Connection, "ct_con_drop");
    if (!Call) return CS_FAIL;
    // An open connection must go through ct_close first, so its place and session are released
    // before the handle disappears.
    if (Connection->Connected())
        return ApiError(Connection, "ct_con_drop", MsgBadSequence, "The connection must be closed first (ct_close).");
    // Commands and objects that hang off the connection go first, while the connection itself is
    // still whole.
    DropCommands(Connection);
    DropConnectionDsObjects(Connection);
    if (Connection->Bulk) {
        // A descriptor outliving its connection is refused from now on.
        UnregisterHandle(Connection->Bulk);
        delete Connection->Bulk;
        Connection->Bulk = nullptr;
    }
    {
        std::lock_guard<std::mutex> L(Connection->Context->Lock);
        std::erase(Connection->Context->Connections, Connection);
    }
    // Unregistering before the delete makes later calls on this handle fail the liveness check
    // instead of reaching freed memory.
    UnregisterHandle(Connection);
    delete Connection;
    return CS_SUCCEED;
}

CS_RETCODE ct_con_props(CS_CONNECTION* Connection, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                        CS_INT* OutLen)
{
    CS_CONNECTION* Con = Connection;
    ConnectionCall Call(Con, "ct_con_props", true);
    if (!Call) return CS_FAIL;
    // The action is checked before the property, so an unknown action is reported even for a
    // read-only property.
    if (Action != CS_SET && Action != CS_GET && Action != CS_CLEAR) return PropFail(Con, "Unknown action.");
    if (Action != CS_GET && Con->Connected() && LoginProperty(Property))
        return ApiError(Con, "ct_con_props", MsgBadSequence, "This property cannot be changed on an open connection.");
    switch (Property) {
    case CS_USERNAME: return LoginTextProp(Con, Action, Con->UserName, Buffer, BufLen, OutLen, "user name");
    case CS_PASSWORD: return LoginTextProp(Con, Action, Con->Password, Buffer, BufLen, OutLen, "password");
    case CS_APPNAME: return TextProp(Con, Action, Con->AppName, Buffer, BufLen, OutLen, 30);
    case CS_HOSTNAME: return TextProp(Con, Action, Con->HostName, Buffer, BufLen, OutLen, 30);
    case CS_TRANSACTION_NAME: return TextProp(Con, Action, Con->TransactionName, Buffer, BufLen, OutLen);
    case CS_CONFIG_FILE: return TextProp(Con, Action, Con->ConfigFile, Buffer, BufLen, OutLen, 1024);
    case CS_SERVERNAME:
        // Only Connect sets the server name, to the name it opened.
        if (Action != CS_GET) return PropFail(Con, "CS_SERVERNAME can only be read.");
        return TextProp(Con, Action, Con->ServerName, Buffer, BufLen, OutLen);
    case CS_BULK_LOGIN: return BoolProp(Con, Action, Con->BulkLogin, Buffer, OutLen);
    case CS_ANSI_BINDS: return BoolProp(Con, Action, Con->AnsiBinds, Buffer, OutLen);
    case CS_HIDDEN_KEYS: return BoolProp(Con, Action, Con->HiddenKeys, Buffer, OutLen);
    case CS_EXTRA_INF: return BoolProp(Con, Action, Con->ExtraInf, Buffer, OutLen);
    case CS_DIAG_TIMEOUT: return BoolProp(Con, Action, Con->DiagTimeout, Buffer, OutLen);
    case CS_SEC_ENCRYPTION: return BoolProp(Con, Action, Con->SecEncryption, Buffer, OutLen);
    case CS_SEC_CHALLENGE: return BoolProp(Con, Action, Con->SecChallenge, Buffer, OutLen);
    case CS_SEC_NEGOTIATE: return BoolProp(Con, Action, Con->SecNegotiate, Buffer, OutLen);
    case CS_ASYNC_NOTIFS: return BoolProp(Con, Action, Con->AsyncNotifs, Buffer, OutLen);
    case CS_EXTERNAL_CONFIG: return BoolProp(Con, Action, Con->ExternalConfig, Buffer, OutLen);
    case CS_CONFIG_BY_SERVERNAME: return BoolProp(Con, Action, Con->ConfigByServerName, Buffer, OutLen);
    case CS_NO_TRUNCATE: return BoolProp(Con, Action, Con->NoTruncate, Buffer, OutLen);
    case CS_EXPOSE_FMTS: return BoolProp(Con, Action, Con->ExposeFormats, Buffer, OutLen);
    // Default 512, accepted from 512 to 524288; CS_NO_LIMIT is not allowed here.
    case CS_PACKETSIZE: return IntProp(Con, Action, Con->PacketSize, 512, 512, 524288, Buffer, OutLen);
    case CS_TEXTLIMIT: return IntProp(Con, Action, Con->TextLimit, CS_NO_LIMIT, 1, INT32_MAX, Buffer, OutLen, true);
    case CS_RETRY_COUNT: return IntProp(Con, Action, Con->RetryCount, 0, 0, INT32_MAX, Buffer, OutLen);
    case CS_LOOP_DELAY: return IntProp(Con, Action, Con->LoopDelay, 0, 0, INT32_MAX, Buffer, OutLen);
    // Default 60 seconds. Values from 1 upward, or CS_NO_LIMIT, are accepted.
    case CS_LOGIN_TIMEOUT: return IntProp(Con, Action, Con->LoginTimeout, 60, 1, INT32_MAX, Buffer, OutLen, true);
    case CS_TIMEOUT: return IntProp(Con, Action, Con->Timeout, CS_NO_LIMIT, 1, INT32_MAX, Buffer, OutLen, true);
    case CS_NETIO:
        if (Action == CS_SET) {
            if (!Buffer) return PropFail(Con, "No buffer.");
            const CS_INT V = *static_cast<CS_INT*>(Buffer);
            if (V != CS_SYNC_IO && V != CS_ASYNC_IO && V != CS_DEFER_IO)
                return PropFail(Con, "The value must be CS_SYNC_IO, CS_ASYNC_IO or CS_DEFER_IO.");
            // Every call completes before it returns; the mode is remembered only.
            Con->NetIo = V;
            return CS_SUCCEED;
        }
        // CS_GET and CS_CLEAR go through IntProp, so clearing restores CS_SYNC_IO.
        return IntProp(Con, Action, Con->NetIo, CS_SYNC_IO, CS_SYNC_IO, CS_DEFER_IO, Buffer, OutLen);
    case CS_LOGIN_STATUS:
    case CS_CON_STATUS: {
        if (Action != CS_GET) return PropFail(Con, "The status can only be read.");
        if (!Buffer) return PropFail(Con, "No buffer.");
        CS_INT V = 0;
        // CS_CON_STATUS combines bits. For example, a session that is present but marked dead
        // reports both CS_CONSTAT_CONNECTED and CS_CONSTAT_DEAD.
        if (Property == CS_LOGIN_STATUS) V = Con->Connected() ? CS_TRUE : CS_FALSE;
        else V = (Con->Session ? CS_CONSTAT_CONNECTED : 0) | (Con->Dead ? CS_CONSTAT_DEAD : 0);
        *static_cast<CS_INT*>(Buffer) = V;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    }
    case CS_TDS_VERSION:
        if (Action != CS_GET || !Buffer) return PropFail(Con, "CS_TDS_VERSION can only be read.");
        *static_cast<CS_INT*>(Buffer) = CS_TDS_50;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    case CS_PARENT_HANDLE:
        if (Action != CS_GET || !Buffer) return PropFail(Con, "CS_PARENT_HANDLE can only be read.");
        *static_cast<CS_CONTEXT**>(Buffer) = Con->Context;
        return CS_SUCCEED;
    case CS_LOC_PROP:
        if (Action == CS_SET) {
            CS_LOCALE* L = static_cast<CS_LOCALE*>(Buffer);
            if (!IsLive(L, HandleKind::Locale)) return PropFail(Con, "Not a locale handle.");
            // The locale handle itself is kept, not a copy of its fields, so later changes to that
            // locale take effect at the next connect.
            Con->Locale = L;
            return CS_SUCCEED;
        }
        if (Action == CS_CLEAR) {
            Con->Locale = nullptr;
            return CS_SUCCEED;
        }
        {
            CS_LOCALE* L = static_cast<CS_LOCALE*>(Buffer);
            if (!IsLive(L, HandleKind::Locale)) return PropFail(Con, "Not a locale handle.");
            // CS_GET copies the locale in use into the caller's locale handle: the connection's
            // own if set, else the context's.
            const CS_LOCALE& From = Con->Locale ? *Con->Locale : Con->Context->Locale;
            L->Language = From.Language;
            L->Charset = From.Charset;
            L->SortOrder = From.SortOrder;
        }
        return CS_SUCCEED;
    case CS_USERDATA:
        // UserDataProperty returns the refusal text, or null when the action succeeded.
        if (const char* Refused = UserDataProperty(Con->UserData, Action, Buffer, BufLen, OutLen))
            return PropFail(Con, Refused);
        return CS_SUCCEED;
    default:
        return ApiError(Con, "ct_con_props", MsgUnknownProperty, kTextUnknownProperty);
    }
}

CS_RETCODE ct_connect(CS_CONNECTION* Connection, const CS_CHAR* ServerName, CS_INT NameLen)
{
    CS_CONNECTION* Con = Connection;
    ConnectionCall Call(Con, "ct_connect");
    if (!Call) return CS_FAIL;
    // The check is on the session, so a session that is marked dead must still be closed before
    // reconnecting.
    if (Con->Session) return ApiError(Con, "ct_connect", MsgBadSequence, "The connection is already open.");
    std::string Name;
    if (!TextArg(ServerName, NameLen, Name)) return ApiError(Con, "ct_connect", MsgBadArgument, "The server name length is not valid.");
    Name = TrimText(Name);
    // A blank name, even after trimming, falls back to the DSQUERY environment variable, and to
    // "SYBASE" when that is unset or empty.
    if (Name.empty()) {
        const char* Env = std::getenv("DSQUERY");
        Name = Env && *Env ? Env : "SYBASE";
    }
    CS_CONTEXT* Ctx = Con->Context;
    // The place is taken before connecting and given back on failure, so a failed connect never
    // uses up one of the context's places.
    if (!ReserveSession(Ctx)) {
        ClientMessage(Ctx, Con, "ct_connect", LayerUserApi, OriginExternal, CS_SV_RESOURCE_FAIL, MsgMaxConnect,
                      "The maximum number of connections (" + std::to_string(Ctx->MaxConnect) + ") is already open.");
        return CS_FAIL;
    }
    const CS_RETCODE R = Connect(Con, Name);
    if (R != CS_SUCCEED) ReleaseSession(Ctx);
    return R;
}

CS_RETCODE ct_close(CS_CONNECTION* Connection, CS_INT Option)
{
    CS_CONNECTION* Con = Connection;
    ConnectionCall Call(Con, "ct_close");
    if (!Call) return CS_FAIL;
    if (Option != CS_UNUSED && Option != CS_FORCE_CLOSE)
        return ApiError(Con, "ct_close", MsgBadArgument, "The option must be CS_UNUSED or CS_FORCE_CLOSE.");
    // TakeAttention runs only once an open session is known.
    if (!Con->Session) return ApiError(Con, "ct_close", MsgBadSequence, kTextNotConnected);
    TakeAttention(Con);
    if (Option != CS_FORCE_CLOSE) {
        // Without CS_FORCE_CLOSE, a bulk descriptor or any sent command blocks the close and
        // leaves the connection open.
        bool Pending = Con->Bulk != nullptr;
        for (CS_COMMAND* Cmd : Con->Commands) Pending = Pending || Cmd->Sent;
        if (Pending)
            return ApiError(Con, "ct_close", MsgPendingResults,
                            "Results are pending on the connection; cancel them or use CS_FORCE_CLOSE.");
    }
    // Order matters: the session is unpublished and drained of attentions before it is reset, and
    // it is dropped before the server it came from.
    ForgetSession(Con);
    SessionClosing(Con);
    Con->Session.reset();
    Con->Server.reset();
    Con->Dead = false;
    // Gives back the place ReserveSession took in ct_connect.
    ReleaseSession(Con->Context);
    return CS_SUCCEED;
}

CS_RETCODE ct_options(CS_CONNECTION* Connection, CS_INT Action, CS_INT Option, CS_VOID* Param, CS_INT ParamLen,
                      CS_INT* OutLen)
{
    (void)ParamLen;
    CS_CONNECTION* Con = Connection;
    ConnectionCall Call(Con, "ct_options");
    if (!Call) return CS_FAIL;
    if (Action != CS_SET && Action != CS_GET && Action != CS_CLEAR)
        return ApiError(Con, "ct_options", MsgBadArgument, "Unknown action.");
    srv::Option O{};
    const bool Mapped = MapOption(Option, O);
    // Unknown options are refused before the connection state is checked.
    if (!Mapped && !KnownLocalOption(Option)) return ApiError(Con, "ct_options", MsgUnknownProperty, "Unknown option.");
    if (!Con->Connected()) return ApiError(Con, "ct_options", MsgNotConnected, kTextNotConnected);
    // Options cannot change while results are streaming or a bulk copy is active.
    if (Con->StreamOwner || Con->Bulk) return ApiError(Con, "ct_options", MsgBusy, kTextBusy);
    if ((Action == CS_SET || Action == CS_GET) && !Param) return ApiError(Con, "ct_options", MsgBadArgument, "No buffer.");
    if (!Mapped) {
        if (Action == CS_GET) {
            *static_cast<CS_INT*>(Param) = CS_FALSE;
            if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        }
        return CS_SUCCEED;
    }
    if (Action == CS_GET) {
        *static_cast<CS_INT*>(Param) = Con->Session->GetOption(O);
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    }
    CS_INT V = 0;
    if (Action == CS_SET) {
        V = *static_cast<CS_INT*>(Param);
        if (BooleanOption(Option) && V != CS_TRUE && V != CS_FALSE)
            return ApiError(Con, "ct_options", MsgBadArgument, "The value must be CS_TRUE or CS_FALSE.");
        // Isolation is limited to CS_OPT_LEVEL0 through CS_OPT_LEVEL3; other values are refused
        // before the session is touched.
        if (Option == CS_OPT_ISOLATION && (V < CS_OPT_LEVEL0 || V > CS_OPT_LEVEL3))
            return ApiError(Con, "ct_options", MsgBadArgument, "The isolation level must be 0 to 3.");
        if ((Option == CS_OPT_ROWCOUNT || Option == CS_OPT_TEXTSIZE) && V < 0)
            return ApiError(Con, "ct_options", MsgBadArgument, "The value may not be negative.");
    } else {
        // CS_CLEAR: the server's default.
        V = Option == CS_OPT_ISOLATION ? CS_OPT_LEVEL1 : (Option == CS_OPT_DATEFIRST ? 7 : 0);
    }
    Con->Session->SetOption(O, V);
    return CS_SUCCEED;
}

CS_RETCODE ct_diag(CS_CONNECTION* Connection, CS_INT Operation, CS_INT Type, CS_INT Index, CS_VOID* Buffer)
{
    CS_CONNECTION* Con = Connection;
    // Whether anything waits at all is asked around every row of a bulk copy
    // and after each fetch: for a live connection whose tally is zero (none
    // of its messages, nor of the few connections that share the tally)
    // that is answered without the call lock.
    if (Operation == CS_STATUS && Type == CS_ALLMSG_TYPE && Buffer) return DiagStatusOfAll(Con, Buffer);
    // Everything else runs under the call lock.
    return DiagCall(Con, Operation, Type, Index, Buffer);
}

} // extern "C"
