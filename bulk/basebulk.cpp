// bulk/basebulk.cpp — the bulk copy base.
#include "bulk/basebulk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/database.h"
#include "core/exceptions.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/msghandler.h"
#include "core/query.h"
#include "core/sqlutils.h"
#include "core/texts.h"
#include "bulk/plaintext.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

const char* const CRLF = "\r\n";

// The Out conversion never takes less than this (the width the copy always had).
constexpr CS_INT MinConvBuffer = 1024;

// In: the room a column that may be bound as text keeps for it (the longest
// plain value: 38 digits, a sign and a point).
constexpr CS_INT PlainTextRoom = 40;

// Out: the types whose text the library writes into a character buffer when
// the copy wants only text (the integers are written from their value).
bool TextOut(CS_INT DataType) {
    switch (DataType) {
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: case CS_MONEY_TYPE: case CS_MONEY4_TYPE: case CS_FLOAT_TYPE:
    case CS_REAL_TYPE: case CS_DATETIME_TYPE: case CS_DATETIME4_TYPE:
        return true;
    default:
        return false;
    }
}

// Room for the longest such text: 38 digits, a sign and a point; a float's
// shortest exact form; "Dec 31 9999 11:59:59:997PM".
constexpr CS_INT OutTextRoom = 64;

// The integer types whose bound value the Out copy writes without a conversion.
bool IntegerColumn(CS_INT DataType) {
    return DataType == CS_INT_TYPE || DataType == CS_SMALLINT_TYPE || DataType == CS_TINYINT_TYPE;
}

} // namespace

std::string BulkCallFailed(const char* Call) { return std::string(Call) + " Failed"; }

// ---- Message handler -----------------------------------------------------------------

void ClearBulkDiag(CS_CONNECTION* Connection) { ClearDiag(Connection); }

namespace {

// The messages waiting on the connection: read, reported and cleared.
[[gnu::noinline]] void HandleQueuedMessages(CS_CONNECTION* Connection, CS_SERVERMSG& SrvMsg, CS_CLIENTMSG& CliMsg,
                                            TCTLibBaseBulk* Sender, bool RaiseOnError, bool EnhErr, bool EnhMsg,
                                            bool ShowMsg, bool ShowErr) {
    CS_INT ServerCount = 0, ClientCount = 0;
    if (ct_diag(Connection, CS_STATUS, CS_SERVERMSG_TYPE, CS_UNUSED, &ServerCount) != CS_SUCCEED) ServerCount = 0;
    if (ct_diag(Connection, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &ClientCount) != CS_SUCCEED) ClientCount = 0;
    // Library failures are seen through each call's result; the last client
    // message is only kept so that a row's error entry can say what failed.
    CliMsg = CS_CLIENTMSG{};
    if (ClientCount > 0 && ct_diag(Connection, CS_GET, CS_CLIENTMSG_TYPE, ClientCount, &CliMsg) != CS_SUCCEED)
        CliMsg = CS_CLIENTMSG{};

    std::string Info;
    for (CS_INT I = 1; I <= ServerCount; ++I) {
        if (ct_diag(Connection, CS_GET, CS_SERVERMSG_TYPE, I, &SrvMsg) != CS_SUCCEED) break;
        const std::string Text = FieldText(SrvMsg.text, SrvMsg.textlen, sizeof(SrvMsg.text));
        const bool LookedAt = (SrvMsg.severity > 3 && !IsExcludedMessage(SrvMsg.msgnumber) && !IsBlankStr(Text)) ||
                              IsServerError(SrvMsg.msgnumber);
        if (!LookedAt) continue;
        const std::string Server = FieldText(SrvMsg.svrname, SrvMsg.svrnlen, sizeof(SrvMsg.svrname));
        if (SrvMsg.severity > 10) {
            const std::string ErrorText = "Server   : " + Server + CRLF + "Message  : " +
                                          rtl::IntToStr(SrvMsg.msgnumber) + CRLF + "Severity : " +
                                          rtl::IntToStr(SrvMsg.severity) + CRLF + CRLF + Text;
            // Cleared before the event: a Stop from OnDbError checks the
            // messages again and must not meet this one a second time.
            ClearBulkDiag(Connection);
            if (Sender) {
                Sender->StoreError(ErrorText, SrvMsg);
                if (Sender->OnDbError) Sender->OnDbError(Sender);
            }
            if (RaiseOnError) {
                if (EnhErr) {
                    if (ShowErr) {
                        ui::Beep();
                        ShowHandlerMessage(Sender, true, ErrorText, true);
                    }
                    if (Sender && Sender->AfterDbError) Sender->AfterDbError(Sender);
                    rtl::Abort();
                }
                if (Sender && Sender->AfterDbError) Sender->AfterDbError(Sender);
                if (ShowErr) rtl::DatabaseError(ErrorText, Sender);
                rtl::Abort();
            }
            if (ShowErr) ShowHandlerMessage(Sender, true, ErrorText, EnhErr);
            if (Sender && Sender->AfterDbError) Sender->AfterDbError(Sender);
            return;
        }
        if (Info.empty()) Info = "Server   : " + Server + CRLF;
        Info += Text;
    }
    ClearBulkDiag(Connection);
    if (!IsBlankStr(Info)) {
        if (Sender) {
            Sender->StoreMessage(Info);
            if (Sender->OnDbMessage) Sender->OnDbMessage(Sender);
        }
        if (ShowMsg) ShowHandlerMessage(Sender, false, Info, EnhMsg);
        if (Sender && Sender->AfterDbMessage) Sender->AfterDbMessage(Sender);
    }
}

} // namespace

