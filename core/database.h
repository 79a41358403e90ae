// core/database.h — the connection component, its run-time configuration
// object and the registry of connections.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ctlibtypes.h"
#include "core/msghandler.h"
#include "core/msgsettings.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"

namespace ui {
class TTimer;
}

namespace tarnix {

class TCTLibBase;
class TCTLibExecQuery;

// Where Client-Library reads an external configuration file (applied at connect).
class TCTRuntimeConfig : public rtl::TPersistent {
public:
    void Assign(rtl::TPersistent* Source) override;

    const std::string& ConfigFile() const { return FConfigFile; }
    void SetConfigFile(const std::string& Value) { FConfigFile = Value; }
    bool UseConfigFile() const { return FUseConfigFile; }
    void SetUseConfigFile(bool Value) { FUseConfigFile = Value; }
    bool ConfigByServerName() const { return FConfigByServerName; }
    void SetConfigByServerName(bool Value) { FConfigByServerName = Value; }

private:
    std::string FConfigFile;
    bool FUseConfigFile = false;
    bool FConfigByServerName = false;
};

// Clauses the data sets add to their generated selects.
class TCTSelectOptions : public rtl::TPersistent {
public:
    void Assign(rtl::TPersistent* Source) override;

    const std::string& GroupBy() const { return FGroupBy; }
    void SetGroupBy(const std::string& Value) { FGroupBy = Value; }
    const std::string& Having() const { return FHaving; }
    void SetHaving(const std::string& Value) { FHaving = Value; }
    const std::string& OrderBy() const { return FOrderBy; }
    void SetOrderBy(const std::string& Value) { FOrderBy = Value; }

private:
    std::string FGroupBy;
    std::string FHaving;
    std::string FOrderBy;
};

// One Open Client connection with its login data, connection properties,
// server options and message settings. Registered by its component Name,
// which is what other components give as their DbName.
class TCTLibDatabase : public rtl::TComponent, public TCTMessageSettings, public ICTMessageSink {
public:
    // Login texts longer than this are refused at connect (never cut).
    static constexpr std::size_t MaxLoginLength = 30;

    explicit TCTLibDatabase(rtl::TComponent* AOwner);
    ~TCTLibDatabase() override;

    void SetName(const std::string& NewName) override;

    // ---- Events ----
    rtl::TNotifyEvent OnChangeDbName;
    rtl::TNotifyEvent OnTimerDisConnect;
    rtl::TNotifyEvent BeforeConnect;
    rtl::TNotifyEvent AfterConnect;
    rtl::TNotifyEvent BeforeDisConnect;
    rtl::TNotifyEvent AfterDisConnect;
    rtl::TNotifyEvent OnPwdExpired;

