// core/database.cpp — the connection component: creation, properties,
// registry and parameter lines. Connecting lives in database_connect.cpp.
#include "core/database.h"

#include <algorithm>

#include "core/base.h"
#include "core/context.h"
#include "core/dirservice.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/services.h"

namespace tarnix {

namespace {

// The default context that the first database made (it has no owner); the
// last database to go frees it, and nothing else.
TCTLibContext* AutoContext = nullptr;

// A context joins the list only when it is named, and its destructor takes it out, so membership
// tells whether the pointer still names a live listed context.
bool IsListed(const TCTLibContext* Context) {
    const auto& List = ContextList();
    return std::find(List.begin(), List.end(), Context) != List.end();
}

} // namespace

// ---- TCTRuntimeConfig / TCTSelectOptions ---------------------------------------

void TCTRuntimeConfig::Assign(rtl::TPersistent* Source) {
    // Only another TCTRuntimeConfig is copied field by field. Any other source goes to the base
    // Assign.
    if (auto* Other = dynamic_cast<TCTRuntimeConfig*>(Source)) {
        FConfigFile = Other->FConfigFile;
        FUseConfigFile = Other->FUseConfigFile;
        FConfigByServerName = Other->FConfigByServerName;
        return;
    }
    rtl::TPersistent::Assign(Source);
}

// The same rule as TCTRuntimeConfig::Assign: the three clause strings are copied only from another
// TCTSelectOptions.
void TCTSelectOptions::Assign(rtl::TPersistent* Source) {
    if (auto* Other = dynamic_cast<TCTSelectOptions*>(Source)) {
        FGroupBy = Other->FGroupBy;
        FHaving = Other->FHaving;
        FOrderBy = Other->FOrderBy;
        return;
    }
    rtl::TPersistent::Assign(Source);
}

// ---- Registry ------------------------------------------------------------------

void CheckDbName(TCTLibDatabase* Database, const std::string& DbName, rtl::TComponent* Component) {
    // This is called only for its checks. When nothing is bound, NamedDatabase raises on a blank
    // or unknown DbName, and the database it finds is not kept.
    if (!Database) NamedDatabase(DbName, Component);
}

TCTLibDatabase* NamedDatabase(const std::string& DbName, const rtl::TComponent* Component) {
    // The name is trimmed before the test, so a DbName of spaces counts as missing, and the
    // message names the component asking.
    if (rtl::Trim(DbName).empty()) RaiseCTMissingException(SDatabaseOrDbName, Component);
    TCTLibDatabase* Found = FindDatabase(DbName);
    if (!Found) RaiseCTMissingException(rtl::Format(SNoDatabaseNamed, {DbName}));
    return Found;
}

// The Link parameter is the caller's own field, so the caller sees the new binding. Notifications
// stay paired: the old database stops notifying before the new one starts.
void LinkDatabase(TCTLibDatabase*& Link, TCTLibDatabase* Value, rtl::TComponent* Holder) {
    // Returning early here avoids removing and re-adding the same notification.
    if (Link == Value) return;
    if (Link) Link->RemoveFreeNotification(Holder);
    Link = Value;
    if (Link) Link->FreeNotification(Holder);
}

// The database is created only while Auto is null. Later calls reuse it, and they apply Params
// again when UseDbParams is set.
TCTLibDatabase* PrepareAutoDatabase(TCTLibDatabase*& Auto, rtl::TComponent* Owner, std::string& DbName,
                                    bool UseDbParams, rtl::TStrings* Params) {
    if (!Auto) {
        Auto = new TCTLibDatabase(Owner);
        // SetName registers the new database, so FindDatabase sees it at once. Because the old
        // name is empty, no bound component is renamed.
        Auto->SetName(GenerateDatabaseName());
        // The caller's DbName gets the generated name, so the caller binds to this database by
        // name.
        DbName = Auto->Name();
    }
    if (UseDbParams) ApplyDbParams(Auto, Params);
    return Auto;
}

// Fields are not zero-padded. At day 5, 14:07:09.023, Base is "db_5147923", and the first call
// gives "db_5147923_1".
std::string GenerateDatabaseName(rtl::TDateTime At) {
    static int Counter = 0;
    rtl::Word Year, Month, Day, Hour, Min, Sec, MSec;
    rtl::DecodeDateTime(At, Year, Month, Day, Hour, Min, Sec, MSec);
    const std::string Base = "db_" + rtl::IntToStr(Day) + rtl::IntToStr(Hour) + rtl::IntToStr(Min) +
                             rtl::IntToStr(Sec) + rtl::IntToStr(MSec);
    // Digits of different times can run together alike, and two names can be
    // taken in one millisecond: a process-wide counter keeps them apart.
    std::string Name;
    // Each pass takes a new counter value. The loop ends at the first name that no registered
    // database holds.
    do {
        Name = Base + "_" + rtl::IntToStr(++Counter);
    } while (FindDatabase(Name));
    return Name;
}

std::string GenerateDatabaseName() { return GenerateDatabaseName(rtl::Now()); }

// Lines are applied in order, so a later line for the same key wins. Unknown keys are ignored.
void ApplyDbParams(TCTLibDatabase* Database, rtl::TStrings* Lines) {
    if (!Lines) rtl::DatabaseError(SMissingDbParams);
    if (!Database) rtl::DatabaseError(SDatabaseNameMissing);
    for (int I = 0; I < Lines->Count(); ++I) {
        const std::string Line = Lines->Strings(I);
        std::string Name, Value;
        const std::size_t Eq = Line.find('=');
        // Without '=', the whole line becomes the name, untrimmed and not upper-cased, with an
        // empty value. A line "debug" therefore matches no key, while " username = sa " sets
        // UserName to "sa".
        if (Eq == std::string::npos) {
            Name = Line;
        } else {
            Name = rtl::Trim(rtl::UpperCase(Line.substr(0, Eq)));
            Value = rtl::Trim(Line.substr(Eq + 1));
        }
        // Any non-zero integer counts as true, so "MONITOR=2" turns Monitor on. The conversion
        // runs only for the boolean keys.
        auto Flag = [&Value]() { return rtl::StrToInt(Value) != 0; };
        // LANGUAGE, SORTORDER, CHARSET, MAXCONNECT and TIMEOUT reach the context named by
        // ContextName at that moment. A CONTEXTNAME line placed before them changes which context
        // they set.
        if (Name == "DBNAME") Database->SetDbName(Value);
        else if (Name == "PASSWORD") Database->SetPassword(Value);
        else if (Name == "USERNAME") Database->SetUserName(Value);
        else if (Name == "CONTEXTNAME") Database->SetContextName(Value);
        else if (Name == "SERVERNAME") Database->SetServerName(Value);
        else if (Name == "DEBUGFILE") Database->SetDebugFile(Value);
        else if (Name == "LANGUAGE") Database->SetLanguage(Value);
        else if (Name == "INIFILE") Database->SetIniFile(Value);
        else if (Name == "SORTORDER") Database->SetSortOrder(Value);
        else if (Name == "CHARSET") Database->SetCharSet(Value);
        else if (Name == "RDBMS") Database->SetRdbms(Value);
        else if (Name == "APPNAME") Database->SetAppName(Value);
        else if (Name == "HOSTNAME") Database->SetHostName(Value);
        else if (Name == "MONITOR") Database->SetMonitor(Flag());
        else if (Name == "RDBMSPROMPT") Database->SetRdbmsPrompt(Flag());
        else if (Name == "RDBMSSHOW") Database->SetRdbmsShow(Flag());
        else if (Name == "EMULATEASE") Database->SetEmulateASE(Flag());
        else if (Name == "DEBUG") Database->SetDebug(Flag());
        else if (Name == "LOGINPROMPT") Database->SetLoginPrompt(Flag());
        else if (Name == "SERVERPROMPT") Database->SetServerPrompt(Flag());
        else if (Name == "SERVERSHOW") Database->SetServerShow(Flag());
        else if (Name == "CONNECTERROR") Database->SetConnectError(Flag());
        else if (Name == "FORCECLOSE") Database->SetForceClose(Flag());
        else if (Name == "ABORTONPWDEXP") Database->SetAbortOnPwdExp(Flag());
        else if (Name == "MAXCONNECT") Database->SetMaxConnect(rtl::StrToInt(Value));
        else if (Name == "TIMEOUT") Database->SetTimeOut(rtl::StrToInt(Value));
        else if (Name == "PACKETSIZE") Database->SetPacketSize(rtl::StrToInt(Value));
        else if (Name == "TEXTSIZE") Database->SetTextSize(rtl::StrToInt(Value));
    }
}

// ---- TCTLibDatabase --------------------------------------------------------------

TCTLibDatabase::TCTLibDatabase(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {
    FIdleTime = 0;
    FRowCount = 0;
    FConnected = false;
    FDbName = "master";
    FContextName = "default";
    FRdbms = RdbmsSybase;
    FParams = std::make_unique<rtl::TStringList>();
    FServerName = "DSQUERY";
    FTextSize = 32768;
    FIniFile = DefaultIniFile();
    FTransLevel = tlLevel1;
    // A context counts only once it is listed. The new context, named "default" while the list is
    // empty, takes ContextName "default".
    if (ContextList().empty()) {
        // The first database brings the default context.
        AutoContext = new TCTLibContext(nullptr);
        AutoContext->SetName("default");
    }
    FPacketSize = 512;
    FServerList = std::make_unique<rtl::TStringList>();
    FDirectoryList = std::make_unique<rtl::TStringList>();
    FillDirectoryList();
    // ServerList starts as a copy of the directory. Loaded copies the directory again once
    // streaming ends, so a ServerList read from the form is replaced.
    FServerList->Assign(FDirectoryList.get());
    FLoopDelay = 0;
    FRetryCount = 0;
    // The runner is owned by this database and is freed by DestroyComponents in the destructor.
    FRunner = new TCTLibExecQuery(this);
    FRuntimeConfig = std::make_unique<TCTRuntimeConfig>();
}

TCTLibDatabase::~TCTLibDatabase() {
    // The idle timer is stopped first so it cannot fire while the database is being torn down.
    if (FIdleTimer) FIdleTimer->SetEnabled(false);
    try {
        if (FConnected) Disconnect();
    } catch (...) {
        // A destructor reports nothing; the connection is dropped below anyway.
    }
    // The runner and the timer refer to this database: they go first.
    DestroyComponents();
    // DestroyComponents has already freed both components, so these pointers are cleared to keep
    // stale values out of the rest of the destructor.
    FRunner = nullptr;
    FIdleTimer = nullptr;
    // A handle can still be here when Disconnect threw or was never called.
    if (FConnectionHandle) {
        DropConnection();
    }
    FContextHandle = nullptr;
    // Unregistering and clearing FContextHandle come first. ReleaseOrphanContexts then no longer
    // counts this database as holding its context's handle and can drop an orphaned one.
    UnregisterDatabase(this);
    ReleaseOrphanContexts();
    if (DatabaseList().empty() && AutoContext) {
        // Only the context the first database made goes; a context that a form
        // owns stays, and with it the context list.
        TCTLibContext* Context = AutoContext;
        // AutoContext is cleared before the delete. The context's Release then finds no database
        // using its handle and drops it outright.
        AutoContext = nullptr;
        // The context is deleted only while it is still listed. A context's destructor removes it
        // from the list, so one freed elsewhere is not freed twice.
        if (IsListed(Context)) delete Context;
    }
}

// FConnectionSerial goes up once for each handle dropped. It stays the same when there is no
// handle.
void TCTLibDatabase::DropConnection() {
    if (!FConnectionHandle) return;
    // Dropped for the component either way; a handle the library keeps (a
    // connection still open) goes with its context.
    (void)ct_con_drop(FConnectionHandle);
    FConnectionHandle = nullptr;
    ++FConnectionSerial;
}

void TCTLibDatabase::FillDirectoryList() {
    // A missing or unreadable server directory must not stop the form that
    // holds this component: the list then stays empty.
    try {
        // The service has no owner and lives only in this scope.
        TCTLibDirService Service(nullptr);
        Service.SetContextName(FContextName);
        FDirectoryList->Assign(Service.GetServerList());
    } catch (const std::exception&) {
        FDirectoryList->Clear();
    }
}

void TCTLibDatabase::Loaded() {
    rtl::TComponent::Loaded();
    FServerList->Assign(FDirectoryList.get());
}

void TCTLibDatabase::SetName(const std::string& NewName) {
    // The old name is read before the base SetName replaces it.
    const std::string OldName = Name();
    rtl::TComponent::SetName(NewName);
    RegisterDatabase(this);
    // A first naming is no rename: components without a DbName stay unbound.
    if (OldName.empty() || OldName == NewName) return;
    // The loop walks a copy of the list. Each component whose DbName exactly equals the old name,
    // say "db1", gets the new name, say "dbMain".
    std::vector<TCTLibBase*> Bound = BaseComponentList();
    for (TCTLibBase* Component : Bound)
        if (Component->DbName() == OldName) Component->SetDbName(NewName);
}

// These properties live on the context that FContextName names at call time. With no such context,
// getters return empty or 0 and setters do nothing.
std::string TCTLibDatabase::Language() const {
    TCTLibContext* Context = FindContext(FContextName);
    return Context ? Context->Language() : std::string();
}

void TCTLibDatabase::SetLanguage(const std::string& Value) {
    if (TCTLibContext* Context = FindContext(FContextName)) Context->SetLanguage(Value);
}

std::string TCTLibDatabase::SortOrder() const {
    TCTLibContext* Context = FindContext(FContextName);
    return Context ? Context->SortOrder() : std::string();
}

void TCTLibDatabase::SetSortOrder(const std::string& Value) {
    if (TCTLibContext* Context = FindContext(FContextName)) Context->SetSortOrder(Value);
}

std::string TCTLibDatabase::CharSet() const {
    TCTLibContext* Context = FindContext(FContextName);
    return Context ? Context->CharSet() : std::string();
}

void TCTLibDatabase::SetCharSet(const std::string& Value) {
    if (TCTLibContext* Context = FindContext(FContextName)) Context->SetCharSet(Value);
}

int TCTLibDatabase::MaxConnect() const {
    TCTLibContext* Context = FindContext(FContextName);
    return Context ? Context->MaxConnect() : 0;
}

void TCTLibDatabase::SetMaxConnect(int Value) {
    // The context raises on values below 1, so a bad MaxConnect never reaches Client-Library.
    if (TCTLibContext* Context = FindContext(FContextName)) Context->SetMaxConnect(Value);
}

int TCTLibDatabase::TimeOut() const {
    TCTLibContext* Context = FindContext(FContextName);
    return Context ? Context->TimeOut() : 0;
}

void TCTLibDatabase::SetTimeOut(int Value) {
    if (TCTLibContext* Context = FindContext(FContextName)) Context->SetTimeOut(Value);
}

// Assign copies the lines into the database's own list. The caller keeps and frees Value.
void TCTLibDatabase::SetServerList(rtl::TStrings* Value) { FServerList->Assign(Value); }

void TCTLibDatabase::SetParams(rtl::TStrings* Value) { FParams->Assign(Value); }

void TCTLibDatabase::SetRuntimeConfig(TCTRuntimeConfig* Value) { FRuntimeConfig->Assign(Value); }

void TCTLibDatabase::SetLoopDelay(int Value) {
    // Only negative values are refused, so 0 is accepted.
    if (Value < 0) throw ECTLibException(SLoopDelayNegative);
    FLoopDelay = Value;
}

void TCTLibDatabase::SetRetryCount(int Value) {
    // As with LoopDelay, 0 is allowed and only negative values raise.
    if (Value < 0) throw ECTLibException(SRetryCountNegative);
    FRetryCount = Value;
}

// This lets the published Connected property open or close the connection through the same paths
// as Connect and Disconnect.
void TCTLibDatabase::SetConnected(bool Value) {
    if (Value) Connect();
    else Disconnect();
}

void TCTLibDatabase::SendMonitorText(int Kind, const std::string& Text) {
    // The component's Monitor flag and its owner are passed along with the text.
    tarnix::SendMonitorText(FMonitor, Owner(), Kind, Text);
}


// ---- Published properties ----------------------------------------------------------

namespace {

const auto PublishedRuntimeConfig = rtl::TPublished<TCTRuntimeConfig, rtl::TPersistent>("TCTRuntimeConfig")
    .Str("ConfigFile", &TCTRuntimeConfig::ConfigFile, &TCTRuntimeConfig::SetConfigFile)
    .Bool("UseConfigFile", &TCTRuntimeConfig::UseConfigFile, &TCTRuntimeConfig::SetUseConfigFile)
    .Bool("ConfigByServerName", &TCTRuntimeConfig::ConfigByServerName, &TCTRuntimeConfig::SetConfigByServerName);

const auto PublishedSelectOptions = rtl::TPublished<TCTSelectOptions, rtl::TPersistent>("TCTSelectOptions")
    .Str("GroupBy", &TCTSelectOptions::GroupBy, &TCTSelectOptions::SetGroupBy)
    .Str("Having", &TCTSelectOptions::Having, &TCTSelectOptions::SetHaving)
    .Str("OrderBy", &TCTSelectOptions::OrderBy, &TCTSelectOptions::SetOrderBy);

using D = TCTLibDatabase;
// The TransLevel names must follow the enum's declaration order, so "tlLevel0" stands for value 1
// and "tlLevel3" for value 2.
const auto PublishedDatabase = rtl::TPublished<D, rtl::TComponent>("TCTLibDatabase")
    .Event("OnChangeDbName").Event("OnTimerDisConnect").Event("BeforeConnect").Event("AfterConnect")
    .Event("BeforeDisConnect").Event("AfterDisConnect").Event("OnDbError").Event("AfterDbError")
    .Event("OnDbMessage").Event("AfterDbMessage").Event("OnPwdExpired")
    .Str("About", &D::About, &D::SetAbout)
    .Set("MsgDialogs", &D::MsgDialogs, &D::SetMsgDialogs, {"mdEnhMsg", "mdEnhErr"}, "TMsgDialogs")
    .Set("ShowDbMessages", &D::ShowDbMessages, &D::SetShowDbMessages, {"smDbMsg", "smDbErr"}, "TShowDbMessages")
    .Bool("EmulateASE", &D::EmulateASE, &D::SetEmulateASE)
    .Bool("Monitor", &D::Monitor, &D::SetMonitor)
    .Bool("Debug", &D::Debug, &D::SetDebug)
    .Str("DebugFile", &D::DebugFile, &D::SetDebugFile)
    .Set("DebugOptions", &D::DebugOptions, &D::SetDebugOptions,
         {"doAll", "doApi_States", "doDiag", "doError", "doMem", "doNetwork", "doProtocol", "doProtocol_States"},
         "TDebugOptions")
    .Str("Language", &D::Language, &D::SetLanguage)
    .Str("SortOrder", &D::SortOrder, &D::SetSortOrder)
    .Str("CharSet", &D::CharSet, &D::SetCharSet)
    .Str("IniFile", &D::IniFile, &D::SetIniFile)
    .Int("MaxConnect", &D::MaxConnect, &D::SetMaxConnect)
    .Int("TimeOut", &D::TimeOut, &D::SetTimeOut)
    .Str("Rdbms", &D::Rdbms, &D::SetRdbms)
    .Str("AppName", &D::AppName, &D::SetAppName)
    .Str("HostName", &D::HostName, &D::SetHostName)
    .Str("Password", &D::Password, &D::SetPassword)
    .Str("UserName", &D::UserName, &D::SetUserName)
    .Str("DbName", &D::DbName, &D::SetDbName)
    .Str("ContextName", &D::ContextName, &D::SetContextName)
    .Str("ServerName", &D::ServerName, &D::SetServerName)
    .Bool("LoginPrompt", &D::LoginPrompt, &D::SetLoginPrompt)
    .Bool("ServerPrompt", &D::ServerPrompt, &D::SetServerPrompt)
    .Bool("ServerShow", &D::ServerShow, &D::SetServerShow)
    .Bool("RdbmsPrompt", &D::RdbmsPrompt, &D::SetRdbmsPrompt)
    .Bool("RdbmsShow", &D::RdbmsShow, &D::SetRdbmsShow)
    .Bool("ConnectError", &D::ConnectError, &D::SetConnectError)
    .Bool("Connected", &D::Connected, &D::SetConnected)
    .Obj("ServerList", &D::ServerList, &D::SetServerList)
    .Set("ConProps", &D::ConProps, &D::SetConProps,
         {"cpAnsiBinds", "cpAsync", "cpAsync_Notifs", "cpBulk_Login", "cpConnect_Only", "cpDiag_Timeout",
          "cpExtra_Inf", "cpHidden_Keys", "cpLogin_Status", "cpSec_Encryption", "cpSec_Negotiate"},
         "TConProps")
    .Enum("TransLevel", &D::TransLevel, &D::SetTransLevel, {"tlLevel1", "tlLevel0", "tlLevel3"}, 0, "TTransLevel")
    .Set("ProcOptions", &D::ProcOptions, &D::SetProcOptions,
         {"poAnsiNull", "poAnsiPerm", "poArithAbort", "poArithIgnore", "poChainXActs", "poFipsFlag", "poForcePlan",
          "poFormatOnly", "poNoCount", "poNoExec", "poParseOnly", "poQuotedIdent", "poRestrees", "poShowPlan",
          "poStatsIo", "poStatsTime", "poStrRTrunc", "poTruncIgnore"},
         "TProcOptions")
    .Int("PacketSize", &D::PacketSize, &D::SetPacketSize)
    .Bool("ForceClose", &D::ForceClose, &D::SetForceClose)
    .Int("TextSize", &D::TextSize, &D::SetTextSize)
    .Int("RowCount", &D::RowCount, &D::SetRowCount)
    .Bool("AbortOnPwdExp", &D::AbortOnPwdExp, &D::SetAbortOnPwdExp)
    .Obj("Params", &D::Params, &D::SetParams)
    .Bool("UseParams", &D::UseParams, &D::SetUseParams)
    .Str("InitString", &D::InitString, &D::SetInitString)
    .Int("IdleTime", &D::IdleTime, &D::SetIdleTime)
    .Str("IdleSQL", &D::IdleSQL, &D::SetIdleSQL)
    .Obj("RuntimeConfig", &D::RuntimeConfig, &D::SetRuntimeConfig)
    .Int("LoopDelay", &D::LoopDelay, &D::SetLoopDelay)
    .Int("RetryCount", &D::RetryCount, &D::SetRetryCount);

} // namespace

} // namespace tarnix
