// openclient/ct_context.cpp — Client-Library on a context: ct_init, ct_exit,
// ct_config, ct_callback, ct_debug, and the directory service over the
// server directory file.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>
#include "openclient/directory.h"
#include "openclient/handles.h"
#include "openclient/messages.h"

using namespace oc;

namespace {

// Text that ct_config returns for CS_VER_STRING; nothing in this file changes it, and CS_SET or
// CS_CLEAR on that property is refused.
constexpr const char* kVersionString = "Tarnix Client-Library/11.1 (embedded server)";

// Reads the caller's CS_INT for a CS_SET. A null buffer yields false and leaves Out untouched, so
// the caller reports an error instead of dereferencing it.
bool GetInt(CS_VOID* Buffer, CS_INT& Out)
{
    if (!Buffer) return false;
    Out = *static_cast<CS_INT*>(Buffer);
    return true;
}

// Writes Value for a CS_GET and, when the caller passed OutLen, reports sizeof(CS_INT) as the
// length written. A null buffer yields false and nothing is written.
bool PutInt(CS_VOID* Buffer, CS_INT Value, CS_INT* OutLen)
{
    if (!Buffer) return false;
    *static_cast<CS_INT*>(Buffer) = Value;
    if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
    return true;
}

// Every ct_config refusal in this file passes through here, so all of them carry MsgBadArgument
// under the routine name "ct_config". Unknown properties use MsgUnknownProperty directly instead.
CS_RETCODE ConfigFail(CS_CONTEXT* Ctx, const std::string& Text)
{
    return ApiErrorCtx(Ctx, "ct_config", MsgBadArgument, Text);
}

// Reads or writes one Boolean property.
CS_RETCODE BoolProp(CS_CONTEXT* Ctx, CS_INT Action, CS_BOOL& Field, CS_VOID* Buffer, CS_INT* OutLen)
{
    CS_INT V = 0;
    switch (Action) {
    case CS_SET:
        // Only the exact values CS_TRUE and CS_FALSE pass. Any other integer, say 2, is refused
        // rather than read as true, and Field keeps its old value.
        if (!GetInt(Buffer, V) || (V != CS_TRUE && V != CS_FALSE)) return ConfigFail(Ctx, "The value must be CS_TRUE or CS_FALSE.");
        Field = V;
        return CS_SUCCEED;
    case CS_GET:
        return PutInt(Buffer, Field, OutLen) ? CS_SUCCEED : ConfigFail(Ctx, "No buffer.");
    case CS_CLEAR:
        // Clearing always means false, whatever the property's usual starting value.
        Field = CS_FALSE;
        return CS_SUCCEED;
    default:
        return ConfigFail(Ctx, "Unknown action.");
    }
}

// Shared by the integer properties. CS_SET enforces V >= Min, CS_CLEAR restores Default, and
// CS_NO_LIMIT passes the range test only when AllowNoLimit is true.
CS_RETCODE IntProp(CS_CONTEXT* Ctx, CS_INT Action, CS_INT& Field, CS_INT Default, CS_INT Min, CS_VOID* Buffer,
                   CS_INT* OutLen, bool AllowNoLimit)
{
    CS_INT V = 0;
    switch (Action) {
    case CS_SET:
        if (!GetInt(Buffer, V)) return ConfigFail(Ctx, "No buffer.");
        // With Min 1, a value of 0 or -5 is refused. CS_NO_LIMIT is the one value under Min that
        // can pass, and only for properties that allow it. A refused value leaves Field as it was.
        if (V < Min && !(AllowNoLimit && V == CS_NO_LIMIT)) return ConfigFail(Ctx, "The value is out of range.");
        Field = V;
        return CS_SUCCEED;
    case CS_GET:
        return PutInt(Buffer, Field, OutLen) ? CS_SUCCEED : ConfigFail(Ctx, "No buffer.");
    case CS_CLEAR:
        Field = Default;
        return CS_SUCCEED;
    default:
        return ConfigFail(Ctx, "Unknown action.");
    }
}

// Shared by the text properties. An empty Field means not set: CS_CLEAR empties it and CS_GET then
// reports Default, so setting an empty string and clearing look the same to a later read.
CS_RETCODE TextProp(CS_CONTEXT* Ctx, CS_INT Action, std::string& Field, const std::string& Default, CS_VOID* Buffer,
                    CS_INT BufLen, CS_INT* OutLen)
{
    switch (Action) {
    case CS_SET: {
        std::string V;
        // TextArg decides how BufLen is read; a null buffer is refused before TextArg is
        // consulted.
        if (!Buffer || !TextArg(static_cast<const CS_CHAR*>(Buffer), BufLen, V))
            return ConfigFail(Ctx, "The text or its length is not valid.");
        // A length beyond the text's end stops at its terminator.
        const size_t Nul = V.find('\0');
        if (Nul != std::string::npos) V.resize(Nul);
        Field = V;
        return CS_SUCCEED;
    }
    case CS_GET: {
        // Default is what a read reports while nothing is set. For CS_IFILE that is
        // DefaultDirectoryFile(), the same file ct_ds_lookup falls back to.
        const std::string& V = Field.empty() ? Default : Field;
        if (!CopyOut(V, Buffer, BufLen, OutLen)) return ConfigFail(Ctx, "The buffer is too small.");
        return CS_SUCCEED;
    }
    case CS_CLEAR:
        Field.clear();
        return CS_SUCCEED;
    default:
        return ConfigFail(Ctx, "Unknown action.");
    }
}

void DropDsObject(CS_DS_OBJECT* Obj)
{
    // The object is taken out of its connection's list before it is deleted, so the list never
    // keeps a pointer to freed memory; only the first match is erased.
    if (Obj->Connection) {
        auto& V = Obj->Connection->DsObjects;
        for (auto It = V.begin(); It != V.end(); ++It)
            if (*It == Obj) {
                V.erase(It);
                break;
            }
    }
    // Unregistering makes later IsLive checks on this pointer fail, which is how ct_ds_objinfo and
    // ct_ds_dropobj refuse a dropped object.
    UnregisterHandle(Obj);
    delete Obj;
}

} // namespace

