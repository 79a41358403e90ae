// core/results.cpp — the results engine.
#include "core/results.h"

#include <cstring>

#include "core/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

// Raises EListError carrying the rejected index, as the accessors below report a bad column.
[[noreturn]] void IndexError(int I) { throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {I})); }

// Text and image are the long types: bound at their described length, and shown by type name in
// monitor lines.
bool IsTextOrImageType(CS_INT Type) { return Type == CS_TEXT_TYPE || Type == CS_IMAGE_TYPE; }

template <class Manager>
void CheckIndex(const Manager& M, int I) {
    // Indexes count from 1. With Count 3, indexes 1 to 3 pass, while 0 and 4 raise.
    if (I < 1 || I > M.Count()) IndexError(I);
}

// Trimming is optional, so a caller can keep a value's padding.
std::string Trimmed(const std::string& Text, bool Trim) { return Trim ? rtl::Trim(Text) : Text; }

} // namespace

// ---- Visitor defaults ----------------------------------------------------------------

void ICTResultsVisitor::ComputeResult(TCTResults& Results) { Results.Drain(); }
// Each default fetches the result's rows to the end, so the loop's next ct_results finds nothing
// pending.
void ICTResultsVisitor::StatusResult(TCTResults& Results) { Results.Drain(); }
void ICTResultsVisitor::ParamResult(TCTResults& Results) { Results.Drain(); }
void ICTResultsVisitor::FormatResult(TCTResults& Results) { Results.Drain(); }

// ---- The loop ----------------------------------------------------------------------------

TCTResults::TCTResults(CS_COMMAND* const& Command, ICTResultsVisitor& Visitor)
    : FCommand(Command), FVisitor(Visitor) {}

// The record, column and compute holders are kept; only the last step's codes and the status go
// back to 0.
void TCTResults::Reset() {
    FLastReturn = 0;
    FResultType = 0;
    FReturnStatus = 0;
}

bool TCTResults::Run() {
    // The end of one result starts the next in this loop, not by a call, or
    // a batch of thousands of statements would run the stack out.
    for (;;) {
        // Next fails when the results have ended or the command is gone: the loop is over.
        if (!Next()) return false;
        // A visitor member returned false: the loop stops at this result, which ResultType() still
        // names.
        if (!Dispatch()) return true;
    }
}

bool TCTResults::Next() {
    // A handle dropped to null (by an event handler) reads as a failure without calling the
    // library.
    if (!FCommand) {
        FLastReturn = CS_FAIL;
        return false;
    }
    FLastReturn = ct_results(FCommand, &FResultType);
    // The visitor reads the messages this step queued and may raise, leaving FLastReturn and
    // FResultType set to this step.
    FVisitor.ResultsRead(*this);
    // CS_END_RESULTS and CS_FAIL both end the loop; only CS_SUCCEED carries a result.
    return FLastReturn == CS_SUCCEED;
}

bool TCTResults::Resume(CS_RETCODE Return, CS_INT Type) {
    // The caller's own step is recorded as if Next had read it; with the handle gone it counts as
    // CS_FAIL.
    FLastReturn = FCommand ? Return : CS_FAIL;
    FResultType = Type;
    if (FLastReturn != CS_SUCCEED) return false;
    // A visitor that stops at this result gives true; otherwise Run reads on and its answer is
    // returned.
    return !Dispatch() || Run();
}

