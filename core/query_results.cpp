// core/query_results.cpp — the query component's side of what the server
// returns: the results loop, binding rows and compute rows into the row
// holders, fetching with its events and limits, the return status and output
// parameters, the describe step and the column accessors.
#include <cstring>
#include <vector>

#include "core/database.h"
#include "core/execquery.h"
#include "core/monitor.h"
#include "core/query.h"
#include "core/texts.h"
#include "rtl/sysutils.h"

namespace tarnix {

namespace {

[[noreturn]] void IndexError(int I) { throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {I})); }

} // namespace

// ---- Results loop ---------------------------------------------------------------

int TCTLibCustomQuery::ResultsLoop() {
    // The end of a command (CS_CMD_DONE) and the end of a row result's rows
    // start the loop over for the results that follow: in a loop, not by a
    // call, or a batch of thousands of statements runs the stack out.
    for (;;) {
        if (!FCommand) return 0;
        bool Again = false;
        CS_INT ResultType = 0;
        CS_RETCODE R;
        try {
            R = ct_results(FCommand, &ResultType);
            CheckMessages(FRaise);
        } catch (...) {
            if (FPrepared) {
                try {
                    UnPrepare();
                } catch (...) {
                    // The first failure is the one to report.
                }
            }
            CancelQuery(CS_CANCEL_ALL);
            throw;
        }
        while (R == CS_SUCCEED) {
            switch (ResultType) {
            case CS_ROW_RESULT:
            case CS_CURSOR_RESULT: {
                CS_INT Count = 0;
                ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
                FColumnCount = Count;
                Trace(mkFetch, "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns : " + rtl::IntToStr(Count));
                if (!FTextImage) {
                    BindColumns(Count);
                } else {
                    // Each fetch describes and reads its columns itself.
                    FRecords->FreeBuffers();
                    FRecords->Grow(Count);
                    FColumns->Clear();
                    FColumns->Grow(Count);
                }
                // The rows are read one per Next; the results after them come
                // when this result ends.
                const int Fetched = FetchRow();
                if (Fetched != EndOfRows) return Fetched;
                Again = true;
                break;
            }
            case CS_COMPUTE_RESULT:
                ReadComputeRow();
                break;
            case CS_STATUS_RESULT:
                FReadingStatus = true;
                try {
                    ReadReturnStatus();
                } catch (...) {
                    FReadingStatus = false;
                    throw;
                }
                FReadingStatus = false;
                break;
            case CS_PARAM_RESULT:
                // Output parameters, after a return status or on their own: they
                // reach Params either way.
                ReadReturnParams();
                break;
            case CS_MSG_RESULT:
            case CS_COMPUTEFMT_RESULT:
            case CS_DESCRIBE_RESULT: {
                CS_INT Rows = 0;
                while (ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
                }
                break;
            }
            case CS_ROWFMT_RESULT:
                break;
            case CS_CMD_SUCCEED: {
                CS_INT Count = 0;
                ct_res_info(FCommand, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr);
                if (Count == -1) {
                    // No count: its CS_CMD_DONE is passed over.
                    CS_INT Done = 0;
                    ct_results(FCommand, &Done);
                }
                FinishCommand(Count);
                if (!FKeepHistory) FColumnCount = 0;
                if (AfterCommand) AfterCommand(this);
                break;
            }
            case CS_CMD_DONE: {
                CS_INT Count = -1;
                if (!FIsCursor) {
                    ct_res_info(FCommand, CS_ROW_COUNT, &Count, CS_UNUSED, nullptr);
                    FinishCommand(Count);
                }
                Trace(mkFetch, "Open-Client: ct_res_info(CS_ROW_COUNT) - Number of rows : " + rtl::IntToStr(Count));
                if (Count > 0) FRowsCounted = true;
                if (AfterCommand) AfterCommand(this);
                if (!FTextImage) FRecords->FreeBindBuffers();
                Again = true;
                break;
            }
            case CS_CMD_FAIL: {
                // These two have been reported by the message handler already.
                const CS_INT Last = FMessages.LastServerMsg.msgnumber;
                if (Last == 4022 || Last == 7742) return 0;
                Cancel(CS_CANCEL_ALL);
                rtl::DatabaseError(SCommandFailed);
            }
            default:
                Trace(mkFetch, "Open-Client: ct_results - result type : " + rtl::IntToStr(ResultType));
                break;
            }
            if (Again) break;
            try {
                R = ct_results(FCommand, &ResultType);
                CheckMessages(FRaise);
            } catch (...) {
                Cancel(CS_CANCEL_ALL);
                throw;
            }
        }
        if (Again) continue;
        // Every result has been read: a prepared statement is not needed any more.
        if (FPrepared) UnPrepare();
        return 0;
    }
}

