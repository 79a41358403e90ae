// core/query.cpp — the query component: properties, turning SQL text and
// parameters into a Client-Library command, sending, preparing, cancelling,
// and the message texts it hands on to its owner.
#include "core/query.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "core/base.h"
#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/paramdata.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

std::atomic<int>& Serial() {
    static std::atomic<int> Value{0};
    return Value;
}

} // namespace

std::string MakeCursorName(const std::string& Suffix) {
    rtl::Word H, M, S, MS;
    rtl::DecodeTime(rtl::Now(), H, M, S, MS);
    // The time alone repeats within a millisecond and across queries of one
    // connection; the serial keeps every name distinct.
    return rtl::IntToStr(H) + rtl::IntToStr(M) + rtl::IntToStr(S) + rtl::IntToStr(MS) + Suffix + "_" +
           rtl::IntToStr(++Serial());
}

// ---- Creation ------------------------------------------------------------------

TCTLibCustomQuery::TCTLibCustomQuery(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner),
      FSQL(std::make_unique<rtl::TStringList>()),
      FParams(std::make_unique<db::TParams>(this)),
      FProcText(std::make_unique<rtl::TStringList>()),
      FHistory(std::make_unique<rtl::TMemoryStream>()) {
    // Prepared-statement ids are per connection at the server: each query has its own.
    FPrepId = "PrepId" + rtl::IntToStr(++Serial());
    FSQL->OnChange = [this](rtl::TObject*) { SQLChanged(); };
}

TCTLibCustomQuery::~TCTLibCustomQuery() {
    ForgetDroppedCommands();
    if (FDatabase && FDatabase->Connected()) {
        if (FPrepared) {
            try {
                UnPrepare();
            } catch (...) {
                // Going anyway: the statement goes with the connection.
            }
        }
        if (!FIsCursor) CloseCursor();
        CancelQuery(CS_CANCEL_ALL);
    }
    DropCommand(FCommand);
    DropCommand(FPrepCommand);
    SetDatabase(nullptr);
    if (FAutoDatabase) {
        TCTLibDatabase* Auto = FAutoDatabase;
        FAutoDatabase = nullptr;
        Auto->Free();
    }
}

TCTLibEnhQuery::TCTLibEnhQuery(rtl::TComponent* AOwner) : TCTLibCustomQuery(AOwner) {
    SetCommandKind(qkSQL);
}

// ---- Properties ------------------------------------------------------------------

void TCTLibCustomQuery::SetDatabase(TCTLibDatabase* Value) { LinkDatabase(FDatabase, Value, this); }

void TCTLibCustomQuery::SetSQL(rtl::TStrings* Value) { AssignSQL(*FSQL, Value); }

void TCTLibCustomQuery::SetParams(db::TParams* Value) {
    if (Value) FParams->AssignValues(*Value);
}

void TCTLibCustomQuery::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    if (AComponent == FAutoDatabase) FAutoDatabase = nullptr;
    if (AComponent == FDatabase) {
        // The commands belong to that connection and go with it.
        FDatabase = nullptr;
        ForgetCommands();
    }
}

void TCTLibCustomQuery::SQLChanged() {
    if (!FProcName.empty()) {
        if (ComponentState().Contains(rtl::csLoading)) return;
        if (!ComponentState().Contains(rtl::csDesigning)) {
            FSendText = FSQL->Text();
            return;
        }
    }
    FSendText = ParseSQLIntoParams(FSQL->Text(), *FParams, this, FReplaceParams, FProcName.empty());
}

// ---- Messages ------------------------------------------------------------------------

TCTMessageState* OwnerMessages(rtl::TComponent* Owner) {
    if (!Owner) return nullptr;
    if (auto* Db = dynamic_cast<TCTLibDatabase*>(Owner)) return &Db->Messages();
    if (auto* Taker = dynamic_cast<ICTQueryOwner*>(Owner)) return &Taker->QueryMessageState();
    if (auto* Base = dynamic_cast<TCTLibBase*>(Owner)) return &Base->Messages();
    return nullptr;
}

void StoreErrText(TCTMessageState& State, rtl::TComponent* Owner, const std::string& Text) {
    State.LastErrorText = Text;
    if (TCTMessageState* O = OwnerMessages(Owner)) O->LastErrorText = Text;
}

void StoreMsgText(TCTMessageState& State, rtl::TComponent* Owner, const std::string& Text) {
    State.LastMessageText = Text;
    if (TCTMessageState* O = OwnerMessages(Owner)) O->LastMessageText = Text;
}

void StoreMsgRecord(TCTMessageState& State, rtl::TComponent* Owner, const CS_SERVERMSG& Msg) {
    State.LastServerMsg = Msg;
    if (TCTMessageState* O = OwnerMessages(Owner)) O->LastServerMsg = Msg;
}