void HandleBulkMessages(CS_CONNECTION* Connection, CS_SERVERMSG& SrvMsg, CS_CLIENTMSG& CliMsg,
                        TCTLibBaseBulk* Sender, bool RaiseOnError, const TCTMessageState& Settings) {
    if (!Connection) return;
    // Asked before and after every row: with both queues empty (one call
    // says so) there is nothing to read, clear or report, and a client
    // message kept from an earlier call is let go (the record is emptied
    // only when it holds one).
    if (NothingQueued(Connection)) {
        if (HoldsClientMessage(CliMsg)) CliMsg = CS_CLIENTMSG{};
        return;
    }
    const TCTMessageState& S = Settings;
    HandleQueuedMessages(Connection, SrvMsg, CliMsg, Sender, RaiseOnError, S.EnhErr, S.EnhMsg, S.ShowMsg, S.ShowErr);
}

// ---- Component ------------------------------------------------------------------------

TCTLibBaseBulk::TCTLibBaseBulk(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner),
      FConvBuffer(MinConvBuffer),
      FRecordManager(std::make_unique<TCSRecordDataManager>(0)),
      FColumnManager(std::make_unique<TCSColumnDataManager>(0)) {}

TCTLibBaseBulk::~TCTLibBaseBulk() {
    // A component freed from inside its own run (an event) leaves nothing open.
    for (CS_BLKDESC* Desc : {FTargetDesc, FSourceDesc})
        if (Desc) (void)blk_drop(Desc);   // as in DropBulk
    ReleaseIdle();
    if (FDatabase) FDatabase->RemoveFreeNotification(this);
}

void TCTLibBaseBulk::SetDatabase(TCTLibDatabase* Value) { LinkDatabase(FDatabase, Value, this); }

bool TCTLibBaseBulk::IsRemoved(const TCTLibDatabase* Db, const rtl::TComponent* Removed) {
    // Compared as addresses only: the removed component is being destroyed.
    return reinterpret_cast<const void*>(Db) == reinterpret_cast<const void*>(Removed);
}

void TCTLibBaseBulk::SetTableName(const std::string& Value) { FTableName = rtl::Trim(Value); }

void TCTLibBaseBulk::Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) {
    rtl::TComponent::Notification(AComponent, Operation);
    if (Operation != rtl::opRemove) return;
    if (IsRemoved(FDatabase, AComponent)) FDatabase = nullptr;
    if (IsRemoved(FResolvedDb, AComponent)) FResolvedDb = nullptr;
    std::erase_if(FBusyDbs, [AComponent](TCTLibDatabase* Db) { return IsRemoved(Db, AComponent); });
}

void TCTLibBaseBulk::StoreError(const std::string& Text, const CS_SERVERMSG& Msg) {
    FMessages.LastErrorText = Text;
    FMessages.LastServerMsg = Msg;
}

std::string TCTLibBaseBulk::ColumnTypeName(int N) const {
    if (N < 1 || N > FColumnManager->Count()) return SybTypeName(CS_ILLEGAL_TYPE);
    return SybTypeName(FColumnManager->Items(N - 1)->DataType);
}

db::TFieldType TCTLibBaseBulk::ColumnFieldType(int N) const {
    const std::string Name = ColumnTypeName(N);
    if (Name == "char" || Name == "varchar") return db::ftString;
    if (Name == "tinyint" || Name == "smallint") return db::ftSmallint;
    if (Name == "int") return db::ftInteger;
    if (Name == "real" || Name == "float" || Name == "numeric" || Name == "decimal") return db::ftFloat;
    if (Name == "bit") return db::ftBoolean;
    if (Name == "datetime" || Name == "smalldatetime") return db::ftDateTime;
    if (Name == "money" || Name == "smallmoney") return db::ftCurrency;
    if (Name == "text") return db::ftMemo;
    if (Name == "image") return db::ftBlob;
    if (Name == "binary" || Name == "timestamp") return db::ftVarBytes;
    return db::ftUnknown;
}

// ---- Connections ----------------------------------------------------------------------