void TCTLibCustomQuery::FinishCommand(CS_INT RowCount) {
    if (FReadingStatus || RowCount < 0) return;
    FRowsLastCommand = RowCount;
    FTotalRows += RowCount;
}

void TCTLibCustomQuery::BindColumns(int Count) {
    FRecords->FreeBuffers();
    FRecords->Grow(Count);
    FColumns->Clear();
    FColumns->Grow(Count);
    FHistoryFields.assign(static_cast<std::size_t>(Count), 1);
    FHistoryRowSize = 0;
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(FCommand, I, &Fmt) != CS_SUCCEED) break;
        const CS_INT Size = BindColumnAsText(FCommand, I, Fmt, *FRecords->Items(I - 1));
        // A history field holds the value's whole text, as its bind buffer does.
        FHistoryFields[static_cast<std::size_t>(I - 1)] = Size;
        Trace(mkBind, "Open-Client: ct_bind - Column Name : " + ColumnNameOf(Fmt));
        FColumns->FillColumn(I - 1, Fmt);
    }
    for (int Field : FHistoryFields) FHistoryRowSize += Field + 8;
    if (OnHeader) OnHeader(this);
}

void TCTLibCustomQuery::BindComputeColumns(int Count) {
    FComputeRecords->FreeBuffers();
    FComputeRecords->Grow(Count);
    FComputeDescriptions->Clear();
    FComputeDescriptions->Grow(Count);
    FComputeColumns->Clear();
    FComputeColumns->Grow(Count);
    for (int I = 1; I <= Count; ++I) {
        CS_DATAFMT Fmt{};
        if (ct_describe(FCommand, I, &Fmt) != CS_SUCCEED) break;
        BindColumnAsText(FCommand, I, Fmt, *FComputeRecords->Items(I - 1));
        Trace(mkBind, "Open-Client: ct_bind (Compute) - Column Name : " + ColumnNameOf(Fmt));
        FComputeDescriptions->FillColumn(I - 1, Fmt);
    }
}

void TCTLibCustomQuery::ReadComputeRow() {
    CS_INT Computes = 0;
    ct_res_info(FCommand, CS_NUM_COMPUTES, &Computes, CS_UNUSED, nullptr);
    Trace(mkFetch, "Open-Client: ct_res_info(CS_NUM_COMPUTES) - Number of Computes : " + rtl::IntToStr(Computes));
    CS_INT Count = 0;
    ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
    FComputeCount = Count;
    Trace(mkFetch, "Open-Client: ct_res_info(CS_NUMDATA) - Number of columns in Compute : " + rtl::IntToStr(Count));
    BindComputeColumns(Count);
    ReadComputeInfo(FCommand, *FComputeColumns, Count);
    CS_INT Rows = 0;
    ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    for (int J = 1; J <= Count; ++J) {
        TCSRecordData* Holder = FComputeRecords->Items(J - 1);
        Holder->ValueText = Holder->BindText();
        Holder->FreeBindBuffer();
        if (FMonitor) {
            const TCSColumnData* D = FComputeDescriptions->Items(J - 1);
            Trace(mkData, "SQL Compute Data Out: Column = " + rtl::IntToStr(J) + ", Select-Column Name= " +
                                   ComputeColumnName(J) + ", Type = " + SybTypeName(D->DataType) +
                                   ", Precision = " + rtl::IntToStr(D->Precision) + ", Scale = " +
                                   rtl::IntToStr(D->Scale) + ", Data = " + Holder->ValueText);
        }
    }
    if (OnComputeRow) OnComputeRow(this);
    while (ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
    }
}

// ---- Rows -----------------------------------------------------------------------------

