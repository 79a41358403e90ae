// openclient/ct_results.cpp — reading a command's results: ct_results over
// the session's token stream, describing, binding and fetching rows,
// cancelling, and reading text and image values in pieces.
#include <cstring>
#include "openclient/handles.h"
#include "openclient/messages.h"
#include "openclient/thread_scratch.h"
#include "openclient/values.h"

using namespace oc;

namespace {

// The result types whose rows ct_fetch hands out. CS_DESCRIBE_RESULT has columns but no rows, so
// callers that need columns add it separately.
bool IsFetchableType(CS_INT T)
{
    return T == CS_ROW_RESULT || T == CS_CURSOR_RESULT || T == CS_COMPUTE_RESULT || T == CS_STATUS_RESULT ||
           T == CS_PARAM_RESULT;
}

// The command's results are over: it goes back to idle.
CS_RETCODE Finish(CS_COMMAND* Cmd)
{
    // The stream is released before the reset. Returning CS_END_RESULTS lets callers pass the
    // value straight back from ct_results.
    ReleaseStream(Cmd);
    ResetResults(Cmd);
    return CS_END_RESULTS;
}

// Records the type in two places. On the command, the next ct_results reads it as the previous
// type and ct_res_info reads it too; the caller gets it through the out-parameter. It always
// returns CS_SUCCEED.
CS_RETCODE Return(CS_COMMAND* Cmd, CS_INT Type, CS_INT* ResultType)
{
    Cmd->ResultType = Type;
    if (ResultType) *ResultType = Type;
    DebugTrace(Cmd->Connection->Context, Cmd->Connection, CS_DBG_API_STATES, "ct_results: " + std::to_string(Type));
    return CS_SUCCEED;
}

CS_RETCODE TakeStep(CS_COMMAND* Cmd, CS_INT* ResultType, CS_INT Previous)
{
    // Steps are taken oldest first. Callers only come here with a non-empty queue: Results checks
    // it, and ReadStream always queues a step or the final EndResults before calling.
    const StepItem It = Cmd->Steps.front();
    Cmd->Steps.pop_front();
    switch (It.Kind) {
    case Step::CmdSucceed:
        // CS_CMD_SUCCEED and CS_CMD_FAIL set the row count to the count queued with them, which
        // may be -1.
        Cmd->RowCount = It.Count;
        return Return(Cmd, CS_CMD_SUCCEED, ResultType);
    case Step::CmdFail:
        Cmd->RowCount = It.Count;
        return Return(Cmd, CS_CMD_FAIL, ResultType);
    case Step::CmdDone: {
        // A cursor's rows are counted here; other counts come from the server
        // (none under NOCOUNT).
        if (It.Count >= 0) Cmd->RowCount = It.Count;
        else if (Previous == CS_CURSOR_RESULT) Cmd->RowCount = Cmd->RowsFetched;
        else if (Previous != CS_CMD_SUCCEED && Previous != CS_CMD_FAIL) Cmd->RowCount = -1;
        // Examples for the count: a queued 7 gives 7. A -1 after CS_CURSOR_RESULT gives the rows
        // fetched; a -1 right after CS_CMD_SUCCEED or CS_CMD_FAIL keeps the count those set; a -1
        // after anything else gives -1.
        const CS_RETCODE R = Return(Cmd, CS_CMD_DONE, ResultType);
        // The command number rises after each CS_CMD_DONE, and that number is what ct_res_info
        // reports for CS_CMD_NUMBER.
        ++Cmd->CmdNumber;
        return R;
    }
    case Step::CursorResult:
        // A cursor result queued this way fetches its rows in blocks from the server, not from the
        // stream. The empty block, with CursorExhausted false, makes the first ct_fetch ask for
        // one.
        Cmd->RowsFromStream = false;
        Cmd->Columns = Cmd->CursorColumns;
        Cmd->Binds.assign(Cmd->Columns.size(), Binding{});
        Cmd->Fetchable = true;
        Cmd->Block.clear();
        Cmd->BlockPos = 0;
        Cmd->CursorExhausted = false;
        Cmd->RowsFetched = 0;
        return Return(Cmd, CS_CURSOR_RESULT, ResultType);
    case Step::EndResults:
    default:
        return Finish(Cmd);
    }
}

// Pulls the next token that is not a message; messages go to the queue.
srv::Token NextToken(CS_COMMAND* Cmd)
{
    CS_CONNECTION* Con = Cmd->Connection;
    srv::Session& S = *Con->Session;
    // TokenPending means the session's current token was looked at but not consumed. It is handed
    // back before the session moves on, and if it was a message it is delivered first.
    if (Cmd->TokenPending) {
        Cmd->TokenPending = false;
        if (S.Current() != srv::Token::Message) return S.Current();
        ServerMessage(Con, S.CurrentMessage());
    }
    for (;;) {
        const srv::Token T = S.Next();
        if (T != srv::Token::Message) return T;
        ServerMessage(Con, S.CurrentMessage());
    }
}

void StartResult(CS_COMMAND* Cmd, const std::vector<srv::Column>& Columns)
{
    // Every new result starts with one empty binding per column and no rows fetched.
    // ResultSinceDone tells the next Done token that this statement returned a result.
    Cmd->Columns = Columns;
    Cmd->Binds.assign(Cmd->Columns.size(), Binding{});
    Cmd->Fetchable = true;
    Cmd->ResultSinceDone = true;
    Cmd->RowsFetched = 0;
    Cmd->RowsFromStream = false;
}

CS_RETCODE ReadStream(CS_COMMAND* Cmd, CS_INT* ResultType, CS_INT Previous)
{
    CS_CONNECTION* Con = Cmd->Connection;
    srv::Session& S = *Con->Session;
    // Loops until a token yields a result or the end. Tokens that yield neither, such as a Done
    // inside a procedure with more to come, are passed over.
    for (;;) {
        const srv::Token T = NextToken(Cmd);
        switch (T) {
        case srv::Token::RowFormat:
            // The rows themselves are not read here; ct_fetch pulls them one at a time from the
            // stream.
            StartResult(Cmd, S.Columns());
            Cmd->RowsFromStream = true;
            return Return(Cmd, S.IsCursorResult() ? CS_CURSOR_RESULT : CS_ROW_RESULT, ResultType);
        case srv::Token::ComputeRow:
            // The compute row is already current in the session, so Row points at it and it is
            // marked ready for a single ct_fetch.
            Cmd->Compute = S.CurrentCompute();
            StartResult(Cmd, Cmd->Compute.Columns);
            Cmd->Row = &S.CurrentRow();
            Cmd->RowReady = true;
            return Return(Cmd, CS_COMPUTE_RESULT, ResultType);
        case srv::Token::ReturnStatus: {
            // The return status gets a made-up result of one non-nullable 4-byte int column. Its
            // row lives on the command, so it stays valid after the session moves on.
            srv::Column C;
            C.Type = srv::DataType::Int;
            C.MaxLength = 4;
            C.Nullable = false;
            StartResult(Cmd, {C});
            Cmd->RetStatus = S.ReturnStatus();
            Cmd->StatusRow.resize(1);
            Cmd->StatusRow[0].SetInt(srv::DataType::Int, S.ReturnStatus());
            Cmd->Row = &Cmd->StatusRow;
            Cmd->RowReady = true;
            return Return(Cmd, CS_STATUS_RESULT, ResultType);
        }
        case srv::Token::ParamFormat: {
            StartResult(Cmd, S.Columns());
            // The values follow at once.
            const srv::Token V = NextToken(Cmd);
            // When the values do not come next, the token just read stays pending for the next
            // call, and the parameter result has no row to fetch.
            if (V == srv::Token::Params) {
                Cmd->Row = &S.CurrentRow();
                Cmd->RowReady = true;
            } else {
                Cmd->TokenPending = true;
            }
            return Return(Cmd, CS_PARAM_RESULT, ResultType);
        }
        case srv::Token::DescribeFormat:
            // A describe result offers its columns to ct_describe but nothing to bind or fetch.
            Cmd->Columns = S.Columns();
            Cmd->Binds.clear();
            Cmd->Fetchable = false;
            Cmd->ResultSinceDone = true;
            return Return(Cmd, CS_DESCRIBE_RESULT, ResultType);
        case srv::Token::Done: {
            const srv::DoneInfo& D = S.CurrentDone();
            const bool More = (D.Status & srv::DoneMore) != 0;
            // Count is -1 unless the Done carries the count flag.
            const CS_INT Count = (D.Status & srv::DoneCount) ? static_cast<CS_INT>(D.Count) : -1;
            // Had says whether this statement returned a result since the last Done. It is reset
            // so the next statement starts clear.
            const bool Had = Cmd->ResultSinceDone;
            Cmd->ResultSinceDone = false;
            // A procedure (by RPC or EXEC) is one command: its row results
            // end with CS_CMD_DONE and their rows, its statements that change
            // rows give nothing of their own, and its end gives CS_CMD_SUCCEED
            // and CS_CMD_DONE (after its status and output parameters) with
            // the count of its last statement that changed rows after its
            // last row result (a nested procedure's statements included), or
            // -1 where there is none.
            if (D.Status & srv::DoneError) {
                // An error ends the statement with CS_CMD_FAIL then CS_CMD_DONE, whatever else the
                // flags say.
                Cmd->Steps.push_back(StepItem{Step::CmdFail, Count});
                Cmd->Steps.push_back(StepItem{Step::CmdDone, Count});
            } else if ((D.Status & srv::DoneInProc) && (D.Status & srv::DoneProc)) {
                // A nested procedure's end: the procedure that called it goes on.
                if (More) continue;
            } else if (D.Status & srv::DoneProc) {
                // Example: a procedure updates 5 rows, and that in-procedure Done, with count 5
                // and more to come, stores 5. When the procedure then ends, this branch queues
                // CS_CMD_SUCCEED and CS_CMD_DONE, both with 5, and resets the stored count for the
                // next procedure.
                const CS_INT Changed = Cmd->ProcChanged;
                Cmd->ProcChanged = -1;
                Cmd->Steps.push_back(StepItem{Step::CmdSucceed, Changed});
                Cmd->Steps.push_back(StepItem{Step::CmdDone, Changed});
            } else if ((D.Status & srv::DoneInProc) && Had) {
                // A row result inside the procedure ends with its own CS_CMD_DONE, and counts
                // stored before it no longer apply.
                Cmd->ProcChanged = -1;
                Cmd->Steps.push_back(StepItem{Step::CmdDone, Count});
            } else if (D.Status & srv::DoneInProc) {
                // A row-changing statement in a procedure adds nothing to the queue. Its count is
                // kept for the procedure's end, and a statement without a count leaves the earlier
                // one in place.
                if (Count >= 0) Cmd->ProcChanged = Count;
                if (More) continue;
            } else if (!Had) {
                // A statement outside a procedure that returned no result gives CS_CMD_SUCCEED and
                // CS_CMD_DONE. One that did return a result (below) gives only CS_CMD_DONE, after
                // its rows.
                Cmd->Steps.push_back(StepItem{Step::CmdSucceed, Count});
                Cmd->Steps.push_back(StepItem{Step::CmdDone, Count});
            } else {
                Cmd->Steps.push_back(StepItem{Step::CmdDone, Count});
            }
            if (!More) {
                // The last Done ends the stream: the connection's stream is freed for other
                // commands, and CS_END_RESULTS is queued after this statement's steps.
                Cmd->Streaming = false;
                if (Con->StreamOwner == Cmd) Con->StreamOwner = nullptr;
                Cmd->Steps.push_back(StepItem{Step::EndResults, -1});
            }
            // Whatever was queued is returned now, first step first.
            return TakeStep(Cmd, ResultType, Previous);
        }
        case srv::Token::None:
            // The stream ran out without a final Done, so the stream is given up and the results
            // end directly.
            Cmd->Streaming = false;
            if (Con->StreamOwner == Cmd) Con->StreamOwner = nullptr;
            return Finish(Cmd);
        default:
            // Rows of a result the caller cancelled, formats without rows.
            continue;
        }
    }
}

// The cursor's next block of rows (CS_CURSOR_ROWS at a time).
[[gnu::noinline]] bool FetchCursorBlock(CS_COMMAND* Cmd)
{
    CS_CONNECTION* Con = Cmd->Connection;
    srv::Session& S = *Con->Session;
    // The block is refilled for each fetch request. Tokens are read until None, messages go to the
    // queue, and row slots are reused, with new ones added only when the block has fewer.
    Cmd->Block.clear();
    Cmd->BlockPos = 0;
    S.CursorFetch(Cmd->CursorName);
    size_t N = 0;
    for (;;) {
        const srv::Token T = S.Next();
        if (T == srv::Token::None) break;
        if (T == srv::Token::Message) ServerMessage(Con, S.CurrentMessage());
        else if (T == srv::Token::Row) {
            if (Cmd->Block.size() <= N) Cmd->Block.emplace_back();
            S.TakeRow(Cmd->Block[N++]);
        }
    }
    // Slots past the rows that were read are dropped.
    Cmd->Block.resize(N);
    // A short block means the cursor is done. With CursorRows 10, a block of 4 marks it exhausted,
    // so the fetch after those 4 rows ends without asking the server. A full block of 10 lets the
    // next fetch ask again, and an empty answer then ends the rows. A CursorRows below 1 counts as
    // 1.
    if (N < static_cast<size_t>(Cmd->CursorRows < 1 ? 1 : Cmd->CursorRows)) Cmd->CursorExhausted = true;
    return N > 0;
}

// A NULL for column I (0-based) of a bind without an indicator, where
// CS_ANSI_BINDS asks for one: the row fails.
[[gnu::noinline]] void NullWithoutIndicator(CS_CONNECTION* Con, size_t I)
{
    // The column number in the text is 1-based, shown as I + 1.
    ClientMessage(Con->Context, Con, "ct_fetch", LayerUserApi, OriginExternal, CS_SV_RETRY_FAIL, MsgConversion,
                  "The value of column " + std::to_string(I + 1) + " is NULL and no indicator is bound.");
}

// Column I (0-based) was packed with E, not None: the row fails, with a message.
[[gnu::noinline]] void PackFailed(CS_CONNECTION* Con, const Binding& B, size_t I, srv::ConvError E)
{
    // A truncated value keeps the indicator that Pack set. Any other failure sets it to -1,
    // overwriting what the caller wrote from Pack.
    if (E == srv::ConvError::Truncated) {
        ClientMessage(Con->Context, Con, "ct_fetch", LayerUserApi, OriginExternal, CS_SV_RETRY_FAIL, MsgTruncated,
                      std::string(kTextTruncated) + " (column " + std::to_string(I + 1) + ")");
    } else {
        if (B.Indicator) *B.Indicator = -1;
        ClientMessage(Con->Context, Con, "ct_fetch", LayerUserApi, OriginExternal, CS_SV_RETRY_FAIL, MsgConversion,
                      std::string("The value of column ") + std::to_string(I + 1) + " cannot be converted: " +
                          srv::ConvErrorText(E) + ".");
    }
}

// Moves the current row into the bound buffers.
CS_RETCODE FillBinds(CS_COMMAND* Cmd)
{
    CS_CONNECTION* Con = Cmd->Connection;
    const srv::Row& R = *Cmd->Row;
    CS_RETCODE Result = CS_SUCCEED;
    // Only columns present in both the bindings and the row are packed.
    const size_t N = Cmd->Binds.size() < R.size() ? Cmd->Binds.size() : R.size();
    for (size_t I = 0; I < N; ++I) {
        Binding& B = Cmd->Binds[I];
        if (!B.Bound) continue;
        const srv::Value& V = R[I];
        CS_INT Len = 0;
        CS_SMALLINT Ind = 0;
        // A NULL without an indicator under CS_ANSI_BINDS fails the row but is still packed, so
        // the buffer and lengths are written.
        if (V.IsNull && !B.Indicator && Con->AnsiBinds == CS_TRUE) {
            NullWithoutIndicator(Con, I);
            Result = CS_ROW_FAIL;
        }
        const srv::ConvError E = PackValue(V, B.Way, B.Format, B.Buffer, &Len, &Ind);
        // The copied length and the indicator are written even when packing failed.
        if (B.Copied) *B.Copied = Len;
        if (B.Indicator) *B.Indicator = Ind;
        if (E == srv::ConvError::None) continue;
        // One failed column makes the row CS_ROW_FAIL, but the remaining columns are still packed
        // and reported.
        Result = CS_ROW_FAIL;
        PackFailed(Con, B, I, E);
    }
    return Result;
}

// FillBinds for a row the session still holds: the columns bound in a way
// of their own are read straight into fields and packed from there, the
// others (and any field its way does not take) from the session's row as
// FillBinds packs them. The bound buffers receive what FillBinds writes.
[[gnu::noinline]] CS_RETCODE FillBindsFromFields(CS_COMMAND* Cmd, srv::Session& S)
{
    CS_CONNECTION* Con = Cmd->Connection;
    std::vector<Binding>& Binds = Cmd->Binds;
    // ct_bind says which fields are wanted (one wanted and no longer bound
    // is read for nothing; a column bound since has its field)
    std::vector<srv::RowField>& Fields = Cmd->Fields;
    // ReadRowFields fills Fields for the current row and returns how many columns it gave. A
    // negative count means the session had already read the row, and the plain path then runs on
    // the session's row.
    const int Count = S.ReadRowFields(Fields.data(), Fields.size());
    if (Count < 0) {
        // a row the session read already
        Cmd->Row = &S.CurrentRow();
        return FillBinds(Cmd);
    }
    // N is bounded by the bindings, the columns read and the fields, whichever is fewest.
    size_t N = Binds.size() < static_cast<size_t>(Count) ? Binds.size() : static_cast<size_t>(Count);
    if (Fields.size() < N) N = Fields.size();
    CS_RETCODE Result = CS_SUCCEED;
    const Binding* const Bs = Binds.data();
    const srv::RowField* const Fs = Fields.data();
    for (size_t I = 0; I < N; ++I) {
        const Binding& B = Bs[I];
        if (!B.Bound) continue;
        const srv::RowField& F = Fs[I];
        CS_INT Len = 0;
        CS_SMALLINT Ind = 0;
        srv::ConvError E;
        if (F.Kind == srv::RowField::Null) {
            if (!B.Indicator && Con->AnsiBinds == CS_TRUE) {
                NullWithoutIndicator(Con, I);
                Result = CS_ROW_FAIL;
            }
            // A NULL field is packed with PackNull; the ANSI check above fails the row but still
            // packs it.
            E = PackNull(B.Format, B.Buffer, &Len, &Ind);
        } else if (F.Kind == srv::RowField::Unread || !PackField(F, B.Way, B.Format, B.Buffer, &Len, &Ind, E)) {
            // An unread field, or one that PackField would not take, is packed from the session's
            // row with Pack instead.
            const srv::Value& V = S.CurrentRow()[I];
            if (V.IsNull && !B.Indicator && Con->AnsiBinds == CS_TRUE) {
                NullWithoutIndicator(Con, I);
                Result = CS_ROW_FAIL;
            }
            E = Pack(V, B.Format, B.Buffer, &Len, &Ind);
        }
        if (B.Copied) *B.Copied = Len;
        if (B.Indicator) *B.Indicator = Ind;
        if (E == srv::ConvError::None) continue;
        Result = CS_ROW_FAIL;
        PackFailed(Con, B, I, E);
    }
    return Result;
}

// A row was fetched: ct_get_data starts each of its columns afresh.
inline void ResetGetData(CS_COMMAND* Cmd)
{
    std::vector<CS_INT>& Offsets = Cmd->GetDataOffset;
    const size_t N = Cmd->Columns.size();
    // The offsets are reallocated only when the column count changed; otherwise they are zeroed in
    // place.
    if (Offsets.size() != N) {
        Offsets.assign(N, 0);
        return;
    }
    CS_INT* P = Offsets.data();
    for (size_t I = 0; I < N; ++I) P[I] = 0;
}

// The row ct_fetch fetched last, read from the session when it was left there.
const srv::Row* FetchedRow(CS_COMMAND* Cmd)
{
    if (!Cmd->HaveRow) return nullptr;
    // A row result leaves Row null and its row in the session. The row is reached again only while
    // the connection is up and the session still stands on it; otherwise null is returned and
    // callers report that no row was fetched.
    if (!Cmd->Row) {
        CS_CONNECTION* Con = Cmd->Connection;
        if (!Con->Connected() || Con->Session->Current() != srv::Token::Row) return nullptr;
        Cmd->Row = &Con->Session->CurrentRow();
    }
    return Cmd->Row;
}

CS_RETCODE FetchFail(CS_COMMAND* Cmd, const std::string& Text)
{
    return ApiError(Cmd->Connection, "ct_fetch", MsgNoResult, Text);
}

CS_RETCODE EndData(CS_COMMAND* Cmd)
{
    // EndData lets the next ct_results go on past this result, since Results refuses while a
    // fetchable result has not reached its end.
    Cmd->EndData = true;
    Cmd->HaveRow = false;
    Cmd->Row = nullptr;
    return CS_END_DATA;
}

// Column Item (1-based) of the current result, or null after a message.
const srv::Column* ColumnArg(CS_COMMAND* Cmd, const char* Routine, CS_INT Item)
{
    // Example: with 3 columns, an Item of 0 or 4 is reported as not a column "(1 to 3)", and null
    // is returned.
    if (Item < 1 || static_cast<size_t>(Item) > Cmd->Columns.size()) {
        ApiError(Cmd->Connection, Routine, MsgBadArgument,
                 "Item " + std::to_string(Item) + " is not a column of the current result (1 to " +
                     std::to_string(Cmd->Columns.size()) + ").");
        return nullptr;
    }
    return &Cmd->Columns[static_cast<size_t>(Item - 1)];
}

CS_INT OpCode(srv::ComputeOp Op)
{
    switch (Op) {
    case srv::ComputeOp::Sum: return CS_OP_SUM;
    case srv::ComputeOp::Avg: return CS_OP_AVG;
    case srv::ComputeOp::Count: return CS_OP_COUNT;
    case srv::ComputeOp::Min: return CS_OP_MIN;
    case srv::ComputeOp::Max: return CS_OP_MAX;
    }
    // An operator outside the listed ones is reported as CS_OP_SUM.
    return CS_OP_SUM;
}

} // namespace

