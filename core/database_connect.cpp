// core/database_connect.cpp — connecting and disconnecting the connection
// component, database switches, transactions, server options, debug flags
// and the idle timer.
#include <cstring>

#include "core/context.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/loginprompt.h"
#include "core/monitor.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

struct TProcOptionInfo {
    TProcOption Option;
    CS_INT Code;
    bool BothKinds;
};
// In the order the options are sent.
const TProcOptionInfo kProcOptions[] = {
    {poAnsiNull, CS_OPT_ANSINULL, true},       {poAnsiPerm, CS_OPT_ANSIPERM, false},
    {poArithIgnore, CS_OPT_ARITHIGNORE, false}, {poFormatOnly, CS_OPT_FORMATONLY, false},
    {poArithAbort, CS_OPT_ARITHABORT, false},   {poFipsFlag, CS_OPT_FIPSFLAG, false},
    {poChainXActs, CS_OPT_CHAINXACTS, false},   {poForcePlan, CS_OPT_FORCEPLAN, false},
    {poNoCount, CS_OPT_NOCOUNT, false},         {poParseOnly, CS_OPT_PARSEONLY, false},
    {poStatsIo, CS_OPT_STATS_IO, false},        {poStatsTime, CS_OPT_STATS_TIME, false},
    {poTruncIgnore, CS_OPT_TRUNCIGNORE, false}, {poNoExec, CS_OPT_NOEXEC, false},
    {poShowPlan, CS_OPT_SHOWPLAN, false},       {poQuotedIdent, CS_OPT_QUOTED_IDENT, true},
    {poStrRTrunc, CS_OPT_STR_RTRUNC, false},
};

struct TConPropInfo {
    TConProp Prop;
    CS_INT Code;
    const char* FailText;
};
const TConPropInfo kConProps[] = {
    {cpAnsiBinds, CS_ANSI_BINDS, SCTConPropsAnsiBindsFailed},
    {cpAsync_Notifs, CS_ASYNC_NOTIFS, SCTConPropsAsyncNotifsFailed},
    {cpBulk_Login, CS_BULK_LOGIN, SCTConPropsBulkLoginFailed},
    {cpDiag_Timeout, CS_DIAG_TIMEOUT, SCTConPropsDiagTimeoutFailed},
    {cpExtra_Inf, CS_EXTRA_INF, SCTConPropsExtraInfFailed},
    {cpHidden_Keys, CS_HIDDEN_KEYS, SCTConPropsHiddenKeysFailed},
    {cpLogin_Status, CS_LOGIN_STATUS, SCTConPropsLoginStatusFailed},
    {cpSec_Encryption, CS_SEC_ENCRYPTION, SCTConPropsSecEncryptionFailed},
    {cpSec_Negotiate, CS_SEC_NEGOTIATE, SCTConPropsSecNegotiateFailed},
};

struct TDebugInfo {
    TDebugOption Option;
    CS_INT Flag;
};
const TDebugInfo kDebugFlags[] = {
    {doAll, CS_DBG_ALL},       {doApi_States, CS_DBG_API_STATES}, {doError, CS_DBG_ERROR},
    {doMem, CS_DBG_MEM},       {doNetwork, CS_DBG_NETWORK},       {doDiag, CS_DBG_DIAG},
    {doProtocol_States, CS_DBG_PROTOCOL_STATES},
};

// Fills a 31-byte login buffer; a longer text is refused, never cut, so that
// no other server, database or login is reached.
template <std::size_t N>
void FillLoginBuffer(char (&Buffer)[N], const std::string& Value, const char* Property) {
    if (Value.size() > N - 1)
        rtl::DatabaseError(rtl::Format("%s may hold at most %d characters", {Property, static_cast<int>(N - 1)}));
    // The buffer goes to Client-Library as a terminated text: a NUL would cut it there.
    if (Value.find('\0') != std::string::npos) rtl::DatabaseError(rtl::Format("%s may not hold a NUL character", {Property}));
    std::memset(Buffer, 0, N);
    std::memcpy(Buffer, Value.data(), Value.size());
}

TLoginPromptHook& PromptHook() {
    static TLoginPromptHook Hook;
    return Hook;
}

} // namespace

void SetLoginPromptHook(TLoginPromptHook Hook) { PromptHook() = std::move(Hook); }