int TCTLibCustomQuery::FetchRow() {
    Trace(mkFetch, "Open-Client: ct_fetch");
    CS_INT Rows = 0;
    const CS_RETCODE R = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
    if (!FTextImage) {
        // An unbound holder (its describe failed) reads as "".
        FRecords->ReadBindTexts();
    }
    switch (R) {
    case CS_SUCCEED: {
        CS_INT Number = 0;
        ct_res_info(FCommand, CS_CMD_NUMBER, &Number, CS_UNUSED, nullptr);
        CS_INT Count = 0;
        if (ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr) == CS_SUCCEED) FColumnCount = Count;
        if (FTextImage) {
            for (int I = 1; I <= FRecords->Count(); ++I) ReadTextImage(I);
        }
        if (FPellamDtFmt) ReformatDateTimes();
        if (FKeepHistory) WriteHistory();
        if (FMonitor) TraceRow();
        if (FIsCursor) {
            ++FRowsLastCommand;
            ++FTotalRows;
        }
        FRowsPending = true;
        int Result = 1;
        if (!ComponentState().Contains(rtl::csDesigning) && FMaxRows >= 1 && FRowsFetched >= FMaxRows) {
            if (OnMaxRows) OnMaxRows(this);
            FRowsPending = false;
            FFetchRows = false;
            Result = 0;
        }
        ++FRowsFetched;
        ++FCurrentRow;
        if (OnResultRow) OnResultRow(this);
        if (FEndOfCommand) {
            Cancel(CS_CANCEL_ALL);
            return 0;
        }
        return Result;
    }
    case CS_END_DATA:
        // What follows (maybe another row result, whose first row Next then
        // reports) is read by the caller's results loop.
        FRowsPending = false;
        return EndOfRows;
    case CS_ROW_FAIL:
        return 1;
    default:
        return 0;
    }
}

bool TCTLibCustomQuery::Next() {
    ForgetDroppedCommands();
    if (!FCommand) return false;
    TCTLibDatabase::TBusy Busy(*FDatabase);   // FDatabase is set while a command is kept
    int Result;
    if (FRowsPending && FFetchRows) {
        Result = FetchRow();
        if (Result == EndOfRows) Result = ResultsLoop();
    } else {
        if (!FFetchRows) return false;
        Result = ResultsLoop();
        if (Result != 1 && !FEndOfCommand) {
            FRowsPending = false;
            FFetchRows = false;
        }
    }
    if (FEndOfCommand) {
        Cancel(CS_CANCEL_ALL);
        FRowsPending = false;
        FFetchRows = false;
        return false;
    }
    return Result == 1;
}

void TCTLibCustomQuery::ReadTextImage(int I) {
    CS_DATAFMT Fmt{};
    if (ct_describe(FCommand, I, &Fmt) == CS_SUCCEED) FColumns->FillColumn(I - 1, Fmt);
    TCSRecordData* Holder = FRecords->Items(I - 1);
    auto* Stream = new rtl::TMemoryStream;
    Holder->SetOwnedObject(Stream);
    Holder->ValueText.clear();
    switch (Fmt.datatype) {
    case CS_CHAR_TYPE: case CS_BINARY_TYPE: case CS_LONGCHAR_TYPE: case CS_LONGBINARY_TYPE:
    case CS_TEXT_TYPE: case CS_IMAGE_TYPE: case CS_VARCHAR_TYPE: case CS_VARBINARY_TYPE: {
        char Piece[1024];
        CS_RETCODE R;
        do {
            CS_INT Got = 0;
            R = ct_get_data(FCommand, I, Piece, sizeof(Piece), &Got);
            if (Got > 0) Stream->Write(Piece, Got);
        } while (R == CS_SUCCEED || R == CS_ROW_FAIL);
        Holder->ValueText.assign(static_cast<const char*>(Stream->Memory()), static_cast<std::size_t>(Stream->Size()));
        Holder->DataLength = static_cast<CS_INT>(Stream->Size()) + 1;
        break;
    }
    default: {
        unsigned char Value[64] = {};
        CS_INT Got = 0;
        ct_get_data(FCommand, I, Value, sizeof(Value), &Got);
        if (Got == 0) break;   // null
        switch (Fmt.datatype) {
        case CS_TINYINT_TYPE:
        case CS_BIT_TYPE:
            Holder->ValueText = rtl::IntToStr(static_cast<int>(Value[0]));
            break;
        case CS_SMALLINT_TYPE: {
            CS_SMALLINT V;
            std::memcpy(&V, Value, sizeof(V));
            Holder->ValueText = rtl::IntToStr(V);
            break;
        }
        case CS_USHORT_TYPE: {
            CS_USHORT V;
            std::memcpy(&V, Value, sizeof(V));
            Holder->ValueText = rtl::IntToStr(static_cast<int>(V));
            break;
        }
        case CS_INT_TYPE:
        case CS_LONG_TYPE: {
            CS_INT V;
            std::memcpy(&V, Value, sizeof(V));
            Holder->ValueText = rtl::IntToStr(V);
            break;
        }
        default: {
            CS_DATAFMT Src{};
            Src.datatype = Fmt.datatype;
            Src.maxlength = Got;
            if (Fmt.datatype == CS_NUMERIC_TYPE || Fmt.datatype == CS_DECIMAL_TYPE) {
                Src.precision = Value[0];
                Src.scale = Value[1];
            }
            CS_DATAFMT Dest{};
            Dest.datatype = CS_CHAR_TYPE;
            Dest.format = CS_FMT_NULLTERM;
            Dest.maxlength = 1024;
            char Text[1024] = {};
            CS_INT Length = 0;
            if (cs_convert(FContext, &Src, Value, &Dest, Text, &Length) == CS_SUCCEED)
                Holder->ValueText = std::string(Text, strnlen(Text, sizeof(Text)));
            break;
        }
        }
        break;
    }
    }
}

