// openclient/cslib.cpp — CS-Library: contexts, locales, conversion and the
// CS-Library message queue.
#include <cstring>
#include <string>
#include <vector>
#include "openclient/handles.h"
#include "openclient/messages.h"
#include "openclient/thread_scratch.h"
#include "openclient/values.h"

using namespace oc;

namespace {

// The names the server knows.
const char* const kLanguages[] = {"us_english", "english", "french", "german", "spanish", "italian", "portuguese",
                                  "japanese", "chinese", "korean", "polish", "russian"};
// Known matches a name against these lists with SameText, but cs_locale stores the caller's
// trimmed text rather than the list entry, so the stored spelling is the caller's own.
const char* const kCharsets[] = {"iso_1", "cp850", "cp437", "cp1252", "cp1250", "cp1251", "cp866", "roman8",
                                 "mac", "ascii_8", "iso88592", "iso88595", "koi8", "sjis", "eucjis", "utf8"};
const char* const kSortOrders[] = {"binary", "nocase", "dictionary", "noaccents", "nocasepref", "bin_iso_1",
                                   "bin_cp850", "bin_cp1252", "bin_utf8"};

// Linear scan of a fixed array. Taking the list by array reference lets N come from the list
// itself, so callers pass no count.
template <size_t N>
bool Known(const char* const (&List)[N], const std::string& Name)
{
    for (const char* Item : List)
        if (SameText(Name, Item)) return true;
    return false;
}

// The context that cs_ctx_global hands out. cs_ctx_drop resets it to null when this context is
// dropped, and cs_ctx_global also checks IsLive before reusing it.
CS_CONTEXT* GlobalContext = nullptr;

// Turns a conversion error into one CS-Library message tagged cs_convert and always returns
// CS_FAIL, so a caller can return its result directly. Any error not listed, Unsupported included,
// takes the default message.
CS_RETCODE ConvFailure(CS_CONTEXT* Ctx, srv::ConvError E)
{
    switch (E) {
    case srv::ConvError::Syntax: CsLibMessage(Ctx, "cs_convert", CS_SV_API_FAIL, MsgConvSyntax, kTextConvSyntax); break;
    case srv::ConvError::Overflow:
        CsLibMessage(Ctx, "cs_convert", CS_SV_API_FAIL, MsgConvOverflow, kTextConvOverflow);
        break;
    case srv::ConvError::Truncated:
        CsLibMessage(Ctx, "cs_convert", CS_SV_API_FAIL, MsgConvTruncated, kTextConvTruncated);
        break;
    case srv::ConvError::Precision:
        CsLibMessage(Ctx, "cs_convert", CS_SV_API_FAIL, MsgConvPrecision, kTextConvPrecision);
        break;
    default:
        CsLibMessage(Ctx, "cs_convert", CS_SV_API_FAIL, MsgConvUnsupported, kTextConvUnsupported);
        break;
    }
    return CS_FAIL;
}

} // namespace

extern "C" {

// The output is cleared before the version check, so a refused call leaves no stale pointer. Only
// CS_VERSION_100 and CS_VERSION_110 pass. The context's own locale points back at it, and
// registering the handle is what later IsLive checks look for.
CS_RETCODE cs_ctx_alloc(CS_INT Version, CS_CONTEXT** Context)
{
    if (!Context) return CS_FAIL;
    *Context = nullptr;
    if (Version != CS_VERSION_100 && Version != CS_VERSION_110) return CS_FAIL;
    CS_CONTEXT* Ctx = new CS_CONTEXT;
    Ctx->Version = Version;
    Ctx->Locale.Context = Ctx;
    RegisterHandle(Ctx, HandleKind::Context);
    *Context = Ctx;
    return CS_SUCCEED;
}

// Returns the shared context while it is still registered, and otherwise allocates a new one and
// remembers it. Version is not looked at when an existing context is returned, so a later caller
// asking for another version still gets the first context.
CS_RETCODE cs_ctx_global(CS_INT Version, CS_CONTEXT** Context)
{
    if (!Context) return CS_FAIL;
    if (GlobalContext && IsLive(GlobalContext, HandleKind::Context)) {
        *Context = GlobalContext;
        return CS_SUCCEED;
    }
    const CS_RETCODE R = cs_ctx_alloc(Version, Context);
    if (R == CS_SUCCEED) GlobalContext = *Context;
    return R;
}

// Unregistering before the delete makes IsLive refuse the stale pointer afterwards. Clearing
// GlobalContext keeps cs_ctx_global from handing out the freed context again.
CS_RETCODE cs_ctx_drop(CS_CONTEXT* Context)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    // Client-Library must be shut down first (ct_exit).
    if (Context->CtInitialised) {
        ApiErrorCtx(Context, "cs_ctx_drop", MsgBadSequence, "ct_exit() must be called before the context is dropped.");
        return CS_FAIL;
    }
    UnregisterHandle(Context);
    if (GlobalContext == Context) GlobalContext = nullptr;
    delete Context;
    return CS_SUCCEED;
}

