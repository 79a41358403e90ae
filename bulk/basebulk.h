// bulk/basebulk.h — the bulk copy base: one Bulk-Library copy against a table
// on a TCTLibDatabase connection, with the row window, batches, counters,
// events, the error file, the Out loop and Stop. TCTLibBulk (data file) and
// TCTLibServerBulk (table to table) build on it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ctlibtypes.h"
#include "core/msghandler.h"
#include "core/msgsettings.h"
#include "core/rowdata.h"
#include "bulk/plaintext.h"
#include "db/dbtypes.h"
#include "openclient/bkpublic.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"
#include "rtl/streams.h"

namespace tarnix {

class TCTLibDatabase;

// The value of an integer column (int, smallint, tinyint) in its bound buffer.
inline std::int64_t BoundInteger(CS_INT DataType, const char* Buffer) {
    switch (DataType) {
    case CS_INT_TYPE: {
        CS_INT V;
        std::memcpy(&V, Buffer, sizeof(V));
        return V;
    }
    case CS_SMALLINT_TYPE: {
        CS_SMALLINT V;
        std::memcpy(&V, Buffer, sizeof(V));
        return V;
    }
    default: {
        CS_TINYINT V;
        std::memcpy(&V, Buffer, sizeof(V));
        return V;
    }
    }
}

// The decimal digits of V, with a minus when it is negative, written to end
// at End (at most 20 bytes before it); their first byte.
inline char* PutDecimal(char* End, std::int64_t V) {
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    std::uint64_t U = V < 0 ? 0 - static_cast<std::uint64_t>(V) : static_cast<std::uint64_t>(V);
    char* P = End;
    while (U >= 100) {
        const std::uint64_t Pair = U % 100;
        U /= 100;
        P -= 2;
        std::memcpy(P, Pairs + 2 * Pair, 2);
    }
    if (U >= 10) {
        P -= 2;
        std::memcpy(P, Pairs + 2 * U, 2);
    } else {
        *--P = static_cast<char>('0' + U);
    }
    if (V < 0) *--P = '-';
    return P;
}

// Text copied to Out; the end of the copy. A short text is moved as two
// words (or pairs of words) that may overlap, which a call would cost more
// than.
inline char* CopyText(char* Out, std::string_view Text) {
    const char* From = Text.data();
    const std::size_t N = Text.size();
    auto Move = [](char* To, const char* Src, auto Word) {
        std::memcpy(&Word, Src, sizeof(Word));
        std::memcpy(To, &Word, sizeof(Word));
    };
    struct TWords {
        std::uint64_t Word[2];
    };
    if (N >= 8 && N <= 16) {
        Move(Out, From, std::uint64_t{});
        Move(Out + N - 8, From + N - 8, std::uint64_t{});
    } else if (N > 16 && N <= 32) {
        Move(Out, From, TWords{});
        Move(Out + N - 16, From + N - 16, TWords{});
    } else if (N >= 4 && N < 8) {
        Move(Out, From, std::uint32_t{});
        Move(Out + N - 4, From + N - 4, std::uint32_t{});
    } else if (N >= 2 && N < 4) {
        Move(Out, From, std::uint16_t{});
        Move(Out + N - 2, From + N - 2, std::uint16_t{});
    } else if (N == 1) {
        *Out = *From;
    } else if (N > 32) {
        std::memcpy(Out, From, N);
    }
    return Out + N;
}


enum TBulkDirection { bdIn, bdOut };
enum TFormat { bcNative, bcCharacter, bcNone };
enum TBulkOption { boProcessMessages };
using TBulkOptions = rtl::TSet<TBulkOption, 1>;
// How the last run ended: as the data ran out, by Stop, or by a failure.
enum TCopyEnd { ceNone, ceCompleted, ceStopped, ceFailed };

using TOnConvertErrorEvent = std::function<void(rtl::TObject* Sender, int Batch, int Column, int Row,
                                                const std::string& Value, const std::string& ErrMsg)>;
using TOnCopyErrorEvent =
    std::function<void(rtl::TObject* Sender, int Batch, int Column, int Row, const std::string& Value)>;
using TOnColumnMisMatchEvent = std::function<void(rtl::TObject* Sender, int Row, const std::string& ErrMsg)>;

// Texts of the bulk components that the core's text table does not carry.
inline constexpr const char SBulkRunning[] = "A bulk copy is already running";
inline constexpr const char SNativeCannotBeWritten[] = "Native format cannot be written; use Character or None";
// An error entry quotes at most this many characters of a value.
inline constexpr std::size_t MaxQuotedValue = 100;
// "<call> Failed" when a Bulk-Library call fails without a server error.
std::string BulkCallFailed(const char* Call);

// The bulk component's own message handler: the connection handler's rules,
// writing into the bulk component (see HandleBulkMessages in the source).
class TCTLibBaseBulk;
// Settings gives how messages are shown (EnhErr, EnhMsg, ShowMsg, ShowErr);
// they are read only when a message waits.
void HandleBulkMessages(CS_CONNECTION* Connection, CS_SERVERMSG& SrvMsg, CS_CLIENTMSG& CliMsg,
                        TCTLibBaseBulk* Sender, bool RaiseOnError, const TCTMessageState& Settings);
// Clears the server and client message queues of the connection.
void ClearBulkDiag(CS_CONNECTION* Connection);
// The record holds a client message (an empty one is all zeros).
inline bool HoldsClientMessage(const CS_CLIENTMSG& Msg) {
    return Msg.msgnumber != 0 || Msg.severity != 0 || Msg.msgstringlen != 0 || Msg.msgstring[0] != '\0';
}

class TCTLibBaseBulk : public rtl::TComponent, public TCTMessageSettings {
public:
    explicit TCTLibBaseBulk(rtl::TComponent* AOwner);
    ~TCTLibBaseBulk() override;