bool TCTResults::Dispatch() {
    switch (FResultType) {
    case CS_ROW_RESULT:
    case CS_CURSOR_RESULT: {
        // Row and cursor results are handled alike: the visitor gets the column count and does its
        // own describing, binding and fetching.
        const CS_INT Count = NumData();
        Trace(rlColumns, "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns : " + rtl::IntToStr(Count));
        return FVisitor.RowResult(*this, Count);
    }
    case CS_COMPUTE_RESULT:
        FVisitor.ComputeResult(*this);
        return true;
    case CS_STATUS_RESULT:
        FVisitor.StatusResult(*this);
        return true;
    case CS_PARAM_RESULT:
        FVisitor.ParamResult(*this);
        return true;
    case CS_MSG_RESULT:
    case CS_COMPUTEFMT_RESULT:
    case CS_DESCRIBE_RESULT:
        FVisitor.FormatResult(*this);
        return true;
    // A row format result has nothing to fetch and is passed over.
    case CS_ROWFMT_RESULT:
        return true;
    case CS_CMD_SUCCEED:
        // The row count is read before the visitor runs, while this result is still current.
        return FVisitor.CommandSucceeded(*this, ReadRowCount());
    case CS_CMD_DONE:
        return FVisitor.CommandDone(*this);
    case CS_CMD_FAIL:
        return FVisitor.CommandFailed(*this);
    default:
        // A type not handled above is only traced, and the loop goes on.
        Trace(rlResultType, "Open-Client: ct_results - result type : " + rtl::IntToStr(FResultType));
        return true;
    }
}

// ---- Steps ---------------------------------------------------------------------------------

CS_INT TCTResults::NumData() {
    CS_INT Count = 0;
    // A failed query reads as a result with no columns.
    if (ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr) != CS_SUCCEED) return 0;
    return Count;
}

CS_INT TCTResults::ReadRowCount() {
    // -1 stands for no count, whether the library has none or the query fails.
    CS_INT Count = -1;
    if (ct_res_info(FCommand, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr) != CS_SUCCEED) return -1;
    return Count;
}

int TCTResults::DescribeRow(int Count, const std::function<bool(int Item, const CS_DATAFMT& Fmt)>& Keep) {
    return DescribeColumns(FCommand, Count, FColumns, Keep);
}

void TCTResults::NewRecords(int Count) {
    FRecords.FreeBuffers();
    FRecords.Grow(Count);
}

bool TCTResults::BindItem(int Item, const CS_DATAFMT& Fmt) {
    // Columns count from 1, holders from 0.
    TCSRecordData* Holder = FRecords.Items(Item - 1);
    char* Buffer = Holder->AllocBindBuffer(Fmt.maxlength);
    // The library takes a writable format, so a copy is bound and the caller's Fmt stays as it
    // was.
    CS_DATAFMT Bound = Fmt;
    if (ct_bind(FCommand, Item, &Bound, Buffer, &Holder->DataLength, &Holder->Indicator) == CS_SUCCEED) return true;
    // A refused bind frees the buffer, so the holder reads as empty rather than stale data.
    Holder->FreeBindBuffer();
    return false;
}

void TCTResults::BindRow(int Count, TBindWidth Width,
                         const std::function<void(int Item, const CS_DATAFMT& Fmt, CS_INT Size)>& Bound) {
    // Each bound column is traced first, then passed on to the caller's Bound.
    BindResultColumns(FCommand, Count, FColumns, FRecords, Width,
                      [&](int Item, const CS_DATAFMT& Fmt, CS_INT Size) {
                          Trace(rlBind, "Open-Client: ct_bind - Column Name : " + ColumnNameOf(Fmt));
                          if (Bound) Bound(Item, Fmt, Size);
                      });
}

CS_RETCODE TCTResults::FetchRow(bool ReadTexts) {
    Trace(rlFetch, "Open-Client: ct_fetch");
    CS_INT Rows = 0;
    // The row count the fetch reports is not used.
    const CS_RETCODE R = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    // An unbound holder (its describe failed) reads as "".
    if (ReadTexts) FRecords.ReadBindTexts();
    // Texts are taken whatever the fetch returned; the caller decides from R whether the row
    // counts.
    return R;
}

std::string TCTResults::ReadItem(int Item) {
    std::string Bytes;
    // Read in 1024-byte pieces until the item ends: a 2500-byte value comes in pieces of 1024,
    // 1024 and 452.
    char Piece[1024];
    CS_RETCODE R;
    do {
        CS_INT Got = 0;
        R = ct_get_data(FCommand, Item, Piece, sizeof(Piece), &Got);
        if (Got > 0) Bytes.append(Piece, static_cast<std::size_t>(Got));
    } while (R == CS_SUCCEED || R == CS_ROW_FAIL);
    return Bytes;
}