void TCTLibCustomQuery::ReformatDateTimes() { tarnix::ReformatDateTimes(FContext, *FRecords, *FColumns); }

void TCTLibCustomQuery::TraceRow() {
    for (int I = 0; I < FRecords->Count() && I < FColumns->Count(); ++I)
        Trace(mkData, ColumnTraceText(I + 1, *FColumns->Items(I), *FRecords->Items(I)));
}

// ---- History ---------------------------------------------------------------------------

void TCTLibCustomQuery::WriteHistory() {
    if (FHistoryRowSize <= 0) return;
    const rtl::Int64 Row = FRowsFetched;
    FHistory->Seek(Row * FHistoryRowSize, rtl::soBeginning);
    for (int I = 0; I < FRecords->Count() && I < static_cast<int>(FHistoryFields.size()); ++I) {
        const TCSRecordData* Holder = FRecords->Items(I);
        std::vector<char> Field(static_cast<std::size_t>(FHistoryFields[static_cast<std::size_t>(I)]), 0);
        const std::size_t N = std::min(Holder->ValueText.size(), Field.size() - 1);
        std::memcpy(Field.data(), Holder->ValueText.data(), N);
        FHistory->Write(Field.data(), static_cast<rtl::Int64>(Field.size()));
        const rtl::Integer Numbers[2] = {Holder->DataLength, Holder->BufferSize()};
        FHistory->Write(Numbers, sizeof(Numbers));
    }
}

bool TCTLibCustomQuery::ReadHistory(int Row) {
    if (FHistoryRowSize <= 0 || Row < 0) return false;
    const rtl::Int64 At = static_cast<rtl::Int64>(Row) * FHistoryRowSize;
    if (At + FHistoryRowSize > FHistory->Size()) return false;
    FHistory->Seek(At, rtl::soBeginning);
    for (int I = 0; I < FRecords->Count() && I < static_cast<int>(FHistoryFields.size()); ++I) {
        TCSRecordData* Holder = FRecords->Items(I);
        std::vector<char> Field(static_cast<std::size_t>(FHistoryFields[static_cast<std::size_t>(I)]), 0);
        FHistory->Read(Field.data(), static_cast<rtl::Int64>(Field.size()));
        Holder->ValueText = std::string(Field.data(), strnlen(Field.data(), Field.size()));
        rtl::Integer Numbers[2] = {};
        FHistory->Read(Numbers, sizeof(Numbers));
        Holder->DataLength = Numbers[0];
    }
    if (OnResultRow) OnResultRow(this);
    return true;
}

// ---- Return status and output parameters ------------------------------------------------

void TCTLibCustomQuery::ReadReturnStatus() {
    Trace(mkStatus, "Flow : ** Start of obtaining Return Status **");
    FetchReturnStatus(FCommand, FReturnStatus);
    Trace(mkStatus, "Open-Client: Return Status = " + rtl::IntToStr(FReturnStatus));
    for (int I = 0; I < FParams->Count(); ++I) {
        db::TParam* P = FParams->Items(I);
        if (P->ParamType() == db::ptResult) P->SetValue(rtl::Variant(static_cast<rtl::Integer>(FReturnStatus)));
    }
    if (OnReturnStatus) OnReturnStatus(this);
    FReturnStatusRead = true;
    if (FAbortOnNegStatus && FReturnStatus < 0 && FRaise) {
        Cancel(CS_CANCEL_ALL);
        rtl::Abort();
    }
    CS_INT Rows = 0;
    while (ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows) == CS_SUCCEED) {
    }
    Trace(mkStatus, "Flow : ** End of obtaining Return Status **");
    FEndOfCommand = true;
}

