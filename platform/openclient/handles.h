// openclient/handles.h — what stands behind the opaque Open Client handles,
// and the helpers every routine shares: handle checks, client messages and
// the diagnostic queues. Internal to the openclient library.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "openclient/bkpublic.h"
#include "openclient/ctpublic.h"
#include "server/server.h"
#include "server/session.h"

namespace oc {

// ---- Handle registry -----------------------------------------------------------
// Every live handle is registered, so a call on a dropped or foreign handle
// is refused instead of touching freed memory.
enum class HandleKind { Context, Locale, Connection, Command, BlkDesc, DsObject };
void RegisterHandle(const void* Handle, HandleKind Kind);
void UnregisterHandle(const void* Handle);
bool IsLive(const void* Handle, HandleKind Kind);
// How many handles of a kind are live (tests count what a routine leaves).
size_t LiveHandles(HandleKind Kind);

// The call lock of a connection (see _cs_connection::CallLock): re-entrant,
// as a callback may call routines of the connection. Taking it when it is
// free and letting it go when nobody waits are one atomic operation each; a
// thread that finds it held by another sleeps until it is let go.
class CallMutex {
public:
    void lock()
    {
        const std::thread::id Me = std::this_thread::get_id();
        if (FOwner.load(std::memory_order_relaxed) == Me) {
            ++FDepth;
            return;
        }
        std::thread::id Free;
        if (!FOwner.compare_exchange_strong(Free, Me, std::memory_order_seq_cst)) Wait(Me);
        FDepth = 1;
    }
    bool try_lock()
    {
        const std::thread::id Me = std::this_thread::get_id();
        if (FOwner.load(std::memory_order_relaxed) == Me) {
            ++FDepth;
            return true;
        }
        std::thread::id Free;
        if (!FOwner.compare_exchange_strong(Free, Me, std::memory_order_seq_cst)) return false;
        FDepth = 1;
        return true;
    }
    void unlock()
    {
        if (--FDepth > 0) return;
        FOwner.store(std::thread::id(), std::memory_order_seq_cst);
        if (FWaiters.load(std::memory_order_seq_cst) > 0) Wake();
    }

private:
    void Wait(std::thread::id Me);
    void Wake();
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);
    std::atomic<std::thread::id> FOwner{};
    unsigned FDepth = 0;   // the owner's alone
    std::atomic<int> FWaiters{0};
    std::mutex FSleep;
    std::condition_variable FWoken;
};

// Call locks are never freed: a connection that goes hands its lock back for
// a later one, so a lock found without the registry's lock can still be
// taken after its connection went (the caller then sees the handle is gone
// and lets go).
class PooledLock {
public:
    PooledLock();
    ~PooledLock();
    PooledLock(const PooledLock&) = delete;
    PooledLock& operator=(const PooledLock&) = delete;
    CallMutex* get() const { return FLock; }

private:
    CallMutex* FLock;
};

// A mark a handle carries while it lives, read without a lock: the only
// check a routine may make when it is called from a signal or interrupt
// handler (ct_cancel with CS_CANCEL_ATTN), which may have interrupted a
// holder of the registry's lock.
struct LiveMark {
    static constexpr uint32_t Connection = 0x436f6e6e, Command = 0x436d6e64;
    explicit LiveMark(uint32_t Kind) : Value(Kind) {}
    ~LiveMark() { Value.store(0); }
    LiveMark(const LiveMark&) = delete;
    LiveMark& operator=(const LiveMark&) = delete;
    bool Is(uint32_t Kind) const { return Value.load() == Kind; }
    std::atomic<uint32_t> Value;
};