namespace oc {
// Each DropDsObject call erases its object from this same vector, so taking back() until the
// vector is empty never walks an invalidated iterator.
void DropConnectionDsObjects(CS_CONNECTION* Con)
{
    while (!Con->DsObjects.empty()) DropDsObject(Con->DsObjects.back());
}
} // namespace oc

extern "C" {

// Only CS_VERSION_100 and CS_VERSION_110 are accepted. The Version argument is not stored here;
// the flag set below is what ct_exit tests.
CS_RETCODE ct_init(CS_CONTEXT* Context, CS_INT Version)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    if (Version != CS_VERSION_100 && Version != CS_VERSION_110)
        return ApiErrorCtx(Context, "ct_init", MsgBadArgument, "The version is not supported.");
    Context->CtInitialised = true;
    return CS_SUCCEED;
}

CS_RETCODE ct_exit(CS_CONTEXT* Context, CS_INT Option)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    // Without a prior ct_init there is nothing to close, and the call succeeds.
    if (!Context->CtInitialised) return CS_SUCCEED;
    std::vector<CS_CONNECTION*> Connections;
    bool Open = false;
    {
        std::lock_guard<std::mutex> L(Context->Lock);
        // The list is copied under the lock, so the loop below walks a snapshot and Context->Lock
        // is not held while each connection is closed and dropped.
        Connections = Context->Connections;
        Open = Context->Sessions > 0;
    }
    // An open session without CS_FORCE_EXIT refuses the whole exit and leaves every connection as
    // it was.
    if (Open && Option != CS_FORCE_EXIT)
        return ApiErrorCtx(Context, "ct_exit", MsgBadSequence,
                           "Connections are still open; close them or use CS_FORCE_EXIT.");
    // Closes and drops every connection of the context.
    for (auto It = Connections.rbegin(); It != Connections.rend(); ++It) {
        // The snapshot is walked from its last entry to its first.
        CS_CONNECTION* Con = *It;
        // Its lock is taken again by the two routines: a routine of another
        // thread on it ends first.
        ConnectionCall Call(Con, "ct_exit");
        // A connection whose call guard fails is skipped, yet it still leaves the context's list
        // below.
        if (!Call) continue;
        // Only a connection with a session needs closing; the drop follows in either case.
        if (Con->Session) ct_close(Con, CS_FORCE_CLOSE);
        ct_con_drop(Con);
    }
    {
        std::lock_guard<std::mutex> L(Context->Lock);
        // The list is emptied after the loop, so even skipped connections are no longer tracked by
        // the context.
        Context->Connections.clear();
    }
    // Cleared so that a second ct_exit returns at once, until ct_init runs again.
    Context->CtInitialised = false;
    return CS_SUCCEED;
}

