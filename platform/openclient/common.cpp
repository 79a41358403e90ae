// openclient/common.cpp — handle registry, client and server messages,
// argument helpers and the debug trace shared by all routines.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include "openclient/handles.h"
#include "openclient/messages.h"

namespace oc {

namespace {

std::mutex& RegistryLock()
{
    static std::mutex M;
    return M;
}

std::unordered_map<const void*, HandleKind>& Registry()
{
    static std::unordered_map<const void*, HandleKind> R;
    return R;
}

const char* LayerName(CS_INT Layer)
{
    switch (Layer) {
    case LayerUserApi: return "user api layer";
    case LayerCommonLib: return "cslib user api layer";
    case LayerDirectory: return "directory service layer";
    case LayerNetwork: return "network packet layer";
    case LayerBulk: return "blk layer";
    default: return "unknown layer";
    }
}

const char* OriginName(CS_INT Origin)
{
    switch (Origin) {
    case OriginExternal: return "external error";
    case OriginInternal: return "internal error";
    case OriginCommLib: return "common library error";
    default: return "error";
    }
}

template <size_t N>
CS_INT Fill(CS_CHAR (&Dest)[N], const std::string& Text)
{
    const size_t Len = Text.size() < N - 1 ? Text.size() : N - 1;
    std::memcpy(Dest, Text.data(), Len);
    Dest[Len] = '\0';
    return static_cast<CS_INT>(Len);
}

bool Full(const DiagQueue& Q, size_t Size)
{
    return Q.Limit != CS_NO_LIMIT && Q.Limit >= 0 && Size >= static_cast<size_t>(Q.Limit);
}

} // namespace

namespace {

// ---- The registry's cache -----------------------------------------------------------
// What every routine looks at to check its handle, read without the
// registry's lock: a table of the connections, commands and bulk
// descriptors registered, each at the place its address gives, with the
// connection it works on and that connection's call lock. The map stays the
// registry: a handle not found here (its place taken by another, or being
// written) is looked up there under the lock, as every other kind is.
//
// An entry is written under the registry's lock only; its sequence number is
// odd while it is written and moves on with every write. A reader takes an
// entry whose number is even and the same before and after it read it, takes
// the call lock it names when that is free (or its own thread's) and then
// checks that the number has not moved: a handle is dropped by a routine of
// its connection, which holds that lock, and its entry (with a connection's,
// those of its commands and descriptors too) is cleared before the handle is
// freed, so a handle whose entry is unchanged while the lock is held is live
// and stays so until the routine lets go. The locks are never freed
// (oc::PooledLock): one named by an entry of a connection that has gone
// meanwhile can still be taken, is seen to be stale and let go.
struct CacheEntry {
    std::atomic<std::uint32_t> Seq{0};
    std::atomic<const void*> Handle{nullptr};
    std::atomic<HandleKind> Kind{HandleKind::Context};
    std::atomic<CS_CONNECTION*> Con{nullptr};
    std::atomic<CallMutex*> Lock{nullptr};
};

constexpr unsigned CacheBits = 10;
CacheEntry Cache[std::size_t{1} << CacheBits];

// The place of a handle in a table of 1 << CacheBits, by its address.
std::size_t PlaceOf(const void* Handle)
{
    const auto V = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Handle));
    return static_cast<std::size_t>(((V >> 4) * 0x9E3779B97F4A7C15ULL) >> (64 - CacheBits));
}

CacheEntry& CacheHome(const void* Handle) { return Cache[PlaceOf(Handle)]; }

// Under the registry's lock.
void CacheWrite(CacheEntry& E, const void* Handle, HandleKind Kind, CS_CONNECTION* Con, CallMutex* Lock)
{
    // A reader that sees any of the new values sees the odd number too.
    const std::uint32_t Seq = E.Seq.load(std::memory_order_relaxed);
    E.Seq.store(Seq + 1, std::memory_order_relaxed);
    E.Handle.store(Handle, std::memory_order_release);
    E.Kind.store(Kind, std::memory_order_release);
    E.Con.store(Con, std::memory_order_release);
    E.Lock.store(Lock, std::memory_order_release);
    E.Seq.store(Seq + 2, std::memory_order_release);
}

// Under the registry's lock: a live handle takes its place when it is free.
void CacheFill(const void* Handle, HandleKind Kind, CS_CONNECTION* Con)
{
    CacheEntry& E = CacheHome(Handle);
    if (E.Handle.load(std::memory_order_relaxed) == nullptr) CacheWrite(E, Handle, Kind, Con, Con->CallLock.get());
}