// ---- Diagnostics ---------------------------------------------------------------------
// Messages wait here until ct_diag/cs_diag reads and clears them. Without
// inline handling they are kept too (up to the limit), so misuse is visible.
//
// A connection's queues also count their messages into a tally (see
// QueuedTally) that ct_diag reads without the connection's call lock, so
// that "is anything waiting" costs next to nothing while nothing is. The
// queues are read directly; they change only through the routines below,
// which keep the tally.
struct DiagQueue {
    explicit DiagQueue(std::atomic<CS_INT>* Tally = nullptr) : FTally(Tally) {}
    ~DiagQueue() { Count(-static_cast<CS_INT>(Client.size() + Server.size())); }
    DiagQueue(const DiagQueue&) = delete;
    DiagQueue& operator=(const DiagQueue&) = delete;
    bool Inline = false;
    CS_INT Limit = 4096;            // per type; CS_NO_LIMIT: none
    std::deque<CS_CLIENTMSG> Client;
    std::deque<CS_SERVERMSG> Server;
    void Add(const CS_CLIENTMSG& M)
    {
        Client.push_back(M);
        Count(1);
    }
    void Add(const CS_SERVERMSG& M)
    {
        Server.push_back(M);
        Count(1);
    }
    void ClearClient()
    {
        Count(-static_cast<CS_INT>(Client.size()));
        Client.clear();
    }
    void ClearServer()
    {
        Count(-static_cast<CS_INT>(Server.size()));
        Server.clear();
    }
    void Clear()
    {
        ClearClient();
        ClearServer();
    }

private:
    void Count(CS_INT By)
    {
        if (FTally && By != 0) FTally->fetch_add(By, std::memory_order_acq_rel);
    }
    std::atomic<CS_INT>* FTally;
};

// The tally of the connection at Con: the messages waiting in the queues of
// every connection whose address falls on the same place of a fixed table
// (never freed, so it may be read for a handle that has just gone). Zero
// means that the connection has nothing waiting; anything else is decided
// by its queues.
std::atomic<CS_INT>& QueuedTally(const void* Con);
// ct_diag(Con, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, Buffer), Buffer given:
// answered without a lock when Con is a live connection by the registry's
// cache and its tally is zero, so nothing waits in its queues; else the
// whole way (DiagCall: a connection not in the cache may still be live).
CS_RETCODE DiagStatusOfAll(CS_CONNECTION* Con, CS_VOID* Buffer);
// ct_diag the whole way: the handle checked and the call lock held.
CS_RETCODE DiagCall(CS_CONNECTION* Con, CS_INT Operation, CS_INT Type, CS_INT Index, CS_VOID* Buffer);

// Client message layers and origins (packed into msgnumber).
enum Layer : CS_INT { LayerUserApi = 1, LayerCommonLib = 2, LayerDirectory = 3, LayerNetwork = 4, LayerBulk = 5 };
enum Origin : CS_INT { OriginExternal = 1, OriginInternal = 2, OriginCommLib = 3 };

CS_INT MessageNumber(CS_INT Layer, CS_INT Origin, CS_INT Severity, CS_INT Number);

} // namespace oc

// ---- Handles -----------------------------------------------------------------------------

struct _cs_locale {
    CS_CONTEXT* Context = nullptr;
    std::string Language = "us_english";
    std::string Charset = "iso_1";
    std::string SortOrder = "binary";
};

struct _cs_context {
    // Guards the lists and queues below that the context's connections
    // share, so that connections of one context work from several threads.
    std::mutex Lock;
    CS_INT Version = 0;
    bool CtInitialised = false;
    // ct_config
    std::string IFile;                // empty: %SYBASE%\INI\SQL.INI
    CS_INT MaxConnect = 25;
    CS_INT Timeout = CS_NO_LIMIT;
    CS_INT LoginTimeout = 60;
    CS_INT NetIo = CS_SYNC_IO;
    CS_BOOL NoInterrupt = CS_FALSE;
    CS_INT TextLimit = CS_NO_LIMIT;
    CS_BOOL HiddenKeys = CS_FALSE;
    CS_BOOL ExposeFormats = CS_FALSE;
    CS_BOOL ExternalConfig = CS_FALSE;
    std::string ConfigFile;
    std::vector<char> UserData;
    // callbacks
    CS_SERVERMSG_FUNC ServerMsgCb = nullptr;
    CS_CLIENTMSG_FUNC ClientMsgCb = nullptr;
    CS_COMPLETION_FUNC CompletionCb = nullptr;
    CS_DS_LOOKUP_FUNC DsLookupCb = nullptr;
    CS_VOID* NotifCb = nullptr;
    CS_CSLIBMSG_FUNC CsLibMsgCb = nullptr;
    // CS-Library messages (conversions) and Client-Library messages that
    // have no connection to go to.
    oc::DiagQueue CsDiag;
    oc::DiagQueue CtDiag;
    CS_LOCALE Locale;                 // the context's default locale
    std::vector<CS_CONNECTION*> Connections;
    CS_INT Sessions = 0;              // connections open or being opened (CS_MAX_CONNECT)
    // debugging
    std::string DebugFile;
    CS_INT DebugFlags = 0;
};

