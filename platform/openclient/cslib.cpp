// openclient/cslib.cpp — CS-Library: contexts, locales, conversion and the
// CS-Library message queue.
#include <cstring>
#include <string>
#include "openclient/handles.h"
#include "openclient/messages.h"
#include "openclient/values.h"

using namespace oc;

namespace {

// The names the server knows.
const char* const kLanguages[] = {"us_english", "english", "french", "german", "spanish", "italian", "portuguese",
                                  "japanese", "chinese", "korean", "polish", "russian"};
const char* const kCharsets[] = {"iso_1", "cp850", "cp437", "cp1252", "cp1250", "cp1251", "cp866", "roman8",
                                 "mac", "ascii_8", "iso88592", "iso88595", "koi8", "sjis", "eucjis", "utf8"};
const char* const kSortOrders[] = {"binary", "nocase", "dictionary", "noaccents", "nocasepref", "bin_iso_1",
                                   "bin_cp850", "bin_cp1252", "bin_utf8"};

template <size_t N>
bool Known(const char* const (&List)[N], const std::string& Name)
{
    for (const char* Item : List)
        if (SameText(Name, Item)) return true;
    return false;
}

CS_CONTEXT* GlobalContext = nullptr;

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
    switch (Property) {
    case CS_MESSAGE_CB:
        if (Action == CS_SET) Context->CsLibMsgCb = reinterpret_cast<CS_CSLIBMSG_FUNC>(Buffer);
        else if (Action == CS_GET && Buffer) *static_cast<CS_CSLIBMSG_FUNC*>(Buffer) = Context->CsLibMsgCb;
        else if (Action == CS_CLEAR) Context->CsLibMsgCb = nullptr;
        else return CS_FAIL;
        return CS_SUCCEED;
    case CS_USERDATA:
        if (Action == CS_SET) {
            if (!Buffer || BufLen < 0) return CS_FAIL;
            const char* P = static_cast<const char*>(Buffer);
            Context->UserData.assign(P, P + BufLen);
        } else if (Action == CS_GET) {
            if (!Buffer || BufLen < static_cast<CS_INT>(Context->UserData.size())) return CS_FAIL;
            if (!Context->UserData.empty()) std::memcpy(Buffer, Context->UserData.data(), Context->UserData.size());
            if (OutLen) *OutLen = static_cast<CS_INT>(Context->UserData.size());
        } else if (Action == CS_CLEAR) {
            Context->UserData.clear();
        } else {
            return CS_FAIL;
        }
        return CS_SUCCEED;
    case CS_LOC_PROP:
        if (Action == CS_SET) {
            CS_LOCALE* L = static_cast<CS_LOCALE*>(Buffer);
            if (!IsLive(L, HandleKind::Locale)) return CS_FAIL;
            Context->Locale.Language = L->Language;
            Context->Locale.Charset = L->Charset;
            Context->Locale.SortOrder = L->SortOrder;
            return CS_SUCCEED;
        }
        if (Action == CS_GET) {
            CS_LOCALE* L = static_cast<CS_LOCALE*>(Buffer);
            if (!IsLive(L, HandleKind::Locale)) return CS_FAIL;
            L->Language = Context->Locale.Language;
            L->Charset = Context->Locale.Charset;
            L->SortOrder = Context->Locale.SortOrder;
            return CS_SUCCEED;
        }
        return CS_FAIL;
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
    if (Locale->Context != Context) return CS_FAIL;
    for (CS_CONNECTION* Con : Context->Connections)
        if (Con->Locale == Locale) Con->Locale = nullptr;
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
    if (Action == CS_SET) {
        std::string Name;
        if (Buffer && !TextArg(Buffer, BufLen, Name)) return CS_FAIL;
        Name = TrimText(Name);
        switch (Type) {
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
        CsLibMessage(Context, "cs_locale", CS_SV_API_FAIL, MsgLocale, "The locale name '" + Name + "' is not known.");
        return CS_FAIL;
    }
    if (Action == CS_GET) {
        const std::string* Value = nullptr;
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

CS_RETCODE cs_convert(CS_CONTEXT* Context, CS_DATAFMT* SrcFmt, const CS_VOID* SrcData, CS_DATAFMT* DestFmt,
                      CS_VOID* DestData, CS_INT* OutLen)
{
    if (OutLen) *OutLen = 0;
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    if (!SrcFmt || !DestFmt || !DestData) {
        CsLibMessage(Context, "cs_convert", CS_SV_API_FAIL, MsgBadArgument, "A format or the destination is missing.");
        return CS_FAIL;
    }
    thread_local srv::Value Value;
    if (!SrcData) {
        Value.SetNull(ServerType(SrcFmt->datatype));
    } else {
        CS_INT Len = SrcFmt->maxlength;
        if (IsCharFormat(SrcFmt->datatype) && Len > 0 && (SrcFmt->format & CS_FMT_NULLTERM)) {
            const void* Nul = std::memchr(SrcData, 0, static_cast<size_t>(Len));
            if (Nul) Len = static_cast<CS_INT>(static_cast<const char*>(Nul) - static_cast<const char*>(SrcData));
        }
        const srv::ConvError E = Unpack(SrcFmt->datatype, SrcData, Len, Value);
        if (E != srv::ConvError::None) return ConvFailure(Context, E);
    }
    const bool FixedDest = !IsCharFormat(DestFmt->datatype) && !IsBinaryFormat(DestFmt->datatype);
    if (FixedDest && ServerType(DestFmt->datatype) == srv::DataType::Illegal) return ConvFailure(Context, srv::ConvError::Unsupported);
    if (FixedDest && DestFmt->datatype != CS_VARCHAR_TYPE && DestFmt->datatype != CS_VARBINARY_TYPE)
        std::memset(DestData, 0, static_cast<size_t>(FixedSize(DestFmt->datatype)));
    CS_SMALLINT Indicator = 0;
    CS_DATAFMT Dest = *DestFmt;
    if (!FixedDest && Dest.maxlength <= 0 && Dest.datatype != CS_VARCHAR_TYPE && Dest.datatype != CS_VARBINARY_TYPE) {
        CsLibMessage(Context, "cs_convert", CS_SV_API_FAIL, MsgBadArgument, "The destination length is not valid.");
        return CS_FAIL;
    }
    const srv::ConvError E = Pack(Value, Dest, DestData, OutLen, &Indicator);
    if (E != srv::ConvError::None) return ConvFailure(Context, E);
    return CS_SUCCEED;
}

CS_RETCODE cs_diag(CS_CONTEXT* Context, CS_INT Operation, CS_INT Type, CS_INT Index, CS_VOID* Buffer)
{
    if (!IsLive(Context, HandleKind::Context)) return CS_FAIL;
    DiagQueue& Q = Context->CsDiag;
    switch (Operation) {
    case CS_INIT:
        Q.Inline = true;
        return CS_SUCCEED;
    case CS_CLEAR:
        Q.Client.clear();
        return CS_SUCCEED;
    case CS_MSGLIMIT:
        if (!Buffer) return CS_FAIL;
        Q.Limit = *static_cast<CS_INT*>(Buffer);
        return CS_SUCCEED;
    case CS_STATUS:
        if (!Buffer) return CS_FAIL;
        *static_cast<CS_INT*>(Buffer) = static_cast<CS_INT>(Q.Client.size());
        return CS_SUCCEED;
    case CS_GET:
        if (!Buffer || (Type != CS_CLIENTMSG_TYPE && Type != CS_UNUSED)) return CS_FAIL;
        if (Index < 1 || static_cast<size_t>(Index) > Q.Client.size()) return CS_NOMSG;
        *static_cast<CS_CLIENTMSG*>(Buffer) = Q.Client[static_cast<size_t>(Index - 1)];
        return CS_SUCCEED;
    default:
        return CS_FAIL;
    }
}

} // extern "C"