TCTLibDatabase* TCTLibBaseBulk::ResolveDatabase(TCTLibDatabase* Db, const std::string& Name) {
    const rtl::TComponentState State = ComponentState();
    if (State.Contains(rtl::csLoading) || State.Contains(rtl::csReading)) return Db;
    if (Db) return Db;
    if (rtl::Trim(Name).empty()) RaiseCTMissingException(SDatabaseOrDbName, this);
    TCTLibDatabase* Found = FindDatabase(Name);
    if (!Found) RaiseCTMissingException(rtl::Format(SNoDatabaseNamed, {Name}), this);
    return Found;
}

void TCTLibBaseBulk::LoginDatabase(TCTLibDatabase* Db) {
    if (!Db) RaiseCTMissingException(SDatabaseOrDbName, this);
    // Held off for the run only: a Login of its own leaves the timer alone.
    if (FRunning) HoldIdle(Db);
    if (!Db->Connected()) Db->Connect();
    if (!Db->Connected()) rtl::DatabaseError(rtl::Format(SCannotLogin, {Db->ServerName()}));
    Db->ResetIdleTimer();
}

void TCTLibBaseBulk::Login() {
    FResolvedDb = ResolveDatabase(FDatabase, FDbName);
    if (FResolvedDb) FResolvedDb->FreeNotification(this);
    LoginDatabase(FResolvedDb);
}

void TCTLibBaseBulk::HoldIdle(TCTLibDatabase* Db) {
    if (!Db || std::find(FBusyDbs.begin(), FBusyDbs.end(), Db) != FBusyDbs.end()) return;
    Db->BeginBusy();
    Db->FreeNotification(this);
    FBusyDbs.push_back(Db);
}

void TCTLibBaseBulk::ReleaseIdle() {
    for (TCTLibDatabase* Db : FBusyDbs) Db->EndBusy();
    FBusyDbs.clear();
}

void TCTLibBaseBulk::StartRun() {
    FRowsSent = 0;
    FRowsCopied = 0;
    FRowsInBatch = 0;
    FRowNumber = 1;
    FLinesRead = 0;
    FRowFailed = false;
    FStopRequested = false;
    FCopyEnd = ceNone;
    FEnded.clear();
    FSourceCliMsg = CS_CLIENTMSG{};
    FTargetCliMsg = CS_CLIENTMSG{};
}

// ---- Messages -------------------------------------------------------------------------

void TCTLibBaseBulk::CheckQueuedMessages() {
    TCTMessageState& M = FMessages;
    HandleBulkMessages(FSourceConnection, FSourceSrvMsg, FSourceCliMsg, this, true, M);
    if (FTargetConnection) HandleBulkMessages(FTargetConnection, FTargetSrvMsg, FTargetCliMsg, this, true, M);
}

void TCTLibBaseBulk::ReportCopyError(int Kind, int Record, const std::string& Message, bool Raise) {
    std::string Text;
    if (Message.empty()) {
        const CS_SERVERMSG& Last = FMessages.LastServerMsg;
        std::string Detail = FieldText(Last.text, Last.textlen, sizeof(Last.text));
        // A failure of the library itself brings no server text: say what it reported.
        if (Detail.empty()) {
            for (const CS_CLIENTMSG* Cli : {&FTargetCliMsg, &FSourceCliMsg})
                if (Detail.empty())
                    Detail = FieldText(Cli->msgstring, Cli->msgstringlen, sizeof(Cli->msgstring));
        }
        if (Detail.empty()) Detail = "Unknown error";
        Text = "Record " + rtl::IntToStr(Record) + " - Server Message : Msg " +
               rtl::IntToStr(Last.msgnumber) + ", Level " + rtl::IntToStr(Last.severity) + ", State " +
               rtl::IntToStr(Last.state) + CRLF + Detail;
    } else if (Record >= 1) {
        Text = "Record " + rtl::IntToStr(Record) + " - " + Message;
    } else {
        Text = Message;
    }
    if (Kind == 1 && OnCopyError) OnCopyError(this, FBatchCount + 1, -1, Record, Text);
    if (FErrorFileOpen) {
        FErrFile.WriteLn(Text + CRLF);
        FErrFile.Flush();
    }
    if (Raise) rtl::DatabaseError(Text);
}

void TCTLibBaseBulk::OpenErrorFile() {
    if (rtl::Trim(FErrorFileName).empty()) return;   // runs without an error file
    try {
        FErrFile.AssignFile(FErrorFileName);
        FErrFile.Rewrite();
    } catch (const rtl::EInOutError&) {
        // Always said: a run without its error file would lose its failures.
        ReportCopyError(0, -1, rtl::Format(SErrorAccessingFile, {FErrorFileName}), true);
    }
    FErrorFileOpen = true;
}

void TCTLibBaseBulk::CloseErrorFile() {
    if (!FErrorFileOpen) return;
    FErrorFileOpen = false;
    FErrFile.CloseFile();
}

void TCTLibBaseBulk::MonitorSend(const std::string& Text, int Kind) { SendMonitorText(FMonitor, Owner(), Kind, Text); }

void TCTLibBaseBulk::ProcessMessages() {
    if (FOptions.Contains(boProcessMessages) && ui::Application) ui::Application->ProcessMessages();
}