// One bound result column (ct_bind) or bulk column (blk_bind).
struct Binding {
    bool Bound = false;
    unsigned char Way = 0;          // ct_bind: how ct_fetch packs the column (oc::FetchWay)
    CS_DATAFMT Format{};
    CS_VOID* Buffer = nullptr;
    CS_INT* Copied = nullptr;
    CS_SMALLINT* Indicator = nullptr;
};

// How a copy Out fills one column's bulk bind (worked out in blk.cpp).
struct BulkOutColumn {
    unsigned char Way = 0;
    CS_INT* Copied = nullptr;
    CS_SMALLINT* Indicator = nullptr;
};

struct _cs_connection {
    oc::LiveMark Mark{oc::LiveMark::Connection};
    // Routines on the connection, its commands and its bulk descriptors run
    // one at a time, whichever threads call them: each holds this lock for
    // its whole run (oc::ConnectionCall). Re-entrant, as a callback may call
    // routines of the connection; pooled, so that a routine waiting for it
    // outlives a drop of the connection meanwhile.
    oc::PooledLock CallLock;
    // ct_cancel(CS_CANCEL_ATTN): the results of every command are discarded
    // at the next call on the connection or one of its commands.
    std::atomic<bool> Attention{false};
    // What an attention reaches without the lock: the open session, stopped
    // when the attention is for the connection or for the command whose
    // routine runs; ct_close waits for the attentions under way before the
    // session goes.
    std::atomic<srv::Session*> AttentionSession{nullptr};
    std::atomic<CS_COMMAND*> Running{nullptr};
    std::atomic<bool> BulkRowUnderWay{false};   // a copy In's row goes in: an attention for the connection stops it
    std::atomic<int> AttentionsUnderWay{0};
    // CS_TIMEOUT: while a routine waits for the server (WaitingRoutine names
    // it), when it times out next; the client message callback of a time-out
    // may call only some routines; TimedOut: the answer was to give up.
    const char* WaitingRoutine = nullptr;
    std::chrono::steady_clock::time_point WaitUntil;
    bool InTimeoutCallback = false;
    bool TimedOut = false;
    CS_CONTEXT* Context = nullptr;
    // properties
    std::string UserName, Password, AppName, HostName, ServerName;
    CS_INT PacketSize = 512;
    CS_BOOL BulkLogin = CS_FALSE;
    CS_BOOL AnsiBinds = CS_FALSE;
    CS_BOOL HiddenKeys = CS_FALSE;
    CS_BOOL ExtraInf = CS_FALSE;
    CS_BOOL DiagTimeout = CS_FALSE;
    CS_BOOL SecEncryption = CS_FALSE;
    CS_BOOL SecChallenge = CS_FALSE;
    CS_BOOL SecNegotiate = CS_FALSE;
    CS_BOOL AsyncNotifs = CS_FALSE;
    CS_BOOL ExternalConfig = CS_FALSE;
    CS_BOOL ConfigByServerName = CS_FALSE;
    CS_BOOL NoTruncate = CS_FALSE;
    std::string ConfigFile;
    std::string TransactionName;
    CS_INT NetIo = CS_SYNC_IO;
    CS_INT TextLimit = CS_NO_LIMIT;
    CS_INT RetryCount = 0;
    CS_INT LoopDelay = 0;
    CS_INT LoginTimeout = 60;
    CS_INT Timeout = CS_NO_LIMIT;
    CS_BOOL ExposeFormats = CS_FALSE;
    std::vector<char> UserData;
    CS_LOCALE* Locale = nullptr;
    // callbacks (override the context's)
    CS_SERVERMSG_FUNC ServerMsgCb = nullptr;
    CS_CLIENTMSG_FUNC ClientMsgCb = nullptr;
    CS_COMPLETION_FUNC CompletionCb = nullptr;
    CS_DS_LOOKUP_FUNC DsLookupCb = nullptr;
    bool ServerMsgCbSet = false, ClientMsgCbSet = false, CompletionCbSet = false, DsLookupCbSet = false;
    // state
    std::shared_ptr<srv::Server> Server;
    std::unique_ptr<srv::Session> Session;
    bool Dead = false;
    CS_COMMAND* StreamOwner = nullptr;     // the command reading the session's result stream
    CS_BLKDESC* Bulk = nullptr;            // an open bulk copy keeps the session busy
    std::vector<CS_COMMAND*> Commands;
    oc::DiagQueue Diag{&oc::QueuedTally(this)};
    std::vector<CS_DS_OBJECT*> DsObjects;
    CS_INT DebugFlags = 0;
    bool Connected() const { return Session != nullptr && !Dead; }
};

