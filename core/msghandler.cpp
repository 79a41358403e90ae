// core/msghandler.cpp — the message handler.
#include "core/msghandler.h"

#include <cstring>

#include "core/database.h"
#include "core/sqlutils.h"
#include "core/sysdeps.h"
#include "rtl/sysutils.h"
#include "ui/services.h"

namespace tarnix {

namespace {

const char* const CRLF = "\r\n";

// Empty by default; while it is empty, ShowMessageWindow opens the real window form.
std::function<void(const TMessageWindowRecord&)>& WindowHook() {
    static std::function<void(const TMessageWindowRecord&)> Hook;
    return Hook;
}

// Empty by default; ShowHandlerMessage calls it only when one has been set.
TMessagePresenter& Presenter() {
    static TMessagePresenter P;
    return P;
}

// Line breaks and runs of blanks as one blank.
std::string OneLine(const std::string& Text) {
    // Leading blanks are skipped because Line is still empty, and runs collapse: " a\r\n\t b "
    // becomes "a b" once the trailing blank is trimmed.
    std::string Line;
    for (char C : Text) {
        const bool Blank = C == '\r' || C == '\n' || C == '\t' || C == ' ';
        if (Blank && (Line.empty() || Line.back() == ' ')) continue;
        Line += Blank ? ' ' : C;
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    return Line;
}

// While a modal box or window is open the connection counts as busy, so an
// idle expiry met in its message loop does not close it under the caller.
template <class F>
void Modal(ICTMessageSink* Sink, F&& Show) {
    // With no sink, or a sink without a database, the message is shown directly. Otherwise Busy
    // lives until Show returns or throws.
    TCTLibDatabase* Db = Sink ? Sink->MessageDatabase() : nullptr;
    if (!Db) {
        Show();
        return;
    }
    TCTLibDatabase::TBusy Busy(*Db);
    Show();
}

struct Handler {
    CS_CONNECTION* Connection;
    rtl::TObject* Sender;
    ICTMessageSink* Sink;
    bool RaiseOnError, EnhErr, EnhMsg, ShowMsg, ShowErr;

    // The sink stores the error and fires DoDbError on every path. What follows depends on
    // RaiseOnError and EnhErr, and only the last path skips DoAfterDbError.
    void ShowError(const CS_SERVERMSG& SrvMsg, const std::string& ErrorText) {
        if (Sink) {
            Sink->StoreError(ErrorText, SrvMsg);
            Sink->DoDbError();
        }
        if (!RaiseOnError) {
            if (ShowErr) Modal(Sink, [&] { ShowHandlerMessage(Sender, true, ErrorText, EnhErr); });
            if (Sink) Sink->DoAfterDbError();
            return;
        }
        if (EnhErr) {
            if (ShowErr) Modal(Sink, [&] { ShowHandlerMessage(Sender, true, ErrorText, true); });
            if (Sink) Sink->DoAfterDbError();
            rtl::Abort();
        }
        if (ShowErr) rtl::DatabaseError(ErrorText, dynamic_cast<rtl::TComponent*>(Sender));
        rtl::Abort();
    }
};

} // namespace

// The length is the bytes before the first zero within Capacity, cut to Length when Length is not
// negative. For "abc\0" with Length 10 it is "abc"; with Length 2 it is "ab".
std::string FieldText(const char* Buffer, CS_INT Length, std::size_t Capacity) {
    std::size_t N = strnlen(Buffer, Capacity);
    if (Length >= 0 && static_cast<std::size_t>(Length) < N) N = static_cast<std::size_t>(Length);
    return std::string(Buffer, N);
}

// These three numbers are never reported for their severity, and never count as server errors.
bool IsExcludedMessage(CS_INT Number) { return Number == 2401 || Number == 2409 || Number == 5701; }

// For example, 1000 and 5000 count, while 999 and 2409 do not.
bool IsServerError(CS_INT Number) { return Number >= 1000 && !IsExcludedMessage(Number); }

void ClearDiag(CS_CONNECTION* Connection) {
    if (!Connection) return;
    // Only a connection that is gone refuses, and it keeps no queue to clear.
    (void)ct_diag(Connection, CS_CLEAR, CS_SERVERMSG_TYPE, CS_UNUSED, nullptr);
    (void)ct_diag(Connection, CS_CLEAR, CS_CLIENTMSG_TYPE, CS_UNUSED, nullptr);
}

namespace {

// The messages waiting on the connection: read, reported and cleared.
[[gnu::noinline]] void HandleQueuedMessages(CS_CONNECTION* Connection, CS_SERVERMSG& SrvMsg, CS_CLIENTMSG& CliMsg,
                                            rtl::TObject* Sender, bool RaiseOnError, bool EnhErr, bool EnhMsg,
                                            bool ShowMsg, bool ShowErr) {
    // A Sender that is not a sink gets no stored text and no events, and its errors always show
    // line numbers.
    ICTMessageSink* Sink = dynamic_cast<ICTMessageSink*>(Sender);
    Handler H{Connection, Sender, Sink, RaiseOnError, EnhErr, EnhMsg, ShowMsg, ShowErr};
    const bool Lines = !Sink || Sink->ShowLineNumbers();

    CS_INT ServerCount = 0, ClientCount = 0;
    // A status call that fails is read as an empty queue, so that queue's loop does nothing.
    if (ct_diag(Connection, CS_STATUS, CS_SERVERMSG_TYPE, CS_UNUSED, &ServerCount) != CS_SUCCEED) ServerCount = 0;
    if (ct_diag(Connection, CS_STATUS, CS_CLIENTMSG_TYPE, CS_UNUSED, &ClientCount) != CS_SUCCEED) ClientCount = 0;

    // Both queues are read before either is cleared, so nothing of this run
    // is lost and nothing of an earlier run comes back.
    std::string Info;
    bool HaveServerError = false;
    std::string ServerErrorText;
    CS_SERVERMSG ServerError{};
    // Message indexes start at 1.
    for (CS_INT I = 1; I <= ServerCount; ++I) {
        if (ct_diag(Connection, CS_GET, CS_SERVERMSG_TYPE, I, &SrvMsg) != CS_SUCCEED) break;
        const std::string MsgText = FieldText(SrvMsg.text, SrvMsg.textlen, sizeof(SrvMsg.text));
        // A message is reported when its severity is at least 4 with text and its number is not
        // excluded, or when its number counts as a server error. Severity 2, number 500 is
        // skipped.
        const bool Reported = (SrvMsg.severity >= 4 && !IsExcludedMessage(SrvMsg.msgnumber) && !IsBlankStr(MsgText)) ||
                              IsServerError(SrvMsg.msgnumber);
        if (!Reported) continue;
        const std::string Server = FieldText(SrvMsg.svrname, SrvMsg.svrnlen, sizeof(SrvMsg.svrname));
        // Severity above 10 is an error. Message 4002 never shows its line, and the text follows a
        // blank line after the header fields, which is the layout MessageReason expects.
        if (SrvMsg.severity > 10) {
            std::string LinePart;
            if (Lines && SrvMsg.msgnumber != 4002) LinePart = "Line     : " + rtl::IntToStr(SrvMsg.line) + CRLF;
            ServerErrorText = "Server   : " + Server + CRLF + "Message  : " + rtl::IntToStr(SrvMsg.msgnumber) + CRLF +
                              "Severity : " + rtl::IntToStr(SrvMsg.severity) + CRLF + LinePart + CRLF + MsgText;
            ServerError = SrvMsg;
            HaveServerError = true;
            break;   // later server messages are not read
        }
        // Informational texts are joined directly under one "Server" header taken from the first
        // message.
        if (Info.empty()) Info = "Server   : " + Server + CRLF;
        Info += MsgText;
    }

    bool HaveClientError = false;
    std::string ClientErrorText;
    // Only the last client message is read; earlier ones are cleared unseen.
    if (ClientCount > 0 && ct_diag(Connection, CS_GET, CS_CLIENTMSG_TYPE, ClientCount, &CliMsg) == CS_SUCCEED) {
        const std::string MsgText = FieldText(CliMsg.msgstring, CliMsg.msgstringlen, sizeof(CliMsg.msgstring));
        // Severity 3 or above with text counts as an error; lower severities are dropped.
        if (CliMsg.severity > 2 && !IsBlankStr(MsgText)) {
            ClientErrorText = "Message  : " + rtl::IntToStr(CliMsg.msgnumber) + CRLF + "Severity : " +
                              rtl::IntToStr(CliMsg.severity) + CRLF + CRLF + MsgText + CRLF +
                              FieldText(CliMsg.osstring, CliMsg.osstringlen, sizeof(CliMsg.osstring));
            HaveClientError = true;
        }
    }
    // Both queues are cleared before anything is shown, because ShowError may leave through Abort
    // and would otherwise leave the messages queued.
    ClearDiag(Connection);

    // The server error comes first; if it aborts, the client error and the informational text are
    // never shown.
    if (HaveServerError) H.ShowError(ServerError, ServerErrorText);
    // A client error carries no server record.
    if (HaveClientError) H.ShowError(CS_SERVERMSG{}, ClientErrorText);

    // Reached only when no error aborted above.
    if (!IsBlankStr(Info)) {
        if (Sink) {
            Sink->StoreMessage(Info);
            Sink->DoDbMessage();
        }
        if (ShowMsg) Modal(Sink, [&] { ShowHandlerMessage(Sender, false, Info, EnhMsg); });
    }
}

} // namespace

void HandleCTLibMessages(CS_CONNECTION* Connection, CS_SERVERMSG& SrvMsg, CS_CLIENTMSG& CliMsg,
                         rtl::TObject* Sender, bool RaiseOnError, bool EnhErr, bool EnhMsg, bool ShowMsg,
                         bool ShowErr) {
    // Asked after nearly every call: with both queues empty (one call says
    // so) there is nothing to read, clear or report.
    if (!Connection || NothingQueued(Connection)) return;
    HandleQueuedMessages(Connection, SrvMsg, CliMsg, Sender, RaiseOnError, EnhErr, EnhMsg, ShowMsg, ShowErr);
}

// The message buffers and the show flags come from the sink's own message state.
void HandleCTLibMessages(CS_CONNECTION* Connection, ICTMessageSink& Sender, rtl::TObject* SenderObject,
                         bool RaiseOnError) {
    if (!Connection || NothingQueued(Connection)) return;
    TCTMessageState& S = Sender.MessageState();
    HandleQueuedMessages(Connection, S.SrvMsg, S.CliMsg, SenderObject, RaiseOnError, S.EnhErr, S.EnhMsg, S.ShowMsg,
                         S.ShowErr);
}

// Every shown window appends to this log, and nothing here ever trims it.
std::vector<TMessageWindowRecord>& MessageWindowLog() {
    static std::vector<TMessageWindowRecord> Log;
    return Log;
}

void SetMessageWindowHook(std::function<void(const TMessageWindowRecord&)> Hook) { WindowHook() = std::move(Hook); }

void ShowMessageWindow(const std::string& Caption, const std::string& Text, ui::TColor PanelColor) {
    TMessageWindowRecord Record;
    Record.Caption = Caption;
    Record.Text = Text;
    Record.PanelColor = PanelColor;
    // A window counts as an error only when its colour equals ErrorPanelColor.
    Record.Error = PanelColor == ErrorPanelColor;
    ShowMessageWindow(Record);
}

void ShowMessageWindow(const TMessageWindowRecord& Record) {
    // The record is logged before the hook or the form runs, so the log also holds windows that a
    // hook answered.
    MessageWindowLog().push_back(Record);
    if (WindowHook()) {
        WindowHook()(Record);
        return;
    }
    sys::ShowMessageWindowForm(Record.Caption, Record.Text, Record.PanelColor, Record.Details);
}

void SetMessagePresenter(TMessagePresenter P) { Presenter() = std::move(P); }

void ShowHandlerMessage(const rtl::TObject* Sender, bool Error, const std::string& Text, bool Window) {
    TMessageWindowRecord Record;
    Record.Caption = Error ? SCTLibErrorCaption : SCTLibMessageCaption;
    Record.Text = Text;
    Record.PanelColor = Error ? ErrorPanelColor : ui::clBtnFace;
    Record.Error = Error;
    // The presenter sees the record in addition to the window or box shown below, not instead of
    // it.
    if (Presenter()) Presenter()(Sender, Record);
    if (Window) {
        ShowMessageWindow(Record);
        return;
    }
    // A box has no details part: it says what the text says.
    ui::MessageBox(Record.Text, Record.Caption, ui::MB_OK_ | (Error ? ui::MB_ICONERROR_ : ui::MB_ICONINFORMATION_));
}

std::string MessageReason(const std::string& Text) {
    // The handlers' layouts put the message after a blank line, below the
    // server, number, severity and line.
    std::string Reason = Text;
    // Server and client layouts put the message after the first blank line. Other texts are only
    // flattened.
    const auto Body = Text.find("\r\n\r\n");
    if (Body != std::string::npos && (Text.rfind("Server   : ", 0) == 0 || Text.rfind("Message  : ", 0) == 0))
        Reason = Text.substr(Body + 4);
    Reason = OneLine(Reason);
    // A client message leads with "routine(): layer: origin: ".
    const auto Call = Reason.find("(): ");
    // The "(): " must come before the first blank, so only a leading routine name counts. For
    // "ct_connect(): user api layer: external error: The connection failed.", two more ": "
    // separators are skipped, leaving "The connection failed."
    if (Call != std::string::npos && Reason.find(' ') > Call) {
        std::size_t At = Call + 4;
        for (int Part = 0; Part < 2 && At != std::string::npos; ++Part) {
            At = Reason.find(": ", At);
            if (At != std::string::npos) At += 2;
        }
        // With fewer than two separators after the routine name, the reason is left whole.
        if (At != std::string::npos && At < Reason.size()) Reason = Reason.substr(At);
    }
    return Reason;
}

} // namespace tarnix
