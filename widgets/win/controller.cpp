// widgets/win/controller.cpp — TOvcController, the default controller and the lookups.
#include "widgets/win/controller.h"

#include "rtl/typinfo.h"
#include "ui/services.h"
#include "widgets/misc.h"
#include "widgets/win/base.h"
#include "widgets/win/privmsgs.h"

using namespace rtl;

namespace widgets {

TOvcController::TOvcController(TComponent* AOwner)
    : TOvcComponent(AOwner), FEntryCommands(std::make_unique<TOvcCommandProcessor>()), FEpoch(CurrentCentury()),
      FTimerPool(new TOvcTimerPool(this)) {
    // OnTimerTrigger is read on each firing, so a handler assigned later still gets every trigger.
    FTimerPool->OnAllTriggers = [this](TObject* Sender, Integer Handle, Cardinal Interval, Integer Elapsed) {
        if (OnTimerTrigger) OnTimerTrigger(Sender, Handle, Interval, Elapsed);
    };
    // The owner's insertion notice came while this was still a bare component: tell the
    // controls of the form now.
    if (AOwner)
        for (Integer I = 0; I < AOwner->ComponentCount(); ++I)
            if (auto* C = dynamic_cast<TOvcCustomControlEx*>(AOwner->Components(I))) C->ControllerInserted(this);
}

TOvcController::~TOvcController() {
    // The hidden window exists only if Handle was ever asked for.
    if (FHandle) ui::DeallocateHWnd(FHandle);
    FHandle = nullptr;
}

void TOvcController::SetEntryCommands(TOvcCommandProcessor* Value) {
    // Copies the commands into the owned processor; nil or the processor itself is ignored.
    if (Value && Value != FEntryCommands.get()) FEntryCommands->Assign(Value);
}

Integer TOvcController::Epoch() {
    Integer Result = FEpoch;
    // The handler can replace the value for this call only; for example FEpoch 1900 and a handler
    // setting 2000 return 2000 without storing it.
    if (OnGetEpoch) OnGetEpoch(this, Result);
    return Result;
}

void TOvcController::SetEpoch(Integer Value) {
    // Values outside 1600..3999 are dropped without notice.
    if (Value >= 1600 && Value <= 3999) FEpoch = Value;
}

HWND TOvcController::Handle() {
    // Created on first use, and its procedure is HiddenWndProc.
    if (!FHandle) FHandle = ui::AllocateHWnd([this](ui::TMessage& M) { HiddenWndProc(M); });
    return FHandle;
}

void TOvcController::DoOnError(TObject* Sender, Word ErrorCode, const std::string& ErrorMsg) {
    if (OnError)
        OnError(Sender, ErrorCode, ErrorMsg);
    else
        ui::MessageDlg(ErrorMsg, ui::mtError, ui::TMsgDlgButtons{ui::mbOK}, 0);
}

bool TOvcController::IsSpecialControl(ui::TWinControl* Control) {
    bool Special = false;
    // False unless a handler says otherwise.
    if (OnIsSpecialControl) OnIsSpecialControl(this, Control, Special);
    return Special;
}

void TOvcController::Post(unsigned Msg, WPARAM WParam, TObject* Object) {
    // The object travels as a pointer: remember it, and forget it when a component goes.
    if (auto* C = dynamic_cast<TComponent*>(Object); C && C != this) C->FreeNotification(this);
    // Counted per object, so two posts for one control need two deliveries before the entry goes;
    // for example count 2, one delivery gives 1, and if the control is then freed the entry is
    // erased and the second message is dropped.
    ++FPending[Object];
    PostMessageA(Handle(), Msg, WParam, reinterpret_cast<LPARAM>(Object));
}

void TOvcController::PostFocusControl(ui::TWinControl* Control) { Post(OM_SETFOCUS, 0, Control); }

void TOvcController::PostPreEdit(ui::TWinControl* Sender, ui::TWinControl* Losing) {
    // The control losing focus is sent as its window handle and looked up again with FindControl
    // on delivery.
    Post(OM_PREEDIT, reinterpret_cast<WPARAM>(Losing && Losing->HandleAllocated() ? Losing->Handle() : nullptr), Sender);
}

void TOvcController::PostPostEdit(ui::TWinControl* Sender, ui::TWinControl* Gaining) {
    Post(OM_POSTEDIT, reinterpret_cast<WPARAM>(Gaining && Gaining->HandleAllocated() ? Gaining->Handle() : nullptr),
         Sender);
}

void TOvcController::DelayNotify(TObject* Sender, Word NotifyCode) { Post(OM_DELAYNOTIFY, NotifyCode, Sender); }

void TOvcController::Notification(TComponent* AComponent, TOperation Operation) {
    TOvcComponent::Notification(AComponent, Operation);
    // Forgetting a removed component is what makes HiddenWndProc drop its queued messages.
    if (Operation == opRemove) FPending.erase(AComponent);
}

void TOvcController::HiddenWndProc(ui::TMessage& M) {
    switch (M.Msg) {
    case OM_SETFOCUS:
    case OM_PREEDIT:
    case OM_POSTEDIT:
    case OM_DELAYNOTIFY: {
        auto* Object = reinterpret_cast<TObject*>(M.LParam);
        auto It = FPending.find(Object);
        if (It == FPending.end()) return;   // freed while the message waited
        // The entry goes when its last pending message arrives.
        if (--It->second == 0) FPending.erase(It);
        auto* Control = dynamic_cast<ui::TWinControl*>(Object);
        if (M.Msg == OM_SETFOCUS) {
            if (Control) {
                Control->Repaint();
                // Focus is only given if the control can take it at delivery time.
                if (Control->CanFocus()) Control->SetFocus();
            }
        } else if (M.Msg == OM_PREEDIT) {
            if (OnPreEdit) OnPreEdit(Object, ui::FindControl(reinterpret_cast<HWND>(M.WParam)));
        } else if (M.Msg == OM_POSTEDIT) {
            if (OnPostEdit) OnPostEdit(Object, ui::FindControl(reinterpret_cast<HWND>(M.WParam)));
        } else if (OnDelayNotify) {
            // Only the low word of the notify code is passed on.
            OnDelayNotify(Object, LOWORD(M.WParam));
        }
        return;
    }
    default:
        // All other messages get the default window procedure.
        M.Result = DefWindowProcA(FHandle, M.Msg, M.WParam, M.LParam);
    }
}

TOvcController* DefaultController() {
    struct Holder {
        // Created on the first call; the static holder frees it when the program ends.
        TOvcController* Controller = new TOvcController(nullptr);
        ~Holder() { FreeAndNil(Controller); }
    };
    static Holder H;
    return H.Controller;
}

TOvcController* FindController(TComponent* Form) {
    if (!Form) return nullptr;
    for (Integer I = 0; I < Form->ComponentCount(); ++I)
        if (auto* C = dynamic_cast<TOvcController*>(Form->Components(I))) return C;
    return nullptr;
}

ui::TCustomForm* FindParentForm(ui::TControl* Control) {
    // The search starts at the parent, so a form passed in gives its enclosing form, not itself.
    for (ui::TControl* C = Control ? Control->Parent() : nullptr; C; C = C->Parent())
        if (auto* F = dynamic_cast<ui::TCustomForm*>(C)) return F;
    return nullptr;
}

namespace {
const auto ControllerPublished = TPublished<TOvcController, TOvcComponent>("TOvcController")
    .Obj("EntryCommands", &TOvcController::EntryCommands, &TOvcController::SetEntryCommands)
    .Set("EntryOptions", &TOvcController::EntryOptions, &TOvcController::SetEntryOptions,
         {"efoAutoAdvanceChar", "efoAutoAdvanceLeftRight", "efoAutoAdvanceUpDown", "efoAutoSelect", "efoBeepOnError",
          "efoInsertPushes"},
         "TEntryOptions")
    .Int("Epoch", &TOvcController::Epoch, &TOvcController::SetEpoch)
    .Event("OnError", "TErrorEvent")
    .Event("OnGetEpoch", "TGetEpochEvent")
    .Event("OnDelayNotify", "TDelayNotifyEvent")
    .Event("OnIsSpecialControl", "TIsSpecialControlEvent")
    .Event("OnPostEdit", "TPostEditEvent")
    .Event("OnPreEdit", "TPreEditEvent")
    .Event("OnTimerTrigger", "TTriggerEvent")
    .Creatable();
} // namespace

} // namespace widgets
