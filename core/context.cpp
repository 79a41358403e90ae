// core/context.cpp — the Open Client context component.
#include "core/context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/texts.h"
#include "openclient/ctpublic.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace tarnix {

namespace {

std::vector<TCTLibContext*>& Contexts() {
    static std::vector<TCTLibContext*> List;
    return List;
}

// Client-Library calls back on completion of asynchronous calls; the
// component set works synchronously and has nothing to do there.
CS_RETCODE CompletionCallback(CS_CONNECTION*, CS_COMMAND*, CS_INT, CS_RETCODE) { return 0; }

// Handles of freed contexts that a connection still used.
std::vector<CS_CONTEXT*>& Orphans() {
    static std::vector<CS_CONTEXT*> List;
    return List;
}

// Ends Client-Library on a context and frees it. A context that will not go
// has nothing more to be done about it: it is left to the process's end.
void DropHandle(CS_CONTEXT* Handle) {
    (void)ct_exit(Handle, CS_FORCE_EXIT);
    (void)cs_ctx_drop(Handle);
}

bool HandleInUse(CS_CONTEXT* Handle) {
    for (TCTLibDatabase* Database : DatabaseList())
        if (Database->ContextHandle() == Handle) return true;
    return false;
}

bool NameTaken(const std::string& Name, const TCTLibContext* Except) {
    for (TCTLibContext* Context : Contexts())
        if (Context != Except && Context->ContextName() == Name) return true;
    return false;
}

} // namespace

std::string DefaultIniFile() {
    const char* Sybase = std::getenv("SYBASE");
    return std::string(Sybase ? Sybase : "") + "\\INI\\SQL.INI";
}

const std::vector<TCTLibContext*>& ContextList() { return Contexts(); }

TCTLibContext::TCTLibContext(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
    FIniFile = DefaultIniFile();   // stored only; Open Client gets it through SetIniFile
    FCharSet.clear();
    FMaxConnect = 25;
    FTimeOut = 60;
    FContextName = "default";
    Allocate();
}

TCTLibContext::~TCTLibContext() {
    {
        std::lock_guard<std::mutex> Guard(FLock);
        auto& List = Contexts();
        List.erase(std::remove(List.begin(), List.end(), this), List.end());
        FListed = false;
    }
    FIniFile.clear();
    Release();
}

void TCTLibContext::Allocate() {
    auto Fail = [this](const char* Text) {
        Release();
        throw ECTLibException(Text);
    };
    if (cs_ctx_alloc(CS_VERSION_110, &FHandle) != CS_SUCCEED) {
        FHandle = nullptr;
        Fail(SCTCtxAllocFailed);
    }
    if (ct_init(FHandle, CS_VERSION_110) != CS_SUCCEED) Fail(SCTInitFailed);
    if (cs_loc_alloc(FHandle, &FLocale) != CS_SUCCEED) {
        FLocale = nullptr;
        Fail(SCSLocAllocFailed);
    }
    char Buffer[32] = {};
    CS_INT Length = 0;
    if (cs_locale(FHandle, CS_GET, FLocale, CS_SYB_CHARSET, Buffer, sizeof(Buffer), &Length) != CS_SUCCEED)
        Fail(SCSLocaleFailed);
    Buffer[sizeof(Buffer) - 1] = '\0';
    FCharSet = Buffer;
    if (ct_callback(FHandle, nullptr, CS_SET, CS_COMPLETION_CB, reinterpret_cast<CS_VOID*>(&CompletionCallback)) !=
        CS_SUCCEED)
        Fail(SCTCallbackCompletionFailed);
    // A new context takes both: the time-out is 1 or more (SetTimeOut
    // refuses less) and the flag a boolean; TimeOut reads the live value.
    CS_INT TimeOut = FTimeOut;
    (void)ct_config(FHandle, CS_SET, CS_TIMEOUT, &TimeOut, CS_UNUSED, nullptr);
    CS_INT NoInterrupt = 0;
    (void)ct_config(FHandle, CS_SET, CS_NOINTERRUPT, &NoInterrupt, CS_UNUSED, nullptr);
}

void TCTLibContext::Release() {
    if (FLocale) {
        // Going either way: a locale that will not go goes with its context.
        (void)cs_loc_drop(FHandle, FLocale);
        FLocale = nullptr;
    }
    // A context that a connection still uses stays allocated under it until
    // that connection lets it go (ReleaseOrphanContexts).
    if (FHandle && ContextInUse(this)) {
        Orphans().push_back(FHandle);
    } else if (FHandle) {
        DropHandle(FHandle);
    }
    FHandle = nullptr;
}

void TCTLibContext::SetName(const std::string& NewName) {
    rtl::TComponent::SetName(NewName);
    std::lock_guard<std::mutex> Guard(FLock);
    if (FListed) return;   // the ContextName is given once, when first listed
    auto& List = Contexts();
    if (std::find(List.begin(), List.end(), this) == List.end()) List.push_back(this);
    FListed = true;
    if (!NameTaken("default", this)) {
        FContextName = "default";
        return;
    }
    for (int N = 2;; ++N) {
        std::string Candidate = "context" + rtl::IntToStr(N);
        if (!NameTaken(Candidate, this)) {
            FContextName = Candidate;
            return;
        }
    }
}