struct LockPool {
    std::mutex Lock;
    std::deque<CallMutex*> Free;
};

LockPool& Locks()
{
    // Never destroyed: a routine may lock one of them at any time.
    static LockPool* P = new LockPool;
    return *P;
}

} // namespace

void CallMutex::Wait(std::thread::id Me)
{
    // The owner that lets go after this thread is counted takes the sleep
    // lock to wake it, so the wake cannot come between the try and the wait.
    std::unique_lock<std::mutex> L(FSleep);
    FWaiters.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        std::thread::id Free;
        if (FOwner.compare_exchange_strong(Free, Me, std::memory_order_seq_cst)) break;
        FWoken.wait(L);
    }
    FWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void CallMutex::Wake()
{
    std::lock_guard<std::mutex> L(FSleep);
    FWoken.notify_one();
}

PooledLock::PooledLock()
{
    LockPool& P = Locks();
    std::lock_guard<std::mutex> G(P.Lock);
    for (auto It = P.Free.begin(); It != P.Free.end(); ++It) {
        // One still held (by the routine that dropped its connection) is
        // left for later.
        if (!(*It)->try_lock()) continue;
        (*It)->unlock();
        FLock = *It;
        P.Free.erase(It);
        return;
    }
    FLock = new CallMutex;
}

PooledLock::~PooledLock()
{
    LockPool& P = Locks();
    std::lock_guard<std::mutex> G(P.Lock);
    P.Free.push_back(FLock);
}

void RegisterHandle(const void* Handle, HandleKind Kind)
{
    std::lock_guard<std::mutex> L(RegistryLock());
    Registry()[Handle] = Kind;
    switch (Kind) {
    case HandleKind::Connection:
        CacheFill(Handle, Kind, static_cast<CS_CONNECTION*>(const_cast<void*>(Handle)));
        break;
    case HandleKind::Command: CacheFill(Handle, Kind, static_cast<const CS_COMMAND*>(Handle)->Connection); break;
    case HandleKind::BlkDesc: CacheFill(Handle, Kind, static_cast<const CS_BLKDESC*>(Handle)->Connection); break;
    default: break;
    }
}

void UnregisterHandle(const void* Handle)
{
    std::lock_guard<std::mutex> L(RegistryLock());
    auto It = Registry().find(Handle);
    if (It == Registry().end()) return;
    const HandleKind Kind = It->second;
    Registry().erase(It);
    CacheEntry& E = CacheHome(Handle);
    if (E.Handle.load(std::memory_order_relaxed) == Handle) CacheWrite(E, nullptr, HandleKind::Context, nullptr, nullptr);
    if (Kind != HandleKind::Connection) return;
    // What works on the connection goes from the cache with it (a
    // descriptor may outlive it, and is then looked up in the map).
    for (CacheEntry& C : Cache)
        if (C.Con.load(std::memory_order_relaxed) == Handle) CacheWrite(C, nullptr, HandleKind::Context, nullptr, nullptr);
}

std::atomic<CS_INT>& QueuedTally(const void* Con)
{
    static std::atomic<CS_INT> Tallies[std::size_t{1} << CacheBits];
    return Tallies[PlaceOf(Con)];
}

CS_RETCODE DiagStatusOfAll(CS_CONNECTION* Con, CS_VOID* Buffer)
{
    // The connection itself is not read: another thread may drop it
    // meanwhile. Its entry, read as a routine's check reads it, shows it
    // live; the tally is in a table that is never freed.
    const CacheEntry& E = Cache[PlaceOf(Con)];
    const std::uint32_t Seq = E.Seq.load(std::memory_order_acquire);
    if (Con && !(Seq & 1) && E.Handle.load(std::memory_order_acquire) == Con &&
        E.Kind.load(std::memory_order_acquire) == HandleKind::Connection &&
        E.Seq.load(std::memory_order_acquire) == Seq && QueuedTally(Con).load(std::memory_order_acquire) == 0) {
        *static_cast<CS_INT*>(Buffer) = 0;
        return CS_SUCCEED;
    }
    return DiagCall(Con, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, Buffer);
}

bool IsLive(const void* Handle, HandleKind Kind)
{
    if (!Handle) return false;
    std::lock_guard<std::mutex> L(RegistryLock());
    auto It = Registry().find(Handle);
    return It != Registry().end() && It->second == Kind;
}