void TCTLibCustomQuery::SetErrText(const std::string& Value) { StoreErrText(FMessages, Owner(), Value); }
void TCTLibCustomQuery::SetMsgText(const std::string& Value) { StoreMsgText(FMessages, Owner(), Value); }
void TCTLibCustomQuery::SetMsgRecord(const CS_SERVERMSG& Value) { StoreMsgRecord(FMessages, Owner(), Value); }

void TCTLibCustomQuery::StoreError(const std::string& Text, const CS_SERVERMSG& Msg) {
    SetErrText(Text);
    SetMsgRecord(Msg);
}

void TCTLibCustomQuery::CheckMessages(bool Raise) {
    HandleCTLibMessages(FConnection, *this, this, Raise);
}

void TCTLibCustomQuery::Trace(int Kind, const std::string& Text) {
    SendMonitorText(FMonitor, Owner(), Kind, Text);
}

// ---- Database and commands ---------------------------------------------------------

void TCTLibCustomQuery::CheckDatabase() {
    if (ComponentState().Contains(rtl::csLoading) || ComponentState().Contains(rtl::csDesigning)) return;
    if (FDatabase) return;
    SetDatabase(NamedDatabase(FDbName, this));
}

void TCTLibCustomQuery::SetCancelMode() {
    if (!FDatabase) return;
    if (FDatabase->Rdbms() == RdbmsSybase) FCancelMode = 0;
    else if (FDatabase->Rdbms() == RdbmsAnywhere) FCancelMode = 1;
}

void TCTLibCustomQuery::CloseCursor() {
    if (FIsCursor && FCommand) CloseCommandCursor(FCommand);
}

void TCTLibCustomQuery::CancelCommand(CS_COMMAND* Handle, CS_INT CancelType) {
    if (!FDatabase || !Handle) return;
    CancelForServer(Handle, FCancelMode == 1 && !FDatabase->EmulateASE(), CancelType);
}

void TCTLibCustomQuery::CancelQuery(CS_INT CancelType) {
    if (!FDatabase || !FCommand) return;
    // A cursor that could not be closed while its rows were pending is
    // closed once the command is free, so it does not outlive the query.
    CloseCursorAndCancel(FCommand, FIsCursor, [&] { CancelCommand(FCommand, CancelType); });
}

void TCTLibCustomQuery::Cancel(CS_INT CancelType) {
    ForgetDroppedCommands();
    CancelQuery(CancelType);
    // A prepared statement lives until its results are done with.
    if (FPrepared && !FUnpreparing && FDatabase && FDatabase->Connected()) UnPrepare();
    FRowsPending = false;
}

void TCTLibCustomQuery::DropCommand(CS_COMMAND*& Handle) {
    CancelAndDrop(Handle);
}

void TCTLibCustomQuery::ForgetDroppedCommands() {
    if (!FCommand && !FPrepCommand) return;
    if (FDatabase && FDatabase == FCommandDatabase && FDatabase->ConnectionSerial() == FCommandSerial) return;
    ForgetCommands();
}

void TCTLibCustomQuery::ForgetCommands() {
    FCommand = nullptr;
    FPrepCommand = nullptr;
    FConnection = nullptr;
    FContext = nullptr;
    FPrepared = false;
    FRowsPending = false;
    FFetchRows = false;
}

void TCTLibCustomQuery::NewCommand(CS_COMMAND*& Handle) {
    ForgetDroppedCommands();
    if (Handle == FCommand) {
        CancelQuery(CS_CANCEL_ALL);
        CloseCursor();
    } else {
        CancelCommand(Handle, CS_CANCEL_ALL);
    }
    DropCommand(Handle);
    if (!TakeCommand(FDatabase, Handle, FConnection, FContext)) {
        CheckMessages(true);
        rtl::DatabaseError(SDatabaseClosed, this);
    }
    FCommandDatabase = FDatabase;
    FCommandSerial = FDatabase->ConnectionSerial();
}

// ---- Open and Execute ------------------------------------------------------------------

void TCTLibCustomQuery::ApplyAutoDb() {
    if (!FAutoDb) return;
    // The query works on its own database, whatever it was bound to before.
    SetDatabase(PrepareAutoDatabase(FAutoDatabase, this, FDbName, FUseDbParams, FAutoDbParams.get()));
}

int TCTLibCustomQuery::Open() {
    // The automatic database comes first, so that the check below finds it.
    ApplyAutoDb();
    CheckDatabase();
    FEndOfCommand = false;
    if (FKind == qkProcedure) {
        const std::string Text = rtl::Trim(FProcText->Text()).empty() ? rtl::Trim(FProcName)
                                                                        : rtl::Trim(FProcText->Text());
        FSQL->SetText(Text);
    } else if (FKind == qkTable) {
        std::string Text = "SELECT * FROM " + FTableName;
        if (!FOrderBy.empty()) Text += " ORDER BY " + FOrderBy;
        FSQL->SetText(Text);
    }
    const int Result = Execute();
    if (AfterExec) AfterExec(this);
    return Result;
}