bool TCTLibBaseBulk::InWindow() const {
    const rtl::Cardinal Row = static_cast<rtl::Cardinal>(FRowNumber);
    return Row >= FFirstRow && (FLastRow == 0 || Row <= FLastRow);
}

bool TCTLibBaseBulk::PastLastRow() const { return FLastRow > 0 && static_cast<rtl::Cardinal>(FRowNumber) > FLastRow; }

// ---- Opening a bulk operation -------------------------------------------------------

void TCTLibBaseBulk::DescribeTable(int ExpectedColumns, TCSRecordDataManager& Records, TCSColumnDataManager& Columns,
                                   const std::string& Table, TCTLibDatabase* Db) {
    // The table's columns through a query of its own, without rows.
    std::unique_ptr<TCTLibEnhQuery> Query = std::make_unique<TCTLibEnhQuery>(nullptr);
    Query->SetShowDbMessages(ShowDbMessages());
    Query->SetDbName(Db->Name());
    Query->SetDatabase(Db);
    rtl::TStringList SQL;
    SQL.SetText("SELECT * FROM " + Table + " WHERE 1 = 2");
    Query->SetSQL(&SQL);
    Query->DescribeColumns();
    const int Count = Query->ColumnCount();
    Records.Clear();
    Columns.Clear();
    Records.Grow(Count);
    Columns.Grow(Count);
    if (ExpectedColumns > 0 && ExpectedColumns != Count) rtl::DatabaseError(SColumnCountTables, this);
    if (Count == 0) rtl::DatabaseError(SNoResultColumns, this);
    for (int N = 1; N <= Count; ++N) {
        TCSColumnData* C = Columns.Items(N - 1);
        C->Name = Query->ColumnName(N).substr(0, TCSColumnData::MaxNameLength);
        C->NameLen = Query->ColumnNameLen(N);
        C->MaxLength = Query->ColumnMaxLength(N);
        C->Scale = Query->ColumnScale(N);
        C->Precision = Query->ColumnPrecision(N);
        C->DataType = Query->ColumnType(N);
        C->Format = Query->ColumnFormat(N);
        C->UserType = Query->ColumnUserType(N);
        C->Status = Query->ColumnStatus(N);
        C->CharColumn = C->DataType == CS_CHAR_TYPE || C->DataType == CS_LONGCHAR_TYPE ||
                        C->DataType == CS_VARCHAR_TYPE;
    }
}

void TCTLibBaseBulk::OpenBulk(CS_BLKDESC*& Desc, CS_CONNECTION*& Connection, CS_CONTEXT*& Context,
                              int ExpectedColumns, TBulkDirection Dir, TCSRecordDataManager& Records,
                              TCSColumnDataManager& Columns, const std::string& Table, TCTLibDatabase* Db) {
    // Handles.
    if (!Db->Connected()) rtl::DatabaseError(rtl::Format(SCannotLogin, {Db->ServerName()}));
    if (!Db->ConProps().Contains(cpBulk_Login)) {
        const std::string Name = Db->Name().empty() ? Db->DbName() : Db->Name();
        rtl::DatabaseError(rtl::Format(SBulkLoginRequired, {Name}));
    }
    Connection = Db->ConnectionHandle();
    Context = Db->ContextHandle();

    DescribeTable(ExpectedColumns, Records, Columns, Table, Db);

    CS_RETCODE R = blk_alloc(Connection, BLK_VERSION_100, &Desc);
    if (R != CS_SUCCEED) {
        Desc = nullptr;
        Records.FreeBindBuffers();
        // The messages that came with the refusal are shown, stored and
        // their events fired; an error among them that would raise gives way
        // to the failure of blk_alloc itself, which is always raised below.
        try {
            CheckMessages();
        } catch (const std::exception&) {
        }
        rtl::DatabaseError(SBlkAllocFailed);
    }
    // An error waiting on the connection ends the run here, before the copy starts.
    CheckMessages();
    CheckCall(blk_init(Desc, Dir == bdIn ? CS_BLK_IN : CS_BLK_OUT, const_cast<char*>(Table.c_str()), CS_NULLTERM),
              "blk_init");
    MonitorSend(Dir == bdIn ? "Open-Client: blk_init(CS_BLK_IN)" : "Open-Client: blk_init(CS_BLK_OUT)", 12);

    // Bind.
    BindColumns(Desc, Dir, Records);
}