extern "C" {

} // extern "C"

namespace {

CS_RETCODE Results(CS_COMMAND* Command, CS_INT* ResultType)
{
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    if (!ResultType) return ApiError(Con, "ct_results", MsgBadArgument, "No place for the result type.");
    // After the results ended or were cancelled, a command is no longer marked as sent. If it was
    // ever sent, CS_END_RESULTS is returned again quietly; a command never sent is an error.
    if (!Cmd->Sent) {
        // Reading on after the end (or after a cancel) finds nothing more.
        if (Cmd->EverSent) return CS_END_RESULTS;
        return ApiError(Con, "ct_results", MsgBadSequence, kTextNotSent);
    }
    if (Cmd->NestedActive) {
        // The results of a positioned change made while the cursor's rows are read.
        const StepItem It = Cmd->NestedSteps.empty() ? StepItem{Step::EndResults, -1} : Cmd->NestedSteps.front();
        if (!Cmd->NestedSteps.empty()) Cmd->NestedSteps.pop_front();
        if (It.Kind == Step::EndResults) {
            Cmd->NestedActive = false;
            Cmd->ResultType = CS_CURSOR_RESULT;
            return CS_END_RESULTS;
        }
        *ResultType = It.Kind == Step::CmdSucceed ? CS_CMD_SUCCEED : It.Kind == Step::CmdFail ? CS_CMD_FAIL : CS_CMD_DONE;
        Cmd->RowCount = It.Count;
        return CS_SUCCEED;
    }
    // The caller must fetch to CS_END_DATA, or cancel the current result, before asking for the
    // next one.
    if (Cmd->Fetchable && !Cmd->EndData) return ApiError(Con, "ct_results", MsgPendingResults, kTextPendingResults);
    if (!Con->Session) return Finish(Cmd);
    // The previous result is over.
    const CS_INT Previous = Cmd->ResultType;
    Cmd->ResultType = 0;
    Cmd->Fetchable = false;
    Cmd->EndData = false;
    Cmd->HaveRow = false;
    Cmd->RowReady = false;
    Cmd->Row = nullptr;
    Cmd->Binds.clear();
    // Queued steps come first. Only when none are left is the stream read, and a command no longer
    // streaming is finished.
    if (!Cmd->Steps.empty()) return TakeStep(Cmd, ResultType, Previous);
    if (!Cmd->Streaming) return Finish(Cmd);
    return ReadStream(Cmd, ResultType, Previous);
}

} // namespace

