// core/results.h — the results engine, the one place above the Open Client
// layer that calls ct_results: the loop over the results that every component
// reading a command's results drives (by a visitor, or step by step), the
// drain, the describe and bind steps, the row holders they fill, the row
// count, return status and output parameters it reads, and the index-checked
// accessors of columns, compute columns and returned parameters.
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "core/rowdata.h"
#include "db/params.h"
#include "openclient/ctpublic.h"

namespace tarnix {

class TCTResults;

// The monitor lines the engine writes; each component sends them under its
// own trace kinds, or not at all.
enum TResultsLine {
    rlColumns,          // "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns : n"
    rlBind,             // "Open-Client: ct_bind - Column Name : name"
    rlComputes,         // "Open-Client: ct_res_info(CS_NUM_COMPUTES) - Number of Computes : n"
    rlComputeColumns,   // "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns in Compute : n"
    rlComputeBind,      // "Open-Client: ct_bind (Compute) - Column Name : name"
    rlFetch,            // "Open-Client: ct_fetch"
    rlResultType        // "Open-Client: ct_results - result type : n"
};

// What a component does with each result the loop meets. It takes the steps
// of the engine it needs (bind, fetch, read, drain); a member returning false
// ends the loop at that result.
class ICTResultsVisitor {
public:
    virtual ~ICTResultsVisitor() = default;
    // After each ct_results of the loop: the messages it queued (may raise).
    virtual void ResultsRead(TCTResults&) {}
    // A monitor line of the engine.
    virtual void ResultsTrace(TResultsLine, const std::string&) {}
    // A row or cursor result of Count columns, not yet described. False
    // leaves its rows for the caller to fetch.
    virtual bool RowResult(TCTResults& Results, CS_INT Count) = 0;
    // A compute, status or parameter result; each default drains it.
    virtual void ComputeResult(TCTResults& Results);
    virtual void StatusResult(TCTResults& Results);
    virtual void ParamResult(TCTResults& Results);
    // CS_MSG_RESULT, CS_COMPUTEFMT_RESULT, CS_DESCRIBE_RESULT: drained by default.
    virtual void FormatResult(TCTResults& Results);
    // CS_CMD_SUCCEED with the command's row count (-1: none).
    virtual bool CommandSucceeded(TCTResults&, CS_INT /*Count*/) { return true; }
    virtual bool CommandDone(TCTResults&) { return true; }
    virtual bool CommandFailed(TCTResults&) { return true; }
};

// The visitor of a loop a component walks itself with TCTResults::Next:
// Read (when given) is told of every step, to read its messages (it may raise).
class TCTResultsSteps : public ICTResultsVisitor {
public:
    explicit TCTResultsSteps(std::function<void(TCTResults&)> Read) : FRead(std::move(Read)) {}
    void ResultsRead(TCTResults& Results) override {
        if (FRead) FRead(Results);
    }
    bool RowResult(TCTResults&, CS_INT) override { return true; }

private:
    std::function<void(TCTResults&)> FRead;
};

// How many characters a described column is bound with (its buffer holds one more).
using TBindWidth = CS_INT (*)(const CS_DATAFMT& Fmt);

class TCTResults {
public:
    // Command is the component's own handle, read at each step, so that one
    // dropped under an event handler (set to null) ends the loop.
    TCTResults(CS_COMMAND* const& Command, ICTResultsVisitor& Visitor);
    TCTResults(const TCTResults&) = delete;
    TCTResults& operator=(const TCTResults&) = delete;

    CS_COMMAND* Command() const { return FCommand; }

    // ---- The loop ----
    // Reads the results with ct_results and hands each to the visitor. False
    // when they have ended (or the command is gone); true when a visitor
    // member stopped the loop, at the result ResultType() names.
    bool Run();
    // Goes on with a loop whose current result the component read by its own
    // step (Return, Type): hands that result to the visitor first, then reads
    // on as Run does.
    bool Resume(CS_RETCODE Return, CS_INT Type);
    // One step of a loop the component walks itself: reads the next result
    // and tells the visitor's ResultsRead of it, handing it to no other
    // member. True when there is one (ResultType() names it); false when the
    // results have ended (or the command is gone).
    bool Next();
    // The last ct_results' return code and result type (0 before any).
    CS_RETCODE LastReturn() const { return FLastReturn; }
    CS_INT ResultType() const { return FResultType; }
    // Forgets the last result and the counts, before a command is sent.
    void Reset();

