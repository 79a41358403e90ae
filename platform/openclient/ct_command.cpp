// openclient/ct_command.cpp — commands: allocation, properties, and what a
// command is told to do before ct_send (language text, procedure calls,
// cursors, prepared statements, parameters), and ct_send itself.
#include <cctype>
#include <cstring>
#include "openclient/handles.h"
#include "openclient/messages.h"
#include "openclient/values.h"

using namespace oc;

namespace oc {

// Returns the command to the state of one that has sent nothing. It clears the result and row
// state of a send, both the main step queue and the nested one. It leaves the batched request
// alone (Initiated, Text, Params, CursorOps) and the cursor's declared and open flags, so callers
// that must also drop those do it themselves.
void ResetResults(CS_COMMAND* Cmd)
{
    Cmd->NestedInitiated = false;
    Cmd->NestedActive = false;
    Cmd->NestedSteps.clear();
    Cmd->Sent = false;
    Cmd->Streaming = false;
    Cmd->TokenPending = false;
    Cmd->Steps.clear();
    Cmd->ResultType = 0;
    Cmd->Fetchable = false;
    Cmd->EndData = false;
    Cmd->ResultSinceDone = false;
    Cmd->ProcChanged = -1;
    Cmd->RowReady = false;
    Cmd->HaveRow = false;
    Cmd->Columns.clear();
    Cmd->Binds.clear();
    Cmd->Row = nullptr;
    Cmd->Block.clear();
    Cmd->BlockPos = 0;
    Cmd->CursorExhausted = false;
}

// Acts only when this command owns the connection's stream. Ownership is cleared before draining,
// so the connection is already free however the drain ends.
void ReleaseStream(CS_COMMAND* Cmd)
{
    CS_CONNECTION* Con = Cmd->Connection;
    if (Con->StreamOwner != Cmd) return;
    Con->StreamOwner = nullptr;
    if (!Con->Session || !Con->Session->Pending()) return;
    // The session is cancelled only while it still has unread output. Without that output there is
    // nothing to acknowledge.
    Con->Session->Cancel();
    // Whatever the cancel leaves (its acknowledgement) is read off here.
    while (Con->Session->Pending()) {
        const srv::Token T = Con->Session->Next();
        if (T == srv::Token::None) break;
        if (T == srv::Token::Message) ServerMessage(Con, Con->Session->CurrentMessage());
    }
}

// Drops everything the command was doing: any stream it owns, its results, and whatever
// ct_command, ct_cursor or ct_param had batched. Text is not cleared, but with Initiated false the
// next CS_LANG_CMD replaces it rather than appending.
void CancelCommand(CS_COMMAND* Cmd)
{
    ReleaseStream(Cmd);
    // EverSent is worked out before the reset because ResetResults clears Sent. A command that was
    // mid-send therefore still counts as having been sent.
    const bool Ever = Cmd->EverSent || Cmd->Sent;
    ResetResults(Cmd);
    Cmd->EverSent = Ever;
    Cmd->Initiated = false;
    Cmd->LangMore = false;
    Cmd->Params.clear();
    Cmd->CursorOps.clear();
}

// exchange(false) reads and clears the connection's mark in one step, so only one caller acts on a
// given attention. Every command on the connection is then cancelled, and each command's own mark
// is cleared so it is not reported a second time.
bool TakeAttention(CS_CONNECTION* Con)
{
    if (!Con->Attention.exchange(false)) return false;
    for (CS_COMMAND* Cmd : Con->Commands) {
        Cmd->Attention.store(false);
        CancelCommand(Cmd);
    }
    return true;
}

// The connection-wide mark is checked first and, when set, cancels every command including this
// one. Only after that is the command's own mark taken.
bool TakeAttention(CS_COMMAND* Cmd)
{
    if (TakeAttention(Cmd->Connection)) return true;
    if (!Cmd->Attention.exchange(false)) return false;
    CancelCommand(Cmd);
    return true;
}

// Posts an interrupt to the running work. The count of attentions under way goes up before
// AttentionSession is read and down on every path after it.
void InterruptRunning(CS_CONNECTION* Con, CS_COMMAND* Cmd)
{
    Con->AttentionsUnderWay.fetch_add(1);
    // Between routines the mark alone does: the next routine discards. A
    // bulk copy is not a command: its next routine that moves rows takes the
    // mark and cancels the copy; a row under way (waiting for a lock) stops.
    const CS_COMMAND* Running = Con->Running.load();
    if (srv::Session* S = Con->AttentionSession.load())
        if ((Running && (!Cmd || Running == Cmd)) || (!Cmd && Con->BulkRowUnderWay.load())) S->Interrupt();
    Con->AttentionsUnderWay.fetch_sub(1);
}

// A timeout outranks an attention. The timeout flag is cleared so it is reported once, the command
// is cancelled, and CS_FAIL replaces R whatever the routine returned.
CS_RETCODE AfterWait(CS_COMMAND* Cmd, CS_RETCODE R, bool TakeAttn)
{
    CS_CONNECTION* Con = Cmd->Connection;
    if (Con->TimedOut) {
        Con->TimedOut = false;
        CancelCommand(Cmd);
        return CS_FAIL;
    }
    // With TakeAttn true, a pending attention turns the result into CS_CANCELED and cancels the
    // command through TakeAttention.
    if (TakeAttn && TakeAttention(Cmd)) return CS_CANCELED;
    return R;
}

// Runs when the server session is gone: results, cursor names and the declared and open flags of
// every command are forgotten. Unlike CancelCommand, it keeps a batched but unsent request, so
// that request can still be sent on a new session.
void ForgetSession(CS_CONNECTION* Con)
{
    for (CS_COMMAND* Cmd : Con->Commands) {
        ResetResults(Cmd);
        Cmd->CursorDeclared = false;
        Cmd->CursorOpen = false;
        Cmd->CursorName.clear();
    }
    Con->StreamOwner = nullptr;
    // The bulk copy's transfer and direction are reset before the connection's pointer to it is
    // dropped. The Bulk object itself is not deleted here.
    if (Con->Bulk) {
        Con->Bulk->Copy.reset();
        Con->Bulk->Direction = 0;
    }
    Con->Bulk = nullptr;
}

void DropCommands(CS_CONNECTION* Con)
{
    // Each handle is unregistered before its object is deleted, so a lookup of the registry never
    // yields a freed command.
    for (CS_COMMAND* Cmd : Con->Commands) {
        UnregisterHandle(Cmd);
        delete Cmd;
    }
    Con->Commands.clear();
    Con->StreamOwner = nullptr;
}

// Reads the rest of a command's stream that ct_send runs to its end
// (cursor commands): messages are queued, the row format is kept.
void DrainCursorStream(CS_COMMAND* Cmd, bool& Failed, CS_INT& Count, bool& RowFormat)
{
    srv::Session& S = *Cmd->Connection->Session;
    // The outputs are reset on entry, so each call reports only its own stream. Count stays -1
    // unless a done token carries a count, and the last counted done wins. Failed stays true once
    // any done reports an error.
    Failed = false;
    Count = -1;
    RowFormat = false;
    for (;;) {
        const srv::Token T = S.Next();
        if (T == srv::Token::None) break;
        switch (T) {
        case srv::Token::Message:
            ServerMessage(Cmd->Connection, S.CurrentMessage());
            break;
        case srv::Token::RowFormat:
            // CursorColumns is replaced by each row format read, so after several formats the last
            // one is kept.
            Cmd->CursorColumns = S.Columns();
            RowFormat = true;
            break;
        case srv::Token::Done: {
            const srv::DoneInfo& D = S.CurrentDone();
            if (D.Status & srv::DoneError) Failed = true;
            if (D.Status & srv::DoneCount) Count = static_cast<CS_INT>(D.Count);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace oc

namespace {

// A language command's text as the debug trace writes it: the arguments of
// the procedures that carry passwords never reach the trace file.
std::string TracedLanguage(const std::string& Text)
{
    // The match ignores case and looks anywhere in the text, so a mention inside a comment or
    // string literal also withholds the whole text.
    std::string lower(Text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("sp_addlogin") != std::string::npos || lower.find("sp_password") != std::string::npos)
        return "(text withheld: it carries a password)";
    return Text;
}

CS_RETCODE NotIdle(CS_COMMAND* Cmd, const char* Routine)
{
    return ApiError(Cmd->Connection, Routine, MsgPendingResults,
                    "A command has been sent and its results are pending; read them to the end or cancel them.");
}

void PushSteps(CS_COMMAND* Cmd, bool Failed, CS_INT Count)
{
    // Each finished cursor op adds two steps, success or failure and then done, both carrying the
    // same count.
    Cmd->Steps.push_back(StepItem{Failed ? Step::CmdFail : Step::CmdSucceed, Count});
    Cmd->Steps.push_back(StepItem{Step::CmdDone, Count});
}

void RunCursorOps(CS_COMMAND* Cmd)
{
    // Runs the batched cursor ops in order, draining each one's stream before sending the next.
    // Their outcomes are kept as steps that ct_results later replays, and the cursor flags change
    // only as each op's outcome allows.
    srv::Session& S = *Cmd->Connection->Session;
    bool Failed = false, RowFormat = false;
    CS_INT Count = -1;
    for (size_t I = 0; I < Cmd->CursorOps.size(); ++I) {
        CursorOp& Op = Cmd->CursorOps[I];
        switch (Op.Type) {
        case CS_CURSOR_DECLARE: {
            // A CS_CURSOR_OPTION in the same batch belongs to the declare.
            CS_INT Option = Op.Option;
            // A CS_CURSOR_OPTION later in the batch overrides the declare's own option, and the
            // last one wins. For example, a declare with CS_UNUSED followed by an option of
            // CS_FOR_UPDATE declares the cursor for update.
            for (size_t J = I + 1; J < Cmd->CursorOps.size(); ++J)
                if (Cmd->CursorOps[J].Type == CS_CURSOR_OPTION) Option = Cmd->CursorOps[J].Option;
            const bool ForUpdate = Option == CS_FOR_UPDATE;
            // No parameters are sent with the declare; Send copies them to the open of the same
            // batch. CursorDynId is empty for a ct_cursor declare and holds the statement id for a
            // ct_dynamic one.
            S.CursorDeclare(Cmd->CursorName, Op.Text, ForUpdate, {}, Cmd->CursorDynId);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            if (!Failed) {
                Cmd->CursorDeclared = true;
                Cmd->CursorReadOnly = !ForUpdate;
            }
            // The declare reports -1 rather than Count, whatever the server's done carried.
            PushSteps(Cmd, Failed, -1);
            break;
        }
        // The option was already folded into the declare above, so it sends nothing and adds no
        // steps.
        case CS_CURSOR_OPTION:
            break;
        case CS_CURSOR_ROWS:
            S.CursorSetRows(Cmd->CursorName, Op.Option);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            // The rows setting is stored only when the server accepted it, and CS_CUR_ROWCOUNT
            // reads it back.
            if (!Failed) Cmd->CursorRows = Op.Option;
            PushSteps(Cmd, Failed, -1);
            break;
        case CS_CURSOR_OPEN:
            S.CursorOpen(Cmd->CursorName, Op.Params);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            // An open that returns a row format yields a cursor-result step and then done, with no
            // success step between them, so ct_results hands over the rows. Without a format, a
            // successful open is still marked open but reports only success and done.
            if (!Failed && RowFormat) {
                Cmd->CursorOpen = true;
                Cmd->Steps.push_back(StepItem{Step::CursorResult, -1});
                Cmd->Steps.push_back(StepItem{Step::CmdDone, -1});
            } else {
                if (!Failed) Cmd->CursorOpen = true;
                PushSteps(Cmd, Failed, -1);
            }
            break;
        case CS_CURSOR_CLOSE:
            S.CursorClose(Cmd->CursorName, Op.Option == CS_DEALLOC);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            // Close marks the cursor not open even when the server reported a failure. It is no
            // longer declared only if CS_DEALLOC was asked.
            Cmd->CursorOpen = false;
            if (Op.Option == CS_DEALLOC) Cmd->CursorDeclared = false;
            PushSteps(Cmd, Failed, -1);
            break;
        case CS_CURSOR_DEALLOC:
            S.CursorDealloc(Cmd->CursorName);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            Cmd->CursorOpen = false;
            Cmd->CursorDeclared = false;
            PushSteps(Cmd, Failed, -1);
            break;
        case CS_CURSOR_UPDATE:
            S.CursorUpdate(Cmd->CursorName, Op.Name, Op.Text, Op.Params);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            // Positioned update and delete pass on the server's count, which is -1 when no done
            // carried one.
            PushSteps(Cmd, Failed, Count);
            break;
        case CS_CURSOR_DELETE:
            S.CursorDelete(Cmd->CursorName, Op.Name);
            DrainCursorStream(Cmd, Failed, Count, RowFormat);
            PushSteps(Cmd, Failed, Count);
            break;
        default:
            break;
        }
    }
    // Every batch ends with one EndResults step after all the op steps.
    Cmd->Steps.push_back(StepItem{Step::EndResults, -1});
}

// Reads a parameter's value from the caller's buffer.
bool ReadParam(CS_COMMAND* Cmd, const CS_DATAFMT* Fmt, const CS_VOID* Data, CS_INT DataLen, CS_SMALLINT Indicator,
               srv::Param& Out)
{
    // Checks the format first and then converts the caller's value into Out. It returns false
    // after reporting the error through ApiError, and it never appends anything itself.
    const srv::DataType T = ServerType(Fmt->datatype);
    if (T == srv::DataType::Illegal) {
        ApiError(Cmd->Connection, "ct_param", MsgBadArgument, "The datatype " + std::to_string(Fmt->datatype) + " is not supported.");
        return false;
    }
    // A name fits the format's field (with its terminator for CS_NULLTERM);
    // a longer one is refused, never cut.
    const size_t NameLen = Fmt->namelen == CS_NULLTERM ? strnlen(Fmt->name, CS_MAX_NAME) : 0;
    // A null-terminated name must have its terminator inside the field. strnlen stops at
    // CS_MAX_NAME, so a name of CS_MAX_NAME or more characters fails this test, which allows at
    // most CS_MAX_NAME-1 characters. An explicit length may run to CS_MAX_NAME.
    if (Fmt->namelen == CS_NULLTERM && NameLen < CS_MAX_NAME) {
        Out.Name.assign(Fmt->name, NameLen);
    } else if (Fmt->namelen > 0 && Fmt->namelen <= CS_MAX_NAME) {
        Out.Name.assign(Fmt->name, static_cast<size_t>(Fmt->namelen));
    } else if (Fmt->namelen == 0 || Fmt->namelen == CS_UNUSED) {
        Out.Name.clear();
    } else {
        ApiError(Cmd->Connection, "ct_param", MsgBadArgument,
                 "The parameter name is longer than " + std::to_string(CS_MAX_NAME - 1) + " characters, or its length " +
                     std::to_string(Fmt->namelen) + " is not valid.");
        return false;
    }
    // The only negative maxlength accepted is CS_UNUSED. A maxlength that is not positive leaves
    // MaxLength at 0, and the value's own length fills it in at the end.
    if (Fmt->maxlength < 0 && Fmt->maxlength != CS_UNUSED) {
        ApiError(Cmd->Connection, "ct_param", MsgBadArgument,
                 "The maxlength " + std::to_string(Fmt->maxlength) + " is not valid.");
        return false;
    }
    Out.Output = (Fmt->status & CS_RETURN) != 0;
    Out.Format = srv::Column{};
    Out.Format.Name = Out.Name;
    Out.Format.Type = T;
    Out.Format.MaxLength = Fmt->maxlength > 0 ? Fmt->maxlength : 0;
    Out.Format.Precision = Fmt->precision;
    Out.Format.Scale = Fmt->scale;
    // An indicator of -1 or a null data pointer makes a typed null. No length is checked in that
    // case.
    if (Indicator == -1 || !Data) {
        Out.Val.SetNull(T);
        return true;
    }
    CS_INT Len = DataLen;
    // Only character and binary data fall back to maxlength. For example, a DataLen of CS_UNUSED
    // with a maxlength of 10 reads 10 bytes. Other negative lengths are refused unless
    // CS_NULLTERM, and non-character types pass DataLen on to Unpack unchanged.
    if (IsCharFormat(Fmt->datatype) || IsBinaryFormat(Fmt->datatype)) {
        if (Len == CS_UNUSED) Len = Fmt->maxlength;
        if (Len < 0 && Len != CS_NULLTERM) {
            ApiError(Cmd->Connection, "ct_param", MsgBadArgument, "The data length is not valid.");
            return false;
        }
    }
    const srv::ConvError E = Unpack(Fmt->datatype, Data, Len, Out.Val);
    if (E != srv::ConvError::None) {
        // For numeric and decimal data the message tells too many digits apart from a bad
        // precision, scale or sign. Every other type gets one generic message.
        const bool Numeric = Fmt->datatype == CS_NUMERIC_TYPE || Fmt->datatype == CS_DECIMAL_TYPE;
        ApiError(Cmd->Connection, "ct_param", MsgBadArgument,
                 !Numeric ? "The parameter value is not valid."
                 : E == srv::ConvError::Overflow
                     ? "The numeric parameter value has more digits than its precision allows."
                     : "The numeric parameter value is not valid: its precision, scale or sign byte is out of range.");
        return false;
    }
    if (Out.Format.MaxLength == 0) Out.Format.MaxLength = Out.Val.Length();
    return true;
}

} // namespace

extern "C" {

CS_RETCODE ct_cmd_alloc(CS_CONNECTION* Connection, CS_COMMAND** Command)
{
    // ConnectionCall checks the connection handle. A null result pointer is reported only when
    // that handle is valid; otherwise the call just fails.
    ConnectionCall Call(Connection, "ct_cmd_alloc");
    if (!Command) return Call ? ApiError(Connection, "ct_cmd_alloc", MsgBadArgument, "No place for the handle.") : CS_FAIL;
    *Command = nullptr;
    if (!Call) return CS_FAIL;
    // The command is registered and added to the connection's list, which lets ForgetSession,
    // DropCommands and attention handling reach it.
    CS_COMMAND* Cmd = new CS_COMMAND;
    Cmd->Connection = Connection;
    RegisterHandle(Cmd, HandleKind::Command);
    Connection->Commands.push_back(Cmd);
    *Command = Cmd;
    return CS_SUCCEED;
}

CS_RETCODE ct_cmd_drop(CS_COMMAND* Command)
{
    // A command whose results are pending cannot be dropped. It must be read to the end or
    // cancelled first.
    ConnectionCall Call(Command, "ct_cmd_drop");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Command->Connection;
    if (Command->Sent && !Command->Steps.empty() && Command->Steps.front().Kind != Step::EndResults)
        return NotIdle(Command, "ct_cmd_drop");
    if (Command->Sent) return NotIdle(Command, "ct_cmd_drop");
    // A cursor still declared on the server goes with its command.
    if (Command->CursorDeclared && Con->Connected() && !Con->Bulk &&
        (Con->StreamOwner == nullptr || Con->StreamOwner == Command)) {
        ReleaseStream(Command);
        Con->Session->CursorClose(Command->CursorName, true);
        bool Failed, RowFormat;
        CS_INT Count;
        DrainCursorStream(Command, Failed, Count, RowFormat);
    }
    // A second release covers the case where the close above was skipped while this command still
    // owned the stream.
    ReleaseStream(Command);
    auto& V = Con->Commands;
    for (auto It = V.begin(); It != V.end(); ++It)
        if (*It == Command) {
            V.erase(It);
            break;
        }
    UnregisterHandle(Command);
    delete Command;
    return CS_SUCCEED;
}

CS_RETCODE ct_cmd_props(CS_COMMAND* Command, CS_INT Action, CS_INT Property, CS_VOID* Buffer, CS_INT BufLen,
                        CS_INT* OutLen)
{
    ConnectionCall Call(Command, "ct_cmd_props");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Command->Connection;
    // Integer properties are written as one CS_INT, and OutLen, when given, receives its size. A
    // null buffer is refused.
    auto PutInt = [&](CS_INT V) {
        if (!Buffer) return ApiError(Con, "ct_cmd_props", MsgBadArgument, "No buffer.");
        *static_cast<CS_INT*>(Buffer) = V;
        if (OutLen) *OutLen = static_cast<CS_INT>(sizeof(CS_INT));
        return CS_SUCCEED;
    };
    switch (Property) {
    case CS_CUR_STATUS: {
        if (Action != CS_GET) return ApiError(Con, "ct_cmd_props", MsgBadArgument, "CS_CUR_STATUS can only be read.");
        CS_INT Status = CS_CURSTAT_NONE;
        // Without a declared cursor on a live session the status is CS_CURSTAT_NONE. With one, the
        // session is asked.
        if (Command->CursorDeclared && Con->Connected()) {
            Status = static_cast<CS_INT>(Con->Session->CursorState(Command->CursorName));
        }
        return PutInt(Status);
    }
    case CS_CUR_ROWCOUNT:
        if (Action != CS_GET) return ApiError(Con, "ct_cmd_props", MsgBadArgument, "CS_CUR_ROWCOUNT can only be read.");
        return PutInt(Command->CursorRows);
    case CS_CUR_ID:
        if (Action != CS_GET) return ApiError(Con, "ct_cmd_props", MsgBadArgument, "CS_CUR_ID can only be read.");
        // The id is 1 while a cursor is declared and 0 otherwise.
        return PutInt(Command->CursorDeclared ? 1 : 0);
    case CS_CUR_NAME:
        if (Action != CS_GET) return ApiError(Con, "ct_cmd_props", MsgBadArgument, "CS_CUR_NAME can only be read.");
        if (!CopyOut(Command->CursorName, Buffer, BufLen, OutLen))
            return ApiError(Con, "ct_cmd_props", MsgBadArgument, "The buffer is too small.");
        return CS_SUCCEED;
    case CS_PARENT_HANDLE:
        // A null buffer is refused here with the same message as a set, because there is nowhere
        // to write the handle.
        if (Action != CS_GET || !Buffer) return ApiError(Con, "ct_cmd_props", MsgBadArgument, "CS_PARENT_HANDLE can only be read.");
        *static_cast<CS_CONNECTION**>(Buffer) = Con;
        return CS_SUCCEED;
    case CS_USERDATA:
        // UserDataProperty returns the text of a refusal, or null when the get or set succeeded.
        if (const char* Refused = UserDataProperty(Command->UserData, Action, Buffer, BufLen, OutLen))
            return ApiError(Con, "ct_cmd_props", MsgBadArgument, Refused);
        return CS_SUCCEED;
    default:
        return ApiError(Con, "ct_cmd_props", MsgUnknownProperty, kTextUnknownProperty);
    }
}

CS_RETCODE ct_command(CS_COMMAND* Command, CS_INT Type, const CS_CHAR* Buffer, CS_INT BufLen, CS_INT Option)
{
    ConnectionCall Call(Command, "ct_command");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Command->Connection;
    if (Command->Sent) return NotIdle(Command, "ct_command");
    std::string Text;
    // The buffer is checked before the type, so every command type needs a valid text, even an
    // empty one.
    if (!Buffer || !TextArg(Buffer, BufLen, Text))
        return ApiError(Con, "ct_command", MsgBadArgument, "The text or its length is not valid.");
    switch (Type) {
    case CS_LANG_CMD:
        if (Option != CS_UNUSED && Option != CS_MORE && Option != CS_END)
            return ApiError(Con, "ct_command", MsgBadArgument, "The option must be CS_MORE, CS_END or CS_UNUSED.");
        // Once a command is initiated, only a language command left open by CS_MORE accepts more
        // text. For example, "select 1 " with CS_MORE followed by "from t" with CS_END gives
        // "select 1 from t". A third call then fails because LangMore is false again.
        if (Command->Initiated && !(Command->Kind == CommandKind::Language && Command->LangMore))
            return ApiError(Con, "ct_command", MsgBadSequence, "A command has already been initiated.");
        // Appending keeps the parameters already given, while a fresh language command starts with
        // none.
        if (Command->Initiated) Command->Text += Text;
        else {
            Command->Params.clear();
            Command->Text = Text;
        }
        Command->Kind = CommandKind::Language;
        Command->LangMore = Option == CS_MORE;
        Command->Initiated = true;
        return CS_SUCCEED;
    case CS_RPC_CMD:
        // The recompile option is checked but not stored on the command.
        if (Option != CS_UNUSED && Option != CS_RECOMPILE && Option != CS_NO_RECOMPILE)
            return ApiError(Con, "ct_command", MsgBadArgument, "The option must be CS_RECOMPILE, CS_NO_RECOMPILE or CS_UNUSED.");
        if (Command->Initiated) return ApiError(Con, "ct_command", MsgBadSequence, "A command has already been initiated.");
        // The procedure name is trimmed and must not end up empty.
        Text = TrimText(Text);
        if (Text.empty()) return ApiError(Con, "ct_command", MsgBadArgument, "No procedure name given.");
        Command->Params.clear();
        Command->Text = Text;
        Command->Kind = CommandKind::Rpc;
        Command->Initiated = true;
        return CS_SUCCEED;
    default:
        return ApiError(Con, "ct_command", MsgBadArgument, "The command type " + std::to_string(Type) + " is not supported.");
    }
}

CS_RETCODE ct_cursor(CS_COMMAND* Command, CS_INT Type, const CS_CHAR* Name, CS_INT NameLen, const CS_CHAR* Text,
                     CS_INT TextLen, CS_INT Option)
{
    ConnectionCall Call(Command, "ct_cursor");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Command->Connection;
    // A positioned update or delete is allowed while the command's current result is a cursor
    // result and no nested change is already active. Any other call on a sent command is refused.
    const bool Nested = Command->Sent && Command->ResultType == CS_CURSOR_RESULT && !Command->NestedActive &&
                        (Type == CS_CURSOR_UPDATE || Type == CS_CURSOR_DELETE);
    if (Command->Sent && !Nested) return NotIdle(Command, "ct_cursor");
    if (Nested) {
        // A positioned change of the row in hand.
        std::string N, T;
        if (!TextArg(Name, NameLen, N) || !TextArg(Text, TextLen, T) || TrimText(N).empty())
            return ApiError(Con, "ct_cursor", MsgBadArgument, "No table name given.");
        if (Type == CS_CURSOR_UPDATE && TrimText(T).empty())
            return ApiError(Con, "ct_cursor", MsgBadArgument, "No update statement given.");
        CursorOp Op;
        Op.Type = Type;
        Op.Name = TrimText(N);
        Op.Text = T;
        // The nested change replaces whatever ops were batched and sets NestedInitiated instead of
        // Initiated. The main request and Kind are therefore left as they are.
        Command->CursorOps.clear();
        Command->CursorOps.push_back(std::move(Op));
        Command->NestedInitiated = true;
        return CS_SUCCEED;
    }
    if (Command->Initiated && Command->Kind != CommandKind::Cursor)
        return ApiError(Con, "ct_cursor", MsgBadSequence, "Another kind of command has already been initiated.");
    std::string N, T;
    if (!TextArg(Name, NameLen, N) || !TextArg(Text, TextLen, T))
        return ApiError(Con, "ct_cursor", MsgBadArgument, "A text or its length is not valid.");
    // The cursor as it will be once the ops batched so far have run.
    bool Declared = Command->CursorDeclared, Open = Command->CursorOpen;
    for (const CursorOp& Op : Command->CursorOps) {
        if (Op.Type == CS_CURSOR_DECLARE) Declared = true;
        if (Op.Type == CS_CURSOR_OPEN) Open = true;
        if (Op.Type == CS_CURSOR_CLOSE) Open = false;
        if (Op.Type == CS_CURSOR_DEALLOC || (Op.Type == CS_CURSOR_CLOSE && Op.Option == CS_DEALLOC)) Declared = false;
    }
    CursorOp Op;
    Op.Type = Type;
    Op.Option = Option;
    switch (Type) {
    case CS_CURSOR_DECLARE:
        if (Declared) return ApiError(Con, "ct_cursor", MsgBadSequence, "A cursor is already declared on this command.");
        N = TrimText(N);
        if (N.empty() || TrimText(T).empty())
            return ApiError(Con, "ct_cursor", MsgBadArgument, "A cursor needs a name and a statement.");
        if (Option != CS_UNUSED && Option != CS_READ_ONLY && Option != CS_FOR_UPDATE)
            return ApiError(Con, "ct_cursor", MsgBadArgument, "The option must be CS_READ_ONLY, CS_FOR_UPDATE or CS_UNUSED.");
        // The cursor name is set when the declare is batched, before ct_send. The statement id is
        // cleared because this is not a prepared-statement cursor.
        Command->CursorName = N;
        Command->CursorDynId.clear();
        Op.Text = T;
        break;
    case CS_CURSOR_OPTION:
        // The option is accepted only when the batch begins with a declare. RunCursorOps folds it
        // into that declare.
        if (Command->CursorOps.empty() || Command->CursorOps.front().Type != CS_CURSOR_DECLARE)
            return ApiError(Con, "ct_cursor", MsgBadSequence, "CS_CURSOR_OPTION must follow the declare in one batch.");
        break;
    case CS_CURSOR_ROWS:
        if (!Declared) return ApiError(Con, "ct_cursor", MsgBadSequence, "No cursor is declared on this command.");
        // Fewer than one row is refused, and the count itself is passed through as the op's
        // option.
        if (Option < 1) return ApiError(Con, "ct_cursor", MsgBadArgument, "The number of rows must be at least 1.");
        break;
    case CS_CURSOR_OPEN:
        if (!Declared) return ApiError(Con, "ct_cursor", MsgBadSequence, "No cursor is declared on this command.");
        if (Open) return ApiError(Con, "ct_cursor", MsgBadSequence, "The cursor '" + Command->CursorName + "' is already open.");
        break;
    case CS_CURSOR_CLOSE:
        if (!Declared) return ApiError(Con, "ct_cursor", MsgBadSequence, "No cursor is declared on this command.");
        if (Option != CS_UNUSED && Option != CS_DEALLOC)
            return ApiError(Con, "ct_cursor", MsgBadArgument, "The option must be CS_DEALLOC or CS_UNUSED.");
        break;
    case CS_CURSOR_DEALLOC:
        if (!Declared) return ApiError(Con, "ct_cursor", MsgBadSequence, "No cursor is declared on this command.");
        break;
    case CS_CURSOR_UPDATE:
    case CS_CURSOR_DELETE:
        // Only Open is checked here; a cursor opened in this batch or earlier counts.
        if (!Open) return ApiError(Con, "ct_cursor", MsgBadSequence, "The cursor is not open.");
        if (TrimText(N).empty()) return ApiError(Con, "ct_cursor", MsgBadArgument, "No table name given.");
        if (Type == CS_CURSOR_UPDATE && TrimText(T).empty())
            return ApiError(Con, "ct_cursor", MsgBadArgument, "No update statement given.");
        Op.Name = TrimText(N);
        Op.Text = T;
        break;
    default:
        return ApiError(Con, "ct_cursor", MsgBadArgument, "Unknown cursor command " + std::to_string(Type) + ".");
    }
    Command->CursorOps.push_back(std::move(Op));
    Command->Kind = CommandKind::Cursor;
    Command->Initiated = true;
    return CS_SUCCEED;
}

CS_RETCODE ct_dynamic(CS_COMMAND* Command, CS_INT Type, const CS_CHAR* Id, CS_INT IdLen, const CS_CHAR* Buffer,
                      CS_INT BufLen)
{
    ConnectionCall Call(Command, "ct_dynamic");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Command->Connection;
    if (Command->Sent) return NotIdle(Command, "ct_dynamic");
    // Dynamic commands are not batched, so any initiated request refuses a new one.
    if (Command->Initiated) return ApiError(Con, "ct_dynamic", MsgBadSequence, "A command has already been initiated.");
    std::string I, T;
    if (!TextArg(Id, IdLen, I) || !TextArg(Buffer, BufLen, T))
        return ApiError(Con, "ct_dynamic", MsgBadArgument, "A text or its length is not valid.");
    // The id is trimmed. The statement text is kept as given and is only tested for emptiness
    // after trimming.
    I = TrimText(I);
    switch (Type) {
    case CS_PREPARE:
        if (I.empty() || TrimText(T).empty())
            return ApiError(Con, "ct_dynamic", MsgBadArgument, "CS_PREPARE needs a statement id and a statement.");
        break;
    case CS_EXECUTE: case CS_DEALLOC: case CS_DESCRIBE_INPUT: case CS_DESCRIBE_OUTPUT:
        if (I.empty()) return ApiError(Con, "ct_dynamic", MsgBadArgument, "No statement id given.");
        break;
    case CS_EXEC_IMMEDIATE:
        if (TrimText(T).empty()) return ApiError(Con, "ct_dynamic", MsgBadArgument, "No statement given.");
        break;
    // Here Buffer holds the cursor name and Id the prepared statement. Only the declared flag is
    // checked, not ops already batched, and any batched ops are discarded.
    case CS_CURSOR_DECLARE: {
        // Declares a cursor (named by Buffer) on a prepared statement.
        if (I.empty() || TrimText(T).empty())
            return ApiError(Con, "ct_dynamic", MsgBadArgument, "A cursor needs a statement id and a name.");
        if (Command->CursorDeclared) return ApiError(Con, "ct_dynamic", MsgBadSequence, "A cursor is already declared on this command.");
        Command->CursorName = TrimText(T);
        Command->CursorDynId = I;
        CursorOp Op;
        Op.Type = CS_CURSOR_DECLARE;
        Op.Option = CS_UNUSED;
        Command->CursorOps.clear();
        Command->CursorOps.push_back(std::move(Op));
        Command->Kind = CommandKind::Cursor;
        Command->Initiated = true;
        return CS_SUCCEED;
    }
    default:
        return ApiError(Con, "ct_dynamic", MsgBadArgument, "Unknown dynamic command " + std::to_string(Type) + ".");
    }
    // CS_EXEC_IMMEDIATE is stored like the other types. Send then runs its text as a language
    // command.
    Command->Kind = CommandKind::Dynamic;
    Command->DynType = Type;
    Command->DynId = I;
    Command->Text = T;
    Command->Params.clear();
    Command->Initiated = true;
    return CS_SUCCEED;
}

CS_RETCODE ct_param(CS_COMMAND* Command, CS_DATAFMT* Format, const CS_VOID* Data, CS_INT DataLen,
                    CS_SMALLINT Indicator)
{
    ConnectionCall Call(Command, "ct_param");
    if (!Call) return CS_FAIL;
    CS_CONNECTION* Con = Command->Connection;
    // During a nested change, parameters go to that change even though the command has been sent.
    if (Command->Sent && !Command->NestedInitiated) return NotIdle(Command, "ct_param");
    if (!Command->Initiated && !Command->NestedInitiated)
        return ApiError(Con, "ct_param", MsgBadSequence, "No command has been initiated.");
    if (!Format) return ApiError(Con, "ct_param", MsgBadArgument, "No format given.");
    srv::Params* Target = nullptr;
    // A pending nested change takes the parameters ahead of the main request. Language and RPC
    // commands take them, a dynamic command only for CS_EXECUTE, and a cursor only when its last
    // batched op is an open, update or declare. For example, declare then rows then ct_param is
    // refused, and so is a nested delete.
    switch (Command->NestedInitiated ? CommandKind::Cursor : Command->Kind) {
    case CommandKind::Language: case CommandKind::Rpc: Target = &Command->Params; break;
    case CommandKind::Dynamic:
        if (Command->DynType == CS_EXECUTE) Target = &Command->Params;
        break;
    case CommandKind::Cursor: {
        CursorOp& Last = Command->CursorOps.back();
        if (Last.Type == CS_CURSOR_OPEN || Last.Type == CS_CURSOR_UPDATE || Last.Type == CS_CURSOR_DECLARE)
            Target = &Last.Params;
        break;
    }
    default:
        break;
    }
    if (!Target) return ApiError(Con, "ct_param", MsgBadSequence, "This command takes no parameters.");
    srv::Param P;
    // The value is read in full before it is appended, so a refused parameter leaves the list
    // unchanged.
    if (!ReadParam(Command, Format, Data, DataLen, Indicator, P)) return CS_FAIL;
    // Parameters of a declare are handed to the open.
    Target->push_back(std::move(P));
    return CS_SUCCEED;
}

} // extern "C"

namespace {

CS_RETCODE Send(CS_COMMAND* Command)
{
    CS_CONNECTION* Con = Command->Connection;
    // The nested change needs a fully idle connection. Its steps are built into the main queue,
    // swapped into NestedSteps, and the cursor's own steps are put back. Sent and stream ownership
    // stay as they were.
    if (Command->NestedInitiated) {
        if (!Con->Connected()) return ApiError(Con, "ct_send", MsgNotConnected, kTextNotConnected);
        if (Con->Bulk || Con->StreamOwner) return ApiError(Con, "ct_send", MsgBusy, kTextBusy);
        // Run the positioned change; its results come before the cursor's next row.
        std::deque<StepItem> Saved;
        Saved.swap(Command->Steps);
        RunCursorOps(Command);
        Command->NestedSteps.swap(Command->Steps);
        Command->Steps.swap(Saved);
        Command->CursorOps.clear();
        Command->NestedInitiated = false;
        Command->NestedActive = true;
        return CS_SUCCEED;
    }
    if (Command->Sent) return NotIdle(Command, "ct_send");
    if (!Command->Initiated) return ApiError(Con, "ct_send", MsgBadSequence, "No command has been initiated.");
    if (!Con->Connected()) return ApiError(Con, "ct_send", MsgNotConnected, kTextNotConnected);
    // The command may already own the stream, but any other owner or a running bulk copy makes the
    // connection busy.
    if (Con->Bulk || (Con->StreamOwner && Con->StreamOwner != Command)) return ApiError(Con, "ct_send", MsgBusy, kTextBusy);
    // Earlier results are cleared before the new request goes out, and the counters start over for
    // this send.
    ResetResults(Command);
    srv::Session& S = *Con->Session;
    Command->CmdNumber = 1;
    Command->RowCount = -1;
    Command->RowsFetched = 0;
    switch (Command->Kind) {
    case CommandKind::Language:
        DebugTrace(Con->Context, Con, CS_DBG_API_STATES, "ct_send language: " + TracedLanguage(Command->Text));
        S.ExecuteLanguage(Command->Text, Command->Params);
        // Language, RPC and dynamic results are read later by ct_results, so the command becomes
        // the stream owner below.
        Command->Streaming = true;
        break;
    case CommandKind::Rpc:
        DebugTrace(Con->Context, Con, CS_DBG_API_STATES, "ct_send rpc: " + Command->Text);
        S.ExecuteRpc(Command->Text, Command->Params);
        Command->Streaming = true;
        break;
    case CommandKind::Dynamic:
        DebugTrace(Con->Context, Con, CS_DBG_API_STATES, "ct_send dynamic " + std::to_string(Command->DynType) + ": " + Command->DynId);
        switch (Command->DynType) {
        case CS_PREPARE: S.DynamicPrepare(Command->DynId, Command->Text); break;
        case CS_EXECUTE: S.DynamicExecute(Command->DynId, Command->Params); break;
        case CS_DEALLOC: S.DynamicDealloc(Command->DynId); break;
        case CS_DESCRIBE_INPUT: S.DynamicDescribeInput(Command->DynId); break;
        case CS_DESCRIBE_OUTPUT: S.DynamicDescribeOutput(Command->DynId); break;
        // CS_EXEC_IMMEDIATE ends up here and runs its text without parameters.
        default: S.ExecuteLanguage(Command->Text); break;
        }
        Command->Streaming = true;
        break;
    case CommandKind::Cursor: {
        // Parameters given with the declare go with the open of the same batch.
        srv::Params DeclareParams;
        // An open that has no parameters of its own takes those of the most recent declare before
        // it in the batch.
        for (CursorOp& Op : Command->CursorOps) {
            if (Op.Type == CS_CURSOR_DECLARE) DeclareParams = Op.Params;
            if (Op.Type == CS_CURSOR_OPEN && Op.Params.empty()) Op.Params = DeclareParams;
        }
        DebugTrace(Con->Context, Con, CS_DBG_API_STATES, "ct_send cursor " + Command->CursorName);
        // Cursor ops drain their streams as they run. A stream still held, which the busy check
        // above allows only for this command, is released first so the ops start on an idle
        // session.
        if (Con->StreamOwner) ReleaseStream(Con->StreamOwner);
        RunCursorOps(Command);
        break;
    }
    default:
        return ApiError(Con, "ct_send", MsgBadSequence, "No command has been initiated.");
    }
    // Only streamed kinds take ownership of the stream. The batched request is cleared, so the
    // next ct_command starts a new one.
    if (Command->Streaming) Con->StreamOwner = Command;
    Command->Sent = true;
    Command->EverSent = true;
    Command->Initiated = false;
    Command->LangMore = false;
    Command->Params.clear();
    Command->CursorOps.clear();
    return CS_SUCCEED;
}

} // namespace

extern "C" {

CS_RETCODE ct_send(CS_COMMAND* Command)
{
    ConnectionCall Call(Command, "ct_send");
    if (!Call) return CS_FAIL;
    // Statements may run here (a prepared one, a cursor's open); an
    // attention met is reported by ct_results.
    Call.Timed();
    return AfterWait(Command, Send(Command), false);
}

} // extern "C"