    // ---- Published properties ----
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    bool EmulateASE() const { return FEmulateASE; }
    void SetEmulateASE(bool Value) { FEmulateASE = Value; }
    bool Monitor() const { return FMonitor; }
    void SetMonitor(bool Value) { FMonitor = Value; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool Value) { FDebug = Value; }
    const std::string& DebugFile() const { return FDebugFile; }
    void SetDebugFile(const std::string& Value) { FDebugFile = Value; }
    TDebugOptions DebugOptions() const { return FDebugOptions; }
    void SetDebugOptions(TDebugOptions Value);
    // Through the context named ContextName; empty / ignored without one.
    std::string Language() const;
    void SetLanguage(const std::string& Value);
    std::string SortOrder() const;
    void SetSortOrder(const std::string& Value);
    std::string CharSet() const;
    void SetCharSet(const std::string& Value);
    const std::string& IniFile() const { return FIniFile; }
    void SetIniFile(const std::string& Value) { FIniFile = Value; }
    // Through the context named ContextName; 0 / ignored without one.
    int MaxConnect() const;
    void SetMaxConnect(int Value);
    int TimeOut() const;
    void SetTimeOut(int Value);
    const std::string& Rdbms() const { return FRdbms; }
    void SetRdbms(const std::string& Value) { FRdbms = Value; }
    const std::string& AppName() const { return FAppName; }
    void SetAppName(const std::string& Value) { FAppName = Value; }
    const std::string& HostName() const { return FHostName; }
    void SetHostName(const std::string& Value) { FHostName = Value; }
    const std::string& Password() const { return FPassword; }
    void SetPassword(const std::string& Value) { FPassword = Value; }
    const std::string& UserName() const { return FUserName; }
    void SetUserName(const std::string& Value) { FUserName = Value; }
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value);   // switches database when connected
    const std::string& ContextName() const { return FContextName; }
    void SetContextName(const std::string& Value) { FContextName = Value; }
    const std::string& ServerName() const { return FServerName; }
    void SetServerName(const std::string& Value) { FServerName = Value; }
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
    bool ServerPrompt() const { return FServerPrompt; }
    void SetServerPrompt(bool Value) { FServerPrompt = Value; }
    bool ServerShow() const { return FServerShow; }
    void SetServerShow(bool Value) { FServerShow = Value; }
    bool RdbmsPrompt() const { return FRdbmsPrompt; }
    void SetRdbmsPrompt(bool Value) { FRdbmsPrompt = Value; }
    bool RdbmsShow() const { return FRdbmsShow; }
    void SetRdbmsShow(bool Value) { FRdbmsShow = Value; }
    bool ConnectError() const { return FConnectError; }
    void SetConnectError(bool Value) { FConnectError = Value; }
    bool Connected() const { return FConnected; }
    void SetConnected(bool Value);
    rtl::TStringList* ServerList() const { return FServerList.get(); }
    void SetServerList(rtl::TStrings* Value);   // copies the lines
    TConProps ConProps() const { return FConProps; }
    void SetConProps(TConProps Value) { FConProps = Value; }
    TTransLevel TransLevel() const { return FTransLevel; }
    void SetTransLevel(TTransLevel Value);
    TProcOptions ProcOptions() const { return FProcOptions; }
    void SetProcOptions(TProcOptions Value) { FProcOptions = Value; }   // sent by ApplyProcOptions
    int PacketSize() const;
    void SetPacketSize(int Value) { FPacketSize = Value; }
    bool ForceClose() const { return FForceClose; }
    void SetForceClose(bool Value) { FForceClose = Value; }
    int TextSize() const { return FTextSize; }
    void SetTextSize(int Value);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value);
    bool AbortOnPwdExp() const { return FAbortOnPwdExp; }
    void SetAbortOnPwdExp(bool Value) { FAbortOnPwdExp = Value; }
    rtl::TStringList* Params() const { return FParams.get(); }
    void SetParams(rtl::TStrings* Value);   // copies the lines
    bool UseParams() const { return FUseParams; }
    void SetUseParams(bool Value) { FUseParams = Value; }
    const std::string& InitString() const { return FInitString; }
    void SetInitString(const std::string& Value) { FInitString = Value; }
    int IdleTime() const { return FIdleTime; }
    void SetIdleTime(int Value);
    const std::string& IdleSQL() const { return FIdleSQL; }
    void SetIdleSQL(const std::string& Value) { FIdleSQL = Value; }
    TCTRuntimeConfig* RuntimeConfig() const { return FRuntimeConfig.get(); }
    void SetRuntimeConfig(TCTRuntimeConfig* Value);
    int LoopDelay() const { return FLoopDelay; }
    void SetLoopDelay(int Value);   // a negative value raises
    int RetryCount() const { return FRetryCount; }
    void SetRetryCount(int Value);  // a negative value raises

    // ---- Connecting ----
    void Connect();
    void Disconnect();
    // Cancels everything pending on the connection.
    void CancelAll();
    // ContextHandle := the handle of the context named ContextName; raises
    // "Error allocating a Context" when there is none.
    void LookupContext();

    // ---- Transactions and server options ----
    void StartTransaction(const std::string& Name = "");
    void Commit(const std::string& Name = "");
    void Rollback(const std::string& Name = "");
    // @@trancount of the session; 0 when not connected.
    int TranCount();
    // Runs "SELECT 1" and reads the connection status; never raises.
    bool IsAlive();
    // Sends the server options whose membership differs from the applied ones.
    void ApplyProcOptions(TProcOptions NewOptions);
    TProcOptions AppliedProcOptions() const { return FAppliedProcOptions; }

    // ---- Idle timer ----
    // Restarts the full idle period after an exchange with the server.
    void ResetIdleTimer();
    ui::TTimer* IdleTimer() const { return FIdleTimer; }
    // A section in which the connection is busy (a statement, a bulk copy, a
    // fetch, a modal message window): an idle expiry inside it only restarts
    // the period, it never disconnects or runs the keep-alive statement.
    void BeginBusy() { ++FBusy; }
    void EndBusy() { if (FBusy > 0) --FBusy; }
    bool Busy() const { return FBusy > 0; }
    class TBusy {
    public:
        explicit TBusy(TCTLibDatabase& Db) : FDb(Db) { FDb.BeginBusy(); }
        ~TBusy() { FDb.EndBusy(); }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;

    private:
        TCTLibDatabase& FDb;
    };

    // The internal statement runner ("USE", transactions, keep-alive, InitString).
    TCTLibExecQuery* Runner() const { return FRunner; }

    // ICTMessageSink
    TCTMessageState& MessageState() override { return FMessages; }
    void DoDbError() override { if (OnDbError) OnDbError(this); }
    void DoAfterDbError() override { if (AfterDbError) AfterDbError(this); }
    void DoDbMessage() override { if (OnDbMessage) OnDbMessage(this); }
    bool ShowLineNumbers() const override { return false; }
    TCTLibDatabase* MessageDatabase() override { return this; }

    // ---- Run-time state ----
    CS_CONTEXT* ContextHandle() const { return FContextHandle; }
    CS_CONNECTION* ConnectionHandle() const { return FConnectionHandle; }
    // Grows each time the connection handle is dropped, and with it every
    // command allocated on it: a command taken at another serial is gone.
    unsigned ConnectionSerial() const { return FConnectionSerial; }
    bool InTransaction() const { return FInTransaction; }
    rtl::TDateTime ConnectTime() const { return FConnectTime; }
    rtl::TDateTime DisconnectTime() const { return FDisconnectTime; }
    rtl::TDateTime LastActivity() const { return FLastActivity; }
    // The server names the directory service gave at creation.
    rtl::TStringList* DirectoryList() const { return FDirectoryList.get(); }
    TCTMessageState& Messages() { return FMessages; }
    const TCTMessageState& Messages() const { return FMessages; }

    // What the data sets last read of a database's catalog: the user types
    // whose values are of variable length (a column of one over varbinary is
    // described as binary). A user type's number means something only in its
    // own database: Catalog is "" for the current database, else the database
    // a three-part name names. Good for the connection serial and database
    // name it was read under; Stale asks for it to be read again.
    struct TUserTypes {
        bool Stale = true;
        unsigned Serial = 0;
        std::string Db;
        std::set<CS_INT> Known, Variable;   // user types from 100
    };
    TUserTypes& UserTypes(const std::string& Catalog) { return FUserTypes[Catalog]; }

    // Sends a trace to the SQL monitor when Monitor is on.
    void SendMonitorText(int Kind, const std::string& Text);