void TCTLibCustomQuery::ReadReturnParams() {
    Trace(mkStatus, "Flow : ** Start of obtaining Return parameters **");
    const int Count = ReadParamResult(FCommand, *FParamRecords, *FParamColumns);
    Trace(mkStatus, "Open-Client: ct_res_info(CS_NUMDATA) - Number of parameters : " + rtl::IntToStr(Count));
    // The values come back in the order the parameters were sent with
    // CS_RETURN: the output and input-output parameters.
    int K = 0;
    for (int I = 0; I < FParams->Count() && K < FParamRecords->Count(); ++I) {
        db::TParam* P = FParams->Items(I);
        if (P->ParamType() != db::ptOutput && P->ParamType() != db::ptInputOutput) continue;
        const TCSRecordData* Holder = FParamRecords->Items(K++);
        if (Holder->Indicator == -1) P->Clear();
        else P->SetValue(rtl::Variant(Holder->ValueText));
    }
    for (int I = 0; I < FParamRecords->Count(); ++I) {
        if (FMonitor) {
            const TCSColumnData* C = FParamColumns->Items(I);
            Trace(mkStatus, "SQL Parameter Data Out: Column = " + rtl::IntToStr(I + 1) + ", Parameter Name= " +
                                     C->Name + ", Type = " + SybTypeName(C->DataType) + ", Precision = " +
                                     rtl::IntToStr(C->Precision) + ", Scale = " + rtl::IntToStr(C->Scale) +
                                     ", Data = " + FParamRecords->Items(I)->ValueText);
        }
        FParamRecords->Items(I)->FreeBindBuffer();
    }
    if (OnReturnParams) OnReturnParams(this);
    Trace(mkStatus, "Flow : ** End of obtaining Return parameters **");
}

// ---- Describing ------------------------------------------------------------------------

void TCTLibCustomQuery::DescribeColumns() {
    FIsCursor = true;
    FReadOnly = true;
    CheckDatabase();
    ForgetDroppedCommands();
    TCTLibDatabase* Db = FDatabase;
    if (!Db->Connected()) rtl::DatabaseError(SDatabaseClosed, this);
    TCTLibDatabase::TBusy Busy(*Db);
    NewCommand(FCommand);
    Db->ResetIdleTimer();
    Db->ApplyProcOptions(Db->ProcOptions());
    CancelQuery(CS_CANCEL_ALL);
    FCursorName = MakeCursorName("cur");
    const std::string Text = FSQL->Text();
    auto Check = [this]() { CheckMessages(FRaise); };
    try {
        ct_cursor(FCommand, CS_CURSOR_DECLARE, FCursorName.c_str(), CS_NULLTERM, Text.c_str(), CS_NULLTERM,
                  CS_READ_ONLY);
        Check();
        ct_cursor(FCommand, CS_CURSOR_ROWS, nullptr, CS_UNUSED, nullptr, CS_UNUSED, FCurFetchRows);
        Check();
        ct_cursor(FCommand, CS_CURSOR_OPEN, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_UNUSED);
        Check();
        ct_send(FCommand);
        Check();
        CS_INT ResultType = 0;
        while (ct_results(FCommand, &ResultType) == CS_SUCCEED) {
            Check();
            if (ResultType != CS_ROW_RESULT && ResultType != CS_CURSOR_RESULT && ResultType != CS_COMPUTE_RESULT)
                continue;
            CS_INT Count = 0;
            ct_res_info(FCommand, CS_NUMDATA, &Count, CS_UNUSED, nullptr);
            Check();
            if (Count <= 0) break;
            FColumns = std::make_unique<TCSColumnDataManager>(Count);
            for (int I = 1; I <= Count; ++I) {
                CS_DATAFMT Fmt{};
                if (ct_describe(FCommand, I, &Fmt) == CS_SUCCEED) FColumns->FillColumn(I - 1, Fmt);
                Check();
            }
            FColumnCount = Count;
            CS_INT Rows = 0, R;
            do {
                R = ct_fetch(FCommand, CS_UNUSED, CS_UNUSED, CS_UNUSED, &Rows);
            } while (R == CS_SUCCEED || R == CS_ROW_FAIL);
            Check();
        }
    } catch (...) {
        DropCommand(FCommand);
        Db->ApplyProcOptions(Db->ProcOptions());
        throw;
    }
    ct_cancel(nullptr, FCommand, CS_CANCEL_ALL);
    ct_cursor(FCommand, CS_CURSOR_CLOSE, nullptr, CS_UNUSED, nullptr, CS_UNUSED, CS_DEALLOC);
    ct_send(FCommand);
    CS_INT ResultType = 0;
    while (ct_results(FCommand, &ResultType) == CS_SUCCEED) {
    }
    DropCommand(FCommand);
    Db->ApplyProcOptions(Db->ProcOptions());
}

