// core/msgsettings.h — the message settings that every message-aware
// component publishes: its four message events, and which messages it shows
// in the message window and which at all.
#pragma once
#include "core/ctlibtypes.h"
#include "rtl/classes.h"

namespace tarnix {

// Held by each component family as a base, so the events and properties keep
// their published names on the component itself.
class TCTMessageSettings {
public:
    rtl::TNotifyEvent OnDbError;
    rtl::TNotifyEvent AfterDbError;
    rtl::TNotifyEvent OnDbMessage;
    rtl::TNotifyEvent AfterDbMessage;

    TMsgDialogs MsgDialogs() const { return FMsgDialogs; }
    // Sets the handler's flags for the elements given; never clears one.
    void SetMsgDialogs(TMsgDialogs Value) {
        FMsgDialogs = Value;
        FMessages.ApplyMsgDialogs(Value);
    }
    TShowDbMessages ShowDbMessages() const { return FShowDbMessages; }
    // Sets the handler's flags for the elements given; never clears one.
    void SetShowDbMessages(TShowDbMessages Value) {
        FShowDbMessages = Value;
        FMessages.ApplyShowDbMessages(Value);
    }

protected:
    TCTMessageSettings() { SetShowDbMessages(TShowDbMessages{smDbMsg, smDbErr}); }
    ~TCTMessageSettings() = default;

    // The message handler's records, texts and flags for this component.
    TCTMessageState FMessages;

private:
    TMsgDialogs FMsgDialogs;
    TShowDbMessages FShowDbMessages;
};

} // namespace tarnix
