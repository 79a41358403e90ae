// server/session.h — one login's session: commands in, a stream of result
// tokens out, pulled one at a time by the client (ct_results/ct_fetch).
//
// Every command (language batch, RPC, dynamic statement, cursor command)
// replaces whatever was left of the previous one (it is cancelled first) and
// produces a token stream that ends with a Done token without DoneMore,
// after which Next() returns Token::None. Rows are produced as they are
// pulled: no result set is held in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "server/convert.h"
#include "server/server.h"
#include "server/value.h"

namespace srv {

class SessionImpl;
class BulkCopy;

// A column of the current row read straight from the storage, for a client
// that packs values into forms of its own (Session::ReadRowFields): what
// CurrentRow() would hold in a Value, without the Value. Kind says which
// member holds it.
struct RowField {
    enum TKind : uint8_t {
        Unread,          // not read here: the value is CurrentRow()'s
        Null,
        Integer,         // Int: the integer types (bit as 0 or 1), money and smallmoney in ten-thousandths
        FloatingPoint,   // Float: float, and real as its float
        DateTime,        // Dt: datetime, date and time
        SmallDateTime,   // Sdt
        Numeric,         // Num: numeric and decimal at the column's precision and scale
        ByteData,        // Bytes, then Pad blanks (char) or zeros (binary) up to the column's length
    };
    bool Wanted = false;   // the client's: read this column (the others are left Unread)
    TKind Kind = Unread;
    uint32_t Pad = 0;
    int64_t Int = 0;
    double Float = 0;
    srv::DateTime Dt;
    srv::SmallDateTime Sdt;
    srv::Numeric Num;
    std::string_view Bytes;   // valid until the session moves on
};

enum class Token {
    None,            // no command pending, or its stream is over
    RowFormat,       // Columns(): the rows that follow (also a cursor's rows, see IsCursorResult)
    Row,             // CurrentRow()
    ComputeFormat,   // CurrentCompute(): a compute row's columns and operators
    ComputeRow,      // CurrentRow() holds the compute row; CurrentCompute().Id says which.
                     // Rows after a group's compute rows come after a repeated RowFormat.
    ReturnStatus,    // ReturnStatus(): a procedure's return status
    ParamFormat,     // Columns(): the output parameters of a procedure (names "@p")
    Params,          // CurrentRow(): the values of the output parameters
    DescribeFormat,  // Columns(): a prepared statement's described input or output (no rows follow)
    Message,         // CurrentMessage()
    Done,            // CurrentDone()
};

// Done status bits (a statement, a procedure or the whole command ended).
enum DoneFlags : uint32_t {
    DoneFinal = 0x0000,
    DoneMore = 0x0001,      // more results follow in this command
    DoneError = 0x0002,     // the statement failed
    DoneInXact = 0x0004,    // a transaction is open
    DoneProc = 0x0008,      // end of a procedure called by the command; counts the
                            // rows of its last statement that changed rows
    DoneCount = 0x0010,     // Count is valid
    DoneAttn = 0x0020,      // acknowledges a cancel
    DoneInProc = 0x0040,    // end of a statement inside a procedure
};

struct DoneInfo {
    uint32_t Status = 0;
    int64_t Count = 0;        // rows affected or returned when DoneCount
    int32_t StatementNumber = 0;   // 1-based number of the statement in the command
};

enum class ComputeOp { Sum, Avg, Count, Min, Max };

struct ComputeInfo {
    int32_t Id = 0;                  // 1-based COMPUTE clause number
    std::vector<int32_t> ByList;     // select-list column numbers (1-based) of BY
    std::vector<ComputeOp> Ops;      // one per compute column
    std::vector<int32_t> ColumnIds;  // select-list column (1-based) each op applies to
    std::vector<Column> Columns;     // the compute columns
};

// Session options (SET ... and ct_options).
enum class Option {
    RowCount,          // 0: no limit
    TextSize,          // bytes of text/image returned (default 32768; 0: default)
    NoCount,           // bool: no DoneCount
    FormatOnly,        // bool: describe results, return no rows, change nothing
    Isolation,         // 0..3
    Chained,           // bool: implicit BEGIN TRAN
    AnsiNull,          // bool
    QuotedIdentifier,  // bool
    ArithAbort,        // bool
    ArithIgnore,       // bool
    ParseOnly,         // bool
    NoExec,            // bool
    ShowPlan,          // bool (accepted, no plan)
    DateFirst,         // 1..7
    DateFormat,        // 0 mdy, 1 dmy, 2 ymd, 3 ydm, 4 myd, 5 dym
    AnsiPermissions,   // bool
    StrTrunc,          // bool: string_rtruncation
    ForcePlan,         // bool
    Statistics,        // bool
};

// A parameter of an RPC, a prepared statement or a cursor.
struct Param {
    std::string Name;             // "@p" (RPC, language); empty: by position
    Value Val;                    // NULL by Val.IsNull
    Column Format;                // type the client declared (Format.Type etc.)
    bool Output = false;          // CS_RETURN: send back as an output parameter
};
using Params = std::vector<Param>;

// Cursor status bits (ct_cmd_props CS_CUR_STATUS maps them): one of
// Declared (not opened yet), Open and Closed, with the kind and RowCount.
enum CursorStatus : uint32_t {
    CursorNone = 0,
    CursorDeclared = 0x01,
    CursorOpen = 0x02,
    CursorClosed = 0x04,
    CursorReadOnly = 0x08,
    CursorUpdatable = 0x10,
    CursorRowCount = 0x20,
};

class Session {
public:
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- Commands ---------------------------------------------------------
    // A language batch: several statements. Named Parameters are declared
    // as variables (@name) with their values; unnamed ones answer "?" markers
    // in order, or, in a batch without any, the variables it uses without
    // declaring them, in the order they first appear.
    void ExecuteLanguage(std::string_view Sql, const Params& Parameters = {});
    // A remote procedure call: returns rows, then ReturnStatus, then
    // ParamFormat/Params for the parameters sent with Output.
    void ExecuteRpc(const std::string& ProcName, const Params& Parameters);