bool ShowLoginPrompt(TCTLibDatabase& Database) {
    if (PromptHook()) return PromptHook()(Database);
    return RunLoginPromptDialog(Database);
}

void TCTLibDatabase::LookupContext() {
    FContextHandle = FindContextHandle(FContextName);
    if (!FContextHandle) rtl::DatabaseError(SErrorAllocatingContext);
}

void TCTLibDatabase::PrepareRunner() {
    FRunner->SetMsgDialogs(MsgDialogs());
    FRunner->SetShowDbMessages(ShowDbMessages());
    FRunner->OnDbError = [this](rtl::TObject*) {
        const TCTMessageState& R = FRunner->Messages();
        FMessages.LastErrorText = R.LastErrorText;
        FMessages.LastServerMsg = R.LastServerMsg;
        FMessages.SrvMsg = R.SrvMsg;
        FMessages.CliMsg = R.CliMsg;
        if (OnDbError) OnDbError(this);
    };
    FRunner->AfterDbError = [this](rtl::TObject*) { if (AfterDbError) AfterDbError(this); };
    FRunner->OnDbMessage = [this](rtl::TObject*) {
        FMessages.LastMessageText = FRunner->Messages().LastMessageText;
        if (OnDbMessage) OnDbMessage(this);
    };
    FRunner->AfterDbMessage = [this](rtl::TObject*) { if (AfterDbMessage) AfterDbMessage(this); };
    FRunner->SetCursorSwitch(true);
    FRunner->SetDatabase(this);
}

void TCTLibDatabase::RunStatement(const std::string& SQL, bool Cursor) {
    FRunner->SetDatabase(this);
    FRunner->SetCursorSwitch(Cursor);
    FRunner->SQL()->SetText(SQL);
    FRunner->ExecSQL();
}