extern "C" {

CS_RETCODE ct_results(CS_COMMAND* Command, CS_INT* ResultType)
{
    ConnectionCall Call(Command, "ct_results");
    if (!Call) return CS_FAIL;
    // A pending cancel ends the call with CS_CANCELED before any result is read.
    if (Call.Canceled()) return CS_CANCELED;
    Call.Timed();
    return AfterWait(Command, Results(Command, ResultType), true);
}

CS_RETCODE ct_res_info(CS_COMMAND* Command, CS_INT Type, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen)
{
    ConnectionCall Call(Command, "ct_res_info");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    // Every information type writes into Buffer, so a null buffer is refused first.
    if (!Buffer) return ApiError(Con, "ct_res_info", MsgBadArgument, "No buffer.");
    auto PutInt = [&](CS_INT V) {
        *static_cast<CS_INT*>(Buffer) = V;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    };
    // HasColumns covers the fetchable results and describe results.
    const bool HasColumns = IsFetchableType(Cmd->ResultType) || Cmd->ResultType == CS_DESCRIBE_RESULT;
    switch (Type) {
    case CS_NUMDATA:
        if (!Cmd->Sent || !HasColumns)
            return ApiError(Con, "ct_res_info", MsgNoResult, "The current result has no columns.");
        return PutInt(static_cast<CS_INT>(Cmd->Columns.size()));
    case CS_ROW_COUNT:
        // A cursor counts the rows fetched so far. While a row, compute,
        // status or parameter result is read there is no count to give: it
        // comes with the CS_CMD_DONE or CS_CMD_SUCCEED after it.
        if (Cmd->ResultType == CS_CURSOR_RESULT) return PutInt(Cmd->RowsFetched);
        if (IsFetchableType(Cmd->ResultType))
            return ApiError(Con, "ct_res_info", MsgBadSequence,
                            "The row count is not available while a row, compute, status or parameter result is read.");
        // A describe result has columns but no count, and gives -1. Otherwise the count set by the
        // last CS_CMD_SUCCEED, CS_CMD_FAIL or CS_CMD_DONE is given.
        if (HasColumns) return PutInt(-1);
        return PutInt(Cmd->RowCount);
    case CS_CMD_NUMBER:
        // Before the command is sent, the command number is reported as 0.
        return PutInt(Cmd->Sent ? Cmd->CmdNumber : 0);
    case CS_NUM_COMPUTES:
        if (!Con->Connected()) return ApiError(Con, "ct_res_info", MsgNotConnected, kTextNotConnected);
        // Compute and order-by information comes from the connection's session, not from the
        // current result.
        return PutInt(static_cast<CS_INT>(Con->Session->Computes().size()));
    case CS_NUMORDERCOLS:
        if (!Con->Connected()) return ApiError(Con, "ct_res_info", MsgNotConnected, kTextNotConnected);
        return PutInt(static_cast<CS_INT>(Con->Session->OrderByColumns().size()));
    case CS_ORDERBY_COLS: {
        if (!Con->Connected()) return ApiError(Con, "ct_res_info", MsgNotConnected, kTextNotConnected);
        const std::vector<int32_t>& Cols = Con->Session->OrderByColumns();
        const CS_INT Need = static_cast<CS_INT>(Cols.size() * sizeof(CS_INT));
        // The needed length is reported even when the buffer is too small, so the caller can size
        // it: 3 order-by columns need 3 times sizeof(CS_INT).
        if (OutLen) *OutLen = Need;
        if (BufLen < Need) return ApiError(Con, "ct_res_info", MsgBadArgument, "The buffer is too small.");
        for (size_t I = 0; I < Cols.size(); ++I) static_cast<CS_INT*>(Buffer)[I] = Cols[I];
        return CS_SUCCEED;
    }
    case CS_TRANS_STATE:
        // Not connected gives CS_TRAN_UNDEFINED and a failed command gives CS_TRAN_STMT_FAIL.
        // Otherwise an open transaction count means in progress, and a count of 0 means completed.
        if (!Con->Connected()) return PutInt(CS_TRAN_UNDEFINED);
        if (Cmd->ResultType == CS_CMD_FAIL) return PutInt(CS_TRAN_STMT_FAIL);
        return PutInt(Con->Session->TranCount() > 0 ? CS_TRAN_IN_PROGRESS : CS_TRAN_COMPLETED);
    case CS_BROWSE_INFO:
        // Browse information is never available.
        return PutInt(CS_FALSE);
    default:
        return ApiError(Con, "ct_res_info", MsgUnknownProperty, "Unknown result information type.");
    }
}

CS_RETCODE ct_describe(CS_COMMAND* Command, CS_INT Item, CS_DATAFMT* Format)
{
    ConnectionCall Call(Command, "ct_describe");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    if (!Format) return ApiError(Cmd->Connection, "ct_describe", MsgBadArgument, "No format given.");
    if (!Cmd->Sent || !(IsFetchableType(Cmd->ResultType) || Cmd->ResultType == CS_DESCRIBE_RESULT))
        return ApiError(Cmd->Connection, "ct_describe", MsgNoResult, "The current result has no columns.");
    const srv::Column* C = ColumnArg(Cmd, "ct_describe", Item);
    if (!C) return CS_FAIL;
    DescribeColumn(*C, *Format);
    // Text and image columns take their width from the session's TEXTSIZE, where 0 or less means
    // 32768. Without a connection, the width from DescribeColumn stays.
    if ((C->Type == srv::DataType::Text || C->Type == srv::DataType::Image) && Cmd->Connection->Connected()) {
        // Text and image values come at most TEXTSIZE bytes long: that is their width.
        CS_INT Limit = Cmd->Connection->Session->GetOption(srv::Option::TextSize);
        if (Limit <= 0) Limit = 32768;
        Format->maxlength = Limit;
    }
    // Parameter and describe results are flagged as return values.
    if (Cmd->ResultType == CS_PARAM_RESULT || Cmd->ResultType == CS_DESCRIBE_RESULT) Format->status |= CS_RETURN;
    return CS_SUCCEED;
}

CS_RETCODE ct_bind(CS_COMMAND* Command, CS_INT Item, CS_DATAFMT* Format, CS_VOID* Buffer, CS_INT* Copied,
                   CS_SMALLINT* Indicator)
{
    ConnectionCall Call(Command, "ct_bind");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    // Binding needs a result whose rows can be fetched, so a describe result is refused.
    if (!Cmd->Sent || !IsFetchableType(Cmd->ResultType))
        return ApiError(Con, "ct_bind", MsgNoResult, kTextNoFetch);
    if (!ColumnArg(Cmd, "ct_bind", Item)) return CS_FAIL;
    Binding& B = Cmd->Binds[static_cast<size_t>(Item - 1)];
    // Fields is grown to the column count so the column's field exists; it is never shrunk here.
    if (Cmd->Fields.size() < Cmd->Columns.size()) Cmd->Fields.resize(Cmd->Columns.size());
    srv::RowField& Field = Cmd->Fields[static_cast<size_t>(Item - 1)];
    // All three pointers null unbinds the column and stops its field being read.
    if (!Buffer && !Copied && !Indicator) {
        B = Binding{};      // no buffer: the column is unbound
        Field.Wanted = false;
        return CS_SUCCEED;
    }
    if (!Format) return ApiError(Con, "ct_bind", MsgBadArgument, "No format given.");
    if (ServerType(Format->datatype) == srv::DataType::Illegal)
        return ApiError(Con, "ct_bind", MsgBadArgument, "The datatype " + std::to_string(Format->datatype) + " cannot be bound.");
    // Fixed-length character and binary binds need a positive maxlength; CS_VARCHAR_TYPE and
    // CS_VARBINARY_TYPE need none.
    if ((IsCharFormat(Format->datatype) || IsBinaryFormat(Format->datatype)) && Format->datatype != CS_VARCHAR_TYPE &&
        Format->datatype != CS_VARBINARY_TYPE && Format->maxlength <= 0)
        return ApiError(Con, "ct_bind", MsgBadArgument, "A character or binary bind needs a positive maxlength.");
    // A count of 0 or 1 binds a single row.
    if (Format->count > 1) return ApiError(Con, "ct_bind", MsgBadArgument, "Array binds are not supported.");
    if (!Buffer) return ApiError(Con, "ct_bind", MsgBadArgument, "No buffer given.");
    // Nothing is changed until every check has passed, so a refused bind leaves the earlier
    // binding in place.
    B.Bound = true;
    B.Way = FetchWayOf(Cmd->Columns[static_cast<size_t>(Item - 1)].Type, *Format);
    // Only a column fetched in a way other than FetchGeneral has its field read straight from the
    // row by FillBindsFromFields.
    Field.Wanted = B.Way != FetchGeneral;
    B.Format = *Format;
    B.Buffer = Buffer;
    B.Copied = Copied;
    B.Indicator = Indicator;
    return CS_SUCCEED;
}

} // extern "C"