CS_RETCODE ct_config(CS_CONTEXT* Context, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                     CS_INT* OutLen)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    // The action is checked before the property, so a bad action on a read-only property reports
    // "Unknown action." rather than the read-only text.
    if (Action != CS_SET && Action != CS_GET && Action != CS_CLEAR) return ConfigFail(Context, "Unknown action.");
    switch (Property) {
    case CS_IFILE: return TextProp(Context, Action, Context->IFile, DefaultDirectoryFile(), Buffer, BufLen, OutLen);
    // MaxConnect starts at 25, must be at least 1, and does not take CS_NO_LIMIT.
    case CS_MAX_CONNECT: return IntProp(Context, Action, Context->MaxConnect, 25, 1, Buffer, OutLen, false);
    // The timeout and the text limit start unlimited and the login timeout starts at 60. All three
    // take values from 1 up or CS_NO_LIMIT, so 0 is refused.
    case CS_TIMEOUT: return IntProp(Context, Action, Context->Timeout, CS_NO_LIMIT, 1, Buffer, OutLen, true);
    case CS_LOGIN_TIMEOUT: return IntProp(Context, Action, Context->LoginTimeout, 60, 1, Buffer, OutLen, true);
    case CS_TEXTLIMIT: return IntProp(Context, Action, Context->TextLimit, CS_NO_LIMIT, 1, Buffer, OutLen, true);
    case CS_NOINTERRUPT: return BoolProp(Context, Action, Context->NoInterrupt, Buffer, OutLen);
    case CS_HIDDEN_KEYS: return BoolProp(Context, Action, Context->HiddenKeys, Buffer, OutLen);
    case CS_EXPOSE_FMTS: return BoolProp(Context, Action, Context->ExposeFormats, Buffer, OutLen);
    case CS_EXTERNAL_CONFIG: return BoolProp(Context, Action, Context->ExternalConfig, Buffer, OutLen);
    case CS_CONFIG_FILE: return TextProp(Context, Action, Context->ConfigFile, "", Buffer, BufLen, OutLen);
    // NetIo takes one of three set values rather than a range, so it is handled here instead of by
    // IntProp; CS_CLEAR returns it to CS_SYNC_IO.
    case CS_NETIO: {
        if (Action == CS_SET) {
            CS_INT V = 0;
            if (!GetInt(Buffer, V) || (V != CS_SYNC_IO && V != CS_ASYNC_IO && V != CS_DEFER_IO))
                return ConfigFail(Context, "The value must be CS_SYNC_IO, CS_ASYNC_IO or CS_DEFER_IO.");
            Context->NetIo = V;
            return CS_SUCCEED;
        }
        if (Action == CS_CLEAR) {
            Context->NetIo = CS_SYNC_IO;
            return CS_SUCCEED;
        }
        // The action was checked at the top, so only CS_GET reaches this line.
        return PutInt(Buffer, Context->NetIo, OutLen) ? CS_SUCCEED : ConfigFail(Context, "No buffer.");
    }
    case CS_VER_STRING:
        if (Action != CS_GET) return ConfigFail(Context, "CS_VER_STRING can only be read.");
        // A CopyOut failure, as for a buffer shorter than the text, is reported as a buffer that
        // is too small.
        if (!CopyOut(kVersionString, Buffer, BufLen, OutLen)) return ConfigFail(Context, "The buffer is too small.");
        return CS_SUCCEED;
    case CS_VERSION:
        if (Action != CS_GET) return ConfigFail(Context, "CS_VERSION can only be read.");
        return PutInt(Buffer, Context->Version, OutLen) ? CS_SUCCEED : ConfigFail(Context, "No buffer.");
    case CS_USERDATA:
        // UserDataProperty returns null on success, or the text explaining the refusal, which
        // becomes the ct_config error message.
        if (const char* Refused = UserDataProperty(Context->UserData, Action, Buffer, BufLen, OutLen))
            return ConfigFail(Context, Refused);
        return CS_SUCCEED;
    default:
        return ApiErrorCtx(Context, "ct_config", MsgUnknownProperty, kTextUnknownProperty);
    }
}