void TCTLibDatabase::Connect() {
    // An open connection stays as it is, with the options it has.
    if (FConnected) return;
    if (FUseParams) ApplyDbParams(this, FParams.get());
    if (FContextName.empty()) FContextName = "default";
    if (FDbName.empty()) FDbName = "master";
    LookupContext();
    FAppliedProcOptions.Clear();
    // Nothing of an earlier attempt may steer this one.
    FMessages.ClearServerMsg();
    FMessages.LastErrorText.clear();
    if (BeforeConnect) BeforeConnect(this);
    PrepareRunner();

    // A closed handle of an earlier connect is given back before a new one.
    if (FConnectionHandle) {
        DropConnection();
    }
    if (ct_con_alloc(FContextHandle, &FConnectionHandle) != CS_SUCCEED) {
        FConnectionHandle = nullptr;
        throw ECTLibException(SCTConAllocFailed);
    }
    bool LoggedIn = false;
    try {
        // A new connection always takes inline message handling.
        (void)ct_diag(FConnectionHandle, CS_INIT, CS_UNUSED, CS_UNUSED, nullptr);
        if (FLoginPrompt && !ShowLoginPrompt(*this)) {
            DropConnection();
            return;
        }
        if (IsBlankStr(FUserName)) rtl::DatabaseError(SEnterUserName);
        FillLoginBuffer(FUserBuf, FUserName, "UserName");
        FillLoginBuffer(FPasswordBuf, FPassword, "Password");
        FillLoginBuffer(FServerBuf, FServerName, "ServerName");
        FillLoginBuffer(FDbNameBuf, FDbName, "DbName");

        // Retries are a wish, not a condition of the login: a refusal queues
        // its client message, which the handler reports after ct_connect.
        if (FRetryCount > 0) {
            CS_INT V = FRetryCount;
            (void)ct_con_props(FConnectionHandle, CS_SET, CS_RETRY_COUNT, &V, CS_UNUSED, nullptr);
        }
        if (FLoopDelay > 0) {
            CS_INT V = FLoopDelay;
            (void)ct_con_props(FConnectionHandle, CS_SET, CS_LOOP_DELAY, &V, CS_UNUSED, nullptr);
        }
        for (const auto& P : kConProps) {
            if (!FConProps.Contains(P.Prop)) continue;
            CS_INT Value = CS_TRUE;
            const CS_INT Action = P.Prop == cpLogin_Status ? CS_GET : CS_SET;
            if (ct_con_props(FConnectionHandle, Action, P.Code, &Value, CS_UNUSED, nullptr) != CS_SUCCEED)
                throw ECTLibException(P.FailText);
        }
        if (FPacketSize > 0) {
            CS_INT V = FPacketSize;
            if (ct_con_props(FConnectionHandle, CS_SET, CS_PACKETSIZE, &V, CS_UNUSED, nullptr) != CS_SUCCEED)
                throw ECTLibException(SCTConPropsPacketSizeFailed);
        }
        // cpAsync is not used: the component set works synchronously, and an
        // asynchronous connect would never be completed. The login goes on
        // synchronously.
        auto SetText = [this](CS_INT Property, char* Text, const char* FailText) {
            if (ct_con_props(FConnectionHandle, CS_SET, Property, Text, CS_NULLTERM, nullptr) != CS_SUCCEED)
                throw ECTLibException(FailText);
        };
        SetText(CS_USERNAME, FUserBuf, SCTConPropsUserNameFailed);
        SetText(CS_PASSWORD, FPasswordBuf, SCTConPropsPasswordFailed);
        std::string AppName = FAppName, HostName = FHostName;
        SetText(CS_APPNAME, AppName.data(), SCTConPropsAppNameFailed);
        SetText(CS_HOSTNAME, HostName.data(), SCTConPropsHostNameFailed);
        SendMonitorText(mkConnect, "SQL Connect: UserName = " + FUserName + ", ServerName = " + FServerName +
                                       ", DbName = " + FDbName);
        if (FRuntimeConfig->UseConfigFile()) {
            // Likewise: a configuration the library refuses is reported with
            // the login's messages, and the login goes on without it.
            CS_INT True = CS_TRUE;
            if (FRuntimeConfig->ConfigByServerName())
                (void)ct_con_props(FConnectionHandle, CS_SET, CS_CONFIG_BY_SERVERNAME, &True, CS_UNUSED, nullptr);
            if (rtl::Trim(FRuntimeConfig->ConfigFile()).empty()) rtl::DatabaseError(SNoConfigFile, this);
            std::string File = FRuntimeConfig->ConfigFile();
            (void)ct_con_props(FConnectionHandle, CS_SET, CS_CONFIG_FILE, File.data(), CS_NULLTERM, nullptr);
            (void)ct_con_props(FConnectionHandle, CS_SET, CS_EXTERNAL_CONFIG, &True, CS_UNUSED, nullptr);
        }
        const CS_RETCODE Result = ct_connect(FConnectionHandle, FServerBuf, CS_NULLTERM);
        LoggedIn = Result == CS_SUCCEED;
        HandleCTLibMessages(FConnectionHandle, *this, this, FConnectError);
        if (Result != CS_SUCCEED && Result != CS_PENDING) {
            DropConnection();
            return;
        }
    } catch (...) {
        if (FConnectionHandle) {
            // The first failure is the one to report; the connection goes either way.
            if (LoggedIn) (void)ct_close(FConnectionHandle, CS_FORCE_CLOSE);
            DropConnection();
        }
        throw;
    }

    SendMonitorText(mkConnect, "Connected");
    FConnected = true;
    FConnectTime = rtl::Now();
    if (AfterConnect) AfterConnect(this);
    char Host[129] = {};
    CS_INT HostLen = 0;
    if (ct_con_props(FConnectionHandle, CS_GET, CS_HOSTNAME, Host, 128, &HostLen) == CS_SUCCEED) FHostName = Host;

    try {
        if (!FConProps.Contains(cpConnect_Only)) {
            if (!IsBlankStr(FDbNameBuf)) RunStatement(std::string("USE ") + FDbNameBuf, false);
            if (!IsBlankStr(FInitString)) RunStatement(FInitString, false);
        }
    } catch (...) {
        // A failed "USE" (911) or start-up statement leaves no half-open
        // connection behind: it is closed as Disconnect closes it.
        Disconnect();
        throw;
    }
    RegisterDatabase(this);
    FRunner->CancelAll();
    ApplyProcOptions(FProcOptions);
    if (FMessages.LastServerMsg.msgnumber == 4022 && OnPwdExpired) OnPwdExpired(this);
    if (FRdbms == RdbmsSybase) SetTextSize(FTextSize);
    SetTransLevel(FTransLevel);
    SetDebugOptions(FDebugOptions);
    SetRowCount(FRowCount);
    ResetIdleTimer();
}