CS_RETCODE cs_config(CS_CONTEXT* Context, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                     CS_INT* OutLen)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    // Posts a bad-argument message through the context and yields CS_FAIL; the Action check runs
    // once, before the Property dispatch.
    auto Fail = [Context](const char* Text) {
        CsLibMessage(Context, "cs_config", CS_SV_API_FAIL, MsgBadArgument, Text);
        return CS_FAIL;
    };
    if (Action != CS_SET && Action != CS_GET && Action != CS_CLEAR) return Fail("Unknown action.");
    switch (Property) {
    case CS_MESSAGE_CB:
        // On CS_SET the callback travels in Buffer itself. On CS_GET, Buffer must point at a
        // CS_CSLIBMSG_FUNC to receive it. Setting with a null Buffer clears the callback, just as
        // CS_CLEAR does.
        if (Action == CS_SET) Context->CsLibMsgCb = reinterpret_cast<CS_CSLIBMSG_FUNC>(Buffer);
        else if (Action == CS_CLEAR) Context->CsLibMsgCb = nullptr;
        else if (!Buffer) return Fail("No buffer.");
        else *static_cast<CS_CSLIBMSG_FUNC*>(Buffer) = Context->CsLibMsgCb;
        return CS_SUCCEED;
    case CS_USERDATA:
        // UserDataProperty returns null on success, or the refusal text that becomes the message.
        if (const char* Refused = UserDataProperty(Context->UserData, Action, Buffer, BufLen, OutLen))
            return Fail(Refused);
        return CS_SUCCEED;
    case CS_LOC_PROP: {
        if (Action == CS_CLEAR) return Fail("CS_LOC_PROP cannot be cleared.");
        // Only the three names are copied, never the Context back-pointer, so each locale stays
        // tied to the context that allocated it. CS_SET copies the caller's locale into the
        // context; CS_GET copies the other way.
        CS_LOCALE* L = static_cast<CS_LOCALE*>(Buffer);
        if (!IsLive(L, HandleKind::Locale)) return Fail("Not a locale handle.");
        CS_LOCALE& From = Action == CS_SET ? *L : Context->Locale;
        CS_LOCALE& To = Action == CS_SET ? Context->Locale : *L;
        To.Language = From.Language;
        To.Charset = From.Charset;
        To.SortOrder = From.SortOrder;
        return CS_SUCCEED;
    }
    default:
        CsLibMessage(Context, "cs_config", CS_SV_API_FAIL, MsgUnknownProperty, kTextUnknownProperty);
        return CS_FAIL;
    }
}

CS_RETCODE cs_loc_alloc(CS_CONTEXT* Context, CS_LOCALE** Locale)
{
    if (!Locale) return CS_FAIL;
    *Locale = nullptr;
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    CS_LOCALE* L = new CS_LOCALE;
    L->Context = Context;
    // A new locale starts as a copy of the context's current names, so names set earlier through
    // CS_LOC_PROP are inherited.
    L->Language = Context->Locale.Language;
    L->Charset = Context->Locale.Charset;
    L->SortOrder = Context->Locale.SortOrder;
    RegisterHandle(L, HandleKind::Locale);
    *Locale = L;
    return CS_SUCCEED;
}

CS_RETCODE cs_loc_drop(CS_CONTEXT* Context, CS_LOCALE* Locale)
{
    if (!IsLive(Context, HandleKind::Context) || !IsLive(Locale, HandleKind::Locale)) return CS_FAIL;
    // A locale can be dropped only through the context that allocated it.
    if (Locale->Context != Context) return CS_FAIL;
    {
        // Connections still pointing at this locale are detached under the context lock before the
        // delete, so none keeps a pointer to freed memory.
        std::lock_guard<std::mutex> L(Context->Lock);
        for (CS_CONNECTION* Con : Context->Connections)
            if (Con->Locale == Locale) Con->Locale = nullptr;
    }
    UnregisterHandle(Locale);
    delete Locale;
    return CS_SUCCEED;
}