namespace oc {

// What a command was told to do before ct_send.
enum class CommandKind { None, Language, Rpc, Cursor, Dynamic };

struct CursorOp {
    CS_INT Type = 0;          // CS_CURSOR_*
    std::string Name;         // table name for update/delete
    std::string Text;
    CS_INT Option = CS_UNUSED;
    srv::Params Params;
};

// A step of a command's results computed at ct_send (cursor commands) or
// while reading the stream.
enum class Step { CmdSucceed, CmdDone, CmdFail, CursorResult, EndResults };
struct StepItem {
    Step Kind;
    CS_INT Count = -1;        // rows affected, -1 when unknown
};

} // namespace oc

struct _cs_command {
    oc::LiveMark Mark{oc::LiveMark::Command};
    // ct_cancel(CS_CANCEL_ATTN): the results are discarded at the next call on the command.
    std::atomic<bool> Attention{false};
    CS_CONNECTION* Connection = nullptr;
    // the initiated command
    oc::CommandKind Kind = oc::CommandKind::None;
    bool Initiated = false;
    std::string Text;                  // language text or procedure name
    CS_INT DynType = 0;
    std::string DynId;
    srv::Params Params;
    std::vector<oc::CursorOp> CursorOps;
    // the command's cursor
    std::string CursorName;
    std::string CursorDynId;
    CS_INT CursorRows = 1;
    CS_INT CursorOption = CS_UNUSED;
    bool CursorDeclared = false;       // declared on the server
    bool CursorOpen = false;
    bool CursorReadOnly = true;
    // results
    bool Sent = false;                 // results are pending (ct_results until CS_END_RESULTS)
    bool EverSent = false;
    bool LangMore = false;             // ct_command(CS_MORE): text still being added
    // A positioned update or delete sent while the cursor's rows are read:
    // its results come first, then the fetching goes on.
    bool NestedInitiated = false;
    bool NestedActive = false;
    std::deque<oc::StepItem> NestedSteps;
    bool Streaming = false;            // reading the session's stream
    bool TokenPending = false;         // Session->Current() is not consumed yet
    std::deque<oc::StepItem> Steps;    // results decided ahead of the stream
    CS_INT ResultType = 0;             // the current result (0: none)
    bool Fetchable = false;            // rows may be fetched from the current result
    bool RowsFromStream = false;       // the rows come from the session's stream (not a cursor's fetch)
    bool EndData = false;              // ct_fetch reported CS_END_DATA
    bool ResultSinceDone = false;
    bool RowReady = false;             // the first row of a status/compute result is in hand
    bool HaveRow = false;              // a row is current (ct_get_data, ct_data_info)
    std::vector<srv::Column> Columns;  // the current result's columns
    std::vector<Binding> Binds;
    std::vector<CS_INT> GetDataOffset; // per column: bytes ct_get_data has handed out
    srv::Row StatusRow;                // the return status as a row
    srv::ComputeInfo Compute;          // the current compute result
    const srv::Row* Row = nullptr;     // the current row (null while HaveRow: the session's, not read yet)
    std::vector<srv::RowField> Fields; // ct_fetch: the columns of a row read from the session without a Value
    std::vector<srv::Row> Block;       // a cursor's rows of the current fetch
    size_t BlockPos = 0;
    bool CursorExhausted = false;
    std::vector<srv::Column> CursorColumns;
    CS_INT RowCount = -1;              // rows of the last statement, -1 unknown
    // The count of the last statement that changed rows in the procedures the
    // command runs, since their last row result (-1: none): what their end gives.
    CS_INT ProcChanged = -1;
    CS_INT RowsFetched = 0;
    CS_INT CmdNumber = 0;
    CS_INT RetStatus = 0;
    std::vector<char> UserData;
};