void TCTLibDatabase::CloseConnection() {
    FConnected = false;
    const CS_INT Option = FForceClose || FConProps.Contains(cpAsync) ? CS_FORCE_CLOSE : CS_UNUSED;
    // A connection that will not close gracefully is closed by force: it is
    // closed for the component either way, and the next Connect drops it.
    if (ct_close(FConnectionHandle, Option) != CS_SUCCEED && Option != CS_FORCE_CLOSE)
        (void)ct_close(FConnectionHandle, CS_FORCE_CLOSE);
}

void TCTLibDatabase::Disconnect() {
    if (!FConnected) return;
    if (BeforeDisConnect) BeforeDisConnect(this);
    FDisconnectTime = rtl::Now();
    CancelAll();
    CloseConnection();
    SendMonitorText(mkConnect, "SQL DisConnect: UserName = " + FUserName + ", ServerName = " + FServerName +
                                   ", DbName = " + FDbName);
    FInTransaction = false;
    if (AfterDisConnect) AfterDisConnect(this);
}

void TCTLibDatabase::CancelAll() {
    // A cancel that fails leaves nothing to undo: the next command's own
    // calls meet what is left and report it.
    if (FConnectionHandle) (void)ct_cancel(FConnectionHandle, nullptr, CS_CANCEL_ALL);
}

void TCTLibDatabase::SetDbName(const std::string& Value) {
    if (FConnected && !IsBlankStr(Value)) {
        RunStatement("USE " + Value, false);
        FRunner->CancelAll();
    }
    FDbName = Value;
    std::memset(FDbNameBuf, 0, sizeof(FDbNameBuf));
    std::memcpy(FDbNameBuf, Value.data(), std::min(Value.size(), MaxLoginLength));
    if (OnChangeDbName) OnChangeDbName(this);
}

void TCTLibDatabase::Transaction(const std::string& Statement, const std::string& Name) {
    if (!FConnected) rtl::DatabaseError(SDatabaseClosed, this);
    try {
        RunStatement(Statement + Name, false);
        SendMonitorText(mkTransaction, FRunner->SQL()->Text());
    } catch (...) {
        FInTransaction = TranCount() > 0;
        throw;
    }
    FInTransaction = TranCount() > 0;
}

void TCTLibDatabase::StartTransaction(const std::string& Name) { Transaction("BEGIN TRAN ", Name); }

void TCTLibDatabase::Commit(const std::string& Name) { Transaction("COMMIT TRAN ", Name); }

void TCTLibDatabase::Rollback(const std::string& Name) { Transaction("ROLLBACK TRAN ", Name); }

int TCTLibDatabase::TranCount() {
    if (!FConnected) return 0;
    RunStatement("SELECT @@trancount", false);
    FRunner->CancelAll();
    if (FRunner->Records().Count() == 0) return 0;
    return rtl::StrToIntDef(rtl::Trim(FRunner->Records().Items(0)->ValueText), 0);
}

bool TCTLibDatabase::IsAlive() {
    try {
        RunStatement("SELECT 1", true);
    } catch (...) {
        // A dead connection shows in its status below.
    }
    if (!FConnectionHandle) return false;
    CS_INT Status = 0;
    if (ct_con_props(FConnectionHandle, CS_GET, CS_CON_STATUS, &Status, CS_UNUSED, nullptr) != CS_SUCCEED)
        return false;
    return Status == CS_CONSTAT_CONNECTED;
}

void TCTLibDatabase::ApplyProcOptions(TProcOptions NewOptions) {
    for (const auto& O : kProcOptions) {
        const bool Want = NewOptions.Contains(O.Option);
        if (Want == FAppliedProcOptions.Contains(O.Option)) continue;
        if (!O.BothKinds && FRdbms != RdbmsSybase) continue;
        if (!FConnectionHandle) continue;
        CS_BOOL Value = Want ? CS_TRUE : CS_FALSE;
        // An option the server refuses is reported by its client message
        // with the next call's messages; the option counts as asked for.
        (void)ct_options(FConnectionHandle, CS_SET, O.Code, &Value, CS_UNUSED, nullptr);
    }
    FProcOptions = NewOptions;
    FAppliedProcOptions = NewOptions;
}

