// core/ctlibtypes.h — enumerations and message state shared by the
// connection component and the database-bound components.
#pragma once
#include <string>

#include "openclient/cspublic.h"
#include "rtl/types.h"

namespace tarnix {

// Use the message window instead of a message box.
enum TMsgDialog { mdEnhMsg, mdEnhErr };
using TMsgDialogs = rtl::TSet<TMsgDialog, 2>;
// Show server messages, show errors.
enum TShowDbMessage { smDbMsg, smDbErr };
using TShowDbMessages = rtl::TSet<TShowDbMessage, 2>;

enum TDebugOption { doAll, doApi_States, doDiag, doError, doMem, doNetwork, doProtocol, doProtocol_States };
using TDebugOptions = rtl::TSet<TDebugOption, 8>;

enum TConProp {
    cpAnsiBinds, cpAsync, cpAsync_Notifs, cpBulk_Login, cpConnect_Only, cpDiag_Timeout, cpExtra_Inf,
    cpHidden_Keys, cpLogin_Status, cpSec_Encryption, cpSec_Negotiate
};
using TConProps = rtl::TSet<TConProp, 11>;

enum TTransLevel { tlLevel1, tlLevel0, tlLevel3 };

enum TProcOption {
    poAnsiNull, poAnsiPerm, poArithAbort, poArithIgnore, poChainXActs, poFipsFlag, poForcePlan, poFormatOnly,
    poNoCount, poNoExec, poParseOnly, poQuotedIdent, poRestrees, poShowPlan, poStatsIo, poStatsTime,
    poStrRTrunc, poTruncIgnore
};
using TProcOptions = rtl::TSet<TProcOption, 18>;

// The server kinds, in the order of their kind numbers (0 and 1).
inline constexpr const char RdbmsSybase[] = "Sybase SQL Server";
inline constexpr const char RdbmsAnywhere[] = "SQLAnywhere";
inline constexpr const char* const RdbmsNames[2] = {RdbmsSybase, RdbmsAnywhere};

// What the message handler keeps in each message-aware component: its own
// Open Client message records, the last texts, a copy of the last server
// message, and the four flags that the MsgDialogs and ShowDbMessages setters
// set (and never clear).
struct TCTMessageState {
    CS_SERVERMSG SrvMsg{};
    CS_CLIENTMSG CliMsg{};
    CS_SERVERMSG LastServerMsg{};
    std::string LastErrorText;
    std::string LastMessageText;
    bool EnhErr = false;
    bool EnhMsg = false;
    bool ShowMsg = false;
    bool ShowErr = false;

    void ApplyMsgDialogs(TMsgDialogs Value) {
        if (Value.Contains(mdEnhMsg)) EnhMsg = true;
        if (Value.Contains(mdEnhErr)) EnhErr = true;
    }
    void ApplyShowDbMessages(TShowDbMessages Value) {
        if (Value.Contains(smDbMsg)) ShowMsg = true;
        if (Value.Contains(smDbErr)) ShowErr = true;
    }
    void ClearServerMsg() { LastServerMsg = CS_SERVERMSG{}; }
};

} // namespace tarnix