    // ---- Steps ----
    // The current result's number of columns (0 when it has none).
    CS_INT NumData();
    // The current command's row count (-1 when it has none).
    CS_INT ReadRowCount();
    // The describe step: describes the current result's Count columns into
    // Columns(), made anew. Keep (when given) is asked of each described
    // column whether it goes into Columns(); one left out stays empty there.
    // A column that cannot be described ends the step. The number kept.
    int DescribeRow(int Count, const std::function<bool(int Item, const CS_DATAFMT& Fmt)>& Keep = {});
    // Makes Count holders in Records() anew, without buffers.
    void NewRecords(int Count);
    // Binds column Item of the current result into its holder in Records() as
    // Fmt says, into a buffer of Fmt.maxlength bytes; false (the holder left
    // without a buffer, so it reads as empty) when the library refuses it.
    bool BindItem(int Item, const CS_DATAFMT& Fmt);
    // Describes Count columns into Columns() and binds each as zero-terminated
    // text of Width characters into Records() (both made anew; Width null:
    // described only, for ct_get_data). A column that cannot be described
    // ends the binding. Bound is told of each bound column and its buffer size.
    void BindRow(int Count, TBindWidth Width,
                 const std::function<void(int Item, const CS_DATAFMT& Fmt, CS_INT Size)>& Bound = {});
    // Fetches the next row (monitor line rlFetch); with ReadTexts the
    // holders' value texts are then taken from their bind buffers.
    CS_RETCODE FetchRow(bool ReadTexts);
    // With Reformat, the datetime and smalldatetime texts of the fetched row
    // in the class library's short format.
    void ReformatRow(CS_CONTEXT* Context, bool Reformat);
    // The whole value of column Item of the fetched row through ct_get_data.
    std::string ReadItem(int Item);
    // The whole value of text or image column Item of the fetched row into
    // Bytes, and its descriptor into Desc (when given). False when the value
    // is null: it has no text pointer, where an empty value has one.
    bool ReadLongItem(int Item, std::string& Bytes, CS_IODESC* Desc = nullptr);
    // The text-and-image reading of column Item of the fetched row: the
    // column described anew into Columns(), its value read whole with
    // ct_get_data into its holder in Records() (grown to hold it): the bytes
    // of a character or binary value, the text CS-Library writes of another
    // ("" for a null), and a data length of the bytes' count + 1. The bytes
    // as read.
    std::string ReadItemText(CS_CONTEXT* Context, int Item);
    // A compute row: its columns described, bound, fetched and their texts
    // taken into ComputeRecords(), its operators and select-list columns
    // into ComputeColumns(). The result is not drained.
    void ReadComputeRow();
    // The return status (0 when it cannot be read: false); the result is not drained.
    bool ReadReturnStatus();
    // The returned parameters into ParamRecords() and ParamColumns(),
    // fetched to the end; their number.
    int ReadReturnParams();
    // The returned values, in order, to the output and input-output
    // parameters of Params (a null clears the parameter); with Trim the texts trimmed.
    void AssignOutputParams(db::TParams& Params, bool Trim) const;
    // Fetches the current result to its end, past rows that fail.
    void Drain();
    // Cancels the current result (a fetchable result the component does not read).
    void CancelCurrent();
    // The CS_CMD_DONE that follows a CS_CMD_SUCCEED without a count: read and passed over.
    void SkipDone();

    // ---- Row holders ----
    TCSRecordDataManager& Records() { return FRecords; }
    TCSColumnDataManager& Columns() { return FColumns; }
    TCSRecordDataManager& ComputeRecords() { return FComputeRecords; }
    TCSColumnDataManager& ComputeDescriptions() { return FComputeDescriptions; }
    TCSComputeColumnDataManager& ComputeColumns() { return FComputeColumns; }
    TCSRecordDataManager& ParamRecords() { return FParamRecords; }
    TCSColumnDataManager& ParamColumns() { return FParamColumns; }
    const TCSRecordDataManager& Records() const { return FRecords; }
    const TCSColumnDataManager& Columns() const { return FColumns; }
    const TCSRecordDataManager& ComputeRecords() const { return FComputeRecords; }
    const TCSComputeColumnDataManager& ComputeColumns() const { return FComputeColumns; }
    const TCSRecordDataManager& ParamRecords() const { return FParamRecords; }
    // Forgets the compute columns and values.
    void ClearComputes();