int TCTLibCustomQuery::Execute() {
    CheckDatabase();
    ForgetDroppedCommands();
    TCTLibDatabase* Db = FDatabase;
    Db->ResetIdleTimer();
    // An idle expiry met while the command runs leaves the connection alone.
    TCTLibDatabase::TBusy Busy(*Db);

    if (!ConnectForRun(Db, FAutoConnect, FRaise)) return 0;
    // Without connect-on-demand a closed database is reported, not skipped.
    if (!Db->Connected()) rtl::DatabaseError(SDatabaseClosed, this);
    SetCancelMode();

    if (FRowsLastCommand > 0) FResults.Records().FreeBindBuffers();
    FHistory->Clear();
    FHistoryRowSize = 0;
    // A statement prepared by an earlier run whose results were not read to
    // the end is given back before anything new is prepared or sent.
    if (FPrepared) UnPrepare();
    if (FParams->Count() > 0 && !FPrepared && rtl::Trim(FProcName).empty()) Prepare();

    SetMsgText("");
    SetErrText("");
    FResults.ClearComputes();
    SetMsgRecord(CS_SERVERMSG{});

    if (!FPrepared) FCursorName = MakeCursorName("cur1");

    FResults.Reset();
    FReturnStatusRead = false;
    FReadingStatus = false;
    FEndOfCommand = false;
    FMessages.ApplyShowDbMessages(ShowDbMessages());
    FRaise = true;
    if (auto* Taker = dynamic_cast<ICTQueryOwner*>(Owner()); Taker && Taker->QueryNoRaise()) FRaise = false;

    FRowsLastCommand = 0;
    FRowsFetched = 0;
    if (rtl::Trim(FSQL->Text()).empty()) rtl::DatabaseError(SNoSQL, this);

    NewCommand(FCommand);

    int Result = 0;
    if (Db->Connected()) {
        if (BeforeExec) BeforeExec(this);
        FRowsPending = false;
        FFetchRows = true;
        Result = SendCommand(FSQL->Text());
        FReturnStatusRead = false;
        // A prepared statement stays until its results are read (see Next).
        Trace(mkExecute, "Flow : ** End of SQLExec **");
    }
    return Result;
}

int TCTLibCustomQuery::SendCommand(const std::string& Text) {
    // A step the library refuses queues its client message, and so does the
    // ct_send after it; CheckMessages reports them (with the raise flag, as
    // an exception), and the results loop of a command never sent ends at once.
    try {
        CancelQuery(CS_CANCEL_ALL);
        if (FIsCursor) {
            const CS_INT Options = FReadOnly ? CS_READ_ONLY : CS_FOR_UPDATE;
            if (FPrepared) {
                (void)ct_dynamic(FCommand, CS_CURSOR_DECLARE, FPrepId.c_str(), CS_NULLTERM, FCursorName.c_str(),
                                 CS_NULLTERM);
                (void)ct_cursor(FCommand, CS_CURSOR_OPTION, nullptr, CS_UNUSED, nullptr, CS_UNUSED, Options);
            } else {
                Trace(mkCursor, "Open-Client: ct_cursor(CS_CURSOR_DECLARE)");
                (void)ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, Text.c_str(),
                                CS_NULLTERM, Options);
            }
            Trace(mkCursor, "Open-Client: ct_cursor(CS_CURSOR_ROWS)");
            (void)ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FCurFetchRows);
            (void)ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
            BindParams(FCommand);
            Trace(mkExecute, "SQL Execute: " + Text);
            (void)ct_send(FCommand);
            CheckMessages(FRaise);
            if (FCancelMode == 0) SkipCursorResults(FCommand);
        } else if (FPrepared) {
            (void)ct_dynamic(FCommand, CS_EXECUTE, FPrepId.c_str(), CS_NULLTERM, nullptr, CS_UNUSED);
            BindParams(FCommand);
            (void)ct_send(FCommand);
        } else if (FKind == qkProcedure) {
            Trace(mkExecute, "SQL Execute: " + Text);
            if (rtl::Trim(FProcText->Text()).empty()) {
                const std::string Name = rtl::Trim(Text);
                (void)ct_command(FCommand, CS_RPC_CMD, Name.c_str(), CS_NULLTERM, CS_UNUSED);
                BindParams(FCommand);
            } else {
                const std::string Proc = FProcText->Text();
                (void)ct_command(FCommand, CS_LANG_CMD, Proc.c_str(), CS_NULLTERM, CS_UNUSED);
            }
            CheckMessages(true);
            (void)ct_send(FCommand);
            CheckMessages(true);
        } else {
            (void)ct_command(FCommand, CS_LANG_CMD, Text.c_str(), CS_NULLTERM, CS_UNUSED);
            CheckMessages(FRaise);
            (void)ct_send(FCommand);
            CheckMessages(FRaise);
            Trace(mkExecute, "SQL Execute: " + Text);
        }
    } catch (...) {
        Cancel(CS_CANCEL_ALL);
        throw;
    }
    return 1;
}