CS_RETCODE ct_callback(CS_CONTEXT* Context, CS_CONNECTION* Connection, CS_INT Action, CS_INT Type, CS_VOID* Func)
{
    // With a connection, the call runs under the connection's guard and errors go to the
    // connection. Otherwise the context handle is checked and errors go to the context.
    const bool OnConnection = Connection != nullptr;
    std::optional<ConnectionCall> Call;
    if (OnConnection) Call.emplace(Connection, "ct_callback", true);
    if (OnConnection && !*Call) return CS_FAIL;
    if (!OnConnection && !IsLive(Context, HandleKind::Context)) return CS_FAIL;
    // When a connection is given, its own context is used and the Context argument is not read.
    CS_CONTEXT* Ctx = OnConnection ? Connection->Context : Context;
    if (Action != CS_SET && Action != CS_GET) {
        return OnConnection ? ApiError(Connection, "ct_callback", MsgBadArgument, "Unknown action.")
                            : ApiErrorCtx(Ctx, "ct_callback", MsgBadArgument, "Unknown action.");
    }
    // For CS_GET, Func is the address the routine is written to, so it cannot be null. For CS_SET
    // it is the routine itself and is stored as given, null included.
    if (Action == CS_GET && !Func) {
        return OnConnection ? ApiError(Connection, "ct_callback", MsgBadArgument, "No buffer for the routine.")
                            : ApiErrorCtx(Ctx, "ct_callback", MsgBadArgument, "No buffer for the routine.");
    }
    // Each slot: the connection's own (when set) or the context's.
    auto Slot = [&](auto& ConField, bool& ConSet, auto& CtxField) -> CS_RETCODE {
        using F = std::remove_reference_t<decltype(CtxField)>;
        // F is the context field's function-pointer type. A SET on a connection fills the
        // connection's slot and marks it set; a GET on a connection returns its own routine only
        // when marked, else the context's. The mark stays true once set, even if a null routine
        // was installed.
        if (Action == CS_SET) {
            F Fn = reinterpret_cast<F>(Func);
            if (OnConnection) {
                ConField = Fn;
                ConSet = true;
            } else {
                CtxField = Fn;
            }
        } else {
            // Example: with a context server-message routine A and no connection-level set, a
            // connection GET gives A. After a connection SET of B, the same GET gives B, while a
            // context GET still gives A.
            F Fn = OnConnection ? (ConSet ? ConField : CtxField) : CtxField;
            *static_cast<F*>(Func) = Fn;
        }
        return CS_SUCCEED;
    };
    // For a context-level call, the connection field and the context field are the same member,
    // and Dummy takes the set flag that nothing reads.
    bool Dummy = false;
    switch (Type) {
    case CS_SERVERMSG_CB:
        return OnConnection ? Slot(Connection->ServerMsgCb, Connection->ServerMsgCbSet, Ctx->ServerMsgCb)
                            : Slot(Ctx->ServerMsgCb, Dummy, Ctx->ServerMsgCb);
    case CS_CLIENTMSG_CB:
        return OnConnection ? Slot(Connection->ClientMsgCb, Connection->ClientMsgCbSet, Ctx->ClientMsgCb)
                            : Slot(Ctx->ClientMsgCb, Dummy, Ctx->ClientMsgCb);
    case CS_COMPLETION_CB:
        return OnConnection ? Slot(Connection->CompletionCb, Connection->CompletionCbSet, Ctx->CompletionCb)
                            : Slot(Ctx->CompletionCb, Dummy, Ctx->CompletionCb);
    case CS_DS_LOOKUP_CB:
        return OnConnection ? Slot(Connection->DsLookupCb, Connection->DsLookupCbSet, Ctx->DsLookupCb)
                            : Slot(Ctx->DsLookupCb, Dummy, Ctx->DsLookupCb);
    case CS_NOTIF_CB:
        // The notification routine has only a context-level slot, held as an untyped pointer. A
        // call naming a connection reads and writes its context's slot.
        if (Action == CS_SET) Ctx->NotifCb = Func;
        else *static_cast<CS_VOID**>(Func) = Ctx->NotifCb;
        return CS_SUCCEED;
    default:
        return OnConnection ? ApiError(Connection, "ct_callback", MsgBadArgument, "Unknown callback type.")
                            : ApiErrorCtx(Ctx, "ct_callback", MsgBadArgument, "Unknown callback type.");
    }
}