namespace {

// The connection of a live handle whose connection is live too; null else.
// A handle is unregistered before it is freed, so under the registry's lock
// a registered one may be read.
CS_CONNECTION* LiveConnectionLocked(const void* Handle, HandleKind Kind)
{
    if (!Handle) return nullptr;
    auto It = Registry().find(Handle);
    if (It == Registry().end() || It->second != Kind) return nullptr;
    switch (Kind) {
    case HandleKind::Connection: return static_cast<CS_CONNECTION*>(const_cast<void*>(Handle));
    // A connection's commands are unregistered before it is.
    case HandleKind::Command: return static_cast<const CS_COMMAND*>(Handle)->Connection;
    case HandleKind::BlkDesc: break;   // a descriptor may outlive its connection
    default: return nullptr;
    }
    CS_CONNECTION* Con = static_cast<const CS_BLKDESC*>(Handle)->Connection;
    auto C = Registry().find(Con);
    return C != Registry().end() && C->second == HandleKind::Connection ? Con : nullptr;
}

} // namespace

ConnectionCall::ConnectionCall(CS_CONNECTION* Con, const char* Routine, bool Callable) : FRoutine(Routine)
{
    Enter(Con, HandleKind::Connection, Routine, Callable);
}

ConnectionCall::ConnectionCall(CS_COMMAND* Cmd, const char* Routine) : FRoutine(Routine)
{
    if (!Enter(Cmd, HandleKind::Command, Routine, false)) return;
    FCmd = Cmd;
    FOuterRunning = FCon->Running.exchange(Cmd);
    FCanceled = TakeAttention(Cmd);
}

ConnectionCall::ConnectionCall(CS_BLKDESC* Desc, const char* Routine) : FRoutine(Routine)
{
    Enter(Desc, HandleKind::BlkDesc, Routine, false);
}

CS_CONNECTION* ConnectionCall::Lock(const void* Handle, HandleKind Kind)
{
    if (!Handle) return nullptr;
    CacheEntry& E = CacheHome(Handle);
    const std::uint32_t Seq = E.Seq.load(std::memory_order_acquire);
    if (!(Seq & 1) && E.Handle.load(std::memory_order_acquire) == Handle) {
        const HandleKind K = E.Kind.load(std::memory_order_acquire);
        CS_CONNECTION* Con = E.Con.load(std::memory_order_acquire);
        CallMutex* L = E.Lock.load(std::memory_order_acquire);
        // A lock held by another thread is waited for the long way: the
        // one found here may be stale by then.
        if (E.Seq.load(std::memory_order_relaxed) == Seq && K == Kind && L->try_lock()) {
            if (E.Seq.load(std::memory_order_acquire) == Seq) {
                FLock = L;
                return Con;
            }
            L->unlock();
        }
    }
    return LockSlowly(Handle, Kind);
}

CS_CONNECTION* ConnectionCall::LockSlowly(const void* Handle, HandleKind Kind)
{
    // Not in the cache, changed meanwhile or busy: the map decides.
    CS_CONNECTION* Con = nullptr;
    CallMutex* L = nullptr;
    {
        std::lock_guard<std::mutex> G(RegistryLock());
        Con = LiveConnectionLocked(Handle, Kind);
        if (!Con) return nullptr;
        L = Con->CallLock.get();
        // Free (or this thread's): taken while the handle is known live.
        if (L->try_lock()) {
            CacheFill(Handle, Kind, Con);
            FLock = L;
            return Con;
        }
    }
    // Waited for outside the registry's lock, which the holder may need; the
    // holder may drop the handle meanwhile.
    L->lock();
    {
        std::lock_guard<std::mutex> G(RegistryLock());
        if (LiveConnectionLocked(Handle, Kind) == Con && Con->CallLock.get() == L) {
            FLock = L;
            return Con;
        }
    }
    L->unlock();
    return nullptr;
}

bool ConnectionCall::Enter(const void* Handle, HandleKind Kind, const char* Routine, bool Callable)
{
    CS_CONNECTION* Con = Lock(Handle, Kind);
    if (!Con) return false;
    if (Con->InTimeoutCallback && !Callable) {
        ApiError(Con, Routine, MsgBadSequence,
                 "This routine cannot be called from the callback of a time-out; the callback may call "
                 "ct_cancel(CS_CANCEL_ATTN), ct_con_props and ct_diag.");
        FLock->unlock();
        FLock = nullptr;
        return false;
    }
    FCon = Con;
    return true;
}

ConnectionCall::~ConnectionCall()
{
    if (!FCon) return;
    // A connection routine may have dropped the connection: it is not touched then.
    if (FTimed) FCon->WaitingRoutine = nullptr;
    if (FCmd) FCon->Running.store(FOuterRunning);
    FLock->unlock();
}