bool TCTResults::ReadLongItem(int Item, std::string& Bytes, CS_IODESC* Desc) {
    Bytes = ReadItem(Item);
    // A descriptor of its own when the caller passes none, so ct_data_info always has somewhere to
    // write.
    CS_IODESC Own{};
    if (!Desc) Desc = &Own;
    // Without a descriptor only the bytes tell: none read as null.
    if (ct_data_info(FCommand, CS_GET, Item, Desc) != CS_SUCCEED) return !Bytes.empty();
    // A text pointer of length 0 marks a null, even when bytes were read.
    return Desc->textptrlen > 0;
}

void TCTResults::ReadComputeRow() {
    CS_INT Computes = 0;
    // A failed query counts as no computes, which only changes the trace.
    if (ct_res_info(FCommand, CS_NUM_COMPUTES, &Computes, CS_UNUSED, nullptr) != CS_SUCCEED) Computes = 0;
    Trace(rlComputes, "Open-Client: ct_res_info(CS_NUM_COMPUTES) - Number of Computes : " + rtl::IntToStr(Computes));
    const CS_INT Count = NumData();
    Trace(rlComputeColumns,
          "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns in Compute : " + rtl::IntToStr(Count));
    // Compute columns get their own description and record holders, so the row result's Columns()
    // and Records() are left untouched.
    BindResultColumns(FCommand, Count, FComputeDescriptions, FComputeRecords, ColumnBindWidth,
                      [this](int, const CS_DATAFMT& Fmt, CS_INT) {
                          Trace(rlComputeBind, "Open-Client: ct_bind (Compute) - Column Name : " + ColumnNameOf(Fmt));
                      });
    // Operators and column ids are rebuilt for each compute row, one entry a column.
    FComputeColumns.Clear();
    FComputeColumns.Grow(Count);
    for (int J = 1; J <= Count; ++J) {
        TCSComputeColumnData* C = FComputeColumns.Items(J - 1);
        // An operator or column that cannot be read stays 0: no name, no column.
        if (ct_compute_info(FCommand, CS_COMP_OP, J, &C->Operator, CS_UNUSED, nullptr) != CS_SUCCEED) C->Operator = 0;
        if (ct_compute_info(FCommand, CS_COMP_COLID, J, &C->ColumnId, CS_UNUSED, nullptr) != CS_SUCCEED)
            C->ColumnId = 0;
    }
    CS_INT Rows = 0;
    const CS_RETCODE R = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    // A row failing in one column still shows what the others hold.
    const bool Fetched = R == CS_SUCCEED || R == CS_ROW_FAIL;
    // Each buffer is freed once its text is taken: the holders keep only ValueText after this.
    for (int J = 0; J < Count; ++J) {
        TCSRecordData* Holder = FComputeRecords.Items(J);
        Holder->ValueText = Fetched ? Holder->BindText() : std::string();
        Holder->FreeBindBuffer();
    }
}

bool IsCharacterData(CS_INT Type) {
    switch (Type) {
    case CS_CHAR_TYPE: case CS_BINARY_TYPE: case CS_LONGCHAR_TYPE: case CS_LONGBINARY_TYPE:
    case CS_TEXT_TYPE: case CS_IMAGE_TYPE: case CS_VARCHAR_TYPE: case CS_VARBINARY_TYPE:
        return true;
    default:
        return false;
    }
}

