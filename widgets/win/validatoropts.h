// widgets/win/validatoropts.h — validator options: how and when a control validates its
// text. The options hook the control's message dispatch (its WindowProc, where the class
// library delivers CM_ENTER, CM_EXIT and CN_CTLCOLOREDIT) and ask the owner control to
// validate (OM_VALIDATE) on change, on entry or on exit.
#pragma once
#include <string>

#include "rtl/classes.h"
#include "rtl/typinfo.h"
#include "ui/win/controls.h"

namespace widgets {

enum TValidationType { vtNone, vtUser, vtValidator };
enum TValidationEvent { veOnChange, veOnEnter, veOnExit };

class TValidatorOptions : public rtl::TPersistent {
public:
    explicit TValidatorOptions(ui::TWinControl* AOwner);
    ~TValidatorOptions() override;

    TValidationType ValidationType() const { return FValidationType; }
    void SetValidationType(TValidationType Value);
    // A registered validator's class name, or "None".
    const std::string& ValidatorType() const { return FValidatorType; }
    void SetValidatorType(const std::string& Value);
    // The class resolved from ValidatorType: only registered validators resolve.
    const rtl::TClassInfo* ValidatorClass() const { return FValidatorClass; }
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);
    bool BeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool Value) { FBeepOnError = Value; }
    bool InputRequired() const { return FInputRequired; }
    void SetInputRequired(bool Value) { FInputRequired = Value; }
    TValidationEvent ValidationEvent() const { return FValidationEvent; }
    void SetValidationEvent(TValidationEvent Value) { FValidationEvent = Value; }
    bool EnableHooking() const { return FHookEnabled; }
    void SetEnableHooking(bool Value) { FHookEnabled = Value; }

    // The result of the last validation the hook asked for.
    bool Valid() const { return FValid; }
    rtl::Word ErrorCode() const { return FErrorCode; }

    // Hooks Control's messages (called when its window exists). A control that answers
    // OM_ISATTACHED with an object already has options: EOvcException 30237.
    void AttachTo(ui::TWinControl* Control);
    void Detach();
    ui::TWinControl* AttachedControl() const { return FAttached; }

    // While above 0 the hook's validation answers "valid" without asking.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate() { if (FUpdateCount > 0) --FUpdateCount; }
    int UpdateCount() const { return FUpdateCount; }

    // The owner's answer to OM_VALIDATE decides; stores it as ErrorCode.
    bool Validate();

    TPersistent* GetOwner() const override { return FOwner; }

    // Set once an "unknown validator class" error was reported for the current settings,
    // so that repaints do not report it again (cleared when the settings change).
    bool UnknownClassReported() const { return FUnknownReported; }
    void SetUnknownClassReported(bool Value) { FUnknownReported = Value; }

private:
    void HookProc(ui::TMessage& Message);

    ui::TWinControl* FOwner;
    ui::TWinControl* FAttached = nullptr;
    TValidationType FValidationType = vtNone;
    std::string FValidatorType = "None";
    const rtl::TClassInfo* FValidatorClass = nullptr;
    std::string FMask;
    bool FValid = true;
    rtl::Word FErrorCode = 0;
    bool FBeepOnError = true;
    bool FInputRequired = false;
    bool FHookEnabled = true;
    int FUpdateCount = 0;
    TValidationEvent FValidationEvent = veOnExit;
    ui::TWndMethod FSavedProc;     // the control's WindowProc before the hook
    bool FHooked = false;
    bool FUnknownReported = false;
};

// The flexible edit's options: they publish InputRequired and add nothing else.
class TFlexEditValidatorOptions : public TValidatorOptions {
public:
    using TValidatorOptions::TValidatorOptions;
};

} // namespace widgets
