// widgets/regex_validator.cpp — the regular-expression validator.
#include "widgets/regex.h"

using namespace rtl;

namespace widgets {

// Builds the engine behind a unique_ptr and hands it the current FLogFile value, so engine and
// validator agree from the start. After that, SetLogFile forwards only values that differ from the
// stored one.
TO32RegExValidator::TO32RegExValidator(TComponent* AOwner)
    : TO32BaseValidator(AOwner), FRegexEngine(std::make_unique<TO32RegexEngine>()) {
    FRegexEngine->SetLogFile(FLogFile);
}

TO32RegExValidator::~TO32RegExValidator() = default;

// Turns the code that Parse left in FParseErrorCode into text. Only codes 1 to 5 have messages;
// any other code, 0 included, gives an empty string.
std::string TO32RegExValidator::ParseErrorText(Byte Code) {
    switch (Code) {
    case 1: return "Incomplete Expression";
    case 2: return "Read a metacharacter where there should have been a normal character";
    case 3: return "Missing closing parenthesis";
    case 4: return "Unrecognizable text at the end of the expression";
    case 5: return "Groups are nested too deeply";
    default: return "";
    }
}

void TO32RegExValidator::SetInput(const std::string& Value) {
    if (Value != FInput) FInput = Value;
}

// An empty mask clears all three error fields and leaves the engine alone; IsValid never reaches
// the engine while FMask is empty. A mask that fails to parse sets FErrorCode to 1 and keeps the
// failed FParseErrorPos and FParseErrorCode. The previous mask then goes back into both FMask and
// the engine before DoValidationError runs, so code reached from it sees the old expression in
// both places.
void TO32RegExValidator::SetMask(const std::string& Value) {
    std::string Old = FMask;
    FMask = Value;
    if (FMask.empty()) {
        FParseErrorPos = 0;
        FParseErrorCode = 0;
        FErrorCode = 0;
        return;
    }
    FRegexEngine->SetRegexString(FMask);
    if (!FRegexEngine->Parse(FParseErrorPos, FParseErrorCode)) {
        FErrorCode = 1;
        std::string Msg = ParseErrorText(FParseErrorCode);
        FMask = Old;
        FRegexEngine->SetRegexString(FMask);
        DoValidationError(Msg);
    }
}

// The whole text must match: the engine is told to anchor at both ends. Rewriting the
// expression into '^...$' instead would misread a final '\$' or a class holding '$'.
bool TO32RegExValidator::IsValid() {
    // FValid is cleared first, so every path except a match returns false. Error codes: 2 for
    // empty input, 3 for no expression or no match, 1 for an engine exception.
    DoBeforeValidation();
    FValid = false;
    // Empty input fails even for an expression such as ".*" that would fit it, as the second
    // sample's text says.
    if (FInput.empty()) {
        FErrorCode = 2;
    } else if (FMask.empty()) {
        FErrorCode = 3;   // no expression: nothing but the empty text would fit
    } else {
        // The expression and both anchors are set again on every call, so the match never depends
        // on engine state left by earlier calls.
        FRegexEngine->SetRegexString(FMask);
        FRegexEngine->SetAnchorStart(true);
        FRegexEngine->SetAnchorEnd(true);
        try {
            // Only a result of exactly 1 counts as a match; any other value gives code 3.
            if (FRegexEngine->MatchString(FInput) == 1) {
                FValid = true;
                FErrorCode = 0;
            } else {
                FErrorCode = 3;
            }
        } catch (const Exception&) {
            FErrorCode = 1;   // an expression that does not compile fits nothing
        }
    }
    DoAfterValidation();
    return FValid;
}

// This setter and the two below store the value and forward it to the engine only when it changes.
void TO32RegExValidator::SetLogging(bool Value) {
    if (Value == FLogging) return;
    FLogging = Value;
    FRegexEngine->SetLogging(Value);
}

void TO32RegExValidator::SetLogFile(const std::string& Value) {
    if (Value == FLogFile) return;
    FLogFile = Value;
    FRegexEngine->SetLogFile(Value);
}

void TO32RegExValidator::SetIgnoreCase(bool Value) {
    if (Value == FIgnoreCase) return;
    FIgnoreCase = Value;
    FRegexEngine->SetIgnoreCase(Value);
}

// The list is cleared and rebuilt on each call. Each line is the expression padded with blanks to
// 81 characters, then the description. For example, ".+" gets 79 blanks, so every description
// starts at index 81. resize would also cut a longer expression down to 81 characters. The
// returned list stays owned by the validator.
TStringList* TO32RegExValidator::GetSampleMasks() {
    static const struct { const char* Expr; const char* Text; } Samples[] = {
        {".+", "1 or more of any characters allowed. Minimum of 1 character required. Note: This is the default "
               "behavior. No expression is needed."},
        {".*", "Any number of any character allowed. Note: Although This expression allows an empty string, The "
               "RegexEngine will fail an empty string."},
        {"(1[012]|[1-9]):[0-5][0-9] (am|pm)", "Time of day: Standard AM/PM time display (9:17 am) or (12:30 pm)"},
        {"(1[012]|[1-9]):[0-5][0-9]:[0-5][0-9] (am|pm)",
         "Time of day: Standard AM/PM time diplay with seconds. (9:17:22 am)"},
        {"(([01]?[0-9])|(2[0-3])):[0-5][0-9]", "Time of day: 24 hour clock (15:22)."},
        {"(([01]?[0-9])|(2[0-3])):[0-5][0-9]:[0-5][0-9]", "Time of day: 24 hour clock with seconds (15:22:07)."},
        {"(\\(?[1-9][0-9][0-9]\\)? )?[1-9][0-9][0-9]\\-[0-9][0-9][0-9][0-9]",
         "Telephone Number: Optional area-code with optional parenthesis"},
        {"(0?[1-9]|1[012])(\\\\|/|\\-)([012]?[1-9]|[123]0|31)(\\\\|/|\\-)([123][0-9])?[0-9][0-9]",
         "Date: (mm\\dd\\yy) or (mm\\dd\\yyyy) formats. Also accepts / and - separators. Note: Only covers years "
         "from 1000-3999"},
        {"(y(es)?)|(no?)", "Boolean: Y, y, N, n, Yes, yes, No or no"},
        {"(t(rue)?)|(f(alse)?)", "Boolean: T, t, F, f, True, False, true or false"},
        {"([0-9]|[A-F])+", "Hexadecimal: Allows any number of characters in the range 0-9 and A-F"},
        {"[0-7]+", "Octal: Allows any number of characters in the range 0-7."},
        {"[01]+", "Binary:Allows any number of binary characters (0 and 1)."},
    };
    FSampleMaskLength = 80;
    FSampleMasks->Clear();
    for (const auto& S : Samples) {
        std::string Line = S.Expr;
        Line.resize(81, ' ');
        FSampleMasks->Add(Line + S.Text);
    }
    return FSampleMasks.get();
}

// Registers the published properties under the class name, each with its getter and setter, with
// TO32BaseValidator as the parent registration.
static const auto PublishedRegEx = TPublished<TO32RegExValidator, TO32BaseValidator>("TO32RegExValidator")
    .Str("Input", &TO32RegExValidator::Input, &TO32RegExValidator::SetInput)
    .Str("Expression", &TO32RegExValidator::Expression, &TO32RegExValidator::SetExpression)
    .Bool("Logging", &TO32RegExValidator::Logging, &TO32RegExValidator::SetLogging)
    .Str("LogFile", &TO32RegExValidator::LogFile, &TO32RegExValidator::SetLogFile)
    .Bool("IgnoreCase", &TO32RegExValidator::IgnoreCase, &TO32RegExValidator::SetIgnoreCase);

} // namespace widgets