CS_RETCODE ct_debug(CS_CONTEXT* Context, CS_CONNECTION* Connection, CS_INT Operation, CS_INT Flag,
                    const CS_CHAR* FileName, CS_INT FileNameLen)
{
    std::optional<ConnectionCall> Call;
    // Same scoping as ct_callback: a given connection is guarded and gets the errors, otherwise
    // the context handle is checked.
    if (Connection) Call.emplace(Connection, "ct_debug", true);
    if (Connection && !*Call) return CS_FAIL;
    if (!Connection && !IsLive(Context, HandleKind::Context)) return CS_FAIL;
    CS_CONTEXT* Ctx = Connection ? Connection->Context : Context;
    auto Fail = [&](const std::string& Text) {
        return Connection ? ApiError(Connection, "ct_debug", MsgBadArgument, Text)
                          : ApiErrorCtx(Ctx, "ct_debug", MsgBadArgument, Text);
    };
    switch (Operation) {
    case CS_SET_DBG_FILE:
    case CS_SET_PROTOCOL_FILE: {
        std::string Name;
        // A positive length is taken as a buffer size. For example, "trace.log" followed by a NUL
        // in a 64-byte buffer gives a 9-character name. Any other length, or a null name, goes to
        // TextArg.
        if (FileName && FileNameLen > 0) {
            // A buffer longer than the name ends at its terminator.
            size_t N = 0;
            while (N < static_cast<size_t>(FileNameLen) && FileName[N]) ++N;
            Name.assign(FileName, N);
        } else if (!TextArg(FileName, FileNameLen, Name)) {
            return Fail("The file name or its length is not valid.");
        }
        // The protocol file name is checked like the debug file's, but it is not recorded.
        if (Operation == CS_SET_PROTOCOL_FILE) return CS_SUCCEED;
        // An empty name turns the debug file off.
        if (Name.empty()) {
            Ctx->DebugFile.clear();
            return CS_SUCCEED;
        }
        const std::string Path = LocalPath(Name);
        // The file is opened for appending only to prove it can be written, then closed at once;
        // only its path is kept.
        FILE* F = std::fopen(Path.c_str(), "ab");
        if (!F) {
            // On failure, DebugFile keeps its earlier value.
            ClientMessage(Ctx, Connection, "ct_debug", LayerUserApi, OriginExternal, CS_SV_CONFIG_FAIL, MsgDebugFile,
                          "The debug file '" + Name + "' cannot be opened.");
            return CS_FAIL;
        }
        std::fclose(F);
        Ctx->DebugFile = Path;
        DebugTrace(Ctx, Connection, CS_DBG_ALL, "debug file opened");
        return CS_SUCCEED;
    }
    case CS_SET_FLAG:
    case CS_CLEAR_FLAG: {
        const CS_INT Known = CS_DBG_ALL | CS_DBG_ASYNC | CS_DBG_ERROR | CS_DBG_MEM | CS_DBG_PROTOCOL |
                             CS_DBG_PROTOCOL_STATES | CS_DBG_API_STATES | CS_DBG_DIAG | CS_DBG_NETWORK |
                             CS_DBG_API_LOGCALL;
        // A Flag with any bit outside Known is refused whole; none of its known bits are applied.
        if (Flag & ~Known) return Fail("Unknown debug flag.");
        // A connection keeps flags of its own, separate from its context's, and the call changes
        // only the bits it names.
        CS_INT& Flags = Connection ? Connection->DebugFlags : Ctx->DebugFlags;
        // Flags are added or removed bit by bit. For example, setting CS_DBG_ERROR on flags that
        // hold CS_DBG_MEM leaves both set.
        if (Operation == CS_SET_FLAG) Flags |= Flag;
        else Flags &= ~Flag;
        DebugTrace(Ctx, Connection, CS_DBG_ALL,
                   std::string(Operation == CS_SET_FLAG ? "set" : "cleared") + " debug flags " + std::to_string(Flag));
        return CS_SUCCEED;
    }
    default:
        return Fail("Unknown operation.");
    }
}