struct _cs_blkdesc {
    CS_CONNECTION* Connection = nullptr;
    CS_INT Version = 0;
    CS_INT Direction = 0;            // 0 before blk_init
    std::string Table;
    std::unique_ptr<srv::BulkCopy> Copy;
    std::vector<srv::Column> Columns;
    std::vector<Binding> Binds;
    srv::Row RowBuf;                 // reused for every row
    // In: each column's bind when it is character text the server reads
    // itself (decided when it is bound; Buffer null otherwise), and each
    // column's text of the row.
    struct PlainBind {
        const char* Buffer = nullptr;
        CS_INT* Copied = nullptr;
        const CS_SMALLINT* Indicator = nullptr;   // never null where Buffer is not
        CS_INT Max = 0;
        bool NullTerm = false;
    };
    std::vector<PlainBind> PlainBinds;
    std::vector<srv::BulkText> Texts;
    // In: every column is a plain bind, and the copy reads each text where
    // it lies (srv::BulkCopy::SetTextSources); worked out at the first row
    // after blk_init or a blk_bind (Sourced says whether it was).
    bool SourcesKnown = false;
    bool Sourced = false;
    // Out: each column's way into its bind, and where the server writes its
    // text; worked out at the first row after blk_init or a blk_bind (blk.cpp).
    std::vector<BulkOutColumn> OutWays;
    std::vector<srv::BulkTextPlace> OutPlaces;
    CS_INT RowNumber = 0;            // rows transferred in this copy
    CS_INT BatchRows = 0;            // rows in the open batch
    bool Failed = false;             // the open batch was refused
    bool Ended = false;              // CS_BLK_ALL done (Out: end of data reached)
    CS_BOOL IdentityFromClient = CS_FALSE;
};

struct _cs_ds_object {
    CS_CONNECTION* Connection = nullptr;
    std::string CommonName;          // the server's name
    std::string ClassOid;
    std::string Protocol;            // "local", "TCP", ...
    std::string Address;             // directory or host,port
};

