// widgets/win/controller.h — the entry controller: key commands, entry options, the
// century window, error reporting, a timer pool and deferred notifications for the
// entry controls; and the lookup of a form's controller.
#pragma once
#include <functional>
#include <memory>
#include <unordered_map>

#include "ui/win/forms.h"
#include "widgets/commands.h"
#include "widgets/component.h"
#include "widgets/timerpool.h"

namespace widgets {

enum TEntryOption { efoAutoAdvanceChar, efoAutoAdvanceLeftRight, efoAutoAdvanceUpDown, efoAutoSelect,
                    efoBeepOnError, efoInsertPushes };
using TEntryOptions = rtl::TSet<TEntryOption, 8>;

using TErrorEvent = std::function<void(rtl::TObject* Sender, rtl::Word ErrorCode, const std::string& ErrorMsg)>;
using TGetEpochEvent = std::function<void(rtl::TObject* Sender, rtl::Integer& Epoch)>;
using TDelayNotifyEvent = std::function<void(rtl::TObject* Sender, rtl::Word NotifyCode)>;
using TIsSpecialControlEvent = std::function<void(rtl::TObject* Sender, ui::TWinControl* Control, bool& Special)>;
using TPostEditEvent = std::function<void(rtl::TObject* Sender, ui::TWinControl* GainingControl)>;
using TPreEditEvent = std::function<void(rtl::TObject* Sender, ui::TWinControl* LosingControl)>;

class TOvcController : public TOvcComponent {
public:
    explicit TOvcController(rtl::TComponent* AOwner);
    ~TOvcController() override;

    // ---- Published
    TOvcCommandProcessor* EntryCommands() const { return FEntryCommands.get(); }
    void SetEntryCommands(TOvcCommandProcessor* Value);   // copies the tables
    TEntryOptions EntryOptions() const { return FEntryOptions; }
    void SetEntryOptions(TEntryOptions Value) { FEntryOptions = Value; }
    // The stored epoch, then OnGetEpoch may change it.
    rtl::Integer Epoch();
    void SetEpoch(rtl::Integer Value);   // ignored outside 1600..3999

    TErrorEvent OnError;
    TGetEpochEvent OnGetEpoch;
    TDelayNotifyEvent OnDelayNotify;
    TIsSpecialControlEvent OnIsSpecialControl;
    TPostEditEvent OnPostEdit;
    TPreEditEvent OnPreEdit;
    TTriggerEvent OnTimerTrigger;

    // ---- For the entry controls
    TOvcTimerPool* TimerPool() const { return FTimerPool; }
    // The hidden window, made on first use.
    HWND Handle();
    bool ErrorPending() const { return FErrorPending; }
    void SetErrorPending(bool Value) { FErrorPending = Value; }
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value) { FInsertMode = Value; }
    const std::string& ErrorText() const { return FErrorText; }
    void SetErrorText(const std::string& Value) { FErrorText = Value; }

    // OnError when assigned, else a message box with the error icon and OK.
    void DoOnError(rtl::TObject* Sender, rtl::Word ErrorCode, const std::string& ErrorMsg);
    bool IsSpecialControl(ui::TWinControl* Control);

    // Posted to the hidden window, handled after the current message. A control freed
    // in the meantime is no longer reached: its messages are dropped.
    void PostFocusControl(ui::TWinControl* Control);                          // OM_SETFOCUS
    void PostPreEdit(ui::TWinControl* Sender, ui::TWinControl* Losing);       // OM_PREEDIT
    void PostPostEdit(ui::TWinControl* Sender, ui::TWinControl* Gaining);     // OM_POSTEDIT
    void DelayNotify(rtl::TObject* Sender, rtl::Word NotifyCode);             // OM_DELAYNOTIFY

protected:
    void Notification(rtl::TComponent* AComponent, rtl::TOperation Operation) override;

private:
    void Post(unsigned Msg, WPARAM WParam, rtl::TObject* Object);
    void HiddenWndProc(ui::TMessage& Message);

    std::unique_ptr<TOvcCommandProcessor> FEntryCommands;
    TEntryOptions FEntryOptions{efoAutoSelect, efoBeepOnError, efoInsertPushes};
    rtl::Integer FEpoch;
    TOvcTimerPool* FTimerPool;   // owned as a component
    HWND FHandle = nullptr;
    bool FErrorPending = false;
    bool FInsertMode = true;
    std::string FErrorText;
    // Objects with messages still queued, and how many; freed components leave it.
    std::unordered_map<rtl::TObject*, int> FPending;
};

// The program-wide controller, made with no owner on first use, freed at program end.
TOvcController* DefaultController();
// The first TOvcController among Form's components, or nil.
TOvcController* FindController(rtl::TComponent* Form);
// The first TCustomForm up Control's parents, or nil.
ui::TCustomForm* FindParentForm(ui::TControl* Control);

} // namespace widgets