CS_RETCODE ct_ds_lookup(CS_CONNECTION* Connection, CS_INT Action, CS_INT* ReqId, CS_DS_LOOKUP_INFO* Info,
                        CS_VOID* UserData)
{
    ConnectionCall Call(Connection, "ct_ds_lookup");
    if (!Call) return CS_FAIL;
    // Only CS_SET is handled.
    if (Action != CS_SET) return ApiError(Connection, "ct_ds_lookup", MsgBadArgument, "Only CS_SET is supported.");
    if (!Info || !Info->objclass) return ApiError(Connection, "ct_ds_lookup", MsgBadArgument, "No object class given.");
    const CS_OID& Oid = *Info->objclass;
    // The class length must lie from 0 to CS_MAX_DS_STRING; the class text then ends at its first
    // NUL, if any.
    if (Oid.oid_length < 0 || Oid.oid_length > CS_MAX_DS_STRING)
        return ApiError(Connection, "ct_ds_lookup", MsgBadArgument, "The object class length is not valid.");
    std::string Class(Oid.oid_buffer, static_cast<size_t>(Oid.oid_length));
    const size_t Nul = Class.find('\0');
    if (Nul != std::string::npos) Class.resize(Nul);
    CS_CONTEXT* Ctx = Connection->Context;
    // The connection's own lookup routine wins when one was set through ct_callback; otherwise the
    // context's is used. With neither, the lookup is refused before a request id is given.
    CS_DS_LOOKUP_FUNC Cb = Connection->DsLookupCbSet ? Connection->DsLookupCb : Ctx->DsLookupCb;
    if (!Cb) return ApiError(Connection, "ct_ds_lookup", MsgBadSequence, "No CS_DS_LOOKUP_CB routine is installed.");
    // One counter serves every connection, so request ids rise across the process starting at 1.
    // The id is handed out before the directory is read, so a failed read still uses one.
    static std::atomic<CS_INT> NextRequest{0};
    const CS_INT Request = ++NextRequest;
    if (ReqId) *ReqId = Request;

    std::vector<ServerEntry> Entries;
    // Only the server object class reads the directory file, from the context's CS_IFILE or the
    // default; any other class yields no entries.
    if (Class == CS_OID_OBJSERVER) {
        std::string Error;
        const std::string File = Ctx->IFile.empty() ? DefaultDirectoryFile() : Ctx->IFile;
        // A file that cannot be read is reported, and the callback is not called.
        if (!ReadDirectoryFile(File, Entries, Error)) {
            ClientMessage(Ctx, Connection, "ct_ds_lookup", LayerDirectory, OriginInternal, CS_SV_CONFIG_FAIL, MsgIFile,
                          Error);
            return CS_FAIL;
        }
    }
    // With no entries, the callback is called once with a count of 0 and no object.
    if (Entries.empty()) {
        Cb(Connection, Request, CS_SUCCEED, 0, nullptr, UserData);
        return CS_SUCCEED;
    }
    const CS_INT Count = static_cast<CS_INT>(Entries.size());
    // Each entry becomes a handle owned by the connection, freed by ct_ds_dropobj or along with
    // the connection's objects, and every call carries the total Count. The loop stops when the
    // callback returns anything but CS_CONTINUE: with three entries and CS_SUCCEED on the first
    // call, only one object is made. The lookup succeeds whatever the callback returned.
    for (const ServerEntry& E : Entries) {
        CS_DS_OBJECT* Obj = new CS_DS_OBJECT;
        Obj->Connection = Connection;
        Obj->CommonName = E.Name;
        Obj->ClassOid = Class;
        Obj->Protocol = E.Protocol;
        Obj->Address = E.Address;
        RegisterHandle(Obj, HandleKind::DsObject);
        Connection->DsObjects.push_back(Obj);
        if (Cb(Connection, Request, CS_SUCCEED, Count, Obj, UserData) != CS_CONTINUE) break;
    }
    return CS_SUCCEED;
}