    // Prepared statements ("?" markers), ids per session; a duplicate id or
    // an unknown id is an error message in the stream.
    void DynamicPrepare(const std::string& Id, std::string_view Sql);
    void DynamicDescribeInput(const std::string& Id);     // -> DescribeFormat
    void DynamicDescribeOutput(const std::string& Id);    // -> DescribeFormat
    void DynamicExecute(const std::string& Id, const Params& Parameters);
    void DynamicDealloc(const std::string& Id);

    // Cursors, by name per session. Declare on language text, or on a
    // prepared statement (DynamicId non-empty, Sql empty).
    void CursorDeclare(const std::string& Name, std::string_view Sql, bool ForUpdate,
                       const std::vector<std::string>& UpdateColumns = {},
                       const std::string& DynamicId = {});
    void CursorSetRows(const std::string& Name, int32_t Rows);      // rows per fetch (default 1)
    // -> RowFormat (IsCursorResult), Done. Parameters answer "?" markers in
    // order and "@name" variables of the text by name.
    void CursorOpen(const std::string& Name, const Params& Parameters = {});
    void CursorFetch(const std::string& Name);                      // -> up to Rows Row tokens, Done
    // Positioned update/delete on the cursor's current row. Sql is the
    // "update <table> set ..." text (the WHERE CURRENT OF is implied).
    void CursorUpdate(const std::string& Name, const std::string& Table, std::string_view Sql,
                      const Params& Parameters = {});
    void CursorDelete(const std::string& Name, const std::string& Table);
    void CursorClose(const std::string& Name, bool Dealloc);
    void CursorDealloc(const std::string& Name);
    uint32_t CursorState(const std::string& Name) const;           // CursorStatus bits

    // ---- Results ------------------------------------------------------------
    Token Next();                                      // advances to the next token
    Token Current() const;
    bool Pending() const;                              // a command's stream is not over
    const std::vector<Column>& Columns() const;        // RowFormat, ParamFormat, DescribeFormat
    const Row& CurrentRow() const;                     // Row, ComputeRow, Params (valid until Next)
    // CurrentRow's values handed over into Into (its own go to the session,
    // which writes over them): for a client that keeps the row past Next.
    void TakeRow(Row& Into);
    // Row of a query: the columns of Fields[0..Count) that are Wanted, read
    // from the storage as CurrentRow() reads them, each into its field
    // (those not wanted, past the row's end or of an untyped expression are
    // left Unread). Returns the row's number of columns, or -1 when its
    // values are not read this way (a compute's row, parameters, a cursor's
    // rows): they are in CurrentRow() then. Valid until Next.
    int ReadRowFields(RowField* Fields, size_t Count);
    const ComputeInfo& CurrentCompute() const;
    const std::vector<ComputeInfo>& Computes() const;  // compute clauses of the current select
    const std::vector<int32_t>& OrderByColumns() const; // select-list numbers (1-based) of ORDER BY
    bool IsCursorResult() const;                       // the RowFormat belongs to a cursor
    int32_t ReturnStatus() const;
    const srv::Message& CurrentMessage() const;
    const DoneInfo& CurrentDone() const;

    // Discards the rest of the current command's stream (the statement
    // running stops; what it already changed stays, as with an attention).
    void Cancel();
    // May be called from any thread, or from a signal handler, while another
    // one runs the command (in Next() or a command call): the command stops
    // at its next step (a long loop, a lock wait, WAITFOR, ten thousand
    // steps into a long statement) and its stream ends with a Done carrying
    // DoneAttn. What the statement stopped had changed is undone; an open
    // transaction stays open, unless the statement stopped was a change
    // inside it: the storage then rolls the transaction back (message 3618).
    void Interrupt();
    // Watch is called on the thread running a command, at those same steps:
    // a client checks its time-out there, and may Interrupt. It must not
    // call the session otherwise, nor throw.
    void SetWatch(std::function<void()> Watch);

    // ---- State and options ------------------------------------------------
    void SetOption(Option O, int32_t Value);
    int32_t GetOption(Option O) const;
    const std::string& Database() const;
    const std::string& UserName() const;
    int32_t TranCount() const;                 // @@trancount
    int32_t Spid() const;
    bool BulkLogin() const;
    Server& Owner();

