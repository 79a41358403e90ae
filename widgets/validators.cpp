// widgets/validators.cpp — the validator base, the registry, the or-mask and the edit-mask
// validators, and the edit-mask reading routines.
#include "widgets/validators.h"

#include <vector>

#include "widgets/regex.h"
#include "widgets/sysdeps.h"

using namespace rtl;

namespace widgets {

// ---------------------------------------------------------------------------
// TO32BaseValidator
// ---------------------------------------------------------------------------

TO32BaseValidator::TO32BaseValidator(TComponent* AOwner)
    : TO32Component(AOwner), FSampleMasks(std::make_unique<TStringList>()) {}

// The list is emptied here; the unique_ptr member frees the list itself after this body has run.
TO32BaseValidator::~TO32BaseValidator() { FSampleMasks->Clear(); }

// Publishes the base's About string and its three events to the class registry, with TO32Component
// as the parent entry, while the program's namespace-scope objects are initialized.
static const auto PublishedBase = TPublished<TO32BaseValidator, TO32Component>("TO32BaseValidator")
    .Str("About", &TO32BaseValidator::About, &TO32BaseValidator::SetAbout)
    .Event("BeforeValidation")
    .Event("AfterValidation")
    .Event("OnValidationError", "TValidatorErrorEvent");

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

namespace {

// Declared ahead because Names calls it before its definition.
void RegisterLibraryValidators();

// A function-local static builds the list on first use, whatever order the namespace-scope objects
// are initialized in. "None" is always entry 0. The first call also registers the three library
// validators, so every public registry function sees them.
TStringList& Names() {
    static TStringList* List = [] {
        auto* L = new TStringList();   // lives to program end: validators register at any time
        L->Add("None");
        return L;
    }();
    // Registered is set before the call because RegisterLibraryValidators re-enters Names through
    // IsListed and AddName. Setting it afterwards would recurse without end.
    static bool Registered = false;
    if (!Registered) {
        Registered = true;
        RegisterLibraryValidators();
    }
    return *List;
}

// Each call goes through RegisterValidator, which skips a name already listed, so a second run
// adds no duplicates.
void RegisterLibraryValidators() {
    RegisterValidator<TO32OrMaskValidator, TO32BaseValidator>("TO32OrMaskValidator");
    RegisterValidator<TO32ParadoxValidator, TO32BaseValidator>("TO32ParadoxValidator");
    RegisterValidator<TO32RegExValidator, TO32BaseValidator>("TO32RegExValidator");
}

} // namespace

namespace validator_detail {
bool IsListed(const std::string& ClassName) { return Names().IndexOf(ClassName) >= 0; }
void AddName(const std::string& ClassName) { Names().Add(ClassName); }
} // namespace validator_detail

// "None" is never removed, so the placeholder stays at index 0. A name that is not listed returns
// before UnregisterClass, so classes registered by other means stay in the class registry.
void UnregisterValidator(const std::string& ClassName) {
    if (SameText(ClassName, "None")) return;
    Integer Index = Names().IndexOf(ClassName);
    if (Index < 0) return;
    Names().Delete(Index);
    UnregisterClass(ClassName);
}

// Points at the live list, so later registrations and removals show through it.
const TStrings* ValidatorNames() { return &Names(); }

// Each check returns nullptr on failure. A class the class registry knows but that was never
// registered here stops at the IndexOf test. A listed class that no longer derives from
// TO32BaseValidator, or has no factory, stops at the last test.
const TClassInfo* FindValidatorClass(const std::string& ClassName) {
    if (ClassName.empty() || SameText(ClassName, "None")) return nullptr;
    if (Names().IndexOf(ClassName) < 0) return nullptr;
    const TClassInfo* Info = GetClass(ClassName);
    if (!Info || !Info->InheritsFrom("TO32BaseValidator") || !Info->Create) return nullptr;
    return Info;
}

// The factory yields a TComponent. If the object is not a validator it is freed, so the caller
// never receives a non-validator.
TO32BaseValidator* CreateValidator(const TClassInfo* ValidatorClass, TComponent* AOwner) {
    if (!ValidatorClass || !ValidatorClass->Create) return nullptr;
    TComponent* Made = ValidatorClass->Create(AOwner);
    auto* Validator = dynamic_cast<TO32BaseValidator*>(Made);
    if (!Validator) {
        Made->Free();
        return nullptr;
    }
    return Validator;
}

// ---------------------------------------------------------------------------
// TO32OrMaskValidator
// ---------------------------------------------------------------------------

namespace {

// Plain char comparisons, so only the ASCII ranges given are recognised.
bool InRange(char C, char Lo, char Hi) { return C >= Lo && C <= Hi; }
bool IsDigit(char C) { return InRange(C, '0', '9'); }
bool IsUpper(char C) { return InRange(C, 'A', 'Z'); }
bool IsLower(char C) { return InRange(C, 'a', 'z'); }
// A NUL character is never treated as a member of Set.
bool In(char C, const char* Set) { return C != '\0' && std::string_view(Set).find(C) != std::string_view::npos; }

// One row per mask character. Accepts decides the input character, Code becomes FErrorCode, and
// Message is a prefix that IsValid completes with the position and a period.
struct OrMaskRule {
    char MaskChar;
    Word Code;
    bool (*Accepts)(char);
    const char* Message;
};

// Codes are not contiguous: 7 and 8 are unused. '!' and 'L' reject one letter case only, so digits
// and punctuation pass them. 'K' accepts uppercase A-F only, so input 'f' fails with code 12.
const OrMaskRule OrMaskRules[] = {
    {'!', 1, [](char C) { return !IsLower(C); }, "Lowercase characters not allowed in position "},
    {'L', 2, [](char C) { return !IsUpper(C); }, "Uppercase characters not allowed in position "},
    {'a', 3, [](char C) { return IsUpper(C) || IsLower(C); }, "Non-Alpha characters not allowed in position "},
    {'A', 4, [](char C) { return IsUpper(C); }, "Non-Uppercase Alpha characters not allowed in position "},
    {'l', 5, [](char C) { return IsLower(C); }, "Non-Lowercase Alpha characters not allowed in position "},
    {'9', 6, [](char C) { return IsDigit(C) || C == ' '; }, "Digits and spaces only allowed in position "},
    {'i', 9, [](char C) { return IsDigit(C) || In(C, " -"); }, "Digits, spaces and '-' only allowed in position "},
    {'#', 10, [](char C) { return IsDigit(C) || In(C, " -."); },
     "Digits, spaces '-', and '.' only allowed in position "},
    {'E', 11, [](char C) { return IsDigit(C) || In(C, " -.Ee"); },
     "Digits, spaces '-', '.', and 'e/E' only allowed in position "},
    {'K', 12, [](char C) { return IsDigit(C) || InRange(C, 'A', 'F'); },
     "Hexadecimal characters only (0-F) allowed in position "},
    {'b', 13, [](char C) { return In(C, "01 "); }, "Binary characters only (0, 1, and space) allowed in position "},
    {'O', 14, [](char C) { return InRange(C, '0', '7') || C == ' '; }, "Octal characters only (0-7) allowed in position "},
    {'B', 15, [](char C) { return In(C, "TtFf"); }, "Only True/false characters (T, t, F, f) allowed in position "},
    {'Y', 16, [](char C) { return In(C, "YyNn"); }, "Only Yes/No characters (Y, y, N, n) allowed in position "},
};

// Linear search that returns the first row whose MaskChar matches.
const OrMaskRule* FindOrMaskRule(char MaskChar) {
    for (const auto& R : OrMaskRules)
        if (R.MaskChar == MaskChar) return &R;
    return nullptr;   // X, x and any other character accept anything
}

} // namespace

TO32OrMaskValidator::TO32OrMaskValidator(TComponent* AOwner) : TO32BaseValidator(AOwner) {}

void TO32OrMaskValidator::SetInput(const std::string& Value) {
    if (Value != FInput) FInput = Value;
}

void TO32OrMaskValidator::SetMask(const std::string& Value) {
    if (Value != FMask) FMask = Value;
}

// Order is: BeforeValidation, reset the results, check, AfterValidation, then OnValidationError
// only on failure. Input shorter than the mask is checked only as far as it goes, so empty input
// is valid. For example, mask "99A" with input "12b" fails at position 3: 'A' needs uppercase,
// giving code 4 and "Non-Uppercase Alpha characters not allowed in position 3.".
bool TO32OrMaskValidator::IsValid() {
    DoBeforeValidation();
    FValid = false;
    FErrorCode = 0;
    FErrorPosition = 0;
    const OrMaskRule* Failed = nullptr;
    // Too-long input fails at the first character past the mask. Mask "99" with input "123" gives
    // position 3, ErrorCode stays 0 and the generic message is used.
    if (Length(FInput) > Length(FMask)) {
        FErrorPosition = Length(FMask) + 1;
    } else {
        // The loop stops at the first failure, because FErrorPosition is then non-zero.
        for (Integer I = 1; I <= Length(FInput) && FErrorPosition == 0; ++I) {
            // Indexing FMask by I - 1 stays in range because this branch only runs when the input
            // is no longer than the mask.
            const OrMaskRule* Rule = FindOrMaskRule(FMask[static_cast<size_t>(I - 1)]);
            if (Rule && !Rule->Accepts(FInput[static_cast<size_t>(I - 1)])) {
                FErrorPosition = I;
                FErrorCode = Rule->Code;
                Failed = Rule;
            }
        }
    }
    FValid = FErrorPosition == 0;
    DoAfterValidation();
    if (!FValid) {
        if (Failed)
            DoValidationError(Failed->Message + IntToStr(FErrorPosition) + ".");
        else
            DoValidationError("Invalid match at character position " + IntToStr(FErrorPosition));
    }
    return FValid;
}

// 11 is the mask column width: ten mask characters plus one space, as in "XXXXXXXXXX any
// character".
TStringList* TO32OrMaskValidator::GetSampleMasks() {
    FSampleMaskLength = 11;
    FSampleMasks->Clear();
    for (const char* Line : {"XXXXXXXXXX any character", "!!!!!!!!!! any char (upper)",
                             "LLLLLLLLLL any char (lower)", "xxxxxxxxxx any char (mixed)",
                             "aaaaaaaaaa alphas only", "AAAAAAAAAA alphas (upper)", "llllllllll alphas (lower)",
                             "9999999999 0-9", "iiiiiiiiii 0-9, -", "########## 0-9, -, .",
                             "EEEEEEEEEE 0-9, E, -, .",
                             "KKKK       Hexadecimal (1F3E) Allows 0-9, A-F, uppercase Alpha characters",
                             "KK         Hexadecimal (FF) Allows 0-9, A-F, uppercase Alpha characters",
                             "OOOOOOOOOO 0-7 (octal)", "bbbbbbbbbb 0, 1 (binary)", "B T or F (upper)",
                             "Y Y or N (upper)"})
        FSampleMasks->Add(Line);
    return FSampleMasks.get();
}

static const auto PublishedOrMask = TPublished<TO32OrMaskValidator, TO32BaseValidator>("TO32OrMaskValidator")
    .Str("Input", &TO32OrMaskValidator::Input, &TO32OrMaskValidator::SetInput)
    .Str("Mask", &TO32OrMaskValidator::Mask, &TO32OrMaskValidator::SetMask);

// ---------------------------------------------------------------------------
// Edit masks
// ---------------------------------------------------------------------------

namespace {

// One character position of the edit text, mapped to where it comes from in the mask.
struct MaskPosition {
    Integer Offset;        // into the edit mask, 0-based
    TMaskCharType Type;
};

// The length of the mask part: the edit mask without its ";save;blank" fields.
Integer MaskPartLength(const std::string& EditMask) {
    Integer Len = Length(EditMask);
    // Reads outside the string give '\0', so the checks below need no separate length tests.
    auto At = [&](Integer I) { return I >= 0 && I < Len ? EditMask[static_cast<size_t>(I)] : '\0'; };
    // A character is escaped when a backslash precedes it and that backslash is not itself
    // preceded by another backslash.
    auto Escaped = [&](Integer I) { return I > 0 && At(I - 1) == '\\' && !(I > 1 && At(I - 2) == '\\'); };
    // Both trailing fields are taken as one character each. For "!99999;1;_" (length 10),
    // positions 8 and 6 hold ';', so the mask part is the first 6 characters.
    if (Len >= 4 && At(Len - 2) == ';' && At(Len - 4) == ';' && !Escaped(Len - 4)) return Len - 4;
    // For "000;1" (length 5), position 3 holds ';', giving 3. For "a\;x", the ';' at position 2 is
    // escaped, so all 4 characters count.
    if (Len >= 2 && At(Len - 2) == ';' && !Escaped(Len - 2)) return Len - 2;
    return Len;
}

// Every character position of the mask part in order; directives take none.
std::vector<MaskPosition> MaskPositions(const std::string& EditMask) {
    std::vector<MaskPosition> Result;
    Integer Len = MaskPartLength(EditMask);
    for (Integer I = 0; I < Len; ++I) {
        char C = EditMask[static_cast<size_t>(I)];
        switch (C) {
        // The escaped character is recorded as a literal at its own offset, not the backslash's. A
        // trailing backslash takes no position.
        case '\\':
            if (I + 1 < Len) {
                ++I;
                Result.push_back({I, mcLiteral});
            }
            break;
        // Case directives produce no text character.
        case '!':
        case '>':
        case '<':
            break;
        case 'L': case 'A': case 'C': case '0':
            Result.push_back({I, mcMask});
            break;
        case 'l': case 'a': case 'c': case '9': case '#':
            Result.push_back({I, mcMaskOpt});
            break;
        // Separators that follow the locale.
        case ':':
        case '/':
            Result.push_back({I, mcIntlLiteral});
            break;
        default:
            // Any other character, such as '(' or '-', stands for itself. For "!\(999\)000-0000"
            // this yields 13 positions, matching the length of "(415)555-1212".
            Result.push_back({I, mcLiteral});
            break;
        }
    }
    return Result;
}

// Letters by the system's character classes; under a Japanese system locale the
// single-byte katakana ($A1-$DF) are letters as well.
bool IsKatakana(unsigned char C) { return C >= 0xA1 && C <= 0xDF && sys::JapaneseSystemLocale(); }
bool IsLetter(char Ch) {
    auto C = static_cast<unsigned char>(Ch);
    return sys::IsAlphaChar(C) || IsKatakana(C);
}
bool IsLetterOrDigit(char Ch) {
    auto C = static_cast<unsigned char>(Ch);
    return sys::IsAlphaNumChar(C) || IsKatakana(C);
}

} // namespace

// Rebuilds the whole position list on every call. With the phone mask above, text offset 0 maps to
// mask offset 2 and text offset 4 maps to 7.
Integer OffsetToMaskOffset(const std::string& EditMask, Integer Offset) {
    auto Positions = MaskPositions(EditMask);
    if (Offset < 0 || Offset >= static_cast<Integer>(Positions.size())) return -1;
    return Positions[static_cast<size_t>(Offset)].Offset;
}

// Offsets past the mask part belong to the trailing fields. In "!99999;1;_", offset 6 is
// mcFieldSeparator and offset 7 is mcField.
TMaskCharType MaskGetCharType(const std::string& EditMask, Integer MaskOffset) {
    Integer Part = MaskPartLength(EditMask);
    if (MaskOffset < 0 || MaskOffset >= Length(EditMask)) return mcNone;
    if (MaskOffset >= Part) return EditMask[static_cast<size_t>(MaskOffset)] == ';' ? mcFieldSeparator : mcField;
    for (const auto& P : MaskPositions(EditMask))
        if (P.Offset == MaskOffset) return P.Type;
    // Offsets inside the mask part that have no position land here. These are the case directives
    // and escaping backslashes, such as offset 0 ('!') and offset 1 ('\') in the phone mask.
    return mcDirective;
}

// ---------------------------------------------------------------------------
// TO32ParadoxValidator
// ---------------------------------------------------------------------------

TO32ParadoxValidator::TO32ParadoxValidator(TComponent* AOwner)
    : TO32BaseValidator(AOwner), FMaskBlank(DefaultBlank) {}

void TO32ParadoxValidator::SetInput(const std::string& Value) {
    if (Value != FInput) FInput = Value;
}

void TO32ParadoxValidator::SetMask(const std::string& Value) {
    if (Value != FMask) FMask = Value;
}

// An empty mask accepts any input. Input shorter than the mask passes, and ErrorCode is never set
// here. Only the position of the first failing character is kept.
bool TO32ParadoxValidator::IsValid() {
    DoBeforeValidation();
    FValid = false;
    FErrorPosition = 0;
    if (!FMask.empty()) {
        for (Integer I = 1; I <= Length(FInput) && FErrorPosition == 0; ++I) {
            Integer MaskOffset = OffsetToMaskOffset(FMask, I - 1);
            // -1 means the text has more characters than the mask has positions. For example, a
            // 14th character against the 13-position phone mask fails at position 14.
            if (MaskOffset < 0) {
                FErrorPosition = I;
                break;
            }
            TMaskCharType Type = MaskGetCharType(FMask, MaskOffset);
            // The input character at a literal position is not compared with the literal, so any
            // character is accepted there.
            if (Type == mcLiteral || Type == mcIntlLiteral) continue;
            char C = FInput[static_cast<size_t>(I - 1)];
            bool Ok;
            // Required and optional mask characters of each pair apply the same test, so a space
            // under '9' fails.
            switch (FMask[static_cast<size_t>(MaskOffset)]) {
            case 'L': case 'l': Ok = IsLetter(C); break;
            case 'A': case 'a': Ok = IsLetterOrDigit(C); break;
            case '0': case '9': Ok = IsDigit(C); break;
            case '#': Ok = IsDigit(C) || In(C, " +-"); break;
            default: Ok = true; break;   // 'C', 'c' and the rest accept anything
            }
            if (!Ok) FErrorPosition = I;
        }
    }
    FValid = FErrorPosition == 0;
    DoAfterValidation();
    if (!FValid) DoValidationError("Validation Error Encountered at string position " + IntToStr(FErrorPosition));
    return FValid;
}

// 25 is the mask column width: the phone mask string holds 20 characters, padded by 5 spaces
// before "Phone".
TStringList* TO32ParadoxValidator::GetSampleMasks() {
    FSampleMaskLength = 25;
    FSampleMasks->Clear();
    for (const char* Line : {"!\\(999\\)000-0000;1;_     Phone             (415)555-1212",
                             "!99999;1;_               Extension         15450",
                             "000\\-00\\-0000;1;_        Social Security   555-55-5555",
                             "00000;1;_                Short Zip Code    90504",
                             "00000\\-9999;1;_          Long Zip Code     90504-0000",
                             "!99/99/00;1;_            Date              06/27/01",
                             "!90:00:00>LL;1;_         Long Time         09:05:15PM",
                             "!90:00;1;_               Short Time        13:45"})
        FSampleMasks->Add(Line);
    return FSampleMasks.get();
}

static const auto PublishedParadox = TPublished<TO32ParadoxValidator, TO32BaseValidator>("TO32ParadoxValidator")
    .Str("Input", &TO32ParadoxValidator::Input, &TO32ParadoxValidator::SetInput)
    .Str("Mask", &TO32ParadoxValidator::Mask, &TO32ParadoxValidator::SetMask);

} // namespace widgets