namespace {

CS_RETCODE Fetch(CS_COMMAND* Command, CS_INT Type, CS_INT Offset, CS_INT Option, CS_INT* RowsRead)
{
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    if (Type != CS_UNUSED || Offset != CS_UNUSED || Option != CS_UNUSED)
        return FetchFail(Cmd, "Type, offset and option must be CS_UNUSED.");
    if (!Cmd->Sent || !Cmd->Fetchable) return FetchFail(Cmd, kTextNoFetch);
    // Fetching again after the end gives CS_END_DATA again, not an error.
    if (Cmd->EndData) return CS_END_DATA;
    if (!Con->Connected()) return FetchFail(Cmd, kTextNotConnected);
    // Cleared so that a failing fetch leaves no row for ct_get_data.
    Cmd->HaveRow = false;
    // A cursor whose rows come in the stream is fetched as a row result.
    switch (Cmd->ResultType == CS_CURSOR_RESULT && Cmd->RowsFromStream ? CS_ROW_RESULT : Cmd->ResultType) {
    case CS_ROW_RESULT: {
        const srv::Token T = NextToken(Cmd);
        // A token that is not a row ends the rows but is left pending, so ct_results reads it
        // next.
        if (T != srv::Token::Row) {
            Cmd->TokenPending = true;
            return EndData(Cmd);
        }
        // A plain row result takes the field path, with the row left in the session. A cursor read
        // from the stream falls through with a pointer to the session's row.
        if (Cmd->ResultType == CS_ROW_RESULT) {
            // the row stays in the session; ct_get_data reads it there (FetchedRow)
            Cmd->Row = nullptr;
            ++Cmd->RowsFetched;
            Cmd->HaveRow = true;
            ResetGetData(Cmd);
            if (RowsRead) *RowsRead = 1;
            return FillBindsFromFields(Cmd, *Con->Session);
        }
        Cmd->Row = &Con->Session->CurrentRow();
        break;
    }
    case CS_CURSOR_RESULT:
        // When the block is used up, an exhausted cursor ends. While another command holds the
        // stream or a bulk operation runs, the server cannot be asked, and the fetch is refused as
        // busy.
        if (Cmd->BlockPos >= Cmd->Block.size()) {
            if (Cmd->CursorExhausted) return EndData(Cmd);
            if (Con->StreamOwner || Con->Bulk) return ApiError(Con, "ct_fetch", MsgBusy, kTextBusy);
            if (!FetchCursorBlock(Cmd)) return EndData(Cmd);
        }
        Cmd->Row = &Cmd->Block[Cmd->BlockPos++];
        break;
    default:
        // Compute, status and parameter results hold one row: the first fetch returns it and the
        // second ends the data.
        if (!Cmd->RowReady) return EndData(Cmd);
        Cmd->RowReady = false;
        break;
    }
    ++Cmd->RowsFetched;
    Cmd->HaveRow = true;
    // Each fetched row restarts ct_get_data at offset 0 in every column.
    Cmd->GetDataOffset.assign(Cmd->Columns.size(), 0);
    if (RowsRead) *RowsRead = 1;
    return FillBinds(Cmd);
}

} // namespace