void TCTLibBaseBulk::BindColumns(CS_BLKDESC* Desc, TBulkDirection Dir, TCSRecordDataManager& Records) {
    // New buffers, perhaps new columns: the conversion formats are made again.
    FColumnFormats.clear();
    FPlan.clear();
    if (Dir == bdIn) FInBinds.assign(static_cast<std::size_t>(Records.Count()), TInBind{});
    FOutAsText.assign(static_cast<std::size_t>(Records.Count()), false);
    std::size_t Widest = MinConvBuffer;
    for (int N = 1; N <= Records.Count(); ++N) {
        TCSRecordData* Rec = Records.Items(N - 1);
        CS_DATAFMT Fmt;
        std::memset(&Fmt, 0, sizeof(Fmt));
        CheckCall(blk_describe(Desc, N, &Fmt), "blk_describe");
        // Text and image come described with the connection's text size:
        // the buffers hold that much, and a longer value is reported, never
        // cut. Room is kept for the lengths added below.
        Fmt.maxlength = std::clamp<CS_INT>(Fmt.maxlength, 1, INT32_MAX - 4);
        CS_INT Length = Fmt.maxlength;
        // A target takes at least what the source hands it, so that a longer
        // value reaches the library whole and is refused there, never cut.
        if (Dir == bdIn && static_cast<std::size_t>(N) <= FMinBindLength.size())
            Length = std::max(Length, FMinBindLength[static_cast<std::size_t>(N - 1)]);
        if (Dir == bdOut) Length += 1;
        const bool TextCapable = Dir == bdIn && HasPlainText(Fmt.datatype, Fmt.precision, Fmt.scale);
        const bool OutText = Dir == bdOut && WantsOutText() && TextOut(Fmt.datatype);
        if (OutText) {
            // The longest text of any value of the type, and its terminator.
            Length = std::max(Length, OutTextRoom);
            Fmt.datatype = CS_CHAR_TYPE;
            FOutAsText[static_cast<std::size_t>(N - 1)] = true;
        }
        Rec->AllocBindBuffer((TextCapable ? std::max(Length, PlainTextRoom) : Length) + 1);
        Fmt.maxlength = Length;
        Fmt.format = Fmt.datatype == CS_CHAR_TYPE && !(Dir == bdIn && GivesInLengths()) ? CS_FMT_NULLTERM : CS_FMT_UNUSED;
        Fmt.count = 1;
        if (Dir == bdIn) FInBinds[static_cast<std::size_t>(N - 1)] = TInBind{Fmt, TextCapable, false};
        Rec->Indicator = 0;
        Rec->DataLength = Dir == bdIn ? Fmt.maxlength : 0;
        CheckCall(blk_bind(Desc, N, &Fmt, Rec->BindBuffer(), &Rec->DataLength, &Rec->Indicator), "blk_bind");
        MonitorSend(std::string("Open-Client: blk_bind - Column Name : ") + Fmt.name, 7);
        // Each value converts to text whole: the widest column decides (an
        // image as two hexadecimal digits a byte).
        Widest = std::max(Widest, static_cast<std::size_t>(DisplayWidth(Fmt)) + 1);
        if (Fmt.datatype == CS_TEXT_TYPE) Widest = std::max(Widest, static_cast<std::size_t>(Length) + 1);
        if (Fmt.datatype == CS_IMAGE_TYPE) Widest = std::max(Widest, 2 * static_cast<std::size_t>(Length) + 3);
    }
    if (Dir == bdOut && Widest > FConvBuffer.size()) FConvBuffer.assign(Widest, '\0');
}

// ---- Column conversion ----------------------------------------------------------------

const TCTLibBaseBulk::TColumnFormats& TCTLibBaseBulk::ColumnFormats(int I) {
    const std::size_t N = static_cast<std::size_t>(I);
    if (FColumnFormats.size() != static_cast<std::size_t>(FRecordManager->Count())) {
        FColumnFormats.assign(static_cast<std::size_t>(FRecordManager->Count()), TColumnFormats{});
    }
    TColumnFormats& F = FColumnFormats[N];
    const TCSRecordData* Rec = FRecordManager->Items(I);
    // Made once a column and buffer: the copy converts every value of it.
    if (F.Ready && F.Buffer == Rec->BindBuffer() && F.BufferSize == Rec->BufferSize()) return F;
    const TCSColumnData* Col = FColumnManager->Items(I);
    CS_DATAFMT& ColFmt = F.Column;
    std::memset(&ColFmt, 0, sizeof(ColFmt));
    ColFmt.namelen = Col->NameLen;
    ColFmt.datatype = Col->DataType;
    ColFmt.format = Col->Format;
    ColFmt.maxlength = Rec->BufferSize();
    ColFmt.scale = Col->Scale;
    ColFmt.precision = Col->Precision;
    ColFmt.status = Col->Status;
    ColFmt.usertype = Col->UserType;
    F.Text = ColFmt;
    F.Text.datatype = CS_CHAR_TYPE;
    F.Text.format = CS_FMT_NULLTERM;
    F.Buffer = Rec->BindBuffer();
    F.BufferSize = Rec->BufferSize();
    F.Ready = true;
    return F;
}