    // ---- Events ----
    TOnConvertErrorEvent OnConvertError;
    TOnCopyErrorEvent OnCopyError;
    // OnDbError, AfterDbError, OnDbMessage, AfterDbMessage: TCTMessageSettings.
    rtl::TNotifyEvent BeforeCopy;
    rtl::TNotifyEvent AfterCopy;
    rtl::TNotifyEvent BeforeRow;
    rtl::TNotifyEvent AfterRow;
    rtl::TNotifyEvent OnBatch;
    TOnColumnMisMatchEvent OnColumnMisMatch;

    // ---- Published properties (MsgDialogs and ShowDbMessages: TCTMessageSettings) ----
    const std::string& ErrorFile() const { return FErrorFileName; }
    void SetErrorFile(const std::string& Value) { FErrorFileName = Value; }
    bool Monitor() const { return FMonitor; }
    void SetMonitor(bool Value) { FMonitor = Value; }
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& Value) { FAbout = Value; }
    rtl::Cardinal FirstRow() const { return FFirstRow; }
    void SetFirstRow(rtl::Cardinal Value) { FFirstRow = Value; }
    rtl::Cardinal LastRow() const { return FLastRow; }
    void SetLastRow(rtl::Cardinal Value) { FLastRow = Value; }
    rtl::Cardinal BatchSize() const { return FBatchSize; }
    void SetBatchSize(rtl::Cardinal Value) { FBatchSize = Value; }
    TBulkOptions Options() const { return FOptions; }
    void SetOptions(TBulkOptions Value) { FOptions = Value; }
    const std::string& DbName() const { return FDbName; }
    void SetDbName(const std::string& Value) { FDbName = Value; }
    TCTLibDatabase* Database() const { return FDatabase; }
    void SetDatabase(TCTLibDatabase* Value);
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);       // stored trimmed
    bool RaiseException() const { return FRaiseException; }
    void SetRaiseException(bool Value) { FRaiseException = Value; }

    // ---- Operations ----
    // Runs one copy; nothing here (the descendants copy).
    virtual void Execute() {}
    // Ends a running copy from an event or from a message handled during it.
    void Stop();
    // Makes sure the source connection is connected.
    virtual void Login();

    // ---- Readable after a run ----
    int RowsSent() const { return FRowsSent; }
    int RowsCopied() const { return FRowsCopied; }
    int RowsInBatch() const { return FRowsInBatch; }
    int BatchCount() const { return FBatchCount; }
    int RowNumber() const { return FRowNumber; }
    int LinesRead() const { return FLinesRead; }
    bool Copying() const { return FCopying; }
    // True for the whole of Execute (a second Execute meanwhile raises).
    bool Running() const { return FRunning; }
    // How the run ended; set before AfterCopy fires (ceNone before any run).
    TCopyEnd CopyEnd() const { return FCopyEnd; }
    TBulkDirection Direction() const { return FDirection; }
    TFormat Format() const { return FFormat; }
    const std::string& LastErrorText() const { return FMessages.LastErrorText; }
    const std::string& LastMessageText() const { return FMessages.LastMessageText; }
    const CS_SERVERMSG& LastServerMsg() const { return FMessages.LastServerMsg; }
    TCTLibDatabase* ResolvedDatabase() const { return FResolvedDb; }
    TCSColumnDataManager& Columns() { return *FColumnManager; }
    TCSRecordDataManager& Records() { return *FRecordManager; }

    // Server type name and field type of column N (from 1) of the described table.
    std::string ColumnTypeName(int N) const;
    db::TFieldType ColumnFieldType(int N) const;

    // Written by the bulk message handler.
    void StoreError(const std::string& Text, const CS_SERVERMSG& Msg);
    void StoreMessage(const std::string& Text) { FMessages.LastMessageText = Text; }

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;
    // Db is the component being removed.
    static bool IsRemoved(const TCTLibDatabase* Db, const rtl::TComponent* Removed);

    // ---- Overridable steps ----
    virtual void RowFetched() {}
    virtual void WriteRow() {}
    virtual bool PrepareRow() { return true; }
    // In: the library refused the row sent (Result, not CS_SUCCEED). True
    // when that was for one of its values, which the copy has reported as
    // its own conversion error (the row is then left out); else Result
    // decides as for any refusal (the copy may have sent the row again, and
    // left an attention it met, CS_CANCELED, to the caller).
    virtual bool ValuesRefused(CS_BLKDESC* Desc, CS_RETCODE& Result) {
        (void)Desc;
        (void)Result;
        return false;
    }
    // Out: whether the copy wants only each value's text. Its number and
    // date columns are then bound as character data, and the library writes
    // their text (the text cs_convert would make of their own form) straight
    // into the buffers; a copy that hands the bound values on, to another
    // table, keeps them in their own form.
    virtual bool WantsOutText() const { return false; }
    // In: whether the copy gives every value's length exactly, its text
    // without a terminator. Its character columns are then bound without
    // one, and the library takes each length as it is; a copy that hands on
    // a source's null-terminated values keeps the terminator.
    virtual bool GivesInLengths() const { return false; }

    // ---- Shared steps ----
    // The connection for Database/DbName (nil while loading).
    TCTLibDatabase* ResolveDatabase(TCTLibDatabase* Db, const std::string& Name);
    // Connects Db when needed; raises "Cannot login to server '%s'".
    void LoginDatabase(TCTLibDatabase* Db);
    // Describes the table, allocates, initialises and binds a descriptor.
    void OpenBulk(CS_BLKDESC*& Desc, CS_CONNECTION*& Connection, CS_CONTEXT*& Context, int ExpectedColumns,
                  TBulkDirection Dir, TCSRecordDataManager& Records, TCSColumnDataManager& Columns,
                  const std::string& Table, TCTLibDatabase* Db);
    // What the conversions of every row need of each column (below).
    struct TColumnPlan;
    // In: converts Value, the text of column I (from 0), into its bound
    // buffer. MayHoldNul: Value may hold a NUL byte (which fails it); a
    // caller that has looked at the whole line says when none can.
    bool ConvertColumn(CS_CONTEXT* Context, int I, std::string_view Value, bool MayHoldNul = true) {
        return ConvertColumn(Context, Plan(I), I, Value, MayHoldNul);
    }
    // The same with column I's plan.
    bool ConvertColumn(CS_CONTEXT* Context, const TColumnPlan& P, int I, std::string_view Value,
                       bool MayHoldNul) {
        // Every value of a row comes here: a text or plain value is handed
        // on in place, anything else in ConvertValue.
        if (!MayHoldNul && HandOnInPlace(P, I, Value)) return true;
        return ConvertValue(Context, I, Value, MayHoldNul);
    }
    // Out: Text := the text of column I's fetched value, where it lies: the
    // bound buffer for a value bound as text, else a buffer of the column's
    // or the record's value text, valid until the next row. False when the
    // value did not convert (reported).
    bool ColumnText(CS_CONTEXT* Context, int I, std::string_view& Text) { return ColumnText(Context, Plan(I), I, Text); }
    // The same with column I's plan.
    bool ColumnText(CS_CONTEXT* Context, TColumnPlan& P, int I, std::string_view& Text) {
        if (P.Kind == okText) {
            // A character value is its text up to its terminator, as long as
            // the fetch said; only one too long for the text buffer goes to
            // the conversion, to fail there. A number or date bound as text
            // has room for any value.
            const TCSRecordData* Rec = P.Rec;
            const CS_INT ValueLength = std::min(Rec->DataLength, Rec->BufferSize());
            if (ValueLength >= 0) {
                // The library's text of a number or a date holds no NUL but
                // the one that ends it, which the length it reports counts.
                const char* Buffer = Rec->BindBuffer();
                const std::size_t Length = P.OutText && ValueLength > 0 && Buffer[ValueLength - 1] == '\0'
                                               ? static_cast<std::size_t>(ValueLength - 1)
                                               : strnlen(Buffer, static_cast<std::size_t>(ValueLength));
                if (Length < FConvBuffer.size() || P.OutText) {
                    Text = std::string_view(Rec->BindBuffer(), Length);
                    return true;
                }
            }
        } else if (P.Kind == okInteger) {
            // An integer's text is its decimal digits, as the conversion writes them.
            char* const End = P.Digits + sizeof(P.Digits) - 1;
            const char* const First = PutDecimal(End, BoundInteger(P.Col->DataType, P.Rec->BindBuffer()));
            Text = std::string_view(First, static_cast<std::size_t>(End - First));
            return true;
        }
        return OtherColumnText(Context, I, Text);
    }
    // A value of column I (from 0) that did not convert: OnConvertError and
    // the error entry of the row being handled (raises with RaiseException).
    void ReportConvertError(int I, std::string_view Value, const TCSColumnData& Col);
    // Sends the bound row; ApplyWindow: the FirstRow/LastRow window applies.
    void SendRow(CS_BLKDESC* Desc, bool ApplyWindow);
    // Runs Step, which may end the run with the server's refusal of the row
    // being sent (or of the batch it closes): the refused rows are not
    // counted, and the error file and OnCopyError name the row before the
    // refusal passes on.
    template <class TStep> void NameRefusedRow(const TStep& Step) {
        try {
            Step();
        } catch (...) {
            RefusedRow();
            throw;
        }
    }
    // What NameRefusedRow does with a refusal before it passes on.
    void RefusedRow();
    void CopyOut();
    // The message check, asked before and after every row: with no target
    // and both queues of the source empty (one question says so), there is
    // nothing to read, clear or report, and a client message kept from an
    // earlier check is let go, as HandleBulkMessages does. Anything else goes
    // the whole way.
    void CheckMessages() {
        TCTMessageState& M = FMessages;
        M.LastErrorText.clear();
        M.LastMessageText.clear();
        if (!FTargetConnection && FSourceConnection && NothingQueued(FSourceConnection)) {
            if (HoldsClientMessage(FSourceCliMsg)) FSourceCliMsg = CS_CLIENTMSG{};
            return;
        }
        CheckQueuedMessages();
    }
    // The whole message check of both connections.
    void CheckQueuedMessages();
    void ReportCopyError(int Kind, int Record, const std::string& Message, bool Raise);
    void OpenErrorFile();
    void CloseErrorFile();
    // Runs the message check, then raises "<Call> Failed" when Result is not CS_SUCCEED.
    void CheckCall(CS_RETCODE Result, const char* Call);
    // Ends the descriptor's copy (blk_done), once: later ends are skipped.
    CS_RETCODE EndBulk(CS_BLKDESC* Desc, CS_INT Type);
    void CancelBulk(CS_BLKDESC* Desc);
    void FreeBuffers(TCSRecordDataManager& Records, CS_BLKDESC* Desc);
    void DropBulk(CS_BLKDESC*& Desc);
    // The clean-up of one side: cancels what CancelDb has pending (when
    // given), frees the buffers, clears the managers, drops the descriptor.
    void CloseBulk(CS_BLKDESC*& Desc, CS_CONNECTION*& Connection, TCSRecordDataManager& Records,
                   TCSColumnDataManager& Columns, TCTLibDatabase* CancelDb);
    void MonitorSend(const std::string& Text, int Kind);
    void ProcessMessages();
    bool InWindow() const;
    // The row number has passed LastRow.
    bool PastLastRow() const;
    // Commits the open batch of Desc and counts it; with CS_BLK_ALL the copy
    // also ends. A refusal ends the run and its rows are never counted.
    void CommitBatch(CS_BLKDESC* Desc, CS_INT Type = CS_BLK_BATCH);
    // A routine of Desc answered CS_CANCELED: an attention on its connection
    // ended the copy in the library, the open batch rolled back. The run
    // ends as stopped, the batches committed before counted, and the error
    // file says why.
    void EndedByAttention(CS_BLKDESC* Desc);
    // The busy marks that hold the idle timers off during a run.
    void HoldIdle(TCTLibDatabase* Db);
    void ReleaseIdle();
    // Resets counters, the row number and the run state at the start of a run.
    void StartRun();
    // Runs Body as one copy: never re-entered, every count started again, the
    // idle timers held off until it returns; a failure passes on.
    void RunCopy(const std::function<void()>& Body);
    // Ends the copy as Stop does, without counting as a Stop: the copy's own
    // end (the Out loop past its last row) is a completed run.
    void EndCopying();
    // After the clean-up: AfterCopy when BeforeCopy fired, then the copy's
    // failure is passed on, or else one of AfterCopy.
    void FinishCopy(bool Started, std::exception_ptr Failure);
    // Runs Step; a failure of it is kept in Failure unless one is there already.
    static void KeepFirstFailure(std::exception_ptr& Failure, const std::function<void()>& Step);

    TFormat FFormat = bcCharacter;
    std::vector<char> FConvBuffer;   // the Out conversion of one column to text

    // The two sides of ConvertColumn's conversion of one column: its bound
    // value and its text.
    struct TColumnFormats {
        CS_DATAFMT Column{};
        CS_DATAFMT Text{};
        const char* Buffer = nullptr;   // the bind buffer they were made for
        CS_INT BufferSize = 0;
        bool Ready = false;
    };
    const TColumnFormats& ColumnFormats(int I);
    std::vector<TColumnFormats> FColumnFormats;
    // In: how each column of the source descriptor is bound. A column whose
    // value the library parses from text (bulk/plaintext.h) is bound as
    // character data while its values are plain, so each is converted once;
    // a value that is not goes through cs_convert into the column's own
    // format (Bound), as every value of the other columns does.
    struct TInBind {
        CS_DATAFMT Bound{};
        bool TextCapable = false;
        bool AsText = false;
    };
    std::vector<TInBind> FInBinds;
    // Out: the columns bound as character data though of another type
    // (WantsOutText), by column.
    std::vector<bool> FOutAsText;
    // What the conversions of every row need of each column of the file
    // copy, made at its first row: its record and column, and how its text
    // is found (Out) or handed on (In).
    enum TOutKind : unsigned char { okText, okInteger, okConvert };
    struct TColumnPlan {
        TCSRecordData* Rec = nullptr;
        const TCSColumnData* Col = nullptr;
        bool Chars = false;         // a character column
        bool TextCapable = false;   // In: may be bound as text (FInBinds)
        TOutKind Kind = okConvert;  // Out
        bool OutText = false;       // Out: bound as text though of another type
        TPlainRule Plain;           // In: what a plain value is (TextCapable)
        char Digits[22] = {};       // Out: an integer's text, ending before the last byte
        char* Buffer = nullptr;     // the bound buffer
        std::size_t Room = 0;       // its size, 0 without one
    };
    std::vector<TColumnPlan> FPlan;
    TColumnPlan& Plan(int I) {
        if (FPlan.size() != static_cast<std::size_t>(FRecordManager->Count())) MakePlan();
        return FPlan[static_cast<std::size_t>(I)];
    }
    void MakePlan();
    // ConvertColumn for every value: a NUL, a text, a plain or another value.
    bool ConvertValue(CS_CONTEXT* Context, int I, std::string_view Value, bool MayHoldNul);
    // ColumnText of a value neither bound as text nor an integer: cs_convert.
    bool OtherColumnText(CS_CONTEXT* Context, int I, std::string_view& Text);
    // In: Value handed on in column I's buffer (plan P) as it is, when the
    // buffer holds it: the text of a character column, which is the value
    // itself, or a plain value of a column the library parses from text,
    // which is then bound as text (TextCapable: it has its FInBinds entry).
    // False, with nothing done, for any other value.
    bool HandOnInPlace(const TColumnPlan& P, int I, std::string_view Value) {
        if (Value.size() > P.Room ||
            !(P.Chars || (P.TextCapable && FSourceDesc && PlainText(P.Plain, Value) && BoundAsText(I))))
            return false;
        CopyText(P.Buffer, Value);
        P.Rec->DataLength = static_cast<CS_INT>(Value.size());
        return true;
    }
    // Column I is bound as text (bound again if not); true.
    bool BoundAsText(int I) {
        if (!FInBinds[static_cast<std::size_t>(I)].AsText) BindAsText(I, true);
        return true;
    }
    // In: a value that goes through cs_convert, NUL-terminated.
    std::string FConvValue;
    void BindAsText(int I, bool Text);
    rtl::TTextFile FErrFile;
    CS_CONNECTION* FTargetConnection = nullptr;
    CS_SERVERMSG FTargetSrvMsg{};
    CS_CLIENTMSG FTargetCliMsg{};
    int FRowsSent = 0;
    int FRowsInBatch = 0;
    int FRowsCopied = 0;
    int FFetchIncrement = 1;
    CS_CONNECTION* FSourceConnection = nullptr;
    CS_CONTEXT* FSourceContext = nullptr;
    CS_BLKDESC* FSourceDesc = nullptr;
    CS_BLKDESC* FTargetDesc = nullptr;
    CS_CONTEXT* FTargetContext = nullptr;
    std::unique_ptr<TCSRecordDataManager> FRecordManager;
    std::unique_ptr<TCSColumnDataManager> FColumnManager;
    int FRowNumber = 0;
    int FLinesRead = 0;
    CS_SERVERMSG FSourceSrvMsg{};
    CS_CLIENTMSG FSourceCliMsg{};
    TCTLibDatabase* FResolvedDb = nullptr;
    int FBatchCount = 0;
    TBulkDirection FDirection = bdOut;
    bool FCopying = false;
    bool FErrorFileOpen = false;
    bool FGoOn = false;
    bool FRunning = false;
    bool FStopRequested = false;   // Stop was called during this run
    TCopyEnd FCopyEnd = ceNone;
    // The fetched row is left out: the library could not hand over one of
    // its values, or RowFetched could not convert one.
    bool FRowFailed = false;
    // Descriptors whose copy has been ended (CS_BLK_ALL or CS_BLK_CANCEL).
    std::vector<CS_BLKDESC*> FEnded;
    // Smallest bound lengths of an In descriptor's columns (a target takes
    // what its source hands over).
    std::vector<CS_INT> FMinBindLength;
    // Connections marked busy for this run.
    std::vector<TCTLibDatabase*> FBusyDbs;

private:
    void BindColumns(CS_BLKDESC* Desc, TBulkDirection Dir, TCSRecordDataManager& Records);
    void DescribeTable(int ExpectedColumns, TCSRecordDataManager& Records, TCSColumnDataManager& Columns,
                       const std::string& Table, TCTLibDatabase* Db);
    // The next source row into the bound buffers; false at the end of the
    // data or of the window, or once the copy was stopped.
    bool FetchRow();

    std::string FErrorFileName;
    bool FMonitor = false;
    std::string FAbout;
    rtl::Cardinal FFirstRow = 0;
    rtl::Cardinal FLastRow = 0;
    rtl::Cardinal FBatchSize = 0;
    TBulkOptions FOptions;
    std::string FDbName;
    TCTLibDatabase* FDatabase = nullptr;
    std::string FTableName;
    bool FRaiseException = true;
};

} // namespace tarnix