extern "C" {

CS_RETCODE ct_fetch(CS_COMMAND* Command, CS_INT Type, CS_INT Offset, CS_INT Option, CS_INT* RowsRead)
{
    // Zeroed first, so every early return leaves 0 rows read.
    if (RowsRead) *RowsRead = 0;
    ConnectionCall Call(Command, "ct_fetch");
    if (!Call) return CS_FAIL;
    if (Call.Canceled()) return CS_CANCELED;
    Call.Timed();
    const CS_RETCODE Got = Fetch(Command, Type, Offset, Option, RowsRead);
    const CS_RETCODE R = AfterWait(Command, Got, true);
    // When AfterWait replaces the fetch's return code, the row count is reset to 0.
    if (R != Got && RowsRead) *RowsRead = 0;
    return R;
}

CS_RETCODE ct_cancel(CS_CONNECTION* Connection, CS_COMMAND* Command, CS_INT Type)
{
    if (Type == CS_CANCEL_ATTN) {
        // Meant for other threads, callbacks and signal handlers, which may
        // have interrupted a call on this very command: without a lock or an
        // allocation, a mark is set (the next call on the command or
        // connection discards the results) and the statement in progress is
        // told to stop.
        if ((Connection != nullptr) == (Command != nullptr)) return CS_FAIL;
        if (Connection) {
            // Only the handle's mark is checked here, in keeping with the lock-free rule above.
            if (!Connection->Mark.Is(LiveMark::Connection)) return CS_FAIL;
            Connection->Attention.store(true);
            InterruptRunning(Connection, nullptr);
        } else {
            if (!Command->Mark.Is(LiveMark::Command)) return CS_FAIL;
            Command->Attention.store(true);
            InterruptRunning(Command->Connection, Command);
        }
        return CS_SUCCEED;
    }
    if (Connection && Command) {
        ConnectionCall Call(Connection, "ct_cancel");
        // Giving both handles is an error, reported only when the connection's guard succeeds.
        return Call ? ApiError(Connection, "ct_cancel", MsgBadArgument, "Give either a connection or a command.") : CS_FAIL;
    }
    if (Connection) {
        ConnectionCall Call(Connection, "ct_cancel");
        if (!Call) return CS_FAIL;
        if (Type != CS_CANCEL_ALL && Type != CS_CANCEL_CURRENT)
            return ApiError(Connection, "ct_cancel", MsgBadArgument, "Unknown cancel type.");
        if (Type == CS_CANCEL_CURRENT)
            return ApiError(Connection, "ct_cancel", MsgBadArgument, "CS_CANCEL_CURRENT needs a command.");
        // TakeAttention runs before anything is cancelled. Each command's mark is cleared before
        // it is cancelled, so the next call does not discard its results a second time.
        TakeAttention(Connection);
        for (CS_COMMAND* Cmd : Connection->Commands) {
            Cmd->Attention.store(false);
            CancelCommand(Cmd);
        }
        return CS_SUCCEED;
    }
    ConnectionCall Call(Command, "ct_cancel");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    if (Type != CS_CANCEL_ALL && Type != CS_CANCEL_CURRENT)
        return ApiError(Cmd->Connection, "ct_cancel", MsgBadArgument, "Unknown cancel type.");
    // CS_CANCEL_ALL on a command drops all of its results.
    if (Type != CS_CANCEL_CURRENT) {
        CancelCommand(Cmd);
        return CS_SUCCEED;
    }
    // CS_CANCEL_CURRENT: the rest of the current result only.
    if (!Cmd->Sent || !Cmd->Fetchable || Cmd->EndData) return CS_SUCCEED;
    if ((Cmd->ResultType == CS_ROW_RESULT || (Cmd->ResultType == CS_CURSOR_RESULT && Cmd->RowsFromStream)) &&
        Cmd->Connection->Connected()) {
        // Stream rows are skipped up to the first other token, which stays pending for ct_results.
        srv::Token T;
        do {
            T = NextToken(Cmd);
        } while (T == srv::Token::Row);
        Cmd->TokenPending = true;
    } else if (Cmd->ResultType == CS_CURSOR_RESULT) {
        // A block-fetched cursor drops its block and is marked exhausted, so no further block is
        // asked for.
        Cmd->Block.clear();
        Cmd->BlockPos = 0;
        Cmd->CursorExhausted = true;
    }
    // The one-row results drop their row, and EndData lets ct_results move on.
    Cmd->RowReady = false;
    EndData(Cmd);
    return CS_SUCCEED;
}

CS_RETCODE ct_get_data(CS_COMMAND* Command, CS_INT Item, CS_VOID* Buffer, CS_INT BufLen, CS_INT* OutLen)
{
    ConnectionCall Call(Command, "ct_get_data");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    // OutLen is zeroed first, so a failing call reports no bytes.
    if (OutLen) *OutLen = 0;
    if (!FetchedRow(Cmd)) return ApiError(Con, "ct_get_data", MsgNoResult, "No row has been fetched.");
    const srv::Column* C = ColumnArg(Cmd, "ct_get_data", Item);
    if (!C) return CS_FAIL;
    // A zero length with a null buffer is allowed: nothing is copied and the offset stays where it
    // was.
    if (BufLen < 0 || (BufLen > 0 && !Buffer)) return ApiError(Con, "ct_get_data", MsgBadArgument, "The buffer is not valid.");
    const size_t Index = static_cast<size_t>(Item - 1);
    const srv::Value& V = (*Cmd->Row)[Index];
    // The last column ends with CS_END_DATA, any other column with CS_END_ITEM.
    const CS_RETCODE Done = static_cast<size_t>(Item) == Cmd->Columns.size() ? CS_END_DATA : CS_END_ITEM;
    // A NULL gives no bytes and ends the column at once.
    if (V.IsNull) return Done;
    // Character and binary values come as they are, others in their Open
    // Client form (CS_INT, CS_DATETIME, ...).
    static ThreadScratch<std::string> NativeScratch;
    // The native form is packed into the scratch string, first sized to sizeof(CS_NUMERIC) + 16
    // zero bytes and then cut to the packed length.
    std::string& Native = NativeScratch.Get();
    const std::string* Data = &V.Bytes;
    if (!srv::IsByteType(V.Type)) {
        CS_DATAFMT F;
        DescribeColumn(*C, F);
        F.precision = CS_SRC_VALUE;
        F.scale = CS_SRC_VALUE;
        Native.assign(sizeof(CS_NUMERIC) + 16, '\0');
        CS_INT Len = 0;
        if (Pack(V, F, Native.data(), &Len, nullptr) != srv::ConvError::None)
            return ApiError(Con, "ct_get_data", MsgConversion, "The value cannot be read.");
        Native.resize(static_cast<size_t>(Len));
        Data = &Native;
    }
    CS_INT& Offset = Cmd->GetDataOffset[Index];
    // Each call copies on from the column's offset. For example, a 10-byte value read with BufLen
    // 4 gives 4, 4 and 2 bytes: the first two calls return CS_SUCCEED, and the third, reaching
    // offset 10, returns CS_END_ITEM or CS_END_DATA. An offset past the end copies nothing.
    const size_t From = static_cast<size_t>(Offset) < Data->size() ? static_cast<size_t>(Offset) : Data->size();
    const size_t Left = Data->size() - From;
    const size_t N = Left < static_cast<size_t>(BufLen) ? Left : static_cast<size_t>(BufLen);
    if (N > 0) std::memcpy(Buffer, Data->data() + From, N);
    Offset += static_cast<CS_INT>(N);
    if (OutLen) *OutLen = static_cast<CS_INT>(N);
    return static_cast<size_t>(Offset) < Data->size() ? CS_SUCCEED : Done;
}

CS_RETCODE ct_data_info(CS_COMMAND* Command, CS_INT Action, CS_INT Item, CS_IODESC* IoDesc)
{
    ConnectionCall Call(Command, "ct_data_info");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    if (!IoDesc) return ApiError(Con, "ct_data_info", MsgBadArgument, "No descriptor given.");
    if (Action != CS_GET) return ApiError(Con, "ct_data_info", MsgBadArgument, "Only CS_GET is supported.");
    if (!FetchedRow(Cmd)) return ApiError(Con, "ct_data_info", MsgNoResult, "No row has been fetched.");
    const srv::Column* C = ColumnArg(Cmd, "ct_data_info", Item);
    if (!C) return CS_FAIL;
    if (C->Type != srv::DataType::Text && C->Type != srv::DataType::Image)
        return ApiError(Con, "ct_data_info", MsgBadArgument, "The column is not a text or image column.");
    const srv::Value& V = (*Cmd->Row)[static_cast<size_t>(Item - 1)];
    // The descriptor is zeroed first, so the name ends with a NUL and the timestamp is all zeros.
    std::memset(IoDesc, 0, sizeof(CS_IODESC));
    IoDesc->iotype = CS_IODATA;
    IoDesc->datatype = static_cast<CS_INT>(C->Type);
    IoDesc->usertype = C->UserType;
    // A NULL value has a total length of 0, and its text pointer length is set to 0 below.
    IoDesc->total_txtlen = V.IsNull ? 0 : static_cast<CS_INT>(V.Bytes.size());
    IoDesc->offset = 0;
    IoDesc->log_on_update = CS_FALSE;
    // The name is "table.column", or just the column when the table name is empty, cut to
    // CS_OBJ_NAME - 1 bytes.
    const std::string Name = (C->TableName.empty() ? std::string() : C->TableName + ".") + C->Name;
    const size_t NameLen = Name.size() < CS_OBJ_NAME - 1 ? Name.size() : CS_OBJ_NAME - 1;
    std::memcpy(IoDesc->name, Name.data(), NameLen);
    IoDesc->namelen = static_cast<CS_INT>(NameLen);
    IoDesc->timestamplen = CS_TS_SIZE;
    // The text pointer identifies the value within this fetch.
    const CS_INT Row = Cmd->RowsFetched;
    std::memcpy(IoDesc->textptr, &Row, sizeof(Row));
    std::memcpy(IoDesc->textptr + sizeof(Row), &Item, sizeof(Item));
    IoDesc->textptrlen = V.IsNull ? 0 : CS_TP_SIZE;
    return CS_SUCCEED;
}

CS_RETCODE ct_compute_info(CS_COMMAND* Command, CS_INT Type, CS_INT Item, CS_VOID* Buffer, CS_INT BufLen,
                           CS_INT* OutLen)
{
    ConnectionCall Call(Command, "ct_compute_info");
    if (!Call) return CS_FAIL;
    CS_COMMAND* Cmd = Command;
    CS_CONNECTION* Con = Cmd->Connection;
    // Every information type writes into Buffer, so a null buffer is refused first.
    if (!Buffer) return ApiError(Con, "ct_compute_info", MsgBadArgument, "No buffer.");
    if (!Cmd->Sent || Cmd->ResultType != CS_COMPUTE_RESULT)
        return ApiError(Con, "ct_compute_info", MsgNoResult, "The current result is not a compute result.");
    const srv::ComputeInfo& CI = Cmd->Compute;
    auto PutInt = [&](CS_INT V) {
        *static_cast<CS_INT*>(Buffer) = V;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    };
    // Item must index both the operators and the column ids, counting from 1.
    auto ItemOk = [&]() {
        return Item >= 1 && static_cast<size_t>(Item) <= CI.Ops.size() && static_cast<size_t>(Item) <= CI.ColumnIds.size();
    };
    switch (Type) {
    case CS_COMP_ID:
        // The compute id and the by-list length need no item.
        return PutInt(CI.Id);
    case CS_COMP_OP:
        if (!ItemOk()) return ApiError(Con, "ct_compute_info", MsgBadArgument, "Item is not a compute column.");
        return PutInt(OpCode(CI.Ops[static_cast<size_t>(Item - 1)]));
    case CS_COMP_COLID:
        if (!ItemOk()) return ApiError(Con, "ct_compute_info", MsgBadArgument, "Item is not a compute column.");
        return PutInt(CI.ColumnIds[static_cast<size_t>(Item - 1)]);
    case CS_BYLIST_LEN:
        return PutInt(static_cast<CS_INT>(CI.ByList.size()));
    case CS_COMP_BYLIST: {
        const CS_INT Need = static_cast<CS_INT>(CI.ByList.size() * sizeof(CS_SMALLINT));
        // The needed length is reported even when the buffer is too small, and each by-list entry
        // is narrowed to CS_SMALLINT.
        if (OutLen) *OutLen = Need;
        if (BufLen < Need) return ApiError(Con, "ct_compute_info", MsgBadArgument, "The buffer is too small.");
        for (size_t I = 0; I < CI.ByList.size(); ++I)
            static_cast<CS_SMALLINT*>(Buffer)[I] = static_cast<CS_SMALLINT>(CI.ByList[I]);
        return CS_SUCCEED;
    }
    default:
        return ApiError(Con, "ct_compute_info", MsgUnknownProperty, "Unknown compute information type.");
    }
}

} // extern "C"