void TCTLibBaseBulk::MakePlan() {
    const int Count = FRecordManager->Count();
    FPlan.assign(static_cast<std::size_t>(Count), TColumnPlan{});
    for (int I = 0; I < Count; ++I) {
        const std::size_t N = static_cast<std::size_t>(I);
        TColumnPlan& P = FPlan[N];
        P.Rec = FRecordManager->Items(I);
        P.Col = FColumnManager->Items(I);
        const CS_INT Type = P.Col->DataType;
        P.Chars = Type == CS_CHAR_TYPE;
        P.TextCapable = N < FInBinds.size() && FInBinds[N].TextCapable;
        if (P.TextCapable) P.Plain = PlainRule(Type, P.Col->Precision, P.Col->Scale);
        P.OutText = N < FOutAsText.size() && FOutAsText[N];
        if (!P.Rec->BindBuffer()) P.Kind = okConvert;
        else if (P.Chars || P.OutText) P.Kind = okText;
        else if (IntegerColumn(Type)) P.Kind = okInteger;
        P.Buffer = P.Rec->BindBuffer();
        P.Room = P.Buffer && P.Rec->BufferSize() > 0 ? static_cast<std::size_t>(P.Rec->BufferSize()) : 0;
    }
}

bool TCTLibBaseBulk::ConvertValue(CS_CONTEXT* Context, int I, std::string_view Value, bool MayHoldNul) {
    const TColumnPlan& P = Plan(I);
    TCSRecordData* Rec = P.Rec;
    // The whole value or a failure: the column's buffer is the limit. A NUL
    // byte (a file in another encoding) would end the text there.
    if (MayHoldNul && std::memchr(Value.data(), '\0', Value.size())) {
        ReportConvertError(I, Value, *P.Col);
        return false;
    }
    if (HandOnInPlace(P, I, Value)) return true;
    if (static_cast<std::size_t>(I) < FInBinds.size()) BindAsText(I, false);
    const TColumnFormats& Formats = ColumnFormats(I);
    CS_DATAFMT ColFmt = Formats.Column;
    CS_DATAFMT TextFmt = Formats.Text;
    TextFmt.maxlength = static_cast<CS_INT>(Value.size());
    ColFmt.format = CS_FMT_UNUSED;
    FConvValue.assign(Value);
    CS_INT Length = 0;
    if (cs_convert(Context, &TextFmt, FConvValue.data(), &ColFmt, Rec->BindBuffer(), &Length) == CS_SUCCEED) {
        Rec->DataLength = std::min(Length, Rec->BufferSize());
        return true;
    }
    ReportConvertError(I, Value, *P.Col);
    return false;
}

bool TCTLibBaseBulk::OtherColumnText(CS_CONTEXT* Context, int I, std::string_view& Text) {
    TColumnPlan& P = Plan(I);
    TCSRecordData* Rec = P.Rec;
    const CS_INT ValueLength = std::min(Rec->DataLength, Rec->BufferSize());
    const TColumnFormats& Formats = ColumnFormats(I);
    CS_DATAFMT ColFmt = Formats.Column;
    CS_DATAFMT TextFmt = Formats.Text;
    ColFmt.maxlength = ValueLength;
    if (P.Chars) ColFmt.format = CS_FMT_NULLTERM;
    TextFmt.maxlength = static_cast<CS_INT>(std::min<std::size_t>(FConvBuffer.size(), INT32_MAX));
    CS_INT Length = 0;
    if (cs_convert(Context, &ColFmt, Rec->BindBuffer(), &TextFmt, FConvBuffer.data(), &Length) != CS_SUCCEED) {
        ReportConvertError(I, std::string_view(), *P.Col);
        return false;
    }
    // The text ends at its terminator, which the conversion counts.
    const std::size_t Written =
        Length > 0 ? std::min(static_cast<std::size_t>(Length), FConvBuffer.size()) : FConvBuffer.size();
    Rec->ValueText.assign(FConvBuffer.data(), strnlen(FConvBuffer.data(), Written));
    Text = Rec->ValueText;
    return true;
}

void TCTLibBaseBulk::BindAsText(int I, bool Text) {
    TInBind& B = FInBinds[static_cast<std::size_t>(I)];
    if (B.AsText == Text || !FSourceDesc) return;
    TCSRecordData* Rec = FRecordManager->Items(I);
    CS_DATAFMT Fmt = B.Bound;
    if (Text) {
        Fmt.datatype = CS_CHAR_TYPE;
        Fmt.format = CS_FMT_UNUSED;
        Fmt.maxlength = Rec->BufferSize();
    }
    CheckCall(blk_bind(FSourceDesc, I + 1, &Fmt, Rec->BindBuffer(), &Rec->DataLength, &Rec->Indicator), "blk_bind");
    B.AsText = Text;
}

void TCTLibBaseBulk::ReportConvertError(int I, std::string_view Value, const TCSColumnData& Col) {
    // A long value is quoted by its beginning: the entry names the row, not the value.
    const std::string Msg = "Error converting \"" + std::string(Value.substr(0, MaxQuotedValue)) + "\", column \"" + Col.Name +
                            "\", to type \"" + SybTypeName(Col.DataType);
    if (OnConvertError)
        OnConvertError(this, FBatchCount, I, FRowsSent, "", "Record " + rtl::IntToStr(FRowNumber) + " - " + Msg);
    ReportCopyError(0, FRowNumber, Msg, FRaiseException);
}