std::string TCTLibContext::CTLibVersion() const {
    char Buffer[1025] = {};
    CS_INT Length = 0;
    if (!FHandle || ct_config(FHandle, CS_GET, CS_VER_STRING, Buffer, sizeof(Buffer) - 1, &Length) != CS_SUCCEED)
        return "";
    return Buffer;
}

void TCTLibContext::SetIniFile(const std::string& Value) {
    if (rtl::Trim(Value).empty()) return;
    std::string Text = Value.substr(0, 1024);
    // Only a released context (no handle) refuses the name; it is kept either way.
    (void)ct_config(FHandle, CS_SET, CS_IFILE, Text.data(), CS_NULLTERM, nullptr);
    FIniFile = Text;
}

void TCTLibContext::SetLocaleItem(CS_INT Item, const std::string& Value, const char* FailText) {
    std::string Text = Value;
    if (!FLocale || cs_locale(FHandle, CS_SET, FLocale, Item, Text.data(), CS_NULLTERM, nullptr) != CS_SUCCEED)
        throw ECTLibException(FailText);
}

void TCTLibContext::SetCharSet(const std::string& Value) {
    SetLocaleItem(CS_SYB_CHARSET, Value, SCSLocaleCharSetFailed);
    FCharSet = Value;
}

void TCTLibContext::SetLanguage(const std::string& Value) {
    SetLocaleItem(CS_SYB_LANG, Value, SCSLocaleLangFailed);
    FLanguage = Value;
}

void TCTLibContext::SetSortOrder(const std::string& Value) {
    SetLocaleItem(CS_SYB_SORTORDER, Value, SCSLocaleSortOrderFailed);
    FSortOrder = Value;
}

std::string TCTLibContext::GetLocaleItem(CS_INT Item, std::string& Store) const {
    char Buffer[32] = {};
    CS_INT Length = 0;
    if (!FLocale || cs_locale(FHandle, CS_GET, FLocale, Item, Buffer, 31, &Length) != CS_SUCCEED) {
        Store.clear();
        return "";
    }
    Store = Buffer;
    return Store;
}

std::string TCTLibContext::Language() const { return GetLocaleItem(CS_SYB_LANG, FLanguage); }

std::string TCTLibContext::SortOrder() const { return GetLocaleItem(CS_SYB_SORTORDER, FSortOrder); }

int TCTLibContext::MaxConnect() const {
    CS_INT Value = 0;
    if (!FHandle || ct_config(FHandle, CS_GET, CS_MAX_CONNECT, &Value, CS_UNUSED, nullptr) != CS_SUCCEED)
        return FMaxConnect;
    return Value;
}

void TCTLibContext::SetMaxConnect(int Value) {
    if (Value < 1) throw ECTLibException(SInvalidMaxConnect);
    FMaxConnect = Value;
    CS_INT V = Value;
    // Kept either way: MaxConnect reads the live value, so a refusal shows there.
    (void)ct_config(FHandle, CS_SET, CS_MAX_CONNECT, &V, CS_UNUSED, nullptr);
}

int TCTLibContext::TimeOut() const {
    CS_INT Value = 0;
    if (!FHandle || ct_config(FHandle, CS_GET, CS_TIMEOUT, &Value, CS_UNUSED, nullptr) != CS_SUCCEED)
        return FTimeOut;
    return Value;
}

void TCTLibContext::SetTimeOut(int Value) {
    if (Value < 1) throw ECTLibException(SInvalidTimeOut);
    FTimeOut = Value;
    CS_INT V = Value;
    // Kept either way: TimeOut reads the live value, so a refusal shows there.
    (void)ct_config(FHandle, CS_SET, CS_TIMEOUT, &V, CS_UNUSED, nullptr);
}

CS_CONTEXT* FindContextHandle(const std::string& Name) {
    TCTLibContext* Context = FindContext(Name);
    return Context ? Context->Handle() : nullptr;
}

TCTLibContext* FindContext(const std::string& Name) {
    for (TCTLibContext* Context : Contexts())
        if (Context->ContextName() == Name) return Context;
    return nullptr;
}

bool ContextInUse(const TCTLibContext* Context) {
    return Context && Context->Handle() && HandleInUse(Context->Handle());
}

void ReleaseOrphanContexts() {
    auto& List = Orphans();
    for (auto It = List.begin(); It != List.end();) {
        if (HandleInUse(*It)) {
            ++It;
            continue;
        }
        DropHandle(*It);
        It = List.erase(It);
    }
}


namespace {

using X = TCTLibContext;
const auto PublishedContext = rtl::TPublished<X, rtl::TComponent>("TCTLibContext")
    .Str("About", &X::About, &X::SetAbout)
    .Bool("Monitor", &X::Monitor, &X::SetMonitor)
    .Str("CTLibVersion", &X::CTLibVersion, nullptr)
    .Str("IniFile", &X::IniFile, &X::SetIniFile)
    .Str("CharSet", &X::CharSet, &X::SetCharSet)
    .Str("Language", &X::Language, &X::SetLanguage)
    .Str("SortOrder", &X::SortOrder, &X::SetSortOrder)
    .Int("MaxConnect", &X::MaxConnect, &X::SetMaxConnect)
    .Str("ContextName", &X::ContextName, &X::SetContextName)
    .Int("TimeOut", &X::TimeOut, &X::SetTimeOut);

} // namespace

} // namespace tarnix
