// widgets/validators.h — validators: small components that decide whether an input text
// fits a mask. The abstract TO32BaseValidator, the registry of validator classes by name,
// the per-position mask validator TO32OrMaskValidator and the edit-mask validator
// TO32ParadoxValidator. (The regular-expression validator lives in widgets/regex.h; the
// options object that hooks a control is widgets/win/validatoropts.h.)
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "rtl/typinfo.h"
#include "widgets/component.h"

namespace widgets {

using TValidatorErrorEvent = std::function<void(rtl::TObject* Sender, const std::string& ErrorMsg)>;

// A validator is given Input and Mask and answers Valid with an ErrorCode (0 when valid).
// Invalid input is reported through Valid, ErrorCode and OnValidationError; nothing raises.
class TO32BaseValidator : public TO32Component {
public:
    explicit TO32BaseValidator(rtl::TComponent* AOwner);
    ~TO32BaseValidator() override;

    const std::string& Input() const { return FInput; }
    virtual void SetInput(const std::string& Value) = 0;   // stores a changed value
    const std::string& Mask() const { return FMask; }
    virtual void SetMask(const std::string& Value) = 0;    // stores a changed value
    // Runs the check (IsValid) and answers its result.
    bool Valid() { return GetValid(); }
    rtl::Word ErrorCode() const { return FErrorCode; }
    // Width of the mask column in the sample lines (0 until GetSampleMasks ran).
    rtl::Word SampleMaskLength() const { return FSampleMaskLength; }
    // Fills and returns the sample lines (owned by the validator).
    virtual rtl::TStringList* GetSampleMasks() = 0;

    virtual bool GetValid() = 0;
    virtual bool IsValid() = 0;

    rtl::TNotifyEvent BeforeValidation;
    rtl::TNotifyEvent AfterValidation;
    TValidatorErrorEvent OnValidationError;

protected:
    void DoBeforeValidation() { if (BeforeValidation) BeforeValidation(this); }
    void DoAfterValidation() { if (AfterValidation) AfterValidation(this); }
    void DoValidationError(const std::string& Msg) { if (OnValidationError) OnValidationError(this, Msg); }

    std::string FInput;
    std::string FMask;
    bool FValid = false;
    rtl::Word FErrorCode = 0;
    rtl::Word FSampleMaskLength = 0;
    std::unique_ptr<rtl::TStringList> FSampleMasks;
};

// ---------------------------------------------------------------------------
// The registry: "None" first, then the class names in the order of registration.
// The three validators of the library are registered on first use of the registry.
// ---------------------------------------------------------------------------

namespace validator_detail {
bool IsListed(const std::string& ClassName);
void AddName(const std::string& ClassName);
} // namespace validator_detail

// Registers validator class C (base class Base, for its published properties) under its
// class name; a name already listed is not listed again. Only validators can register.
template <typename C, typename Base>
void RegisterValidator(const std::string& ClassName) {
    if constexpr (std::is_base_of_v<TO32BaseValidator, C>) {
        if (validator_detail::IsListed(ClassName)) return;
        // (RegisterClass by another name: Win32 headers turn that name into a macro.)
        rtl::TPublished<C, Base>(ClassName).Creatable();
        validator_detail::AddName(ClassName);
    }
}
// Takes a listed name out of the registry and out of the class registry.
void UnregisterValidator(const std::string& ClassName);
// The names: "None" and the registered validators.
const rtl::TStrings* ValidatorNames();
// The class of a registered validator name; nil for "None", '' and any name that is not a
// registered validator (other classes known to the class registry included).
const rtl::TClassInfo* FindValidatorClass(const std::string& ClassName);
// A new validator of the class, owned by AOwner.
TO32BaseValidator* CreateValidator(const rtl::TClassInfo* ValidatorClass, rtl::TComponent* AOwner);

// ---------------------------------------------------------------------------
// TO32OrMaskValidator: each input character against the mask character at its place.
// ---------------------------------------------------------------------------

class TO32OrMaskValidator : public TO32BaseValidator {
public:
    explicit TO32OrMaskValidator(rtl::TComponent* AOwner);

    void SetInput(const std::string& Value) override;
    void SetMask(const std::string& Value) override;
    rtl::TStringList* GetSampleMasks() override;
    bool GetValid() override { return IsValid(); }
    bool IsValid() override;

    // The 1-based position of the last failure (0 after a valid check).
    rtl::Integer ErrorPosition() const { return FErrorPosition; }

private:
    rtl::Integer FErrorPosition = 0;
};

// ---------------------------------------------------------------------------
// TO32ParadoxValidator: the input against an edit mask ("!\(999\)000-0000;1;_").
// ---------------------------------------------------------------------------

class TO32ParadoxValidator : public TO32BaseValidator {
public:
    explicit TO32ParadoxValidator(rtl::TComponent* AOwner);

    void SetInput(const std::string& Value) override;
    void SetMask(const std::string& Value) override;
    rtl::TStringList* GetSampleMasks() override;
    bool GetValid() override { return IsValid(); }
    bool IsValid() override;

    rtl::Integer ErrorPosition() const { return FErrorPosition; }
    // The class library's default blank character, recorded at construction.
    char MaskBlank() const { return FMaskBlank; }

private:
    rtl::Integer FErrorPosition = 0;
    char FMaskBlank;
};

// ---------------------------------------------------------------------------
// The class library's edit-mask routines that the Paradox validator reads masks with.
// ---------------------------------------------------------------------------

// What stands at one mask position.
enum TMaskCharType { mcNone, mcLiteral, mcIntlLiteral, mcDirective, mcMask, mcMaskOpt, mcFieldSeparator,
                     mcField };

inline constexpr char DefaultBlank = '_';

// The mask offset (0-based, into EditMask) of the edit text's character at Offset (0-based),
// or -1 when the text is longer than the mask.
rtl::Integer OffsetToMaskOffset(const std::string& EditMask, rtl::Integer Offset);
// The kind of the mask character at MaskOffset (0-based).
TMaskCharType MaskGetCharType(const std::string& EditMask, rtl::Integer MaskOffset);

} // namespace widgets