CS_RETCODE cs_locale(CS_CONTEXT* Context, CS_INT Action, CS_LOCALE* Locale, CS_INT Type, CS_CHAR* Buffer,
                     CS_INT BufLen, CS_INT* OutLen)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    if (!IsLive(Locale, HandleKind::Locale)) {
        CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgBadHandle, kTextBadHandle);
        return CS_FAIL;
    }
    // CS_SET checks a name against the lists and stores it; CS_GET copies one stored name out. Any
    // other Action reaches the unknown-action message at the end.
    if (Action == CS_SET) {
        std::string Name;
        // A null Buffer leaves Name empty. TrimText runs before matching, and the trimmed form is
        // what gets stored.
        if (Buffer && !TextArg(Buffer, BufLen, Name)) return CS_FAIL;
        Name = TrimText(Name);
        switch (Type) {
        // A non-empty name under CS_LC_ALL breaks out to the not-known message, so CS_LC_ALL can
        // only reset.
        case CS_LC_ALL:
            // No name (or an empty one): back to the defaults.
            if (!Name.empty()) break;
            Locale->Language = "us_english";
            Locale->Charset = "iso_1";
            Locale->SortOrder = "binary";
            return CS_SUCCEED;
        case CS_SYB_LANG:
            if (Known(kLanguages, Name)) { Locale->Language = Name; return CS_SUCCEED; }
            break;
        case CS_SYB_CHARSET:
            if (Known(kCharsets, Name)) { Locale->Charset = Name; return CS_SUCCEED; }
            break;
        case CS_SYB_SORTORDER:
            if (Known(kSortOrders, Name)) { Locale->SortOrder = Name; return CS_SUCCEED; }
            break;
        default:
            CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgBadArgument, "Unknown locale type.");
            return CS_FAIL;
        }
        // Reached by a known type whose name is not in its list, for example CS_SYB_CHARSET with a
        // charset absent from kCharsets. The locale is left unchanged.
        CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgLocale, "The locale name '" + Name + "' is not known.");
        return CS_FAIL;
    }
    if (Action == CS_GET) {
        const std::string* Value = nullptr;
        // Only the three CS_SYB_ types can be read; CS_LC_ALL and the other CS_LC_ types are
        // refused here.
        switch (Type) {
        case CS_SYB_LANG: Value = &Locale->Language; break;
        case CS_SYB_CHARSET: Value = &Locale->Charset; break;
        case CS_SYB_SORTORDER: Value = &Locale->SortOrder; break;
        default:
            CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgBadArgument, "Unknown locale type.");
            return CS_FAIL;
        }
        if (!CopyOut(*Value, Buffer, BufLen, OutLen)) {
            CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgBadArgument, "The buffer is too small.");
            return CS_FAIL;
        }
        return CS_SUCCEED;
    }
    CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgBadArgument, "Unknown action.");
    return CS_FAIL;
}