void ConnectionCall::StartTimer()
{
    FTimed = true;
    FCon->WaitingRoutine = FRoutine;
    FCon->WaitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(FCon->Timeout);
    FCon->TimedOut = false;
}

size_t LiveHandles(HandleKind Kind)
{
    std::lock_guard<std::mutex> L(RegistryLock());
    size_t N = 0;
    for (const auto& [Handle, K] : Registry())
        if (K == Kind) ++N;
    return N;
}

CS_INT MessageNumber(CS_INT Layer, CS_INT Origin, CS_INT Severity, CS_INT Number)
{
    return ((Layer & 0xff) << 24) | ((Origin & 0xff) << 16) | ((Severity & 0xff) << 8) | (Number & 0xff);
}

CS_CLIENTMSG_FUNC ClientCallback(CS_CONTEXT* Ctx, CS_CONNECTION* Con)
{
    if (!Ctx && Con) Ctx = Con->Context;
    const DiagQueue* Q = Con ? &Con->Diag : (Ctx ? &Ctx->CtDiag : nullptr);
    if (!Q || Q->Inline) return nullptr;
    if (Con && Con->ClientMsgCbSet) return Con->ClientMsgCb;
    return Ctx ? Ctx->ClientMsgCb : nullptr;
}

CS_RETCODE ClientMessage(CS_CONTEXT* Ctx, CS_CONNECTION* Con, const char* Routine, CS_INT Layer, CS_INT Origin,
                         CS_INT Severity, CS_INT Number, const std::string& Text)
{
    CS_CLIENTMSG M;
    std::memset(&M, 0, sizeof(M));
    M.severity = Severity;
    M.msgnumber = MessageNumber(Layer, Origin, Severity, Number);
    const std::string Whole = std::string(Routine) + "(): " + LayerName(Layer) + ": " + OriginName(Origin) + ": " + Text;
    M.msgstringlen = Fill(M.msgstring, Whole);
    M.osnumber = 0;
    M.osstringlen = 0;
    M.status = 0;
    M.sqlstatelen = 0;
    if (!Ctx && Con) Ctx = Con->Context;
    DebugTrace(Ctx, Con, CS_DBG_ERROR, "client message " + std::to_string(M.msgnumber) + ": " + Whole);
    if (CS_CLIENTMSG_FUNC Cb = ClientCallback(Ctx, Con)) return Cb(Ctx, Con, &M);
    DiagQueue* Q = Con ? &Con->Diag : (Ctx ? &Ctx->CtDiag : nullptr);
    if (!Q) return CS_SUCCEED;
    // The context's queue is shared by the threads of its connections.
    std::unique_lock<std::mutex> L;
    if (Q == &Ctx->CtDiag) L = std::unique_lock<std::mutex>(Ctx->Lock);
    if (!Full(*Q, Q->Client.size())) Q->Add(M);
    return CS_SUCCEED;
}

CS_RETCODE ApiError(CS_CONNECTION* Con, const char* Routine, CS_INT Number, const std::string& Text)
{
    ClientMessage(Con ? Con->Context : nullptr, Con, Routine, LayerUserApi, OriginExternal, CS_SV_API_FAIL, Number,
                  Text);
    return CS_FAIL;
}

CS_RETCODE ApiErrorCtx(CS_CONTEXT* Ctx, const char* Routine, CS_INT Number, const std::string& Text)
{
    ClientMessage(Ctx, nullptr, Routine, LayerUserApi, OriginExternal, CS_SV_API_FAIL, Number, Text);
    return CS_FAIL;
}

void ServerMessage(CS_CONNECTION* Con, const srv::Message& Msg)
{
    if (!Con) return;
    CS_SERVERMSG M;
    std::memset(&M, 0, sizeof(M));
    M.msgnumber = Msg.Number;
    M.state = Msg.State;
    M.severity = Msg.Severity;
    M.textlen = Fill(M.text, Msg.Text);
    M.svrnlen = Fill(M.svrname, Msg.ServerName);
    M.proclen = Fill(M.proc, Msg.ProcName);
    M.line = Msg.Line;
    M.status = 0;
    M.sqlstatelen = 0;
    DebugTrace(Con->Context, Con, CS_DBG_DIAG,
               "server message " + std::to_string(Msg.Number) + " severity " + std::to_string(Msg.Severity) + ": " +
                   Msg.Text);
    CS_SERVERMSG_FUNC Cb = Con->ServerMsgCbSet ? Con->ServerMsgCb : (Con->Context ? Con->Context->ServerMsgCb : nullptr);
    if (!Con->Diag.Inline && Cb) {
        Cb(Con->Context, Con, &M);
        return;
    }
    if (!Full(Con->Diag, Con->Diag.Server.size())) Con->Diag.Add(M);
}