// ---- Column access ---------------------------------------------------------------------

TCSColumnData& TCTLibCustomQuery::Column(int I) {
    if (FColumns->Count() == 0) DescribeColumns();
    if (I < 1 || I > FColumns->Count()) IndexError(I);
    return *FColumns->Items(I - 1);
}


std::string TCTLibCustomQuery::FieldAsString(int I) const {
    if (I < 1 || I > FRecords->Count()) IndexError(I);
    const std::string& Text = FRecords->Items(I - 1)->ValueText;
    return FTrimResults ? rtl::Trim(Text) : Text;
}

std::string TCTLibCustomQuery::ColumnName(int I) { return Column(I).Name; }
CS_INT TCTLibCustomQuery::ColumnType(int I) { return Column(I).DataType; }
CS_INT TCTLibCustomQuery::ColumnStatus(int I) { return Column(I).Status; }
CS_INT TCTLibCustomQuery::ColumnUserType(int I) { return Column(I).UserType; }
CS_INT TCTLibCustomQuery::ColumnFormat(int I) { return Column(I).Format; }
CS_INT TCTLibCustomQuery::ColumnMaxLength(int I) { return Column(I).MaxLength; }
CS_INT TCTLibCustomQuery::ColumnNameLen(int I) { return Column(I).NameLen; }
CS_INT TCTLibCustomQuery::ColumnScale(int I) { return Column(I).Scale; }
CS_INT TCTLibCustomQuery::ColumnPrecision(int I) { return Column(I).Precision; }
std::string TCTLibCustomQuery::ColumnTypeName(int I) { return SybTypeName(Column(I).DataType); }

CS_INT TCTLibCustomQuery::ComputeColumnId(int I) const {
    if (I < 1 || I > FComputeColumns->Count()) IndexError(I);
    return FComputeColumns->Items(I - 1)->ColumnId;
}

CS_INT TCTLibCustomQuery::ComputeColumnOperator(int I) const {
    if (I < 1 || I > FComputeColumns->Count()) IndexError(I);
    return FComputeColumns->Items(I - 1)->Operator;
}

std::string TCTLibCustomQuery::ComputeColumnName(int I) const {
    const CS_INT Id = ComputeColumnId(I);
    if (Id < 1 || Id > FColumns->Count()) return "";
    const std::string& Name = FColumns->Items(Id - 1)->Name;
    return FTrimResults ? rtl::Trim(Name) : Name;
}

std::string TCTLibCustomQuery::ComputeColumnTypeName(int I) const {
    if (I < 1 || I > FComputeDescriptions->Count()) IndexError(I);
    return SybTypeName(FComputeDescriptions->Items(I - 1)->DataType);
}

std::string TCTLibCustomQuery::ComputeAsString(int I) const {
    if (I < 1 || I > FComputeRecords->Count()) IndexError(I);
    const std::string& Text = FComputeRecords->Items(I - 1)->ValueText;
    return FTrimResults ? rtl::Trim(Text) : Text;
}

std::string TCTLibCustomQuery::ReturnParamName(int I) const {
    if (I < 1 || I > FParamColumns->Count()) IndexError(I);
    return FParamColumns->Items(I - 1)->Name;
}

std::string TCTLibCustomQuery::ReturnParamAsString(int I) const {
    if (I < 1 || I > FParamRecords->Count()) IndexError(I);
    return FParamRecords->Items(I - 1)->ValueText;
}

std::string TCTLibCustomQuery::ReturnParamTypeName(int I) const {
    if (I < 1 || I > FParamColumns->Count()) IndexError(I);
    return SybTypeName(FParamColumns->Items(I - 1)->DataType);
}

} // namespace tarnix