// ---- Prepared statements ---------------------------------------------------------------

void TCTLibCustomQuery::Prepare() {
    CheckDatabase();
    ForgetDroppedCommands();
    Trace(mkPrepare, "Flow : ** Start of Prepare **");
    if (FPrepared) UnPrepare();
    FPrepared = false;
    CancelCommand(FPrepCommand, CS_CANCEL_ALL);
    const std::string Text = FSendText;
    FCursorName = MakeCursorName("cur");
    NewCommand(FPrepCommand);
    // The steps of the prepare's results read so far: a failure before the
    // first has been read leaves nothing prepared and no command.
    int Steps = 0;
    try {
        Trace(mkPrepare, "Open-Client: ct_dynamic(CS_PREPARE)");
        // A refusal is raised by CheckMessages from its client message, and
        // the results below hold nothing prepared.
        (void)ct_dynamic(FPrepCommand, CS_PREPARE, FPrepId.c_str(), CS_NULLTERM, Text.c_str(), CS_NULLTERM);
        (void)ct_send(FPrepCommand);
        CheckMessages(true);
        DrainResults(FPrepCommand, [this, &Steps](CS_RETCODE R, CS_INT ResultType) {
            if (Steps++ == 0) {
                CheckMessages(true);
                // A prepare the server refused is no prepared statement, whatever else it said.
                FPrepared = R == CS_SUCCEED && ResultType != CS_CMD_FAIL;
                return;
            }
            if (R == CS_SUCCEED && ResultType == CS_CMD_FAIL) FPrepared = false;
            CheckMessages(true);
        });
    } catch (...) {
        CancelCommand(FPrepCommand, CS_CANCEL_ALL);
        if (Steps <= 1) {
            if (FCancelMode == 1) UnPrepare();
            FPrepared = false;
            DropCommand(FCommand);
            DropCommand(FPrepCommand);
        }
        throw;
    }
    Trace(mkPrepare, "Flow : ** End of Prepare **");
}

void TCTLibCustomQuery::UnPrepare() {
    CheckDatabase();
    ForgetDroppedCommands();
    if (!FPrepared) return;
    FUnpreparing = true;
    try {
        CancelQuery(CS_CANCEL_ALL);
        Trace(mkPrepare, "Flow : ** Start of UnPrepare **");
        if (FPrepCommand) {
            CancelCommand(FPrepCommand, CS_CANCEL_ALL);
            // As in Prepare; a statement the server keeps goes with the connection.
            (void)ct_dynamic(FPrepCommand, CS_DEALLOC, FPrepId.c_str(), CS_NULLTERM, nullptr, CS_UNUSED);
            (void)ct_send(FPrepCommand);
            CheckMessages(true);
            DrainResults(FPrepCommand, [this](CS_RETCODE R, CS_INT) {
                if (R == CS_SUCCEED) CheckMessages(true);
            });
        }
    } catch (...) {
        DropCommand(FPrepCommand);
        FPrepared = false;
        FUnpreparing = false;
        throw;
    }
    DropCommand(FPrepCommand);
    FPrepared = false;
    FUnpreparing = false;
    Trace(mkPrepare, "Flow : ** End of UnPrepare **");
}

// ---- Parameters -------------------------------------------------------------------------

void TCTLibCustomQuery::BindParams(CS_COMMAND* Handle) {
    for (int I = 0; I < FParams->Count(); ++I) {
        db::TParam* P = FParams->Items(I);
        const db::TParamType Kind = P->ParamType();
        if (Kind == db::ptResult) continue;
        TCSParamRule Rule;
        Rule.Output = Kind == db::ptOutput;
        // The server sends back only what was sent with CS_RETURN, so an
        // input-output parameter carries it too.
        Rule.Status = Kind == db::ptOutput || Kind == db::ptInputOutput ? CS_RETURN : CS_INPUTVALUE;
        if (!FPositionalParams) Rule.Name = P->Name();
        // The null test is made on the value as the caller left it.
        Rule.Null = P->AsString().empty();
        if (P->DataType() == db::ftUnknown) UnPrepare();
        TCSParamData D = EncodeParam(*P, FContext, Rule);
        SendParam(Handle, D);
        HandleCTLibMessages(FConnection, *this, this, true);
    }
}

} // namespace tarnix