    // ---- Bulk copy ---------------------------------------------------------
    // Starts a bulk copy on Table ("t", "owner.t", "db..t", "db.owner.t").
    // Only a bulk-login session may; null with messages otherwise. No other
    // command may run while the copy is open.
    std::unique_ptr<BulkCopy> BulkInit(const std::string& Table, bool In, Messages& Msgs);

    SessionImpl& Impl() { return *FImpl; }

private:
    friend class Server;
    friend class ServerImpl;
    explicit Session(std::unique_ptr<SessionImpl> Impl);
    std::unique_ptr<SessionImpl> FImpl;
};

// In: a column's value as a client holds it in a character buffer, for a
// column of a number or date type (see BulkCopy::SendRow).
struct BulkText {
    bool Given = false;      // false: the column's value is the row's Value
    std::string_view Text;
};

// In: where a client keeps a column's value as text from row to row, told
// once (BulkCopy::SetTextSources) for the rows that follow, which the copy
// then reads itself (BulkCopy::SendSourcedRow).
struct BulkTextSource {
    const char* Buffer = nullptr;          // the text's first byte
    const int32_t* Length = nullptr;       // its length; null, or one outside 0..Max: Max
    const int16_t* Indicator = nullptr;    // -1: the value is NULL (never null)
    int32_t Max = 0;                       // the buffer's size (above 0)
    bool EndsAtNul = false;                // the text ends at its first NUL byte
};

// Out: where BulkCopy::RowTexts writes a column's text, and what it wrote.
struct BulkTextPlace {
    char* Dest = nullptr;    // null: the column's text is not wanted here
    size_t Room = 0;         // bytes Dest has room for
    int32_t Len = 0;         // the text's length, or BulkTextNull, BulkTextNotWritten
};
constexpr int32_t BulkTextNull = -1;
constexpr int32_t BulkTextNotWritten = -2;

// A bulk copy on one table: In through one prepared insert, one transaction
// per batch; Out through one statement, row by row.
class BulkCopy {
public:
    virtual ~BulkCopy() = default;
    virtual const std::vector<Column>& Columns() const = 0;   // the table's columns
    // In: one row, one value per column (converted to the column's type;
    // NULL or an empty Value for a column the client does not send). False
    // with a message naming the row when the server refuses it; the open
    // batch is then rolled back.
    virtual bool SendRow(const Row& Values, Messages& Msgs) = 0;
    // In: the same, with the columns whose Texts[k].Given taken from their
    // text, read as TextToValue reads it for the column's type (spared the
    // Value in between). A text that does not read stops the row before the
    // server takes it: false with no message, BadColumn and Bad tell the
    // first such column and why; the open batch and the row count stay as
    // they were. Bad is ConvError::None when the row was sent.
    virtual bool SendRow(const Row& Values, const std::vector<BulkText>& Texts, size_t& BadColumn, ConvError& Bad,
                         Messages& Msgs) = 0;
    // In: SendRow with every column's value as text where the client keeps
    // it (Sources[k] for column k; Count is the table's number of columns),
    // read at each row by SendSourcedRow: one step a column, the text read
    // and bound where it lies. Valid until the next SetTextSources.
    virtual void SetTextSources(const BulkTextSource* Sources, size_t Count) = 0;
    virtual bool SendSourcedRow(size_t& BadColumn, ConvError& Bad, Messages& Msgs) = 0;
    // In: commits the rows sent since the last batch; Count := their number.
    virtual bool Batch(int64_t& Count, Messages& Msgs) = 0;
    // In: discards the rows of the open batch.
    virtual void CancelBatch() = 0;
    // Out: the next row, false at the end (or on an error, with messages).
    virtual bool FetchRow(Row& Values, Messages& Msgs) = 0;
    // Out, a column at a time: NextRow steps to the next row without reading
    // it (false at the end or on an error, as FetchRow); then ColumnValue
    // reads column K of that row as FetchRow would, and ColumnText gives
    // the text a character bind receives of it (numbers and dates as
    // ValueToText writes them in the Full style, character data as FetchRow
    // reads it, binary data in hex), false for NULL. The text stays valid
    // until the next call on the copy.
    virtual bool NextRow(Messages& Msgs) = 0;
    virtual void ColumnValue(size_t K, Value& V) = 0;
    virtual bool ColumnText(size_t K, std::string_view& Text) = 0;
    // Out: the texts of the current row that ColumnText gives, each written
    // straight into its place: Places[k] is column k's. Len := the text's
    // length when it fits in Room, BulkTextNull for NULL; BulkTextNotWritten
    // when it does not fit (Dest's bytes are then undefined), when Dest is
    // null, or before the first row and after the last.
    virtual void RowTexts(BulkTextPlace* Places, size_t Count) = 0;
    // Ends the copy (In: commits the open batch, Count := its rows).
    virtual bool Done(int64_t& Count, Messages& Msgs) = 0;
    virtual int64_t RowsSent() const = 0;      // In: rows sent in all batches
};

} // namespace srv
