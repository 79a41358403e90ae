// core/msghandler.h — reading the server and client messages queued on a
// connection after a sequence of Client-Library calls, and showing, routing
// or raising them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/ctlibtypes.h"
#include "openclient/ctpublic.h"
#include "rtl/classes.h"
#include "ui/uitypes.h"

namespace tarnix {

class TCTLibDatabase;

// What a message-aware component offers the handler: where the texts and
// the server record go, and its events. Every component family implements
// it; a sender without it gets nothing stored and no event.
class ICTMessageSink {
public:
    virtual ~ICTMessageSink() = default;
    virtual TCTMessageState& MessageState() = 0;
    // Error dispatch: the text and a copy of the server record, then OnDbError.
    virtual void StoreError(const std::string& Text, const CS_SERVERMSG& Msg) {
        MessageState().LastErrorText = Text;
        MessageState().LastServerMsg = Msg;
    }
    virtual void StoreMessage(const std::string& Text) { MessageState().LastMessageText = Text; }
    virtual void DoDbError() = 0;
    virtual void DoAfterDbError() = 0;
    virtual void DoDbMessage() = 0;
    // Whether a server message's text carries its "Line     : " part.
    virtual bool ShowLineNumbers() const { return true; }
    // The connection whose idle timer must wait while a box or window of
    // this component is open (none: nothing waits).
    virtual TCTLibDatabase* MessageDatabase() { return nullptr; }
};

// Captions of the handler's boxes and windows.
inline constexpr const char SCTLibMessageCaption[] = "CT-Library message";
inline constexpr const char SCTLibErrorCaption[] = "CT-Library error";
// The message window's button that opens and closes its details.
inline constexpr const char SShowDetails[] = "Details >>";
inline constexpr const char SHideDetails[] = "<< Details";
// The bottom panel of the error window: red 153, green 6, blue 57.
inline constexpr ui::TColor ErrorPanelColor = 153 | (6 << 8) | (57 << 16);

// The text of a fixed-size field of an Open Client record (a message's text,
// a server's name): at most Length bytes of Buffer's Capacity, up to its first NUL.
std::string FieldText(const char* Buffer, CS_INT Length, std::size_t Capacity);

// Server messages that are never shown: 2401, 2409 and 5701 (change of database).
bool IsExcludedMessage(CS_INT Number);
// 1000 or more and not excluded.
bool IsServerError(CS_INT Number);

// Clears the server queue, then the client queue.
void ClearDiag(CS_CONNECTION* Connection);

// Whether the connection's queues are known to be empty: the one question
// asked after nearly every call and around every row of a bulk copy. A
// refusal of the question counts as not known.
inline bool NothingQueued(CS_CONNECTION* Connection) {
    CS_INT AllCount = 0;
    return ct_diag(Connection, CS_STATUS, CS_ALLMSG_TYPE, CS_UNUSED, &AllCount) == CS_SUCCEED && AllCount <= 0;
}

void HandleCTLibMessages(CS_CONNECTION* Connection, CS_SERVERMSG& SrvMsg, CS_CLIENTMSG& CliMsg,
                         rtl::TObject* Sender, bool RaiseOnError, bool EnhErr, bool EnhMsg, bool ShowMsg,
                         bool ShowErr);
// The same with the sender's own records and flags.
void HandleCTLibMessages(CS_CONNECTION* Connection, ICTMessageSink& Sender, rtl::TObject* SenderObject,
                         bool RaiseOnError);

// The message window ("Tf_ctlib_message"): shown modally with a caption, the
// text and the colour of its bottom panel, and details the user may open
// below the text (none: no details part). Every window shown is logged first;
// a test may answer instead of showing (the hook's return is ignored).
struct TMessageWindowRecord {
    std::string Caption;
    std::string Text;
    ui::TColor PanelColor = 0;
    std::string Details;
    bool Error = false;   // an error's window or box, else information
};
std::vector<TMessageWindowRecord>& MessageWindowLog();
void SetMessageWindowHook(std::function<void(const TMessageWindowRecord&)> Hook);
void ShowMessageWindow(const std::string& Caption, const std::string& Text, ui::TColor PanelColor);
void ShowMessageWindow(const TMessageWindowRecord& Record);

// How a program says the handlers' messages in its own terms: given the
// component whose message it is (null for none) and the record as the
// handler made it (the handler's caption and text), it may change the
// caption and the text and move what the user need not read into Details.
// Without a presenter the handler's texts are shown as they are.
using TMessagePresenter = std::function<void(const rtl::TObject* Sender, TMessageWindowRecord& Record)>;
void SetMessagePresenter(TMessagePresenter Presenter);
// A handler's error or information about Sender: the record made with the
// handler's caption, text and panel colour, put through the presenter, then
// shown in the message window (Window) or in a message box with its icon.
void ShowHandlerMessage(const rtl::TObject* Sender, bool Error, const std::string& Text, bool Window);

// The message of a handler's text on one line, what a user reads as the
// reason: the part below the "Server   : " or "Message  : " lines, and of a
// client message what follows its "routine(): layer: origin: " lead.
std::string MessageReason(const std::string& Text);

} // namespace tarnix
