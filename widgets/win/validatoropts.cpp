// widgets/win/validatoropts.cpp — validator options and their message hook.
#include "widgets/win/validatoropts.h"

#include "widgets/messages.h"
#include "widgets/validators.h"
#include "widgets/win/privmsgs.h"

using namespace rtl;
using namespace ui;

namespace widgets {

TValidatorOptions::TValidatorOptions(TWinControl* AOwner) : FOwner(AOwner) {}

// Detaching here gives the control back its earlier WindowProc, so the hook can no longer call
// into destroyed options.
TValidatorOptions::~TValidatorOptions() { Detach(); }

// Each setter returns early on an equal value, which leaves the reported flag alone. A real change
// clears the flag so that an unknown class can be reported again.
void TValidatorOptions::SetValidationType(TValidationType Value) {
    if (FValidationType == Value) return;
    FValidationType = Value;
    FUnknownReported = false;
}

void TValidatorOptions::SetValidatorType(const std::string& Value) {
    if (FValidatorType == Value) return;
    FValidatorType = Value;
    // The class is looked up only here, when the name changes.
    FValidatorClass = FindValidatorClass(Value);
    FUnknownReported = false;
}

void TValidatorOptions::SetMask(const std::string& Value) {
    if (FMask == Value) return;
    FMask = Value;
    FUnknownReported = false;
}

void TValidatorOptions::AttachTo(TWinControl* Control) {
    if (!FHookEnabled) return;
    // A control that is null, or attached while the owner is loading, is recorded but not hooked.
    Detach();
    FAttached = Control;
    if (!Control || (FOwner && FOwner->ComponentState().Contains(csLoading))) return;
    HWND Wnd = Control->Handle();
    // A non-zero answer is treated as a pointer to the object holding the other options. FAttached
    // is cleared before throwing, so Detach will not touch that control.
    if (auto Other = SendMessageA(Wnd, OM_ISATTACHED, 0, 0)) {
        FAttached = nullptr;
        auto* Obj = reinterpret_cast<TObject*>(Other);
        auto* Named = dynamic_cast<TComponent*>(Obj);
        // The message names the other object by its component Name, or by its class name if it is
        // not a component.
        throw EOvcException(Format(GetMessageText(30237), {Named ? Named->Name() : Obj->ClassName()}));
    }
    if (FHooked) return;
    // The previous WindowProc is kept so that HookProc can forward to it and Detach can restore
    // it.
    FSavedProc = Control->WindowProc;
    Control->WindowProc = [this](TMessage& M) { HookProc(M); };
    FHooked = true;
}

void TValidatorOptions::Detach() {
    if (FHooked && FAttached) FAttached->WindowProc = FSavedProc;
    FHooked = false;
    FSavedProc = nullptr;
    FAttached = nullptr;
}

bool TValidatorOptions::Validate() {
    // While an update is pending, the result is "valid" without asking the owner, and ErrorCode
    // keeps its last value.
    if (FUpdateCount > 0) {
        FValid = true;
        return true;
    }
    auto Answer = FOwner->Perform(OM_VALIDATE);
    // ErrorCode holds the answer converted to Word, while Valid checks that the whole answer is
    // zero.
    FErrorCode = static_cast<Word>(Answer);
    FValid = Answer == 0;
    return FValid;
}

// Validation runs before the message is forwarded, so it happens before the control itself handles
// the message.
void TValidatorOptions::HookProc(TMessage& M) {
    switch (FValidationEvent) {
    case veOnChange:
        if (M.Msg == CN_CTLCOLOREDIT) Validate();
        break;
    case veOnEnter:
        if (M.Msg == CM_ENTER) Validate();
        break;
    case veOnExit:
        // When validation fails on exit, focus is pulled back to the attached control.
        if (M.Msg == CM_EXIT && !Validate() && FAttached) FAttached->SetFocus();
        break;
    }
    // Every message is forwarded. When no saved procedure exists, the control's own WndProc
    // handles it.
    if (FSavedProc) FSavedProc(M);
    else if (FAttached) FAttached->WndProc(M);
}

static const auto PublishedOptions = TPublished<TValidatorOptions, TPersistent>("TValidatorOptions")
    .Bool("BeepOnError", &TValidatorOptions::BeepOnError, &TValidatorOptions::SetBeepOnError)
    .Bool("EnableHooking", &TValidatorOptions::EnableHooking, &TValidatorOptions::SetEnableHooking)
    .Str("Mask", &TValidatorOptions::Mask, &TValidatorOptions::SetMask)
    .Enum("ValidationType", &TValidatorOptions::ValidationType, &TValidatorOptions::SetValidationType,
          {"vtNone", "vtUser", "vtValidator"})
    .Str("ValidatorType", &TValidatorOptions::ValidatorType, &TValidatorOptions::SetValidatorType)
    .Enum("ValidationEvent", &TValidatorOptions::ValidationEvent, &TValidatorOptions::SetValidationEvent,
          {"veOnChange", "veOnEnter", "veOnExit"});
// This inherits every published property of TValidatorOptions and adds InputRequired.
static const auto PublishedFlexOptions =
    TPublished<TFlexEditValidatorOptions, TValidatorOptions>("TFlexEditValidatorOptions")
        .Bool("InputRequired", &TFlexEditValidatorOptions::InputRequired, &TFlexEditValidatorOptions::SetInputRequired);

} // namespace widgets