std::string TCTResults::ReadItemText(CS_CONTEXT* Context, int Item) {
    // Holders grow to at least Item. Reading column 5 with 3 holders adds 2, and an existing
    // holder is never dropped.
    if (FRecords.Count() < Item) FRecords.Grow(Item - FRecords.Count());
    if (FColumns.Count() < Item) FColumns.Grow(Item - FColumns.Count());
    CS_DATAFMT Fmt{};
    // A failed describe leaves Fmt zeroed and the column's entry as it was.
    if (ct_describe(FCommand, Item, &Fmt) == CS_SUCCEED) FColumns.FillColumn(Item - 1, Fmt);
    TCSRecordData* Holder = FRecords.Items(Item - 1);
    std::string Bytes = ReadItem(Item);
    // The length counts the bytes plus one, so an empty read gives 1, which FieldIsNull (below 2)
    // takes as null, while "ab" gives 3.
    Holder->DataLength = static_cast<CS_INT>(Bytes.size()) + 1;
    Holder->ValueText.clear();
    // Character and binary values keep their raw bytes, with no conversion.
    if (IsCharacterData(Fmt.datatype)) Holder->ValueText = Bytes;
    // Numbers, money and dates as the library writes them.
    else if (!Bytes.empty()) Holder->ValueText = ConvertValueText(Context, Fmt.datatype, Bytes);
    return Bytes;
}

bool TCTResults::ReadReturnStatus() {
    FReturnStatus = 0;
    CS_DATAFMT Fmt{};
    Fmt.datatype = CS_INT_TYPE;
    Fmt.maxlength = sizeof(CS_INT);
    Fmt.format = CS_FMT_UNUSED;
    Fmt.count = 1;
    // Bound to the member itself: the binding outlives this call until the
    // result is drained.
    if (ct_bind(FCommand, 1, &Fmt, &FReturnStatus, nullptr, nullptr) != CS_SUCCEED) return false;
    CS_INT Rows = 0;
    // The status result holds one row, so a single fetch reads it; a failed fetch resets the
    // status to 0.
    if (ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) return true;
    FReturnStatus = 0;
    return false;
}

int TCTResults::ReadReturnParams() {
    // Parameters are bound at ColumnBindWidth into their own holders, apart from the row's.
    const CS_INT Count = NumData();
    BindResultColumns(FCommand, Count, FParamColumns, FParamRecords, ColumnBindWidth);
    CS_INT Rows = 0;
    while (ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) FParamRecords.ReadBindTexts();
    // Read to the end: nothing is fetched into the buffers any more.
    FParamRecords.FreeBindBuffers();
    return Count;
}

void TCTResults::AssignOutputParams(db::TParams& Params, bool Trim) const {
    // The values come back in the order the parameters were sent with
    // CS_RETURN: the output and input-output parameters.
    int K = 0;
    for (int I = 0; I < Params.Count() && K < FParamRecords.Count(); ++I) {
        db::TParam* P = Params.Items(I);
        if (P->ParamType() != db::ptOutput && P->ParamType() != db::ptInputOutput) continue;
        const TCSRecordData* Holder = FParamRecords.Items(K++);
        // An indicator of -1 marks a null value, so the parameter is cleared rather than set to
        // "".
        if (Holder->Indicator == -1) P->Clear();
        else P->SetValue(rtl::Variant(Trimmed(Holder->ValueText, Trim)));
    }
}

void TCTResults::Drain() {
    // Without a command there is nothing to fetch.
    if (FCommand) DrainResult(FCommand);
}

void TCTResults::CancelCurrent() {
    // A cancel that fails leaves the result in place, and the next
    // ct_results reports that through the message handler.
    (void)ct_cancel(nullptr, FCommand, CS_CANCEL_CURRENT);
}

void TCTResults::SkipDone() {
    CS_INT Done = 0;
    // The done repeats what CS_CMD_SUCCEED said; a failure to read it shows
    // again at the loop's next ct_results.
    (void)ct_results(FCommand, &Done);
}

void TCTResults::ClearComputes() {
    // The compute holders' buffers are freed along with the descriptions.
    FComputeColumns.Clear();
    FComputeDescriptions.Clear();
    FComputeRecords.FreeBuffers();
}

// ---- Accessors ------------------------------------------------------------------------------