    // ---- Accessors: columns count from 1; an index outside them raises ----
    const TCSColumnData& Column(int I) const;
    std::string FieldAsString(int I, bool Trim) const;
    // The returned length is below 2.
    bool FieldIsNull(int I) const;
    const TCSComputeColumnData& ComputeColumn(int I) const;
    const TCSColumnData& ComputeDescription(int I) const;
    std::string ComputeAsString(int I, bool Trim) const;
    // The name of the select-list column that compute column I refers to
    // ("" when it refers to none).
    std::string ComputeColumnName(int I, bool Trim) const;
    const TCSColumnData& ReturnParam(int I) const;
    std::string ReturnParamAsString(int I) const;

    // ---- Counts ----
    CS_INT ReturnStatus() const { return FReturnStatus; }
    void SetReturnStatus(CS_INT Value) { FReturnStatus = Value; }

private:
    void Trace(TResultsLine Line, const std::string& Text) { FVisitor.ResultsTrace(Line, Text); }
    bool Dispatch();

    CS_COMMAND* const& FCommand;
    ICTResultsVisitor& FVisitor;
    CS_RETCODE FLastReturn = 0;
    CS_INT FResultType = 0;
    CS_INT FReturnStatus = 0;

    TCSRecordDataManager FRecords;
    TCSColumnDataManager FColumns;
    TCSRecordDataManager FComputeRecords;
    TCSColumnDataManager FComputeDescriptions;
    TCSComputeColumnDataManager FComputeColumns;
    TCSRecordDataManager FParamRecords;
    TCSColumnDataManager FParamColumns;
};

// ---- Binding and reading, for the engine and the components' own steps ----

// The width a column's value takes as text (at least its name's length).
CS_INT DisplayWidth(const CS_DATAFMT& Fmt);
// The display width, but a text or image column's described length.
CS_INT ColumnBindWidth(const CS_DATAFMT& Fmt);

// Binds result column Item as zero-terminated text of up to Chars characters
// into Holder's bind buffer, with its data length and indicator; returns the
// buffer's size (Chars + 1).
CS_INT BindAsText(CS_COMMAND* Command, CS_INT Item, const CS_DATAFMT& Described, TCSRecordData& Holder,
                  CS_INT Chars);

// Describes Count columns of Command's current result into Columns and binds
// each as zero-terminated text of Width characters into Records (both made
// anew; Width null: described only). A column that cannot be described ends
// the binding. Bound is told of each bound column and its buffer size.
void BindResultColumns(CS_COMMAND* Command, int Count, TCSColumnDataManager& Columns, TCSRecordDataManager& Records,
                       TBindWidth Width,
                       const std::function<void(int Item, const CS_DATAFMT& Fmt, CS_INT Size)>& Bound = {});

// The describe step under TCTResults::DescribeRow and BindResultColumns:
// describes Count columns of Command's current result into Columns (made
// anew); Keep (when given) is asked of each described column whether it goes
// in, and may bind it. A column that cannot be described ends the step. The
// number kept.
int DescribeColumns(CS_COMMAND* Command, int Count, TCSColumnDataManager& Columns,
                    const std::function<bool(int Item, const CS_DATAFMT& Fmt)>& Keep = {});

// A described column's name.
std::string ColumnNameOf(const CS_DATAFMT& Fmt);

// Shows the datetime and smalldatetime values of a fetched row in whole
// seconds, in the class library's short format.
void ReformatDateTimes(CS_CONTEXT* Context, TCSRecordDataManager& Records, const TCSColumnDataManager& Columns);

// A value read with ct_get_data in its Open Client form (a numeric's
// precision and scale in its first two bytes) as text, by cs_convert; ""
// when it cannot be converted.
std::string ConvertValueText(CS_CONTEXT* Context, CS_INT DataType, const std::string& Bytes);

// Fetches the current result to its end, past rows that fail.
void DrainResult(CS_COMMAND* Command);

// The drain: reads every result left on Command to the end of its results,
// fetching none of them (what a cancel leaves, the results of a statement run
// only for its effect). Each (when given) is told of every step's return code
// and result type, the last one included, and may raise, which ends the
// drain. The last step's return code.
CS_RETCODE DrainResults(CS_COMMAND* Command, const std::function<void(CS_RETCODE Return, CS_INT Type)>& Each = {});

// Reads the results of a cursor's declare, rows, open and send: a server of
// the first kind answers each step with results of its own before the rows.
void SkipCursorResults(CS_COMMAND* Command);

// The monitor's line for column Item (from 1) of a fetched row.
std::string ColumnTraceText(int Item, const TCSColumnData& Column, const TCSRecordData& Holder);

// A character or binary type: its value is read as the bytes it is.
bool IsCharacterData(CS_INT Type);

// The name of a compute operator ("sum", "avg", "count", "min", "max"; "" for others).
std::string ComputeOperatorText(CS_INT Operator);

} // namespace tarnix