// ---- Ending, cancelling, freeing ------------------------------------------------------

void TCTLibBaseBulk::CheckCall(CS_RETCODE Result, const char* Call) {
    CheckMessages();
    if (Result != CS_SUCCEED) rtl::DatabaseError(BulkCallFailed(Call), this);
}

CS_RETCODE TCTLibBaseBulk::EndBulk(CS_BLKDESC* Desc, CS_INT Type) {
    if (!Desc || std::find(FEnded.begin(), FEnded.end(), Desc) != FEnded.end()) return CS_SUCCEED;
    const CS_RETCODE R = blk_done(Desc, Type, nullptr);
    if (Type == CS_BLK_ALL || Type == CS_BLK_CANCEL || R == CS_CANCELED) FEnded.push_back(Desc);
    return R;
}

void TCTLibBaseBulk::EndedByAttention(CS_BLKDESC* Desc) {
    if (std::find(FEnded.begin(), FEnded.end(), Desc) == FEnded.end()) FEnded.push_back(Desc);
    FRowsInBatch = 0;
    FGoOn = false;
    FCopying = false;
    if (FRunning) FStopRequested = true;
    CheckMessages();
    const CS_CLIENTMSG& Cli = Desc == FTargetDesc ? FTargetCliMsg : FSourceCliMsg;
    const std::string Why = FieldText(Cli.msgstring, Cli.msgstringlen, sizeof(Cli.msgstring));
    if (!Why.empty()) ReportCopyError(0, -1, Why, false);
}

void TCTLibBaseBulk::CommitBatch(CS_BLKDESC* Desc, CS_INT Type) {
    const CS_RETCODE R = EndBulk(Desc, Type);
    if (R == CS_CANCELED) return EndedByAttention(Desc);
    // The server refused the batch: its rows are gone, and so is the run.
    if (R != CS_SUCCEED) FRowsInBatch = 0;
    CheckCall(R, "blk_done");
    FRowsCopied += FRowsInBatch;
    FRowsInBatch = 0;
}

void TCTLibBaseBulk::CancelBulk(CS_BLKDESC* Desc) { EndBulk(Desc, CS_BLK_CANCEL); }

void TCTLibBaseBulk::FreeBuffers(TCSRecordDataManager& Records, CS_BLKDESC* Desc) {
    Records.FreeBindBuffers();
    for (int I = 0; I < Records.Count(); ++I) Records.Items(I)->ValueText.clear();
    CancelBulk(Desc);
}

void TCTLibBaseBulk::DropBulk(CS_BLKDESC*& Desc) {
    if (!Desc) return;
    // Forgotten either way: a descriptor the library keeps goes with its connection.
    (void)blk_drop(Desc);
    std::erase(FEnded, Desc);
    Desc = nullptr;
}

void TCTLibBaseBulk::CloseBulk(CS_BLKDESC*& Desc, CS_CONNECTION*& Connection, TCSRecordDataManager& Records,
                               TCSColumnDataManager& Columns, TCTLibDatabase* CancelDb) {
    try {
        if (CancelDb) CancelDb->CancelAll();
        FreeBuffers(Records, Desc);
    } catch (...) {
        // The clean-up goes on whatever the connection says.
    }
    Records.Clear();
    Columns.Clear();
    FColumnFormats.clear();
    FPlan.clear();
    DropBulk(Desc);
    Connection = nullptr;
}

// ---- The run --------------------------------------------------------------------------

void TCTLibBaseBulk::KeepFirstFailure(std::exception_ptr& Failure, const std::function<void()>& Step) {
    try {
        Step();
    } catch (...) {
        if (!Failure) Failure = std::current_exception();
    }
}

void TCTLibBaseBulk::RunCopy(const std::function<void()>& Body) {
    if (FRunning) rtl::DatabaseError(SBulkRunning, this);
    FRunning = true;
    // Every count starts again, whatever this run gets to.
    StartRun();
    std::exception_ptr Failure;
    KeepFirstFailure(Failure, Body);
    ReleaseIdle();
    FRunning = false;
    if (Failure) std::rethrow_exception(Failure);
}

void TCTLibBaseBulk::FinishCopy(bool Started, std::exception_ptr Failure) {
    FCopyEnd = Failure ? ceFailed : FStopRequested ? ceStopped : ceCompleted;
    if (Started && AfterCopy) KeepFirstFailure(Failure, [this] { AfterCopy(this); });
    if (Failure) std::rethrow_exception(Failure);
}

// ---- Row send -------------------------------------------------------------------------