const TCSColumnData& TCTResults::Column(int I) const {
    CheckIndex(FColumns, I);
    return *FColumns.Items(I - 1);
}

std::string TCTResults::FieldAsString(int I, bool Trim) const {
    CheckIndex(FRecords, I);
    return Trimmed(FRecords.Items(I - 1)->ValueText, Trim);
}

bool TCTResults::FieldIsNull(int I) const {
    CheckIndex(FRecords, I);
    // With ReadItemText, an empty value gives a length of 1 and so reads as null, like a real
    // null.
    return FRecords.Items(I - 1)->DataLength < 2;
}

const TCSComputeColumnData& TCTResults::ComputeColumn(int I) const {
    CheckIndex(FComputeColumns, I);
    return *FComputeColumns.Items(I - 1);
}

const TCSColumnData& TCTResults::ComputeDescription(int I) const {
    CheckIndex(FComputeDescriptions, I);
    return *FComputeDescriptions.Items(I - 1);
}

std::string TCTResults::ComputeAsString(int I, bool Trim) const {
    CheckIndex(FComputeRecords, I);
    return Trimmed(FComputeRecords.Items(I - 1)->ValueText, Trim);
}

std::string TCTResults::ComputeColumnName(int I, bool Trim) const {
    const CS_INT Id = ComputeColumn(I).ColumnId;
    // A column id of 0 (one that could not be read) or past the select list gives "" and never
    // raises.
    if (Id < 1 || Id > FColumns.Count()) return "";
    return Trimmed(FColumns.Items(Id - 1)->Name, Trim);
}

const TCSColumnData& TCTResults::ReturnParam(int I) const {
    CheckIndex(FParamColumns, I);
    return *FParamColumns.Items(I - 1);
}

std::string TCTResults::ReturnParamAsString(int I) const {
    CheckIndex(FParamRecords, I);
    // Returned as fetched: there is no trimming here.
    return FParamRecords.Items(I - 1)->ValueText;
}

// ---- Binding and reading ------------------------------------------------------------------

CS_INT DisplayWidth(const CS_DATAFMT& Fmt) {
    CS_INT Width;
    switch (Fmt.datatype) {
    case CS_CHAR_TYPE: case CS_VARCHAR_TYPE: case CS_TEXT_TYPE: case CS_IMAGE_TYPE:
    case CS_LONGCHAR_TYPE:
        // Character, text and image columns take their described length.
        Width = Fmt.maxlength;
        break;
    case CS_BINARY_TYPE: case CS_VARBINARY_TYPE: case CS_LONGBINARY_TYPE:
        // Two hexadecimal digits a byte and "0x"; never cut, or the row fails.
        Width = 2 * Fmt.maxlength + 2;
        break;
    // Widths fit the longest text of each type: 255 takes 3 characters, -32768 takes 6,
    // -2147483648 takes 11 and -9223372036854775808 takes 20.
    case CS_TINYINT_TYPE: case CS_BIT_TYPE: Width = 3; break;
    case CS_SMALLINT_TYPE: Width = 6; break;
    case CS_INT_TYPE: Width = 11; break;
    case CS_BIGINT_TYPE: Width = 20; break;
    case CS_REAL_TYPE: case CS_FLOAT_TYPE: case CS_MONEY_TYPE: case CS_MONEY4_TYPE: Width = 24; break;
    case CS_DATETIME_TYPE: case CS_DATETIME4_TYPE: case CS_TIME_TYPE: Width = 30; break;
    case CS_NUMERIC_TYPE: case CS_DECIMAL_TYPE: Width = 79; break;
    default: Width = 12; break;
    }
    // The name need not end in a zero inside its buffer, so strnlen bounds it. A 15-character name
    // on an int column widens it from 11 to 15.
    const CS_INT NameLen = static_cast<CS_INT>(strnlen(Fmt.name, sizeof(Fmt.name)));
    return NameLen > Width ? NameLen : Width;
}