CS_RETCODE ct_ds_objinfo(CS_DS_OBJECT* Object, CS_INT Action, CS_INT ObjInfo, CS_INT Number, CS_VOID* Buffer,
                         CS_INT BufLen, CS_INT* OutLen)
{
    (void)Number;
    if (!IsLive(Object, HandleKind::DsObject)) return CS_FAIL;
    // The owning connection is used for messages only while it is still live. Without it, every
    // error below returns CS_FAIL with no message.
    CS_CONNECTION* Con = IsLive(Object->Connection, HandleKind::Connection) ? Object->Connection : nullptr;
    if (Action != CS_GET) return Con ? ApiError(Con, "ct_ds_objinfo", MsgBadArgument, "Only CS_GET is supported.") : CS_FAIL;
    std::string Text;
    switch (ObjInfo) {
    case CS_DS_COMMONNAME: Text = Object->CommonName; break;
    // Built from the common name: "srv1" gives "CN=srv1".
    case CS_DS_DIST_NAME: Text = "CN=" + Object->CommonName; break;
    case CS_DS_CLASSOID:
        // The buffer must hold a whole CS_OID, which is zeroed before the class text and its
        // length are copied in. A short buffer fails without a message.
        if (!Buffer || BufLen < static_cast<CS_INT>(sizeof(CS_OID))) return CS_FAIL;
        {
            CS_OID* Oid = static_cast<CS_OID*>(Buffer);
            std::memset(Oid, 0, sizeof(CS_OID));
            Oid->oid_length = static_cast<CS_INT>(Object->ClassOid.size());
            std::memcpy(Oid->oid_buffer, Object->ClassOid.data(), Object->ClassOid.size());
            if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_OID));
        }
        return CS_SUCCEED;
    case CS_DS_NUMATTR:
        // The objects carry no attributes, so the count is always 0.
        if (!Buffer) return CS_FAIL;
        *static_cast<CS_INT*>(Buffer) = 0;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    default:
        return Con ? ApiError(Con, "ct_ds_objinfo", MsgUnknownProperty, kTextUnknownProperty) : CS_FAIL;
    }
    // Both name cases end here and are copied out by CopyOut.
    if (!CopyOut(Text, Buffer, BufLen, OutLen))
        return Con ? ApiError(Con, "ct_ds_objinfo", MsgBadArgument, "The buffer is too small.") : CS_FAIL;
    return CS_SUCCEED;
}

CS_RETCODE ct_ds_dropobj(CS_CONNECTION* Connection, CS_DS_OBJECT* Object)
{
    ConnectionCall Call(Connection, "ct_ds_dropobj");
    if (!Call) return CS_FAIL;
    // DropDsObject unlinks the object from the list of the connection that made it, then
    // unregisters and deletes it, so the handle is unusable afterwards.
    if (!IsLive(Object, HandleKind::DsObject)) return ApiError(Connection, "ct_ds_dropobj", MsgBadHandle, kTextBadHandle);
    DropDsObject(Object);
    return CS_SUCCEED;
}

} // extern "C"