namespace oc {

// ---- Messages ----------------------------------------------------------------------------
// Queues a client message on the connection (or, without one, the context)
// and calls the client-message callback when one is installed and inline
// handling is off. Routine is the API routine's name ("ct_fetch").
// Returns the callback's answer (CS_SUCCEED when no callback was called).
CS_RETCODE ClientMessage(CS_CONTEXT* Ctx, CS_CONNECTION* Con, const char* Routine, CS_INT Layer, CS_INT Origin,
                         CS_INT Severity, CS_INT Number, const std::string& Text);
// The client-message callback that messages of Con (or, without one, of Ctx)
// go to: the connection's own, else the context's; null under inline
// handling or when none is set.
CS_CLIENTMSG_FUNC ClientCallback(CS_CONTEXT* Ctx, CS_CONNECTION* Con);
// API misuse: severity CS_SV_API_FAIL, user API layer.
CS_RETCODE ApiError(CS_CONNECTION* Con, const char* Routine, CS_INT Number, const std::string& Text);
CS_RETCODE ApiErrorCtx(CS_CONTEXT* Ctx, const char* Routine, CS_INT Number, const std::string& Text);
// A server message from the session.
void ServerMessage(CS_CONNECTION* Con, const srv::Message& M);
void ServerMessages(CS_CONNECTION* Con, const srv::Messages& Ms);
// A CS-Library message (cs_convert) on the context's CS queue.
void CsLibMessage(CS_CONTEXT* Ctx, const char* Routine, CS_INT Severity, CS_INT Number, const std::string& Text);

// Copies Text into a caller's buffer (CS_NULLTERM-terminated when room);
// OutLen gets the full length. False when it did not fit.
bool CopyOut(const std::string& Text, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen);
// Reads a caller's text argument (length or CS_NULLTERM). False when the
// length is invalid.
bool TextArg(const CS_CHAR* Text, CS_INT Len, std::string& Out);

// CS_USERDATA of a context, connection or command: BufLen bytes, or with
// CS_NULLTERM a text, kept with its terminator so that it reads back as one.
// A refusal returns the text for the routine's own client message.
const char* UserDataProperty(std::vector<char>& Data, CS_INT Action, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen);

// Debug trace (ct_debug): writes a line to the context's debug file when
// the flag is set.
void DebugTrace(CS_CONTEXT* Ctx, CS_CONNECTION* Con, CS_INT Flag, const std::string& Line);

// Holds the call lock of a handle's connection for one routine, so that the
// routines of one connection take turns whichever threads call them. False
// (nothing held) when the handle or its connection is not live, or when the
// routine is called from the client message callback of a time-out and is
// not Callable there (it would run the session the waiting routine is in).
class ConnectionCall {
public:
    ConnectionCall(CS_CONNECTION* Con, const char* Routine, bool Callable = false);
    // A command's routine: what an attention marked on the command or its
    // connection is discarded first (Canceled says so).
    ConnectionCall(CS_COMMAND* Cmd, const char* Routine);
    ConnectionCall(CS_BLKDESC* Desc, const char* Routine);
    ~ConnectionCall();
    ConnectionCall(const ConnectionCall&) = delete;
    ConnectionCall& operator=(const ConnectionCall&) = delete;
    explicit operator bool() const { return FCon != nullptr; }
    bool Canceled() const { return FCanceled; }
    // The routine waits for the server: CS_TIMEOUT applies until it returns.
    void Timed()
    {
        if (FCon && !FCon->WaitingRoutine && FCon->Timeout != CS_NO_LIMIT && FCon->Timeout > 0) StartTimer();
    }

private:
    bool Enter(const void* Handle, HandleKind Kind, const char* Routine, bool Callable);
    CS_CONNECTION* Lock(const void* Handle, HandleKind Kind);
    [[gnu::noinline]] CS_CONNECTION* LockSlowly(const void* Handle, HandleKind Kind);
    void StartTimer();
    CallMutex* FLock = nullptr;
    CS_CONNECTION* FCon = nullptr;
    CS_COMMAND* FCmd = nullptr;
    CS_COMMAND* FOuterRunning = nullptr;
    const char* FRoutine;
    bool FTimed = false;
    bool FCanceled = false;
};

// ct_cancel(CS_CANCEL_ATTN) after its mark: stops the statement in progress
// when a command's routine runs and the attention is for the connection (Cmd
// null) or for that command. No lock, no allocation: fit for a signal handler.
void InterruptRunning(CS_CONNECTION* Con, CS_COMMAND* Cmd);
// The connection's session is opened (the time-out looks at its commands)
// or goes (after the attentions under way).
void SessionOpened(CS_CONNECTION* Con);
void SessionClosing(CS_CONNECTION* Con);
// After a routine waited for the server: when the time-out's answer was to
// give up, the command is cancelled and the routine fails; else, with
// TakeAttn, an attention marked meanwhile cancels it (CS_CANCELED). Else R.
CS_RETCODE AfterWait(CS_COMMAND* Cmd, CS_RETCODE R, bool TakeAttn);

// Drops a command's results state (not its binds' formats).
void ResetResults(CS_COMMAND* Cmd);
// Cancels the session stream when Cmd owns it.
void ReleaseStream(CS_COMMAND* Cmd);
// CS_CANCEL_ALL on one command: its results are discarded and it is idle.
void CancelCommand(CS_COMMAND* Cmd);
// Discards what an attention (CS_CANCEL_ATTN) on the command or on its
// connection marked; true when there was one.
bool TakeAttention(CS_COMMAND* Cmd);
bool TakeAttention(CS_CONNECTION* Con);

} // namespace oc

namespace oc {
bool SameText(const std::string& A, const std::string& B);   // ASCII letters compared without case
std::string TrimText(const std::string& S);
} // namespace oc

namespace oc {
void DropConnectionDsObjects(CS_CONNECTION* Con);
// Drops every command of a connection (ct_con_drop, ct_exit).
void DropCommands(CS_CONNECTION* Con);
// Forgets what a closed connection's commands knew of the session
// (cursors, pending results).
void ForgetSession(CS_CONNECTION* Con);
} // namespace oc