void TCTLibDatabase::SetTransLevel(TTransLevel Value) {
    FTransLevel = Value;
    if (!FConnected) return;
    CS_INT Level = Value == tlLevel0 ? CS_OPT_LEVEL0 : Value == tlLevel3 ? CS_OPT_LEVEL3 : CS_OPT_LEVEL1;
    // These setters store the value whatever the server says; a refusal is
    // reported by its client message with the next call's messages.
    (void)ct_options(FConnectionHandle, CS_SET, CS_OPT_ISOLATION, &Level, CS_UNUSED, nullptr);
}

void TCTLibDatabase::SetTextSize(int Value) {
    FTextSize = Value;
    if (!FConnectionHandle) return;
    CS_INT V = Value;
    (void)ct_options(FConnectionHandle, CS_SET, CS_OPT_TEXTSIZE, &V, CS_UNUSED, nullptr);
}

void TCTLibDatabase::SetRowCount(int Value) {
    FRowCount = Value;
    if (FRdbms != RdbmsSybase || !FConnectionHandle) return;
    CS_INT V = Value;
    (void)ct_options(FConnectionHandle, CS_SET, CS_OPT_ROWCOUNT, &V, CS_UNUSED, nullptr);
}

void TCTLibDatabase::SetDebugOptions(TDebugOptions Value) {
    FDebugOptions = Value;
    if (!FContextHandle) return;
    // Tracing is the library's own aid: a file or flag it refuses leaves the
    // connection as it is, and the refusal is queued as a client message.
    if (!FDebugFile.empty() && FDebug)
        (void)ct_debug(FContextHandle, FConnectionHandle, CS_SET_DBG_FILE, CS_UNUSED, FDebugFile.c_str(),
                       CS_NULLTERM);
    for (const auto& D : kDebugFlags)
        (void)ct_debug(FContextHandle, FConnectionHandle, Value.Contains(D.Option) ? CS_SET_FLAG : CS_CLEAR_FLAG,
                       D.Flag, nullptr, CS_UNUSED);
}

int TCTLibDatabase::PacketSize() const {
    if (FConnected && FConnectionHandle) {
        CS_INT Value = 0;
        if (ct_con_props(FConnectionHandle, CS_GET, CS_PACKETSIZE, &Value, CS_UNUSED, nullptr) == CS_SUCCEED)
            FPacketSize = Value;
    }
    return FPacketSize;
}

// ---- Idle timer --------------------------------------------------------------------

void TCTLibDatabase::SetIdleTime(int Value) {
    FIdleTime = Value;
    if (ComponentState().Contains(rtl::csDesigning)) return;
    if (Value < 1) {
        // The timer is the database's own component: freed the class library's way.
        rtl::FreeAndNil(FIdleTimer);
        return;
    }
    if (!FIdleTimer) {
        FIdleTimer = new ui::TTimer(this);
        FIdleTimer->OnTimer = [this](rtl::TObject*) { IdleExpired(); };
    }
    FIdleTimer->SetInterval(static_cast<unsigned>(Value) * 60000u);
    FIdleTimer->SetEnabled(true);
}

void TCTLibDatabase::ResetIdleTimer() {
    if (!FIdleTimer || FIdleTimer->Interval() == 0) return;
    FLastActivity = rtl::Now();
    FIdleTimer->SetEnabled(false);
    FIdleTimer->SetEnabled(true);
}

void TCTLibDatabase::IdleExpired() {
    // Inside a statement, a bulk copy, a fetch or a modal message window the
    // connection is in use: only the period starts again.
    if (Busy()) {
        ResetIdleTimer();
        return;
    }
    if (!IsBlankStr(FIdleSQL)) {
        try {
            TBusy Guard(*this);
            RunStatement(FIdleSQL, true);
        } catch (...) {
            // The keep-alive statement never reports; the timer keeps running.
        }
        return;
    }
    Disconnect();
    if (FIdleTimer) FIdleTimer->SetEnabled(false);
    if (OnTimerDisConnect) OnTimerDisConnect(this);
}

} // namespace tarnix