void TCTLibBaseBulk::SendRow(CS_BLKDESC* Desc, bool ApplyWindow) {
    if (ApplyWindow) {
        if (PastLastRow()) {
            // Past the window: what was sent is committed and the copy ends.
            CommitBatch(Desc, CS_BLK_ALL);
            FGoOn = false;
            return;
        }
        if (!InWindow()) return;
    }
    if (!PrepareRow()) return;
    CheckMessages();
    if (BeforeRow) BeforeRow(this);
    // Stopped from BeforeRow: the copy has been ended, nothing is sent.
    if (!FCopying) return;
    CS_RETCODE R = blk_rowxfer(Desc);
    if (R == CS_CANCELED) return EndedByAttention(Desc);
    NameRefusedRow([this] { CheckMessages(); });
    if (R != CS_SUCCEED && ValuesRefused(Desc, R)) return;
    // the row sent again met an attention
    if (R == CS_CANCELED) return EndedByAttention(Desc);
    if (R != CS_SUCCEED) {
        ReportCopyError(1, FRowNumber, "", FRaiseException);
        return;
    }
    ++FRowsSent;
    ++FRowsInBatch;
    if (FBatchSize > 0 && static_cast<rtl::Cardinal>(FRowsSent) % FBatchSize == 0) {
        NameRefusedRow([this, Desc] { CommitBatch(Desc); });
        ++FBatchCount;
        if (OnBatch) OnBatch(this);
    }
    if (AfterRow) AfterRow(this);
}

void TCTLibBaseBulk::RefusedRow() {
    // The server rolled the open batch back.
    FRowsInBatch = 0;
    ReportCopyError(1, FRowNumber, "", false);
}

// ---- Out loop -------------------------------------------------------------------------

bool TCTLibBaseBulk::FetchRow() {
    FRowFailed = false;
    if (!FGoOn || !FCopying) return false;
    if (PastLastRow()) {
        // The window is over. The row after it is never read, so nothing
        // outside the window can fail the run.
        CancelBulk(FSourceDesc);
        CheckMessages();
        FGoOn = false;
        if (!FTargetConnection) FRowsCopied = FRowsSent;
        // The copy has come to its end: completed, not stopped.
        EndCopying();
        return false;
    }
    const CS_RETCODE Result = blk_rowxfer(FSourceDesc);
    if (Result == CS_CANCELED) {
        EndedByAttention(FSourceDesc);
        return false;
    }
    CheckMessages();
    if (Result == CS_END_DATA) {
        CheckCall(EndBulk(FSourceDesc, CS_BLK_ALL), "blk_done");
        if (!FTargetConnection) FRowsCopied = FRowsSent;
        return false;
    }
    // A row before the window only counts: it is neither converted nor reported.
    const bool Wanted = InWindow();
    if (Result == CS_ROW_FAIL) {
        // One value the library could not hand over: that row is reported and left out.
        if (Wanted) ReportCopyError(1, FRowNumber, "", FRaiseException);
        FRowFailed = true;
        return true;
    }
    if (Result != CS_SUCCEED) rtl::DatabaseError(BulkCallFailed("blk_rowxfer"), this);
    if (Wanted) RowFetched();
    return true;
}

void TCTLibBaseBulk::CopyOut() {
    FGoOn = true;
    while (FetchRow()) {
        ProcessMessages();
        if (!FCopying) break;
        // The row keeps its number while it is handed on, so that an error
        // entry of the target names the row that failed.
        if (InWindow() && !FRowFailed) {
            const int SentBefore = FRowsSent;
            if (BeforeRow) BeforeRow(this);
            WriteRow();
            if (AfterRow) AfterRow(this);
            if (FBatchSize > 0 && (FFetchIncrement != 0 || FRowsSent != SentBefore) &&
                static_cast<rtl::Cardinal>(FRowsSent) % FBatchSize == 0) {
                ++FBatchCount;
                if (OnBatch) OnBatch(this);
            }
            FRowsSent += FFetchIncrement;
        }
        ++FRowNumber;
        if (!FCopying) break;
    }
    // End: the source is ended; a target commits what it holds.
    try {
        if (EndBulk(FSourceDesc, CS_BLK_ALL) != CS_SUCCEED) CheckCall(CS_FAIL, "blk_done");
        if (FTargetConnection) {
            CommitBatch(FTargetDesc);
            CommitBatch(FTargetDesc, CS_BLK_ALL);
        } else {
            FRowsCopied = FRowsSent;
        }
        CheckMessages();
    } catch (...) {
        // Written to the error file; the run still ends with the failure.
        ReportCopyError(1, FRowsSent, "", false);
        throw;
    }
}

// ---- Stop -----------------------------------------------------------------------------

void TCTLibBaseBulk::Stop() {
    // Only a Stop from outside the copy's own course makes the run "stopped".
    if (FRunning) FStopRequested = true;
    EndCopying();
}

void TCTLibBaseBulk::EndCopying() {
    FCopying = false;
    if (FSourceDesc) {
        // What was sent so far stays.
        if (FDirection == bdIn) CommitBatch(FSourceDesc, CS_BLK_ALL);
        CancelBulk(FSourceDesc);
    }
    if (FResolvedDb) FResolvedDb->CancelAll();
}

} // namespace tarnix