CS_INT ColumnBindWidth(const CS_DATAFMT& Fmt) {
    // Long types are bound at their described length; all others at their display width.
    return IsTextOrImageType(Fmt.datatype) ? Fmt.maxlength : DisplayWidth(Fmt);
}

void BindResultColumns(CS_COMMAND* Command, int Count, TCSColumnDataManager& Columns, TCSRecordDataManager& Records,
                       TBindWidth Width,
                       const std::function<void(int Item, const CS_DATAFMT& Fmt, CS_INT Size)>& Bound) {
    // Old buffers are freed before the holders are made anew for this result.
    Records.FreeBuffers();
    Records.Grow(Count);
    DescribeColumns(Command, Count, Columns, [&](int I, const CS_DATAFMT& Fmt) {
        // With no Width the column is only described, for reading later with ct_get_data.
        if (!Width) return true;
        // Item I (from 1) binds into holder I-1.
        const CS_INT Size = BindAsText(Command, I, Fmt, *Records.Items(I - 1), Width(Fmt));
        if (Bound) Bound(I, Fmt, Size);
        // Every described column is kept, so Columns() matches the binding.
        return true;
    });
}

int DescribeColumns(CS_COMMAND* Command, int Count, TCSColumnDataManager& Columns,
                    const std::function<bool(int Item, const CS_DATAFMT& Fmt)>& Keep) {
    // Clear then Grow leaves Count empty entries for FillColumn to fill.
    Columns.Clear();
    Columns.Grow(Count);
    int Kept = 0;
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        // The first failed describe stops the loop: later entries stay empty and are not counted.
        if (ct_describe(Command, I, &Fmt) != CS_SUCCEED) break;
        // A rejected column leaves its entry empty, but the loop goes on to the next one.
        if (Keep && !Keep(I, Fmt)) continue;
        Columns.FillColumn(I - 1, Fmt);
        ++Kept;
    }
    return Kept;
}

CS_INT BindAsText(CS_COMMAND* Command, CS_INT Item, const CS_DATAFMT& Described, TCSRecordData& Holder,
                  CS_INT Chars) {
    CS_DATAFMT Fmt = Described;
    Fmt.datatype = CS_CHAR_TYPE;
    Fmt.format = CS_FMT_NULLTERM;
    Fmt.count = 1;
    // One byte more for the terminator. An int column has width 11, so its buffer and maxlength
    // are both 12.
    Fmt.maxlength = Chars + 1;
    char* Buffer = Holder.AllocBindBuffer(Chars + 1);
    // A column that cannot be bound has no buffer: it reads as "".
    if (ct_bind(Command, Item, &Fmt, Buffer, &Holder.DataLength, &Holder.Indicator) != CS_SUCCEED)
        Holder.FreeBindBuffer();
    return Chars + 1;
}

std::string ColumnNameOf(const CS_DATAFMT& Fmt) { return std::string(Fmt.name, strnlen(Fmt.name, sizeof(Fmt.name))); }

void ReformatDateTimes(CS_CONTEXT* Context, TCSRecordDataManager& Records, const TCSColumnDataManager& Columns) {
    for (int I = 0; I < Records.Count() && I < Columns.Count(); ++I) {
        // Matched by the type's name as SybTypeName gives it.
        const std::string Type = SybTypeName(Columns.Items(I)->DataType);
        if (Type != "datetime" && Type != "smalldatetime") continue;
        TCSRecordData* Holder = Records.Items(I);
        const std::string Text = rtl::Trim(Holder->ValueText);
        // An empty text (a null) has no date to convert.
        if (Text.empty()) continue;
        CS_DATAFMT Src{};
        Src.datatype = CS_CHAR_TYPE;
        Src.maxlength = static_cast<CS_INT>(Text.size());
        CS_DATAFMT Dest{};
        Dest.datatype = CS_DATETIME_TYPE;
        Dest.maxlength = sizeof(CS_DATETIME);
        CS_DATETIME Value{};
        CS_INT Length = 0;
        // Text that cannot be read back as a datetime is left as the server wrote it.
        if (cs_convert(Context, &Src, Text.c_str(), &Dest, &Value, &Length) != CS_SUCCEED) continue;
        // Whole seconds, as the class library's short format shows them; the
        // row holders' conversion places a time before 1900 right (a day and
        // a time summed count it back from the day).
        Value.dttime = Value.dttime / 300 * 300;
        Holder->ValueText = rtl::DateTimeToStr(CSDateTimeToDateTime(Value));
    }
}