void ServerMessages(CS_CONNECTION* Con, const srv::Messages& Ms)
{
    for (const srv::Message& M : Ms) ServerMessage(Con, M);
}

void CsLibMessage(CS_CONTEXT* Ctx, const char* Routine, CS_INT Severity, CS_INT Number, const std::string& Text)
{
    if (!Ctx) return;
    CS_CLIENTMSG M;
    std::memset(&M, 0, sizeof(M));
    M.severity = Severity;
    M.msgnumber = MessageNumber(LayerCommonLib, OriginCommLib, Severity, Number);
    M.msgstringlen = Fill(M.msgstring, std::string(Routine) + ": " + LayerName(LayerCommonLib) + ": " +
                                           OriginName(OriginCommLib) + ": " + Text);
    if (!Ctx->CsDiag.Inline && Ctx->CsLibMsgCb) {
        Ctx->CsLibMsgCb(Ctx, &M);
        return;
    }
    std::lock_guard<std::mutex> L(Ctx->Lock);
    if (!Full(Ctx->CsDiag, Ctx->CsDiag.Client.size())) Ctx->CsDiag.Add(M);
}

bool CopyOut(const std::string& Text, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen)
{
    if (OutLen) *OutLen = static_cast<CS_INT>(Text.size());
    if (!Buffer) return false;
    if (BufLen == CS_UNUSED || BufLen == CS_NULLTERM) return false;
    if (BufLen < 0) return false;
    const size_t Room = static_cast<size_t>(BufLen);
    char* Dest = static_cast<char*>(Buffer);
    if (Text.size() < Room) {
        std::memcpy(Dest, Text.data(), Text.size());
        Dest[Text.size()] = '\0';
        return true;
    }
    if (Room > 0) {
        std::memcpy(Dest, Text.data(), Room - 1);
        Dest[Room - 1] = '\0';
    }
    return false;
}

bool TextArg(const CS_CHAR* Text, CS_INT Len, std::string& Out)
{
    if (!Text) {
        Out.clear();
        return Len == 0 || Len == CS_UNUSED || Len == CS_NULLTERM;
    }
    if (Len == CS_NULLTERM) {
        Out.assign(Text);
        return true;
    }
    if (Len < 0) return false;
    // A length beyond the text's terminator (a buffer's size) ends there:
    // nothing behind the terminator is read.
    Out.assign(Text, strnlen(Text, static_cast<size_t>(Len)));
    return true;
}

const char* UserDataProperty(std::vector<char>& Data, CS_INT Action, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen)
{
    switch (Action) {
    case CS_SET: {
        if (!Buffer) return "No buffer.";
        const char* P = static_cast<const char*>(Buffer);
        if (BufLen == CS_NULLTERM) {
            Data.assign(P, P + std::strlen(P) + 1);
            return nullptr;
        }
        if (BufLen < 0) return "The length is not valid.";
        Data.assign(P, P + BufLen);
        return nullptr;
    }
    case CS_GET:
        if (!Buffer) return "No buffer.";
        if (BufLen < static_cast<CS_INT>(Data.size())) return "The buffer is too small.";
        if (!Data.empty()) std::memcpy(Buffer, Data.data(), Data.size());
        if (OutLen) *OutLen = static_cast<CS_INT>(Data.size());
        return nullptr;
    case CS_CLEAR:
        Data.clear();
        return nullptr;
    default:
        return "Unknown action.";
    }
}

void DebugTrace(CS_CONTEXT* Ctx, CS_CONNECTION* Con, CS_INT Flag, const std::string& Line)
{
    if (!Ctx || Ctx->DebugFile.empty()) return;
    const CS_INT Flags = Ctx->DebugFlags | (Con ? Con->DebugFlags : 0);
    if (!(Flags & (Flag | CS_DBG_ALL))) return;
    if (FILE* F = std::fopen(Ctx->DebugFile.c_str(), "ab")) {
        std::fprintf(F, "%s\r\n", Line.c_str());
        std::fclose(F);
    }
}

} // namespace oc

namespace oc {

bool SameText(const std::string& A, const std::string& B)
{
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I) {
        char X = A[I], Y = B[I];
        if (X >= 'a' && X <= 'z') X = static_cast<char>(X - 32);
        if (Y >= 'a' && Y <= 'z') Y = static_cast<char>(Y - 32);
        if (X != Y) return false;
    }
    return true;
}

std::string TrimText(const std::string& S)
{
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
    return S.substr(B, E - B);
}

} // namespace oc