protected:
    void Loaded() override;

private:
    void FillDirectoryList();
    // ct_con_drop of the connection handle (its commands go with it).
    void DropConnection();
    void PrepareRunner();
    void RunStatement(const std::string& SQL, bool Cursor);
    void Transaction(const std::string& Statement, const std::string& Name);
    void IdleExpired();
    void CloseConnection();

    std::string FAbout;
    bool FEmulateASE = false;
    bool FMonitor = false;
    bool FDebug = false;
    std::string FDebugFile;
    TDebugOptions FDebugOptions;
    std::string FIniFile;
    std::string FRdbms;
    std::string FAppName;
    std::string FHostName;
    std::string FPassword;
    std::string FUserName;
    std::string FDbName;
    std::string FContextName;
    std::string FServerName;
    bool FLoginPrompt = true;
    bool FServerPrompt = true;
    bool FServerShow = true;
    bool FRdbmsPrompt = true;
    bool FRdbmsShow = true;
    bool FConnectError = true;
    bool FConnected = false;
    std::unique_ptr<rtl::TStringList> FServerList;
    std::unique_ptr<rtl::TStringList> FDirectoryList;
    TConProps FConProps;
    TTransLevel FTransLevel = tlLevel1;
    TProcOptions FProcOptions;
    TProcOptions FAppliedProcOptions;
    mutable int FPacketSize = 512;
    bool FForceClose = false;
    int FTextSize = 32768;
    int FRowCount = 0;
    bool FAbortOnPwdExp = false;
    std::unique_ptr<rtl::TStringList> FParams;
    bool FUseParams = false;
    std::string FInitString;
    int FIdleTime = 0;
    std::string FIdleSQL;
    std::unique_ptr<TCTRuntimeConfig> FRuntimeConfig;
    int FLoopDelay = 0;
    int FRetryCount = 0;

    CS_CONTEXT* FContextHandle = nullptr;
    CS_CONNECTION* FConnectionHandle = nullptr;
    unsigned FConnectionSerial = 0;
    std::map<std::string, TUserTypes> FUserTypes;
    bool FInTransaction = false;
    rtl::TDateTime FConnectTime = 0;
    rtl::TDateTime FDisconnectTime = 0;
    rtl::TDateTime FLastActivity = 0;
    TCTLibExecQuery* FRunner = nullptr;   // owned as a component
    ui::TTimer* FIdleTimer = nullptr;     // owned as a component; only while IdleTime >= 1
    int FBusy = 0;
    // Login buffers, filled before each connect.
    char FUserBuf[MaxLoginLength + 1] = {};
    char FPasswordBuf[MaxLoginLength + 1] = {};
    char FServerBuf[MaxLoginLength + 1] = {};
    char FDbNameBuf[MaxLoginLength + 1] = {};
};