std::string ConvertValueText(CS_CONTEXT* Context, CS_INT DataType, const std::string& Bytes) {
    CS_DATAFMT Src{};
    Src.datatype = DataType;
    Src.maxlength = static_cast<CS_INT>(Bytes.size());
    // A numeric carries its precision and scale in its first two bytes, and cs_convert needs them
    // in the source format.
    if ((DataType == CS_NUMERIC_TYPE || DataType == CS_DECIMAL_TYPE) && Bytes.size() >= 2) {
        Src.precision = static_cast<unsigned char>(Bytes[0]);
        Src.scale = static_cast<unsigned char>(Bytes[1]);
    }
    CS_DATAFMT Dest{};
    Dest.datatype = CS_CHAR_TYPE;
    Dest.format = CS_FMT_NULLTERM;
    // Output is capped at 1024 bytes; a conversion that fails, too long or not, gives "".
    Dest.maxlength = 1024;
    char Text[1024] = {};
    CS_INT Length = 0;
    if (cs_convert(Context, &Src, Bytes.data(), &Dest, Text, &Length) != CS_SUCCEED) return "";
    return std::string(Text, strnlen(Text, sizeof(Text)));
}

void DrainResult(CS_COMMAND* Command) {
    CS_INT Rows = 0;
    CS_RETCODE R;
    do {
        // A failed row is skipped and the fetching goes on; any other code ends it.
        R = ct_fetch(Command, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    } while (R == CS_SUCCEED || R == CS_ROW_FAIL);
}

CS_RETCODE DrainResults(CS_COMMAND* Command, const std::function<void(CS_RETCODE Return, CS_INT Type)>& Each) {
    CS_INT ResultType = 0;
    CS_RETCODE R;
    do {
        // Each sees the final code too, CS_END_RESULTS or a failure, before the loop stops.
        R = ct_results(Command, &ResultType);
        if (Each) Each(R, ResultType);
    } while (R == CS_SUCCEED);
    return R;
}

void SkipCursorResults(CS_COMMAND* Command) {
    // Four steps are read, each one result, whatever each returns.
    CS_INT ResultType = 0;
    // Each step reports only its own end; one that failed has queued its
    // messages, which the first result step reads.
    for (int I = 0; I < 4; ++I) (void)ct_results(Command, &ResultType);
}

std::string ColumnTraceText(int Item, const TCSColumnData& Column, const TCSRecordData& Holder) {
    std::string Text = "Column = " + rtl::IntToStr(Item) + ", Name = " + Column.Name + ", Type = " +
                       SybTypeName(Column.DataType) + ", Precision = " + rtl::IntToStr(Column.Precision) +
                       ", Scale = " + rtl::IntToStr(Column.Scale);
    // Text and image values are not printed: the type's name stands in their place.
    if (IsTextOrImageType(Column.DataType)) Text += ", Data = <" + SybTypeName(Column.DataType) + ">";
    else Text += ", Data = " + Holder.ValueText;
    return Text;
}

std::string ComputeOperatorText(CS_INT Operator) {
    switch (Operator) {
    case CS_OP_SUM: return "sum";
    case CS_OP_AVG: return "avg";
    case CS_OP_COUNT: return "count";
    case CS_OP_MIN: return "min";
    case CS_OP_MAX: return "max";
    // Any other operator gives "", so callers show no name for it.
    default: return "";
    }
}

} // namespace tarnix