// Unpacks the source into a per-thread value, packs that into per-thread scratch sized for the
// destination, and copies to DestData only after packing succeeds.
CS_RETCODE cs_convert(CS_CONTEXT* Context, CS_DATAFMT* SrcFmt, const CS_VOID* SrcData, CS_DATAFMT* DestFmt,
                      CS_VOID* DestData, CS_INT* OutLen)
{
    // Zeroed first, so every failure path reports a length of zero.
    if (OutLen) *OutLen = 0;
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    if (!SrcFmt || !DestFmt || !DestData) {
        CsLibMessage(Context, "cs_convert", CS_SV_API_FAIL, MsgBadArgument, "A format or the destination is missing.");
        return CS_FAIL;
    }
    // The scratch value is reused per thread, so concurrent conversions never share it.
    static ThreadScratch<srv::Value> ValueScratch;
    srv::Value& Value = ValueScratch.Get();
    if (!SrcData) {
        // A null SrcData is treated as a NULL of the source's server type, not as an error.
        Value.SetNull(ServerType(SrcFmt->datatype));
    } else {
        CS_INT Len = SrcFmt->maxlength;
        // With CS_FMT_NULLTERM, a character source ends at its first zero byte within maxlength. A
        // zero at offset 3 with maxlength 7 makes Len 3; with no zero byte, all 7 bytes are used.
        if (IsCharFormat(SrcFmt->datatype) && Len > 0 && (SrcFmt->format & CS_FMT_NULLTERM)) {
            const void* Nul = std::memchr(SrcData, 0, static_cast<size_t>(Len));
            if (Nul) Len = static_cast<CS_INT>(static_cast<const char*>(Nul) - static_cast<const char*>(SrcData));
        }
        const srv::ConvError E = Unpack(SrcFmt->datatype, SrcData, Len, Value);
        if (E != srv::ConvError::None) return ConvFailure(Context, E);
    }
    const CS_INT T = DestFmt->datatype;
    // Any type that is neither character nor binary counts as fixed-size. VARCHAR and VARBINARY
    // are the length-prefixed forms.
    const bool FixedDest = !IsCharFormat(T) && !IsBinaryFormat(T);
    const bool VarDest = T == CS_VARCHAR_TYPE || T == CS_VARBINARY_TYPE;
    // A fixed type with no server counterpart is refused before any buffer is touched.
    if (FixedDest && ServerType(T) == srv::DataType::Illegal) return ConvFailure(Context, srv::ConvError::Unsupported);
    // The bytes the caller's buffer holds: a fixed type's size (a maxlength
    // that says less is refused), the length-prefixed forms' prefix and at
    // most 256 bytes, or maxlength.
    size_t Room = 0;
    if (FixedDest) {
        Room = static_cast<size_t>(FixedSize(T));
        // A positive maxlength smaller than FixedSize(T) zeroes Room, so the call is refused
        // below. A maxlength of zero or less keeps the fixed size.
        if (DestFmt->maxlength > 0 && static_cast<size_t>(DestFmt->maxlength) < Room) Room = 0;
    } else if (VarDest) {
        // Example: maxlength 10 gives Room 2 + 10 = 12, while maxlength 0 or 300 gives 2 + 256 =
        // 258, the size of CS_VARCHAR.
        Room = sizeof(CS_SMALLINT) + (DestFmt->maxlength > 0 && DestFmt->maxlength < 256 ? DestFmt->maxlength : 256);
    } else if (DestFmt->maxlength > 0) {
        // A character or binary destination without a positive maxlength keeps Room 0 and fails
        // below.
        Room = static_cast<size_t>(DestFmt->maxlength);
    }
    if (Room == 0) {
        CsLibMessage(Context, "cs_convert", CS_SV_API_FAIL, MsgBadArgument, "The destination length is not valid.");
        return CS_FAIL;
    }
    // Converted into scratch first: a conversion that fails leaves the
    // destination as it was.
    static ThreadScratch<std::vector<char>> ScratchOfThread;
    std::vector<char>& Scratch = ScratchOfThread.Get();
    // The scratch only grows, so one large conversion keeps its capacity for later calls on that
    // thread.
    if (Scratch.size() < Room) Scratch.resize(Room);
    // Fixed results are pre-zeroed so that a NULL copies out as all-zero bytes.
    if (FixedDest) std::memset(Scratch.data(), 0, Room);
    CS_SMALLINT Indicator = 0;
    CS_INT Length = 0;
    const srv::ConvError E = Pack(Value, *DestFmt, Scratch.data(), &Length, &Indicator);
    if (E != srv::ConvError::None) return ConvFailure(Context, E);
    // What the conversion wrote: a fixed value whole (zero for NULL), the
    // prefix and the bytes, or the bytes with their terminator or padding.
    size_t Written = static_cast<size_t>(Length);
    // Example: a 5-byte VARCHAR result copies 2 + 5 = 7 bytes. A NULL into a null-terminated
    // character buffer copies the single terminator byte.
    if (FixedDest) Written = Room;
    else if (VarDest) Written = sizeof(CS_SMALLINT) + static_cast<size_t>(Length);
    else if (Value.IsNull && (DestFmt->format & CS_FMT_NULLTERM) && IsCharFormat(T)) Written = 1;
    // Clamped so the copy never exceeds the room that the destination format declared.
    if (Written > Room) Written = Room;
    std::memcpy(DestData, Scratch.data(), Written);
    // For VARCHAR and VARBINARY, Length excludes the 2-byte prefix that was copied.
    if (OutLen) *OutLen = Length;
    return CS_SUCCEED;
}

CS_RETCODE cs_diag(CS_CONTEXT* Context, CS_INT Operation, CS_INT Type, CS_INT Index, CS_VOID* Buffer)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    // The lock is held for the whole operation on the context's CS-Library queue.
    std::lock_guard<std::mutex> L(Context->Lock);
    DiagQueue& Q = Context->CsDiag;
    switch (Operation) {
    case CS_INIT:
        // CS_INIT only sets the Inline flag and leaves queued messages in place.
        Q.Inline = true;
        return CS_SUCCEED;
    case CS_CLEAR:
        Q.ClearClient();
        return CS_SUCCEED;
    case CS_MSGLIMIT:
        if (!Buffer) return CS_FAIL;
        // The new limit is read from the CS_INT that Buffer points at.
        Q.Limit = *static_cast<CS_INT*>(Buffer);
        return CS_SUCCEED;
    case CS_STATUS:
        if (!Buffer) return CS_FAIL;
        *static_cast<CS_INT*>(Buffer) = static_cast<CS_INT>(Q.Client.size());
        return CS_SUCCEED;
    case CS_GET:
        // CS_UNUSED has the same value as CS_WILDCARD, so either is accepted as the client type.
        if (!Buffer || (Type != CS_CLIENTMSG_TYPE && Type != CS_UNUSED)) return CS_FAIL;
        // Index is 1-based: with 3 queued messages, 1 to 3 return copies and 0 or 4 return
        // CS_NOMSG. Reading does not remove the message.
        if (Index < 1 || static_cast<size_t>(Index) > Q.Client.size()) return CS_NOMSG;
        *static_cast<CS_CLIENTMSG*>(Buffer) = Q.Client[static_cast<size_t>(Index - 1)];
        return CS_SUCCEED;
    default:
        return CS_FAIL;
    }
}

} // extern "C"