// ---- Registry ----------------------------------------------------------------
// Every named database, in the order they were registered.
const std::vector<TCTLibDatabase*>& DatabaseList();
// Components whose DbName follows a rename of the database they name.
const std::vector<TCTLibBase*>& BaseComponentList();
void AddBaseComponent(TCTLibBase* Component);
void RemoveBaseComponent(TCTLibBase* Component);

// Adds the database when absent (under the process-wide lock).
void RegisterDatabase(TCTLibDatabase* Database);
void UnregisterDatabase(TCTLibDatabase* Database);
// The first registered database whose component Name equals Name exactly.
TCTLibDatabase* FindDatabase(const std::string& Name);
// Raises ECTMissingException when Database is nil and DbName names nothing.
void CheckDbName(TCTLibDatabase* Database, const std::string& DbName, rtl::TComponent* Component);
// The database DbName names, for Component: a blank name or one that finds
// none raises (every caller goes on to use it, so it is reported here).
TCTLibDatabase* NamedDatabase(const std::string& DbName, const rtl::TComponent* Component);
// Points Link, a database that Holder works on, at Value: the old database
// forgets Holder, the new one tells it (Notification) when it goes.
void LinkDatabase(TCTLibDatabase*& Link, TCTLibDatabase* Value, rtl::TComponent* Holder);
// Applies "NAME=value" lines to the database's properties.
void ApplyDbParams(TCTLibDatabase* Database, rtl::TStrings* Lines);
// A component's own database (its AutoDb): Auto is made on first use, owned
// by Owner, under a generated name that DbName takes; with UseDbParams the
// Params lines are applied every time. Returns Auto.
TCTLibDatabase* PrepareAutoDatabase(TCTLibDatabase*& Auto, rtl::TComponent* Owner, std::string& DbName,
                                    bool UseDbParams, rtl::TStrings* Params);
// "db_" + day, hour, minute, second, millisecond, and a counter that keeps
// the name unique among the registered databases.
std::string GenerateDatabaseName();
std::string GenerateDatabaseName(rtl::TDateTime At);

} // namespace tarnix
